// The numeric text order: its documented cases, and random texts of letters
// and digit runs against an independent python model. Where glibc's
// strverscmp orders the same texts otherwise is written to the test log,
// never asserted: it reads leading zeros as fractions and compares numbers
// wherever they stand, which this order does not.
#include <string.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

int Sign(int x) {
    return (x > 0) - (x < 0);
}

TEST(StrNumeric, OrdersNumbersByValueOnlyWhenTheRestMatchesUpToThem) {
    struct Case {
        const char16_t *a, *b;
        int expected;
    };
    const Case cases[] = {
        {u"item2", u"item10", -1},                                // numbers by value at the end of both
        {u"a10b", u"a9c", -1},                                    // a later character decides first
        {u"a9b", u"a10b", -1},                                    // same rest: the numbers decide
        {u"x2y3", u"x2y3", 0},                                    // equal
        {u"a007", u"a7", 0},                                      // leading zeros do not count
        {u"a07b", u"a7c", -1},                                    // ... and the letters still decide
        {u"a1b2", u"a2b1", -1},                                   // the first pair decides at the next pair
        {u"v18446744073709551616", u"v18446744073709551615", 1},  // past 64 bits
        {u"v99999999999999999999999", u"v100000000000000000000000", -1},
        {u"ab", u"abc", -1},  // a text that ends sorts first
        {u"a5", u"a5x", -1},
        {u"5", u"a", -1},  // a digit against a letter: by unit
        {u"", u"", 0},
        {u"", u"0", -1},
        {u"\u00e9", u"z", 1},  // UTF-16 units, unsigned
        {u"a2", u"A10", 1},    // no case folding
        {u"12", u"012", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a)) + " / " +
                     std::string(c.b, c.b + std::char_traits<char16_t>::length(c.b)));
        EXPECT_EQ(StrCompareNumeric(c.a, c.b), c.expected);
        EXPECT_EQ(StrCompareNumeric(c.b, c.a), -c.expected);
    }
}

TEST(StrNumeric, NullTextsAssert) {
    EXPECT_ASSERTS(StrCompareNumeric(nullptr, u"a"));
    EXPECT_ASSERTS(StrCompareNumeric(u"a", nullptr));
}

// One character of the random texts, in both encodings.
struct Piece {
    char16_t unit;
    const char *utf8;
};
const Piece kLetters[] = {
    {u'a', "a"}, {u'b', "b"}, {u'Z', "Z"}, {u'-', "-"}, {u'\u00e9', "\xc3\xa9"}, {u'\u4e00', "\xe4\xb8\x80"}};

struct Text {
    std::u16string utf16;
    std::string utf8;
    void Add(char16_t unit, const char *utf8Bytes) {
        utf16 += unit;
        utf8 += utf8Bytes;
    }
};

// Letters and digit runs; runs are mostly short, some carry leading zeros,
// some are longer than any machine word.
Text RandomText(std::mt19937 &rng) {
    Text t;
    const uint32_t parts = rng() % 5;
    for (uint32_t p = 0; p < parts; ++p) {
        if (rng() % 2) {
            const uint32_t n = 1 + rng() % 2;
            for (uint32_t i = 0; i < n; ++i) {
                const Piece &l = kLetters[rng() % (rng() % 3 ? 2 : std::size(kLetters))];
                t.Add(l.unit, l.utf8);
            }
        } else {
            const uint32_t r = rng() % 10;
            const uint32_t n = r == 0 ? 20 + rng() % 10 : 1 + rng() % 3;
            if (r == 1)
                t.Add(u'0', "0");
            for (uint32_t i = 0; i < n; ++i) {
                const char d[2] = {char('0' + rng() % (r < 5 ? 3 : 10)), 0};
                t.Add(char16_t(d[0]), d);
            }
        }
    }
    return t;
}

// A near copy: one character changed, added or removed, so that most pairs
// share their start and the numbers and the later characters compete.
Text Mutate(const Text &from, std::mt19937 &rng) {
    Text t;
    const size_t at = from.utf16.empty() ? 0 : rng() % from.utf16.size();
    const uint32_t how = rng() % 3;
    size_t byte = 0;
    for (size_t i = 0; i <= from.utf16.size(); ++i) {
        if (i == at && how != 2) {
            const char d[2] = {char('0' + rng() % 10), 0};
            if (rng() % 2)
                t.Add(char16_t(d[0]), d);
            else {
                const Piece &l = kLetters[rng() % 3];
                t.Add(l.unit, l.utf8);
            }
        }
        if (i == from.utf16.size())
            break;
        const char16_t u = from.utf16[i];
        const size_t len = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        const std::string bytes = from.utf8.substr(byte, len);
        byte += len;
        if (i == at && how != 0)
            continue;  // replaced (1) or removed (2)
        t.Add(u, bytes.c_str());
    }
    return t;
}

TEST(StrNumeric, RandomTextsAgreeWithThePythonModel) {
    std::mt19937 rng(20261215);
    std::vector<std::pair<Text, Text>> pairs;
    for (int i = 0; i < 20000; ++i) {
        Text a = RandomText(rng);
        Text b = rng() % 4 ? Mutate(a, rng) : RandomText(rng);
        if (rng() % 2)
            std::swap(a, b);
        pairs.push_back({a, b});
    }
    TempDir dir;
    const std::string input = dir.Path() + "/pairs.txt";
    {
        std::ofstream file(input, std::ios::binary);
        for (const auto &[a, b] : pairs)
            file << a.utf8 << '\t' << b.utf8 << '\n';
    }
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Base/rtl/str_numeric_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    int counts[3] = {};
    uint32_t glibcDiffers = 0;
    std::string glibcExamples;
    for (size_t i = 0; i < pairs.size(); ++i) {
        int expected = 99;
        ASSERT_TRUE(lines >> expected) << "the model answered " << i << " of " << pairs.size();
        const auto &[a, b] = pairs[i];
        const int ours = StrCompareNumeric(a.utf16.c_str(), b.utf16.c_str());
        ASSERT_EQ(ours, expected) << "pair " << i << ": '" << a.utf8 << "' / '" << b.utf8 << "'";
        ++counts[ours + 1];
        if (Sign(strverscmp(a.utf8.c_str(), b.utf8.c_str())) != ours) {
            if (++glibcDiffers <= 8)
                glibcExamples += " '" + a.utf8 + "'/'" + b.utf8 + "'";
        }
    }
    // Every outcome occurs often, so the cases exercise the walk.
    EXPECT_GT(counts[0], 2000);
    EXPECT_GT(counts[1], 1000);
    EXPECT_GT(counts[2], 2000);
    RecordProperty("strverscmp_differs", int(glibcDiffers));
    RecordProperty("strverscmp_examples", glibcExamples);
    std::printf("strverscmp orders %u of %zu pairs otherwise, e.g.%s\n", glibcDiffers, pairs.size(),
                glibcExamples.c_str());
}

}  // namespace
