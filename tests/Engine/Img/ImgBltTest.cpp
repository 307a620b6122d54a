// The converter registry, the choice of path and the whole-level blit.
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Engine/Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Checks which converters the registry holds, which one or two of them a pair of formats selects,
// and which bytes a conversion leaves behind. Exact searches the registry directly, giving the
// selection tests an answer to hold against ImgBltFindConverter. PathOf calls ImgBltConvert with
// zero levels, so null images are enough and only the choice of path is exercised. The remaining
// tests convert real levels and compare the output with the source or with values computed pixel
// by pixel.
const CImgConverter *Exact(ImgFormat d, ImgFormat s, uint32_t flags) {
    const ImgConverterKey key{d, s, flags};
    // The hash only narrows the search. Different keys can share one, so the predicate has to
    // compare all three key fields.
    return HashFind(ImgConverterRegistry(), ImgConverterHash(key), [&](const CImgConverter *c) {
        return c->key.destination == d && c->key.source == s && c->key.flags == flags;
    });
}

// Which path a conversion takes, by ImgBltConvert's own report.
uint32_t PathOf(ImgFormat d, const uint32_t *dp, ImgFormat s, const uint32_t *sp, uint32_t flags = 0) {
    uint32_t path = 0;
    ImgBltConvert(nullptr, dp, d, nullptr, nullptr, sp, s, nullptr, {4, 4}, 0, flags, &path);
    return path;
}

}  // namespace

// Flags are part of the key: DXTL to DXTL is registered under 0 and under 1 as two separate
// entries, and the ARGB copy is absent under 2.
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
    // Each comparison adds 0 or 1, so the sums count the formats in the range that convert to and
    // from ARGB 8888.
    uint32_t widening = 0, narrowing = 0;
    for (ImgFormat f = kImgFmtArgb4444; f <= kImgFmtVu88; ++f) {
        widening += Exact(kImgFmtArgb8888, f, 0) != nullptr;
        narrowing += Exact(f, kImgFmtArgb8888, 0) != nullptr;
    }
    EXPECT_EQ(widening, 13u);
    EXPECT_EQ(narrowing, 12u);  // every one but R 32F
    EXPECT_EQ(Exact(kImgFmtR32F, kImgFmtArgb8888, 0), nullptr);
    EXPECT_EQ(Exact(kImgFmtArgb8888, kImgFmtArgb8888, 2), nullptr);

    uint32_t count = 0;
    const CHashTable<CImgConverter> *registry = ImgConverterRegistry();
    // Walks the list of all entries, not the hash lookup, so the total does not depend on Exact.
    // Registering or dropping a converter changes it.
    for (const CImgConverter *c = ListFirst(&registry->all); c; c = ListNext(&registry->all, c))
        ++count;
    EXPECT_EQ(count, 154u);
    EXPECT_EQ(ImgConverterRegistry(), registry);

    // Two keys of hash 0x48.
    const ImgConverterKey a{kImgFmtXrgb8888, kImgFmtXrgb8888, 0}, b{kImgFmtAl44, kImgFmtArgb8888, 0};
    // These two asserts protect the premise. If the hash function changed and the keys no longer
    // collided, the lookups below would still pass without testing a shared hash.
    ASSERT_EQ(ImgConverterHash(a), 0x48u);
    ASSERT_EQ(ImgConverterHash(b), 0x48u);
    const CImgConverter *ca = Exact(a.destination, a.source, 0), *cb = Exact(b.destination, b.source, 0);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(ca, cb);
    EXPECT_EQ(ca->key.destination, kImgFmtXrgb8888);
    EXPECT_EQ(cb->key.destination, kImgFmtAl44);
}

TEST(ImgBlt, FindsTheExactConverterOrTwoStepsThroughArgb) {
    const CImgConverter *second = nullptr;
    // A direct converter is returned alone and second stays null. For two steps the return value
    // is the decode to ARGB and second is the step from ARGB to the destination.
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
    // R 32F has no converter from ARGB 8888, as the registry test shows, so going through ARGB
    // cannot help any source reach it.
    EXPECT_ASSERTS(ImgBltFindConverter(kImgFmtR32F, kImgFmtL8, 0, true, &second));
    EXPECT_ASSERTS(ImgBltFindConverter(kImgFmtVu88, kImgFmtArgb8888, IMG_BLT_BLEND, true, &second));
    EXPECT_ASSERTS(ImgBltFindConverter(kImgFmtRgb565, kImgFmtL8, IMG_BLT_PRESERVE_ALPHA, true, &second));
}

TEST(ImgBlt, ReportsThePathEvenForNoLevels) {
    // Both palettes hold the same zeros at different addresses. P8 to P8 between them still takes
    // two steps, so equal contents do not make them one palette.
    const uint32_t pa[256] = {}, pb[256] = {};
    EXPECT_EQ(PathOf(kImgFmtArgb8888, nullptr, kImgFmtArgb8888, nullptr), 1u);
    EXPECT_EQ(PathOf(kImgFmtRgb565, nullptr, kImgFmtDxtN, nullptr), 2u);
    // Palette arguments never affect formats that have none.
    EXPECT_EQ(PathOf(kImgFmtArgb8888, pa, kImgFmtArgb8888, pb), 1u);
    EXPECT_EQ(PathOf(kImgFmtArgb8888, pa, kImgFmtRgb565, nullptr), 1u);
    EXPECT_EQ(PathOf(kImgFmtP8, pa, kImgFmtP8, pb), 2u);
    EXPECT_EQ(PathOf(kImgFmtP8, pa, kImgFmtArgb8888, nullptr), 1u);
    // The assert fires although no level is converted, because the converters are chosen before
    // any level is touched.
    EXPECT_ASSERTS(PathOf(kImgFmtR32F, nullptr, kImgFmtL8, nullptr));
    // A palettized side needs its palette.
    EXPECT_ASSERTS(PathOf(kImgFmtP8, nullptr, kImgFmtArgb8888, nullptr));
    EXPECT_ASSERTS(PathOf(kImgFmtArgb8888, nullptr, kImgFmtP8, nullptr));
}

TEST(ImgBlt, DefaultPitchesArePackedRowsOfPixelsOrBlocks) {
    // Compressed widths round up to whole blocks of 4 pixels. DXT5 at width 8 is 2 blocks of 16
    // bytes, 32; widths 4, 2 and 1 each need one block, 16. RGB 888 rows get no padding: widths 5,
    // 2 and 1 give 15, 6 and 3.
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
        // The filler makes an entry that was never written show up as a mismatch.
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
        // The destination starts as 0xEE, so a level the conversion skips differs from the random
        // source.
        std::memset(dst[i], 0xEE, size_t(ImgCalcLevelSize(kImgFmtArgb8888, size, i)));
    }
    uint32_t path = 0;
    ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 9, 0, &path);
    EXPECT_EQ(path, 1u);
    // Each side halves on its own and stops at 1, so the height reaches 1 at level 2 while the
    // width goes on down to level 8.
    const uint32_t widths[9] = {256, 128, 64, 32, 16, 8, 4, 2, 1}, heights[9] = {4, 2, 1, 1, 1, 1, 1, 1, 1};
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(ImgCalcLevelSize(kImgFmtArgb8888, size, i), uint64_t(widths[i]) * heights[i] * 4);
        EXPECT_EQ(std::memcmp(dst[i], src[i], size_t(widths[i]) * heights[i] * 4), 0) << "level " << i;
    }

    // Two steps through one scratch level: ARGB 8888 to RGB 565 to L 8.
    ImgImage mid = ImgCreate(kImgFmtRgb565, size, 0, nullptr);
    ImgImage grey = ImgCreate(kImgFmtL8, size, 0, nullptr);
    ImgBltConvert(mid, nullptr, kImgFmtRgb565, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 9, 0, nullptr);
    ImgBltConvert(grey, nullptr, kImgFmtL8, nullptr, mid, nullptr, kImgFmtRgb565, nullptr, size, 9, 0, &path);
    EXPECT_EQ(path, 2u);
    for (uint32_t i = 0; i < 9; ++i) {
        for (uint32_t k = 0; k < widths[i] * heights[i]; ++k) {
            uint16_t p;
            // The level is addressed in bytes, so pixel k of RGB 565 starts at 2 * k; copying it
            // out avoids reading through a cast pointer.
            std::memcpy(&p, mid[i] + 2 * k, 2);
            // Repeats the two steps for one pixel, widening to ARGB first and then taking the
            // luminance, so the scratch level must have held exactly that widened colour.
            ASSERT_EQ(grey[i][k], ImgLuminance(ImgFmtConvertColor(kImgFmtArgb8888, kImgFmtRgb565, p)))
                << "level " << i << " pixel " << k;
        }
    }

    EXPECT_ASSERTS(ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size,
                                 13, 0, nullptr));
    // The first level is valid and the second is null: a check of the first pointer alone would
    // not be enough.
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
        // The low three bits of i set red and blue and the upper five set green, so no two indices
        // share a colour. For i = 10: r = 8, g = 2, b = 23.
        const uint32_t r = (i & 7) * 4, g = (i >> 3) * 2, b = 31 - (i & 7) * 4;
        // Repeats the top bits of each channel in its low bits to widen it to 8 bits. Index 10
        // becomes 0xFF4208BD, which stands at destination index 245.
        srcPal[i] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    for (uint32_t i = 0; i < 256; ++i)
        dstPal[i] = srcPal[255 - i];
    // Has to follow the reversing loop, which would otherwise write the opaque colour back.
    dstPal[0] = 0x00000000;  // the old entry 255 becomes transparent: its colour cannot be chosen
    uint8_t src[256], dst[256];
    for (uint32_t i = 0; i < 256; ++i)
        src[i] = uint8_t(i);
    uint8_t *dl[1] = {dst};
    const uint8_t *sl[1] = {src};
    uint32_t path = 0;
    ImgBltConvert(dl, dstPal, kImgFmtP8, nullptr, sl, srcPal, kImgFmtP8, nullptr, {16, 16}, 1, 0, &path);
    EXPECT_EQ(path, 2u);
    for (uint32_t i = 0; i < 255; ++i)
        EXPECT_EQ(dst[i], 255 - i) << i;
    // Source 255 has lost its exact match, so the test fixes only that the transparent entry is
    // not picked, not which neighbour is.
    EXPECT_NE(dst[255], 0);
}

TEST(ImgBlt, CopiesLeaveBytesBetweenRowsAlone) {
    // A 3x2 area of ARGB 8888 and a 5x5 area of DXT5 (two block rows of two
    // blocks) with pitches wider than the rows.
    const struct {
        ImgFormat format;
        ImgSize size;
        // For DXT formats rows counts block rows: 5x5 DXT5 is 2 rows of 2 blocks, 32 bytes each.
        uint32_t rowBytes, rows, pitch;
    } rows[] = {{kImgFmtArgb8888, {3, 2}, 12, 2, 20},
                {kImgFmtDxt5, {5, 5}, 32, 2, 40},
                {kImgFmtDxt3, {2, 2}, 16, 1, 16},
                {kImgFmtR32F, {1, 3}, 4, 3, 4}};
    for (const auto &r : rows) {
        // The 8 extra bytes behind the last row catch a write past the end. Source values run from
        // 1 to at most 80, so none can be mistaken for the 0xEE filler.
        std::vector<uint8_t> src(r.pitch * r.rows), dst(r.pitch * r.rows + 8, 0xEE);
        for (size_t k = 0; k < src.size(); ++k)
            src[k] = uint8_t(k + 1);
        uint8_t *dl[1] = {dst.data()};
        const uint8_t *sl[1] = {src.data()};
        const uint32_t pitches[1] = {r.pitch};
        ImgBltConvert(dl, nullptr, r.format, pitches, sl, nullptr, r.format, pitches, r.size, 1, 0, nullptr);
        for (size_t k = 0; k < dst.size(); ++k) {
            // With pitch 20 and 12 bytes a row, bytes 0 to 11 and 20 to 31 are copied and 12 to 19
            // keep the filler. The first condition keeps the tail from 40 on from counting as a
            // third row.
            const bool inRow = k < r.pitch * r.rows && k % r.pitch < r.rowBytes;
            ASSERT_EQ(dst[k], inRow ? src[k] : 0xEE) << r.format << " byte " << k;
        }
    }
}
