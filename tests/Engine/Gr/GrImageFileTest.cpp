// The graphics core's image files and level operations: files written and
// read back whole, cube maps face by face, mip rebuilding through the scaler,
// and the checks of rectangle blits.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The same seed gives the same bytes, so a failure can be repeated. One generator runs through all
// the levels, and n counts bytes, not pixels, so for a DXT format this fills the blocks with
// arbitrary bits. The caller destroys the image.
ImgImage RandomImage(ImgFormat format, ImgSize size, uint32_t seed) {
    std::mt19937 rng(seed);
    ImgImage image = ImgCreate(format, size, 0, nullptr);
    const uint32_t levels = ImgCalcLevelCount(size);
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t n = ImgCalcLevelSize(format, size, i);
        for (uint64_t b = 0; b < n; ++b)
            image[i][b] = uint8_t(rng());
    }
    return image;
}

// The size is that of level 0, and the byte count of each level follows from it and i. Levels are
// compared one by one through their own pointers; both images must hold at least the given number
// of them.
bool LevelsEqual(const uint8_t *const *a, const uint8_t *const *b, ImgFormat format, ImgSize size, uint32_t levels) {
    for (uint32_t i = 0; i < levels; ++i) {
        if (memcmp(a[i], b[i], ImgCalcLevelSize(format, size, i)) != 0)
            return false;
    }
    return true;
}

class GrImageFile : public testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the file workers are stopped by the time
    // dir goes away.
    void TearDown() override { ExeIoStopWorkers(kPlatInfinite); }
    TempDir dir;
    std::u16string Name(const char *leaf) { return FullProgramPath(dir.Path() + "/" + leaf); }
};

TEST_F(GrImageFile, WrittenFilesReadBackWithEqualPixels) {
    struct Case {
        const char *leaf;
        ImgFormat format;
        ImgSize size;
    };
    // The upper-case extension shows that case does not matter in choosing the writer. The chains
    // have 6, 5 and 7 levels, the first from a picture that is not square.
    const Case cases[] = {
        {"a.dds", kImgFmtArgb8888, {32, 16}},
        {"b.DDS", kImgFmtDxt5, {16, 16}},
        {"c.qtex", kImgFmtDxt1, {64, 64}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leaf);
        ImgImage image = RandomImage(c.format, c.size, 7);
        if (c.format != kImgFmtArgb8888) {  // DXT data of the encoder, so every block is one it would write
            ImgImage argb = RandomImage(kImgFmtArgb8888, c.size, 9);
            ImgBltConvert(image, nullptr, c.format, nullptr, argb, nullptr, kImgFmtArgb8888, nullptr, c.size,
                          ImgCalcLevelCount(c.size), 0, nullptr);
            ImgDestroy(argb);
        }
        const std::u16string name = Name(c.leaf);
        ASSERT_EQ(GrImageWriteFile(name.c_str(), image, nullptr, c.format, c.size, 0), 1);
        // The reader opens the same name next, so file work still under way has to finish first.
        WaitForFileWork();
        ImgImage read = nullptr;
        // The outs start at values no case expects, so a read that left them alone could not pass.
        ImgFormat format = kImgFmtNone;
        ImgSize size{};
        uint32_t levels = 0;
        ASSERT_EQ(GrImageReadFile(name.c_str(), &read, nullptr, &format, &size, &levels), 1);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(size.width, c.size.width);
        EXPECT_EQ(size.height, c.size.height);
        // The write was given a level limit of 0, which stands for the whole chain: 32 x 16 gives
        // 32, 16, 8, 4, 2, 1 on the longer side, so 6 levels.
        const uint32_t chain = ImgCalcLevelCount(c.size);
        EXPECT_EQ(levels, chain);
        EXPECT_TRUE(LevelsEqual(read, image, c.format, c.size, chain));
        ImgDestroy(read);
        ImgDestroy(image);
    }
}

TEST_F(GrImageFile, MissingFilesAndUnknownExtensionsFail) {
    ImgImage image = RandomImage(kImgFmtArgb8888, {4, 4}, 1);
    const std::u16string unknown = Name("x.xyz");
    EXPECT_EQ(GrImageWriteFile(unknown.c_str(), image, nullptr, kImgFmtArgb8888, {4, 4}, 0), 0);
    // Without the wait, a file made late by a worker could be missed by the count below.
    WaitForFileWork();
    EXPECT_EQ(dir.CountEntries(), 0u) << "an unknown extension creates no file";

    // A pointer that is not null but is no image either: it is never read through, and only shows
    // that the failed read sets it to null. The format and level count are preset for the same
    // reason.
    ImgImage read = reinterpret_cast<ImgImage>(&image);
    ImgFormat format = kImgFmtArgb8888;
    uint32_t levels = 9;
    const std::u16string missing = Name("missing.dds");
    EXPECT_EQ(GrImageReadFile(missing.c_str(), &read, nullptr, &format, nullptr, &levels), 0);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(format, kImgFmtNone);
    EXPECT_EQ(levels, 0u);
    ImgDestroy(image);
}

// A cube DDS written field by field: header, then each face with its chain.
Bytes CubeDds(ImgSize size, uint32_t levels, std::vector<Bytes> *faceLevels) {
    // The 4 bytes of "DDS " and the 124-byte header make 128, and pixel data follows directly. The
    // put helper copies values in the machine's own byte order, which matches the file's on
    // little-endian machines.
    Bytes b(128, 0);
    auto put = [&](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
    memcpy(&b[0], "DDS ", 4);
    put(4, 124);
    // The header fields that are filled in: caps, height, width, pixel format and level count.
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    put(12, size.height);
    put(16, size.width);
    put(28, levels);
    put(76, 32);        // pixel format size
    put(80, 0x4);       // FourCC
    memcpy(&b[84], "DXT1", 4);
    put(108, 0x1000 | 0x8 | 0x400000);
    // The cube map bit together with the bits of all six faces; the test clears this field to turn
    // the file into a flat picture.
    put(112, 0x200 | 0xFC00);
    std::mt19937 rng(3);
    // Faces are the outer loop, as DDS stores a face's whole chain before the next face. Level i
    // of a face is therefore found at faceLevels[face * levels + i].
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t i = 0; i < levels; ++i) {
            Bytes level(ImgCalcLevelSize(kImgFmtDxt1, size, i));
            for (uint8_t &v : level)
                v = uint8_t(rng());
            b.insert(b.end(), level.begin(), level.end());
            faceLevels->push_back(level);
        }
    }
    return b;
}

TEST(GrImageCube, SixFacesReadIntoOneCubeImage) {
    std::vector<Bytes> expected;
    const Bytes file = CubeDds({16, 16}, 3, &expected);
    ImgCubeImage cube = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize size{};
    uint32_t levels = 0;
    ASSERT_EQ(GrImageReadCubeDds(uint32_t(file.size()), file.data(), {&cube, &format, &size, &levels}), 1);
    EXPECT_EQ(format, kImgFmtDxt1);
    EXPECT_EQ(size.width, 16u);
    EXPECT_EQ(levels, 3u);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Bytes(cube[face][i], cube[face][i] + expected[face * 3 + i].size()), expected[face * 3 + i])
                << face << " " << i;
    ImgDestroy(cube);

    // Not a cube, or cut short: 0 with every out cleared (and each optional).
    Bytes flat = file;
    // Clears only the cube bits and leaves the size and data as they were, so the refusal can come
    // from nothing else.
    memset(&flat[112], 0, 4);
    format = kImgFmtDxt5;
    EXPECT_EQ(GrImageReadCubeDds(uint32_t(flat.size()), flat.data(), {&cube, &format, nullptr, nullptr}), 0);
    EXPECT_EQ(cube, nullptr);
    EXPECT_EQ(format, kImgFmtNone);
    // Cut short: fewer levels while each face still fits, none once five
    // faces no longer do.
    EXPECT_EQ(GrImageReadCubeDds(uint32_t(file.size() - 1), file.data(), {nullptr, &format, nullptr, &levels}), 1);
    EXPECT_EQ(levels, 2u);
    // 100 bytes of data do not even hold the 128 bytes of one face's level 0.
    EXPECT_EQ(GrImageReadCubeDds(128 + 100, file.data(), {nullptr, &format, nullptr, &levels}), 0);
    EXPECT_EQ(format, kImgFmtNone);
    EXPECT_EQ(GrImageReadCubeDds(0, nullptr, {}), 0);
}

TEST(GrImageMips, RebuildEachLevelFromTheOneAboveWithTheScaler) {
    const ImgSize size{256, 256};
    ImgImage image = RandomImage(kImgFmtArgb8888, size, 5);
    EXPECT_EQ(GrImageLevelCount(size), 9u);
    GrImageGenerateMips(image, nullptr, {kImgFmtArgb8888, size, 1, 0, 0.5f});
    // Level i is checked against a scaling of the level above as the call left it, so one wrong
    // level does not make all those below it fail. The plain shifts suffice because the picture is
    // square and level 8 is exactly 1 x 1.
    for (uint32_t i = 1; i < 9; ++i) {
        const ImgSize above{256u >> (i - 1), 256u >> (i - 1)};
        const ImgSize here{256u >> i, 256u >> i};
        Bytes expected(ImgCalcLevelSize(kImgFmtArgb8888, size, i));
        ImgScale(expected.data(), here, image[i - 1], above, 0.5f);
        EXPECT_EQ(Bytes(image[i], image[i] + expected.size()), expected) << "level " << i;
    }
    ImgDestroy(image);

    // Another format goes through ARGB 8888; level 0 stays as it was; first
    // at or past the count changes nothing.
    ImgImage rgb = RandomImage(kImgFmtRgb565, {8, 8}, 6);
    // In RGB 565, 8 x 8 pixels take 128 bytes and 4 x 4 take 32. The chain has 4 levels, so the
    // first level of 4 in the next call is just past its end.
    const Bytes top(rgb[0], rgb[0] + 128), second(rgb[1], rgb[1] + 32);
    GrImageGenerateMips(rgb, nullptr, {kImgFmtRgb565, {8, 8}, 4, 0, 0.5f});
    EXPECT_EQ(Bytes(rgb[1], rgb[1] + 32), second);
    GrImageGenerateMips(rgb, nullptr, {kImgFmtRgb565, {8, 8}, 1, 2, 0.5f});
    EXPECT_EQ(Bytes(rgb[0], rgb[0] + 128), top);
    EXPECT_NE(Bytes(rgb[1], rgb[1] + 32), second);
    // Level 0 has no level above it to be built from.
    EXPECT_ASSERTS(GrImageGenerateMips(rgb, nullptr, {kImgFmtRgb565, {8, 8}, 0, 0, 0.5f}));
    ImgDestroy(rgb);
}

TEST(GrImageRect, ChecksRefuseAndCopiesLandAtThePosition) {
    ImgImage src = RandomImage(kImgFmtArgb8888, {8, 8}, 2);
    ImgImage dst = ImgCreate(kImgFmtArgb8888, {16, 16}, 0, nullptr);
    memset(dst[0], 0, 16 * 16 * 4);
    GrImageBltRect(dst, nullptr, kImgFmtArgb8888, {{4, 2}, {16, 16}, src, nullptr, kImgFmtArgb8888, {0, 0, 8, 8},
                                                    {8, 8}, 1, 0});
    // Row y of the source starts at byte y * 32 and lands two rows down and four pixels in. For y
    // = 0 that is byte (2 * 16 + 4) * 4 = 144 of the destination.
    for (uint32_t y = 0; y < 8; ++y)
        EXPECT_EQ(memcmp(dst[0] + ((y + 2) * 16 + 4) * 4, src[0] + y * 8 * 4, 32), 0) << y;

    ImgImage dxt = ImgCreate(kImgFmtDxt1, {16, 16}, 0, nullptr);
    // The blocks were never filled, and their content does not matter: the copy only serves to
    // show that the refused calls wrote nothing.
    const Bytes before(dxt[0], dxt[0] + 128);
    struct Bad {
        const char *why;
        ImgFormat destinationFormat;
        GrImageRectArgs args;
    };
    // Each row breaks the one rule it names. All of them are aimed at the DXT image, even where
    // the format says ARGB 8888, so the refusal has to come before any pixel is written.
    const Bad bad[] = {
        {"DXT destination at x = 2", kImgFmtDxt1, {{2, 0}, {16, 16}, src, nullptr, kImgFmtArgb8888, {0, 0, 8, 8}, {8, 8}, 0, 0}},
        {"DXT rectangle off the grid", kImgFmtDxt1, {{0, 0}, {16, 16}, src, nullptr, kImgFmtArgb8888, {0, 0, 6, 8}, {8, 8}, 0, 0}},
        {"source side not a power of two", kImgFmtArgb8888, {{0, 0}, {16, 16}, src, nullptr, kImgFmtArgb8888, {0, 0, 4, 4}, {8, 6}, 0, 0}},
        {"palettized source without palette", kImgFmtArgb8888, {{0, 0}, {16, 16}, src, nullptr, kImgFmtP8, {0, 0, 4, 4}, {8, 8}, 0, 0}},
        {"rectangle past the source", kImgFmtArgb8888, {{0, 0}, {16, 16}, src, nullptr, kImgFmtArgb8888, {0, 0, 16, 4}, {8, 8}, 0, 0}},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.why);
        EXPECT_ASSERTS(GrImageBltRect(dxt, nullptr, b.destinationFormat, b.args));
    }
    EXPECT_EQ(Bytes(dxt[0], dxt[0] + 128), before);
    ImgDestroy(dxt);
    ImgDestroy(dst);
    ImgDestroy(src);
}

}  // namespace
