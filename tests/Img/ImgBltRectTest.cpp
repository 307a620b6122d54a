// The rectangle blit across mip levels: which cells of each level are
// converted from the source, which are rebuilt from the level above, and
// which stay as they were.
#include <cstring>
#include <random>
#include <vector>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Cells are pixels, or 4x4 blocks of a block format; end exclusive.
struct Cells {
    // A rectangle such as {0, 0, 0, 0} holds no cell, which is how the tables below say that
    // nothing is converted at a level.
    uint32_t left, top, right, bottom;
    bool Holds(uint32_t x, uint32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct LevelExpect {
    Cells converted;  // taken from the source
    Cells touched;    // converted or rebuilt; everything else unchanged
};

// There is no destructor, so each Make needs a matching Destroy. The copy in before is flat: a
// level's old bytes are found by that level's offset from the smallest level.
struct Images {
    ImgImage dst, src;
    std::vector<uint8_t> before;  // the destination's whole block before the blit
    size_t bytes;
};

size_t ImageBytes(ImgFormat f, ImgSize size, uint32_t levels) {
    size_t total = 0;
    for (uint32_t i = 0; i < levels; ++i)
        total += size_t(ImgCalcLevelSize(f, size, i));
    return total;
}

// Random contents for every level of both images (opaque source pixels).
Images Make(ImgFormat df, ImgSize ds, ImgFormat sf, ImgSize ss, uint32_t seed) {
    std::mt19937 rng(seed);
    Images m;
    m.dst = ImgCreate(df, ds, 0, nullptr);
    m.src = ImgCreate(sf, ss, 0, nullptr);
    // The array of level pointers ends with a null pointer, which stops the loop. The byte counts
    // are right only because the format and size are those given to ImgCreate.
    for (uint32_t i = 0; m.dst[i]; ++i) {
        for (uint64_t k = 0; k < ImgCalcLevelSize(df, ds, i); ++k)
            m.dst[i][k] = uint8_t(rng());
    }
    for (uint32_t i = 0; m.src[i]; ++i) {
        // In an ARGB 8888 pixel the fourth byte in memory is alpha, so it is set to 255. Other
        // formats get random bytes throughout. No random number is drawn for an alpha byte.
        for (uint64_t k = 0; k < ImgCalcLevelSize(sf, ss, i); ++k)
            m.src[i][k] = uint8_t(k % 4 == 3 && sf == kImgFmtArgb8888 ? 255 : rng());
    }
    // Levels are laid out smallest first, ending with level 0.
    m.bytes = ImageBytes(df, ds, ImgCalcLevelCount(ds));
    // Copies from the first byte of the smallest level to the last byte of level 0. It has to run
    // after the destination is filled and before the blit, or the check of untouched cells would
    // compare against the wrong bytes.
    m.before.assign(m.dst[ImgCalcLevelCount(ds) - 1], m.dst[0] + ImgCalcLevelSize(df, ds, 0));
    return m;
}

// Checks every cell of every level after a blit: converted cells equal the
// source's cell at the level's offset, through the converter, touched cells
// equal the mip filter of the final level above, all others their old bytes.
void Verify(const Images &m, ImgFormat df, ImgSize ds, ImgFormat sf, ImgSize ss, ImgPoint pos, ImgRect rect,
            const std::vector<LevelExpect> &levels) {
    ImgSize block;
    ImgFmtGetBlockSize(df, &block);
    // A plain pixel counts as a 1x1 block, so ARGB 8888 gives 32 * 1 * 1 / 8 = 4 bytes, while DXT1
    // gives 4 * 4 * 4 / 8 = 8 bytes for a 4x4 block.
    const uint32_t cellBytes = ImgFmtGetBitsPerPixel(df) * block.width * block.height / 8;
    ImgSize srcBlock;
    ImgFmtGetBlockSize(sf, &srcBlock);
    const uint32_t srcCellBytes = ImgFmtGetBitsPerPixel(sf) * srcBlock.width * srcBlock.height / 8;
    const uint32_t total = ImgCalcLevelCount(ds);
    std::vector<uint32_t> pitch(total), srcPitch(ImgCalcLevelCount(ss));
    // The rectangle blit is called with null pitches, so its levels are walked here with the
    // default packed pitches of the full image width, not of the rectangle.
    ImgBltCalcPitches(df, ds.width, total, pitch.data());
    ImgBltCalcPitches(sf, ss.width, uint32_t(srcPitch.size()), srcPitch.data());
    const uint8_t *lowest = m.dst[total - 1];
    for (uint32_t i = 0; i < total; ++i) {
        const uint32_t w = std::max(1u, ds.width >> i), h = std::max(1u, ds.height >> i);
        // Rounds up, because a level smaller than a block still occupies a whole one: 2 pixels of
        // DXT1 give (2 + 3) / 4 = 1 cell.
        const uint32_t across = (w + block.width - 1) / block.width, down = (h + block.height - 1) / block.height;
        // Levels past the end of the table get empty areas, so all of their cells must keep their
        // old bytes. The one-level scenario relies on this for levels 1 to 8.
        const LevelExpect e = i < levels.size() ? levels[i] : LevelExpect{{0, 0, 0, 0}, {0, 0, 0, 0}};
        // The level as the filter makes it from the final level above.
        std::vector<uint8_t> filtered(size_t(pitch[i]) * down);
        if (i > 0) {
            // Level i - 1 poses as the top of a two-level chain whose second level is the scratch
            // buffer, so the filter's result lands there and the image being checked is not
            // changed. Reading the blit's finished level, and not the old one, matters because a
            // rebuilt level may itself feed the next rebuild.
            uint8_t *view[2] = {m.dst[i - 1], filtered.data()};
            const uint32_t vp[2] = {pitch[i - 1], pitch[i]};
            ImgMipGenerate(view, df, {std::max(1u, ds.width >> (i - 1)), std::max(1u, ds.height >> (i - 1))}, vp, 1,
                           2);
        }
        // The distance from source to destination halves with each level: 4 pixels at level 0 are
        // 1 at level 2. In all the scenarios pos is at or past the rectangle's left and top, so
        // the difference is not negative and the shift is a plain halving.
        const uint32_t offX = (pos.x - rect.left) >> i, offY = (pos.y - rect.top) >> i;
        for (uint32_t cy = 0; cy < down; ++cy) {
            for (uint32_t cx = 0; cx < across; ++cx) {
                const size_t at = size_t(cy) * pitch[i] + size_t(cx) * cellBytes;
                const uint8_t *got = m.dst[i] + at;
                std::vector<uint8_t> want(cellBytes);
                if (e.converted.Holds(cx, cy)) {
                    // The source cell under this one, through the converter.
                    const uint32_t sx = cx * block.width - offX, sy = cy * block.height - offY;
                    uint8_t *wl[1] = {want.data()};
                    const uint8_t *sl[1] = {m.src[i] + size_t(sy / srcBlock.height) * srcPitch[i] +
                                            size_t(sx / srcBlock.width) * srcCellBytes};
                    // Converts just this one cell with the same formats and no flags. The test
                    // therefore checks where cells are taken from and put, not whether the
                    // converter's colours are right.
                    ImgBltConvert(wl, nullptr, df, &cellBytes, sl, nullptr, sf, &srcPitch[i],
                                  {block.width, block.height}, 1, 0, nullptr);
                } else if (e.touched.Holds(cx, cy)) {
                    std::memcpy(want.data(), filtered.data() + at, cellBytes);
                } else {
                    // The distance from the smallest level to level i is the same in the saved
                    // copy as in the image, so it finds the level's old bytes.
                    std::memcpy(want.data(), m.before.data() + (m.dst[i] - lowest) + at, cellBytes);
                }
                // A mismatch leaves only Verify, at the first wrong cell; the caller goes on and
                // still destroys the images.
                ASSERT_EQ(std::vector<uint8_t>(got, got + cellBytes), want)
                    << "level " << i << " cell " << cx << "," << cy
                    << (e.converted.Holds(cx, cy) ? " converted" : e.touched.Holds(cx, cy) ? " rebuilt" : " kept");
            }
        }
    }
}

void Destroy(Images &m) {
    ImgDestroy(m.dst);
    ImgDestroy(m.src);
}

}  // namespace

// At each level the rectangle's edges are divided by two again. Cells wholly inside are converted
// as long as source and destination edges have the same fraction of a cell; cells that are cut by
// an edge are rebuilt. Once the fractions differ, or no whole cell is left, the whole touched area
// is rebuilt.
TEST(ImgBltRect, ConvertsWhileTheEdgesLineUpAndRebuildsTheRest) {
    const ImgSize s256{256, 256};
    const Cells none{0, 0, 0, 0};
    // First scenario, across: 4..36 becomes 2..18, 1..9, then 0.5..4.5 at level 3. Rounding inward
    // gives converted 1..4 and rounding outward gives touched 0..5. At level 5 the span is
    // 0.125..1.125, which holds no whole pixel, so nothing is converted from there on. The second
    // scenario stops at level 3 because its source edge is at 0 while the destination is at 0.5.
    const struct {
        const char *name;
        ImgFormat df;
        ImgPoint pos;
        ImgRect rect;
        uint32_t levelCount;
        // One entry per level, in cells of the destination format. For DXT1 at pos.x 16 with 64
        // pixels, level 3 covers pixels 2..10, or blocks 0.5..2.5: block 1 is converted, blocks 0
        // and 2 are rebuilt.
        std::vector<LevelExpect> levels;
        // Stands last and has a default so that a row can leave it out; only the scenario with
        // blocks on both sides sets it.
        ImgFormat sf = kImgFmtArgb8888;
    } scenarios[] = {
        {"edges at half pixels on both sides",
         kImgFmtArgb8888,
         {4, 0},
         {4, 0, 36, 32},
         9,
         {{{4, 0, 36, 32}, {4, 0, 36, 32}},
          {{2, 0, 18, 16}, {2, 0, 18, 16}},
          {{1, 0, 9, 8}, {1, 0, 9, 8}},
          {{1, 0, 4, 4}, {0, 0, 5, 4}},
          {{1, 0, 2, 2}, {0, 0, 3, 2}},
          {none, {0, 0, 2, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}}}},
        {"destination at half a pixel, source whole",
         kImgFmtArgb8888,
         {4, 0},
         {0, 0, 32, 32},
         9,
         {{{4, 0, 36, 32}, {4, 0, 36, 32}},
          {{2, 0, 18, 16}, {2, 0, 18, 16}},
          {{1, 0, 9, 8}, {1, 0, 9, 8}},
          {none, {0, 0, 5, 4}},
          {none, {0, 0, 3, 2}},
          {none, {0, 0, 2, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}}}},
        {"blocks: the left edge inside a block at level 1",
         kImgFmtDxt1,
         {4, 0},
         {0, 0, 8, 8},
         9,
         {{{1, 0, 3, 2}, {1, 0, 3, 2}},
          {none, {0, 0, 2, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}}}},
        {"blocks: the source start moves to line up with a block",
         kImgFmtDxt1,
         {16, 0},
         {0, 0, 64, 64},
         9,
         {{{4, 0, 20, 16}, {4, 0, 20, 16}},
          {{2, 0, 10, 8}, {2, 0, 10, 8}},
          {{1, 0, 5, 4}, {1, 0, 5, 4}},
          {{1, 0, 2, 2}, {0, 0, 3, 2}},
          {none, {0, 0, 2, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}}}},
        {"the whole image into blocks",
         kImgFmtDxt1,
         {0, 0},
         {0, 0, 256, 256},
         9,
         {{{0, 0, 64, 64}, {0, 0, 64, 64}},
          {{0, 0, 32, 32}, {0, 0, 32, 32}},
          {{0, 0, 16, 16}, {0, 0, 16, 16}},
          {{0, 0, 8, 8}, {0, 0, 8, 8}},
          {{0, 0, 4, 4}, {0, 0, 4, 4}},
          {{0, 0, 2, 2}, {0, 0, 2, 2}},
          {{0, 0, 1, 1}, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}}}},
        {"blocks onto blocks stop where the block fractions differ",
         kImgFmtDxt1,
         {4, 0},
         {0, 0, 32, 32},
         9,
         {{{1, 0, 9, 8}, {1, 0, 9, 8}},
          {none, {0, 0, 5, 4}},
          {none, {0, 0, 3, 2}},
          {none, {0, 0, 2, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}},
          {none, {0, 0, 1, 1}}},
         kImgFmtDxt1},
        {"one level converts level 0 only", kImgFmtArgb8888, {4, 0}, {4, 0, 36, 32}, 1,
         {{{4, 0, 36, 32}, {4, 0, 36, 32}}}},
        {"a rectangle wider than the space is cut", kImgFmtArgb8888, {248, 8}, {0, 0, 32, 16}, 2,
         {{{248, 8, 256, 24}, {248, 8, 256, 24}}, {{124, 4, 128, 12}, {124, 4, 128, 12}}}},
    };
    uint32_t seed = 1;
    for (const auto &sc : scenarios) {
        SCOPED_TRACE(sc.name);
        Images m = Make(sc.df, s256, sc.sf, s256, seed++);
        uint32_t path = 0;
        ImgBltConvertRect(m.dst, nullptr, sc.df, sc.pos, s256, nullptr, m.src, nullptr, sc.sf, sc.rect, s256, nullptr,
                          sc.levelCount, 0, &path);
        // Path 1 is the direct converter, which is registered for each format pair in the table.
        EXPECT_EQ(path, 1u);
        Verify(m, sc.df, s256, sc.sf, s256, sc.pos, sc.rect, sc.levels);
        Destroy(m);
    }
}

TEST(ImgBltRect, TwoStepPathAndBlendingInsideTheRectangle) {
    // RGB 565 into DXT5 with blending runs through ARGB 8888 (path 2); the
    // converted cells are the same as the whole-level blit's.
    const ImgSize size{16, 16};
    std::mt19937 rng(6);
    ImgImage dst = ImgCreate(kImgFmtDxt5, size, 0, nullptr), whole = ImgCreate(kImgFmtDxt5, size, 0, nullptr);
    ImgImage src = ImgCreate(kImgFmtArgb4444, size, 0, nullptr);
    // Both destinations start with the same bytes because blending mixes the source with what is
    // already there; different starting contents would make the comparison below meaningless.
    for (uint64_t k = 0; k < ImgCalcLevelSize(kImgFmtDxt5, size, 0); ++k)
        dst[0][k] = whole[0][k] = uint8_t(rng());
    for (uint64_t k = 0; k < ImgCalcLevelSize(kImgFmtArgb4444, size, 0); ++k)
        src[0][k] = uint8_t(rng());
    uint32_t path = 0;
    ImgBltConvertRect(dst, nullptr, kImgFmtDxt5, {0, 0}, size, nullptr, src, nullptr, kImgFmtArgb4444,
                      {0, 0, 16, 16}, size, nullptr, 1, IMG_BLT_BLEND, &path);
    EXPECT_EQ(path, 1u);  // (DXT5, ARGB 4444, blend) is registered
    ImgBltConvert(whole, nullptr, kImgFmtDxt5, nullptr, src, nullptr, kImgFmtArgb4444, nullptr, size, 1, IMG_BLT_BLEND,
                  nullptr);
    // 256 bytes are the whole of level 0: 4 by 4 blocks of 16 bytes each.
    EXPECT_EQ(std::memcmp(dst[0], whole[0], 256), 0);

    ImgImage rgb = ImgCreate(kImgFmtRgb565, size, 0, nullptr);
    for (uint64_t k = 0; k < ImgCalcLevelSize(kImgFmtRgb565, size, 0); ++k)
        rgb[0][k] = uint8_t(rng());
    // No converter is registered for DXT5 from RGB 565 with blending, so the blit decodes to ARGB
    // 8888 first. Only the reported path is checked here, not the pixels.
    ImgBltConvertRect(dst, nullptr, kImgFmtDxt5, {4, 8}, size, nullptr, rgb, nullptr, kImgFmtRgb565, {0, 0, 8, 8},
                      size, nullptr, 1, IMG_BLT_BLEND, &path);
    EXPECT_EQ(path, 2u);
    for (ImgImage i : {dst, whole, src, rgb})
        ImgDestroy(i);
}

TEST(ImgBltRect, RefusesWhatItCannotDo) {
    const ImgSize s{16, 16};
    ImgImage dst = ImgCreate(kImgFmtDxt1, s, 0, nullptr), src = ImgCreate(kImgFmtArgb8888, s, 0, nullptr);
    ImgImage argb = ImgCreate(kImgFmtArgb8888, s, 0, nullptr);
    // The source is fixed as a 16x16 ARGB 8888 image, so each call below differs from a valid blit
    // only in the arguments it spells out.
    auto blit = [&](ImgImage d, ImgFormat df, ImgPoint p, ImgRect r, uint32_t levels, uint32_t flags = 0,
                    ImgSize ds = {16, 16}) {
        ImgBltConvertRect(d, nullptr, df, p, ds, nullptr, src, nullptr, kImgFmtArgb8888, r, s, nullptr, levels, flags,
                          nullptr);
    };
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {16, 0}, {0, 0, 4, 4}, 1));   // nothing left at the right edge
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {2, 0}, {0, 0, 4, 4}, 1));    // inside a block
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {0, 0}, {0, 0, 6, 4}, 1));    // cut edge inside a block
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {0, 0}, {0, 0, 4, 4}, 0));    // no levels
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {0, 0}, {0, 0, 4, 4}, 13));   // too many
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {17, 0}, {0, 0, 4, 4}, 1));   // beyond the destination
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {0, 0}, {8, 0, 4, 4}, 1));    // right before left
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {0, 0}, {12, 0, 20, 4}, 1));  // reads past the source
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {0, 0}, {0, 0, 4, 4}, 1, 0, {12, 16}));  // not a power of two
    EXPECT_ASSERTS(blit(dst, kImgFmtDxt1, {0, 0}, {0, 0, 4, 4}, 1, IMG_BLT_PRESERVE_ALPHA | IMG_BLT_PRESERVE_RGB));
    // The ARGB 8888 image is passed under other format names here. Its level 0 has 16 * 16 * 4 =
    // 1024 bytes, at least as many as A 8, RGB 565 or R 32F need at this size.
    EXPECT_ASSERTS(blit(argb, kImgFmtA8, {0, 0}, {0, 0, 4, 4}, 1, IMG_BLT_PRESERVE_RGB));  // A 8 has no colour
    EXPECT_ASSERTS(blit(argb, kImgFmtRgb565, {0, 0}, {0, 0, 4, 4}, 1, IMG_BLT_PRESERVE_ALPHA));
    EXPECT_ASSERTS(blit(argb, kImgFmtR32F, {0, 0}, {0, 0, 4, 4}, 1));  // no converter
    // A rebuild needs a mip filter: R 32F has none.
    ImgImage r32 = ImgCreate(kImgFmtR32F, s, 0, nullptr), r32src = ImgCreate(kImgFmtR32F, s, 0, nullptr);
    std::memset(r32src[0], 0, 16 * 16 * 4);
    // Level 0 alone would convert, as R 32F to itself is registered. At level 1 the destination
    // edge falls at 0.5 and the source edge at 0, so that level would have to be rebuilt.
    EXPECT_ASSERTS(ImgBltConvertRect(r32, nullptr, kImgFmtR32F, {1, 0}, s, nullptr, r32src, nullptr, kImgFmtR32F,
                                     {0, 0, 4, 4}, s, nullptr, 2, 0, nullptr));
    // The rectangle halves evenly to level 1, so the null second level is the one thing wrong with
    // this call.
    uint8_t *missing[2] = {argb[0], nullptr};
    EXPECT_ASSERTS(ImgBltConvertRect(missing, nullptr, kImgFmtArgb8888, {0, 0}, s, nullptr, src, nullptr,
                                     kImgFmtArgb8888, {0, 0, 4, 4}, s, nullptr, 2, 0, nullptr));
    for (ImgImage i : {dst, src, argb, r32, r32src})
        ImgDestroy(i);
}
