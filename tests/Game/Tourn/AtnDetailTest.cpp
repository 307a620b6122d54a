// The tournament detail panel over the mission client's table, filled
// through the test peer's codec: every line of a full record stacked from
// the top; the server's values that fit no rule (a kind past 1, a state
// past 5) hiding their lines; a tournament gone from a new table hiding all.
#include <array>
#include <memory>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliTextScope.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Tourn/AtnApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "AtnTournFixture.h"

namespace atn_detail_panel_test {

using atn_tourn_fixture::AtnTournFixture;
using atn_tourn_fixture::Bare;
using atn_tourn_fixture::Tournament;

// Puts one detail panel, 400 by 600, straight on the root and drives it by messages. A test fills
// the client's table with Table(), points the panel at an id with Show(), then reads back which
// children are visible and where they sit.
class AtnDetailPanel : public AtnTournFixture {
protected:
    void SetUp() override {
        AtnTournFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the panel would be created on a half-built fixture.
        if (HasFatalFailure())
            return;
        panel = FrCreate(0, 0x300, 30, AtnTournamentDetailProc, 0, nullptr);
        // The base TearDown destroys what is in made while the drawing context is still set.
        made.push_back(panel);
        Place(panel, {0, 0}, {400, 600});
    }
    // Hides the base's four-value Table: the start time is left at Tournament()'s default. 0x174
    // opens the table, one 0x176 record follows per tournament, and 0x175 closes it. A failed
    // assertion leaves this helper but not the calling test.
    void Table(std::initializer_list<std::array<uint32_t, 3>> tournaments) {
        ASSERT_EQ(Bare(0x174), 1);
        for (const auto &t : tournaments)
            ASSERT_EQ(Tournament(t[0], t[1], t[2]), 1);
        ASSERT_EQ(Bare(0x175), 1);
    }
    // The id must be set before the refresh, and the frame run after it lets visibility and
    // positions settle before they are read.
    void Show(uint32_t id) {
        FrSendMsg(panel, kAtnDetailSetTournament, id, nullptr);
        FrSendMsg(panel, kAtnDetailRefresh, 0, nullptr);
        Frame();
    }
    // Probes the children in the expected order from top to bottom, not by number. The result
    // therefore proves visibility only; the stacking is checked through Top().
    std::vector<uint32_t> Shown() const {
        std::vector<uint32_t> out;
        for (uint32_t id : {3u, 0u, 5u, 4u, 1u, 2u})
            if (FrIsVisible(FrGetChild(panel, int32_t(id))))
                out.push_back(id);
        return out;
    }
    // The upper edge of a line. Heights grow upwards from the parent's bottom, so a child flush
    // with the top of the 600-high panel gives 600.
    float Top(uint32_t id) const {
        FrPoint at{};
        FrSize size{};
        FrGetRects(FrGetChild(panel, int32_t(id)), &at, &size, nullptr, nullptr);
        return at.y + size.h;
    }

    HFrame panel = 0;
};

TEST_F(AtnDetailPanel, EveryLineOfAFullRecordStacksFromTheTop) {
    Table({{7, 1, 5}});
    Show(7);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{3, 0, 5, 4, 1, 2}));
    CArray<char16_t> raw;
    CtlTextMlGetRawText(FrGetChild(panel, kAtnDetailStatus), &raw);
    // Compares with the same function the text tests cover, so this checks that the panel hands
    // over the right record, not the wording.
    EXPECT_EQ(std::u16string(raw.data), AtnTournamentStatus(MsCliTournGet(7)->words));
    // The fixture has no text files, so the lines are empty and the gap
    // after the description is what shows the stacking.
    float above = 1e9f;
    for (uint32_t id : {3u, 0u, 5u, 4u, 1u, 2u}) {
        EXPECT_LE(Top(id), above) << "line " << id << " not above the one before";
        above = Top(id);
    }
    EXPECT_NEAR(Top(3), 600.0f, 0.5f) << "the title at the top";
    EXPECT_LE(Top(5), Top(0) - FrGetFontHeight(panel) + 0.5f) << "a font height after the description";
    // With a font height of 0 the check before this one would ask for no gap at all, so the height
    // itself must be proved positive.
    EXPECT_GT(FrGetFontHeight(panel), 0.0f);
}

TEST_F(AtnDetailPanel, ServerValuesThatFitNoRuleHideTheirLinesAndAGoneTournamentHidesAll) {
    // Tournament 7 is one past both limits, kind 2 and state 6, while 9 has the lowest valid
    // values. Showing 9 next on the same panel proves that hidden lines come back.
    Table({{7, 2, 6}, {9, 0, 0}});
    Show(7);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{3, 0, 1, 2})) << "no status for state 6, no size for kind 2";
    Show(9);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{3, 0, 5, 4, 1, 2}));
    Table({{7, 1, 5}});
    // Refreshes without Show(), which would set the id again: the panel must find out by itself
    // that its tournament 9 is missing.
    FrSendMsg(panel, kAtnDetailRefresh, 0, nullptr);
    Frame();
    EXPECT_TRUE(Shown().empty()) << "tournament 9 left the table";
}

}  // namespace atn_detail_panel_test

namespace atn_list_test {

using atn_tourn_fixture::AtnTournFixture;

uintptr_t HolderProc(const FrameMsg *msg, uintptr_t value, void *out);
// Points at the running test's record of notifications, and is null between tests. The frame
// procedure is a plain function and can't reach the fixture's members, so both list fixtures go
// through this pointer.
std::vector<std::pair<uint32_t, uintptr_t>> *g_heard = nullptr;
// Stands in for the parent window. It answers the base query with the group procedure and copies
// the code and data of a child's notification, then passes the message on to the default handling
// in either case.
uintptr_t HolderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            q->baseProc = CtlDefGroupProc;
    } else if (msg->id == kFrMsgNotifyChild && g_heard) {
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value))
            g_heard->push_back({n->code, n->data});
    }
    return FrDefProc(msg, value, out);
}

class AtnList : public AtnTournFixture {
protected:
    void SetUp() override {
        AtnTournFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Set before the frames exist, so that notifications sent while the list is being created
        // are recorded too.
        g_heard = &heard;
        holder = FrCreate(0, 0, 31, HolderProc, 0, nullptr);
        made.push_back(holder);
        Place(holder, {0, 0}, {400, 600});
        list = FrCreate(holder, 0, 0, AtnTournamentListProc, 0, nullptr);
        Place(list, {0, 0}, {400, 600});
    }
    void TearDown() override {
        // Cleared before the base destroys the frames, so that nothing sent during destruction is
        // recorded.
        g_heard = nullptr;
        AtnTournFixture::TearDown();
    }
    void Refresh() {
        FrSendMsg(list, kAtnListRefresh, 0, nullptr);
        Frame();
    }
    HFrame Rows() const { return CtlViewGetContent(FrGetChild(list, kAtnListChildView)); }
    // Walks the rows from first to last by id. Id 0 marks the end, and next starts at 0 on each
    // step, so a call that writes nothing also ends the walk.
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> out;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(Rows(), kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            out.push_back(id);
            uint32_t next = 0;
            CtlFrameListGetRowRelative(Rows(), kCtlRowNext, id, nullptr, &next);
            id = next;
        }
        return out;
    }
    uint32_t Selected() const {
        uint32_t id = 0;
        return CtlFrameListGetSelection(Rows(), &id) ? id : 0;
    }

    // The last selection the list told its parent.
    uintptr_t LastSelected() const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->first == kAtnListNotifySelected)
                return it->second;
        // All bits set means that no selection was ever told, which differs from 0, a told
        // selection of none.
        return ~uintptr_t(0);
    }

    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    HFrame holder = 0, list = 0;
};

TEST_F(AtnList, RowsOrderByStartThenIdAndTheFirstFillSelectsTheEarliest) {
    Refresh();
    EXPECT_TRUE(Order().empty()) << "no tournaments, no rows";
    // Delivered out of order on purpose: 4 starts at 200 and comes first, while 6 and 9 tie at 300
    // and fall back to their ids. Id 0 starts at 100 and would lead the list if it were kept.
    Table({{9, 1, 5, 300}, {4, 1, 5, 200}, {6, 1, 5, 300}, {0, 1, 5, 100}});
    Refresh();
    EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 6, 9})) << "start time, then id; id 0 left out";
    EXPECT_EQ(Selected(), 4u);
    EXPECT_EQ(LastSelected(), 4u);
    const HFrame detail = FrGetChild(list, kAtnListChildDetail);
    CArray<char16_t> raw;
    CtlTextGetRawText(FrGetChild(detail, kAtnDetailTitle), &raw);
    EXPECT_EQ(std::u16string(raw.data), AtnTournamentTitle(MsCliTournGet(4)->words)) << "the detail shows it";
    EXPECT_TRUE(FrIsVisible(detail)) << "a 600-high list has room for it";

    // A new table: vanished rows go, the selection stays with its tournament.
    FrSendMsg(Rows(), 88, 6, nullptr);
    // Drops 4 and 9 and adds 2, whose start of 50 makes it the earliest. If the refresh selected
    // as on a first fill, the selection would jump to 2.
    Table({{6, 1, 5, 300}, {2, 1, 5, 50}});
    Refresh();
    EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 6}));
    EXPECT_EQ(Selected(), 6u) << "not the first fill: no new selection";
}

TEST_F(AtnList, TheTournamentsThePlayerEnteredAreMarked) {
    Table({{4, 1, 5, 200}, {6, 1, 5, 300}});
    Refresh();
    // The player's entry for tournament 6. The markers message alone must pick it up, with no
    // refresh of the list.
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x17a).U32(6).U32(11).U32(2).Wstr(u"Vendral", 64)), 1);
    FrSendMsg(list, kAtnListMarkers, 0, nullptr);
    // The marker frame exists just on entered rows, so the test asks for the child itself and not
    // for its visibility.
    EXPECT_FALSE(FrGetChild(FrGetChild(Rows(), 4), kAtnRowChildEntered));
    const HFrame marker = FrGetChild(FrGetChild(Rows(), 6), kAtnRowChildEntered);
    ASSERT_TRUE(marker);
    CArray<char16_t> raw;
    CtlTextGetRawText(marker, &raw);
    EXPECT_EQ(std::u16string(raw.data), TextEncodeId(65453));
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x17b).U32(6).U32(0)), 1);
    FrSendMsg(list, kAtnListMarkers, 0, nullptr);
    EXPECT_FALSE(FrGetChild(FrGetChild(Rows(), 6), kAtnRowChildEntered)) << "the entry withdrawn";
}

TEST_F(AtnList, ALowListHidesTheDetailAndAGoneSelectionCountsAsNone) {
    Table({{4, 1, 5, 200}});
    Refresh();
    // The fixture's lines are empty: the detail is the gap after its
    // description and the lines' margins, 2 above and below each.
    FrSize detail{};
    const FrSize room{400, 600};
    FrMeasure(&detail, FrGetChild(list, kAtnListChildDetail), &room);
    // Six lines with 4 of margin each add 24 to the font height.
    EXPECT_NEAR(detail.h, FrGetFontHeight(list) + 6 * 4, 0.5f);
    // The detail may take up to half the list. With a detail 40 high, this list is 60 and its
    // half, 30, is too low; the later 2.5 times gives 100, whose half of 50 has room.
    Place(list, {0, 0}, {400, 1.5f * detail.h});
    Frame();
    EXPECT_FALSE(FrIsVisible(FrGetChild(list, kAtnListChildDetail))) << "the detail does not fit half the height";
    Place(list, {0, 0}, {400, 2.5f * detail.h});
    Frame();
    EXPECT_TRUE(FrIsVisible(FrGetChild(list, kAtnListChildDetail)));
    Table({});
    Refresh();
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(Selected(), 0u);
    // The first fill told 4, so a 0 here means the list announced the loss of its selection.
    EXPECT_EQ(LastSelected(), 0u);
}

// The pointer over a row shows on its border (mark A), as the selection
// (mark B) does; each draws one border.
TEST_F(AtnList, TheRowUnderThePointerShowsItOnItsBorder) {
    Table({{4, 1, 5, 200}, {6, 1, 5, 300}});
    Refresh();
    // Row 6 and not 4, because the first fill selects 4 and its border would already be drawn for
    // the selection.
    const HFrame row = FrGetChild(Rows(), 6);
    const HFrame border = FrGetChild(row, kAtnRowChildBorder);
    ASSERT_TRUE(border);
    Frame();
    EXPECT_TRUE(Models(border, 0).empty()) << "neither selected nor under the pointer";
    FrSize s{};
    FrGetRects(row, nullptr, &s, nullptr, nullptr);
    FrPoint centre{}, local{s.w / 2, s.h / 2};
    // Maps the row's centre to root coordinates, which the pointer move takes.
    FrMapPoint(&centre, row, &local, 0);
    MoveTo(centre.x, centre.y);
    Frame();
    EXPECT_EQ(Models(border, 0).size(), 1u) << "the hover's border";
    MoveTo(1, 1);
    Frame();
    EXPECT_TRUE(Models(border, 0).empty());
}

}  // namespace atn_list_test

namespace atn_list_view_test {

using atn_tourn_fixture::AtnTournFixture;
using atn_list_test::HolderProc;

// Hosts the list page under the same recording parent as the list tests, so that what the page
// tells its window can be read from heard.
class AtnListPage : public AtnTournFixture {
protected:
    void SetUp() override {
        AtnTournFixture::SetUp();
        if (HasFatalFailure())
            return;
        atn_list_test::g_heard = &heard;
        holder = FrCreate(0, 0, 32, HolderProc, 0, nullptr);
        made.push_back(holder);
        Place(holder, {0, 0}, {500, 600});
        page = FrCreate(holder, 0, 1, AtnListViewProc, 0, nullptr);
        Place(page, {0, 0}, {500, 600});
    }
    void TearDown() override {
        atn_list_test::g_heard = nullptr;
        AtnTournFixture::TearDown();
    }
    // Sends the button's click notification directly, with no pointer input. This lets a test
    // click the disabled open button and check that the page itself tells nothing.
    void Click(uint32_t button) {
        const HFrame b = FrGetChild(page, int32_t(button));
        FrNotifyParent(b, kCtlNotifyClicked, 0, nullptr);
    }
    std::vector<std::pair<uint32_t, uintptr_t>> Told(uint32_t code) const {
        std::vector<std::pair<uint32_t, uintptr_t>> out;
        for (const auto &h : heard)
            if (h.first == code)
                out.push_back(h);
        return out;
    }
    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    HFrame holder = 0, page = 0;
};

TEST_F(AtnListPage, OpenIsEnabledOnlyWithASelectionAndTellsTheWindowIt) {
    FrSendMsg(page, kAtnPageRefresh, 0, nullptr);
    Frame();
    EXPECT_FALSE(FrIsEnabled(FrGetChild(page, kAtnPageOpen))) << "an empty list: nothing to open";
    Click(kAtnPageOpen);
    EXPECT_TRUE(Told(kAtnPageNotifyOpen).empty());

    // The earlier start belongs to the higher id, so opening 5 shows that the start time decides
    // and not the id.
    Table({{5, 1, 5, 100}, {3, 1, 5, 900}});
    FrSendMsg(page, kAtnPageRefresh, 0, nullptr);
    Frame();
    EXPECT_TRUE(FrIsEnabled(FrGetChild(page, kAtnPageOpen)));
    Click(kAtnPageOpen);
    // The record is not cleared between the clicks, so the single pair also confirms that the
    // first click left nothing.
    EXPECT_EQ(Told(kAtnPageNotifyOpen), (std::vector<std::pair<uint32_t, uintptr_t>>{{kAtnPageNotifyOpen, 5}}))
        << "the earliest, selected on the first fill";
    Click(kAtnPageClose);
    EXPECT_EQ(Told(kAtnPageNotifyClose).size(), 1u);

    FrSize open{}, close{};
    FrPoint openAt{}, closeAt{};
    FrGetRects(FrGetChild(page, kAtnPageOpen), &openAt, &open, nullptr, nullptr);
    FrGetRects(FrGetChild(page, kAtnPageClose), &closeAt, &close, nullptr, nullptr);
    EXPECT_GE(open.w, 120.0f);
    EXPECT_GE(close.w, 120.0f);
    // The page is 500 wide: a close button of exactly 120 would span 380 to 500, and open would
    // have to end by 380. The half pixel allows for rounding.
    EXPECT_NEAR(closeAt.x + close.w, 500.0f, 0.5f) << "close at the right";
    EXPECT_LE(openAt.x + open.w, closeAt.x + 0.5f) << "open left of it";
}

}  // namespace atn_list_view_test
