// BMP files: the probe's formats and refusals (wrapping sums, short data,
// a palette gap below zero), RLE8 decoding, and the two writers' layouts.
#include <cstring>

#include "Img/ImgApi.h"
#include "ImgFileSupport.h"
#include "TestSupport/TestSupport.h"

using namespace imgfile;

namespace {

// The copy goes in the host's byte order, which must be little-endian to match the file's fields,
// and memcpy copes with the unaligned offsets (2, 10, 14 and so on). The buffer is not grown, so
// `at + 4` must not exceed its size.
void Put32(Bytes *b, size_t at, uint32_t v) {
    memcpy(b->data() + at, &v, 4);
}

// A file with a header of `info` bytes; data at `offset`, then `data`.
struct Bmp {
    // The defaults make a file the probe accepts: 2 x 2 at 24 bits, so each row is 6 bytes padded
    // to 8 and `data` has to hold 16. Tests start from this and change a field or two.
    uint32_t info = 40, width = 2, height = 2, bits = 24, compression = 0, imageSize = 0, colours = 0;
    // 54 is the 14-byte file header plus the 40-byte info header. It does not follow `info`, the
    // masks or the palette, so a test that changes those sets it too.
    uint32_t offset = 54;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    Bytes palette;
    // Writes the headers, then masks and palette, cuts or extends the buffer to `offset`, and
    // appends `data`. No consistency is enforced, which lets a test build contradictory files. 70
    // bytes is the least that holds four masks at 54.
    Bytes Make(const Bytes &data) const {
        // Masks may lie past a (bad) data offset; the data then overlay them.
        Bytes b(offset > 70 ? offset : 70, 0);
        b[0] = 'B', b[1] = 'M';
        Put32(&b, 10, offset);
        Put32(&b, 14, info);
        Put32(&b, 18, width);
        Put32(&b, 22, height);
        b[26] = 1;
        b[28] = uint8_t(bits);
        Put32(&b, 30, compression);
        Put32(&b, 34, imageSize);
        Put32(&b, 46, colours);
        // With a 40-byte header the three masks follow it; with 52 or 56 bytes the same offset 54
        // lies inside the header. The alpha mask is written only from 56 on.
        if (compression == 3)
            for (int i = 0; i < (info >= 56 ? 4 : 3); ++i)
                Put32(&b, 54 + 4 * i, masks[i]);
        // The palette follows the header, and also the 12 mask bytes when these lie outside it: 54
        // for a plain 40-byte header, 66 with bit fields. The palette has to end within the
        // buffer, since the copy below does not grow it.
        const size_t start = 14 + info + (info == 40 && compression == 3 ? 12 : 0);
        if (!palette.empty())
            memcpy(&b[start], palette.data(), palette.size());
        // An `offset` under 70 cuts off the spare bytes, and with them any masks past it, so that
        // `data` begins exactly at `offset`.
        b.resize(offset);
        b.insert(b.end(), data.begin(), data.end());
        // Comes last because the size field counts the appended data as well.
        Put32(&b, 2, uint32_t(b.size()));
        return b;
    }
};

bool Probe(const Bytes &b, ImgFormat *format = nullptr) {
    return ProbeWith(ImgBmpProbe, b, format);
}

}  // namespace

TEST(ImgBmp, ProbeFindsFormatsAndRefusesBrokenFiles) {
    const Bytes rows24(16, 0x44);  // 2 rows of 6 bytes padded to 8
    ImgFormat f;
    ASSERT_TRUE(Probe(Bmp{}.Make(rows24), &f));
    EXPECT_EQ(f, kImgFmtRgb888);
    Bmp b32;
    b32.bits = 32;
    ASSERT_TRUE(Probe(b32.Make(Bytes(16, 1)), &f));
    EXPECT_EQ(f, kImgFmtRgb888);
    Bmp b16;
    // Two 2-byte pixels fill a 4-byte row without padding, so two rows take 8 bytes.
    b16.bits = 16;
    ASSERT_TRUE(Probe(b16.Make(Bytes(8, 1)), &f));
    EXPECT_EQ(f, kImgFmtRgb555);
    Bmp fields;
    fields.bits = 16, fields.compression = 3, fields.offset = 66;
    fields.masks[0] = 0xF800, fields.masks[1] = 0x07E0, fields.masks[2] = 0x1F;
    ASSERT_TRUE(Probe(fields.Make(Bytes(8, 1)), &f));
    EXPECT_EQ(f, kImgFmtRgb565);
    Bmp alpha;
    // 14 + 56 = 70, so the data begins right after the header that holds all four masks.
    alpha.info = 56, alpha.bits = 32, alpha.compression = 3, alpha.offset = 70;
    alpha.masks[0] = 0xFF0000, alpha.masks[1] = 0xFF00, alpha.masks[2] = 0xFF, alpha.masks[3] = 0xFF000000;
    ASSERT_TRUE(Probe(alpha.Make(Bytes(16, 1)), &f));
    EXPECT_EQ(f, kImgFmtArgb8888);
    alpha.info = 52;  // the alpha mask lies outside the header: not read
    alpha.offset = 66;
    // With `info` at 52 the data starts at 66, where the alpha mask would be. A probe that read it
    // would see 0x01010101 and miss the expected format.
    ASSERT_TRUE(Probe(alpha.Make(Bytes(16, 1)), &f));
    EXPECT_EQ(f, kImgFmtXrgb8888);

    Bytes sizeField = Bmp{}.Make(rows24);
    Put32(&sizeField, 2, uint32_t(sizeField.size() + 1));
    Bmp top;
    top.height = uint32_t(-2);  // rows stored top-down
    Bmp zero;
    zero.width = 0;
    Bmp wraps;
    // 0xFFFFFFF0 + 54 is 38 in 32 bits, which would look well inside the 70-byte file.
    wraps.imageSize = 0xFFFFFFF0u;  // + data offset wraps in 32 bits
    Bmp smallImage;
    // The two rows need 16 bytes, so this is one short although the data itself is complete.
    smallImage.imageSize = 15;
    Bmp deep;  // a 16-bit file whose masks name a 32-bit format
    deep.bits = 16, deep.compression = 3, deep.offset = 66;
    deep.masks[0] = 0xFF0000, deep.masks[1] = 0xFF00, deep.masks[2] = 0xFF;
    Bmp gap;  // 8-bit bit fields: the palette would start after the data
    // Header and masks end at 66 but the data starts at 56, so the room for a palette is -10
    // bytes, a huge number if computed unsigned.
    gap.bits = 8, gap.compression = 3, gap.colours = 1, gap.offset = 56;
    Bmp fewColours;
    // The 8 bytes between header and data hold two 4-byte entries, while three are claimed.
    fewColours.bits = 8, fewColours.colours = 3, fewColours.offset = 54 + 8;
    Bmp rle24;
    rle24.compression = 1;
    struct Case {
        const char *what;
        Bytes file;
    };
    const Case refused[] = {
        {"file size field", sizeField},
        {"top-down", top.Make(rows24)},
        {"zero width", zero.Make(rows24)},
        {"wrapping image size", wraps.Make(rows24)},
        {"image size below the rows", smallImage.Make(rows24)},
        {"rows past the end with image size 0", Bmp{}.Make(Bytes(15, 0))},
        {"mask format wider than the file", deep.Make(Bytes(8, 0))},
        {"palette gap below zero", gap.Make(Bytes(8, 0))},
        {"palette gap below colours used", fewColours.Make(Bytes(8, 0))},
        {"RLE8 at 24 bits", rle24.Make(rows24)},
        {"too short", Bytes{'B', 'M', 0, 0}},
    };
    for (const Case &c : refused)
        EXPECT_FALSE(Probe(c.file)) << c.what;
}

TEST(ImgBmp, ReadsRowsBottomUpAndDropsTheFourthByte) {
    Bmp b;
    b.bits = 32, b.width = 1;
    // The first four bytes in the file are the bottom row, so the decoded image starts with 5, 6,
    // 7. Bytes 4 and 8 are dropped.
    const Decoded d = Decode(b.Make({1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(d.format, kImgFmtRgb888);
    EXPECT_EQ(d.pixels[0], (Bytes{5, 6, 7, 1, 2, 3}));

    Bmp p;  // two palette entries, the rest opaque black
    // `colours` stays 0, so the two entries can only be counted from the gap between header and
    // data: 8 / 4 = 2.
    p.bits = 8, p.width = 1, p.height = 1, p.offset = 54 + 8;
    p.palette = {10, 20, 30, 99, 40, 50, 60, 99};
    const Decoded q = Decode(p.Make({1, 0, 0, 0}));
    ASSERT_EQ(q.format, kImgFmtP8);
    EXPECT_EQ(q.pixels[0], Bytes{1});
    // Entries are stored blue, green, red: 10, 20, 30 becomes 0x1E140A. The stored fourth byte,
    // 99, is replaced by an alpha of 255.
    EXPECT_EQ(q.palette[0], 0xFF1E140Au);
    EXPECT_EQ(q.palette[1], 0xFF3C3228u);
    EXPECT_EQ(q.palette[2], 0xFF000000u);
}

// A pair is a count and a value. After a 0 count, 0 ends the line, 1 ends the bitmap, 2 moves by
// the next two bytes, and 3 or more copies that many bytes, padded to an even number. Pixels
// passed over by a move become 0; those never reached become 255.
TEST(ImgBmp, Rle8CodesDecode) {
    struct Case {
        const char *what;
        Bytes codes;
        Bytes level;  // 4 x 3, top row first
    };
    // In "delta passes 0", the 5 leaves the position at column 1 of the bottom row. Moving by 1, 1
    // leads to column 2 of the row above, so three pixels below and two in that row become 0
    // before the 6 is stored.
    const Case cases[] = {
        {"end of line fills 255", {2, 7, 0, 0, 4, 8, 0, 0, 1, 9, 0, 1},
         {9, 255, 255, 255, 8, 8, 8, 8, 7, 7, 255, 255}},
        {"end of bitmap fills the rest", {3, 7, 0, 1}, {255, 255, 255, 255, 255, 255, 255, 255, 7, 7, 7, 255}},
        {"no end code leaves 255", {1, 5}, {255, 255, 255, 255, 255, 255, 255, 255, 5, 255, 255, 255}},
        {"delta passes 0", {1, 5, 0, 2, 1, 1, 1, 6, 0, 1}, {255, 255, 255, 255, 0, 0, 6, 255, 5, 0, 0, 0}},
        {"delta stops at the end", {1, 5, 0, 2, 200, 200, 1, 6}, {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}},
        {"absolute runs with a pad", {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 4, 5, 6, 7, 8, 0, 1},
         {255, 255, 255, 255, 5, 6, 7, 8, 1, 2, 3, 4}},
        {"a full row drops runs up to the end of line", {4, 1, 3, 2, 0, 3, 9, 9, 9, 0, 0, 0, 4, 3, 0, 1},
         {255, 255, 255, 255, 3, 3, 3, 3, 1, 1, 1, 1}},
        {"a run longer than the row stops at it", {9, 1, 2, 2, 0, 0, 1, 3, 0, 1},
         {255, 255, 255, 255, 3, 255, 255, 255, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        Bmp b;
        // 1,078 leaves room for all 256 palette entries. The image size stays 0, and the codes may
        // be far shorter than the 12 pixels they stand for.
        b.bits = 8, b.width = 4, b.height = 3, b.compression = 1, b.offset = 54 + 1024;
        b.palette.assign(1024, 0);
        const Decoded d = Decode(b.Make(c.codes));
        ASSERT_EQ(d.format, kImgFmtP8) << c.what;
        EXPECT_EQ(d.pixels[0], c.level) << c.what;
    }
}

TEST(ImgBmp, WritersLayOutTheFile) {
    CArray<uint8_t> out;
    uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t *levels[1] = {rgb};
    ASSERT_TRUE(ImgBmpWrite(levels, nullptr, kImgFmtRgb888, {3, 1}, 1, &out));
    // The 9-byte row is padded to 12 and the data starts at 56, not 54, hence 68.
    ASSERT_EQ(out.count, 68u);
    uint32_t v;
    memcpy(&v, out.data + 2, 4);
    EXPECT_EQ(v, 68u);
    memcpy(&v, out.data + 10, 4);
    EXPECT_EQ(v, 56u);
    memcpy(&v, out.data + 34, 4);
    EXPECT_EQ(v, 12u);
    EXPECT_EQ(memcmp(out.data + 56, rgb, 9), 0);

    uint8_t same[32];
    memset(same, 77, sizeof(same));
    levels[0] = same;
    uint32_t palette[256] = {};
    ASSERT_TRUE(ImgRleWrite(levels, palette, kImgFmtP8, {16, 2}, 1, &out));
    // 54 + 1,024 bytes of palette put the codes at 1,078, and two rows of 4 code bytes follow. The
    // count is no sum with the 68 bytes written before, so each write replaces what `out` held.
    ASSERT_EQ(out.count, 1086u);
    memcpy(&v, out.data + 30, 4);
    EXPECT_EQ(v, 1u);
    memcpy(&v, out.data + 10, 4);
    EXPECT_EQ(v, 1078u);
    EXPECT_EQ(FromArray(out).back(), 1);
    // The last row closes with the end-of-bitmap code alone, without an end-of-line code ahead of
    // it.
    EXPECT_EQ(Bytes(out.data + 1078, out.data + 1086), (Bytes{16, 77, 0, 0, 16, 77, 0, 1}));
    // Uncoded, the same image takes 1,080 + 2 x 16.
    ASSERT_TRUE(ImgBmpWrite(levels, palette, kImgFmtP8, {16, 2}, 1, &out));
    EXPECT_EQ(out.count, 1112u);

    uint8_t xrgb[4] = {1, 2, 3, 4};
    levels[0] = xrgb;
    ASSERT_TRUE(ImgBmpWrite(levels, nullptr, kImgFmtXrgb8888, {1, 1}, 1, &out));
    uint32_t m[4];
    // Compression 3 at offset 30 announces bit fields; the three masks follow the 40-byte header
    // at 54.
    memcpy(m, out.data + 30, 4);
    memcpy(m + 1, out.data + 54, 12);
    EXPECT_EQ(m[0], 3u);
    EXPECT_EQ(m[1], 0xFF0000u);
    EXPECT_EQ(m[2], 0xFF00u);
    EXPECT_EQ(m[3], 0xFFu);
    // Both writers turn down an alpha format and more than one level. `levels` has a single
    // pointer, so the second refusal has to come before another level is touched.
    for (ImgWriteFn w : {ImgBmpWrite, ImgRleWrite}) {
        EXPECT_FALSE(w(levels, nullptr, kImgFmtArgb8888, {1, 1}, 1, &out));
        EXPECT_FALSE(w(levels, nullptr, kImgFmtRgb888, {1, 1}, 2, &out));
    }
}

TEST(ImgBmp, EveryWrittenFormatReadsBack) {
    const ImgFormat formats[] = {kImgFmtXrgb8888, kImgFmtRgb888, kImgFmtRgb565, kImgFmtRgb555, kImgFmtP8};
    uint32_t palette[256];
    // From i = 51 on the product exceeds 24 bits; the mask keeps the excess out of the alpha byte.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x00050709u & 0xFFFFFF);
    for (ImgFormat f : formats) {
        for (ImgWriteFn w : {ImgBmpWrite, ImgRleWrite}) {
            // Widths 37 and 3 leave rows of 1, 2 and 3 bytes per pixel short of a multiple of
            // four, so row padding must be written and skipped correctly.
            for (ImgSize size : {ImgSize{37, 5}, ImgSize{3, 300}}) {
                SCOPED_TRACE(testing::Message() << f << " " << size.width);
                const uint32_t bpp = ImgFmtGetBitsPerPixel(f) / 8;
                Bytes px(size_t(size.width) * size.height * bpp);
                for (size_t i = 0; i < px.size(); ++i)
                    px[i] = uint8_t(i % 53 < 30 ? 9 : i * 29);  // long runs, short runs and noise
                // Bit 15 holds no colour in RGB 555, and it sits in the odd byte of each pixel.
                // The unused byte of XRGB 8888 is left as it is, so that one has to survive the
                // round trip.
                if (f == kImgFmtRgb555)
                    for (size_t i = 1; i < px.size(); i += 2)
                        px[i] &= 0x7F;
                uint8_t *levels[1] = {px.data()};
                CArray<uint8_t> out;
                ASSERT_TRUE(w(levels, palette, f, size, 1, &out));
                const Decoded d = Decode(FromArray(out));
                ASSERT_NE(d.reader, nullptr);
                EXPECT_STREQ(d.reader->name, "BMP");
                EXPECT_EQ(d.format, f);
                EXPECT_EQ(d.pixels[0], px);
            }
        }
    }
}
