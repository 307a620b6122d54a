// The bounded formatter over char and char16_t with the Windows conventions
// (see Str.h). The C library's printf cannot serve: its wide form works on a
// 32-bit wchar_t and swaps %s and %S the other way round, and its l prefix
// means 64 bits here.
//
// The formatter allocates nothing, takes no lock and consults no locale: the
// crash report formats with it from a signal handler.
#include <charconv>
#include <cmath>
#include <cstring>

#include "Base/rtl/RtlUtf.h"
#include "Base/rtl/Str.h"

namespace {

// Writes at most cap - 1 characters and counts all of them.
template <typename Ch>
struct Out {
    Ch *buf;
    size_t cap;
    size_t len = 0;

    void Put(Ch c) {
        // Written as len + 1 < cap because cap may be 0, where cap - 1 would wrap to a huge size
        // and let the write through.
        if (len + 1 < cap)
            buf[len] = c;
        ++len;
    }
    // Stores the part that fits in one bounded loop and then adds the full n, so a width of a
    // hundred million costs no more time than the buffer's size.
    void Fill(Ch c, size_t n) {
        size_t room = len + 1 < cap ? cap - 1 - len : 0;
        size_t w = n < room ? n : room;
        for (size_t i = 0; i < w; ++i)
            buf[len + i] = c;
        len += n;
    }
    void Run(const Ch *s, size_t n) {
        size_t room = len + 1 < cap ? cap - 1 - len : 0;
        size_t w = n < room ? n : room;
        // When nothing fits, the copy is skipped, so buf is left alone when cap is 0.
        if (w)
            memcpy(buf + len, s, w * sizeof(Ch));
        len += n;
    }
    void Ascii(const char *s, size_t n) {
        if constexpr (sizeof(Ch) == 1) {
            Run(s, n);
        } else {
            // Widening goes through uint8_t so that a char with its top bit set is not
            // sign-extended into a 0xFFxx unit.
            for (size_t i = 0; i < n; ++i)
                Put(static_cast<Ch>(static_cast<uint8_t>(s[i])));
        }
    }
};

struct Directive {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: none
    int size = 0;        // 0 default, 1 h, 8 hh, 2 l/w, 3 ll/I64, 4 I/z, 5 I32
};

// Arguments from the type-checked front end.
struct ArraySource {
    const StrArg *args;
    uint32_t count;
    uint32_t next = 0;

    const StrArg *Take() { return next < count ? &args[next++] : nullptr; }
    int Star() {
        const StrArg *a = Take();
        return a && a->kind == StrArgKind::kInt ? static_cast<int>(static_cast<uint32_t>(a->u)) : 0;
    }
    // The width is ignored because StrArg carries its integer in a 64-bit-capable field; Format
    // narrows the result to the directive's size. A pointer given to an integer directive yields
    // its address.
    uint64_t Int(bool wide64) {
        const StrArg *a = Take();
        if (!a)
            return 0;
        if (a->kind == StrArgKind::kInt)
            return a->u;
        if (a->kind == StrArgKind::kPointer || a->kind == StrArgKind::kStrA || a->kind == StrArgKind::kStrW)
            return reinterpret_cast<uintptr_t>(a->p);
        (void)wide64;
        return 0;
    }
    double Double() {
        const StrArg *a = Take();
        return a && a->kind == StrArgKind::kDouble ? a->d : 0.0;
    }
    const void *Pointer() {
        const StrArg *a = Take();
        if (!a)
            return nullptr;
        if (a->kind == StrArgKind::kInt)
            return reinterpret_cast<const void *>(static_cast<uintptr_t>(a->u));
        return a->kind == StrArgKind::kDouble ? nullptr : a->p;
    }
    const char *StrA() {
        const StrArg *a = Take();
        return a && a->kind == StrArgKind::kStrA ? static_cast<const char *>(a->p) : nullptr;
    }
    const char16_t *StrW() {
        const StrArg *a = Take();
        return a && a->kind == StrArgKind::kStrW ? static_cast<const char16_t *>(a->p) : nullptr;
    }
};

// Arguments from a C argument list, taken as the directives say.
struct VaSource {
    va_list *args;

    int Star() { return va_arg(*args, int); }
    uint64_t Int(bool wide64) {
        if (wide64)
            return static_cast<uint64_t>(va_arg(*args, long long));
        // Arguments narrower than int arrive promoted to int, so h, hh and character directives
        // read an int too. The value is sign-extended to 64 bits, and Format must cut it back
        // before printing it as unsigned.
        return static_cast<uint64_t>(static_cast<int64_t>(va_arg(*args, int)));
    }
    double Double() { return va_arg(*args, double); }
    const void *Pointer() { return va_arg(*args, const void *); }
    const char *StrA() { return va_arg(*args, const char *); }
    const char16_t *StrW() { return va_arg(*args, const char16_t *); }
};

// Called twice around each body with the same used count: the call with before set pads
// right-aligned text, the other pads left-aligned text. At most one of the two writes anything.
template <typename Ch>
void PadTo(Out<Ch> &out, const Directive &s, size_t used, bool before) {
    if (s.width > 0 && static_cast<size_t>(s.width) > used && s.left != before)
        out.Fill(static_cast<Ch>(' '), static_cast<size_t>(s.width) - used);
}

// Prints sign, prefix, zeros and digits in that order. For "%+.5d" with 42 there are two digits,
// so three zeros are added, giving "+00042". For "%#08x" with 255 the prefix and digits take 4
// places, so the zero flag adds 4 zeros: "0x0000ff".
template <typename Ch>
void EmitInt(Out<Ch> &out, const Directive &s, uint64_t mag, bool neg, char sign, unsigned base, bool upper) {
    const char *digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // A 64-bit value in base 8, the longest case, has 22 digits. They are produced lowest first
    // and printed from the end.
    char digits[24];
    int nd = 0;
    bool nonzero = mag != 0;
    // A zero value with an explicit precision of 0 has no digits at all.
    if (!(mag == 0 && s.precision == 0)) {
        do {
            digits[nd++] = digitSet[mag % base];
            mag /= base;
        } while (mag);
    }
    int zeros = s.precision > nd ? s.precision - nd : 0;
    // In octal, '#' guarantees a leading 0, unless the precision has already put one there. It
    // also brings back the single "0" for a zero value with precision 0.
    if (s.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0'))
        zeros = 1;
    char prefix[3];
    int np = 0;
    if (neg)
        prefix[np++] = '-';
    else if (sign)
        prefix[np++] = sign;
    if (s.alt && base == 16 && nonzero) {
        prefix[np++] = '0';
        prefix[np++] = upper ? 'X' : 'x';
    }
    size_t total = static_cast<size_t>(np + zeros + nd);
    // The zero flag gives way to '-' and to an explicit precision. The padding joins zeros, so it
    // lands after the sign and prefix, and total then equals the width, which makes both PadTo
    // calls do nothing.
    if (s.zero && !s.left && s.precision < 0 && s.width > 0 && static_cast<size_t>(s.width) > total) {
        zeros += static_cast<int>(static_cast<size_t>(s.width) - total);
        total = static_cast<size_t>(s.width);
    }
    PadTo(out, s, total, true);
    out.Ascii(prefix, static_cast<size_t>(np));
    out.Fill(static_cast<Ch>('0'), static_cast<size_t>(zeros));
    for (int i = nd - 1; i >= 0; --i)
        out.Put(static_cast<Ch>(digits[i]));
    PadTo(out, s, total, false);
}

// Exact digits of a double are at most 767 significant and 1,074 after the
// point; precision beyond those is zeros, appended without converting.
constexpr int kMaxFixedPrecision = 1100;
constexpr int kMaxSciPrecision = 800;

// Builds the unsigned text in body, then prints it in two parts with extraZeros between them. That
// split lets a huge precision be honoured without a larger buffer, and in scientific form it puts
// the zeros ahead of the exponent.
template <typename Ch>
void EmitDouble(Out<Ch> &out, const Directive &s, double v, char conv) {
    bool upper = conv == 'F' || conv == 'E' || conv == 'G';
    char lower = static_cast<char>(conv | 0x20);
    // Signbit rather than v < 0, so that negative zero prints its '-'.
    bool neg = std::signbit(v);
    char sign = neg ? '-' : s.plus ? '+' : s.space ? ' ' : 0;
    double mag = neg ? -v : v;
    // The longest case is fixed form: 309 digits before the point, the point and 1,100 after it
    // make 1,410. The conversions are given two bytes less than the array, which leaves room for
    // the point that '#' may insert.
    char body[1600];
    size_t n = 0;
    size_t extraZeros = 0;    // zeros appended after the digits...
    size_t extraAt = 0;       // ...at this position of body
    bool finite = std::isfinite(mag);
    if (!finite) {
        const char *t = std::isnan(mag) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        memcpy(body, t, 3);
        n = 3;
    } else {
        int p = s.precision < 0 ? 6 : s.precision;
        std::to_chars_result r{};
        if (lower == 'f') {
            int q = p < kMaxFixedPrecision ? p : kMaxFixedPrecision;
            r = std::to_chars(body, body + sizeof body - 2, mag, std::chars_format::fixed, q);
            n = static_cast<size_t>(r.ptr - body);
            extraZeros = static_cast<size_t>(p - q);
            extraAt = n;
            if (s.alt && p == 0)
                body[n++] = '.';
        } else if (lower == 'e') {
            int q = p < kMaxSciPrecision ? p : kMaxSciPrecision;
            r = std::to_chars(body, body + sizeof body - 2, mag, std::chars_format::scientific, q);
            n = static_cast<size_t>(r.ptr - body);
            extraZeros = static_cast<size_t>(p - q);
            // Scientific output has an 'e' for every finite value, so memchr finds it. The extra
            // zeros belong just before it.
            extraAt = static_cast<size_t>(static_cast<const char *>(memchr(body, 'e', n)) - body);
            if (s.alt && p == 0) {
                // Opens a gap for the point '#' demands: "1e+05" becomes "1.e+05". The ranges
                // overlap, hence memmove.
                memmove(body + extraAt + 1, body + extraAt, n - extraAt);
                body[extraAt] = '.';
                ++n;
            }
        } else {
            // %g: scientific when the exponent is below -4 or at least the
            // precision, else fixed; trailing zeros go unless '#'.
            if (p == 0)
                p = 1;
            int q = p < kMaxSciPrecision ? p : kMaxSciPrecision;
            // The scientific form comes first because the choice depends on the exponent after
            // rounding. With precision 6, 999999.7 rounds to 1.00000e+06; the exponent 6 is not
            // below the precision, so the result is "1e+06". One digit stands before the point,
            // hence q - 1.
            r = std::to_chars(body, body + sizeof body - 2, mag, std::chars_format::scientific, q - 1);
            n = static_cast<size_t>(r.ptr - body);
            const char *e = static_cast<const char *>(memchr(body, 'e', n));
            int exp = 0;
            // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over.
            std::from_chars(e[1] == '+' ? e + 2 : e + 1, body + n, exp);
            if (exp >= -4 && exp < p) {
                // Turns significant digits into digits after the point. 1234.5 with precision 6
                // has exponent 3, so 2 remain: "1234.50", trimmed below to "1234.5". The
                // conversion overwrites body, so e must not be used after it.
                int fq = p - 1 - exp;
                int fqc = fq < kMaxFixedPrecision ? fq : kMaxFixedPrecision;
                r = std::to_chars(body, body + sizeof body - 2, mag, std::chars_format::fixed, fqc);
                n = static_cast<size_t>(r.ptr - body);
                extraAt = n;
                extraZeros = s.alt ? static_cast<size_t>(fq - fqc) : 0;
                if (s.alt && memchr(body, '.', n) == nullptr)
                    body[n++] = '.', extraAt = n;
                // Trimming requires a point; without this test, 100000 would lose the zeros of its
                // integer part.
                if (!s.alt && memchr(body, '.', n)) {
                    while (body[n - 1] == '0')
                        --n;
                    if (body[n - 1] == '.')
                        --n;
                    extraAt = n;
                }
            } else {
                extraAt = static_cast<size_t>(e - body);
                extraZeros = s.alt ? static_cast<size_t>(p - q) : 0;
                if (s.alt && memchr(body, '.', extraAt) == nullptr) {
                    memmove(body + extraAt + 1, body + extraAt, n - extraAt);
                    body[extraAt++] = '.';
                    ++n;
                }
                // Trims the mantissa and closes the gap up to the exponent: "1.50000e+10" becomes
                // "1.5e+10". The cut stops at a nonzero digit or at the point, so the leading
                // digit remains.
                if (!s.alt && memchr(body, '.', extraAt)) {
                    size_t cut = extraAt;
                    while (body[cut - 1] == '0')
                        --cut;
                    if (body[cut - 1] == '.')
                        --cut;
                    memmove(body + cut, body + extraAt, n - extraAt);
                    n -= extraAt - cut;
                    extraAt = cut;
                }
            }
        }
        // In finite text the exponent mark is the one letter there is; infinities and NaNs chose
        // their case above.
        if (upper) {
            for (size_t i = 0; i < n; ++i)
                if (body[i] == 'e')
                    body[i] = 'E';
        }
    }
    size_t total = n + extraZeros + (sign ? 1 : 0);
    size_t zeroPad = 0;
    // Unlike in EmitInt, a precision does not cancel the zero flag: "%08.2f" with -1.5 gives
    // "-0001.50". Infinities and NaNs are padded with spaces instead.
    if (finite && s.zero && !s.left && s.width > 0 && static_cast<size_t>(s.width) > total) {
        zeroPad = static_cast<size_t>(s.width) - total;
        total = static_cast<size_t>(s.width);
    }
    PadTo(out, s, total, true);
    if (sign)
        out.Put(static_cast<Ch>(sign));
    out.Fill(static_cast<Ch>('0'), zeroPad);
    // For infinities and NaNs extraAt is still 0, so this part is empty and the whole text comes
    // from the second Ascii call.
    out.Ascii(body, extraAt);
    out.Fill(static_cast<Ch>('0'), extraZeros);
    out.Ascii(body + extraAt, n - extraAt);
    PadTo(out, s, total, false);
}

constexpr char kNullText[] = "(null)";

// Text of the format's own width.
template <typename Ch>
void EmitSame(Out<Ch> &out, const Directive &s, const Ch *text) {
    size_t n = 0;
    size_t limit = s.precision < 0 ? SIZE_MAX : static_cast<size_t>(s.precision);
    // The limit is tested before the character is read, so with a precision the text needs no
    // terminator within that many units.
    while (n < limit && text[n])
        ++n;
    PadTo(out, s, n, true);
    out.Run(text, n);
    PadTo(out, s, n, false);
}

// Text of the other width: UTF-16 into a narrow format as UTF-8 (a pair as
// one four-byte sequence), UTF-8 into a wide format as UTF-16. The precision
// counts output units and never cuts a character.
template <typename Ch, typename From>
void EmitOtherWidth(Out<Ch> &out, const Directive &s, const From *text) {
    size_t limit = s.precision < 0 ? SIZE_MAX : static_cast<size_t>(s.precision);
    size_t n = 0;
    const From *p = text;
    while (*p) {
        uint32_t cp;
        uint32_t used = UtfDecode(p, &cp);
        uint32_t units = UtfLength<Ch>(cp);
        if (n + units > limit)
            break;
        n += units;
        p += used;
    }
    const From *stop = p;
    PadTo(out, s, n, true);
    // Enough for either encoding: up to four UTF-8 bytes or two UTF-16 units.
    Ch enc[4];
    for (p = text; p < stop;) {
        uint32_t cp;
        p += UtfDecode(p, &cp);
        out.Run(enc, UtfEncode(cp, enc));
    }
    PadTo(out, s, n, false);
}

// Widens the text with its terminator and passes it to EmitSame, so width and precision apply as
// to any string: "%.3s" with a null pointer prints "(nu".
template <typename Ch>
void EmitNull(Out<Ch> &out, const Directive &s) {
    Ch text[sizeof kNullText];
    for (size_t i = 0; i < sizeof kNullText; ++i)
        text[i] = static_cast<Ch>(kNullText[i]);
    EmitSame(out, s, text);
}

// Parses flags, width, precision, size and conversion in that order. Arguments are taken in the
// same order, a starred width, then a starred precision, then the value, and neither source can
// step back, so that order must be kept.
template <typename Ch, typename Source>
size_t Format(Out<Ch> &out, const Ch *f, Source &src) {
    constexpr bool wide = sizeof(Ch) == 2;
    while (*f) {
        if (*f != '%') {
            const Ch *run = f;
            while (*f && *f != '%')
                ++f;
            out.Run(run, static_cast<size_t>(f - run));
            continue;
        }
        // Start is kept so that a directive that is cut short or unknown can be printed as
        // written. Only a '%' directly after the first one is the escape; "%5%" reaches the
        // default case and comes out unchanged.
        const Ch *start = f++;
        if (*f == '%') {
            out.Put(static_cast<Ch>('%'));
            ++f;
            continue;
        }
        Directive s;
        // Flags may repeat and come in any order. A '0' counts as a flag here because it precedes
        // the width digits.
        for (;; ++f) {
            if (*f == '-')
                s.left = true;
            else if (*f == '+')
                s.plus = true;
            else if (*f == ' ')
                s.space = true;
            else if (*f == '#')
                s.alt = true;
            else if (*f == '0')
                s.zero = true;
            else
                break;
        }
        if (*f == '*') {
            int w = src.Star();
            // A negative starred width means left alignment with its magnitude. INT32_MIN has no
            // positive counterpart in an int, so it becomes INT32_MAX.
            if (w < 0) {
                s.left = true;
                w = w == INT32_MIN ? INT32_MAX : -w;
            }
            s.width = w;
            ++f;
        } else {
            while (*f >= '0' && *f <= '9') {
                // Once the width reaches nine digits, further digits are skipped but still
                // consumed, so it stays at or below 999,999,999 and cannot overflow. The precision
                // is held the same way.
                s.width = s.width < 100000000 ? s.width * 10 + (*f - '0') : s.width;
                ++f;
            }
        }
        if (*f == '.') {
            ++f;
            // A point with no digits after it means precision 0, which differs from no precision
            // at all.
            s.precision = 0;
            if (*f == '*') {
                int pr = src.Star();
                // A negative starred precision counts as none given.
                s.precision = pr < 0 ? -1 : pr;
                ++f;
            } else {
                while (*f >= '0' && *f <= '9') {
                    s.precision = s.precision < 100000000 ? s.precision * 10 + (*f - '0') : s.precision;
                    ++f;
                }
            }
        }
        if (*f == 'h') {
            s.size = 1;
            if (*++f == 'h') {
                s.size = 8;
                ++f;
            }
        } else if (*f == 'l') {
            s.size = 2;
            if (*++f == 'l') {
                s.size = 3;
                ++f;
            }
        } else if (*f == 'w') {
            s.size = 2;
            ++f;
        } else if (*f == 'z') {
            s.size = 4;
            ++f;
        } else if (*f == 'I') {
            ++f;
            // The second character is read only if the first matched, so the scan cannot run past
            // the terminator when the format ends after 'I'.
            if (f[0] == '6' && f[1] == '4') {
                s.size = 3;
                f += 2;
            } else if (f[0] == '3' && f[1] == '2') {
                s.size = 5;
                f += 2;
            } else {
                s.size = 4;
            }
        }
        Ch conv = *f;
        if (!conv) {
            // A directive cut off by the end of the format prints as written.
            out.Run(start, static_cast<size_t>(f - start));
            break;
        }
        ++f;
        bool wide64 = s.size == 3 || s.size == 4;
        switch (conv) {
        case 'd':
        case 'i': {
            uint64_t raw = src.Int(wide64);
            // Cuts the value to the named size and then widens it with its sign: "%hd" with 65535
            // prints -1.
            int64_t v = wide64 ? static_cast<int64_t>(raw)
                        : s.size == 1 ? static_cast<int16_t>(raw)
                        : s.size == 8 ? static_cast<int8_t>(raw)
                                      : static_cast<int32_t>(raw);
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // magnitude does not fit in int64_t.
            uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            EmitInt(out, s, mag, v < 0, s.plus ? '+' : s.space ? ' ' : 0, 10, false);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t raw = src.Int(wide64);
            // The cut removes the sign extension done by VaSource: "%hhx" with -1 prints "ff", not
            // sixteen digits.
            uint64_t v = wide64 ? raw
                         : s.size == 1 ? static_cast<uint16_t>(raw)
                         : s.size == 8 ? static_cast<uint8_t>(raw)
                                       : static_cast<uint32_t>(raw);
            unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            EmitInt(out, s, v, false, 0, base, conv == 'X');
            break;
        }
        case 'p': {
            // A fresh directive keeps just alignment and width. The precision pads the address
            // with zeros to its full size, 16 digits for 8-byte pointers, in capitals and with no
            // "0x".
            Directive ps;
            ps.left = s.left;
            ps.width = s.width;
            ps.precision = static_cast<int>(2 * sizeof(void *));
            EmitInt(out, ps, reinterpret_cast<uintptr_t>(src.Pointer()), false, 0, 16, true);
            break;
        }
        case 'c':
        case 'C': {
            uint32_t v = static_cast<uint32_t>(src.Int(false));
            // %c is a character of the format's width; %C, %hc and %lc name
            // the other or an explicit one.
            bool narrowArg = s.size == 1 || s.size == 8 ? true : s.size == 2 ? false : (conv == 'c') != wide;
            // The character's length is kept apart from its value, so a zero character is written
            // and counted as one unit. Precision has no effect here.
            size_t n = 0;
            Ch text[4];
            if constexpr (wide) {
                // A byte of 0x80 or above is not a whole UTF-8 character by itself, so in a wide
                // format it becomes the replacement character.
                text[n++] = narrowArg ? static_cast<char16_t>((v & 0xFF) < 0x80 ? (v & 0xFF) : kUtfReplacement)
                                      : static_cast<char16_t>(v & 0xFFFF);
            } else {
                // A narrow byte is copied unchanged. A UTF-16 unit is encoded as UTF-8, and half
                // of a surrogate pair, which has no encoding of its own, is replaced.
                uint32_t cp = narrowArg ? (v & 0xFF) : (v & 0xFFFF);
                if (narrowArg)
                    text[n++] = static_cast<char>(cp);
                else
                    n = UtfEncode8(cp >= 0xD800 && cp <= 0xDFFF ? kUtfReplacement : cp, text);
            }
            PadTo(out, s, n, true);
            out.Run(text, n);
            PadTo(out, s, n, false);
            break;
        }
        case 's':
        case 'S': {
            // An h or l/w size settles the argument's type. Otherwise 's' means the format's own
            // width and 'S' the other: "%S" takes char16_t text in a narrow format and char text
            // in a wide one.
            bool narrowArg = s.size == 1 || s.size == 8 ? true : s.size == 2 ? false : (conv == 's') != wide;
            if (narrowArg) {
                const char *t = src.StrA();
                if (!t)
                    EmitNull(out, s);
                else if constexpr (wide)
                    EmitOtherWidth(out, s, t);
                else
                    EmitSame(out, s, t);
            } else {
                const char16_t *t = src.StrW();
                if (!t)
                    EmitNull(out, s);
                else if constexpr (wide)
                    EmitSame(out, s, t);
                else
                    EmitOtherWidth(out, s, t);
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            EmitDouble(out, s, src.Double(), static_cast<char>(conv));
            break;
        case 'n':
            // Writing through an argument is never done; the directive
            // prints nothing (the checked front end refuses it).
            break;
        default:
            // Prints the unknown directive from its '%' through the conversion character. No value
            // argument is taken for it, though any starred width or precision has already used
            // one.
            out.Run(start, static_cast<size_t>(f - start));
            break;
        }
    }
    return out.len;
}

// Returns the characters stored, without the terminator, and reports the full length apart from
// it. With a buffer of 8 and a text of 10, it stores 7, returns 7 and reports 10. A null format
// gives an empty text.
template <typename Ch, typename Source>
uint32_t Finish(Ch *buf, uint32_t bufChars, const Ch *format, Source &src, size_t *fullChars) {
    Out<Ch> out{buf, bufChars};
    size_t full = format ? Format(out, format, src) : 0;
    // Set before the check for an empty buffer, so a call with bufChars of 0 can measure the text.
    if (fullChars)
        *fullChars = full;
    if (bufChars == 0)
        return 0;
    size_t n = full < bufChars - 1 ? full : bufChars - 1;
    // Out stops one short of the capacity, so this slot is free in both the fitting and the cut
    // case.
    buf[n] = 0;
    return static_cast<uint32_t>(n);
}

// The va_list front ends read a copy, so the caller's list stays usable.
template <typename Ch>
uint32_t FinishVa(Ch *buf, uint32_t bufChars, const Ch *format, va_list args, size_t *fullChars) {
    va_list copy;
    va_copy(copy, args);
    // The address is taken of the local copy, not of the parameter: where va_list is an array
    // type, a parameter of it decays to a pointer and its address has the wrong type.
    VaSource src{&copy};
    uint32_t n = Finish(buf, bufChars, format, src, fullChars);
    va_end(copy);
    return n;
}

// vsnprintf's answer: the full length when it fitted, else -1.
template <typename Ch>
int SnprintfResult(Ch *buf, uint32_t bufChars, const Ch *format, va_list args) {
    size_t full = 0;
    FinishVa(buf, bufChars, format, args, &full);
    // Equality counts as not fitting, because the terminator needs a place: four characters in a
    // buffer of 4 return -1 and leave the first three, terminated.
    return full < bufChars ? static_cast<int>(full) : -1;
}

}  // namespace

// With count known, a format that asks for more arguments than were given reads zeros and nulls,
// and surplus arguments are ignored.
uint32_t StrFormatArgsA(char *buf, uint32_t bufChars, const char *format, const StrArg *args, uint32_t count,
                        size_t *fullChars) {
    ArraySource src{args, count};
    return Finish(buf, bufChars, format, src, fullChars);
}

uint32_t StrFormatArgsW(char16_t *buf, uint32_t bufChars, const char16_t *format, const StrArg *args,
                        uint32_t count, size_t *fullChars) {
    ArraySource src{args, count};
    return Finish(buf, bufChars, format, src, fullChars);
}

// Passes no place for the full length, so the result is the stored count and does not tell whether
// the text was cut. StrVsnprintfA does.
uint32_t StrVPrintfA(char *buf, uint32_t bufChars, const char *format, va_list args) {
    return FinishVa(buf, bufChars, format, args, nullptr);
}

uint32_t StrVPrintfW(char16_t *buf, uint32_t bufChars, const char16_t *format, va_list args) {
    return FinishVa(buf, bufChars, format, args, nullptr);
}

int StrVsnprintfA(char *buf, uint32_t bufChars, const char *format, va_list args) {
    return SnprintfResult(buf, bufChars, format, args);
}

int StrVsnprintfW(char16_t *buf, uint32_t bufChars, const char16_t *format, va_list args) {
    return SnprintfResult(buf, bufChars, format, args);
}
