// DXT block coding: the decoder of every kind, the encoder (a luma/chroma
// least-squares seed refined by a greedy search over 565 endpoints), the
// solid blocks, and the converter bodies between ARGB 8888 and each kind.
//
// The encoder's output bits are fixed: its only floating point is the seed's
// double-precision regression, which this file must compile without
// contraction (the build sets -ffp-contract=off everywhere).
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"
#include "Img/ImgPrec.h"

namespace {

using IImg::Load32;
using IImg::Store32;

// Converts between ARGB 8888 pixels and 4x4 blocks made of a colour half, an alpha half or both.
// The level loops at the end gather or scatter pixels and call ImgDxtEncodeBlock or
// ImgDxtDecodeBlock, with a ImgDxtModes pair choosing how alpha and colour are treated. Alpha is
// coded before colour, because some modes scale the colour by the alpha the decoder will read
// back. Encoder and decoder share ColorEntries, so the search measures its error against the
// colours that decoding produces.
uint32_t Expand565(uint32_t c) {
    return ImgPrec5To8[c >> 11] << 16 | ImgPrec6To8[(c >> 5) & 0x3F] << 8 | ImgPrec5To8[c & 0x1F];
}

// 0x00RRGGBB as 10-bit fields (blue 0-9, green 10-19, red 20-29) and back.
uint32_t ToFields(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) << 20 | (rgb >> 8 & 0xFF) << 10 | (rgb & 0xFF);
}

// Divides each field separately, so a sum of weighted colours packed in one word becomes a colour
// again.
template <uint32_t D>
uint32_t FromFields(uint32_t f) {
    return ((f >> 20) & 0x3FF) / D << 16 | ((f >> 10) & 0x3FF) / D << 8 | (f & 0x3FF) / D;
}

// The four colours of a colour block, 0x00RRGGBB; entries 2 and 3 are the
// interpolated ones of the mode.
void ColorEntries(uint32_t rgb[4], uint32_t c0, uint32_t c1, bool fourColor) {
    rgb[0] = Expand565(c0);
    rgb[1] = Expand565(c1);
    const uint32_t f0 = ToFields(rgb[0]), f1 = ToFields(rgb[1]);
    if (fourColor) {
        // 0x100401 adds 1 to each of the three fields, which rounds the division by 3 to nearest.
        // The largest field is 3 * 255 + 1 = 766, below 1024, so no field carries into its
        // neighbour.
        rgb[2] = FromFields<3>(2 * f0 + f1 + 0x100401);
        rgb[3] = FromFields<3>(f0 + 2 * f1 + 0x100401);
    } else {
        // Entry 3 takes the midpoint too, so a pixel that DXT1 decodes as transparent still
        // carries that colour under alpha 0.
        rgb[2] = rgb[3] = FromFields<2>(f0 + f1 + 0x100401);
    }
}

// The order of the two end values selects the table, so an encoder must store them in the order
// that matches its codes. With 255 and 0, code 2 is (6 * 255 + 3) / 7 = 219; with 10 and 20, code
// 2 is (4 * 10 + 20 + 2) / 5 = 12, and codes 6 and 7 are the fixed 0 and 255.
void InterpAlphaValues(uint32_t values[8], uint32_t a0, uint32_t a1) {
    values[0] = a0;
    values[1] = a1;
    if (a0 > a1) {
        for (uint32_t c = 2; c < 8; ++c)
            values[c] = ((8 - c) * a0 + (c - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t c = 2; c < 6; ++c)
            values[c] = ((6 - c) * a0 + (c - 1) * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
}

// The 48 code bits of an interpolated alpha block, pixel 0 lowest.
uint64_t InterpCodes(const uint8_t *half) {
    uint64_t codes = 0;
    for (int i = 7; i >= 2; --i)
        codes = codes << 8 | half[i];
    return codes;
}

}  // namespace

// Rows are alpha mode, then colour mode, in the order of the format constants from kImgFmtDxt1 on;
// inserting or moving a format there shifts every later row.
ImgDxtModes ImgDxtGetModes(ImgFormat format) {
    static constexpr ImgDxtModes kModes[8] = {{1, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}, {3, 3}, {3, 2}, {3, 0}};
    ASSERTMSG(format >= kImgFmtDxt1 && format <= kImgFmtDxtN, "ImgDxt: not a DXT format");
    return kModes[format - kImgFmtDxt1];
}

// DXT1 and DXTA blocks consist of a single 8-byte half; the others store an alpha half followed by
// a colour half.
uint32_t ImgDxtBlockBytes(ImgFormat format) {
    ASSERTMSG(format >= kImgFmtDxt1 && format <= kImgFmtDxtN, "ImgDxt: not a DXT format");
    return format == kImgFmtDxt1 || format == kImgFmtDxtA ? 8 : 16;
}

// ---------------------------------------------------------------------------
// Decoding.
// ---------------------------------------------------------------------------
void ImgDxtDecodeAlphaExplicit(uint32_t pixels[16], const uint8_t *alphaHalf) {
    const uint64_t bits = uint64_t(Load32(alphaHalf)) | uint64_t(Load32(alphaHalf + 4)) << 32;
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFFFFFF) | ImgAlpha4To8[(bits >> (4 * i)) & 0xF];
}

// Same contract as the explicit version: colour is kept, alpha replaced. Each pixel takes 3 bits
// of the 48, pixel 0 from the lowest.
void ImgDxtDecodeAlphaInterp(uint32_t pixels[16], const uint8_t *alphaHalf) {
    uint32_t values[8];
    InterpAlphaValues(values, alphaHalf[0], alphaHalf[1]);
    const uint64_t codes = InterpCodes(alphaHalf);
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFFFFFF) | values[(codes >> (3 * i)) & 7] << 24;
}

void IImg::DxtColorEntries(uint32_t rgb[4], uint32_t c0, uint32_t c1, bool fourColor) {
    ColorEntries(rgb, c0, c1, fourColor);
}

// Works in three passes that depend on their order: colour entries by index, then alpha over the
// top byte, then the colour modes that need the final alpha. Without a colour half the palette and
// indices stay 0, so pixels come out black under the decoded alpha.
void ImgDxtDecodeBlock(uint32_t out[16], const uint8_t *block, uint32_t alphaMode, uint32_t colorMode) {
    ASSERTMSG(alphaMode >= 1 && alphaMode <= 3, "ImgDxt: bad alpha mode");
    uint32_t palette[4] = {0, 0, 0, 0};
    uint32_t indices = 0;
    if (colorMode != kImgDxtColorNone) {
        // With an alpha half present, the colour half is the second 8 bytes.
        const uint8_t *color = alphaMode == kImgDxtAlphaNone ? block : block + 8;
        const uint32_t ends = Load32(color), c0 = ends & 0xFFFF, c1 = ends >> 16;
        ColorEntries(palette, c0, c1, c0 > c1);
        indices = Load32(color + 4);
        if (alphaMode == kImgDxtAlphaNone) {
            // With no alpha half the opacity comes from the palette: entries 0 to 2 are opaque,
            // and entry 3 is opaque just in the four-colour mode. In the other modes the top byte
            // stays 0 until the alpha pass fills it.
            for (uint32_t i = 0; i < 3; ++i)
                palette[i] |= 0xFF000000u;
            if (c0 > c1)
                palette[3] |= 0xFF000000u;
        }
    }
    for (uint32_t i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
    if (alphaMode == kImgDxtAlphaExplicit)
        ImgDxtDecodeAlphaExplicit(out, block);
    else if (alphaMode == kImgDxtAlphaInterp)
        ImgDxtDecodeAlphaInterp(out, block);

    if (colorMode == kImgDxtColorPremultiplied) {
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t p = out[i], a = p >> 24;
            // Alpha 0 leaves nothing to divide by; the stored colour stays as it is.
            if (a == 0)
                continue;
            // Undoes the scaling by alpha, rounded to nearest: 64 under alpha 128 gives (255 * 64
            // + 64) / 128 = 128. A lossy colour half can hold a channel above its alpha, hence the
            // clamps.
            uint32_t r = (255 * (p >> 16 & 0xFF) + a / 2) / a, g = (255 * (p >> 8 & 0xFF) + a / 2) / a,
                     b = (255 * (p & 0xFF) + a / 2) / a;
            r = r > 255 ? 255 : r;
            g = g > 255 ? 255 : g;
            b = b > 255 ? 255 : b;
            out[i] = a << 24 | r << 16 | g << 8 | b;
        }
    } else if (colorMode == kImgDxtColorLuminance) {
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t p = out[i], a = p >> 24;
            const uint32_t r = ((p >> 16 & 0xFF) * a + 128) / 255, g = ((p >> 8 & 0xFF) * a + 128) / 255,
                           b = ((p & 0xFF) * a + 128) / 255;
            out[i] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

// ---------------------------------------------------------------------------
// Encoding.
// ---------------------------------------------------------------------------
ImgDxtYcc ImgDxtRgbToYcc(uint32_t argb) {
    const uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    return {13992 * r + 47053 * g + 4748 * b, 32897 * b - 7540 * r - 25356 * g + 0x7FFF80,
            32897 * r - 29881 * g - 3015 * b + 0x7FFF80};
}

// Inverse of ImgDxtRgbToYcc in signed 64-bit arithmetic, since the terms go negative and exceed 32
// bits. The clamp is needed even for plain colours: white gives 256 for red before it. Regressed
// triples may also lie outside the RGB range.
uint32_t ImgDxtYccToRgb(ImgDxtYcc c) {
    const int64_t y = c.y, cb = c.cb, cr = c.cr;
    const int64_t v[3] = {(65536 * (y - 0xC98E60) + 103197 * cr) >> 32,
                          (65536 * (y + 0x53E840) - 12272 * cb - 30688 * cr) >> 32,
                          (65536 * (y - 0xED8650) + 121613 * cb) >> 32};
    uint32_t out = 0;
    for (int64_t x : v)
        out = out << 8 | uint32_t(x < 0 ? 0 : x > 255 ? 255 : x);
    return out;
}

// Rounds each alpha to 4 bits: 128 becomes (15 * 128 + 128) / 255 = 8.
void ImgDxtEncodeAlphaExplicit(uint8_t block[8], const uint32_t pixels[16]) {
    uint64_t bits = 0;
    for (uint32_t i = 0; i < 16; ++i)
        bits |= uint64_t((15 * (pixels[i] >> 24) + 128) / 255) << (4 * i);
    Store32(block, uint32_t(bits));
    Store32(block + 4, uint32_t(bits >> 32));
}

// Chooses between the eight-value table over the whole range and the six-value table, which has 0
// and 255 for free and can spend its steps on the values between.
void ImgDxtEncodeAlphaInterp(uint8_t block[8], const uint32_t pixels[16]) {
    uint32_t lo = 255, hi = 0;
    bool any0 = false, any255 = false;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t a = pixels[i] >> 24;
        // The lower bound skips 0 and the upper bound skips 255, so lo..hi spans the values that
        // the six-value table must interpolate. With nothing but 0 and 255 in the block, lo stays
        // 255 and hi stays 0.
        if (a == 0)
            any0 = true;
        else if (a < lo)
            lo = a;
        if (a == 255)
            any255 = true;
        else if (a > hi)
            hi = a;
    }
    const uint32_t lo2 = any0 ? 0 : lo, hi2 = any255 ? 255 : hi;
    uint32_t a0, a1;
    uint64_t codes = 0;
    // Compares step widths, full range / 7 against inner range / 5, without dividing. Alphas 0 and
    // 100..200 give 5 * 200 > 7 * 100, so six values win; 0 and 10..200 give 1000 against 1330, so
    // eight do. The first test also keeps hi - lo from wrapping.
    if (hi <= lo || 5 * (hi2 - lo2) > 7 * (hi - lo)) {
        static constexpr uint8_t kSix[6] = {0, 2, 3, 4, 5, 1};
        // Forces a0 < a1, which tells the decoder to use six values and keeps the range at 1 or
        // more. If lo and hi are both 100, the ends become 100 and 101.
        a0 = lo < 254 ? lo : 254;
        a1 = hi > a0 + 1 ? hi : a0 + 1;
        const uint32_t range = a1 - a0;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t a = pixels[i] >> 24;
            uint32_t code;
            if (a == 0) {
                code = 6;
            } else if (a == 255) {
                code = 7;
            } else {
                // Adding range / 10, half of one of the five steps, rounds to the nearest step.
                // Ends 100 and 200 with alpha 150 give 5 * 60 / 100 = 3, which kSix turns into
                // code 4.
                const uint32_t p = 5 * (a - a0 + range / 10) / range;
                ASSERTMSG(p <= 5, "ImgDxt: alpha outside its range");
                code = kSix[p];
            }
            codes |= uint64_t(code) << (3 * i);
        }
    } else {
        static constexpr uint8_t kEight[8] = {1, 7, 6, 5, 4, 3, 2, 0};
        // The larger value goes first to select eight values. It is strictly larger, because this
        // branch needs hi > lo. Positions count up from the low end, so position 0 maps to code 1
        // and position 7 to code 0.
        a0 = hi2;
        a1 = lo2;
        const uint32_t range = hi2 - lo2;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t p = 7 * ((pixels[i] >> 24) - lo2 + range / 14) / range;
            ASSERTMSG(p <= 7, "ImgDxt: alpha outside its range");
            codes |= uint64_t(kEight[p]) << (3 * i);
        }
    }
    block[0] = uint8_t(a0);
    block[1] = uint8_t(a1);
    for (uint32_t i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(codes >> (8 * i));
}

namespace {

// The same four entries twice: RGB for the residuals, luma and chroma for the distances.
struct Palette {
    uint32_t rgb[4];
    ImgDxtYcc ycc[4];
};

// The candidate's palette; endpoints whose order contradicts the mode are a
// fault of the search.
void ImgDxtBuildPalette(Palette *pal, uint32_t e0, uint32_t e1, bool fourColor) {
    ASSERTMSG(e0 == e1 || (e1 < e0) == fourColor, "ImgDxt: endpoints contradict the mode");
    ColorEntries(pal->rgb, e0, e1, fourColor);
    for (uint32_t i = 0; i < 4; ++i)
        pal->ycc[i] = ImgDxtRgbToYcc(pal->rgb[i]);
}

// The operands are unsigned, so the smaller is always taken from the larger.
uint32_t AbsDiff(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}

// Result of matching a block to one palette. The error cannot overflow: a pixel adds less than
// 2^26, and there are 16. The sums are pixel minus entry, so a positive one means the block wants
// more of that channel.
struct Fit {
    uint32_t error;
    uint32_t indices;
    int32_t sums[3];  // blue, green, red
};

// Picks the nearest entry for each masked pixel, with luma counted twice. Ties keep the lowest
// index, which matters when the endpoints are equal: such a block decodes in three-colour mode,
// and index 0 avoids entry 3, transparent there.
Fit ImgDxtFitIndices(const Palette &pal, const uint32_t pixels[16], const ImgDxtYcc ycc[16], uint32_t mask,
               uint32_t count) {
    // With any pixel masked out, the block needs the three-colour mode, where entry 3 is reserved
    // for the pixels left out of the fit.
    const uint32_t entries = count < 16 ? 3 : 4;
    Fit fit{0, 0, {0, 0, 0}};
    for (uint32_t i = 0; i < 16; ++i) {
        if (!(mask >> i & 1)) {
            fit.indices |= 3u << (2 * i);
            continue;
        }
        uint32_t best = 0, bestDist = 0xFFFFFFFF;
        for (uint32_t e = 0; e < entries; ++e) {
            const uint32_t d = 2 * AbsDiff(ycc[i].y, pal.ycc[e].y) + AbsDiff(ycc[i].cb, pal.ycc[e].cb) +
                               AbsDiff(ycc[i].cr, pal.ycc[e].cr);
            if (d < bestDist) {
                bestDist = d;
                best = e;
            }
        }
        fit.error += bestDist;
        fit.indices |= best << (2 * i);
        for (uint32_t c = 0; c < 3; ++c)
            fit.sums[c] += int32_t(pixels[i] >> (8 * c) & 0xFF) - int32_t(pal.rgb[best] >> (8 * c) & 0xFF);
    }
    return fit;
}

// Restores the order that signals the mode: first endpoint larger for 16 opaque pixels, smaller
// for fewer. Swapping does not touch indices, so it must happen before they are fitted.
void OrderEndpoints(uint32_t e[2], uint32_t count) {
    if ((e[0] < e[1]) != (count < 16)) {
        const uint32_t t = e[0];
        e[0] = e[1];
        e[1] = t;
    }
}

// Least-squares line of y against x over the masked pixels, evaluated at the
// axis minimum and maximum.
void ImgDxtRegress(uint32_t out[2], const uint32_t *x, const uint32_t *y, uint32_t mask, uint32_t count, uint32_t xMin,
             uint32_t xMax) {
    double sx = 0.0, sy = 0.0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (mask >> i & 1) {
            sx += double(x[i]);
            sy += double(y[i]);
        }
    }
    const double meanX = sx / double(count);
    double sxx = 0.0, sxy = 0.0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (mask >> i & 1) {
            const double dx = double(x[i]) - meanX;
            const double dxx = dx * dx;
            sxx += dxx;
            // Using y itself instead of its distance from the mean is enough, because the dx terms
            // add up to zero apart from rounding.
            const double dxy = double(y[i]) * dx;
            sxy += dxy;
        }
    }
    double slope = 0.0, intercept;
    // Nearly constant x or a slope beyond 100 either way would give a meaningless line; the result
    // is then the mean of y at both ends. The first test also guards the division.
    if (sxx >= 1.0 && (sxy / sxx <= 100.0 && sxy / sxx >= -100.0)) {
        slope = sxy / sxx;
        const double t = slope * sx;
        intercept = (sy - t) / double(count);
    } else {
        intercept = sy / double(count);
    }
    const uint32_t ends[2] = {xMin, xMax};
    for (uint32_t k = 0; k < 2; ++k) {
        const double t = slope * double(ends[k]);
        double v = t + intercept;
        // Converting a double outside the target's range to uint32_t is undefined, so the clamp
        // has to come first.
        v = v < 0.0 ? 0.0 : v > 4294967295.0 ? 4294967295.0 : v;
        out[k] = uint32_t(v);
    }
}

// Seeds the search: takes the component with the widest spread as axis, fits the other two against
// it and uses the colours at both ends of the axis. Needs at least one masked pixel, or the lows
// and highs keep their start values.
void ImgDxtInitialEndpoints(uint32_t e[2], const ImgDxtYcc ycc[16], uint32_t mask, uint32_t count) {
    uint32_t comp[3][16], lo[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, hi[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) {
        comp[0][i] = ycc[i].y;
        comp[1][i] = ycc[i].cb;
        comp[2][i] = ycc[i].cr;
        if (!(mask >> i & 1))
            continue;
        for (uint32_t c = 0; c < 3; ++c) {
            lo[c] = comp[c][i] < lo[c] ? comp[c][i] : lo[c];
            hi[c] = comp[c][i] > hi[c] ? comp[c][i] : hi[c];
        }
    }
    // Luma is doubled to match its weight in the distance of ImgDxtFitIndices. Ties with luma go
    // to luma, ties between the chromas to the first.
    const uint64_t range[3] = {2ull * (hi[0] - lo[0]), hi[1] - lo[1], hi[2] - lo[2]};
    uint32_t axis = 0;
    if (range[1] > range[0] && range[1] >= range[2])
        axis = 1;
    else if (range[2] > range[0] && range[2] > range[1])
        axis = 2;
    uint32_t a[3], b[3];
    a[axis] = lo[axis];
    b[axis] = hi[axis];
    for (uint32_t c = 0; c < 3; ++c) {
        if (c == axis)
            continue;
        uint32_t ends[2];
        ImgDxtRegress(ends, comp[axis], comp[c], mask, count, lo[axis], hi[axis]);
        a[c] = ends[0];
        b[c] = ends[1];
    }
    const uint32_t ra = ImgDxtYccToRgb({a[0], a[1], a[2]}), rb = ImgDxtYccToRgb({b[0], b[1], b[2]});
    // One end is rounded down and the other up: a channel of 128 becomes 15 in e[0] and 16 in
    // e[1].
    e[0] = ((ra >> 16 & 0xFF) * 31 / 255) << 11 | ((ra >> 8 & 0xFF) * 63 / 255) << 5 | (ra & 0xFF) * 31 / 255;
    e[1] = (((rb >> 16 & 0xFF) * 31 + 254) / 255) << 11 | (((rb >> 8 & 0xFF) * 63 + 254) / 255) << 5 |
           ((rb & 0xFF) * 31 + 254) / 255;
    // Equal ends would leave a single colour. Moving blue by one separates them, and the test for
    // 31 keeps the step from carrying into green.
    if (e[0] == e[1]) {
        if ((e[1] & 0x1F) == 31)
            e[0] -= 1;
        else
            e[1] += 1;
    }
    OrderEndpoints(e, count);
}

// Step k (0..5) moves one channel of one endpoint a unit towards the side the
// best fit's residuals lean to, wrapping inside its field.
void ImgDxtPerturbEndpoint(uint32_t out[2], const uint32_t e[2], uint32_t k, const int32_t sums[3], uint32_t count) {
    static constexpr uint32_t kUnit[3] = {1, 32, 0x800};
    static constexpr uint32_t kMask[3] = {0x1F, 0x7E0, 0xF800};
    // Steps run blue, green, red, matching the order of the sums, with the two endpoints
    // alternating.
    const uint32_t channel = k / 2, which = k % 2;
    out[0] = e[0];
    out[1] = e[1];
    const uint32_t v = out[which];
    const uint32_t moved = sums[channel] > 0 ? v + kUnit[channel] : v - kUnit[channel];
    out[which] = (moved & kMask[channel]) | (v & ~kMask[channel] & 0xFFFF);
    OrderEndpoints(out, count);
}

}  // namespace

// Pixels with alpha at or above the threshold take part in the fit; the rest become transparent
// through index 3. A threshold of 0 admits every pixel, which gives the four-colour mode.
void ImgDxtEncodeColor(uint32_t endpoints[2], uint32_t *indices, const uint32_t pixels[16], uint32_t threshold) {
    uint32_t mask = 0, count = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if ((pixels[i] >> 24) >= threshold) {
            mask |= 1u << i;
            ++count;
        }
    }
    // A fully transparent block skips the search. The ends differ by one with the smaller first,
    // which selects the three-colour mode, and stay close to the first pixel's colour; every index
    // is 3.
    if (count == 0) {
        const uint32_t p = pixels[0];
        const uint32_t c = ImgPrec8To5[p >> 16 & 0xFF] << 11 | ImgPrec8To6[p >> 8 & 0xFF] << 5 | ImgPrec8To5[p & 0xFF];
        endpoints[0] = c ? c - 1 : 0;
        endpoints[1] = c ? c : 1;
        *indices = 0xFFFFFFFF;
        return;
    }
    ImgDxtYcc ycc[16];
    for (uint32_t i = 0; i < 16; ++i)
        ycc[i] = ImgDxtRgbToYcc(pixels[i]);

    uint32_t candidate[2], result[2] = {0, 0};
    ImgDxtInitialEndpoints(candidate, ycc, mask, count);
    uint32_t bestError = 0xFFFFFFFF, bestIndices = 0, k = 0;
    int32_t sums[3] = {0, 0, 0};
    const bool fourColor = count == 16;
    for (;;) {
        Palette pal;
        ImgDxtBuildPalette(&pal, candidate[0], candidate[1], fourColor);
        const Fit fit = ImgDxtFitIndices(pal, pixels, ycc, mask, count);
        // The first candidate always passes, so result and sums are set before any perturbation
        // uses them. Later ones must be strictly better, and as the error then falls each time,
        // the loop ends.
        if (fit.error < bestError) {
            bestError = fit.error;
            result[0] = candidate[0];
            result[1] = candidate[1];
            bestIndices = fit.indices;
            std::memcpy(sums, fit.sums, sizeof sums);
            // Stops early at an average pixel error below 2^19. A grey that is off by 3 costs
            // about 395,000 and passes; one off by 4 costs about 526,000 and does not.
            if (fit.error < (count << 19))
                break;
            // Cancels the increment made after the step, so a step that helped is tried again from
            // the new best, with fresh sums.
            if (k > 0)
                --k;
        }
        // Tested after the fit, so the candidate of the last step is still measured.
        if (k >= 6)
            break;
        ImgDxtPerturbEndpoint(candidate, result, k, sums, count);
        ++k;
    }
    endpoints[0] = result[0];
    endpoints[1] = result[1];
    *indices = bestIndices;
}

// Returns the number of words written: two for each half present, alpha first. The pixels are
// scratch space and are overwritten in the luminance and premultiplied modes.
uint32_t ImgDxtEncodeBlock(uint32_t words[4], uint32_t pixels[16], uint32_t alphaMode, uint32_t colorMode) {
    uint32_t count = 0;
    // The largest channel becomes the alpha, replacing the pixel's own, and the colour is later
    // divided by it. A pixel of 64, 32, 16 gets alpha 64 and, if that survives coding, colour 255,
    // 128, 64.
    if (colorMode == kImgDxtColorLuminance) {
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t p = pixels[i];
            uint32_t m = p >> 16 & 0xFF;
            m = (p >> 8 & 0xFF) > m ? (p >> 8 & 0xFF) : m;
            m = (p & 0xFF) > m ? (p & 0xFF) : m;
            pixels[i] = (p & 0xFFFFFF) | m << 24;
        }
    }
    uint8_t alpha[8];
    if (alphaMode == kImgDxtAlphaExplicit || alphaMode == kImgDxtAlphaInterp) {
        if (alphaMode == kImgDxtAlphaExplicit)
            ImgDxtEncodeAlphaExplicit(alpha, pixels);
        else
            ImgDxtEncodeAlphaInterp(alpha, pixels);
        words[0] = Load32(alpha);
        words[1] = Load32(alpha + 4);
        count = 2;
    }
    if (colorMode == kImgDxtColorNone)
        return count;
    if (colorMode == kImgDxtColorPremultiplied || colorMode == kImgDxtColorLuminance) {
        // Scale by the alpha the decoder will see, not the one given.
        if (alphaMode == kImgDxtAlphaExplicit)
            ImgDxtDecodeAlphaExplicit(pixels, alpha);
        else if (alphaMode == kImgDxtAlphaInterp)
            ImgDxtDecodeAlphaInterp(pixels, alpha);
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t p = pixels[i], a = p >> 24;
            uint32_t ch[3] = {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF};
            if (colorMode == kImgDxtColorPremultiplied) {
                for (uint32_t &c : ch)
                    c = (c * a + 128) / 255;
            } else if (a == 0) {
                ch[0] = ch[1] = ch[2] = 0;
            } else {
                for (uint32_t &c : ch) {
                    c = (255 * c + a / 2) / a;
                    // The decoded alpha can be lower than the channel it was taken from, which
                    // would push the quotient past 255.
                    c = c > 255 ? 255 : c;
                }
            }
            pixels[i] = (colorMode == kImgDxtColorLuminance && a == 0 ? 0 : p & 0xFF000000u) | ch[0] << 16 |
                        ch[1] << 8 | ch[2];
        }
    }
    uint32_t ends[2], indices;
    // Without an alpha half, transparency is a yes or no at 128. With one, all 16 pixels are
    // fitted in the four-colour mode and alpha plays no part.
    ImgDxtEncodeColor(ends, &indices, pixels, alphaMode == kImgDxtAlphaNone ? 128 : 0);
    words[count] = ends[0] + (ends[1] << 16);
    words[count + 1] = indices;
    return count + 2;
}

// Finds endpoints and one shared index for a single colour without a search. Each channel lies
// between two neighbouring 5- or 6-bit levels, and the index supplies the fraction between them.
void ImgDxtEncodeSolidColor(uint8_t block[8], uint32_t argb, bool allowThreeColor) {
    uint32_t first = 0, second = 0, n = 0, sum = 0;
    for (uint32_t c = 0; c < 3; ++c) {  // red, green, blue
        const uint32_t x = argb >> (16 - 8 * c) & 0xFF;
        const bool six = c == 1;
        const uint32_t q = six ? (x - x / 64) / 4 : (x - x / 32) / 8;
        const uint32_t lo = six ? 4 * q + q / 16 : 8 * q + q / 4;
        const uint32_t hi = six ? 4 * (q + 1) + (q + 1) / 16 : 8 * (q + 1) + (q + 1) / 4;
        // Position between the two levels in twelfths. Red 102 lies between 99 (level 12) and 107
        // (level 13): t = 12 * 3 / 8 = 4, about a third, and index 2 gives back (2 * 99 + 107 + 1)
        // / 3 = 102.
        const uint32_t t = 12 * (x - lo) / (hi - lo);
        uint32_t a = q, b = q;
        if (t >= 2 && t < 6) {
            b = q + 1;
            sum += t;
            ++n;
        } else if (t >= 6 && t < 10) {
            a = q + 1;
            sum += 12 - t;
            ++n;
        } else if (t >= 10) {
            a = b = q + 1;
        }
        const uint32_t shift = c == 0 ? 11 : c == 1 ? 5 : 0;
        first |= a << shift;
        second |= b << shift;
    }
    // An average of 5 or 6 is nearest to one half, which the three-colour midpoint hits; the
    // four-colour entries lie at thirds. With n at 0 both ends are equal, and the midpoint is that
    // same colour.
    uint32_t avg = n ? (sum + n / 2) / n : 0;
    const bool three = allowThreeColor && (avg == 5 || avg == 6 || n == 0);
    // The four-colour mode needs unequal ends. The end that is moved goes unused, because avg then
    // points the index at the other; 0xFFFF cannot grow, so in that case first moves instead.
    if (n == 0 && !three) {
        if (second != 0xFFFF) {
            second += 1;
            avg = 0;
        } else {
            first -= 1;
            avg = 12;
        }
    }
    // Puts the ends in the order their mode requires; swapping mirrors the fraction. The
    // three-colour midpoint is unaffected.
    if ((second >= first) != three) {
        const uint32_t t = first;
        first = second;
        second = t;
        avg = 12 - avg;
    }
    const uint32_t index = three ? 2 : avg < 2 ? 0 : avg < 6 ? 2 : avg < 10 ? 3 : 1;
    Store32(block, first | second << 16);
    // The multiplication copies the 2-bit index to all 16 pixels: 2 becomes 0xAAAAAAAA.
    Store32(block + 4, index * 0x55555555u);
}

// Code 0 for every pixel selects the first end value. The two ends are equal, so the table in use
// does not matter.
void ImgDxtEncodeSolidAlpha(uint8_t block[8], uint32_t alpha) {
    ASSERTMSG(alpha <= 255, "ImgDxt: alpha above 255");
    Store32(block, alpha | alpha << 8);
    Store32(block + 4, 0);
}

// ---------------------------------------------------------------------------
// Converter bodies.
// ---------------------------------------------------------------------------
namespace {

// Calls block(destination pixels of the block, pixel count across, rows) for
// each block of a DXT level read into ARGB 8888.
template <ImgFormat Format>
void DecodeLevel(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size) {
    const ImgDxtModes modes = ImgDxtGetModes(Format);
    const uint32_t bytes = ImgDxtBlockBytes(Format);
    // The source advances by a row of blocks, the destination by four rows of pixels.
    for (uint32_t by = 0; by < size.height; by += 4, src += srcPitch, dst += size_t(dstPitch) * 4) {
        const uint32_t rows = size.height - by < 4 ? size.height - by : 4;
        for (uint32_t bx = 0; bx < size.width; bx += 4) {
            uint32_t px[16] = {};
            const uint8_t *block = src + size_t(bx / 4) * bytes;
            if constexpr (Format == kImgFmtDxtA) {
                // DXTA has no colour half; its pixels become white under the decoded alpha.
                ImgDxtDecodeAlphaInterp(px, block);
                for (uint32_t &p : px)
                    p |= 0xFFFFFF;
            } else {
                ImgDxtDecodeBlock(px, block, modes.alpha, modes.color);
                if constexpr (Format == kImgFmtDxtN) {
                    // DXTN carries red in the alpha half: it moves into place, green and blue
                    // stay, and the pixel becomes opaque.
                    for (uint32_t &p : px)
                        p = 0xFF000000u | (p >> 24) << 16 | (p & 0xFFFF);
                }
            }
            // Blocks at the right and bottom edges are decoded whole but copied clipped, so
            // nothing is written beyond the level.
            const uint32_t cols = size.width - bx < 4 ? size.width - bx : 4;
            for (uint32_t y = 0; y < rows; ++y)
                std::memcpy(dst + size_t(y) * dstPitch + size_t(bx) * 4, px + 4 * y, size_t(cols) * 4);
        }
    }
}

// The 16 pixels of the block at (bx, by); outside the level each position
// repeats the last pixel read for this block.
void GatherBlock(uint32_t px[16], const uint8_t *src, uint32_t srcPitch, ImgSize size, uint32_t bx, uint32_t by) {
    uint32_t last = 0;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // The first position is inside the level for every block the caller visits, so last is
            // set before it is repeated. At width 5 the second block has one real column, which
            // fills its whole row.
            if (bx + x < size.width && by + y < size.height)
                last = Load32(src + size_t(by + y) * srcPitch + size_t(bx + x) * 4);
            px[4 * y + x] = last;
        }
    }
}

// Names the part of the existing destination block that survives the write.
enum class Keep { None, Colour, Alpha };

template <ImgFormat Format, Keep What = Keep::None>
void EncodeLevel(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size) {
    const ImgDxtModes modes = ImgDxtGetModes(Format);
    const uint32_t bytes = ImgDxtBlockBytes(Format);
    for (uint32_t by = 0; by < size.height; by += 4, dst += dstPitch) {
        for (uint32_t bx = 0; bx < size.width; bx += 4) {
            uint32_t px[16], words[4];
            GatherBlock(px, src, srcPitch, size, bx, by);
            uint8_t *out = dst + size_t(bx / 4) * bytes;
            if constexpr (Format == kImgFmtDxtN) {
                // The reverse of the DXTN decode: red goes to alpha for finer coding, and a
                // constant 0x80 takes its place so that it does not pull on the fit of green and
                // blue.
                for (uint32_t &p : px)
                    p = (p >> 16 & 0xFF) << 24 | 0x800000u | (p & 0xFFFF);
            }
            if constexpr (Format == kImgFmtDxt1 && What != Keep::None) {
                // Decode the destination, take one half from each side.
                uint32_t old[16];
                // DXT1 stores transparency in the colour indices, so neither part can be replaced
                // alone: the block is decoded, mixed and encoded again. The destination must
                // therefore already hold a valid block, and the kept part may shift slightly.
                ImgDxtDecodeBlock(old, out, kImgDxtAlphaNone, kImgDxtColorPlain);
                for (uint32_t i = 0; i < 16; ++i)
                    px[i] = What == Keep::Colour ? (px[i] & 0xFF000000u) | (old[i] & 0xFFFFFF)
                                                 : (old[i] & 0xFF000000u) | (px[i] & 0xFFFFFF);
                const uint32_t n = ImgDxtEncodeBlock(words, px, kImgDxtAlphaNone, kImgDxtColorPlain);
                ASSERTMSG(n == 2, "ImgDxt: wrong word count");
                std::memcpy(out, words, 8);
            } else if constexpr (What == Keep::Colour) {
                // DXT3, DXT5: only the alpha half is replaced.
                const uint32_t n = ImgDxtEncodeBlock(words, px, modes.alpha, kImgDxtColorPlain);
                ASSERTMSG(n == 4, "ImgDxt: wrong word count");
                // Copies the two alpha words; the colour words just encoded are dropped and the
                // destination's own stay.
                std::memcpy(out, words, 8);
            } else {
                const uint32_t n = ImgDxtEncodeBlock(words, px, modes.alpha, modes.color);
                // The word count matches ImgDxtBlockBytes: 2 words for DXT1 and DXTA, 4 for the
                // rest.
                std::memcpy(out, words, size_t(n) * 4);
            }
        }
    }
}

}  // namespace

// Gives each level loop the shared converter signature and ignores both palettes and the third
// pointer. A call with two template arguments must be wrapped in parentheses, or the preprocessor
// splits it at the comma.
#define IMG_DXT_BODY(name, call)                                                                            \
    void IImg::name(uint8_t *dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t *src, \
                    const uint32_t *, uint32_t srcPitch, ImgSize size) {                                    \
        call(dst, dstPitch, src, srcPitch, size);                                                           \
    }

IMG_DXT_BODY(Dxt1ToArgb, DecodeLevel<kImgFmtDxt1>)
IMG_DXT_BODY(Dxt2ToArgb, DecodeLevel<kImgFmtDxt2>)
IMG_DXT_BODY(Dxt3ToArgb, DecodeLevel<kImgFmtDxt3>)
IMG_DXT_BODY(Dxt4ToArgb, DecodeLevel<kImgFmtDxt4>)
IMG_DXT_BODY(Dxt5ToArgb, DecodeLevel<kImgFmtDxt5>)
IMG_DXT_BODY(DxtAToArgb, DecodeLevel<kImgFmtDxtA>)
IMG_DXT_BODY(DxtLToArgb, DecodeLevel<kImgFmtDxtL>)
IMG_DXT_BODY(DxtNToArgb, DecodeLevel<kImgFmtDxtN>)
IMG_DXT_BODY(ArgbToDxt1, EncodeLevel<kImgFmtDxt1>)
IMG_DXT_BODY(ArgbToDxt2, EncodeLevel<kImgFmtDxt2>)
IMG_DXT_BODY(ArgbToDxt3, EncodeLevel<kImgFmtDxt3>)
IMG_DXT_BODY(ArgbToDxt4, EncodeLevel<kImgFmtDxt4>)
IMG_DXT_BODY(ArgbToDxt5, EncodeLevel<kImgFmtDxt5>)
IMG_DXT_BODY(ArgbToDxtA, EncodeLevel<kImgFmtDxtA>)
IMG_DXT_BODY(ArgbToDxtL, EncodeLevel<kImgFmtDxtL>)
IMG_DXT_BODY(ArgbToDxtN, EncodeLevel<kImgFmtDxtN>)
IMG_DXT_BODY(ArgbToDxt3Alpha, (EncodeLevel<kImgFmtDxt3, Keep::Colour>))
IMG_DXT_BODY(ArgbToDxt5Alpha, (EncodeLevel<kImgFmtDxt5, Keep::Colour>))
IMG_DXT_BODY(ArgbToDxt1KeepColour, (EncodeLevel<kImgFmtDxt1, Keep::Colour>))
IMG_DXT_BODY(ArgbToDxt1KeepAlpha, (EncodeLevel<kImgFmtDxt1, Keep::Alpha>))

#undef IMG_DXT_BODY
