// DDS files: ImageMagick's files read level by level against its own
// decoding, the probe's refusals and limits on hand-made headers, cube
// faces, and our files read back.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Grows the buffer when the value would end past it, filling with zeros, so writes may come in any
// order.
void Put32(Bytes *b, size_t at, uint32_t v) {
    if (b->size() < at + 4)
        b->resize(at + 4);
    memcpy(b->data() + at, &v, 4);
}

// Keeps the characters in memory order, as they stand in the file. `s` needs at least four
// readable bytes.
uint32_t FourCc(const char *s) {
    uint32_t v;
    memcpy(&v, s, 4);
    return v;
}

// A file laid out from the published DDS header: size 124, the given
// pixel format, then `data` bytes of level data.
struct Dds {
    // The flags 0x1007 announce caps, height, width and pixel format. With 16 x 16 DXT1, the
    // defaults need 16 blocks of 8 bytes, exactly the 128 in `data`, so the unedited file passes
    // the probe.
    uint32_t headerSize = 124, flags = 0x1007, height = 16, width = 16, mipCount = 0;
    uint32_t pfSize = 32, pfFlags = 0x4, fourCc = FourCc("DXT1"), bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint32_t caps2 = 0;
    size_t data = 128;
    // The level data is always placed at byte 128, whatever `headerSize` says; a test that changes
    // the size has to put its own bytes where the reader will look.
    Bytes Make() const {
        Bytes b(128, 0);
        memcpy(b.data(), "DDS ", 4);
        Put32(&b, 4, headerSize);
        Put32(&b, 8, flags);
        Put32(&b, 12, height);
        Put32(&b, 16, width);
        Put32(&b, 28, mipCount);
        Put32(&b, 76, pfSize);
        Put32(&b, 80, pfFlags);
        Put32(&b, 84, fourCc);
        Put32(&b, 88, bits);
        for (int i = 0; i < 4; ++i)
            Put32(&b, 92 + 4 * i, masks[i]);
        Put32(&b, 108, 0x1000);
        Put32(&b, 112, caps2);
        b.resize(128 + data);
        // A varying pattern, so that data read from the wrong offset seldom matches by chance.
        for (size_t i = 128; i < b.size(); ++i)
            b[i] = uint8_t(i * 7);
        return b;
    }
};

struct Probed {
    bool ok;
    ImgFormat format;
    ImgSize size;
    uint32_t levels, kind;
};

Probed Probe(const Bytes &b) {
    // Zeroed first, so the fields have defined values even if the probe refuses the file and
    // leaves them alone.
    Probed p{};
    p.ok = ImgDdsProbe(b.data(), b.size(), &p.format, &p.size, &p.levels, &p.kind);
    return p;
}

std::string DataPath(const std::string &name) {
    return std::string(VdSourceDir()) + "/tests/Img/data/dds/" + name;
}

Bytes ReadFile(const std::string &path) {
    const std::string s = ReadWholeFile(path);
    return Bytes(s.begin(), s.end());
}

// Levels of an image decoded into ARGB 8888 (little-endian B, G, R, A).
std::vector<Bytes> DecodeToArgb(ImgImage image, ImgFormat format, ImgSize size, uint32_t levels) {
    std::vector<Bytes> out;
    for (uint32_t i = 0; i < levels; ++i) {
        // Each level halves both sides, but none falls below 1: level 4 of 16 x 8 is 1 x 1,
        // although 8 >> 4 is 0.
        const ImgSize l{std::max(1u, size.width >> i), std::max(1u, size.height >> i)};
        Bytes argb(size_t(l.width) * l.height * 4);
        uint8_t *dst[1] = {argb.data()};
        ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, &image[i], nullptr, format, nullptr, l, 1, 0, nullptr);
        out.push_back(argb);
    }
    return out;
}

// Repeating the top bits in the low ones spreads 0..31 over the full 0..255: 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132.
uint32_t Expand5(uint32_t v) {
    return v << 3 | v >> 2;
}
// The same for six bits: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
uint32_t Expand6(uint32_t v) {
    return v << 2 | v >> 4;
}

}  // namespace

// Each file goes through probe, read and conversion to ARGB, and each level is then compared with
// a stored .rgba file. Block formats may differ by 1 per channel, and two cases of the colour
// codes are treated apart because the decoders differ there.
TEST(ImgDds, ReadsImageMagickFilesLevelByLevelAsItDecodesThem) {
    struct Case {
        const char *name;
        ImgFormat format;
        ImgSize size;
    };
    const Case cases[] = {
        {"dxt1_16x16", kImgFmtDxt1, {16, 16}}, {"dxt1_16x8", kImgFmtDxt1, {16, 8}},
        {"dxt5_16x16", kImgFmtDxt5, {16, 16}}, {"dxt5_8x16", kImgFmtDxt5, {8, 16}},
        {"argb_8x8", kImgFmtArgb8888, {8, 8}}, {"argb_8x4", kImgFmtArgb8888, {8, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = ReadFile(DataPath(std::string(c.name) + ".dds"));
        // An absent or empty data file stops the test here and not as a puzzling probe failure.
        ASSERT_FALSE(file.empty());
        const Probed p = Probe(file);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.format, c.format);
        EXPECT_EQ(p.size.width, c.size.width);
        EXPECT_EQ(p.size.height, c.size.height);
        EXPECT_EQ(p.kind, kImgDdsKind2d);
        ImgImage image = ImgCreate(p.format, p.size, 0, nullptr);
        ImgDdsRead(file.data(), file.size(), p.format, p.size, p.levels, image, nullptr);
        const std::vector<Bytes> mine = DecodeToArgb(image, p.format, p.size, p.levels);
        uint32_t checked = 0;
        for (uint32_t k = 0; k < p.levels; ++k) {
            SCOPED_TRACE(k);
            const Bytes theirs = ReadFile(DataPath(std::string(c.name) + ".L" + std::to_string(k) + ".rgba"));
            // The loops index both buffers with one offset, so the sizes have to agree before they
            // run.
            ASSERT_EQ(theirs.size(), mine[k].size());
            const ImgSize l{std::max(1u, p.size.width >> k), std::max(1u, p.size.height >> k)};
            // Rounded up, since a level narrower than 4 pixels still takes a whole block: width 2
            // gives (2 + 3) / 4 = 1.
            const uint32_t blocksPerRow = (l.width + 3) / 4;
            const uint32_t blockBytes = p.format == kImgFmtDxt1 ? 8 : 16;
            int faults = 0;
            for (uint32_t y = 0; y < l.height; ++y) {
                for (uint32_t x = 0; x < l.width; ++x) {
                    const size_t i = (size_t(y) * l.width + x) * 4;
                    const uint8_t *m = &mine[k][i];
                    const uint8_t *t = &theirs[i];  // R, G, B, A
                    // The reference stores red first, our ARGB bytes blue first, so red and blue
                    // trade places.
                    uint32_t want[4] = {t[2], t[1], t[0], t[3]};  // as B, G, R, A
                    // Interpolated colours may round differently in two decoders. Plain ARGB
                    // involves no arithmetic, so there the bytes have to be equal.
                    int tolerance = 1;
                    bool colour = true;
                    if (p.format == kImgFmtArgb8888) {
                        tolerance = 0;
                    } else {
                        // Finds the block that holds the pixel in the undecoded level. In a
                        // 16-wide DXT1 level, pixel (5, 6) is in block 1 * 4 + 1 = 5, at byte 40.
                        const uint8_t *block = image[k] + (size_t(y / 4) * blocksPerRow + x / 4) * blockBytes;
                        // The colour part is the last 8 bytes of a block: all of a DXT1 block, the
                        // second half of a DXT5 block, whose first half is alpha.
                        const uint8_t *half = block + blockBytes - 8;
                        uint16_t c0, c1;
                        uint32_t idx;
                        memcpy(&c0, half, 2);
                        memcpy(&c1, half + 2, 2);
                        memcpy(&idx, half + 4, 4);
                        // Two bits per pixel, row by row from the lowest bit: column 1 of row 2 is
                        // at bit 2 * (2 * 4 + 1) = 18.
                        const uint32_t code = idx >> (2 * ((y % 4) * 4 + x % 4)) & 3;
                        if (p.format == kImgFmtDxt1 && c0 <= c1 && code == 3)
                            colour = false;  // transparent: only alpha counts
                        if (p.format != kImgFmtDxt1 && c0 <= c1 && code >= 2) {
                            // The three-colour rule of 16-byte blocks: both
                            // entries are the endpoints' midpoint.
                            const uint32_t e0[3] = {Expand5(c0 & 31), Expand6(c0 >> 5 & 63), Expand5(c0 >> 11)};
                            // A 5:6:5 endpoint has blue in the low bits and red in the top ones.
                            // Listing blue first matches the order of `want`, whose alpha entry is
                            // left as the reference gave it.
                            const uint32_t e1[3] = {Expand5(c1 & 31), Expand6(c1 >> 5 & 63), Expand5(c1 >> 11)};
                            // The added 1 rounds halves up: 0 and 255 give 128.
                            for (int ch = 0; ch < 3; ++ch)
                                want[ch] = (e0[ch] + e1[ch] + 1) / 2;
                        }
                    }
                    // Starting at channel 3 skips the colour of a transparent pixel. Mismatches
                    // are counted, so a bad level yields one failure and not one per pixel.
                    for (int ch = colour ? 0 : 3; ch < 4; ++ch)
                        faults += std::abs(int(m[ch]) - int(want[ch])) > tolerance;
                    ++checked;
                }
            }
            EXPECT_EQ(faults, 0);
        }
        // Without this, a probe that reported no levels would pass, as the loop would compare
        // nothing.
        EXPECT_GT(checked, 0u);
        ImgDestroy(image);
    }
}

TEST(ImgDds, ProbeRefusesWhatTheLayoutDoesNotAllow) {
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing; each one edits a
        // fresh default header before the file is built.
        void (*edit)(Dds *);
        size_t truncateTo;  // 0: keep
    };
    // Header sizes 100 and 122 are refused here, while the test of header sizes below expects 120,
    // 124 and 132 to pass. For 0xFFFFFF00 the level data would start far beyond the file.
    const Case cases[] = {
        {"short of the header", [](Dds *) {}, 127},
        {"header size 100", [](Dds *d) { d->headerSize = 100; }, 0},
        {"header size 122", [](Dds *d) { d->headerSize = 122; }, 0},
        {"level data past the end", [](Dds *d) { d->headerSize = 0xFFFFFF00; }, 0},
        {"no height flag", [](Dds *d) { d->flags = 0x1005; }, 0},
        {"no width flag", [](Dds *d) { d->flags = 0x1003; }, 0},
        {"no pixel format flag", [](Dds *d) { d->flags = 0x0007; }, 0},
        {"mip flag with count 0", [](Dds *d) { d->flags |= 0x20000; }, 0},
        {"pixel format size 24", [](Dds *d) { d->pfSize = 24; }, 0},
        {"FourCC without its flag", [](Dds *d) { d->pfFlags = 0; }, 0},
        {"FourCC flag without FourCC", [](Dds *d) { d->fourCc = 0; }, 0},
        {"unknown FourCC", [](Dds *d) { d->fourCc = FourCc("ATI2"); }, 0},
        {"height 0", [](Dds *d) { d->height = 0; }, 0},
        {"width 0", [](Dds *d) { d->width = 0; }, 0},
        {"side above the limit", [](Dds *d) { d->width = kImgMaxSide + 1; }, 0},
        {"cube with a face missing", [](Dds *d) { d->caps2 = 0x200 | (0xFC00 & ~0x1000); }, 0},
        {"no masks match", [](Dds *d) {
             d->pfFlags = 0x40;
             d->fourCc = 0;
             d->bits = 32;
             d->masks[0] = 0x7F;
         }, 0},
        {"bump map of 32 bits", [](Dds *d) {
             d->pfFlags = 0x80000;
             d->fourCc = 0;
             d->bits = 32;
         }, 0},
        {"level 0 not whole", [](Dds *d) { d->data = 127; }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dds d;
        c.edit(&d);
        Bytes b = d.Make();
        // Cuts the finished file; 127 is one byte less than the magic and the 124-byte header
        // together.
        if (c.truncateTo)
            b.resize(c.truncateTo);
        EXPECT_FALSE(Probe(b).ok);
    }
    const Bytes good = Dds().Make();
    // Empty input has to be refused before any of the output pointers is written, as they are null
    // too.
    EXPECT_FALSE(ImgDdsProbe(nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    // The control: the same file without an edit is accepted, so the refusals are not due to the
    // builder.
    EXPECT_TRUE(Probe(good).ok);
}

TEST(ImgDds, ProbeLimitsTheLevelCountToTheChainAndTheData) {
    struct Case {
        const char *what;
        uint32_t width, height, announced;
        size_t data;
        uint32_t expected;
    };
    // 256 x 256 is 64 x 64 blocks of 8 bytes, so the levels take 32768 + 8192 + 2048 + 512 + 128 +
    // 32 + 8 + 8 + 8. The last three are one block each.
    const uint64_t chain256 = 43704;  // every DXT1 level of 256 x 256
    // The expected count is the least of three: the levels announced, the chain down to 1 x 1, and
    // those wholly present. 100 bytes of a 512-byte fourth level do not count. A 16 x 4 chain goes
    // on until the longer side is 1: 16, 8, 4, 2, 1.
    const Case cases[] = {
        {"12 announced on 256 x 256: the chain's 9", 256, 256, 12, chain256, 9},
        {"all ones announced", 256, 256, 0xFFFFFFFF, chain256, 9},
        {"9 announced, 3 present", 256, 256, 9, 32768 + 8192 + 2048, 3},
        {"9 announced, 3 and a part present", 256, 256, 9, 32768 + 8192 + 2048 + 100, 3},
        {"no mip flag: one level", 256, 256, 0, chain256, 1},
        {"non-square chain", 16, 4, 10, 1000, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dds d;
        d.width = c.width;
        d.height = c.height;
        d.mipCount = c.announced;
        // The flag is set only with a nonzero count, since the probe refuses the flag together
        // with a count of 0.
        if (c.announced)
            d.flags |= 0x20000;
        d.data = c.data;
        const Probed p = Probe(d.Make());
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.levels, c.expected);
    }
}

TEST(ImgDds, HeaderSizeMovesTheLevelData) {
    for (uint32_t headerSize : {120u, 124u, 132u}) {
        SCOPED_TRACE(headerSize);
        Dds d;
        d.width = d.height = 4;
        d.headerSize = headerSize;
        Bytes b = d.Make();
        // The data begins 4 + headerSize bytes into the file, after the magic: at 124, 128 or 136.
        // For 120 it overlays the last four bytes of the usual header. The marked bytes differ
        // from the filler, so reading at a fixed 128 would show.
        for (size_t i = 0; i < 8; ++i)
            b[4 + headerSize + i] = uint8_t(0xA0 + i);
        const Probed p = Probe(b);
        ASSERT_TRUE(p.ok);
        uint8_t level[8] = {};
        uint8_t *levels[1] = {level};
        ImgDdsRead(b.data(), b.size(), p.format, p.size, 1, levels, nullptr);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(level[i], 0xA0 + i);
    }
    // The reader trusts its probe: a palette, or a level beyond the data,
    // is a failed assertion, never a read past the end.
    Dds d;
    d.width = d.height = 4;
    // One 4 x 4 DXT1 block and no more: the first level is there, the second would start at the
    // end of the file.
    d.data = 8;
    const Bytes b = d.Make();
    uint8_t level[8], level2[8];
    // Both levels have a destination, so in the two-level call only the source data is lacking.
    uint8_t *levels[2] = {level, level2};
    uint32_t palette[256];
    EXPECT_ASSERTS(ImgDdsRead(b.data(), b.size(), kImgFmtDxt1, {4, 4}, 1, levels, palette));
    EXPECT_ASSERTS(ImgDdsRead(b.data(), b.size(), kImgFmtDxt1, {4, 4}, 2, levels, nullptr));
}

TEST(ImgDds, ChannelMasksChooseTheFormat) {
    struct Case {
        // In `pfFlags`, 0x40 means RGB, 0x20000 luminance, 0x2 alpha only and 0x80000 a bump map.
        // Adding 0x1 makes the alpha mask count, which is all that separates the first two cases.
        uint32_t pfFlags, bits, red, green, blue, alpha;
        ImgFormat expected;
    };
    const Case cases[] = {
        {0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kImgFmtArgb8888},
        {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kImgFmtXrgb8888},  // alpha mask unused without its flag
        {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, kImgFmtRgb888},
        {0x40, 16, 0xF800, 0x7E0, 0x1F, 0, kImgFmtRgb565},
        {0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, kImgFmtArgb1555},
        {0x41, 16, 0xF00, 0xF0, 0xF, 0xF000, kImgFmtArgb4444},
        {0x20000, 8, 0xFF, 0, 0, 0, kImgFmtL8},
        {0x20001, 16, 0xFF, 0, 0, 0xFF00, kImgFmtAl88},
        {0x20001, 8, 0xF, 0, 0, 0xF0, kImgFmtAl44},
        {0x2, 8, 0x123, 0x456, 0x789, 0xFF, kImgFmtA8},  // colour masks ignored with the alpha flag
        {0x80000, 16, 0xFF, 0xFF00, 0, 0, kImgFmtVu88},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "expected " << c.expected);
        Dds d;
        // At 4 x 4 even a 32-bit format needs only 64 bytes, so the default 128 bytes of data
        // suffice for every case.
        d.width = d.height = 4;
        // Clears the default DXT1 code, leaving the flags, bit count and masks to decide the
        // format.
        d.fourCc = 0;
        d.pfFlags = c.pfFlags;
        d.bits = c.bits;
        d.masks[0] = c.red;
        d.masks[1] = c.green;
        d.masks[2] = c.blue;
        d.masks[3] = c.alpha;
        const Probed p = Probe(d.Make());
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.format, c.expected);
    }
}

TEST(ImgDds, KindsAndCubeFaces) {
    Dds volume;
    volume.caps2 = 0x200000;
    EXPECT_EQ(Probe(volume.Make()).kind, kImgDdsKindVolume);

    // A 4 x 4 DXT1 cube with 3 levels: each face 8 + 8 + 8 bytes.
    Dds cube;
    cube.width = cube.height = 4;
    cube.flags |= 0x20000;
    cube.mipCount = 3;
    // 0x200 marks a cube and 0xFC00 sets the bits of all six faces; with one of them missing the
    // probe refuses the file.
    cube.caps2 = 0x200 | 0xFC00;
    // Levels of 4 x 4, 2 x 2 and 1 x 1 each take one whole 8-byte block, so a face takes 24 bytes.
    cube.data = 6 * 24;
    Bytes b = cube.Make();
    // Faces are stored one after another, each with its full chain. The first byte of every block
    // names its place: face 5, level 2 is 82, at byte 128 + 120 + 16 = 264.
    for (size_t face = 0; face < 6; ++face)
        for (size_t level = 0; level < 3; ++level)
            b[128 + face * 24 + level * 8] = uint8_t(16 * face + level);
    Probed p = Probe(b);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.kind, kImgDdsKindCube);
    EXPECT_EQ(p.levels, 3u);
    ImgCubeImage faces = ImgCreateCube(kImgFmtDxt1, p.size, 0);
    ImgDdsReadCube(b.data(), b.size(), p.format, p.size, p.levels, faces);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 3; ++level)
            EXPECT_EQ(faces[face][level][0], 16 * face + level) << face << " " << level;

    // Short of the last face's chain: fewer levels; short of the first five
    // faces' chains: refused.
    b.resize(128 + 5 * 24 + 8);
    p = Probe(b);
    ASSERT_TRUE(p.ok);
    // The sixth face has only its first level, and the count has to hold for every face, so it
    // drops to 1 for all.
    EXPECT_EQ(p.levels, 1u);
    ImgDdsReadCube(b.data(), b.size(), p.format, p.size, p.levels, faces);
    // Faces still lie 24 bytes apart, as the header's three levels say, although only one is read.
    // Stepping by 8 would end up at byte 168, which holds 18 and not 80.
    EXPECT_EQ(faces[5][0][0], 16 * 5);
    b.resize(128 + 5 * 24);
    // Now the last face has no level at all, so not even one level is common to the six.
    EXPECT_FALSE(Probe(b).ok);
    ImgDestroy(faces);
}

TEST(ImgDds, WrittenFilesReadBackWithTheSameFormatSizeAndBytes) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    // Runs over the whole format range, so a format added to it is tested without a change here.
    for (ImgFormat f = 0; f < kImgFmtCount; ++f) {
        if (f == kImgFmtP8 || f == kImgFmtR32F)
            continue;  // palettized: not written; R 32F has no masks a reader can match
        SCOPED_TRACE(f);
        // Block formats start from whole blocks, but their third level, 3 x 2, is only part of
        // one. For 5 x 3 the three levels are the complete chain: 5 x 3, 2 x 1, 1 x 1.
        const ImgSize size = (ImgFmtGetFlags(f) & IMG_FMT_BLOCKS) ? ImgSize{12, 8} : ImgSize{5, 3};
        const uint32_t levels = 3;
        ImgImage image = ImgCreate(f, size, levels, nullptr);
        for (uint32_t i = 0; i < levels; ++i)
            for (uint64_t b = 0; b < ImgCalcLevelSize(f, size, i); ++b)
                image[i][b] = uint8_t(rng());
        CArray<uint8_t> out;
        ASSERT_TRUE(ImgDdsWrite(image, nullptr, f, size, levels, &out));
        const Bytes file(out.data, out.data + out.count);
        const Probed p = Probe(file);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.format, f);
        EXPECT_EQ(p.size.width, size.width);
        EXPECT_EQ(p.size.height, size.height);
        EXPECT_EQ(p.levels, levels);
        // The checks above do not stop the test, so a format that fails the probe has its image
        // freed and the loop moves on to the next one.
        if (!p.ok) {
            ImgDestroy(image);
            continue;
        }
        ImgImage back = ImgCreate(f, size, levels, nullptr);
        ImgDdsRead(file.data(), file.size(), p.format, p.size, p.levels, back, nullptr);
        // Level sizes come from the format, so for block formats the comparison covers whole
        // blocks, including the parts outside the image.
        for (uint32_t i = 0; i < levels; ++i)
            EXPECT_EQ(memcmp(back[i], image[i], ImgCalcLevelSize(f, size, i)), 0) << i;
        ImgDestroy(back);
        ImgDestroy(image);
    }
    CArray<uint8_t> out;
    uint8_t pixel[1] = {0};
    uint8_t *levels[1] = {pixel};
    EXPECT_FALSE(ImgDdsWrite(levels, nullptr, kImgFmtP8, {1, 1}, 1, &out));
}

TEST(ImgDds, WrittenHeaderFields) {
    // A 3-level ARGB 8888 file and a 1-level DXT5 file, field by field.
    uint8_t px[4 * 4 * 4 + 16 + 4] = {};
    // One zeroed buffer holds the three levels back to back: 64 bytes for 4 x 4, 16 for 2 x 2 and
    // 4 for 1 x 1.
    uint8_t *argb[3] = {px, px + 64, px + 80};
    CArray<uint8_t> out;
    ASSERT_TRUE(ImgDdsWrite(argb, nullptr, kImgFmtArgb8888, {4, 4}, 3, &out));
    // Captures `out` by reference, so after the second write it reads the DXT5 file.
    auto at = [&](size_t o) {
        uint32_t v;
        memcpy(&v, out.data + o, 4);
        return v;
    };
    EXPECT_EQ(out.count, 128u + 64 + 16 + 4);
    EXPECT_EQ(at(4), 124u);
    // 0x8 says that the field at 20 is a row pitch, here 4 pixels of 4 bytes; 0x20000 says that
    // the level count at 28 is valid.
    EXPECT_EQ(at(8), 0x1007u | 0x8 | 0x20000);
    EXPECT_EQ(at(20), 16u);  // pitch
    EXPECT_EQ(at(28), 3u);
    EXPECT_EQ(at(80), 0x41u);
    EXPECT_EQ(at(88), 32u);
    EXPECT_EQ(at(92), 0xFF0000u);
    EXPECT_EQ(at(104), 0xFF000000u);
    // The mip chain adds 0x8 (complex) and 0x400000 (mipmap) to the plain texture bit; the
    // single-level file below has neither.
    EXPECT_EQ(at(108), 0x1000u | 0x8 | 0x400000);
    EXPECT_EQ(at(112), 0u);

    uint8_t *dxt[1] = {px};
    ASSERT_TRUE(ImgDdsWrite(dxt, nullptr, kImgFmtDxt5, {8, 4}, 1, &out));
    EXPECT_EQ(out.count, 128u + 32);
    // A block format sets 0x80000 in place of 0x8, so the field at 20 is the size of the whole
    // first level: two 16-byte blocks for 8 x 4.
    EXPECT_EQ(at(8), 0x1007u | 0x80000);
    EXPECT_EQ(at(20), 32u);  // linear size
    // A single level is written as count 0 without the mip flag, a pairing that the probe reads as
    // one level.
    EXPECT_EQ(at(28), 0u);
    EXPECT_EQ(at(80), 0x4u);
    EXPECT_EQ(at(84), FourCc("DXT5"));
    EXPECT_EQ(at(88), 0u);
    EXPECT_EQ(at(108), 0x1000u);
}
