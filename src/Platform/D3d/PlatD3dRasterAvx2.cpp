// The specialised pixel loops eight pixels at a time (AVX2). This file alone
// is compiled with -mavx2 (never FMA: a fused multiply-add rounds once where
// the scalar loop rounds twice), and it is entered only after the processor
// was asked. It uses no inline function of a library header: such a
// function instantiated here could be the copy the linker keeps for every
// caller, also on processors without AVX2.
//
// Every value is computed as the scalar loop computes it, lane by lane:
//   - a row's covered pixels are one span, found from the edge values by
//     exact integer division (the same pixels as testing each one);
//   - edge values are 64-bit; they convert to float through double, exactly
//     (|e| < 2^51 for the coordinates the caller admits), then round once;
//   - texel channels become the scalar path's Unorm values (i / 255, i / 15)
//     bit for bit, without dividing (see EightBits).
#include "Platform/D3d/PlatD3dRasterFast.h"

#if defined(__x86_64__) && defined(__AVX2__) && !defined(__FMA__)
#include <immintrin.h>

namespace IPlatD3d {
namespace {

inline __m256 ClampUnit(__m256 v) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256 below = _mm256_cmp_ps(v, zero, _CMP_LT_OQ), above = _mm256_cmp_ps(one, v, _CMP_LT_OQ);
    // std::clamp: a value that is not a number stays one.
    return _mm256_or_ps(_mm256_andnot_ps(_mm256_or_ps(below, above), v), _mm256_and_ps(above, one));
}

// Round(v, 255): 0 unless v > 0, else min(v, 1) * 255 + 0.5 truncated.
inline __m256i RoundByte(__m256 v) {
    __m256 positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
    __m256 r = _mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(v, _mm256_set1_ps(1.0f)), _mm256_set1_ps(255.0f)),
                             _mm256_set1_ps(0.5f));
    return _mm256_and_si256(_mm256_cvttps_epi32(r), _mm256_castps_si256(positive));
}

inline __m256 Operate(int32_t op, __m256 x, __m256 y) { return op == 2 ? _mm256_mul_ps(x, y) : op == 0 ? x : y; }

// Four 64-bit integers below 2^51 in magnitude as floats, rounded once.
inline __m128 ToFloat(__m256i v) {
    const __m256i magic = _mm256_set1_epi64x(0x4338000000000000);
    __m256d d = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(v, magic)), _mm256_set1_pd(6755399441055744.0));
    return _mm256_cvtpd_ps(d);
}

// FastFloor: bounded to +-1e9, truncated, one less where that rounded up.
inline __m256i Floor(__m256 v) {
    __m256 c = _mm256_max_ps(_mm256_min_ps(v, _mm256_set1_ps(1.0e9f)), _mm256_set1_ps(-1.0e9f));
    __m256i t = _mm256_cvttps_epi32(c);
    return _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), c, _CMP_GT_OQ)));
}

// FastAddress for the modes the caller admits (wrap and mirror on
// power-of-two sizes, clamp).
inline __m256i Address(__m256i i, int32_t size, int32_t mode) {
    if (mode == 0)
        return _mm256_and_si256(i, _mm256_set1_epi32(size - 1));
    if (mode == 1) {
        __m256i m = _mm256_and_si256(i, _mm256_set1_epi32(2 * size - 1));
        return _mm256_min_epi32(m, _mm256_sub_epi32(_mm256_set1_epi32(2 * size - 1), m));
    }
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(size - 1));
}

inline __m256 Compare(uint32_t func, __m256 a, __m256 b) {
    switch (func) {
    case 1: return _mm256_setzero_ps();  // never
    case 2: return _mm256_cmp_ps(a, b, _CMP_LT_OQ);
    case 3: return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
    case 4: return _mm256_cmp_ps(a, b, _CMP_LE_OQ);
    case 5: return _mm256_cmp_ps(a, b, _CMP_GT_OQ);
    case 6: return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ);
    case 7: return _mm256_cmp_ps(a, b, _CMP_GE_OQ);
    default: return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    }
}

// Unorm(i, 4) for the 16 values and Unorm(i, 8) for 0 to 3, as the scalar
// path divides.
struct Tables {
    __m256 low, high, eight;
};
inline Tables MakeTables() {
    alignas(32) float t[24];
    for (int i = 0; i < 16; ++i)
        t[i] = float(i) / 15.0f;
    for (int i = 0; i < 8; ++i)
        t[16 + i] = float(i) / 255.0f;
    return {_mm256_load_ps(t), _mm256_load_ps(t + 8), _mm256_load_ps(t + 16)};
}
inline __m256 FourBits(const Tables &table, __m256i v) {
    __m256 low = _mm256_permutevar8x32_ps(table.low, v), high = _mm256_permutevar8x32_ps(table.high, v);
    return _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_slli_epi32(v, 28)));
}

// Unorm(i, 8) = i / 255 without a division. The binary digits of i / 255
// are the byte i repeated, so i * 0x01010101 holds the first 32 of them;
// halved (to stay a positive int32) with a 1 in the last place standing for
// the digits that follow, it converts to the float nearest the quotient,
// as the division rounds, for every i from 4 to 255 (for 0 to 3 the digits
// are too few; those come from the table). Checked for all 256 values.
// x: the byte i repeated in each lane's four bytes.
inline __m256 Repeated(const Tables &table, __m256i x) {
    __m256i y = _mm256_or_si256(_mm256_srli_epi32(x, 1), _mm256_set1_epi32(1));
    __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(y), _mm256_set1_ps(1.0f / 2147483648.0f));
    // i < 4 where y < 0x02020202; the table is indexed by x's low bits (i).
    __m256 small = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x02020202), y));
    return _mm256_blendv_ps(f, _mm256_permutevar8x32_ps(table.eight, x), small);
}
inline __m256 EightBits(const Tables &table, __m256i i) {
    return Repeated(table, _mm256_mullo_epi32(i, _mm256_set1_epi32(0x01010101)));
}
// Byte b (0 blue, 1 green, 2 red, 3 alpha) of each lane as floats.
template <int kByte>
inline __m256 Channel(const Tables &table, __m256i g) {
    const __m256i spread = _mm256_set1_epi32(kByte * 0x01010101);
    const __m256i lane = _mm256_set_epi32(12 * 0x01010101, 8 * 0x01010101, 4 * 0x01010101, 0, 12 * 0x01010101,
                                          8 * 0x01010101, 4 * 0x01010101, 0);
    return Repeated(table, _mm256_shuffle_epi8(g, _mm256_add_epi32(spread, lane)));
}

// Four bytes at each lane's offset, loaded one by one: as fast as the gather
// instruction here, and much faster where microcode slows gathers down.
inline __m256i Load4(const uint8_t *base, __m256i offset) {
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(at), offset);
    int v[8];
    for (int j = 0; j < 8; ++j)
        __builtin_memcpy(&v[j], base + at[j], 4);
    return _mm256_set_epi32(v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]);
}

// The texels at byte offsets (two-byte ones in the low half).
template <int kTexture>
inline __m256i Gather(const uint8_t *base, __m256i offset) {
    if constexpr (kTexture == 3) {
        // Two-byte texels read as the four bytes ending with them (or, for
        // the first, starting with it): never past the level's bytes.
        __m256i high = _mm256_cmpgt_epi32(offset, _mm256_set1_epi32(1));
        __m256i at = _mm256_add_epi32(offset, _mm256_and_si256(high, _mm256_set1_epi32(-2)));
        __m256i g = Load4(base, at);
        return _mm256_srlv_epi32(g, _mm256_and_si256(high, _mm256_set1_epi32(16)));
    } else {
        return Load4(base, offset);
    }
}

// Four-byte texels at offsets and the ones right of them, one 8-byte load
// per lane. REQUIRES: each right neighbour lies in the same row.
inline void GatherPairs(const uint8_t *base, __m256i offset, __m256i *left, __m256i *right) {
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(at), offset);
    long long q[8];
    for (int j = 0; j < 8; ++j)
        __builtin_memcpy(&q[j], base + at[j], 8);
    __m256i low = _mm256_set_epi64x(q[3], q[2], q[1], q[0]);
    __m256i high = _mm256_set_epi64x(q[7], q[6], q[5], q[4]);
    const __m256i apart = _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0);
    low = _mm256_permutevar8x32_epi32(low, apart);
    high = _mm256_permutevar8x32_epi32(high, apart);
    *left = _mm256_permute2x128_si256(low, high, 0x20);
    *right = _mm256_permute2x128_si256(low, high, 0x31);
}

// Texel (x, y) of a block level through the decoded blocks (as the scalar
// loop's BlockTexel), one lane at a time.
inline void EnsureBlock(FastBlocks &b, uint32_t bx, uint32_t by) {
    uint32_t slot = (by % FastBlocks::kSide) * FastBlocks::kSide + bx % FastBlocks::kSide;
    uint64_t key = uint64_t(b.generation) << 32 | (by * b.pitch + bx * b.blockBytes);
    if (b.tag[slot] != key)
        FastDecodeBlock(b, bx, by);
}
inline int BlockTexel(FastBlocks &b, uint32_t x, uint32_t y) {
    EnsureBlock(b, x >> 2, y >> 2);
    return int(b.window[(y % FastBlocks::kWindow) * FastBlocks::kWindow + x % FastBlocks::kWindow]);
}

inline int32_t LaneMin(__m256i v) {
    __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
inline int32_t LaneMax(__m256i v) {
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}

// Where every texel of a group (columns lowX..highX, rows lowY..highY of
// the level) lies in a few blocks, which then sit in distinct slots:
// decodes those missing and returns true, so the texels can be read from
// the window directly.
inline bool EnsureBlocks(FastBlocks &b, __m256i lowX, __m256i highX, __m256i lowY, __m256i highY) {
    const uint32_t bx0 = uint32_t(LaneMin(lowX)) >> 2, bx1 = uint32_t(LaneMax(highX)) >> 2;
    const uint32_t by0 = uint32_t(LaneMin(lowY)) >> 2, by1 = uint32_t(LaneMax(highY)) >> 2;
    if ((bx1 - bx0 + 1) * (by1 - by0 + 1) > 4)
        return false;
    for (uint32_t by = by0; by <= by1; ++by)
        for (uint32_t bx = bx0; bx <= bx1; ++bx)
            EnsureBlock(b, bx, by);
    return true;
}
// Byte offsets of texels (x, y) in the window.
inline __m256i WindowOffset(__m256i x, __m256i y) {
    const __m256i wrap = _mm256_set1_epi32(int32_t(FastBlocks::kWindow - 1));
    constexpr int kRowShift = __builtin_ctz(FastBlocks::kWindow);
    return _mm256_slli_epi32(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(y, wrap), kRowShift), _mm256_and_si256(x, wrap)), 2);
}

// The four texels of bilinear footprints: from the window where the group
// reads a few blocks (most groups), else lane by lane.
inline void BlockGather4(FastBlocks &b, __m256i xa, __m256i xb, __m256i ya, __m256i yb, __m256i g[4]) {
    const uint8_t *window = reinterpret_cast<const uint8_t *>(b.window);
    if (EnsureBlocks(b, _mm256_min_epi32(xa, xb), _mm256_max_epi32(xa, xb), _mm256_min_epi32(ya, yb),
                     _mm256_max_epi32(ya, yb))) {
        __m256i a = WindowOffset(xa, ya), c = WindowOffset(xa, yb);
        __m256i right = WindowOffset(xb, ya);
        // Mostly each lane's right texel follows its left one in the window.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(right, _mm256_add_epi32(a, _mm256_set1_epi32(4)))) == -1) {
            GatherPairs(window, a, &g[0], &g[1]);
            GatherPairs(window, c, &g[2], &g[3]);
        } else {
            g[0] = Load4(window, a);
            g[1] = Load4(window, right);
            g[2] = Load4(window, c);
            g[3] = Load4(window, WindowOffset(xb, yb));
        }
        return;
    }
    alignas(32) uint32_t ax[8], bx[8], ay[8], by[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(ax), xa);
    _mm256_store_si256(reinterpret_cast<__m256i *>(bx), xb);
    _mm256_store_si256(reinterpret_cast<__m256i *>(ay), ya);
    _mm256_store_si256(reinterpret_cast<__m256i *>(by), yb);
    alignas(32) int v[4][8];
    for (int j = 0; j < 8; ++j) {
        v[0][j] = BlockTexel(b, ax[j], ay[j]);
        v[1][j] = BlockTexel(b, bx[j], ay[j]);
        v[2][j] = BlockTexel(b, ax[j], by[j]);
        v[3][j] = BlockTexel(b, bx[j], by[j]);
    }
    for (int i = 0; i < 4; ++i)
        g[i] = _mm256_load_si256(reinterpret_cast<const __m256i *>(v[i]));
}

// Texels (x, y) of a block level, lane by lane through the decoded blocks
// (as the scalar loop's BlockTexel).
inline __m256i BlockGather(FastBlocks &b, __m256i x, __m256i y) {
    if (EnsureBlocks(b, x, x, y, y))
        return Load4(reinterpret_cast<const uint8_t *>(b.window), WindowOffset(x, y));
    alignas(32) uint32_t ax[8], ay[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(ax), x);
    _mm256_store_si256(reinterpret_cast<__m256i *>(ay), y);
    int v[8];
    for (int j = 0; j < 8; ++j)
        v[j] = BlockTexel(b, ax[j], ay[j]);
    return _mm256_set_epi32(v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]);
}

// Texels as floats r, g, b, a.
template <int kTexture>
inline void Convert(const Tables &tables, __m256i g, __m256 out[4]) {
    if constexpr (kTexture == 3) {
        const __m256i nibble = _mm256_set1_epi32(15);
        out[0] = FourBits(tables, _mm256_and_si256(_mm256_srli_epi32(g, 8), nibble));
        out[1] = FourBits(tables, _mm256_and_si256(_mm256_srli_epi32(g, 4), nibble));
        out[2] = FourBits(tables, _mm256_and_si256(g, nibble));
        out[3] = FourBits(tables, _mm256_and_si256(_mm256_srli_epi32(g, 12), nibble));
    } else {
        out[0] = Channel<2>(tables, g);
        out[1] = Channel<1>(tables, g);
        out[2] = Channel<0>(tables, g);
        out[3] = kTexture == 1 || kTexture == 4 ? Channel<3>(tables, g) : _mm256_set1_ps(1.0f);
    }
}

// Bilinear footprints of a block level (texels t[0] xa ya, t[1] xb ya,
// t[2] xa yb, t[3] xb yb, each as r, g, b, a; point samples pass xa = xb
// and ya = yb) where the whole group reads two rows and eight neighbouring
// columns, as a magnified texture drawn along a row of the target does:
// both rows' eight texels are loaded as decoded and handed to the lanes.
// False (nothing done) for other groups.
__attribute__((always_inline)) inline bool BlockStrip(FastBlocks &b, __m256i xa, __m256i xb, __m256i ya, __m256i yb, __m256 t[4][4]) {
    constexpr uint32_t kWindow = FastBlocks::kWindow;
    const int32_t rowA = _mm_cvtsi128_si32(_mm256_castsi256_si128(ya));
    const int32_t rowB = _mm_cvtsi128_si32(_mm256_castsi256_si128(yb));
    const __m256i sameA = _mm256_cmpeq_epi32(ya, _mm256_set1_epi32(rowA));
    const __m256i sameB = _mm256_cmpeq_epi32(yb, _mm256_set1_epi32(rowB));
    if (_mm256_movemask_epi8(_mm256_and_si256(sameA, sameB)) != -1)
        return false;
    const uint32_t low = uint32_t(LaneMin(_mm256_min_epi32(xa, xb)));
    const uint32_t high = uint32_t(LaneMax(_mm256_max_epi32(xa, xb)));
    // Eight columns, not broken by the window's wrap (texels right of the
    // last column read are loaded too, never used).
    if (high - low > 7 || low % kWindow + 8 > kWindow)
        return false;
    // Consecutive groups mostly read blocks the last ones made sure of.
    const uint32_t byA = uint32_t(rowA) >> 2, byB = uint32_t(rowB) >> 2, bx0 = low >> 2, bx1 = high >> 2;
    const bool rows = b.stripDecodes == b.decodes && b.stripRows[0] == byA && b.stripRows[1] == byB;
    if (!rows || bx0 < b.stripLow || bx1 > b.stripHigh) {
        for (uint32_t bx = bx0; bx <= bx1; ++bx) {
            EnsureBlock(b, bx, byA);
            EnsureBlock(b, bx, byB);
        }
        // The two block rows are one row, neighbours or (wrapping a
        // power-of-two level) in rows of different slots, so blocks within
        // kSide columns keep distinct slots: the decodes above evicted none
        // of those known before.
        const uint32_t from = bx0 < b.stripLow ? bx0 : b.stripLow, to = bx1 > b.stripHigh ? bx1 : b.stripHigh;
        if (rows && bx0 <= b.stripHigh + 1 && bx1 + 1 >= b.stripLow && to - from < FastBlocks::kSide) {
            b.stripLow = from;
            b.stripHigh = to;
        } else {
            b.stripLow = bx0;
            b.stripHigh = bx1;
        }
        b.stripRows[0] = byA;
        b.stripRows[1] = byB;
        b.stripDecodes = b.decodes;
    }
    const uint32_t top = uint32_t(rowA) % kWindow * kWindow + low % kWindow;
    const uint32_t bottom = uint32_t(rowB) % kWindow * kWindow + low % kWindow;
    const __m256i base = _mm256_set1_epi32(int32_t(low));
    const __m256i ia = _mm256_sub_epi32(xa, base), ib = _mm256_sub_epi32(xb, base);
    for (int c = 0; c < 4; ++c) {
        const __m256 above = _mm256_loadu_ps(b.channel[c] + top), below = _mm256_loadu_ps(b.channel[c] + bottom);
        t[0][c] = _mm256_permutevar8x32_ps(above, ia);
        t[1][c] = _mm256_permutevar8x32_ps(above, ib);
        t[2][c] = _mm256_permutevar8x32_ps(below, ia);
        t[3][c] = _mm256_permutevar8x32_ps(below, ib);
    }
    return true;
}

template <int kTexture, bool kLinear>
inline void Sample(const FastLevel8 &t, int32_t addressU, int32_t addressV, const Tables &tables, __m256 u, __m256 v,
                   __m256 out[4]) {
    const __m256 zero = _mm256_setzero_ps();
    // Coordinates that are not finite sample texel 0.
    __m256i finite = _mm256_castps_si256(_mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(u, u), zero, _CMP_EQ_OQ),
                                                       _mm256_cmp_ps(_mm256_sub_ps(v, v), zero, _CMP_EQ_OQ)));
    const int32_t w = int32_t(t.width), h = int32_t(t.height);
    const __m256i pitch = _mm256_set1_epi32(int32_t(t.pitch));
    constexpr int kShift = kTexture == 3 ? 1 : 2;
    __m256 x = _mm256_mul_ps(u, _mm256_set1_ps(float(w))), y = _mm256_mul_ps(v, _mm256_set1_ps(float(h)));
    if constexpr (!kLinear) {
        __m256i ix = _mm256_and_si256(Address(Floor(x), w, addressU), finite);
        __m256i iy = _mm256_and_si256(Address(Floor(y), h, addressV), finite);
        if constexpr (kTexture == 4) {
            __m256 texel[4][4];
            if (BlockStrip(*t.blocks, ix, ix, iy, iy, texel)) {
                for (int c = 0; c < 4; ++c)
                    out[c] = texel[0][c];
            } else {
                Convert<4>(tables, BlockGather(*t.blocks, ix, iy), out);
            }
            return;
        }
        Convert<kTexture>(tables,
                          Gather<kTexture>(t.texels, _mm256_add_epi32(_mm256_mullo_epi32(iy, pitch),
                                                                      _mm256_slli_epi32(ix, kShift))),
                          out);
    } else {
        x = _mm256_sub_ps(x, _mm256_set1_ps(0.5f));
        y = _mm256_sub_ps(y, _mm256_set1_ps(0.5f));
        __m256i x0 = Floor(x), y0 = Floor(y);
        const __m256 keep = _mm256_castsi256_ps(finite);
        __m256 fx = _mm256_and_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(x0)), keep);
        __m256 fy = _mm256_and_ps(_mm256_sub_ps(y, _mm256_cvtepi32_ps(y0)), keep);
        const __m256i oneI = _mm256_set1_epi32(1);
        if constexpr (kTexture == 4) {
            __m256i xa = _mm256_and_si256(Address(x0, w, addressU), finite);
            __m256i xb = _mm256_and_si256(Address(_mm256_add_epi32(x0, oneI), w, addressU), finite);
            __m256i ya = _mm256_and_si256(Address(y0, h, addressV), finite);
            __m256i yb = _mm256_and_si256(Address(_mm256_add_epi32(y0, oneI), h, addressV), finite);
            __m256 texel[4][4];
            if (!BlockStrip(*t.blocks, xa, xb, ya, yb, texel)) {
                __m256i g[4];
                BlockGather4(*t.blocks, xa, xb, ya, yb, g);
                for (int i = 0; i < 4; ++i)
                    Convert<4>(tables, g[i], texel[i]);
            }
            const __m256 *t0 = texel[0], *t1 = texel[1], *t2 = texel[2], *t3 = texel[3];
            for (int c = 0; c < 4; ++c) {
                __m256 top = _mm256_add_ps(t0[c], _mm256_mul_ps(_mm256_sub_ps(t1[c], t0[c]), fx));
                __m256 bottom = _mm256_add_ps(t2[c], _mm256_mul_ps(_mm256_sub_ps(t3[c], t2[c]), fx));
                out[c] = _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), fy));
            }
            return;
        }
        __m256i xa = _mm256_slli_epi32(_mm256_and_si256(Address(x0, w, addressU), finite), kShift);
        __m256i xb =
            _mm256_slli_epi32(_mm256_and_si256(Address(_mm256_add_epi32(x0, oneI), w, addressU), finite), kShift);
        __m256i ya = _mm256_mullo_epi32(_mm256_and_si256(Address(y0, h, addressV), finite), pitch);
        __m256i yb =
            _mm256_mullo_epi32(_mm256_and_si256(Address(_mm256_add_epi32(y0, oneI), h, addressV), finite), pitch);
        __m256i g0, g1, g2, g3;
        bool pairs = false;
        if constexpr (kTexture != 3) {
            // Mostly each lane's right texel follows its left one in the row
            // (not where the address wraps, mirrors or clamps).
            __m256i adjacent = _mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, _mm256_set1_epi32(4)));
            pairs = _mm256_movemask_epi8(adjacent) == -1;
            if (pairs) {
                GatherPairs(t.texels, _mm256_add_epi32(ya, xa), &g0, &g1);
                GatherPairs(t.texels, _mm256_add_epi32(yb, xa), &g2, &g3);
            }
        }
        if (!pairs) {
            g0 = Gather<kTexture>(t.texels, _mm256_add_epi32(ya, xa));
            g1 = Gather<kTexture>(t.texels, _mm256_add_epi32(ya, xb));
            g2 = Gather<kTexture>(t.texels, _mm256_add_epi32(yb, xa));
            g3 = Gather<kTexture>(t.texels, _mm256_add_epi32(yb, xb));
        }
        __m256 t0[4], t1[4], t2[4], t3[4];
        Convert<kTexture>(tables, g0, t0);
        Convert<kTexture>(tables, g1, t1);
        Convert<kTexture>(tables, g2, t2);
        Convert<kTexture>(tables, g3, t3);
        // With fx = fy = 0 a lane that is not finite keeps texel 0 exactly.
        for (int c = 0; c < 4; ++c) {
            __m256 top = _mm256_add_ps(t0[c], _mm256_mul_ps(_mm256_sub_ps(t1[c], t0[c]), fx));
            __m256 bottom = _mm256_add_ps(t2[c], _mm256_mul_ps(_mm256_sub_ps(t3[c], t2[c]), fx));
            out[c] = _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), fy));
        }
    }
}

// The depth test of a group (see FastTriangle8): the lanes of mask that
// pass, their depth written where writes are on. w0..w2 weigh the vertices.
__attribute__((always_inline)) inline __m256i DepthTest(const FastTriangle8 &t, uint8_t *at, int32_t count, __m256i mask, __m256 w0, __m256 w1,
                         __m256 w2) {
    __m256 z = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(t.z[0]), w0), _mm256_mul_ps(_mm256_set1_ps(t.z[1]), w1)),
        _mm256_mul_ps(_mm256_set1_ps(t.z[2]), w2));
    __m256 zb = ClampUnit(_mm256_sub_ps(z, _mm256_set1_ps(t.zBias)));
    // Round(zb, zMax), then held to zMax (1.0 in 24 bits rounds to 2^24).
    __m256 positive = _mm256_cmp_ps(zb, _mm256_setzero_ps(), _CMP_GT_OQ);
    __m256 r = _mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(zb, _mm256_set1_ps(1.0f)), _mm256_set1_ps(float(t.zMax))),
                             _mm256_set1_ps(0.5f));
    __m256i zq = _mm256_and_si256(_mm256_cvttps_epi32(r), _mm256_castps_si256(positive));
    zq = _mm256_min_epi32(zq, _mm256_set1_epi32(int32_t(t.zMax)));
    const bool wide = t.depthBytes == 4, whole = count == 8;
    __m256i dv;
    if (wide) {
        dv = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at))
                   : _mm256_maskload_epi32(reinterpret_cast<const int *>(at), mask);
    } else if (whole) {
        dv = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
    } else {
        alignas(32) int32_t lanes[8] = {};
        for (int32_t j = 0; j < count; ++j) {
            uint16_t v;
            __builtin_memcpy(&v, at + 2 * j, 2);
            lanes[j] = v;
        }
        dv = _mm256_load_si256(reinterpret_cast<const __m256i *>(lanes));
    }
    __m256i stored = wide ? _mm256_srli_epi32(dv, 8) : dv;
    mask = _mm256_and_si256(
        mask, _mm256_castps_si256(Compare(t.zFunc, _mm256_cvtepi32_ps(zq), _mm256_cvtepi32_ps(stored))));
    if (!t.zWrite || _mm256_testz_si256(mask, mask))
        return mask;
    if (wide) {
        __m256i value = _mm256_or_si256(_mm256_slli_epi32(zq, 8), _mm256_and_si256(dv, _mm256_set1_epi32(255)));
        if (_mm256_movemask_epi8(mask) == -1)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), value);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int *>(at), mask, value);
    } else if (whole && _mm256_movemask_epi8(mask) == -1) {
        // zq fits 16 bits: packed in each half, the halves joined.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(zq, zq), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm256_castsi256_si128(packed));
    } else {
        alignas(32) int32_t lanes[8], keep[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), zq);
        _mm256_store_si256(reinterpret_cast<__m256i *>(keep), mask);
        for (int32_t j = 0; j < count; ++j) {
            if (keep[j]) {
                const uint16_t v = uint16_t(lanes[j]);
                __builtin_memcpy(at + 2 * j, &v, 2);
            }
        }
    }
    return mask;
}

// The rest of a group once sampled: stage 0, the alpha and depth tests
// (depthAt: the group's first depth texel, null without depth), blending
// and the store of the lanes of mask (lanes from count on lie outside the
// row's pixels the group may touch).
template <bool kBlend, bool kTargetAlpha>
__attribute__((always_inline)) inline void Shade(const FastTriangle8 &t, const Tables &tables, const __m256 fac[4],
                                                 const __m256 diffuse[4], const __m256 tex[4], __m256i mask,
                                                 int32_t count, __m256 w0, __m256 w1, __m256 w2, uint8_t *depthAt,
                                                 int *out, const __m256 *fog = nullptr) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 *src[3] = {diffuse, tex, fac};
    __m256 colour[4];
    for (int i = 0; i < 3; ++i)
        colour[i] = ClampUnit(Operate(t.colorOp, src[t.colorArg[0]][i], src[t.colorArg[1]][i]));
    colour[3] =
        ClampUnit(t.alphaOp < 0 ? diffuse[3] : Operate(t.alphaOp, src[t.alphaArg[0]][3], src[t.alphaArg[1]][3]));
    if (fog) {
        const __m256 f = ClampUnit(*fog), g = _mm256_sub_ps(one, f);
        for (int i = 0; i < 3; ++i)
            colour[i] = _mm256_add_ps(_mm256_mul_ps(f, colour[i]), _mm256_mul_ps(g, _mm256_set1_ps(t.fogColour[i])));
    }
    if (t.alphaTest) {
        __m256 alpha = _mm256_cvtepi32_ps(RoundByte(colour[3]));
        mask = _mm256_and_si256(mask, _mm256_castps_si256(Compare(t.alphaFunc, alpha, _mm256_set1_ps(t.alphaRef))));
        if (_mm256_testz_si256(mask, mask))
            return;
    }
    if (depthAt) {
        mask = DepthTest(t, depthAt, count, mask, w0, w1, w2);
        if (_mm256_testz_si256(mask, mask))
            return;
    }
    // Masked loads and stores are slow on some processors: whole
    // groups take plain ones.
    const bool whole = _mm256_movemask_epi8(mask) == -1;
    if constexpr (kBlend) {
        __m256i o =
            whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out)) : _mm256_maskload_epi32(out, mask);
        __m256 dst[4] = {Channel<2>(tables, o), Channel<1>(tables, o), Channel<0>(tables, o),
                         kTargetAlpha ? Channel<3>(tables, o) : one};
        __m256 fs = colour[3], fd = _mm256_sub_ps(one, colour[3]);
        for (int i = 0; i < 4; ++i)
            colour[i] = _mm256_add_ps(_mm256_mul_ps(colour[i], fs), _mm256_mul_ps(dst[i], fd));
    }
    __m256i value = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(RoundByte(colour[3]), 24), _mm256_slli_epi32(RoundByte(colour[0]), 16)),
        _mm256_or_si256(_mm256_slli_epi32(RoundByte(colour[1]), 8), RoundByte(colour[2])));
    if constexpr (!kTargetAlpha)
        value = _mm256_or_si256(value, _mm256_set1_epi32(int32_t(0xFF000000u)));
    if (whole)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), value);
    else
        _mm256_maskstore_epi32(out, mask, value);
}

template <int kTexture, bool kLinear, bool kBlend, bool kTargetAlpha>
void Run(const FastTriangle8 &t) {
    const Tables tables = MakeTables();
    const int64_t step[3] = {t.ey[0] * 256, t.ey[1] * 256, t.ey[2] * 256};
    // Lane j's edge value lies j steps left of lane 0's.
    __m256i laneLow[3], laneHigh[3];
    for (int i = 0; i < 3; ++i) {
        laneLow[i] = _mm256_set_epi64x(3 * step[i], 2 * step[i], step[i], 0);
        laneHigh[i] = _mm256_set_epi64x(7 * step[i], 6 * step[i], 5 * step[i], 4 * step[i]);
    }
    const __m256 area = _mm256_set1_ps(t.area), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    const __m256 r0 = _mm256_set1_ps(t.rhw[0]), r1 = _mm256_set1_ps(t.rhw[1]), r2 = _mm256_set1_ps(t.rhw[2]);
    const __m256 fac[4] = {_mm256_set1_ps(t.factor[0]), _mm256_set1_ps(t.factor[1]), _mm256_set1_ps(t.factor[2]),
                           _mm256_set1_ps(t.factor[3])};
    __m256 va[7], vb[7], vc[7];
    for (int i = 0; i < 7; ++i) {
        va[i] = _mm256_set1_ps(t.attr[0][i]);
        vb[i] = _mm256_set1_ps(t.attr[1][i]);
        vc[i] = _mm256_set1_ps(t.attr[2][i]);
    }
    const __m256i lanes = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const int64_t width = int64_t(t.x1) - t.x0;
    // Diffuse channels no argument reads are not interpolated (select
    // operations read one argument).
    auto reads = [](int32_t op, const uint8_t arg[2]) {
        return (op != 1 && arg[0] == 0) || (op != 0 && arg[1] == 0);
    };
    const bool diffuseColour = reads(t.colorOp, t.colorArg);
    const bool diffuseAlpha = t.alphaOp < 0 || reads(t.alphaOp, t.alphaArg);
    const FastLevel8 level{t.texels, t.texPitch, t.texWidth, t.texHeight, 0, t.blocks, false};
    for (int32_t py = t.y0; py <= t.y1; ++py) {
        const int64_t cy = int64_t(py) * 256, cx = int64_t(t.x0) * 256;
        int64_t e[3];
        // The span of k = px - x0 where every e[i] - k * step[i] + bias[i] >= 0.
        int64_t first = 0, last = width;
        for (int i = 0; i < 3; ++i) {
            e[i] = t.ex[i] * (cy - t.y[i]) - t.ey[i] * (cx - t.x[i]);
            int64_t a = e[i] + t.bias[i], s = step[i];
            if (s > 0) {
                if (a < 0)
                    last = -1;
                else if (a / s < last)
                    last = a / s;
            } else if (s < 0) {
                if (a < 0) {
                    int64_t k = (-a + -s - 1) / -s;
                    if (k > first)
                        first = k;
                }
            } else if (a < 0) {
                last = -1;
            }
        }
        if (first > last)
            continue;
        uint8_t *row = t.target + size_t(py) * t.targetPitch + size_t(t.x0) * 4;
        for (int64_t k = first; k <= last; k += 8) {
            int32_t count = int32_t(last - k + 1 < 8 ? last - k + 1 : 8);
            __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes);
            __m256 edge[3];
            for (int i = 0; i < 3; ++i) {
                __m256i base = _mm256_set1_epi64x(e[i] - k * step[i]);
                edge[i] = _mm256_set_m128(ToFloat(_mm256_sub_epi64(base, laneHigh[i])),
                                          ToFloat(_mm256_sub_epi64(base, laneLow[i])));
            }
            __m256 w0 = _mm256_div_ps(edge[1], area), w1 = _mm256_div_ps(edge[2], area),
                   w2 = _mm256_div_ps(edge[0], area);
            __m256 pw = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, r0), _mm256_mul_ps(w1, r1)), _mm256_mul_ps(w2, r2));
            __m256 inv = _mm256_and_ps(_mm256_div_ps(one, pw), _mm256_cmp_ps(pw, zero, _CMP_NEQ_UQ));
            __m256 p0 = _mm256_mul_ps(_mm256_mul_ps(w0, r0), inv), p1 = _mm256_mul_ps(_mm256_mul_ps(w1, r1), inv),
                   p2 = _mm256_mul_ps(_mm256_mul_ps(w2, r2), inv);
            auto lerp = [&](int i) {
                return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(va[i], p0), _mm256_mul_ps(vb[i], p1)),
                                     _mm256_mul_ps(vc[i], p2));
            };
            __m256 diffuse[4] = {zero, zero, zero, zero};
            if (diffuseColour)
                diffuse[0] = lerp(0), diffuse[1] = lerp(1), diffuse[2] = lerp(2);
            if (diffuseAlpha)
                diffuse[3] = lerp(3);
            __m256 tex[4];
            if constexpr (kTexture == 0)
                tex[0] = tex[1] = tex[2] = tex[3] = one;
            else
                Sample<kTexture, kLinear>(level, t.addressU, t.addressV, tables, lerp(4), lerp(5), tex);
            uint8_t *at =
                t.depth ? t.depth + size_t(py) * t.depthPitch + (size_t(t.x0) + size_t(k)) * t.depthBytes : nullptr;
            const __m256 fog = t.fog ? lerp(6) : zero;
            Shade<kBlend, kTargetAlpha>(t, tables, fac, diffuse, tex, mask, count, w0, w1, w2, at,
                                        reinterpret_cast<int *>(row + size_t(k) * 4), t.fog ? &fog : nullptr);
        }
    }
}

// Mip-mapped triangles: two rows at a time over 2x2 quads (x0 and y0 even),
// each row's pixels as Run computes them. Every pixel of a quad gets its
// coordinates, covered or not (they give the quad's differences); pickMips
// chooses each quad's levels and filter; each distinct level and filter of
// a group is sampled once for both rows and handed to the lanes that read
// it, then blended as the general path blends two levels.
template <int kTexture, bool kBlend, bool kTargetAlpha>
void RunMips(const FastTriangle8 &t) {
    const Tables tables = MakeTables();
    const int64_t step[3] = {t.ey[0] * 256, t.ey[1] * 256, t.ey[2] * 256};
    __m256i laneLow[3], laneHigh[3];
    for (int i = 0; i < 3; ++i) {
        laneLow[i] = _mm256_set_epi64x(3 * step[i], 2 * step[i], step[i], 0);
        laneHigh[i] = _mm256_set_epi64x(7 * step[i], 6 * step[i], 5 * step[i], 4 * step[i]);
    }
    const __m256 area = _mm256_set1_ps(t.area), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    const __m256 r0 = _mm256_set1_ps(t.rhw[0]), r1 = _mm256_set1_ps(t.rhw[1]), r2 = _mm256_set1_ps(t.rhw[2]);
    const __m256 fac[4] = {_mm256_set1_ps(t.factor[0]), _mm256_set1_ps(t.factor[1]), _mm256_set1_ps(t.factor[2]),
                           _mm256_set1_ps(t.factor[3])};
    __m256 va[7], vb[7], vc[7];
    for (int i = 0; i < 7; ++i) {
        va[i] = _mm256_set1_ps(t.attr[0][i]);
        vb[i] = _mm256_set1_ps(t.attr[1][i]);
        vc[i] = _mm256_set1_ps(t.attr[2][i]);
    }
    const __m256i lanes = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const int64_t width = int64_t(t.x1) - t.x0;
    auto reads = [](int32_t op, const uint8_t arg[2]) { return (op != 1 && arg[0] == 0) || (op != 0 && arg[1] == 0); };
    const bool diffuseColour = reads(t.colorOp, t.colorArg);
    const bool diffuseAlpha = t.alphaOp < 0 || reads(t.alphaOp, t.alphaArg);
    for (int32_t py = t.y0; py <= t.y1; py += 2) {
        int64_t e[2][3], first[2], last[2];
        for (int r = 0; r < 2; ++r) {
            const int32_t y = py + r;
            const int64_t cy = int64_t(y) * 256, cx = int64_t(t.x0) * 256;
            // The span of k = px - x0 inside the triangle and the clip.
            first[r] = t.clipLeft > t.x0 ? int64_t(t.clipLeft) - t.x0 : 0;
            last[r] = y < t.clipTop || y > t.y1 ? -1 : width;
            for (int i = 0; i < 3; ++i) {
                e[r][i] = t.ex[i] * (cy - t.y[i]) - t.ey[i] * (cx - t.x[i]);
                int64_t a = e[r][i] + t.bias[i], s = step[i];
                if (s > 0) {
                    if (a < 0)
                        last[r] = -1;
                    else if (a / s < last[r])
                        last[r] = a / s;
                } else if (s < 0) {
                    if (a < 0) {
                        int64_t k = (-a + -s - 1) / -s;
                        if (k > first[r])
                            first[r] = k;
                    }
                } else if (a < 0) {
                    last[r] = -1;
                }
            }
        }
        const bool row[2] = {first[0] <= last[0], first[1] <= last[1]};
        if (!row[0] && !row[1])
            continue;
        int64_t from = row[0] && row[1] ? (first[0] < first[1] ? first[0] : first[1]) : row[0] ? first[0] : first[1];
        const int64_t to = row[0] && row[1] ? (last[0] > last[1] ? last[0] : last[1]) : row[0] ? last[0] : last[1];
        from &= ~int64_t(1);  // a quad's left pixel
        for (int64_t k = from; k <= to; k += 8) {
            const int32_t count = int32_t(width - k + 1 < 8 ? width - k + 1 : 8);
            __m256i mask[2];
            __m256 w[2][3], u[2], v[2], diffuse[2][4], fog[2];
            alignas(32) float uu[2][8], vv[2][8];
            for (int r = 0; r < 2; ++r) {
                mask[r] = _mm256_setzero_si256();
                if (row[r])
                    mask[r] =
                        _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(first[r] - k)), lanes),
                                            _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(last[r] - k + 1)), lanes));
                __m256 edge[3];
                for (int i = 0; i < 3; ++i) {
                    __m256i base = _mm256_set1_epi64x(e[r][i] - k * step[i]);
                    edge[i] = _mm256_set_m128(ToFloat(_mm256_sub_epi64(base, laneHigh[i])),
                                              ToFloat(_mm256_sub_epi64(base, laneLow[i])));
                }
                const __m256 w0 = _mm256_div_ps(edge[1], area), w1 = _mm256_div_ps(edge[2], area),
                             w2 = _mm256_div_ps(edge[0], area);
                w[r][0] = w0, w[r][1] = w1, w[r][2] = w2;
                __m256 pw =
                    _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, r0), _mm256_mul_ps(w1, r1)), _mm256_mul_ps(w2, r2));
                __m256 inv = _mm256_and_ps(_mm256_div_ps(one, pw), _mm256_cmp_ps(pw, zero, _CMP_NEQ_UQ));
                __m256 p0 = _mm256_mul_ps(_mm256_mul_ps(w0, r0), inv), p1 = _mm256_mul_ps(_mm256_mul_ps(w1, r1), inv),
                       p2 = _mm256_mul_ps(_mm256_mul_ps(w2, r2), inv);
                auto lerp = [&](int i) {
                    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(va[i], p0), _mm256_mul_ps(vb[i], p1)),
                                         _mm256_mul_ps(vc[i], p2));
                };
                diffuse[r][0] = diffuse[r][1] = diffuse[r][2] = diffuse[r][3] = zero;
                if (diffuseColour)
                    diffuse[r][0] = lerp(0), diffuse[r][1] = lerp(1), diffuse[r][2] = lerp(2);
                if (diffuseAlpha)
                    diffuse[r][3] = lerp(3);
                u[r] = lerp(4);
                v[r] = lerp(5);
                fog[r] = t.fog ? lerp(6) : zero;
                _mm256_store_ps(uu[r], u[r]);
                _mm256_store_ps(vv[r], v[r]);
            }
            const __m256i any = _mm256_or_si256(mask[0], mask[1]);
            if (_mm256_testz_si256(any, any))
                continue;
            FastMipPick pick[4];
            t.pickMips(t.pickContext, uu, vv, pick);
            // The quads with a pixel to draw, and per lane the blend's
            // fraction and whether it blends.
            const int lanesDrawn = _mm256_movemask_ps(_mm256_castsi256_ps(any));
            alignas(32) float fraction[8];
            alignas(32) int32_t twoLanes[8];
            // Distinct (level, linear) keys of the group, and the lanes
            // taking each as their first and as their second level.
            uint32_t keyLevel[8];
            bool keyLinear[8];
            int32_t keyFirst[8], keySecond[8];
            int keys = 0;
            auto key = [&](uint32_t level, bool linear) {
                for (int n = 0; n < keys; ++n)
                    if (keyLevel[n] == level && keyLinear[n] == linear)
                        return n;
                keyLevel[keys] = level, keyLinear[keys] = linear, keyFirst[keys] = keySecond[keys] = 0;
                return keys++;
            };
            for (int j = 0; j < 4; ++j) {
                const FastMipPick &p = pick[j];
                fraction[2 * j] = fraction[2 * j + 1] = p.f;
                twoLanes[2 * j] = twoLanes[2 * j + 1] = p.two ? -1 : 0;
                if (!(lanesDrawn >> (2 * j) & 3))
                    continue;
                keyFirst[key(p.l0, p.linear)] |= 3 << (2 * j);
                if (p.two)
                    keySecond[key(p.l1, p.linear)] |= 3 << (2 * j);
            }
            __m256 first4[2][4], second4[2][4];
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 4; ++c)
                    first4[r][c] = second4[r][c] = zero;
            const __m256i bit = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
            for (int n = 0; n < keys; ++n) {
                FastLevel8 &level = t.levels[keyLevel[n]];
                if constexpr (kTexture == 4) {
                    if (!level.blocks)
                        level.blocks =
                            &FastLevelBlocksFor(keyLevel[n] % kFastLevelSlots, level.texels, level.pitch, level.format);
                }
                const __m256i inFirst = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(keyFirst[n]), bit), bit);
                const __m256i inSecond =
                    _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(keySecond[n]), bit), bit);
                for (int r = 0; r < 2; ++r) {
                    if (!row[r])
                        continue;
                    __m256 s[4];
                    if (level.lanes) {
                        alignas(32) float lu[8], lv[8], lanesOut[4][8];
                        _mm256_store_ps(lu, u[r]);
                        _mm256_store_ps(lv, v[r]);
                        t.sampleLanes(t.pickContext, keyLevel[n], keyLinear[n], lu, lv, lanesOut);
                        for (int c = 0; c < 4; ++c)
                            s[c] = _mm256_load_ps(lanesOut[c]);
                    } else if (keyLinear[n])
                        Sample<kTexture, true>(level, t.addressU, t.addressV, tables, u[r], v[r], s);
                    else
                        Sample<kTexture, false>(level, t.addressU, t.addressV, tables, u[r], v[r], s);
                    for (int c = 0; c < 4; ++c) {
                        first4[r][c] = _mm256_blendv_ps(first4[r][c], s[c], _mm256_castsi256_ps(inFirst));
                        second4[r][c] = _mm256_blendv_ps(second4[r][c], s[c], _mm256_castsi256_ps(inSecond));
                    }
                }
            }
            const __m256 f = _mm256_load_ps(fraction);
            const __m256 two = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i *>(twoLanes)));
            for (int r = 0; r < 2; ++r) {
                if (_mm256_testz_si256(mask[r], mask[r]))
                    continue;
                __m256 tex[4];
                for (int c = 0; c < 4; ++c) {
                    const __m256 a = first4[r][c], b = second4[r][c];
                    tex[c] = _mm256_blendv_ps(a, _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)), two);
                }
                const size_t y = size_t(py + r), x = size_t(t.x0) + size_t(k);
                uint8_t *at = t.depth ? t.depth + y * t.depthPitch + x * t.depthBytes : nullptr;
                Shade<kBlend, kTargetAlpha>(t, tables, fac, diffuse[r], tex, mask[r], count, w[r][0], w[r][1], w[r][2],
                                            at, reinterpret_cast<int *>(t.target + y * t.targetPitch + x * 4),
                                            t.fog ? &fog[r] : nullptr);
            }
        }
    }
}

template <int kTexture, bool kLinear>
FastRun8 Pick(bool blend, bool targetAlpha) {
    if (targetAlpha)
        return blend ? &Run<kTexture, kLinear, true, true> : &Run<kTexture, kLinear, false, true>;
    return blend ? &Run<kTexture, kLinear, true, false> : &Run<kTexture, kLinear, false, false>;
}

}  // namespace

void WideUnorm8(const int32_t in[8], float out[8]) {
    _mm256_storeu_ps(out, EightBits(MakeTables(), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in))));
}

namespace {
template <int kTexture>
FastRun8 PickMips(bool blend, bool targetAlpha) {
    if (targetAlpha)
        return blend ? &RunMips<kTexture, true, true> : &RunMips<kTexture, false, true>;
    return blend ? &RunMips<kTexture, true, false> : &RunMips<kTexture, false, false>;
}
}  // namespace

FastRun8 PickFastRunMips8(int texture, bool blend, bool targetAlpha) {
    switch (texture) {
    case 1:
        return PickMips<1>(blend, targetAlpha);
    case 2:
        return PickMips<2>(blend, targetAlpha);
    case 3:
        return PickMips<3>(blend, targetAlpha);
    case 4:
        return PickMips<4>(blend, targetAlpha);
    default:
        return nullptr;
    }
}

FastRun8 PickFastRun8(int texture, bool linear, bool blend, bool targetAlpha) {
    switch (texture) {
    case 0: return Pick<0, false>(blend, targetAlpha);
    case 1: return linear ? Pick<1, true>(blend, targetAlpha) : Pick<1, false>(blend, targetAlpha);
    case 2: return linear ? Pick<2, true>(blend, targetAlpha) : Pick<2, false>(blend, targetAlpha);
    case 3: return linear ? Pick<3, true>(blend, targetAlpha) : Pick<3, false>(blend, targetAlpha);
    case 4: return linear ? Pick<4, true>(blend, targetAlpha) : Pick<4, false>(blend, targetAlpha);
    default: return nullptr;
    }
}

}  // namespace IPlatD3d

#else

namespace IPlatD3d {
FastRun8 PickFastRun8(int, bool, bool, bool) { return nullptr; }
FastRun8 PickFastRunMips8(int, bool, bool) {
    return nullptr;
}
void WideUnorm8(const int32_t in[8], float out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = float(in[i]) / 255.0f;
}
}  // namespace IPlatD3d

#endif
