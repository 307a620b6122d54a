// Colour adjustment: one affine colour matrix over every level of an image,
// in place. The matrix is turned into 16.16 fixed point once per call, so a
// pixel costs integer multiply-adds only; DXT1..DXT5 blocks change their two
// endpoints only, and only DXTL decodes and encodes its blocks. Alpha is
// kept, except in AL 8, whose one byte is both luminance and alpha.
//
// The registry is built on its first look-up and only read afterwards.
#include <cmath>
#include <cstring>
#include <mutex>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"
#include "Img/ImgPrec.h"

namespace {

using IImg::Load16;
using IImg::Load32;
using IImg::Store16;
using IImg::Store32;

// Set while Build runs, null otherwise. The CImgAdjuster constructor inserts into it directly;
// going through ImgAdjusterRegistry there would re-enter its call_once while that call is still
// running.
CHashTable<CImgAdjuster> *g_building = nullptr;

// M := X x M for 3x4 affine matrices, in double, stored as floats.
void Compose(ImgColorMatrix *matrix, const double x[12]) {
    // The product acts as M first, then X. M's offset column therefore passes through X's linear
    // part before X's own offset is added. The result gathers in a local array because every
    // output row still reads all three rows of M.
    const float *m = matrix->m;
    float out[12];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += x[4 * r + k] * double(m[4 * k + c]);
            if (c == 3)
                sum += x[4 * r + 3];
            out[4 * r + c] = float(sum);
        }
    }
    memcpy(matrix->m, out, sizeof(out));
}

// One output channel of the fixed-point row: the sum clamped to
// 0..0xFFFFFF, then its integer part. Evaluated in 64 bits so that no matrix
// can overflow it.
inline uint32_t Row(const int32_t *row, uint32_t b, uint32_t g, uint32_t r) {
    // The largest product is below 2^31 * 255, so three of them plus the offset stay far inside 64
    // bits. The clamp keeps the result in 0..255, which callers rely on when they index the
    // ImgPrec8To tables or cast to a byte.
    int64_t v = int64_t(row[0]) * b + int64_t(row[1]) * g + int64_t(row[2]) * r + row[3];
    if (v < 0)
        v = 0;
    if (v > 0xFFFFFF)
        v = 0xFFFFFF;
    return uint32_t(v) >> 16;
}

// Channel values in 0..255. The order b, g, r matches the matrix rows and columns, and the brace
// initialisers below depend on it.
struct Bgr {
    uint32_t b, g, r;
};
inline Bgr Apply(const ImgColorMatrixFixed &m, Bgr in) {
    return {Row(m.m, in.b, in.g, in.r), Row(m.m + 4, in.b, in.g, in.r), Row(m.m + 8, in.b, in.g, in.r)};
}
inline uint32_t Luma(Bgr c) {
    return ImgLuminance(c.r << 16 | c.g << 8 | c.b);
}
// Grey goes through the whole matrix as a colour with three equal channels. A matrix that tints it
// has its result folded back into one luminance.
inline uint32_t AdjustGrey(const ImgColorMatrixFixed &m, uint32_t l) {
    return Luma(Apply(m, {l, l, l}));
}


// RGB 565 endpoint through the matrix.
uint32_t Endpoint(const ImgColorMatrixFixed &m, uint32_t c) {
    // Red is taken without a mask, so c must not exceed 0xFFFF; both the Load16 callers guarantee
    // that.
    const Bgr o = Apply(m, {ImgPrec5To8[c & 31], ImgPrec6To8[c >> 5 & 63], ImgPrec5To8[c >> 11]});
    return ImgPrec8To5[o.b] | ImgPrec8To6[o.g] << 5 | ImgPrec8To5[o.r] << 11;
}

// In DXT1 the order of the endpoints selects the mode: c0 > c1 means four colours, c0 <= c1 means
// three colours with index 3 transparent. The matrix can reverse that order, so the block is
// rearranged to keep its old mode, and the indices are renumbered to keep each texel on its
// colour.
void AdjustDxt1Block(uint8_t *block, const ImgColorMatrixFixed &m) {
    const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
    const bool three = c0 <= c1;
    const uint32_t n0 = Endpoint(m, c0), n1 = Endpoint(m, c1);
    // Four-colour blocks swap when n0 < n1, three-colour blocks when n0 >= n1. In a three-colour
    // block with equal endpoints the swap does no harm, since indices 0 and 1 then name the same
    // colour.
    const bool swap = (n0 < n1) != three;
    Store16(block, swap ? n1 : n0);
    Store16(block + 2, swap ? n0 : n1);
    uint32_t idx = Load32(block + 4);
    if (n0 == n1 && !three) {
        idx = 0;  // equal endpoints would turn index 3 transparent
    } else if (swap) {
        if (!three) {
            // Flipping the low bit of each index exchanges 0 with 1 and 2 with 3, which mirrors
            // the four-colour ramp.
            idx ^= 0x55555555u;
        } else {
            // Exchange indices 0 and 1; 2 and 3 stay.
            const uint32_t high = idx & 0xAAAAAAAAu;
            // One low bit is set for each index whose high bit is clear. Index 01 gives 1 and
            // flips to 00; index 10 gives 0 and stays 10, as does the transparent 11.
            const uint32_t lowBitsWhereHighClear = ~(high >> 1) & 0x55555555u;
            idx ^= lowBitsWhereHighClear;
        }
    }
    Store32(block + 4, idx);
}

// The colour half of DXT2 to DXT5 is read as four colours whatever the endpoint order, so there is
// no mode to keep. The endpoints are still stored in descending order, with the indices flipped to
// match; equal endpoints need index 0 alone.
void AdjustColourHalf(uint8_t *half, const ImgColorMatrixFixed &m) {
    uint32_t n0 = Endpoint(m, Load16(half)), n1 = Endpoint(m, Load16(half + 2));
    uint32_t idx = Load32(half + 4);
    if (n0 == n1) {
        idx = 0;
    } else if (n0 < n1) {
        const uint32_t t = n0;
        n0 = n1;
        n1 = t;
        idx ^= 0x55555555u;
    }
    Store16(half, n0);
    Store16(half + 2, n1);
    Store32(half + 4, idx);
}

// The pixel loops, one per layout.
template <typename F>
void ForEach(uint8_t *level, ImgSize size, uint32_t bytes, F &&f) {
    // Pixels are taken as tightly packed, with no padding between rows. The product is formed in
    // size_t so that large sizes do not wrap at 32 bits.
    const size_t n = size_t(size.width) * size.height;
    for (size_t i = 0; i < n; ++i, level += bytes)
        f(level);
}

// Handles the formats that store whole pixels. An object holds no state that changes after
// construction, so one per format serves every call.
class CAdjuster final : public CImgAdjuster {
public:
    explicit CAdjuster(ImgFormat f) : CImgAdjuster(f) {}

    void Adjust(uint8_t *level, ImgSize size, const ImgColorMatrixFixed &m) const override {
        switch (format) {
        case kImgFmtArgb8888:
        case kImgFmtXrgb8888:
        case kImgFmtRgb888:
            // Bytes lie in memory as blue, green, red. The fourth byte of the 32-bit formats is
            // never written, which preserves alpha.
            ForEach(level, size, format == kImgFmtRgb888 ? 3 : 4, [&](uint8_t *p) {
                const Bgr o = Apply(m, {p[0], p[1], p[2]});
                p[0] = uint8_t(o.b);
                p[1] = uint8_t(o.g);
                p[2] = uint8_t(o.r);
            });
            break;
        case kImgFmtArgb4444:
            ForEach(level, size, 2, [&](uint8_t *p) {
                const uint32_t v = Load16(p);
                const Bgr o = Apply(m, {ImgPrec4To8[v & 15], ImgPrec4To8[v >> 4 & 15], ImgPrec4To8[v >> 8 & 15]});
                Store16(p, (v & 0xF000) | ImgPrec8To4[o.r] << 8 | ImgPrec8To4[o.g] << 4 | ImgPrec8To4[o.b]);
            });
            break;
        case kImgFmtArgb1555:
        case kImgFmtRgb555:
            ForEach(level, size, 2, [&](uint8_t *p) {
                const uint32_t v = Load16(p);
                const Bgr o = Apply(m, {ImgPrec5To8[v & 31], ImgPrec5To8[v >> 5 & 31], ImgPrec5To8[v >> 10 & 31]});
                // ARGB 1555 carries its top bit over; in RGB 555 that bit is written as zero.
                const uint32_t keep = format == kImgFmtArgb1555 ? (v & 0x8000) : 0;
                Store16(p, keep | ImgPrec8To5[o.r] << 10 | ImgPrec8To5[o.g] << 5 | ImgPrec8To5[o.b]);
            });
            break;
        case kImgFmtRgb565:
            ForEach(level, size, 2, [&](uint8_t *p) { Store16(p, Endpoint(m, Load16(p))); });
            break;
        case kImgFmtAl88:
            // Byte 0 is the luminance; byte 1, the alpha, is left alone.
            ForEach(level, size, 2, [&](uint8_t *p) { p[0] = uint8_t(AdjustGrey(m, p[0])); });
            break;
        case kImgFmtAl44:
            ForEach(level, size, 1, [&](uint8_t *p) {
                // The low nibble is luminance, widened to 8 bits for the matrix and narrowed
                // again; the high nibble is alpha and is kept.
                p[0] = uint8_t((p[0] & 0xF0) | ImgPrec8To4[AdjustGrey(m, ImgPrec4To8[p[0] & 15])]);
            });
            break;
        case kImgFmtAl8:
        case kImgFmtL8:
            ForEach(level, size, 1, [&](uint8_t *p) { p[0] = uint8_t(AdjustGrey(m, p[0])); });
            break;
        default:
            // Reached only if the format list in Build and the cases above stop agreeing.
            FATAL("ImgAdj: pixel adjuster for a block format");
        }
    }
};

// Handles the formats stored as 4x4 blocks: 8 bytes each for DXT1, 16 for the rest.
class CDxtAdjuster final : public CImgAdjuster {
public:
    explicit CDxtAdjuster(ImgFormat f) : CImgAdjuster(f) {}

    void Adjust(uint8_t *level, ImgSize size, const ImgColorMatrixFixed &m) const override {
        // Partial blocks count as whole ones: a 5x3 level has 2x1 blocks, and a 1x1 level still
        // has one.
        const size_t blocks = size_t((size.width + 3) / 4) * ((size.height + 3) / 4);
        if (format == kImgFmtDxt1) {
            for (size_t i = 0; i < blocks; ++i)
                AdjustDxt1Block(level + 8 * i, m);
        } else if (format == kImgFmtDxtL) {
            const ImgDxtModes modes = ImgDxtGetModes(kImgFmtDxtL);
            for (size_t i = 0; i < blocks; ++i) {
                uint8_t *block = level + 16 * i;
                uint32_t px[16];
                // DXTL goes through sixteen decoded pixels, blue in the low byte and alpha in the
                // top one, and is encoded again with the same modes.
                ImgDxtDecodeBlock(px, block, modes.alpha, modes.color);
                for (uint32_t &p : px) {
                    const Bgr o = Apply(m, {p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF});
                    p = (p & 0xFF000000u) | o.r << 16 | o.g << 8 | o.b;
                }
                uint32_t words[4];
                const uint32_t n = ImgDxtEncodeBlock(words, px, modes.alpha, modes.color);
                // The encoder returns its length in 32-bit words, hence the factor 4; the buffer
                // has room for one 16-byte block.
                memcpy(block, words, 4 * n);
            }
        } else {
            // The first 8 bytes of each block hold alpha and are skipped.
            for (size_t i = 0; i < blocks; ++i)
                AdjustColourHalf(level + 16 * i + 8, m);
        }
    }
};

CHashTable<CImgAdjuster> *Build() {
    auto *table = new CHashTable<CImgAdjuster>;  // never destroyed
    // Must be set before the first adjuster is made. The results of new are dropped below because
    // each constructor links its object into this table, which is what keeps it reachable.
    g_building = table;
    for (ImgFormat f : {kImgFmtArgb8888, kImgFmtXrgb8888, kImgFmtArgb4444, kImgFmtArgb1555, kImgFmtRgb888,
                        kImgFmtRgb565, kImgFmtRgb555, kImgFmtAl88, kImgFmtAl44, kImgFmtAl8, kImgFmtL8})
        new CAdjuster(f);
    for (ImgFormat f : {kImgFmtDxt1, kImgFmtDxt2, kImgFmtDxt3, kImgFmtDxt4, kImgFmtDxt5, kImgFmtDxtL})
        new CDxtAdjuster(f);
    g_building = nullptr;
    return table;
}

}  // namespace

// Runs before the derived part exists, so the insertion can rely on no more than the base's format
// and link. The format is also the hash key that ImgAdjust looks up.
CImgAdjuster::CImgAdjuster(ImgFormat f) : format(f) {
    IImg::RegistryInsert(g_building, this, &link, f, "ImgAdj: adjuster made outside the registry's build");
}

const CHashTable<CImgAdjuster> *ImgAdjusterRegistry() {
    static std::once_flag once;
    static CHashTable<CImgAdjuster> *table;
    // Threads that arrive during the first call wait until the table is complete; after that it is
    // read without a lock.
    std::call_once(once, [] { table = Build(); });
    return table;
}

// The starting point for a chain of adjustments: the functions below compose onto what the matrix
// already holds, so it must be initialised first.
void ImgColorMatrixIdentity(ImgColorMatrix *matrix) {
    static constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    memcpy(matrix->m, kIdentity, sizeof(kIdentity));
}

void ImgColorMatrixBrightnessContrastRgb(ImgColorMatrix *matrix, float blueBrightness, float greenBrightness,
                                         float redBrightness, float contrast) {
    const double c = contrast;
    // Offsets are in 0..255 channel units and chosen so that contrast pivots on 128. With
    // brightness 0 and contrast 2 the offset is -128: 128 stays 128, 64 becomes 0, and 192 reaches
    // 256, which Row clamps to 255. Brightness 0 with contrast 1 changes nothing.
    auto offset = [&](float b) { return (2.0 * double(b) + 1.0 - c) * 128.0; };
    const double x[12] = {c, 0, 0, offset(blueBrightness),  0, c, 0, offset(greenBrightness),
                          0, 0, c, offset(redBrightness)};
    Compose(matrix, x);
}

void ImgColorMatrixBrightnessContrast(ImgColorMatrix *matrix, float brightness, float contrast) {
    ImgColorMatrixBrightnessContrastRgb(matrix, brightness, brightness, brightness, contrast);
}

// Offsets already in the matrix are scaled too, so the order of calls matters: an offset of 64
// followed by a gain of 2 becomes 128.
void ImgColorMatrixScaleRgb(ImgColorMatrix *matrix, float blueGain, float greenGain, float redGain) {
    const double x[12] = {blueGain, 0, 0, 0, 0, greenGain, 0, 0, 0, 0, redGain, 0};
    Compose(matrix, x);
}

void ImgColorMatrixHueSaturation(ImgColorMatrix *matrix, float angle, float saturation, float value) {
    // P takes colour to an orthonormal frame whose third axis is grey; P' is
    // its transpose.
    static constexpr float p[9] = {0.707107f, 0.0f, -0.707107f, -0.408248f, 0.816497f, -0.408248f,
                                   0.57735f,  0.57735f, 0.57735f};
    const double toFrame[12] = {p[0], p[1], p[2], 0, p[3], p[4], p[5], 0, p[6], p[7], p[8], 0};
    const double back[12] = {p[0], p[3], p[6], 0, p[1], p[4], p[7], 0, p[2], p[5], p[8], 0};
    // The angle is in radians. It rotates the two colour axes while saturation scales them; value
    // scales the grey axis alone. With saturation 0 and value 1 each channel becomes the mean of
    // the three, so 30, 60, 90 turns into 60, 60, 60, up to rounding.
    const double cs = double(std::cos(angle)) * saturation, sn = double(std::sin(angle)) * saturation;
    const double rotate[12] = {cs, sn, 0, 0, -sn, cs, 0, 0, 0, 0, value, 0};
    // Each step applies after the previous one, so this order means into the frame, rotate, and
    // back out.
    Compose(matrix, toFrame);
    Compose(matrix, rotate);
    Compose(matrix, back);
}

ImgColorMatrixFixed ImgColorMatrixToFixed(const ImgColorMatrix &matrix) {
    ImgColorMatrixFixed f;
    for (int i = 0; i < 12; ++i) {
        // Truncation is toward zero: 1.0 becomes 65536 and 0.5 becomes 32768.
        double v = std::trunc(double(matrix.m[i]) * 65536.0);
        // Elements beyond the 16.16 range saturate (the cast would be
        // undefined).
        if (!(v >= -2147483648.0))
            v = -2147483648.0;
        if (v > 2147483647.0)
            v = 2147483647.0;
        f.m[i] = int32_t(v);
    }
    return f;
}

// Adjusts levelCount levels in place. The size is that of level 0, from which each further level's
// size is derived, and levels must hold a pointer for each of them.
void ImgAdjust(uint8_t *const *levels, ImgFormat format, ImgSize size, uint32_t levelCount,
               const ImgColorMatrix *matrix) {
    const uint32_t flags = ImgFmtGetFlags(format);
    ASSERTMSG(flags & (IMG_FMT_COLOR | IMG_FMT_INTENSITY), "ImgAdj: format without colour or intensity");
    ASSERTMSG(!(flags & IMG_FMT_PALETTED), "ImgAdj: palettized format");
    ASSERTMSG(levelCount != 0, "ImgAdj: no levels");
    ASSERTMSG(matrix != nullptr, "ImgAdj: no matrix");
    const CImgAdjuster *adjuster =
        HashFind(ImgAdjusterRegistry(), format, [&](const CImgAdjuster *a) { return a->format == format; });
    ASSERTMSG(adjuster != nullptr, "ImgAdj: no adjuster for the format");
    const ImgColorMatrixFixed fixed = ImgColorMatrixToFixed(*matrix);
    for (uint32_t i = 0; i < levelCount; ++i)
        adjuster->Adjust(levels[i], IImg::LevelSize(size, i), fixed);
}
