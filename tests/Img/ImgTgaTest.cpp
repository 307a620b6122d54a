// TGA files: the probe's formats and refusals, orientation, colour maps and
// run-length packets on hand-made files, and the writer's sizes and coding.
#include <cstring>

#include "Img/ImgApi.h"
#include "ImgFileSupport.h"
#include "TestSupport/TestSupport.h"

using namespace imgfile;

namespace {

// Builds small TGA files in memory and checks what the probe accepts, which pixels and palette
// come out of decoding, and which bytes the writer produces. A test fills in a header, lets it
// append hand-written bytes for the ID, colour map and pixels, and may join a footer on at the
// very end, whose offsets count from the start of the file. Refusals go through the probe alone,
// while pixel checks run the full decode and look at level 0. The last test closes the loop by
// decoding what the writer made and comparing it byte for byte.
struct Tga {
    uint8_t idLength = 0, mapType = 0, type = 2;
    uint16_t mapFirst = 0, mapLength = 0;
    uint8_t mapBits = 0;
    // The defaults form a complete header: uncoded true colour, 2 by 2 pixels of 24 bits, so 2 * 2
    // * 3 = 12 bytes of pixels must follow. Tests change just the fields they are about.
    uint16_t width = 2, height = 2;
    uint8_t depth = 24, descriptor = 0;
    Bytes Make(const Bytes &rest) const {
        Bytes b(18, 0);
        b[0] = idLength, b[1] = mapType, b[2] = type;
        // The 16-bit fields are copied in the host's byte order, which gives the file's
        // low-byte-first order on a little-endian machine. Bytes 8 to 11, the image origin, stay
        // 0.
        memcpy(&b[3], &mapFirst, 2);
        memcpy(&b[5], &mapLength, 2);
        b[7] = mapBits;
        memcpy(&b[12], &width, 2);
        memcpy(&b[14], &height, 2);
        b[16] = depth, b[17] = descriptor;
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    }
};

// Two 4-byte offsets and the signature fill bytes 0 to 24; byte 25 keeps its 0 as the terminator.
// A replacement signature must have at least 17 readable characters, since that many are always
// copied.
Bytes Footer(uint32_t extension, uint32_t developer, const char *signature = "TRUEVISION-XFILE.") {
    Bytes f(26, 0);
    memcpy(&f[0], &extension, 4);
    memcpy(&f[4], &developer, 4);
    memcpy(&f[8], signature, 17);
    return f;
}

Bytes Cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool Probe(const Bytes &b, ImgFormat *format = nullptr) {
    return ProbeWith(ImgTgaProbe, b, format);
}

}  // namespace

TEST(ImgTga, ProbeTakesTheTableFormatsAndRefusesTheRest) {
    struct Case {
        Tga header;
        ImgFormat format;  // kImgFmtNone: refused
    };
    Tga t16a;
    t16a.depth = 16, t16a.descriptor = 1;
    Tga t16;
    t16.depth = 16;
    Tga t15;
    t15.depth = 15;
    Tga a8;
    a8.type = 3, a8.depth = 8, a8.descriptor = 8;
    Tga l8;
    l8.type = 11, l8.depth = 8;  // grey, coded
    Tga argb;
    argb.depth = 32, argb.descriptor = 8;
    Tga mapped;
    mapped.type = 1, mapped.depth = 8, mapped.mapType = 1, mapped.mapLength = 2, mapped.mapBits = 24;
    Tga mappedNoMap = mapped;
    // The pixels are still declared as map indexes, but the header now says that no map is
    // present.
    mappedNoMap.mapType = 0;
    Tga greyDeep;
    greyDeep.type = 3, greyDeep.depth = 16;
    Tga kind4;
    kind4.type = 4, kind4.depth = 8;
    Tga alpha24;
    alpha24.descriptor = 2;
    Tga mapPast;
    mapPast.mapType = 1, mapPast.mapFirst = 200, mapPast.mapLength = 57, mapPast.mapBits = 24;
    Tga mapBits;
    // One 8-bit entry: the data would suffice, but 8 is not an accepted entry width.
    mapBits.mapType = 1, mapBits.mapLength = 1, mapBits.mapBits = 8;
    Tga zeroWidth;
    zeroWidth.width = 0;
    const Case cases[] = {
        {t16a, kImgFmtArgb1555}, {t16, kImgFmtRgb555},       {t15, kImgFmtRgb555},     {a8, kImgFmtA8},
        {l8, kImgFmtL8},         {argb, kImgFmtArgb8888},    {mapped, kImgFmtP8},      {Tga{}, kImgFmtRgb888},
        {mappedNoMap, kImgFmtNone}, {greyDeep, kImgFmtNone}, {kind4, kImgFmtNone},     {alpha24, kImgFmtNone},
        {mapPast, kImgFmtNone},  {mapBits, kImgFmtNone},     {zeroWidth, kImgFmtNone},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        // The largest accepted case needs 16 bytes of pixels, so 64 leave no accepted header short
        // of data.
        const Bytes b = cases[i].header.Make(Bytes(64, 0x11));
        ImgFormat f = kImgFmtNone;
        EXPECT_EQ(Probe(b, &f), cases[i].format != kImgFmtNone);
        // The format is compared for accepted files only, so the test does not depend on what a
        // refusing probe leaves in it.
        if (cases[i].format != kImgFmtNone) {
            EXPECT_EQ(f, cases[i].format);
        }
    }
    // The data must hold everything the header promises.
    EXPECT_TRUE(Probe(Tga{}.Make(Bytes(12, 0))));
    // One byte short of the 12 that 2 by 2 pixels of 24 bits need.
    EXPECT_FALSE(Probe(Tga{}.Make(Bytes(11, 0))));
    // One byte short of the 18-byte header itself.
    EXPECT_FALSE(Probe(Bytes(17, 0)));
}

TEST(ImgTga, FooterIsTestedWithItsOffsets) {
    const Bytes pixels(12, 0x22);
    const Bytes image = Tga{}.Make(pixels);  // 30 bytes of header and data
    EXPECT_TRUE(Probe(Cat(image, Footer(0, 0))));
    EXPECT_TRUE(Probe(Cat(image, Footer(0, 0, "truevision-xfile."))));
    // Offset 30 is the first byte after the pixels, the lowest place where an area can start
    // without cutting into them.
    EXPECT_TRUE(Probe(Cat(image, Footer(30, 30))));
    EXPECT_FALSE(Probe(Cat(image, Footer(20, 0))));  // the extension area inside the image data
    // The file has 30 + 26 = 56 bytes, so offset 57 lies outside it.
    EXPECT_FALSE(Probe(Cat(image, Footer(0, 57))));  // past the end
    // A footer whose image data would reach into it.
    EXPECT_FALSE(Probe(Cat(Bytes(image.begin(), image.end() - 4), Footer(0, 0))));

    // The pixel data end at the extension area: a coded stream stops there.
    Tga coded;
    coded.type = 10, coded.width = 4, coded.height = 1;
    Bytes file = coded.Make({0x01, 9, 9, 9, 8, 8, 8});  // 2 pixels, then the extension area
    file = Cat(file, {0x81, 7, 7, 7});
    // The header and the first packet take 18 + 7 = 25 bytes, so the extension area starts at the
    // 0x81. Read as a packet, it would fill the last two pixels with 7s; they must stay 0 instead.
    file = Cat(file, Footer(25, 0));
    const Decoded d = Decode(file);
    // Stops the test here if no reader took the file, before the pixels are looked at.
    ASSERT_NE(d.reader, nullptr);
    EXPECT_EQ(d.pixels[0], (Bytes{9, 9, 9, 8, 8, 8, 0, 0, 0, 0, 0, 0}));
}

TEST(ImgTga, OrientationBitsPlaceRowsAndPixels) {
    Tga t;
    t.type = 3, t.depth = 8, t.width = 3, t.height = 2;
    const Bytes stored = {1, 2, 3, 4, 5, 6};
    struct Case {
        uint8_t descriptor;
        Bytes level;
    };
    // The file stores the rows 1 2 3 and 4 5 6. Bit 0x20 says the top row comes first, so without
    // it the rows swap; bit 0x10 says each row runs from right to left. With 0x10 alone both
    // apply, and the order is fully reversed.
    const Case cases[] = {
        {0x00, {4, 5, 6, 1, 2, 3}},
        {0x20, {1, 2, 3, 4, 5, 6}},
        {0x10, {6, 5, 4, 3, 2, 1}},
        {0x30, {3, 2, 1, 6, 5, 4}},
    };
    for (const Case &c : cases) {
        t.descriptor = c.descriptor;
        // The previous pass left the coded type 11 here, and the plain bytes must not be read as
        // packets.
        t.type = 3;
        const Decoded d = Decode(t.Make(stored));
        ASSERT_EQ(d.format, kImgFmtL8);
        EXPECT_EQ(d.pixels[0], c.level) << int(c.descriptor);
        // The same pixels in two raw packets, the second across the row end.
        t.type = 11;
        EXPECT_EQ(Decode(t.Make({0x01, 1, 2, 0x03, 3, 4, 5, 6})).pixels[0], c.level) << int(c.descriptor);
    }
    // Wider pixels: whole rows move, each keeping its bytes in order.
    t.type = 2, t.depth = 24, t.width = 2, t.height = 2, t.descriptor = 0;
    const Decoded wide = Decode(t.Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_EQ(wide.format, kImgFmtRgb888);
    EXPECT_EQ(wide.pixels[0], (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    // The pixels of a row change places but their three bytes do not: the last stored pixel, 10 11
    // 12, comes first and is not turned into 12 11 10.
    t.descriptor = 0x10;
    EXPECT_EQ(Decode(t.Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})).pixels[0],
              (Bytes{10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

TEST(ImgTga, PacketsRunAcrossRowsAndStopAtTheLevel) {
    Tga t;
    // Rows are stored top first, so the decoded level has the same order as the packets.
    t.type = 11, t.depth = 8, t.width = 3, t.height = 2, t.descriptor = 0x20;
    // Raw 2, a repeat of 3 across the row end, then a repeat of 128 of which
    // one pixel is left: the rest is dropped.
    const Decoded d = Decode(t.Make({0x01, 1, 2, 0x82, 7, 0xFF, 9}));
    EXPECT_EQ(d.pixels[0], (Bytes{1, 2, 7, 7, 7, 9}));
    // A stream that ends early leaves the rest 0; one cut inside a raw packet
    // keeps what it has.
    EXPECT_EQ(Decode(t.Make({0x81, 5})).pixels[0], (Bytes{5, 5, 0, 0, 0, 0}));
    // The packet byte 0x05 announces 6 raw pixels, but only 3 follow.
    EXPECT_EQ(Decode(t.Make({0x05, 1, 2, 3})).pixels[0], (Bytes{1, 2, 3, 0, 0, 0}));
}

TEST(ImgTga, ColourMapsArePassedOverOrDecoded) {
    // A true-colour file with a map: the pixels start after it.
    Tga t;
    t.mapType = 1, t.mapLength = 2, t.mapBits = 16, t.width = 1, t.height = 1, t.idLength = 1;
    // 0xEE is the one ID byte, the four zeros are two map entries of 16 bits, and the pixel starts
    // after them. Skipping either part wrongly would shift the 3, 4, 5.
    Decoded d = Decode(t.Make({0xEE, 0, 0, 0, 0, 3, 4, 5}));
    ASSERT_EQ(d.format, kImgFmtRgb888);
    EXPECT_EQ(d.pixels[0], (Bytes{3, 4, 5}));

    struct Case {
        uint8_t bits;
        Bytes entry;
        uint32_t argb;
    };
    // Five-bit channels widen by repeating their top bits: 16 becomes 16 * 8 + 16 / 4 = 132, or
    // 0x84. Entries of 15 and 24 bits come out opaque, while 32-bit ones keep their own alpha
    // byte.
    const Case cases[] = {
        {15, {0x1F, 0x7C}, 0xFFFF00FFu},      // red 31, blue 31: widened to 255
        {16, {0x10, 0x02}, 0x00008484u},      // bit 15 clear: alpha 0; green 16, blue 16
        {16, {0x00, 0x80}, 0xFF000000u},      // bit 15 set
        {24, {1, 2, 3}, 0xFF030201u},
        {32, {1, 2, 3, 4}, 0x04030201u},
    };
    for (const Case &c : cases) {
        Tga m;
        // With a first index of 5, the single stored entry belongs to palette slot 5, not slot 0,
        // and the pixel added below refers to it by that number.
        m.type = 1, m.depth = 8, m.mapType = 1, m.mapFirst = 5, m.mapLength = 1, m.mapBits = c.bits;
        m.width = 1, m.height = 1;
        Bytes rest = c.entry;
        rest.push_back(5);
        d = Decode(m.Make(rest));
        ASSERT_EQ(d.format, kImgFmtP8);
        EXPECT_EQ(d.palette[5], c.argb) << int(c.bits);
        EXPECT_EQ(d.palette[4], 0xFF000000u);  // outside the map: opaque black
        EXPECT_EQ(d.palette[6], 0xFF000000u);
    }
}

TEST(ImgTga, WriterSizesAndCoding) {
    CArray<uint8_t> out;
    uint8_t same[16];
    for (int i = 0; i < 16; i += 4)
        memcpy(same + i, "\x10\x20\x30\x40", 4);
    uint8_t *levels[1] = {same};
    ASSERT_TRUE(ImgTgaWrite(levels, nullptr, kImgFmtArgb8888, {2, 2}, 1, &out));
    // 18 header bytes, one packet byte, one 4-byte pixel and a 26-byte footer make 49.
    ASSERT_EQ(out.count, 49u);
    EXPECT_EQ(out.data[2], 10);
    // 8 alpha bits, with bit 0x20 clear: the rows are stored bottom first.
    EXPECT_EQ(out.data[17], 8);
    // A repeat packet holds its count less one in the low seven bits, so 0x83 stands for all 4
    // pixels.
    EXPECT_EQ(out.data[18], 0x83);
    // The signature follows 23 bytes of header and packet and the footer's 8 bytes of offsets.
    // Comparing 18 bytes includes the closing 0.
    EXPECT_EQ(memcmp(out.data + 31, "TRUEVISION-XFILE.", 18), 0);

    uint8_t two[6] = {1, 2, 3, 4, 5, 6};
    levels[0] = two;
    ASSERT_TRUE(ImgTgaWrite(levels, nullptr, kImgFmtRgb888, {2, 1}, 1, &out));
    // Two different pixels would take 7 bytes as a raw packet but 6 uncoded, so type 2 is
    // expected: 18 + 6 + 26 = 50.
    ASSERT_EQ(out.count, 50u);
    EXPECT_EQ(out.data[2], 2);
    EXPECT_EQ(memcmp(out.data + 18, two, 6), 0);

    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | i;
    uint8_t index[4] = {0, 1, 2, 3};
    levels[0] = index;
    ASSERT_TRUE(ImgTgaWrite(levels, palette, kImgFmtP8, {2, 2}, 1, &out));
    // Every palette entry is opaque, so the map needs only 256 * 3 = 768 bytes.
    EXPECT_EQ(out.count, 18u + 768 + 4 + 26);
    EXPECT_EQ(out.data[7], 24);
    // One entry that is not opaque widens the whole map to 4 bytes an entry, though no pixel uses
    // index 7.
    palette[7] = 0x80000007u;
    ASSERT_TRUE(ImgTgaWrite(levels, palette, kImgFmtP8, {2, 2}, 1, &out));
    EXPECT_EQ(out.count, 18u + 1024 + 4 + 26);
    EXPECT_EQ(out.data[7], 32);

    EXPECT_FALSE(ImgTgaWrite(levels, nullptr, kImgFmtXrgb8888, {1, 1}, 1, &out));
    // The array has a single level, so the refusal must come before a second one is read.
    EXPECT_FALSE(ImgTgaWrite(levels, nullptr, kImgFmtL8, {1, 1}, 2, &out));
    // Sides have 16 bits in the header.
    Bytes wide(65536, 1);
    levels[0] = wide.data();
    EXPECT_FALSE(ImgTgaWrite(levels, nullptr, kImgFmtL8, {65536, 1}, 1, &out));
    EXPECT_FALSE(ImgPcxWrite(levels, nullptr, kImgFmtL8, {65536, 1}, 1, &out));
}

TEST(ImgTga, EveryWrittenFormatReadsBack) {
    const ImgFormat formats[] = {kImgFmtArgb8888, kImgFmtArgb1555, kImgFmtRgb888, kImgFmtRgb555,
                                 kImgFmtL8,       kImgFmtA8,       kImgFmtP8};
    const ImgSize size{37, 5};
    uint32_t palette[256];
    // Opaque entries survive even a 24-bit map, which has no alpha to store.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x01030507u) | 0xFF000000u;
    for (ImgFormat f : formats) {
        SCOPED_TRACE(f);
        const uint32_t bpp = ImgFmtGetBitsPerPixel(f) / 8;
        Bytes px(size_t(size.width) * size.height * bpp);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(i % 97 < 40 ? 7 : i * 13);  // runs and noise
        if (f == kImgFmtRgb555)
            for (size_t i = 1; i < px.size(); i += 2)
                px[i] &= 0x7F;  // the top bit is not part of the format
        uint8_t *levels[1] = {px.data()};
        CArray<uint8_t> out;
        ASSERT_TRUE(ImgTgaWrite(levels, palette, f, size, 1, &out));
        const Decoded d = Decode(FromArray(out));
        ASSERT_NE(d.reader, nullptr);
        EXPECT_STREQ(d.reader->name, "TGA");
        EXPECT_EQ(d.format, f);
        EXPECT_EQ(d.pixels[0], px);
        if (f == kImgFmtP8) {
            EXPECT_EQ(memcmp(d.palette.data(), palette, sizeof(palette)), 0);
        }
    }
}
