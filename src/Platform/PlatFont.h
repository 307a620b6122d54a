// The one bitmap font of the program's own text (the dialog windows and the
// stand-in of the system's text drawing): GNU Unifont glyphs, 16 pixels
// high, 8 or 16 columns wide, looked up by code point.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPlatFontHeight = 16;

struct PlatGlyph {
    uint16_t codePoint;
    uint8_t width;  // 8 or 16 source columns
    uint16_t rows[16];  // leftmost pixel in the top bit
};

// The glyph of a code point, or null when the font has none.
const PlatGlyph *PlatFontFindGlyph(uint32_t codePoint);
