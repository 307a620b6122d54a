// The dialog windows' bitmap font.
#include "Base/os/OsFont.h"

#include <algorithm>

#include "Platform/PlatFont.h"

namespace {

using Glyph = PlatGlyph;

constexpr uint32_t kSourceHeight = kPlatFontHeight;
constexpr uint32_t kUnderlineRow = 14;  // below the baseline of Latin text

const Glyph *Find(uint32_t codePoint) {
    return PlatFontFindGlyph(codePoint);
}

// The scaled width is rounded to the nearest column: width 8 at height 20 gives (160 + 8) / 16 =
// 10. The result is at least 1 because OsFontDrawChar divides by it.
uint32_t PlainAdvance(const Glyph *g, uint32_t height) {
    if (!g)
        return std::max(3u, height / 2);
    return std::max(1u, (g->width * height + kSourceHeight / 2) / kSourceHeight);
}

// Pixel rows follow each other without padding. The clip test is the one bound on the write, so
// the clip has to lie within the canvas.
void Plot(const OsFontCanvas &c, int32_t x, int32_t y, uint32_t colour) {
    if (x < c.clip.left || x >= c.clip.right || y < c.clip.top || y >= c.clip.bottom)
        return;
    uint8_t *p = c.pixels + (size_t(y) * c.width + size_t(x)) * 3;
    p[0] = uint8_t(colour);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour >> 16);
}

}  // namespace

uint32_t OsFontHasGlyph(uint32_t codePoint) {
    return Find(codePoint) != nullptr;
}

uint32_t OsFontAdvance(uint32_t codePoint, uint32_t height, uint32_t bold) {
    return PlainAdvance(Find(codePoint), std::max(1u, height)) + (bold ? 1 : 0);
}

uint32_t OsFontDrawChar(const OsFontCanvas &canvas, int32_t x, int32_t y, uint32_t codePoint, uint32_t height,
                        uint32_t bold, uint32_t underline, uint32_t colour) {
    height = std::max(1u, height);
    const Glyph *g = Find(codePoint);
    const uint32_t plain = PlainAdvance(g, height);
    const uint32_t advance = plain + (bold ? 1 : 0);
    for (uint32_t r = 0; r < height; ++r) {
        // Picks the source row for an output row: at height 32, rows 0 and 1 both read source row
        // 0.
        const uint32_t sr = r * kSourceHeight / height;
        for (uint32_t c = 0; c < advance; ++c) {
            bool on = false;
            if (g) {
                // Bold: each pixel also lights the column to its right.
                for (uint32_t k = 0; k <= (bold ? 1u : 0u) && !on; ++k) {
                    // The first test keeps c - k from wrapping below zero; the second leaves the
                    // extra bold column to the shifted copy.
                    if (c < k || c - k >= plain)
                        continue;
                    const uint32_t sc = (c - k) * g->width / plain;
                    // Bit 15 holds the leftmost column.
                    on = (g->rows[sr] >> (15 - sc)) & 1;
                }
            } else {
                // A box for a character the font lacks.
                const bool edgeRow = r == 2 || r + 3 == height;
                const bool edgeCol = c == 1 || c + 2 == plain;
                on = r >= 2 && r + 3 <= height && c >= 1 && c + 2 <= plain && (edgeRow || edgeCol);
            }
            // When source row 14 is stretched over several output rows, the first of them is
            // underlined: at height 32 that is row 28, not 29.
            if (underline && sr == kUnderlineRow && r * kSourceHeight / height != (r - 1) * kSourceHeight / height)
                on = true;
            if (on)
                Plot(canvas, x + int32_t(c), y + int32_t(r), colour);
        }
    }
    return advance;
}
