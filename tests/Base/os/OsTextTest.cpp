/*
 * Checks text conversion between UTF-16 and UTF-8, system error texts and the formatter. Fixed
 * rows cover the edges, such as short buffers, split surrogate pairs and malformed bytes, while
 * random well-formed text is compared with iconv and converted back. Output sizes count the
 * terminator and returned lengths do not, so a result can be at most one less than the size.
 */
#include <iconv.h>

#include <cstdarg>
#include <random>
#include <string>
#include <vector>

#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// glibc's iconv as the reference for well-formed text.
std::string IconvUtf16ToUtf8(const std::u16string &s) {
    // Naming the byte order stops iconv from expecting a byte order mark; it also means that the
    // host must be little-endian.
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    // One UTF-16 unit needs at most three bytes and a pair needs four, so four per unit is always
    // enough.
    std::string out(s.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(reinterpret_cast<const char *>(s.data()));
    size_t inLeft = s.size() * 2;
    char *o = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<size_t>(-1));
    // iconv lowers outLeft by the bytes it wrote, so the difference is the length of the result.
    out.resize(out.size() - outLeft);
    return out;
}

// Builds the va_list that OsVsnprintfA expects, so tests can pass plain arguments.
int Vsn(char *out, uint32_t n, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int r = OsVsnprintfA(out, n, format, args);
    va_end(args);
    return r;
}

}  // namespace

TEST(OsText, WideToAnsiCutsAtAWholeCharacter) {
    char out[16];
    EXPECT_EQ(OsWideToAnsi(out, u"0123456789", 6), 5u);
    EXPECT_STREQ(out, "01234");
    EXPECT_EQ(OsWideToAnsi(out, u"ab\u20ac", 5), 2u) << "the euro sign needs three bytes";
    EXPECT_STREQ(out, "ab");
    // Two letters, three bytes for the euro sign and the terminator fill the six bytes exactly.
    // One byte less drops the whole sign.
    EXPECT_EQ(OsWideToAnsi(out, u"ab\u20ac", 6), 5u);
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(OsWideToAnsi(out, pair, 16), 4u) << "a pair is one four-byte character";
    EXPECT_STREQ(out, "\xf0\x9f\x98\x80");
    EXPECT_EQ(OsWideToAnsi(out, pair, 4), 0u) << "never half a pair";
    const char16_t lone[] = {u'x', 0xDC00, u'y', 0};
    EXPECT_EQ(OsWideToAnsi(out, lone, 16), 5u);
    EXPECT_STREQ(out, "x\xef\xbf\xbdy");
    // The marker shows that a size of 0 writes nothing, not even a terminator. A negative size is
    // a failed assertion instead.
    out[0] = '#';
    EXPECT_EQ(OsWideToAnsi(out, u"abc", 0), 0u);
    EXPECT_EQ(out[0], '#');
    EXPECT_ASSERTS(OsWideToAnsi(nullptr, u"abc", 4));
    EXPECT_ASSERTS(OsWideToAnsi(out, u"abc", -1));
}

TEST(OsText, AnsiToWideReplacesMalformedBytesAsPythonDoes) {
    // Reference: bytes.decode('utf-8', 'replace') of python3.
    struct {
        // A sequence that breaks off becomes one U+FFFD for all its valid leading bytes, so E2 82
        // 7A gives one and then "z". Where the second byte is already not allowed, as in ED A0 80,
        // every byte gets its own.
        const char *utf8;
        std::vector<uint16_t> units;
    } rows[] = {
        {"\x61\x80\x62", {0x0061, 0xFFFD, 0x0062}},
        {"\xc3", {0xFFFD}},
        {"\xe2\x82", {0xFFFD}},
        {"\xe2\x82\x7a", {0xFFFD, 0x007A}},
        {"\xf0\x9f\x98\x80", {0xD83D, 0xDE00}},
        {"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xc0\xaf", {0xFFFD, 0xFFFD}},
        {"\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xf0\x9f\x98", {0xFFFD}},
        {"\xff\xfe", {0xFFFD, 0xFFFD}},
        {"\xe0\x80\xaf", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\x6f\x6b\xf8\x88\x80\x80\x80", {0x006F, 0x006B, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (const auto &r : rows) {
        char16_t out[16];
        uint32_t n = OsAnsiToWide(out, r.utf8, 16);
        EXPECT_EQ(std::vector<uint16_t>(out, out + n), r.units) << r.utf8;
        EXPECT_EQ(out[n], 0);
    }
    char16_t out[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(OsAnsiToWide(out, "abc", 0), 0u);
    EXPECT_EQ(out[0], u'#');
    // The letter, the pair and the terminator need four units, so with three the pair is left out
    // as a whole.
    EXPECT_EQ(OsAnsiToWide(out, "x\xf0\x9f\x98\x80", 3), 1u) << "never half a pair";
    EXPECT_EQ(std::u16string(out), u"x");
    EXPECT_ASSERTS(OsAnsiToWide(nullptr, "abc", 4));
}

TEST(OsText, ConversionsAgreeWithIconvAndRoundTrip) {
    std::mt19937 rng(11);
    // Starts at 1 because a zero would end the string early. The range is 0x800 short to make room
    // for the shift below: 0xD800 becomes 0xE000 and the largest value becomes 0x10FFFF.
    std::uniform_int_distribution<uint32_t> cp(1, 0x10FFFF - 0x800);
    for (int round = 0; round < 300; ++round) {
        std::u16string s;
        for (int i = 0; i < 30; ++i) {
            uint32_t c = cp(rng);
            if (c >= 0xD800)
                c += 0x800;  // skip the surrogate block
            if (c >= 0x10000) {
                // U+1F600 leaves 0xF600 after the subtraction; its upper ten bits give 0xD83D and
                // its lower ten give 0xDE00.
                s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                s += static_cast<char16_t>(c);
            }
        }
        std::string ref = IconvUtf16ToUtf8(s);
        // Exactly the text and its terminator, so a converter that asks for spare room fails here.
        std::vector<char> narrow(ref.size() + 1);
        ASSERT_EQ(OsWideToAnsi(narrow.data(), s.c_str(), static_cast<int32_t>(narrow.size())), ref.size());
        ASSERT_EQ(std::string(narrow.data()), ref);
        std::vector<char16_t> back(s.size() + 1);
        ASSERT_EQ(OsAnsiToWide(back.data(), narrow.data(), static_cast<int32_t>(back.size())), s.size());
        ASSERT_EQ(std::u16string(back.data()), s);
    }
}

TEST(OsText, ErrorTextsAreOneLineSystemMessages) {
    char16_t out[128];
    uint32_t n = OsErrorGetText(2, 128, out);
    EXPECT_EQ(std::u16string(out, n), u"No such file or directory");
    EXPECT_GT(OsErrorGetText(0x20000000u | 71u, 128, out), 0u) << "an unmapped errno keeps its own message";
    EXPECT_EQ(OsErrorGetText(12345, 128, out), 0u);
    EXPECT_EQ(out[0], 0);
    // Four units hold "No " and the terminator. A size of 0 is a failed assertion here, unlike in
    // the conversions above.
    EXPECT_EQ(OsErrorGetText(2, 4, out), 3u);
    EXPECT_ASSERTS(OsErrorGetText(2, 0, out));
}

TEST(OsText, PlatformFormatterReportsACutAsNegative) {
    char out[8];
    EXPECT_EQ(Vsn(out, 8, "%ld-%S", 42, u"ok"), 5);
    EXPECT_STREQ(out, "42-ok");
    // Eight characters leave no room for the terminator. Standard vsnprintf would return 8, but
    // this one must return a negative number and still terminate the seven that fit.
    EXPECT_LT(Vsn(out, 8, "%s", "12345678"), 0);
    EXPECT_STREQ(out, "1234567");
}
