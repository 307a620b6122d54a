// The tournament window and its parties page over the mission client's
// tables, filled through the test peer's codec: the round chosen on
// opening and returning, the round's request on the timer and its 2 s
// gate, refreshes only for the shown round, the lock broadcast, a
// tournament that is gone, and the party list's categories, pairs and
// row texts by phase.
#include <string>
#include <utility>
#include <vector>

#include "App/PrefApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "AtnTournFixture.h"

namespace atn_window_test {

using atn_tourn_fixture::AtnTournFixture;
using atn_tourn_fixture::Bare;

// A tournament record whose fields 1..23 are 0 but for the id, the name,
// the state (field 23), the round words 9 and 11 (fields 11 and 13) and
// the number of rounds (field 15).
struct Tourn {
    uint32_t id, state = 2, word9 = 0, word11 = 0, rounds = 4;
};
int Deliver(const Tourn &t) {
    GamePeerRecord r(0x176);
    for (uint32_t i = 1; i <= 23; ++i)
        r.U32(i == 1    ? t.id
              : i == 3  ? 59000
              : i == 11 ? t.word9
              : i == 13 ? t.word11
              : i == 15 ? t.rounds
              : i == 23 ? t.state
                        : 0);
    return MsCliTextDeliver(r);
}

// A party of a round page: its opponent (0xffff none), its three numbers
// and state; set A 1..6 and set B 11..16.
struct Party {
    const char16_t *name;
    uint32_t opponent = 0xffff, n1 = 0, n2 = 1, n3 = 0, state = 2;
    const char16_t *tag = u"";
};
int Deliver(const Party &p) {
    GamePeerRecord r(0x17d);
    r.U32(1).Wstr(p.name, 64).Wstr(p.tag, 6).U32(p.opponent);
    for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 6u, 11u, 12u, 13u, 14u, 15u, 16u})
        r.U32(v);
    r.U32(p.n1).U32(p.n2).U32(p.n3).U32(p.state);
    return MsCliTextDeliver(r);
}
int File(uint32_t tournament, uint32_t round) {
    return MsCliTextDeliver(GamePeerRecord(0x17e).U32(tournament).U32(round).U32(0));
}

std::vector<uint32_t> *g_locks = nullptr;
uintptr_t LockWatchProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_MISSION_STATUS_LOCK && g_locks)
        g_locks->push_back(UiArg<UI_MSG_MISSION_STATUS_LOCK>(value));
    return FrDefProc(msg, value, out);
}

std::u16string Raw(HFrame text) {
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    return raw.data ? std::u16string(raw.data) : std::u16string();
}

class AtnWindow : public AtnTournFixture {
protected:
    void SetUp() override {
        AtnTournFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The drawing context has a mission context of its own: the fakes'
        // clock and client messages go with it too.
        MsCliTextSetSeamForTest(&kMsCliTextFakeSeam);
        AtnContextCreate();
        g_locks = &locks;
        watch = FrCreate(0, 0, 33, LockWatchProc, 0, nullptr);
        made.push_back(watch);
        FrRegisterMsg(watch, UI_MSG_MISSION_STATUS_LOCK);
        PrefSetEnum(kPrefEnumAutoTournPartySort, 0);
        PrefSetFlag(0, 0);
        PrefSetFlag(1, 0);
    }
    void TearDown() override {
        if (window && FrIsValid(window))
            FrDestroy(window);
        g_locks = nullptr;
        AtnContextDestroy();
        AtnTournFixture::TearDown();
    }
    void Table(std::initializer_list<Tourn> tournaments) {
        ASSERT_EQ(Bare(0x174), 1);
        for (const Tourn &t : tournaments)
            ASSERT_EQ(Deliver(t), 1);
        ASSERT_EQ(Bare(0x175), 1);
    }
    void Open() {
        window = FrCreate(0, 0, 27, AtnMainProc, 0, nullptr);
        ASSERT_TRUE(window);
        Place(window, {0, 0}, {640, 600});
        Frame();
    }
    HFrame Parties() const { return FrGetChild(window, kAtnMainChildParties); }
    HFrame ListPage() const { return FrGetChild(window, kAtnMainChildList); }
    // What the list page and the parties page tell the window.
    void FromList(uint32_t code, uintptr_t data) { FrNotifyParent(ListPage(), code, data, nullptr); }
    void FromParties(uint32_t code, uintptr_t data) { FrNotifyParent(Parties(), code, data, nullptr); }
    // The loop's clock is the test's: five seconds pass at once.
    void Timer() { Frame(5000); }
    std::vector<std::string> Sent() { return text->TakeSent(); }

    HFrame PartyList() const { return FrGetChild(Parties(), 6); }
    HFrame Groups() const { return CtlViewGetContent(FrGetChild(PartyList(), 0)); }
    HFrame Group(uint32_t category) const { return FrGetChild(Groups(), int32_t(category + 1)); }
    // The rows of a category group in order.
    std::vector<HFrame> Rows(uint32_t category) const {
        std::vector<HFrame> out;
        const HFrame list = Group(category) ? FrGetChild(Group(category), 1) : 0;
        if (!list)
            return out;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            out.push_back(FrGetChild(list, int32_t(id)));
            uint32_t next = 0;
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, nullptr, &next);
            id = next;
        }
        return out;
    }
    static std::u16string Name(HFrame row) { return Raw(FrGetChild(row, 0)); }
    // A pair's rows have 11 pixels free at the left: the upper row 4 above,
    // the lower 4 below.
    static char Slot(HFrame row) {
        const FrInsets in = FrGetInsets(row);
        return in.left == 0 ? 's' : in.top > 0 ? 'u' : 'l';
    }

    std::vector<uint32_t> locks;
    HFrame watch = 0, window = 0;
};

TEST_F(AtnWindow, TheRoundShownIsTheEntrysOrOneThenTheRememberedOne) {
    Table({{.id = 7}});
    Open();
    EXPECT_EQ(locks, std::vector<uint32_t>({1})) << "the lock broadcast on creation";
    EXPECT_TRUE(FrIsVisible(ListPage()));
    EXPECT_FALSE(FrIsVisible(Parties()));
    Sent();

    FromList(kAtnPageNotifyOpen, 7);
    EXPECT_TRUE(FrIsVisible(Parties()));
    EXPECT_FALSE(FrIsVisible(ListPage()));
    EXPECT_EQ(Sent(), std::vector<std::string>({"157 7 1 0"})) << "no entry: round 1";
    FromParties(kAtnPartiesNotifyRound, 4);
    EXPECT_EQ(Sent(), std::vector<std::string>({"157 7 4 0"})) << "the last round can be chosen";
    FromParties(kAtnPartiesNotifyBack, 0);
    EXPECT_TRUE(FrIsVisible(ListPage()));
    FromList(kAtnPageNotifyOpen, 7);
    EXPECT_EQ(Sent(), std::vector<std::string>({"157 7 4 0"})) << "returning: the round last looked at";

    // Fewer rounds now: the remembered one is past them, and the player's
    // entry plays round 2.
    Table({{.id = 7, .rounds = 3}});
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x17a).U32(7).U32(2).U32(1).Wstr(u"Vendral", 64)), 1);
    FromParties(kAtnPartiesNotifyBack, 0);
    FromList(kAtnPageNotifyOpen, 7);
    EXPECT_EQ(Sent(), std::vector<std::string>({"157 7 2 0"}));

    // Closing and opening again keeps the remembered rounds.
    FrDestroy(window);
    EXPECT_EQ(locks, std::vector<uint32_t>({1, 0})) << "the lock lifted on destruction";
    Open();
    Sent();
    FrSendMsg(window, kAtnMainShowTournament, 7, nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>({"157 7 2 0"}));
    EXPECT_FALSE(FrIsVisible(FrGetChild(Parties(), 1))) << "shown from outside: no back button";
    uint32_t open = 0;
    FrPostUi<UI_MSG_MISSION_STATUS_QUERY_LOCK>(&open);
    EXPECT_EQ(open, 1u) << "the query answered while the window is open";
}

TEST_F(AtnWindow, TheRoundIsAskedForOnTheTimerAndOnlyItsOwnPageRefreshes) {
    Table({{.id = 7}});
    Open();
    FrSendMsg(window, kAtnMainShowTournament, 7, nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>({"157 7 1 0"}));
    EXPECT_TRUE(FrIsVisible(FrGetChild(PartyList(), 1))) << "no page yet: the waiting text";

    // A page for round 2 arrives and is announced: round 1 stays waiting.
    ASSERT_EQ(Deliver(Party{u"Vendral"}), 1);
    ASSERT_EQ(File(7, 2), 1);
    const uint32_t other[2] = {7, 2};
    FrPostUi<UI_MSG_TOURNAMENT_MATCHES>(other);
    EXPECT_TRUE(FrIsVisible(FrGetChild(PartyList(), 1)));

    text->fake.ms += 100;
    ASSERT_EQ(Deliver(Party{u"Tolvaric"}), 1);
    ASSERT_EQ(File(7, 1), 1);
    const uint32_t own[2] = {7, 1};
    FrPostUi<UI_MSG_TOURNAMENT_MATCHES>(own);
    EXPECT_TRUE(FrIsVisible(FrGetChild(PartyList(), 0)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(PartyList(), 1)));
    ASSERT_EQ(Rows(1).size(), 1u);

    // The timer asks again; the mission client keeps the 2 s gate after the
    // page's filing.
    text->fake.ms += 1000;
    Timer();
    EXPECT_TRUE(Sent().empty()) << "filed 1 s ago";
    text->fake.ms += 4000;
    Timer();
    EXPECT_EQ(Sent(), std::vector<std::string>({"157 7 1 0"}));
    FromParties(kAtnPartiesNotifyBack, 0);
    Sent();
    Timer();
    EXPECT_TRUE(Sent().empty()) << "the list page asks for nothing";
}

TEST_F(AtnWindow, ATournamentThatIsGoneShowsTheListOrClosesTheWindow) {
    Table({{.id = 7}, {.id = 8}});
    Open();
    FrSendMsg(window, kAtnMainShowTournament, 99, nullptr);
    EXPECT_TRUE(FrIsVisible(ListPage())) << "an id not in the table shows the list";
    EXPECT_TRUE(Sent().empty());

    FromList(kAtnPageNotifyOpen, 7);
    Table({{.id = 8}});
    FrPostUi<UI_MSG_TOURNAMENT_TABLE_READY>();
    Frame();
    EXPECT_TRUE(FrIsVisible(ListPage())) << "opened from the list: back to it";

    FrSendMsg(window, kAtnMainShowTournament, 8, nullptr);
    Table({{.id = 7}});
    FrPostUi<UI_MSG_TOURNAMENT_TABLE_READY>();
    Frame();
    Frame();
    EXPECT_FALSE(FrIsValid(window)) << "shown from outside: the window closes";
    EXPECT_EQ(locks.back(), 0u);
}

// Each phase's categories, their rows in order and the pairs' slots.
TEST_F(AtnWindow, ThePartyListGroupsAndPairsByPhase) {
    const Party parties[] = {
        {u"a", 2},                                  // 0 meets 2
        {u"b", 3, 0, 0},                            // 1 meets 3; kind 2 (N2 0)
        {u"c", 0},                                  // 2
        {u"d", 1},                                  // 3
        {u"e", 0},                                  // 4 names 0, not named back
        {u"f", 6, 0, 1, 0, 5}, {u"g", 5, 0, 1, 0, 5},  // 5 and 6 both in state 5
        {u"h", 40},                                 // 7 names a party past the round
    };
    const struct {
        Tourn t;
        uint32_t view;
        std::vector<uint32_t> categories;
        std::u16string one, two;
    } rows[] = {
        // Phase 1, pairing: kind-2 party b is left out of category 1 but
        // as the opponent of d, which names it back.
        {{.id = 7, .state = 2, .word9 = 3, .word11 = 0}, 0, {1}, u"aucldublesfsgshs", u""},
        // Phase 1, plain.
        {{.id = 7, .state = 2, .word9 = 3, .word11 = 0}, 1, {1}, u"ascsdsesfsgshs", u""},
        // Phase 2: category 2 lists every party again.
        {{.id = 7, .state = 2, .word9 = 3, .word11 = 1}, 0, {1, 2}, u"aucldublesfsgshs", u"asbscsdsesfsgshs"},
        // Phase 3, pairing in category 2: b and d pair in slots 2 and 3.
        {{.id = 7, .state = 2, .word9 = 3, .word11 = 3}, 0, {2}, u"", u"auclbudlesfsgshs"},
        // Phase 0: all into category 0.
        {{.id = 7, .state = 1}, 0, {0}, u"", u""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "word11 " << row.t.word11 << " state " << row.t.state << " view "
                                        << row.view);
        Table({row.t});
        for (const Party &p : parties)
            ASSERT_EQ(Deliver(p), 1);
        ASSERT_EQ(File(7, 1), 1);
        if (!window)
            Open();
        PrefSetEnum(kPrefEnumAutoTournPartySort, row.view);
        FrSendMsg(window, kAtnMainShowTournament, 7, nullptr);
        Frame();
        std::vector<uint32_t> shown;
        for (uint32_t c = 0; c < 3; ++c)
            if (Group(c))
                shown.push_back(c);
        EXPECT_EQ(shown, row.categories);
        if (row.categories[0] == 0) {
            EXPECT_EQ(Rows(0).size(), 8u);
            EXPECT_FALSE(FrIsVisible(FrGetChild(Group(0), 0))) << "category 0 has no header";
            EXPECT_FALSE(FrIsVisible(FrGetChild(Rows(0)[0], 1))) << "phase 0: the name only";
            EXPECT_FALSE(FrIsVisible(FrGetChild(Parties(), 5))) << "phase 0: no view menu";
            continue;
        }
        EXPECT_TRUE(FrIsVisible(FrGetChild(Parties(), 5)));
        // Each row's party by its name text; its slot by its insets.
        const auto letters = [&](uint32_t c) {
            std::u16string out;
            for (HFrame r : Rows(c)) {
                const std::u16string n = Name(r);
                for (const Party &p : parties)
                    if (n == TextEncodeIdParams(64873, {{10, TextEncodeIdParams(8, {{7, p.name}})}}))
                        out += std::u16string(p.name) + char16_t(Slot(r));
            }
            return out;
        };
        EXPECT_EQ(letters(1), row.one);
        EXPECT_EQ(letters(2), row.two);
    }
}

TEST_F(AtnWindow, ARowShowsItsCategorysRecordAndCollapsedCategoriesStaySo) {
    Table({{.id = 7, .state = 2, .word9 = 3, .word11 = 1}});
    ASSERT_EQ(Deliver(Party{u"Vendral", 0xffff, 12, 1, 0, 3, u"VD"}), 1);
    ASSERT_EQ(Deliver(Party{u"Tolvaric", 0xffff, 0, 1, 41, 13}), 1);
    ASSERT_EQ(File(7, 1), 1);
    Open();
    PrefSetEnum(kPrefEnumAutoTournPartySort, 1);
    FrSendMsg(window, kAtnMainShowTournament, 7, nullptr);
    Frame();
    ASSERT_EQ(Rows(1).size(), 2u);
    ASSERT_EQ(Rows(2).size(), 2u);
    const HFrame first = Rows(1)[0], second = Rows(2)[1];
    const TextString tagged = TextEncodeIdParams(2654, {{7, u"Vendral"}, {8, u"VD"}});
    EXPECT_EQ(Name(first), TextEncodeIdParams(61757, {{10, tagged}, {1, 12}})) << "N1 numbers the name";
    EXPECT_EQ(Raw(FrGetChild(first, 1)), TextEncodeId(63455)) << "N3 0: no number";
    EXPECT_EQ(Raw(FrGetChild(second, 1)), TextEncodeIdParams(4, {{1, 41}}));
    // Category 1 shows set B (11..16), category 2 set A (1..6).
    EXPECT_EQ(Raw(FrGetChild(first, 2)), TextEncodeIdParams(59857, {{1, 14 + 11}, {2, 12}, {3, 13}}));
    EXPECT_EQ(Raw(FrGetChild(first, 3)), TextEncodeIdParams(59855, {{1, 15}, {7, u"016"}}));
    EXPECT_EQ(Raw(FrGetChild(second, 2)), TextEncodeIdParams(59857, {{1, 4 + 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(Raw(FrGetChild(second, 3)), TextEncodeIdParams(59855, {{1, 5}, {7, u"006"}}));
    // The columns: the number 40 wide at the left, from the right the
    // state 100 wide, then record and score 80 each, 2 apart, 4 in.
    FrSize row{};
    FrGetRects(first, nullptr, &row, nullptr, nullptr);
    const FrInsets in = FrGetInsets(first);
    const float right = row.w - in.left - in.right - 4;
    const struct {
        uint32_t child;
        float x, w;
    } columns[] = {{1, 4, 40}, {4, right - 100, 100}, {2, right - 182, 80}, {3, right - 264, 80}};
    for (const auto &c : columns) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(FrGetChild(first, c.child), &at, &size, nullptr, nullptr);
        EXPECT_NEAR(at.x, c.x, 0.5f) << "child " << c.child;
        EXPECT_NEAR(size.w, c.w, 0.5f) << "child " << c.child;
    }
    EXPECT_EQ(Raw(FrGetChild(first, 4)), TextEncodeId(61762));
    EXPECT_EQ(Raw(FrGetChild(second, 4)), TextEncodeId(63247));

    // Collapsing category 2 is kept in preference flag 1 and survives a
    // new window.
    FrNotifyParent(FrGetChild(Group(2), 0), kCtlNotifyClicked, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(1), 1u);
    EXPECT_EQ(PrefGetFlag(0), 0u);
    FrDestroy(window);
    Open();
    FrSendMsg(window, kAtnMainShowTournament, 7, nullptr);
    Frame();
    EXPECT_FALSE(FrIsVisible(FrGetChild(Group(2), 1)));
    EXPECT_TRUE(FrIsVisible(FrGetChild(Group(1), 1)));
}

}  // namespace atn_window_test
