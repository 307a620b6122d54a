// The roster over the landed guild client: the rank categories an officer
// and a member see, kept or removed as members come, go and change rank,
// their counts, the member order inside a category, the menu of each kind
// of row as a table, a menu action confirmed and sent, and the double click
// that opens a private chat.
#include "Game/Guild/GuildWindowFixture.h"

namespace {

class GuildRosterTest : public GuildWindowFixture {
public:
    GuildRosterTest() : GuildWindowFixture(true) {}

protected:
    // A member as the server's roster record brings it; offline minutes 0
    // is no offline information.
    static void Add(const char16_t *name, uint32_t rank, uint32_t status, uint32_t offlineMinutes = 0) {
        GuCliOnMsg12a(name, name, u"", u"", 0, offlineMinutes, 0, status, rank);
    }
    static void ChangeRank(const char16_t *name, uint32_t rank) {
        GuCliOnMsg130(rank);
        GuCliOnMsg12d(name);
    }
    static uint32_t SlotOf(const char16_t *name) {
        uint32_t cursor = 0;
        while (const char16_t *m = GuCliNextMember(&cursor)) {
            if (std::u16string(m) == name)
                return GuildMemberViewOf(m)->slot;
        }
        return 0;
    }
    HFrame Categories() const {
        return CtlViewGetContent(Child(window, {kGuildRosterMembers, 0}));
    }
    HFrame Category(uint32_t rank) const { return FrGetChild(Categories(), int32_t(rank)); }
    HFrame Row(const char16_t *name) const {
        for (uint32_t rank = 1; rank <= 5; ++rank) {
            if (const HFrame c = Category(rank))
                if (const HFrame r = Child(c, {kGuildCategoryRows, SlotOf(name)}))
                    return r;
        }
        return 0;
    }
    // The categories in list order.
    std::vector<uint32_t> Ranks() const { return ListIds(Categories()); }
    // A category's rows by member name, in list order.
    std::vector<std::u16string> Names(uint32_t rank) const {
        std::vector<std::u16string> names;
        const HFrame rows = Child(Category(rank), {kGuildCategoryRows});
        uint32_t id = 0;
        CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            names.emplace_back(GuCliGetMember(id));
            CtlFrameListGetRowRelative(rows, kCtlRowNext, id, nullptr, &id);
        }
        return names;
    }
    GuildCategoryCounts Counts(uint32_t rank) const {
        GuildCategoryCounts counts{99, 99};
        FrSendMsg(Category(rank), kGuildCategoryMsgCounts, 0, &counts);
        return counts;
    }
    // A double click in the middle of the row's name, through the window.
    void DoubleClick(HFrame row) {
        FrSize size{};
        FrGetRects(row, nullptr, &size, nullptr, nullptr);
        const FrPoint mid{size.w / 2, size.h / 2};
        FrPoint at{};
        FrMapPoint(&at, row, &mid, 0);
        ASSERT_GT(size.w, 0.0f) << "the row is laid out";
        Press(at.x, at.y);
        Release(at.x, at.y);
        Mouse(kWmLButtonDblClk, 1, at.x, at.y);
        Release(at.x, at.y);
    }
    // The row's menu told its owner an entry was chosen.
    static void Choose(HFrame row, uint32_t action) {
        FrNotifyParent(FrGetChild(row, kGuildMemberMenu), kCtlNotifyChecked, action, nullptr);
    }
};

TEST_F(GuildRosterTest, AnOfficerSeesTheInviteCategoriesEmptyAndAMemberOnlyWithEntries) {
    Member(4);
    Add(u"Vendral", 4, 1);
    Add(u"Tolvaric", 5, 0, 30);
    Add(u"Aldo", 3, 1);
    Open(GuildRosterProc);
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{5, 4, 3, 1, 2})) << "leader, officers, members, invited, guests";
    EXPECT_TRUE(Child(Category(1), {kGuildCategoryInvite})) << "the member invite box";
    EXPECT_TRUE(Child(Category(2), {kGuildCategoryInvite})) << "the guest invite box: the guild's status is 40";
    EXPECT_FALSE(Child(Category(3), {kGuildCategoryInvite}));

    // Down to member: the empty invite categories go.
    GuCliOnMsg120(3);
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{5, 4, 3}));
    Add(u"Newcomer", 1, 0);
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{5, 4, 3, 1}));
    EXPECT_TRUE(Child(Category(1), {kGuildCategoryInfo})) << "a member is told officers invite";
    EXPECT_FALSE(Child(Category(1), {kGuildCategoryInvite}));
}

TEST_F(GuildRosterTest, CategoriesFollowRemovalsAndRankChangesWithTheirCounts) {
    Member(4);
    Add(u"Vendral", 4, 1);
    Add(u"Aldo", 3, 1);
    Add(u"Bren", 3, 0, 5);
    Add(u"Newcomer", 1, 0);
    Open(GuildRosterProc);
    EXPECT_EQ(Counts(3), (GuildCategoryCounts{2, 1}));

    ChangeRank(u"Aldo", 4);
    EXPECT_EQ(Names(4), (std::vector<std::u16string>{u"Aldo", u"Vendral"})) << "moved to the officers";
    EXPECT_EQ(Counts(3), (GuildCategoryCounts{1, 0}));
    EXPECT_EQ(Counts(4), (GuildCategoryCounts{2, 2}));

    GuCliOnMsg12b(u"Bren");
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{4, 1, 2})) << "the empty members' category goes";
    GuCliOnMsg12b(u"Newcomer");
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{4, 1, 2})) << "the invited stay for an officer";
    EXPECT_EQ(Counts(1), (GuildCategoryCounts{0, 0}));

    // A status change within a rank keeps the row and moves the count.
    GuCliOnMsg12f(10, 0);
    GuCliOnMsg12d(u"Aldo");
    EXPECT_EQ(Counts(4), (GuildCategoryCounts{2, 1}));
    EXPECT_EQ(Names(4), (std::vector<std::u16string>{u"Vendral", u"Aldo"})) << "online ones first";
}

TEST_F(GuildRosterTest, ACollapsedCategoryStaysCollapsedUntilTheContextResets) {
    Member(3);
    Add(u"Aldo", 3, 1);
    Open(GuildRosterProc);
    FrNotifyParent(Child(Category(3), {kGuildCategoryHeader}), kCtlNotifyClicked, 0, nullptr);
    EXPECT_EQ(GuildContextGet()->collapsedMemberCategories, 1u << 3);
    EXPECT_FALSE(FrIsVisible(Child(Category(3), {kGuildCategoryRows})));

    FrDestroy(window);
    Open(GuildRosterProc);
    EXPECT_FALSE(FrIsVisible(Child(Category(3), {kGuildCategoryRows}))) << "opened again, still collapsed";
    FrNotifyParent(Child(Category(3), {kGuildCategoryHeader}), kCtlNotifyClicked, 1, nullptr);
    EXPECT_EQ(GuildContextGet()->collapsedMemberCategories, 0u);
    EXPECT_TRUE(FrIsVisible(Child(Category(3), {kGuildCategoryRows})));
}

TEST_F(GuildRosterTest, RowsAreOnlineByNameThenOfflineByTimeThenWithoutInformation) {
    Member(3);
    Add(u"Zed", 3, 1);
    Add(u"Amy", 3, 2);
    Add(u"Old", 3, 0, 3 * 24 * 60);  // 3 days
    Add(u"Recent", 3, 0, 2);         // 2 minutes
    Add(u"Hours", 3, 0, 3 * 60);     // 3 hours
    Add(u"Blank", 3, 0, 0);          // no information
    Open(GuildRosterProc);
    EXPECT_EQ(Names(3), (std::vector<std::u16string>{u"Amy", u"Zed", u"Recent", u"Hours", u"Old", u"Blank"}));
    // The status texts: an online state, the offline split, 493 without.
    EXPECT_EQ(Raw(Child(Row(u"Amy"), {kGuildMemberStatus})), std::u16string(TextEncodeId(492)));
    TimeDuration hours{kTimeUnitHours, 3};
    EXPECT_EQ(Raw(Child(Row(u"Hours"), {kGuildMemberStatus})), std::u16string(ConstTimeFormatUnitCount(&hours)));
    EXPECT_EQ(Raw(Child(Row(u"Blank"), {kGuildMemberStatus})), std::u16string(TextEncodeId(493)));
    // A member's menu: open on online rows, closed on offline ones of an
    // equal rank; its button is the menu face.
    EXPECT_TRUE(FrIsEnabled(Child(Row(u"Amy"), {kGuildMemberMenu})));
    EXPECT_FALSE(FrIsEnabled(Child(Row(u"Old"), {kGuildMemberMenu})));
    EXPECT_TRUE(FrHasProc(Child(Row(u"Amy"), {kGuildMemberMenu, 0}), GuildMemberMenuFaceProc));
    GuCliOnMsg120(4);  // now an officer: the members' menus open
    EXPECT_TRUE(FrIsEnabled(Child(Row(u"Old"), {kGuildMemberMenu})));
}

TEST_F(GuildRosterTest, MenuItemsByRowAndRank) {
    struct Case {
        const char *what;
        GuildMenuState state;
        std::vector<GuildMenuItem> items;
    };
    const GuildMenuItem chat{0, kGuildMenuChat, 443, kGuildMenuNamedMember, true};
    const std::vector<Case> cases = {
        {"an offline member to a member", {3, 3, false, false, false, 5}, {}},
        {"an online member to a member", {3, 3, true, false, false, 5}, {chat}},
        {"an invited one to an officer", {4, 1, false, false, false, 5}, {{1, 18, 548, 1, true}}},
        {"a guest to an officer", {4, 2, false, false, false, 5}, {{2, 11, 563, 1, true}}},
        {"a guest to the leader", {5, 2, false, false, false, 5}, {{2, 11, 563, 1, true}}},
        {"a member to an officer", {4, 3, false, false, false, 5}, {{2, 16, 568, 1, true}, {2, 13, 562, 1, true}}},
        {"an online officer to the leader",
         {5, 4, true, false, false, 5},
         {chat, {2, 13, 562, 1, true}, {2, 2, 561, 1, true}, {2, 1, 560, 1, true}}},
        {"an officer to an officer", {4, 4, false, false, false, 5}, {}},
        {"the own row of a member", {3, 3, true, true, false, 5}, {{3, 15, 564, 0, true}}},
        {"the leader leading an alliance", {5, 5, true, true, true, 5}, {{3, 3, 1852, 2, false}}},
        {"the leader with members", {5, 5, true, true, false, 2}, {{3, 3, 641, 2, false}}},
        {"the leader alone", {5, 5, true, true, false, 1}, {{3, 3, 567, 0, true}}},
    };
    for (const Case &c : cases) {
        GuildMenuItem items[kGuildMenuItemsMost];
        const uint32_t n = GuildMemberMenuItems(c.state, items);
        EXPECT_EQ(std::vector<GuildMenuItem>(items, items + n), c.items) << c.what;
    }
}

TEST_F(GuildRosterTest, AConfirmedActionSendsItsRequestWithTheMemberNameAndAChatFollowsADoubleClick) {
    Member(5);
    Add(u"Vendral", 5, 1);
    Add(u"Aldo", 3, 1);
    Add(u"Bren", 3, 0, 5);
    Open(GuildRosterProc);
    const HFrame aldo = Row(u"Aldo");
    ASSERT_TRUE(aldo);
    Choose(aldo, kGuildTxMember193);
    const HFrame box = FrGetChild(aldo, kGuildMemberConfirm);
    ASSERT_TRUE(box) << "asked first";
    EXPECT_TRUE(tx.sent.empty());
    FrNotifyParent(box, 11, 0, nullptr);
    ASSERT_EQ(SentCodes(), std::vector<uint32_t>{193});
    EXPECT_TRUE(SentHasName(tx.sent[0], u"Aldo"));

    // A double click chats with an online member only.
    FrDestroy(box);
    DoubleClick(Row(u"Bren"));
    EXPECT_TRUE(asked.chats.empty());
    DoubleClick(aldo);
    EXPECT_EQ(asked.chats, std::vector<std::u16string>{u"Aldo"});
    Choose(aldo, kGuildMenuChat);
    EXPECT_EQ(asked.chats.size(), 2u) << "the menu's chat asks nothing";
    EXPECT_EQ(SentCodes().size(), 1u);

    // The own row: leaving is the leader's 194 with the guild's name.
    Choose(Row(u"Vendral"), kGuildTxLeaderLeave);
    FrNotifyParent(FrGetChild(Row(u"Vendral"), kGuildMemberConfirm), 11, 0, nullptr);
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{193, 194}));
}

}  // namespace
