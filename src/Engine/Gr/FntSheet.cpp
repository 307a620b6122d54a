// Plain text written straight into its sheet rectangle: glyph cells are
// coloured once per colour table and copied row by row; only where glyphs
// overlap are their levels combined (largest first) and coloured again,
// since colours do not order as their levels do.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrFontInt.h"

namespace {

uint32_t g_colouredClock = 0;

// Slots hit this line, and the earlier glyphs an overlapping glyph meets.
CArray<uint32_t> *OverlapScratch() {
    static CArray<uint32_t> *hits = new CArray<uint32_t>{16};  // never destroyed: no exit-order race
    return hits;
}

void PackKey(const FntColorKey &k, uint32_t out[3]) {
    out[0] = uint32_t(k.format);
    out[1] = k.color;
    out[2] = uint32_t(k.alphaStart) | uint32_t(k.alphaFull) << 8 | uint32_t(k.colourFull) << 16 |
             uint32_t(k.brightFull) << 24;
}

// The range's coloured cells for the table: the slot of its key, else the
// least recently used slot emptied for it. Its texels then cover every cell.
CIGrFontRange::Coloured *ColouredSlot(CIGrFontRange *range, const FntColorTable *table) {
    uint32_t key[3];
    PackKey(table->key, key);
    CIGrFontRange::Coloured *slot = nullptr;
    for (CIGrFontRange::Coloured &c : range->coloured) {
        if (c.inUse && !memcmp(c.key, key, sizeof key)) {
            slot = &c;
            break;
        }
    }
    if (!slot) {
        slot = &range->coloured[0];
        for (CIGrFontRange::Coloured &c : range->coloured) {
            if (!c.inUse) {
                slot = &c;
                break;
            }
            if (c.lastUse < slot->lastUse)
                slot = &c;
        }
        slot->inUse = 1;
        memcpy(slot->key, key, sizeof key);
        ArrayTruncate(&slot->texels, 0);
    }
    slot->lastUse = ++g_colouredClock;
    // New texels are 0: no cell among them is coloured yet.
    ArraySetCount(&slot->texels, range->cells.count, 1);
    return slot;
}

// The glyph's coloured cell, coloured on first use.
const uint16_t *ColouredCell(CIGrFontRange::Coloured *slot, const FntDraw &g, const uint32_t *entry) {
    uint16_t *texels = slot->texels.data;
    if (texels[g.headAt] != 1) {
        const uint8_t *levels = g.range->cells.data + g.cellAt;
        uint16_t *out = texels + g.cellAt;
        const uint32_t n = g.cellWidth * g.cellHeight;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = uint16_t(entry[levels[i]]);
        texels[g.headAt] = 1;
    }
    return texels + g.cellAt;
}

// n texels of v, 32 bytes to a store.
void FillTexels(uint16_t *d, uint32_t n, uint16_t v) {
    uint16_t block[16];
    for (uint16_t &b : block)
        b = v;
    if (n < 16) {
        memcpy(d, block, size_t(n) * 2);
        return;
    }
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16)
        memcpy(d + i, block, sizeof block);
    if (i < n)
        memcpy(d + n - 16, block, sizeof block);  // overlaps the last whole block
}

// n bytes (Bytes to 2 x Bytes) from s to d in two moves that may overlap:
// glyph rows are short, and a call per row would cost more than the row.
template <uint32_t Bytes>
void MovePair(uint8_t *d, const uint8_t *s, size_t n) {
    uint8_t a[Bytes], b[Bytes];
    memcpy(a, s, Bytes);
    memcpy(b, s + n - Bytes, Bytes);
    memcpy(d, a, Bytes);
    memcpy(d + n - Bytes, b, Bytes);
}

template <uint32_t Bytes>
void MoveRows(uint8_t *d, size_t dPitch, const uint8_t *s, size_t sPitch, size_t n, uint32_t rows) {
    for (uint32_t y = 0; y < rows; ++y)
        MovePair<Bytes>(d + y * dPitch, s + y * sPitch, n);
}

// rows x cols texels from src (pitch srcPitch) to dst (pitch dstPitch), the
// move size picked once for all rows.
void CopyRect(uint16_t *dst, uint32_t dstPitch, const uint16_t *src, uint32_t srcPitch, uint32_t cols,
              uint32_t rows) {
    auto *d = reinterpret_cast<uint8_t *>(dst);
    const auto *s = reinterpret_cast<const uint8_t *>(src);
    const size_t n = size_t(cols) * 2, dp = size_t(dstPitch) * 2, sp = size_t(srcPitch) * 2;
    if (n > 32) {
        for (uint32_t y = 0; y < rows; ++y)
            memcpy(d + y * dp, s + y * sp, n);
    } else if (n >= 16) {
        MoveRows<16>(d, dp, s, sp, n, rows);
    } else if (n >= 8) {
        MoveRows<8>(d, dp, s, sp, n, rows);
    } else if (n >= 4) {
        MoveRows<4>(d, dp, s, sp, n, rows);
    } else if (n) {
        MoveRows<2>(d, dp, s, sp, n, rows);
    }
}

uint32_t Covers(const FntDraw &g, uint32_t row, uint32_t col) {
    return row >= g.row && row < g.row + g.rows && col >= g.col && col < g.col + g.cols;
}

uint32_t LevelAt(const FntDraw &g, uint32_t row, uint32_t col) {
    return g.range->cells.data[g.cellAt + (g.srcRow + row - g.row) * g.cellWidth + g.srcCol + col - g.col];
}

// Glyph j was copied over earlier glyphs: where it meets them each texel
// takes the entry of the largest level any of them draws there. Every
// earlier glyph drawing a texel of j's rectangle meets j, so the hits hold
// all of them.
void CombineOverlaps(const FntDraw *glyphs, uint32_t j, uint32_t rows, const uint32_t *entry, uint16_t *dst,
                     uint32_t pitch) {
    const FntDraw &b = glyphs[j];
    CArray<uint32_t> *hits = OverlapScratch();
    ArrayTruncate(hits, 0);
    for (uint32_t i = 0; i < j; ++i) {
        const FntDraw &a = glyphs[i];
        if (a.col < b.col + b.cols && b.col < a.col + a.cols && a.row < b.row + b.rows && b.row < a.row + a.rows)
            ArrayPush(hits, i);
    }
    for (uint32_t h : *hits) {
        const FntDraw &a = glyphs[h];
        const uint32_t c0 = a.col > b.col ? a.col : b.col;
        const uint32_t c1 = a.col + a.cols < b.col + b.cols ? a.col + a.cols : b.col + b.cols;
        const uint32_t r0 = a.row > b.row ? a.row : b.row;
        uint32_t r1 = a.row + a.rows < b.row + b.rows ? a.row + a.rows : b.row + b.rows;
        r1 = r1 < rows ? r1 : rows;
        if (hits->count == 1) {
            // The common case, a pair: row by row, no coverage tests.
            for (uint32_t r = r0; r < r1; ++r) {
                const uint8_t *la = &a.range->cells.data[a.cellAt + (a.srcRow + r - a.row) * a.cellWidth + a.srcCol +
                                                         c0 - a.col];
                const uint8_t *lb = &b.range->cells.data[b.cellAt + (b.srcRow + r - b.row) * b.cellWidth + b.srcCol +
                                                         c0 - b.col];
                uint16_t *d = dst + size_t(r) * pitch + c0;
                for (uint32_t c = 0; c < c1 - c0; ++c)
                    d[c] = uint16_t(entry[la[c] > lb[c] ? la[c] : lb[c]]);
            }
            continue;
        }
        for (uint32_t r = r0; r < r1; ++r) {
            for (uint32_t c = c0; c < c1; ++c) {
                uint32_t m = LevelAt(b, r, c);
                for (uint32_t k : *hits) {
                    if (Covers(glyphs[k], r, c)) {
                        const uint32_t v = LevelAt(glyphs[k], r, c);
                        m = v > m ? v : m;
                    }
                }
                dst[size_t(r) * pitch + c] = uint16_t(entry[m]);
            }
        }
    }
}

}  // namespace

void FntRangeDropColoured(CIGrFontRange *range) {
    for (CIGrFontRange::Coloured &c : range->coloured) {
        c.inUse = 0;
        ArrayDestroy(&c.texels);
    }
}

void FntDrawsCompose(const FntBandDraws &draws, const FntColorTable *table, uint16_t *dst, uint32_t pitch,
                     uint32_t width, uint32_t rows) {
    const uint32_t *entry = table->rows[0];
    const uint16_t blank = uint16_t(entry[0]);
    for (uint32_t y = 0; y < rows; ++y)
        FillTexels(dst + size_t(y) * pitch, width, blank);
    CIGrFontRange *range = nullptr;
    CIGrFontRange::Coloured *slot = nullptr;
    uint32_t reach = 0;  // the right end of the columns drawn so far
    const FntDraw *glyphs = draws.glyphs.data;
    for (uint32_t j = 0; j < draws.glyphs.count; ++j) {
        const FntDraw &g = glyphs[j];
        ASSERTMSG(g.col + g.cols <= width, "a glyph past its band");
        if (g.row >= rows || g.col + g.cols > width)
            continue;
        if (g.range != range) {
            range = g.range;
            slot = ColouredSlot(range, table);
        }
        const uint16_t *cell = ColouredCell(slot, g, entry);
        const uint32_t n = g.rows < rows - g.row ? g.rows : rows - g.row;
        CopyRect(dst + size_t(g.row) * pitch + g.col, pitch, cell + size_t(g.srcRow) * g.cellWidth + g.srcCol,
                 g.cellWidth, g.cols, n);
        if (g.col < reach)
            CombineOverlaps(glyphs, j, rows, entry, dst, pitch);
        reach = g.col + g.cols > reach ? g.col + g.cols : reach;
    }
    // Lines are level 255, which no glyph level exceeds.
    for (const FntDrawLine &l : draws.lines) {
        if (l.row < rows && l.col < width)
            FillTexels(dst + size_t(l.row) * pitch + l.col, l.count < width - l.col ? l.count : width - l.col,
                       uint16_t(entry[255]));
    }
}
