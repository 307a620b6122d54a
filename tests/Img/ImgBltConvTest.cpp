// The uncompressed conversions: edge values, exhaustive round trips, the
// narrowing tables bit for bit, and widening equal to an outside library's.
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Img/ImgApi.h"
#include "Img/ImgPrec.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// Converts one row of pixels (packed rows, one level) and returns the
// destination bytes.
std::vector<uint8_t> Convert(ImgFormat d, ImgFormat s, const std::vector<uint8_t> &src, uint32_t width,
                             const uint32_t *srcPalette = nullptr, const uint32_t *dstPalette = nullptr,
                             uint32_t *path = nullptr) {
    // The buffer gets one byte more than the row needs. That last byte is a guard holding 0xEE, so
    // a conversion that runs past its final pixel changes it.
    std::vector<uint8_t> dst(size_t(width) * ImgFmtGetBitsPerPixel(d) / 8 + 1, 0xEE);
    uint8_t *dl[1] = {dst.data()};
    const uint8_t *sl[1] = {src.data()};
    ImgBltConvert(dl, dstPalette, d, nullptr, sl, srcPalette, s, nullptr, {width, 1}, 1, 0, path);
    // The guard is checked and then popped, so callers get exactly width x bytes-per-pixel bytes
    // and can compare whole vectors with ==. EXPECT rather than ASSERT, because a fatal assertion
    // cannot be used in a function that returns a value.
    EXPECT_EQ(dst.back(), 0xEE) << "wrote past the row";
    dst.pop_back();
    return dst;
}

// Copies the values' memory as it lies, so the byte order is the machine's. The byte lists in the
// tables below put the low byte first: 0x80FF8040 is {0x40, 0x80, 0xFF, 0x80}.
template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T> &values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// The inverse of Bytes. The element count rounds down and the copy length follows from it, so
// leftover bytes at the end are dropped and the read stays inside the input.
template <typename T>
std::vector<T> Values(const std::vector<uint8_t> &bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// The palette goes in as the source palette here, while FromArgb passes its own as the destination
// palette. Only palettized formats need one.
uint32_t ToArgb(ImgFormat s, std::vector<uint8_t> pixel, const uint32_t *palette = nullptr) {
    return Values<uint32_t>(Convert(kImgFmtArgb8888, s, pixel, 1, palette))[0];
}

std::vector<uint8_t> FromArgb(ImgFormat d, uint32_t argb, const uint32_t *palette = nullptr) {
    return Convert(d, kImgFmtArgb8888, Bytes(std::vector<uint32_t>{argb}), 1, nullptr, palette);
}

std::vector<uint8_t> Float(float v) {
    return Bytes(std::vector<float>{v});
}

}  // namespace

TEST(ImgConvert, WideningEdgeValues) {
    // Pixels are listed byte by byte as they lie in memory. The RGB 565 row {0x41, 0x08} is the
    // word 0x0841, with fields 1, 2 and 1; both a 5-bit 1 and a 6-bit 2 widen to 8, which gives
    // 0xFF080808. The R32F row of 0.5 is 127.5 cut down to 0x7F, not rounded up.
    const struct {
        ImgFormat s;
        std::vector<uint8_t> pixel;
        uint32_t want;
    } rows[] = {
        {kImgFmtArgb4444, {0xF0, 0xF0}, 0xFF00FF00},
        {kImgFmtArgb1555, {0x00, 0x80}, 0xFF000000},
        {kImgFmtArgb1555, {0xFF, 0x7F}, 0x00FFFFFF},
        {kImgFmtRgb565, {0xFF, 0xFF}, 0xFFFFFFFF},
        {kImgFmtRgb565, {0x41, 0x08}, 0xFF080808},
        {kImgFmtRgb555, {0xFF, 0xFF}, 0xFFFFFFFF},  // bit 15 means nothing
        {kImgFmtRgb888, {0x01, 0x02, 0x03}, 0xFF030201},
        {kImgFmtL8, {200}, 0xFFC8C8C8},
        {kImgFmtA8, {200}, 0xC8FFFFFF},
        {kImgFmtAl8, {200}, 0xC8C8C8C8},
        {kImgFmtAl88, {0x40, 0x80}, 0x80404040},
        {kImgFmtAl44, {0x8F}, 0x88FFFFFF},
        {kImgFmtVu88, {0x00, 0x00}, 0xFF8080FF},
        {kImgFmtVu88, {0x80, 0x7F}, 0xFF00FFFF},  // -128 and 127
        {kImgFmtR32F, Float(1.0f), 0xFFFFFFFF},
        {kImgFmtR32F, Float(0.5f), 0xFF7F7F7F},
        {kImgFmtR32F, Float(0.0f), 0xFF000000},
        // Out of range values are clamped, not wrapped or fatal.
        {kImgFmtR32F, Float(1.004f), 0xFFFFFFFF},
        {kImgFmtR32F, Float(70000.0f), 0xFFFFFFFF},
        {kImgFmtR32F, Float(std::numeric_limits<float>::infinity()), 0xFFFFFFFF},
        {kImgFmtR32F, Float(-0.5f), 0xFF000000},
        {kImgFmtR32F, Float(-std::numeric_limits<float>::infinity()), 0xFF000000},
        {kImgFmtR32F, Float(std::numeric_limits<float>::quiet_NaN()), 0xFF000000},
        {kImgFmtXrgb8888, {1, 2, 3, 4}, 0x04030201},  // the copy keeps the top byte
    };
    for (const auto &r : rows) {
        // This row expects a plain copy, so it converts the format to itself. Through ToArgb the
        // alpha would be set to 255 and the top byte 4 would be lost.
        if (r.s == kImgFmtXrgb8888) {
            EXPECT_EQ(Values<uint32_t>(Convert(kImgFmtXrgb8888, kImgFmtXrgb8888, r.pixel, 1))[0], r.want);
            continue;
        }
        EXPECT_EQ(ToArgb(r.s, r.pixel), r.want) << r.s;
    }
}

TEST(ImgConvert, NarrowingEdgeValues) {
    // Most rows use 0x80FF8040, whose channels all differ, so exchanged fields would show. For
    // ARGB 4444 its fields are 8, 15, 8 and 4, the word 0x8F84, stored as {0x84, 0x8F}. Pure green
    // in L 8 is 46649 x 255 >> 16 = 181. VU 88 takes red and green less 128 and ignores blue and
    // alpha, so 0x00FF0012 gives 127 and -128.
    const struct {
        ImgFormat d;
        uint32_t argb;
        std::vector<uint8_t> want;
    } rows[] = {
        {kImgFmtArgb1555, 0x80FF8000, {0x00, 0xFE}},  // alpha 128 sets the bit
        {kImgFmtArgb1555, 0x7FFF8000, {0x00, 0x7E}},
        {kImgFmtArgb4444, 0x80FF8040, {0x84, 0x8F}},
        {kImgFmtRgb565, 0x80FF8040, {0x08, 0xFC}},
        {kImgFmtRgb555, 0xFFFFFFFF, {0xFF, 0x7F}},
        {kImgFmtRgb888, 0x80FF8040, {0x40, 0x80, 0xFF}},
        {kImgFmtXrgb8888, 0x80FF8040, {0x40, 0x80, 0xFF, 0x80}},
        {kImgFmtL8, 0xFFFFFFFF, {255}},
        {kImgFmtL8, 0xFF00FF00, {181}},
        {kImgFmtAl8, 0x00FF0000, {56}},  // luminance only, alpha dropped
        {kImgFmtAl88, 0x80FFFFFF, {255, 0x80}},
        {kImgFmtAl44, 0x80FFFFFF, {0x8F}},
        {kImgFmtA8, 0x80FFFFFF, {0x80}},
        {kImgFmtVu88, 0xFF8080FF, {0x00, 0x00}},
        {kImgFmtVu88, 0x00FF0012, {0x7F, 0x80}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(FromArgb(r.d, r.argb), r.want) << r.d << " " << std::hex << r.argb;
}

TEST(ImgConvert, PalettizedDestinationUsesTheMapAndItsTransparentIndex) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i * 0x010101u);
    // Must follow the loop, which would otherwise put grey 77 back here and leave the palette
    // without a transparent entry.
    palette[77] = 0x00000000;  // the transparent index
    // Alpha 127 takes the transparent index whatever its colour.
    EXPECT_EQ(FromArgb(kImgFmtP8, 0x7FFFFFFF, palette), std::vector<uint8_t>{77});
    EXPECT_EQ(FromArgb(kImgFmtP8, 0x00000000, palette), std::vector<uint8_t>{77});
    // Alpha 128 is the first value that counts as opaque, so the colour decides and white finds
    // entry 255.
    EXPECT_EQ(FromArgb(kImgFmtP8, 0x80FFFFFF, palette), std::vector<uint8_t>{255});
    // Grey 8 narrows to the 5-6-5 fields 1, 2 and 1, which widen back to exactly 8, so the lookup
    // through the map loses nothing for this colour.
    EXPECT_EQ(FromArgb(kImgFmtP8, 0xFF080808, palette), std::vector<uint8_t>{8});
    // And the source palette supplies all four channels.
    palette[5] = 0x12345678;
    // The alpha 0x12 comes out as stored in the palette; widening does not force it to 255.
    EXPECT_EQ(ToArgb(kImgFmtP8, {5}, palette), 0x12345678u);
}

TEST(ImgConvert, EveryValueSurvivesWideningAndNarrowing) {
    std::vector<uint16_t> all16(65536);
    for (uint32_t v = 0; v < 65536; ++v)
        all16[v] = uint16_t(v);
    std::vector<uint8_t> all8(256);
    for (uint32_t v = 0; v < 256; ++v)
        all8[v] = uint8_t(v);
    const struct {
        ImgFormat format;
        // RGB 555 ignores bit 15 when widening and writes it as 0 when narrowing, so 0xFFFF comes
        // back as 0x7FFF. The other formats must return all 16 bits.
        uint16_t mask;  // bits that carry meaning
    } sixteen[] = {{kImgFmtArgb4444, 0xFFFF}, {kImgFmtArgb1555, 0xFFFF}, {kImgFmtRgb565, 0xFFFF},
                   {kImgFmtRgb555, 0x7FFF},   {kImgFmtVu88, 0xFFFF}};
    for (const auto &f : sixteen) {
        const auto argb = Convert(kImgFmtArgb8888, f.format, Bytes(all16), 65536);
        const auto back = Values<uint16_t>(Convert(f.format, kImgFmtArgb8888, argb, 65536));
        for (uint32_t v = 0; v < 65536; ++v)
            ASSERT_EQ(back[v], v & f.mask) << f.format;
    }
    // AL 88: every grey level and alpha.
    {
        const auto argb = Convert(kImgFmtArgb8888, kImgFmtAl88, Bytes(all16), 65536);
        EXPECT_EQ(Values<uint16_t>(Convert(kImgFmtAl88, kImgFmtArgb8888, argb, 65536)), all16);
    }
    // AL 8 widens its byte into all four channels and narrows from the luminance alone, so its
    // round trip holds only because the luminance of a grey is that same grey.
    for (ImgFormat f : {kImgFmtAl44, kImgFmtAl8, kImgFmtL8, kImgFmtA8}) {
        const auto argb = Convert(kImgFmtArgb8888, f, all8, 256);
        EXPECT_EQ(Convert(f, kImgFmtArgb8888, argb, 256), all8) << f;
    }
    // RGB 888 and XRGB 8888 over a spread of colours.
    std::vector<uint8_t> rgb(3 * 4096);
    for (size_t k = 0; k < rgb.size(); ++k)
        rgb[k] = uint8_t(k * 37 + k / 3);
    EXPECT_EQ(Convert(kImgFmtRgb888, kImgFmtArgb8888, Convert(kImgFmtArgb8888, kImgFmtRgb888, rgb, 4096), 4096), rgb);
}

TEST(ImgConvert, NarrowingMatchesThePrecisionTablesForEveryChannelValue) {
    // Pixel k carries k in one channel and other values elsewhere, so each
    // channel's field is checked at every value and position.
    std::vector<uint32_t> argb(256 * 4);
    // Block c of 256 pixels sweeps byte c, from blue (0) to alpha (3). The product puts 255 - k in
    // all four bytes, the mask clears byte c, and k goes there: c = 1 with k = 0x10 gives
    // 0xEFEF10EF.
    for (uint32_t k = 0; k < 256; ++k)
        for (uint32_t c = 0; c < 4; ++c)
            argb[c * 256 + k] = (k << (8 * c)) | (((255 - k) * 0x01010101u) & ~(0xFFu << (8 * c)));
    const auto src = Bytes(argb);
    const auto c4444 = Values<uint16_t>(Convert(kImgFmtArgb4444, kImgFmtArgb8888, src, 1024));
    const auto c1555 = Values<uint16_t>(Convert(kImgFmtArgb1555, kImgFmtArgb8888, src, 1024));
    const auto c565 = Values<uint16_t>(Convert(kImgFmtRgb565, kImgFmtArgb8888, src, 1024));
    const auto c555 = Values<uint16_t>(Convert(kImgFmtRgb555, kImgFmtArgb8888, src, 1024));
    const auto al88 = Values<uint16_t>(Convert(kImgFmtAl88, kImgFmtArgb8888, src, 1024));
    const auto al44 = Convert(kImgFmtAl44, kImgFmtArgb8888, src, 1024);
    const auto l8 = Convert(kImgFmtL8, kImgFmtArgb8888, src, 1024);
    for (uint32_t i = 0; i < 1024; ++i) {
        const uint32_t p = argb[i], a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        ASSERT_EQ(c4444[i], ImgPrec8To4[a] << 12 | ImgPrec8To4[r] << 8 | ImgPrec8To4[g] << 4 | ImgPrec8To4[b]) << i;
        // The alpha bit is a threshold at 128 and uses no table. The comparison needs its
        // parentheses, since << binds tighter than >=.
        ASSERT_EQ(c1555[i], (a >= 128) << 15 | ImgPrec8To5[r] << 10 | ImgPrec8To5[g] << 5 | ImgPrec8To5[b]) << i;
        ASSERT_EQ(c565[i], ImgPrec8To5[r] << 11 | ImgPrec8To6[g] << 5 | ImgPrec8To5[b]) << i;
        ASSERT_EQ(c555[i], ImgPrec8To5[r] << 10 | ImgPrec8To5[g] << 5 | ImgPrec8To5[b]) << i;
        // The weights are written out here, so the test does not lean on ImgLuminance. They add up
        // to 65793 = 65536 + 257, and 257 x 255 = 65535 still fits below one unit, so a grey x
        // gives exactly x after the shift.
        const uint32_t lum = (14443 * r + 46649 * g + 4701 * b) >> 16;
        ASSERT_EQ(al88[i], a << 8 | lum) << i;
        // Luminance is worked out from the full 8-bit channels and narrowed afterwards; narrowing
        // the channels first would give other values.
        ASSERT_EQ(al44[i], ImgPrec8To4[a] << 4 | ImgPrec8To4[lum]) << i;
        ASSERT_EQ(l8[i], lum) << i;
    }
}

TEST(ImgConvert, WideningEqualsAnOutsideLibraryForEverySixteenBitValue) {
    // data/widen_ref.zlib: another library's RGB 565, ARGB 1555 and ARGB 4444
    // widening of all 65,536 values (made by make_widen_ref.sh), each byte
    // stored minus the byte four before it.
    const std::string packed = ReadWholeFile(std::string(VdSourceDir()) + "/tests/Img/data/widen_ref.zlib");
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> ref(3 * 65536 * 4);
    // uncompress reads this as the room in the buffer and overwrites it with the length it
    // produced.
    uLongf refSize = uLongf(ref.size());
    ASSERT_EQ(uncompress(ref.data(), &refSize, reinterpret_cast<const Bytef *>(packed.data()), uLong(packed.size())),
              Z_OK);
    // A shorter stream would also return Z_OK and leave zeros at the end of the buffer, which
    // would then look like conversion errors.
    ASSERT_EQ(refSize, ref.size());
    // Undoes the differences in place. It has to run upwards, because each byte needs the one four
    // before it already restored, and the sum wraps at 256: a stored 0x05 after 0xFE gives 0x03.
    // The chain crosses from one format's block into the next, so the whole buffer is restored
    // before it is cut up.
    for (size_t k = 4; k < ref.size(); ++k)
        ref[k] = uint8_t(ref[k] + ref[k - 4]);

    std::vector<uint16_t> all16(65536);
    for (uint32_t v = 0; v < 65536; ++v)
        all16[v] = uint16_t(v);
    // The order is that of the blocks in the reference data, 65536 x 4 bytes each; entry f is
    // compared with block f.
    const ImgFormat formats[3] = {kImgFmtRgb565, kImgFmtArgb1555, kImgFmtArgb4444};
    for (uint32_t f = 0; f < 3; ++f) {
        const auto ours = Convert(kImgFmtArgb8888, formats[f], Bytes(all16), 65536);
        const std::vector<uint8_t> theirs(ref.begin() + f * 65536 * 4, ref.begin() + (f + 1) * 65536 * 4);
        EXPECT_TRUE(ours == theirs) << formats[f];
    }
}

TEST(ImgConvert, LuminanceWeightsKeepGreysExact) {
    // The alpha of 0x12 must play no part in the result.
    for (uint32_t x = 0; x < 256; ++x)
        ASSERT_EQ(ImgLuminance(0x12000000u | x * 0x010101u), x);
    EXPECT_EQ(ImgLuminance(0xFFFF0000), 56u);
    EXPECT_EQ(ImgLuminance(0xFF0000FF), 18u);
}

TEST(ImgConvert, AnAreaOfNoHeightWritesNothing) {
    // Room for one row of four ARGB pixels. The source bytes are 1, 2, 3 and zeros, which widen to
    // no 0xEE, so a stray write would show.
    uint8_t dst[16], src[16] = {1, 2, 3};
    std::memset(dst, 0xEE, sizeof dst);
    uint8_t *dl[1] = {dst};
    const uint8_t *sl[1] = {src};
    for (ImgFormat s : {kImgFmtArgb8888, kImgFmtRgb565, kImgFmtL8}) {
        // No rows at first, then rows of no pixels: the two ways an area can be empty.
        ImgBltConvert(dl, nullptr, kImgFmtArgb8888, nullptr, sl, nullptr, s, nullptr, {4, 0}, 1, 0, nullptr);
        ImgBltConvert(dl, nullptr, kImgFmtArgb8888, nullptr, sl, nullptr, s, nullptr, {0, 4}, 1, 0, nullptr);
    }
    for (uint8_t b : dst)
        EXPECT_EQ(b, 0xEE);
}

TEST(ImgConvert, WholeRowsEqualPixelByPixelForAnyWidthAndPitch) {
    // Rows of several widths (the vector paths take groups of pixels, the
    // rest one by one) with padded pitches, against the same pixels
    // converted one at a time.
    const ImgFormat formats[] = {kImgFmtArgb4444, kImgFmtArgb1555, kImgFmtRgb888, kImgFmtRgb565, kImgFmtRgb555,
                                 kImgFmtAl88,     kImgFmtAl44,     kImgFmtAl8,    kImgFmtL8,     kImgFmtA8,
                                 kImgFmtVu88};
    uint32_t seed = 1;
    // A linear congruential generator with a fixed start, so each run sees the same pixels.
    // Callers take the top byte, because the low bits of such a generator repeat after very few
    // steps; the lowest one merely alternates.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (ImgFormat f : formats) {
        const uint32_t fb = ImgFmtGetBitsPerPixel(f) / 8;
        for (uint32_t width : {1u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 21u, 40u}) {
            const uint32_t height = 3;
            // Pitches are in bytes. The ARGB pitch is odd for every width, so the second row
            // starts at an address that is not a multiple of the pixel size, and code that assumed
            // aligned rows would be caught.
            const uint32_t argbPitch = width * 4 + 5, fPitch = width * fb + 3;
            std::vector<uint8_t> argb(argbPitch * height), packed(fPitch * height);
            for (auto &b : argb)
                b = uint8_t(next() >> 24);
            for (auto &b : packed)
                b = uint8_t(next() >> 24);
            std::vector<uint8_t> narrow(packed.size(), 0xEE), wide(argb.size(), 0xEE);
            uint8_t *nl[1] = {narrow.data()}, *wl[1] = {wide.data()};
            const uint8_t *al[1] = {argb.data()}, *pl[1] = {packed.data()};
            const uint32_t ap[1] = {argbPitch}, fp[1] = {fPitch};
            // The two directions use separate random inputs, so this is no round trip: an error in
            // one cannot cancel an error in the other.
            ImgBltConvert(nl, nullptr, f, fp, al, nullptr, kImgFmtArgb8888, ap, {width, height}, 1, 0, nullptr);
            ImgBltConvert(wl, nullptr, kImgFmtArgb8888, ap, pl, nullptr, f, fp, {width, height}, 1, 0, nullptr);
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    const std::vector<uint8_t> onePixel(argb.begin() + y * argbPitch + 4 * x,
                                                        argb.begin() + y * argbPitch + 4 * x + 4);
                    // A width of 1 leaves no group for a vector path to take, so this is the
                    // one-by-one result that the whole row has to match.
                    const auto n1 = Convert(f, kImgFmtArgb8888, onePixel, 1);
                    ASSERT_TRUE(std::equal(n1.begin(), n1.end(), narrow.begin() + y * fPitch + fb * x))
                        << f << " width " << width << " pixel " << x;
                    const std::vector<uint8_t> oneF(packed.begin() + y * fPitch + fb * x,
                                                    packed.begin() + y * fPitch + fb * x + fb);
                    const auto w1 = Convert(kImgFmtArgb8888, f, oneF, 1);
                    ASSERT_TRUE(std::equal(w1.begin(), w1.end(), wide.begin() + y * argbPitch + 4 * x))
                        << f << " width " << width << " pixel " << x;
                }
                // The padding after each row stays untouched.
                for (uint32_t k = width * fb; k < fPitch; ++k)
                    ASSERT_EQ(narrow[y * fPitch + k], 0xEE) << f << " width " << width;
                // Both buffers hold pitch x height bytes, so this also covers the padding after
                // the last row.
                for (uint32_t k = width * 4; k < argbPitch; ++k)
                    ASSERT_EQ(wide[y * argbPitch + k], 0xEE) << f << " width " << width;
            }
        }
    }
}
