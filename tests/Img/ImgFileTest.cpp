// The image file lists: writers by extension, the reader order, and the raw
// writer.
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

// Looks up writers by name and readers by content, then passes small levels through memory. The
// lookups return pointers to list rows, so a choice is checked by comparing function or row
// addresses. Writers fill a CArray given by the caller, which can be handed to several calls in
// turn.
TEST(ImgFile, WriterIsChosenByTheLastExtensionWithoutCase) {
    struct Case {
        const char16_t *name;
        ImgWriteFn expected;
    };
    // The last dot decides, so a.b.dds is a DDS name, and a name without a dot is compared whole.
    // A mere beginning of an extension, as in x.dd, finds nothing.
    const Case cases[] = {
        {u"shot.DDS", ImgDdsWrite},
        {u"a.b.dds", ImgDdsWrite},
        {u"dds", ImgDdsWrite},
        {u".dds", ImgDdsWrite},
        {u"maps\\tile.QtEx", ImgQtexWrite},
        {u"terrain.qttx", ImgQttxWrite},
        {u"dump.raw", ImgRawWrite},
        {u"photo.jpeg", nullptr},
        {u"folder.dds\\name", nullptr},  // the dot is not in the last component
        {u"x.dd", nullptr},
        {u"", nullptr},
    };
    for (const Case &c : cases) {
        const ImgFileWriter *w = ImgFileFindWriter(c.name);
        EXPECT_EQ(w ? w->write : nullptr, c.expected);
    }
    EXPECT_EQ(ImgFileFindWriter(nullptr), nullptr);
}

TEST(ImgFile, ReadersAreTriedInOrder) {
    uint32_t count;
    const ImgFileReader *readers = ImgFileReaders(&count);
    // An ASSERT, because rows 0 and 1 are read directly below.
    ASSERT_GE(count, 2u);
    EXPECT_EQ(readers[0].probe, ImgQtexProbe);
    EXPECT_STREQ(readers[1].name, "DDS");

    // A DDS file is found by the DDS reader; bytes nobody takes find none.
    uint8_t px[16] = {1, 2, 3, 4};
    uint8_t *levels[1] = {px};
    CArray<uint8_t> dds;
    // 2 x 2 pixels of 4 bytes take exactly the 16 bytes of px.
    ASSERT_TRUE(ImgDdsWrite(levels, nullptr, kImgFmtArgb8888, {2, 2}, 1, &dds));
    ImgFormat format;
    ImgSize size;
    uint32_t n;
    EXPECT_EQ(ImgFileFindReader(dds.data, dds.count, &format, &size, &n), &readers[1]);
    EXPECT_EQ(format, kImgFmtArgb8888);
    std::vector<uint8_t> junk(300, 0x5A);
    EXPECT_EQ(ImgFileFindReader(junk.data(), junk.size(), &format, &size, &n), nullptr);
    // The pointer is valid here, so the length alone must make every reader decline.
    EXPECT_EQ(ImgFileFindReader(junk.data(), 0, &format, &size, &n), nullptr);
}

TEST(ImgFile, RawWriterWritesLevelZeroWhole) {
    std::vector<uint8_t> px(64);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i);
    uint8_t *levels[1] = {px.data()};
    CArray<uint8_t> out;
    // 4 x 2 pixels of 2 bytes are 16 bytes. The buffer holds 64, so the count shows that the
    // writer works from format and size.
    ASSERT_TRUE(ImgRawWrite(levels, nullptr, kImgFmtRgb565, {4, 2}, 1, &out));
    ASSERT_EQ(out.count, 16u);
    EXPECT_EQ(memcmp(out.data, px.data(), 16), 0);
    // A DXT level of part blocks is written with its whole blocks.
    ASSERT_TRUE(ImgRawWrite(levels, nullptr, kImgFmtDxt1, {6, 6}, 1, &out));
    // 6 x 6 rounds up to 2 x 2 blocks of 8 bytes, which is 32. The count also shows that a second
    // write replaces the earlier 16 bytes and does not append.
    EXPECT_EQ(out.count, 32u);
    EXPECT_FALSE(ImgRawWrite(levels, nullptr, kImgFmtP8, {4, 2}, 1, &out));
    // Only one level pointer exists, so the refusal has to come before a second one is read.
    EXPECT_FALSE(ImgRawWrite(levels, nullptr, kImgFmtRgb565, {4, 2}, 2, &out));
}

TEST(ImgFile, AFileInMemoryKeepsItsPaletteOnlyWhenTheCallerTakesIt) {
    // A 4 x 2 paletted BMP with two opaque colours, written and read back.
    ImgImage source = ImgCreate(kImgFmtP8, {4, 2}, 1, nullptr);
    std::vector<uint32_t> palette(kImgPaletteEntries, 0xFF000000u);
    palette[1] = 0xFF204060u;
    for (uint32_t i = 0; i < 8; ++i)
        source[0][i] = uint8_t(i & 1);
    CArray<uint8_t> file;
    ASSERT_EQ(ImgFileWriteMemory(u"picture.BMP", source, palette.data(), kImgFmtP8, {4, 2}, 1, &file), 1);
    EXPECT_EQ(ImgFileWriteMemory(u"picture.none", source, palette.data(), kImgFmtP8, {4, 2}, 1, &file), 0);
    // Fills the array anew, so the reads below do not depend on what the refused call left in it.
    ASSERT_EQ(ImgFileWriteMemory(u"picture.bmp", source, palette.data(), kImgFmtP8, {4, 2}, 1, &file), 1);

    ImgImage image = nullptr;
    uint32_t *kept = nullptr;
    ImgFormat format = kImgFmtNone;
    // Starts at a value other than 0, so the 0 expected below proves that the call stored it.
    uint32_t path = 9;
    ASSERT_EQ(ImgFileReadMemory(file.count, file.data, &image, &kept, &format, nullptr, nullptr, &path), 1);
    EXPECT_EQ(format, kImgFmtP8);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept[1] & 0xFFFFFFu, 0x204060u);
    EXPECT_EQ(path, 0u) << "nothing was converted";
    // The next read overwrites the pointer, so the first image is released here.
    ImgDestroy(image);

    // Without a palette out an opaque palette becomes RGB 888.
    ImgSize size{0, 0};
    ASSERT_EQ(ImgFileReadMemory(file.count, file.data, &image, nullptr, &format, &size, nullptr, &path), 1);
    EXPECT_EQ(format, kImgFmtRgb888);
    EXPECT_EQ(size.width, 4u);
    EXPECT_EQ(size.height, 2u);
    EXPECT_NE(path, 0u);
    // Pixel 1 has index 1, whose colour 0x204060 is stored lowest byte first.
    const uint8_t *second = image[0] + 3;  // B, G, R of pixel 1
    EXPECT_EQ(second[0], 0x60);
    EXPECT_EQ(second[1], 0x40);
    EXPECT_EQ(second[2], 0x20);
    ImgDestroy(image);
    ImgDestroy(source);
    ArrayDestroy(&file);
}
