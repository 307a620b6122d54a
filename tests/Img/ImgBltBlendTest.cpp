// Blends and direct pairs of the uncompressed formats: the blend rule's edge
// values, every blending body against the rule applied between the plain
// widening and narrowing converters, and the direct pairs against the path
// through ARGB 8888.
#include <cstring>
#include <random>
#include <vector>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The blend rule written out on its own: weights of 16 levels, rows w and
// 15 - w of the scale adding up to the value.
uint32_t Scaled(uint32_t w, uint32_t j) {
    return w <= 7 ? (w * j + 8) / 15 : j - ((15 - w) * j + 8) / 15;
}

uint32_t RefOver(uint32_t s, uint32_t d) {
    const uint32_t q = (15 * (s >> 24) + 128) / 255;
    uint32_t out = std::max(s >> 24, d >> 24) << 24;
    for (uint32_t shift = 0; shift < 24; shift += 8)
        out |= (Scaled(q, (s >> shift) & 0xFF) + Scaled(15 - q, (d >> shift) & 0xFF)) << shift;
    return out;
}

uint32_t Bytes(ImgFormat f) {
    return ImgFmtGetBitsPerPixel(f) / 8;
}

// One level of `width` x 1 pixels converted; returns the destination bytes.
std::vector<uint8_t> Blit(ImgFormat d, ImgFormat s, uint32_t flags, std::vector<uint8_t> dst,
                          const std::vector<uint8_t> &src, uint32_t width, const uint32_t *dstPal = nullptr,
                          const uint32_t *srcPal = nullptr, uint32_t *path = nullptr) {
    dst.push_back(0xEE);
    uint8_t *dl[1] = {dst.data()};
    const uint8_t *sl[1] = {src.data()};
    ImgBltConvert(dl, dstPal, d, nullptr, sl, srcPal, s, nullptr, {width, 1}, 1, flags, path);
    EXPECT_EQ(dst.back(), 0xEE) << "wrote past the row";
    dst.pop_back();
    return dst;
}

std::vector<uint8_t> Random(size_t n, std::mt19937 &rng) {
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v)
        b = uint8_t(rng());
    return v;
}

std::vector<uint8_t> FromWords(const std::vector<uint32_t> &w) {
    std::vector<uint8_t> out(w.size() * 4);
    std::memcpy(out.data(), w.data(), out.size());
    return out;
}

std::vector<uint32_t> ToWords(const std::vector<uint8_t> &b) {
    std::vector<uint32_t> out(b.size() / 4);
    std::memcpy(out.data(), b.data(), out.size() * 4);
    return out;
}

// A random opaque-and-translucent palette.
void RandomPalette(uint32_t pal[256], std::mt19937 &rng) {
    for (uint32_t i = 0; i < 256; ++i)
        pal[i] = rng();
}

}  // namespace

TEST(ImgBlend, ArgbBlendEdgeValues) {
    const struct {
        uint32_t s, d, expected;
    } rows[] = {
        {0x80FF0000, 0xFF0000FF, 0xFF880077},  // q = 8: red 8/15, blue 7/15
        {0x08FFFFFF, 0x40123456, 0x40123456},  // q = 0: colour kept exactly
        {0x08FFFFFF, 0x00123456, 0x08123456},  // ... but the alpha still rises
        {0xFFABCDEF, 0x00000000, 0xFFABCDEF},  // q = 15: the source exactly
        {0xF7010203, 0xFFFFFFFF, 0xFF010203},  // 247 is already level 15
        {0x09FF0000, 0xFF000000, 0xFF110000},  // 9 is level 1: 255 / 15
    };
    for (const auto &r : rows) {
        // Wide enough that the 4-pixel kernel and the scalar tail both run.
        std::vector<uint32_t> d(7, r.d), s(7, r.s);
        const auto out = ToWords(Blit(kImgFmtArgb8888, kImgFmtArgb8888, IMG_BLT_BLEND, FromWords(d), FromWords(s), 7));
        for (uint32_t x = 0; x < 7; ++x)
            EXPECT_EQ(out[x], r.expected) << std::hex << r.s << " over " << r.d << " pixel " << x;
        EXPECT_EQ(RefOver(r.s, r.d), r.expected);
    }
}

TEST(ImgBlend, ArgbBlendEqualsTheRuleForEveryAlphaAndChannel) {
    // Every source alpha with every channel value, over destinations of
    // every kind, in rows of a width that is not a multiple of 4.
    const uint32_t width = 257;
    std::mt19937 rng(5);
    for (uint32_t a = 0; a < 256; ++a) {
        std::vector<uint32_t> s(width), d(width);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = x & 0xFF;
            s[x] = a << 24 | v << 16 | (255 - v) << 8 | (v * 7 & 0xFF);
            d[x] = rng();
        }
        for (ImgFormat f : {kImgFmtArgb8888, kImgFmtXrgb8888}) {
            const auto out = ToWords(Blit(f, f, IMG_BLT_BLEND, FromWords(d), FromWords(s), width));
            for (uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(out[x], RefOver(s[x], d[x])) << std::hex << s[x] << " over " << d[x];
        }
        // Groups of four that mix the levels the fast paths single out.
        const uint32_t edges[] = {0, 8, 9, 246, 247, 255, a};
        for (uint32_t x = 0; x < width; ++x)
            s[x] = edges[rng() % 7] << 24 | (s[x] & 0xFFFFFF);
        const auto mixed = ToWords(Blit(kImgFmtArgb8888, kImgFmtArgb8888, IMG_BLT_BLEND, FromWords(d), FromWords(s), width));
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(mixed[x], RefOver(s[x], d[x])) << std::hex << s[x] << " over " << d[x];
        // XRGB 8888 blended from ARGB 8888 is the same body.
        const auto out = ToWords(Blit(kImgFmtXrgb8888, kImgFmtArgb8888, IMG_BLT_BLEND, FromWords(d), FromWords(s), width));
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(out[x], RefOver(s[x], d[x]));
    }
}

TEST(ImgBlend, EveryBlendIsTheRuleBetweenWideningAndNarrowing) {
    // For each format: the blend of random pixels equals widening both
    // sides to ARGB 8888 with the plain converter, the rule, and narrowing
    // back with the plain converter.
    const uint32_t width = 300;
    std::mt19937 rng(11);
    uint32_t pal[256];
    RandomPalette(pal, rng);
    struct Case {
        ImgFormat f;
        bool sameFormat;  // blend (f, f, 1) rather than (f, ARGB 8888, 1)
    };
    const Case cases[] = {
        {kImgFmtArgb4444, true}, {kImgFmtArgb1555, true}, {kImgFmtAl88, true}, {kImgFmtAl44, true},
        {kImgFmtAl8, true},      {kImgFmtA8, true},       {kImgFmtArgb4444, false}, {kImgFmtArgb1555, false},
        {kImgFmtRgb888, false},  {kImgFmtRgb565, false},  {kImgFmtRgb555, false},   {kImgFmtAl88, false},
        {kImgFmtAl44, false},    {kImgFmtAl8, false},     {kImgFmtL8, false},       {kImgFmtA8, false},
        {kImgFmtP8, false},
    };
    for (const Case &c : cases) {
        const uint32_t *p = c.f == kImgFmtP8 ? pal : nullptr;
        const ImgFormat s = c.sameFormat ? c.f : kImgFmtArgb8888;
        std::vector<uint8_t> dst = Random(size_t(width) * Bytes(c.f), rng);
        std::vector<uint8_t> src = Random(size_t(width) * Bytes(s), rng);
        if (c.f == kImgFmtRgb555) {
            for (size_t k = 1; k < dst.size(); k += 2)
                dst[k] &= 0x7F;  // the unused bit is clear in real pixels
        }
        // Every fifth source pixel fully transparent, every seventh opaque.
        if (!c.sameFormat) {
            for (uint32_t x = 0; x < width; x += 5)
                src[4 * x + 3] = 0;
            for (uint32_t x = 0; x < width; x += 7)
                src[4 * x + 3] = 255;
        }
        const auto sw = ToWords(c.sameFormat ? Blit(kImgFmtArgb8888, s, 0, std::vector<uint8_t>(width * 4), src, width)
                                             : src);
        const auto dw = ToWords(Blit(kImgFmtArgb8888, c.f, 0, std::vector<uint8_t>(width * 4), dst, width, nullptr, p));
        std::vector<uint32_t> blended(width);
        for (uint32_t x = 0; x < width; ++x)
            blended[x] = RefOver(sw[x], dw[x]);
        const auto expected = Blit(c.f, kImgFmtArgb8888, 0, dst, FromWords(blended), width, p);
        const auto got = Blit(c.f, s, IMG_BLT_BLEND, dst, src, width, p, p);
        EXPECT_EQ(got, expected) << "format " << c.f << (c.sameFormat ? " onto itself" : " from ARGB 8888");
    }
}

TEST(ImgBlend, OneBitAlphaAndFormatsWithoutAlpha) {
    auto blend16 = [](ImgFormat d, ImgFormat s, uint16_t dv, std::vector<uint8_t> src) {
        const uint8_t dstBytes[2] = {uint8_t(dv), uint8_t(dv >> 8)};
        const auto out = Blit(d, s, IMG_BLT_BLEND, {dstBytes[0], dstBytes[1]}, src, 1);
        return uint32_t(out[0] | out[1] << 8);
    };
    // ARGB 1555 onto itself: the source where its bit is set.
    EXPECT_EQ(blend16(kImgFmtArgb1555, kImgFmtArgb1555, 0x1234, {0xFF, 0x7F}), 0x1234u);
    EXPECT_EQ(blend16(kImgFmtArgb1555, kImgFmtArgb1555, 0x1234, {0x00, 0x80}), 0x8000u);
    // ARGB 8888 alpha 100 (level 6) over a clear bit: stays clear, colour 6/15
    // source and 9/15 destination (31 -> 255, 0 -> 0: red 102, blue 153).
    const uint32_t mixed = blend16(kImgFmtArgb1555, kImgFmtArgb8888, 0x001F, {0x00, 0x00, 0xFF, 100});
    EXPECT_EQ(mixed >> 15, 0u);
    EXPECT_EQ((mixed >> 10) & 31, (102u - 102u / 32 + 4) / 8);
    EXPECT_EQ(mixed & 31, (153u - 153u / 32 + 4) / 8);
    // RGB 565: a transparent source changes no word at all.
    std::vector<uint8_t> all(65536 * 2), clear(65536 * 4, 0);
    for (uint32_t v = 0; v < 65536; ++v) {
        all[2 * v] = uint8_t(v);
        all[2 * v + 1] = uint8_t(v >> 8);
        clear[4 * v] = uint8_t(v * 13);  // colour without alpha plays no part
    }
    EXPECT_EQ(Blit(kImgFmtRgb565, kImgFmtArgb8888, IMG_BLT_BLEND, all, clear, 65536), all);
    // Formats without alpha copy on a blend.
    std::mt19937 rng(3);
    for (ImgFormat f : {kImgFmtRgb888, kImgFmtRgb565, kImgFmtRgb555, kImgFmtL8, kImgFmtVu88}) {
        const auto src = Random(size_t(9) * Bytes(f), rng);
        EXPECT_EQ(Blit(f, f, IMG_BLT_BLEND, Random(src.size(), rng), src, 9), src) << f;
    }
    // A 8: the larger value, from A 8 or from ARGB 8888's alpha.
    EXPECT_EQ(Blit(kImgFmtA8, kImgFmtA8, IMG_BLT_BLEND, {0x80, 0x10}, {0x40, 0x40}, 2),
              (std::vector<uint8_t>{0x80, 0x40}));
    EXPECT_EQ(Blit(kImgFmtA8, kImgFmtArgb8888, IMG_BLT_BLEND, {0x80, 0x10}, {1, 2, 3, 0x40, 9, 9, 9, 0x40}, 2),
              (std::vector<uint8_t>{0x80, 0x40}));
}

TEST(ImgBlend, PalettizedBlendChoosesByAlphaAndReindexesEvenAKeptColour) {
    uint32_t dstPal[256], srcPal[256];
    for (uint32_t i = 0; i < 256; ++i) {
        dstPal[i] = 0xFF000000u | i * 0x010101u;  // opaque greys
        srcPal[i] = 0xFF000000u | (255 - i) << 16;
    }
    dstPal[9] = dstPal[5];            // one colour under two indices
    dstPal[20] = 0x00000000;          // the transparent entry
    srcPal[1] = 0x7F00FF00;           // alpha 127: the destination colour stays
    srcPal[2] = 0x80FF0000;           // alpha 128: the source colour wins
    dstPal[30] = 0x7FABCDEF;          // a destination colour below alpha 128
    uint8_t *map = ImgPalMapCreate(dstPal);
    const uint32_t red = (0xFFu >> 3) << 11;
    // Grey 5 narrows to 5-, 6- and 5-bit channels of 1.
    const uint8_t grey5 = map[1u << 11 | 1u << 5 | 1u];
    const std::vector<uint8_t> src = {1, 2, 1};
    const auto out = Blit(kImgFmtP8, kImgFmtP8, IMG_BLT_BLEND, {9, 9, 30}, src, 3, dstPal, srcPal);
    EXPECT_EQ(out[0], grey5);  // kept colour, index through the map
    EXPECT_EQ(out[1], map[red]);
    EXPECT_EQ(out[2], map[kImgPalMapTransparent]);
    ImgPalMapDestroy(map);
}

TEST(ImgBlend, UncompressedDirectPairsEqualThePathThroughArgb) {
    std::mt19937 rng(8);
    uint32_t pal[256];
    RandomPalette(pal, rng);
    std::vector<uint8_t> all(256);
    for (uint32_t v = 0; v < 256; ++v)
        all[v] = uint8_t(v);
    const struct {
        ImgFormat d, s;
    } pairs[] = {{kImgFmtRgb888, kImgFmtP8}, {kImgFmtArgb4444, kImgFmtA8}, {kImgFmtRgb565, kImgFmtL8}};
    for (const auto &p : pairs) {
        const uint32_t *sp = p.s == kImgFmtP8 ? pal : nullptr;
        uint32_t path = 0;
        const auto direct =
            Blit(p.d, p.s, 0, std::vector<uint8_t>(256 * Bytes(p.d)), all, 256, nullptr, sp, &path);
        EXPECT_EQ(path, 1u);
        const auto argb = Blit(kImgFmtArgb8888, p.s, 0, std::vector<uint8_t>(256 * 4), all, 256, nullptr, sp);
        EXPECT_EQ(direct, Blit(p.d, kImgFmtArgb8888, 0, std::vector<uint8_t>(256 * Bytes(p.d)), argb, 256))
            << p.d << " from " << p.s;
    }
    // A 8 of 0 is transparent white.
    const auto zero = Blit(kImgFmtArgb4444, kImgFmtA8, 0, {0, 0}, {0}, 1);
    EXPECT_EQ(zero, (std::vector<uint8_t>{0xFF, 0x0F}));
    // XRGB 8888 into ARGB 8888 sets the alpha.
    EXPECT_EQ(ToWords(Blit(kImgFmtArgb8888, kImgFmtXrgb8888, 0, std::vector<uint8_t>(4), FromWords({0x12345678}), 1)),
              (std::vector<uint32_t>{0xFF345678}));
}
