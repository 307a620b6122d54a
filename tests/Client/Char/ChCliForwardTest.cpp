// Forwarded character messages: each code reaches its module operation with
// its fields unchanged and in order, and the handlers that do more (file
// requests, the skill-bar bit test, the deck reset, the score staging, the
// removal of an agent) do exactly that.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ChCliTableScope.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliEquip.h"

namespace {

using FwdCalls = std::vector<std::string>;

// Builds the text the expectations compare: the name, then the arguments in decimal, joined by
// commas without spaces. FwdCall("queueFile", {700}) gives "queueFile(700)", and an empty list
// gives the name with "()".
std::string FwdCall(const std::string &op, std::initializer_list<uint32_t> args) {
    std::string out = op + "(";
    bool first = true;
    for (uint32_t a : args) {
        out += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return out + ")";
}

// What the handlers reach outside the character client, in order: the
// seam's operations and the UI messages (payload words decoded by code).
FwdCalls *g_fwdSeen = nullptr;

// Turns one UI message into a line of the list g_fwdSeen points to, so a scope must be alive when
// it runs. What data holds depends on the code: a pointer to words or to a record, a bare value,
// or nothing. w is formed up front but may be read only where the payload is a pointer to words.
void FwdRecordUi(uint32_t code, uintptr_t data) {
    const auto *w = reinterpret_cast<const uint32_t *>(data);
    char hex[16];
    // The longest text is "ui", eight hex digits and the terminator, 11 bytes, so 16 hold it.
    std::snprintf(hex, sizeof hex, "ui%x", code);
    switch (code) {
    case UI_MSG_SKILL_BIT: g_fwdSeen->push_back(FwdCall(hex, {w[0], w[1], w[2]})); break;
    case UI_MSG_SKILLBAR_CHANGED: case UI_MSG_SCORE_UPDATE: g_fwdSeen->push_back(FwdCall(hex, {w[0]})); break;
    case UI_MSG_SKILL_PENDING_CHANGED: g_fwdSeen->push_back(FwdCall(hex, {w[0], w[1], w[2], w[3]})); break;
    // Here data is the value itself; reading it through w would take that number for an address.
    case UI_MSG_DECK_RESET: g_fwdSeen->push_back(FwdCall(hex, {uint32_t(data)})); break;
    case UI_MSG_HERO_DEACTIVATED:
        g_fwdSeen->push_back(FwdCall(hex, {reinterpret_cast<const ActiveHero *>(data)->agentId}));
        break;
    // These posts must carry no payload. Their text has no parentheses, unlike what FwdCall gives
    // for an empty list.
    case UI_MSG_SKILL_CAPTURE: case UI_MSG_SCORE_SET:
        EXPECT_EQ(data, 0u);
        g_fwdSeen->push_back(hex);
        break;
    default: break;  // the modules' own notices are their tests' business
    }
}

class FwdScope : public ChTableScope {
public:
    // Copies the world the base scope installed and replaces just postUi, so the other operations
    // stay the base's. g_fwdSeen is set first because the UI recorder and the lambdas below write
    // through it.
    FwdScope() {
        g_fwdSeen = &seen;
        m_world = *context->world;
        m_world.postUi = FwdRecordUi;
        context->world = &m_world;
        // The first three operations are recorded with their arguments. The others give fixed
        // answers and leave no trace, so an expected list can't tell whether a handler called
        // them.
        m_cmd = {
            .queueFile = [](uint32_t id) { g_fwdSeen->push_back(FwdCall("queueFile", {id})); },
            .prefSetEnum = [](uint32_t i, uint32_t v) { g_fwdSeen->push_back(FwdCall("prefSetEnum", {i, v})); },
            .prefSetFlag = [](uint32_t i, uint32_t v) { g_fwdSeen->push_back(FwdCall("prefSetFlag", {i, v})); },
            .instanceType = [] { return 1u; },
            .mapRect = [](MapRect *r) { *r = {0, 0, 1, 1}; },
            .pathIsNear = [](const AgentPosition &) { return 1u; },
            .resyncAll = [] {},
            .itemQuantity = [](uint32_t) { return 0u; },
        };
        context->cmdWorld = &m_cmd;
    }
    ~FwdScope() { g_fwdSeen = nullptr; }

    // Avatar target calls, then the seam and UI messages: each in its own
    // order.
    FwdCalls Take() {
        // Returns what was recorded since the last call and empties both records. Avatar calls
        // come first, whatever their real order against the seam was, and those other than
        // AvSetTarget are dropped. They are copied out before AvClearCallsForTest clears them.
        FwdCalls out;
        uint32_t n = 0;
        const AvCallForTest *av = AvCallsForTest(&n);
        for (uint32_t i = 0; i < n; ++i)
            if (std::string(av[i].op) == "AvSetTarget")
                out.push_back(FwdCall("AvSetTarget", {av[i].args[0]}));
        out.insert(out.end(), seen.begin(), seen.end());
        seen.clear();
        AvClearCallsForTest();
        return out;
    }

    FwdCalls seen;

private:
    ChCliWorld m_world{};
    ChCliCmdWorld m_cmd{};
};

// Has to be the agent that Control() puts under control: the two 0xe5 rows differ in nothing but
// this id and kFwdOther.
constexpr uint32_t kFwdOwn = 10;
constexpr uint32_t kFwdOther = 20;

struct FwdRow {
    const char *name;
    std::function<void()> deliver;
    FwdCalls expected;
};

TEST(ChCliForward, EachCodeReachesItsOperationWithItsFieldsInOrder) {
    // An expected list is compared whole, so an extra, missing or reordered call fails the row. In
    // the 0x6a row the second 700 queues nothing, while 5 is queued after it; in the 0xe0 row the
    // second field, 6, is posted before the first, 3.
    const std::vector<FwdRow> rows = {
        {"0xd6", [] { ChCliOnMsgd6(); }, {"ui10000053"}},
        {"0xe0", [] { ChCliOnMsge0(3, 6); },
         {"prefSetEnum(34,6)", "prefSetEnum(35,20)", "prefSetFlag(73,1)", "prefSetFlag(74,1)", "prefSetFlag(75,1)",
          "prefSetFlag(76,1)", "prefSetFlag(77,1)", "ui10000061(6)", "ui1000005e(3)"}},
        {"0x6a twice, then another", [] { ChCliOnMsg6a(700), ChCliOnMsg6a(700), ChCliOnMsg6a(5); },
         {"queueFile(700)", "queueFile(5)"}},
        // The own uses were counted when sent; another agent's are pending.
        {"0xe5 for the controlled agent", [] { ChCliOnMsge5(kFwdOwn, 100, 0); }, {}},
        {"0xe5 for another agent", [] { ChCliOnMsge5(kFwdOther, 100, 0); }, {"ui1000005b(20,100,0,1)"}},
        {"0xf9 for an agent without entries", [] { ChCliOnMsgf9(77); }, {}},
    };
    for (const FwdRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A new scope for each row, so requested files or bars from one row can't change the next.
        FwdScope scope;
        scope.Control();
        const uint32_t skill = 100, copy = 0;
        // Both agents get a bar holding skill 100, copy 0, which is the skill the 0xe5 rows name.
        ChCliOnMsgdb(kFwdOwn, 1, &skill, 1, &copy, 1);
        ChCliOnMsgdb(kFwdOther, 1, &skill, 1, &copy, 1);
        // Throws away what the setup itself recorded, so the comparison below sees the row's calls
        // alone.
        scope.Take();
        row.deliver();
        EXPECT_EQ(scope.Take(), row.expected);
    }
}

TEST(ChCliForward, HeroDisableMarksThePoolHero) {
    FwdScope scope;
    // The hero is put straight into the pool, without the message that adds one, as the flag is
    // all that is looked at here.
    ChCliSortedFindOrInsert(&scope.context->heroPool, 5);
    ChCliOnMsg76(5);
    EXPECT_EQ(ChCliHeroTestFlag(5), 1u);
    ChCliOnMsg76(6);  // not in the pool: logged, nothing changes
    EXPECT_EQ(ChCliHeroGetPoolCount(), 1u);
}

TEST(ChCliForward, FileRequestsAreASortedSetOfIds) {
    FwdScope scope;
    // 0 and 0xFFFFFFFF are ordinary ids here. The set ends up sorted, but the files are queued in
    // the order they first arrived: 9, 3, 4294967295, 0.
    for (uint32_t id : {9u, 3u, 0xFFFFFFFFu, 3u, 0u, 9u})
        ChCliOnMsg6a(id);
    const CArray<uint32_t> &set = scope.context->requestedFiles;
    EXPECT_EQ(std::vector<uint32_t>(set.data, set.data + set.count), (std::vector<uint32_t>{0, 3, 9, 0xFFFFFFFFu}));
    EXPECT_EQ(scope.Take(), (FwdCalls{"queueFile(9)", "queueFile(3)", "queueFile(4294967295)", "queueFile(0)"}));
}

// A server naming ever new files reaches the map's bound: the rest are
// refused (none queued), an id already asked for still changes nothing.
TEST(ChCliForward, FileRequestsStopAtTheMapsBound) {
    FwdScope scope;
    for (uint32_t id = 1; id <= kChCliRequestedFilesMax + 10; ++id)
        ChCliOnMsg6a(id);
    // Id 7 was stored early, so it is found although the set is full, and neither the count nor
    // the queue grows.
    ChCliOnMsg6a(7);
    EXPECT_EQ(scope.context->requestedFiles.count, kChCliRequestedFilesMax);
    EXPECT_EQ(scope.Take().size(), size_t(kChCliRequestedFilesMax));
}

TEST(ChCliForward, SkillBitTestsTheSkillBarSecondSet) {
    FwdScope scope;
    const uint32_t words[2] = {1u << 2, 1u << 1};  // skills 2 and 33
    ChCliOnMsgdc(2, words);
    scope.Take();
    struct Case {
        uint32_t skill, flag;
    };
    // A skill is looked up at word skill / 32, bit skill % 32: 33 is word 1, bit 1. 34 has its
    // word but a clear bit, while 64 would be word 2, past the two words sent, and reads as 0 like
    // the largest id.
    for (const Case c : {Case{2, 1}, Case{3, 0}, Case{33, 1}, Case{34, 0}, Case{64, 0}, Case{0xFFFFFFFFu, 0}}) {
        SCOPED_TRACE(c.skill);
        ChCliOnMsg82(kFwdOther, c.skill);
        EXPECT_EQ(scope.Take(), FwdCalls{FwdCall("ui100000a2", {c.skill, kFwdOther, c.flag})});
    }
}

TEST(ChCliForward, ScoreStagingFeedsTheTableAndIsUsedUp) {
    FwdScope scope;
    const uint32_t a[2] = {1, 2}, b[1] = {3};
    ChCliOnMsgc0(2, a);
    // Successive messages append: two words and one make the three that the cell below takes. The
    // empty message that follows adds nothing and may have a null pointer.
    ChCliOnMsgc0(1, b);
    ChCliOnMsgc0(0, nullptr);
    ChCliOnMsgc3(0, 0x4);  // row 0 of column 2
    EXPECT_EQ(scope.Take(), (FwdCalls{"ui10000159(1)"}));
    EXPECT_EQ(scope.context->scoreStaging.count, 0u);
    EXPECT_NE(scope.context->scoreStaging.capacity, 0u) << "a row keeps the storage";
    ChCliOnMsgc0(1, b);
    // Column 0 of a one-row table. The row set earlier survives the refusal, so the row count
    // below is still 1.
    ChCliOnMsgc2(1, 0x1);  // one word for a three-word cell: dropped
    EXPECT_EQ(scope.Take(), FwdCalls{});
    EXPECT_EQ(scope.context->scoreStaging.capacity, 0u) << "a dropped table still frees the list";
    EXPECT_EQ(ChCliScoreGetRowCount(), 1u);
    // No rows and no columns is a valid table: it needs no staged words, empties the scores and is
    // posted.
    ChCliOnMsgc2(0, 0);
    EXPECT_EQ(scope.Take(), (FwdCalls{"ui10000158"}));
    EXPECT_EQ(ChCliScoreGetRowCount(), 0u);
}

TEST(ChCliForward, ScoreStagingStopsAtItsBound) {
    FwdScope scope;
    std::vector<uint32_t> block(64, 5);
    // Fills the staging exactly to its bound, which the assertion below confirms; one more word is
    // then enough to be refused.
    for (uint32_t i = 0; i < kChCliScoreStagingMax / 64; ++i)
        ChCliOnMsgc0(64, block.data());
    ASSERT_EQ(scope.context->scoreStaging.count, kChCliScoreStagingMax);
    ChCliOnMsgc0(1, block.data());
    EXPECT_EQ(scope.context->scoreStaging.count, kChCliScoreStagingMax) << "a message past the bound is dropped";
}

TEST(ChCliForward, AgentRemovalEmptiesEveryModuleOfThatAgentOnly) {
    FwdScope scope;
    for (uint32_t agent : {kFwdOther, kFwdOther + 1}) {
        ChCliOnMsgb8(agent, 1, 2, 0);
        ChCliOnMsg38(agent, 3, 0);
        // The buff is filed under the second argument, the pet in the next call under the first.
        // The own agent appears in both calls but gets no entry in the lists compared below.
        ChCliOnMsg3f(kFwdOwn, agent, 100, 0, 900 + agent);
        ChCliOnMsgb3(agent, kFwdOwn, u"Tolvaric", 0, 0, 1);
        const uint32_t skill = 100, copy = 0;
        ChCliOnMsgdb(agent, 1, &skill, 1, &copy, 1);
        ArrayPush(&scope.context->agentValues, ChCliAgentValue{agent, 4});
        ChCliSortedFindOrInsert(&scope.context->heroesActive, agent);
    }
    // Reads the tables anew at each call, one list of agent ids per table, so a table that kept or
    // lost the wrong entry shows by its position.
    auto agents = [&] {
        std::vector<std::vector<uint32_t>> out(7);
        for (const auto &r : scope.context->professions) out[0].push_back(r.agentId);
        for (const auto &r : scope.context->attributes) out[1].push_back(r.agentId);
        for (const auto &r : scope.context->buffs) out[2].push_back(r.agentId);
        for (const auto &r : scope.context->pets) out[3].push_back(r.agentId);
        for (const auto &r : scope.context->skillBars) out[4].push_back(r.agentId);
        for (const auto &r : scope.context->agentValues) out[5].push_back(r.agentId);
        for (const auto &r : scope.context->heroesActive) out[6].push_back(r.agentId);
        return out;
    };
    const std::vector<std::vector<uint32_t>> both(7, {kFwdOther, kFwdOther + 1});
    // Without this check a table that was never filled would pass the removal test unnoticed.
    ASSERT_EQ(agents(), both);
    scope.Take();
    ChCliOnMsgf9(kFwdOther);
    EXPECT_EQ(agents(), std::vector<std::vector<uint32_t>>(7, {kFwdOther + 1}));
    // Of the seven removals just one is recorded, that of the activated hero, with its agent id
    // 20.
    EXPECT_EQ(scope.Take(), FwdCalls{"ui1000003b(20)"});
    ChCliOnMsgf9(kFwdOther);
    EXPECT_EQ(agents(), std::vector<std::vector<uint32_t>>(7, {kFwdOther + 1})) << "a second removal changes nothing";
}

}  // namespace
