// Attributes and professions through their message handlers: local raises
// and lowers against the server's updates and retires, the attribute list
// following the professions and chapters, the profession table, and server
// messages that break the rules. Expected costs come from the rank steps
// 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20 (rank 0..12).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "TestSupport/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Agent 5: primary profession 1 (attributes 17 primary-only, 18, 19, 20,
// 21), secondary 2 (22, 23 primary-only, 24, 25), both of chapter 0.
// Profession 7 (29, 30, 31, 35 primary-only) is of chapter 2.
constexpr uint32_t kAgent = 5;

Lines g_events;    // UI messages and sends, as text, in order
// Bit n of a mask stands for chapter n. The index is the flag that came with the agent's
// professions, so a test can give the two masks different values and see which one is read.
uint32_t g_masks[2] = {~0u, ~0u};
// One entry for each mask query, so a test can check which mask was read and also that none was.
std::vector<uint32_t> g_maskVariants;

// Each value is written with a comma after it, and the last comma then becomes the closing
// bracket: "points" with 5 and 26 grows to "points(5,26," and ends as "points(5,26)". The values
// are 64-bit so that unsigned ids and the -1 of a rank that cannot rise both print as they are.
std::string Text(const char *name, std::initializer_list<int64_t> values) {
    std::string s = std::string(name) + "(";
    for (int64_t v : values)
        s += std::to_string(v) + ",";
    s.back() = ')';
    return s;
}

// Stands in for the UI's message sink. Most payloads here are plain 32-bit words, but the
// attribute change carries a pointer to an entry. That entry is turned into text at once, so the
// line keeps the values at the moment of the post even if the entry changes later.
void RecordAttribUi(uint32_t code, uintptr_t data) {
    const auto *w = reinterpret_cast<const uint32_t *>(data);
    switch (code) {
    case UI_MSG_ATTRIBUTE_CHANGED: {
        const auto *m = reinterpret_cast<const ChCliAttribChangedMsg *>(data);
        const AttribEntry &e = *m->entry;
        g_events.push_back(Text("changed", {m->agentId, e.attributeId, e.rank, e.effectiveRank, e.rankValue,
                                            e.nextRankValue}));
        break;
    }
    case UI_MSG_ATTRIBUTE_POINTS_CHANGED:
        g_events.push_back(Text("points", {w[0], w[1]}));
        break;
    case UI_MSG_ATTRIBUTE_SECOND_POINTS_CHANGED:
        g_events.push_back(Text("second", {w[0], w[1]}));
        break;
    case UI_MSG_ATTRIBUTE_REMOVED:
        g_events.push_back(Text("removed", {w[0], w[1]}));
        break;
    case UI_MSG_PROFESSIONS_CHANGED:
        g_events.push_back(Text("professions", {w[0], w[1], w[2]}));
        break;
    case UI_MSG_PROFESSION_BITS_CHANGED:
        g_events.push_back(Text("bits", {w[0], w[1]}));
        break;
    default:
        // A code no test expects still leaves a line, so a stray message makes the event
        // comparison fail instead of passing unnoticed.
        g_events.push_back(Text("ui", {code}));
    }
}

// The lambdas capture nothing, which lets them convert to plain function pointers; this is why the
// recorded state lives in globals.
const ChCliAttribIo kTestIo = {
    .chapterMask =
        [](uint32_t variant) {
            g_maskVariants.push_back(variant);
            // The array has two masks, so the variant must be 0 or 1.
            return g_masks[variant];
        },
    .sendChange =
        [](uint32_t code, AgentId agent, uint32_t id, uint32_t attribute) {
            // Code 15 is what a raise sends; any other code is written as send14, the form the
            // lowers expect.
            g_events.push_back(Text(code == 15 ? "send15" : "send14", {agent, id, attribute}));
        },
    .sendSet =
        [](AgentId agent, uint32_t n, const uint32_t *ids, const uint32_t *ranks) {
            // Ids and ranks are parallel arrays of n elements, written as pairs: 17 and 18 with
            // ranks 9 and 3 for agent 5 give "send16(5,17:9,18:3)".
            std::string s = "send16(" + std::to_string(agent);
            for (uint32_t i = 0; i < n; ++i)
                s += "," + std::to_string(ids[i]) + ":" + std::to_string(ranks[i]);
            g_events.push_back(s + ")");
        },
};

// A character client context whose UI messages and sends are recorded.
class AttribScope : public ChCliScope {
public:
    // Starts from the fake world's table and replaces only the UI post, so other calls keep their
    // fake behaviour. The recording globals outlive a test, so they are reset here; otherwise
    // events or masks of an earlier test would leak into the next.
    AttribScope() {
        m_world = ChFakeTable();
        m_world.postUi = RecordAttribUi;
        context->world = &m_world;
        context->attribIo = &kTestIo;
        g_events.clear();
        g_maskVariants.clear();
        g_masks[0] = g_masks[1] = ~0u;
    }
    // Takes the events recorded so far.
    static Lines Take() {
        // The swap empties the global list while handing it out, so each call returns just what
        // happened since the one before.
        Lines out;
        out.swap(g_events);
        return out;
    }

private:
    ChCliWorld m_world;
};

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The ids of the agent's attribute list, through the enumeration.
std::vector<uint32_t> AttributeList(uint32_t agent) {
    // The cursor starts at 0 and belongs to the enumeration, which moves it on until it returns
    // null.
    std::vector<uint32_t> ids;
    uint32_t cursor = 0;
    while (const AttribEntry *e = ChCliAttribNext(agent, &cursor))
        ids.push_back(e->attributeId);
    return ids;
}

// Prints rank, effective rank, the step of the current rank and the step of the next one. The
// pointer is used unchecked, so the agent needs an attribute record; the attribute itself need not
// be in the list, as the checks on unlisted attributes below rely on.
std::string EntryText(uint32_t attribute) {
    const AttribEntry &e = *ChCliAttribGetEntry(kAgent, attribute);
    return Text("entry", {e.attributeId, e.rank, e.effectiveRank, e.rankValue, e.nextRankValue});
}

// Agent 5 with professions 1/2, 30 free points, attribute 17 at rank 3 and
// the rest of its professions' attributes at rank 0.
void SetUpAgent(uint32_t freePoints = 30) {
    // The order matters: the professions are stored first, then 0x38 creates the attribute record
    // with its free and second points, and only then can 0x3b load ranks, since a load without a
    // record is dropped. The load builds the list from the professions already known. The events
    // of all this are thrown away so that tests start with an empty record.
    ChCliOnMsgb8(kAgent, 1, 2, 0);
    ChCliOnMsg38(kAgent, freePoints, 7);
    const uint32_t ids[] = {17}, ranks[] = {3}, effective[] = {3};
    ChCliOnMsg3b(kAgent, 1, ids, ranks, effective);
    AttribScope::Take();
}

TEST(ChCliAttrib, ChangesFollowTheServerScript) {
    AttribScope scope;
    SetUpAgent();
    // The steps share one agent and run in order, each starting from the state the last one left,
    // so moving or removing one changes the expected values of those after it. The actions are
    // plain function pointers and can use only constants and globals.
    struct Step {
        const char *name;
        void (*action)();
        Lines events;
        const char *entry17;  // attribute 17 afterwards
        uint32_t freePoints;
    } steps[] = {
        {"raise 17 from 3 costs 4", [] { ChCliAttribRaise(kAgent, 17); },
         {"points(5,26)", "changed(5,17,4,4,4,5)", "send15(5,0,17)"}, "entry(17,4,4,4,5)", 26},
        {"lower 18 at rank 0 does nothing", [] { ChCliAttribLower(kAgent, 18); }, {}, "entry(17,4,4,4,5)", 26},
        {"server update under the pending raise keeps it visible",
         [] { ChCliOnMsg3c(kAgent, 17, 3, 5); }, {"changed(5,17,4,6,4,5)"}, "entry(17,4,6,4,5)", 26},
        {"0x39 posts the value as sent, holds it with the raise applied", [] { ChCliOnMsg39(kAgent, 8); },
         {"points(5,8)"}, "entry(17,4,6,4,5)", 4},
        {"raise of 17 beyond the points does nothing", [] { ChCliAttribRaise(kAgent, 17); }, {}, "entry(17,4,6,4,5)",
         4},
        {"retire of the only change restores the server values", [] { ChCliOnMsg37(kAgent, 0); },
         {"points(5,8)"}, "entry(17,3,5,3,4)", 8},
        {"the retired id is the next one used", [] { ChCliAttribLower(kAgent, 17); },
         {"points(5,11)", "changed(5,17,2,4,2,3)", "send14(5,0,17)"}, "entry(17,2,4,2,3)", 11},
        {"a second change takes a new id", [] { ChCliAttribRaise(kAgent, 18); },
         {"points(5,10)", "changed(5,18,1,1,1,2)", "send15(5,1,18)"}, "entry(17,2,4,2,3)", 10},
        {"0x39 re-applies every pending change in order", [] { ChCliOnMsg39(kAgent, 0); }, {"points(5,0)"},
         "entry(17,2,4,2,3)", 2},
        {"a full load takes every change back", [] {
             const uint32_t ids[] = {18}, ranks[] = {2}, effective[] = {2};
             ChCliOnMsg3b(kAgent, 1, ids, ranks, effective);
         },
         // Taking back the lower leaves no points to give back (0, not -1).
         {"points(5,0)", "points(5,1)", "changed(5,18,2,2,2,3)", "changed(5,17,0,0,0,1)", "changed(5,19,0,0,0,1)",
          "changed(5,20,0,0,0,1)", "changed(5,21,0,0,0,1)", "changed(5,22,0,0,0,1)", "changed(5,24,0,0,0,1)",
          "changed(5,25,0,0,0,1)"},
         "entry(17,0,0,0,1)", 1},
    };
    // Points can be followed by hand: 30 - 4 = 26 for the raise to rank 4. The server's 8 is held
    // as 8 - 4 = 4, and the retire gives back 4 to make 8. Lowering 17 from 3 returns 3 (11),
    // raising 18 to 1 costs 1 (10). A server value of 0 becomes 0 + 3 - 1 = 2. The load then
    // undoes the lower, 2 - 3 held at 0, and the raise, 0 + 1 = 1.
    for (const Step &s : steps) {
        s.action();
        Lines events = AttribScope::Take();
        // A load's additions follow the profession's own order.
        if (events.size() > 3)
            std::sort(events.begin() + 3, events.end());
        EXPECT_EQ(events, s.events) << s.name;
        EXPECT_EQ(EntryText(17), s.entry17) << s.name;
        EXPECT_EQ(ChCliAttribGetFreePoints(kAgent), s.freePoints) << s.name;
    }
    // Both ids came back with the load, the last given back first.
    EXPECT_EQ(ChCliAttribGetPendingCount(kAgent), 0u) << "the load took every change back";
    ChCliAttribLower(kAgent, 18);
    // The send comes after the points and change messages, so it is the last event. Its id is 1,
    // showing that freed ids are reused from the end.
    EXPECT_EQ(AttribScope::Take().back(), "send14(5,1,18)");
    EXPECT_EQ(ChCliAttribGetPendingCount(kAgent), 1u) << "the lower waits for its retire";
    ChCliOnMsg37(kAgent, 1);
    EXPECT_EQ(ChCliAttribGetPendingCount(kAgent), 0u);
    EXPECT_EQ(ChCliAttribGetPendingCount(kAgent + 1), 0u) << "an agent without a record";
}

TEST(ChCliAttrib, RaiseNeedsARankThatCanRise) {
    AttribScope scope;
    SetUpAgent();
    // 23 is the secondary profession's primary-only attribute, 26 belongs to
    // no profession: neither is in the list nor can rise.
    EXPECT_EQ(AttributeList(kAgent), (std::vector<uint32_t>{17, 18, 19, 20, 21, 22, 24, 25}));
    // A next step of 0 marks an attribute that is not in the list and unranked; the raise is
    // refused without an event or a charge.
    for (uint32_t a : {23u, 26u}) {
        ChCliAttribRaise(kAgent, a);
        EXPECT_EQ(ChCliAttribGetEntry(kAgent, a)->nextRankValue, 0) << a;
    }
    ChCliOnMsg3c(kAgent, 23, 2, 2);  // the server may still rank it
    // Being ranked by the server does not make an attribute raisable: the rank shows, but the next
    // step is -1.
    EXPECT_EQ(EntryText(23), "entry(23,2,2,2,-1)");
    ChCliAttribRaise(kAgent, 23);
    ChCliOnMsg3c(kAgent, 17, 12, 12);
    // Rank 12 is the top, with step 20 and nothing above it, so the next step is -1 here as well.
    EXPECT_EQ(EntryText(17), "entry(17,12,12,20,-1)");
    ChCliAttribRaise(kAgent, 17);
    // Still the starting 30, so none of the refused raises was charged.
    EXPECT_EQ(ChCliAttribGetFreePoints(kAgent), 30u);
    // The temporary vectors live until the end of the full expression, so their data pointers hold
    // for the whole call. The set produces one send and no points or change event.
    ChCliAttribSendSet(kAgent, 2, std::vector<uint32_t>{17, 18}.data(), std::vector<uint32_t>{9, 3}.data());
    EXPECT_EQ(AttribScope::Take(), (Lines{"changed(5,23,2,2,2,-1)", "changed(5,17,12,12,20,-1)", "send16(5,17:9,18:3)"}));
    EXPECT_EQ(ChCliAttribGetSecondPoints(kAgent), 7u);
}

TEST(ChCliAttrib, ProfessionChangeRefreshesTheList) {
    AttribScope scope;
    SetUpAgent();
    // Rank 1 is what lets 19 survive the profession change below, while its unranked neighbours
    // go.
    ChCliOnMsg3c(kAgent, 19, 1, 1);
    AttribScope::Take();
    // Primary 2, secondary 7: 17 and 19 keep their ranks, the other rank-0
    // attributes of profession 1 go, 7's primary-only 35 stays out.
    ChCliOnMsgb8(kAgent, 2, 7, 0);
    const Lines events = AttribScope::Take();
    // The profession message goes out ahead of the list changes. Those are compared sorted,
    // because their order is not part of what is checked. Attributes 22, 24 and 25 belong to
    // profession 2 both before and after, so they cause no event.
    EXPECT_EQ(events.front(), "professions(5,2,7)");
    EXPECT_EQ(Sorted(Lines(events.begin() + 1, events.end())),
              Sorted({"removed(5,21)", "removed(5,20)", "removed(5,18)", "changed(5,23,0,0,0,1)",
                      "changed(5,29,0,0,0,1)", "changed(5,30,0,0,0,1)", "changed(5,31,0,0,0,1)"}));
    EXPECT_EQ(AttributeList(kAgent), (std::vector<uint32_t>{17, 19, 22, 23, 24, 25, 29, 30, 31}));
    // 17 and 19 stay ranked but can no longer rise; 23 now can.
    EXPECT_EQ(EntryText(17), "entry(17,3,3,3,-1)");
    EXPECT_EQ(ChCliAttribGetEntry(kAgent, 19)->nextRankValue, -1);
    EXPECT_EQ(ChCliAttribGetEntry(kAgent, 23)->nextRankValue, 1);
}

// Ownership is tested one bit per chapter: 0x5 holds chapters 0 and 2, 0x1 only chapter 0, and 0x4
// only chapter 2. Profession 1 is of chapter 0 and 7 of chapter 2, so 0x4 leaves just 29, 30 and
// 31. Attribute 35 stays out throughout, as 7 is the secondary here.
TEST(ChCliAttrib, ControlledCharacterOnlyGetsOwnedChapters) {
    AttribScope scope;
    scope.SpawnOwn();  // agent 10
    const uint32_t own = 10;
    // Creates the record that the profession refreshes and loads below work on.
    ChCliOnMsg38(own, 0, 0);
    struct Case {
        const char *name;
        uint32_t flag;
        uint32_t masks[2];
        std::vector<uint32_t> list;
    } cases[] = {
        {"chapter 2 owned", 0, {0x5, 0x1}, {17, 18, 19, 20, 21, 29, 30, 31}},
        {"chapter 2 not owned", 0, {0x1, 0x5}, {17, 18, 19, 20, 21}},
        {"flag set reads the second mask", 1, {0x1, 0x5}, {17, 18, 19, 20, 21, 29, 30, 31}},
        {"primary's chapter not owned", 1, {0x5, 0x4}, {29, 30, 31}},
    };
    for (const Case &c : cases) {
        g_masks[0] = c.masks[0], g_masks[1] = c.masks[1];
        ChCliOnMsgb8(own, 1, 7, c.flag);
        // The profession message may query the mask too; clearing here leaves only the load's
        // query, which must be exactly one and use the stored flag.
        g_maskVariants.clear();
        // An empty load has no ranks to set but still rebuilds the list from the professions and
        // owned chapters.
        ChCliOnMsg3b(own, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(AttributeList(own), c.list) << c.name;
        EXPECT_EQ(g_maskVariants, std::vector<uint32_t>{c.flag}) << c.name;
    }
    // Any other agent counts every chapter as owned.
    ChCliOnMsgb8(kAgent, 1, 7, 0);
    ChCliOnMsg38(kAgent, 0, 0);
    g_maskVariants.clear();
    ChCliOnMsg3b(kAgent, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(AttributeList(kAgent), (std::vector<uint32_t>{17, 18, 19, 20, 21, 29, 30, 31}));
    EXPECT_TRUE(g_maskVariants.empty());
}

TEST(ChCliAttrib, AgentWithoutProfessionsKeepsOnlyRankedAttributes) {
    AttribScope scope;
    ChCliOnMsg38(kAgent, 4, 0);
    // Attribute 18 comes with rank 0 and has no profession to keep it listed, while 26 stays
    // because it is ranked, although no profession has it.
    const uint32_t ids[] = {17, 18, 26}, ranks[] = {2, 0, 1}, effective[] = {2, 0, 1};
    ChCliOnMsg3b(kAgent, 3, ids, ranks, effective);
    EXPECT_EQ(AttributeList(kAgent), (std::vector<uint32_t>{17, 26}));
    EXPECT_EQ(EntryText(17), "entry(17,2,2,2,-1)");
    // A server profession past the table counts as none too.
    ChCliOnMsgb8(kAgent, 200, 11, 0);
    EXPECT_EQ(AttributeList(kAgent), (std::vector<uint32_t>{17, 26}));
}

TEST(ChCliAttrib, BrokenServerMessagesAreLoggedAndDropped) {
    AttribScope scope;
    SetUpAgent();
    // Two raises to rank 1 cost 1 each, so 30 points become the 28 checked after every case. They
    // stay pending, which gives the retire cases something to be out of order with.
    ChCliAttribRaise(kAgent, 18);  // change 0
    ChCliAttribRaise(kAgent, 19);  // change 1
    AttribScope::Take();
    const std::vector<uint32_t> list = AttributeList(kAgent);
    struct Case {
        const char *name;
        void (*action)();
        const char *line;
    } cases[] = {
        {"retire out of order", [] { ChCliOnMsg37(kAgent, 1); }, "ChCliOnMsg37: agent 5 retires change 1"},
        {"retire of an unknown id", [] { ChCliOnMsg37(kAgent, 9); }, "ChCliOnMsg37"},
        {"retire without a record", [] { ChCliOnMsg37(6, 0); }, "ChCliOnMsg37: agent 6 has no attribute record"},
        {"second record", [] { ChCliOnMsg38(kAgent, 99, 99); }, "ChCliOnMsg38: agent 5 already has"},
        {"points without a record", [] { ChCliOnMsg39(6, 1); }, "ChCliOnMsg39: agent 6"},
        {"second points without a record", [] { ChCliOnMsg3a(6, 1); }, "ChCliOnMsg3a: agent 6"},
        {"load without a record", [] { ChCliOnMsg3b(6, 0, nullptr, nullptr, nullptr); }, "ChCliOnMsg3b: agent 6"},
        {"one without a record", [] { ChCliOnMsg3c(6, 17, 1, 1); }, "ChCliOnMsg3c: agent 6"},
        {"attribute 60", [] { ChCliOnMsg3c(kAgent, 60, 1, 1); }, "ChCliOnMsg3c: agent 5 attribute 60 rank 1"},
        {"rank 13", [] { ChCliOnMsg3c(kAgent, 17, 13, 13); }, "ChCliOnMsg3c: agent 5 attribute 17 rank 13"},
        {"refresh without a record", [] { ChCliOnMsgb8(6, 1, 2, 0); }, "ChCliAttribOnProfessions: agent 6"},
    };
    // The cases run on the same agent without a reset, so a message that changed anything would
    // also upset the cases after it. Agent 6 never gets a record, which the count of 1 confirms.
    for (const Case &c : cases) {
        LogCapture log;
        c.action();
        EXPECT_NE(log.Take().find(c.line), std::string::npos) << c.name;
        Lines events = AttribScope::Take();
        // Professions are kept apart from attribute records, so agent 6 is still stored and
        // announced there; only the attribute refresh is dropped and logged.
        if (!events.empty() && events[0] == "professions(6,1,2)")
            events.erase(events.begin());
        EXPECT_TRUE(events.empty()) << c.name;
        EXPECT_EQ(AttributeList(kAgent), list) << c.name;
        EXPECT_EQ(ChCliAttribGetFreePoints(kAgent), 28u) << c.name;
        EXPECT_EQ(EntryText(17), "entry(17,3,3,3,4)") << c.name;
        EXPECT_EQ(scope.context->attributes.count, 1u) << c.name;
    }
    // The retires still settle in order.
    ChCliOnMsg37(kAgent, 0);
    ChCliOnMsg37(kAgent, 1);
    EXPECT_EQ(ChCliAttribGetFreePoints(kAgent), 30u);
}

TEST(ChCliAttrib, LoadDropsOnlyTheBrokenEntries) {
    AttribScope scope;
    SetUpAgent();
    LogCapture log;
    // Attribute 60 and rank 13 go; a repeated id is one list entry, the
    // last values holding.
    const uint32_t ids[] = {60, 17, 19, 19}, ranks[] = {1, 13, 4, 5}, effective[] = {1, 13, 6, 7};
    ChCliOnMsg3b(kAgent, 4, ids, ranks, effective);
    const std::string lines = log.Take();
    // Both entries go; the second one's line is held back by the rate limit
    // of lines about outside data (one a position every ten seconds).
    EXPECT_NE(lines.find("attribute 60 rank 1 out of range"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("attribute 17 rank 13 out of range"), std::string::npos) << lines;
    EXPECT_EQ(AttributeList(kAgent), (std::vector<uint32_t>{17, 18, 19, 20, 21, 22, 24, 25}));
    EXPECT_EQ(EntryText(19), "entry(19,5,7,5,6)");
    // The load replaces earlier ranks, so with its own entry dropped 17 falls from 3 to 0 instead
    // of keeping the old rank.
    EXPECT_EQ(EntryText(17), "entry(17,0,0,0,1)");
}

TEST(ChCliAttrib, ServerRankUnderAPendingRaiseStaysInRange) {
    AttribScope scope;
    // Needs more than the usual 30 points to leave clear room: the raise from 11 to 12 alone costs
    // 20.
    SetUpAgent(100);
    ChCliOnMsg3c(kAgent, 17, 11, 11);
    ChCliAttribRaise(kAgent, 17);  // 11 -> 12, change 0
    ChCliOnMsg3c(kAgent, 17, 12, 14);  // the server already counted it
    // The pending raise on top of the server's 12 would give 13, past the last rank, so the rank
    // is held at 12 and the effective rank stays at the 14 sent.
    EXPECT_EQ(EntryText(17), "entry(17,12,14,20,-1)");
    ChCliOnMsg37(kAgent, 0);  // the clamped change takes nothing back
    EXPECT_EQ(EntryText(17), "entry(17,12,14,20,-1)");
    // The 20 points charged for the raise are back, although the rank did not move.
    EXPECT_EQ(ChCliAttribGetFreePoints(kAgent), 100u);
}

TEST(ChCliAttrib, RemovalAndReleaseFreeTheRecords) {
    AttribScope scope;
    // Added out of order on purpose: the records must come out sorted by agent id.
    for (uint32_t agent : {9u, 3u, 6u})
        ChCliOnMsg38(agent, agent, 0);
    ChCliOnMsg3c(3, 17, 1, 1);
    ChCliAttribLower(3, 17);  // a pending change and its list stay owned
    ChCliAttribRemoveAgent(6);
    // Agent 7 has no record, so this must leave the others as they are.
    ChCliAttribRemoveAgent(7);
    // Asserts rather than expects, since the next lines index the array.
    ASSERT_EQ(scope.context->attributes.count, 2u);
    EXPECT_EQ(scope.context->attributes[0].agentId, 3u);
    EXPECT_EQ(scope.context->attributes[1].agentId, 9u);
    EXPECT_EQ(ChCliAttribHasRecord(6), 0u);
    EXPECT_EQ(ChCliAttribGetFreePoints(9), 9u);
    // Agent 3 still has its pending lower at this point, so the release covers a record that owns
    // more than plain fields.
    ChCliAttribReleaseAll(scope.context);
    EXPECT_EQ(scope.context->attributes.count, 0u);
}

TEST(ChCliProfession, TableStaysSortedAndAnswersQueries) {
    AttribScope scope;
    // An agent without a profession record reads as 11, the value for no profession. Asking
    // whether it has 11 still answers 0, so none never counts as a match.
    EXPECT_EQ(ChCliProfessionGetPrimary(4), 11u);
    EXPECT_EQ(ChCliProfessionGetSecondary(4), 11u);
    EXPECT_EQ(ChCliProfessionGetBits(4), 0u);
    EXPECT_EQ(ChCliProfessionGetFlag(4), 0u);
    EXPECT_EQ(ChCliProfessionHas(4, 11), 0u);
    {
        LogCapture log;
        ChCliOnMsgb7(4, 3);
        EXPECT_NE(log.Take().find("OnProfessionSecondaryBits (agent 4, secondaryBits 3): Agent not found in sort array"),
                  std::string::npos);
    }
    // The failed update did not create a record on the side.
    EXPECT_EQ(ChCliProfessionGetBits(4), 0u);
    // Inserted unsorted, so that the sorted order at the end comes from the table.
    for (uint32_t agent : {8u, 2u, 6u, 4u})
        ChCliProfessionSet(agent, agent, agent + 1, 0);
    ChCliOnMsgb7(4, 0x30);
    ChCliOnMsgb8(4, 3, 9, 0x80);  // the flag byte is 0 or 1
    EXPECT_EQ(AttribScope::Take(), (Lines{"professions(8,8,9)", "professions(2,2,3)", "professions(6,6,7)",
                                          "professions(4,4,5)", "bits(4,48)", "professions(4,3,9)"}));
    EXPECT_EQ(ChCliProfessionGetPrimary(4), 3u);
    EXPECT_EQ(ChCliProfessionGetSecondary(4), 9u);
    EXPECT_EQ(ChCliAgentGetPrimaryProfession(4), 3u);
    // The bits arrive in their own message and survive the later profession change.
    EXPECT_EQ(ChCliProfessionGetBits(4), 0x30u);
    EXPECT_EQ(ChCliProfessionGetFlag(4), 1u);
    EXPECT_EQ(ChCliProfessionHas(4, 9), 1u);
    // The old primary 4 is gone, and bit 4 being set in 0x30 does not count as having the
    // profession.
    EXPECT_EQ(ChCliProfessionHas(4, 4), 0u);
    ChCliProfessionRemove(4);
    // No record exists for agent 5; the removal must leave 2, 6 and 8 in place.
    ChCliProfessionRemove(5);
    std::vector<uint32_t> order;
    for (const ChCliProfessionRecord &r : scope.context->professions)
        order.push_back(r.agentId);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 6, 8}));
    EXPECT_EQ(ChCliProfessionGetPrimary(4), 11u);
    // The lookup still finds its record after the removal closed the gap.
    EXPECT_EQ(ChCliProfessionGetPrimary(6), 6u);
}

TEST(ChCliProfession, ControlledAgentFollowsTheOwnCharacter) {
    AttribScope scope;
    // 0 means that no character is controlled yet.
    EXPECT_EQ(ChCliGetControlledAgentId(), 0u);
    scope.SpawnOwn();
    EXPECT_EQ(ChCliGetControlledAgentId(), 10u);
}

}  // namespace
