// Bicubic scaling of ARGB 8888 images with a separable cubic kernel of the
// caller's sharpness. The source wraps around at its edges. Where the result
// is partly transparent, colour is weighted by alpha so that transparent
// neighbours lend it nothing. Every step is a 32-bit float step, in the
// order written, so results are the same on every machine.
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Img/ImgApi.h"

namespace {

// Four channel lanes (blue, green, red, alpha). Each lane takes the same
// single-precision steps in the same order as one channel's scalar sum, so
// the vector form gives the same bits.
typedef float Lanes __attribute__((vector_size(16)));

// The four tap weights for fraction t.
struct Weights {
    float w[4];
};

Weights Kernel(float a, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    Weights k;
    k.w[0] = a * (-t3 + 2.0f * t2 - t);
    k.w[1] = (2.0f - a) * t3 + (a - 3.0f) * t2 + 1.0f;
    k.w[2] = (a - 2.0f) * t3 + (3.0f - 2.0f * a) * t2 + a * t;
    k.w[3] = a * t3 - a * t2;
    return k;
}

bool IsPowerOfTwo(uint32_t x) {
    return x && (x & (x - 1)) == 0;
}

// v modulo n, for v at most a few sides away from 0..n - 1.
uint32_t Wrap(int64_t v, uint32_t n) {
    while (v < 0)
        v += n;
    while (v >= int64_t(n))
        v -= n;
    return uint32_t(v);
}

float Clamp255(float x) {
    if (!(x <= 255.0f))  // above, or not a number
        return 255.0f;
    return x < 0.0f ? 0.0f : x;
}

inline Lanes Load(const uint8_t *p) {
#ifdef __SSE2__
    int32_t word;
    memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(word);
    return Lanes(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
#else
    return Lanes{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
#endif
}

inline Lanes Broadcast(float x) {
    return Lanes{x, x, x, x};
}

// Destination pixels from 16 taps each, rows[i] x cols[k][j], weighted
// wy[i] * wx[k][j]: alpha first; colour from the plain sums when the alpha
// comes out 0 or 255, else from the alpha-weighted sums over the clamped
// alpha sum. N pixels at a time keep N independent sums in flight; each
// pixel's own sums keep their order.
// The colour of a partly transparent result: the alpha-weighted sums over
// the clamped alpha sum.
Lanes Weighted(const uint8_t *const rows[4], const uint32_t cols[4], const float wy[4], const float wx[4], float a) {
    Lanes weighted = Broadcast(0.0f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const uint8_t *p = rows[i] + size_t(cols[j]) * 4;
            weighted += Broadcast(wy[i] * wx[j]) * Load(p) * Broadcast(float(p[3]));
        }
    }
    return weighted / Broadcast(a);
}

uint32_t Finish(Lanes sum, const uint8_t *const rows[4], const uint32_t cols[4], const float wy[4],
                const float wx[4]) {
    const float a = Clamp255(sum[3]);
    const uint32_t alpha = MathRoundToUint(a);
    if (alpha != 0 && alpha != 255)
        sum = Weighted(rows, cols, wy, wx, a);
    uint32_t v = alpha << 24;
    for (int ch = 0; ch < 3; ++ch)
        v |= MathRoundToUint(Clamp255(sum[ch])) << (8 * ch);
    return v;
}

// Two destination pixels from 16 taps each, rows[i] x cols?[j], weighted
// wy[i] * wx?[j]: alpha first; colour from the plain sums when the alpha
// comes out 0 or 255, else from the alpha-weighted sums. The two pixels
// keep two independent sums in flight; each keeps its own order.
inline void ResolvePair(uint8_t *out, const uint8_t *const rows[4], const uint32_t cols0[4], const float wx0[4],
                        const uint32_t cols1[4], const float wx1[4], const float wy[4]) {
    Lanes s0 = Broadcast(0.0f), s1 = Broadcast(0.0f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            s0 += Broadcast(wy[i] * wx0[j]) * Load(rows[i] + size_t(cols0[j]) * 4);
            s1 += Broadcast(wy[i] * wx1[j]) * Load(rows[i] + size_t(cols1[j]) * 4);
        }
    }
    const uint32_t px[2] = {Finish(s0, rows, cols0, wy, wx0), Finish(s1, rows, cols1, wy, wx1)};
    memcpy(out, px, 8);
}

inline void ResolveOne(uint8_t *out, const uint8_t *const rows[4], const uint32_t cols[4], const float wx[4],
                       const float wy[4]) {
    Lanes s = Broadcast(0.0f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            s += Broadcast(wy[i] * wx[j]) * Load(rows[i] + size_t(cols[j]) * 4);
    const uint32_t px = Finish(s, rows, cols, wy, wx);
    memcpy(out, &px, 4);
}

// The taps of one destination column.
struct Column {
    uint32_t at[4];
    float w[4];
};

// Columns are worked in runs whose taps sit on the stack, so nothing is
// allocated and each column's kernel is computed once per run, not once
// per pixel.
constexpr uint32_t kRun = 256;

}  // namespace

void ImgScaleBicubic(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
                     float sharpness) {
    ASSERTMSG(destinationSize.width && destinationSize.height && sourceSize.width && sourceSize.height,
              "ImgScale: side of 0");
    const float ry = 1.0f / float(destinationSize.height);
    const float rx = 1.0f / float(destinationSize.width);
    // (d + 0.5) x source side x r - 0.5, in that order.
    const float sh = float(sourceSize.height), sw = float(sourceSize.width);
    const size_t srcPitch = size_t(sourceSize.width) * 4, dstPitch = size_t(destinationSize.width) * 4;
    Column columns[kRun];
    for (uint32_t x0 = 0; x0 < destinationSize.width; x0 += kRun) {
        const uint32_t n = destinationSize.width - x0 < kRun ? destinationSize.width - x0 : kRun;
        for (uint32_t i = 0; i < n; ++i) {
            const float s = (float(x0 + i) + 0.5f) * sw * rx - 0.5f;
            const int32_t f = MathFloorToInt(s);
            const Weights k = Kernel(sharpness, s - float(f));
            for (int j = 0; j < 4; ++j) {
                columns[i].at[j] = Wrap(int64_t(f) - 1 + j, sourceSize.width);
                columns[i].w[j] = k.w[j];
            }
        }
        for (uint32_t y = 0; y < destinationSize.height; ++y) {
            const float s = (float(y) + 0.5f) * sh * ry - 0.5f;
            const int32_t f = MathFloorToInt(s);
            const Weights wy = Kernel(sharpness, s - float(f));
            const uint8_t *rows[4];
            for (int i = 0; i < 4; ++i)
                rows[i] = source + Wrap(int64_t(f) - 1 + i, sourceSize.height) * srcPitch;
            uint8_t *out = destination + y * dstPitch + size_t(x0) * 4;
            uint32_t i = 0;
            for (; i + 2 <= n; i += 2, out += 8)
                ResolvePair(out, rows, columns[i].at, columns[i].w, columns[i + 1].at, columns[i + 1].w, wy.w);
            if (i < n)
                ResolveOne(out, rows, columns[i].at, columns[i].w, wy.w);
        }
    }
}

void ImgScaleHalve(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
                   float sharpness) {
    ASSERTMSG(IsPowerOfTwo(destinationSize.width) && IsPowerOfTwo(destinationSize.height) &&
                  sourceSize.width == 2 * uint64_t(destinationSize.width) &&
                  sourceSize.height == 2 * uint64_t(destinationSize.height),
              "ImgScale: not an exact halving");
    // The fraction is always one half.
    const float c = (2.0f - sharpness) / 8.0f + (sharpness - 3.0f) / 4.0f + 1.0f;
    const float d = -sharpness / 8.0f;
    const float w[4] = {d, c, c, d};
    const uint32_t maskY = sourceSize.height - 1, maskX = sourceSize.width - 1;
    const size_t srcPitch = size_t(sourceSize.width) * 4;
    uint8_t *out = destination;
    for (uint32_t y = 0; y < destinationSize.height; ++y) {
        const uint32_t sy = 2 * y;
        const uint8_t *rows[4] = {source + ((sy - 1) & maskY) * srcPitch, source + sy * srcPitch,
                                  source + ((sy + 1) & maskY) * srcPitch, source + ((sy + 2) & maskY) * srcPitch};
        // Widths are powers of two: pairs, or one pixel.
        if (destinationSize.width == 1) {
            const uint32_t cols[4] = {maskX, 0, 1 & maskX, 2 & maskX};
            ResolveOne(out, rows, cols, w, w);
            out += 4;
            continue;
        }
        for (uint32_t x = 0; x < destinationSize.width; x += 2, out += 8) {
            const uint32_t sx = 2 * x;
            const uint32_t c0[4] = {(sx - 1) & maskX, sx, sx + 1, (sx + 2) & maskX};
            const uint32_t c1[4] = {sx + 1, sx + 2, sx + 3, (sx + 4) & maskX};
            ResolvePair(out, rows, c0, w, c1, w, w);
        }
    }
}

void ImgScale(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
              float sharpness) {
    if (IsPowerOfTwo(destinationSize.width) && IsPowerOfTwo(destinationSize.height) &&
        sourceSize.width == 2 * uint64_t(destinationSize.width) &&
        sourceSize.height == 2 * uint64_t(destinationSize.height))
        ImgScaleHalve(destination, destinationSize, source, sourceSize, sharpness);
    else
        ImgScaleBicubic(destination, destinationSize, source, sourceSize, sharpness);
}
