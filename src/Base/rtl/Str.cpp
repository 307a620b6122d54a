// Bounded string routines, narrow and UTF-16, and the memory primitives.
// Comparisons and case folding are ASCII-only except CharToLowerW.
#include "Base/rtl/Str.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"

// ---------------------------------------------------------------------------
// Memory.
// ---------------------------------------------------------------------------
size_t MemCopy(void *dst, const void *src, size_t bytes) {
    // The length test lets a caller pass null pointers with a size of 0, since memcpy requires
    // valid pointers even for an empty copy. The other block routines here test for the same
    // reason.
    if (bytes)
        memcpy(dst, src, bytes);
    return bytes;
}

void MemMove(void *dst, const void *src, size_t bytes) {
    if (bytes)
        memmove(dst, src, bytes);
}

int MemCompare(const void *a, const void *b, size_t bytes) {
    // memcmp promises only the sign of its result, so the next line reduces it to -1, 0 or 1. An
    // empty range counts as equal.
    int r = bytes ? memcmp(a, b, bytes) : 0;
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void MemFill(void *dst, uint8_t byte, size_t bytes) {
    if (bytes)
        memset(dst, byte, bytes);
}

void MemZero(void *dst, size_t bytes) {
    if (bytes)
        memset(dst, 0, bytes);
}

void MemCopyDwords(void *dst, const void *src, size_t dwords) {
    if (dwords)
        memcpy(dst, src, dwords * 4);
}

const uint8_t *MemCursorTake(const uint8_t **cursor, const uint8_t *end, size_t n) {
    const uint8_t *at = *cursor;
    // The order of the tests matters: with the cursor past end, end - at is negative and would
    // turn into a huge size_t that satisfies any n. Comparing n with the bytes left, not at + n
    // with end, also avoids forming a pointer beyond the buffer.
    if (at > end || static_cast<size_t>(end - at) < n)
        return nullptr;
    *cursor = at + n;
    return at;
}

// ---------------------------------------------------------------------------
// Strings: one template per routine serves both widths.
// ---------------------------------------------------------------------------
namespace {

template <typename Ch>
uint32_t Len(const Ch *s) {
    const Ch *p = s;
    while (*p)
        ++p;
    return static_cast<uint32_t>(p - s);
}

// Only A-Z change; accented letters and all other units come back as they are.
template <typename Ch>
Ch FoldAscii(Ch c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c + ('a' - 'A')) : c;
}

// The identity counterpart of FoldAscii, so that CopyCount can serve plain and folding copies with
// one loop.
template <typename Ch>
Ch NoFold(Ch c) {
    return c;
}

template <typename Ch>
uint32_t CopyCount(Ch *dst, const Ch *src, uint32_t dstChars, Ch (*fold)(Ch)) {
    if (dstChars == 0)
        return 0;
    uint32_t n = 0;
    // n + 1 < dstChars holds one slot back for the terminator. With dstChars 4 and src "hello",
    // the loop stops at n = 3, leaving "hel" and a result of 3.
    for (; n + 1 < dstChars && src[n]; ++n)
        dst[n] = fold(src[n]);
    dst[n] = 0;
    return n;
}

template <typename Ch>
Ch *Append(Ch *dst, const Ch *src, uint32_t dstChars) {
    if (dstChars == 0)
        return dst;
    uint32_t n = 0;
    // The search for the end of dst is bounded too, so an unterminated dst stops at dstChars - 1,
    // where the terminator is then written.
    while (n + 1 < dstChars && dst[n])
        ++n;
    // With dstChars 6, dst "abc" and src "xyz", n starts at 3, x and y are copied, and the
    // terminator lands at index 5: "abcxy", result dst + 5.
    while (n + 1 < dstChars && *src)
        dst[n++] = *src++;
    dst[n] = 0;
    return dst + n;
}

// Signed bytes for narrow text, unsigned units for UTF-16.
inline int Unit(char c) {
    // The cast fixes the order whether the platform's char is signed or not: byte 0xE9 counts as
    // -23 and sorts before every ASCII character.
    return static_cast<int8_t>(c);
}
inline int Unit(char16_t c) {
    return c;
}

// Both sides are folded to lower case before they are ordered, which also affects punctuation
// between the two letter ranges: "A" (0x41) sorts before "_" (0x5F) with case, but after it
// without, as "a" is 0x61. A maxChars of 0 yields 0.
template <typename Ch>
int Compare(const Ch *a, const Ch *b, uint32_t maxChars, bool noCase) {
    for (uint32_t i = 0; i < maxChars; ++i) {
        Ch ca = noCase ? FoldAscii(a[i]) : a[i];
        Ch cb = noCase ? FoldAscii(b[i]) : b[i];
        if (ca != cb)
            return Unit(ca) < Unit(cb) ? -1 : 1;
        // Here ca equals cb, so testing one is enough; going on would read past both terminators.
        if (!ca)
            return 0;
    }
    return 0;
}

template <typename Ch>
const Ch *FindChar(const Ch *s, Ch ch, uint32_t maxChars) {
    for (uint32_t i = 0; i < maxChars; ++i) {
        // The match is tested before the terminator, which is what lets a search for 0 return the
        // terminator's position.
        if (s[i] == ch)
            return s + i;
        if (!s[i])
            return nullptr;
    }
    return nullptr;
}

// The terminator itself is not examined, so unlike FindChar a search for 0 yields null.
template <typename Ch>
const Ch *FindLastChar(const Ch *s, Ch ch) {
    const Ch *last = nullptr;
    for (; *s; ++s) {
        if (*s == ch)
            last = s;
    }
    return last;
}

template <typename Ch>
const Ch *Find(const Ch *s, const Ch *sub, bool noCase) {
    if (!*sub)
        return s;
    for (; *s; ++s) {
        uint32_t i = 0;
        // Testing s[i] as well as sub[i] keeps the match from running past the end of s. The loop
        // then ends for one of three reasons, told apart below: sub is used up, s is used up, or
        // the characters differ.
        while (sub[i] && s[i] && (noCase ? FoldAscii(s[i]) == FoldAscii(sub[i]) : s[i] == sub[i]))
            ++i;
        if (!sub[i])
            return s;
        if (!s[i])
            return nullptr;  // the rest of s is shorter than sub
    }
    return nullptr;
}

template <typename Ch>
bool IsBlank(Ch c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename Ch>
int DigitValue(Ch c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 is above every base ParseMagnitude accepts, so its single test against base ends the run
    // on any character that is no digit, the terminator included.
    return 99;
}

// The magnitude of a number as strtoul reads it, saturated at 2^32; sets
// *ok when at least one digit was read.
template <typename Ch>
uint64_t ParseMagnitude(const Ch *str, const Ch **end, uint32_t base, bool *neg, bool *ok) {
    const Ch *p = str;
    *neg = false;
    *ok = false;
    // Set before anything is read, so that text without digits, such as "  -", reports the start
    // of the text and not the place after the blanks and sign.
    if (end)
        *end = str;
    if (base == 1 || base > 36)
        return 0;
    while (IsBlank(*p))
        ++p;
    if (*p == '+' || *p == '-')
        *neg = *p++ == '-';
    // The prefix is taken only when a hexadecimal digit follows: "0xg" reads as the number 0 and
    // ends at the x. The tests run left to right, so p[1] and p[2] are read only when the
    // character before them is not the terminator.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // The leading 0 is not skipped here but read as a digit, so a lone "0" is a valid number
        // and "010" gives 8.
        base = p[0] == '0' ? 8 : 10;
    }
    uint64_t mag = 0;
    const Ch *digits = p;
    for (int d; (d = DigitValue(*p)) < static_cast<int>(base); ++p) {
        mag = mag * base + static_cast<uint64_t>(d);
        // Clamping at each step keeps the next product far inside 64 bits for any base up to 36,
        // and a clamped value stays clamped. The loop still consumes the remaining digits, so end
        // lands after the whole number.
        if (mag > 0x100000000ull)
            mag = 0x100000000ull;
    }
    if (p == digits)
        return 0;
    *ok = true;
    if (end)
        *end = p;
    return mag;
}

template <typename Ch>
int32_t ToInt(const Ch *str, const Ch **end, uint32_t base) {
    bool neg, ok;
    uint64_t mag = ParseMagnitude(str, end, base, &neg, &ok);
    // The limit is tested first because 2^31 does not fit an int32_t and could not be negated
    // after the cast. "-2147483648" and anything below it take the INT32_MIN branch. Without
    // digits the magnitude is 0, so ok need not be looked at.
    if (neg)
        return mag >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(mag);
    return mag > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(mag);
}

template <typename Ch>
uint32_t ToUint(const Ch *str, const Ch **end, uint32_t base) {
    bool neg, ok;
    uint64_t mag = ParseMagnitude(str, end, base, &neg, &ok);
    // Saturation comes before the sign: "-1" becomes 0xFFFFFFFF by wrapping, and "-4294967296"
    // becomes 0xFFFFFFFF because its magnitude is out of range.
    if (mag > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    uint32_t v = static_cast<uint32_t>(mag);
    return neg ? 0u - v : v;
}

}  // namespace

uint32_t StrLenA(const char *str) {
    return Len(str);
}
uint32_t StrLenW(const char16_t *str) {
    return Len(str);
}
uint32_t StrSizeA(const char *str) {
    return Len(str) + 1;
}
uint32_t StrSizeW(const char16_t *str) {
    // Bytes, not units: "ab" gives 6. Bounds of the copy and append routines count units instead.
    return 2 * Len(str) + 2;
}

char *StrCopyA(char *dst, const char *src, uint32_t dstChars) {
    CopyCount(dst, src, dstChars, NoFold<char>);
    return dst;
}
char16_t *StrCopyW(char16_t *dst, const char16_t *src, uint32_t dstChars) {
    CopyCount(dst, src, dstChars, NoFold<char16_t>);
    return dst;
}
uint32_t StrCopyCountW(char16_t *dst, const char16_t *src, uint32_t dstChars) {
    return CopyCount(dst, src, dstChars, NoFold<char16_t>);
}
char16_t *StrCopyLowerW(char16_t *dst, const char16_t *src, uint32_t dstChars) {
    CopyCount(dst, src, dstChars, FoldAscii<char16_t>);
    return dst;
}

void StrLowerW(char16_t *str, uint32_t maxChars) {
    // As in the copies, the last of the maxChars slots is left untouched, being the terminator's
    // place.
    for (uint32_t i = 0; i + 1 < maxChars && str[i]; ++i)
        str[i] = FoldAscii(str[i]);
}

char *StrAppendA(char *dst, const char *src, uint32_t dstChars) {
    return Append(dst, src, dstChars);
}
char16_t *StrAppendW(char16_t *dst, const char16_t *src, uint32_t dstChars) {
    return Append(dst, src, dstChars);
}

char *StrDupA(const char *src) {
    // The size includes the terminator, so the copy needs no separate termination and is never
    // empty.
    uint32_t size = StrSizeA(src);
    auto *copy = static_cast<char *>(MemAlloc(size, 0, "Str", 213));
    memcpy(copy, src, size);
    return copy;
}
char16_t *StrDupW(const char16_t *src) {
    uint32_t size = StrSizeW(src);
    auto *copy = static_cast<char16_t *>(MemAlloc(size, 0, "Str", 213));
    memcpy(copy, src, size);
    return copy;
}

int StrCompareA(const char *a, const char *b, uint32_t maxChars) {
    return Compare(a, b, maxChars, false);
}
int StrCompareW(const char16_t *a, const char16_t *b, uint32_t maxChars) {
    return Compare(a, b, maxChars, false);
}
int StrCompareNoCaseA(const char *a, const char *b, uint32_t maxChars) {
    return Compare(a, b, maxChars, true);
}
int StrCompareNoCaseW(const char16_t *a, const char16_t *b, uint32_t maxChars) {
    return Compare(a, b, maxChars, true);
}

// ---------------------------------------------------------------------------
// Numeric order
// ---------------------------------------------------------------------------
namespace {

bool IsDecimal(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A digit run's value as its digits after the leading zeros, so that runs
// of any length compare exactly: first by that count, then digit by digit.
struct NumberRun {
    const char16_t *digits = nullptr;
    uint32_t count = 0;
};

// Moves the cursor past the whole digit run. "007" gives digits at the 7 and count 1; "0" gives
// count 0.
NumberRun ReadNumberRun(const char16_t **s) {
    const char16_t *p = *s;
    while (*p == u'0')
        ++p;
    NumberRun run{p, 0};
    while (IsDecimal(*p))
        ++p;
    run.count = uint32_t(p - run.digits);
    *s = p;
    return run;
}

int CompareNumberRuns(const NumberRun &a, const NumberRun &b) {
    // With leading zeros gone, the run with more digits is the larger number: 10 beats 9 by 2
    // digits to 1. Only runs of equal count need the digit loop.
    if (a.count != b.count)
        return a.count < b.count ? -1 : 1;
    for (uint32_t i = 0; i < a.count; ++i) {
        if (a.digits[i] != b.digits[i])
            return a.digits[i] < b.digits[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

int StrCompareNumeric(const char16_t *a, const char16_t *b) {
    ASSERTMSG(a, "Str: null first text");
    ASSERTMSG(b, "Str: null second text");
    // Where execution goes on after the assertions, null sorts before any text and two nulls are
    // equal.
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    NumberRun na, nb;  // the last pair of numbers, 0 before the first
    for (;;) {
        if (IsDecimal(*a) && IsDecimal(*b)) {
            // The earlier pair must decide before the new one replaces it. For "1-2" and "01-1"
            // the first pair is 1 and 1, so the comparison goes on to 2 against 1 and returns 1.
            if (const int c = CompareNumberRuns(na, nb))
                return c;
            na = ReadNumberRun(&a);
            nb = ReadNumberRun(&b);
            // Both cursors now stand on characters that are not digits, so the next pass reaches
            // the character test. A digit facing a non-digit is also settled there, by unit value.
            continue;
        }
        if (*a != *b)
            return *a > *b ? 1 : -1;
        // Both texts end together, so the last pair of numbers decides. Texts that differ only in
        // leading zeros, such as "a01" and "a1", give 0: a result of 0 does not mean the texts are
        // identical.
        if (!*a)
            return CompareNumberRuns(na, nb);
        ++a;
        ++b;
    }
}

const char *StrFindCharA(const char *str, char ch, uint32_t maxChars) {
    return FindChar(str, ch, maxChars);
}
const char16_t *StrFindCharW(const char16_t *str, char16_t ch, uint32_t maxChars) {
    return FindChar(str, ch, maxChars);
}
const char *StrFindLastCharA(const char *str, char ch) {
    return FindLastChar(str, ch);
}
const char16_t *StrFindLastCharW(const char16_t *str, char16_t ch) {
    return FindLastChar(str, ch);
}
const char *StrFindA(const char *str, const char *sub) {
    return Find(str, sub, false);
}
const char16_t *StrFindW(const char16_t *str, const char16_t *sub) {
    return Find(str, sub, false);
}
const char *StrFindNoCaseA(const char *str, const char *sub) {
    return Find(str, sub, true);
}
const char16_t *StrFindNoCaseW(const char16_t *str, const char16_t *sub) {
    return Find(str, sub, true);
}

int32_t StrToIntA(const char *str, const char **end, uint32_t base) {
    return ToInt(str, end, base);
}
int32_t StrToIntW(const char16_t *str, const char16_t **end, uint32_t base) {
    return ToInt(str, end, base);
}
uint32_t StrToUintA(const char *str, const char **end, uint32_t base) {
    return ToUint(str, end, base);
}
uint32_t StrToUintW(const char16_t *str, const char16_t **end, uint32_t base) {
    return ToUint(str, end, base);
}

double StrToFloatW(const char16_t *str, const char16_t **end) {
    if (end)
        *end = str;
    const char16_t *p = str;
    while (IsBlank(*p))
        ++p;
    const char16_t *start = p;
    bool neg = false;
    if (*p == '+' || *p == '-')
        neg = *p++ == '-';
    const char16_t *mantissa = p;
    // Counts digits on both sides of the point, so ".5" and "5." are accepted while a lone "." has
    // none and returns 0.0 with end at the start of the text.
    uint32_t digits = 0;
    while (*p >= '0' && *p <= '9')
        ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        // q looks ahead so that the exponent is taken only if a digit follows. In "2e+" the number
        // is 2 and end points at the e.
        const char16_t *q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9')
                ++q;
            p = q;
        }
    }
    (void)start;
    // The accepted characters are ASCII: narrow them for the exact
    // conversion of the standard library.
    size_t n = static_cast<size_t>(p - mantissa);
    char local[256];
    // n below 256 leaves room for the terminator in the local buffer; longer text goes to the heap
    // and is freed below. from_chars works by range, but strtod needs the terminator.
    char *text = n < sizeof local ? local : static_cast<char *>(MemAlloc(n + 1, 0, __FILE__, __LINE__));
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(mantissa[i]);
    text[n] = 0;
    double value = 0.0;
    auto r = std::from_chars(text, text + n, value, std::chars_format::general);
    // from_chars leaves value unchanged when the result is out of range, so the 0.0 set above
    // cannot be taken as the answer here.
    if (r.ec == std::errc::result_out_of_range)
        value = strtod(text, nullptr);  // overflow to infinity, underflow to 0 as strtod rounds
    if (text != local)
        MemFree(text);
    if (end)
        *end = p;
    // The sign was kept out of the converted text because from_chars rejects a leading plus.
    // Negating at the end also gives "-0" its negative zero.
    return neg ? -value : value;
}

uint32_t StrGetTokenW(const char16_t **cursor, char16_t *out, uint32_t outChars, const char16_t *separators) {
    const char16_t *p = *cursor;
    // The test for 0 is essential: StrFindCharW finds the terminator of separators when asked for
    // 0, so without it the end of the text would count as a separator and the scan would run on.
    auto isSep = [separators](char16_t c) { return c && StrFindCharW(separators, c) != nullptr; };
    bool quoted = false;
    // A quote opens a quoted token only if separators contains it. With a blank and a quote as
    // separators, the text "x y" in quotes yields x y in one token, and the cursor ends after the
    // closing quote.
    while (isSep(*p)) {
        if (*p++ == u'"') {
            quoted = true;
            break;
        }
    }
    uint32_t n = 0;
    for (; *p; ++p) {
        if (quoted ? *p == u'"' : isSep(*p))
            break;
        // n counts the whole token while only what fits is stored. With outChars 0 nothing is
        // written at all, which StrGetTokenToArrayW uses to measure.
        if (n + 1 < outChars)
            out[n] = *p;
        ++n;
    }
    if (quoted && *p == u'"')
        ++p;
    // The terminator goes after the token, or into the last slot if the token was cut.
    if (outChars > 0)
        out[n < outChars - 1 ? n : outChars - 1] = 0;
    *cursor = p;
    return (n > 0 || quoted) ? 1 : 0;
}

uint32_t StrGetTokenToArrayW(const char16_t **cursor, CArray<char16_t> *out, const char16_t *separators) {
    ASSERT(ArrayGetCount(out) == 0);
    // Measure first (nothing is written into 0 characters), then copy.
    const char16_t *probe = *cursor;
    char16_t none = 0;
    // The probe runs on a copy of the cursor, so the real one still stands at the start for the
    // second pass. If no token is found, the cursor takes the probe's place at the end of the
    // text.
    if (!StrGetTokenW(&probe, &none, 0, separators)) {
        *cursor = probe;
        return 0;
    }
    uint32_t units = 0;
    for (const char16_t *p = *cursor; p < probe; ++p)
        ++units;  // an upper bound: the token plus skipped separators and quotes
    ArrayGrow(out, units + 1, units + 1);
    StrGetTokenW(cursor, out->data, units + 1, separators);
    // Drops the surplus of the estimate, leaving the token and its terminator as the whole array.
    ArrayTruncate(out, StrLenW(out->data) + 1);
    return 1;
}

// Unlike StrGetTokenW, a quote opens a token whether or not it is listed, but the separators are
// skipped first: a quote listed among them would be skipped too and open nothing.
uint32_t StrNextToken(const char16_t **cursor, CArray<char16_t> *out, const char16_t *separators) {
    ASSERT(ArrayGetCount(out) == 0);
    const char16_t *p = *cursor;
    const auto isSep = [separators](char16_t c) { return c && StrFindCharW(separators, c) != nullptr; };
    while (isSep(*p))
        ++p;
    if (!*p) {
        *cursor = p;
        return 0;
    }
    const bool quoted = *p == u'"';
    if (quoted)
        ++p;
    const char16_t *start = p;
    // A missing closing quote lets the token run to the end of the text. With comma as the
    // separator, a quoted a,b followed by ,c gives a,b and leaves the cursor on the comma before
    // c.
    while (*p && (quoted ? *p != u'"' : !isSep(*p)))
        ++p;
    const uint32_t n = uint32_t(p - start);
    ArrayGrow(out, n + 1, n + 1);
    for (uint32_t i = 0; i < n; ++i)
        out->data[i] = start[i];
    out->data[n] = 0;
    if (quoted && *p == u'"')
        ++p;
    *cursor = p;
    return 1;
}

namespace {

// Drops a trailing terminator, formats into a window at the end that doubles
// until the text fits, and keeps the terminator as the last element.
template <typename Ch, typename FormatInto>
uint32_t AppendFormatted(CArray<Ch> *array, FormatInto formatInto) {
    uint32_t count = ArrayGetCount(array);
    if (count && array->data[count - 1] == 0)
        --count;
    for (uint32_t window = 128;; window *= 2) {
        // Only the first count elements belong to the text so far; the window lies behind them.
        // The data pointer is read again after each growth, and each pass formats the whole text
        // afresh over the last attempt.
        ArrayGrow(array, count + window, count);
        size_t full = 0;
        uint32_t n = formatInto(array->data + count, window, &full);
        // Strictly less, because the terminator needs a slot too: a text of 127 characters fits
        // the first window, one of 128 needs the second pass with 256.
        if (full < window) {
            ArrayGrow(array, count + n + 1, count + n + 1);
            ASSERT(array->data[array->count - 1] == 0);
            return n;
        }
        // Keeps the doubled window below 2^31, well short of wrapping in 32 bits.
        ASSERT(window < 0x40000000u);
    }
}

}  // namespace

uint32_t StrAppendFormatArgsA(CArray<char> *array, const char *format, const StrArg *args, uint32_t count) {
    return AppendFormatted(array, [&](char *at, uint32_t window, size_t *full) {
        return StrFormatArgsA(at, window, format, args, count, full);
    });
}

uint32_t StrAppendFormatArgsW(CArray<char16_t> *array, const char16_t *format, const StrArg *args, uint32_t count) {
    return AppendFormatted(array, [&](char16_t *at, uint32_t window, size_t *full) {
        return StrFormatArgsW(at, window, format, args, count, full);
    });
}

void StrAppendVFormatA(CArray<char> *array, const char *format, va_list args) {
    AppendFormatted(array, [&](char *at, uint32_t window, size_t *full) {
        // Formatting uses up an argument list, and AppendFormatted may call this more than once,
        // so each pass works on its own copy of args.
        va_list copy;
        va_copy(copy, args);
        int r = StrVsnprintfA(at, window, format, copy);
        va_end(copy);
        // A cut text asks for a wider window.
        *full = r < 0 ? window : static_cast<size_t>(r);
        return r < 0 ? window - 1 : static_cast<uint32_t>(r);
    });
}

const char *StrNextA(const char **cursor, const char *end) {
    const char *s = *cursor;
    if (s >= end)
        return nullptr;
    // The search is bounded by end, so an unterminated tail yields null and the cursor stays where
    // it was.
    const void *z = memchr(s, 0, static_cast<size_t>(end - s));
    if (!z)
        return nullptr;
    *cursor = static_cast<const char *>(z) + 1;
    return s;
}

const char16_t *StrNextW(const char16_t **cursor, const void *end) {
    const char16_t *s = *cursor;
    auto limit = reinterpret_cast<uintptr_t>(end);
    // Addresses are compared as integers because end may fall in the middle of a unit. With 5
    // bytes left, the units at offsets 0 and 2 are read, but not the one at 4.
    for (const char16_t *p = s; reinterpret_cast<uintptr_t>(p) + sizeof(char16_t) <= limit; ++p) {
        if (!*p) {
            *cursor = p + 1;
            return s;
        }
    }
    return nullptr;
}

char16_t CharToLowerW(char16_t ch) {
    if (ch >= u'A' && ch <= u'Z')
        return static_cast<char16_t>(ch + 0x20);
    // The accented capitals of Latin-1 lie 0x20 below their small forms: 0xC4 becomes 0xE4. 0xD7
    // is the multiplication sign and has no case.
    if (ch >= 0xC0 && ch <= 0xDD && ch != 0xD7 && ch != 0xD8)
        return static_cast<char16_t>(ch + 0x20);
    return ch;
}

// ---------------------------------------------------------------------------
// UTF-8, one UTF-16 unit at a time.
// ---------------------------------------------------------------------------
uint32_t StrToUtf8(char *dst, const char16_t *src, uint32_t dstBytes) {
    if (dstBytes == 0)
        return 0;
    uint32_t n = 0;
    for (; *src; ++src) {
        uint32_t c = *src;
        uint32_t need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // Checked for the whole sequence before any of it is written, so the output never ends in
        // a partial character. With dstBytes 4, "a" followed by U+20AC stops after the a, as 1 + 3
        // + 1 exceeds 4.
        if (n + need + 1 > dstBytes)
            break;
        if (need == 1) {
            dst[n] = static_cast<char>(c);
        } else if (need == 2) {
            dst[n] = static_cast<char>(0xC0 | (c >> 6));
            dst[n + 1] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // The 16 bits are split 4, 6 and 6: U+20AC becomes E2 82 AC.
            dst[n] = static_cast<char>(0xE0 | (c >> 12));
            dst[n + 1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            dst[n + 2] = static_cast<char>(0x80 | (c & 0x3F));
        }
        n += need;
    }
    dst[n] = 0;
    return n;
}

uint32_t StrFromUtf8(char16_t *dst, const char *src, uint32_t dstChars) {
    if (dstChars == 0)
        return 0;
    // Read as unsigned bytes, since a signed char would turn values from 0x80 up negative and let
    // them pass the test for ASCII below.
    const auto *s = reinterpret_cast<const uint8_t *>(src);
    uint32_t n = 0;
    while (*s && n + 1 < dstChars) {
        uint32_t b = *s++;
        uint32_t extra;
        // Each lead byte is stripped to its payload bits. With two continuation bytes that makes
        // at most 4 + 12 = 16 bits, so the result always fits one UTF-16 unit.
        if ((b & 0xF0) == 0xE0) {
            extra = 2;
            b &= 0x0F;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            b &= 0x1F;
        } else if (b < 0x80) {
            extra = 0;
        } else {
            continue;  // a stray continuation byte or a lead byte of four or more
        }
        bool cut = false;
        for (; extra; --extra, ++s) {
            if (!*s) {
                cut = true;  // never read past the terminator; emit nothing
                break;
            }
            if ((*s & 0xC0) == 0x80)
                b = (b << 6) | (*s & 0x3F);
        }
        if (cut)
            break;
        dst[n++] = static_cast<char16_t>(b);
    }
    dst[n] = 0;
    return n;
}

uint32_t StrUtf8Size(const char16_t *src, uint32_t maxChars) {
    // Starts at 1 for the terminator, so an empty text gives 1. The ranges must stay the same as
    // in StrToUtf8, or a buffer of this size could cut the text.
    uint32_t n = 1;
    for (uint32_t i = 0; i < maxChars && src[i]; ++i)
        n += src[i] < 0x80 ? 1 : src[i] < 0x800 ? 2 : 3;
    return n;
}
