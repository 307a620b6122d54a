// The formation page over fixture map records and the landed party
// client: the start button's life and text, the requests its clicks send
// (read back from the party client's sends), the small-party question, the
// server's answers, an entry choice made before the entry, and the member
// panel's invites on an injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Client/Party/PyCliApi.h"
#include "Client/Party/PyCliInt.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"

namespace pt_formation_test {

using Words = std::vector<std::vector<uint32_t>>;
constexpr uint32_t kMap = 12;
constexpr uint32_t kOtherAgent = 11, kHenchmanAgent = 40;
uint32_t g_selected = 0;
std::vector<uint32_t> *g_notified = nullptr;

uint32_t Selected() {
    return g_selected;
}
uint32_t SearchAvailable(uint32_t) {
    return 1;
}
constexpr PtFormationServices kServices{SearchAvailable, Selected};

uintptr_t PanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_PARTY_BATTLE_SHOW && g_notified)
        g_notified->push_back(msg->id);
    if (msg->id == kFrMsgNotifyChild && g_notified)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value))
            g_notified->push_back(n->code);
    return FrDefProc(msg, value, out);
}

struct MapRow {
    uint32_t type, flags, partyMin = 0, partySize = 8, players = 8;
};

class PtFormation : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        TimeContextEnable();
        TimeContextStart(1000000, kTime2001FileTime);
        g_selected = 0;
        g_notified = &notified;
        PtFormationSetServices(&kServices);
        MsCliGetContext()->instanceType = 0;
        parent = MakeParent(PanelProc);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        PtFormationSetServices(nullptr);
        ConstClearTestRowsForTest();
        g_notified = nullptr;
        TimeContextDisable();
        PtFixture::TearDown();
    }
    static void Map(const MapRow &m) {
        MissionDef d{};
        d.type = m.type;
        d.flags = m.flags;
        d.partyMin = m.partyMin;
        d.partySize = m.partySize;
        d.partyLimit2 = m.players;
        d.nameId = 900;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kMap, d);
        MsCliGetContext()->mapId = kMap;
    }
    HFrame Page() { return Place(FrCreate(parent, 0x380, 1, PtFormationProc, 0, nullptr), {10, 10}, {260, 400}); }
    Words Click(HFrame page) {
        pyFake.sent.clear();
        FrNotifyParent(FrGetChild(page, kPtFormationStart), kCtlNotifyClicked, 0, nullptr);
        return pyFake.sent;
    }
    static Words Sent(PyFakeWorld &fake) {
        Words w = fake.sent;
        fake.sent.clear();
        return w;
    }
    static PyCliPartyTable &Party() { return PyCliGetContext()->parties; }

    std::vector<uint32_t> notified;
    HFrame parent = 0;
};

TEST_F(PtFormation, TheStartButtonShowsForAnUnlockedLeaderWithTheMapsText) {
    struct Case {
        uint32_t type, flags, leader, locked;
        uint32_t shown, text;
    } const cases[] = {
        {0, 0, 1, 0, 1, 31437},          // a town: enter
        {0, 0x40000, 1, 0, 1, 31436},    // the other entry text
        {9, 0, 1, 0, 1, 36701},          // an arena
        {9, 0x100000, 1, 0, 1, 1214},    // a queue wins over the type
        {15, 0, 1, 0, 1, 61768},         // an outpost mission
        {4, 0, 1, 0, 1, 61767},          // a guild hall
        {0, 0, 0, 0, 0, 31437},          // a member sees none
        {0, 0, 1, 1, 0, 31437},          // nor does a locked leader
    };
    for (const Case &c : cases) {
        Map({c.type, c.flags});
        PyCliOnMsg1b4(kPtParty, c.leader);
        Party().lockCount = c.locked;
        const HFrame page = Page();
        const HFrame start = FrGetChild(page, kPtFormationStart);
        ASSERT_NE(start, 0u);
        EXPECT_EQ(FrIsVisible(start) ? 1u : 0u, c.shown) << c.type << "/" << std::hex << c.flags;
        EXPECT_TRUE(FrIsEnabled(start));
        EXPECT_EQ(PtFormationStartText(), c.text) << c.type << "/" << std::hex << c.flags;
        FrDestroy(page);
        Party().lockCount = 0;
    }
}

TEST_F(PtFormation, StartClicksSendTheRequestOfTheMap) {
    struct Case {
        MapRow map;
        uint32_t launched, queued;
        Words sent;
    } const cases[] = {
        {{15, 0}, 0, 0, {{159}}},                 // an outpost mission enters
        {{15, 0}, 1, 0, {{160}}},                 // ... or cancels the entry under way
        {{0, 0x100000}, 0, 0, {{161}}},           // a queue map asks for the lists
        {{0, 0x100000}, 0, 1, {{170}}},           // ... or leaves the queue
        {{0, 0}, 0, 0, {{172, 1}}},               // elsewhere the travel with the button's 1
        {{0, 0}, 0, 1, {{170}}},                  // ... or leaving the queue
    };
    for (const Case &c : cases) {
        Map(c.map);
        Party().stateFlags = c.launched ? kPyStateLaunched : 0;
        Party().matchValue = c.queued;
        PyCliOnMsg1b4(kPtParty, 1);
        const HFrame page = Page();
        EXPECT_EQ(Click(page), c.sent) << c.map.type << "/" << std::hex << c.map.flags << " " << c.launched;
        EXPECT_FALSE(FrIsEnabled(FrGetChild(page, kPtFormationStart))) << "until the server answers";
        FrDestroy(page);
        Party().matchValue = 0;
    }
}

TEST_F(PtFormation, ASmallPartyIsAskedFirstUnlessTheMapNeverAsks) {
    PyCliOnMsg1b4(kPtParty, 1);
    Map({0, 0x100, 3});  // the party of two is one short of three
    HFrame page = Page();
    EXPECT_EQ(Click(page), Words{});
    const HFrame box = FrGetChild(page, kPtFormationBoxSmallParty);
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(FrHasProc(box, UiCtlMsgBoxProc));
    pyFake.sent.clear();
    FrNotifyParent(box, 11, 0, nullptr);
    EXPECT_EQ(Sent(pyFake), (Words{{172, 1}})) << "confirmed: the request with argument 1";
    FrDestroy(page);

    Party().stateFlags &= ~kPyStateBattleRequest;  // the server answered
    Map({0, 0x100 | 0x80000, 3});
    page = Page();
    EXPECT_EQ(Click(page), (Words{{172, 1}}));
    EXPECT_EQ(FrGetChild(page, kPtFormationBoxSmallParty), 0u);
    FrDestroy(page);

    Party().stateFlags &= ~kPyStateBattleRequest;
    Map({0, 0x100, 2});  // a full party is not asked
    page = Page();
    EXPECT_EQ(Click(page), (Words{{172, 1}}));
    FrDestroy(page);
}

TEST_F(PtFormation, TheServersAnswersClearThePendingRequest) {
    PyCliOnMsg1b4(kPtParty, 1);
    Map({0, 0});
    const HFrame page = Page();
    const HFrame start = FrGetChild(page, kPtFormationStart);
    Click(page);
    ASSERT_FALSE(FrIsEnabled(start));
    // A result without a text (a success sub-code) clears it and shows no box.
    const uintptr_t empty[3] = {9, 1, 0};
    FrSendUiMsg(UI_MSG_PARTY_BATTLE_RESULT, reinterpret_cast<uintptr_t>(empty), nullptr);
    EXPECT_TRUE(FrIsEnabled(start));
    EXPECT_EQ(FrGetChild(page, kPtFormationBoxRequest), 0u);
    // One with its text asks the leader; kind 8 never does.
    const uintptr_t kind8[3] = {9, 8, reinterpret_cast<uintptr_t>(TextEncodeId(1230))};
    FrSendUiMsg(UI_MSG_PARTY_BATTLE_RESULT, reinterpret_cast<uintptr_t>(kind8), nullptr);
    EXPECT_EQ(FrGetChild(page, kPtFormationBoxRequest), 0u);
    const uintptr_t asked[3] = {9, 1, reinterpret_cast<uintptr_t>(TextEncodeId(1230))};
    FrSendUiMsg(UI_MSG_PARTY_BATTLE_RESULT, reinterpret_cast<uintptr_t>(asked), nullptr);
    const HFrame box = FrGetChild(page, kPtFormationBoxRequest);
    ASSERT_NE(box, 0u);
    Party().stateFlags &= ~kPyStateBattleRequest;
    pyFake.sent.clear();
    FrNotifyParent(box, 11, 0, nullptr);
    EXPECT_EQ(Sent(pyFake), (Words{{172, 0}})) << "the box's confirmation sends argument 0";

    // The queue lists: waiting, passed to the panel.
    notified.clear();
    const uintptr_t lists[1] = {0};
    FrSendUiMsg(UI_MSG_PARTY_FORMATION_LISTS, reinterpret_cast<uintptr_t>(lists), nullptr);
    EXPECT_FALSE(FrIsEnabled(start));
    EXPECT_NE(std::find(notified.begin(), notified.end(), kPtFormationNotifyQueue), notified.end());
    // A map choice clears waiting, sends 173 and is pending again.
    Party().stateFlags &= ~kPyStateBattleRequest;
    const uint32_t choice[2] = {20, 2};
    FrSendMsg(page, kPtFormationMapChoice, UiWord<kPtFormationMapChoice>(choice), nullptr);
    EXPECT_EQ(Sent(pyFake).size(), 1u);
    EXPECT_FALSE(FrIsEnabled(start));
    const uintptr_t refused[2] = {1, 0};
    FrSendUiMsg(UI_MSG_PARTY_REFUSED, reinterpret_cast<uintptr_t>(refused), nullptr);
    EXPECT_TRUE(FrIsEnabled(start));
    // The mission window open: waiting until closed.
    FrSendMsg(page, kPtFormationMissionWindow, UiWord<kPtFormationMissionWindow>(1), nullptr);
    EXPECT_FALSE(FrIsEnabled(start));
    FrSendMsg(page, kPtFormationMissionWindow, UiWord<kPtFormationMissionWindow>(0), nullptr);
    EXPECT_TRUE(FrIsEnabled(start));
}

TEST_F(PtFormation, AnEntryChoiceBeforeTheEntryIsSelectedWhenItStarts) {
    PyCliOnMsg1b4(kPtParty, 1);
    Map({15, 0});
    const HFrame page = Page();
    ASSERT_TRUE(FrIsVisible(FrGetChild(page, kPtFormationStart)));
    // No entry under way: the key is kept and start is clicked.
    const uint32_t key[1] = {77};
    pyFake.sent.clear();
    FrSendUiMsg(UI_MSG_MISSION_STATUS_CONFIRM, reinterpret_cast<uintptr_t>(key), nullptr);
    EXPECT_EQ(Sent(pyFake), (Words{{159}}));
    // The entry starts: the kept key goes to the party client instead of
    // the battle guide opening; the next start opens it.
    FrRegisterMsg(parent, UI_MSG_PARTY_BATTLE_SHOW);
    notified.clear();
    const uintptr_t started[1] = {1};
    FrSendUiMsg(UI_MSG_PARTY_LAUNCHED, reinterpret_cast<uintptr_t>(started), nullptr);
    Frame();
    EXPECT_EQ(std::count(notified.begin(), notified.end(), uint32_t(UI_MSG_PARTY_BATTLE_SHOW)), 0);
    FrSendUiMsg(UI_MSG_PARTY_LAUNCHED, reinterpret_cast<uintptr_t>(started), nullptr);
    Frame();
    EXPECT_EQ(std::count(notified.begin(), notified.end(), uint32_t(UI_MSG_PARTY_BATTLE_SHOW)), 1);
}

TEST_F(PtFormation, TheMemberPanelInvitesOnceASecondTypedNameFirst) {
    PyCliOnMsg1b4(kPtParty, 1);
    Map({0, 0});
    Spawn(kOtherAgent, kCharKeyPlayer + 6);  // player 6, not in the party
    ChCliIndexedTouch(&ChCliGetContext()->players, 6)->agentId = kOtherAgent;
    g_selected = kOtherAgent;
    const HFrame page = Page();
    const HFrame members = FrGetChild(page, kPtFormationMembers);
    ASSERT_NE(members, 0u);
    const HFrame invite = FrGetChild(members, kPtMembersInvite), edit = FrGetChild(members, kPtMembersEdit);
    EXPECT_TRUE(FrIsVisible(invite) && FrIsVisible(edit));
    EXPECT_TRUE(FrIsEnabled(invite)) << "the selected player is a target";
    auto press = [&] {
        FrNotifyParent(invite, kPtNotifyClicked, 0, nullptr);
        return Sent(pyFake);
    };
    pyFake.sent.clear();
    EXPECT_EQ(press(), (Words{{167, 6}}));
    TimeContextAdvance(999);
    EXPECT_EQ(press(), Words{}) << "within a second";
    TimeContextAdvance(1);
    CtlEditSetText(edit, u"Mirel");
    const Words named = press();
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0][0], 168u) << "the typed name wins";

    // A player already in the party is no target: disabled until typed.
    CtlEditSetText(edit, u"");
    g_selected = kPtOwnAgent;
    FrSendUiMsg(UI_MSG_SELECTION_CHANGED, 0, nullptr);
    FrNotifyParent(edit, 6, 0, nullptr);
    EXPECT_FALSE(FrIsEnabled(invite));
}

TEST_F(PtFormation, InvitingFollowsThePartyLimitsExceptInAGuildHall) {
    PyCliOnMsg1b4(kPtParty, 1);
    struct Case {
        MapRow map;
        uint32_t allowed;
    } const cases[] = {
        {{0, 0, 0, 8, 8}, 1},
        {{0, 0, 0, 2, 8}, 0},  // full: two of two
        {{0, 0, 0, 8, 2}, 0},  // two players of two
        {{4, 0, 0, 2, 2}, 1},  // a guild hall takes more
    };
    for (const Case &c : cases) {
        Map(c.map);
        const HFrame page = Page();
        const HFrame members = FrGetChild(page, kPtFormationMembers);
        EXPECT_EQ(FrIsVisible(FrGetChild(members, kPtMembersInvite)) ? 1u : 0u, c.allowed)
            << c.map.type << " " << c.map.partySize << "/" << c.map.players;
        FrDestroy(page);
    }
}

}  // namespace pt_formation_test

namespace pt_formation_test {

TEST_F(PtFormation, TheJoinListShowsWithItsFirstRequestAndTellsThePanel) {
    constexpr uint32_t kAsking = 7;
    PyCliOnMsg1b4(kPtParty, 1);
    Map({0, 0});
    PyCliOnMsg1d4(kAsking);
    PyCliOnMsg1cd(kAsking, 27, 1);
    PyCliOnMsg1d5(kAsking);
    const HFrame page = Page();
    uint32_t state = 0;
    FrSendMsg(page, kPtFormationState, 0, &state);
    EXPECT_EQ(state, uint32_t(kPtFormationPagePlain));
    EXPECT_FALSE(FrIsVisible(FrGetChild(page, kPtFormationJoin)));
    notified.clear();
    PyCliOnMsg1c7(kAsking);
    EXPECT_TRUE(FrIsVisible(FrGetChild(page, kPtFormationJoin)) && FrIsVisible(FrGetChild(page, kPtFormationDivider)));
    FrSendMsg(page, kPtFormationState, 0, &state);
    EXPECT_EQ(state, uint32_t(kPtFormationPageJoinList));
    EXPECT_EQ(std::count(notified.begin(), notified.end(), kPtFormationNotifyJoinList), 1);
    PyCliOnMsg1c9(kAsking);
    EXPECT_FALSE(FrIsVisible(FrGetChild(page, kPtFormationJoin)) || FrIsVisible(FrGetChild(page, kPtFormationDivider)));
    EXPECT_EQ(std::count(notified.begin(), notified.end(), kPtFormationNotifyJoinList), 2);
    // Top to bottom: members, kick, leave, start, party search.
    Frame();
    Frame();
    FrPoint members{}, start{}, search{};
    FrGetRects(FrGetChild(page, kPtFormationMembers), &members, nullptr, nullptr, nullptr);
    FrGetRects(FrGetChild(page, kPtFormationStart), &start, nullptr, nullptr, nullptr);
    FrGetRects(FrGetChild(page, kPtFormationSearch), &search, nullptr, nullptr, nullptr);
    EXPECT_LT(search.y, start.y);
    EXPECT_LT(start.y, members.y);
}

}  // namespace pt_formation_test
