// The UI text styles.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"

namespace {

// Builds the UI text styles at compile time, hands them out by index and packs a style's colour
// into one 32-bit value.
constexpr TextStyleDef kStyles[] = {
#define TEXT_STYLE(style, font, effects, red, green, blue, name) \
    {style, uint32_t(UiFont::font), effects, red, green, blue, name},
#include "Const/data/TxtStyle.inc"
#undef TEXT_STYLE
};
static_assert(sizeof kStyles / sizeof kStyles[0] == kConstTextStyleCount, "data/TxtStyle.inc: 15 styles");

constexpr bool StylesValid() {
    for (uint32_t i = 0; i < kConstTextStyleCount; ++i) {
        const TextStyleDef &style = kStyles[i];
        // Effects must fit in nine bits.
        if (style.style != i || style.red > 255 || style.green > 255 || style.blue > 255 || style.effects > 511)
            return false;
    }
    return true;
}
static_assert(StylesValid(), "data/TxtStyle.inc: rows in order, colours 0..255");

}  // namespace

const TextStyleDef *ConstTxtStyleGet(uint32_t style) {
    ASSERTMSG(style < kConstTextStyleCount, "ConstTxtStyle: style out of range");
    return &kStyles[style];
}

uint32_t ConstTxtStyleColor(const TextStyleDef *style) {
    // Opaque alpha on top, then red, green and blue: 255, 128, 0 gives 0xFFFF8000. The 255 limit
    // in StylesValid keeps one channel from spilling into the next.
    return 0xFF000000u | style->red << 16 | style->green << 8 | style->blue;
}
