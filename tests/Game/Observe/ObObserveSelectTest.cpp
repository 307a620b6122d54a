// The observe-select window over the mission client fed through the test
// peer's codec, with its two client messages recorded: the explanation
// instead of the list while no game is observable, the first game
// selected, one observe request until the server's answer (a double click
// on a game does not send a second), the auto-observe countdown text and
// its restart when nothing can be picked, and the one observer context.
#include <algorithm>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Observe/ObApi.h"
#include "Game/Observe/ObInt.h"
#include "Text/TextApi.h"
#include "TestSupport/PlainContext.h"
#include "../Tourn/AtnTournFixture.h"

namespace ob_observe_select_test {

// Drives the observe-select window with its two outgoing client messages replaced by recorders,
// and tests the countdown text and the observer context on their own. The recorders write "148
// <id>" and "150" as strings to g_sent, which points at the fixture's vector, so tests count sent
// messages by text. Publish delivers games and the closing record, then tells the window that the
// list is ready. Clicks, notifications and ticks are then sent straight to the frames.
std::vector<std::string> *g_sent = nullptr;
const MsCliObserveSeam kRecording{
    .nowMs = [] { return 1000u; },
    .send148 = [](uint32_t id) { g_sent->push_back("148 " + std::to_string(id)); },
    .send150 = [] { g_sent->push_back("150"); },
};

int Deliver(uint32_t id, uint32_t type) {
    GamePeerRecord r(0x19f);
    // The id also serves as the minutes, so within one category a lower id sorts first.
    r.U32(id).U32(0).U32(id).U32(type).U32(0).U32(0).U32(0);
    return MsCliTextDeliver(r);
}

class ObObserveSelect : public atn_tourn_fixture::AtnTournFixture {
protected:
    void SetUp() override {
        AtnTournFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_sent = &sent;
        // The recorders and g_sent must be in place before the window is created, because it sends
        // 150 as it opens.
        MsCliObserveSetSeamForTest(&kRecording);
        PrefSetFlag(26, 0);
        ObPoolsClear();
        // A constant draw makes the choice of game the same on each run.
        ObPoolsSetRandomForTest([] { return 3u; });
        window = FrCreate(0, 0, 33, ObserveSelectProc, 0, nullptr);
        made.push_back(window);
        Place(window, {0, 0}, {500, 600});
    }
    void TearDown() override {
        // The seam goes before g_sent is cleared, since the recorders use that pointer without
        // checking it.
        MsCliObserveSetSeamForTest(nullptr);
        ObPoolsSetRandomForTest(nullptr);
        g_sent = nullptr;
        ObPoolsClear();
        AtnTournFixture::TearDown();
    }
    // The ready message is sent by hand after the closing record; an empty list of games still
    // goes through both steps.
    void Publish(const std::vector<std::pair<uint32_t, uint32_t>> &games) {
        for (const auto &[id, type] : games)
            ASSERT_EQ(Deliver(id, type), 1);
        ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x1a0)), 1);
        FrSendMsg(window, UI_MSG_OBSERVE_LIST_READY, 0, nullptr);
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    size_t Count(const std::string &what) const { return size_t(std::count(sent.begin(), sent.end(), what)); }

    std::vector<std::string> sent;
    HFrame window = 0;
};

TEST_F(ObObserveSelect, WithoutGamesTheExplanationStandsAndTheButtonIsOff) {
    EXPECT_EQ(Count("150"), 1u) << "the window asks for the list as it opens";
    Publish({});
    EXPECT_TRUE(FrIsVisible(Child(kObSelectNoGames)));
    EXPECT_FALSE(FrIsVisible(Child(kObSelectList)));
    EXPECT_FALSE(FrIsEnabled(Child(kObSelectObserve)));
}

TEST_F(ObObserveSelect, OneRequestGoesUntilTheServerAnswers) {
    Publish({{7, 2}, {9, 8}});
    EXPECT_TRUE(FrIsVisible(Child(kObSelectList)));
    EXPECT_FALSE(FrIsVisible(Child(kObSelectNoGames)));
    ASSERT_TRUE(FrIsEnabled(Child(kObSelectObserve))) << "the first game is selected";
    CtlMsg70(Child(kObSelectObserve));
    Frame();
    // Game 7 is delivered first and has fewer minutes, but its type 2 is category 3, so game 9
    // leads.
    EXPECT_EQ(Count("148 9"), 1u) << "category 2 (type 8) comes first";
    EXPECT_FALSE(FrIsEnabled(Child(kObSelectObserve)));
    // A double click on a game while the request is pending sends nothing.
    FrNotifyParent(Child(kObSelectList), kObListNotifyDouble, 9, nullptr);
    FrNotifyParent(Child(kObSelectList), kObListNotifySelected, 7, nullptr);
    FrNotifyParent(Child(kObSelectList), kObListNotifyDouble, 7, nullptr);
    Frame();
    // The two counts are added so that a second request for either game would fail the test.
    EXPECT_EQ(Count("148 9") + Count("148 7"), 1u);
    EXPECT_FALSE(FrIsEnabled(Child(kObSelectObserve))) << "another selection leaves it off";
    FrSendMsg(window, UI_MSG_OBSERVE_REQUEST_DONE, 0, nullptr);
    EXPECT_TRUE(FrIsEnabled(Child(kObSelectObserve)));
    // The same double click that was ignored above now sends, so the pending request was what held
    // it back.
    FrNotifyParent(Child(kObSelectList), kObListNotifyDouble, 7, nullptr);
    Frame();
    EXPECT_EQ(Count("148 7"), 1u);
}

TEST_F(ObObserveSelect, AnExpiredCountdownWithNothingToPickCountsAgain) {
    Publish({});
    const HFrame automatic = Child(kObSelectAuto);
    FrNotifyParent(FrGetChild(automatic, kObAutoCheck), kCtlNotifyChecked, 1, nullptr);
    EXPECT_EQ(PrefGetFlag(26), 1u);
    ASSERT_TRUE(FrGetChild(automatic, kObAutoTime));
    // Sixteen seconds run past the fifteen of the countdown in a single tick.
    FrTickMsg tick{16.0f, 16.0f};
    FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&tick), nullptr);
    EXPECT_EQ(Count("148 0"), 0u);
    EXPECT_TRUE(FrGetChild(automatic, kObAutoTime));
    // Restarted: fifteen seconds to go again.
    FrTickMsg small{1.0f, 1.0f};
    FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&small), nullptr);
    // Matching the prefix catches a request for any id, where Count would find only one exact
    // text.
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const std::string &s) { return s.rfind("148", 0) == 0; }));
    FrNotifyParent(FrGetChild(automatic, kObAutoCheck), kCtlNotifyUnchecked, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(26), 0u);
    EXPECT_FALSE(FrGetChild(automatic, kObAutoTime));
}

TEST_F(ObObserveSelect, AnExpiredCountdownWatchesAnExpandedGame) {
    // Game 7 is the only candidate, so the expected request does not depend on the draw.
    Publish({{7, 2}});
    const HFrame automatic = Child(kObSelectAuto);
    FrNotifyParent(FrGetChild(automatic, kObAutoCheck), kCtlNotifyChecked, 1, nullptr);
    FrTickMsg tick{15.5f, 15.5f};
    FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&tick), nullptr);
    EXPECT_EQ(Count("148 7"), 1u);
    PrefSetFlag(26, 0);
}

TEST(ObCountdown, TheTextCountsMinutesAndSecondsLeft) {
    PlainContextScope scope;
    const std::u16string lead(TextAppendIdParams(TextEncodeId(50511), 8, {{7, u" "}}));
    // Time left is passed as a negative number of seconds: -15 reads 00 and 15.
    EXPECT_EQ(std::u16string(ObCountdownText(-15.0f)),
              std::u16string(TextConcat(lead.c_str(), TextEncodeIdParams(1130, {{7, u"00"}, {8, u"15"}}))));
    // Part of a second counts as a whole one: 74.5 seconds left become 75, shown as 01 and 15.
    EXPECT_EQ(std::u16string(ObCountdownText(-74.5f)),
              std::u16string(TextConcat(lead.c_str(), TextEncodeIdParams(1130, {{7, u"01"}, {8, u"15"}}))));
}

TEST(ObContext, OneContextAtATime) {
    ObContextCreate();
    EXPECT_TRUE(ObContextExists());
    // The refused second creation leaves the first context standing, so one destroy is enough to
    // clear it.
    EXPECT_ANY_THROW(ObContextCreate());
    ObContextDestroy();
    EXPECT_FALSE(ObContextExists());
    EXPECT_ANY_THROW(ObContextCheck());
}

}  // namespace ob_observe_select_test
