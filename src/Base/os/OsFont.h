// The dialog windows' bitmap font (the OS layer's own): GNU Unifont glyphs,
// 16 pixels high, scaled to any height by whole rows and columns. A
// character's advance is its scaled width (plus one column in bold), so
// text widths are sums of advances and the same on every machine. A
// character without a glyph is drawn as a box.
#pragma once

#include <cstdint>

#include "Platform/PlatWindow.h"

struct OsFontCanvas {
    uint8_t *pixels;  // 3 bytes a pixel, blue, green, red
    uint32_t width;
    uint32_t height;
    PlatRect clip;  // drawing stays inside (already within the canvas)
};

// Advance of one character at a height (magnitude, at least 1).
uint32_t OsFontAdvance(uint32_t codePoint, uint32_t height, uint32_t bold);
// Draws one character with its cell's top-left corner at (x, y); returns the
// advance.
uint32_t OsFontDrawChar(const OsFontCanvas &canvas, int32_t x, int32_t y, uint32_t codePoint, uint32_t height,
                        uint32_t bold, uint32_t underline, uint32_t colour);
// 1 when the font holds a glyph for the code point.
uint32_t OsFontHasGlyph(uint32_t codePoint);
