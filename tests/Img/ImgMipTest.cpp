// Mip generation: the choice of operation down a chain, the three averaging
// rules on every uncompressed layout, and the DXT block filters.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

const CImgMipFilter *Filter(ImgFormat format) {
    return HashFind(ImgMipFilterRegistry(), format, [&](const CImgMipFilter *f) { return f->format == format; });
}

enum Op { Both, Width, Height };

// Applies one operation to n samples of `bytes` each (a 2x2, 2x1 or 1x2
// source) and returns the one destination pixel.
uint32_t Halve(ImgFormat format, Op op, std::vector<uint32_t> samples) {
    const uint32_t bytes = ImgFmtGetBitsPerPixel(format) / 8;
    std::vector<uint8_t> src(samples.size() * bytes);
    for (size_t i = 0; i < samples.size(); ++i)
        for (uint32_t b = 0; b < bytes; ++b)
            src[i * bytes + b] = uint8_t(samples[i] >> (8 * b));
    std::vector<uint8_t> dst(bytes + 1, 0xEE);
    const CImgMipFilter *f = Filter(format);
    if (op == Both)
        f->HalveBoth(dst.data(), 0, {1, 1}, src.data(), 0);
    else if (op == Width)
        f->HalveWidth(dst.data(), 0, {1, 1}, src.data(), 0);
    else
        f->HalveHeight(dst.data(), 0, {1, 1}, src.data(), 0);
    EXPECT_EQ(dst.back(), 0xEE);
    uint32_t v = 0;
    for (uint32_t b = 0; b < bytes; ++b)
        v |= uint32_t(dst[b]) << (8 * b);
    return v;
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace

TEST(ImgMip, RegistryHoldsNineteenFiltersInEightBuckets) {
    uint32_t count = 0;
    const CHashTable<CImgMipFilter> *r = ImgMipFilterRegistry();
    for (const CImgMipFilter *f = ListFirst(&r->all); f; f = ListNext(&r->all, f))
        ++count;
    EXPECT_EQ(count, 19u);
    EXPECT_EQ(HashBucketCount(r), 8u);
    for (ImgFormat f : {kImgFmtR32F, kImgFmtP8, kImgFmtVu88, kImgFmtDxtN})
        EXPECT_EQ(Filter(f), nullptr) << f;
}

TEST(ImgMip, BoxFilterRules) {
    const struct {
        ImgFormat format;
        Op op;
        std::vector<uint32_t> samples;
        uint32_t want;
    } cases[] = {
        // Plain halves of equal alphas.
        {kImgFmtArgb8888, Both, {Argb(255, 16, 32, 48), Argb(255, 17, 33, 49), Argb(255, 18, 34, 50),
                                 Argb(255, 19, 35, 51)}, Argb(255, 18, 34, 50)},
        // Weighted: a transparent red lends no colour.
        {kImgFmtArgb8888, Both, {Argb(0, 255, 0, 0), Argb(255, 0, 0, 255), Argb(255, 0, 0, 255),
                                 Argb(255, 0, 0, 255)}, Argb(191, 0, 0, 255)},
        {kImgFmtArgb8888, Width, {Argb(128, 255, 0, 0), Argb(64, 0, 0, 0)}, Argb(96, 170, 0, 0)},
        {kImgFmtArgb8888, Height, {Argb(128, 255, 0, 0), Argb(64, 0, 0, 0)}, Argb(96, 170, 0, 0)},
        {kImgFmtXrgb8888, Width, {Argb(128, 255, 0, 0), Argb(64, 0, 0, 0)}, Argb(96, 170, 0, 0)},
        {kImgFmtArgb4444, Both, {0xF000, 0xF00F, 0xF0F0, 0xFF00}, 0xF444},
        {kImgFmtArgb4444, Width, {0xFF00, 0x100F}, 0x8E00},
        // One-bit alpha.
        {kImgFmtArgb1555, Both, {0x801F, 0x7C00, 0x7C00, 0x7C00}, 0x001F},
        {kImgFmtArgb1555, Both, {0x801F, 0xFC00, 0x7C00, 0x7C00}, 0xBC0F},
        {kImgFmtArgb1555, Width, {0x7FFF, 0x8000}, 0x8000},
        {kImgFmtArgb1555, Height, {0x8000, 0x7FFF}, 0x8000},
        {kImgFmtArgb1555, Both, {0x0000, 0x0003, 0x0003, 0x0003}, 0x0002},
        // Plain formats.
        {kImgFmtRgb565, Both, {0xFFFF, 0, 0, 0}, 0x4208},
        {kImgFmtRgb555, Both, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0x7FFF},
        {kImgFmtRgb888, Both, {0x010203, 0x020304, 0x030405, 0x040506}, 0x030405},
        {kImgFmtAl88, Width, {0xFF10, 0x0120}, 0x8010},
        {kImgFmtAl44, Both, {0xF0, 0x0F, 0x0F, 0x0F}, 0x30},
        {kImgFmtL8, Both, {1, 2, 2, 2}, 2},
        {kImgFmtA8, Width, {1, 2}, 2},
        {kImgFmtAl8, Height, {255, 0}, 128},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Halve(c.format, c.op, c.samples), c.want) << "format " << c.format << " op " << c.op;
}

TEST(ImgMip, GenerateChoosesTheOperationDownTheChain) {
    // 1x8 L 8: only HalveHeight can give these.
    std::vector<uint8_t> l0 = {0, 2, 4, 6, 8, 10, 12, 14}, l1(4), l2(2), l3(1);
    uint8_t *levels[4] = {l0.data(), l1.data(), l2.data(), l3.data()};
    ImgMipGenerate(levels, kImgFmtL8, {1, 8}, nullptr, 1, 4);
    EXPECT_EQ(l1, (std::vector<uint8_t>{1, 5, 9, 13}));
    EXPECT_EQ(l2, (std::vector<uint8_t>{3, 11}));
    EXPECT_EQ(l3[0], 7);

    // 256x64 ARGB 8888, opaque: every level is the box mean of the one above,
    // (sum + 2) / 4 while both sides shrink, then (sum + 1) / 2.
    const uint32_t w0 = 256, h0 = 64;
    std::vector<std::vector<uint32_t>> chain(9);
    chain[0].resize(w0 * h0);
    for (uint32_t i = 0; i < w0 * h0; ++i)
        chain[0][i] = 0xFF000000u | ((i * 2654435761u) >> 8 & 0xFFFFFF);
    std::vector<uint8_t *> table;
    for (uint32_t i = 0; i < 9; ++i) {
        if (i)
            chain[i].assign(std::max(1u, w0 >> i) * std::max(1u, h0 >> i), 0);
        table.push_back(reinterpret_cast<uint8_t *>(chain[i].data()));
    }
    ImgMipGenerate(table.data(), kImgFmtArgb8888, {w0, h0}, nullptr, 1, 9);
    for (uint32_t i = 1; i < 9; ++i) {
        const uint32_t sw = std::max(1u, w0 >> (i - 1)), w = std::max(1u, w0 >> i), h = std::max(1u, h0 >> i);
        const bool both = (h0 >> (i - 1)) > 1;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t want = 0xFF000000u;
                for (uint32_t c = 0; c < 24; c += 8) {
                    uint32_t sum = 0;
                    for (uint32_t dy = 0; dy < (both ? 2u : 1u); ++dy)
                        for (uint32_t dx = 0; dx < 2; ++dx)
                            sum += chain[i - 1][(2 * y + dy) * sw + 2 * x + dx] >> c & 0xFF;
                    want |= (both ? (sum + 2) / 4 : (sum + 1) / 2) << c;
                }
                ASSERT_EQ(chain[i][y * w + x], want) << "level " << i;
            }
        }
    }
}

TEST(ImgMip, GenerateRangesPitchesAndRefusals) {
    // first = 3 with pitches: level 2 read with pitches[2], level 3 written
    // with pitches[3]; the gap between rows stays.
    std::vector<uint8_t> l2(4 * 8, 0xAA), l3(2 * 8, 0xEE);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            l2[y * 8 + x] = uint8_t(10 * y + x);
    uint8_t *levels[4] = {nullptr, l2.data(), l2.data(), l3.data()};
    const uint32_t pitches[4] = {0, 0, 8, 8};
    ImgMipGenerate(levels, kImgFmtL8, {16, 16}, pitches, 3, 4);
    EXPECT_EQ(l3, (std::vector<uint8_t>{6, 8, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 26, 28, 0xEE, 0xEE, 0xEE, 0xEE,
                                        0xEE, 0xEE}));
    // first = end: nothing.
    std::vector<uint8_t> untouched(4, 0xEE);
    uint8_t *one[2] = {l2.data(), untouched.data()};
    ImgMipGenerate(one, kImgFmtL8, {2, 2}, nullptr, 1, 1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, 0xEE));

    // 6x6: level 1 (3x3) is made; level 2 would halve odd sides.
    std::vector<uint8_t> a(36, 9), b(9, 0), c(1, 0);
    uint8_t *six[3] = {a.data(), b.data(), c.data()};
    ImgMipGenerate(six, kImgFmtA8, {6, 6}, nullptr, 1, 2);
    EXPECT_EQ(b, std::vector<uint8_t>(9, 9));
    EXPECT_ASSERTS(ImgMipGenerate(six, kImgFmtA8, {6, 6}, nullptr, 1, 3));
    // A 1x1 source, level 0, a reversed range and formats without a filter.
    std::vector<uint8_t *> deep(10, a.data());
    EXPECT_ASSERTS(ImgMipGenerate(deep.data(), kImgFmtL8, {256, 256}, nullptr, 9, 10));
    EXPECT_ASSERTS(ImgMipGenerate(deep.data(), kImgFmtL8, {256, 256}, nullptr, 0, 1));
    EXPECT_ASSERTS(ImgMipGenerate(deep.data(), kImgFmtL8, {256, 256}, nullptr, 3, 2));
    for (ImgFormat f : {kImgFmtP8, kImgFmtR32F, kImgFmtVu88, kImgFmtDxtN})
        EXPECT_ASSERTS(ImgMipGenerate(deep.data(), f, {256, 256}, nullptr, 1, 2)) << f;
}

TEST(ImgMip, PlainFiltersEqualPillowsReduce) {
    // data/mip_ref.zlib (make_mip_ref.py): Pillow's reduce(2) and
    // reduce((2, 1)) of RGB and L images, which round (sum + 2) >> 2 and
    // (sum + 1) >> 1 like the plain rule.
    const std::string packed = ReadWholeFile(std::string(VdSourceDir()) + "/tests/Img/data/mip_ref.zlib");
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> ref(1 << 20);
    uLongf refSize = uLongf(ref.size());
    ASSERT_EQ(uncompress(ref.data(), &refSize, reinterpret_cast<const Bytef *>(packed.data()), uLong(packed.size())),
              Z_OK);
    uint32_t records = 0;
    for (size_t pos = 0; pos < refSize; ++records) {
        const uint32_t channels = ref[pos], op = ref[pos + 1];
        const uint32_t w = ref[pos + 2] | ref[pos + 3] << 8, h = ref[pos + 4] | ref[pos + 5] << 8;
        pos += 6;
        const ImgSize dst{w / 2, op == 0 ? h / 2 : h};
        const size_t srcBytes = size_t(w) * h * channels, dstBytes = size_t(dst.width) * dst.height * channels;
        ASSERT_LE(pos + srcBytes + dstBytes, refSize);
        std::vector<uint8_t> ours(dstBytes);
        const CImgMipFilter *f = Filter(channels == 3 ? kImgFmtRgb888 : kImgFmtL8);
        if (op == 0)
            f->HalveBoth(ours.data(), 0, dst, &ref[pos], 0);
        else
            f->HalveWidth(ours.data(), 0, dst, &ref[pos], 0);
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), ref.begin() + pos + srcBytes))
            << w << "x" << h << " channels " << channels << " op " << op;
        pos += srcBytes + dstBytes;
    }
    EXPECT_EQ(records, 16u);
}

namespace {

std::vector<uint32_t> Decode(ImgFormat format, const uint8_t *block) {
    std::vector<uint32_t> px(16);
    const ImgDxtModes m = ImgDxtGetModes(format);
    ImgDxtDecodeBlock(px.data(), block, m.alpha, m.color == kImgDxtColorLuminance ? 0 : m.color);
    return px;
}

std::vector<uint8_t> SolidBlock(ImgFormat format, uint32_t argb) {
    std::vector<uint32_t> px(16, argb);
    uint32_t words[4];
    const ImgDxtModes m = ImgDxtGetModes(format);
    const uint32_t n = ImgDxtEncodeBlock(words, px.data(), m.alpha, m.color);
    std::vector<uint8_t> out(n * 4);
    std::memcpy(out.data(), words, out.size());
    return out;
}

}  // namespace

TEST(ImgMipDxt, PartsComeFromTheirSourceBlocks) {
    // DXT1 into 2x2: the only source block; all four quadrants alike.
    std::vector<uint8_t> src = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0x1B, 0x1B};  // exactly one block
    std::vector<uint8_t> dst(8);
    Filter(kImgFmtDxt1)->HalveBoth(dst.data(), 0, {2, 2}, src.data(), 0);
    auto px = Decode(kImgFmtDxt1, dst.data());
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(px[4 * y + x], px[4 * y + x + 2]);
            EXPECT_EQ(px[4 * y + x], px[4 * (y + 2) + x]);
        }
    }
    // DXT5 4x8 into 2x4: upper block red, lower block blue.
    auto red = SolidBlock(kImgFmtDxt5, 0xFFFF0000), blue = SolidBlock(kImgFmtDxt5, 0xFF0000FF);
    src = red;
    src.insert(src.end(), blue.begin(), blue.end());
    dst.assign(16, 0);
    Filter(kImgFmtDxt5)->HalveBoth(dst.data(), 0, {2, 4}, src.data(), 0);
    px = Decode(kImgFmtDxt5, dst.data());
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[5], 0xFFFF0000u);
    EXPECT_EQ(px[8], 0xFF0000FFu);
    EXPECT_EQ(px[15], 0xFF0000FFu);
    // DXT5 1x8 into 1x4 by height: rows 0, 1 from the upper block.
    Filter(kImgFmtDxt5)->HalveHeight(dst.data(), 0, {1, 4}, src.data(), 0);
    px = Decode(kImgFmtDxt5, dst.data());
    EXPECT_EQ(px[4], 0xFFFF0000u);
    EXPECT_EQ(px[8], 0xFF0000FFu);
    // DXTA stays an 8-byte alpha block: four source blocks into one.
    std::vector<uint8_t> a(32, 0);
    for (uint32_t b = 0; b < 4; ++b)
        a[8 * b] = a[8 * b + 1] = uint8_t(40 * b);
    std::vector<uint8_t> ad(8);
    Filter(kImgFmtDxtA)->HalveBoth(ad.data(), 0, {4, 4}, a.data(), 0);
    std::vector<uint32_t> out(16, 0);
    ImgDxtDecodeAlphaInterp(out.data(), ad.data());
    EXPECT_EQ(out[0] >> 24, 0u);
    EXPECT_EQ(out[15] >> 24, 120u);
}

TEST(ImgMipDxt, PixelRulesOfTheKinds) {
    // DXT3: a transparent red sample among three opaque blue ones gives
    // alpha 765 / 4 = 191 and blue only. A 2x2 level repeats that quadrant.
    std::vector<uint8_t> src(16);
    const uint32_t block[4] = {0xFFFFFFF0, 0xFFFFFFFF, 0xF800 | 0x001Fu << 16, 0x55555554};
    std::memcpy(src.data(), block, 16);
    std::vector<uint8_t> dst(16);
    Filter(kImgFmtDxt3)->HalveBoth(dst.data(), 0, {2, 2}, src.data(), 0);
    std::vector<uint32_t> want(16, 0xFF0000FF);
    for (uint32_t i : {0u, 2u, 8u, 10u})
        want[i] = 0xBF0000FF;
    uint32_t words[4];
    ImgDxtEncodeBlock(words, want.data(), 2, 0);
    EXPECT_EQ(std::memcmp(dst.data(), words, 16), 0);

    // DXT1 one-bit: one opaque sample of four is transparent, two are opaque.
    const uint32_t d1[2] = {0x001F | 0xF800u << 16, 0xFFFFFF00u | 0x00};  // pixels 0-3 index 0, rest 3
    std::vector<uint8_t> s1(8);
    std::memcpy(s1.data(), d1, 8);
    std::vector<uint8_t> o1(8);
    Filter(kImgFmtDxt1)->HalveBoth(o1.data(), 0, {2, 2}, s1.data(), 0);
    auto px = Decode(kImgFmtDxt1, o1.data());
    EXPECT_EQ(px[0] >> 24, 255u);   // samples (0,0),(1,0) opaque, (0,1),(1,1) not
    EXPECT_EQ(px[0] & 0xFF, 255u);  // their colour, blue
    // DXTL: alphas 0, 0, 0, 255 under one pixel give 64 and a plain colour.
    std::vector<uint8_t> l(16, 0);
    l[0] = 0;
    l[1] = 255;
    uint64_t codes = 0;
    for (uint32_t i : {5u, 7u, 13u, 15u})
        codes |= uint64_t(1) << (3 * i);
    for (uint32_t i = 0; i < 6; ++i)
        l[2 + i] = uint8_t(codes >> (8 * i));
    const uint32_t lc[2] = {0xF800 | 0x001Fu << 16, 0x44004400};  // blue at the alpha-255 pixels
    std::memcpy(&l[8], lc, 8);
    std::vector<uint8_t> lo(16);
    Filter(kImgFmtDxtL)->HalveBoth(lo.data(), 0, {2, 2}, l.data(), 0);
    std::vector<uint32_t> la(16, 0);
    ImgDxtDecodeAlphaInterp(la.data(), lo.data());
    EXPECT_EQ(la[0] >> 24, 64u);
    ImgDxtDecodeBlock(la.data(), lo.data(), 3, 0);
    EXPECT_NEAR(double(la[0] >> 16 & 0xFF), 191.0, 8.0);  // red averaged plainly, not weighted
}
