// The join panel over the landed party client: the leader's buttons, the
// requests they send (read back from the party client's sends), the
// disabling after a click and the roster's row presence passed on.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"

namespace pt_join_test {

using Words = std::vector<std::vector<uint32_t>>;
// Ids of two other parties that ask to join. SetUp adds 20 to each for its member, giving 27 and
// 28, so the two never share a number.
constexpr uint32_t kAsking = 7, kAlsoAsking = 8;
// Points at the running test's rows, because the frame procedure is a free function and cannot
// reach the fixture; null between tests.
std::vector<uint32_t> *g_rows = nullptr;

// Stands in for the panel's owner. The notification's data is the value itself, 1 or 0, not a
// pointer to it.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value); n && n->code == kPtJoinNotifyRows)
            g_rows->push_back(uint32_t(n->data));
    return FrDefProc(msg, value, out);
}

class PtJoin : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        // A fatal assertion only leaves the function it fails in, so the base SetUp's failure has
        // to be checked here.
        if (HasFatalFailure())
            return;
        g_rows = &rows;
        MsCliGetContext()->instanceType = 0;
        // Both parties exist before any test sends a request that names them.
        for (const uint32_t party : {kAsking, kAlsoAsking}) {
            PyCliOnMsg1d4(party);
            PyCliOnMsg1cd(party, 20 + party, 1);
            PyCliOnMsg1d5(party);
        }
        parent = MakeParent(ParentProc);
    }
    // The frames go first, since ParentProc writes through g_rows without a null check. The parent
    // is still 0 when SetUp stopped early.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        g_rows = nullptr;
        PtFixture::TearDown();
    }
    HFrame Panel() { return Place(FrCreate(parent, 0, 1, PtJoinProc, 0, nullptr), {10, 10}, {300, 300}); }
    // Notifies the panel in the button's name without mouse input. Earlier sends are cleared
    // first, so the result holds this click's requests alone.
    Words Click(HFrame panel, uint32_t button) {
        pyFake.sent.clear();
        FrNotifyParent(FrGetChild(panel, button), kCtlNotifyClicked, 0, nullptr);
        return pyFake.sent;
    }
    static uint32_t Enabled(HFrame panel, uint32_t button) { return FrIsEnabled(FrGetChild(panel, button)); }
    static uint32_t Shown(HFrame panel, uint32_t button) { return FrIsVisible(FrGetChild(panel, button)); }

    std::vector<uint32_t> rows;
    HFrame parent = 0;
};

TEST_F(PtJoin, TheLeaderAnswersTheSelectedRequestOnce) {
    PyCliOnMsg1b4(kPtParty, 1);  // the own player leads
    const HFrame panel = Panel();
    EXPECT_TRUE(Shown(panel, kPtJoinAccept) && Shown(panel, kPtJoinDecline));
    EXPECT_FALSE(Enabled(panel, kPtJoinAccept)) << "no request yet";
    EXPECT_EQ(Click(panel, kPtJoinAccept), Words{});

    PyCliOnMsg1c7(kAsking);
    EXPECT_EQ(rows, (std::vector<uint32_t>{1})) << "the roster's first row, passed on";
    EXPECT_TRUE(Enabled(panel, kPtJoinAccept) && Enabled(panel, kPtJoinDecline));
    // Accepting sends 163 and declining 165, each followed by the asking party's id.
    EXPECT_EQ(Click(panel, kPtJoinAccept), (Words{{163, kAsking}}));
    EXPECT_FALSE(Enabled(panel, kPtJoinAccept) || Enabled(panel, kPtJoinDecline)) << "until the next selection";

    // The answered request goes; the next one is selected and enables both.
    PyCliOnMsg1c7(kAlsoAsking);
    PyCliOnMsg1c9(kAsking);
    EXPECT_TRUE(Enabled(panel, kPtJoinDecline));
    EXPECT_EQ(Click(panel, kPtJoinDecline), (Words{{165, kAlsoAsking}}));
    PyCliOnMsg1ca(kAlsoAsking);
    // The second request and the first one's removal added no entry: the parent hears 1 when the
    // list gains its first row and 0 when it loses its last.
    EXPECT_EQ(rows, (std::vector<uint32_t>{1, 0}));
    EXPECT_FALSE(Enabled(panel, kPtJoinAccept));
}

TEST_F(PtJoin, AMemberSeesTheRequestsWithoutButtons) {
    PyCliOnMsg1b4(kPtParty, 0);
    // The request arrives before the panel is created, so the panel has to pick up requests
    // already waiting.
    PyCliOnMsg1c7(kAsking);
    const HFrame panel = Panel();
    EXPECT_FALSE(Shown(panel, kPtJoinAccept) || Shown(panel, kPtJoinDecline));
    const HFrame roster = CtlViewGetContent(FrGetChild(panel, kPtJoinView));
    PtSelection s{};
    FrSendMsg(roster, kPtRosterMsgSelection, 0, &s);
    EXPECT_EQ(s.key, kAsking) << "listed and selected all the same";
    // Becoming the leader shows and enables them.
    PyCliOnMsg1cc(1);
    EXPECT_TRUE(Shown(panel, kPtJoinAccept) && Enabled(panel, kPtJoinAccept));
    // The buttons stand below the list, decline lowest.
    Frame();
    Frame();
    FrPoint accept{}, decline{}, view{};
    FrGetRects(FrGetChild(panel, kPtJoinAccept), &accept, nullptr, nullptr, nullptr);
    FrGetRects(FrGetChild(panel, kPtJoinDecline), &decline, nullptr, nullptr, nullptr);
    FrGetRects(FrGetChild(panel, kPtJoinView), &view, nullptr, nullptr, nullptr);
    // Positions grow upwards, so the smaller y is the lower button.
    EXPECT_LT(decline.y, accept.y);
    EXPECT_LT(accept.y, view.y);
    FrSize size{};
    FrGetRects(FrGetChild(panel, kPtJoinAccept), nullptr, &size, nullptr, nullptr);
    EXPECT_GE(size.w, 100.0f);
}

}  // namespace pt_join_test
