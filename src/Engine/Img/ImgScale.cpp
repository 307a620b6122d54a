// Bicubic scaling of ARGB 8888 images with a separable cubic kernel of the
// caller's sharpness. The source wraps around at its edges. Where the result
// is partly transparent, colour is weighted by alpha so that transparent
// neighbours lend it nothing. Every step is a 32-bit float step, in the
// order written, so results are the same on every machine.
#include "Base/exe/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Engine/Img/ImgApi.h"

namespace {

// The four tap weights for fraction t.
struct Weights {
    // w[1] and w[2] belong to the two samples on either side of the position, w[0] and w[3] to the
    // ones beyond them.
    float w[4];
};

// Expects t from 0 up to 1. The powers of t cancel across the four weights, so they sum to 1 for
// whatever a is given and a flat area keeps its value. At t = 0 they are 0, 1, 0, 0. A positive a
// makes the outer two negative, so sums can overshoot the byte range.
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
    // Zero needs its own test, since 0 & (0 - 1) is 0 as well.
    return x && (x & (x - 1)) == 0;
}

// The remainder takes the sign of v, so a negative one is moved up by n: with n = 4, v = -1 gives
// -1 and then 3. n must not be 0.
uint32_t Wrap(int64_t v, uint32_t n) {
    const int64_t m = v % int64_t(n);
    return uint32_t(m < 0 ? m + n : m);
}

float Clamp255(float x) {
    if (!(x <= 255.0f))  // above, or not a number
        return 255.0f;
    return x < 0.0f ? 0.0f : x;
}

// One destination pixel from 16 taps (rows r[i], columns c[j]) with weights
// wy[i] * wx[j].
uint32_t Resolve(const uint8_t *src, uint32_t srcWidth, const uint32_t r[4], const uint32_t c[4],
                 const float wy[4], const float wx[4]) {
    // Both colour sums are gathered in one pass, because which one applies is known only once the
    // alpha of all 16 taps is in.
    float a = 0.0f, sums[3] = {0.0f, 0.0f, 0.0f}, weighted[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const uint8_t *row = src + size_t(r[i]) * srcWidth * 4;
        for (int j = 0; j < 4; ++j) {
            const uint8_t *p = row + size_t(c[j]) * 4;
            const float w = wy[i] * wx[j];
            const float pa = float(p[3]);
            a += w * pa;
            for (int ch = 0; ch < 3; ++ch) {
                const float v = float(p[ch]);
                sums[ch] += w * v;
                weighted[ch] += w * v * pa;
            }
        }
    }
    // Clamping comes before the division below, so the colours are divided by the same alpha that
    // is stored.
    a = Clamp255(a);
    const uint32_t alpha = MathRoundToUint(a);
    uint32_t out = alpha << 24;
    // An alpha of 0 takes the plain sums, which keeps a zero divisor out. Otherwise, with two taps
    // of weight 0.5, one of colour 200 and alpha 255, one of colour 0 and alpha 0, a is 127.5 and
    // the result 25500 / 127.5 = 200, where the plain sum gives 100.
    const bool plain = alpha == 0 || alpha == 255;
    for (int ch = 0; ch < 3; ++ch) {
        const float v = Clamp255(plain ? sums[ch] : weighted[ch] / a);
        out |= MathRoundToUint(v) << (8 * ch);
    }
    return out;
}

void Store(uint8_t *p, uint32_t argb) {
    p[0] = uint8_t(argb);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb >> 16);
    p[3] = uint8_t(argb >> 24);
}

}  // namespace

void ImgScaleBicubic(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
                     float sharpness) {
    ASSERTMSG(destinationSize.width && destinationSize.height && sourceSize.width && sourceSize.height,
              "ImgScale: side of 0");
    const float ry = 1.0f / float(destinationSize.height);
    const float rx = 1.0f / float(destinationSize.width);
    const float sh = float(sourceSize.height), sw = float(sourceSize.width);
    uint8_t *out = destination;
    for (uint32_t y = 0; y < destinationSize.height; ++y) {
        // Maps pixel centre to pixel centre. Going from 2 rows to 4, y = 0 gives -0.25, so fy is
        // -1, the fraction 0.75 and the wrapped rows 0, 1, 0, 1. Truncating instead of flooring
        // would make the fraction negative.
        const float sy = (float(y) + 0.5f) * sh * ry - 0.5f;
        const int32_t fy = MathFloorToInt(sy);
        const Weights wy = Kernel(sharpness, sy - float(fy));
        uint32_t rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = Wrap(int64_t(fy) - 1 + i, sourceSize.height);
        for (uint32_t x = 0; x < destinationSize.width; ++x) {
            const float sx = (float(x) + 0.5f) * sw * rx - 0.5f;
            const int32_t fx = MathFloorToInt(sx);
            const Weights wx = Kernel(sharpness, sx - float(fx));
            uint32_t cols[4];
            for (int j = 0; j < 4; ++j)
                cols[j] = Wrap(int64_t(fx) - 1 + j, sourceSize.width);
            Store(out, Resolve(source, sourceSize.width, rows, cols, wy.w, wx.w));
            out += 4;
        }
    }
}

void ImgScaleHalve(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
                   float sharpness) {
    ASSERTMSG(IsPowerOfTwo(destinationSize.width) && IsPowerOfTwo(destinationSize.height) &&
                  sourceSize.width == 2 * destinationSize.width && sourceSize.height == 2 * destinationSize.height,
              "ImgScale: not an exact halving");
    // The fraction is always one half.
    const float c = (2.0f - sharpness) / 8.0f + (sharpness - 3.0f) / 4.0f + 1.0f;
    // Kernel's outer weights at t = 0.5 both reduce to this. A sharpness of 0.5 gives d = -0.0625
    // and c = 0.5625, and the four still sum to 1.
    const float d = -sharpness / 8.0f;
    const float w[4] = {d, c, c, d};
    const uint32_t maskY = sourceSize.height - 1, maskX = sourceSize.width - 1;
    uint8_t *out = destination;
    for (uint32_t y = 0; y < destinationSize.height; ++y) {
        const uint32_t sy = 2 * y;
        // For y = 0 the unsigned sy - 1 becomes all ones, and the mask turns it into the last row.
        // This stands in for Wrap only because the source sides are powers of two.
        const uint32_t rows[4] = {(sy - 1) & maskY, sy, (sy + 1) & maskY, (sy + 2) & maskY};
        for (uint32_t x = 0; x < destinationSize.width; ++x) {
            const uint32_t sx = 2 * x;
            const uint32_t cols[4] = {(sx - 1) & maskX, sx, (sx + 1) & maskX, (sx + 2) & maskX};
            Store(out, Resolve(source, sourceSize.width, rows, cols, w, w));
            out += 4;
        }
    }
}

void ImgScale(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
              float sharpness) {
    // The doubling is done in 64 bits so that a side of 2^31 cannot wrap to 0 and match. A
    // destination side of 0 fails IsPowerOfTwo and reaches the assertion in ImgScaleBicubic.
    if (IsPowerOfTwo(destinationSize.width) && IsPowerOfTwo(destinationSize.height) &&
        sourceSize.width == 2 * uint64_t(destinationSize.width) &&
        sourceSize.height == 2 * uint64_t(destinationSize.height))
        ImgScaleHalve(destination, destinationSize, source, sourceSize, sharpness);
    else
        ImgScaleBicubic(destination, destinationSize, source, sourceSize, sharpness);
}
