// The skill bar: its grid and the placing of skills against independent
// models, the layout it takes from where it stands, and its slots headless
// under the game's character client: what each slot tells its skill image
// as the server's skill-bar messages arrive, and what a click sends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Game/Hud/GmSkBarApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

std::vector<std::string> ModelLines(const char *script) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath(std::string("/tests/Game/Hud/") + script));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(GmSkBarGrid, ColumnsRowsSizeAndEverySlotMatchTheModel) {
    size_t cases = 0;
    for (const std::string &line : ModelLines("gm_skbar_grid_model.py")) {
        std::istringstream f(line);
        uint32_t fixed = 0, columns = 0, rows = 0;
        float aw = 0, ah = 0, size = 0;
        f >> fixed >> aw >> ah >> columns >> rows >> size;
        ASSERT_FALSE(f.fail()) << line;
        const GmSkBarGrid g = GmSkBarCalcGrid(aw, ah, fixed ? kGmSkBarFixedGrid : 0);
        EXPECT_EQ(g.columns, columns) << line;
        EXPECT_EQ(g.rows, rows) << line;
        EXPECT_EQ(g.size, size) << line;
        for (uint32_t i = 0; i < kGmSkBarSlots; ++i) {
            float x = 0, y = 0;
            f >> x >> y;
            const FrRectF r = GmSkBarSlotRect(g, ah, i);
            EXPECT_EQ(r.left, x) << line << " slot " << i;
            EXPECT_EQ(r.bottom, y) << line << " slot " << i;
            EXPECT_FLOAT_EQ(r.right - r.left, g.size) << line;
        }
        ++cases;
    }
    EXPECT_GT(cases, 400u);
}

TEST(GmSkBarGrid, ASquareIsTwoByFourWithSlotsZeroAndOneOnTop) {
    const GmSkBarGrid square = GmSkBarCalcGrid(100, 100, 0);
    EXPECT_EQ(square.columns, 2u);
    EXPECT_EQ(square.rows, 4u);
    EXPECT_EQ(GmSkBarSlotRect(square, 100, 0).top, 100.0f);
    EXPECT_EQ(GmSkBarSlotRect(square, 100, 1).top, 100.0f);
    EXPECT_EQ(GmSkBarSlotRect(square, 100, 1).left, 25.0f);
    EXPECT_EQ(GmSkBarSlotRect(square, 100, 7).bottom, 0.0f);
    const GmSkBarGrid wide = GmSkBarCalcGrid(800, 100, 0);
    EXPECT_EQ(wide.columns * 10 + wide.rows, 81u);
    const GmSkBarGrid none = GmSkBarCalcGrid(300, 0, 0);
    EXPECT_EQ(none.columns * 10 + none.rows, 81u);
    EXPECT_EQ(none.size, 0.0f);
}

TEST(GmSkBarLayout, TallBarsAreVerticalByTheParentsHalvesAndTiesGoLeftAndDown) {
    struct Case {
        FrMovedMsg moved;
        uint32_t layout;
    };
    const Case cases[] = {
        {{100, 10, 400, 50, 1024, 768}, 0},   // wide, low
        {{100, 600, 400, 50, 1024, 768}, 3},  // wide, high
        {{100, 359, 400, 50, 1024, 768}, 0},  // centre exactly at half: down
        {{10, 100, 50, 400, 1024, 768}, 1},   // tall, left
        {{900, 100, 50, 400, 1024, 768}, 2},  // tall, right
        {{487, 100, 50, 400, 1024, 768}, 1},  // centre exactly at half: left
    };
    for (const Case &c : cases)
        EXPECT_EQ(GmSkBarLayoutFromPosition(c.moved), c.layout) << c.moved.x << "," << c.moved.y;
}

struct PlaceTable {
    PlaceTable() { ConstClearTestRowsForTest(); }
    ~PlaceTable() { ConstClearTestRowsForTest(); }
    static void Supply(uint32_t id, uint32_t flags, uint32_t kind) {
        SkillDef d{};
        d.id = id;
        d.flags = flags;
        d.title = uint8_t(kind);
        d.variant = kConstSkillCount;
        ConstSupplySkillForTest(id, d);
    }
};

void ReadBar(std::istringstream &f, uint32_t skills[8], uint32_t copies[8]) {
    for (uint32_t i = 0; i < 8; ++i) {
        std::string pair;
        f >> pair;
        const size_t colon = pair.find(':');
        skills[i] = uint32_t(std::stoul(pair.substr(0, colon)));
        copies[i] = uint32_t(std::stoul(pair.substr(colon + 1)));
    }
}

TEST(GmSkBarPlace, TheFinalBarAndTheAnnouncedSlotsMatchTheModel) {
    PlaceTable table;
    PlaceTable::Supply(0, 0, 48);
    size_t cases = 0, moved = 0, announced = 0;
    for (const std::string &line : ModelLines("gm_skbar_place_model.py")) {
        std::istringstream f(line);
        std::string word;
        f >> word;
        if (word == "skill") {
            uint32_t id = 0, flags = 0, kind = 0;
            f >> id >> flags >> kind;
            PlaceTable::Supply(id, flags, kind);
            continue;
        }
        uint32_t slot = 0, skill = 0, owned = 0;
        f >> slot >> skill >> owned;
        uint32_t skills[8], copies[8], want[8], wantCopies[8];
        ReadBar(f, skills, copies);
        f >> word;  // ->
        ReadBar(f, want, wantCopies);
        f >> word;  // !
        uint32_t wantAnnounced = 0;
        for (uint32_t i; f >> i;)
            wantAnnounced |= 1u << i;

        const GmSkBarPlacePlan plan = GmSkBarPlanPlace(skills, copies, slot, skill, owned);
        uint32_t after[8], afterCopies[8];
        for (uint32_t i = 0; i < 8; ++i) {
            const bool cleared = plan.clearMask & (1u << i);
            after[i] = cleared ? 0 : skills[i];
            afterCopies[i] = cleared ? 0 : copies[i];
        }
        after[slot] = skill;
        afterCopies[slot] = plan.copy;
        for (uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(after[i], want[i]) << line << " slot " << i;
            EXPECT_EQ(afterCopies[i], wantCopies[i]) << line << " slot " << i;
        }
        EXPECT_EQ(plan.announceMask, wantAnnounced) << line;
        moved += plan.copy == 0 && (plan.clearMask & ~(1u << slot)) && !plan.announceMask ? 1 : 0;
        announced += plan.announceMask ? 1 : 0;
        ++cases;
    }
    EXPECT_GT(cases, 500u);
    EXPECT_GT(announced, 20u);
    EXPECT_GT(moved, 20u);
}

TEST(GmSkBarPlace, TheNamedCases) {
    PlaceTable table;
    PlaceTable::Supply(0, 0, 48);
    PlaceTable::Supply(1, kConstSkillFlagElite, 48);
    PlaceTable::Supply(2, kConstSkillFlagElite, 48);
    PlaceTable::Supply(3, 0, 48);
    for (uint32_t id = 10; id < 14; ++id)
        PlaceTable::Supply(id, kConstSkillFlagRestricted, 48);
    const uint32_t none[8] = {};

    // Every owned copy on the bar: copy 0 moves to the drop slot.
    {
        const uint32_t skills[8] = {3, 0, 0, 0, 0, 0, 0, 0};
        const GmSkBarPlacePlan p = GmSkBarPlanPlace(skills, none, 5, 3, 1);
        EXPECT_EQ(p.clearMask, 1u);
        EXPECT_EQ(p.copy, 0u);
    }
    // A second elite skill removes the first wherever it stands, but the
    // drop slot itself is only overwritten.
    {
        const uint32_t skills[8] = {0, 0, 0, 1, 0, 0, 0, 0};
        EXPECT_EQ(GmSkBarPlanPlace(skills, none, 6, 2, 1).clearMask, 1u << 3);
        EXPECT_EQ(GmSkBarPlanPlace(skills, none, 3, 2, 1).clearMask, 0u);
    }
    // A fourth restricted skill: the scan from slot 7 down keeps the first
    // two it meets and clears the third, announcing it.
    {
        const uint32_t skills[8] = {10, 0, 11, 0, 12, 0, 0, 0};
        const GmSkBarPlacePlan p = GmSkBarPlanPlace(skills, none, 7, 13, 1);
        EXPECT_EQ(p.clearMask, 1u << 0);
        EXPECT_EQ(p.announceMask, 1u << 0);
    }
    // 3068 goes in as 411.
    EXPECT_EQ(GmSkBarPlacedSkill(3068), 411u);
    EXPECT_EQ(GmSkBarPlacedSkill(3), 3u);
}

}  // namespace
