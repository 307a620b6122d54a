// Terrain texture files: expansion of the compact form against the python
// model, loading the full form, and the solid fallback.
#include <cstring>
#include <fstream>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"
#include "TrnTestSupport.h"

namespace {

// The model runs once, on the first call, and the records stay for the rest of the process, so the
// tests share one set of textures. They are looked up by name with at(), which throws on a name
// the model did not write.
const TrnRecords &Compact() {
    static const TrnRecords records = RunTerrainModel("terrain_texture_model.py", "compact");
    return records;
}

// The expanded bytes are copied into a vector before the CArray goes out of scope, so the result
// stands on its own. The return code goes out through *ok, since the vector alone does not tell a
// failed expansion from a good one.
std::vector<uint8_t> Bloat(const std::vector<uint8_t> &compact, int *ok) {
    CArray<uint8_t> out;
    *ok = TrnTextureBloat(uint32_t(compact.size()), compact.data(), &out);
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

// Copied with memcpy because the offset need not be a multiple of 4: the trailer follows a
// container of arbitrary length. Nothing checks the range, so at + 4 must not exceed bytes.size().
uint32_t Word(const std::vector<uint8_t> &bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the caller opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// A texture loaded from a file of these bytes through an open handle;
// *after receives the file's bytes once the load is done.
TrnTexture *LoadFrom(const TempDir &dir, const char *leaf, const std::vector<uint8_t> &bytes,
                     std::vector<uint8_t> *after = nullptr) {
    const std::string path = dir.Path() + "/" + leaf;
    WriteFile(path, bytes);
    const std::u16string name = ProgramPath(path);
    uint32_t error = 0;
    // Write access is asked for as well, because loading a compact texture replaces the file's
    // contents with the full form through this same handle.
    HFile file = FileOpen(name.c_str(), kFileRead | kFileWrite, &error);
    EXPECT_TRUE(file) << path;
    TrnTexture *texture = TrnTextureCreate(name.c_str(), file);
    if (file)
        HandleClose(HandleOf(file));
    // The file is read back only after this wait; read earlier, *after could hold the contents
    // from before the load wrote them. The caller's own handle is already closed by then.
    WaitForFileWork();
    if (after) {
        const std::string data = ReadWholeFile(path);
        after->assign(data.begin(), data.end());
    }
    // The caller owns the texture and ends it with TrnTextureDestroy.
    return texture;
}

bool IsSolidWhite(const TrnTexture *t) {
    // One DXT3 block: 8 bytes of explicit alpha, fully opaque, then the two 565 end colours, both
    // 0xFFFF, then index bits of 0 that pick the first colour for each of the 16 texels.
    static const uint8_t kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    for (uint32_t level = 0; level < 4; ++level) {
        // The cell image is 32 blocks across at level 0 and halves with each level: 1024, 256, 64
        // and 16 blocks.
        const uint32_t blocks = (32 >> level) * (32 >> level);
        for (uint32_t b = 0; b < blocks; ++b)
            if (std::memcmp(t->cellImage[level] + 16 * b, kWhite, 16) != 0)
                return false;
    }
    // Level 8 of a 256 texel image is a single texel, which still takes one whole block, so one
    // comparison covers it. The average is a 565 colour, hence 0xFFFF for white.
    return t->fullImage && std::memcmp(t->fullImage[8], kWhite, 16) == 0 && t->averageColor == 0xFFFF;
}

}  // namespace

TEST(TrnTexFile, CompactTexturesExpandToTheModelsCellImageAverageAndTrailer) {
    TempDir dir;
    for (const char *which : {"solid", "two"}) {
        const std::vector<uint8_t> &compact = Compact().at(which);
        int ok = 0;
        const std::vector<uint8_t> full = Bloat(compact, &ok);
        ASSERT_EQ(ok, 1) << which;
        // The trailer: the container's offset, 0, "XTTQ"; the container is
        // a chunk file of type 7 right after the image.
        ASSERT_GT(full.size(), 12u);
        // The trailer is the last 12 bytes, so its words sit 12, 8 and 4 bytes before the end, and
        // the container fills the space from riffOffset up to the trailer.
        const uint32_t riffOffset = Word(full, full.size() - 12);
        EXPECT_EQ(Word(full, full.size() - 8), 0u);
        EXPECT_EQ(std::memcmp(full.data() + full.size() - 4, "XTTQ", 4), 0);
        EXPECT_EQ(std::memcmp(full.data(), "QTTX", 4), 0);
        // Stops the test here if the offset is out of range, since the unsigned length computed
        // for RiffGetType would otherwise wrap round.
        ASSERT_LT(riffOffset, full.size() - 12);
        EXPECT_EQ(RiffGetType(uint32_t(full.size() - 12 - riffOffset), full.data() + riffOffset), 7);

        std::vector<uint8_t> after;
        TrnTexture *texture = LoadFrom(dir, which, compact, &after);
        EXPECT_EQ(after, full) << which << ": the file holds the full form";
        ASSERT_TRUE(texture->fullImage && texture->cellImage);
        // The texture's level 0 is the compact one's (the "QTTX" form
        // rebuilds the two-block frame of each quarter itself).
        ImgImage source = nullptr;
        ASSERT_TRUE(GrImageReadMemory(uint32_t(compact.size()), compact.data(), &source, nullptr, nullptr, nullptr,
                                      nullptr));
        uint32_t differ = 0;
        // The 64 x 64 blocks are split into four quarters of 32 x 32, and only blocks 2 to 29 of a
        // quarter in each direction are compared. Block 2147 is column 35, row 33, so x = 3 and y
        // = 1 in its quarter, and it is skipped as part of the frame.
        for (uint32_t b = 0; b < 64 * 64; ++b) {
            const uint32_t x = b % 64 % 32, y = b / 64 % 32;
            if (x < 2 || x >= 30 || y < 2 || y >= 30)
                continue;
            // Compared decoded: the form may store a block in another
            // coding of the same texels.
            uint32_t want[16], got[16];
            ImgDxtDecodeBlock(want, source[0] + 16 * b, kImgDxtAlphaExplicit, kImgDxtColorPlain);
            ImgDxtDecodeBlock(got, texture->fullImage[0] + 16 * b, kImgDxtAlphaExplicit, kImgDxtColorPlain);
            // Differences are counted and checked once after the loop, which gives one message for
            // each texture instead of thousands.
            differ += std::memcmp(want, got, sizeof want) != 0;
        }
        EXPECT_EQ(differ, 0u) << which;
        GrImageDestroy(source);

        // The model builds the cells from the texture's levels 2..5 and 8.
        std::vector<uint8_t> levels;
        for (uint32_t level : {2u, 3u, 4u, 5u, 8u}) {
            // Blocks across a level, with at least one for levels smaller than a block. Levels 2,
            // 3, 4, 5 and 8 give 16, 8, 4, 2 and 1, so the model gets 4096 + 1024 + 256 + 64 + 16
            // = 5456 bytes, packed in that order.
            const uint32_t across = (256 >> level) >= 4 ? (256 >> level) / 4 : 1;
            levels.insert(levels.end(), texture->fullImage[level], texture->fullImage[level] + across * across * 16);
        }
        const std::string levelsPath = dir.Path() + "/levels.bin";
        WriteFile(levelsPath, levels);
        const TrnRecords expected = RunTerrainModel("terrain_texture_model.py", "cells " + levelsPath);
        for (uint32_t level = 0; level < 4; ++level) {
            const std::vector<uint8_t> want = RecordAs<uint8_t>(expected, "level" + std::to_string(level));
            const std::vector<uint8_t> mask = RecordAs<uint8_t>(expected, "mask" + std::to_string(level));
            ASSERT_EQ(want.size(), mask.size() * 16);
            uint32_t checked = 0, wrong = 0;
            for (size_t b = 0; b < mask.size(); ++b) {
                // The mask has one byte for each 16-byte block, and 0 marks a block whose exact
                // bytes the model does not settle.
                if (!mask[b])
                    continue;
                ++checked;
                wrong += std::memcmp(want.data() + 16 * b, texture->cellImage[level] + 16 * b, 16) != 0;
            }
            EXPECT_EQ(wrong, 0u) << which << " level " << level;
            // Without this lower bound a mask of zeros would pass with nothing compared. Level 0
            // needs half its blocks checked and the others three eighths: of 1024 blocks 512, of
            // 256 blocks 96.
            EXPECT_GE(checked, mask.size() * (level ? 3 : 4) / 8) << "most blocks are fixed by the model";
        }
        EXPECT_EQ(texture->averageColor, RecordAs<uint16_t>(expected, "average").at(0)) << which;
        // Cell 3 is quadrant 0 turned by 180 degrees: the image library's
        // flip of that quadrant in both directions.
        std::vector<uint8_t> quadrant(8 * 8 * 16);
        // Level 2 is 16 blocks wide and the quadrant 8, so each pass copies the first 128 bytes of
        // a 256-byte row.
        for (uint32_t by = 0; by < 8; ++by)
            std::memcpy(quadrant.data() + by * 8 * 16, texture->fullImage[2] + by * 16 * 16, 8 * 16);
        // ImgFlip takes an array of level pointers and works in place; a single pointer serves as
        // an array of one level.
        uint8_t *level = quadrant.data();
        ImgFlip(&level, kImgFmtDxt3, 32, 32, 1, 1, 1);
        // A cell's 64 blocks lie together at level 0, so cell 3 starts 3 x 64 x 16 = 3072 bytes
        // in.
        EXPECT_EQ(std::memcmp(quadrant.data(), texture->cellImage[0] + 3 * 64 * 16, quadrant.size()), 0) << which;
        TrnTextureDestroy(texture);
    }
}

TEST(TrnTexFile, AFullFormLoadsAgainWithoutExpanding) {
    TempDir dir;
    int ok = 0;
    const std::vector<uint8_t> full = Bloat(Compact().at("two"), &ok);
    ASSERT_EQ(ok, 1);
    LogCapture log;
    std::vector<uint8_t> after;
    TrnTexture *first = LoadFrom(dir, "two", Compact().at("two"), &after);
    EXPECT_NE(log.Take().find("Bloating terrain texture: '"), std::string::npos);
    // The bytes the first load left in the file are written under the same name and loaded again.
    // The log check that follows relies on the earlier Take having emptied the capture.
    TrnTexture *second = LoadFrom(dir, "two", after);
    EXPECT_EQ(log.Take().find("Bloating"), std::string::npos) << "the second load reads the full form";
    EXPECT_EQ(std::memcmp(first->cellImage[0], second->cellImage[0], 32 * 32 * 16), 0);
    EXPECT_EQ(first->averageColor, second->averageColor);
    TrnTextureDestroy(first);
    TrnTextureDestroy(second);
}

TEST(TrnTexFile, TexturesThatDoNotLoadAreSolidWhiteWithAWarning) {
    TempDir dir;
    int ok = 0;
    std::vector<uint8_t> threeByteColor = Bloat(Compact().at("solid"), &ok);
    ASSERT_EQ(ok, 1);
    {
        // Chunk 2 rewritten with 3 bytes: the container is built again.
        const uint32_t riffOffset = Word(threeByteColor, threeByteColor.size() - 12);
        // The image part is kept byte for byte, so the new container starts at the same riffOffset
        // and the old offset can go into the new trailer.
        std::vector<uint8_t> head(threeByteColor.begin(), threeByteColor.begin() + riffOffset);
        HRiff in = RiffOpen(0, uint32_t(threeByteColor.size() - 12 - riffOffset), threeByteColor.data() + riffOffset);
        HRiff riff = RiffCreate(7);
        uint32_t size = 0;
        // Chunk 1, the cell image, is carried over unchanged and copied before it is released, so
        // that the colour chunk is the only thing wrong with the file.
        const uint8_t *cells = static_cast<const uint8_t *>(RiffGetChunk(in, 1, &size));
        CArray<uint8_t> *chunk = RiffChunkBegin(riff, 1);
        ArrayAppendBytes(chunk, cells, size);
        RiffChunkEnd(riff, 1);
        RiffReleaseChunk(in, 1);
        chunk = RiffChunkBegin(riff, 2);
        for (uint8_t b : {0x12, 0x34, 0x56})
            ArrayPush(chunk, b);
        RiffChunkEnd(riff, 2);
        CArray<uint8_t> out;
        ArrayAppendBytes(&out, head.data(), uint32_t(head.size()));
        RiffWrite(riff, &out);
        HandleClose(HandleOf(riff));
        HandleClose(HandleOf(in));
        // The trailer again: offset, 0 and the mark. Stored low byte first, 0x51545458 is the
        // bytes 58 54 54 51, which read "XTTQ".
        for (uint32_t v : {riffOffset, 0u, 0x51545458u})
            ArrayAppendBytes(&out, &v, 4);
        threeByteColor.assign(out.data, out.data + out.count);
    }
    std::vector<uint8_t> wrongCells = Bloat(Compact().at("solid"), &ok);
    // A cell image that is not DXT3 (the DDS header's four-character code).
    const size_t code = std::string(wrongCells.begin(), wrongCells.end()).find("DXT3");
    ASSERT_NE(code, std::string::npos);
    // Turns "DXT3" into "DXT1" without changing any length, so the trailer's offset still points
    // at the container.
    wrongCells[code + 3] = '1';

    // The expands field tells whether the expansion is tried, not whether it works: bytes without
    // the trailer are logged as "Bloating" and then fail, while those ending in "XTTQ" are taken
    // as the full form. The last case gives an offset of 0xFFFF in a file of 16 bytes.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool expands;
    } cases[] = {
        {"a DXT1 texture", Compact().at("dxt1"), true},
        {"a 512 x 512 texture", Compact().at("wide"), true},
        {"not an image", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, true},
        {"a full form whose colour chunk has 3 bytes", threeByteColor, false},
        {"a full form whose cell image is DXT1", wrongCells, false},
        {"a trailer pointing past the end", {'Q', 'T', 'T', 'X', 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 'X', 'T', 'T', 'Q'},
         false},
    };
    for (const Case &c : cases) {
        LogCapture log;
        std::vector<uint8_t> after;
        TrnTexture *texture = LoadFrom(dir, "bad", c.bytes, &after);
        const std::string lines = log.Take();
        EXPECT_TRUE(IsSolidWhite(texture)) << c.what;
        EXPECT_NE(lines.find("failed to load.Solid texture substituted."), std::string::npos) << c.what;
        EXPECT_EQ(lines.find("Bloating") != std::string::npos, c.expands) << c.what;
        EXPECT_EQ(after, c.bytes) << c.what << ": the file is left as it was";
        TrnTextureDestroy(texture);
    }
    // No file at all.
    LogCapture log;
    TrnTexture *none = TrnTextureCreate(u"missing.dds", nullptr);
    EXPECT_TRUE(IsSolidWhite(none));
    EXPECT_NE(log.Take().find("Terrain texture 'missing.dds' failed to load."), std::string::npos);
    TrnTextureDestroy(none);
}

TEST(TrnTexFile, ArchiveNamesAreLoggedByFileId) {
    char16_t name[3];
    FileIdToName(0x1234a, name);
    LogCapture log;
    TrnTexture *texture = TrnTextureCreate(name, nullptr);
    // The id is printed with six hexadecimal digits, so 0x1234a gains a leading zero.
    EXPECT_NE(log.Take().find("Terrain texture '0x01234a' failed to load."), std::string::npos);
    TrnTextureDestroy(texture);
}

TEST(TrnTexFile, ARefusedWriteStillLoadsTheExpandedForm) {
    TempDir dir;
    const std::string path = dir.Path() + "/ro";
    WriteFile(path, Compact().at("two"));
    const std::u16string name = ProgramPath(path);
    uint32_t error = 0;
    // Opened for reading only, unlike in LoadFrom, so the expanded form cannot be stored. The
    // texture must come from the expansion in memory.
    HFile file = FileOpen(name.c_str(), kFileRead | kFileSharedRead, &error);
    ASSERT_TRUE(file);
    LogCapture log;
    TrnTexture *texture = TrnTextureCreate(name.c_str(), file);
    HandleClose(HandleOf(file));
    WaitForFileWork();
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Bloating terrain texture"), std::string::npos);
    EXPECT_EQ(lines.find("failed to load"), std::string::npos) << lines;
    // Together with the log check this shows that the texture came from the file's contents and
    // not from the solid substitute.
    EXPECT_FALSE(IsSolidWhite(texture));
    int ok = 0;
    const std::vector<uint8_t> full = Bloat(Compact().at("two"), &ok);
    // The file must still hold the compact bytes, neither replaced nor partly overwritten.
    EXPECT_EQ(ReadWholeFile(path), std::string(Compact().at("two").begin(), Compact().at("two").end()));
    TrnTextureDestroy(texture);
}
