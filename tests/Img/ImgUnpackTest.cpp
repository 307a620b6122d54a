// Unpacking: the two alpha mappings, ARGB 8888 pixels, DXT5 alpha halves
// (skipped when alpha0 is 0, colour halves untouched), level sizes and the
// registry's keys.
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Unpack(Bytes *level, ImgFormat format, ImgSize size, uint32_t mode) {
    uint8_t *levels[1] = {level->data()};
    ImgUnpack(levels, format, size, 1, mode);
}

// The 16 alphas an interpolated alpha half decodes to.
std::vector<uint32_t> Alphas(const uint8_t *half) {
    uint32_t px[16] = {};
    ImgDxtDecodeAlphaInterp(px, half);
    std::vector<uint32_t> a;
    for (uint32_t p : px)
        a.push_back(p >> 24);
    return a;
}

}  // namespace

TEST(ImgUnpack, AlphaMappingsOfBothModes) {
    struct Case {
        uint32_t alpha, low, high;
    };
    const Case cases[] = {{0, 0, 0}, {1, 2, 0}, {127, 254, 0}, {128, 255, 0}, {129, 255, 2}, {255, 255, 254}};
    for (const Case c : cases) {
        EXPECT_EQ(ImgUnpackAlpha(c.alpha, IMG_UNPACK_LOW_HALF), c.low) << c.alpha;
        EXPECT_EQ(ImgUnpackAlpha(c.alpha, IMG_UNPACK_HIGH_HALF), c.high) << c.alpha;
    }
    // (A, R, G, B) = (127, 18, 52, 86): alpha 254 in mode 1, 0 in mode 0.
    for (const auto &[mode, alpha] : {std::pair<uint32_t, uint8_t>{1, 254}, {0, 0}}) {
        Bytes px = {86, 52, 18, 127, 86, 52, 18, 200};
        Unpack(&px, kImgFmtArgb8888, {2, 1}, mode);
        EXPECT_EQ(px, (Bytes{86, 52, 18, alpha, 86, 52, 18, uint8_t(ImgUnpackAlpha(200, mode))}));
    }
}

TEST(ImgUnpack, Dxt5AlphaHalvesFollowTheModeAndColourHalvesStay) {
    // Random DXT5 blocks made by the encoder: decoded alphas after unpacking
    // follow the mapping within the encoder's quantisation; colour halves
    // are identical.
    std::mt19937 rng(8);
    const ImgSize size{16, 16};
    Bytes argb(size.width * size.height * 4);
    for (auto &b : argb)
        b = uint8_t(rng());
    Bytes level(ImgCalcLevelSize(kImgFmtDxt5, size, 0));
    uint8_t *dst[1] = {level.data()};
    const uint8_t *src[1] = {argb.data()};
    ImgBltConvert(dst, nullptr, kImgFmtDxt5, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 1, 0, nullptr);
    for (uint32_t mode : {IMG_UNPACK_HIGH_HALF, IMG_UNPACK_LOW_HALF}) {
        Bytes out = level;
        Unpack(&out, kImgFmtDxt5, size, mode);
        int worst = 0;
        for (size_t b = 0; b < level.size(); b += 16) {
            EXPECT_EQ(memcmp(&out[b + 8], &level[b + 8], 8), 0);
            if (level[b] == 0) {
                EXPECT_EQ(memcmp(&out[b], &level[b], 8), 0);
                continue;
            }
            const std::vector<uint32_t> before = Alphas(&level[b]), after = Alphas(&out[b]);
            for (int i = 0; i < 16; ++i)
                worst = std::max(worst, std::abs(int(after[i]) - int(ImgUnpackAlpha(before[i], mode))));
        }
        // Random alphas span 0..255: half a step of an eight-value block is
        // about 18, and the encoder may be a rounding off beside it.
        EXPECT_LE(worst, 20) << mode;
    }
}

TEST(ImgUnpack, Dxt5BlockCases) {
    // alpha0 = 0: the block keeps all 16 bytes, even with codes that decode
    // to 255 or to an alpha1 above 0.
    Bytes skipped = {0, 200, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes kept = skipped;
    Unpack(&skipped, kImgFmtDxt5, {4, 4}, IMG_UNPACK_LOW_HALF);
    EXPECT_EQ(skipped, kept);

    // All 255: mode 1 keeps 255, mode 0 gives 254 everywhere.
    for (const auto &[mode, alpha] : {std::pair<uint32_t, uint32_t>{1, 255}, {0, 254}}) {
        Bytes block = {255, 255, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9};
        Unpack(&block, kImgFmtDxt5, {4, 4}, mode);
        EXPECT_EQ(Alphas(block.data()), std::vector<uint32_t>(16, alpha)) << mode;
        EXPECT_EQ(Bytes(block.begin() + 8, block.end()), Bytes(8, 9));
    }

    // 5 x 3 has 2 blocks and its next level, 2 x 1, one: a chain of two
    // levels packed back to back touches exactly three blocks.
    Bytes chain(16 * 4, 0);
    for (size_t b = 0; b < 4; ++b) {
        chain[16 * b] = 255;
        chain[16 * b + 1] = 255;
    }
    uint8_t *levels[2] = {chain.data(), chain.data() + 32};
    ImgUnpack(levels, kImgFmtDxt5, {5, 3}, 2, IMG_UNPACK_HIGH_HALF);
    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ(Alphas(&chain[16 * b])[0], b < 3 ? 254u : 255u) << b;
}

TEST(ImgUnpack, RegistryKeys) {
    struct Case {
        ImgFormat format;
        uint32_t mode, hash;
    };
    for (const Case c : {Case{kImgFmtArgb8888, 1, 0}, Case{kImgFmtArgb8888, 0, 0}, Case{kImgFmtDxt5, 1, 38},
                         Case{kImgFmtDxt5, 0, 19}}) {
        EXPECT_EQ(ImgUnpackHash(c.format, c.mode), c.hash);
        const CImgUnpacker *u = HashFind(ImgUnpackerRegistry(), c.hash, [&](const CImgUnpacker *x) {
            return x->format == c.format && x->mode == c.mode;
        });
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->link.hash, c.hash);
    }
    EXPECT_EQ(HashBucketCount(ImgUnpackerRegistry()), 8u);
    Bytes level(16);
    uint8_t *levels[1] = {level.data()};
    EXPECT_ASSERTS(ImgUnpack(levels, kImgFmtDxt1, {4, 4}, 1, IMG_UNPACK_LOW_HALF));
    EXPECT_ASSERTS(ImgUnpack(levels, kImgFmtDxt5, {4, 4}, 1, 2));
    // A level count of 0 does nothing.
    ImgUnpack(levels, kImgFmtDxt5, {4, 4}, 0, IMG_UNPACK_LOW_HALF);
}
