// Text bands: the window, band and page sizes, and rendering glyphs into a
// band with the hotkey, underline and strike lines.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrFontInt.h"

// Finds the part of a text image that shows inside a clip rectangle and draws it, band by band, as
// 8-bit levels into a buffer, or lists the draws when the band has a record. FntBandWindow gives
// the window, a setup call turns it into band sizes, and each render call then draws one band.
// Bands have to be rendered in rising index order with one restart, because each render leaves
// there the point where the next begins. Glyphs are decoded once into their range's cells, and the
// ink rectangle kept from one render tells the next what to clear.
uint32_t FntPow2(uint32_t x) {
    uint32_t p = 4;
    while (p < x)
        p <<= 1;
    return p;
}

namespace {

uint32_t Log2(uint32_t p) {
    uint32_t n = 0;
    while ((1u << n) < p)
        ++n;
    return n;
}

// floor or ceil of a non-negative value, limited so the conversion holds;
// anything past the limit lies outside every window anyway.
uint32_t FloorTo(float v, uint32_t limit) {
    // Negative values and NaN both fail v > 0 and become 0.
    return v >= float(limit) ? limit : MathFloorToUint(v > 0.0f ? v : 0.0f);
}
uint32_t CeilTo(float v, uint32_t limit) {
    return v >= float(limit) ? limit : MathCeilToUint(v > 0.0f ? v : 0.0f);
}

}  // namespace

// The window is first column, first row, end column, end row in image pixels, ends exclusive, and
// all 0 when nothing shows. Starts round down and ends round up, so a partly visible pixel stays
// in.
void FntBandWindow(uint32_t wp, uint32_t hp, float height, float x, float y, const FntRectF &clip,
                   uint32_t window[4]) {
    window[0] = window[1] = 0;
    window[2] = wp;
    window[3] = hp;
    // The width that keeps the image's proportions: 200 x 20 pixels at height 10 give 100, so a
    // clip edge 25 to the right of x makes column 25 * 200 / 100 = 50 the first.
    const float e = float(wp) * height / float(hp ? hp : 1);
    // The negated comparisons also catch NaN, and they keep the divisions by e and height below
    // from dividing by zero.
    if (!wp || !hp || !(height > 0.0f) || !(e > 0.0f)) {
        window[0] = window[1] = window[2] = window[3] = 0;
        return;
    }
    if (clip.x0 > x)
        window[0] = FloorTo((clip.x0 - x) * float(wp) / e, wp + 1);
    if (x + e > clip.x1)
        window[2] = CeilTo((clip.x1 - x > 0.0f ? clip.x1 - x : 0.0f) * float(wp) / e, wp);
    if (clip.y0 > y) {
        // y grows upward but rows count from the top, so the clip's low edge removes the last
        // rows. With 20 rows at height 10, an edge 2.6 above y hides 5.2 rows; cut is 5 and the
        // end row 15.
        const uint32_t cut = FloorTo((clip.y0 - y) * float(hp) / height, hp);
        window[3] = hp - cut;
    }
    if (y + height > clip.y1)
        window[1] = FloorTo((y + height - clip.y1) * float(hp) / height, hp + 1);
    if (window[0] >= window[2] || window[1] >= window[3])
        window[0] = window[1] = window[2] = window[3] = 0;
}

void FntBandSetup(FntBand *band, const uint32_t window[4]) {
    FntBandSetupSizes(band, window);
    uint32_t total = 0;
    // Each level halves both sides, never below 1. An 8 x 4 band has levels of 32, 8, 2 and 1
    // bytes starting at 0, 32, 40 and 42, 43 in total.
    for (uint32_t i = 0; i < band->levelCount; ++i) {
        band->levelStart[i] = total;
        const uint32_t w = band->width >> i ? band->width >> i : 1, h = band->height >> i ? band->height >> i : 1;
        total += w * h;
    }
    ArrayResize(&band->buffer, total, total);
    // Level 0 must start all 0, since renders clear only the ink they know of.
    memset(band->buffer.data, 0, size_t(band->width) * band->height);
}

// Sets sizes without touching the buffer, which is enough for a band that records, as recording
// writes no levels.
void FntBandSetupSizes(FntBand *band, const uint32_t window[4]) {
    band->x0 = window[0];
    band->y0 = window[1];
    band->x1 = window[2];
    band->y1 = window[3];
    // Room for one blank column on each side of the window and one blank row. Past 256 columns the
    // window takes several bands.
    const uint32_t vw = band->x1 - band->x0 + 2, vh = band->y1 - band->y0 + 1;
    band->width = FntPow2(vw < 256 ? vw : 256);
    band->height = FntPow2(vh < 256 ? vh : 256);
    const uint32_t ew = Log2(band->width), eh = Log2(band->height);
    band->levelCount = (ew > eh ? ew : eh) + 1;
    band->pitch = band->width;
    band->inkTop = band->inkBottom = band->inkLeft = band->inkRight = 0;
    band->inkPitch = band->width;
}

// Gives the columns [left, end) of a band and its row pitch, or 0 when the index lies past the
// window. Left can be -1, the blank column before column 0.
uint32_t FntBandSpan(const FntBand *band, uint32_t index, int32_t *left, int32_t *end, uint32_t *reported) {
    // Bands advance by width - 1, so neighbours share a column. For columns 0 to 300 and width
    // 256, band 0 spans [-1, 255) and band 1 starts at 254.
    const int64_t a = int64_t(band->x0) + int64_t(index) * (band->width - 1) - 1;
    if (a >= int64_t(band->x1))
        return 0;
    *left = int32_t(a);
    // The last band stops after the blank column behind the window and may get a smaller pitch: in
    // that example it spans [254, 301), 47 columns, and reports 64.
    if (a + band->width > int64_t(band->x1) + 1) {
        *end = int32_t(band->x1) + 1;
        *reported = FntPow2(uint32_t(*end - a));
    } else {
        *end = int32_t(a + band->width);
        *reported = band->width;
    }
    return 1;
}

namespace {

// A decoded glyph in the range's cells: its run-length reader's top row and
// sizes, its ink box (the rows and columns holding levels other than 0; all
// 0 without ink), then its levels, width x height.
struct GlyphCellInk {
    uint32_t cellTop, width, height;
    uint32_t top, bottom, left, right;
};

// The glyph's cell, decoded into the range's cells on first use.
const uint8_t *GlyphCell(CIGrFontRange *range, const FntGlyph *glyph, GlyphCellInk *ink) {
    // The stored value is the offset plus 1, so that 0 can mean not decoded yet.
    if (!glyph->cell) {
        FntRle r;
        r.Start(range->block.data + glyph->offset, range->block.data + range->block.count);
        const uint32_t at = range->cells.count, n = r.width * r.height;
        // Growing may move the cells, so pointers into them, the returned one included, hold only
        // until the range decodes another glyph.
        ArrayGrow(&range->cells, at + sizeof(GlyphCellInk) + n, at + sizeof(GlyphCellInk) + n);
        uint8_t *cell = range->cells.data + at + sizeof(GlyphCellInk);
        // Top and left start at their largest values so the first ink pixel lowers them; bottom
        // stays 0 only if there is no ink.
        GlyphCellInk box{r.top, r.width, r.height, r.height, 0, r.width, 0};
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t v = 0;
            r.NextPixel(&v);
            cell[i] = uint8_t(v);
            if (cell[i]) {
                const uint32_t y = i / r.width, x = i % r.width;
                box.top = y < box.top ? y : box.top;
                // Pixels come row by row, so the latest ink row is also the lowest and needs no
                // comparison.
                box.bottom = y + 1;
                box.left = x < box.left ? x : box.left;
                box.right = x + 1 > box.right ? x + 1 : box.right;
            }
        }
        if (!box.bottom)
            box.top = box.left = box.right = 0;
        // Copied bytewise because cells follow each other without padding, so a header may sit at
        // an unaligned offset.
        memcpy(range->cells.data + at, &box, sizeof box);
        glyph->cell = at + 1;
    }
    const uint8_t *stored = range->cells.data + glyph->cell - 1;
    memcpy(ink, stored, sizeof *ink);
    return stored + sizeof(GlyphCellInk);
}

// Widens the band's ink rectangle by rows [top, bottom) and columns
// [left, right).
void WidenBandInk(FntBand *band, uint32_t top, uint32_t bottom, uint32_t left, uint32_t right) {
    // An empty rectangle is replaced, not widened: its zeros would pull top and left to 0.
    if (band->inkTop == band->inkBottom) {
        band->inkTop = top, band->inkBottom = bottom, band->inkLeft = left, band->inkRight = right;
        return;
    }
    band->inkTop = top < band->inkTop ? top : band->inkTop;
    band->inkBottom = bottom > band->inkBottom ? bottom : band->inkBottom;
    band->inkLeft = left < band->inkLeft ? left : band->inkLeft;
    band->inkRight = right > band->inkRight ? right : band->inkRight;
}

typedef uint8_t FntLevels16 __attribute__((vector_size(16)));
typedef uint8_t FntLevels8 __attribute__((vector_size(8)));
typedef uint8_t FntLevels4 __attribute__((vector_size(4)));

// The lanes at d and at d + k (which may overlap) take the maximum with s:
// both are read before either is written, so the overlap is not read back
// from a store in flight.
template <typename Lanes>
void MaxLanePair(uint8_t *d, const uint8_t *s, uint32_t k) {
    Lanes a, b, c, e;
    memcpy(&a, d, sizeof a);
    memcpy(&b, d + k, sizeof b);
    memcpy(&c, s, sizeof c);
    memcpy(&e, s + k, sizeof e);
    // With vector types the comparison and choice work lane by lane.
    a = a > c ? a : c;
    b = b > e ? b : e;
    memcpy(d, &a, sizeof a);
    memcpy(d + k, &b, sizeof b);
}

// d[i] = max(d[i], s[i]) for n levels in whole lanes.
void MaxLevels(uint8_t *d, const uint8_t *s, uint32_t n) {
    if (n >= 16) {
        uint32_t c = 0;
        // Stops with 16 to 31 levels left for the overlapping pair. For n = 50 it handles 0 and
        // 16, then the pair covers 32 to 47 and 34 to 49; nothing past n is touched, and taking
        // the maximum twice changes nothing.
        for (; c + 32 <= n; c += 16) {
            FntLevels16 a, b;
            memcpy(&a, d + c, 16);
            memcpy(&b, s + c, 16);
            a = a > b ? a : b;
            memcpy(d + c, &a, 16);
        }
        MaxLanePair<FntLevels16>(d + c, s + c, n - c - 16);
    } else if (n >= 8) {
        MaxLanePair<FntLevels8>(d, s, n - 8);
    } else if (n >= 4) {
        MaxLanePair<FntLevels4>(d, s, n - 4);
    } else {
        for (uint32_t c = 0; c < n; ++c)
            d[c] = s[c] > d[c] ? s[c] : d[c];
    }
}

// Draws a glyph into level 0 at band column `at` with the glyph clip.
void DrawGlyph(FntBand *band, CIGrFontRange *range, const FntGlyph *glyph, uint32_t clipLeft, uint32_t clipRight,
               uint32_t clipBottom, uint32_t at) {
    GlyphCellInk r;
    const uint8_t *cell = GlyphCell(range, glyph, &r);
    // Levels of 0 leave the band as it is: only the ink box is drawn.
    const uint32_t inkFirst = r.cellTop + r.top, inkEnd = r.cellTop + r.bottom;
    // Rows here count from the top of the cell; columns count from the glyph's own left edge.
    const uint32_t rowFirst = inkFirst > band->y0 ? inkFirst : band->y0;
    const uint32_t rowEnd = inkEnd < clipBottom ? inkEnd : clipBottom;
    const uint32_t colFirst = r.left > clipLeft ? r.left : clipLeft;
    const uint32_t colEnd = clipRight < r.width ? clipRight : r.width;
    const uint32_t colLast = r.right < colEnd ? r.right : colEnd;
    if (rowFirst >= rowEnd || colFirst >= colLast)
        return;
    // `at` is where glyph column clipLeft lands, so blank columns skipped before the ink move the
    // target right: clipLeft 3, ink from 5 and `at` 0 give x = 2.
    const uint32_t x = at + colFirst - clipLeft, cols = colLast - colFirst;
    if (band->record) {
        // Offsets are recorded instead of pointers, since later decoding may move the cells.
        const uint32_t head = glyph->cell - 1;
        ArrayPush(&band->record->glyphs,
                  FntDraw{range, head, head + uint32_t(sizeof(GlyphCellInk)), r.width, r.height, rowFirst - r.cellTop,
                          colFirst, rowFirst - band->y0, x, rowEnd - rowFirst, cols});
        return;
    }
    WidenBandInk(band, rowFirst - band->y0, rowEnd - band->y0, x, x + cols);
    for (uint32_t row = rowFirst; row < rowEnd; ++row)
        MaxLevels(band->buffer.data + (row - band->y0) * band->pitch + x,
                  cell + (row - r.cellTop) * r.width + colFirst, cols);
}

void FillRow(FntBand *band, uint32_t row, uint32_t from, uint32_t count) {
    if (row >= band->height || from >= band->pitch)
        return;
    // Cannot wrap, because from is below the pitch here.
    count = count < band->pitch - from ? count : band->pitch - from;
    if (!count)
        return;
    if (band->record) {
        ArrayPush(&band->record->lines, FntDrawLine{row, from, count});
        return;
    }
    WidenBandInk(band, row, row + 1, from, from + count);
    memset(band->buffer.data + row * band->pitch + from, 255, count);
}

}  // namespace

namespace {

// Renders band i into level 0 from the characters next(&laid, right) lays
// out one by one (0 at the end; it keeps the restart point).
template <typename Next>
uint32_t RenderBand(FntBand *band, CIGrFont *font, uint32_t index, uint32_t flags, uint32_t *top, uint32_t *bottom,
                    Next &&next) {
    int32_t a = 0, right = 0;
    uint32_t reported = 0;
    // Past the last band, top and bottom stay as they were.
    if (!FntBandSpan(band, index, &a, &right, &reported))
        return 0;
    if (band->record) {
        ArrayTruncate(&band->record->glyphs, 0);
        ArrayTruncate(&band->record->lines, 0);
    } else {
        // Only the last render's ink needs clearing: the rest of level 0 is 0.
        for (uint32_t row = band->inkTop; row < band->inkBottom; ++row)
            memset(band->buffer.data + size_t(row) * band->inkPitch + band->inkLeft, 0,
                   band->inkRight - band->inkLeft);
        band->inkTop = band->inkBottom = band->inkLeft = band->inkRight = 0;
        // Kept apart from pitch, which a recording render changes too: clearing must step by the
        // pitch the ink was written with.
        band->inkPitch = reported;
    }
    band->pitch = reported;
    const uint32_t d = band->y1 < font->cell.height ? band->y1 : font->cell.height;
    const int64_t cellWidth = font->cell.width;
    int64_t hotStart = -1;
    uint32_t hotWidth = 0;
    FntLaid laid;
    while (next(&laid, right)) {
        const int64_t g = laid.position;
        if (laid.glyph && g + cellWidth > a && g < right) {
            CIGrFontRange *range = font->ranges.data[laid.glyph->rangeIndex];
            // Glyph columns left of the band. With a = 254, a glyph at 250 loses 4 columns and
            // lands at band column 0; one at 260 loses none and lands at 6.
            const uint32_t left = a > g ? uint32_t(a - g) : 0;
            DrawGlyph(band, range, laid.glyph, left, uint32_t(right - g), d, uint32_t(g + left - a));
            // Only the first marked glyph drawn in the band sets the hotkey line.
            if (laid.marked && hotStart < 0) {
                FntRle r;
                r.Start(range->block.data + laid.glyph->offset, range->block.data + range->block.count);
                hotStart = g + left - a;
                hotWidth = r.width;
            }
        }
        if (g >= right)
            break;
    }
    // Lines need at least one cell row in the window. With d = 20 and y0 = 4 the underline goes to
    // band row 15 and the strike to row 8.
    if (d > band->y0) {
        const uint32_t bandRight = uint32_t(right - a);
        // A full underline lies on the same row, so the hotkey line is left out then.
        if (hotStart >= 0 && !(flags & GR_TEXT_UNDERLINE) && uint32_t(hotStart) < bandRight)
            FillRow(band, d - 1 - band->y0, uint32_t(hotStart),
                    hotWidth < bandRight - uint32_t(hotStart) ? hotWidth : bandRight - uint32_t(hotStart));
        if (flags & GR_TEXT_UNDERLINE)
            FillRow(band, d - 1 - band->y0, 0, band->pitch < bandRight ? band->pitch : bandRight);
        if (flags & GR_TEXT_STRIKE)
            FillRow(band, (d - band->y0) / 2, 0, band->pitch < bandRight ? band->pitch : bandRight);
    }
    *top = band->y0 < *top ? band->y0 : *top;
    *bottom = d > *bottom ? d : *bottom;
    return 1;
}

}  // namespace

uint32_t FntBandRender(FntBand *band, const char16_t *text, const char16_t *textEnd, uint32_t index,
                       FntBandRestart *restart, uint32_t flags, uint32_t *top, uint32_t *bottom) {
    // Works on a copy: the loop reads one character beyond the band, and the restart must not move
    // past it.
    FntLayout layout = restart->layout;
    uint32_t i = restart->index;
    return RenderBand(band, layout.font, index, flags, top, bottom, [&](FntLaid *laid, int32_t right) {
        for (; text + i < textEnd && text[i]; ++i) {
            // Taken before the call advances the layout, so the next band can lay this character
            // out again.
            const FntLayout before = layout;
            if (!FntLayoutChar(&layout, text[i], laid))
                continue;
            // right - 1 is the next band's first column. The last character starting at or before
            // it is saved, as it may reach into that band: with right 255, one at 250 is saved and
            // one at 260 is not.
            if (int64_t(laid->position) <= int64_t(right) - 1) {
                restart->index = i;
                restart->layout = before;
            }
            // The return skips the loop's own increment.
            ++i;
            return true;
        }
        return false;
    });
}

// Same as FntBandRender for characters laid out beforehand, so the restart is just an index into
// laid.
uint32_t FntBandRenderLaid(FntBand *band, CIGrFont *font, const FntLaid *laid, uint32_t count, uint32_t index,
                           uint32_t *restart, uint32_t flags, uint32_t *top, uint32_t *bottom) {
    uint32_t i = *restart;
    return RenderBand(band, font, index, flags, top, bottom, [&](FntLaid *out, int32_t right) {
        if (i >= count)
            return false;
        *out = laid[i];
        if (int64_t(out->position) <= int64_t(right) - 1)
            *restart = i;
        ++i;
        return true;
    });
}
