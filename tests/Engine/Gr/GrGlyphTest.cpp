// Glyph data: the run-length reader against the format's byte examples and an
// independent Python decoder (fnt_decode.py), clipped reads, the block check,
// the glyph hash, ink profiles, and histogram percentiles and peaks against a
// Python model (make_fnt_hist_ref.py).
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../../tools/glyphs/FntRleEncode.h"
#include "Engine/Gr/Fnt.h"
#include "Engine/Gr/GrFontInt.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const char *name) {
    return ReadFileBytes(VdSourcePath("/tests/Engine/Gr/data/") + name);
}

struct Decoded {
    uint32_t top, width, height;
    Bytes pixels;
};

// The Python decoder's dump: top, width, height, then the pixels.
std::vector<Decoded> ReadDump(const char *name) {
    const Bytes d = ReadFile(name);
    std::vector<Decoded> out;
    for (size_t p = 0; p + 3 <= d.size();) {
        Decoded g{d[p], d[p + 1], d[p + 2], {}};
        p += 3;
        g.pixels.assign(d.begin() + long(p), d.begin() + long(p + size_t(g.width) * g.height));
        p += size_t(g.width) * g.height;
        out.push_back(g);
    }
    return out;
}

// Decodes every glyph of a block with the program's reader, pixel by pixel.
std::vector<Decoded> DecodeBlock(const uint8_t *block, uint32_t size, std::vector<uint32_t> *offsets = nullptr) {
    std::vector<Decoded> out;
    for (const uint8_t *at = block; at < block + size;) {
        FntRle r;
        r.Start(at, block + size);
        Decoded g{r.top, r.width, r.height, {}};
        if (offsets)
            offsets->push_back(uint32_t(at - block));
        uint32_t level = 0;
        while (r.NextPixel(&level))
            g.pixels.push_back(uint8_t(level));
        EXPECT_FALSE(r.Bad());
        at = r.End();
        out.push_back(g);
    }
    return out;
}

void ExpectSame(const std::vector<Decoded> &a, const std::vector<Decoded> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].top, b[i].top) << "glyph " << i;
        EXPECT_EQ(a[i].width, b[i].width) << "glyph " << i;
        EXPECT_EQ(a[i].height, b[i].height) << "glyph " << i;
        EXPECT_EQ(a[i].pixels, b[i].pixels) << "glyph " << i;
    }
}

TEST(FntRle, ByteExamplesOfTheFormat) {
    // 0x9A: low nibble 0xA has bit 3, so top = (0xA & 7) | (0x9 << 3) = 74.
    {
        const uint8_t g[] = {0x9A, 0x00, 0x0F, 0x00};
        FntRle r;
        r.Start(g, g + sizeof g);
        EXPECT_EQ(r.top, 74u);
        EXPECT_EQ(r.width, 1u);
        EXPECT_EQ(r.height, 1u);
    }
    // 0x35: top 5, and the high nibble 3 is the next number (width - 1).
    {
        const uint8_t g[] = {0x35, 0x01, 0x00, 0x00};
        FntRle r;
        r.Start(g, g + sizeof g);
        EXPECT_EQ(r.top, 5u);
        EXPECT_EQ(r.width, 4u);
    }
    // The 1x1 mode-15 glyph: three bytes, the last high nibble unread.
    {
        const uint8_t g[] = {0x00, 0xF0, 0x00, 0xEE};
        FntRle r;
        r.Start(g, g + sizeof g);
        uint32_t level = 0;
        EXPECT_EQ(r.mode, 15u);
        ASSERT_EQ(r.NextPixel(&level), 1u);
        EXPECT_EQ(level, 255u);
        EXPECT_EQ(r.NextPixel(&level), 0u);
        EXPECT_EQ(r.End(), g + 3);
        EXPECT_EQ(FntGlyphSize(g, sizeof g, 0), 3u);
    }
    // Mode 1, level nibble 7: one pixel of 189 with no run length; then
    // nibble 0 with run nibble 2 (three pixels of 0).
    {
        const uint8_t g[] = {0x30, 0x10, 0x07, 0x02};
        FntRle r;
        r.Start(g, g + sizeof g);
        uint32_t level = 0, length = 0;
        ASSERT_EQ(r.NextRun(&level, &length), 1u);
        EXPECT_EQ(level, 189u);
        EXPECT_EQ(length, 1u);
        ASSERT_EQ(r.NextRun(&level, &length), 1u);
        EXPECT_EQ(level, 0u);
        EXPECT_EQ(length, 3u);
        EXPECT_EQ(r.End(), g + 4);
        EXPECT_FALSE(r.Bad());
    }
}

TEST(FntRle, LongRunLengthsAddNibblesWhileTheyAre15) {
    // 16 and 34 pixels: runs "15, 0" and "15, 15, 3"; the second read back
    // from a 34 x 1 glyph of mode 0 (width-1 33 = the two nibbles 9 4).
    fnt_encode::NibbleWriter w;
    w.Length(16);
    w.Length(34);
    EXPECT_EQ(w.bytes, (Bytes{0x0F, 0xFF, 0x03}));
    const uint8_t g[] = {0x90, 0x04, 0xF0, 0x3F};
    FntRle r;
    r.Start(g, g + sizeof g);
    EXPECT_EQ(r.width, 34u);
    EXPECT_EQ(r.runLength, 34u);
    EXPECT_FALSE(r.Bad());
    EXPECT_EQ(r.End(), g + 4);
}

TEST(FntRle, AgreesWithTheIndependentDecoderOnTheBuiltInAndRandomGlyphs) {
    ExpectSame(DecodeBlock(kGrFontBuiltInBlock, kGrFontBuiltInSize), ReadDump("fnt_builtin_ref.bin"));
    const Bytes random = ReadFile("fnt_random.bin");
    ASSERT_FALSE(random.empty());
    ExpectSame(DecodeBlock(random.data(), uint32_t(random.size())), ReadDump("fnt_random_ref.bin"));
}

TEST(FntRle, SkipAndNextRunReadGlyphsClippedAtEveryColumn) {
    const Bytes random = ReadFile("fnt_random.bin");
    std::vector<uint32_t> offsets;
    const std::vector<Decoded> all = DecodeBlock(random.data(), uint32_t(random.size()), &offsets);
    for (size_t i = 0; i < all.size(); i += 7) {
        const Decoded &g = all[i];
        for (uint32_t c = 0; c < g.width; ++c) {
            // Pixel by pixel with Skip over the clipped columns of each row.
            FntRle r;
            r.Start(random.data() + offsets[i], random.data() + random.size());
            Bytes seen;
            for (uint32_t row = 0; row < g.height; ++row) {
                r.Skip(c);
                for (uint32_t x = c; x < g.width; ++x) {
                    uint32_t level = 0;
                    ASSERT_EQ(r.NextPixel(&level), 1u);
                    seen.push_back(uint8_t(level));
                }
            }
            Bytes expect;
            for (uint32_t row = 0; row < g.height; ++row)
                expect.insert(expect.end(), g.pixels.begin() + row * g.width + c, g.pixels.begin() + (row + 1) * g.width);
            ASSERT_EQ(seen, expect) << "glyph " << i << " column " << c;
            // Run by run after skipping c pixels: the runs cover the rest.
            r.Start(random.data() + offsets[i], random.data() + random.size());
            r.Skip(c);
            Bytes runs;
            uint32_t level = 0, length = 0;
            while (r.NextRun(&level, &length))
                runs.insert(runs.end(), length, uint8_t(level));
            ASSERT_EQ(runs, Bytes(g.pixels.begin() + c, g.pixels.end())) << "glyph " << i << " column " << c;
        }
        // Skipping more than is left consumes everything.
        FntRle r;
        r.Start(random.data() + offsets[i], random.data() + random.size());
        r.Skip(1u << 30);
        EXPECT_EQ(r.pixelsLeft, 0u);
        EXPECT_EQ(uint32_t(r.End() - random.data()), i + 1 < offsets.size() ? offsets[i + 1] : random.size());
    }
}

TEST(FntRle, TheBlockCheckRejectsEveryKindOfDamage) {
    const Bytes two = {0x00, 0xF0, 0x00, 0x00, 0xF0, 0x00};  // two 1x1 glyphs
    uint32_t count = 0;
    ASSERT_EQ(FntCheckBlock(two.data(), uint32_t(two.size()), 65, 67, &count), 1u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(FntCheckBlock(two.data(), 0, 65, 66, &count), 1u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(FntCheckBlock(kGrFontBuiltInBlock, kGrFontBuiltInSize, 33, 127, &count), 1u);
    EXPECT_EQ(count, 94u);
    struct Case {
        const char *what;
        Bytes block;
        uint32_t endCode;
    };
    const Case cases[] = {
        {"mode 2", {0x00, 0x20, 0x00}, 66},
        {"mode 14", {0x00, 0xE0, 0x00}, 66},
        {"a run longer than the pixels left", {0x00, 0x00, 0x01}, 66},             // 1x1, run of 2
        {"a long run past the pixels", {0x00, 0x00, 0x0F}, 66},                    // run of 16+
        {"a glyph past its block", {0x11, 0x01, 0x01}, 66},  // 2x2 mode 0: a run missing
        {"a header past its block", {0x08}, 66},                                   // two-nibble top cut
        {"a run chain past the block", {0x00, 0x00, 0xFF, 0xFF}, 66},
        {"a code past the end code", two, 66},
        {"an empty code interval", {0x00, 0xF0, 0x00}, 65},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FntCheckBlock(c.block.data(), uint32_t(c.block.size()), 65, c.endCode, &count), 0u) << c.what;
    // The reader never reads past the end it was given, whatever the bytes.
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        Bytes junk(1 + random() % 24);
        for (auto &b : junk)
            b = uint8_t(random());
        FntRle r;
        r.Start(junk.data(), junk.data() + junk.size());
        r.Skip(r.pixelsLeft);
        EXPECT_LE(r.End(), junk.data() + junk.size());
        FntCheckBlock(junk.data(), uint32_t(junk.size()), 1, 0x10000, &count);
    }
}

TEST(FntHash, MasksFromTheCodeIntervalAndTheSharedHomeSlot) {
    EXPECT_EQ(FntHash::MaskFor(64), 63u);
    EXPECT_EQ(FntHash::MaskFor(95), 127u);
    EXPECT_EQ(FntHash::MaskFor(1), 0u);
    EXPECT_EQ(FntHash::MaskFor(129), 255u);
    EXPECT_EQ(FntHash::MaskFor(0x10000), 0xFFFFu);

    FntHash h;
    h.mask = 15;
    EXPECT_EQ(h.Find(65), nullptr);  // empty
    FntGlyph a{}, b{}, c{};
    a.offset = 10;
    b.offset = 20;
    c.offset = 30;
    h.Insert(0x41, a);
    h.Insert(0x51, b);  // same home slot (0x41 & 15 == 0x51 & 15)
    ASSERT_NE(h.Find(0x41), nullptr);
    ASSERT_NE(h.Find(0x51), nullptr);
    EXPECT_EQ(h.Find(0x41)->offset, 10u);
    EXPECT_EQ(h.Find(0x51)->offset, 20u);
    EXPECT_EQ(h.Find(0x51), &h.records[1]);  // the later one holds the home slot
    EXPECT_EQ(h.Find(0x61), nullptr);
    h.Insert(0x41, c);  // a later record for the same code shadows the earlier
    EXPECT_EQ(h.Find(0x41)->offset, 30u);
    EXPECT_EQ(h.Find(0x51)->offset, 20u);
    EXPECT_EQ(h.Find(0x10041)->offset, 30u);  // only the low 16 bits count
    EXPECT_EQ(h.Find(0x10000), nullptr);
    EXPECT_ASSERTS(h.Insert(0, a));
}

TEST(FntGlyph, ProfilesQuartersOfLettersAndWholeWidthsOfOthers) {
    // A 4x8 glyph at top 0 in an 8-row cell: row 0 ink in column 2, rows 4..7
    // ink in columns 0..1, the rest below the threshold (level 102).
    std::vector<uint8_t> levels(32, 1);
    levels[2] = 15;
    for (uint32_t r = 4; r < 8; ++r)
        levels[r * 4] = levels[r * 4 + 1] = 12;
    const Bytes g = fnt_encode::Encode(0, 4, 8, levels);
    FntGlyph rec{};
    FntGlyphProfile(&rec, g.data(), uint32_t(g.size()), 8, 8, 127, 1);
    EXPECT_EQ(rec.hasProfile, 1u);
    EXPECT_EQ(rec.left[0], 2u);
    EXPECT_EQ(rec.width[0], 1u);
    EXPECT_EQ(rec.left[1], 0xFFFFFFFFu);
    EXPECT_EQ(rec.width[1], 0u);
    EXPECT_EQ(rec.left[2], 0u);
    EXPECT_EQ(rec.width[2], 2u);
    EXPECT_EQ(rec.width[3], 2u);
    // At threshold 100 the faint pixels are ink too.
    FntGlyphProfile(&rec, g.data(), uint32_t(g.size()), 8, 8, 100, 1);
    EXPECT_EQ(rec.left[1], 0u);
    EXPECT_EQ(rec.width[1], 4u);
    FntGlyphProfile(&rec, g.data(), uint32_t(g.size()), 8, 8, 127, 0);
    EXPECT_EQ(rec.hasProfile, 0u);
    for (uint32_t q = 0; q < 4; ++q) {
        EXPECT_EQ(rec.left[q], 0u);
        EXPECT_EQ(rec.width[q], 4u);
    }
    for (uint32_t code : {65u, 90u, 97u, 122u, 192u, 383u})
        EXPECT_EQ(FntIsLetter(code), 1u) << code;
    for (uint32_t code : {64u, 91u, 96u, 123u, 191u, 384u, 48u})
        EXPECT_EQ(FntIsLetter(code), 0u) << code;
}

TEST(FntHist, CountsRunsAndAgreesWithThePythonModel) {
    const Bytes two = {0x00, 0xF0, 0x00, 0x11, 0x10, 0x07, 0x0F, 0x20};  // 255; 2x2: 189, 255 x2, 0
    FntHistogram h;
    FntHistBuild(two.data(), two.data() + 3, &h);
    EXPECT_EQ(h.count[255], 1u);
    std::ifstream f(VdSourcePath("/tests/Engine/Gr/data/fnt_hist_ref.txt"));
    ASSERT_TRUE(f.good());
    std::string line;
    uint32_t queries = 0;
    while (std::getline(f, line)) {
        std::istringstream in(line.substr(2));
        if (line[0] == 'h') {
            for (uint32_t &c : h.count)
                in >> c;
            continue;
        }
        uint32_t first, last, percent, wantPercentile, wantPeak;
        in >> first >> last >> percent >> wantPercentile >> wantPeak;
        EXPECT_EQ(FntHistPercentile(&h, first, last, percent), wantPercentile) << line;
        EXPECT_EQ(FntHistPeak(&h, first, last), wantPeak) << line;
        ++queries;
    }
    EXPECT_EQ(queries, 480u);
    FntHistogram empty{};
    EXPECT_EQ(FntHistPercentile(&empty, 7, 200, 90), 7u);
    EXPECT_EQ(FntHistPeak(&empty, 7, 200), 7u);
    EXPECT_ASSERTS(FntHistPercentile(&empty, 9, 8, 50));
    EXPECT_ASSERTS(FntHistPeak(&empty, 9, 8));
}

}  // namespace
