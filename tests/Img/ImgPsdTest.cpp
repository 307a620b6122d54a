// PSD files: the format table, the walk over the sections that the probe
// makes, PackBits rows, and the writer.
#include <cstring>

#include "Img/ImgApi.h"
#include "ImgFileSupport.h"
#include "TestSupport/TestSupport.h"

using namespace imgfile;

namespace {

// Appends the low 16 bits, high byte first. The casts drop anything above them, which lets Be32
// pass its whole value for the lower half.
void Be16(Bytes *b, uint32_t v) {
    b->push_back(uint8_t(v >> 8));
    b->push_back(uint8_t(v));
}
void Be32(Bytes *b, uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v);
}

// Builds a PSD file in memory. The defaults describe a raw 2 x 1 RGB image, which needs 6 bytes of
// image data. Nothing is checked here, so a test can ask for combinations a reader has to refuse.
struct Psd {
    uint32_t channels = 3, width = 2, height = 1, bits = 8, mode = 3, compression = 0;
    Bytes colourData, resources;
    // Section lengths are taken from the vectors and always match them; a test that wants a false
    // length patches the finished bytes. With both vectors empty the image data starts at offset
    // 40.
    Bytes Make(const Bytes &image) const {
        Bytes b = {'8', 'B', 'P', 'S'};
        Be16(&b, 1);
        // Fills the six reserved bytes after the version with zeros.
        b.resize(12, 0);
        Be16(&b, channels);
        // Height comes before width in this header.
        Be32(&b, height);
        Be32(&b, width);
        Be16(&b, bits);
        Be16(&b, mode);
        Be32(&b, uint32_t(colourData.size()));
        b.insert(b.end(), colourData.begin(), colourData.end());
        Be32(&b, uint32_t(resources.size()));
        b.insert(b.end(), resources.begin(), resources.end());
        // An empty layer and mask section.
        Be32(&b, 0);
        Be16(&b, compression);
        b.insert(b.end(), image.begin(), image.end());
        return b;
    }
};

// PackBits image data: the row counts, then the rows.
Bytes Coded(const std::vector<Bytes> &rows) {
    // Rows are listed channel after channel, top to bottom. All the counts come before the first
    // row, hence two loops.
    Bytes b;
    for (const Bytes &r : rows)
        Be16(&b, uint32_t(r.size()));
    for (const Bytes &r : rows)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

}  // namespace

TEST(ImgPsd, ProbeTakesTheFormatTableAndWalksTheSections) {
    struct Case {
        const char *what;
        uint32_t mode, channels;
        ImgFormat format;
    };
    const Case cases[] = {
        {"grey", 1, 1, kImgFmtL8},         {"grey with alpha", 1, 2, kImgFmtL8},
        {"RGB", 3, 3, kImgFmtRgb888},      {"RGB and alpha", 3, 4, kImgFmtArgb8888},
        {"RGB and 2 more", 3, 5, kImgFmtArgb8888}, {"RGB with 2 channels", 3, 2, kImgFmtNone},
        {"indexed with 2", 2, 2, kImgFmtNone}, {"CMYK", 4, 4, kImgFmtNone},
        {"no channels", 1, 0, kImgFmtNone},
    };
    for (const Case &c : cases) {
        Psd p;
        p.mode = c.mode, p.channels = c.channels;
        // Two pixels per channel. The case without channels still gets data, so it is not an empty
        // image that gets it refused.
        const Bytes file = p.Make(Bytes(2 * (c.channels ? c.channels : 1), 0x33));
        ImgFormat f;
        ImgSize s;
        uint32_t n;
        EXPECT_EQ(ImgPsdProbe(file.data(), file.size(), &f, &s, &n), c.format != kImgFmtNone) << c.what;
        // The format is compared only after a successful probe.
        if (c.format != kImgFmtNone) {
            EXPECT_EQ(f, c.format) << c.what;
        }
    }
    // Everything the reader reads must be inside the data.
    Psd p;
    const Bytes whole = p.Make(Bytes(6, 1));
    ImgFormat f;
    ImgSize s;
    uint32_t n;
    // Tries each shorter length of the 46-byte file, from 0 to 45.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(ImgPsdProbe(whole.data(), cut, &f, &s, &n)) << cut;
    // The full length passes, which ties the refusals above to the missing bytes.
    EXPECT_TRUE(ImgPsdProbe(whole.data(), whole.size(), &f, &s, &n));
    p.resources.assign(3, 0);
    Bytes bad = p.Make(Bytes(6, 1));
    // With no colour data the resource length sits at offset 30, and this is its low byte: 3
    // becomes 200 in a 49-byte file.
    bad[30 + 3] = 200;  // a resource length past the end
    EXPECT_FALSE(ImgPsdProbe(bad.data(), bad.size(), &f, &s, &n));
    // Back to a valid file, so that only the compression value can cause the next refusal.
    p.resources.clear();
    p.compression = 2;
    const Bytes zip = p.Make(Bytes(6, 1));
    EXPECT_FALSE(ImgPsdProbe(zip.data(), zip.size(), &f, &s, &n));
    Psd indexed;  // an indexed file needs its 768-byte palette
    indexed.mode = 2, indexed.channels = 1;
    // One byte short, though the stored length agrees with the data.
    indexed.colourData.assign(767, 0);
    const Bytes short_ = indexed.Make(Bytes(2, 0));
    EXPECT_FALSE(ImgPsdProbe(short_.data(), short_.size(), &f, &s, &n));
}

TEST(ImgPsd, PackBitsRowsDecodeWithinTheirCounts) {
    Psd p;
    // One grey row of three pixels, so each case is a single count and a single row.
    p.mode = 1, p.channels = 1, p.width = 3, p.compression = 1;
    struct Case {
        const char *what;
        Bytes row;
        Bytes level;
    };
    // A control byte n up to 127 copies n + 1 literals, and one above 128 repeats the next byte
    // 257 - n times: 0xFE gives 3 copies. Where the literals run out early, as with 0x05 and two
    // bytes, the rest of the row stays 0.
    const Case cases[] = {
        {"repeat", {0xFE, 7}, {7, 7, 7}},
        {"literal", {0x02, 4, 5, 6}, {4, 5, 6}},
        {"-128 is nothing", {0x80, 0x00, 9, 0xFF, 8}, {9, 8, 8}},
        {"a repeat longer than the channel stops at it", {0x81, 1}, {1, 1, 1}},
        {"a literal cut by the row count", {0x05, 1, 2}, {1, 2, 0}},
    };
    for (const Case &c : cases) {
        const Decoded d = Decode(p.Make(Coded({c.row})));
        ASSERT_EQ(d.format, kImgFmtL8) << c.what;
        EXPECT_EQ(d.pixels[0], c.level) << c.what;
    }
    // Rows fill the channel one after another across row ends; the channels
    // of an RGB image go to red, green and blue.
    Psd rgb;
    rgb.width = 2, rgb.height = 2, rgb.compression = 1;
    // Two rows per channel: red's first row holds 257 - 0xFD = 4 copies and fills both rows, so
    // its second is empty. Green does the same with literals, and blue uses both rows. The pixels
    // come out in blue, green, red order.
    const Decoded d = Decode(rgb.Make(Coded({{0xFD, 1}, {}, {0x03, 2, 3, 4, 5}, {}, {0xFF, 6}, {0xFF, 7}})));
    ASSERT_EQ(d.format, kImgFmtRgb888);
    EXPECT_EQ(d.pixels[0], (Bytes{6, 2, 1, 6, 3, 1, 7, 4, 1, 7, 5, 1}));
}

TEST(ImgPsd, WriterAndReaderRoundTrip) {
    uint32_t palette[256];
    // The low byte of each entry equals its index, so no two entries match. Alpha is 0xFF because
    // the file keeps just three bytes per entry.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x00070301u & 0xFFFFFF);
    uint8_t index[4] = {1, 2, 3, 250};
    uint8_t *levels[1] = {index};
    CArray<uint8_t> out;
    ASSERT_TRUE(ImgPsdWrite(levels, palette, kImgFmtP8, {2, 2}, 1, &out));
    // 40 bytes of fixed fields, 768 of palette and 4 pixels.
    EXPECT_EQ(out.count, 812u);
    for (ImgFormat f : {kImgFmtArgb8888, kImgFmtRgb888, kImgFmtL8, kImgFmtP8}) {
        SCOPED_TRACE(f);
        // Odd sides would expose row padding, since the pixels are packed tightly.
        const ImgSize size{5, 3};
        Bytes px(size_t(size.width) * size.height * ImgFmtGetBitsPerPixel(f) / 8);
        // 37 is odd, so the at most 60 bytes all differ and a swapped channel or row shows up.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(i * 37 + 5);
        levels[0] = px.data();
        ASSERT_TRUE(ImgPsdWrite(levels, palette, f, size, 1, &out));
        const Decoded d = Decode(FromArray(out));
        // Must stop here on failure, as the next line reads through the pointer.
        ASSERT_NE(d.reader, nullptr);
        EXPECT_STREQ(d.reader->name, "PSD");
        EXPECT_EQ(d.format, f);
        EXPECT_EQ(d.pixels[0], px);
        if (f == kImgFmtP8) {
            EXPECT_EQ(memcmp(d.palette.data(), palette, sizeof(palette)), 0);
        }
    }
    // The writer refuses this format, and also a chain of more than one level.
    EXPECT_FALSE(ImgPsdWrite(levels, nullptr, kImgFmtXrgb8888, {1, 1}, 1, &out));
    EXPECT_FALSE(ImgPsdWrite(levels, nullptr, kImgFmtL8, {1, 1}, 2, &out));
}
