// Fonts, the font cache and the screen metrics.
#include "Engine/Frame/FrPriv.h"

void FrFontSetLanguage(uint32_t row) {
    // filled by the FrFont module
    (void)row;
}

void FrFontFlush() {
    // filled by the FrFont module
}

void FrUpdateScreenMetrics(uint32_t width, uint32_t height) {
    // filled by the FrFont module
    (void)width;
    (void)height;
}

#if VD_TEST_BUILD
void FrFontResetForTest() {
    // filled by the FrFont module
}
#endif
