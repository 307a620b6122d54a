// DXT block coding: the decoder's palettes and alpha values, the level
// bodies, the sampler, and the encoder's fixed results on edge blocks.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), std::data(words), out.size());
    return out;
}

uint32_t ImgDxtWord(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// An interpolated alpha half with one code for every pixel.
std::vector<uint8_t> AlphaHalf(uint8_t a0, uint8_t a1, uint32_t code) {
    uint64_t codes = 0;
    for (uint32_t i = 0; i < 16; ++i)
        codes |= uint64_t(code) << (3 * i);
    std::vector<uint8_t> h = {a0, a1};
    for (uint32_t i = 0; i < 6; ++i)
        h.push_back(uint8_t(codes >> (8 * i)));
    return h;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Converts a level of size (w, h) between ARGB 8888 and `format`, packed.
std::vector<uint32_t> DecodeLevel(ImgFormat format, const std::vector<uint8_t> &blocks, ImgSize size) {
    std::vector<uint32_t> out(size_t(size.width) * size.height + 1, 0xDEADBEEF);
    uint8_t *d[1] = {reinterpret_cast<uint8_t *>(out.data())};
    const uint8_t *s[1] = {blocks.data()};
    uint32_t path = 0;
    ImgBltConvert(d, nullptr, kImgFmtArgb8888, nullptr, s, nullptr, format, nullptr, size, 1, 0, &path);
    EXPECT_EQ(path, 1u);
    EXPECT_EQ(out.back(), 0xDEADBEEFu) << "wrote beyond the level";
    out.pop_back();
    return out;
}

std::vector<uint8_t> EncodeLevel(ImgFormat format, const std::vector<uint32_t> &pixels, ImgSize size,
                                 std::vector<uint8_t> dst = {}, uint32_t flags = 0) {
    const uint32_t blocks = (size.width + 3) / 4 * ((size.height + 3) / 4);
    if (dst.empty())
        dst.assign(size_t(blocks) * ImgDxtBlockBytes(format), 0);
    uint8_t *d[1] = {dst.data()};
    const uint8_t *s[1] = {reinterpret_cast<const uint8_t *>(pixels.data())};
    uint32_t path = 0;
    ImgBltConvert(d, nullptr, format, nullptr, s, nullptr, kImgFmtArgb8888, nullptr, size, 1, flags, &path);
    EXPECT_EQ(path, 1u);
    return dst;
}

std::vector<uint32_t> Block(uint32_t argb) {
    return std::vector<uint32_t>(16, argb);
}

}  // namespace

TEST(ImgDxtModes, EveryKindHasItsPair) {
    const ImgDxtModes want[8] = {{1, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}, {3, 3}, {3, 2}, {3, 0}};
    for (ImgFormat f = kImgFmtDxt1; f <= kImgFmtDxtN; ++f) {
        EXPECT_EQ(ImgDxtGetModes(f).alpha, want[f - kImgFmtDxt1].alpha) << f;
        EXPECT_EQ(ImgDxtGetModes(f).color, want[f - kImgFmtDxt1].color) << f;
    }
    EXPECT_EQ(ImgDxtBlockBytes(kImgFmtDxt1), 8u);
    EXPECT_EQ(ImgDxtBlockBytes(kImgFmtDxtA), 8u);
    EXPECT_EQ(ImgDxtBlockBytes(kImgFmtDxtN), 16u);
    EXPECT_ASSERTS(ImgDxtGetModes(kImgFmtVu88));
}

TEST(ImgDxtDecode, ColourPalettesOfBothModes) {
    uint32_t px[16];
    // Three-colour index 3 keeps the midpoint colour with alpha 0.
    ImgDxtDecodeBlock(px, Words({0x00010000, 0xFFFFFFFF}).data(), 1, 0);
    for (uint32_t p : px)
        EXPECT_EQ(p, 0x00000004u);
    // Equal endpoints are three-colour: index 2 is the colour, 3 transparent.
    ImgDxtDecodeBlock(px, Words({0xF800F800, 0x000000E4}).data(), 1, 0);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFFFF0000u);
    EXPECT_EQ(px[2], 0xFFFF0000u);
    EXPECT_EQ(px[3], 0x00FF0000u);
    // Four-colour: thirds with the +1 rounding per channel, entry 3 opaque.
    // colour0 = green 1 (4) > colour1 = blue 31 (255).
    ImgDxtDecodeBlock(px, Words({0x001F0020, 0xE4}).data(), 1, 0);
    EXPECT_EQ(px[0], 0xFF000400u);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[2], 0xFF000355u);  // green (8 + 0 + 1) / 3, blue (0 + 255 + 1) / 3
    EXPECT_EQ(px[3], 0xFF0001AAu);  // green (4 + 0 + 1) / 3, blue (0 + 510 + 1) / 3
}

TEST(ImgDxtDecode, AlphaHalves) {
    uint32_t px[16] = {};
    const uint8_t a[2][2] = {{255, 0}, {0, 255}};
    const uint32_t want[2][6] = {{219, 182, 146, 109, 73, 36}, {51, 102, 153, 204, 0, 255}};
    for (int m = 0; m < 2; ++m) {
        for (uint32_t c = 2; c < 8; ++c) {
            for (uint32_t &p : px)
                p = 0x123456;
            ImgDxtDecodeAlphaInterp(px, AlphaHalf(a[m][0], a[m][1], c).data());
            EXPECT_EQ(px[15], want[m][c - 2] << 24 | 0x123456) << m << " code " << c;
        }
    }
    // Explicit: 17 x v, pixel 0 in the lowest nibble.
    ImgDxtDecodeAlphaExplicit(px, Words({0x0000000F, 0x10000000}).data());
    EXPECT_EQ(px[0] >> 24, 255u);
    EXPECT_EQ(px[1] >> 24, 0u);
    EXPECT_EQ(px[15] >> 24, 17u);
    EXPECT_EQ(px[15] & 0xFFFFFF, 0x123456u);
}

TEST(ImgDxtDecode, ColourModesOfTheSixteenByteKinds) {
    uint32_t px[16];
    // Colour 0x0000 / 0x0020 is three-colour: index 2 is green 2. A 16-byte
    // kind keeps that midpoint colour at index 3 and takes the alpha half's.
    const auto colour = Words({0x00200000, 0xAAAAAAAF});
    ImgDxtDecodeBlock(px, Concat(AlphaHalf(1, 0, 0), colour).data(), 3, 1);
    EXPECT_EQ(px[2], 0x0100FF00u);  // alpha 1, green 2 -> 510 clamped
    ImgDxtDecodeBlock(px, Concat(AlphaHalf(1, 0, 1), colour).data(), 3, 1);
    EXPECT_EQ(px[2], 0x00000200u);  // alpha 0: left as decoded
    EXPECT_EQ(px[1], 0x00000200u);  // index 3 = midpoint, not black
    ImgDxtDecodeBlock(px, Concat(AlphaHalf(1, 0, 0), colour).data(), 3, 0);
    EXPECT_EQ(px[2], 0x01000200u);
    // Premultiplied colour is restored with rounding: alpha 68, red 8.
    ImgDxtDecodeBlock(px, Concat(Words({0x44444444, 0x44444444}), Words({0x08000800, 0})).data(), 2, 1);
    EXPECT_EQ(px[0], 0x44000000u | ((255 * 8 + 34) / 68) << 16);
    // Luminance: L 0 gives opaque black, L 255 leaves the colour.
    const auto grey = Words({0x8410'8410 + 0x10000, 0});
    ImgDxtDecodeBlock(px, Concat(AlphaHalf(0, 0, 0), grey).data(), 3, 2);
    EXPECT_EQ(px[0], 0xFF000000u);
    ImgDxtDecodeBlock(px, Concat(AlphaHalf(255, 255, 0), grey).data(), 3, 2);
    EXPECT_EQ(px[0], 0xFF848284u);
    EXPECT_ASSERTS(ImgDxtDecodeBlock(px, colour.data(), 0, 0));
}

TEST(ImgDxtDecode, LevelsWriteOnlyTheirPixels) {
    // A 5x3 DXT1 level: two blocks; the second holds one real column.
    auto blocks = Concat(Words({0x001FF800, 0x00000000}), Words({0x07E0F800, 0x55555555}));
    const auto px = DecodeLevel(kImgFmtDxt1, blocks, {5, 3});
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[4], 0xFF00FF00u);
    EXPECT_EQ(px[14], 0xFF00FF00u);
    // A 3x1 level of a 16-byte kind decodes within its row.
    EXPECT_EQ(DecodeLevel(kImgFmtDxt5, Concat(AlphaHalf(7, 7, 0), Words({0xF800F800, 0})), {3, 1}),
              (std::vector<uint32_t>(3, 0x07FF0000u)));
    // DXTA is white with its alpha; DXTN takes red from the alpha block.
    EXPECT_EQ(DecodeLevel(kImgFmtDxtA, AlphaHalf(9, 9, 0), {1, 1})[0], 0x09FFFFFFu);
    EXPECT_EQ(DecodeLevel(kImgFmtDxtN, Concat(AlphaHalf(200, 200, 0), Words({0x001F001F | 0xF800F800, 0})), {1, 1})[0],
              0xFFC800FFu);
    // The other kinds run as one step too.
    for (ImgFormat f : {kImgFmtDxt2, kImgFmtDxt3, kImgFmtDxt4, kImgFmtDxtL})
        EXPECT_EQ(DecodeLevel(f, std::vector<uint8_t>(16, 0), {2, 2}).size(), 4u) << f;
}

TEST(ImgDxtDecode, AgreesWithAnOutsideDecoderWhereBothFollowOneRule) {
    // data/dxt_ref.zlib (make_dxt_ref.py): Pillow's decoding of random DXT1,
    // DXT3 and DXT5 blocks. It truncates the colour thirds and halves and the
    // alpha sevenths and fifths, gives transparent black at three-colour
    // index 3, and reads every DXT3/DXT5 colour block as four-colour. So:
    // colour within 1, index 3 of three-colour blocks on alpha only, 16-byte
    // blocks with colour0 <= colour1 on alpha only, alpha within 1.
    const std::string packed = ReadWholeFile(std::string(VdSourceDir()) + "/tests/Img/data/dxt_ref.zlib");
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> ref(1 << 20);
    uLongf refSize = uLongf(ref.size());
    ASSERT_EQ(uncompress(ref.data(), &refSize, reinterpret_cast<const Bytef *>(packed.data()), uLong(packed.size())),
              Z_OK);
    uint32_t kinds = 0;
    for (size_t pos = 0; pos < refSize; ++kinds) {
        const uint32_t kind = ref[pos], w = ref[pos + 1] | ref[pos + 2] << 8, h = ref[pos + 3] | ref[pos + 4] << 8;
        pos += 5;
        const ImgFormat format = kind == 1 ? kImgFmtDxt1 : kind == 3 ? kImgFmtDxt3 : kImgFmtDxt5;
        const uint32_t bytes = ImgDxtBlockBytes(format), across = w / 4;
        const size_t blockBytes = size_t(across) * (h / 4) * bytes;
        ASSERT_LE(pos + blockBytes + size_t(w) * h * 4, refSize);
        const std::vector<uint8_t> blocks(ref.begin() + pos, ref.begin() + pos + blockBytes);
        const uint8_t *theirs = &ref[pos + blockBytes];
        const auto ours = DecodeLevel(format, blocks, {w, h});
        uint32_t faults = 0;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t *block = &blocks[(size_t(y / 4) * across + x / 4) * bytes];
                const uint32_t ends = ImgDxtWord(block + bytes - 8);
                const bool three = (ends & 0xFFFF) <= ends >> 16;
                const uint32_t index = ImgDxtWord(block + bytes - 4) >> (2 * (4 * (y % 4) + x % 4)) & 3;
                const uint32_t p = ours[size_t(y) * w + x];
                const uint8_t *t = theirs + (size_t(y) * w + x) * 4;
                const uint32_t mine[4] = {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, p >> 24};
                const bool colour = !three || (kind == 1 && index != 3);
                for (uint32_t c = 0; c < 4; ++c) {
                    if (c < 3 && !colour)
                        continue;
                    faults += std::abs(int(mine[c]) - int(t[c])) > (c == 3 && kind != 5 ? 0 : 1);
                }
            }
        }
        EXPECT_EQ(faults, 0u) << "DXT" << kind;
        pos += blockBytes + size_t(w) * h * 4;
    }
    EXPECT_EQ(kinds, 3u);
}

TEST(ImgDxtSample, ReadsTheNearestPixelsAlpha) {
    // 256x256 DXT5: every block codes 0 except the last, whose pixel 15 has
    // code 2 in six-value mode (rounding term 3: (4*10 + 20 + 3) / 5 = 12).
    const uint32_t blocks = 64 * 64;
    std::vector<uint8_t> level(blocks * 16, 0);
    for (uint32_t b = 0; b < blocks; ++b)
        level[16 * b] = level[16 * b + 1] = 50;
    uint8_t *last = &level[(blocks - 1) * 16];
    last[0] = 10;
    last[1] = 20;
    last[7] = 2 << 5;  // pixel 15's code in the top bits of byte 7
    EXPECT_EQ(ImgSampleAlpha(level.data(), kImgFmtDxt5, {256, 256}, 1.0f, 1.0f), 12u);
    EXPECT_EQ(ImgSampleAlpha(level.data(), kImgFmtDxt5, {256, 256}, 0.0f, 0.0f), 50u);
    EXPECT_EQ(ImgSampleAlpha(level.data(), kImgFmtDxt5, {256, 256}, 0.995f, 1.0f), 10u);  // pixel (253, 255)
    EXPECT_ASSERTS(ImgSampleAlpha(level.data(), kImgFmtDxt3, {256, 256}, 0.5f, 0.5f));
    EXPECT_ASSERTS(ImgSampleAlpha(level.data(), kImgFmtDxt5, {256, 256}, 1.5f, 0.5f));
    EXPECT_ASSERTS(ImgSampleAlpha(nullptr, kImgFmtDxt5, {256, 256}, 0.5f, 0.5f));
    EXPECT_ASSERTS(ImgSampleAlpha(level.data(), kImgFmtDxt5, {0, 256}, 0.5f, 0.5f));
}

TEST(ImgDxtEncode, ColourEdgeBlocks) {
    uint32_t words[4];
    // All alpha below 128: (c - 1, c) from pixel 0, or (0, 1) for black.
    auto px = Block(0x7FFF0000);
    ASSERT_EQ(ImgDxtEncodeBlock(words, px.data(), 1, 0), 2u);
    EXPECT_EQ(words[0], 0xF7FFu | 0xF800u << 16);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    px = Block(0x00000000);
    ImgDxtEncodeBlock(words, px.data(), 1, 0);
    EXPECT_EQ(words[0], 0x00010000u);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    // A flat grey seeds 0x7BEF and 0x8410, stored in four-colour order.
    for (auto [alpha, colour] : {std::pair{1u, 0u}, {3u, 0u}, {2u, 0u}}) {
        px = Block(0xFF808080);
        const uint32_t n = ImgDxtEncodeBlock(words, px.data(), alpha, colour);
        EXPECT_EQ(words[n - 2], 0x7BEF8410u) << alpha;
    }
    // Some transparent pixels: three-colour, index 3 for them; alpha 128..254
    // counts as opaque.
    px = Block(0x80FF0000);
    px[5] = 0x7F00FF00;
    px[9] = 0x00000000;
    ImgDxtEncodeBlock(words, px.data(), 1, 0);
    EXPECT_LT(words[0] & 0xFFFF, words[0] >> 16);
    EXPECT_EQ(words[1] >> 10 & 3, 3u);
    EXPECT_EQ(words[1] >> 18 & 3, 3u);
    uint32_t out[16];
    ImgDxtDecodeBlock(out, reinterpret_cast<uint8_t *>(words), 1, 0);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[5] >> 24, 0u);
}

TEST(ImgDxtEncode, SixteenByteKindsAreAlwaysFourColour) {
    // Two colours and transparency: a 16-byte colour block never uses index 3
    // as transparent, so endpoint0 > endpoint1.
    auto px = Block(0x00FF0000);
    for (uint32_t i = 0; i < 8; ++i)
        px[i] = 0xFF0000FF;
    uint32_t words[4];
    ASSERT_EQ(ImgDxtEncodeBlock(words, px.data(), 3, 0), 4u);
    EXPECT_GT(words[2] & 0xFFFF, words[2] >> 16);
    uint32_t out[16];
    ImgDxtDecodeBlock(out, reinterpret_cast<uint8_t *>(words), 3, 0);
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[15], 0x00FF0000u);
}

TEST(ImgDxtEncode, AlphaBlocks) {
    uint8_t b[8];
    auto px = Block(0);
    const uint32_t alphas[4] = {0, 100, 200, 255};
    for (uint32_t i = 0; i < 16; ++i)
        px[i] = alphas[i % 4] << 24;
    ImgDxtEncodeAlphaInterp(b, px.data());
    EXPECT_EQ(b[0], 100);
    EXPECT_EQ(b[1], 200);
    uint32_t out[16] = {};
    ImgDxtDecodeAlphaInterp(out, b);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(out[i] >> 24, alphas[i % 4]) << i;
    // Only 0 and 255: six-value mode 254/255 with codes 6 and 7.
    for (uint32_t i = 0; i < 16; ++i)
        px[i] = (i & 1) ? 0xFF000000u : 0;
    ImgDxtEncodeAlphaInterp(b, px.data());
    EXPECT_EQ(b[0], 254);
    EXPECT_EQ(b[1], 255);
    EXPECT_EQ(b[2] & 7, 6);
    EXPECT_EQ(b[2] >> 3 & 7, 7);
    // One value between: alpha1 = alpha0 + 1.
    px = Block(0x42000000);
    ImgDxtEncodeAlphaInterp(b, px.data());
    EXPECT_EQ(b[0], 0x42);
    EXPECT_EQ(b[1], 0x43);
    // A spread of values: eight-value mode, decoding within a step.
    for (uint32_t i = 0; i < 16; ++i)
        px[i] = (10 + 15 * i) << 24;
    ImgDxtEncodeAlphaInterp(b, px.data());
    EXPECT_EQ(b[0], 235);
    EXPECT_EQ(b[1], 10);
    ImgDxtDecodeAlphaInterp(out, b);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(double(out[i] >> 24), double(10 + 15 * i), 225.0 / 14 + 1) << i;
    // Explicit: 8 -> 0, 9 -> 1, 255 -> 15.
    px = Block(0);
    px[0] = 8u << 24;
    px[1] = 9u << 24;
    px[2] = 255u << 24;
    ImgDxtEncodeAlphaExplicit(b, px.data());
    EXPECT_EQ(b[0], 0x10);
    EXPECT_EQ(b[1], 0x0F);
    // Solid alpha.
    ImgDxtEncodeSolidAlpha(b, 77);
    EXPECT_EQ(ImgDxtWord(b), 77u * 0x101);
    EXPECT_EQ(ImgDxtWord(b + 4), 0u);
    EXPECT_ASSERTS(ImgDxtEncodeSolidAlpha(b, 256));
}

TEST(ImgDxtEncode, SolidColourBlocks) {
    uint8_t b[8];
    ImgDxtEncodeSolidColor(b, 0xFFFFFF, false);
    EXPECT_EQ(ImgDxtWord(b), 0xFFFEFFFFu);
    EXPECT_EQ(ImgDxtWord(b + 4), 0u);
    ImgDxtEncodeSolidColor(b, 0xFFFFFF, true);
    EXPECT_EQ(ImgDxtWord(b), 0xFFFFFFFFu);
    EXPECT_EQ(ImgDxtWord(b + 4), 0xAAAAAAAAu);
    // Every grey decodes within the 565 steps, in both modes.
    for (uint32_t v = 0; v < 256; ++v) {
        for (bool three : {false, true}) {
            ImgDxtEncodeSolidColor(b, 0xFF000000u | v * 0x010101, three);
            uint32_t out[16];
            ImgDxtDecodeBlock(out, b, 1, 0);
            EXPECT_EQ(out[0] >> 24, 255u) << v;
            EXPECT_NEAR(double(out[0] & 0xFF), double(v), 2.0) << v;
            EXPECT_NEAR(double(out[0] >> 8 & 0xFF), double(v), 1.0) << v;
            EXPECT_EQ(out[0], out[15]);
        }
    }
}

TEST(ImgDxtEncode, ColourSpaceAndItsInverse) {
    EXPECT_EQ(ImgDxtRgbToYcc(0xFFFFFF).y, 0xFFFFFFu);
    EXPECT_EQ(ImgDxtRgbToYcc(0x000000).cb, 0x7FFF80u);
    for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u, 0x123456u}) {
        const uint32_t back = ImgDxtYccToRgb(ImgDxtRgbToYcc(rgb));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(double(back >> (8 * c) & 0xFF), double(rgb >> (8 * c) & 0xFF), 1.0) << std::hex << rgb;
    }
    EXPECT_EQ(ImgDxtYccToRgb({0, 0, 0}) >> 16, 0u);  // clamped, not wrapped
}

TEST(ImgDxtEncode, LuminanceKind) {
    uint32_t words[4];
    auto px = Block(0xFF000000);
    ImgDxtEncodeBlock(words, px.data(), 3, 2);
    uint32_t out[16] = {};
    ImgDxtDecodeAlphaInterp(out, reinterpret_cast<uint8_t *>(words));
    EXPECT_EQ(out[0] >> 24, 0u);  // L = 0
    ImgDxtDecodeBlock(out, reinterpret_cast<uint8_t *>(words), 3, 2);
    EXPECT_EQ(out[0], 0xFF000000u);
    px = Block(0xFF804020);
    ImgDxtEncodeBlock(words, px.data(), 3, 2);
    ImgDxtDecodeBlock(out, reinterpret_cast<uint8_t *>(words), 3, 2);
    EXPECT_NEAR(double(out[0] >> 16 & 0xFF), 128.0, 4.0);
    EXPECT_NEAR(double(out[0] >> 8 & 0xFF), 64.0, 4.0);
}

TEST(ImgDxtEncode, LevelsRepeatTheLastPixelAndHonourTheFlags) {
    // 5x1: the second block holds pixel 4 alone, repeated everywhere.
    std::vector<uint32_t> px = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF20A0E0};
    const auto level = EncodeLevel(kImgFmtDxt5, px, {5, 1});
    auto solid = Block(0xFF20A0E0);
    uint32_t words[4];
    ImgDxtEncodeBlock(words, solid.data(), 3, 0);
    EXPECT_EQ(0, std::memcmp(level.data() + 16, words, 16));
    // Every kind encodes through one converter and decodes back near.
    const auto grey = Block(0xFF606060);
    for (ImgFormat f = kImgFmtDxt1; f <= kImgFmtDxtN; ++f) {
        const auto back = DecodeLevel(f, EncodeLevel(f, grey, {4, 4}), {4, 4});
        const uint32_t want = f == kImgFmtDxtN ? 0xFF606060u : f == kImgFmtDxtA ? 0xFFFFFFFFu : 0xFF606060u;
        EXPECT_NEAR(double(back[7] >> 8 & 0xFF), double(want >> 8 & 0xFF), 3.0) << f;
        EXPECT_EQ(back[7] >> 24, want >> 24) << f;
    }
    // DXT5 and DXT3 with preserve-rgb keep the colour half.
    auto old = Concat(AlphaHalf(1, 1, 0), Words({0x1234F000, 0x5678}));
    auto kept = EncodeLevel(kImgFmtDxt5, Block(0x80FFFFFF), {4, 4}, old, IMG_BLT_PRESERVE_RGB);
    EXPECT_EQ(ImgDxtWord(&kept[8]), 0x1234F000u);
    EXPECT_EQ(ImgDxtWord(&kept[12]), 0x5678u);
    EXPECT_EQ(kept[0], 0x80);
    kept = EncodeLevel(kImgFmtDxt3, Block(0xFFFFFFFF), {4, 4}, old, IMG_BLT_PRESERVE_RGB);
    EXPECT_EQ(ImgDxtWord(&kept[0]), 0xFFFFFFFFu);
    EXPECT_EQ(ImgDxtWord(&kept[8]), 0x1234F000u);
    // DXT1 preserve-rgb: the destination's colour with the source's alpha.
    const auto red = Words({0xF800F800 + 0x10000, 0});
    auto d1 = EncodeLevel(kImgFmtDxt1, Block(0x000000FF), {4, 4}, red, IMG_BLT_PRESERVE_RGB);
    EXPECT_EQ(ImgDxtWord(&d1[4]), 0xFFFFFFFFu);  // all transparent now
    d1 = EncodeLevel(kImgFmtDxt1, Block(0x800000FF), {4, 4}, red, IMG_BLT_PRESERVE_ALPHA);
    EXPECT_EQ(DecodeLevel(kImgFmtDxt1, d1, {1, 1})[0], 0xFF0000FFu);  // blue, opaque as before
}
