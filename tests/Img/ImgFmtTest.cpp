// Pixel formats: descriptors, masks, the search by masks and single colour
// conversions.
#include <string>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Returns a string object so that the comparison with the table is by characters, not by pointer.
std::u16string Name(ImgFormat f) {
    return ImgFmtGetName(f);
}

// Compares field by field. A failure shows only true or false, so the callers stream the format to
// identify the row.
bool SameMasks(const ImgChannelMasks &a, const ImgChannelMasks &b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

}  // namespace

// The flags are compared as a whole word, so a bit added to or dropped from a listed format fails
// its row. XRGB 8888 is expected to report 8 alpha bits even though its alpha mask is 0 in the
// mask test below.
TEST(ImgFmt, DescribesEachFormat) {
    const struct {
        ImgFormat format;
        const char16_t *name;
        // block is the edge of a square block in pixels. For the DXT formats bpp is an average:
        // DXT1 at 4 bits over 4x4 pixels makes 64 bits, or 8 bytes a block.
        uint32_t flags, bpp, alphaBits, block;
    } rows[] = {
        {kImgFmtArgb8888, u"ARGB 8888", 0x0B2, 32, 8, 1}, {kImgFmtXrgb8888, u"XRGB 8888", 0x012, 32, 8, 1},
        {kImgFmtArgb1555, u"ARGB 1555", 0x072, 16, 1, 1}, {kImgFmtRgb888, u"RGB 888", 0x012, 24, 0, 1},
        {kImgFmtR32F, u"R 32F", 0x100, 32, 0, 1},         {kImgFmtAl8, u"AL 8", 0x1A4, 8, 8, 1},
        {kImgFmtP8, u"P 8", 0x078, 8, 1, 1},              {kImgFmtVu88, u"VU 88", 0x400, 16, 0, 1},
        {kImgFmtDxt1, u"DXT1", 0x071, 4, 1, 4},           {kImgFmtDxt5, u"DXT5", 0x0B1, 8, 4, 4},
        {kImgFmtDxtA, u"DXTA", 0x0A1, 4, 4, 4},           {kImgFmtDxtN, u"DXTN", 0x201, 8, 0, 4},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(Name(r.format), std::u16string(r.name)) << r.format;
        EXPECT_EQ(ImgFmtGetFlags(r.format), r.flags) << r.format;
        EXPECT_EQ(ImgFmtGetBitsPerPixel(r.format), r.bpp) << r.format;
        EXPECT_EQ(ImgFmtGetAlphaBits(r.format), r.alphaBits) << r.format;
        ImgSize block{};
        // The size comes back twice, through the pointer and as the return value, and both are
        // checked.
        const ImgSize returned = ImgFmtGetBlockSize(r.format, &block);
        EXPECT_EQ(block.width, r.block) << r.format;
        EXPECT_EQ(block.height, r.block) << r.format;
        EXPECT_EQ(returned.width, r.block) << r.format;
    }
    // Every block format and only those has 4x4 blocks.
    for (ImgFormat f = 0; f < kImgFmtCount; ++f) {
        ImgSize block;
        ImgFmtGetBlockSize(f, &block);
        // This relies on the order of the format list: the block formats must be its tail, from
        // DXT1 to the end. A plain format added after DXT1 would fail here.
        EXPECT_EQ(block.width == 4, f >= kImgFmtDxt1) << f;
    }
}

TEST(ImgFmt, QueriesAssertOnAFormatOutOfRange) {
    // Neither output is read in this test, so both can stay uninitialised.
    ImgSize size;
    ImgChannelMasks masks;
    EXPECT_ASSERTS(ImgFmtGetName(kImgFmtNone));
    EXPECT_ASSERTS(ImgFmtGetFlags(kImgFmtNone));
    EXPECT_ASSERTS(ImgFmtGetBitsPerPixel(99));
    EXPECT_ASSERTS(ImgFmtGetAlphaBits(kImgFmtNone));
    EXPECT_ASSERTS(ImgFmtGetBlockSize(kImgFmtNone, &size));
    EXPECT_ASSERTS(ImgFmtGetChannelMasks(&masks, kImgFmtNone));
    // Single colours convert only between formats with a channel layout.
    EXPECT_ASSERTS(ImgFmtConvertColor(kImgFmtArgb8888, kImgFmtR32F, 0));
    // Here the unsuitable format is the source; in the calls before and after it is the
    // destination, so both arguments are covered.
    EXPECT_ASSERTS(ImgFmtConvertColor(kImgFmtP8, kImgFmtArgb8888, 0));
    EXPECT_ASSERTS(ImgFmtConvertColor(kImgFmtArgb8888, kImgFmtDxt1, 0));
}

TEST(ImgFmt, ChannelMasksFollowTheWidthsExceptTheFixedOnes) {
    const struct {
        ImgFormat format;
        // The order is blue, green, red, alpha, usually packed upward from bit 0: RGB 565 gives
        // 0x1F, then 0x3F << 5 = 0x7E0, then 0x1F << 11 = 0xF800. Luminance uses the red mask. AL
        // 8 and VU 88 break the packing: the first has red and alpha on the same bits, the second
        // has red below green.
        ImgChannelMasks masks;
    } rows[] = {
        {kImgFmtArgb8888, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {kImgFmtXrgb8888, {0xFF, 0xFF00, 0xFF0000, 0}},
        {kImgFmtArgb4444, {0xF, 0xF0, 0xF00, 0xF000}},
        {kImgFmtArgb1555, {0x1F, 0x3E0, 0x7C00, 0x8000}},
        {kImgFmtRgb565, {0x1F, 0x7E0, 0xF800, 0}},
        {kImgFmtR32F, {0, 0, 0, 0}},  // a 32-bit channel wraps to the empty mask
        {kImgFmtAl88, {0, 0, 0xFF, 0xFF00}},
        {kImgFmtAl44, {0, 0, 0xF, 0xF0}},
        {kImgFmtAl8, {0, 0, 0xFF, 0xFF}},
        {kImgFmtA8, {0, 0, 0, 0xFF}},
        {kImgFmtVu88, {0, 0xFF00, 0xFF, 0}},
        {kImgFmtP8, {0, 0, 0, 0}},
    };
    for (const auto &r : rows) {
        // Starts from nonzero masks so that an expected 0 passes only if the call wrote it.
        ImgChannelMasks m{1, 1, 1, 1};
        const ImgChannelMasks returned = ImgFmtGetChannelMasks(&m, r.format);
        EXPECT_TRUE(SameMasks(m, r.masks)) << r.format;
        EXPECT_TRUE(SameMasks(returned, r.masks)) << r.format;
    }
    for (ImgFormat f = kImgFmtDxt1; f < kImgFmtCount; ++f) {
        ImgChannelMasks m{1, 1, 1, 1};
        EXPECT_TRUE(SameMasks(ImgFmtGetChannelMasks(&m, f), {0, 0, 0, 0})) << f;
    }
}

TEST(ImgFmt, FindsTheFirstFormatWithTheMasks) {
    const struct {
        ImgChannelMasks masks;
        // With 1 the red mask stands for luminance and only luminance formats match; with 0 those
        // formats are passed over.
        uint32_t luminance;
        ImgFormat want;
    } rows[] = {
        {{0x1F, 0x7E0, 0xF800, 0}, 0, kImgFmtRgb565},
        {{0xFF, 0xFF00, 0xFF0000, 0}, 0, kImgFmtXrgb8888},  // never RGB 888, which comes later
        {{0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0, kImgFmtArgb8888},
        {{0x1F, 0x3E0, 0x7C00, 0}, 0, kImgFmtRgb555},
        {{0, 0, 0, 0xFF}, 0, kImgFmtA8},
        {{0, 0, 0xFF, 0}, 1, kImgFmtL8},
        {{0, 0, 0xFF, 0xFF}, 1, kImgFmtAl8},
        {{0, 0, 0xFF, 0xFF00}, 1, kImgFmtAl88},
        {{0, 0, 0xFF, 0}, 0, kImgFmtNone},  // L 8's masks without the luminance flag
        {{0, 0xFF00, 0xFF, 0}, 0, kImgFmtNone},  // VU 88 has neither search flag
        {{0, 0xFF00, 0xFF, 0}, 1, kImgFmtNone},
        {{0, 0, 0, 0}, 0, kImgFmtNone},
    };
    // All-zero masks must find nothing, even though P 8, R 32F and the DXT formats have exactly
    // those masks.
    for (const auto &r : rows)
        EXPECT_EQ(ImgFmtFindByMasks(r.masks, r.luminance), r.want) << std::hex << r.masks.green << " " << r.luminance;
}

TEST(ImgFmt, ConvertsOneColourBetweenFormats) {
    const struct {
        // The destination comes first, as in the call, while the failure message prints
        // source->destination.
        ImgFormat dst, src;
        // Narrowing drops low bits without rounding: for ARGB 1555, green 0x80 >> 3 = 16 and blue
        // 0x40 >> 3 = 8, which with alpha 1 and red 31 gives 0xFE08. Widening repeats the top
        // bits: a 5-bit blue of 8 becomes 8 << 3 | 8 >> 2 = 0x42.
        uint32_t value, want;
    } rows[] = {
        // From ARGB 8888 of alpha 0x80, red 0xFF, green 0x80, blue 0x40.
        {kImgFmtXrgb8888, kImgFmtArgb8888, 0x80FF8040, 0x00FF8040},
        {kImgFmtArgb4444, kImgFmtArgb8888, 0x80FF8040, 0x8F84},
        {kImgFmtArgb1555, kImgFmtArgb8888, 0x80FF8040, 0xFE08},
        {kImgFmtRgb565, kImgFmtArgb8888, 0x80FF8040, 0xFC08},
        {kImgFmtRgb555, kImgFmtArgb8888, 0x80FF8040, 0x7E08},
        {kImgFmtAl88, kImgFmtArgb8888, 0x80FF8040, 0x8095},  // (255 + 128 + 64) / 3 = 149
        {kImgFmtAl44, kImgFmtArgb8888, 0x80FF8040, 0x89},
        {kImgFmtL8, kImgFmtArgb8888, 0x80FF8040, 0x95},
        {kImgFmtAl8, kImgFmtArgb8888, 0x80FF8040, 0x95},
        {kImgFmtA8, kImgFmtArgb8888, 0x80FF8040, 0x80},
        {kImgFmtRgb888, kImgFmtArgb8888, 0x80FF8040, 0xFF8040},
        // Alpha 127 has its top bit clear.
        {kImgFmtArgb1555, kImgFmtArgb8888, 0x7F102030, 0x0886},
        // Missing channels read as full; 5 and 6 bits widen by replication.
        {kImgFmtArgb8888, kImgFmtRgb565, 0xF808, 0xFFFF0042},
        {kImgFmtArgb8888, kImgFmtL8, 0x40, 0xFF404040},
        {kImgFmtArgb8888, kImgFmtAl88, 0x8040, 0x80404040},
        {kImgFmtArgb8888, kImgFmtAl8, 0x40, 0x40404040},
        {kImgFmtArgb8888, kImgFmtA8, 0x40, 0x40FFFFFF},
        {kImgFmtArgb8888, kImgFmtArgb1555, 0x7C00, 0x00FF0000},
        // Luminance to luminance passes unchanged; bits above the size are 0.
        {kImgFmtAl44, kImgFmtAl88, 0x8040, 0x84},
        {kImgFmtRgb565, kImgFmtArgb8888, 0xFFFFFFFF, 0xFFFF},
    };
    // The message prints the value in hex, as in the table, then returns to decimal for the format
    // numbers.
    for (const auto &r : rows)
        EXPECT_EQ(ImgFmtConvertColor(r.dst, r.src, r.value), r.want)
            << std::hex << r.value << " " << std::dec << r.src << "->" << r.dst;
}
