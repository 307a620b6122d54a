// The graphics core's image entries and the expansion of compact textures:
// outputs cleared, level limits, the scaler through temporary images, and
// expansion in one call or step by step, read back by the QTEX reader.
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A compact texture: level 0 of a DXT texture made from ARGB pixels, and
// extra levels when asked, as a "QTEX" file.
Bytes CompactTexture(ImgFormat format, ImgSize size, uint32_t levels, uint32_t seed, bool solid = false) {
    std::mt19937 rng(seed);
    ImgImage argb = ImgCreate(kImgFmtArgb8888, size, levels, nullptr);
    ImgImage dxt = ImgCreate(format, size, levels, nullptr);
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t n = ImgCalcLevelSize(kImgFmtArgb8888, size, i) / 4;
        for (uint64_t p = 0; p < n; ++p) {
            const uint32_t v = solid ? 0xFF3080C0u : (0xFF000000u | (uint32_t(rng()) & 0xFFFFFF));
            memcpy(argb[i] + 4 * p, &v, 4);
        }
    }
    ImgBltConvert(dxt, nullptr, format, nullptr, argb, nullptr, kImgFmtArgb8888, nullptr, size, levels, 0, nullptr);
    CArray<uint8_t> out;
    EXPECT_TRUE(ImgQtexWriteFile(dxt, format, size, levels, kImgQtexMagic, &out));
    ImgDestroy(argb);
    ImgDestroy(dxt);
    return Bytes(out.data, out.data + out.count);
}

struct Read {
    int ok;
    ImgImage image;
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
};

Read ReadMemory(const uint8_t *data, size_t bytes) {
    Read r{};
    r.ok = GrImageReadMemory(uint32_t(bytes), data, &r.image, nullptr, &r.format, &r.size, &r.levels);
    return r;
}

// Step mode: the results of every call until the slot is empty.
std::vector<int> ExpandInSteps(const Bytes &file, CArray<uint8_t> *out) {
    std::vector<int> results;
    void *state = nullptr;
    do {
        results.push_back(GrImageExpandQtex(uint32_t(file.size()), file.data(), out, &state));
    } while (state && results.size() < 1000);
    return results;
}

uint32_t DecodedPixel(ImgImage image, ImgFormat format, ImgSize size, uint32_t level, uint32_t x, uint32_t y) {
    const ImgSize l{std::max(1u, size.width >> level), std::max(1u, size.height >> level)};
    std::vector<uint32_t> argb(size_t(l.width) * l.height);
    uint8_t *dst[1] = {reinterpret_cast<uint8_t *>(argb.data())};
    ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, &image[level], nullptr, format, nullptr, l, 1, 0, nullptr);
    return argb[size_t(y) * l.width + x];
}

}  // namespace

TEST(GrImage, ReadMemoryClearsItsOutputsAndRefusesWhatNoReaderTakes) {
    Bytes junk(200, 0x33);
    ImgImage image = reinterpret_cast<ImgImage>(&junk);
    uint32_t *palette = reinterpret_cast<uint32_t *>(&junk);
    ImgFormat format = 3;
    ImgSize size{7, 7};
    uint32_t levels = 7;
    EXPECT_EQ(GrImageReadMemory(uint32_t(junk.size()), junk.data(), &image, &palette, &format, &size, &levels), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(format, kImgFmtNone);
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(levels, 0u);
    EXPECT_EQ(GrImageReadMemory(0, junk.data(), &image, nullptr, &format, nullptr, nullptr), 0);
    EXPECT_EQ(GrImageReadMemory(10, nullptr, nullptr, nullptr, &format, nullptr, nullptr), 0);
    EXPECT_ASSERTS(GrImageReadMemory(uint32_t(junk.size()), junk.data(), nullptr, &palette, nullptr, nullptr, nullptr));
    EXPECT_EQ(GrImageProbeReader(junk.data(), uint32_t(junk.size()), {&format, &size, &levels}), nullptr);
    EXPECT_EQ(format, kImgFmtNone);
}

TEST(GrImage, ReadMemoryGivesAFullChainWithTheFileLevels) {
    const Bytes file = CompactTexture(kImgFmtDxt1, {16, 8}, 2, 1);
    const Read r = ReadMemory(file.data(), file.size());
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.format, kImgFmtDxt1);
    EXPECT_EQ(r.size.width, 16u);
    EXPECT_EQ(r.levels, 2u);
    EXPECT_TRUE(ImgIsValid(r.image, kImgFmtDxt1, r.size, 0, 0));
    GrImageDestroy(r.image);
    // Without the image out nothing is kept (the leak check would tell).
    ImgFormat format;
    uint32_t levels;
    EXPECT_EQ(GrImageReadMemory(uint32_t(file.size()), file.data(), nullptr, nullptr, &format, nullptr, &levels), 1);
    EXPECT_EQ(format, kImgFmtDxt1);
    EXPECT_EQ(levels, 2u);
    EXPECT_NE(GrImageProbeReader(file.data(), uint32_t(file.size()), {&format, nullptr, &levels}), nullptr);
    EXPECT_EQ(levels, 2u);
}

TEST(GrImage, WriteBufferLimitsTheLevelsToTheChain) {
    ImgImage image = GrImageCreate(kImgFmtArgb8888, {4, 2}, 0, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
        memset(image[i], int(i + 1), ImgCalcLevelSize(kImgFmtArgb8888, {4, 2}, i));
    CArray<uint8_t> out;
    struct Case {
        uint32_t limit, expected;
    };
    for (const Case c : {Case{0, 3}, Case{2, 2}, Case{50, 3}}) {
        ASSERT_EQ(GrImageWriteBuffer(&out, u"x.dds", image, nullptr, kImgFmtArgb8888, {4, 2}, c.limit), 1);
        const Read r = ReadMemory(out.data, out.count);
        EXPECT_EQ(r.levels, c.expected) << c.limit;
        GrImageDestroy(r.image);
    }
    EXPECT_EQ(out.step, 0x10000u);
    EXPECT_EQ(GrImageWriteBuffer(&out, u"x.jpeg", image, nullptr, kImgFmtArgb8888, {4, 2}, 0), 0);
    EXPECT_EQ(GrImageWriteMemory(u"RAW", image, nullptr, kImgFmtArgb8888, {4, 2}, 1, &out), 1);
    EXPECT_EQ(out.count, 32u);
    EXPECT_ASSERTS(GrImageWriteBuffer(nullptr, u"dds", image, nullptr, kImgFmtArgb8888, {4, 2}, 0));
    EXPECT_ASSERTS(GrImageWriteBuffer(&out, u"dds", image, nullptr, kImgFmtP8, {4, 2}, 0));
    GrImageDestroy(image);
}

TEST(GrImage, ScaleConvertsOtherFormatsThroughArgb) {
    // A solid RGB 565 picture scaled into RGB 888 keeps its colour exactly.
    const ImgSize from{6, 5}, to{13, 3};
    ImgImage src = GrImageCreate(kImgFmtRgb565, from, 1, nullptr);
    ImgImage dst = GrImageCreate(kImgFmtRgb888, to, 1, nullptr);
    for (uint32_t i = 0; i < from.width * from.height; ++i) {
        const uint16_t v = 0xF81F;  // magenta
        memcpy(src[0] + 2 * i, &v, 2);
    }
    GrImageScale(dst, nullptr, {kImgFmtRgb888, to, src, nullptr, kImgFmtRgb565, from, 1.0f});
    for (uint32_t i = 0; i < to.width * to.height; ++i) {
        EXPECT_EQ(dst[0][3 * i + 0], 255) << i;
        EXPECT_EQ(dst[0][3 * i + 1], 0) << i;
        EXPECT_EQ(dst[0][3 * i + 2], 255) << i;
    }
    EXPECT_ASSERTS(GrImageScale(dst, nullptr, {kImgFmtRgb888, {0, 3}, src, nullptr, kImgFmtRgb565, from, 1.0f}));
    EXPECT_ASSERTS(GrImageScale(dst, nullptr, {24, to, src, nullptr, kImgFmtRgb565, from, 1.0f}));
    GrImageDestroy(src);
    GrImageDestroy(dst);
}

TEST(GrImage, BltNeedsPalettesAndNamesSlowConversions) {
    ImgImage a = GrImageCreate(kImgFmtP8, {2, 2}, 1, nullptr);
    ImgImage b = GrImageCreate(kImgFmtArgb8888, {2, 2}, 1, nullptr);
    EXPECT_ASSERTS(GrImageBlt(b, nullptr, kImgFmtArgb8888, a, nullptr, kImgFmtP8, {2, 2}, 1, 0));
    EXPECT_ASSERTS(GrImageBlt(a, nullptr, kImgFmtP8, b, nullptr, kImgFmtArgb8888, {2, 2}, 1, 0));
    GrImageDestroy(a);
    GrImageDestroy(b);
    char text[200];
    GrPerfSlowBlitText(text, sizeof(text), "GrImageBlt()", kImgFmtRgb565, kImgFmtDxt3, IMG_BLT_BLEND | 2 | 4);
    EXPECT_STREQ(text,
                 "GrImageBlt(): No direct blitter for conversion from DXT3 to RGB 565 (blending) (preserve rgb) "
                 "(preserve alpha)");
}

TEST(GrImage, ExpandRefusesDataThatIsNoCompactTexture) {
    CArray<uint8_t> out;
    void *state = nullptr;
    EXPECT_EQ(GrImageExpandQtex(3, "QTE", &out, &state), 0);
    EXPECT_EQ(GrImageExpandQtex(8, "QTTXabcd", &out, &state), 0);
    EXPECT_EQ(state, nullptr);
    // "QTEX" that no reader takes: a load failure, the slot left empty.
    const Bytes bad = {'Q', 'T', 'E', 'X', 'D', 'X', 'T', '1', 0, 0, 4, 0};
    EXPECT_EQ(GrImageExpandQtex(uint32_t(bad.size()), bad.data(), &out, &state), 0);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(GrImageExpandQtex(uint32_t(bad.size()), bad.data(), &out, nullptr), 0);
    // A header without a level record: nothing to build from.
    const Bytes empty = {'Q', 'T', 'E', 'X', 'D', 'X', 'T', 'N', 8, 0, 8, 0};
    EXPECT_EQ(GrImageExpandQtex(uint32_t(empty.size()), empty.data(), &out, &state), 0);
    EXPECT_EQ(state, nullptr);
}

// A compact texture of sides w x h whose one record is record bytes long
// (header included), its bits all zero: raw blocks of zero words.
Bytes Announcing(const char *fourCc, uint32_t w, uint32_t h, uint32_t record) {
    Bytes out = {'Q', 'T', 'E', 'X'};
    out.insert(out.end(), fourCc, fourCc + 4);
    for (uint32_t v : {w, h}) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    for (uint32_t v : {record, 0u})
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    out.resize(12 + record);
    return out;
}

TEST(GrImage, ExpansionRefusesTexturesThatAskMoreThanTheirFormCanHold) {
    struct Case {
        const char *what;
        Bytes file;
        int expected;
    } cases[] = {
        // 28 bytes that once took half a minute and two gigabytes.
        {"16,384 square DXT5 in 28 bytes", Announcing("DXT5", 16384, 16384, 16), 0},
        {"5,632 square DXT1 in 28 bytes", Announcing("DXT1", 5632, 5632, 16), 0},
        {"a side above the device's largest", Announcing("DXT1", 4100, 4, 8 + 8 * 1025), 0},
        // One byte of record: 48 blocks, and 1,024 free.
        {"one block more than the record can describe", Announcing("DXT1", 4 * 29, 4 * 37, 8 + 1), 0},
        {"as many blocks as the record can describe", Announcing("DXT1", 4 * 16, 4 * 67, 8 + 1), 1},
        {"small levels come free", Announcing("DXT5", 128, 128, 16), 1},
    };
    for (const Case &c : cases) {
        LogCapture log;
        CArray<uint8_t> out;
        EXPECT_EQ(GrImageExpandQtex(uint32_t(c.file.size()), c.file.data(), &out, nullptr), c.expected) << c.what;
        EXPECT_EQ(log.Take().find("asks more than its form can hold") != std::string::npos, c.expected == 0) << c.what;
        void *state = nullptr;
        const int first = GrImageExpandQtex(uint32_t(c.file.size()), c.file.data(), &out, &state);
        EXPECT_EQ(state != nullptr, c.expected == 1) << c.what << ": refused before any step";
        while (state)
            GrImageExpandQtex(uint32_t(c.file.size()), c.file.data(), &out, &state);
        EXPECT_EQ(first, c.expected) << c.what;
    }
}

TEST(GrImage, MostCompactLegitimateTextureStillExpands) {
    // Every block of a DXT1 texture transparent: the writer's densest form,
    // runs of 18 blocks in three bits each.
    const ImgSize size{1024, 1024};
    ImgImage dxt = ImgCreate(kImgFmtDxt1, size, 1, nullptr);
    const uint64_t blocks = ImgCalcLevelSize(kImgFmtDxt1, size, 0) / 8;
    for (uint64_t i = 0; i < blocks; ++i) {
        const uint32_t words[2] = {0xFFFF0000u, 0xFFFFFFFFu};  // colour 0 <= colour 1, every index 3
        memcpy(dxt[0] + 8 * i, words, 8);
    }
    CArray<uint8_t> file;
    ASSERT_TRUE(ImgQtexWriteFile(dxt, kImgFmtDxt1, size, 1, kImgQtexMagic, &file));
    ImgDestroy(dxt);
    EXPECT_LT(file.count, 1500u) << "the form is as dense as the bound assumes";
    CArray<uint8_t> out;
    EXPECT_EQ(GrImageExpandQtex(file.count, file.data, &out, nullptr), 1);
    const Read r = ReadMemory(out.data, out.count);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.levels, 11u);
    GrImageDestroy(r.image);
}

TEST(GrImage, ExpandsA256TextureInNineteenStepsIntoAFullChain) {
    const Bytes file = CompactTexture(kImgFmtDxt1, {256, 256}, 1, 9);
    const Read original = ReadMemory(file.data(), file.size());
    ASSERT_EQ(original.levels, 1u);

    CArray<uint8_t> stepped;
    const std::vector<int> results = ExpandInSteps(file, &stepped);
    ASSERT_EQ(results.size(), 19u);
    for (size_t i = 0; i + 1 < results.size(); ++i)
        EXPECT_EQ(results[i], 1) << i;
    EXPECT_EQ(results.back(), 1);

    CArray<uint8_t> whole;
    EXPECT_EQ(GrImageExpandQtex(uint32_t(file.size()), file.data(), &whole, nullptr), 1);
    ASSERT_EQ(whole.count, stepped.count);
    EXPECT_EQ(memcmp(whole.data, stepped.data, whole.count), 0);

    const Read r = ReadMemory(stepped.data, stepped.count);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.format, kImgFmtDxt1);
    EXPECT_EQ(r.levels, 9u);
    EXPECT_EQ(memcmp(r.image[0], original.image[0], ImgCalcLevelSize(kImgFmtDxt1, {256, 256}, 0)), 0);
    GrImageDestroy(r.image);
    GrImageDestroy(original.image);
}

TEST(GrImage, ExpandsNonSquareTexturesDownToOnePixel) {
    // A solid texture: every built level must come out the same colour, so
    // a level made at the wrong size or from the wrong level shows.
    const Bytes file = CompactTexture(kImgFmtDxt5, {256, 128}, 1, 0, true);
    CArray<uint8_t> out;
    const std::vector<int> results = ExpandInSteps(file, &out);
    EXPECT_EQ(results.size(), 19u);  // load, to ARGB, 8 halvings, 8 conversions, save
    const Read r = ReadMemory(out.data, out.count);
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.levels, 9u);
    const uint32_t want = DecodedPixel(r.image, r.format, r.size, 0, 0, 0);
    for (uint32_t k = 1; k < 9; ++k) {
        const uint32_t w = std::max(1u, 256u >> k);
        EXPECT_EQ(DecodedPixel(r.image, r.format, r.size, k, w - 1, 0), want) << k;
    }
    GrImageDestroy(r.image);
}

TEST(GrImage, ExpansionKeepsEveryLevelTheFileHolds) {
    // Two levels of DXT1 (not the compact form's one): both stay, the rest
    // is built; a DXTN file that holds its whole chain is only re-encoded.
    const Bytes two = CompactTexture(kImgFmtDxt1, {16, 16}, 2, 4);
    const Read in = ReadMemory(two.data(), two.size());
    CArray<uint8_t> out;
    LogCapture log;
    ASSERT_EQ(GrImageExpandQtex(uint32_t(two.size()), two.data(), &out, nullptr), 1);
    EXPECT_EQ(log.Take(), "ImgQtex: compact texture holds 2 levels; the rest are built\n");
    const Read r = ReadMemory(out.data, out.count);
    ASSERT_EQ(r.levels, 5u);
    for (uint32_t k = 0; k < 2; ++k)
        EXPECT_EQ(memcmp(r.image[k], in.image[k], ImgCalcLevelSize(kImgFmtDxt1, {16, 16}, k)), 0) << k;
    GrImageDestroy(r.image);
    GrImageDestroy(in.image);

    const Bytes full = CompactTexture(kImgFmtDxtN, {8, 8}, 4, 6);
    const std::vector<int> results = ExpandInSteps(full, &out);
    EXPECT_EQ(log.Take(), "");  // DXTN may hold any number of levels
    EXPECT_EQ(results.size(), 3u);  // load, to ARGB, save
    EXPECT_EQ(results.back(), 1);
    const Read n = ReadMemory(out.data, out.count);
    EXPECT_EQ(n.levels, 4u);
    GrImageDestroy(n.image);
}

TEST(GrImage, ExpansionOfAFormatTheWriterRefusesFailsAndFreesItsState) {
    // An ARGB 8888 DDS file expands in place of its own working image, then
    // the "qtex" writer refuses it: a save failure, everything freed.
    ImgImage image = GrImageCreate(kImgFmtArgb8888, {8, 8}, 1, nullptr);
    memset(image[0], 0x7F, 256);
    CArray<uint8_t> dds;
    ASSERT_EQ(GrImageWriteBuffer(&dds, u"dds", image, nullptr, kImgFmtArgb8888, {8, 8}, 1), 1);
    GrImageDestroy(image);
    CArray<uint8_t> out;
    // The graphics core registers its entries with its first expansion.
    EXPECT_EQ(GrImageExpandQtex(12, "QTEXDXT1\0\0\0\0", &out, nullptr), 0);
    ImgQtexExpansion *slot = nullptr;
    std::vector<int> results;
    do {
        results.push_back(ImgQtexFromImage(dds.count, dds.data, &out, &slot));
    } while (slot && results.size() < 100);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(results.size(), 5u);  // load, 3 halvings (no conversions), save
    EXPECT_EQ(results.back(), 0);
}
