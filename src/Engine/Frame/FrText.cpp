// Text styles (a font slot, text flags and a colour by style index) and the
// frame's text part, which holds its style index: its font id.
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrPriv.h"

namespace {

constexpr uint32_t kStyleGrowStep = 16;
// Served while no style is defined, and what growth fills gaps with.
constexpr FrTextStyle kDefaultStyle = {0, 0, 0xFFFFFFFFu, nullptr};

bool Defined(const FrTextStyle &style) {
    return (style.color >> 24) != 0;
}

struct TextState {
    CArray<FrTextStyle> styles{kStyleGrowStep};
};
TextState g_text;

}  // namespace

void FrTextPartInit(CFrame *frame, const CFrame *parent) {
    frame->fontId = parent ? parent->fontId : 0;
}

void FrTextStyleDefine(uint32_t style, uint32_t slot, uint32_t textFlags, const uint32_t *color, const char16_t *name) {
    ASSERTMSG(color && (*color >> 24) != 0, "FrText: a style colour needs a non-zero alpha");
    if (!color || !(*color >> 24))
        return;
    while (g_text.styles.count <= style)
        ArrayPush(&g_text.styles, kDefaultStyle);
    g_text.styles[style] = {slot, textFlags, *color, name};
}

const FrTextStyle *FrTextStyleGet(uint32_t style) {
    if (!g_text.styles.count)
        return &kDefaultStyle;
    uint32_t i = style < g_text.styles.count ? style : g_text.styles.count - 1;
    while (i > 0 && !Defined(g_text.styles[i]))
        --i;
    ASSERTMSG(Defined(g_text.styles[i]), "FrText: no defined style at or below the index");
    return &g_text.styles[i];
}

int32_t FrTextStyleFind(const char16_t *name) {
    ASSERTMSG(name, "FrText: null style name");
    if (!name)
        return -1;
    for (uint32_t i = 0; i < g_text.styles.count; ++i) {
        const char16_t *own = g_text.styles[i].name;
        if (own && StrCompareNoCaseW(own, name) == 0)
            return int32_t(i);
    }
    return -1;
}

void FrSetFont(HFrame frame, uint32_t style) {
    ASSERTMSG(frame, "FrText: null frame");
    CFrame *f = FrLookup(frame);
    if (!f)
        return;
    f->fontId = style;
    // Also when the index did not change: the procedures decide what to redo.
    FrSendInternal(&f->msg, kFrMsgFontChanged, 0, nullptr);
}

float FrFontGetHeight(uint32_t style) {
    ASSERTMSG(style != 0xFFFFFFFFu, "FrText: style -1 has no height");
    HGrFont font = nullptr;
    float lineHeight = 0.0f;
    uint32_t value = 0;
    FrFontGet(FrTextStyleGet(style)->slot, &font, &lineHeight, &value);
    HandleClose(HandleOf(font));
    return lineHeight;
}

float FrGetFontHeight(HFrame frame) {
    ASSERTMSG(frame, "FrText: null frame");
    CFrame *f = FrLookup(frame);
    return f ? FrFontGetHeight(f->fontId) : 0.0f;
}

#if VD_TEST_BUILD
void FrTextResetForTest() {
    ArrayTruncate(&g_text.styles, 0);
}
#endif
