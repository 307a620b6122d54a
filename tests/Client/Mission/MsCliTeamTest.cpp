// The mission team table and the score boxes: the queries as one table of
// cases, the timers on an injected millisecond tick, the server's messages
// that break what the tables keep, and a whole team match played by the
// loopback game server's script through its own mission table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "../Char/ChCliFakeWorld.h"
#include "../Party/PyCliScope.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Mission/MsCliMsg.h"
#include "GamePeerCodec.h"
#include "GamePeerTeamMatch.h"
#include "MsCliScope.h"
#include "TestSupport/TestSupport.h"

namespace {

struct TeamUi {
    uint32_t code;
    uint32_t index;
    std::vector<uint32_t> words;  // a set box: flags, limit, value, values 3 to 5
    std::u16string text1, text2;
    bool operator==(const TeamUi &) const = default;
};
std::vector<TeamUi> *g_teamUi = nullptr;

void TeamRecordUi(uint32_t code, uintptr_t data) {
    TeamUi msg{code, 0, {}, {}, {}};
    if (code == UI_MSG_SCORE_BOX_SET) {
        const auto *set = reinterpret_cast<const MsCliScoreSetMsg *>(data);
        const MsCliScoreShown &r = *set->record;
        msg.index = set->index;
        msg.words = {r.flags, r.limit, r.value, r.values[0], r.values[1], r.values[2]};
        msg.text1 = r.text1;
        msg.text2 = r.text2;
    } else if (code == UI_MSG_SCORE_REMOVED || code == UI_MSG_PROGRESS_ADDED || code == UI_MSG_PROGRESS_REMOVED ||
               code == UI_MSG_PROGRESS_CHANGED) {
        msg.index = *reinterpret_cast<const uint32_t *>(data);
    }
    g_teamUi->push_back(msg);
}

// The mission context in a team instance, with a tick the test moves and
// its UI messages recorded.
class TeamScope : public MsCliScope {
public:
    TeamScope() {
        TimeContextEnable();
        m_world = *context->world;
        m_world.postUi = TeamRecordUi;
        context->world = &m_world;
        g_teamUi = &ui;
        context->instanceType = 1;
    }
    ~TeamScope() {
        g_teamUi = nullptr;
        TimeContextDisable();
    }
    std::vector<TeamUi> Take() {
        std::vector<TeamUi> out;
        out.swap(ui);
        return out;
    }
    std::vector<TeamUi> ui;

private:
    MsCliWorld m_world;
};

std::u16string TeamName(uint32_t index) {
    return MsCliTeamEntryGetName(index);
}

// Three parties: 3 and 5 on side 0x101 (3 made first), 9 on side 0x202.
void TeamFill() {
    MsCliOnMsg1af(5, 0x101, 0x3 | 0x4, 2, 1, u"Wardens");
    MsCliOnMsg1af(3, 0x101, 0x1, 2, 0, u"Guard");
    MsCliOnMsg1af(9, 0x202, 0x0, 4, 2, u"A name longer than its twenty characters");
    MsCliOnMsg1ae(5, 11, uint32_t(-12), u"Mirel");
    MsCliOnMsg1b0(5, 1, 2, 3, 4, 5, 0x8001, 7, uint32_t(-9), 33, u"Order of the Tolvaric Flame", u"VDRLX");
}

TEST(MsCliTeam, EntriesAnswerTheQueries) {
    TeamScope scope;
    TeamFill();
    EXPECT_EQ(MsCliTeamGetCount(), 3u);
    const struct {
        const char *what;
        uint32_t got, want;
    } cases[] = {
        {"first made under the key", MsCliTeamFindEntry(0x101, 0), 5},
        {"second under the key", MsCliTeamFindEntry(0x101, 1), 3},
        {"past the key's entries", MsCliTeamFindEntry(0x101, 2), 0},
        {"the other side", MsCliTeamFindEntry(0x202, 0), 9},
        {"an unknown key", MsCliTeamFindEntry(0x303, 0), 0},
        {"a key", MsCliIsTeamKey(0x202), 1},
        {"not a key", MsCliIsTeamKey(0x303), 0},
        {"colour", MsCliTeamEntryGetGroup(3), 2},
        {"colour of no entry", MsCliTeamEntryGetGroup(4), 0},
        {"kind", MsCliTeamEntryGetKind(9), 2},
        {"kind of no entry", MsCliTeamEntryGetKind(70000), 7},
        {"value 1 of the player record before the guild's", uint32_t(MsCliTeamEntryGetValue1(5)), 11},
        {"value 2 is signed", uint32_t(MsCliTeamEntryGetValue2(5)), uint32_t(-12)},
        {"a player record that has not arrived", uint32_t(MsCliTeamEntryGetValue1(3)), 0},
        {"no record flagged", uint32_t(MsCliTeamEntryGetValue2(9)), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // Both record flags: the player's name wins; the guild's tag keeps four
    // characters; an entry name is cut to its room.
    EXPECT_EQ(TeamName(5), std::u16string(TextEncodeIdParams(8, {{7, u"Mirel"}})));
    EXPECT_EQ(TeamName(3), std::u16string(TextEncodeIdParams(2656, {{7, u"Guard"}}))) << "the record has not arrived";
    EXPECT_EQ(TeamName(9), std::u16string(TextEncodeIdParams(2656, {{7, u"A name longer than "}})));
    EXPECT_EQ(TeamName(1), std::u16string(TextEncodeId(3)));
    MsCliOnMsg1af(6, 0x303, 0x2, 1, 0, u"Banner");
    MsCliOnMsg1b0(6, 0, 0, 0, 0, 0, 0, 0, 40, 41, u"Tolvaric Flame", u"ABCDE");
    EXPECT_EQ(TeamName(6), std::u16string(TextEncodeIdParams(2654, {{7, u"Tolvaric Flame"}, {8, u"ABCD"}})));
    EXPECT_EQ(MsCliTeamEntryGetValue2(6), 41);
    EXPECT_EQ(MsCliTeamEntryGetExtra(6), nullptr) << "flag 0x4 not set";

    const uint32_t *extra = MsCliTeamEntryGetExtra(5);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(extra, extra + 7), (std::vector<uint32_t>{1, 2, 3, 4, 5, 0x8001, 7}));

    CArray<uint32_t> keys;
    MsCliTeamListKeys(&keys);
    EXPECT_EQ(std::vector<uint32_t>(keys.begin(), keys.end()), (std::vector<uint32_t>{0x101, 0x101, 0x303, 0x202}))
        << "in party id order";

    // A record message replaces the record's fields.
    MsCliOnMsg1ae(5, 1, 2, u"Edra");
    EXPECT_EQ(TeamName(5), std::u16string(TextEncodeIdParams(8, {{7, u"Edra"}})));

    // Outside a team instance the keys of server messages find nothing and
    // the match windows' queries are refused.
    scope.context->instanceType = 0;
    EXPECT_EQ(MsCliIsTeamKey(0x101), 0u);
    EXPECT_EQ(MsCliTeamFindEntry(0x101, 0), 0u);
    EXPECT_ASSERTS(MsCliTeamGetCount());
    EXPECT_ASSERTS(MsCliTeamEntryGetGroup(3));

    // The reset empties the table; the same party ids may come again.
    scope.context->instanceType = 1;
    MsCliContextReset();
    scope.context->instanceType = 1;
    EXPECT_EQ(MsCliTeamGetCount(), 0u);
    EXPECT_EQ(MsCliIsTeamKey(0x101), 0u);
    MsCliOnMsg1af(5, 0x404, 0, 3, 0, u"Again");
    EXPECT_EQ(MsCliTeamFindEntry(0x404, 0), 5u);
}

// Each hostile message is logged and dropped: the tables and what the
// queries answer stay as they were, and nothing is posted.
TEST(MsCliTeam, MessagesThatBreakTheTablesAreDropped) {
    TeamScope scope;
    TeamFill();
    MsCliOnMsg1a8(1, 0x2, 5000, u"Match", 0, u"", 0, 0, 0);
    scope.Take();
    const struct {
        const char *what;
        void (*send)();
        const char *logged;  // null: dropped without a line
    } cases[] = {
        {"an entry over a taken party id", [] { MsCliOnMsg1af(3, 0x999, 1, 1, 1, u"X"); }, "MsCliOnMsg1af"},
        {"a party id past the table's room", [] { MsCliOnMsg1af(0x10000, 0x999, 1, 1, 1, u"X"); }, "MsCliOnMsg1af"},
        {"a party id that wraps", [] { MsCliOnMsg1af(0xFFFFFFFF, 0x999, 1, 1, 1, u"X"); }, "MsCliOnMsg1af"},
        {"a player record for no entry", [] { MsCliOnMsg1ae(4, 1, 1, u"X"); }, "MsCliOnMsg1ae"},
        {"a player record past the table", [] { MsCliOnMsg1ae(0xFFFF, 1, 1, u"X"); }, "MsCliOnMsg1ae"},
        {"a player record the flags refuse", [] { MsCliOnMsg1ae(9, 1, 1, u"X"); }, "MsCliOnMsg1ae"},
        {"a guild record the flags refuse", [] { MsCliOnMsg1b0(3, 0, 0, 0, 0, 0, 0, 0, 1, 1, u"X", u"Y"); },
         "MsCliOnMsg1b0"},
        {"a score box past a byte", [] { MsCliOnMsg1a8(300, 0, 0, u"X", 1, u"", 0, 0, 0); }, "MsCliOnMsg1a8"},
        {"removing a missing box", [] { MsCliOnMsg1a9(7); }, nullptr},
        {"removing past the boxes", [] { MsCliOnMsg1a9(0xFFFFFFFF); }, nullptr},
        {"starting a missing timer", [] { MsCliOnMsg1aa(200, 0); }, nullptr},
        {"stopping a missing timer", [] { MsCliOnMsg1ab(0, 10); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.send();
        const std::string lines = log.Take();
        if (c.logged)
            EXPECT_NE(lines.find(std::string(c.logged) + ": "), std::string::npos) << lines;
        else
            EXPECT_EQ(lines, "");
        EXPECT_EQ(scope.Take(), std::vector<TeamUi>{});
        EXPECT_EQ(MsCliTeamGetCount(), 3u);
        EXPECT_EQ(MsCliTeamFindEntry(0x101, 1), 3u);
        EXPECT_EQ(MsCliIsTeamKey(0x999), 0u);
        EXPECT_EQ(TeamName(9), std::u16string(TextEncodeIdParams(2656, {{7, u"A name longer than "}})));
        EXPECT_EQ(MsCliTeamEntryGetValue1(3), 0);
        EXPECT_EQ(MsCliTeamEntryGetValue1(5), 11);
        EXPECT_EQ(MsCliScoreGetTimer(1), 5000u);
        EXPECT_LE(scope.context->scores.count, 2u);
    }
}

TEST(MsCliScore, TimersCountDownUpAndPause) {
    TeamScope scope;
    MsCliOnMsg1a8(0, 0x2, 10000, u"Match", 3, u"", 1, 2, 3);
    MsCliOnMsg1a8(1, 0x2 | 0x80, 0, u"Held", 0, u"", 0, 0, 0);
    MsCliOnMsg1a8(2, 0x0, 10000, u"Points", 4, u"", 0, 0, 0);
    EXPECT_EQ(scope.Take(), (std::vector<TeamUi>{
                                {UI_MSG_SCORE_BOX_SET, 0, {0x2, 10000, 3, 1, 2, 3}, u"Match", u""},
                                {UI_MSG_SCORE_BOX_SET, 1, {0x82, 0, 0, 0, 0, 0}, u"Held", u""},
                                {UI_MSG_SCORE_BOX_SET, 2, {0x0, 10000, 4, 0, 0, 0}, u"Points", u""},
                            }));
    // {advance, box 0, box 1, box 2}; 0x1ab stops box 0 at 5,000 ms after
    // the second row, 0x1aa resumes it after the fourth.
    const uint32_t rows[][4] = {
        {4000, 6000, 4000, 0}, {1500, 4500, 5500, 0}, {3000, 5000, 8500, 0},
        {7000, 5000, 15500, 0}, {2000, 3000, 17500, 0}, {9000, 0, 26500, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        TimeContextAdvance(rows[i][0]);
        EXPECT_EQ(MsCliScoreGetTimer(0), rows[i][1]);
        EXPECT_EQ(MsCliScoreGetTimer(1), rows[i][2]);
        EXPECT_EQ(MsCliScoreGetTimer(2), rows[i][3]) << "not a timer";
        if (i == 1) {
            MsCliOnMsg1ab(0, 5000);
            MsCliOnMsg1ab(0, 9999);  // already stopped: nothing
        }
        if (i == 3) {
            MsCliOnMsg1aa(0, 123);
            MsCliOnMsg1aa(0, 0);  // already running: nothing
        }
    }
    // A new 0x1a8 replaces the box and starts it again; removal posts once.
    MsCliOnMsg1a8(0, 0x2, 10000, u"Match", 3, u"", 1, 2, 3);
    EXPECT_EQ(MsCliScoreGetTimer(0), 10000u);
    MsCliOnMsg1a9(1);
    MsCliOnMsg1a9(1);
    EXPECT_EQ(MsCliScoreGetTimer(1), 0u);
    std::vector<TeamUi> ui = scope.Take();
    ASSERT_EQ(ui.size(), 2u);
    EXPECT_EQ(ui[1], (TeamUi{UI_MSG_SCORE_REMOVED, 1, {}, {}, {}}));
    MsCliContextReset();
    EXPECT_EQ(MsCliScoreGetTimer(0), 0u);
    EXPECT_EQ(scope.Take(), std::vector<TeamUi>{}) << "the reset posts nothing";
}

// The character client files a listed agent as a minion of every party the
// team table has under its side key, through the real mission table and
// party client, and takes it out again when the agent leaves.
TEST(MsCliTeam, ListedAgentsJoinThePartiesOfTheirSide) {
    MsCliModuleRegister();
    PropRegisterCreate(kPyCliPropSlot, PyCliContextCreate);
    PropRegisterDestroy(kPyCliPropSlot, PyCliContextDestroy);
    MsCliRecord rec;
    g_msCliRecord = &rec;
    PyFakeWorld party;
    g_pyFake = &party;
    {
        ChCliScope scope;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        PyCliGetContext()->world = &PyFakeTable();
        MsCliGetContext()->instanceType = 1;
        MsCliOnMsg1af(3, 40, 0, 1, 0, u"North");
        MsCliOnMsg1af(9, 40, 0, 1, 0, u"North reserve");
        MsCliOnMsg1af(4, 41, 0, 2, 0, u"South");
        auto minions = [](uint32_t partyId) {
            const PyCliParty *p = PyCliPartyFind(partyId);
            return p ? std::vector<uint32_t>(p->minions.begin(), p->minions.end()) : std::vector<uint32_t>{};
        };
        ChCliOnMsgab(77, 40, 1);
        EXPECT_EQ(minions(3), std::vector<uint32_t>{77});
        EXPECT_EQ(minions(9), std::vector<uint32_t>{77});
        EXPECT_EQ(minions(4), std::vector<uint32_t>{});
        ChCliOnMsg3e(77);
        EXPECT_EQ(minions(3), std::vector<uint32_t>{});
        EXPECT_EQ(minions(9), std::vector<uint32_t>{});
        // Outside a team instance no party is asked.
        MsCliGetContext()->instanceType = 0;
        ChCliOnMsgab(78, 40, 1);
        EXPECT_EQ(minions(3), std::vector<uint32_t>{});
    }
    g_pyFake = nullptr;
    g_msCliRecord = nullptr;
}

// The loopback server's team match, step by step on the tick: the client's
// answers follow the sides and the boxes the script carries.
TEST(MsCliTeamMatch, TheServersWholeMatchReachesTheQueries) {
    MsnMsgRegisterChannel();
    TeamScope scope;
    scope.context->instanceType = 2;  // between maps, until the entry
    const GamePeerTeamMatchPlan &plan = GamePeerTeamMatch();
    // Box 0's timer at match time t, by the plan's pause.
    auto matchTimer = [&plan](uint32_t t) {
        const uint32_t elapsed = t < plan.timerStopAt     ? t
                                 : t < plan.timerResumeAt ? plan.timerStoppedElapsed
                                                          : plan.timerStoppedElapsed + (t - plan.timerResumeAt);
        return kTeamMatchTimerLimit - elapsed;
    };
    uint32_t now = 0;
    uint32_t sets = 0, removed = 0, outcomes = 0;
    std::vector<uint32_t> bars;
    auto checkAt = [&](uint32_t t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(MsCliScoreGetTimer(0), matchTimer(t));
        EXPECT_EQ(MsCliScoreGetTimer(3), t >= 2000 && t < plan.endAt ? t - 2000 : 0) << "counts up";
        uint32_t ms = 0;
        if (t < plan.endAt) {
            EXPECT_EQ(MsCliGetCountdown(&ms), 1u);
            EXPECT_EQ(ms, kTeamMatchCountdownLimit - std::min(t, kTeamMatchCountdownLimit));
        } else {
            EXPECT_EQ(MsCliGetCountdown(&ms), 0u);
        }
    };
    size_t next = 0;
    for (uint32_t t = 0; t <= plan.endAt + 1000; t += 500) {
        TimeContextAdvance(t - now);
        now = t;
        for (; next < plan.steps.size() && plan.steps[next].at <= t; ++next)
            ASSERT_EQ(GamePeerDeliver(plan.steps[next].wire), 1) << "step " << next;
        for (const TeamUi &m : scope.Take()) {
            sets += m.code == UI_MSG_SCORE_BOX_SET;
            removed += m.code == UI_MSG_SCORE_REMOVED ? 1 + m.index * 100 : 0;
            outcomes += m.code == UI_MSG_MISSION_OUTCOME;
            if (m.code == UI_MSG_PROGRESS_ADDED)
                bars.push_back(m.index);
        }
        checkAt(t);
        if (t == 5000) {
            EXPECT_EQ(sets, 5u);  // boxes 0 to 3, then box 1's first point
        }
    }
    EXPECT_EQ(next, plan.steps.size());
    EXPECT_EQ(sets, 6u);
    EXPECT_EQ(removed, 301u) << "box 3, once";
    EXPECT_EQ(outcomes, 1u);
    EXPECT_EQ(bars, (std::vector<uint32_t>{0, 1}));
    MsCliProgressInfo bar;
    ASSERT_EQ(MsCliProgressGet(0, &bar), 1u);
    EXPECT_EQ(bar.value, 2);
    EXPECT_EQ(MsCliProgressGet(1, &bar), 0u) << "removed at the end";

    // The sides as the plan gives them.
    ASSERT_EQ(MsCliGetInstanceType(), 1u);
    EXPECT_EQ(MsCliTeamGetCount(), plan.sides.size());
    std::vector<uint32_t> seenOnKey;
    for (const GamePeerTeamSide &s : plan.sides) {
        SCOPED_TRACE(s.partyId);
        EXPECT_EQ(MsCliTeamEntryGetGroup(s.partyId), s.group);
        EXPECT_EQ(MsCliTeamEntryGetKind(s.partyId), s.kind);
        EXPECT_EQ(MsCliTeamEntryGetValue1(s.partyId), s.value1);
        EXPECT_EQ(MsCliTeamEntryGetValue2(s.partyId), s.value2);
        std::u16string want;
        if (s.flags & 0x1)
            want = TextEncodeIdParams(8, {{7, s.recordName.c_str()}});
        else if (s.flags & 0x2)
            want = TextEncodeIdParams(2654, {{7, s.recordName.c_str()}, {8, s.tag.substr(0, 4).c_str()}});
        else
            want = TextEncodeIdParams(2656, {{7, s.name.c_str()}});
        EXPECT_EQ(TeamName(s.partyId), want);
        const uint32_t *extra = MsCliTeamEntryGetExtra(s.partyId);
        if (s.flags & 0x4) {
            ASSERT_NE(extra, nullptr);
            EXPECT_EQ(std::vector<uint32_t>(extra, extra + 7), std::vector<uint32_t>(s.guildValues, s.guildValues + 7));
        } else {
            EXPECT_EQ(extra, nullptr);
        }
        uint32_t n = 0;
        while (MsCliTeamFindEntry(s.key, n) && MsCliTeamFindEntry(s.key, n) != s.partyId)
            ++n;
        EXPECT_EQ(MsCliTeamFindEntry(s.key, n), s.partyId) << "filed under its side";
        seenOnKey.push_back(n);
    }
    EXPECT_EQ(seenOnKey, (std::vector<uint32_t>{0, 1, 0})) << "a side's parties in the order they came";

    // Leaving the game clears the sides and the boxes.
    MsCliContextReset();
    EXPECT_EQ(MsCliIsTeamKey(plan.sides[0].key), 0u);
    EXPECT_EQ(MsCliScoreGetTimer(1), 0u);
}

}  // namespace
