// SSE2 row kernels of the busiest conversions. Each converts the first
// pixels of one row in groups of 8 (16 for luminance) and returns how many it
// did; the caller's scalar loop finishes the row. Integer arithmetic only, by
// the same rules as the precision tables, so every result equals the
// tables' bit for bit (the tests compare the two over every value). Without
// SSE2 each kernel does nothing and the scalar loops do all the work.
#pragma once

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace IImgSimd {

#ifdef __SSE2__

inline __m128i Load(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline void Save(uint8_t *p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

// The channels of 8 ARGB 8888 pixels as 16-bit lanes.
struct Channels {
    __m128i a, r, g, b;
};
inline Channels Split(const uint8_t *s) {
    const __m128i lo = Load(s), hi = Load(s + 16);
    const __m128i m = _mm_set1_epi32(0xFF);
    return {_mm_packs_epi32(_mm_srli_epi32(lo, 24), _mm_srli_epi32(hi, 24)),
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), m), _mm_and_si128(_mm_srli_epi32(hi, 16), m)),
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), m), _mm_and_si128(_mm_srli_epi32(hi, 8), m)),
            _mm_packs_epi32(_mm_and_si128(lo, m), _mm_and_si128(hi, m))};
}

// Reductions of 8-bit lanes: (x - x / 2^k + half) >> (8 - bits).
inline __m128i To4(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(x, _mm_srli_epi16(x, 4)), _mm_set1_epi16(8)), 4);
}
inline __m128i To5(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(x, _mm_srli_epi16(x, 5)), _mm_set1_epi16(4)), 3);
}
inline __m128i To6(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(x, _mm_srli_epi16(x, 6)), _mm_set1_epi16(2)), 2);
}

// 8 pixels from 16-bit lanes of 8-bit channels.
inline void Join(uint8_t *d, __m128i a, __m128i r, __m128i g, __m128i b) {
    const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
    const __m128i ar = _mm_or_si128(_mm_slli_epi16(a, 8), r);
    Save(d, _mm_unpacklo_epi16(gb, ar));
    Save(d + 16, _mm_unpackhi_epi16(gb, ar));
}

// 8 pixels at a time: 32 bytes of ARGB 8888 into 16 bytes of a 16-bit
// format, the channels combined by pack.
template <typename Pack>
inline uint32_t Narrow16(uint8_t *d, const uint8_t *s, uint32_t n, Pack pack) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8)
        Save(d + 2 * x, pack(Split(s + 4 * x)));
    return x;
}

// Red and green shifted to their places, blue at bit 0.
inline __m128i Rgb(__m128i r, int rShift, __m128i g, __m128i b) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, rShift), _mm_slli_epi16(g, 5)), b);
}

inline uint32_t ArgbTo565(uint8_t *d, const uint8_t *s, uint32_t n) {
    return Narrow16(d, s, n, [](const Channels &c) { return Rgb(To5(c.r), 11, To6(c.g), To5(c.b)); });
}

inline uint32_t ArgbTo555(uint8_t *d, const uint8_t *s, uint32_t n) {
    return Narrow16(d, s, n, [](const Channels &c) { return Rgb(To5(c.r), 10, To5(c.g), To5(c.b)); });
}

inline uint32_t ArgbTo1555(uint8_t *d, const uint8_t *s, uint32_t n) {
    return Narrow16(d, s, n, [](const Channels &c) {
        return _mm_or_si128(Rgb(To5(c.r), 10, To5(c.g), To5(c.b)), _mm_slli_epi16(_mm_srli_epi16(c.a, 7), 15));
    });
}

// All four channels of a pixel reduce at once: x - x / 16 + 8 never borrows
// from or carries into the next byte, so the byte rule runs in 32-bit lanes.
// Each 16-bit lane then folds its high nibble next to its low one (green
// beside blue, alpha beside red), and the low bytes are the 4444 pixels.
inline __m128i Pack4444(__m128i p) {
    const __m128i nib = _mm_set1_epi32(0x0F0F0F0F);
    const __m128i y = _mm_and_si128(
        _mm_srli_epi32(
            _mm_add_epi32(_mm_sub_epi32(p, _mm_and_si128(_mm_srli_epi32(p, 4), nib)), _mm_set1_epi32(0x08080808)), 4),
        nib);
    return _mm_and_si128(_mm_or_si128(y, _mm_srli_epi16(y, 4)), _mm_set1_epi16(0xFF));
}

inline uint32_t ArgbTo4444(uint8_t *d, const uint8_t *s, uint32_t n) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8)
        Save(d + 2 * x, _mm_packus_epi16(Pack4444(Load(s + 4 * x)), Pack4444(Load(s + 4 * x + 16))));
    return x;
}

// Luminance of 4 pixels in 32-bit lanes: 14443 r + 46649 g + 4701 b, with
// 46649 split into 23324 + 23325 so every weight fits a signed 16-bit lane.
inline __m128i Luminance4(__m128i p) {
    const __m128i rb = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF));  // lanes (b, r)
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xFF));
    const __m128i gg = _mm_or_si128(g, _mm_slli_epi32(g, 16));  // lanes (g, g)
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(rb, _mm_set1_epi32(14443 << 16 | 4701)),
                                      _mm_madd_epi16(gg, _mm_set1_epi32(23325 << 16 | 23324)));
    return _mm_srli_epi32(sum, 16);
}

inline uint32_t ArgbToLuminance(uint8_t *d, const uint8_t *s, uint32_t n) {
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i l0 = _mm_packs_epi32(Luminance4(Load(s + 4 * x)), Luminance4(Load(s + 4 * x + 16)));
        const __m128i l1 = _mm_packs_epi32(Luminance4(Load(s + 4 * x + 32)), Luminance4(Load(s + 4 * x + 48)));
        Save(d + x, _mm_packus_epi16(l0, l1));
    }
    return x;
}

// 8 pixels at a time: 16 bytes of a 16-bit format into 32 bytes of ARGB
// 8888, the channels taken apart by unpack (which calls Join).
template <typename Unpack>
inline uint32_t Widen16(uint8_t *d, const uint8_t *s, uint32_t n, Unpack unpack) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8)
        unpack(d + 4 * x, Load(s + 2 * x));
    return x;
}

// A field isolated in place times k, high half: with the field f at bit
// position b, (f << b) * k >> 16 is the replication f * 33 / 4 (5 bits) or
// f * 65 / 16 (6 bits) rounded down exactly when k = 264 << (11 - b) or
// 8320 << (5 - b), the expansion rules of the tables.
inline __m128i Scaled(__m128i p, int mask, int k) {
    return _mm_mulhi_epu16(_mm_and_si128(p, _mm_set1_epi16(int16_t(mask))), _mm_set1_epi16(int16_t(k)));
}
inline __m128i Low5(__m128i p) {
    return _mm_mulhi_epu16(_mm_slli_epi16(p, 11), _mm_set1_epi16(264));
}

inline uint32_t Rgb565ToArgb(uint8_t *d, const uint8_t *s, uint32_t n) {
    return Widen16(d, s, n, [](uint8_t *out, __m128i p) {
        Join(out, _mm_set1_epi16(255), Scaled(p, 0xF800, 264), Scaled(p, 0x07E0, 8320), Low5(p));
    });
}

inline uint32_t Rgb555ToArgb(uint8_t *d, const uint8_t *s, uint32_t n) {
    return Widen16(d, s, n, [](uint8_t *out, __m128i p) {
        Join(out, _mm_set1_epi16(255), Scaled(p, 0x7C00, 528), Scaled(p, 0x03E0, 16896), Low5(p));
    });
}

inline uint32_t Argb1555ToArgb(uint8_t *d, const uint8_t *s, uint32_t n) {
    return Widen16(d, s, n, [](uint8_t *out, __m128i p) {
        const __m128i a = _mm_srli_epi16(_mm_srai_epi16(p, 15), 8);  // 0 or 255
        Join(out, a, Scaled(p, 0x7C00, 528), Scaled(p, 0x03E0, 16896), Low5(p));
    });
}

// The nibbles of 8 pixels widen in place: x * 17 = x | x << 4 per byte,
// giving (blue, red) and (green, alpha) byte pairs to interleave.
inline uint32_t Argb4444ToArgb(uint8_t *d, const uint8_t *s, uint32_t n) {
    uint32_t x = 0;
    const __m128i m = _mm_set1_epi16(0x0F0F);
    for (; x + 8 <= n; x += 8) {
        const __m128i p = Load(s + 2 * x);
        const __m128i low = _mm_and_si128(p, m), high = _mm_and_si128(_mm_srli_epi16(p, 4), m);
        const __m128i br = _mm_or_si128(low, _mm_slli_epi16(low, 4));
        const __m128i ga = _mm_or_si128(high, _mm_slli_epi16(high, 4));
        Save(d + 4 * x, _mm_unpacklo_epi8(br, ga));
        Save(d + 4 * x + 16, _mm_unpackhi_epi8(br, ga));
    }
    return x;
}

// Four RGB 888 pixels from 12 bytes: the second pair moves up 2 bytes into
// the high half, then each half's second pixel 1 byte. Eight pixels are read
// as one 16-byte and one 8-byte load, so nothing is read past them.
inline __m128i ArgbGroup(__m128i t) {
    const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i second = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    const __m128i u = _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 6), 8));
    const __m128i v = _mm_or_si128(_mm_and_si128(u, first), _mm_and_si128(_mm_slli_epi64(u, 8), second));
    return _mm_or_si128(v, _mm_set1_epi32(int32_t(0xFF000000u)));
}

inline uint32_t Rgb888ToArgb(uint8_t *d, const uint8_t *s, uint32_t n) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i t0 = Load(s + 3 * x);
        const __m128i t1 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s + 3 * x + 16));
        Save(d + 4 * x, ArgbGroup(t0));
        Save(d + 4 * x + 16, ArgbGroup(_mm_or_si128(_mm_srli_si128(t0, 12), _mm_slli_si128(t1, 4))));
    }
    return x;
}

// Sixteen L 8 pixels: each byte doubled, then paired with itself and 0xFF.
inline uint32_t L8ToArgb(uint8_t *d, const uint8_t *s, uint32_t n) {
    uint32_t x = 0;
    const __m128i ff = _mm_set1_epi8(-1);
    for (; x + 16 <= n; x += 16) {
        const __m128i l = Load(s + x);
        const __m128i llLo = _mm_unpacklo_epi8(l, l), llHi = _mm_unpackhi_epi8(l, l);
        const __m128i laLo = _mm_unpacklo_epi8(l, ff), laHi = _mm_unpackhi_epi8(l, ff);
        Save(d + 4 * x, _mm_unpacklo_epi16(llLo, laLo));
        Save(d + 4 * x + 16, _mm_unpackhi_epi16(llLo, laLo));
        Save(d + 4 * x + 32, _mm_unpacklo_epi16(llHi, laHi));
        Save(d + 4 * x + 48, _mm_unpackhi_epi16(llHi, laHi));
    }
    return x;
}

// The inverse: each half's second pixel moves down 1 byte, then the high
// half's pair down 2 bytes, giving 12 bytes per 4 pixels; two groups are
// joined into one 16-byte and one 8-byte store, so nothing is written past
// the 8 pixels.
inline __m128i Rgb888Group(__m128i t) {
    const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i second = _mm_set_epi32(0xFFFF, int32_t(0xFF000000u), 0xFFFF, int32_t(0xFF000000u));
    const __m128i w = _mm_or_si128(_mm_and_si128(t, first), _mm_and_si128(_mm_srli_epi64(t, 8), second));
    return _mm_or_si128(_mm_move_epi64(w), _mm_slli_si128(_mm_srli_si128(w, 8), 6));
}

inline uint32_t ArgbToRgb888(uint8_t *d, const uint8_t *s, uint32_t n) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i g0 = Rgb888Group(Load(s + 4 * x)), g1 = Rgb888Group(Load(s + 4 * x + 16));
        Save(d + 3 * x, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + 3 * x + 16), _mm_srli_si128(g1, 4));
    }
    return x;
}

// The colour of source over destination (ImgBlendOver) for 2 pixels in
// 16-bit lanes, qq each pixel's blend level in all its lanes. With
// lo(w, j) = (w j + 8) / 15 the low rows of the alpha scale, a channel is
// d + lo(q, s) - lo(q, d) for q <= 7 and s + lo(15 - q, d) - lo(15 - q, s)
// otherwise, which is T[q][s] + T[15 - q][d] either way; v / 15 is
// v * 4370 >> 16 exactly for v <= 1793. The alpha lanes are left to the
// caller.
inline __m128i BlendColour2(__m128i s, __m128i d, __m128i qq) {
    const __m128i high = _mm_cmpgt_epi16(qq, _mm_set1_epi16(7));
    const __m128i w = _mm_min_epi16(qq, _mm_sub_epi16(_mm_set1_epi16(15), qq));
    const __m128i sd = _mm_xor_si128(s, d);
    const __m128i x = _mm_xor_si128(d, _mm_and_si128(sd, high));  // the side that keeps the larger weight
    const __m128i y = _mm_xor_si128(x, sd);
    const __m128i k = _mm_set1_epi16(4370), eight = _mm_set1_epi16(8);
    const __m128i ly = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(w, y), eight), k);
    const __m128i lx = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(w, x), eight), k);
    return _mm_sub_epi16(_mm_add_epi16(x, ly), lx);
}

// Groups of 4 sources all opaque replace the destination unread, groups
// all clear leave it untouched; groups all of level 15 give their own
// colour, all of level 0 the destination's (alphas 247 and above, 8 and
// below). The alpha is always the larger of the two. Levels are
// (x + 1 + (x + 1) / 256) / 256 for x = 15 a + 128, which is x / 255 exactly
// for x <= 3953.
inline uint32_t BlendOver8888(uint8_t *d, const uint8_t *s, uint32_t n) {
    uint32_t x = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; x + 4 <= n; x += 4) {
        const __m128i sv = Load(s + 4 * x);
        const __m128i alphaOnly = _mm_and_si128(sv, alphaBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphaOnly, zero)) == 0xFFFF)
            continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphaOnly, alphaBytes)) == 0xFFFF) {
            Save(d + 4 * x, sv);
            continue;
        }
        const __m128i sa = _mm_srli_epi32(sv, 24);
        const int full = _mm_movemask_epi8(_mm_cmpgt_epi32(sa, _mm_set1_epi32(246)));
        const int none = _mm_movemask_epi8(_mm_cmplt_epi32(sa, _mm_set1_epi32(9)));
        const __m128i dv = Load(d + 4 * x);
        const __m128i alpha = _mm_and_si128(_mm_max_epu8(sv, dv), alphaBytes);
        __m128i colour;
        if (full == 0xFFFF || none == 0xFFFF) {
            colour = full == 0xFFFF ? sv : dv;
        } else {
            const __m128i t = _mm_add_epi32(_mm_mullo_epi16(sa, _mm_set1_epi16(15)), _mm_set1_epi32(129));
            const __m128i q = _mm_srli_epi32(_mm_add_epi32(_mm_srli_epi32(t, 8), t), 8);
            const __m128i qlo = _mm_shuffle_epi32(_mm_unpacklo_epi16(q, q), 0xA0);
            const __m128i qhi = _mm_shuffle_epi32(_mm_unpackhi_epi16(q, q), 0xA0);
            const __m128i lo = BlendColour2(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), qlo);
            const __m128i hi = BlendColour2(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), qhi);
            colour = _mm_packus_epi16(lo, hi);
        }
        Save(d + 4 * x, _mm_or_si128(_mm_andnot_si128(alphaBytes, colour), alpha));
    }
    return x;
}

#else

inline uint32_t ArgbTo565(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t ArgbTo555(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t ArgbTo1555(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t ArgbTo4444(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t ArgbToLuminance(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t Rgb565ToArgb(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t Rgb555ToArgb(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t Argb1555ToArgb(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t Argb4444ToArgb(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t Rgb888ToArgb(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t L8ToArgb(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t ArgbToRgb888(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}
inline uint32_t BlendOver8888(uint8_t *, const uint8_t *, uint32_t) {
    return 0;
}

#endif

}  // namespace IImgSimd
