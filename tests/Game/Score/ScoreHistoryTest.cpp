// The score history graph on the product skins' software device, over the
// character client's score table: the overflow it tells its parent, the
// scroll offset and kind it takes, a team hidden and shown again, and the
// band drawn at its value's height in the team's colour over the dark
// backdrop.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../../../tools/glyphs/FntRleEncode.h"
#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliScore.h"
#include "Const/ConstApi.h"
#include "Game/Score/ScoreApi.h"
#include "Game/Score/ScoreInt.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace score_history_test {

std::vector<std::pair<uint32_t, uintptr_t>> *g_told = nullptr;
uintptr_t TellingParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_told) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        g_told->push_back({n->code, n->data});
    }
    return FrDefProc(msg, value, out);
}

class ScoreHistoryTest : public UiSkinFixture {
protected:
    static constexpr FrPoint kAt{100, 100};
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        ChCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_told = &told;
        parent = MakeParent();
        FrPushProc(parent, TellingParentProc, 0);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        g_told = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Columns 1 and 2 (team 1 at value a, team 2 at value b), rows rows;
    // the three words of a cell are the value, its half and its quarter.
    static void Table(uint32_t rows, uint32_t a, uint32_t b) {
        std::vector<uint32_t> words;
        for (uint32_t value : {a, b})
            for (uint32_t r = 0; r < rows; ++r)
                words.insert(words.end(), {value, value / 2, value / 4});
        ASSERT_EQ(ChCliScoreSetAll(rows, 0x6, uint32_t(words.size()), words.data()), 1u);
    }
    HFrame Graph(uint32_t kind) {
        graph = FrCreate(parent, 0, 0, ScoreHistoryProc, kind, nullptr);
        Place(graph, kAt, {512, 256});
        return graph;
    }
    std::vector<uintptr_t> Overflows() {
        std::vector<uintptr_t> out;
        for (const auto &[code, data] : told)
            if (code == kFrNotifyFirstControl)
                out.push_back(data);
        told.clear();
        return out;
    }
    // The labels' font file: every character of 40..62 a solid 5 x 7 cell.
    static void SolidFont() {
        std::vector<uint8_t> bytes;
        for (uint32_t c = 40; c < 63; ++c) {
            const std::vector<uint8_t> g = fnt_encode::Encode(0, 5, 7, std::vector<uint8_t>(35, 15));
            bytes.insert(bytes.end(), g.begin(), g.end());
        }
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, 111770, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // The pixel at graph point (x, y) of a frame drawn just now.
    uint32_t Pixel(float x, float y) {
        Frame();
        return At(kAt.x + x, kAt.y + y);
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, graph = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> told;
};

TEST_F(ScoreHistoryTest, TellsTheOverflowAfterItsLayoutAndOnEveryNewRow) {
    Table(300, 10, 20);
    Graph(2);
    EXPECT_EQ(Overflows(), (std::vector<uintptr_t>{2 * 300 - 512})) << "once, after the first layout";
    const uint32_t row[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ChCliScoreSetRow(300, 0x6, 6, row), 301u);
    const uint32_t rows = 301;
    FrSendUiMsg(UI_MSG_SCORE_UPDATE, UiWord<UI_MSG_SCORE_UPDATE>(&rows), nullptr);
    EXPECT_EQ(Overflows(), (std::vector<uintptr_t>{90}));
    EXPECT_EQ(ScoreHistoryGetState(graph).dirty, 1u);
    Frame();
    EXPECT_EQ(ScoreHistoryGetState(graph).dirty, 0u) << "rebuilt before the render";
    // A table that fits the view overflows by nothing.
    FrDestroy(graph);
    Table(100, 10, 20);
    Graph(0);
    EXPECT_EQ(Overflows(), (std::vector<uintptr_t>{0}));
    EXPECT_EQ(ScoreHistoryGetState(graph).teams, 2u);
}

TEST_F(ScoreHistoryTest, OffsetKindAndShownTeamsFromTheWindow) {
    Table(40, 10, 20);
    Graph(9);
    ScoreHistoryState s = ScoreHistoryGetState(graph);
    EXPECT_EQ(s.kind, 2u) << "a kind past 2 is 2";
    struct Case {
        intptr_t asked;
        uint32_t offset;
    } cases[] = {{64, 64}, {65, 64}, {1, 0}, {-8, 0}};
    for (const Case &c : cases) {
        FrSendMsg(graph, kScoreHistorySetOffset, uintptr_t(c.asked), nullptr);
        EXPECT_EQ(ScoreHistoryGetState(graph).offset, c.offset) << c.asked;
    }
    FrSendMsg(graph, kScoreHistorySetKind, 1, nullptr);
    EXPECT_EQ(ScoreHistoryGetState(graph).kind, 1u);
    const ScoreHistoryShow hide{1, 0}, past{7, 0};
    FrSendMsg(graph, kScoreHistoryShowTeam, reinterpret_cast<uintptr_t>(&hide), nullptr);
    FrSendMsg(graph, kScoreHistoryShowTeam, reinterpret_cast<uintptr_t>(&past), nullptr);
    s = ScoreHistoryGetState(graph);
    EXPECT_EQ(s.shown[0], 1u);
    EXPECT_EQ(s.shown[1], 0u);
    // The table replaced: the teams enumerated again, every one shown.
    Table(5, 1, 2);
    FrSendUiMsg(UI_MSG_SCORE_SET, 0, nullptr);
    s = ScoreHistoryGetState(graph);
    EXPECT_EQ(s.teams, 2u);
    EXPECT_EQ(s.shown[1], 1u);
}

TEST_F(ScoreHistoryTest, DrawsEachShownTeamAtItsValueOverTheBackdrop) {
    Table(200, 255, 0);
    Graph(0);
    Frame();
    // Team 1 at the top (y = 12 + 244 = 256, less half the band), team 2 at
    // the axis band's edge (y = 12).
    uint32_t color1 = 0, color2 = 0;
    ConstTeamGetColor(&color1, 1);
    ConstTeamGetColor(&color2, 2);
    const uint32_t top = Pixel(200, 255.2f), low = Pixel(200, 12.5f), empty = Pixel(200, 128);
    EXPECT_NE(top, empty);
    EXPECT_NE(low, empty);
    EXPECT_TRUE(ColorNear(empty, 0, 64)) << std::hex << empty << ": the dark backdrop";
    // The band's colour leans to the team's.
    const auto lean = [](uint32_t got, uint32_t team) {
        int best = 0, at = -1;
        for (int shift : {16, 8, 0}) {
            const int v = int((team >> shift) & 0xFF);
            if (v > best)
                best = v, at = shift;
        }
        return at < 0 || ((got >> at) & 0xFF) >= 64;
    };
    EXPECT_TRUE(lean(top, color1)) << std::hex << top << " vs " << color1;
    EXPECT_TRUE(lean(low, color2)) << std::hex << low << " vs " << color2;
    // Hidden, team 1's band goes; team 2's stays. Nothing is drawn under
    // the graph here, so what its translucent backdrop covers fades over a
    // few frames rather than at once.
    const ScoreHistoryShow hide{0, 0};
    FrSendMsg(graph, kScoreHistoryShowTeam, reinterpret_cast<uintptr_t>(&hide), nullptr);
    EXPECT_TRUE(FramesUntil([&] { return ColorNear(At(kAt.x + 200, kAt.y + 255.2f), empty, 4); }));
    EXPECT_TRUE(ColorNear(Pixel(200, 12.5f), low, 4));
}

TEST_F(ScoreHistoryTest, DrawsTheDashedValueLinesTheAxisAndItsLabels) {
    SolidFont();
    Table(200, 255, 255);  // both bands along the top, out of the grid's way
    Graph(0);
    Frame();
    // Value lines at a quarter, half and three quarters of 12..256, dashed
    // 4 on and 4 off; nothing between them.
    const uint32_t dark = Pixel(100, 100);
    EXPECT_TRUE(ColorNear(dark, 0, 64)) << std::hex << dark;
    for (float y : {73.0f, 134.0f, 195.0f}) {
        EXPECT_FALSE(ColorNear(At(kAt.x + 65.5f, kAt.y + y), dark, 24)) << "a dash at " << y;
        EXPECT_TRUE(ColorNear(At(kAt.x + 70.5f, kAt.y + y), dark, 24)) << "a gap at " << y;
        EXPECT_TRUE(ColorNear(At(kAt.x + 65.5f, kAt.y + y + 4), dark, 24)) << "one unit thick at " << y;
    }
    // The axis strip (7..15): its line across, a tick at every label step
    // and none between.
    EXPECT_FALSE(ColorNear(At(kAt.x + 100, kAt.y + 10.5f), dark, 24)) << "the axis line";
    EXPECT_FALSE(ColorNear(At(kAt.x + 64.4f, kAt.y + 13.5f), dark, 24)) << "the tick at 64";
    EXPECT_TRUE(ColorNear(At(kAt.x + 80, kAt.y + 13.5f), dark, 24)) << "no tick between steps";
    // The labels, once their font's file has arrived: one per 32 units over
    // the view and one past it, each drawn below the axis from its step in
    // the labels' colour.
    EXPECT_TRUE(FramesUntil([&] { return ScoreHistoryGetState(graph).labels != 0; }));
    ScoreHistoryState s = ScoreHistoryGetState(graph);
    EXPECT_EQ(s.labels, 512u / 32 + 1);
    EXPECT_EQ(s.firstLabelSecond, 0u);
    EXPECT_TRUE(FramesUntil([&] { return ColorNear(At(kAt.x + 33.5f, kAt.y + 3.5f), 0xFFFFEAB8, 40); }))
        << std::hex << At(kAt.x + 33.5f, kAt.y + 3.5f);
    // Scrolled: the labels start at the step at or left of the offset and
    // each second value is made once for the graph's life.
    FrSendMsg(graph, kScoreHistorySetOffset, 100, nullptr);
    s = ScoreHistoryGetState(graph);
    EXPECT_EQ(s.firstLabelSecond, 90u) << "the step at 96";
    EXPECT_EQ(s.cachedLabels, 17u + 3) << "three new steps";
    FrSendMsg(graph, kScoreHistorySetOffset, 0, nullptr);
    EXPECT_EQ(ScoreHistoryGetState(graph).cachedLabels, 20u) << "scrolled back, none made again";
    // The tick follows the steps, not the view's edge.
    Frame();
    EXPECT_FALSE(ColorNear(At(kAt.x + 64.4f, kAt.y + 13.5f), dark, 24));
}

}  // namespace score_history_test
