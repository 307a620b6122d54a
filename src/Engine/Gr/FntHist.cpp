// Level histograms of glyph blocks and the ink profiles of glyphs.
#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/Fnt.h"

uint32_t FntIsLetter(uint32_t code) {
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= 192 && code <= 383);
}

// Finds the inked columns of a letter in each quarter of the cell's height, counting levels from
// threshold up as ink. Other glyphs get their full width in all four quarters.
void FntGlyphProfile(FntGlyph *glyph, const uint8_t *block, uint32_t blockSize, uint32_t cellWidth,
                     uint32_t cellHeight, uint32_t threshold, uint32_t letter) {
    (void)cellWidth;
    FntRle r;
    r.Start(block + glyph->offset, block + blockSize);
    if (!letter) {
        for (uint32_t q = 0; q < 4; ++q) {
            glyph->left[q] = 0;
            glyph->width[q] = r.width;
        }
        glyph->hasProfile = 0;
        return;
    }
    uint32_t lo[4], hi[4];
    for (uint32_t q = 0; q < 4; ++q) {
        lo[q] = 0xFFFFFFFFu;
        hi[q] = 0;
    }
    const uint32_t w = r.width;
    uint32_t row = 0, column = 0, level = 0, length = 0;
    while (r.NextRun(&level, &length)) {
        if (level < threshold) {
            // A run may cross row ends: with w = 10, column 7 and length 15 give 22, so row grows
            // by 2 and column becomes 2. Start makes the width at least 1, so the division holds.
            column += length;
            row += column / w;
            column %= w;
            continue;
        }
        while (length) {
            // Ink is cut at each row end, since the next row may belong to another quarter. At w =
            // 10 and column 7, a run of 8 becomes 3 texels, then 5 from column 0.
            const uint32_t n = length < w - column ? length : w - column;
            // Rows below the cell (not in the built-in font) count in the
            // last quarter.
            uint32_t q = cellHeight ? (r.top + row) * 4 / cellHeight : 3;
            q = q > 3 ? 3 : q;
            lo[q] = column < lo[q] ? column : lo[q];
            hi[q] = column + n - 1 > hi[q] ? column + n - 1 : hi[q];
            column += n;
            length -= n;
            if (column == w) {
                column = 0;
                ++row;
            }
        }
    }
    for (uint32_t q = 0; q < 4; ++q) {
        // A quarter without ink still has lo at 0xFFFFFFFF, and its width of 0 marks it as empty.
        glyph->left[q] = lo[q];
        glyph->width[q] = lo[q] == 0xFFFFFFFFu ? 0 : hi[q] - lo[q] + 1;
    }
    glyph->hasProfile = 1;
}

void FntHistBuild(const uint8_t *start, const uint8_t *end, FntHistogram *histogram) {
    for (uint32_t &c : histogram->count)
        c = 0;
    const uint8_t *at = start;
    while (at < end) {
        FntRle r;
        r.Start(at, end);
        uint32_t level = 0, length = 0;
        while (r.NextRun(&level, &length))
            histogram->count[level] += length;
        ASSERTMSG(!r.Bad(), "glyph past its block");
        // Glyphs lie back to back, and the end of one is known only once all its runs are read.
        at = r.End();
    }
}

uint32_t FntHistPercentile(const FntHistogram *histogram, uint32_t first, uint32_t last, uint32_t percent) {
    if (last < first || last > 255) {
        ASSERTMSG(false, "histogram interval ends before it starts");
        return first;
    }
    uint32_t total = 0;
    for (uint32_t l = first; l <= last; ++l)
        total += histogram->count[l];
    if (!total)
        return first;
    // Below this total, percent up to 100 times total fits 32 bits. Larger totals divide first and
    // lose a little precision.
    uint32_t target = total < 42949672u ? percent * total / 100 : percent * (total / 100);
    for (uint32_t l = first; l <= last; ++l) {
        // With counts 10, 30 and 60 and percent 50, target goes 50, 40, 10 and stops at the third
        // level. At 100 percent no level stops it and last is returned.
        if (target < histogram->count[l])
            return l;
        target -= histogram->count[l];
    }
    return last;
}

uint32_t FntHistPeak(const FntHistogram *histogram, uint32_t first, uint32_t last) {
    if (last < first || last > 255) {
        ASSERTMSG(false, "histogram interval ends before it starts");
        return first;
    }
    uint32_t best = first;
    for (uint32_t l = first + 1; l <= last; ++l) {
        // The strict comparison gives a tie to the lowest level, and an empty interval gives
        // first.
        if (histogram->count[l] > histogram->count[best])
            best = l;
    }
    return best;
}
