// The interface's fonts and text styles: the game constants' font table and
// styles handed to the frame system, before any text is drawn.
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/UiInt.h"

namespace {

// The table only grows and a cell takes its faces once: it is filled once
// while the frame system keeps it. Asked of the frame system rather than
// kept in a flag, since a reset of the frame system (each test's) drops the
// fonts and styles, and a flag would leave every later screen without them.
bool Defined() {
    bool named = false;
    for (uint32_t i = 0; i < kConstTextStyleCount; ++i) {
        const TextStyleDef *style = ConstTxtStyleGet(i);
        if (!style->name)
            continue;
        if (FrTextStyleFind(style->name) != int32_t(style->style))
            return false;
        named = true;
    }
    return named;
}

}  // namespace

void UiFontsDefine() {
    if (Defined())
        return;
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
