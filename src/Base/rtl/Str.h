// Memory and string primitives, the program's own bounded formatter and the
// per-unit UTF-8 conversions. No module calls the C runtime's string
// functions directly.
//
// Sizes of string buffers count characters (narrow bytes or UTF-16 units)
// including room for the terminator. kStrUnbounded means "up to the
// terminator". Every copy, append and format is bounded by the destination
// and always leaves a terminator, so none writes past its buffer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr uint32_t kStrUnbounded = 0xFFFFFFFFu;

template <typename T>
struct CArray;

// ---------------------------------------------------------------------------
// Memory.
// ---------------------------------------------------------------------------
// REQUIRES: the regions do not overlap. Returns bytes.
size_t MemCopy(void *dst, const void *src, size_t bytes);
void MemMove(void *dst, const void *src, size_t bytes);
// 0 when equal, else -1 or 1 by the first differing byte compared unsigned.
int MemCompare(const void *a, const void *b, size_t bytes);
void MemFill(void *dst, uint8_t byte, size_t bytes);
void MemZero(void *dst, size_t bytes);
void MemCopyDwords(void *dst, const void *src, size_t dwords);
// Returns the cursor and advances it by n, or null (cursor unchanged) when
// fewer than n bytes remain before end.
const uint8_t *MemCursorTake(const uint8_t **cursor, const uint8_t *end, size_t n);

// ---------------------------------------------------------------------------
// Strings. A = narrow, W = UTF-16.
// ---------------------------------------------------------------------------
uint32_t StrLenA(const char *str);
uint32_t StrLenW(const char16_t *str);
// Bytes including the terminator.
uint32_t StrSizeA(const char *str);
uint32_t StrSizeW(const char16_t *str);

// Copy at most dstChars - 1 characters and terminate; nothing is written when
// dstChars is 0. Return dst.
char *StrCopyA(char *dst, const char *src, uint32_t dstChars);
char16_t *StrCopyW(char16_t *dst, const char16_t *src, uint32_t dstChars);
// The same; returns the characters copied.
uint32_t StrCopyCountW(char16_t *dst, const char16_t *src, uint32_t dstChars);
// The same, folding A-Z to a-z.
char16_t *StrCopyLowerW(char16_t *dst, const char16_t *src, uint32_t dstChars);
// Folds A-Z in place for at most maxChars - 1 characters or up to the
// terminator.
void StrLowerW(char16_t *str, uint32_t maxChars);
// Copies src after dst's terminator as far as dstChars allows; a dst with no
// terminator within dstChars - 1 characters is cut there. Returns the new end
// (the terminator). REQUIRES: dstChars > 0.
char *StrAppendA(char *dst, const char *src, uint32_t dstChars);
char16_t *StrAppendW(char16_t *dst, const char16_t *src, uint32_t dstChars);
// A new copy from MemAlloc, released with MemFree.
char *StrDupA(const char *src);
char16_t *StrDupW(const char16_t *src);

// -1, 0 or 1 at the first difference within maxChars, stopping after a
// common terminator. Narrow characters compare as signed bytes, UTF-16 units
// unsigned.
int StrCompareA(const char *a, const char *b, uint32_t maxChars = kStrUnbounded);
int StrCompareW(const char16_t *a, const char16_t *b, uint32_t maxChars = kStrUnbounded);
int StrCompareNoCaseA(const char *a, const char *b, uint32_t maxChars = kStrUnbounded);
int StrCompareNoCaseW(const char16_t *a, const char16_t *b, uint32_t maxChars = kStrUnbounded);

// Orders texts that hold numbers by value: walking both texts together, two
// digit runs (0-9) met at the same place are read as numbers, which decide
// only at the next such pair or at the end of both texts; any character
// that differs before then decides first, by its UTF-16 unit. So "item2"
// sorts before "item10" and "a10b" before "a9c". Numbers of any length
// compare by value (leading zeros do not count). -1, 0 or 1.
// REQUIRES: a and b are not null.
int StrCompareNumeric(const char16_t *a, const char16_t *b);

// The first ch among the first maxChars characters, the terminator included
// (ch 0 finds it); else null.
const char *StrFindCharA(const char *str, char ch, uint32_t maxChars = kStrUnbounded);
const char16_t *StrFindCharW(const char16_t *str, char16_t ch, uint32_t maxChars = kStrUnbounded);
// The last ch before the terminator, else null.
const char *StrFindLastCharA(const char *str, char ch);
const char16_t *StrFindLastCharW(const char16_t *str, char16_t ch);
// The first occurrence of sub (an empty sub yields str), else null.
const char *StrFindA(const char *str, const char *sub);
const char16_t *StrFindW(const char16_t *str, const char16_t *sub);
const char *StrFindNoCaseA(const char *str, const char *sub);
const char16_t *StrFindNoCaseW(const char16_t *str, const char16_t *sub);

// Mutable forms of the finders.
inline char *StrFindCharA(char *str, char ch, uint32_t maxChars = kStrUnbounded) {
    return const_cast<char *>(StrFindCharA(static_cast<const char *>(str), ch, maxChars));
}
inline char16_t *StrFindCharW(char16_t *str, char16_t ch, uint32_t maxChars = kStrUnbounded) {
    return const_cast<char16_t *>(StrFindCharW(static_cast<const char16_t *>(str), ch, maxChars));
}
inline char *StrFindLastCharA(char *str, char ch) {
    return const_cast<char *>(StrFindLastCharA(static_cast<const char *>(str), ch));
}
inline char16_t *StrFindLastCharW(char16_t *str, char16_t ch) {
    return const_cast<char16_t *>(StrFindLastCharW(static_cast<const char16_t *>(str), ch));
}

// Signed 32-bit conversion: leading blanks, a sign, base 0 meaning automatic
// ("0x" hexadecimal, leading 0 octal, else decimal), saturating at the
// limits. end (may be null) points after the digits, or at str when there
// are none.
int32_t StrToIntA(const char *str, const char **end, uint32_t base);
int32_t StrToIntW(const char16_t *str, const char16_t **end, uint32_t base);
// Unsigned 32-bit: a magnitude beyond 32 bits saturates at 0xFFFFFFFF; a
// minus sign negates modulo 2^32.
uint32_t StrToUintA(const char *str, const char **end, uint32_t base);
uint32_t StrToUintW(const char16_t *str, const char16_t **end, uint32_t base);
// Decimal floating point: blanks, sign, digits, fraction, exponent.
double StrToFloatW(const char16_t *str, const char16_t **end);

// Extracts the next token from *cursor: separators are skipped (a double
// quote among them opens a quoted token, copied up to the closing quote
// without looking at the separators); characters beyond outChars - 1 are
// dropped but consumed; the cursor is left on the separator that ended the
// token. Returns 1 when a token was found (an empty quoted one counts).
uint32_t StrGetTokenW(const char16_t **cursor, char16_t *out, uint32_t outChars, const char16_t *separators);

// The same into an empty array of UTF-16 units, which receives the token and
// its terminator. REQUIRES: the array is empty.
uint32_t StrGetTokenToArrayW(const char16_t **cursor, CArray<char16_t> *out, const char16_t *separators);

// The next token of a list into an empty array (with its terminator):
// leading separators are skipped; a token that starts with a double quote
// runs to the closing quote (separators inside kept, the quotes dropped),
// any other up to the next separator, quotes inside it kept. Returns 1 when
// a token was taken (an empty quoted one counts), 0 at the end. The cursor
// is left after the token. REQUIRES: the array is empty.
uint32_t StrNextToken(const char16_t **cursor, CArray<char16_t> *out, const char16_t *separators);

// The terminated string at *cursor when its terminator lies before end; the
// cursor moves past the terminator. Else null. For UTF-16 the whole
// terminator unit must lie before end, which may be an odd byte address.
const char *StrNextA(const char **cursor, const char *end);
const char16_t *StrNextW(const char16_t **cursor, const void *end);

inline char HexDigit(uint32_t v) {
    return "0123456789ABCDEF"[v & 15];
}
// A-Z to a-z, and 0xC0..0xDD except 0xD7 and 0xD8 moved up by 0x20.
char16_t CharToLowerW(char16_t ch);

// ---------------------------------------------------------------------------
// UTF-8, one UTF-16 unit at a time: a surrogate is its own three-byte
// sequence (peers rely on it).
// ---------------------------------------------------------------------------
// Stops before a character whose encoding does not fit with one byte left
// for the terminator; terminates when dstBytes > 0. Returns bytes written
// without the terminator.
uint32_t StrToUtf8(char *dst, const char16_t *src, uint32_t dstBytes);
// Stops when only the terminator's slot is left; terminates when dstChars >
// 0. A sequence cut short by the terminator emits nothing. Returns units.
uint32_t StrFromUtf8(char16_t *dst, const char *src, uint32_t dstChars);
// Bytes of the UTF-8 form including the terminator, over at most maxChars
// units.
uint32_t StrUtf8Size(const char16_t *src, uint32_t maxChars = kStrUnbounded);

// ---------------------------------------------------------------------------
// The bounded formatter, over char and char16_t, with the Windows
// conventions the program's formats are written in:
//   flags - + blank # 0, width and precision (also *), conversions
//   d i u o x X c C s S p f F e E g G %;
//   size prefixes h hh l (32 bits) ll I64 (64 bits) I32, I and z (pointer
//   width); in narrow formats %s is a narrow string and %S a UTF-16 one, in
//   wide formats the other way round (%hs and %ls/%ws name the width
//   explicitly); %c is a character of the format's width, %C of the other;
//   %p prints the pointer as 16 upper-case hexadecimal digits; a null string
//   prints "(null)". Narrow text is UTF-8.
// The result is the characters written; the buffer always ends with a
// terminator, and a result of bufChars - 1 may mean the text was cut.
//
// The front end is type-checked: a literal format is checked against the
// argument types at compile time. A format that is only known at run time
// (a localised text) is passed as StrRuntimeFormat(text); it is checked as it
// runs, and a directive whose argument is missing or of another kind prints
// as if given 0 or a null string, never reading beyond the arguments.
// ---------------------------------------------------------------------------
enum class StrArgKind : uint8_t { kNone, kInt, kDouble, kPointer, kStrA, kStrW };

struct StrArg {
    StrArgKind kind = StrArgKind::kNone;
    uint8_t size = 0;       // bytes of an integer
    uint8_t isSigned = 0;
    union {
        uint64_t u;
        double d;
        const void *p;
    };
    constexpr StrArg() : u(0) {}
    template <typename T>
    StrArg(const T &value) : u(0) {  // NOLINT: implicit by design
        using U = std::remove_cv_t<std::decay_t<T>>;
        if constexpr (std::is_same_v<U, std::nullptr_t>) {
            kind = StrArgKind::kPointer;
        } else if constexpr (std::is_enum_v<U>) {
            using I = std::underlying_type_t<U>;
            SetInt(static_cast<I>(value));
        } else if constexpr (std::is_integral_v<U>) {
            SetInt(value);
        } else if constexpr (std::is_floating_point_v<U>) {
            kind = StrArgKind::kDouble;
            d = static_cast<double>(value);
        } else if constexpr (std::is_pointer_v<U>) {
            using P = std::remove_cv_t<std::remove_pointer_t<U>>;
            if constexpr (std::is_same_v<P, char> || std::is_same_v<P, signed char> ||
                          std::is_same_v<P, unsigned char> || std::is_same_v<P, char8_t>)
                kind = StrArgKind::kStrA;
            else if constexpr (std::is_same_v<P, char16_t>)
                kind = StrArgKind::kStrW;
            else
                kind = StrArgKind::kPointer;
            p = static_cast<const void *>(value);
        } else {
            static_assert(sizeof(U) == 0, "this type cannot be formatted");
        }
    }

private:
    template <typename I>
    void SetInt(I value) {
        kind = StrArgKind::kInt;
        size = sizeof(I);
        isSigned = std::is_signed_v<I>;
        u = std::is_signed_v<I> ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    }
};

// The type classes the compile-time check knows.
namespace strfmt {
enum Class : uint8_t { kInt32, kInt64, kDouble, kPointer, kStrA, kStrW, kNull, kBad };

template <typename T>
consteval Class ClassOf() {
    using U = std::remove_cv_t<std::decay_t<T>>;
    if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return kNull;
    } else if constexpr (std::is_enum_v<U>) {
        return sizeof(U) <= 4 ? kInt32 : sizeof(U) == 8 ? kInt64 : kBad;
    } else if constexpr (std::is_integral_v<U>) {
        return sizeof(U) <= 4 ? kInt32 : sizeof(U) == 8 ? kInt64 : kBad;
    } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
        return kDouble;
    } else if constexpr (std::is_pointer_v<U>) {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<P, char> || std::is_same_v<P, signed char> || std::is_same_v<P, unsigned char> ||
                      std::is_same_v<P, char8_t>)
            return kStrA;
        else if constexpr (std::is_same_v<P, char16_t>)
            return kStrW;
        else
            return kPointer;
    } else {
        return kBad;
    }
}

// Called from the compile-time check; never defined, so a bad format stops
// the build with the function's name as the message.
void FormatHasMoreDirectivesThanArguments();
void FormatHasFewerDirectivesThanArguments();
void FormatArgumentDoesNotMatchDirective();
void FormatHasUnknownDirective();
void FormatUsesPercentN();

// What a directive takes: one of the classes, or "any integer of 32 bits or
// less", "64-bit integer", "double", "pointer-like", "narrow text",
// "wide text".
enum Need : uint8_t { kNeedInt32, kNeedInt64, kNeedDouble, kNeedPointer, kNeedStrA, kNeedStrW };

constexpr bool Accepts(Need need, Class have) {
    switch (need) {
    case kNeedInt32: return have == kInt32;
    case kNeedInt64: return have == kInt64;
    case kNeedDouble: return have == kDouble;
    case kNeedPointer: return have == kPointer || have == kStrA || have == kStrW || have == kNull;
    case kNeedStrA: return have == kStrA || have == kNull;
    case kNeedStrW: return have == kStrW || have == kNull;
    }
    return false;
}

constexpr void Take(Need need, const Class *classes, unsigned count, unsigned &next) {
    if (next >= count)
        FormatHasMoreDirectivesThanArguments();
    if (!Accepts(need, classes[next]))
        FormatArgumentDoesNotMatchDirective();
    ++next;
}

// A width or precision: '*' takes an int argument, else the digits are
// passed over.
template <typename Ch>
constexpr void SkipCount(const Ch *&f, const Class *classes, unsigned count, unsigned &next) {
    if (*f == '*') {
        Take(kNeedInt32, classes, count, next);
        ++f;
        return;
    }
    while (*f >= '0' && *f <= '9')
        ++f;
}

template <typename Ch>
consteval void Check(const Ch *f, const Class *classes, unsigned count) {
    constexpr bool wide = sizeof(Ch) == 2;
    unsigned next = 0;
    for (; *f; ++f) {
        if (*f != '%')
            continue;
        ++f;
        if (*f == '%')
            continue;
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0')
            ++f;
        SkipCount(f, classes, count, next);  // the width
        if (*f == '.') {
            ++f;
            SkipCount(f, classes, count, next);  // the precision
        }
        // Size: 0 default, 1 h/hh, 2 l, 3 ll/I64, 4 I/z, 5 I32.
        int sz = 0;
        if (*f == 'h') {
            sz = 1;
            ++f;
            if (*f == 'h')
                ++f;
        } else if (*f == 'l') {
            sz = 2;
            ++f;
            if (*f == 'l') {
                sz = 3;
                ++f;
            }
        } else if (*f == 'w') {
            sz = 2;
            ++f;
        } else if (*f == 'z') {
            sz = 4;
            ++f;
        } else if (*f == 'I') {
            ++f;
            if (f[0] == '6' && f[1] == '4') {
                sz = 3;
                f += 2;
            } else if (f[0] == '3' && f[1] == '2') {
                sz = 5;
                f += 2;
            } else {
                sz = 4;
            }
        }
        switch (*f) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            Take(sz == 3 || sz == 4 ? kNeedInt64 : kNeedInt32, classes, count, next);
            break;
        case 'c': case 'C':
            Take(kNeedInt32, classes, count, next);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            Take(kNeedDouble, classes, count, next);
            break;
        case 'p':
            Take(kNeedPointer, classes, count, next);
            break;
        case 's': case 'S': {
            bool narrow;
            if (sz == 1)
                narrow = true;
            else if (sz == 2)
                narrow = false;
            else
                narrow = (*f == 's') != wide;
            Take(narrow ? kNeedStrA : kNeedStrW, classes, count, next);
            break;
        }
        case 'n':
            FormatUsesPercentN();
            break;
        default:
            FormatHasUnknownDirective();
        }
        if (!*f)
            break;
    }
    if (next != count)
        FormatHasFewerDirectivesThanArguments();
}
}  // namespace strfmt

// A format known only at run time.
template <typename Ch>
struct StrRuntimeFormatT {
    const Ch *text;
};
inline StrRuntimeFormatT<char> StrRuntimeFormat(const char *text) {
    return {text};
}
inline StrRuntimeFormatT<char16_t> StrRuntimeFormat(const char16_t *text) {
    return {text};
}

template <typename Ch, typename... Args>
struct StrFormatString {
    const Ch *text;
    template <size_t N>
    consteval StrFormatString(const Ch (&literal)[N]) : text(literal) {  // NOLINT: implicit by design
        constexpr strfmt::Class classes[] = {strfmt::ClassOf<Args>()..., strfmt::kBad};
        strfmt::Check<Ch>(literal, classes, sizeof...(Args));
    }
    StrFormatString(StrRuntimeFormatT<Ch> runtime) : text(runtime.text) {}  // NOLINT
};

template <typename... Args>
using StrFormatA = StrFormatString<char, std::type_identity_t<Args>...>;
template <typename... Args>
using StrFormatW = StrFormatString<char16_t, std::type_identity_t<Args>...>;

// The untyped entry points under the front end. fullChars (may be null)
// receives the length the whole text would have.
uint32_t StrFormatArgsA(char *buf, uint32_t bufChars, const char *format, const StrArg *args, uint32_t count,
                        size_t *fullChars = nullptr);
uint32_t StrFormatArgsW(char16_t *buf, uint32_t bufChars, const char16_t *format, const StrArg *args,
                        uint32_t count, size_t *fullChars = nullptr);

template <typename... Args>
uint32_t StrPrintfA(char *buf, uint32_t bufChars, StrFormatA<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    return StrFormatArgsA(buf, bufChars, format.text, list, sizeof...(Args));
}
template <typename... Args>
uint32_t StrPrintfW(char16_t *buf, uint32_t bufChars, StrFormatW<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    return StrFormatArgsW(buf, bufChars, format.text, list, sizeof...(Args));
}

// Appends the formatted text to an array of characters that holds a
// terminated string (or nothing), keeping it terminated. The text is formatted
// into a window of 128 characters at the end, doubled until it fits.
uint32_t StrAppendFormatArgsA(CArray<char> *array, const char *format, const StrArg *args, uint32_t count);
uint32_t StrAppendFormatArgsW(CArray<char16_t> *array, const char16_t *format, const StrArg *args, uint32_t count);
template <typename... Args>
void StrAppendFormatA(CArray<char> *array, StrFormatA<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    StrAppendFormatArgsA(array, format.text, list, sizeof...(Args));
}
template <typename... Args>
void StrAppendFormatW(CArray<char16_t> *array, StrFormatW<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    StrAppendFormatArgsW(array, format.text, list, sizeof...(Args));
}
void StrAppendVFormatA(CArray<char> *array, const char *format, va_list args);

// The same over a C argument list, for callers that are themselves variadic
// in the C way. The arguments are taken by the directives (the list carries no
// types): a size prefix of l means 32 bits here, as in every format of the
// program.
uint32_t StrVPrintfA(char *buf, uint32_t bufChars, const char *format, va_list args);
uint32_t StrVPrintfW(char16_t *buf, uint32_t bufChars, const char16_t *format, va_list args);

// The bounded formatter in the platform's shape: characters written, or -1
// when the text was cut (the buffer is then terminated all the same).
int StrVsnprintfA(char *buf, uint32_t bufChars, const char *format, va_list args);
int StrVsnprintfW(char16_t *buf, uint32_t bufChars, const char16_t *format, va_list args);
