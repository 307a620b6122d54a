// The bitmap font's glyph table.
#include "Platform/PlatFont.h"

#include <algorithm>

namespace {

constexpr PlatGlyph kGlyphs[] = {
#define GLYPH(cp, w, ...) {cp, w, {__VA_ARGS__}},
#include "Platform/PlatFontData.inc"
#undef GLYPH
};
constexpr uint32_t kGlyphCount = sizeof kGlyphs / sizeof kGlyphs[0];

constexpr bool Sorted() {
    for (uint32_t i = 1; i < kGlyphCount; ++i)
        if (kGlyphs[i - 1].codePoint >= kGlyphs[i].codePoint)
            return false;
    return true;
}
static_assert(Sorted(), "glyphs are looked up by binary search");

}  // namespace

const PlatGlyph *PlatFontFindGlyph(uint32_t codePoint) {
    const PlatGlyph *end = kGlyphs + kGlyphCount;
    const PlatGlyph *g = std::lower_bound(kGlyphs, end, codePoint,
                                          [](const PlatGlyph &a, uint32_t cp) { return a.codePoint < cp; });
    return (g != end && g->codePoint == codePoint) ? g : nullptr;
}
