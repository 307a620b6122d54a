// The guild window and its invitations over the landed guild client: empty
// until the client is ready, the invitations page without a guild and the
// guild page with one, swapped as the player joins and leaves; the travel
// button by map and status; the chosen tab kept across openings. The
// invitation lists: pending accepts and declines holding the buttons, a
// failure giving them back, a guest invitation travelling instead of
// asking, and one whose record went away doing nothing.
#include "Game/Guild/GuildWindowFixture.h"

namespace {

// Drives the guild window and the invitation lists by calling the guild client's message handlers
// directly; their broadcasts reach the open frames through the fixture's postUi, and the tests
// then read the child frames. Button presses end in tx.sent for records to the server or in asked
// for trips, and both lists keep growing through a test. Window tests let the guild window keep
// the requests, while list tests have the fixture do it. State set before Open shapes the first
// build, and later messages must change the open window.
class GuildWindowTest : public GuildWindowFixture {
protected:
    // Looked up on every call because joining and leaving replace the content frame, which would
    // leave a kept handle pointing at a destroyed one.
    HFrame Content() const { return FrGetChild(window, kGuildWindowContent); }
    HFrame Nav(uint32_t child) const { return Child(window, {kGuildWindowContent, child}); }
    HFrame Pages() const { return Nav(kGuildNavPages); }
    // Message 73 writes the current page through its out pointer. The -1 stays if nothing is
    // written.
    int32_t CurrentPage() const {
        int32_t page = -1;
        FrSendMsg(Pages(), 73, 0, &page);
        return page;
    }
};

TEST_F(GuildWindowTest, ShowsNothingUntilReadyThenSwapsPagesAsThePlayerJoinsAndLeaves) {
    Open(GuildWindowProc);
    EXPECT_FALSE(Content()) << "the guild client is not ready";

    Ready();
    ASSERT_TRUE(Content());
    // Without a guild: the founding text and both invitation lists.
    for (uint32_t id : {kGuildIncomingTitle, kGuildIncomingText, kGuildIncomingMembers, kGuildIncomingGuests})
        EXPECT_TRUE(FrGetChild(Content(), int32_t(id))) << id;
    EXPECT_EQ(Raw(FrGetChild(Content(), kGuildIncomingTitle)), std::u16string(TextEncodeId(526)));

    // Joining arrives as messages to the window already open; nothing is reopened, so the swap
    // itself is tested.
    Member(4);
    ASSERT_TRUE(Nav(kGuildNavStatus));
    EXPECT_TRUE(FrHasProc(Content(), GuildNavProc)) << "the guild page replaced the invitations";
    // The status line: figures, faction points, the region, no treasury.
    const std::u16string status = TextEncodeIdParams(
        31242, {{1, 33u}, {2, 0u}, {3, 21u}, {10, TextEncodeId(UiGetRegionNameText(2))}, {11, TextEncodeId(537)},
                {12, TextEncodeId(27710)}});
    // Parameters 1 and 3 are the 33 and 21 that the fixture's guild record carries, and 2 is its
    // zero faction points.
    CArray<char16_t> line{16};
    CtlTextMlGetRawText(Nav(kGuildNavStatus), &line);
    EXPECT_EQ(std::u16string(line.data), status);
    GuCliOnMsg128(kOwnIndex, 5000);  // the treasury's figure
    CtlTextMlGetRawText(Nav(kGuildNavStatus), &line);
    // Only the encoded figure is searched for in the new line, so the rest of it is not pinned
    // down here.
    EXPECT_NE(std::u16string(line.data).find(TextEncodeIdParams(4, {{1, 5000u}})), std::u16string::npos);

    // The client stays ready after the player leaves, so the content is replaced by the
    // invitations and does not become empty.
    GuCliOnMsg11c();  // the player left
    ASSERT_TRUE(Content());
    EXPECT_TRUE(FrHasProc(Content(), GuildInviteIncomingProc));
    EXPECT_TRUE(FrGetChild(Content(), kGuildIncomingMembers));
}

TEST_F(GuildWindowTest, TheTravelButtonFollowsTheMapAndTheStatusAndTravelsOnce) {
    const uint32_t open = SupplyMap(10, 0, 0), closed = SupplyMap(11, 1, 0), hall = SupplyMap(12, 0, 4);
    struct Case {
        uint32_t map, status;
        char look;
    };
    // The first two cases differ only in status: on the same map 39 hides the button and 40 shows
    // it. The last two keep status 40 and change the map: world 1 hides it, the type 4 hall does
    // not.
    for (const Case &c : {Case{open, 39, '-'}, Case{open, 40, 'E'}, Case{closed, 40, '-'}, Case{hall, 40, 'E'}}) {
        SCOPED_TRACE(testing::Message() << "map " << c.map << " status " << c.status);
        OnMap(c.map);
        Member(4, c.status);
        Ready();
        Open(GuildWindowProc);
        EXPECT_EQ(Look(Nav(kGuildNavTravel)), c.look);
        FrDestroy(window);
        // Zeroed because TearDown destroys any window handle that is not 0.
        window = 0;
    }

    OnMap(open);
    Member(4, 40);
    Open(GuildWindowProc);
    PressButton(Nav(kGuildNavTravel));
    ASSERT_EQ(asked.trips.size(), 1u);
    // The first 16 bytes of the guild's words are its key, which the listener copied when the trip
    // was asked for.
    EXPECT_EQ(std::memcmp(asked.trips[0].data(), GuCliGetOwnGuildInfo()->words, 16), 0) << "the own guild's hall";
    EXPECT_EQ(Look(Nav(kGuildNavTravel)), 's') << "one trip per page";
    // A status change of the own guild hides it; another guild's does not.
    GuCliOnMsg129(kOwnIndex, 10);
    EXPECT_EQ(Look(Nav(kGuildNavTravel)), '-');

    FrDestroy(window);
    OnMap(hall);
    Open(GuildWindowProc);
    PressButton(Nav(kGuildNavTravel));
    EXPECT_EQ(asked.returns, 1u) << "in the hall the button leaves it";
    // The list is not cleared between windows, so this 1 is still the earlier trip; the press in
    // the hall added none.
    EXPECT_EQ(asked.trips.size(), 1u);
}

TEST_F(GuildWindowTest, TheChosenTabIsKeptForTheNextPageUntilTheContextResets) {
    Member(4);
    Ready();
    Open(GuildWindowProc);
    ASSERT_TRUE(Pages());
    EXPECT_EQ(CurrentPage(), int32_t(kGuildPageRoster));
    // A page's tab button is the child whose id is the complement of the page's id, for example ~2
    // = -3 for a page 2, so tabs and pages cannot share an id.
    PressButton(FrGetChild(Pages(), ~int32_t(kGuildPageInvites)));
    Frame();
    // The choice is kept in the guild context and not in the window, which is why it outlives the
    // page.
    EXPECT_EQ(GuildContextGet()->selectedPage, uint32_t(kGuildPageInvites));

    GuCliOnMsg137();  // a full refresh keeps the page
    GuCliOnMsg11c();
    Member(4);
    EXPECT_EQ(CurrentPage(), int32_t(kGuildPageInvites)) << "rebuilt on the tab last chosen";
    // The reset is followed by another leave and join, so the check is on a page built after
    // selectedPage went back to 0.
    GuildContextReset();
    GuCliOnMsg11c();
    Member(4);
    EXPECT_EQ(CurrentPage(), int32_t(kGuildPageRoster)) << "a reset opens on the roster";
}

// ---------------------------------------------------------------------------
// The invitation lists
// ---------------------------------------------------------------------------
class GuildInvitationListTest : public GuildWindowFixture {
public:
    // With true the fixture creates the transactions and its listener passes request results on to
    // GuildTransactionOnResult, without which a failure would show no dialog.
    GuildInvitationListTest() : GuildWindowFixture(true) {}

protected:
    // The list is a scrolling view, so its rows are children of the view's content, each with its
    // invitation slot as child id.
    HFrame Rows() const { return CtlViewGetContent(FrGetChild(window, kGuildInvitesList)); }
    HFrame Row(uint32_t slot) const { return FrGetChild(Rows(), int32_t(slot)); }
    void Select(uint32_t slot) {
        FrSendMsg(Rows(), 88, slot, nullptr);
        Frame();
    }
    // Accept comes first, then decline: "sE" is a disabled accept beside an enabled decline.
    std::string Buttons() const {
        return {Look(FrGetChild(window, kGuildInvitesAccept)), Look(FrGetChild(window, kGuildInvitesDecline))};
    }
    std::vector<uint32_t> RowIds() const { return ListIds(Rows()); }
};

TEST_F(GuildInvitationListTest, PendingRequestsHoldTheButtonsAndAFailureGivesThemBack) {
    Invite(0x40, u"Tolvaric Hall", kGuildInviteKindMember);
    Invite(0x50, u"Vendral Keep", kGuildInviteKindMember);
    Invite(0x60, u"Guests Only", kGuildInviteKindGuest);
    // The frame's creation parameter is the invitation kind this list shows.
    Open(GuildInvitationListProc, kGuildInviteKindMember);
    EXPECT_EQ(RowIds(), (std::vector<uint32_t>{1, 2})) << "only the membership invitations";
    EXPECT_EQ(Buttons(), "EE") << "the first row comes selected";
    EXPECT_EQ(Raw(Child(Row(1), {kGuildInvitationGuild})),
              std::u16string(TextEncodeIdParams(510, {{7, u"Tolvaric Hall"}, {8, u"TG"}})));
    EXPECT_FALSE(Child(Row(1), {kGuildInvitationTime})) << "membership invitations do not run out";

    Select(1);
    EXPECT_EQ(Buttons(), "EE");
    PressButton(FrGetChild(window, kGuildInvitesAccept));
    ASSERT_EQ(SentCodes(), std::vector<uint32_t>{189});
    const GuKeyBytes first = GuildKeyOf(0x40);
    // The key starts at byte 8, after the message code and the request id.
    EXPECT_EQ(std::memcmp(tx.sent[0].data() + 8, first.bytes, 16), 0) << "the invitation's guild";
    // A row's user data holds the id of its pending request, and 0 means none is out.
    const uint32_t accept = FrGetUserData(Row(1));
    EXPECT_NE(accept, 0u);
    EXPECT_EQ(Buttons(), "ss") << "the row's request is out";
    Select(2);
    EXPECT_EQ(Buttons(), "sE") << "one accept at a time; declining another is free";
    PressButton(FrGetChild(window, kGuildInvitesDecline));
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{189, 190}));
    EXPECT_EQ(Buttons(), "ss");

    // The result carries the id and the failure code. It both raises the dialog and clears the id
    // from row 1, while row 2 stays selected.
    GuCliOnMsg135(accept, 17);  // the accept failed
    EXPECT_EQ(tx.dialogs, std::vector<std::u16string>{TextEncodeIdParams(1835, {{7, u"Tolvaric Hall"}})});
    EXPECT_EQ(FrGetUserData(Row(1)), 0u);
    EXPECT_EQ(Buttons(), "ss") << "row 2's decline is still out";
    Select(1);
    EXPECT_EQ(Buttons(), "EE") << "the accept may be tried again";

    GuCliOnMsg135(99, 17);  // no request of the list's
    // Row 2's decline was the second request and so has id 2; the unknown 99 must leave it alone.
    EXPECT_EQ(FrGetUserData(Row(2)), 2u);

    // The server takes the second invitation away; a new one arrives.
    const GuKeyBytes gone = GuildKeyOf(0x50);
    GuCliOnMsg127(&gone, kGuildInviteKindMember);
    Invite(0x70, u"Third Guild", kGuildInviteKindMember);
    EXPECT_EQ(RowIds(), (std::vector<uint32_t>{1, 2}));
    // The decline with id 2 was never answered. A zero here shows that the new invitation did not
    // inherit the old row's pending id.
    EXPECT_EQ(FrGetUserData(Row(2)), 0u) << "a new invitation in the freed slot";
}

TEST_F(GuildInvitationListTest, AcceptingAGuestInvitationTravelsAndLeavesTheListAsItWas) {
    Invite(0x60, u"Guests Only", kGuildInviteKindGuest, 420);
    Open(GuildInvitationListProc, kGuildInviteKindGuest);
    ASSERT_EQ(RowIds(), std::vector<uint32_t>{1});
    // An age of 420 minutes leaves 1 as the figure in the time text.
    EXPECT_EQ(Raw(Child(Row(1), {kGuildInvitationTime})), std::u16string(TextEncodeIdParams(519, {{1, 1u}})));
    EXPECT_EQ(Look(FrGetChild(window, kGuildInvitesDecline)), '-') << "a guest invitation is never declined";
    Select(1);
    PressButton(FrGetChild(window, kGuildInvitesAccept));
    ASSERT_EQ(asked.trips.size(), 1u);
    const GuKeyBytes key = GuildKeyOf(0x60);
    EXPECT_EQ(std::memcmp(asked.trips[0].data(), key.bytes, 16), 0) << "the inviting guild's hall";
    EXPECT_TRUE(tx.sent.empty());
    // Travelling makes no request, so the row holds no id and its accept button stays enabled.
    EXPECT_EQ(FrGetUserData(Row(1)), 0u);
    EXPECT_EQ(Buttons(), "E-");
}

TEST_F(GuildInvitationListTest, AGuestInvitationWhoseRecordWentAwayGoesNowhere) {
    Invite(0x60, u"Guests Only", kGuildInviteKindGuest);
    Open(GuildInvitationListProc, kGuildInviteKindGuest);
    Select(1);
    // The record goes, and the list does not hear of it.
    swallowed.insert(UI_MSG_GUILD_INVITE_REMOVE);
    const GuKeyBytes key = GuildKeyOf(0x60);
    GuCliOnMsg127(&key, kGuildInviteKindGuest);
    ASSERT_TRUE(Row(1));
    PressButton(FrGetChild(window, kGuildInvitesAccept));
    // The listener would keep even a trip without a key, as an empty entry, so an empty list means
    // none was asked for.
    EXPECT_TRUE(asked.trips.empty());
    EXPECT_TRUE(tx.sent.empty());
}

TEST_F(GuildInvitationListTest, AllianceInvitationsAreTheLeadersToAnswer) {
    // Rank 4 is set before the list opens, so it starts with both buttons hidden.
    Member(4);
    Invite(0x40, u"Tolvaric Hall", kGuildInviteKindAlliance);
    Open(GuildInvitationListProc, kGuildInviteKindAlliance);
    Select(1);
    EXPECT_EQ(Buttons(), "--") << "an officer";
    // Only the rank changes, with the list open and the row still selected; the buttons must
    // appear without a new selection.
    GuCliOnMsg120(5);
    EXPECT_EQ(Buttons(), "EE") << "the leader, once the rank arrives";
    PressButton(FrGetChild(window, kGuildInvitesDecline));
    EXPECT_EQ(SentCodes(), std::vector<uint32_t>{190});
    EXPECT_EQ(Buttons(), "ss") << "the row's decline is out";
}

}  // namespace
