// The alliance page over the landed guild client: the guilds by standing,
// the buttons for the selected guild as the leader sees them, a removal
// asked, sent, pending and failed, the incoming invitations appearing and
// going, an entry that comes before its guild's record, the alliance
// cleared, and a double click travelling to a guild's hall.
#include "Game/Guild/GuildWindowFixture.h"

namespace {

class GuildAllianceTest : public GuildWindowFixture {
public:
    GuildAllianceTest() : GuildWindowFixture(true) {}

protected:
    static constexpr uint32_t kMemberGuild = 4, kInvitedGuild = 5;

    void SetUp() override {
        GuildWindowFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so this one has
        // to stop by itself.
        if (HasFatalFailure())
            return;
        SupplyMap(10, 0, 0);
        OnMap(10);
    }
    // The key is derived from the index (4 gives 0x40, 5 gives 0x50), and tests that need a
    // guild's key rebuild it the same way. The cast limits this to indices below 16: 16 * 16 wraps
    // to 0, the key of index 0.
    static void Ally(uint32_t index, uint32_t standing, uint32_t joined = 0) {
        const GuKeyBytes key = GuildKeyOf(uint8_t(index * 16));
        GuCliOnMsg119(index, &key, standing, joined);
    }
    // The own guild leads an alliance of one member guild and one invited.
    void Leading(uint32_t rank = 5) {
        // Membership and guild records come before the alliance entries, so the rows can show
        // their titles at once. The opposite order has a test of its own.
        Member(rank);
        Guild(kMemberGuild, u"Tolvaric Hall", u"TH", 40);
        Guild(kInvitedGuild, u"Vendral Keep", u"VK", 40);
        // The last arguments are the standing (3 leading, 2 member, 1 invited) and the joining
        // date. The date is left at 0 for the invited guild, whose row then hides it.
        Ally(kOwnIndex, 3);
        Ally(kMemberGuild, 2, 0x2A000000);
        Ally(kInvitedGuild, 1);
    }
    HFrame Categories() const { return CtlViewGetContent(Child(window, {kGuildAllyList, 0})); }
    HFrame Category(uint32_t standing) const { return FrGetChild(Categories(), int32_t(standing)); }
    // Child ids are the standing for a category and the guild's index for a row, so a removed
    // entry is seen as a missing child.
    HFrame Row(uint32_t standing, uint32_t guild) const {
        return Child(Category(standing), {kGuildCategoryRows, guild});
    }
    std::vector<uint32_t> Standings() const { return ListIds(Categories()); }
    // Selects by message 88 to the category's own list, without the mouse; the frame run
    // afterwards lets the page update before the buttons are read.
    void Select(uint32_t standing, uint32_t guild) {
        FrSendMsg(Child(Category(standing), {kGuildCategoryRows}), 88, guild, nullptr);
        Frame();
    }
    // Buttons 3, 4, 6, 7 (5 exists only in a hall).
    std::string Buttons() const {
        // One character per button, in the fixed order remove, leave, cancel, travel. E is a
        // button that can be used: "E--E" for a member guild means remove and travel.
        std::string out;
        for (uint32_t id : {kGuildAllyBtnRemove, kGuildAllyBtnLeave, kGuildAllyBtnCancelInvite, kGuildAllyBtnTravel})
            out += Look(FrGetChild(window, int32_t(id)));
        return out;
    }
};

TEST_F(GuildAllianceTest, TheLeaderSeesTheButtonsOfEachStanding) {
    Leading();
    Open(GuildAllianceProc);
    EXPECT_EQ(Standings(), (std::vector<uint32_t>{3, 2, 1})) << "leading, members, invited";
    EXPECT_TRUE(Child(Category(1), {kGuildCategoryInvite})) << "the leader invites guilds";
    EXPECT_EQ(Buttons(), "-s-E") << "the first guild, the own leading one, comes selected";

    Select(2, kMemberGuild);
    EXPECT_EQ(Buttons(), "E--E");
    Select(1, kInvitedGuild);
    EXPECT_EQ(Buttons(), "--Es") << "an invited guild: only the cancel; no travel to it";
    Select(3, kOwnIndex);
    EXPECT_EQ(Buttons(), "-s-E") << "the leading guild cannot leave its alliance; its hall is open";
    // The member guild's date: joined; the invited one shows none.
    EXPECT_TRUE(FrIsVisible(Child(Row(2, kMemberGuild), {kGuildAllyRowJoined})));
    EXPECT_FALSE(FrIsVisible(Child(Row(1, kInvitedGuild), {kGuildAllyRowJoined})));
    EXPECT_EQ(Raw(Child(Row(2, kMemberGuild), {kGuildAllyRowTitle})),
              std::u16string(TextEncodeIdParams(510, {{7, u"Tolvaric Hall"}, {8, u"TH"}})));
}

TEST_F(GuildAllianceTest, ARemovalIsAskedSentAndHoldsEveryButtonUntilItsResult) {
    Leading();
    Open(GuildAllianceProc);
    Select(2, kMemberGuild);
    PressButton(FrGetChild(window, kGuildAllyBtnRemove));
    const HFrame box = FrGetChild(window, kGuildAllyConfirm);
    ASSERT_TRUE(box);
    EXPECT_TRUE(tx.sent.empty());
    // Notification 11 from the box stands for the player's yes. Until then nothing may be sent, as
    // the check before it shows.
    FrNotifyParent(box, 11, 0, nullptr);
    ASSERT_EQ(SentCodes(), std::vector<uint32_t>{192});
    EXPECT_EQ(Buttons(), "s--s") << "one request at a time";
    Select(1, kInvitedGuild);
    EXPECT_EQ(Buttons(), "--ss") << "a new selection does not end it";

    // The result arrives while Vendral Keep is selected, yet the dialog names Tolvaric Hall: the
    // request keeps the guild it was made for, whatever is selected since.
    GuCliOnMsg135(1, 13);
    EXPECT_EQ(tx.dialogs, std::vector<std::u16string>{TextEncodeIdParams(28239, {{7, u"Tolvaric Hall"}})});
    EXPECT_EQ(Buttons(), "--Es") << "usable again";
}

TEST_F(GuildAllianceTest, TheIncomingInvitationsComeWithTheFirstAndGoWithTheLast) {
    Member(5);
    Open(GuildAllianceProc);
    EXPECT_FALSE(FrGetChild(window, kGuildAllyIncoming));
    Invite(0x40, u"Tolvaric Hall", kGuildInviteKindAlliance);
    EXPECT_TRUE(FrGetChild(window, kGuildAllyIncoming));
    Invite(0x50, u"Vendral Keep", kGuildInviteKindAlliance);
    // The guest invitation is never withdrawn in this test, so the frame's going at the end also
    // shows that guest invitations do not keep it open.
    Invite(0x60, u"Guests", kGuildInviteKindGuest);
    const GuKeyBytes first = GuildKeyOf(0x40), second = GuildKeyOf(0x50);
    GuCliOnMsg127(&first, kGuildInviteKindAlliance);
    EXPECT_TRUE(FrGetChild(window, kGuildAllyIncoming)) << "one still waits";
    GuCliOnMsg127(&second, kGuildInviteKindAlliance);
    EXPECT_FALSE(FrGetChild(window, kGuildAllyIncoming));
}

TEST_F(GuildAllianceTest, AnEntryBeforeItsGuildsRecordShowsNoTitleUntilTheRecordComes) {
    Leading();
    Open(GuildAllianceProc);
    // The entry is told before the server's record of its guild.
    constexpr uint32_t kLate = 9;
    // The entry is built by hand and announced straight to the frames, so the guild client holds
    // no record for index 9 when the row is made.
    GuildAllianceEntry early{};
    early.guildIndex = kLate;
    early.kind = 2;
    // The message carries a pointer to a list of words, and the first word is the entry's address.
    // Hence the two levels, and both locals must live through the send.
    const uintptr_t word = reinterpret_cast<uintptr_t>(&early);
    FrSendUiMsg(UI_MSG_GUILD_ALLIANCE_ADD, reinterpret_cast<uintptr_t>(&word), nullptr);
    ASSERT_TRUE(Row(2, kLate));
    EXPECT_EQ(Raw(Child(Row(2, kLate), {kGuildAllyRowTitle})), u"");
    // The record alone fills in the title of the row already standing; the entry is not announced
    // a second time.
    Guild(kLate, u"Late Guild", u"LG", 40);
    EXPECT_EQ(Raw(Child(Row(2, kLate), {kGuildAllyRowTitle})),
              std::u16string(TextEncodeIdParams(510, {{7, u"Late Guild"}, {8, u"LG"}})));
}

TEST_F(GuildAllianceTest, ClearingTheAllianceEmptiesTheListAndADoubleClickTravels) {
    Leading();
    Open(GuildAllianceProc);
    const HFrame row = Row(2, kMemberGuild);
    ASSERT_TRUE(row);
    FrSize size{};
    FrGetRects(row, nullptr, &size, nullptr, nullptr);
    ASSERT_GT(size.w, 0.0f);
    // The middle is in the row's own units, so it has to be mapped before the mouse helpers can
    // use it.
    const FrPoint mid{size.w / 2, size.h / 2};
    FrPoint at{};
    FrMapPoint(&at, row, &mid, 0);
    Press(at.x, at.y);
    Release(at.x, at.y);
    EXPECT_EQ(Buttons(), "E--E") << "the press selected the guild";
    // Follows the order in which Windows reports a double click: down, up, double click, up. The
    // first pair only selects, and the trip is asked for once.
    Mouse(kWmLButtonDblClk, 1, at.x, at.y);
    Release(at.x, at.y);
    ASSERT_EQ(asked.trips.size(), 1u);
    const GuKeyBytes key = GuildKeyOf(uint8_t(kMemberGuild * 16));
    EXPECT_EQ(std::memcmp(asked.trips[0].data(), key.bytes, 16), 0) << "that guild's hall";

    GuCliOnMsg11a(&key);  // the member guild leaves
    EXPECT_FALSE(Row(2, kMemberGuild));
    // Standing 2 had one guild, so its whole category goes with the row.
    EXPECT_EQ(Standings(), (std::vector<uint32_t>{3, 1}));
    const GuKeyBytes own = GuildKeyOf(uint8_t(kOwnIndex * 16));
    GuCliOnMsg11a(&own);  // the own guild's entry: the alliance is gone
    EXPECT_EQ(Standings(), (std::vector<uint32_t>{3, 1})) << "the own guild alone, still inviting";
}

}  // namespace
