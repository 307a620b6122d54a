/*
 * Checks the keyword table: rows of text and id are loaded into hash tables and then looked up by
 * whole text, by prefix at a cursor, or by id. Prefix matching moves the cursor past the keyword
 * it finds and leaves it in place on a miss, and both text lookups set the id to kTokenNone when
 * nothing fits. The order of the rows matters, since it decides between keywords that match at the
 * same place. Each test initializes its own tables before using them.
 */
#include <string>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Token.h"
#include "TestSupport/TestSupport.h"

namespace {

struct MatchCase {
    const char *what;
    std::u16string text;
    uint32_t found;
    uint32_t id;
    uint32_t advance;  // characters the cursor moves
};

// Runs each case with a fresh cursor. The id starts at 12345, a value no case expects, so a miss
// passes only if the lookup itself stores kTokenNone.
void ExpectMatches(const CTokenTable &table, const MatchCase *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const MatchCase &c = cases[i];
        SCOPED_TRACE(c.what);
        const char16_t *cursor = c.text.c_str();
        uint32_t id = 12345;
        EXPECT_EQ(TokenTableMatch(&table, &cursor, &id), c.found);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(cursor - c.text.c_str(), ptrdiff_t(c.advance));
    }
}

TEST(TokenTable, FirstListedOfTwoMatchingKeywordsWins) {
    const CTokenRow shortFirst[] = {{u"b", 1}, {u"br", 2}};
    // Same keywords, reversed order. At "br" the first table stops at "b" and moves by 1, so its
    // "br" row cannot win there; a keyword that begins with another one has to be listed before
    // it.
    const CTokenRow longFirst[] = {{u"br", 2}, {u"b", 1}};
    CTokenTable a, b;
    TokenTableInit(&a, 2, shortFirst);
    TokenTableInit(&b, 2, longFirst);
    const MatchCase inA[] = {
        {"b listed first wins at br", u"br", 1, 1, 1},
        {"upper case matches", u"BR>", 1, 1, 1},
        {"no keyword at x", u"xbr", 0, kTokenNone, 0},
        {"empty text", u"", 0, kTokenNone, 0},
    };
    const MatchCase inB[] = {
        {"br listed first wins at br", u"br", 1, 2, 2},
        {"mixed case", u"bR/", 1, 2, 2},
        {"b alone when br does not stand there", u"bx", 1, 1, 1},
        {"b at the end of the text", u"b", 1, 1, 1},
    };
    ExpectMatches(a, inA, std::size(inA));
    ExpectMatches(b, inB, std::size(inB));
}

TEST(TokenTable, FindComparesTheWholeTextIgnoringCaseOfAtoZOnly) {
    const CTokenRow rows[] = {{u"b", 1}, {u"br", 2}, {u"color", 7}, {u"\u00e9t\u00e9", 9}};
    CTokenTable table;
    TokenTableInit(&table, 4, rows);
    struct Case {
        std::u16string text;
        uint32_t found;
        uint32_t id;
    } const cases[] = {
        {u"B", 1, 1},
        {u"b ", 0, kTokenNone},  // a trailing blank is part of the text
        {u"bR", 1, 2},
        {u"COLOR", 1, 7},
        {u"colo", 0, kTokenNone},
        {u"colors", 0, kTokenNone},
        {u"", 0, kTokenNone},
        {u"\u00e9t\u00e9", 1, 9},
        {u"\u00c9T\u00c9", 0, kTokenNone},  // only A-Z fold
        {u"\u00e9T\u00e9", 1, 9},
    };
    for (const Case &c : cases) {
        // Narrowing cuts each unit to a byte, which is good enough for a trace label.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        uint32_t id = 12345;
        EXPECT_EQ(TokenTableFind(&table, c.text.c_str(), &id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

TEST(TokenTable, MatchAtTextShorterThanEveryKeywordLeavesTheCursor) {
    // Id 0 is an ordinary id here, so a hit must be read from the return value and not from a
    // nonzero id.
    const CTokenRow rows[] = {{u"{sc}", 1}, {u"{s}", 0}};
    CTokenTable table;
    TokenTableInit(&table, 2, rows);
    // The shortest keyword, "{s}", sets the minimum, so no keyword can match at a text of two
    // characters.
    EXPECT_EQ(table.minLength, 3u);
    const MatchCase cases[] = {
        {"two characters of three", u"{s", 0, kTokenNone, 0},
        {"open objective", u"{S} go", 1, 0, 3},
        {"completed objective", u"{sc}done", 1, 1, 4},
        {"prefix of the longer keyword only", u"{sc", 0, kTokenNone, 0},
    };
    ExpectMatches(table, cases, std::size(cases));
}

TEST(TokenTable, SlotCountIsTwiceTheKeywordsRoundedUpToAPowerOfTwo) {
    static const char16_t *const kWords[] = {u"a", u"bb", u"ccc", u"dd", u"e"};
    CTokenRow rows[5];
    for (uint32_t i = 0; i < 5; ++i)
        rows[i] = {kWords[i], i};
    const struct {
        uint32_t count;
        uint32_t slots;
    } cases[] = {{1, 2}, {2, 4}, {3, 8}, {4, 8}, {5, 16}};
    for (const auto &c : cases) {
        CTokenTable table;
        TokenTableInit(&table, c.count, rows);
        EXPECT_EQ(table.entries.Count(), c.slots) << c.count << " keywords";
        EXPECT_EQ(table.ids.Count(), c.slots) << c.count << " keywords";
        EXPECT_EQ(table.mask, c.slots - 1);
    }
}

TEST(TokenTable, CollidingHashesAndIdsAllResolve) {
    // Many keywords sharing their one-character hash prefix, and ids that
    // collide in the id table's mask: every probe chain must still end well.
    static const char16_t *const kWords[] = {u"x", u"xa", u"xb", u"xc", u"xd", u"Xe", u"xf", u"xg", u"y"};
    CTokenRow rows[9];
    for (uint32_t i = 0; i < 9; ++i)
        rows[i] = {kWords[i], i * 32};
    CTokenTable table;
    TokenTableInit(&table, 9, rows);
    for (uint32_t i = 0; i < 9; ++i) {
        uint32_t id = 0;
        EXPECT_TRUE(TokenTableFind(&table, kWords[i], &id));
        EXPECT_EQ(id, i * 32);
        // This compares addresses, not characters: the table hands back the very pointer from the
        // row. The keyword texts must therefore outlive the table.
        EXPECT_EQ(TokenTableGetText(&table, i * 32), kWords[i]);
    }
    EXPECT_EQ(TokenTableGetText(&table, 1), nullptr);
    uint32_t id = 0;
    EXPECT_FALSE(TokenTableFind(&table, u"xh", &id));
    EXPECT_EQ(StrHashNoCaseW(u"xh", 1), StrHashNoCaseW(u"x", 1));  // the probe walked the chain
}

TEST(TokenTable, BrokenPreconditionsAssert) {
    const CTokenRow withEmpty[] = {{u"a", 1}, {u"", 2}};
    const CTokenRow withNull[] = {{nullptr, 1}};
    CTokenTable table;
    // The count alone is at fault here, as the first row is valid. An empty keyword is refused
    // because it would match at any position without moving the cursor.
    EXPECT_ASSERTS(TokenTableInit(&table, 0, withEmpty));
    EXPECT_ASSERTS(TokenTableInit(&table, 2, withEmpty));
    EXPECT_ASSERTS(TokenTableInit(&table, 1, withNull));
}

}  // namespace
