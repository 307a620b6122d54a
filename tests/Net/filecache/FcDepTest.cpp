// The dependency table: load results from crafted tables and the expansion,
// checked against a breadth-first walk over a std::unordered_map.
#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <unordered_map>

#include "FcTestUtil.h"

using namespace fctest;

namespace {

// The table is reached through free functions without a handle, so one test's table would still be
// loaded in the next. Freeing it on entry and on exit gives a test an empty start even when an
// ASSERT left the previous one early.
struct DepScope {
    DepScope() { FcDepFree(); }
    ~DepScope() { FcDepFree(); }
};

// Sorting into a map makes the comparison independent of the order of emission. emplace refuses a
// key that is already there, so a repeated id is reported here and its first value stays;
// comparing the maps alone would hide the repeat.
std::map<uint32_t, uint32_t> AsMap(const std::vector<FcDepPair> &pairs) {
    std::map<uint32_t, uint32_t> out;
    for (const FcDepPair &p : pairs)
        EXPECT_TRUE(out.emplace(p.fileId, p.value).second) << "id " << p.fileId << " emitted twice";
    return out;
}

}  // namespace

TEST(FileDependencies, LoadResultsOfCraftedTables) {
    DepScope scope;
    // The bytes are one format word, then records of value, file id, dependency ids and a closing
    // zero word. U32(0) + U32(5) + U32(6) + U32(7) is thus format 0, value 5, id 6 and dependency
    // 7, with the end of the list missing.
    struct Case {
        const char *what;
        std::string bytes;
        uint32_t result;
    } cases[] = {
        {"no data", "", kFcDepShort},
        {"the format word alone", U32(0), kFcDepOk},
        {"a record header cut short", U32(0) + U32(5), kFcDepShort},
        {"a format word of 1", U32(1) + U32(5) + U32(6) + U32(0), kFcDepBadFormat},
        {"a value of 0", U32(0) + U32(0) + U32(6) + U32(0), kFcDepZeroValue},
        {"a file id of 0", U32(0) + U32(5) + U32(0) + U32(0), kFcDepZeroId},
        {"no terminator", U32(0) + U32(5) + U32(6) + U32(7), kFcDepNoTerminator},
        {"a terminator cut to two bytes", U32(0) + U32(5) + U32(6) + std::string(2, '\0'), kFcDepNoTerminator},
        {"a duplicate file id", Table({{5, 6, {}}, {9, 6, {}}}), kFcDepDuplicate},
        {"trailing bytes", Table({{5, 6, {}}}) + "xy", kFcDepShort},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FcDepLoad(static_cast<uint32_t>(c.bytes.size()), c.bytes.data()), c.result) << c.what;
        // The vector starts with a dummy pair, so the check for emptiness below shows that a
        // failed parse clears what the caller passed in, not just that it added nothing.
        std::vector<FcDepPair> parsed{{1, 1}};
        EXPECT_EQ(FcDepParse(static_cast<uint32_t>(c.bytes.size()), c.bytes.data(), &parsed), c.result) << c.what;
        if (c.result != kFcDepOk) {
            EXPECT_TRUE(parsed.empty()) << c.what;
        }
    }
    EXPECT_EQ(FcDepCount(), 0u) << "only the format word ever loaded";
}

TEST(FileDependencies, FailedLoadKeepsTableAndNewTableReplacesIt) {
    DepScope scope;
    const std::string first = Table({{10, 1, {}}, {20, 2, {}}});
    ASSERT_EQ(FcDepLoad(static_cast<uint32_t>(first.size()), first.data()), kFcDepOk);
    // Values 10 and 11 both claim id 1. The failure comes at the second record, after a good first
    // one, so a loader that filled the live table as it read would be caught by the count of 2
    // below.
    const std::string bad = Table({{10, 1, {}}, {11, 1, {}}});
    EXPECT_EQ(FcDepLoad(static_cast<uint32_t>(bad.size()), bad.data()), kFcDepDuplicate);
    EXPECT_EQ(FcDepCount(), 2u);
    // The same ids again: a new table, not a duplicate.
    const std::string second = Table({{30, 1, {}}});
    ASSERT_EQ(FcDepLoad(static_cast<uint32_t>(second.size()), second.data()), kFcDepOk);
    std::vector<FcDepPair> all;
    FcDepAll(&all);
    // Id 1 now has the value 30 instead of 10, and id 2 is gone: a load replaces the table as a
    // whole and does not merge.
    EXPECT_EQ(AsMap(all), (std::map<uint32_t, uint32_t>{{1, 30}}));
}

TEST(FileDependencies, ExpansionEmitsEachFileOnceWithItsValue) {
    DepScope scope;
    // A -> B -> C, D -> A and an unknown dependency, E -> F -> E (a cycle).
    const std::string table = Table({{0xA0, 0xA, {0xB}},
                                     {0xB0, 0xB, {0xC}},
                                     {0xC0, 0xC, {}},
                                     {0xD0, 0xD, {0xA, 0x99}},
                                     {0xE0, 0xE, {0xF}},
                                     {0xF0, 0xF, {0xE}}});
    ASSERT_EQ(FcDepLoad(static_cast<uint32_t>(table.size()), table.data()), kFcDepOk);
    // One workspace, null at first, serves all the cases in turn. A mark left over from an earlier
    // expansion would show up as an id missing from a later result.
    FcDepWorkspace *ws = nullptr;
    struct Case {
        std::vector<uint32_t> ids;
        bool deps;
        std::map<uint32_t, uint32_t> expected;
    } cases[] = {
        {{0xA}, true, {{0xA, 0xA0}, {0xB, 0xB0}, {0xC, 0xC0}}},
        {{0xA}, false, {{0xA, 0xA0}}},
        {{0xA, 0xA}, false, {{0xA, 0xA0}}},
        {{0x77, 0xC}, true, {{0xC, 0xC0}}},
        {{0xD, 0xB}, true, {{0xA, 0xA0}, {0xB, 0xB0}, {0xC, 0xC0}, {0xD, 0xD0}}},
        {{0xE}, true, {{0xE, 0xE0}, {0xF, 0xF0}}},
        {{}, true, {}},
    };
    for (const Case &c : cases) {
        std::vector<FcDepPair> pairs;
        // The pairs go in with value 0 and the wanted id; the expansion fills in the value,
        // appends dependencies if asked, and removes repeats and ids the table lacks, such as
        // 0x77.
        for (uint32_t id : c.ids)
            pairs.push_back({0, id});
        LogCapture log;
        FcDepExpand(&pairs, &ws, c.deps);
        EXPECT_EQ(AsMap(pairs), c.expected);
    }
    FcDepWorkspaceFree(&ws);
    EXPECT_EQ(ws, nullptr);
}

TEST(FileDependencies, UnknownDependencyIsLeftOutAndLogged) {
    DepScope scope;
    const std::string table = Table({{0xD0, 0xD, {0x99, 0xC}}, {0xC0, 0xC, {}}});
    ASSERT_EQ(FcDepLoad(static_cast<uint32_t>(table.size()), table.data()), kFcDepOk);
    FcDepWorkspace *ws = nullptr;
    std::vector<FcDepPair> pairs{{0, 0xD}};
    LogCapture log;
    FcDepExpand(&pairs, &ws, true);
    EXPECT_EQ(AsMap(pairs), (std::map<uint32_t, uint32_t>{{0xC, 0xC0}, {0xD, 0xD0}}));
    // The message names the unknown id first, then value and id of the record that asked for it:
    // 0xd0:0xd wanted 0x99.
    EXPECT_NE(log.Take().find("FcDep (0x99, 0xd0:0xd)"), std::string::npos);
    FcDepWorkspaceFree(&ws);
}

TEST(FileDependencies, ExpansionMatchesBreadthFirstWalk) {
    DepScope scope;
    // A fixed seed makes the table and the queries the same on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(4711);
    std::vector<DepRecord> records;
    std::unordered_map<uint32_t, std::pair<uint32_t, std::vector<uint32_t>>> oracle;
    for (uint32_t i = 1; i <= 3000; ++i) {
        DepRecord r{0x1000000 + i, i, {}};
        // A record gets zero to four dependencies drawn from 1 to 3000, so repeats, cycles and
        // records that name themselves can occur.
        for (uint32_t k = rng() % 5; k > 0; --k)
            r.deps.push_back(1 + rng() % 3000);
        oracle[i] = {r.value, r.deps};
        records.push_back(r);
    }
    const std::string table = Table(records);
    ASSERT_EQ(FcDepLoad(static_cast<uint32_t>(table.size()), table.data()), kFcDepOk);
    FcDepWorkspace *ws = nullptr;
    for (int round = 0; round < 5; ++round) {
        std::vector<FcDepPair> pairs;
        std::map<uint32_t, uint32_t> expected;
        std::queue<uint32_t> todo;
        for (int k = 0; k < 20; ++k) {
            const uint32_t id = 1 + rng() % 3200;  // some unknown
            pairs.push_back({0, id});
            // Ids 3001 to 3200 have no record. The count test has to come before oracle[id],
            // because operator[] would insert an empty entry for an unknown id.
            if (oracle.count(id) && !expected.count(id)) {
                expected[id] = oracle[id].first;
                todo.push(id);
            }
        }
        while (!todo.empty()) {
            const uint32_t id = todo.front();
            todo.pop();
            for (uint32_t d : oracle[id].second) {
                if (!expected.count(d)) {
                    // expected doubles as the set of visited ids. Entering an id when it is
                    // queued, not when it is taken out, lets it into the queue once, which also
                    // ends the walk on cycles. oracle[d] exists here, since dependencies stay
                    // within 1 to 3000.
                    expected[d] = oracle[d].first;
                    todo.push(d);
                }
            }
        }
        FcDepExpand(&pairs, &ws, true);
        EXPECT_EQ(AsMap(pairs), expected) << "round " << round;
    }
    FcDepWorkspaceFree(&ws);
}
