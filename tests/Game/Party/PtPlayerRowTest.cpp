// The player row over the landed party, mission and character clients fed
// as the server feeds them: the hero sub-rows and their places, the called
// targets, the ready menu's presence and requests (read back from the party
// client's sends), the label's messages and where the assist button goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Client/Char/ChCliHero.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace pt_player_row_test {

using Words = std::vector<std::vector<uint32_t>>;
constexpr uint32_t kMap = 12, kTarget = 77;

struct Heard {
    std::vector<PtSelection> selections;            // the row's code 7
    std::map<uint32_t, std::vector<uint32_t>> slots;  // hero agent -> slot messages
    std::vector<std::pair<uint32_t, uint32_t>> label;  // {message, value} to the labels
    std::vector<uint32_t> latest;                      // message 83 to an assist button
    std::vector<uint32_t> targeted;
    std::vector<std::vector<uint32_t>> items;  // the menu's entries {value, kind}, their label
    std::vector<std::u16string> itemLabels;
    uint32_t valid = 0;
};
Heard *g_heard = nullptr;

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value); n && n->code == kCtlNotifyChecked && n->data)
            g_heard->selections.push_back(*reinterpret_cast<const PtSelection *>(n->data));
    return FrDefProc(msg, value, out);
}

// The agent status control beneath the labels: records 71..73 and tells
// its row 6 {1} on message 0x0FFF0001, as a click does.
uintptr_t LabelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= 71 && msg->id <= 73) {
        g_heard->label.push_back({msg->id, uint32_t(value)});
        return 1;
    }
    if (msg->id == 0x0FFF0001) {
        FrNotifyParent(msg->frame, kCtlNotifyClicked, 1, nullptr);
        return 1;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t SlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kPtHeroRowSlot)
        g_heard->slots[FrGetChildId(msg->frame) - kPtPlayerRowHeroBase].push_back(uint32_t(value));
    return FrDefProc(msg, value, out);
}

uintptr_t LatestProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kPtAssistSetLatest)
        g_heard->latest.push_back(uint32_t(value));
    return FrDefProc(msg, value, out);
}

uintptr_t MenuAddProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kUiDropMenuMsgAdd)
        if (const UiDropMenuEntry *e = UiArg<kUiDropMenuMsgAdd>(value)) {
            const uint32_t kind = e->row.iconValue ? *reinterpret_cast<const uint32_t *>(e->row.iconValue) : 0;
            g_heard->items.push_back({e->userValue, kind, e->row.iconProc == PtReadyIndicatorProc ? 1u : 0u});
            g_heard->itemLabels.emplace_back(e->row.label ? e->row.label : u"");
        }
    return FrDefProc(msg, value, out);
}

class PtPlayerRow : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        static constexpr PtRowServices kRows = {LabelProc, nullptr, nullptr, nullptr};
        PtSetRowServices(&kRows);
        static constexpr PtPlayerRowServices kAv = {
            [](uint32_t agent) { return agent == g_heard->valid ? 1u : 0u; },
            [](uint32_t agent) { g_heard->targeted.push_back(agent); },
        };
        PtPlayerRowSetServices(&kAv);
        MissionDef row{};
        row.partySize = 8;
        ConstSupplyMissionForTest(kMap, row);
        MsCliGetContext()->mapId = kMap;
        MsCliGetContext()->instanceType = 0;
        parent = MakeParent(ParentProc);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        PtSetRowServices(nullptr);
        PtPlayerRowSetServices(nullptr);
        ConstClearTestRowsForTest();
        g_heard = nullptr;
        PtFixture::TearDown();
    }
    HFrame Row(uint32_t player, FrPoint at = {10, 300}) {
        uint32_t position = 0;
        EXPECT_TRUE(PyCliPartyFindPlayer(0, player, &position));
        const PtPlayerRowRecord record{0, PyCliPartyGetPlayer(0, position)};
        const HFrame row = FrCreate(parent, 0, player, PtPlayerRowProc, reinterpret_cast<uintptr_t>(&record), nullptr);
        if (const HFrame assist = FrGetChild(row, kPtPlayerRowAssist))
            FrPushProc(assist, LatestProc, 0);
        return Place(row, at, {240, 100});
    }
    static std::vector<uint32_t> Slots(HFrame row) {
        uint32_t slots[kPtPlayerRowHeroSlots] = {};
        FrSendMsg(row, kPtPlayerRowQuerySlots, 0, slots);
        return {std::begin(slots), std::end(slots)};
    }
    // The row's hero sub-rows; each records its slot messages from now on.
    static void WatchSlots(HFrame row) {
        for (const uint32_t agent : Slots(row))
            if (agent)
                FrPushProc(FrGetChild(row, agent + kPtPlayerRowHeroBase), SlotProc, 0);
    }
    static uint32_t Shown(HFrame row, uint32_t child) { return FrIsVisible(FrGetChild(row, child)); }
    static FrRectF Rect(HFrame f) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(f, &at, &size, nullptr, nullptr);
        return {at.x, at.y, at.x + size.w, at.y + size.h};
    }

    Heard heard;
    HFrame parent = 0;
};

TEST_F(PtPlayerRow, HeroSubRowsStayPackedAndRenumberWhenOneLeaves) {
    PyCliOnMsg1c4(kPtParty, kPtOwn, 30, 1, 0);  // known when the row is made
    PyCliOnMsg1c4(kPtParty, kPtOther, 50, 1, 0);
    const HFrame row = Row(kPtOwn);
    for (uint32_t agent = 31; agent <= 36; ++agent)
        PyCliOnMsg1c4(kPtParty, kPtOwn, agent, 1, 0);
    EXPECT_EQ(Slots(row), (std::vector<uint32_t>{30, 31, 32, 33, 34, 35, 36}));
    EXPECT_EQ(FrGetChild(row, 50 + kPtPlayerRowHeroBase), 0u) << "another player's hero";
    EXPECT_TRUE(FrTestStyle(FrGetChild(row, 33 + kPtPlayerRowHeroBase), 0x300) == 0x300);

    // The server's faults: an eighth hero and a second announcement.
    PyCliOnMsg1c4(kPtParty, kPtOwn, 37, 1, 0);
    PyCliOnMsg1c4(kPtParty, kPtOwn, 31, 1, 0);
    EXPECT_EQ(Slots(row), (std::vector<uint32_t>{30, 31, 32, 33, 34, 35, 36}));
    EXPECT_EQ(FrGetChild(row, 37 + kPtPlayerRowHeroBase), 0u);

    // The highlighted third hero leaves: the roster hears the deselection
    // and the four after it move up a place.
    const PtSelection pick{kPtSelectHero, 1, PtPartyKeyMake(kPtOwn, 32)};
    FrSendMsg(row, kPtPlayerRowSelect, UiWord<kPtPlayerRowSelect>(&pick), nullptr);
    WatchSlots(row);
    PyCliOnMsg1c5(kPtParty, kPtOwn, 32);
    EXPECT_EQ(Slots(row), (std::vector<uint32_t>{30, 31, 33, 34, 35, 36, 0}));
    EXPECT_EQ(FrGetChild(row, 32 + kPtPlayerRowHeroBase), 0u);
    EXPECT_EQ(heard.slots, (std::map<uint32_t, std::vector<uint32_t>>{{33, {2}}, {34, {3}}, {35, {4}}, {36, {5}}}));
    ASSERT_EQ(heard.selections.size(), 1u);
    EXPECT_EQ(heard.selections[0].kind, uint32_t(kPtSelectHero));
    EXPECT_EQ(heard.selections[0].selected, 0u);
    EXPECT_EQ(heard.selections[0].key, PtPartyKeyMake(kPtOwn, 32));

    // Another hero's removal tells nothing; the freed slot takes the next.
    PyCliOnMsg1c5(kPtParty, kPtOwn, 36);
    PyCliOnMsg1c4(kPtParty, kPtOwn, 38, 1, 0);
    EXPECT_EQ(Slots(row), (std::vector<uint32_t>{30, 31, 33, 34, 35, 38, 0}));
    EXPECT_EQ(heard.selections.size(), 1u);
    // The sub-rows stand below the name line in slot order.
    Frame();
    Frame();
    EXPECT_GT(Rect(FrGetChild(row, kPtPlayerRowLabel)).bottom, Rect(FrGetChild(row, 30 + kPtPlayerRowHeroBase)).top - 1);
    EXPECT_GT(Rect(FrGetChild(row, 33 + kPtPlayerRowHeroBase)).bottom,
              Rect(FrGetChild(row, 34 + kPtPlayerRowHeroBase)).bottom);
}

TEST_F(PtPlayerRow, ACallShowsTheCallersButtonAndMovesTheLatestMark) {
    const HFrame own = Row(kPtOwn), other = Row(kPtOther, {10, 150});
    EXPECT_FALSE(Shown(own, kPtPlayerRowAssist));
    struct Step {
        uint32_t player, target;
        uint32_t ownShown, otherShown;
        std::vector<uint32_t> latestOwn, latestOther;  // message 83 to the rows' buttons
    } steps[] = {
        {kPtOther, kTarget, 0, 1, {0}, {1}},
        {kPtOwn, kTarget + 1, 1, 1, {1}, {0}},
        {kPtOwn, 0, 0, 1, {}, {1}},  // the latest call ends: the other's is the latest again
        {kPtOther, 0, 0, 0, {}, {}},
    };
    for (const Step &s : steps) {
        heard.latest.clear();
        PyCliPartySetCalledTarget(s.player, s.target);
        EXPECT_EQ(Shown(own, kPtPlayerRowAssist), s.ownShown) << s.player << " " << s.target;
        EXPECT_EQ(Shown(other, kPtPlayerRowAssist), s.otherShown) << s.player << " " << s.target;
        std::vector<uint32_t> both = s.latestOwn;
        both.insert(both.end(), s.latestOther.begin(), s.latestOther.end());
        std::sort(both.begin(), both.end());
        std::sort(heard.latest.begin(), heard.latest.end());
        EXPECT_EQ(heard.latest, both) << s.player << " " << s.target;
    }

    // A row made while its player has called shows the call at once; the
    // button targets the called agent while it is a valid avatar.
    PyCliPartySetCalledTarget(kPtOther, kTarget);
    FrDestroy(other);
    const HFrame again = Row(kPtOther, {10, 150});
    EXPECT_TRUE(Shown(again, kPtPlayerRowAssist));
    FrNotifyParent(FrGetChild(again, kPtPlayerRowAssist), kCtlNotifyClicked, 0, nullptr);
    EXPECT_TRUE(heard.targeted.empty()) << "no avatar for the target";
    heard.valid = kTarget;
    FrNotifyParent(FrGetChild(again, kPtPlayerRowAssist), kCtlNotifyClicked, 0, nullptr);
    EXPECT_EQ(heard.targeted, (std::vector<uint32_t>{kTarget}));

    // The player's entry goes offline: the label hears 71, the button hides.
    heard.label.clear();
    PyCliOnMsg1d1(kPtParty, kPtOther);
    EXPECT_FALSE(Shown(again, kPtPlayerRowAssist));
    EXPECT_EQ(heard.label, (std::vector<std::pair<uint32_t, uint32_t>>{{71, 0}}));
    heard.label.clear();
    PyCliOnMsg1d0(kPtParty, kPtOther);
    EXPECT_EQ(heard.label, (std::vector<std::pair<uint32_t, uint32_t>>{{72, kPtOther}}));
}

TEST_F(PtPlayerRow, TheReadyMenuIsTheOwnRowsInAnOutpostOutsideObserving) {
    struct Case {
        uint32_t player, instanceType, observing, menu;
    } cases[] = {
        {kPtOwn, 0, 0, 1}, {kPtOther, 0, 0, 0}, {kPtOwn, 1, 0, 0}, {kPtOwn, 0, 1, 0},
    };
    for (const Case &c : cases) {
        MsCliGetContext()->instanceType = c.instanceType;
        MsCliGetContext()->missionState = c.observing ? kMsCliStateObserving : 0;
        const HFrame row = Row(c.player);
        EXPECT_EQ(FrGetChild(row, kPtPlayerRowReady) != 0, c.menu != 0)
            << c.player << " type " << c.instanceType << " observing " << c.observing;
        FrDestroy(row);
    }
    MsCliGetContext()->missionState = 0;
    MsCliGetContext()->instanceType = 0;

    // The menu opens with its two entries; a choice asks only for a change.
    const HFrame row = Row(kPtOwn);
    const HFrame menu = FrGetChild(row, kPtPlayerRowReady);
    FrPushProc(menu, MenuAddProc, 0);
    FrNotifyParent(FrGetChild(menu, 0), kCtlNotifyChecked, 0, nullptr);  // the button pressed
    ASSERT_NE(FrGetChild(menu, 1), 0u) << "the list opened";
    EXPECT_EQ(heard.items, (Words{{kPtReadyItemReady, 1, 1}, {kPtReadyItemNotReady, 2, 1}}));
    EXPECT_EQ(heard.itemLabels,
              (std::vector<std::u16string>{TextEncodeId(65933), TextEncodeId(68603)}));
    const auto choose = [&](uint32_t item) {
        pyFake.sent.clear();
        FrNotifyParent(menu, kCtlNotifyChecked, item, nullptr);
        return pyFake.sent;
    };
    EXPECT_EQ(choose(kPtReadyItemNotReady), Words{});
    EXPECT_EQ(choose(kPtReadyItemReady), (Words{{182, 1}}));
    PyCliOnMsg1d3(kPtParty, kPtOwn, 1);
    EXPECT_EQ(choose(kPtReadyItemReady), Words{});
    EXPECT_EQ(choose(kPtReadyItemNotReady), (Words{{182, 0}}));
    EXPECT_EQ(choose(9), Words{}) << "no such item";
}

TEST_F(PtPlayerRow, TheAssistButtonStandsOutsideTheRowOnTheScreensMiddleSide) {
    PyCliPartySetCalledTarget(kPtOwn, kTarget);
    PyCliPartySetCalledTarget(kPtOther, kTarget);
    const HFrame left = Row(kPtOther, {10, 300}), right = Row(kPtOwn, {700, 300});
    for (const HFrame row : {left, right}) {
        const FrRectF assist = Rect(FrGetChild(row, kPtPlayerRowAssist));
        const FrRectF name = Rect(FrGetChild(row, kPtPlayerRowLabel));
        EXPECT_FLOAT_EQ(assist.bottom + assist.top, name.bottom + name.top) << "centred on the name line";
        EXPECT_FLOAT_EQ(assist.right - assist.left, kPtAssistWidth);
    }
    EXPECT_FLOAT_EQ(Rect(FrGetChild(left, kPtPlayerRowAssist)).left, 240) << "beyond the right edge";
    // The right half's own row has its ready menu at the left: the button
    // still ends at the row's left edge.
    ASSERT_NE(FrGetChild(right, kPtPlayerRowReady), 0u);
    EXPECT_FLOAT_EQ(Rect(FrGetChild(right, kPtPlayerRowAssist)).right, 0);
    EXPECT_GT(Rect(FrGetChild(right, kPtPlayerRowLabel)).left, 0) << "the name after the menu";
}

TEST_F(PtPlayerRow, TheLabelsClickAndTheRostersSelection) {
    const HFrame row = Row(kPtOwn);
    FrSendMsg(FrGetChild(row, kPtPlayerRowLabel), 0x0FFF0001, 0, nullptr);
    ASSERT_EQ(heard.selections.size(), 1u);
    EXPECT_EQ(heard.selections[0].kind, uint32_t(kPtSelectPlayer));
    EXPECT_EQ(heard.selections[0].selected, 1u);
    EXPECT_EQ(heard.selections[0].key, kPtOwn);
    struct Case {
        PtSelection selection;
        std::vector<std::pair<uint32_t, uint32_t>> label;
    } cases[] = {
        {{kPtSelectPlayer, 1, kPtOwn}, {{73, 1}}},
        {{kPtSelectPlayer, 0, kPtOwn}, {{73, 0}}},
        {{kPtSelectPlayer, 1, kPtOther}, {}},
        {{kPtSelectHenchman, 1, kPtOwn}, {}},
    };
    for (const Case &c : cases) {
        heard.label.clear();
        FrSendMsg(row, kPtPlayerRowSelect, UiWord<kPtPlayerRowSelect>(&c.selection), nullptr);
        EXPECT_EQ(heard.label, c.label) << c.selection.kind << " " << c.selection.key;
    }
}


TEST_F(PtPlayerRow, TheAddHeroListComesWithThePoolAndHidesWhileLocked) {
    // The hero pool's messages reach the frames as the party's do.
    chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
    const HFrame row = Row(kPtOwn);
    EXPECT_EQ(FrGetChild(row, kPtPlayerRowAddHero), 0u) << "an empty pool";
    const uint32_t values[7] = {10, 1, 2, 0, 0, 0, 0};
    HeroDataAdd(5, values, 0, nullptr, nullptr, nullptr);
    const HFrame add = FrGetChild(row, kPtPlayerRowAddHero);
    ASSERT_NE(add, 0u);
    EXPECT_TRUE(FrIsVisible(add));
    PyCliLockRaise();
    EXPECT_FALSE(FrIsVisible(add));
    PyCliLockLower();
    EXPECT_TRUE(FrIsVisible(add));
    EXPECT_EQ(FrGetChild(Row(kPtOther, {10, 150}), kPtPlayerRowAddHero), 0u) << "another player's row";

    // A map whose heroes stay home, and a team instance, offer none.
    for (const uint32_t instance : {0u, 1u}) {
        MissionDef map{};
        map.partySize = 8;
        map.flags = instance ? 0 : 0x4000000;
        ConstSupplyMissionForTest(kMap, map);
        MsCliGetContext()->instanceType = instance;
        const HFrame other = Row(kPtOwn, {10, 500});
        EXPECT_EQ(FrGetChild(other, kPtPlayerRowAddHero), 0u) << instance;
        FrDestroy(other);
    }
}

}  // namespace pt_player_row_test
