// PCX and DCX files: header checks, the run-length decoder's edge cases,
// the writer's coding and tables, and DCX pages as mip levels.
#include <cstring>

#include "Img/ImgApi.h"
#include "ImgFileSupport.h"
#include "TestSupport/TestSupport.h"

using namespace imgfile;

namespace {

// Builds small PCX files in memory for the tests below: a 128-byte header from the fields, then
// the caller's coded bytes, then an optional palette table. The defaults describe a 4x1 grey
// image, so a test changes just the fields it is about. The bytes go to Probe or Decode directly,
// or become pages that Dcx joins into one container. The writer tests run the other way and decode
// what the library wrote.
struct Pcx {
    uint16_t width = 4, height = 1, lineBytes = 0;
    uint8_t planes = 1, paletteKind = 2;
    bool table = false;
    Bytes Make(const Bytes &coded) const {
        Bytes b(128, 0);
        b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
        // The header stores the last column and row, not the size: width 4 is written as 3.
        const uint16_t xMax = uint16_t(width - 1), yMax = uint16_t(height - 1);
        // A lineBytes of 0 stands for the width; wideLine sets it to get a header where the two
        // differ.
        const uint16_t line = lineBytes ? lineBytes : width;
        memcpy(&b[8], &xMax, 2);
        memcpy(&b[10], &yMax, 2);
        b[65] = planes;
        memcpy(&b[66], &line, 2);
        b[68] = paletteKind;
        b.insert(b.end(), coded.begin(), coded.end());
        // The table is a byte 12 followed by 256 three-byte entries. Entry n holds n, n + 1, n + 2
        // in 8 bits, so entry 255 wraps to 255, 0, 1.
        if (table) {
            b.push_back(12);
            for (int i = 0; i < 768; ++i)
                b.push_back(uint8_t(i / 3 + i % 3));
        }
        return b;
    }
};

// Through the reader list, so a DCX file is not taken for a PCX one.
bool Probe(const Bytes &b, ImgFormat *format = nullptr, uint32_t *levels = nullptr) {
    return ProbeWith(
        [](const uint8_t *data, size_t bytes, ImgFormat *f, ImgSize *s, uint32_t *n) {
            // An empty buffer is refused here, before any reader is asked.
            return bytes && ImgFileFindReader(data, bytes, f, s, n) != nullptr;
        },
        b, format, levels);
}

// Joins pages into a DCX file: magic, offset table, closing 0, then the pages back to back. Given
// offsets replace the computed ones while the pages stay where they are, which is how the refusal
// tests get a wrong table over good pages.
Bytes Dcx(const std::vector<Bytes> &pages, std::vector<uint32_t> offsets = {}) {
    Bytes b(4, 0);
    const uint32_t magic = 987654321;
    memcpy(b.data(), &magic, 4);
    // The first page follows the magic and the table with its closing 0. Two pages give 4 + 4 * 3
    // = 16; a first page of 136 bytes then puts the second at 152.
    uint32_t at = uint32_t(4 + 4 * (pages.size() + 1));
    if (offsets.empty())
        for (const Bytes &p : pages) {
            offsets.push_back(at);
            at += uint32_t(p.size());
        }
    offsets.push_back(0);
    for (uint32_t o : offsets)
        b.insert(b.end(), reinterpret_cast<uint8_t *>(&o), reinterpret_cast<uint8_t *>(&o) + 4);
    for (const Bytes &p : pages)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

}  // namespace

TEST(ImgPcx, ProbeFollowsTheHeaderTable) {
    struct Case {
        const char *what;
        Pcx header;
        ImgFormat format;
    };
    Pcx rgb;
    rgb.planes = 3, rgb.paletteKind = 2;
    Pcx pal;
    pal.paletteKind = 1, pal.table = true;
    Pcx noTable;
    noTable.paletteKind = 1;
    Pcx wideLine;
    wideLine.width = 3, wideLine.lineBytes = 4;
    Pcx twoPlanes;
    twoPlanes.planes = 2;
    Pcx kind3;
    kind3.paletteKind = 3;
    const Case cases[] = {
        {"grey", Pcx{}, kImgFmtL8},
        {"three planes, grey kind", rgb, kImgFmtRgb888},
        {"palette with its table", pal, kImgFmtP8},
        {"palette without a table", noTable, kImgFmtNone},
        {"bytes per line above the width", wideLine, kImgFmtNone},
        {"two planes", twoPlanes, kImgFmtNone},
        {"palette kind 3", kind3, kImgFmtNone},
    };
    for (const Case &c : cases) {
        // Three runs of four fill one 4-byte line for each of three planes, so the same data is
        // long enough for every header in the table.
        const Bytes file = c.header.Make({0xC4, 1, 0xC4, 2, 0xC4, 3});
        ImgFormat got = kImgFmtNone;
        EXPECT_EQ(Probe(file, &got), c.format != kImgFmtNone) << c.what;
        if (c.format != kImgFmtNone) {
            EXPECT_EQ(got, c.format) << c.what;
        }
    }
    // Apart from header byte 64 this is the accepted grey file, so that byte alone causes the
    // refusal.
    Bytes reserved = Pcx{}.Make({1, 2, 3, 4});
    reserved[64] = 1;
    EXPECT_FALSE(Probe(reserved));
    Pcx tall;
    tall.height = 5;  // needs at least one byte per line
    EXPECT_FALSE(Probe(tall.Make({0xC4, 1})));
}

TEST(ImgPcx, RunsStayInsideTheirPlaneLine) {
    struct Case {
        const char *what;
        Bytes coded;
        Bytes level;  // 4 x 1 grey
    };
    // A byte with both top bits set is a run: its low six bits are the count and the next byte the
    // value. 0xC3, 9 gives three nines. A pixel of 200 has those bits set itself, so it needs a
    // run of one, while 5 stands alone. 0xFF, 6 asks for 63 pixels and is cut to the 4 of the
    // line.
    const Case cases[] = {
        {"run of three", {0xC3, 9, 5}, {9, 9, 9, 5}},
        {"run of one of a high byte", {0xC1, 200, 1, 2, 3}, {200, 1, 2, 3}},
        {"count 0 writes nothing", {0xC0, 7, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"run past the line is cut", {0xFF, 6, 0xC3, 1}, {6, 6, 6, 6}},
        {"reads past the end give 0", {0xC2, 8}, {8, 8, 0, 0}},
    };
    for (const Case &c : cases) {
        const Decoded d = Decode(Pcx{}.Make(c.coded));
        ASSERT_EQ(d.format, kImgFmtL8) << c.what;
        EXPECT_EQ(d.pixels[0], c.level) << c.what;
    }
    // Three planes: red, green, blue lines of each row; a run left over at
    // the end of the red line does not spill into green.
    Pcx rgb;
    rgb.planes = 3, rgb.width = 2;
    // Red asks for three ones but takes two, green reads 2, 3 and blue 4, 4. Pixels are stored
    // blue first, hence 4, 2, 1 and 4, 3, 1.
    const Decoded d = Decode(rgb.Make({0xC3, 1, 2, 3, 0xC2, 4}));
    ASSERT_EQ(d.format, kImgFmtRgb888);
    EXPECT_EQ(d.pixels[0], (Bytes{4, 2, 1, 4, 3, 1}));
}

TEST(ImgPcx, WriterCodesRunsAndTables) {
    CArray<uint8_t> out;
    uint8_t px[70];
    memset(px, 3, sizeof(px));
    // The line is 200, 5 and 68 threes. A run holds at most 63, so the threes split into 63 + 5,
    // and the coded data is 2 + 1 + 2 + 2 = 7 bytes.
    px[0] = 200, px[1] = 5;
    uint8_t *levels[1] = {px};
    ASSERT_TRUE(ImgPcxWrite(levels, nullptr, kImgFmtL8, {70, 1}, 1, &out));
    const Bytes file = FromArray(out);
    // 769 is the marker byte 12 plus 256 * 3 table bytes, written for grey images too.
    ASSERT_EQ(file.size(), 128u + 7 + 769);
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 134), (Bytes{0xC1, 200, 5, 0xFF, 3, 0xC5}));
    EXPECT_EQ(file[134], 3);
    EXPECT_EQ(file[135], 12);
    EXPECT_EQ(file[136 + 3 * 77 + 1], 77);  // the grey ramp
    EXPECT_EQ(file[16], 240);               // header: entries 240..255
    EXPECT_EQ(file[63], 255);
    EXPECT_EQ(file[68], 2);

    EXPECT_FALSE(ImgPcxWrite(levels, nullptr, kImgFmtArgb8888, {1, 1}, 1, &out));
    // A PCX file holds one image, so two levels are refused.
    EXPECT_FALSE(ImgPcxWrite(levels, nullptr, kImgFmtL8, {1, 1}, 2, &out));

    uint32_t palette[256];
    // Every alpha is 255 because the table has three bytes per entry; the memcmp below also covers
    // the alpha the reader fills in.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x00030507u & 0xFFFFFF);
    for (ImgFormat f : {kImgFmtRgb888, kImgFmtL8, kImgFmtP8}) {
        const ImgSize size{41, 7};
        const uint32_t bpp = ImgFmtGetBitsPerPixel(f) / 8;
        Bytes img(size_t(size.width) * size.height * bpp);
        // Each 150 bytes start with 90 of value 250, which needs run coding even when single,
        // followed by 60 changing bytes. Runs and literals thus both occur, and the long stretches
        // cross row ends at width 41.
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = uint8_t(i % 150 < 90 ? 250 : i * 31);
        levels[0] = img.data();
        ASSERT_TRUE(ImgPcxWrite(levels, palette, f, size, 1, &out));
        const Decoded d = Decode(FromArray(out));
        ASSERT_NE(d.reader, nullptr);
        EXPECT_STREQ(d.reader->name, "PCX");
        EXPECT_EQ(d.format, f);
        EXPECT_EQ(d.pixels[0], img);
        if (f == kImgFmtP8) {
            EXPECT_EQ(memcmp(d.palette.data(), palette, sizeof(palette)), 0);
        }
    }
}

TEST(ImgDcx, PagesAreMipLevels) {
    ImgImage image = ImgCreate(kImgFmtRgb888, {4, 4}, 3, nullptr);
    for (uint32_t k = 0; k < 3; ++k)
        for (uint64_t i = 0; i < ImgCalcLevelSize(kImgFmtRgb888, {4, 4}, k); ++i)
            image[k][i] = uint8_t(i * 7 + k * 50);
    CArray<uint8_t> out;
    ASSERT_TRUE(ImgDcxWrite(image, nullptr, kImgFmtRgb888, {4, 4}, 3, &out));
    const Bytes file = FromArray(out);
    // Five words: the magic, three page offsets and the closing 0. That is 20 bytes, so the first
    // page starts at 20.
    uint32_t head[5];
    memcpy(head, file.data(), 20);
    EXPECT_EQ(head[0], 987654321u);
    EXPECT_EQ(head[1], 20u);
    EXPECT_EQ(head[4], 0u);
    const uint32_t sides[3] = {4, 2, 1};
    for (uint32_t k = 0; k < 3; ++k) {
        uint16_t xMax;
        // Offsets count from the start of the file, and the page's last column sits 8 bytes into
        // its own header.
        memcpy(&xMax, &file[head[1 + k] + 8], 2);
        EXPECT_EQ(xMax + 1u, sides[k]);
    }
    const Decoded d = Decode(file);
    ASSERT_NE(d.reader, nullptr);
    EXPECT_STREQ(d.reader->name, "DCX");
    ASSERT_EQ(d.levels, 3u);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(d.pixels[k], Bytes(image[k], image[k] + ImgCalcLevelSize(kImgFmtRgb888, {4, 4}, k)));
    ImgDestroy(image);
    EXPECT_FALSE(ImgDcxWrite(image, nullptr, kImgFmtRgb888, {4, 4}, 0, &out));
}

TEST(ImgDcx, ProbeRefusesBadChainsAndKeepsToTheImagesLevels) {
    Pcx p4;
    p4.width = 4, p4.height = 4;
    Pcx p2 = p4;
    p2.width = 2, p2.height = 2;
    Pcx p3 = p4;
    p3.width = 3, p3.height = 3;
    Pcx p1 = p4;
    p1.width = 1, p1.height = 1;
    // One run per row, since a run does not carry over to the next line. The page is 128 + 8 = 136
    // bytes.
    const Bytes page4 = p4.Make({0xC4, 1, 0xC4, 1, 0xC4, 1, 0xC4, 1});
    const Bytes page2 = p2.Make({0xC2, 1, 0xC2, 1});
    const Bytes page3 = p3.Make({0xC3, 1, 0xC3, 1, 0xC3, 1});
    const Bytes page1 = p1.Make({0xC1, 1});
    uint32_t levels = 0;
    ASSERT_TRUE(Probe(Dcx({page4, page2}), nullptr, &levels));
    EXPECT_EQ(levels, 2u);
    EXPECT_FALSE(Probe(Dcx({page4, page3})));  // not half the size
    // The true offsets are 16 and 152. Here both lie inside the file, so their order is what is
    // wrong.
    EXPECT_FALSE(Probe(Dcx({page4, page2}, {156, 16})));  // offsets not increasing
    // With one page the table ends at byte 12, so no page can start at 3.
    EXPECT_FALSE(Probe(Dcx({page4}, {3})));  // inside the offset table
    EXPECT_FALSE(Probe(Dcx({page4}, {5000})));  // the last page starting past the end
    // A 1x1 image has one level: later pages have nowhere to go.
    ASSERT_TRUE(Probe(Dcx({page1, page1, page1}), nullptr, &levels));
    EXPECT_EQ(levels, 1u);
    // Decoding also stops at one level and takes its pixel from the first page.
    const Decoded d = Decode(Dcx({page1, page1, page1}));
    EXPECT_EQ(d.pixels[0], Bytes{1});
}
