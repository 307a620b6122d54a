// Agent records and statistics: which avatar reaction each statistic makes,
// the staged effect words, the display flag that silences records and
// avatars, the minion table, the available agents, forgetting an agent, and
// the messages a hostile server cannot make do anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ChCliFakeWorld.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliMsg.h"
#include "TestSupport/TestSupport.h"

namespace {

// Statistics and recorded avatar calls carry floats as 32-bit words, so expected values are
// compared bit for bit: 1.0f is 0x3F800000, and no tolerance applies.
uint32_t RecBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Every avatar call since the scope began as "op a b c d e f".
std::vector<std::string> RecAvCalls() {
    uint32_t count = 0;
    const AvCallForTest *calls = AvCallsForTest(&count);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; ++i) {
        std::string line = calls[i].op;
        for (uint32_t a : calls[i].args)
            line += " " + std::to_string(a);
        out.push_back(line);
    }
    return out;
}
// Builds the expected line in the form RecAvCalls gives. The arguments are padded to six with
// zeros, so {5, 9} becomes "op 5 9 0 0 0 0", and a stray nonzero argument further along also fails
// the comparison.
std::string Av(const char *op, std::vector<uint32_t> args = {}) {
    std::string line = op;
    args.resize(6, 0);
    for (uint32_t a : args)
        line += " " + std::to_string(a);
    return line;
}

// One posted interface message. Name is filled only for minion names and stays empty otherwise;
// the comparison covers all three members.
struct RecUi {
    uint32_t code;
    std::vector<uint32_t> words;
    std::u16string name;
    bool operator==(const RecUi &) const = default;
};
// The hooks below are plain function pointers and cannot capture the scope, so they reach its
// lists through globals. That allows one RecScope at a time.
std::vector<RecUi> *g_recUi = nullptr;

// Team entries: key 40 files two entries, every other key none.
struct RecTeam {
    uint32_t instanceType = 1;
    std::vector<std::string> calls;
};
RecTeam *g_recTeam = nullptr;
const uint32_t g_recEntries[2] = {3, 9};  // the party ids filed under key 40

// Agent positions by id (others at the origin).
AgentPosition g_recPositions[16];

// Adds recorders for interface messages and team calls to the character scope, along with settable
// agent positions. A test makes one first, sends messages through the handlers and then compares
// the lists.
class RecScope : public ChCliScope {
public:
    RecScope() {
        g_recUi = &ui;
        g_recTeam = &team;
        // The position table outlives the scopes, so it is cleared here to keep one test's
        // positions out of the next.
        for (AgentPosition &p : g_recPositions)
            p = AgentPosition{0, 0, 0, 0};
        // Works on a copy of the world, so that only the two functions set below differ and the
        // other fakes of the base scope stay in place.
        m_world = *context->world;
        m_world.postUi = [](uint32_t code, uintptr_t data) {
            const auto *words = reinterpret_cast<const uint32_t *>(data);
            // This message is a struct with a pointer to the name. The name is copied into a
            // string at once, so the record does not depend on how long the sender keeps it.
            if (code == UI_MSG_MINION_NAME) {
                const auto *m = reinterpret_cast<const ChCliMinionNameMsg *>(data);
                g_recUi->push_back({code, {m->agentId}, m->name});
            } else {
                // Statistic 48 carries two words, and the other messages are recorded by their
                // first word alone. A message whose later words matter needs its own case here.
                g_recUi->push_back({code, {words, words + (code == UI_MSG_AGENT_STAT_48 ? 2 : 1)}, {}});
            }
        };
        m_world.getPosition = [](AgentPosition *out, AgentId id) {
            *out = id < 16 ? g_recPositions[id] : AgentPosition{0, 0, 0, 0};
        };
        context->world = &m_world;
        // One static table serves all scopes, because its functions look up the current team
        // through the global. An entry of 0 stands for none: key 40 gives 3, 9 and then 0.
        static const ChCliTeamIo io = {
            .instanceType = [] { return g_recTeam->instanceType; },
            .findEntry = [](uint32_t key, uint32_t n) -> uint32_t { return key == 40 && n < 2 ? g_recEntries[n] : 0; },
            .addAgent =
                [](uint32_t partyId, AgentId id) {
                    g_recTeam->calls.push_back("add " + std::to_string(partyId) + " " + std::to_string(id));
                },
            .removeAgent =
                [](uint32_t partyId, AgentId id) {
                    g_recTeam->calls.push_back("remove " + std::to_string(partyId) + " " + std::to_string(id));
                },
        };
        ChCliSetTeamIo(&io);
    }
    ~RecScope() {
        // The team functions go first, as they use g_recTeam without a check and must not be
        // reachable once it is null.
        ChCliSetTeamIo(nullptr);
        g_recUi = nullptr;
        g_recTeam = nullptr;
    }

    // Sends an integer statistic through its message handler, so the tests take the same path as a
    // message from the server.
    void Stat(uint32_t code, AgentId agent, AgentId second, uint32_t value) {
        ChCliOnMsga0(code, agent, second, value);
    }
    void FloatStat(uint32_t code, AgentId agent, AgentId second, float value) {
        ChCliOnMsga3(code, agent, second, RecBits(value));
    }
    // Gives null for an agent without a record, which the tests use to show that a message created
    // nothing.
    const ChCliAgentRecord *Record(AgentId agent) const { return ChCliAgentRecFind(context, agent); }

    std::vector<RecUi> ui;
    RecTeam team;

private:
    ChCliWorld m_world{};
};

// ---------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------
TEST(ChCliAgentRec, EachStatisticMakesItsAvatarReaction) {
    const uint32_t scale = RecBits(0.4f), one = RecBits(1.0f);
    // Neighbouring codes differ in small ways. 6 and 7 differ in the last argument, 1 or 0; 20
    // passes on the second agent, 7, where 21 puts the agent itself, 5; 32 makes two calls in a
    // fixed order. An empty list means no avatar reaction, as for 45 and for the unlisted code 99.
    struct Case {
        uint32_t code, second, value;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 0, 9, {Av("AvCharRefreshLook", {5})}},
        {1, 0, 0, {Av("AvCharQueueAction", {5, 0})}},
        {3, 0, 0, {Av("AvCharQueueAction", {5, 2})}},
        {4, 7, 0, {Av("AvCharQueueAction", {5, 3, 7, 0})}},
        {6, 0, 9, {Av("AvCharSetAura", {5, 9, 1})}},
        {7, 0, 9, {Av("AvCharSetAura", {5, 9, 0})}},
        {9, 0, 0, {Av("AvCharQueueEffect", {5, 1})}},
        {11, 0, 4, {Av("AvCharAttachNpcEffect", {5, 4})}},
        {12, 0, 0, {Av("AvCharDetachNpcEffects", {5})}},
        {13, 0, 0, {Av("AvCharQueueAction", {5, 15})}},
        {14, 4, 8, {Av("AvCharRefreshLook", {5})}},
        {15, 0, 8, {Av("AvCharRefreshLook", {5})}},
        {19, 0, 0, {Av("AvCharMarkNextAction", {5})}},
        {20, 7, 3, {Av("AvCharQueueEffect", {5, 9, 7, 3})}},
        {21, 7, 3, {Av("AvCharQueueEffect", {5, 9, 5, 3})}},
        {28, 0, 3, {Av("AvCharQueueAction", {5, 5, 3, 0, 0x10})}},
        {29, 0, 2, {Av("AvCharSetGlow", {5, 2})}},
        {30, 0, 2, {Av("AvCharSetLookWord", {5, 2})}},
        {31, 0, 2, {Av("AvCharSetLookShort", {5, 2})}},
        {32, 0, 0, {Av("AvCharSetBarRate", {5, 1, 0}), Av("AvCharSetBarValue", {5, 1, one})}},
        {35, 0, 0, {Av("AvCharSetScale", {5, scale})}},
        {36, 0, 20, {Av("AvCharSetLevelNow", {5, 20})}},
        {37, 0, 20, {Av("AvCharSetLevel", {5, 20})}},
        {38, 7, 3, {Av("AvCharQueueEffect", {5, 7, 7, 3})}},
        {39, 0, 3, {Av("AvCharQueueAction", {5, 13, 3})}},
        {41, 0, 300, {Av("AvCharSetBarLimit", {5, 0, 300})}},
        {42, 0, 300, {Av("AvCharSetBarLimit", {5, 1, 300})}},
        {45, 0, 1, {}},
        {46, 0, 0, {Av("AvCharQueueAction", {5, 17})}},
        {47, 0, 0, {Av("AvCharQueueAction", {5, 18})}},
        {49, 0, 0, {Av("AvCharQueueAction", {5, 19})}},
        {50, 7, 3, {Av("AvCharQueueAction", {5, 21, 7, 3})}},
        {54, 0, 3, {Av("AvCharQueueEffect", {5, 13, 0, 3})}},
        {58, 0, 0, {Av("AvCharQueueAction", {5, 22})}},
        {59, 0, 0, {Av("AvCharQueueAction", {5, 23})}},
        {60, 7, 3, {Av("AvCharQueueAction", {5, 12, 7, 3})}},
        {65, 0, 3, {Av("AvCharStat65", {5, 3})}},
        {66, 0, 3, {Av("AvCharStat66", {5, 3})}},
        {99, 0, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "statistic " << c.code);
        // A new scope for each case starts the call log afresh and keeps stored statistics from
        // reaching the next case.
        RecScope s;
        s.Stat(c.code, 5, c.second, c.value);
        EXPECT_EQ(RecAvCalls(), c.calls);
        EXPECT_TRUE(s.ui.empty());
    }
}

TEST(ChCliAgentRec, StatisticsKeepTheAgentsRecord) {
    RecScope s;
    s.Stat(0, 5, 0, 11);
    // For statistics 14 and 15 the second argument is not an agent but a slot in the record, here
    // 4 and 0.
    s.Stat(14, 5, 4, 12);
    s.Stat(15, 5, 0, 13);
    s.Stat(36, 5, 0, 14);
    ASSERT_NE(s.Record(5), nullptr);
    EXPECT_EQ(s.Record(5)->recordValue, 11u);
    EXPECT_EQ(s.Record(5)->stat14[4], 12u);
    EXPECT_EQ(s.Record(5)->stat15[0], 13u);
    EXPECT_EQ(s.Record(5)->levelValue, 14u);
    // Statistic 37 writes the same field as 36; the two differ in the avatar call they make.
    s.Stat(37, 5, 0, 15);
    EXPECT_EQ(s.Record(5)->levelValue, 15u);
    // Statistic 48 is announced, not shown.
    s.Stat(48, 5, 0, 6);
    EXPECT_EQ(s.ui, (std::vector<RecUi>{{UI_MSG_AGENT_STAT_48, {5, 6}, {}}}));
}

TEST(ChCliAgentRec, StagedWordsChooseTheActionOfStatistic22) {
    // Codes 23 to 27 store a word each, and 22 picks the action from them. Without 25 it is action
    // 5, with the words of 24 and 23 at the end. With 25 it is action 6 with that word, but a word
    // from 26 makes it 7 and one from 27 makes it 8. When both are there, as in the fourth case,
    // 26 wins.
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> staged;  // code, value
        std::string action;
    } cases[] = {
        {{}, Av("AvCharQueueAction", {5, 5, 9, 0, 0})},
        {{{23, 4}}, Av("AvCharQueueAction", {5, 5, 9, 0, 4})},
        {{{23, 4}, {24, 6}}, Av("AvCharQueueAction", {5, 5, 9, 6, 4})},
        {{{25, 1}, {26, 2}, {27, 3}}, Av("AvCharQueueAction", {5, 7, 9, 2})},
        {{{25, 1}, {27, 3}}, Av("AvCharQueueAction", {5, 8, 9, 3})},
        {{{25, 1}, {23, 4}}, Av("AvCharQueueAction", {5, 6, 9, 1})},
    };
    for (const Case &c : cases) {
        RecScope s;
        for (auto [code, value] : c.staged)
            s.Stat(code, 5, 0, value);
        EXPECT_TRUE(RecAvCalls().empty()) << "staging shows nothing";
        s.Stat(22, 5, 0, 9);
        // The words are used up: a second 22 finds them all 0.
        s.Stat(22, 5, 0, 9);
        EXPECT_EQ(RecAvCalls(), (std::vector<std::string>{c.action, Av("AvCharQueueAction", {5, 5, 9, 0, 0})}));
    }
}

TEST(ChCliAgentRec, DisplayFlagBit1LeavesRecordsAndAvatarsAlone) {
    RecScope s;
    // The value 2 is bit 1 alone. It has to be set before the statistics, since it acts on
    // messages as they arrive.
    ChCliOnMsg5b(2);
    s.Stat(0, 5, 0, 11);
    s.Stat(23, 5, 0, 4);
    s.Stat(10, 5, 0, 77);
    s.Stat(41, 5, 0, 300);
    s.Stat(48, 5, 0, 1);
    EXPECT_EQ(s.Record(5), nullptr) << "no agent record made";
    EXPECT_TRUE(RecAvCalls().empty());
    EXPECT_TRUE(s.ui.empty());
    // Statistic 23 did not stage its word either, so no leftover can change a later 22 once the
    // flag is cleared.
    EXPECT_EQ(s.context->effectStaging[0], 0u);
    EXPECT_EQ(s.context->vitals[5].pools[0].max, 300.0f) << "the vitals still change";
    EXPECT_EQ(s.context->stat10Value, 77u) << "statistic 10 is still stored";
    // Cleared again, the stored value reaches the next float statistic.
    ChCliOnMsg5b(0);
    s.FloatStat(55, 5, 7, 2.5f);
    EXPECT_EQ(RecAvCalls(), (std::vector<std::string>{Av("AvCharShowHit", {5, 7, 1, RecBits(2.5f), 77, 0})}));
}

TEST(ChCliAgentRec, FloatStatisticsConsumeTheStat10Value) {
    RecScope s;
    // The value of statistic 10 goes to the next hit or change and is then 0: 33 reaches the first
    // 55 and the second gets 0, then 34 reaches 17 and 18 gets 0. The value is already 0 when 52
    // arrives, so its 0 says nothing about whether 52 would take one.
    s.Stat(10, 5, 0, 33);
    s.FloatStat(55, 5, 7, 2.0f);
    s.FloatStat(55, 5, 7, 2.0f);
    s.Stat(10, 5, 0, 34);
    s.FloatStat(17, 5, 7, 1.0f);
    s.FloatStat(18, 5, 7, 1.0f);
    s.FloatStat(52, 5, 7, 3.0f);
    s.FloatStat(61, 5, 0, 0.5f);
    s.FloatStat(63, 5, 0, 1.5f);
    EXPECT_EQ(RecAvCalls(), (std::vector<std::string>{
                                Av("AvCharShowHit", {5, 7, 1, RecBits(2.0f), 33, 0}),
                                Av("AvCharShowHit", {5, 7, 1, RecBits(2.0f), 0, 0}),
                                Av("AvCharShowChange", {5, 7, RecBits(1.0f), 34, 1}),
                                Av("AvCharShowChange", {5, 7, RecBits(1.0f), 0, 2}),
                                Av("AvCharShowHit", {5, 7, 0, RecBits(3.0f), 0, 0}),
                                Av("AvCharQueueAction", {5, 24, RecBits(0.5f)}),
                                Av("AvCharSetScale", {5, RecBits(1.5f)}),
                            }));
}

TEST(ChCliAgentRec, BarsAndFlagsReachTheAvatar) {
    RecScope s;
    // The two fractions arrive as floats and are expected as bit patterns, while the two flag
    // words pass through unchanged.
    ChCliOnMsg9e(5, 0.5f, 0.25f);
    ChCliOnMsgf1(5, 0x10);
    ChCliOnMsgf2(5, 3);
    EXPECT_EQ(RecAvCalls(), (std::vector<std::string>{
                                Av("AvCharSetBars", {5, 0, RecBits(0.5f), RecBits(0.25f)}),
                                Av("AvCharSetVitalsFlags", {5, 0x10}),
                                Av("AvCharSetVitalsFlags2", {5, 3}),
                            }));
}

TEST(ChCliAgentRec, AttackStatisticsTurnTheCharacterToTheOther) {
    RecScope s;
    ASSERT_NE(s.Spawn(5, kCharKeyNpc + 1), nullptr);
    g_recPositions[5] = AgentPosition{1, 1, 0, 0};
    g_recPositions[7] = AgentPosition{1, 3, 0, 0};
    // Drops the calls made by spawning, so that the count below covers the statistic alone.
    s.fake.calls.clear();
    s.Stat(4, 5, 7, 0);
    const std::vector<ChFakeCall> turns = s.fake.Calls("turnTo");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].agent, 5u);
    // The other agent lies at (1, 3) and this one at (1, 1), a difference of (0, 2), so the angle
    // is atan2(2, 0), or about 1.5708. Agent 7 is not spawned; the position table alone supplies
    // its place.
    EXPECT_NEAR(turns[0].a, std::atan2(2.0f, 0.0f), 1e-6);
    EXPECT_FLOAT_EQ(turns[0].b, 2.0943952f);
    // Standing on one point, or the other agent gone: no turn.
    s.fake.calls.clear();
    // With equal positions the difference is (0, 0), which has no direction. Id 2000 lies outside
    // the 16 positions of the table, so the hook answers with zeros for it.
    g_recPositions[7] = g_recPositions[5];
    s.Stat(60, 5, 7, 0);
    s.Stat(50, 5, 2000, 0);
    EXPECT_TRUE(s.fake.Calls("turnTo").empty());
}

// ---------------------------------------------------------------------------
// Names, minions, available agents, forgetting
// ---------------------------------------------------------------------------
TEST(ChCliAgentRec, MinionNamesAreAnnouncedOnlyWhenTheyChange) {
    RecScope s;
    ChCliOnMsg9c(6, u"Tolvaric");  // not a minion: stored, nothing posted
    EXPECT_TRUE(s.ui.empty());
    EXPECT_EQ(std::u16string(s.Record(6)->name), u"Tolvaric");
    // Makes agent 5 a minion, which is what turns the later name messages into announcements.
    // Doing this after the names would leave them unposted.
    ChCliOnMsgab(5, 40, 1);
    ChCliOnMsg9c(5, u"Vendral");
    ChCliOnMsg9c(5, u"Vendral");
    ChCliOnMsg9c(5, u"");
    ChCliOnMsg9c(5, u"");  // an empty name never counts as the same
    EXPECT_EQ(s.ui, (std::vector<RecUi>{{UI_MSG_MINION_NAME, {5}, u"Vendral"},
                                        {UI_MSG_MINION_NAME, {5}, u""},
                                        {UI_MSG_MINION_NAME, {5}, u""}}));
    ASSERT_NE(s.Record(5)->name, nullptr) << "an empty name is kept as its terminator";
    EXPECT_EQ(s.Record(5)->name[0], u'\0');
    ChCliOnMsg9b(5, 0xABCD);
    // A model message writes to the same record, and the check after it makes sure the name
    // survives.
    EXPECT_EQ(s.Record(5)->modelWord, 0xABCDu);
    EXPECT_EQ(s.Record(5)->name[0], u'\0');
}

TEST(ChCliAgentRec, AMinionJoinsItsTeamsOnceAndLeavesWhenForgotten) {
    RecScope s;
    ChCliOnMsgab(5, 40, 1);
    ChCliOnMsgab(5, 41, 2);  // already a minion: unchanged, no team calls
    // Sent after agent 5 although its id is lower, to test the sorting. Key 41 has no team
    // entries, so it adds no team calls either.
    ChCliOnMsgab(3, 41, 2);
    ASSERT_NE(ChCliMinionFind(s.context, 5), nullptr);
    EXPECT_EQ(ChCliMinionFind(s.context, 5)->teamKey, 40u);
    EXPECT_EQ(ChCliMinionFind(s.context, 5)->value, 1u);
    EXPECT_EQ(s.context->minions[0].agentId, 3u) << "sorted by agent";
    EXPECT_EQ(s.team.calls, (std::vector<std::string>{"add 3 5", "add 9 5"}));
    s.team.calls.clear();
    // The message carries only the agent id, so the teams to leave are found through the key kept
    // in the minion table. That is still 40, as the second message did not change it.
    ChCliOnMsg3e(5);
    EXPECT_EQ(s.team.calls, (std::vector<std::string>{"remove 3 5", "remove 9 5"}));
    EXPECT_EQ(ChCliMinionFind(s.context, 5), nullptr);
    // Outside instance type 1 the teams are not asked.
    s.team.instanceType = 2;
    s.team.calls.clear();
    ChCliOnMsgab(6, 40, 1);
    ChCliOnMsg3e(6);
    EXPECT_TRUE(s.team.calls.empty());
}

TEST(ChCliAgentRec, AvailableAgentsAreAnnouncedOnceAndForgottenWithTheAgent) {
    RecScope s;
    // Agent 9 is sent twice and counted once, so the count is 2 with agent 4. The list is kept in
    // order of id, which puts 4 first although it came last.
    ChCliOnMsg71(9);
    ChCliOnMsg71(9);
    ChCliOnMsg71(4);
    EXPECT_EQ(s.context->availableAgents.count, 2u);
    EXPECT_EQ(s.context->availableAgents[0], 4u);
    ChCliOnMsg9c(9, u"Vendral");
    s.Stat(0, 9, 0, 5);
    // Statistic 0 has just refreshed the avatar's look; clearing the log leaves only what
    // forgetting the agent does.
    AvClearCallsForTest();
    ChCliOnMsg3e(9);
    EXPECT_EQ(s.ui, (std::vector<RecUi>{{UI_MSG_AVAILABLE_ADDED, {9}, {}},
                                        {UI_MSG_AVAILABLE_ADDED, {4}, {}},
                                        {UI_MSG_AVAILABLE_REMOVED, {9}, {}}}));
    EXPECT_FALSE(ChCliAvailableHas(s.context, 9));
    // The record itself is still found after the agent is forgotten; its name and value are what
    // is cleared.
    EXPECT_EQ(s.Record(9)->name, nullptr);
    EXPECT_EQ(s.Record(9)->recordValue, 0u);
    EXPECT_EQ(RecAvCalls(), (std::vector<std::string>{Av("AvCharDataReset", {9})}));
}

TEST(ChCliAgentRec, ForgettingAnUnknownAgentOnlyResetsItsAvatarRecord) {
    RecScope s;
    ChCliOnMsg3e(12345);
    EXPECT_EQ(RecAvCalls(), (std::vector<std::string>{Av("AvCharDataReset", {12345})}));
    EXPECT_TRUE(s.ui.empty());
    // The table stays empty: forgetting looks the agent up without making a record, even for an id
    // as high as 12345.
    EXPECT_EQ(s.context->agents.count, 0u);
}

// ---------------------------------------------------------------------------
// Messages a hostile server sends: dropped whole, logged once
// ---------------------------------------------------------------------------
TEST(ChCliAgentRec, MalformedMessagesAreDroppedWhole) {
    const uint32_t far = kChCliMaxTableIndex;
    // The far id is handed to send as an argument, because a plain function pointer cannot capture
    // it.
    struct Case {
        const char *what;
        void (*send)(uint32_t far);
        const char *handler;
    } cases[] = {
        {"statistic 14 slot 5", [](uint32_t) { ChCliOnMsga0(14, 5, 5, 1); }, "ChCliOnMsga0"},
        {"statistic 15 slot 2^32-1", [](uint32_t) { ChCliOnMsga0(15, 5, 0xFFFFFFFFu, 1); }, "ChCliOnMsga0"},
        {"statistic of a far agent", [](uint32_t f) { ChCliOnMsga0(0, f, 0, 1); }, "ChCliOnMsga0"},
        {"float statistic of a far agent", [](uint32_t f) { ChCliOnMsga3(63, f, 0, RecBits(1.0f)); },
         "ChCliOnMsga3"},
        {"model of a far agent", [](uint32_t f) { ChCliOnMsg9b(f, 1); }, "ChCliOnMsg9b"},
        {"name of a far agent", [](uint32_t f) { ChCliOnMsg9c(f, u"Vendral"); }, "ChCliOnMsg9c"},
        {"name of agent 2^32-1", [](uint32_t) { ChCliOnMsg9c(0xFFFFFFFFu, u"Vendral"); }, "ChCliOnMsg9c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecScope s;
        // Starts after the scope is built, so lines logged during setup would not enter the count.
        LogCapture log;
        c.send(far);
        const std::string lines = log.Take();
        // One newline means one logged line, so a handler that reports a bad message twice fails
        // as well as one that stays silent.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_NE(lines.find(c.handler), std::string::npos) << lines;
        // Both tables must still be empty. In the slot cases agent 5 is a valid id, so this also
        // shows that the slot is checked before a record is made. For id 2^32-1 the next number
        // wraps to 0, so a size computed as id + 1 would come out as 0.
        EXPECT_EQ(s.context->agents.count, 0u);
        EXPECT_EQ(s.context->vitals.count, 0u);
        EXPECT_TRUE(RecAvCalls().empty());
        EXPECT_TRUE(s.ui.empty());
    }
}

}  // namespace
