// Images: level arithmetic, block layout, resizing and validation. Offsets
// follow the pointer size: the level table holds native pointers.
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint64_t P = sizeof(void *);

uint64_t Offset(const void *entry, const void *base) {
    return uint64_t(static_cast<const uint8_t *>(entry) - static_cast<const uint8_t *>(base));
}

uint32_t LevelsOf(ImgImage image) {
    uint32_t n = 0;
    while (image[n])
        ++n;
    return n;
}

// The usable size the allocator gives a request of `bytes`: exactly the
// request in the sanitized build, rounded up to its own steps in others.
uint64_t UsableFor(uint64_t bytes) {
    void *probe = MEM_ALLOC(size_t(bytes), 0);
    const uint64_t usable = MemSize(probe);
    MemFree(probe);
    return usable;
}

// A block laid out as an image by the rule, written by hand: table of T
// entries, palette, levels smallest first at multiples of 4, with `slack`
// bytes of allocation beyond it. The level sizes are given. An allocator
// that rounds sizes up cannot give every exact size: then the slack is the
// nearest it can give on the side of the case (`atMost`: no more than asked,
// else no less), so a boundary case stays on its side of the boundary.
struct HandBlock {
    uint8_t *block = nullptr;
    uint64_t dataOffset = 0;
    uint64_t slack = 0;
    ~HandBlock() { MemFree(block); }
};

void MakeHandBlock(HandBlock *out, const std::vector<uint64_t> &levelBytes, bool palette, uint64_t slack,
                   bool atMost = false) {
    const uint64_t n = levelBytes.size();
    const uint64_t t = n + 5 > 12 ? n + 5 : 12;
    const uint64_t d = t * P + (palette ? 1024 : 0);
    uint64_t total = d;
    for (uint64_t b : levelBytes)
        total += (b + 3) & ~uint64_t(3);
    const uint64_t need = total + slack;
    uint64_t request = need;
    for (;;) {
        out->block = static_cast<uint8_t *>(MEM_ALLOC(size_t(request), kMemZero));
        const uint64_t usable = MemSize(out->block);
        if (usable == need || !atMost || usable < need) {
            ASSERT_GE(usable, total) << "no room for the image itself";
            out->slack = usable - total;
            break;
        }
        request -= usable - need;
        MemFree(out->block);
    }
    uint8_t **table = reinterpret_cast<uint8_t **>(out->block);
    uint64_t offset = d;
    for (uint64_t i = n; i-- > 0;) {
        table[i] = out->block + offset;
        offset = (offset + levelBytes[i] + 3) & ~uint64_t(3);
    }
    out->dataOffset = d;
}

}  // namespace

TEST(ImgCalc, LevelCountRoundsTheLongerSideToTheNearestPowerOfTwo) {
    const struct {
        uint32_t w, h, levels;
    } rows[] = {{1, 1, 1}, {256, 1, 9}, {2, 1, 2}, {3, 3, 3}, {6, 6, 4}, {256, 256, 9}, {320, 8, 9}, {384, 8, 10},
                {1, 384, 10}, {4096, 4096, 13}, {5, 1, 3}, {7, 7, 4}};
    for (const auto &r : rows)
        EXPECT_EQ(ImgCalcLevelCount({r.w, r.h}), r.levels) << r.w << "x" << r.h;
    EXPECT_ASSERTS(ImgCalcLevelCount({0, 4}));
    EXPECT_ASSERTS(ImgCalcLevelCount({4, 0}));
}

TEST(ImgCalc, LevelSizesCountWholeBlocks) {
    const struct {
        ImgFormat format;
        uint32_t w, h, level;
        uint64_t bytes;
    } rows[] = {
        {kImgFmtDxt1, 1, 1, 0, 8},        {kImgFmtDxt1, 2, 2, 0, 8},       {kImgFmtDxt1, 4, 4, 0, 8},
        {kImgFmtDxt5, 2, 2, 0, 16},       {kImgFmtDxt1, 256, 256, 0, 32768}, {kImgFmtDxt1, 256, 256, 7, 8},
        {kImgFmtArgb8888, 256, 4, 3, 128}, {kImgFmtArgb8888, 256, 4, 8, 4},   {kImgFmtRgb888, 5, 3, 0, 45},
        {kImgFmtArgb8888, 4096, 4096, 0, 4096ull * 4096 * 4},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ImgCalcLevelSize(r.format, {r.w, r.h}, r.level), r.bytes) << r.format << " " << r.w << "x" << r.h;
    EXPECT_EQ(ImgCalcLevelSizeBpp(16, {2, 2}, {3, 3}, 0), 32u);
    EXPECT_ASSERTS(ImgCalcLevelSizeBpp(8, {3, 4}, {4, 4}, 0));
    EXPECT_ASSERTS(ImgCalcLevelSizeBpp(8, {4, 0}, {4, 4}, 0));
}

TEST(ImgMem, LaysOutLevelsSmallestFirstAfterTheTable) {
    const struct {
        ImgFormat format;
        uint32_t w, h, levels;
        bool palette;
        uint64_t tableEntries;
        std::vector<uint64_t> offsets;  // level 0 first, from the block start
        uint64_t total;
    } rows[] = {
        {kImgFmtArgb8888, 4, 4, 0, false, 12, {12 * P + 20, 12 * P + 4, 12 * P}, 12 * P + 84},
        {kImgFmtP8, 4, 4, 0, true, 12, {12 * P + 1024 + 8, 12 * P + 1024 + 4, 12 * P + 1024}, 12 * P + 1024 + 24},
        {kImgFmtArgb8888, 256, 256, 1, false, 12, {12 * P}, 12 * P + 262144},
        {kImgFmtRgb888, 3, 1, 0, false, 12, {12 * P + 8, 12 * P + 4, 12 * P}, 12 * P + 8 + 12},  // 9 bytes round up to
                                                                                                 // 12
    };
    for (const auto &r : rows) {
        uint32_t *palette = nullptr;
        ImgImage image = ImgCreate(r.format, {r.w, r.h}, r.levels, r.palette ? &palette : nullptr);
        ASSERT_EQ(LevelsOf(image), r.offsets.size()) << r.format;
        for (size_t i = 0; i < r.offsets.size(); ++i)
            EXPECT_EQ(Offset(image[i], image), r.offsets[i]) << r.format << " level " << i;
        for (uint64_t i = r.offsets.size(); i < r.tableEntries; ++i)
            EXPECT_EQ(image[i], nullptr);
        EXPECT_EQ(MemSize(image), UsableFor(r.total)) << r.format;
        if (r.palette) {
            EXPECT_EQ(Offset(palette, image), r.tableEntries * P);
        }
        EXPECT_TRUE(ImgIsValid(image, r.format, {r.w, r.h}, r.levels, r.palette)) << r.format;
        ImgDestroy(image);
    }

    // DXT5 256x256: 9 levels, a table of 14 entries, level 0 ends the block.
    ImgImage dxt = ImgCreate(kImgFmtDxt5, {256, 256}, 0, nullptr);
    EXPECT_EQ(LevelsOf(dxt), 9u);
    EXPECT_EQ(Offset(dxt[8], dxt), 14 * P);
    EXPECT_EQ(Offset(dxt[0], dxt), 14 * P + 21872);
    EXPECT_EQ(MemSize(dxt), UsableFor(14 * P + 87408));
    EXPECT_EQ(dxt[9], nullptr);
    EXPECT_EQ(dxt[13], nullptr);
    ImgDestroy(dxt);
    ImgDestroy(nullptr);
}

TEST(ImgMem, PaletteOnlyForPalettizedFormats) {
    uint32_t *palette = reinterpret_cast<uint32_t *>(&palette);
    ImgImage image = ImgCreate(kImgFmtArgb8888, {4, 4}, 0, &palette);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(Offset(image[2], image), 12 * P);
    ImgDestroy(image);
    // P 8 without a palette pointer: no palette in the block.
    image = ImgCreate(kImgFmtP8, {4, 4}, 0, nullptr);
    EXPECT_EQ(Offset(image[2], image), 12 * P);
    EXPECT_TRUE(ImgIsValid(image, kImgFmtP8, {4, 4}, 0, 0));
    EXPECT_FALSE(ImgIsValid(image, kImgFmtP8, {4, 4}, 0, 1));
    ImgDestroy(image);
}

TEST(ImgMem, CubeHoldsSixChainsAfterTheFacePointers) {
    ImgCubeImage cube = ImgCreateCube(kImgFmtArgb8888, {4, 4}, 0);
    const uint64_t chain = (12 * P + 84 + P - 1) / P * P;  // each chain a whole number of pointers
    for (uint64_t f = 0; f < 6; ++f) {
        EXPECT_EQ(Offset(cube[f], cube), 6 * P + f * chain) << f;
        EXPECT_EQ(Offset(cube[f][2], cube[f]), 12 * P);
        EXPECT_EQ(Offset(cube[f][0], cube[f]), 12 * P + 20);
        EXPECT_EQ(cube[f][3], nullptr);
    }
    EXPECT_EQ(MemSize(cube), UsableFor(6 * P + 6 * chain));
    EXPECT_TRUE(ImgCubeIsValid(cube, kImgFmtArgb8888, {4, 4}, 0));
    EXPECT_FALSE(ImgCubeIsValid(cube, kImgFmtArgb8888, {8, 8}, 0));
    EXPECT_FALSE(ImgCubeIsValid(cube, kImgFmtArgb8888, {4, 4}, 2));
    cube[5][1] += 4;
    EXPECT_FALSE(ImgCubeIsValid(cube, kImgFmtArgb8888, {4, 4}, 0));
    cube[5][1] -= 4;
    std::swap(cube[1], cube[2]);
    EXPECT_FALSE(ImgCubeIsValid(cube, kImgFmtArgb8888, {4, 4}, 0));
    std::swap(cube[1], cube[2]);
    EXPECT_TRUE(ImgCubeIsValid(cube, kImgFmtArgb8888, {4, 4}, 0));
    ImgDestroy(cube);
    EXPECT_FALSE(ImgCubeIsValid(nullptr, kImgFmtDxt1, {4, 4}, 0));
    EXPECT_ASSERTS(ImgCreateCube(kImgFmtP8, {4, 4}, 0));
    EXPECT_ASSERTS(ImgCubeIsValid(nullptr, kImgFmtP8, {4, 4}, 0));

    ImgCubeImage dxt = ImgCreateCube(kImgFmtDxt1, {16, 8}, 2);
    EXPECT_TRUE(ImgCubeIsValid(dxt, kImgFmtDxt1, {16, 8}, 2));
    EXPECT_FALSE(ImgCubeIsValid(dxt, kImgFmtDxt1, {16, 8}, 0));
    ImgDestroy(dxt);
}

TEST(ImgMem, ValidatorAllowsUpTo4096BytesOfSlack) {
    const std::vector<uint64_t> argb4x4 = {64, 16, 4};
    const struct {
        uint64_t slack;
        bool atMost, valid;
    } rows[] = {{0, false, true}, {1, false, true}, {4096, true, true}, {4097, false, false}, {20000, false, false}};
    for (const auto &r : rows) {
        HandBlock b;
        MakeHandBlock(&b, argb4x4, false, r.slack, r.atMost);
        EXPECT_EQ(ImgIsValid(b.block, kImgFmtArgb8888, {4, 4}, 0, 0), r.valid) << r.slack << " (got " << b.slack << ")";
    }
    HandBlock p8;
    MakeHandBlock(&p8, {16, 4, 1}, true, 4096, true);
    EXPECT_TRUE(ImgIsValid(p8.block, kImgFmtP8, {4, 4}, 0, 1));
}

TEST(ImgMem, ValidatorRejectsBlocksThatAreNotThatImage) {
    HandBlock b;
    MakeHandBlock(&b, {64, 16, 4}, false, 0);
    uint8_t **table = reinterpret_cast<uint8_t **>(b.block);
    ASSERT_TRUE(ImgIsValid(b.block, kImgFmtArgb8888, {4, 4}, 0, 0));

    EXPECT_FALSE(ImgIsValid(nullptr, kImgFmtArgb8888, {4, 4}, 0, 0));
    EXPECT_FALSE(ImgIsValid(b.block, kImgFmtArgb8888, {8, 4}, 0, 0));
    EXPECT_FALSE(ImgIsValid(b.block, kImgFmtArgb8888, {4, 4}, 2, 0));
    EXPECT_FALSE(ImgIsValid(b.block, kImgFmtArgb4444, {4, 4}, 0, 0));

    // A non-null entry after the last level, at the first and the last slot.
    for (uint64_t slot : {uint64_t(3), uint64_t(11)}) {
        table[slot] = b.block;
        EXPECT_FALSE(ImgIsValid(b.block, kImgFmtArgb8888, {4, 4}, 0, 0)) << slot;
        table[slot] = nullptr;
    }
    // A level off its place.
    table[1] += 4;
    EXPECT_FALSE(ImgIsValid(b.block, kImgFmtArgb8888, {4, 4}, 0, 0));
    table[1] -= 4;

    // The smallest level pointing into the table (no room for the null
    // entry), below the block, or far past it: not an image, answered false.
    uint8_t *const last = table[2];
    for (uint8_t *bad : {b.block + 2 * P, b.block + P, b.block, b.block - 64, b.block + (uint64_t(1) << 40)}) {
        table[2] = bad;
        EXPECT_FALSE(ImgIsValid(b.block, kImgFmtArgb8888, {4, 4}, 0, 0));
        EXPECT_FALSE(ImgIsValid(b.block, kImgFmtP8, {4, 4}, 0, 1));
    }
    table[2] = last;
    EXPECT_TRUE(ImgIsValid(b.block, kImgFmtArgb8888, {4, 4}, 0, 0));

    // A block too small to hold the table.
    uint8_t *tiny = static_cast<uint8_t *>(MEM_ALLOC(size_t(2 * P), kMemZero));
    EXPECT_FALSE(ImgIsValid(tiny, kImgFmtArgb8888, {4, 4}, 0, 0));
    MemFree(tiny);
}

TEST(ImgMem, SetLevelCountAddsAndRemovesLevelsAtTheLargeEnd) {
    // Fill each level with its own byte so moves can be followed.
    auto fill = [](ImgImage image, ImgFormat format, ImgSize size) {
        for (uint32_t i = 0; image[i]; ++i)
            std::memset(image[i], int(0x10 + i), size_t(ImgCalcLevelSize(format, size, i)));
    };
    auto holds = [](ImgImage image, ImgFormat format, ImgSize size, uint32_t level, int byte) {
        const uint64_t bytes = ImgCalcLevelSize(format, size, level);
        for (uint64_t k = 0; k < bytes; ++k)
            if (image[level][k] != byte)
                return false;
        return true;
    };

    // The same count: the same image, untouched.
    ImgImage image = ImgCreate(kImgFmtArgb8888, {4, 4}, 0, nullptr);
    uint8_t *level1 = image[1];
    uint8_t *level2 = image[2];
    EXPECT_EQ(ImgSetLevelCount(image, kImgFmtArgb8888, {4, 4}, 0), image);

    // Removing level 0 of a small chain stays in place: the other levels keep
    // their addresses and move down one number.
    fill(image, kImgFmtArgb8888, {4, 4});
    ImgImage same = ImgSetLevelCount(image, kImgFmtArgb8888, {2, 2}, 0);
    ASSERT_EQ(same, image);
    EXPECT_EQ(same[0], level1);
    EXPECT_EQ(same[1], level2);
    EXPECT_EQ(same[2], nullptr);
    EXPECT_TRUE(ImgIsValid(same, kImgFmtArgb8888, {2, 2}, 0, 0));
    ImgDestroy(same);

    // Removing level 0 of 256x256 frees too much to stay in place: it moves,
    // the kept levels carry their bytes, and the result is a valid image.
    image = ImgCreate(kImgFmtArgb8888, {256, 256}, 0, nullptr);
    fill(image, kImgFmtArgb8888, {256, 256});
    ImgImage smaller = ImgSetLevelCount(image, kImgFmtArgb8888, {128, 128}, 0);
    ASSERT_EQ(LevelsOf(smaller), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(holds(smaller, kImgFmtArgb8888, {128, 128}, i, 0x11 + int(i))) << i;
    EXPECT_TRUE(ImgIsValid(smaller, kImgFmtArgb8888, {128, 128}, 0, 0));

    // Adding a level at the top: the old levels move up one number.
    ImgImage larger = ImgSetLevelCount(smaller, kImgFmtArgb8888, {256, 256}, 0);
    ASSERT_EQ(LevelsOf(larger), 9u);
    for (uint32_t i = 1; i < 9; ++i)
        EXPECT_TRUE(holds(larger, kImgFmtArgb8888, {256, 256}, i, 0x10 + int(i))) << i;
    EXPECT_TRUE(ImgIsValid(larger, kImgFmtArgb8888, {256, 256}, 0, 0));
    ImgDestroy(larger);

    // A partial DXT1 chain: three levels of 64x64 become four of 128x128.
    image = ImgCreate(kImgFmtDxt1, {64, 64}, 3, nullptr);
    fill(image, kImgFmtDxt1, {64, 64});
    image = ImgSetLevelCount(image, kImgFmtDxt1, {128, 128}, 4);
    ASSERT_EQ(LevelsOf(image), 4u);
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_TRUE(holds(image, kImgFmtDxt1, {128, 128}, i, 0x10 + int(i) - 1)) << i;
    EXPECT_TRUE(ImgIsValid(image, kImgFmtDxt1, {128, 128}, 4, 0));
    // And back down to two levels of 32x32: the old levels 2 and 3.
    image = ImgSetLevelCount(image, kImgFmtDxt1, {32, 32}, 2);
    ASSERT_EQ(LevelsOf(image), 2u);
    EXPECT_TRUE(holds(image, kImgFmtDxt1, {32, 32}, 0, 0x11));
    EXPECT_TRUE(holds(image, kImgFmtDxt1, {32, 32}, 1, 0x12));
    EXPECT_TRUE(ImgIsValid(image, kImgFmtDxt1, {32, 32}, 2, 0));
    ImgDestroy(image);

    ImgImage paletted = ImgCreate(kImgFmtP8, {4, 4}, 0, nullptr);
    EXPECT_ASSERTS(ImgSetLevelCount(paletted, kImgFmtP8, {2, 2}, 0));
    ImgDestroy(paletted);
}

TEST(ImgMem, EveryImageHandedOutIsValid) {
    // Created images of every format, and each of them resized up and down
    // at the large end, in place or moved.
    const ImgSize sizes[] = {{1, 1}, {3, 5}, {64, 2}, {256, 256}, {320, 40}};
    for (ImgFormat f = 0; f < kImgFmtCount; ++f) {
        for (const ImgSize &s : sizes) {
            for (uint32_t levels : {0u, 1u, 3u}) {
                uint32_t *palette = nullptr;
                ImgImage image = ImgCreate(f, s, levels, &palette);
                const uint32_t hasPalette = palette != nullptr;
                ASSERT_TRUE(ImgIsValid(image, f, s, levels, hasPalette)) << f << " " << s.width << "x" << s.height;
                if (!hasPalette) {
                    for (const ImgSize &t : {ImgSize{s.width * 2, s.height * 2},
                                             ImgSize{s.width / 2 ? s.width / 2 : 1, s.height / 2 ? s.height / 2 : 1}}) {
                        const uint32_t to = levels ? levels + (t.width > s.width ? 1 : 0) : 0;
                        image = ImgSetLevelCount(image, f, t, to);
                        ASSERT_TRUE(ImgIsValid(image, f, t, to, 0)) << f << " to " << t.width << "x" << t.height;
                    }
                }
                ImgDestroy(image);
            }
        }
        if (!(ImgFmtGetFlags(f) & IMG_FMT_PALETTED)) {
            ImgCubeImage cube = ImgCreateCube(f, {20, 12}, 0);
            EXPECT_TRUE(ImgCubeIsValid(cube, f, {20, 12}, 0)) << f;
            ImgDestroy(cube);
        }
    }
}
