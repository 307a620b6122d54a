// The interface's fonts and text styles: the game constants' font table and
// styles handed to the frame system, before any text is drawn.
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/UiInt.h"

namespace {

// The table only grows and a cell takes its faces once: it is filled once
// for the whole run.
bool g_defined = false;

}  // namespace

void UiFontsDefine() {
    if (g_defined)
        return;
    g_defined = true;
    FrFontRange ranges[kConstFontRangeCount];
    const FontRange *table = ConstFontGetRanges();
    for (uint32_t i = 0; i < kConstFontRangeCount; ++i)
        ranges[i] = {table[i].first, table[i].end - 1};
    for (uint32_t i = 0; i < kConstFontCount; ++i) {
        const FontDef *font = ConstFontGet(i);
        const FrCellSize size = {font->size1, font->size2};
        // A null typeface file (none supplied yet) is an empty face name.
        FrFontDefine(font->language, int32_t(font->setting), font->font, font->flag, &size, kConstFontRangeCount,
                     font->files, ranges);
    }
    for (uint32_t i = 0; i < kConstTextStyleCount; ++i) {
        const TextStyleDef *style = ConstTxtStyleGet(i);
        const uint32_t color = ConstTxtStyleColor(style);
        FrTextStyleDefine(style->style, style->font, style->effects, &color, style->name);
    }
}
