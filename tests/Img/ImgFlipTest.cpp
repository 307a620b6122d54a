// Flips: uncompressed levels against ImageMagick's -flop, -flip and both
// (data/dds, make_dds_ref.sh); DXT levels of whole blocks decode to the
// mirror of their decoding; single blocks and levels through ARGB 8888.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads an RGBA dump and brings it into the memory order of ARGB 8888. The loop bound leaves an
// incomplete last pixel unswapped, so callers check the size themselves.
Bytes LoadArgb(const std::string &name) {
    const std::string s = ReadWholeFile(std::string(VdSourceDir()) + "/tests/Img/data/dds/" + name);
    Bytes b(s.begin(), s.end());
    for (size_t i = 0; i + 3 < b.size(); i += 4)
        std::swap(b[i], b[i + 2]);  // RGBA to B, G, R, A
    return b;
}

// Keeps the first n bytes of each 4-byte pixel: 32-bit pictures become
// 24-, 16- and 8-bit ones with the same mirror images.
Bytes Narrow(const Bytes &argb, uint32_t n) {
    Bytes out;
    // The input must be a multiple of 4 bytes, or the last insert would read past its end. Two
    // bytes of a pixel are not its RGB 565 value, but a flip moves whole pixels, so their meaning
    // does not matter.
    for (size_t i = 0; i < argb.size(); i += 4)
        out.insert(out.end(), argb.begin() + i, argb.begin() + i + n);
    return out;
}

// Converts one level to packed ARGB 8888. The result has room for width x height pixels only, so
// for part blocks this relies on the converter not writing the unused texels.
Bytes Decode(const Bytes &level, ImgFormat format, ImgSize size) {
    Bytes argb(size_t(size.width) * size.height * 4);
    uint8_t *dst[1] = {argb.data()};
    const uint8_t *src[1] = {level.data()};
    ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, src, nullptr, format, nullptr, size, 1, 0, nullptr);
    return argb;
}

// The counterpart of Decode. The size comes from ImgCalcLevelSize because a block format needs
// whole blocks even where the level covers only part of one.
Bytes Encode(const Bytes &argb, ImgFormat format, ImgSize size) {
    Bytes level(ImgCalcLevelSize(format, size, 0));
    uint8_t *dst[1] = {level.data()};
    const uint8_t *src[1] = {argb.data()};
    ImgBltConvert(dst, nullptr, format, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 1, 0, nullptr);
    return level;
}

// Flips one level in place: h exchanges left and right, v top and bottom.
void Flip(Bytes *level, ImgFormat format, ImgSize size, uint32_t h, uint32_t v) {
    uint8_t *levels[1] = {level->data()};
    ImgFlip(levels, format, size.width, size.height, 1, h, v);
}

// The standard fixes the output of mt19937, so a seed gives the same picture on every platform.
// With opaque set, byte 3 of each pixel is 255 and draws no random number.
Bytes RandomArgb(ImgSize size, uint32_t seed, bool opaque) {
    std::mt19937 rng(seed);
    Bytes b(size_t(size.width) * size.height * 4);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (opaque && i % 4 == 3) ? 255 : uint8_t(rng());
    return b;
}

// Pairs of h and v. The pair with both clear changes nothing and is tested apart.
const uint32_t kFlags[3][2] = {{1, 0}, {0, 1}, {1, 1}};

}  // namespace

TEST(ImgFlip, PixelLevelsMirrorAsImageMagickDoes) {
    struct Picture {
        const char *name;
        ImgSize size;
    };
    // Must stay in the order of kFlags, since one index picks both: flop is h, flip is v.
    const char *suffix[3] = {".flop.rgba", ".flip.rgba", ".flipflop.rgba"};
    // Both pictures are used as plain pixels, whatever the name says. The 16 x 8 one has unequal
    // sides, so an exchange of width and height would show.
    for (const Picture p : {Picture{"argb_8x8.L0", {8, 8}}, Picture{"dxt1_16x8.L0", {16, 8}}}) {
        const Bytes original = LoadArgb(std::string(p.name) + ".rgba");
        ASSERT_EQ(original.size(), size_t(p.size.width) * p.size.height * 4);
        for (int f = 0; f < 3; ++f) {
            const Bytes want = LoadArgb(p.name + std::string(suffix[f]));
            struct Kind {
                ImgFormat format;
                uint32_t bytes;
            };
            for (const Kind k : {Kind{kImgFmtArgb8888, 4}, Kind{kImgFmtRgb888, 3}, Kind{kImgFmtRgb565, 2},
                                 Kind{kImgFmtL8, 1}}) {
                SCOPED_TRACE(testing::Message() << p.name << suffix[f] << " format " << k.format);
                Bytes level = Narrow(original, k.bytes);
                Flip(&level, k.format, p.size, kFlags[f][0], kFlags[f][1]);
                EXPECT_EQ(level, Narrow(want, k.bytes));
            }
        }
    }
}

TEST(ImgFlip, OddSidesAndClearFlags) {
    // 4 x 3 flipped both ways: rows 0 and 2 exchange reversed, row 1 is
    // reversed in place.
    const uint32_t in[12] = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
    // The tens digit is the row and the units digit the column, so the leading 23 is the last
    // pixel of the last row.
    const uint32_t out[12] = {23, 22, 21, 20, 13, 12, 11, 10, 3, 2, 1, 0};
    Bytes level(48);
    memcpy(level.data(), in, 48);
    Flip(&level, kImgFmtArgb8888, {4, 3}, 1, 1);
    EXPECT_EQ(memcmp(level.data(), out, 48), 0);
    // Both flags clear, and 1 x 1 levels: unchanged.
    const Bytes random = RandomArgb({4, 3}, 2, false);
    level = random;
    Flip(&level, kImgFmtArgb8888, {4, 3}, 0, 0);
    EXPECT_EQ(level, random);
    // A 1 x 1 level of a block format still stores a whole block, and the comparison covers all
    // its bytes, including the fifteen texels outside the level.
    for (ImgFormat f : {kImgFmtArgb8888, kImgFmtRgb888, kImgFmtDxt1, kImgFmtDxt3, kImgFmtDxt5, kImgFmtDxtA}) {
        Bytes one(ImgCalcLevelSize(f, {1, 1}, 0));
        // The bytes of a block all differ, so any movement shows; the sixteenth, 17 * 15 + 3 =
        // 258, wraps to 2.
        for (size_t i = 0; i < one.size(); ++i)
            one[i] = uint8_t(17 * i + 3);
        const Bytes before = one;
        Flip(&one, f, {1, 1}, 1, 1);
        EXPECT_EQ(one, before) << f;
    }
}

TEST(ImgFlip, WholeBlockLevelsDecodeToTheMirrorOfTheirDecoding) {
    // Both sides are multiples of 4, giving 4 x 2 full blocks. Such a flip only rearranges blocks
    // and their bits, so the comparisons below can be exact.
    const ImgSize size{16, 8};
    for (ImgFormat f : {kImgFmtDxt1, kImgFmtDxt2, kImgFmtDxt3, kImgFmtDxt4, kImgFmtDxt5, kImgFmtDxtA, kImgFmtDxtL}) {
        // Opaque sources keep DXT1 in four-colour blocks.
        const Bytes level = Encode(RandomArgb(size, f, f == kImgFmtDxt1), f, size);
        const Bytes decoded = Decode(level, f, size);
        for (const auto &fl : kFlags) {
            SCOPED_TRACE(testing::Message() << "format " << f << " flags " << fl[0] << fl[1]);
            Bytes flipped = level;
            Flip(&flipped, f, size, fl[0], fl[1]);
            Bytes mirrored = decoded;
            // The expected picture comes from the pixel flip, which
            // PixelLevelsMirrorAsImageMagickDoes checks against outside results. If both tests
            // fail, look there first.
            Flip(&mirrored, kImgFmtArgb8888, size, fl[0], fl[1]);
            EXPECT_EQ(Decode(flipped, f, size), mirrored);
            Flip(&flipped, f, size, fl[0], fl[1]);
            EXPECT_EQ(flipped, level);  // a flip twice is no flip
        }
    }
}

TEST(ImgFlip, BlockFieldsMoveWithoutTouchingColours) {
    // 4 x 4 DXT1 flipped vertically: the index bytes reverse.
    Bytes dxt1 = {0x34, 0x12, 0x78, 0x56, 0x11, 0x22, 0x33, 0x44};
    // Each of the last four bytes holds one row of 2-bit indices, so a vertical flip reorders the
    // bytes and leaves the bits within them alone.
    Flip(&dxt1, kImgFmtDxt1, {4, 4}, 0, 1);
    EXPECT_EQ(dxt1, (Bytes{0x34, 0x12, 0x78, 0x56, 0x44, 0x33, 0x22, 0x11}));

    // 8 x 4 DXT5 flipped horizontally: the blocks change places, endpoints
    // stay, and each row's four alpha codes and four colour indices reverse.
    Bytes dxt5(32);
    // Every field depends on b, so a block that stays in its place or mixes with its neighbour is
    // noticed.
    for (int b = 0; b < 2; ++b) {
        uint8_t *block = &dxt5[16 * b];
        block[0] = uint8_t(200 + b);
        block[1] = uint8_t(10 + b);
        uint64_t codes = 0;
        uint32_t idx = 0;
        for (uint32_t t = 0; t < 16; ++t) {
            // Sixteen 3-bit codes fill 48 bits, the six bytes copied below. Row 0 of block 0 has
            // codes 0, 1, 2, 3, which must read 3, 2, 1, 0 in block 1 after the flip.
            codes |= uint64_t((t + b) % 8) << (3 * t);
            idx |= ((t + b) % 4) << (2 * t);
        }
        // Takes the low six bytes of the integer, which relies on little-endian order.
        memcpy(block + 2, &codes, 6);
        block[8] = uint8_t(0xF0 + b);  // colour 0 and 1 bytes
        block[11] = uint8_t(0x0F + b);
        memcpy(block + 12, &idx, 4);
    }
    Bytes flipped = dxt5;
    Flip(&flipped, kImgFmtDxt5, {8, 4}, 1, 0);
    for (int b = 0; b < 2; ++b) {
        // With two blocks in a row, block b after the flip was block 1 - b before it.
        const uint8_t *was = &dxt5[16 * (1 - b)], *now = &flipped[16 * b];
        EXPECT_EQ(memcmp(now, was, 2), 0);
        EXPECT_EQ(memcmp(now + 8, was + 8, 4), 0);
        // Zeroed because only six of the eight bytes are filled below.
        uint64_t wc = 0, nc = 0;
        uint32_t wi, ni;
        memcpy(&wc, was + 2, 6);
        memcpy(&nc, now + 2, 6);
        memcpy(&wi, was + 12, 4);
        memcpy(&ni, now + 12, 4);
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                // The mirrored texel lies in the same row: x = 0, y = 1 gives t = 4 and m = 7.
                const uint32_t t = 4 * y + x, m = 4 * y + (3 - x);
                EXPECT_EQ(nc >> (3 * t) & 7, wc >> (3 * m) & 7);
                EXPECT_EQ(ni >> (2 * t) & 3, wi >> (2 * m) & 3);
            }
        }
    }
}

TEST(ImgFlip, SingleBlockLevelsMoveOnlyTheirUsedTexels) {
    // 2 x 2 DXT3 flipped both ways: texels (0,0) and (1,1), (1,0) and (0,1)
    // exchange alpha nibbles and colour indices; the other twelve keep
    // their bits.
    Bytes block(16);
    uint64_t alpha = 0;
    uint32_t idx = 0;
    for (uint32_t t = 0; t < 16; ++t) {
        // Each nibble holds its own texel number, so a wrong move can be read off the result.
        alpha |= uint64_t(t) << (4 * t);
        // Exchanged texels need different indices, or the move would not show: 0 and 5 get 0 and
        // 3, 1 and 4 get 3 and 0.
        idx |= (t * 7 % 4) << (2 * t);
    }
    memcpy(block.data(), &alpha, 8);
    block[8] = 0xAB;
    block[10] = 0xCD;
    memcpy(block.data() + 12, &idx, 4);
    Bytes flipped = block;
    Flip(&flipped, kImgFmtDxt3, {2, 2}, 1, 1);
    uint64_t na;
    uint32_t ni;
    memcpy(&na, flipped.data(), 8);
    memcpy(&ni, flipped.data() + 12, 4);
    // Gives the texel whose bits t must now hold. Rows are four texels wide even in a 2 x 2 level,
    // so (1,1) is 5 and (0,1) is 4. The mapping is its own inverse.
    auto moved = [](uint32_t t) -> uint32_t {
        switch (t) {
        case 0: return 5;
        case 5: return 0;
        case 1: return 4;
        case 4: return 1;
        default: return t;
        }
    };
    for (uint32_t t = 0; t < 16; ++t) {
        EXPECT_EQ(na >> (4 * t) & 15, alpha >> (4 * moved(t)) & 15) << t;
        EXPECT_EQ(ni >> (2 * t) & 3, idx >> (2 * moved(t)) & 3) << t;
    }
    EXPECT_EQ(memcmp(flipped.data() + 8, block.data() + 8, 4), 0);
}

TEST(ImgFlip, LevelsOfPartBlocksGoThroughArgb) {
    // An 8 x 2 DXT5 chain flipped vertically: neither whole blocks nor one
    // block, so it and every later level (4 x 1, 2 x 1, 1 x 1) are decoded,
    // mirrored and encoded again.
    const ImgSize size{8, 2};
    // The level count is passed as 0, and the loop below fills image[0] to image[3], so ImgCreate
    // has to provide the full chain.
    ImgImage image = ImgCreate(kImgFmtDxt5, size, 0, nullptr);
    std::vector<Bytes> mirrored;
    for (uint32_t i = 0; i < 4; ++i) {
        // Sides stop at 1: for i = 2 the height 2 >> 2 would be 0.
        const ImgSize l{std::max(1u, 8u >> i), std::max(1u, 2u >> i)};
        const Bytes argb = RandomArgb(l, 40 + i, false);
        const Bytes level = Encode(argb, kImgFmtDxt5, l);
        memcpy(image[i], level.data(), level.size());
        // The reference is the mirrored decoding, not the random source, so the loss of the first
        // encoding does not count against the flip.
        Bytes m = Decode(level, kImgFmtDxt5, l);
        Flip(&m, kImgFmtArgb8888, l, 0, 1);
        mirrored.push_back(m);
    }
    ImgFlip(image, kImgFmtDxt5, 8, 2, 4, 0, 1);
    for (uint32_t i = 0; i < 4; ++i) {
        const ImgSize l{std::max(1u, 8u >> i), std::max(1u, 2u >> i)};
        const Bytes level(image[i], image[i] + ImgCalcLevelSize(kImgFmtDxt5, l, 0));
        const Bytes got = Decode(level, kImgFmtDxt5, l);
        // Re-encoding a decoded block reproduces it within a step.
        int worst = 0;
        for (size_t b = 0; b < got.size(); ++b)
            worst = std::max(worst, std::abs(int(got[b]) - int(mirrored[i][b])));
        // Covers all four channels. Equality cannot be asked for here, because these levels are
        // encoded a second time.
        EXPECT_LE(worst, 8) << i;
    }
    ImgDestroy(image);
}

TEST(ImgFlip, RegistryHoldsTwentyFourFlippersAndRefusesDxtn) {
    uint32_t found = 0;
    // Eight kinds with three flag pairs each make the 24 flippers. The pair with both flags clear
    // has no entry, so a lookup for it gives null.
    for (uint32_t kind : {0u, 1u, 2u, 3u, 8u, 16u, 24u, 32u}) {
        for (const auto &f : kFlags) {
            const CImgFlipper *flipper = ImgFlipFind({kind, f[0], f[1]});
            ASSERT_NE(flipper, nullptr);
            // The stored hash must be the one computed from the same key.
            EXPECT_EQ(flipper->link.hash, ImgFlipHash({kind, f[0], f[1]}));
            ++found;
        }
        EXPECT_EQ(ImgFlipFind({kind, 0, 0}), nullptr);
    }
    EXPECT_EQ(found, 24u);
    // Pins the hash to a fixed value, 135, so a change to the formula shows here even if storing
    // and finding still agree.
    EXPECT_EQ(ImgFlipHash({32, 1, 1}), (2u ^ 128u ^ 5u));
    Bytes level(16);
    uint8_t *levels[1] = {level.data()};
    // The buffer holds a full 4 x 4 block, so the assertion is about the format and not the size.
    EXPECT_ASSERTS(ImgFlip(levels, kImgFmtDxtN, 4, 4, 1, 1, 0));
}
