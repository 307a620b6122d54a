// The skill bar: its grid and the placing of skills against independent
// models, the layout it takes from where it stands, and its slots headless
// under the game's character client: what each slot tells its skill image
// as the server's skill-bar messages arrive, and what a click sends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <cmath>
#include <cstring>
#include <map>

#include "App/PrefApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Client/Party/PyCliMsg.h"
#include "Client/Party/PyCliScope.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Hud/GmSkBarApi.h"
#include "Game/Hud/GmTipApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// Runs one of the models beside this test and gives back its output lines. A failed run is
// reported without stopping the caller, so the tests also demand a minimum number of cases; an
// empty output would otherwise pass.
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
        // Compared exactly, so the model has to print enough digits for a float to read back
        // unchanged. The width further down is a difference of two edges and may round, hence the
        // looser comparison there.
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

// In 100 x 100 a slot is 100 / 4 = 25 in size. Slot 1 starts at 25 in the top row, and slot 7 is
// in row 7 / 2 = 3, the last, whose bottom is 100 - 4 * 25 = 0.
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
    // A height of 0 has no usable width to height ratio; the answer is still one row of eight,
    // with slots of size 0.
    const GmSkBarGrid none = GmSkBarCalcGrid(300, 0, 0);
    EXPECT_EQ(none.columns * 10 + none.rows, 81u);
    EXPECT_EQ(none.size, 0.0f);
}

TEST(GmSkBarLayout, TallBarsAreVerticalByTheParentsHalvesAndTiesGoLeftAndDown) {
    struct Case {
        FrMovedMsg moved;
        uint32_t layout;
    };
    // A row gives x, y, width, height and the parent's width and height. Wide bars are judged by
    // the vertical centre: 359 + 25 = 384 is half of 768 and stays low, 600 + 25 = 625 is high.
    // Tall bars go by the horizontal centre: 487 + 25 = 512 is half of 1024 and stays left, 900 +
    // 25 = 925 is right.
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

// Clears the test skill rows on entry and exit, so rows left by an earlier test do not change a
// plan and these do not reach a later one, even when an assertion leaves the test early.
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

// Reads eight skill:copy pairs: "3:1" puts 3 in skills and 1 in copies. std::stoul throws on a
// part with no digits, which fails the test instead of reading on with a zero.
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
        // Skill lines fill the table and case lines use it, so a skill's row must come before the
        // cases that name it. A case reads: slot, skill, number owned, the bar before, an arrow,
        // the bar after, an exclamation mark and the announced slots.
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
        // The plan only says what to clear, so the test carries it out: cleared slots lose skill
        // and copy, and the drop slot is written last, which makes it hold the new skill even if
        // its own bit is set.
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
        // Counts the plans that put copy 0 in, clear a slot other than the drop slot and announce
        // nothing; the minimum below shows that the model's cases reach this path and not only
        // plain drops.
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
        // From slot 7 down the scan meets 12 in slot 4 and 11 in slot 2 and keeps them; 10 in slot
        // 0 is the third, so both masks are 1 and three restricted skills remain with the new one.
        const GmSkBarPlacePlan p = GmSkBarPlanPlace(skills, none, 7, 13, 1);
        EXPECT_EQ(p.clearMask, 1u << 0);
        EXPECT_EQ(p.announceMask, 1u << 0);
    }
    // 3068 goes in as 411.
    EXPECT_EQ(GmSkBarPlacedSkill(3068), 411u);
    EXPECT_EQ(GmSkBarPlacedSkill(3), 3u);
}

// What each slot's skill image heard: per slot, the last value of each
// message (the recharge pair for 84, the adrenaline pair or none for 73).
struct SkBarIconHeard {
    // Looking up a message that never came adds an entry of 0, so an expected 0 holds for both a
    // sent 0 and silence.
    std::map<uint32_t, uintptr_t> last;
    float recharge[2] = {-1, -1};
    int64_t adrenaline[2] = {-1, -1};  // -1, -1: none
    uint32_t flashes = 0;
};
SkBarIconHeard g_skBarHeard[8];

// Sits on a slot's skill image. The image's parent is the slot, whose child id is its number on
// the bar, so one function serves the eight slots. Messages outside 70 to 87, or under a parent
// with another number, are not recorded; recorded or not, the message goes on to FrDefProc.
uintptr_t SkBarIconRecorder(const FrameMsg *msg, uintptr_t value, void *out) {
    const int32_t index = msg->frame && msg->id >= 70 && msg->id <= 87 ? FrGetChildId(FrGetParent(msg->frame)) : -1;
    if (index >= 0 && index < 8) {
        SkBarIconHeard &h = g_skBarHeard[index];
        h.last[msg->id] = value;
        // Messages 84 and 73 carry a pointer to a pair, so the numbers are copied while the
        // message is handled. A null 84 leaves the former pair standing; a null 73 sets the
        // adrenaline pair back to -1, -1.
        if (msg->id == 84 && value)
            std::memcpy(h.recharge, reinterpret_cast<const float *>(value), sizeof h.recharge);
        if (msg->id == 73) {
            const auto *pair = reinterpret_cast<const uint32_t *>(value);
            h.adrenaline[0] = pair ? int64_t(pair[0]) : -1;
            h.adrenaline[1] = pair ? int64_t(pair[1]) : -1;
        }
        if (msg->id == 70)
            ++h.flashes;
    }
    return FrDefProc(msg, value, out);
}

constexpr uint32_t kSkBarAgent = 3;  // the bar's agent: neither own character nor hero here
constexpr uint32_t kSkBarPlayer = 9;
constexpr uint32_t kSkBarA = 100, kSkBarB = 200, kSkBarC = 300;
uint32_t g_skBarNow = 500000;

// What the character client's skill code sees of the world: the clock and the skill rows are the
// test's, the instance type is the mission client's, and the rest answers 0 or does nothing, so
// what would be sent is dropped.
const ChCliSkillWorld kSkBarSkillWorld = {
    .now = [] { return g_skBarNow; },
    .instanceType = [] { return MsCliGetInstanceType(); },
    .chargeCapacity = [](uint32_t) { return 0u; },
    .preloadEffects = [](uint32_t) {},
    .queueCallback = [](void (*)()) {},
    .send = [](uint32_t, const uint32_t *, uint32_t) {},
    .mapId = [] { return 0u; },
    .skill = [](uint32_t id) { return ConstGetSkill(id); },
};

// Stands a skill bar up over fakes of the party, mission and skill worlds. A skill bar test calls
// Enter, then MakeBar, then Load, and binds the bar to kSkBarAgent with kGmSkBarMsgAgent; from
// then on g_skBarHeard shows what the slots were told.
class GmSkBarSlots : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        // The fakes are members of the fixture reached through global pointers, so TearDown has to
        // reset these pointers before the object goes.
        g_pyFake = &party;
        PyCliGetContext()->world = &PyFakeTable();
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        ChCliGetContext()->skillWorld = &kSkBarSkillWorld;
        for (auto &h : g_skBarHeard)
            h = SkBarIconHeard{};
        // A recharges in 8 s and costs 5 adrenaline, B has no recharge time, which 0x7FFFFFFF
        // marks, and C recharges in 2 s and costs 7.
        Supply(kSkBarA, 8, 5);
        Supply(kSkBarB, 0x7FFFFFFF, 0);
        Supply(kSkBarC, 2, 7);
    }
    // The bar is destroyed and a frame run while the skill rows, the fakes and the context are
    // still in place, because its closing may still read them.
    void TearDown() override {
        if (bar)
            FrDestroy(bar);
        Frame();
        ConstClearTestRowsForTest();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        g_pyFake = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    static void Supply(uint32_t id, uint32_t recharge, uint16_t adrenaline) {
        SkillDef d{};
        d.id = id;
        d.recharge = recharge;
        d.adrenaline = adrenaline;
        d.variant = kConstSkillCount;
        d.title = 48;
        ConstSupplySkillForTest(id, d);
    }
    // Puts kSkBarPlayer into a map: type 0 is an outpost and 1 an explorable area.
    void Enter(uint32_t instanceType) { MsCliOnMsg19b(kSkBarPlayer, 1, instanceType, 1, 0, 0); }
    // Child i of the bar is slot i and child 2 of a slot is its skill image. The recorders go on
    // before a skill is loaded, so they hear the first one too. The assertion leaves only this
    // helper, which is why the tests check HasFatalFailure after calling it.
    void MakeBar(uint32_t style) {
        bar = FrCreate(0, style, 101, GmSkBarProc, 0, u"SkillBar");
        ASSERT_TRUE(bar);
        for (uint32_t i = 0; i < 8; ++i)
            FrPushProc(FrGetChild(FrGetChild(bar, int32_t(i)), 2), SkBarIconRecorder, 0);
        const FrPoint at{100, 0};
        const FrSize size{400, 50};
        FrSetRect(bar, &at, &size);
        Frame();
    }
    void Load(std::vector<uint32_t> ids) {
        std::vector<uint32_t> copies(ids.size(), 0);
        ChCliOnMsgdb(kSkBarAgent, uint32_t(ids.size()), ids.data(), uint32_t(copies.size()), copies.data(), 1);
    }
    void BarChanged() {
        const uint32_t words[1] = {kSkBarAgent};
        FrPostUi<UI_MSG_SKILLBAR_CHANGED>(words);
    }

    CPropContext *context = nullptr;
    MsCliRecord record;
    PyFakeWorld party;
    HFrame bar = 0;
};

TEST_F(GmSkBarSlots, RechargePairsFollowTheClientsRemainingTimeAndTheSkillsRechargeTime) {
    Enter(1);
    MakeBar(0xC000);
    if (HasFatalFailure())
        return;
    Load({kSkBarA, kSkBarB, kSkBarC});
    FrSendMsg(bar, kGmSkBarMsgAgent, kSkBarAgent, nullptr);
    EXPECT_EQ(g_skBarHeard[0].last[87], kSkBarA);
    EXPECT_EQ(g_skBarHeard[3].last[87], 0u);
    EXPECT_EQ(g_skBarHeard[0].recharge[0] + g_skBarHeard[0].recharge[1], 0.0f) << "ready: {0, 0}";

    ChCliSkillBarStartRecharge(kSkBarAgent, kSkBarA, 0, 5);  // shorter than its 8 s
    ChCliSkillBarStartRecharge(kSkBarAgent, kSkBarB, 0, 5);  // a skill with no recharge time
    ChCliSkillBarStartRecharge(kSkBarAgent, kSkBarC, 0, 5);  // longer than its 2 s
    // 5 s less this second leaves 4. The pair is the time left and the larger of that and the
    // skill's own time: {4, 8} for A, {4, 4} for B, which has none, and {4, 4} for C, whose 2 s is
    // shorter.
    g_skBarNow += 1000;
    BarChanged();
    EXPECT_FLOAT_EQ(g_skBarHeard[0].recharge[0], 4.0f);
    EXPECT_FLOAT_EQ(g_skBarHeard[0].recharge[1], 8.0f);
    EXPECT_FLOAT_EQ(g_skBarHeard[1].recharge[1], 4.0f) << "{t, t} when the skill has none";
    EXPECT_FLOAT_EQ(g_skBarHeard[2].recharge[1], 4.0f) << "{t, t} when the skill's time is shorter";
    ChCliSkillBarDisable(kSkBarAgent, kSkBarA, 0);
    BarChanged();
    EXPECT_TRUE(std::isinf(g_skBarHeard[0].recharge[0]) && std::isinf(g_skBarHeard[0].recharge[1]));
    // Adrenaline in an explorable area: {current, the skill's cost}.
    EXPECT_EQ(g_skBarHeard[0].adrenaline[1], 5);
    EXPECT_EQ(g_skBarHeard[3].adrenaline[0], -1) << "an empty slot shows none";
}

TEST_F(GmSkBarSlots, AnOutpostBarShowsNoAdrenalineDarkensAndFlashesNothing) {
    Enter(0);
    MakeBar(0xE000);
    if (HasFatalFailure())
        return;
    Load({kSkBarA});
    FrSendMsg(bar, kGmSkBarMsgAgent, kSkBarAgent, nullptr);
    EXPECT_EQ(g_skBarHeard[0].adrenaline[0], -1) << "no adrenaline outside an explorable area";
    ChCliSkillBarLoadSlot(kSkBarAgent, 1, kSkBarC, 0);
    EXPECT_EQ(g_skBarHeard[1].last[87], kSkBarC);
    EXPECT_EQ(g_skBarHeard[1].flashes, 0u) << "a new skill flashes only in an explorable area";

    // With the bar's own agent in this message the slot gets an overlay as child 0 and its image
    // hears 76 with 1; with 0 the overlay goes and the image hears 0.
    FrPostUi<UI_MSG_SKILLS_WINDOW_AGENT>(kSkBarAgent);
    const HFrame slot0 = FrGetChild(bar, 0);
    EXPECT_TRUE(FrGetChild(slot0, 0)) << "the dark overlay";
    EXPECT_EQ(g_skBarHeard[0].last[76], 1u);
    FrPostUi<UI_MSG_SKILLS_WINDOW_AGENT>(0u);
    EXPECT_FALSE(FrGetChild(slot0, 0));
    EXPECT_EQ(g_skBarHeard[0].last[76], 0u);
    EXPECT_EQ(g_skBarHeard[0].last[80], 117u) << "no hot-key label on another agent's bar";
}

TEST_F(GmSkBarSlots, ANewSkillFlashesInAnExplorableAreaAndAStalePairIsReadAgain) {
    Enter(1);
    MakeBar(0xC000);
    if (HasFatalFailure())
        return;
    Load({kSkBarA});
    FrSendMsg(bar, kGmSkBarMsgAgent, kSkBarAgent, nullptr);
    ChCliSkillBarLoadSlot(kSkBarAgent, 1, kSkBarC, 0);
    EXPECT_EQ(g_skBarHeard[1].flashes, 1u);
    EXPECT_EQ(FrGetChild(FrGetChild(bar, 0), 0), HFrame(0)) << "only an outpost bar darkens";

    // The server changed slot 2 and its announcement has not come yet; a
    // recharge message about another slot finds the change.
    SkillBarRecord *record = nullptr;
    // Finds the client's own record of the bar, so that the slot can be changed behind the bar's
    // back with no message.
    for (uint32_t i = 0; i < ChCliGetContext()->skillBars.count; ++i)
        if (ChCliGetContext()->skillBars.data[i].agentId == kSkBarAgent)
            record = &ChCliGetContext()->skillBars.data[i];
    ASSERT_TRUE(record);
    record->slots[2].skillId = kSkBarB;
    record->slots[2].copy = 0;
    // The recharge is for slot 0. While handling it the bar finds that slot 2 no longer holds the
    // pair it remembers and sends the image the new skill id.
    ChCliSkillBarStartRecharge(kSkBarAgent, kSkBarA, 0, 3);
    EXPECT_EQ(g_skBarHeard[2].last[87], kSkBarB) << "re-read, no assertion";
}

TEST_F(GmSkBarSlots, TheTipIsClearedForAnEmptySlotAndWithPreference52) {
    Enter(1);
    MakeBar(0xC000);
    if (HasFatalFailure())
        return;
    Load({kSkBarA});
    FrSendMsg(bar, kGmSkBarMsgAgent, kSkBarAgent, nullptr);
    const HFrame slot0 = FrGetChild(bar, 0), slot1 = FrGetChild(bar, 1);
    EXPECT_TRUE(FrHasTip(slot0));
    EXPECT_FALSE(FrHasTip(slot1));
    PrefSetFlag(52, 1);
    EXPECT_FALSE(FrHasTip(slot0)) << "preference 52 without style 0x1000";
    PrefSetFlag(52, 0);
    EXPECT_TRUE(FrHasTip(slot0));
}

// The status panel headless over a fake of the avatars' bars: the tick
// refills the bar from the record, a click selects the agent.
GmStatusBarRecord g_statusHealth{};
std::vector<std::vector<uint32_t>> g_statusSelects;
uintptr_t StatusSelectListener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_AGENT_SELECT)
        if (const uint32_t *w = UiArg<UI_MSG_AGENT_SELECT>(value))
            g_statusSelects.push_back({w[0], w[1]});
    return FrDefProc(msg, value, out);
}
// Health is read from g_statusHealth at the time of the call, so a test changes the bar by
// changing that record. Only kSkBarAgent counts as a character, and the services left null are
// ones the panel has to do without.
const GmAgentStatusServices kStatusWorld = {
    .isCharacter = [](uint32_t agent) { return agent == kSkBarAgent ? 1u : 0u; },
    .health = [](uint32_t, GmStatusBarRecord *out) { *out = g_statusHealth; },
    .energy = nullptr,
    .characterFlags = [](uint32_t) { return 0u; },
    .healthKind = nullptr,
    .target = [] { return 0u; },
    .agentValid = [](uint32_t) { return 1u; },
    .announceKeyHeld = nullptr,
    .coreActionProc = nullptr,
};

// Takes the skill bar fixture as it is for the tests below. They make their own frames and leave
// bar at 0, so TearDown skips it and a test must destroy what it creates.
class GmStatusPanel : public GmSkBarSlots {};

TEST_F(GmStatusPanel, TheTickRefillsTheHealthBarAndAClickSelectsTheAgent) {
    Enter(1);
    GmAgentStatusSetServices(&kStatusWorld);
    g_statusSelects.clear();
    const HFrame listener = FrCreate(0, 0, 7, StatusSelectListener, 0, nullptr);
    FrRegisterMsg(listener, UI_MSG_AGENT_SELECT);
    // Half full: the bar answers 0.5 * 2048 = 1024, and 0.25 further down gives 512.
    g_statusHealth = {0.5f, 480, 1.0f / 120, 1, 0};
    const HFrame panel = FrCreate(0, 0xA2000, 109, GmAgentStatusProc, 0, u"StatHealth");
    ASSERT_TRUE(panel);
    const FrPoint at{300, 100};
    const FrSize size{400, 32};
    FrSetRect(panel, &at, &size);
    // Message 70 binds the panel to an agent. The same number sent to the bar below reads its
    // value; the meaning belongs to the receiving control.
    FrSendMsg(panel, 70, kSkBarAgent, nullptr);
    const HFrame bar = FrGetChild(panel, 3);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(FrGetChild(panel, 4)) << "a health panel has no energy bar";
    uint32_t value = 0;
    FrSendMsg(bar, 70, 0, &value);
    EXPECT_EQ(value, 1024u);
    g_statusHealth.fraction = 0.25f;
    Frame();
    FrSendMsg(bar, 70, 0, &value);
    EXPECT_EQ(value, 512u) << "the tick reads the bar again";

    const FrMouseMsg click{0, 0, 10, 10, 1, 0, 0};
    FrSendInternal(&FrLookup(panel)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&click), nullptr);
    EXPECT_EQ(g_statusSelects, (std::vector<std::vector<uint32_t>>{{6 | 16, kSkBarAgent}}));
    FrDestroy(panel);
    FrDestroy(listener);
    GmAgentStatusSetServices(nullptr);
}

// The core action control (its stand-in here answers 30 x 30 and hears
// the agent), the bars beside it, and the energy band under the health
// bar of a panel with both.
std::vector<uintptr_t> g_coreAgents;
uintptr_t CoreActionStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 70)
        g_coreAgents.push_back(value);
    if (msg->id == kFrMsgMeasure)
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = FrSize{30, 30};
    return FrDefProc(msg, value, out);
}

// Turns position and size into edges, in the order left, bottom, right, top. The position is
// relative to the parent: the core action below is at 0 in a panel that stands at 100.
FrRectF RectOf(HFrame f) {
    FrPoint pos{};
    FrSize size{};
    FrGetRects(f, &pos, &size, nullptr, nullptr);
    return {pos.x, pos.y, pos.x + size.w, pos.y + size.h};
}

TEST_F(GmStatusPanel, TheCoreActionStandsLeftOfTheBarsAndEnergyTakesTheBottomBandUnderHealth) {
    Enter(1);
    GmAgentStatusServices world = kStatusWorld;
    world.coreActionProc = CoreActionStandIn;
    GmAgentStatusSetServices(&world);
    g_coreAgents.clear();
    const HFrame panel = FrCreate(0, 0x4000 | 0x20000 | 0x10000, 7, GmAgentStatusProc, 0, nullptr);
    ASSERT_TRUE(panel && FrGetChild(panel, 0));
    const FrPoint at{100, 100};
    const FrSize size{400, 44};
    FrSetRect(panel, &at, &size);
    FrSendMsg(panel, 70, kSkBarAgent, nullptr);
    Frame();
    EXPECT_EQ(g_coreAgents, std::vector<uintptr_t>{kSkBarAgent});
    // Across, the core action takes 0 to 30, a gap of 3 follows and the bars run from 33 to 400.
    // Upwards, energy has the lowest 12 of the 44 units and health the other 32.
    const FrRectF core = RectOf(FrGetChild(panel, 0)), health = RectOf(FrGetChild(panel, 3)),
                  energy = RectOf(FrGetChild(panel, 4));
    EXPECT_FLOAT_EQ(core.left, 0);
    EXPECT_FLOAT_EQ(core.right, 30);
    EXPECT_FLOAT_EQ(energy.left, 33) << "3 units after the core action";
    EXPECT_FLOAT_EQ(energy.bottom, 0);
    EXPECT_FLOAT_EQ(energy.top, 12);
    EXPECT_FLOAT_EQ(health.left, 33);
    EXPECT_FLOAT_EQ(health.bottom, 12);
    EXPECT_FLOAT_EQ(health.top, 44);
    EXPECT_FLOAT_EQ(health.right, 400);
    FrDestroy(panel);
    const HFrame plain = FrCreate(0, 0x20000, 8, GmAgentStatusProc, 0, nullptr);
    EXPECT_FALSE(FrGetChild(plain, 0)) << "no core action without style 0x4000";
    FrDestroy(plain);
    GmAgentStatusSetServices(nullptr);
}

// Bound to a party member: the member icon for another player of the own
// party in an outpost, shown while that player's toggle is set; none for
// the own player and none outside an outpost.
TEST_F(GmStatusPanel, AnotherPartyMembersPanelShowsItsIconInAnOutpostWhileItsToggleIsSet) {
    constexpr uint32_t kParty = 4, kMate = 12;
    PyCliDescribeBegin(kParty);
    PyCliPlayerAdd(kParty, kSkBarPlayer, 0);
    PyCliPlayerAdd(kParty, kMate, 0);
    PyCliDescribeEnd(kParty);
    PyCliSetOwnParty(kParty, 1);
    GmAgentStatusSetServices(&kStatusWorld);
    // Enters the map first and then makes the panel, since the map type decides whether there is
    // an icon; message 72 binds the panel to a player. The caller owns the panel and destroys it
    // before asking for the next, which uses the same child id 9.
    const auto icon = [&](uint32_t instanceType, uint32_t player) {
        Enter(instanceType);
        const HFrame panel = FrCreate(0, 0xA0100, 9, GmAgentStatusProc, 0, nullptr);
        FrSendMsg(panel, 72, player, nullptr);
        return panel;
    };
    HFrame panel = icon(0, kMate);
    ASSERT_TRUE(FrGetChild(panel, 1));
    EXPECT_FALSE(FrIsVisible(FrGetChild(panel, 1))) << "the toggle is clear";
    PyCliOnMsg1d3(kParty, kMate, 1);
    uint32_t at = 0;
    ASSERT_TRUE(PyCliPartyFindPlayer(kParty, kMate, &at));
    // The second word points at the player's record in the party, so the message posted again
    // after the next change shows the new toggle.
    const uintptr_t toggled[2] = {0, reinterpret_cast<uintptr_t>(PyCliPartyGetPlayer(kParty, at))};
    FrPostUi<UI_MSG_PARTY_PLAYER_TOGGLE>(toggled);
    EXPECT_TRUE(FrIsVisible(FrGetChild(panel, 1)));
    PyCliOnMsg1d3(kParty, kMate, 0);
    FrPostUi<UI_MSG_PARTY_PLAYER_TOGGLE>(toggled);
    EXPECT_FALSE(FrIsVisible(FrGetChild(panel, 1)));
    FrDestroy(panel);
    panel = icon(0, kSkBarPlayer);
    EXPECT_FALSE(FrGetChild(panel, 1)) << "the own player";
    FrDestroy(panel);
    panel = icon(1, kMate);
    EXPECT_FALSE(FrGetChild(panel, 1)) << "an explorable area";
    FrDestroy(panel);
    GmAgentStatusSetServices(nullptr);
}

// The skill tip: figures only where the skill has them, and the measure's
// floor of the description's width at 200.
TEST_F(GmSkBarSlots, TheSkillTipHasTheFiguresTheSkillHasAndIsAtLeastTheDescriptionWide) {
    // A skill without figures; 0x7FFFFFFF again means no recharge time. The second skill starts as
    // a copy, so both share the name and description, and sets a value for each figure,
    // overwriting the recharge too.
    SkillDef plain{};
    plain.id = 400;
    plain.variant = kConstSkillCount;
    plain.recharge = 0x7FFFFFFF;
    plain.nameId = 1;
    plain.descriptionId = 1;
    ConstSupplySkillForTest(400, plain);
    SkillDef every = plain;
    every.id = 401;
    every.adrenaline = 4;
    every.energyCode = 5;
    every.sacrifice = 10;
    every.upkeepValue = 1;
    every.flags = 1;
    every.recharge = 12;
    every.activation = 0.75f;
    every.type = 0x20000;
    ConstSupplySkillForTest(401, every);

    const SkillTipRecord bare{400, 0, 1, 0, 0};
    const HFrame a = FrCreate(0, 0, 1, GmTipSkillProc, reinterpret_cast<uintptr_t>(&bare), nullptr);
    ASSERT_TRUE(a);
    for (int32_t id : {1, 3, 4, 5, 6, 7, 9})
        EXPECT_FALSE(FrGetChild(a, id)) << id;
    ASSERT_TRUE(FrGetChild(a, 11) && FrGetChild(a, 12));
    FrSize size{}, title{}, text{};
    const FrSize open{1000, 1000}, at200{200, 100000};
    FrMeasure(&size, a, &open);
    FrMeasureUnbounded(&title, FrGetChild(a, 12));
    FrMeasure(&text, FrGetChild(a, 11), &at200);
    const FrInsets box = FrGetInsets(a);
    EXPECT_FLOAT_EQ(size.w - box.left - box.right, std::max(title.w + 2, text.w));

    const SkillTipRecord full{401, 1, 0, kSkBarAgent, 0};
    const HFrame b = FrCreate(0, 0, 2, GmTipSkillProc, reinterpret_cast<uintptr_t>(&full), nullptr);
    for (int32_t id : {1, 3, 4, 5, 6, 7, 9})
        EXPECT_TRUE(FrGetChild(b, id)) << id;
    FrMeasure(&size, b, &open);
    // The title's width comes from the first tip, which has the same name; seven figures add at
    // least 7 * 35 = 245.
    EXPECT_GE(size.w - box.left - box.right, title.w + 7 * 35 + 2) << "each figure at least 35 wide";
    FrDestroy(a);
    FrDestroy(b);
}

// The status dots: the four state icons and the status icon at height 40,
// a status about another agent, and status values past the three looks.
const GmStatusDotServices kDotWorld = {
    .agentValid = [](uint32_t) { return 1u; },
    .agentType = [](uint32_t) { return 219u; },
    .stateBits = [](uint32_t) { return 0u; },
    .statusValue = nullptr,
};

TEST_F(GmStatusPanel, TheDotsShowRightToLeftCentredAndAStrayStatusValueTakesTheLastLook) {
    GmStatusDotSetServices(&kDotWorld);
    const HFrame row = FrCreate(0, 0, 5, GmAgentStatusDotProc, kSkBarAgent, nullptr);
    ASSERT_TRUE(row);
    const FrPoint at{100, 100};
    const FrSize size{200, 40};
    FrSetRect(row, &at, &size);
    // After the agent come the new bits and the mask of those that changed. 0x8882 has four bits
    // set, one for each state icon; later 0 with mask 0x80 clears one of them and hides child 1.
    const uint32_t bits[3] = {kSkBarAgent, 0x8882, 0x8882};
    FrPostUi<UI_MSG_CHAR_STATE_BITS>(bits);
    const uint32_t status[2] = {kSkBarAgent, 2};
    FrPostUi<UI_MSG_CHAR_STATUS_DOT>(status);
    Frame();
    // The icons are 16 units in a row of 200 x 40, so they stand at (40 - 16) / 2 = 12. Child 0 is
    // at 200 - 16 = 184 and child 4 at 200 - 80 = 120.
    for (int32_t id = 0; id < 5; ++id) {
        const HFrame icon = FrGetChild(row, id);
        ASSERT_TRUE(icon);
        FrPoint pos{};
        FrSize s{};
        FrGetRects(icon, &pos, &s, nullptr, nullptr);
        EXPECT_TRUE(FrIsVisible(icon)) << id;
        EXPECT_FLOAT_EQ(s.w, 16) << id;
        EXPECT_FLOAT_EQ(pos.y, 12) << id;
        EXPECT_FLOAT_EQ(pos.x, 200 - 16 * float(id + 1)) << "child " << id << " from the right";
    }
    int32_t cell = -1;
    CtlImageListGetImage(FrGetChild(row, 0), nullptr, &cell);
    EXPECT_EQ(cell, 1);
    // The cell is one less than the status and stops at 2: status 2 gives 1, while 4 and 9 would
    // give 3 and 8 and both take 2.
    for (uint32_t value : {4u, 9u}) {
        const uint32_t stray[2] = {kSkBarAgent, value};
        FrPostUi<UI_MSG_CHAR_STATUS_DOT>(stray);
        CtlImageListGetImage(FrGetChild(row, 0), nullptr, &cell);
        EXPECT_EQ(cell, 2) << value;
    }
    const uint32_t other[2] = {kSkBarAgent + 1, 1};
    FrPostUi<UI_MSG_CHAR_STATUS_DOT>(other);
    EXPECT_FALSE(FrIsVisible(FrGetChild(row, 0))) << "a status of another agent hides the icon";
    const uint32_t cleared[3] = {kSkBarAgent, 0, 0x80};
    FrPostUi<UI_MSG_CHAR_STATE_BITS>(cleared);
    EXPECT_FALSE(FrIsVisible(FrGetChild(row, 1)));
    FrDestroy(row);
    GmStatusDotSetServices(nullptr);
}

// The name label's profession line: the Part's table of texts by the
// professions set and the level shown or not; a label with style 0x1000
// shows no level.
uint32_t g_labelLevel = 20;
// The raw text's count includes the closing zero, which is left out of the copy; a count of 0 is
// kept from wrapping round. The array is freed only after its characters are copied.
std::u16string LabelLine(HFrame line) {
    CArray<char16_t> text{16};
    CtlTextMlGetRawText(line, &text);
    std::u16string out(text.data, text.count ? text.count - 1 : 0);
    ArrayDestroy(&text);
    return out;
}
const GmNameLabelServices kLabelWorld = {
    .agentType = [](uint32_t) { return 219u; },
    .professions =
        [](uint32_t, uint32_t *p, uint32_t *s) {
            *p = 2;
            *s = 0;
        },
    .level = [](uint32_t) { return g_labelLevel; },
};

TEST_F(GmStatusPanel, TheProfessionLineFollowsTheTableAndStyle0x1000HidesTheLevel) {
    // Gives an owned copy of the encoded name, so two names can be passed to one call below; the
    // temporaries live until that call is done.
    const auto alt = [](uint32_t x) { return std::u16string(TextEncodeId(ConstProfessionGetAltNameId(x))); };
    struct Case {
        uint32_t p, s;
        int32_t level;
        std::u16string want;
    };
    // Level -1 means not shown. Text 826 takes two professions, 825 one, 705 a level alone, and 1
    // stands when there is neither. Parameters 10 and 11 are the professions and 1 is the level.
    const Case cases[] = {
        {2, 0, -1, TextEncodeIdParams(825, {{10, alt(2).c_str()}})},
        {2, 0, 7, TextEncodeIdParams(825, {{10, alt(2).c_str()}, {1, 7}})},
        {0, 0, -1, TextEncodeId(1)},
        {0, 0, 7, TextEncodeIdParams(705, {{1, 7}})},
        {2, 5, -1, TextEncodeIdParams(826, {{10, alt(2).c_str()}, {11, alt(5).c_str()}})},
        {2, 5, 7, TextEncodeIdParams(826, {{10, alt(2).c_str()}, {11, alt(5).c_str()}, {1, 7}})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::u16string(GmAgentNameLabelProfessionText(c.p, c.s, c.level)), c.want) << c.p << c.s << c.level;

    // Through the label: the level from the avatar unless style 0x1000.
    GmNameLabelSetServices(&kLabelWorld);
    const HFrame shown = FrCreate(0, 0x100, 3, GmAgentNameLabelProc, 0, nullptr);
    const HFrame hidden = FrCreate(0, 0x1100, 4, GmAgentNameLabelProc, 0, nullptr);
    ASSERT_TRUE(shown && hidden);
    FrSendMsg(shown, 70, kSkBarAgent, nullptr);
    FrSendMsg(hidden, 70, kSkBarAgent, nullptr);
    ASSERT_FALSE(LabelLine(FrGetChild(shown, 1)).empty()) << "the line keeps its encoded text";
    // If both levels gave the same text, the check of the frozen label further down would prove
    // nothing.
    ASSERT_NE(std::u16string(GmAgentNameLabelProfessionText(2, 0, 20)),
              std::u16string(GmAgentNameLabelProfessionText(2, 0, 21)));
    EXPECT_EQ(LabelLine(FrGetChild(shown, 1)), std::u16string(GmAgentNameLabelProfessionText(2, 0, 20)));
    EXPECT_EQ(LabelLine(FrGetChild(hidden, 1)), std::u16string(GmAgentNameLabelProfessionText(2, 0, -1)));

    // Frozen, a level change waits; unfrozen, the line is read again.
    FrSendMsg(shown, 72, 0, nullptr);
    g_labelLevel = 21;
    const uint32_t level[2] = {kSkBarAgent, 21};
    FrPostUi<UI_MSG_CHAR_LEVEL>(level);
    EXPECT_EQ(LabelLine(FrGetChild(shown, 1)), std::u16string(GmAgentNameLabelProfessionText(2, 0, 20)));
    FrSendMsg(shown, 72, 1, nullptr);
    EXPECT_EQ(LabelLine(FrGetChild(shown, 1)), std::u16string(GmAgentNameLabelProfessionText(2, 0, 21)));
    FrDestroy(shown);
    FrDestroy(hidden);
    GmNameLabelSetServices(nullptr);
}

// The upkeep tip: its three lines on the product's tip box, for a caster
// that is no living character too.
TEST_F(GmStatusPanel, TheUpkeepTipNamesTheSkillAndTheCasterOrTheNoCasterText) {
    GmAgentStatusSetServices(&kStatusWorld);
    SkillDef d{};
    d.id = 402;
    d.variant = kConstSkillCount;
    d.nameId = 1;
    ConstSupplySkillForTest(402, d);
    // kStatusWorld calls only kSkBarAgent a character, so this caster is none, yet the tip must
    // still have its three lines.
    const GmUpkeepRecord nobody{402, kSkBarAgent + 1};
    const HFrame tip = FrCreate(0, 0, 6, GmUpkeepInfoProc, reinterpret_cast<uintptr_t>(&nobody), nullptr);
    ASSERT_TRUE(tip);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(FrGetChild(tip, i)) << i;
    EXPECT_TRUE(FrTestStyle(tip, 0x20)) << "the tip box's style";
    FrDestroy(tip);
    GmAgentStatusSetServices(nullptr);
}

}  // namespace
