// Code-point steps shared by the formatter and the OS text conversions.
// Private to Base: modules use the conversions of StrApi/OsApi.
#pragma once

#include <cstdint>

inline constexpr uint32_t kUtfReplacement = 0xFFFD;

// Writes the UTF-8 form of code point cp (0..0x10FFFF, not a surrogate) and
// returns its byte count. out must hold 4 bytes.
inline uint32_t UtfEncode8(uint32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

inline uint32_t UtfLength8(uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// One character of terminated UTF-16 text at s: a surrogate pair gives its
// code point, a lone surrogate U+FFFD. Returns the units consumed (1 or 2).
// REQUIRES: *s != 0.
inline uint32_t UtfDecode16(const char16_t *s, uint32_t *cp) {
    uint32_t c = s[0];
    if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
        *cp = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00u);
        return 2;
    }
    *cp = (c >= 0xD800 && c <= 0xDFFF) ? kUtfReplacement : c;
    return 1;
}

// One character of terminated UTF-8 text at s, strictly (no overlong forms,
// no surrogates, nothing above U+10FFFF). A malformed sequence gives U+FFFD
// for its longest valid start (at least one byte). Never consumes the
// terminator. Returns the bytes consumed. REQUIRES: *s != 0.
inline uint32_t UtfDecode8(const char *text, uint32_t *cp) {
    const auto *s = reinterpret_cast<const uint8_t *>(text);
    uint32_t b = s[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    uint32_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        b &= 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
        b &= 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
        b &= 0x07;
    } else {
        *cp = kUtfReplacement;
        return 1;
    }
    uint32_t i = 1;
    for (; i <= need; ++i) {
        uint8_t c = s[i];
        if (c < lo || c > hi) {
            *cp = kUtfReplacement;
            return i;
        }
        lo = 0x80;
        hi = 0xBF;
        b = (b << 6) | (c & 0x3F);
    }
    *cp = b;
    return i;
}

// Writes the UTF-16 form of cp (a pair above U+FFFF); returns its units.
// out must hold 2 units.
inline uint32_t UtfEncode16(uint32_t cp, char16_t *out) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    out[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    return 2;
}

inline uint32_t UtfLength16(uint32_t cp) {
    return cp < 0x10000 ? 1 : 2;
}

// The same steps named by the unit type, for code written once over both.
inline uint32_t UtfDecode(const char *s, uint32_t *cp) { return UtfDecode8(s, cp); }
inline uint32_t UtfDecode(const char16_t *s, uint32_t *cp) { return UtfDecode16(s, cp); }
inline uint32_t UtfEncode(uint32_t cp, char *out) { return UtfEncode8(cp, out); }
inline uint32_t UtfEncode(uint32_t cp, char16_t *out) { return UtfEncode16(cp, out); }
template <typename Ch>
inline uint32_t UtfLength(uint32_t cp) {
    if constexpr (sizeof(Ch) == 1)
        return UtfLength8(cp);
    else
        return UtfLength16(cp);
}

// Converts terminated text into at most limit units of the other encoding,
// never cutting a character, and returns the units written (no terminator).
template <typename To, typename From>
uint32_t UtfConvert(To *out, uint32_t limit, const From *text) {
    uint32_t n = 0;
    while (*text) {
        uint32_t cp;
        uint32_t used = UtfDecode(text, &cp);
        if (n + UtfLength<To>(cp) > limit)
            break;
        n += UtfEncode(cp, out + n);
        text += used;
    }
    return n;
}
