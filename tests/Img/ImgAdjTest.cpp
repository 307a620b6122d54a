// Colour adjustment: the fixed-point rule, the builders' composition, the
// identity on every format (DXT blocks in the order the encoder writes
// them), greys through the luma rule, and the DXT endpoint rules.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

ImgColorMatrix Identity() {
    ImgColorMatrix m;
    ImgColorMatrixIdentity(&m);
    return m;
}

void Adjust(Bytes *level, ImgFormat format, ImgSize size, const ImgColorMatrix &m) {
    uint8_t *levels[1] = {level->data()};
    ImgAdjust(levels, format, size, 1, &m);
}

// A level in the format: random pixels, or blocks the encoder made from
// random pixels (with transparent ones, so DXT1 has three-colour blocks).
Bytes RandomLevel(ImgFormat format, ImgSize size, uint32_t seed) {
    std::mt19937 rng(seed);
    if (!(ImgFmtGetFlags(format) & IMG_FMT_BLOCKS)) {
        Bytes b(ImgCalcLevelSize(format, size, 0));
        for (auto &x : b)
            x = uint8_t(rng());
        return b;
    }
    Bytes argb(size_t(size.width) * size.height * 4);
    for (size_t i = 0; i < argb.size(); i += 4) {
        const uint32_t v = rng();
        memcpy(&argb[i], &v, 4);
        argb[i + 3] = (i / 4) % 5 == 0 ? 0 : 255;
    }
    Bytes level(ImgCalcLevelSize(format, size, 0));
    uint8_t *dst[1] = {level.data()};
    const uint8_t *src[1] = {argb.data()};
    ImgBltConvert(dst, nullptr, format, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 1, 0, nullptr);
    return level;
}

uint16_t Get16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
uint32_t Get32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Swaps red and blue.
ImgColorMatrix SwapRedBlue() {
    ImgColorMatrix m = {{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}};
    return m;
}

}  // namespace

TEST(ImgAdj, FixedPointTruncatesTowardZeroAndClampsTheSum) {
    ImgColorMatrix m = Identity();
    m.m[3] = -0.1f;
    m.m[7] = 0.1f;
    m.m[11] = -1.5f;
    const ImgColorMatrixFixed f = ImgColorMatrixToFixed(m);
    EXPECT_EQ(f.m[0], 65536);
    EXPECT_EQ(f.m[3], -6553);
    EXPECT_EQ(f.m[7], 6553);
    EXPECT_EQ(f.m[11], -98304);

    // 255 x 254.9/255 gives 254.9 -> 254; twice 255 -> 255; below 0 -> 0.
    Bytes px = {255, 255, 255, 77};
    ImgColorMatrix g = Identity();
    ImgColorMatrixScaleRgb(&g, 254.9f / 255.0f, 2.0f, 1.0f);
    g.m[11] = -300.0f;
    Adjust(&px, kImgFmtArgb8888, {1, 1}, g);
    EXPECT_EQ(px, (Bytes{254, 255, 0, 77}));
}

TEST(ImgAdj, BuildersComposeAfterWhatTheMatrixAlreadyDoes) {
    // Scale by (2, 3, 4), then x' = 128 + 0.5 (x - 128) + 64: the gains
    // halve and every offset is 128.
    ImgColorMatrix m = Identity();
    ImgColorMatrixScaleRgb(&m, 2, 3, 4);
    ImgColorMatrixBrightnessContrast(&m, 0.25f, 0.5f);
    const float want[12] = {1, 0, 0, 128, 0, 1.5f, 0, 128, 0, 0, 2, 128};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(m.m[i], want[i]) << i;
    // The other order scales the offsets too.
    ImgColorMatrix n = Identity();
    ImgColorMatrixBrightnessContrastRgb(&n, 0.25f, 0.0f, -0.25f, 0.5f);
    ImgColorMatrixScaleRgb(&n, 2, 3, 4);
    EXPECT_FLOAT_EQ(n.m[3], 256);
    EXPECT_FLOAT_EQ(n.m[7], 192);
    EXPECT_FLOAT_EQ(n.m[11], 0);

    // Hue and saturation: angle 0 with s = v = 1 is the identity; s = 0
    // makes every row the grey average; a third of a turn moves each
    // primary onto another.
    ImgColorMatrix h = Identity();
    ImgColorMatrixHueSaturation(&h, 0, 1, 1);
    const ImgColorMatrix id = Identity();
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(h.m[i], id.m[i], 1e-5) << i;
    ImgColorMatrix grey = Identity();
    ImgColorMatrixHueSaturation(&grey, 1.0f, 0, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(grey.m[4 * r + c], 1.0 / 3, 1e-5);
    ImgColorMatrix turn = Identity();
    ImgColorMatrixHueSaturation(&turn, float(2 * M_PI / 3), 1, 1);
    for (int c = 0; c < 3; ++c) {
        int big = 0;
        for (int r = 0; r < 3; ++r) {
            const float v = turn.m[4 * r + c];
            EXPECT_TRUE(std::fabs(v) < 1e-4 || std::fabs(v - 1) < 1e-4) << r << c << " " << v;
            big += std::fabs(v - 1) < 1e-4;
        }
        EXPECT_EQ(big, 1);
        EXPECT_LT(std::fabs(turn.m[4 * c + c]), 1e-4);  // no primary stays
    }
}

TEST(ImgAdj, IdentityLeavesEveryFormatBitForBit) {
    const ImgColorMatrix id = Identity();
    const ImgSize size{12, 8};
    for (ImgFormat f : {kImgFmtArgb8888, kImgFmtXrgb8888, kImgFmtArgb4444, kImgFmtArgb1555, kImgFmtRgb888,
                        kImgFmtRgb565, kImgFmtAl88, kImgFmtAl44, kImgFmtAl8, kImgFmtL8, kImgFmtDxt1, kImgFmtDxt2,
                        kImgFmtDxt3, kImgFmtDxt4, kImgFmtDxt5}) {
        const Bytes before = RandomLevel(f, size, f + 1);
        Bytes level = before;
        Adjust(&level, f, size, id);
        EXPECT_EQ(level, before) << "format " << f;
    }
    // RGB 555 writes bit 15 as 0.
    Bytes rgb555 = {0xFF, 0xFF, 0x34, 0x12};
    Adjust(&rgb555, kImgFmtRgb555, {2, 1}, id);
    EXPECT_EQ(rgb555, (Bytes{0xFF, 0x7F, 0x34, 0x12}));
    // Every grey goes through the luma rule unchanged.
    Bytes greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = uint8_t(i);
    const Bytes all = greys;
    Adjust(&greys, kImgFmtL8, {16, 16}, id);
    EXPECT_EQ(greys, all);
}

TEST(ImgAdj, BrightnessAndContrastExtremes) {
    const ImgSize size{8, 4};
    const Bytes before = RandomLevel(kImgFmtArgb8888, size, 7);
    struct Case {
        float brightness, contrast;
        uint8_t value;
    };
    for (const Case c : {Case{0, 0, 128}, Case{1, 1, 255}}) {
        Bytes level = before;
        ImgColorMatrix m = Identity();
        ImgColorMatrixBrightnessContrast(&m, c.brightness, c.contrast);
        Adjust(&level, kImgFmtArgb8888, size, m);
        for (size_t i = 0; i < level.size(); ++i)
            EXPECT_EQ(level[i], i % 4 == 3 ? before[i] : c.value) << i;
    }
    // AL 8: the one byte is luminance and alpha, so alpha follows.
    Bytes al8 = {0, 100, 200};
    ImgColorMatrix m = Identity();
    ImgColorMatrixBrightnessContrast(&m, 1, 1);
    Adjust(&al8, kImgFmtAl8, {3, 1}, m);
    EXPECT_EQ(al8, (Bytes{255, 255, 255}));
    // AL 88 and AL 44 keep their alpha.
    Bytes al88 = {10, 0x5A}, al44 = {0xA3};
    Adjust(&al88, kImgFmtAl88, {1, 1}, m);
    Adjust(&al44, kImgFmtAl44, {1, 1}, m);
    EXPECT_EQ(al88, (Bytes{255, 0x5A}));
    EXPECT_EQ(al44, (Bytes{0xAF}));
}

TEST(ImgAdj, Dxt1BlocksKeepTheirMode) {
    // A four-colour block whose endpoints both become white: indices 0, so
    // no texel turns transparent.
    Bytes four = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // red > blue
    ImgColorMatrix white = Identity();
    ImgColorMatrixBrightnessContrast(&white, 1, 1);
    Adjust(&four, kImgFmtDxt1, {4, 4}, white);
    EXPECT_EQ(four, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    // A three-colour block (blue < red) whose colours swap: the endpoints
    // swap back into three-colour order, indices 0 and 1 exchange, 2 and 3
    // (transparent) stay.
    Bytes three = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};  // indices 0, 1, 2, 3 per row
    Adjust(&three, kImgFmtDxt1, {4, 4}, SwapRedBlue());
    EXPECT_EQ(Get16(&three[0]), 0x001F);
    EXPECT_EQ(Get16(&three[2]), 0xF800);
    EXPECT_EQ(Get32(&three[4]), 0xE1E1E1E1u);  // 1, 0, 2, 3 per row

    // A four-colour block whose order flips: swapped back, indices XOR 1.
    Bytes swapped = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    Adjust(&swapped, kImgFmtDxt1, {4, 4}, SwapRedBlue());
    EXPECT_EQ(Get16(&swapped[0]), 0xF800);
    EXPECT_EQ(Get16(&swapped[2]), 0x001F);
    EXPECT_EQ(Get32(&swapped[4]), 0xE4E4E4E4u ^ 0x55555555u);
}

TEST(ImgAdj, Dxt3BlocksChangeTheirColourHalfOnly) {
    Bytes block(16);
    for (int i = 0; i < 8; ++i)
        block[i] = uint8_t(0x11 * i);
    const uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0x1B, 0x2C, 0x3D, 0x4E};
    memcpy(&block[8], colour, 8);
    Bytes adjusted = block;
    Adjust(&adjusted, kImgFmtDxt3, {4, 4}, SwapRedBlue());
    EXPECT_EQ(memcmp(adjusted.data(), block.data(), 8), 0);
    EXPECT_EQ(Get16(&adjusted[8]), 0xF800);
    EXPECT_EQ(Get16(&adjusted[10]), 0x001F);
    EXPECT_EQ(Get32(&adjusted[12]), Get32(&block[12]) ^ 0x55555555u);

    // DXTL decodes and encodes: a white matrix gives white blocks.
    Bytes dxtl = RandomLevel(kImgFmtDxtL, {4, 4}, 3);
    ImgColorMatrix white = Identity();
    ImgColorMatrixBrightnessContrast(&white, 1, 1);
    Adjust(&dxtl, kImgFmtDxtL, {4, 4}, white);
    Bytes argb(64);
    uint8_t *dst[1] = {argb.data()};
    const uint8_t *src[1] = {dxtl.data()};
    ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, src, nullptr, kImgFmtDxtL, nullptr, {4, 4}, 1, 0, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_GE(argb[4 * i + 2], 250) << i;
}

TEST(ImgAdj, EveryLevelAtItsOwnSize) {
    // 5 x 3 with 3 levels: 5 x 3, 2 x 1 and 1 x 1, each with a guard after
    // it that must stay.
    const ImgSize sizes[3] = {{5, 3}, {2, 1}, {1, 1}};
    std::vector<Bytes> levels;
    for (const ImgSize s : sizes)
        levels.emplace_back(size_t(s.width) * s.height * 3 + 3, 10);
    uint8_t *table[3] = {levels[0].data(), levels[1].data(), levels[2].data()};
    ImgColorMatrix m = Identity();
    ImgColorMatrixScaleRgb(&m, 2, 2, 2);
    ImgAdjust(table, kImgFmtRgb888, {5, 3}, 3, &m);
    for (int i = 0; i < 3; ++i) {
        const size_t n = levels[i].size() - 3;
        for (size_t b = 0; b < levels[i].size(); ++b)
            EXPECT_EQ(levels[i][b], b < n ? 20 : 10) << i << " " << b;
    }
}

TEST(ImgAdj, RefusesFormatsWithoutAnAdjuster) {
    Bytes level(64);
    uint8_t *table[1] = {level.data()};
    const ImgColorMatrix m = Identity();
    for (ImgFormat f : {kImgFmtA8, kImgFmtVu88, kImgFmtDxtA, kImgFmtDxtN, kImgFmtP8, kImgFmtR32F})
        EXPECT_ASSERTS(ImgAdjust(table, f, {4, 4}, 1, &m)) << f;
    EXPECT_ASSERTS(ImgAdjust(table, kImgFmtArgb8888, {4, 4}, 0, &m));
    EXPECT_ASSERTS(ImgAdjust(table, kImgFmtArgb8888, {4, 4}, 1, nullptr));
    uint32_t registered = 0;
    for (ImgFormat f = 0; f < kImgFmtCount; ++f)
        registered += HashFind(ImgAdjusterRegistry(), f, [&](const CImgAdjuster *a) { return a->format == f; }) != nullptr;
    EXPECT_EQ(registered, 17u);
    EXPECT_EQ(HashBucketCount(ImgAdjusterRegistry()), 8u);
}
