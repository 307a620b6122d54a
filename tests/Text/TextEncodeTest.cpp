// The word format: coding values, encoding elements, validating and walking.
#include "TextTestSupport.h"

#include <functional>
#include <string>

namespace {

// One row of the table below. The two flags can differ because the checks cover different ranges:
// {0x0105, 0, 0x0105, 0} fails over the whole range, yet TextIsEncoded accepts it because it stops
// at the first 0.
struct ParseCase {
    const char *what;
    Words words;  // TERM_FINAL included
    bool validates;  // checking mode over the whole string
    bool encoded;    // TextIsEncoded
};

// The expression text of the assertion the statement fails ("file(line): "
// dropped).
std::string AssertText(const std::function<void()> &statement) {
    // Only EdAssertError is turned into text; another exception passes through to the test. The
    // cut skips the three characters of "): ", so "x.cpp(12): data < term" gives "data < term". A
    // message without that mark comes back whole.
    try {
        statement();
    } catch (const EdAssertError &error) {
        const std::string what = error.what();
        const size_t colon = what.find("): ");
        return colon == std::string::npos ? what : what.substr(colon + 3);
    }
    // A statement that finishes normally gives a text that matches no expected expression, so the
    // caller's comparison fails.
    return "(no assertion)";
}

}  // namespace

TEST_F(TextTest, ValuesCodeAsTheReferenceScriptDoes) {
    const auto lines = FixtureLines("values.txt");
    // A fixture without lines would run the loop zero times and pass, hence the minimum.
    ASSERT_GE(lines.size(), 15u);
    for (const std::string &line : lines) {
        const size_t space = line.find(' ');
        const uint64_t value = std::stoull(line.substr(0, space));
        const Words expected = HexWords(line.substr(space + 1));
        Words readFrom = expected;
        // The extra TERM_FINAL gives the reader a word behind the value. The returned pointer must
        // stop just before it, at data + expected.size().
        readFrom.push_back(TERM_FINAL);
        const char16_t *data = reinterpret_cast<const char16_t *>(readFrom.data());
        const char16_t *term = data + readFrom.size();
        uint64_t read64 = 0;
        EXPECT_EQ(TextReadValue64(data, term, &read64), data + expected.size()) << line;
        EXPECT_EQ(read64, value) << line;
        // The encoder takes 32 bits, so larger values go through the 64-bit reader alone.
        if (value <= UINT32_MAX) {
            TextWords array;
            TextEncodeValue(&array, uint32_t(value));
            EXPECT_EQ(WordsOf(array), expected) << line;
            uint32_t read32 = 0;
            TextReadValue(data, term, &read32);
            EXPECT_EQ(read32, value) << line;
        }
    }
}

TEST_F(TextTest, ReadingAValueBeyond32BitsWraps) {
    // Each word holds one digit of base 32512, stored as digit + 0x0100, with bit 15 set when
    // another word follows. All three words here hold 0x7FFF - 0x0100 = 32511, which makes 32512
    // cubed minus 1. Its low 32 bits are 0x7EFFFFFF. The reader must still step over all three
    // words although the value does not fit.
    const char16_t words[] = {0xFFFF, 0xFFFF, 0x7FFF, TERM_FINAL};
    uint32_t value = 0;
    EXPECT_EQ(TextReadValue(words, words + 4, &value), words + 3);
    const uint64_t exact = ((uint64_t(32511) * 32512 + 32511) * 32512 + 32511);
    EXPECT_EQ(value, uint32_t(exact));
}

TEST_F(TextTest, ElementsEncodeToTheDocumentedWords) {
    EXPECT_EQ(WordsOf(TextEncodeId(0)), (Words{0x0100, 0x0000}));
    // 32512 is the smallest value that needs two words: digits 1 and 0 become 0x8101 and 0x0100.
    // The parameter follows as its code word, 0x0100 + 1, and then its value, also 0x0100 + 1.
    EXPECT_EQ(WordsOf(TextEncodeIdParams(32512, {{1, 1}})), (Words{0x8101, 0x0100, 0x0101, 0x0101, 0x0000}));
    EXPECT_EQ(WordsOf(TextEncodeIdParams(5, {{7, u"a[b"}})),
              (Words{0x0105, 0x0107, 0x0061, 0x005C, 0x005B, 0x0062, 0x0001, 0x0000}));
    // Escapes for all three characters; a nested string without its end.
    TextString inner = TextEncodeIdParams(9, {{2, 4}});
    // 70000 is 2 * 32512 + 4976, so its words are 0x8102 and 0x1370 + 0x0100 = 0x1470. The inner
    // string loses its TERM_FINAL, and the closing 0x0001 takes that place.
    EXPECT_EQ(WordsOf(TextEncodeIdParams(6, {{8, u"\\]"}, {11, inner}, {15, 70000}})),
              (Words{0x0106, 0x0108, '\\', '\\', '\\', ']', 0x0001, 0x010B, 0x0109, 0x0102, 0x0104, 0x0001, 0x010F,
                     0x8102, 0x1470, 0x0000}));
    // A code of 0 ends the list.
    EXPECT_EQ(WordsOf(TextEncodeIdParams(1, {{3, 3}, {0, 0}, {4, 4}})), (Words{0x0101, 0x0103, 0x0103, 0x0000}));

    TextWords array;
    ArrayPush(&array, char16_t(0x0105));
    ArrayPush(&array, TERM_FINAL);
    const TextParam none[] = {{0, 0}};
    // The array already ends in TERM_FINAL. Appending an element puts 0x0002 in its place and
    // writes a new end, so the array holds one string of two elements.
    TextEncodeElement(&array, 7, none, 0);
    EXPECT_EQ(WordsOf(array), (Words{0x0105, 0x0002, 0x0107, 0x0000}));
}

TEST_F(TextTest, RawElementsKeepTheirKey) {
    // id 300 with key 0x0123456789ABCDEF, taken from a server string.
    const char16_t raw[] = {0x022C, 0x8A51, 0xD324, 0xDAC3, 0x11EF, 0x0101, TERM_FINAL};
    // The raw string's own 0x0101 after the key is not doubled: the result has one 0x0101,
    // followed by the new value 2 as 0x0102. The id word is 300 + 0x0100 = 0x022C.
    TextString encoded = TextEncodeRawIdParams(raw, {{1, 2}});
    EXPECT_EQ(WordsOf(encoded), (Words{0x022C, 0x8A51, 0xD324, 0xDAC3, 0x11EF, 0x0101, 0x0102, 0x0000}));
    uint32_t id = 0;
    uint64_t key = 0;
    TextReadIdKey(encoded, encoded + 8, &id, &key);
    EXPECT_EQ(id, 300u);
    EXPECT_EQ(key, 0x0123456789ABCDEFull);
    // A word after the id without bit 15 is no key: here the parameter.
    const char16_t plain[] = {0x022C, 0x0101, 0x0105, TERM_FINAL};
    // key still holds the number from the first read, so the zero shows that the reader writes it
    // even when the string has no key.
    TextReadIdKey(plain, plain + 4, &id, &key);
    EXPECT_EQ(key, 0u);
}

TEST_F(TextTest, SecuredIdsAreEncodedAsIdZeroAndLogged) {
    // Bit n stands for id n, so 1 << 5 in the first word marks id 5. Id 6 has a clear bit, and 70
    // lies past the 64 bits. Being static, the array outlives the test body.
    static uint32_t secured[2] = {1u << 5, 0};
    TextSetSecuredIds(64, secured);
    LogCapture log;
    EXPECT_EQ(WordsOf(TextEncodeId(5)), (Words{0x0100, 0x0000}));
    EXPECT_EQ(WordsOf(TextEncodeId(6)), (Words{0x0106, 0x0000}));
    EXPECT_EQ(WordsOf(TextEncodeId(70)), (Words{0x0146, 0x0000})) << "beyond the set";
    EXPECT_NE(log.Take().find("Text: Encoding encrypted string (5). Check this string's security field."),
              std::string::npos);
    // A raw element carries the server's key: no check.
    const char16_t raw[] = {0x0105, TERM_FINAL};
    EXPECT_EQ(WordsOf(TextEncodeRawIdParams(raw, {})), (Words{0x0105, 0x0000}));
    // 65 bits are not a whole number of 32-bit words, and the array holds just 64.
    EXPECT_ASSERTS(TextSetSecuredIds(65, secured));
}

TEST_F(TextTest, ValidationAndTheEncodedTest) {
    // Parameter words run from 0x0101 to 0x010F, so 0x0100 and 0x0110 test both edges. In "nested
    // list", 0x010A opens the inner string, 0x0106 is its id, 0x0101 0x0101 is parameter 1 with
    // value 1, and 0x0001 closes it before the final 0.
    const ParseCase cases[] = {
        {"one id", {0x0105, 0}, true, true},
        {"id with key", {0x0105, 0x8101, 0x0100, 0}, true, true},
        {"leading literal run", {0x0003, 'a', 0x0001, 0}, true, false},
        {"leading CONCAT_ENCODED", {0x0002, 0x0105, 0}, true, false},
        {"lone TERM_FINAL", {0}, true, false},
        {"literal then id without concat", {0x0105, 0x0003, 'a', 0x0001, 0x0106, 0}, true, true},
        {"nested list", {0x0105, 0x010A, 0x0106, 0x0101, 0x0101, 0x0001, 0}, true, true},
        {"top-level TERM_INTERMEDIATE", {0x0105, 0x0001, 0}, false, false},
        {"character below 10 in a run", {0x0105, 0x0003, 9, 0x0001, 0}, false, false},
        {"character below 10 in a literal parameter", {0x0105, 0x0107, 'a', 5, 0x0001, 0}, false, false},
        {"parameter word 0x0100", {0x0105, 0x0100, 0}, false, false},
        {"parameter word 0x0110", {0x0105, 0x0110, 0x0101, 0}, false, false},
        {"words 4..9 are never valid", {0x0105, 0x0002, 0x0004, 0}, false, false},
        {"value cut by the end", {0x8105, 0}, false, false},
        {"numeric parameter without value", {0x0105, 0x0101, 0}, false, false},
        {"nested list never closed", {0x0105, 0x010A, 0x0106, 0}, false, false},
        {"words after TERM_FINAL", {0x0105, 0, 0x0105, 0}, false, true},
    };
    for (const ParseCase &c : cases) {
        const char16_t *data = reinterpret_cast<const char16_t *>(c.words.data());
        const char16_t *term = data + c.words.size();
        EXPECT_EQ(TextValidate(data, term, kTextParseQuiet) == term, c.validates) << c.what;
        // Checking mode asserts on a broken string instead of returning, so the rows that must
        // fail are left out here; the next test covers that side.
        if (c.validates) {
            TextParseBegin(data, term);
            EXPECT_EQ(TextValidate(data, term, kTextParseCheck), term) << c.what;
            TextParseEnd();
        }
        // The encoded test reads up to the first TERM_FINAL.
        EXPECT_EQ(TextIsEncoded(data), c.encoded ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(TextIsEncoded(nullptr), 0u);
}

TEST_F(TextTest, CheckingModeNamesTheBrokenRuleAfterTheDump) {
    struct Case {
        Words words;
        const char *expression;
    };
    // The expressions are the source text of the parser's assertions, spacing included, so
    // rewording a condition there means changing it here. The first row has no TERM_FINAL: 0x0001
    // is the last word, so data + 1 equals term.
    const Case cases[] = {
        {{0x0105, 0x0001}, "data + 1 < term"},
        {{0x0105, 0x0003, 9, 0x0001, 0}, "(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)"},
        {{0x0105, 0x0100, 0}, "IsParam(data)"},
        {{0x0105, 0x0002, 0x0050, 0}, "(*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE"},
        {{0x0105, 0x0101, 0}, "(*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE"},
        {{0x0105, 0x010A, 0x0106, 0}, "data < term"},
        {{0x0105, 0, 0x0105, 0}, "data + 1 == term"},
    };
    for (const Case &c : cases) {
        const char16_t *data = reinterpret_cast<const char16_t *>(c.words.data());
        const char16_t *term = data + c.words.size();
        TextParseBegin(data, term);
        EXPECT_EQ(AssertText([&] { TextValidate(data, term, kTextParseCheck); }), c.expression);
        // The failed validation leaves the bracket open. Without this call the next TextParseBegin
        // would assert.
        TextParseEnd();
    }
    // A nested list word where a plain parameter is expected.
    const char16_t nested[] = {0x010A, 0x0106, 0x0001};
    TextParseBegin(nested, nested + 3);
    EXPECT_EQ(AssertText([&] { TextSkipParam(nested, nested + 3, kTextParseCheck); }), "!IsParamSegment(data)");
    TextParseEnd();
    // A value word cut short, read by the value reader.
    const char16_t cut[] = {0x0050, 0};
    TextParseBegin(cut, cut + 2);
    uint32_t value = 0;
    EXPECT_EQ(AssertText([&] { TextReadValue(cut, cut + 2, &value); }), "(value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
    TextParseEnd();
}

TEST_F(TextTest, TheDumpListsTheWordsEightToALineAndTheTemplate) {
    const char16_t words[] = {0x0105, 0x0107, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x0001, 0x0100, 0};
    LogCapture log;
    TextParseBeginSubstitute(words, words + 12, 261, u"%num1%");
    // The walk fails at 0x0100, the eleventh word, yet the expected dump also shows the 0000
    // behind it: it covers the range given at the start, not the part walked.
    EXPECT_THROW(TextValidate(words, words + 12, kTextParseCheck), EdAssertError);
    TextParseEnd();
    EXPECT_EQ(log.Take(),
              "Text parser data string:\n"
              "0105 0107 0061 0062 0063 0064 0065 0066 \n"
              "0067 0001 0100 0000 \n"
              "\n"
              "Text parser substitute string 261:\n"
              "0025 006e 0075 006d 0031 0025 \n"
              "\n");
}

TEST_F(TextTest, QuietChecksRefuseNestingBeyondTheLimitAndCheckingModeDoesNot) {
    // Depth 1 would give 0105 010A 0105 0001 0000. Both depths are well formed, so only the
    // nesting itself can make the quiet check refuse the second.
    for (uint32_t depth : {kTextMaxNesting, kTextMaxNesting + 1}) {
        Words words{0x0105};
        for (uint32_t n = 0; n < depth; ++n) {
            words.push_back(0x010A);
            words.push_back(0x0105);
        }
        for (uint32_t n = 0; n < depth; ++n)
            words.push_back(TERM_INTERMEDIATE);
        words.push_back(TERM_FINAL);
        const char16_t *data = reinterpret_cast<const char16_t *>(words.data());
        EXPECT_EQ(TextIsEncoded(data), depth <= kTextMaxNesting ? 1u : 0u) << depth;
        TextParseBegin(data, data + words.size());
        EXPECT_EQ(TextValidate(data, data + words.size(), kTextParseCheck), data + words.size());
        TextParseEnd();
    }
}

TEST_F(TextTest, ParseBracketsDoNotNest) {
    const char16_t words[] = {0x0105, 0};
    // This needs a state with no open bracket, so it has to come before the first TextParseBegin.
    EXPECT_ASSERTS(TextParseEnd());
    TextParseBegin(words, words + 2);
    EXPECT_ASSERTS(TextParseBegin(words, words + 2));
    // Ending without an assertion shows that the refused second begin left the first bracket open.
    TextParseEnd();
    EXPECT_ASSERTS(TextParseBegin(nullptr, words));
}

TEST_F(TextTest, EncoderPreconditions) {
    TextWords array;
    // An empty array cannot be finished, nor can one that holds just the word that opens a literal
    // run.
    EXPECT_ASSERTS(TextEncodeFinish(&array));
    ArrayPush(&array, CONCAT_LITERAL);
    EXPECT_ASSERTS(TextEncodeFinish(&array));
    // The cast makes the null a text pointer, so the parameter is a literal without text.
    const TextParam literal[] = {{7, static_cast<const char16_t *>(nullptr)}};
    TextWords fresh;
    EXPECT_ASSERTS(TextEncodeElement(&fresh, 1, literal, 1));
    const char16_t notAValue[] = {0x0050, 0};
    TextWords raw;
    EXPECT_ASSERTS(TextEncodeRawElement(&raw, notAValue, nullptr, 0));
    // A code outside 1..15 is refused by the validation after encoding
    // (which leaves its bracket open).
    EXPECT_ASSERTS(TextEncodeIdParams(1, {{16, 1}}));
    // Closes the bracket left by the refused encoding, so that it does not stay open after this
    // test.
    TextParseEnd();
    // A control character in a literal (a server's or a player's text) is
    // replaced by U+FFFD, and the string is whole.
    const std::u16string cleaned(TextEncodeIdParams(1, {{7, u"a\tb\x01"}}));
    EXPECT_EQ(cleaned.find(u'\t'), std::u16string::npos);
    // The literal is split because a hex escape takes in as many hex digits as follow: written
    // together, the "b" would become part of the number.
    EXPECT_NE(cleaned.find(u"a\xFFFD" u"b\xFFFD"), std::u16string::npos);
}
