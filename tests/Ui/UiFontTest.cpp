// The interface's fonts and text styles, handed from the game constants to
// the frame system.
#include <gtest/gtest.h>

#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Ui/UiInt.h"

namespace {

TEST(UiFont, TheConstantsFontsAndStylesReachTheFrameSystemOnce) {
    UiFontsDefine();
    UiFontsDefine();  // once for the run: a second call would define cells twice
    for (uint32_t i = 0; i < kConstTextStyleCount; ++i) {
        SCOPED_TRACE(i);
        const TextStyleDef *want = ConstTxtStyleGet(i);
        const FrTextStyle *got = FrTextStyleGet(i);
        EXPECT_EQ(got->slot, want->font);
        EXPECT_EQ(got->textFlags, want->effects);
        EXPECT_EQ(got->color, ConstTxtStyleColor(want));
        if (want->name) {
            EXPECT_EQ(FrTextStyleFind(want->name), int32_t(i));
        }
    }
    EXPECT_EQ(FrTextStyleFind(u"HEADER1"), 7);

    // Every font by language row, size setting and slot: no typeface file is
    // in an archive here, so the built-in font serves each at its height.
    struct Row {
        uint32_t language;
        int32_t setting;
        UiFont font;
        uint32_t height, value;
    };
    const Row rows[] = {
        {0, 0, UiFont::BODY, 12, 0},       {0, 2, UiFont::BANNER, 70, 0}, {1, 0, UiFont::TITLEBAR, 12, 1},
        {6, 2, UiFont::BANNER_SUB, 32, 0}, {3, 1, UiFont::BODY, 14, 0},  // row 3 has no fonts of its own
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.language * 100 + uint32_t(r.setting) * 10 + uint32_t(r.font));
        FrFontSetLanguage(r.language);
        FrFontSetSize(r.setting);
        HGrFont font = nullptr;
        float height = 0;
        uint32_t value = 0;
        FrFontGet(uint32_t(r.font), &font, &height, &value);
        ASSERT_TRUE(font);
        EXPECT_EQ(GrFontGetSize(font).height, 21u) << "the built-in font";
        EXPECT_EQ(height, float(r.height) * FrGetPixelSize());
        EXPECT_EQ(value, r.value);
        HandleClose(HandleOf(font));
    }
    FrFontSetLanguage(0);
    FrFontSetSize(0);
    FrFontFlush();
}

}  // namespace
