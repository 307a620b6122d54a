// The converter registry, the choice of path and the whole-level blit.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Looks up one key by its hash and then compares all three fields, since different keys can share
// a hash. It gives null when the key is not registered and, unlike ImgBltFindConverter, never
// falls back to two steps.
const CImgConverter *Exact(ImgFormat d, ImgFormat s, uint32_t flags) {
    const ImgConverterKey key{d, s, flags};
    return HashFind(ImgConverterRegistry(), ImgConverterHash(key), [&](const CImgConverter *c) {
        return c->key.destination == d && c->key.source == s && c->key.flags == flags;
    });
}

// Which path a conversion takes, by ImgBltConvert's own report.
uint32_t PathOf(ImgFormat d, const uint32_t *dp, ImgFormat s, const uint32_t *sp, uint32_t flags = 0) {
    uint32_t path = 0;
    // With zero levels no pixel is touched, so null images are enough; the path is still chosen
    // and reported. A conversion that cannot be done asserts here, which the callers test for.
    ImgBltConvert(nullptr, dp, d, nullptr, nullptr, sp, s, nullptr, {4, 4}, 0, flags, &path);
    return path;
}

}  // namespace

TEST(ImgBlt, RegistryHoldsTheUncompressedConvertersAndFindsSharedHashes) {
    const struct {
        ImgFormat d, s;
        uint32_t flags;
    } keys[] = {
        {kImgFmtArgb8888, kImgFmtArgb8888, 0}, {kImgFmtXrgb8888, kImgFmtXrgb8888, 0}, {kImgFmtR32F, kImgFmtR32F, 0},
        {kImgFmtDxt2, kImgFmtDxt2, 0},         {kImgFmtDxt3, kImgFmtDxt3, 0},         {kImgFmtDxt4, kImgFmtDxt4, 0},
        {kImgFmtDxt5, kImgFmtDxt5, 0},         {kImgFmtDxtL, kImgFmtDxtL, 0},         {kImgFmtDxtN, kImgFmtDxtN, 0},
        {kImgFmtDxtL, kImgFmtDxtL, 1},
    };
    for (const auto &k : keys)
        EXPECT_NE(Exact(k.d, k.s, k.flags), nullptr) << k.d << " " << k.s << " " << k.flags;
    uint32_t widening = 0, narrowing = 0;
    // Relies on these formats having consecutive numbers. The range holds 13 formats, neither ARGB
    // 8888 nor XRGB 8888 among them, and the two counts below depend on that.
    for (ImgFormat f = kImgFmtArgb4444; f <= kImgFmtVu88; ++f) {
        widening += Exact(kImgFmtArgb8888, f, 0) != nullptr;
        narrowing += Exact(f, kImgFmtArgb8888, 0) != nullptr;
    }
    EXPECT_EQ(widening, 13u);
    EXPECT_EQ(narrowing, 12u);  // every one but R 32F
    EXPECT_EQ(Exact(kImgFmtR32F, kImgFmtArgb8888, 0), nullptr);
    // Flags are part of the key: the pair is registered with flags 0 and 1 but not with 2.
    EXPECT_EQ(Exact(kImgFmtArgb8888, kImgFmtArgb8888, 2), nullptr);

    uint32_t count = 0;
    const CHashTable<CImgConverter> *registry = ImgConverterRegistry();
    // Walks the list that links all converters, regardless of bucket. The total has to agree with
    // the key table further down, so a new registration changes both.
    for (const CImgConverter *c = ListFirst(&registry->all); c; c = ListNext(&registry->all, c))
        ++count;
    EXPECT_EQ(count, 154u);
    // A second call returns the same table, so pointers to converters can be compared between
    // calls, as the tests here do.
    EXPECT_EQ(ImgConverterRegistry(), registry);

    // Two keys of hash 0x48.
    const ImgConverterKey a{kImgFmtXrgb8888, kImgFmtXrgb8888, 0}, b{kImgFmtAl44, kImgFmtArgb8888, 0};
    ASSERT_EQ(ImgConverterHash(a), 0x48u);
    ASSERT_EQ(ImgConverterHash(b), 0x48u);
    const CImgConverter *ca = Exact(a.destination, a.source, 0), *cb = Exact(b.destination, b.source, 0);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(ca, cb);
    EXPECT_EQ(ca->key.destination, kImgFmtXrgb8888);
    EXPECT_EQ(cb->key.destination, kImgFmtAl44);
}

// A null second means that a single converter does the work. Otherwise the returned converter goes
// from the source to ARGB 8888 and second goes from there to the destination.
TEST(ImgBlt, FindsTheExactConverterOrTwoStepsThroughArgb) {
    const CImgConverter *second = nullptr;
    EXPECT_EQ(ImgBltFindConverter(kImgFmtArgb8888, kImgFmtRgb565, 0, true, &second),
              Exact(kImgFmtArgb8888, kImgFmtRgb565, 0));
    EXPECT_EQ(second, nullptr);
    // No direct DXTN to RGB 565: decode, then narrow.
    EXPECT_EQ(ImgBltFindConverter(kImgFmtRgb565, kImgFmtDxtN, 0, true, &second),
              Exact(kImgFmtArgb8888, kImgFmtDxtN, 0));
    EXPECT_EQ(second, Exact(kImgFmtRgb565, kImgFmtArgb8888, 0));
    // The same format under different palettes without blending converts.
    EXPECT_EQ(ImgBltFindConverter(kImgFmtP8, kImgFmtP8, 0, false, &second), Exact(kImgFmtArgb8888, kImgFmtP8, 0));
    EXPECT_EQ(second, Exact(kImgFmtP8, kImgFmtArgb8888, 0));
    // The flags act on the second step only: a missing half fails.
    EXPECT_ASSERTS(ImgBltFindConverter(kImgFmtR32F, kImgFmtArgb8888, 0, true, &second));
    EXPECT_ASSERTS(ImgBltFindConverter(kImgFmtR32F, kImgFmtL8, 0, true, &second));
    EXPECT_ASSERTS(ImgBltFindConverter(kImgFmtVu88, kImgFmtArgb8888, IMG_BLT_BLEND, true, &second));
    EXPECT_ASSERTS(ImgBltFindConverter(kImgFmtRgb565, kImgFmtL8, IMG_BLT_PRESERVE_ALPHA, true, &second));
}

TEST(ImgBlt, ReportsThePathEvenForNoLevels) {
    // The two arrays have equal contents but different addresses. P 8 to P 8 below still reports
    // path 2, so palettes count as the same only when the pointers are equal.
    const uint32_t pa[256] = {}, pb[256] = {};
    EXPECT_EQ(PathOf(kImgFmtArgb8888, nullptr, kImgFmtArgb8888, nullptr), 1u);
    EXPECT_EQ(PathOf(kImgFmtRgb565, nullptr, kImgFmtDxtN, nullptr), 2u);
    // Palette arguments never affect formats that have none.
    EXPECT_EQ(PathOf(kImgFmtArgb8888, pa, kImgFmtArgb8888, pb), 1u);
    EXPECT_EQ(PathOf(kImgFmtArgb8888, pa, kImgFmtRgb565, nullptr), 1u);
    EXPECT_EQ(PathOf(kImgFmtP8, pa, kImgFmtP8, pb), 2u);
    EXPECT_EQ(PathOf(kImgFmtP8, pa, kImgFmtArgb8888, nullptr), 1u);
    EXPECT_ASSERTS(PathOf(kImgFmtR32F, nullptr, kImgFmtL8, nullptr));
    // A palettized side needs its palette.
    EXPECT_ASSERTS(PathOf(kImgFmtP8, nullptr, kImgFmtArgb8888, nullptr));
    // Here the source lacks its palette and in the line before the destination does; both assert
    // although no level is converted.
    EXPECT_ASSERTS(PathOf(kImgFmtArgb8888, nullptr, kImgFmtP8, nullptr));
}

// A row is counted in whole blocks, rounded up. DXT1 at width 256 has 64 blocks of 8 bytes, or
// 512; from level 6 on the width is 4 pixels or less and the pitch stays at one block, 8. RGB 888
// at width 5 gives 15, then 2 * 3 = 6, then 3: rows are not padded to a multiple of 4.
TEST(ImgBlt, DefaultPitchesArePackedRowsOfPixelsOrBlocks) {
    const struct {
        ImgFormat format;
        uint32_t width, levels;
        std::vector<uint32_t> pitches;
    } rows[] = {
        {kImgFmtArgb8888, 256, 9, {1024, 512, 256, 128, 64, 32, 16, 8, 4}},
        {kImgFmtDxt1, 256, 9, {512, 256, 128, 64, 32, 16, 8, 8, 8}},
        {kImgFmtDxt5, 8, 4, {32, 16, 16, 16}},
        {kImgFmtDxt1, 2, 1, {8}},
        {kImgFmtRgb888, 5, 3, {15, 6, 3}},
    };
    for (const auto &r : rows) {
        // The filler shows up in the comparison if an entry is left unwritten.
        std::vector<uint32_t> got(r.levels, 0xEEEE);
        ImgBltCalcPitches(r.format, r.width, r.levels, got.data());
        EXPECT_EQ(got, r.pitches) << r.format;
    }
}

TEST(ImgBlt, ConvertsEveryLevelAtItsHalvedSize) {
    // 256x4 with 9 levels: {256, 4}, {128, 2}, {64, 1} ... {1, 1}. Levels lie
    // next to one another, so a level written too far spoils its neighbour.
    const ImgSize size{256, 4};
    ImgImage src = ImgCreate(kImgFmtArgb8888, size, 0, nullptr);
    ImgImage dst = ImgCreate(kImgFmtArgb8888, size, 0, nullptr);
    ASSERT_EQ(ImgCalcLevelCount(size), 9u);
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < 9; ++i) {
        for (uint64_t k = 0; k < ImgCalcLevelSize(kImgFmtArgb8888, size, i); ++k)
            src[i][k] = uint8_t(rng());
        // Gives the destination known contents that differ from the random source, so a level that
        // is skipped fails the comparison.
        std::memset(dst[i], 0xEE, size_t(ImgCalcLevelSize(kImgFmtArgb8888, size, i)));
    }
    uint32_t path = 0;
    ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 9, 0, &path);
    EXPECT_EQ(path, 1u);
    // Written out by hand so that the expected sizes do not come from the code under test. The
    // height reaches 1 at level 2 and stays there while the width goes on halving.
    const uint32_t widths[9] = {256, 128, 64, 32, 16, 8, 4, 2, 1}, heights[9] = {4, 2, 1, 1, 1, 1, 1, 1, 1};
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(ImgCalcLevelSize(kImgFmtArgb8888, size, i), uint64_t(widths[i]) * heights[i] * 4);
        EXPECT_EQ(std::memcmp(dst[i], src[i], size_t(widths[i]) * heights[i] * 4), 0) << "level " << i;
    }

    // Two steps through one scratch level: ARGB 8888 to RGB 565 to L 8.
    ImgImage mid = ImgCreate(kImgFmtRgb565, size, 0, nullptr);
    ImgImage grey = ImgCreate(kImgFmtL8, size, 0, nullptr);
    ImgBltConvert(mid, nullptr, kImgFmtRgb565, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 9, 0, nullptr);
    // No direct converter from RGB 565 to L 8 is registered, which forces the two steps.
    ImgBltConvert(grey, nullptr, kImgFmtL8, nullptr, mid, nullptr, kImgFmtRgb565, nullptr, size, 9, 0, &path);
    EXPECT_EQ(path, 2u);
    for (uint32_t i = 0; i < 9; ++i) {
        for (uint32_t k = 0; k < widths[i] * heights[i]; ++k) {
            uint16_t p;
            // Copies the two bytes out instead of casting the pointer, which avoids any demand on
            // alignment.
            std::memcpy(&p, mid[i] + 2 * k, 2);
            // The expected grey repeats the two steps for one pixel: widen the 565 value to ARGB
            // 8888, then take its luminance.
            ASSERT_EQ(grey[i][k], ImgLuminance(ImgFmtConvertColor(kImgFmtArgb8888, kImgFmtRgb565, p)))
                << "level " << i << " pixel " << k;
        }
    }

    EXPECT_ASSERTS(ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size,
                                 13, 0, nullptr));
    // Level 0 is present and level 1 is null, so asking for two levels must assert.
    uint8_t *missing[2] = {dst[0], nullptr};
    EXPECT_ASSERTS(ImgBltConvert(missing, nullptr, kImgFmtArgb8888, nullptr, src, nullptr, kImgFmtArgb8888, nullptr,
                                 size, 2, 0, nullptr));
    for (ImgImage image : {src, dst, mid, grey})
        ImgDestroy(image);
}

TEST(ImgBlt, PalettizedToPalettizedRemapsThroughTheColourMap) {
    // 256 distinct opaque colours that RGB 565 holds exactly; the destination
    // palette is the source palette reversed, so index i must become 255 - i.
    uint32_t srcPal[256], dstPal[256];
    for (uint32_t i = 0; i < 256; ++i) {
        // The low three bits of i set red and blue, the upper five set green, so no two entries
        // are equal. Red and blue stay within 5 bits and green within 6. For i = 9 they are 4, 2
        // and 27.
        const uint32_t r = (i & 7) * 4, g = (i >> 3) * 2, b = 31 - (i & 7) * 4;
        // Widens each part to 8 bits by repeating its top bits, the form in which a 565 colour
        // survives narrowing and widening unchanged. For i = 9 this gives 0xFF2108DE.
        srcPal[i] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    for (uint32_t i = 0; i < 256; ++i)
        dstPal[i] = srcPal[255 - i];
    dstPal[0] = 0x00000000;  // the old entry 255 becomes transparent: its colour cannot be chosen
    uint8_t src[256], dst[256];
    for (uint32_t i = 0; i < 256; ++i)
        src[i] = uint8_t(i);
    uint8_t *dl[1] = {dst};
    const uint8_t *sl[1] = {src};
    uint32_t path = 0;
    // The palettes are separate arrays, so the indices are remapped through ARGB 8888 and the path
    // is 2.
    ImgBltConvert(dl, dstPal, kImgFmtP8, nullptr, sl, srcPal, kImgFmtP8, nullptr, {16, 16}, 1, 0, &path);
    EXPECT_EQ(path, 2u);
    // Stops at 254 because source index 255 has lost its exact match. For that one the test asks
    // only that the transparent entry 0 is not picked, since the nearest remaining colour is not
    // the point here.
    for (uint32_t i = 0; i < 255; ++i)
        EXPECT_EQ(dst[i], 255 - i) << i;
    EXPECT_NE(dst[255], 0);
}

TEST(ImgBlt, CopiesLeaveBytesBetweenRowsAlone) {
    // A 3x2 area of ARGB 8888 and a 5x5 area of DXT5 (two block rows of two
    // blocks) with pitches wider than the rows.
    const struct {
        // For block formats rowBytes and rows count blocks: 5x5 pixels of DXT5 are two rows of two
        // 16-byte blocks, so 32 bytes and 2 rows. A pitch equal to rowBytes covers the case
        // without padding.
        ImgFormat format;
        ImgSize size;
        uint32_t rowBytes, rows, pitch;
    } rows[] = {{kImgFmtArgb8888, {3, 2}, 12, 2, 20},
                {kImgFmtDxt5, {5, 5}, 32, 2, 40},
                {kImgFmtDxt3, {2, 2}, 16, 1, 16},
                {kImgFmtR32F, {1, 3}, 4, 3, 4},
                {kImgFmtRgb888, {3, 2}, 9, 2, 13},
                {kImgFmtRgb565, {3, 2}, 6, 2, 8},
                {kImgFmtAl8, {3, 3}, 3, 3, 5},
                {kImgFmtDxt1, {5, 5}, 16, 2, 20},
                {kImgFmtDxtA, {2, 2}, 8, 1, 8}};
    for (const auto &r : rows) {
        // Eight extra bytes follow the last row, so a write past the end of the area is seen as
        // well.
        std::vector<uint8_t> src(r.pitch * r.rows), dst(r.pitch * r.rows + 8, 0xEE);
        // The largest source here has 80 bytes, so its values run from 1 to at most 80 and can
        // never be mistaken for the 0xEE filler.
        for (size_t k = 0; k < src.size(); ++k)
            src[k] = uint8_t(k + 1);
        uint8_t *dl[1] = {dst.data()};
        const uint8_t *sl[1] = {src.data()};
        const uint32_t pitches[1] = {r.pitch};
        ImgBltConvert(dl, nullptr, r.format, pitches, sl, nullptr, r.format, pitches, r.size, 1, 0, nullptr);
        for (size_t k = 0; k < dst.size(); ++k) {
            // For RGB 888 the row has 9 bytes and the pitch is 13, so bytes 0 to 8 must be copied
            // and bytes 9 to 12 must still be 0xEE.
            const bool inRow = k < r.pitch * r.rows && k % r.pitch < r.rowBytes;
            ASSERT_EQ(dst[k], inRow ? src[k] : 0xEE) << r.format << " byte " << k;
        }
    }
}

namespace {

// Every registered key, written out from the list of registrations in its
// order: (destination, source, flags).
enum : ImgFormat {
    // Short names for the tables that follow. They are plain values of ImgFormat, so they can be
    // mixed with the long names in any call.
    A8888 = kImgFmtArgb8888, X8888 = kImgFmtXrgb8888, A4444 = kImgFmtArgb4444, A1555 = kImgFmtArgb1555,
    R888 = kImgFmtRgb888, R565 = kImgFmtRgb565, R555 = kImgFmtRgb555, R32F = kImgFmtR32F, AL88 = kImgFmtAl88,
    AL44 = kImgFmtAl44, AL8 = kImgFmtAl8, L8 = kImgFmtL8, A8 = kImgFmtA8, P8 = kImgFmtP8, VU88 = kImgFmtVu88,
    D1 = kImgFmtDxt1, D2 = kImgFmtDxt2, D3 = kImgFmtDxt3, D4 = kImgFmtDxt4, D5 = kImgFmtDxt5, DA = kImgFmtDxtA,
    DL = kImgFmtDxtL, DN = kImgFmtDxtN,
};
// The trailing numbers are running totals, and the last seven rows bring 147 to 154. When a
// converter is added, this size and the other places that expect 154 have to change with it. A
// size larger than the number of rows would compile and fill the rest with zeros.
const ImgConverterKey kRows[154] = {
    {A8888, A8888, 0}, {X8888, X8888, 0}, {A4444, A4444, 0}, {A1555, A1555, 0}, {R888, R888, 0}, {R565, R565, 0},
    {R555, R555, 0},   {R32F, R32F, 0},   {AL88, AL88, 0},   {AL44, AL44, 0},   {AL8, AL8, 0},   {L8, L8, 0},
    {A8, A8, 0},       {P8, P8, 0},       {VU88, VU88, 0},   {D1, D1, 0},       {D2, D2, 0},     {D3, D3, 0},
    {D3, D3, 4},       {D4, D4, 0},       {D5, D5, 0},       {D5, D5, 4},       {DA, DA, 0},     {DL, DL, 0},
    {DN, DN, 0},  // 25
    {A8888, A4444, 0}, {A8888, A1555, 0}, {A8888, R888, 0}, {A8888, R565, 0}, {A8888, R555, 0}, {A8888, AL88, 0},
    {A8888, AL44, 0},  {A8888, AL8, 0},   {A8888, L8, 0},   {A8888, A8, 0},   {A8888, R32F, 0}, {A8888, P8, 0},
    {A8888, VU88, 0},  {A8888, D1, 0},    {A8888, D2, 0},   {A8888, D3, 0},   {A8888, D4, 0},   {A8888, D5, 0},
    {A8888, DA, 0},    {A8888, DL, 0},    {A8888, DN, 0},  // 46
    {X8888, A8888, 0}, {A4444, A8888, 0}, {A1555, A8888, 0}, {R888, A8888, 0}, {R565, A8888, 0}, {R555, A8888, 0},
    {AL88, A8888, 0},  {AL44, A8888, 0},  {AL8, A8888, 0},   {L8, A8888, 0},   {A8, A8888, 0},   {P8, A8888, 0},
    {D1, A8888, 0},    {D2, A8888, 0},    {D3, A8888, 0},    {D4, A8888, 0},   {D5, A8888, 0},   {DA, A8888, 0},
    {DL, A8888, 0},    {D3, A8888, 4},    {D5, A8888, 4},    {DN, A8888, 0},   {D1, A8888, 4},   {D1, A8888, 2},
    {VU88, A8888, 0},  // 71
    {R888, P8, 0},  {R565, D1, 0}, {L8, D1, 0},    {A4444, A8, 0}, {D5, D1, 0},    {D1, D3, 0},    {D3, D5, 0},
    {D1, D1, 4},    {D3, DA, 4},   {D5, DA, 4},    {D1, DL, 0},    {R565, L8, 0},  {A8, D1, 0},    {A1555, D1, 0},
    {A4444, D2, 0}, {A4444, D3, 0}, {A4444, D4, 0}, {A4444, D5, 0}, {D3, D1, 0},   {D5, DA, 0},    {R565, DL, 0},
    {A4444, DA, 0}, {A8888, X8888, 0},  // 94
    {A8888, A8888, 1}, {X8888, X8888, 1}, {A4444, A4444, 1}, {A1555, A1555, 1}, {R888, R888, 1}, {R565, R565, 1},
    {R555, R555, 1},   {AL88, AL88, 1},   {AL44, AL44, 1},   {AL8, AL8, 1},     {L8, L8, 1},     {A8, A8, 1},
    {P8, P8, 1},       {VU88, VU88, 1},   {D1, D1, 1},       {D1, D1, 3},       {D2, D2, 1},     {D2, D2, 3},
    {D3, D3, 1},       {D3, D3, 3},       {D4, D4, 1},       {D4, D4, 3},       {D5, D5, 1},     {D5, D5, 3},
    {D5, D5, 5},       {DA, DA, 1},       {DL, DL, 1},  // 121
    {X8888, A8888, 1}, {A4444, A8888, 1}, {A1555, A8888, 1}, {R888, A8888, 1}, {R565, A8888, 1}, {R555, A8888, 1},
    {AL88, A8888, 1},  {AL44, A8888, 1},  {AL8, A8888, 1},   {L8, A8888, 1},   {A8, A8888, 1},   {P8, A8888, 1},
    {D1, A8888, 1},    {D2, A8888, 1},    {D3, A8888, 1},    {D4, A8888, 1},   {D5, A8888, 1},   {DA, A8888, 1},
    {DL, A8888, 1},    {D1, A8888, 3},    {D2, A8888, 3},    {D3, A8888, 3},   {D4, A8888, 3},   {D5, A8888, 3},
    {DA, A8888, 3},    {DL, A8888, 3},  // 147
    {D3, D2, 1}, {D3, D2, 3}, {D1, D2, 1}, {D1, D3, 1}, {D1, D5, 3}, {D5, A4444, 0}, {D5, A4444, 1},
};

bool Listed(ImgFormat d, ImgFormat s, uint32_t f) {
    for (const ImgConverterKey &k : kRows) {
        if (k.destination == d && k.source == s && k.flags == f)
            return true;
    }
    return false;
}

}  // namespace

// Compares lookup and table in both directions for flags 0 to 5, the range the table uses, so both
// a missing converter and an unlisted one fail.
TEST(ImgBlt, RegistryHoldsExactlyTheListedKeysInItsFinalBuckets) {
    uint32_t found = 0;
    for (ImgFormat d = 0; d < kImgFmtCount; ++d) {
        for (ImgFormat s = 0; s < kImgFmtCount; ++s) {
            for (uint32_t f = 0; f < 6; ++f) {
                const CImgConverter *c = Exact(d, s, f);
                ASSERT_EQ(c != nullptr, Listed(d, s, f)) << d << " " << s << " " << f;
                if (c) {
                    EXPECT_EQ(c->key.destination, d);
                    EXPECT_EQ(c->key.source, s);
                    EXPECT_EQ(c->key.flags, f);
                    ++found;
                }
            }
        }
    }
    // Each key is counted once, so reaching 154 also shows that the table has no row twice.
    EXPECT_EQ(found, 154u);

    const CHashTable<CImgConverter> *registry = ImgConverterRegistry();
    // Pins the size the table has once all converters are in it. A different hash or growth rule
    // would show up here or in the longest chain below.
    ASSERT_EQ(registry->buckets.count, 1024u);
    uint32_t longest = 0, linked = 0;
    for (uint32_t b = 0; b < registry->buckets.count; ++b) {
        uint32_t chain = 0;
        for (const CImgConverter *c = ListFirst(&registry->buckets.data[b]); c;
             c = ListNext(&registry->buckets.data[b], c))
            ++chain;
        longest = chain > longest ? chain : longest;
        linked += chain;
    }
    // Each converter must hang in exactly one chain: a lost one makes the sum smaller and one
    // linked twice makes it larger.
    EXPECT_EQ(linked, 154u);
    EXPECT_LE(longest, 4u);
}

// A destination is reachable from any source when its converter from ARGB 8888 exists for the
// flags, because the key table widens each format to ARGB 8888 with flags 0. The further pairs
// have only a direct converter. Flag value 5, for example, exists for DXT5 to DXT5 alone.
TEST(ImgBlt, EachFlagReachesExactlyItsDestinations) {
    // Destinations reachable from any source, then the further (destination,
    // source) pairs, per flag value.
    const std::vector<ImgFormat> fromAny[6] = {
        {A8888, X8888, A4444, A1555, R888, R565, R555, AL88, AL44, AL8, L8, A8, P8, VU88, D1, D2, D3, D4, D5, DA, DL,
         DN},
        {A8888, X8888, A4444, A1555, R888, R565, R555, AL88, AL44, AL8, L8, A8, P8, D1, D2, D3, D4, D5, DA, DL},
        {D1},
        {D1, D2, D3, D4, D5, DA, DL},
        {D1, D3, D5},
        {},
    };
    const ImgConverterKey further[] = {{R32F, R32F, 0}, {VU88, VU88, 1}, {D5, D5, 5}};
    const uint32_t palette[256] = {};
    for (uint32_t f = 0; f < 6; ++f) {
        for (ImgFormat d = 0; d < kImgFmtCount; ++d) {
            for (ImgFormat s = 0; s < kImgFmtCount; ++s) {
                bool expected = std::find(fromAny[f].begin(), fromAny[f].end(), d) != fromAny[f].end();
                for (const ImgConverterKey &k : further)
                    expected = expected || (k.destination == d && k.source == s && k.flags == f);
                const CImgConverter *second = nullptr;
                // Assertions arrive as exceptions in the tests, so a search that succeeds is one
                // that throws nothing.
                if (expected)
                    EXPECT_NO_THROW(ImgBltFindConverter(d, s, f, true, &second)) << d << " " << s << " " << f;
                else
                    EXPECT_ASSERTS(ImgBltFindConverter(d, s, f, true, &second)) << d << " " << s << " " << f;
            }
        }
    }
    // The named cases, by the path each blit reports.
    EXPECT_EQ(PathOf(R565, nullptr, DN, nullptr), 2u);
    // The direction matters: DXT5 from DXT1 is registered, but DXT1 from DXT5 only with flags 3,
    // so without flags it takes two steps.
    EXPECT_EQ(PathOf(D5, nullptr, D1, nullptr), 1u);
    EXPECT_EQ(PathOf(D1, nullptr, D3, nullptr), 1u);
    EXPECT_EQ(PathOf(D1, nullptr, D5, nullptr), 2u);
    // Decodes DXT5 without flags, then blends ARGB 8888 onto ARGB 8888, since no direct converter
    // for the pair has the blend flag.
    EXPECT_EQ(PathOf(A8888, nullptr, D5, nullptr, IMG_BLT_BLEND), 2u);
    EXPECT_EQ(PathOf(P8, palette, P8, palette), 1u);
    EXPECT_EQ(PathOf(P8, palette, P8, palette + 0, IMG_BLT_BLEND), 1u);
    const uint32_t other[256] = {};
    // With blending, the direct P 8 converter is used even though the palettes differ; without it,
    // the same pair takes two steps.
    EXPECT_EQ(PathOf(P8, palette, P8, other, IMG_BLT_BLEND), 1u);
    EXPECT_ASSERTS(PathOf(R32F, nullptr, A8888, nullptr));
    EXPECT_ASSERTS(PathOf(VU88, nullptr, A8888, nullptr, IMG_BLT_BLEND));
}

TEST(ImgBlt, CanConvertSaysExactlyWhichRectangleBlitsWouldAssert) {
    // Every pair under every flag combination, against the rectangle blit's
    // own checks: a caller holding outside formats asks first and never
    // reaches an assertion.
    std::vector<uint8_t> dst(256), src(256);
    uint8_t *dstLevels[1] = {dst.data()};
    const uint8_t *srcLevels[1] = {src.data()};
    const uint32_t palette[256] = {}, other[256] = {};
    // Runs through 7, so flag combinations that appear nowhere in the key table are asked about
    // too.
    for (uint32_t f = 0; f < 8; ++f) {
        for (ImgFormat d = 0; d < kImgFmtCount; ++d) {
            for (ImgFormat s = 0; s < kImgFmtCount; ++s) {
                // A palette goes only to a P 8 side, which must have one. For two P 8 sides the
                // arrays are different, so the same-palette argument is false; without P 8 both
                // pointers are null and it is true.
                const uint32_t *dp = d == P8 ? palette : nullptr, *sp = s == P8 ? other : nullptr;
                const bool can = ImgBltCanConvert(d, s, f, dp == sp);
                bool asserted = false;
                try {
                    // The rectangle covers the whole 4x4 area at one level, which suits single
                    // pixels and 4x4 blocks alike. Position and size therefore give no reason to
                    // assert, and the outcome depends only on formats, flags and palettes.
                    ImgBltConvertRect(dstLevels, dp, d, {0, 0}, {4, 4}, nullptr, srcLevels, sp, s, {0, 0, 4, 4},
                                      {4, 4}, nullptr, 1, f, nullptr);
                } catch (const EdAssertError &) {
                    asserted = true;
                }
                EXPECT_EQ(can, !asserted) << d << " " << s << " " << f;
            }
        }
    }
    // Numbers outside the list of formats get the answer false and do not assert, so a caller may
    // pass a format it has not checked.
    EXPECT_FALSE(ImgBltCanConvert(kImgFmtCount, A8888, 0, true));
    EXPECT_FALSE(ImgBltCanConvert(A8888, ImgFormat(200), 0, true));
}

// Only the bounds are tested, not the colours: what a converter writes inside its rows is not
// looked at.
TEST(ImgBlt, EveryConverterStaysInsideItsAreasOnArbitraryBytes) {
    // Each registered converter on random bytes (blocks of every mode,
    // floats of every kind) over areas of 1..9 pixels a side, in buffers
    // that end right after the area's last row, with padding between rows
    // that must stay as it was. The sanitizer catches any access beyond.
    std::mt19937 rng(154);
    uint32_t palette[256], other[256];
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i] = rng();
        other[i] = rng();
    }
    // Built from the destination's palette. It is handed to all converters, together with both
    // palettes, so the loop need not know which of them use it.
    uint8_t *map = ImgPalMapCreate(palette);
    const CHashTable<CImgConverter> *registry = ImgConverterRegistry();
    uint32_t converters = 0;
    for (const CImgConverter *c = ListFirst(&registry->all); c; c = ListNext(&registry->all, c), ++converters) {
        for (uint32_t round = 0; round < 6; ++round) {
            // The braces fix the order of the two draws, width first, so the sizes repeat from run
            // to run. Sides that are not a multiple of 4 exercise the partly covered blocks at the
            // right and bottom.
            const ImgSize size{uint32_t(1 + rng() % 9), uint32_t(1 + rng() % 9)};
            struct Side {
                uint32_t rowBytes, rows, pitch;
                std::vector<uint8_t> bytes;
            } side[2];
            const ImgFormat formats[2] = {c->key.destination, c->key.source};
            // Side 0 is the destination and side 1 the source; the two may have different block
            // sizes and so different row counts.
            for (uint32_t k = 0; k < 2; ++k) {
                ImgSize block;
                ImgFmtGetBlockSize(formats[k], &block);
                const uint32_t bpp = ImgFmtGetBitsPerPixel(formats[k]);
                Side &s = side[k];
                // Whole blocks across, times the bits of one block. A width of 5 in DXT1 gives 2 *
                // 4 * 4 * 4 / 8 = 16 bytes; for single pixels it comes down to width * bpp / 8.
                s.rowBytes = (size.width + block.width - 1) / block.width * block.width * block.height * bpp / 8;
                s.rows = (size.height + block.height - 1) / block.height;
                // Adds 0 to 5 bytes, so rows may start at odd addresses and a converter must not
                // count on aligned pixels.
                s.pitch = s.rowBytes + rng() % 6;
                // The last row has no padding after it, so reading or writing a full pitch there
                // already leaves the buffer.
                s.bytes.resize(size_t(s.pitch) * (s.rows - 1) + s.rowBytes);
                for (uint8_t &b : s.bytes)
                    b = uint8_t(rng());
            }
            const std::vector<uint8_t> before = side[0].bytes;
            c->Convert(side[0].bytes.data(), palette, map, side[0].pitch, side[1].bytes.data(), other,
                       side[1].pitch, size);
            for (size_t k = 0; k < before.size(); ++k) {
                // Bytes from rowBytes up to the pitch belong to no pixel and must equal the copy
                // taken just before the call.
                if (k % side[0].pitch >= side[0].rowBytes) {
                    ASSERT_EQ(side[0].bytes[k], before[k]) << "padding written by " << c->key.destination << " "
                                                           << c->key.source << " " << c->key.flags;
                }
            }
        }
    }
    // Confirms that the walk reached all the converters; a list cut short would otherwise pass
    // unnoticed.
    EXPECT_EQ(converters, 154u);
    ImgPalMapDestroy(map);
}
