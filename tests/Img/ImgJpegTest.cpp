// The JPEG writer: refusals before loading, a missing encoder, and the
// stream's markers and quantisation tables (the ITU-T T.81 Annex K tables
// scaled for quality 95 by the IJG rule).
#include <cstring>
#include <vector>

#include "Img/ImgApi.h"
#include "ImgFileSupport.h"
#include "Platform/PlatJpeg.h"
#include "TestSupport/TestSupport.h"

using namespace imgfile;

namespace {

// T.81 Annex K, tables K.1 (luminance) and K.2 (chrominance), in natural
// order, and the zigzag order of a DQT segment.
constexpr uint8_t kLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                      24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

Bytes Scaled(const uint8_t *table, int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    Bytes out(64);
    for (int k = 0; k < 64; ++k) {
        int v = (table[kZigzag[k]] * scale + 50) / 100;
        out[k] = uint8_t(v < 1 ? 1 : v > 255 ? 255 : v);
    }
    return out;
}

Bytes Picture(uint32_t w, uint32_t h) {
    Bytes px(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t *p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = uint8_t((x + y) * 3), p[3] = 0x5A;
        }
    return px;
}

}  // namespace

TEST(ImgJpeg, RefusesWithoutLoadingAndFailsWithoutTheEncoder) {
    PlatJpegResetForTest("libvd-missing-encoder.so.0");
    const uint32_t before = PlatJpegLoadAttempts();
    Bytes px = Picture(4, 4);
    uint8_t *levels[2] = {px.data(), px.data()};
    CArray<uint8_t> out;
    EXPECT_FALSE(ImgJpegWrite(levels, nullptr, kImgFmtArgb8888, {4, 4}, 1, &out));
    EXPECT_FALSE(ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, {4, 4}, 2, &out));
    EXPECT_FALSE(ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, {0, 0}, 1, &out));
    EXPECT_EQ(PlatJpegLoadAttempts(), before);
    // A missing encoder is tried once and fails every write.
    EXPECT_FALSE(ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, {4, 4}, 1, &out));
    EXPECT_FALSE(ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, {4, 4}, 1, &out));
    EXPECT_EQ(PlatJpegLoadAttempts(), before + 1);
    PlatJpegResetForTest(nullptr);
}

TEST(ImgJpeg, WritesABaselineStreamAtQuality95) {
    PlatJpegResetForTest(nullptr);
    if (!PlatJpegAvailable())
        GTEST_SKIP() << "no JPEG encoder on this system";
    // Large enough for the encoder to hand over several buffers.
    const uint32_t w = 301, h = 207;
    Bytes px = Picture(w, h);
    for (size_t i = 0; i < px.size(); i += 7)
        px[i] ^= uint8_t(i * 131);  // noise, so the stream is long
    uint8_t *levels[1] = {px.data()};
    CArray<uint8_t> out;
    ASSERT_TRUE(ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, {w, h}, 1, &out));
    const Bytes jpg = FromArray(out);
    ASSERT_GT(jpg.size(), 16384u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
    EXPECT_EQ(jpg.back(), 0xD9);
    // Segments up to the scan: one SOF0 of the image's size and the two
    // quantisation tables.
    bool sof0 = false;
    std::vector<Bytes> tables;
    for (size_t at = 2; at + 4 <= jpg.size();) {
        ASSERT_EQ(jpg[at], 0xFF);
        const uint8_t marker = jpg[at + 1];
        const size_t length = size_t(jpg[at + 2]) << 8 | jpg[at + 3];
        if (marker == 0xDA)
            break;
        EXPECT_FALSE(marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            << "not baseline: marker " << int(marker);
        if (marker == 0xC0) {
            sof0 = true;
            EXPECT_EQ(jpg[at + 4], 8);
            EXPECT_EQ(size_t(jpg[at + 5]) << 8 | jpg[at + 6], h);
            EXPECT_EQ(size_t(jpg[at + 7]) << 8 | jpg[at + 8], w);
            EXPECT_EQ(jpg[at + 9], 3);
        }
        if (marker == 0xDB)
            for (size_t t = at + 4; t + 65 <= at + 2 + length; t += 65) {
                EXPECT_EQ(jpg[t] >> 4, 0);  // 8-bit entries
                tables.emplace_back(jpg.begin() + t + 1, jpg.begin() + t + 65);
            }
        at += 2 + length;
    }
    EXPECT_TRUE(sof0);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], Scaled(kLuminance, 95));
    EXPECT_EQ(tables[1], Scaled(kChrominance, 95));

    // The writer list's "jpg" row, and the same bytes on a second write.
    const ImgFileWriter *writer = ImgFileFindWriter(u"shot.JPG");
    ASSERT_NE(writer, nullptr);
    CArray<uint8_t> again;
    ASSERT_TRUE(writer->write(levels, nullptr, kImgFmtXrgb8888, {w, h}, 1, &again));
    EXPECT_EQ(FromArray(again), jpg);
}
