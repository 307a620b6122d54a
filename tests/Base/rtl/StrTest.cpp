/*
 * Exercises the string and memory routines on fixed and seeded random inputs, taking the C library
 * as the reference for number parsing and Python's encodings as the reference for UTF-8. Each test
 * fills its own buffers, calls a routine, then checks the text together with the returned count or
 * pointer, and in places the elements just past the result. Buffer sizes passed in include room
 * for the terminator. The token and block readers advance a cursor through its address, so the
 * calls inside those tests depend on their order.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Turns each byte into one UTF-16 unit, so offsets in both texts stay equal. It suits ASCII only:
// where plain char is signed, a byte such as 0x80 would widen to 0xFF80.
std::u16string Widen(const char *s) {
    return std::u16string(s, s + strlen(s));
}

}  // namespace

TEST(StrCopy, AlwaysTerminatesAndNeverWritesPastTheBuffer) {
    char16_t buf[6];
    // The '#' filler is a sentinel: an element that still holds it was not touched by the calls so
    // far.
    std::fill(std::begin(buf), std::end(buf), u'#');
    StrCopyW(buf, u"abcdef", 0);
    EXPECT_EQ(buf[0], u'#') << "0 characters: nothing written";
    StrCopyW(buf, u"abcdef", 1);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], u'#');
    // A size of 4 leaves room for three characters and the terminator in buf[3], so the count is 3
    // and the sentinel in buf[4] survives.
    EXPECT_EQ(StrCopyCountW(buf, u"abcdef", 4), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(buf[4], u'#');
    EXPECT_EQ(StrCopyCountW(buf, u"ab", 6), 2u);

    char nb[4];
    StrCopyA(nb, "xyz123", sizeof nb);
    EXPECT_STREQ(nb, "xyz");

    StrCopyLowerW(buf, u"AbZ\u00C0", 6);
    EXPECT_EQ(std::u16string(buf), u"abz\u00C0") << "only A-Z fold";
    char16_t low[] = u"ABCDEF";
    // The limit counts characters: the first four fold and "EF" stays as it was.
    StrLowerW(low, 4);
    EXPECT_EQ(std::u16string(low), u"abcDEF");
}

TEST(StrAppend, CutsAtTheBufferAndReturnsTheNewEnd) {
    char buf[8] = "abc";
    // The size is that of the whole buffer, not of the free space. Three characters are present,
    // four of the seven new ones fit, and the terminator takes buf[7], which is also the returned
    // end.
    char *end = StrAppendA(buf, "defghij", sizeof buf);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(end, buf + 7);
    char full[4] = {'w', 'x', 'y', 'z'};  // no terminator in the buffer
    // With no terminator inside the given size, the last element is sacrificed for one: 'z' is
    // lost and "q" is not added.
    end = StrAppendA(full, "q", sizeof full);
    EXPECT_STREQ(full, "wxy");
    EXPECT_EQ(end, full + 3);
    char16_t w[6] = u"ab";
    EXPECT_EQ(StrAppendW(w, u"cd", 6), w + 4);
    EXPECT_EQ(std::u16string(w), u"abcd");
}

TEST(StrCompare, NarrowIsSignedAndWideUnsigned) {
    // As a signed char 0x80 is -128 and sorts below 0x41 (65); as a UTF-16 unit it is 128 and
    // sorts above. Swapping one variant for the other therefore changes the order of non-ASCII
    // text.
    EXPECT_EQ(StrCompareA("\x80", "\x41"), -1);
    EXPECT_EQ(StrCompareW(u"\u0080", u"\u0041"), 1);
    EXPECT_EQ(StrCompareW(u"\uFFFF", u"\u0041"), 1);
    EXPECT_EQ(StrCompareA("abc", "abd"), -1);
    EXPECT_EQ(StrCompareA("abc", "abd", 2), 0);
    EXPECT_EQ(StrCompareA("ab", "abc"), -1);
    EXPECT_EQ(StrCompareA("ab\0x", "ab\0y", 5), 0) << "stops after a common terminator";
    EXPECT_EQ(StrCompareNoCaseA("HeLLo", "hello"), 0);
    EXPECT_EQ(StrCompareNoCaseW(u"ABC", u"abd"), -1);
    EXPECT_EQ(StrCompareNoCaseW(u"\u00C0", u"\u00E0"), -1) << "ASCII-only folding";
    // This pins the folding direction. '[' is 0x5B, below 'a' (0x61) but above 'A' (0x41), so
    // folding to upper case would give 1 here.
    EXPECT_EQ(StrCompareNoCaseA("[", "a"), -1) << "'[' sorts before 'a' once 'A' is folded";
}

TEST(StrFind, CharactersAndSubstrings) {
    const char *s = "a/b/c";
    EXPECT_EQ(StrFindCharA(s, '/'), s + 1);
    // The limit of 1 covers just the 'a' at index 0, so the slash at index 1 is out of reach.
    EXPECT_EQ(StrFindCharA(s, '/', 1), nullptr);
    EXPECT_EQ(StrFindCharA(s, 0), s + 5) << "ch 0 finds the terminator";
    EXPECT_EQ(StrFindLastCharA(s, '/'), s + 3);
    EXPECT_EQ(StrFindLastCharA(s, 'z'), nullptr);
    const char16_t *w = u"Hello World";
    EXPECT_EQ(StrFindW(w, u""), w);
    EXPECT_EQ(StrFindW(w, u"World"), w + 6);
    EXPECT_EQ(StrFindW(w, u"world"), nullptr);
    EXPECT_EQ(StrFindNoCaseW(w, u"WORLD"), w + 6);
    EXPECT_EQ(StrFindW(w, u"Worlds"), nullptr);
    const char *t = "aaab";
    // The attempt at index 0 matches "aa" and fails on the third character. The search has to
    // resume at index 1, not behind the partial match, or it would miss the result.
    EXPECT_EQ(StrFindA(t, "aab"), t + 1);
    EXPECT_EQ(StrFindNoCaseA(t, "AB"), t + 2);
}

// Base 0 picks the base from the prefix, so "08" is read as octal, gives 0 and stops at the '8'.
// The end pointer is compared as well as the value because that is where a bare "0x" or a lone "-"
// shows a difference: with no digits the end must equal the start.
TEST(StrToInt, MatchesStrtollWithSaturationAt32Bits) {
    const char *texts[] = {"0", "42", "  -17xyz", "+9", "\t\n 123", "2147483647", "2147483648", "-2147483648",
                           "-2147483649", "99999999999999999999", "0x1F", "0X7fffffff", "0x80000000", "017", "08",
                           "0x", "0xg", "-0x10", "", "   ", "-", "abc", "z", "1e5", "00000000000000000000012"};
    for (uint32_t base : {0u, 8u, 10u, 16u, 36u}) {
        for (const char *t : texts) {
            char *cend = nullptr;
            errno = 0;
            long long ref = strtoll(t, &cend, static_cast<int>(base));
            // The reference is 64 bits wide and is clamped here. "2147483648" becomes INT32_MAX
            // this way, and "99999999999999999999" is first saturated by strtoll and then clamped
            // to the same value.
            int32_t expect = ref > INT32_MAX ? INT32_MAX : ref < INT32_MIN ? INT32_MIN : static_cast<int32_t>(ref);
            const char *end = nullptr;
            EXPECT_EQ(StrToIntA(t, &end, base), expect) << "'" << t << "' base " << base;
            EXPECT_EQ(end, cend) << "'" << t << "' base " << base;
            std::u16string w = Widen(t);
            const char16_t *wend = nullptr;
            EXPECT_EQ(StrToIntW(w.c_str(), &wend, base), expect) << t;
            // The two ends point into different buffers, so their offsets are compared.
            EXPECT_EQ(wend - w.c_str(), cend - t) << t;
        }
    }
}

TEST(StrToUint, SaturatesTheMagnitudeAndNegatesModulo32Bits) {
    // The used column counts all consumed characters, blanks and sign included: "  12ab" uses 6. A
    // magnitude that overflows gives 0xFFFFFFFF with no negation afterwards, so "-4294967296" does
    // not become 1, while "-5" fits and wraps to 0xFFFFFFFB. Bases 1 and 37 lie outside 2 to 36:
    // the value is 0 and the end stays at the start.
    struct {
        const char *text;
        uint32_t base;
        uint32_t value;
        size_t used;
    } rows[] = {
        {"4294967295", 10, 0xFFFFFFFFu, 10}, {"4294967296", 10, 0xFFFFFFFFu, 10}, {"-1", 10, 0xFFFFFFFFu, 2},
        {"-5", 0, 0xFFFFFFFBu, 2},           {"-4294967296", 10, 0xFFFFFFFFu, 11}, {"0xffffffff", 0, 0xFFFFFFFFu, 10},
        {"0777", 0, 0777u, 4},               {"  12ab", 16, 0x12ABu, 6},           {"zz", 36, 35u * 36 + 35, 2},
        {"12", 1, 0, 0},                     {"12", 37, 0, 0},
    };
    for (const auto &r : rows) {
        const char *end = nullptr;
        EXPECT_EQ(StrToUintA(r.text, &end, r.base), r.value) << r.text;
        EXPECT_EQ(static_cast<size_t>(end - r.text), r.used) << r.text;
    }
    // Within 32 bits the unsigned parse agrees with strtoul.
    for (const char *t : {"0", "123", "0x10", "010", "-7", "  +3"}) {
        // The cast drops the upper half where unsigned long has 64 bits: "-7" then leaves
        // 0xFFFFFFF9. A null end pointer is accepted.
        EXPECT_EQ(StrToUintA(t, nullptr, 0), static_cast<uint32_t>(strtoul(t, nullptr, 0))) << t;
    }
}

TEST(StrToFloat, MatchesStrtodOnDecimalText) {
    const char *texts[] = {"0",        "1.5",    "-2.25e3", "  .5",        "5.",    "1e-310", "1e400", "-1e400",
                           "3.14159x", "1e",     "1e+",     "+7E2",        "abc",   ".",      "-",     "0.1",
                           "123456789012345678901234567890", "2.2250738585072014e-308", "4.9e-324", "1.7976931348623157e308"};
    for (const char *t : texts) {
        char *cend = nullptr;
        double ref = strtod(t, &cend);
        std::u16string w = Widen(t);
        const char16_t *end = nullptr;
        double got = StrToFloatW(w.c_str(), &end);
        EXPECT_EQ(end - w.c_str(), cend - t) << t;
        // Comparing the bytes demands the same rounding to the last bit, also for subnormals such
        // as 1e-310, and would tell -0.0 from 0.0, which == does not.
        EXPECT_EQ(memcmp(&got, &ref, sizeof got), 0) << t << ": " << got << " vs " << ref;
    }
    // No hexadecimal, infinity or NaN spellings: those are decimal-only here.
    const char16_t *end = nullptr;
    // Just the leading "0" is consumed, hence the end on 'x'; strtod would read 16. For "inf"
    // nothing is consumed.
    EXPECT_EQ(StrToFloatW(u"0x10", &end), 0.0);
    EXPECT_EQ(*end, u'x');
    EXPECT_EQ(StrToFloatW(u"inf", &end), 0.0);
    EXPECT_EQ(*end, u'i');
}

TEST(StrGetToken, QuotedTokensAndDroppedOverflow) {
    // The quote is listed among the separators, and that is what turns quoting on. The blank
    // inside "a b" then belongs to the token, and both quotes are dropped.
    const char16_t *seps = u" \"";
    const char16_t *cursor = u" \"a b\" c";
    char16_t tok[16];
    ASSERT_EQ(StrGetTokenW(&cursor, tok, 16, seps), 1u);
    EXPECT_EQ(std::u16string(tok), u"a b");
    ASSERT_EQ(StrGetTokenW(&cursor, tok, 16, seps), 1u);
    EXPECT_EQ(std::u16string(tok), u"c");
    // At the end of the text the result is 0 and the buffer is emptied, so the previous token does
    // not linger. The return value has to be checked, since an empty quoted token also leaves an
    // empty buffer.
    EXPECT_EQ(StrGetTokenW(&cursor, tok, 16, seps), 0u);
    EXPECT_EQ(std::u16string(tok), u"");

    cursor = u"\"\"";
    EXPECT_EQ(StrGetTokenW(&cursor, tok, 16, seps), 1u) << "an empty quoted token counts";
    EXPECT_EQ(std::u16string(tok), u"");
    EXPECT_EQ(*cursor, 0);

    cursor = u"abcdefgh ij";
    EXPECT_EQ(StrGetTokenW(&cursor, tok, 4, seps), 1u);
    EXPECT_EQ(std::u16string(tok), u"abc");
    EXPECT_EQ(*cursor, u' ') << "extra characters are consumed; the cursor rests on the separator";

    // Without the quote among the separators a quote is an ordinary character.
    cursor = u"\"a b\"";
    EXPECT_EQ(StrGetTokenW(&cursor, tok, 16, u" "), 1u);
    EXPECT_EQ(std::u16string(tok), u"\"a");

    // A missing closing quote is no error: the token runs to the terminator, blanks included.
    cursor = u"\"unclosed tail";
    EXPECT_EQ(StrGetTokenW(&cursor, tok, 16, seps), 1u);
    EXPECT_EQ(std::u16string(tok), u"unclosed tail");
    EXPECT_EQ(*cursor, 0);
}

TEST(StrNext, StopsWhenTheTerminatorIsMissing) {
    const char block[] = {'a', 'b', 0, 'c', 0, 'd', 'e'};
    const char *cursor = block;
    const char *end = block + sizeof block;
    EXPECT_STREQ(StrNextA(&cursor, end), "ab");
    EXPECT_STREQ(StrNextA(&cursor, end), "c");
    // The last item, "de", has no terminator before the end, so it is refused as a whole and the
    // cursor stays at its first byte, index 5.
    EXPECT_EQ(StrNextA(&cursor, end), nullptr);
    EXPECT_EQ(cursor, block + 5);

    const char16_t wide[] = {u'x', 0, u'y', 0};
    const char16_t *wc = wide;
    // The wide variant takes its end as a byte pointer, which lets a block end in the middle of a
    // unit. The first item with its terminator fills bytes 0 to 3.
    const auto *bytes = reinterpret_cast<const uint8_t *>(wide);
    EXPECT_EQ(StrNextW(&wc, bytes + 4), wide);
    // The second terminator lies in bytes 6..7: an end at byte 7 cuts it.
    EXPECT_EQ(StrNextW(&wc, bytes + 7), nullptr);
    EXPECT_EQ(StrNextW(&wc, bytes + 8), wide + 2);
}

TEST(StrCase, CharToLowerFoldsLatin1Capitals) {
    // Folding adds 0x20 to 0xC0 and 0xDD, but 0xD7, 0xD8 and 0xDE come back unchanged.
    // StrCopyLowerW differs: it leaves 0xC0 alone.
    EXPECT_EQ(CharToLowerW(0xC0), 0xE0);
    EXPECT_EQ(CharToLowerW(0xDD), 0xFD);
    EXPECT_EQ(CharToLowerW(0xD7), 0xD7);
    EXPECT_EQ(CharToLowerW(0xD8), 0xD8);
    EXPECT_EQ(CharToLowerW(0xDE), 0xDE);
    EXPECT_EQ(CharToLowerW(u'Q'), u'q');
    EXPECT_EQ(CharToLowerW(0x100), 0x100);
    // Just the low four bits select the digit: 0x1A gives 10, hence 'A'.
    EXPECT_EQ(HexDigit(0x1A), 'A');
}

TEST(StrDup, CopiesFromTheAllocator) {
    char16_t *w = StrDupW(u"dup");
    EXPECT_EQ(std::u16string(w), u"dup");
    // The size is in bytes with the terminator: four units of two bytes. The copy belongs to the
    // caller, who releases it with MemFree; even an empty text takes one byte.
    EXPECT_EQ(StrSizeW(w), 8u);
    MemFree(w);
    char *a = StrDupA("");
    EXPECT_EQ(StrSizeA(a), 1u);
    MemFree(a);
}

TEST(MemRoutines, CompareIsUnsignedAndCursorNeverPassesTheEnd) {
    EXPECT_EQ(MemCompare("\x80", "\x41", 1), 1);
    EXPECT_EQ(MemCompare("abc", "abd", 3), -1);
    EXPECT_EQ(MemCompare("abc", "abd", 2), 0);
    uint8_t block[10] = {};
    const uint8_t *cursor = block;
    EXPECT_EQ(MemCursorTake(&cursor, block + 10, 4), block);
    // Six bytes are left, so a request for 7 returns null and must not move the cursor; the
    // request for exactly 6 then still succeeds.
    EXPECT_EQ(MemCursorTake(&cursor, block + 10, 7), nullptr);
    EXPECT_EQ(cursor, block + 4);
    EXPECT_EQ(MemCursorTake(&cursor, block + 10, 6), block + 4);
    // Adding SIZE_MAX to a pointer would wrap around, so the size has to be compared with the
    // bytes that remain, here 0.
    EXPECT_EQ(MemCursorTake(&cursor, block + 10, SIZE_MAX), nullptr);
    uint32_t words[3] = {1, 2, 3}, copy[3] = {};
    MemCopyDwords(copy, words, 3);
    EXPECT_EQ(copy[2], 3u);
    char over[] = "abcdef";
    // Source and destination overlap by three bytes. A plain forward copy would read bytes it had
    // already overwritten and leave "aaaaaf".
    MemMove(over + 1, over, 4);
    EXPECT_STREQ(over, "aabcdf");
}

// Reference encodings from python3: s.encode('utf-8', 'surrogatepass').
TEST(StrUtf8, EncodesEachUnitAsPythonSurrogatepassDoes) {
    // The rows sit on both sides of the length limits: 0x7F takes one byte, 0x80 and 0x7FF two,
    // 0x800 three. Units are encoded one by one, so the pair 0xD83D 0xDE00 becomes two three-byte
    // sequences instead of one of four bytes, and a lone surrogate survives the way back.
    struct {
        std::u16string units;
        const char *utf8;
    } rows[] = {
        {{0x41}, "\x41"},
        {{0xE9}, "\xc3\xa9"},
        {{0x7F, 0x80}, "\x7f\xc2\x80"},
        {{0x7FF, 0x800}, "\xdf\xbf\xe0\xa0\x80"},
        {{0xFFFF}, "\xef\xbf\xbf"},
        {{0xD83D, 0xDE00}, "\xed\xa0\xbd\xed\xb8\x80"},
        {{0xDC00}, "\xed\xb0\x80"},
        {{0xD800, 0x41}, "\xed\xa0\x80\x41"},
        {{0x20AC, 0x31}, "\xe2\x82\xac\x31"},
        {{0x10, 0x7FF, 0xD7FF, 0xE000, 0xFFFD}, "\x10\xdf\xbf\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd"},
    };
    for (const auto &r : rows) {
        char out[32];
        uint32_t n = StrToUtf8(out, r.units.c_str(), sizeof out);
        EXPECT_EQ(std::string(out, n), r.utf8);
        EXPECT_EQ(out[n], 0);
        EXPECT_EQ(StrUtf8Size(r.units.c_str()), n + 1);
        char16_t back[16];
        EXPECT_EQ(StrFromUtf8(back, r.utf8, 16), r.units.size());
        EXPECT_EQ(std::u16string(back), r.units);
    }
}

TEST(StrUtf8, StopsBeforeACharacterThatDoesNotFit) {
    char out[4] = {'#', '#', '#', '#'};
    // The character needs two bytes and the terminator a third. With room for 2 the result is an
    // empty text, and the untouched out[1] shows that no half sequence was written.
    EXPECT_EQ(StrToUtf8(out, u"\u00e9", 2), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], '#');
    EXPECT_EQ(StrToUtf8(out, u"\u00e9", 3), 2u);
    EXPECT_EQ(std::string(out), "\xc3\xa9");
    // "ab" takes two bytes, and the next character would need three more plus the terminator, so
    // the text ends after "ab".
    EXPECT_EQ(StrToUtf8(out, u"ab\u20ac", 4), 2u);
    EXPECT_EQ(StrToUtf8(out, u"x", 0), 0u);
    EXPECT_EQ(out[0], 'a') << "nothing written into 0 bytes";
    // The second argument limits the units read: one unit of three bytes plus the terminator makes
    // 4.
    EXPECT_EQ(StrUtf8Size(u"\u20ac\u20ac", 1), 4u);

    char16_t w[3];
    EXPECT_EQ(StrFromUtf8(w, "abcdef", 3), 2u);
    EXPECT_EQ(std::u16string(w), u"ab");
}

TEST(StrUtf8, DecodesLooselyAndNeverReadsPastTheTerminator) {
    char16_t w[16];
    EXPECT_EQ(StrFromUtf8(w, "\x41\xc3\xa9\x42", 16), 3u);
    EXPECT_EQ(std::u16string(w), u"A\u00e9B");
    // Stray continuation bytes and four-byte leads are skipped.
    EXPECT_EQ(StrFromUtf8(w, "\x80x\xf0\x9f\x98\x80y", 16), 2u);
    EXPECT_EQ(std::u16string(w), u"xy");
    // A foreign byte inside a sequence is consumed without adding bits.
    EXPECT_EQ(StrFromUtf8(w, "\xc3\x41z", 16), 2u);
    EXPECT_EQ(w[0], 0x03);
    EXPECT_EQ(w[1], u'z');
    // A sequence cut by the terminator emits nothing. The bytes after the
    // terminator are guarded by the sanitizer: reading them would fault.
    for (const char *cut : {"a\xe2", "a\xe2\x82", "a\xc3"}) {
        size_t n = strlen(cut) + 1;
        auto *exact = static_cast<char *>(malloc(n));
        memcpy(exact, cut, n);
        EXPECT_EQ(StrFromUtf8(w, exact, 16), 1u) << cut;
        EXPECT_EQ(std::u16string(w), u"a");
        free(exact);
    }
}

TEST(StrUtf8, EveryUnitRoundTrips) {
    std::mt19937 rng(7);
    // Zero is left out because it would end the text early. Lone surrogates are in the range and
    // have to survive too.
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    for (int round = 0; round < 200; ++round) {
        std::u16string s;
        for (int i = 0; i < 40; ++i)
            s += static_cast<char16_t>(unit(rng));
        // The buffer has exactly the computed size, so a size that is one too small shows up as a
        // cut text.
        std::vector<char> utf8(StrUtf8Size(s.c_str()));
        ASSERT_EQ(StrToUtf8(utf8.data(), s.c_str(), static_cast<uint32_t>(utf8.size())), utf8.size() - 1);
        std::u16string back(s.size() + 1, u'#');
        ASSERT_EQ(StrFromUtf8(back.data(), utf8.data(), static_cast<uint32_t>(back.size())), s.size());
        back.resize(s.size());
        ASSERT_EQ(back, s);
    }
}

namespace {
// Passes its arguments on as a va_list, so the variant that takes one can be tested from an
// ordinary call.
void VAppend(CArray<char> *array, const char *format, ...) {
    va_list args;
    va_start(args, format);
    StrAppendVFormatA(array, format, args);
    va_end(args);
}
}  // namespace

TEST(StrAppendFormat, KeepsOneTerminatorAndGrowsPastTheWindow) {
    CArray<char> text(256);
    StrAppendFormatA(&text, "%s=%d", "a", 1);
    // Count includes the terminator: three characters and one. The next call writes over that
    // terminator, so three more characters give 7, not 8.
    EXPECT_EQ(text.Count(), 4u);
    EXPECT_STREQ(text.data, "a=1");
    StrAppendFormatA(&text, "; %s", "b");
    EXPECT_EQ(text.Count(), 7u) << "the old terminator is dropped";
    EXPECT_STREQ(text.data, "a=1; b");
    std::string big(1000, 'q');
    StrAppendFormatA(&text, "[%s]", big.c_str());
    EXPECT_EQ(text.Count(), 7u + 1002u);
    EXPECT_EQ(std::string(text.data), "a=1; b[" + big + "]");
    VAppend(&text, "%ld%S", 7, u"w");
    // Starting four before Count leaves the last three characters in front of the terminator. In a
    // narrow format %S takes a wide text; in a wide format, as below, it takes a narrow one.
    EXPECT_EQ(std::string(text.data).substr(text.Count() - 4), "]7w");

    CArray<char16_t> wide;
    StrAppendFormatW(&wide, u"%s %S", u"x", "y");
    StrAppendFormatW(&wide, u"%s", std::u16string(300, u'z').c_str());
    // Three characters from the first call, 300 from the second and a single terminator.
    EXPECT_EQ(wide.Count(), 304u);
    EXPECT_EQ(wide[303], 0);
    EXPECT_EQ(std::u16string(wide.data).substr(0, 4), u"x yz");
}

TEST(StrNextToken, SplitsAtSeparatorsWithQuotedTokensKeptWhole) {
    struct Case {
        const char16_t *text;
        std::vector<std::u16string> tokens;
    };
    const Case cases[] = {
        {u"a;b;c", {u"a", u"b", u"c"}},
        {u";;a;;b;", {u"a", u"b"}},                  // leading and repeated separators skipped
        {u"\"x; y\";z", {u"x; y", u"z"}},            // separators inside quotes kept, quotes dropped
        {u"\"\";a", {u"", u"a"}},                     // an empty quoted token counts
        {u"a \"b\" c;d", {u"a \"b\" c", u"d"}},       // a quote inside a token is a character
        {u"\"open;end", {u"open;end"}},               // an unclosed quote runs to the end
        {u"", {}},
        {u";;", {}},
    };
    for (const Case &c : cases) {
        const char16_t *cursor = c.text;
        std::vector<std::u16string> got;
        CArray<char16_t> token;
        while (StrNextToken(&cursor, &token, u";")) {
            ASSERT_EQ(token.Count(), StrLenW(token.data) + 1) << "the token and its terminator";
            got.emplace_back(token.data);
            // The next call demands an empty array, so each token is copied out and the array
            // cleared before the loop goes on.
            ArrayTruncate(&token, 0);
        }
        EXPECT_EQ(got, c.tokens) << std::string(c.text, c.text + StrLenW(c.text));
        EXPECT_EQ(*cursor, 0) << "the cursor ends on the terminator";
    }
    CArray<char16_t> full;
    const char16_t *cursor = u"a";
    StrNextToken(&cursor, &full, u";");
    // The array still holds "a" and its terminator. The call asserts although no token is left in
    // the text, so emptiness is required on every call.
    EXPECT_ASSERTS(StrNextToken(&cursor, &full, u";")) << "the array must be empty";
}

TEST(StrGetTokenToArray, TakesTheWholeTokenWithItsTerminator) {
    const char16_t *cursor = u"  \"a quoted token\" tail";
    CArray<char16_t> token;
    EXPECT_EQ(StrGetTokenToArrayW(&cursor, &token, u" \""), 1u);
    EXPECT_EQ(token.Count(), 15u);
    EXPECT_EQ(std::u16string(token.data), u"a quoted token");
    EXPECT_ASSERTS(StrGetTokenToArrayW(&cursor, &token, u" \"")) << "the array must be empty";
    ArrayTruncate(&token, 0);
    // "tail" is still there to be read after the call that asserted.
    EXPECT_EQ(StrGetTokenToArrayW(&cursor, &token, u" \""), 1u);
    EXPECT_EQ(std::u16string(token.data), u"tail");
    ArrayTruncate(&token, 0);
    EXPECT_EQ(StrGetTokenToArrayW(&cursor, &token, u" \""), 0u);
    // Without a token the array stays wholly empty, not even a terminator, so its data must not be
    // read as a text after a 0.
    EXPECT_EQ(token.Count(), 0u);
}
