// Tournaments: the double-buffered table, registrations and the notice,
// match lists with their request gate, and server messages that break the
// update cycle, each delivered through the test peer's codec.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "GamePeerBoundary.h"
#include "GamePeerMsnTable.h"
#include "MsCliTextScope.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"

namespace {

int TournBare(uint32_t code) {
    return MsCliTextDeliver(GamePeerRecord(code));
}

struct TournFields {
    uint32_t index = 3, kind = 1, nameId = 59000, start = 600, age = 0, stage = 1;
};

// A tournament record's fields 1..23 (index 0 unused): the test's fields in
// place, every other field 0x40 plus its number.
std::array<uint32_t, 24> TournValues(const TournFields &f) {
    std::array<uint32_t, 24> v{};
    for (uint32_t i = 1; i <= 23; ++i)
        v[i] = 0x40 + i;
    v[1] = f.index;
    v[2] = f.kind;
    v[3] = f.nameId;
    v[5] = f.age;
    v[8] = f.start;
    v[23] = f.stage;
    v[11] = 2;  // word 9, the first number
    v[12] = 1;  // word 10, the format's choice
    v[13] = 5;  // word 11, the second number
    return v;
}

int TournRecord(uint32_t code, const TournFields &f) {
    const std::array<uint32_t, 24> v = TournValues(f);
    GamePeerRecord r(code);
    for (uint32_t i = 1; i <= 23; ++i)
        r.U32(v[i]);
    return MsCliTextDeliver(r);
}

int TournRegister(uint32_t code, uint32_t tournament, uint32_t id, uint32_t state,
                  const std::u16string &name = u"Vendral") {
    return MsCliTextDeliver(GamePeerRecord(code).U32(tournament).U32(id).U32(state).Wstr(name, 64));
}

int TournMatch(uint32_t first, const std::u16string &name, const std::u16string &tag, uint32_t f4) {
    GamePeerRecord r(0x17d);
    r.U32(first).Wstr(name, 64).Wstr(tag, 6).U32(f4);
    for (uint32_t i = 5; i <= 20; ++i)
        r.U32(i == 17 || i == 18 || i == 19 ? 0x80000000u + i : i);
    return MsCliTextDeliver(r);
}

int TournFile(uint32_t tournament, uint32_t list, uint32_t value) {
    return MsCliTextDeliver(GamePeerRecord(0x17e).U32(tournament).U32(list).U32(value));
}

std::vector<uint32_t> Codes(const std::vector<MsCliTextPost> &posts) {
    std::vector<uint32_t> out;
    for (const MsCliTextPost &p : posts)
        out.push_back(p.code);
    return out;
}

class MsCliTourn : public testing::Test {
protected:
    MsCliTextScope t;
};

TEST_F(MsCliTourn, AnUpdateIsBuiltAsideAndShownAtTheSwitch) {
    // Outside an update a record shows at once.
    ASSERT_EQ(TournRecord(0x176, {.index = 3, .start = 600, .age = 40}), 1);
    EXPECT_EQ(Codes(t.TakePosts()), std::vector<uint32_t>({UI_MSG_TOURNAMENT_TABLE_READY}));
    const MsnTourn *first = MsCliTournGet(3);
    ASSERT_NE(first, nullptr);
    // Fields 1..4 are words 0..3, field 5 makes the base time, fields 6..19
    // words 4..17, then fields 21, 20, 22, 23.
    const std::array<uint32_t, 24> v = TournValues({.index = 3, .start = 600, .age = 40});
    std::vector<uint32_t> want = {v[1], v[2], v[3], v[4]};
    for (uint32_t field = 6; field <= 19; ++field)
        want.push_back(v[field]);
    want.insert(want.end(), {v[21], v[20], v[22], v[23]});
    EXPECT_EQ(std::vector<uint32_t>(first->words, first->words + kMsCliTournWords), want);
    EXPECT_EQ(first->baseTime, int64_t(t.fake.seconds) - 40);

    ASSERT_EQ(TournBare(0x174), 1);
    ASSERT_EQ(TournRecord(0x176, {.index = 0}), 1);
    ASSERT_EQ(TournRecord(0x176, {.index = 7}), 1);
    ASSERT_EQ(TournRecord(0x179, {.index = 7, .nameId = 59001}), 1);
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x177).U32(0)), 1);
    // The windows still see the old table, and nothing is ready.
    EXPECT_TRUE(t.TakePosts().empty());
    EXPECT_EQ(MsCliTournGetCount(), 1u);
    EXPECT_NE(MsCliTournGet(3), nullptr);
    EXPECT_EQ(MsCliTournGet(7), nullptr);

    ASSERT_EQ(TournBare(0x175), 1);
    EXPECT_EQ(Codes(t.TakePosts()), std::vector<uint32_t>({UI_MSG_TOURNAMENTS_CHANGED, UI_MSG_TOURNAMENT_TABLE_READY}));
    EXPECT_EQ(MsCliTournGetCount(), 1u);
    EXPECT_EQ(MsCliTournGet(3), nullptr);
    ASSERT_NE(MsCliTournGet(7), nullptr);
    EXPECT_EQ(MsCliTournGet(7)->words[kMsCliTournWordNameId], 59001u);

    // The iterator walks the slots that hold a tournament.
    ASSERT_EQ(TournRecord(0x176, {.index = 2}), 1);
    std::vector<uint32_t> seen;
    uint32_t it = 0;
    while (const MsnTourn *tourn = MsCliTournNext(&it))
        seen.push_back(tourn->words[0]);
    EXPECT_EQ(seen, std::vector<uint32_t>({2, 7}));
    EXPECT_EQ(MsCliTournGetCount(), 2u);

    // The reset between maps empties everything and shows table A again.
    TournBare(0x174);
    MsCliContextReset();
    MsCliTextSetSeamForTest(&kMsCliTextFakeSeam);
    EXPECT_EQ(MsCliTournGetCount(), 0u);
    t.TakePosts();
    ASSERT_EQ(TournRecord(0x176, {.index = 1}), 1);
    EXPECT_EQ(Codes(t.TakePosts()), std::vector<uint32_t>({UI_MSG_TOURNAMENT_TABLE_READY}));
}

TEST_F(MsCliTourn, MessagesThatBreakTheCycleAreDroppedWithTheTablesUnchanged) {
    TournRecord(0x176, {.index = 3});
    t.TakePosts();
    LogCapture log;
    const struct {
        std::function<int()> send;
        const char *line;
    } rows[] = {
        {[] { return TournBare(0x175); }, "MsCliOnMsg175: no update is being built"},
        {[] { return TournRecord(0x179, {.index = 4}); }, "no tournament 4 to replace"},
        {[] { return MsCliTextDeliver(GamePeerRecord(0x177).U32(9)); }, "no tournament 9 to remove"},
        {[] { return MsCliTextDeliver(GamePeerRecord(0x178).U32(0x7FFFFFFF)); }, "no tournament 2147483647 to clear"},
        {[] { return TournRecord(0x176, {.index = kMsCliTournSlots}); }, "tournament 1024 named 59000 dropped"},
        {[] { return TournRecord(0x176, {.index = 5, .nameId = kTextIdCount}); }, "tournament 5 named 100298"},
        {[] { return TournRegister(0x17c, 3, 1, 1); }, "no registration for tournament 3"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(row.send(), 1) << "the connection stays";
        EXPECT_NE(log.Take().find(row.line), std::string::npos);
        EXPECT_TRUE(t.TakePosts().empty());
        EXPECT_EQ(MsCliTournGetCount(), 1u);
        EXPECT_NE(MsCliTournGet(3), nullptr);
    }
    // A second begin during an update changes nothing either.
    TournBare(0x174);
    TournRecord(0x176, {.index = 8});
    TournBare(0x174);
    EXPECT_NE(log.Take().find("an update is already being built"), std::string::npos);
    TournBare(0x175);
    EXPECT_NE(MsCliTournGet(8), nullptr) << "the update built before the stray begin is shown";
}

TEST_F(MsCliTourn, RegistrationsComeAndGoByTournamentAndId) {
    TournRegister(0x17a, 3, 11, 2);
    TournRegister(0x17a, 3, 12, 2);
    TournRegister(0x17a, 4, 13, 2);
    TournRegister(0x17a, 5, 14, 2);
    EXPECT_EQ(MsCliTournGetRegistrationId(3), 11u);
    MsCliTextDeliver(GamePeerRecord(0x17b).U32(3).U32(12));  // by id: the second of 3
    EXPECT_EQ(MsCliTournGetRegistrationId(3), 11u);
    MsCliTextDeliver(GamePeerRecord(0x17b).U32(3).U32(0));  // id 0: the first of 3
    EXPECT_EQ(MsCliTournGetRegistrationId(3), 0u);
    MsCliTextDeliver(GamePeerRecord(0x17b).U32(9).U32(0));  // none: nothing
    TournRegister(0x17c, 4, 23, 1);
    EXPECT_EQ(MsCliTournGetRegistrationId(4), 23u);
    EXPECT_EQ(MsCliTournGetRegistrationId(5), 14u);
    EXPECT_EQ(Codes(t.TakePosts()), std::vector<uint32_t>(7, UI_MSG_TOURNAMENTS_CHANGED));

    // Removing a tournament takes one registration of it with it; an
    // update's begin empties the list.
    TournRecord(0x176, {.index = 4});
    MsCliTextDeliver(GamePeerRecord(0x177).U32(4));
    EXPECT_EQ(MsCliTournGetRegistrationId(4), 0u);
    TournBare(0x174);
    EXPECT_EQ(MsCliTournGetRegistrationId(5), 0u);
}

TEST_F(MsCliTourn, TheNoticeNamesTheNearestTournamentThatConcernsThePlayer) {
    t.fake.mapType = 4;
    const uint32_t now = t.fake.seconds;
    auto notice = [](uint32_t text, TextParams params) { return std::u16string(TextEncodeIdParams(text, params)); };
    const uint32_t record[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 5};
    const std::u16string format(ConstTournamentFormatStage(record));
    const std::u16string name(TextEncodeId(59000));
    const struct {
        uint32_t stage, state, hold, active, leader;
        uint32_t text, priority;
    } rows[] = {
        {1, 1, 0, 0, 0, 59884, 4},  {1, 4, 0, 0, 0, 59884, 4}, {2, 1, 1, 1, 1, 63053, 4}, {2, 6, 1, 0, 1, 59885, 4},
        {2, 12, 1, 1, 1, 59885, 6}, {2, 7, 0, 1, 1, 61782, 5}, {3, 8, 0, 0, 0, 59901, 4}, {1, 2, 0, 0, 0, 0, 0},
        {1, 3, 0, 0, 0, 0, 0},      {4, 1, 0, 0, 0, 0, 0},     {1, 5, 0, 0, 0, 0, 0},     {1, 13, 0, 0, 0, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "stage " << row.stage << " state " << row.state);
        MsCliContextReset();
        MsCliTextSetSeamForTest(&kMsCliTextFakeSeam);
        t.fake.mapType = 4;
        t.fake.matchHold = row.hold;
        t.fake.matchActive = row.active;
        t.fake.ownPartyFlag = row.leader;
        TournRecord(0x176, {.index = 3, .start = 600, .age = 100, .stage = row.stage});
        t.TakePosts();
        TournRegister(0x17a, 3, 11, row.state, u"Tolvaric");
        std::vector<MsCliTextPost> posts = t.TakePosts();
        ASSERT_EQ(posts.size(), row.text ? 2u : 1u);
        if (!row.text)
            continue;
        std::u16string text;
        if (row.stage == 1)
            text = notice(59884, {{10, name.c_str()}});
        else if (row.stage == 2)
            text = notice(row.text, {{1, 2}, {2, 5}, {10, name.c_str()}, {8, u"Tolvaric"}, {12, format.c_str()}});
        else
            text = notice(59901, {{10, name.c_str()}, {12, format.c_str()}, {1, 2}, {2, 5}});
        EXPECT_EQ(posts[1], (MsCliTextPost{UI_MSG_TOURNAMENT_NOTICE, text, u"", {row.priority, 3, 500}}));
    }

    // The nearest wins; kinds follow the map; a start that has passed
    // shows 0 seconds; when nothing concerns the player the notice goes.
    MsCliContextReset();
    MsCliTextSetSeamForTest(&kMsCliTextFakeSeam);
    t.fake.mapType = 4;
    TournRecord(0x176, {.index = 1, .kind = 1, .start = 900});
    TournRecord(0x176, {.index = 2, .kind = 0, .start = 10});  // kind 0: not in a map of type 4
    TournRecord(0x176, {.index = 3, .kind = 7, .start = 300});
    TournRegister(0x17a, 1, 5, 1);
    TournRegister(0x17a, 2, 6, 1);
    TournRegister(0x17a, 3, 7, 1);
    std::vector<MsCliTextPost> posts = t.TakePosts();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().words, std::vector<uint32_t>({4, 3, 300}));
    t.fake.seconds = now + 1000;
    MsCliTournNotify();
    EXPECT_EQ(t.TakePosts().back().words, std::vector<uint32_t>({4, 1, 0}));
    MsCliTextDeliver(GamePeerRecord(0x17b).U32(1).U32(0));
    MsCliTextDeliver(GamePeerRecord(0x17b).U32(3).U32(0));
    EXPECT_EQ(t.TakePosts().back(), (MsCliTextPost{UI_MSG_TOURNAMENT_NOTICE, u"", u"", {0, 0, 0}}));
    MsCliTournNotify();  // already gone: nothing again
    EXPECT_TRUE(t.TakePosts().empty());

    // In a map of type 15 kind 0 counts; elsewhere nothing is shown.
    t.fake.mapType = 15;
    MsCliTournNotify();
    EXPECT_EQ(t.TakePosts().back().words, std::vector<uint32_t>({4, 2, 0}));
    t.fake.mapType = 0;
    TournRegister(0x17a, 1, 5, 1);
    EXPECT_EQ(Codes(t.TakePosts()), std::vector<uint32_t>({UI_MSG_TOURNAMENTS_CHANGED}));
}

TEST_F(MsCliTourn, MatchesAreFiledAsAListOfTheTournament) {
    TournRecord(0x176, {.index = 3});
    const std::u16string longName(63, u'n');
    ASSERT_EQ(TournMatch(0x8001, longName, u"VDTAG", 0xFFFF), 1);
    ASSERT_EQ(TournMatch(2, u"Vendral", u"VD", 0xFFFE), 1);
    t.TakePosts();
    EXPECT_EQ(MsCliTournGetMatchCount(3, 2), 0u) << "pending matches are not filed yet";
    ASSERT_EQ(TournFile(3, 2, 0x41), 1);
    EXPECT_EQ(t.TakePosts(), std::vector<MsCliTextPost>({{UI_MSG_TOURNAMENT_MATCHES, u"", u"", {3, 2}}}));
    ASSERT_EQ(MsCliTournGetMatchCount(3, 2), 2u);
    EXPECT_EQ(MsCliTournGetMatchCount(3, 1), 0u);
    EXPECT_EQ(MsCliTournGetMatchCount(4, 2), 0u);
    const MsnTournMatch *m = MsCliTournGetMatch(3, 2, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->field1, 0x8001u);
    EXPECT_EQ(std::u16string(m->name), longName.substr(0, 31));
    EXPECT_EQ(std::u16string(m->tag), u"VDTA");
    EXPECT_EQ(m->field4, -1);
    EXPECT_EQ(std::vector<uint32_t>({m->fields5to8[0], m->fields5to8[3], m->field9, m->field10, m->fields11to14[0],
                                     m->field15, m->field16, m->fields17to19[2], m->position, m->field20}),
              std::vector<uint32_t>({5, 8, 9, 10, 11, 15, 16, 0x80000013u, 1, 20}));
    EXPECT_EQ(MsCliTournGetMatch(3, 2, 1)->position, 2u);
    EXPECT_EQ(MsCliTournGetMatch(3, 2, 1)->field4, 0xFFFE);
    EXPECT_EQ(MsCliTournGetMatch(3, 2, 2), nullptr);

    // Filing again replaces the list; filing for a tournament the building
    // table lacks drops the pending matches.
    TournMatch(9, u"Tolvaric", u"", 0);
    TournFile(3, 2, 0x42);
    EXPECT_EQ(MsCliTournGetMatchCount(3, 2), 1u);
    t.TakePosts();
    TournMatch(10, u"lost", u"", 0);
    TournFile(4, 0, 0);
    EXPECT_TRUE(t.TakePosts().empty());
    TournFile(3, 0, 0);
    EXPECT_EQ(MsCliTournGetMatchCount(3, 0), 0u);

    // 0x178 clears the match lists.
    MsCliTextDeliver(GamePeerRecord(0x178).U32(3));
    EXPECT_EQ(MsCliTournGetMatchCount(3, 2), 0u);
}

TEST_F(MsCliTourn, MatchListRequestsAreGatedPerList) {
    TournRecord(0x176, {.index = 3});
    t.fake.ms = 100000;
    TournFile(3, 1, 0x41);
    const struct {
        uint32_t at, tournament, list;
        const char *sent;  // "" for nothing
    } rows[] = {
        {100000 + 1000, 3, 1, ""},  // filed 1 s ago
        {100000 + 2000, 3, 1, "157 3 1 65"},
        {100000 + 3000, 3, 1, ""},           // asked 1 s ago
        {100000 + 3000, 3, 0, "157 3 0 0"},  // no such list: always, value 0
        {100000 + 3500, 3, 0, "157 3 0 0"},
        {100000 + 3000 + 60001, 3, 1, "157 3 1 0"},  // more than a minute: value 0
        {100000 + 3000 + 60001, 9, 1, "157 9 1 0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.at);
        t.fake.ms = row.at;
        MsCliTournRequestMatches(row.tournament, row.list);
        const std::vector<std::string> sent = t.TakeSent();
        EXPECT_EQ(sent, *row.sent ? std::vector<std::string>({row.sent}) : std::vector<std::string>());
    }
}

// The list number is the server's 16-bit value: lists are kept by their
// number, so a high one costs what a low one does; a filed empty list is a
// list, and one never filed or cleared is none.
TEST_F(MsCliTourn, ListsAreKeptByTheirNumberAndAnEmptyOneCounts) {
    TournRecord(0x176, {.index = 3});
    ASSERT_EQ(TournFile(3, 0xffff, 0), 1);
    TournMatch(4, u"Vendral", u"", 0);
    ASSERT_EQ(TournFile(3, 1, 0), 1);
    EXPECT_TRUE(MsCliTournHasMatchList(3, 0xffff));
    EXPECT_EQ(MsCliTournGetMatchCount(3, 0xffff), 0u);
    EXPECT_EQ(MsCliTournGetMatchCount(3, 1), 1u);
    for (uint32_t none : {0u, 2u, 0xfffeu})
        EXPECT_FALSE(MsCliTournHasMatchList(3, none)) << none;
    EXPECT_FALSE(MsCliTournHasMatchList(4, 1)) << "no such tournament";
    MsCliTextDeliver(GamePeerRecord(0x178).U32(3));
    EXPECT_FALSE(MsCliTournHasMatchList(3, 1));
    EXPECT_FALSE(MsCliTournHasMatchList(3, 0xffff));
}

// Matches wait for their list's filing; no more of them wait than a
// 16-bit opponent index can name.
TEST_F(MsCliTourn, MatchesWaitingForAFilingAreBounded) {
    TournRecord(0x176, {.index = 3});
    for (uint32_t i = 0; i < 0xffff + 3; ++i)
        ASSERT_EQ(TournMatch(i & 0xffff, u"Vendral", u"", 0), 1);
    ASSERT_EQ(TournFile(3, 1, 0), 1);
    EXPECT_EQ(MsCliTournGetMatchCount(3, 1), 0xffffu);
    EXPECT_EQ(MsCliTournGetMatch(3, 1, 0xfffe)->field1, 0xfffeu);
    // The filing emptied the waiting list: the next list starts afresh.
    TournMatch(7, u"Tolvaric", u"", 0);
    TournFile(3, 2, 0);
    EXPECT_EQ(MsCliTournGetMatchCount(3, 2), 1u);
}

}  // namespace
