/*
 * Checks the formatter mainly by running the same directive through it and through glibc's
 * snprintf and comparing the text. Directives builds the format strings, Ours hands them to
 * StrFormatArgsA with an argument array, and Glibc makes the matching variadic call. Where Windows
 * and C differ, such as l being 32 bits or %S switching between narrow and wide, the expected text
 * is written out instead. The remaining tests cover cut output, formats that do not fit their
 * arguments, and the va_list forms.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Every combination of flags, width and precision with one conversion.
std::vector<std::string> Directives(const char *sizePrefix, const char *conversions, bool withPrecision) {
    // One bit of mask per flag, so mask 17 gives "-0". With precisions, each conversion yields 32
    // * 4 * 5 = 640 directives, for instance %-09.3llx.
    const char *flagChars = "-+ #0";
    const char *widths[] = {"", "1", "9", "*"};
    const char *precisions[] = {"", ".0", ".3", ".12", ".*"};
    std::vector<std::string> out;
    for (int mask = 0; mask < 32; ++mask) {
        std::string flags;
        for (int i = 0; i < 5; ++i)
            if (mask & (1 << i))
                flags += flagChars[i];
        for (const char *w : widths)
            for (const char *p : precisions) {
                if (!withPrecision && *p)
                    continue;
                for (const char *c = conversions; *c; ++c)
                    out.push_back("%" + flags + w + p + sizePrefix + *c);
            }
    }
    return out;
}

bool HasStar(const std::string &f, size_t from) {
    return f.find('*', from) != std::string::npos;
}

// Formats with the project's formatter through the runtime-format path, with
// the star arguments first as printf takes them.
std::string Ours(const std::string &format, int width, int precision, StrArg value) {
    std::vector<StrArg> args;
    // A star before the dot is the width, one after it the precision. In %9.*d the star follows
    // the dot, so only the precision is passed; %*.*d takes both, width first.
    size_t dot = format.find('.');
    size_t star = format.find('*');
    if (star != std::string::npos && (dot == std::string::npos || star < dot))
        args.push_back(StrArg(width));
    if (dot != std::string::npos && HasStar(format, dot))
        args.push_back(StrArg(precision));
    args.push_back(value);
    // Same size as in Glibc, so longer text, such as that of %.1200f, is cut at 511 characters on
    // both sides and compared up to there.
    char buf[512];
    StrFormatArgsA(buf, sizeof buf, format.c_str(), args.data(), static_cast<uint32_t>(args.size()));
    return buf;
}

template <typename T>
std::string Glibc(const std::string &format, int width, int precision, T value) {
    char buf[512];
    size_t dot = format.find('.');
    size_t star = format.find('*');
    bool ws = star != std::string::npos && (dot == std::string::npos || star < dot);
    bool ps = dot != std::string::npos && HasStar(format, dot);
    // snprintf takes its arguments in order, so a width or precision for which the format has no
    // star would be printed as the value. Hence one call for each combination.
    if (ws && ps)
        snprintf(buf, sizeof buf, format.c_str(), width, precision, value);
    else if (ws)
        snprintf(buf, sizeof buf, format.c_str(), width, value);
    else if (ps)
        snprintf(buf, sizeof buf, format.c_str(), precision, value);
    else
        snprintf(buf, sizeof buf, format.c_str(), value);
    return buf;
}

uint32_t VaHelperA(char *buf, uint32_t n, const char *format, ...) {
    va_list args;
    va_start(args, format);
    uint32_t r = StrVPrintfA(buf, n, format, args);
    va_end(args);
    return r;
}

int VsnHelperW(char16_t *buf, uint32_t n, const char16_t *format, ...) {
    va_list args;
    va_start(args, format);
    // The result is signed because a cut is reported as -1, unlike the count that VaHelperA
    // returns.
    int r = StrVsnprintfW(buf, n, format, args);
    va_end(args);
    return r;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat"

TEST(StrPrintf, IntegerDirectivesMatchGlibc) {
    const int32_t values32[] = {0, 1, -1, 7, 42, -42, 255, 4096, INT32_MAX, INT32_MIN, static_cast<int32_t>(0xDEADBEEF)};
    const int64_t values64[] = {0, 1, -1, INT64_MAX, INT64_MIN, 0x123456789ABCDEFll, -1234567890123ll};
    // A negative star width means left-justified, and a negative star precision counts as none
    // given. Precision 0 with the value 0 prints no digits.
    const std::pair<int, int> stars[] = {{5, 2}, {-7, -1}, {0, 0}};
    size_t checked = 0;
    for (const auto &f : Directives("", "diuoxX", true)) {
        for (int32_t v : values32)
            for (auto [w, p] : stars) {
                ASSERT_EQ(Ours(f, w, p, StrArg(v)), Glibc(f, w, p, v)) << f << " " << v << " *" << w << " .*" << p;
                ++checked;
            }
    }
    // 64-bit values: Windows spells the size I64 or ll, glibc ll.
    for (const char *prefix : {"ll", "I64"}) {
        for (const auto &f : Directives(prefix, "diuoxX", true)) {
            // Only the copy for glibc is respelled; the project's formatter gets the prefix as it
            // is, so I64 itself is tested.
            std::string g = f;
            g.replace(g.find(prefix), strlen(prefix), "ll");
            for (int64_t v : values64) {
                ASSERT_EQ(Ours(f, 3, 20, StrArg(v)), Glibc(g, 3, 20, static_cast<long long>(v))) << f << " " << v;
                ++checked;
            }
        }
    }
    // Guards against loops that run empty; the 32-bit part alone makes 3840 * 11 * 3 = 126720
    // comparisons.
    EXPECT_GT(checked, 20000u);
}

TEST(StrPrintf, FloatingDirectivesMatchGlibc) {
    // 0.5, 1.5 and 2.5 are exact ties in binary, so %.0f shows the rounding to even: 0, 2 and 2.
    // Negative zero, the infinities and both NaNs check the sign.
    const double values[] = {0.0,    -0.0,    1.0,       1.5,    2.5,     -2.5,   0.1,    0.05,     123456789.0,
                             1e-5,   1e-4,    999999.5,  1e15,   1e16,    1e100,  1e308,  5e-324,   -123.456,
                             0.5,    9.9999,  99999.99,  1e-300, 3.14159265358979,   std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::nan(""), -std::nan("")};
    const std::pair<int, int> stars[] = {{12, 4}, {-9, 0}, {3, 17}};
    for (const auto &f : Directives("", "fFeEgG", true)) {
        // glibc loses the zeros that '#' keeps when %g rounding carries into
        // a new digit (999999.5 -> "1.e+06"); C asks for "1.00000e+06".
        bool glibcCarryBug = f.find('#') != std::string::npos && f.find_first_of("gG") != std::string::npos;
        for (double v : values)
            for (auto [w, p] : stars)
                if (!(glibcCarryBug && v == 999999.5)) {
                    ASSERT_EQ(Ours(f, w, p, StrArg(v)), Glibc(f, w, p, v)) << f << " " << v;
                }
    }
    // Covers the value skipped above. Rounding 999999.5 to six digits carries to 1000000, whose
    // exponent 6 is no longer below the precision, so the e form is used and '#' keeps its zeros.
    EXPECT_EQ(Ours("%#g", 0, 0, StrArg(999999.5)), "1.00000e+06");
    EXPECT_EQ(Ours("%#.3g", 0, 0, StrArg(999.5)), "1.00e+03");
    // Precisions past the exact digits of a double are zeros.
    for (const char *f : {"%.1200f", "%.900e", "%#.1000g", "%.400g"}) {
        for (double v : {1.0 / 3.0, 1e300, 5e-324})
            ASSERT_EQ(Ours(f, 0, 0, StrArg(v)), Glibc(f, 0, 0, v)) << f << " " << v;
    }
}

TEST(StrPrintf, NarrowTextAndCharactersMatchGlibc) {
    const char *texts[] = {"", "a", "hello", "longer than twelve chars"};
    for (const auto &f : Directives("", "s", true)) {
        if (f.find_first_of("+ #0") != std::string::npos)
            continue;  // flags that C leaves undefined for strings
        for (const char *t : texts)
            ASSERT_EQ(Ours(f, 8, 3, StrArg(t)), Glibc(f, 8, 3, t)) << f << " '" << t << "'";
    }
    for (const char *f : {"%c", "%5c", "%-5c|", "%*c"}) {
        ASSERT_EQ(Ours(f, 4, 0, StrArg('x')), Glibc(f, 4, 0, 'x')) << f;
    }
}

TEST(StrPrintf, WindowsConventionsForSizesAndTextWidths) {
    char buf[128];
    // l is 32 bits, ll and I64 64 bits, I and z pointer width.
    StrPrintfA(buf, sizeof buf, "%ld %lu %lx", -5, 0xFFFFFFFFu, 0xABCDu);
    EXPECT_STREQ(buf, "-5 4294967295 abcd");
    StrPrintfA(buf, sizeof buf, "%lld %I64u %I64X", -5ll, 0xFFFFFFFFFFFFFFFFull, uint64_t{0x1234567890});
    EXPECT_STREQ(buf, "-5 18446744073709551615 1234567890");
    StrPrintfA(buf, sizeof buf, "%Iu %zu %I32d", size_t{1} << 40, size_t{7}, -3);
    EXPECT_STREQ(buf, "1099511627776 7 -3");
    // Only the low bits count: 0x18000 keeps 0x8000, which is -32768 signed and 32768 unsigned;
    // 0x1FF keeps 0xFF.
    StrPrintfA(buf, sizeof buf, "%hd %hu %hhd %hhx", 0x18000, 0x18000, 0x1FF, 0x1FF);
    EXPECT_STREQ(buf, "-32768 32768 -1 ff");
    // %p is 16 upper-case digits.
    StrPrintfA(buf, sizeof buf, "[%p] [%20p] [%-18p]", reinterpret_cast<void *>(0xBEEF), nullptr,
               reinterpret_cast<void *>(0x1));
    EXPECT_STREQ(buf, "[000000000000BEEF] [    0000000000000000] [0000000000000001  ]");

    // %s and %S swap between narrow and wide formats.
    StrPrintfA(buf, sizeof buf, "%s|%S|%hs|%ls|%ws", "narrow", u"wide\u00e9", "h", u"l", u"w");
    EXPECT_STREQ(buf, "narrow|wide\xc3\xa9|h|l|w");
    char16_t wbuf[128];
    StrPrintfW(wbuf, 128, u"%s|%S|%hs|%ls|%c%C", u"wide", "narrow\xc3\xa9", "h", u"l", u'\u20ac', 'n');
    EXPECT_EQ(std::u16string(wbuf), u"wide|narrow\u00e9|h|l|\u20acn");
    StrPrintfA(buf, sizeof buf, "%c%C%lc", 'a', u'\u00e9', u'\u20ac');
    EXPECT_STREQ(buf, "a\xc3\xa9\xe2\x82\xac");

    // Supplementary characters: a pair becomes one four-byte sequence in a
    // narrow format and a precision never cuts a character in two.
    const char16_t pair[] = {u'x', 0xD83D, 0xDE00, u'y', 0};
    // In a narrow format the precision counts output bytes. After x, .3 leaves two bytes for a
    // four-byte character, which is dropped whole; .5 fits exactly.
    StrPrintfA(buf, sizeof buf, "%S|%.3S|%.5S", pair, pair, pair);
    EXPECT_STREQ(buf, "x\xf0\x9f\x98\x80y|x|x\xf0\x9f\x98\x80");
    const char *smile = "x\xf0\x9f\x98\x80";
    // In a wide format it counts UTF-16 units, and the pair needs two: after x, .2 has room for
    // one, .3 for both. The stray byte FF becomes U+FFFD and the text after it continues.
    StrPrintfW(wbuf, 128, u"%.2S|%.3S|%S", smile, smile, "\xff!");
    EXPECT_EQ(std::u16string(wbuf), std::u16string(u"x|x") + char16_t(0xD83D) + char16_t(0xDE00) + u"|\uFFFD!");

    // Null strings, widths on wide text, percent signs.
    const char *none = nullptr;
    // The width applies to the replacement text as well: (null) has six characters, so %8S adds
    // two spaces.
    StrPrintfA(buf, sizeof buf, "%s %8S %%", none, static_cast<const char16_t *>(nullptr));
    EXPECT_STREQ(buf, "(null)   (null) %");
    StrPrintfW(wbuf, 128, u"[%-6s][%6.2s]", u"ab", u"abcdef");
    EXPECT_EQ(std::u16string(wbuf), u"[ab    ][    ab]");
    StrPrintfW(wbuf, 128, u"%d %08.3f %#x %e", -12, 3.14159, 255u, 1e10);
    EXPECT_EQ(std::u16string(wbuf), u"-12 0003.142 0xff 1.000000e+10");
}

TEST(StrPrintf, BoundedResultsAlwaysTerminate) {
    char buf[10];
    // The result is the number of characters written, without the terminator, so ten bytes give 9
    // at most.
    EXPECT_EQ(StrPrintfA(buf, 10, "%s", "0123456789"), 9u);
    EXPECT_STREQ(buf, "012345678");
    EXPECT_EQ(StrPrintfA(buf, 10, "%s", "012345678"), 9u) << "exactly fits";
    EXPECT_EQ(StrPrintfA(buf, 10, "%d", 12), 2u);
    buf[0] = '#';
    // Size 0 writes nothing, not even a terminator; size 1 has room for the terminator alone.
    EXPECT_EQ(StrPrintfA(buf, 0, "abc"), 0u);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(StrPrintfA(buf, 1, "abc"), 0u);
    EXPECT_EQ(buf[0], 0);
    char16_t w[4];
    EXPECT_EQ(StrPrintfW(w, 4, u"%s", u"wxyz"), 3u);
    EXPECT_EQ(std::u16string(w), u"wxy");

    size_t full = 0;
    StrArg arg(12345);
    StrFormatArgsA(buf, 4, "%d!", &arg, 1, &full);
    EXPECT_EQ(full, 6u) << "the full length is known even when cut";
}

TEST(StrPrintf, RuntimeFormatsNeverReadBeyondTheArguments) {
    char buf[64];
    // A localised text may not match its arguments: missing ones print as 0
    // or a null string, a number given for a string prints as a null string.
    StrPrintfA(buf, sizeof buf, StrRuntimeFormat("%s|%d|%S|%d"), 5);
    EXPECT_STREQ(buf, "(null)|0|(null)|0");
    // %n leaves no text, while the unknown %q and the lone % at the end are copied through.
    StrPrintfA(buf, sizeof buf, StrRuntimeFormat("%u files %n%q%"), 3u);
    EXPECT_STREQ(buf, "3 files %q%");
    char16_t w[64];
    StrPrintfW(w, 64, StrRuntimeFormat(u"Cancel send:%u"), 42u);
    EXPECT_EQ(std::u16string(w), u"Cancel send:42");
}

TEST(StrPrintf, ArgumentListFormsTakeWindowsSizes) {
    char buf[64];
    EXPECT_EQ(VaHelperA(buf, sizeof buf, "%ld|%lld|%s|%S|%.1f", -7, -8ll, "n", u"w", 2.25), 13u);
    EXPECT_STREQ(buf, "-7|-8|n|w|2.2");
    char16_t w[8];
    EXPECT_EQ(VsnHelperW(w, 8, u"%d", 1234567), 7);
    // Eight digits and a terminator need nine units; the first seven digits stay in the buffer,
    // terminated.
    EXPECT_EQ(VsnHelperW(w, 8, u"%d", 12345678), -1) << "cut: no room for the terminator";
    EXPECT_EQ(std::u16string(w), u"1234567");
}

#pragma GCC diagnostic pop
