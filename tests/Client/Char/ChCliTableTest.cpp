// The character client's table kinds and owned texts, against a python
// model of their rules and the cases that show their edges.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Client/Char/ChCliInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The sorted-list helpers find and order these records by key; payload only shows which insertion
// a record came from.
struct ChTabKeyed {
    uint32_t key;
    uint32_t payload;
};
// Carries no key, because in the indexed tables a record's position is its number.
struct ChTabIndexed {
    uint32_t value;
};

// Replays a script of operations written by the python model, where a line holds an operation, its
// arguments and the expected result. The tables keep their contents from line to line, so one
// wrong result can make later lines fail too; look at the first failure.
TEST(ChCliTable, KindsFollowThePythonModel) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/tables.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Char/ch_table_model.py") + " " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    CArray<ChTabKeyed> sorted{4};
    CArray<ChTabIndexed> indexed{4};
    // Gets the same touches and reads as the flat indexed array, so both storage forms must give
    // the model's counts and values.
    ChCliPagedTable<ChTabIndexed> paged;  // the same rules over pages
    CBitArray bits{4};
    std::ifstream file(vectors);
    std::string line;
    uint32_t lines = 0;
    while (std::getline(file, line)) {
        ++lines;
        std::istringstream in(line);
        std::string op;
        in >> op;
        // Wider than the 32-bit values under test, and s is signed, so -1 can stand for "no
        // record" without clashing with a stored 0xFFFFFFFF.
        uint64_t a = 0, b = 0, c = 0, d = 0;
        int64_t s = 0;
        if (op == "lb") {
            in >> a >> b;
            EXPECT_EQ(ChCliListLowerBound(&sorted, uint32_t(a)), b) << line;
        } else if (op == "ins") {
            in >> a >> b >> c >> d;
            // Starts as neither 0 nor 1, so a call that leaves the flag unwritten doesn't pass for
            // a found or an inserted record.
            uint32_t inserted = 2;
            ChTabKeyed *record = ChCliSortedFindOrInsert(&sorted, uint32_t(a), &inserted);
            EXPECT_EQ(inserted, c) << line;
            EXPECT_EQ(uint64_t(record - sorted.data), d) << line;
            EXPECT_EQ(record->key, a) << line;
            // A key that was already present keeps its earlier payload; b is stored only in a new
            // record, and later find and keys lines check that.
            if (inserted) {
                EXPECT_EQ(record->payload, 0u) << line;  // constructed zeroed
                record->payload = uint32_t(b);
            }
        } else if (op == "find") {
            in >> a >> s;
            const ChTabKeyed *record = ChCliSortedFind(&sorted, uint32_t(a));
            EXPECT_EQ(record ? int64_t(record->payload) : -1, s) << line;
        } else if (op == "rem") {
            in >> a >> b;
            EXPECT_EQ(ChCliSortedRemove(&sorted, uint32_t(a)), b) << line;
        } else if (op == "keys") {
            std::vector<uint32_t> expected, actual;
            // Reads to the end of the line, since the number of key and payload pairs varies; an
            // empty table gives an empty list.
            while (in >> a)
                expected.push_back(uint32_t(a));
            for (const ChTabKeyed &r : sorted) {
                actual.push_back(r.key);
                actual.push_back(r.payload);
            }
            EXPECT_EQ(actual, expected) << "after line " << lines;
        } else if (op == "touch") {
            in >> a >> b >> c;
            ChCliIndexedTouch(&indexed, uint32_t(a))->value = uint32_t(b);
            EXPECT_EQ(indexed.count, c) << line;
            ChCliIndexedTouch(&paged, uint32_t(a))->value = uint32_t(b);
            EXPECT_EQ(paged.count, c) << line;
        } else if (op == "get") {
            in >> a >> s;
            const ChTabIndexed *record = ChCliIndexedFind(&indexed, uint32_t(a));
            EXPECT_EQ(record ? int64_t(record->value) : -1, s) << line;
            // The const view picks the read that makes no page, so checking a number leaves the
            // paged table as it was.
            const ChTabIndexed *pagedRecord = ChCliIndexedFind(&std::as_const(paged), uint32_t(a));
            EXPECT_EQ(pagedRecord ? int64_t(pagedRecord->value) : -1, s) << line;
        } else if (op == "bset" || op == "bclr") {
            in >> a >> b;
            (op == "bset" ? ChCliBitSetSet : ChCliBitSetClear)(&bits, uint32_t(a));
            EXPECT_EQ(bits.count, b) << line;
        } else if (op == "btest") {
            in >> a >> b;
            EXPECT_EQ(ChCliBitSetTest(&bits, uint32_t(a)), b) << line;
        } else {
            ADD_FAILURE() << "unknown line " << line;
        }
    }
    // A missing or cut-off vector file would run the loop few times or not at all and otherwise
    // pass.
    EXPECT_GT(lines, 1000u);
    ArrayDestroy(&sorted);
    ArrayDestroy(&indexed);
    ArrayDestroy(&bits);
}

// A number from the server near the table bound makes one page, not every
// record below it; the records below it read as constructed ones, and
// clearing frees what the made records own.
TEST(ChCliTable, AHighServerNumberMakesOnePageAndTheRecordsBelowReadBlank) {
    ChCliPagedTable<ChCliAgentVitals> vitals{ChCliVitalsInit};
    const uint32_t high = kChCliMaxTableIndex - 1;
    ChCliIndexedTouch(&vitals, high)->flags = 7;
    EXPECT_EQ(vitals.count, high + 1);
    // ForEachMade visits the untouched neighbours on a made page too, so one touch counts a whole
    // page, not 1.
    uint32_t made = 0;
    vitals.ForEachMade([&](uint32_t, const ChCliAgentVitals &) { ++made; });
    EXPECT_EQ(made, ChCliPagedTable<ChCliAgentVitals>::kPageSize);  // the last page alone
    const ChCliAgentVitals *low = ChCliIndexedFind(&std::as_const(vitals), 5);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->flags, 0u);
    EXPECT_EQ(low->pools[0].value, 1.0f);  // constructed as the table's init makes it
    EXPECT_EQ(ChCliIndexedFind(&vitals, high)->flags, 7u);
    // This number equals count, the first one past the end, so it gives null, while a number below
    // count reads as a blank record.
    EXPECT_EQ(ChCliIndexedFind(&vitals, high + 1), nullptr);
    made = 0;
    vitals.ForEachMade([&](uint32_t, const ChCliAgentVitals &) { ++made; });
    EXPECT_EQ(made, ChCliPagedTable<ChCliAgentVitals>::kPageSize);  // the const read made no page

    ChCliPagedTable<PlayerRecord> players;
    ChCliTextAssign(&ChCliIndexedTouch(&players, 300000)->rawName, u"Vendral");
    ChCliTextAssign(&ChCliIndexedTouch(&players, 2)->rawName, u"Tolvaric");
    std::vector<uint32_t> named;
    // Filters on rawName because blank records on the made pages are visited as well. The numbers
    // come out ascending although 300000 was touched first.
    players.ForEachMade([&](uint32_t n, const PlayerRecord &p) {
        if (p.rawName)
            named.push_back(n);
    });
    EXPECT_EQ(named, (std::vector<uint32_t>{2, 300000}));
    ChCliListClear(&players);  // the sanitizer reports a text left behind
    EXPECT_EQ(players.count, 0u);
    EXPECT_EQ(ChCliIndexedFind(&players, 2), nullptr);
}

TEST(ChCliTable, SortedKeysStayUniqueAndLookUpsPastTheEndFindNothing) {
    CArray<ChTabKeyed> table{4};
    EXPECT_EQ(ChCliSortedFind(&table, 0), nullptr);
    EXPECT_EQ(ChCliListLowerBound(&table, 5), 0u);
    uint32_t payload = 0;
    // Payloads count insertions: 7 gets 1, 3 gets 2, 9 gets 3, and the repeated 3 inserts nothing.
    for (uint32_t key : {7u, 3u, 9u, 3u}) {
        uint32_t inserted = 0;
        ChTabKeyed *record = ChCliSortedFindOrInsert(&table, key, &inserted);
        if (inserted)
            record->payload = ++payload;
    }
    ASSERT_EQ(table.count, 3u);
    EXPECT_EQ(table[0].key, 3u);
    EXPECT_EQ(table[0].payload, 2u);  // the second 3 found the first one's record
    EXPECT_EQ(table[1].key, 7u);
    EXPECT_EQ(table[2].key, 9u);
    EXPECT_EQ(ChCliSortedFind(&table, 10), nullptr);
    // The lower bound of a key above the largest is count, here 3, so a find must check the
    // position before reading a record there.
    EXPECT_EQ(ChCliListLowerBound(&table, 10), table.count);
    // Falls between keys: the lower bound of 5 is position 1, which holds 7, so the find must also
    // compare the key.
    EXPECT_EQ(ChCliSortedFind(&table, 5), nullptr);
    ArrayDestroy(&table);
}

TEST(ChCliTable, OwnedTextsAreExactCopiesAndGoWithTheirRecords) {
    char16_t *text = nullptr;
    ChCliTextAssign(&text, u"");
    ASSERT_NE(text, nullptr);  // an empty text is a terminator, not null
    EXPECT_EQ(text[0], u'\0');
    ChCliTextAssign(&text, u"Vendral");
    EXPECT_EQ(std::u16string(text), u"Vendral");
    // The source lies inside the block being replaced, so the copy has to be made before the old
    // block is freed.
    ChCliTextAssign(&text, text + 3);  // from its own block
    EXPECT_EQ(std::u16string(text), u"dral");
    ChCliTextAssign(&text, nullptr);
    EXPECT_EQ(text, nullptr);

    // Removing and clearing records frees their texts (the sanitizer
    // reports what stays).
    CArray<ChCliObjectiveRecord> objectives{4};
    for (uint32_t id : {4u, 2u, 8u})
        ChCliTextAssign(&ChCliSortedFindOrInsert(&objectives, id)->text, u"Tolvaric");
    // Returns 1 when a record was removed and 0 when the key is absent, so a repeated removal does
    // no harm.
    EXPECT_EQ(ChCliSortedRemove(&objectives, 4), 1u);
    EXPECT_EQ(ChCliSortedRemove(&objectives, 4), 0u);
    ASSERT_EQ(objectives.count, 2u);
    // The ids were sorted as 2, 4, 8, so removing 4 moves 8 down to position 1. Its text must move
    // with it and stay readable, not be freed with the removed record.
    EXPECT_EQ(objectives[1].id, 8u);
    EXPECT_EQ(std::u16string(objectives[1].text), u"Tolvaric");
    ChCliListClear(&objectives);
}

}  // namespace
