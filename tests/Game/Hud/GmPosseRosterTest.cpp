// The posse roster in test windows over the mission, character and party
// clients' own state: one member and seven placeholders for a player
// without heroes, eight members and more leaving none with cells at most 45
// wide, the selected hero leaving, two rosters in step with one post a
// change, a right press selecting nothing and a hover's highlight, and a
// hero whose agent id does not fit a member's child id.
#include <vector>

#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliTable.h"
#include "Client/Mission/MsCliScope.h"
#include "Client/Party/PyCliMsg.h"
#include "Client/Party/PyCliScope.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmPosseRosterApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_posse_test {

// Both players sit in party 3, so a hero of kOther is in the same party as the own player's heroes
// and differs from them by owner alone.
constexpr uint32_t kOwn = 4, kOther = 5, kPlayerAgent = 10, kParty = 3;

std::vector<std::pair<HFrame, uint32_t>> g_selected;  // {roster, agent} told to the window
uint32_t g_posts = 0;

// Plays the window that owns the rosters: it records who told it of a selection, in the order
// told, and counts the posts. Both messages still go on to the default procedure. The count
// depends on the window being registered for the post in SetUp.
uintptr_t WindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n && n->code == kGmPosseRosterSelected)
            g_selected.push_back({n->sender, uint32_t(n->data)});
    }
    if (msg->id == UI_MSG_POSSE_SELECTION_CHANGED)
        ++g_posts;
    return FrDefProc(msg, value, out);
}

class GmPosseRoster : public UiSkinFixture {
protected:
    void SetUp() override {
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        // A copy of the fake table with one entry replaced: what the party client posts is sent on
        // as a UI message, so an open roster hears of heroes joining and leaving. Without it the
        // tests that change the party after Make() would see no change.
        g_pyFake = &pyFake;
        pyWorld = PyFakeTable();
        pyWorld.postUi = [](uint32_t code, const uintptr_t *words, uint32_t) {
            FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr);
        };
        PyCliGetContext()->world = &pyWorld;
        // Mission and character client each hold the own player number, so both are set; the test
        // without a controlled character has to zero both.
        MsCliGetContext()->ownPlayerNumber = kOwn;
        ChCliGetContext()->ownPlayerNumber = kOwn;
        ChCliIndexedTouch(&ChCliGetContext()->players, kOwn)->agentId = kPlayerAgent;
        Spawn(kPlayerAgent, kCharKeyPlayer + kOwn);
        // The players are added between the begin and the end of the party's description, and the
        // party becomes the own one after that.
        PyCliDescribeBegin(kParty);
        PyCliPlayerAdd(kParty, kOwn, 0);
        PyCliPlayerAdd(kParty, kOther, 0);
        PyCliDescribeEnd(kParty);
        PyCliSetOwnParty(kParty, 1);
        g_selected.clear();
        g_posts = 0;
        window = MakeParent(WindowProc);
        FrRegisterMsg(window, UI_MSG_POSSE_SELECTION_CHANGED);
    }
    void TearDown() override {
        if (window)
            FrDestroy(window);
        Frame();
        EXPECT_EQ(GmPosseRosterSharedSelection(), 0u) << "the last roster cleared the shared member";
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        g_pyFake = nullptr;
        UiSkinFixture::TearDown();
    }
    // A character of the character client, as the server makes it.
    static void Spawn(uint32_t agent, uint32_t key) {
        uint32_t data = 0;
        // Creating the character yields its event handler and data; the created event is then
        // delivered by hand with that same data.
        const AgEventHandler handler = ChCliCharacterCreate(agent, key, &data);
        ChCliScope::Event(handler, kAgEventCreated, agent, data, 0);
    }
    // An agent id above kGmPosseMaxAgent joins the party without getting a character, so a roster
    // can meet a party hero that has none.
    static void Hero(uint32_t agent, uint32_t owner = kOwn) {
        if (agent <= kGmPosseMaxAgent)
            Spawn(agent, kCharKeyNpc);
        PyCliHenchmanAdd(kParty, owner, agent, 1, 0);
    }
    static void Leaves(uint32_t agent, uint32_t owner = kOwn) { PyCliOnMsg1c5(kParty, owner, agent); }
    // The child id uses the count before it is raised, the position the count after: the first
    // roster gets id 30 at y 90, the second id 31 at y 170. At 70 high they stay 10 apart.
    HFrame Make(float width = 400) {
        const HFrame r = FrCreate(window, 0, 30 + rosters++, GmPosseRosterProc, 0, nullptr);
        return Place(r, {10, 10 + 80.0f * float(rosters)}, {width, 70});
    }
    // The cells in sibling order: agents, or ~0u for a placeholder.
    static std::vector<uint32_t> Cells(HFrame roster) {
        std::vector<uint32_t> out;
        for (HFrame c = FrGetRelative(roster, kFrRelSiblingFirst, 0); c; c = FrGetRelative(roster, kFrRelSiblingNext, c)) {
            // A destroyed cell can still be among the siblings until a later frame, so it is
            // passed over and the list shows the cells that will remain.
            if (FrIsDestroying(c))
                continue;
            const uint32_t id = uint32_t(FrGetChildId(c));
            // A member's child id is the base plus its agent id, a placeholder's is its slot
            // number below kGmPosseSlots. Children with other ids are left out.
            if (id >= kGmPosseMemberBase)
                out.push_back(id - kGmPosseMemberBase);
            else if (id < kGmPosseSlots)
                out.push_back(~0u);
        }
        return out;
    }
    static uint32_t Selected(HFrame roster) {
        // Starts at 0, which the tests read as nothing selected.
        uint32_t s = 0;
        FrSendMsg(roster, kGmPosseRosterGetSelected, 0, &s);
        return s;
    }
    static HFrame Doll(HFrame roster, uint32_t agent) { return FrGetChild(roster, int32_t(agent + kGmPosseMemberBase)); }
    // A press on a member's portrait with that button.
    static void Press(HFrame roster, uint32_t agent, uint32_t button) {
        // The button comes first: 0 is the press that selects, 1 the right press. The notification
        // is sent in the portrait's name, so no mouse position has to hit it.
        const FrMouseMsg m{button, 0, 5, 5, 1, 1, 0};
        FrNotifyParent(Doll(roster, agent), kGmAgentDollNotifyPress, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    static FrSize Measure(HFrame roster, float width) {
        FrSize s{};
        const FrSize avail{width, 500};
        FrMeasure(&s, roster, &avail);
        return s;
    }

    CPropContext *context = nullptr;
    MsCliRecord record;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    PyFakeWorld pyFake;
    PyCliWorld pyWorld{};
    HFrame window = 0;
    uint32_t rosters = 0;
};

constexpr uint32_t P = ~0u;  // a placeholder

TEST_F(GmPosseRoster, APlayerWithoutHeroesShowsOneMemberAndSevenPlaceholders) {
    Hero(40, kOther);  // another player's hero is not a member
    const HFrame roster = Make();
    EXPECT_EQ(Cells(roster), (std::vector<uint32_t>{kPlayerAgent, P, P, P, P, P, P, P}));
    // No press or select message came before this: a new roster starts on the player's character,
    // and the shared selection with it.
    EXPECT_EQ(Selected(roster), kPlayerAgent);
    EXPECT_EQ(GmPosseRosterSharedSelection(), kPlayerAgent);

    Hero(20);
    Frame();
    EXPECT_EQ(Cells(roster), (std::vector<uint32_t>{kPlayerAgent, 20, P, P, P, P, P, P}))
        << "a joining hero takes a placeholder's cell, the placeholders stay last";
}

TEST_F(GmPosseRoster, EightMembersLeaveNoPlaceholdersAndCellsAreAtMost45Wide) {
    // Seven heroes, 20 to 26, and the player's character make eight members, which fills the eight
    // slots exactly.
    for (uint32_t a = 20; a < 27; ++a)
        Hero(a);
    const HFrame roster = Make();
    EXPECT_EQ(Cells(roster), (std::vector<uint32_t>{kPlayerAgent, 20, 21, 22, 23, 24, 25, 26}));
    const struct {
        float width, w, h;
    } cases[] = {{1000, 8 * 45.0f, 67.5f}, {200, 200, 37.5f}, {90, 90, 16.875f}};
    // Eight cells share the width and are 1.5 times as high as wide. 1000 / 8 = 125 is cut to 45,
    // giving 360 by 67.5; 200 / 8 = 25 gives a height of 37.5; 90 / 8 = 11.25 gives 16.875.
    for (const auto &c : cases) {
        const FrSize s = Measure(roster, c.width);
        EXPECT_FLOAT_EQ(s.w, c.w) << c.width;
        EXPECT_FLOAT_EQ(s.h, c.h) << c.width;
    }
    Hero(27);
    Frame();
    EXPECT_EQ(Cells(roster).size(), 9u) << "a ninth member: no placeholder, nine cells";
    FrPoint at{};
    FrSize size{};
    FrGetRects(Doll(roster, 27), &at, &size, nullptr, nullptr);
    // With nine members a cell is 400 / 9 = 44.4 wide, just under the bound of 45, so the row
    // fills the roster and the ninth cell starts at 355.6.
    EXPECT_FLOAT_EQ(at.x, 8 * 400.0f / 9) << "laid from the left, one cell after another";
    EXPECT_FLOAT_EQ(size.w, 400.0f / 9);
    EXPECT_FLOAT_EQ(size.h, 1.5f * 400.0f / 9);
}

TEST_F(GmPosseRoster, TheSelectedHeroLeavingSelectsThePlayersCharacterFirst) {
    Hero(20);
    Hero(21);
    const HFrame roster = Make();
    FrSendMsg(roster, kGmPosseRosterSelect, 20, nullptr);
    EXPECT_EQ(Selected(roster), 20u);
    // Drops the notice of the selection above, so the list compared below holds what the hero's
    // leaving caused and nothing else.
    g_selected.clear();
    Leaves(20);
    Frame();
    EXPECT_EQ(Selected(roster), kPlayerAgent);
    EXPECT_EQ(g_selected, (std::vector<std::pair<HFrame, uint32_t>>{{roster, kPlayerAgent}}));
    EXPECT_EQ(Cells(roster), (std::vector<uint32_t>{kPlayerAgent, 21, P, P, P, P, P, P}));
    Leaves(40);  // no member: the roster keeps its cells
    EXPECT_EQ(Cells(roster).size(), 8u);
}

TEST_F(GmPosseRoster, TwoRostersStayInStepWithOnePostAChange) {
    Hero(20);
    const HFrame a = Make(), b = Make();
    // Counting starts once both rosters stand. g_selected is not cleared here, so the exact list
    // below also shows that the first selection of a new roster is not told to the window.
    g_posts = 0;
    Press(a, 20, 0);
    Frame();
    EXPECT_EQ(Selected(a), 20u);
    EXPECT_EQ(Selected(b), 20u) << "the other roster follows";
    EXPECT_EQ(g_posts, 1u) << "one post for the change";
    EXPECT_EQ(g_selected, (std::vector<std::pair<HFrame, uint32_t>>{{a, 20}, {b, 20}}));

    g_posts = 0;
    g_selected.clear();
    Press(b, kPlayerAgent, 1);
    EXPECT_EQ(Selected(a), 20u) << "a right press selects nothing";
    EXPECT_EQ(g_posts, 0u);
    FrNotifyParent(Doll(b, kPlayerAgent), kGmAgentDollNotifyHover, 1, nullptr);
    EXPECT_TRUE(FrGetChild(Doll(b, kPlayerAgent), kGmAgentDollHighlight)) << "hovering highlights the portrait";
    // The roster that was pressed goes and the one that followed stays, so the shared selection
    // does not hang on the roster that set it.
    FrDestroy(a);
    Frame();
    EXPECT_EQ(GmPosseRosterSharedSelection(), 20u) << "the shared member lives while a roster does";
}

TEST_F(GmPosseRoster, AHeroWhoseAgentIdDoesNotFitGetsNoPortrait) {
    Hero(20);
    // Added between 20 and 21, so the cells show that passing over this hero does not stop the
    // ones after it from getting theirs.
    Hero(0x1000005);
    Hero(21);
    // The capture starts before Make(), since the message is logged while the roster is being
    // made.
    LogCapture log;
    const HFrame roster = Make();
    EXPECT_EQ(Cells(roster), (std::vector<uint32_t>{kPlayerAgent, 20, 21, P, P, P, P, P}));
    EXPECT_NE(log.Take().find("cannot be a member"), std::string::npos);
    Leaves(0x1000005);
    EXPECT_EQ(Cells(roster).size(), 8u) << "its leaving changes nothing";
}

TEST_F(GmPosseRoster, ARosterWithoutAControlledCharacterShowsEmptyCells) {
    ChCliGetContext()->ownPlayerNumber = 0;
    MsCliGetContext()->ownPlayerNumber = 0;
    LogCapture log;
    const HFrame roster = Make();
    EXPECT_EQ(Cells(roster), (std::vector<uint32_t>{P, P, P, P, P, P, P, P}));
    EXPECT_EQ(Selected(roster), 0u);
    EXPECT_NE(log.Take().find("without a controlled character"), std::string::npos);
}

}  // namespace gm_posse_test
