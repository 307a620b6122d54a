// The observe page over the mission client's teams and the party client:
// the team shown at creation, a pick on the switch and control 71 each
// make the roster anew for that team and tell the panel; the menu button's
// record and the page's layout.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Game/Party/PtTeams.h"

namespace pt_observe_page_test {

// Drives the observe page from both sides. A parent frame plays the panel, and its proc keeps what
// the page tells it in the fixture's vector, which it reaches through g_told. The tests load a
// number of teams, create the page under that parent, send it messages and notifications as the
// panel and the switch's buttons would, and read back the switch, the roster and the kept notes.
constexpr uint32_t kMap = 12;

struct Told {
    uint32_t code;
    uint32_t team;  // code 6's team, or the menu record's
};
std::vector<Told> *g_told = nullptr;

// A team notification carries the entry number itself in data, the menu one a pointer to a record,
// which is read here while the message is being handled. Other codes are not kept, and every
// message still goes on to FrDefProc.
uintptr_t PanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value)) {
            if (n->code == kPtObservePageNotifyTeam)
                g_told->push_back({n->code, uint32_t(n->data)});
            else if (n->code == kPtObservePageNotifyMenu && n->data)
                g_told->push_back({n->code, reinterpret_cast<const PtObserveMenuRecord *>(n->data)->teamEntry});
        }
    return FrDefProc(msg, value, out);
}

class PtObservePage : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the rest would run on a failed setup. parent then stays 0 and TearDown skips it.
        if (HasFatalFailure())
            return;
        g_told = &told;
        parent = MakeParent(PanelProc);
    }
    void TearDown() override {
        // The frames go while g_told still points at the vector, because PanelProc writes through
        // it without a null test.
        if (parent)
            FrDestroy(parent);
        ConstClearTestRowsForTest();
        g_told = nullptr;
        PtFixture::TearDown();
    }
    static void Teams(uint32_t count) { PtTeamsForTest(kMap, count); }
    // Looked up on each call, since showing a team replaces the roster and a handle kept from
    // before would name the old one.
    static HFrame Roster(HFrame page) { return CtlViewGetContent(FrGetChild(page, kPtObservePageView)); }
    static uint32_t Players(HFrame page) {
        HFrame row = 0;
        uint32_t count = 0;
        const HFrame list = FrGetChild(Roster(page), kPtRosterPlayers);
        // kCtlRowNext is given the child id of the row before it. A row of 0 ends the walk, so an
        // empty list counts 0.
        for (CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, nullptr); row;
             CtlFrameListGetRowRelative(list, kCtlRowNext, uint32_t(FrGetChildId(row)), &row, nullptr))
            ++count;
        return count;
    }

    std::vector<Told> told;
    HFrame parent = 0;
};

TEST_F(PtObservePage, EachShownTeamGetsARosterOfItsOwnAndThePanelHearsIt) {
    Teams(3);
    const HFrame page = Place(FrCreate(parent, 0, 1, PtObserveProc, 0, nullptr), {10, 10}, {240, 400});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].team, 1u) << "the switch's first team";
    EXPECT_EQ(Players(page), 0u) << "party 1 is not known";
    EXPECT_TRUE(FrTestStyle(Roster(page), 0x300) == 0x300);

    // The player picks the third team on the switch.
    const HFrame sw = FrGetChild(page, kPtObservePageSwitch);
    told.clear();
    // Team entry n has child id n + 1 in the switch, so 3 + 1 is the third team's button. The
    // notification is sent in its name, without the mouse.
    FrNotifyParent(FrGetChild(sw, 3 + 1), kCtlNotifyChecked, 0, nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].team, 3u);
    EXPECT_EQ(Players(page), 2u) << "party 3's two players";

    // Control 71: the switch follows, the roster is made anew even for the
    // team already shown.
    const HFrame before = Roster(page);
    told.clear();
    FrSendMsg(page, kPtObservePageShow, UiWord<kPtObservePageShow>(3), nullptr);
    EXPECT_NE(Roster(page), before);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].team, 3u);
    FrSendMsg(page, kPtObservePageShow, UiWord<kPtObservePageShow>(2), nullptr);
    uint32_t shown = 0;
    FrSendMsg(sw, kPtObserveQuery, 0, &shown);
    EXPECT_EQ(shown, 2u);
    EXPECT_EQ(told.back().team, 2u);

    // The switch's menu button reaches the panel with the shown team.
    told.clear();
    FrNotifyParent(FrGetChild(sw, kPtObserveMenu), kCtlNotifyClicked, 0, nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, kPtObservePageNotifyMenu);
    EXPECT_EQ(told[0].team, 2u);
}

TEST_F(PtObservePage, TheSwitchStandsAboveTheRosterEightApart) {
    Teams(2);
    const HFrame page = Place(FrCreate(parent, 0, 1, PtObserveProc, 0, nullptr), {10, 10}, {240, 400});
    FrPoint swAt{}, viewAt{};
    FrSize swSize{}, viewSize{};
    FrGetRects(FrGetChild(page, kPtObservePageSwitch), &swAt, &swSize, nullptr, nullptr);
    FrGetRects(FrGetChild(page, kPtObservePageView), &viewAt, &viewSize, nullptr, nullptr);
    // y runs upward from the page's bottom. With a switch 24 high, it would stand at 376 in the
    // page of 400, and the view would reach from 0 to 368.
    EXPECT_FLOAT_EQ(swAt.y + swSize.h, 400) << "at the top";
    EXPECT_FLOAT_EQ(swAt.x, 0);
    EXPECT_FLOAT_EQ(viewAt.y + viewSize.h, swAt.y - 8);
    EXPECT_FLOAT_EQ(viewAt.y, 0) << "the roster fills the rest";
    // Starts below 0 so that a query left unanswered fails the check.
    float height = -1;
    FrSendMsg(page, kPtObservePageHeight, 0, &height);
    EXPECT_GE(height, 0.0f);
    FrSize measured{};
    const FrSize offered{240, 1000};
    FrMeasure(&measured, page, &offered);
    EXPECT_FLOAT_EQ(measured.h, swSize.h + 8 + height);
}

TEST_F(PtObservePage, AMatchWithoutTeamsShowsNoRoster) {
    Teams(0);
    const HFrame page = Place(FrCreate(parent, 0, 1, PtObserveProc, 0, nullptr), {10, 10}, {240, 400});
    EXPECT_EQ(FrGetChild(page, kPtObservePageView), 0u);
    EXPECT_TRUE(told.empty());
}

}  // namespace pt_observe_page_test
