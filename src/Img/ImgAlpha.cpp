// The start-up proof of the alpha tables.
#include "Base/rtl/ExeBase.h"
#include "Img/ImgPrec.h"

void ImgAlphaCheck(const ImgAlphaScaleTable &scale, const uint32_t *alpha4To8) {
    // Rows w and 15 - w must add up to j: blends of a colour with itself
    // then give the colour back exactly.
    for (uint32_t w = 0; w <= 7; ++w) {
        for (uint32_t j = 0; j < 256; ++j) {
            const uint32_t low = (w * j + 8) / 15;
            ASSERTMSG(scale[w][j] == low, "ImgAlpha: scale row below 8");
            ASSERTMSG(scale[15 - w][j] == j - low, "ImgAlpha: scale row 8 and above");
        }
    }
    for (uint32_t k = 0; k < 16; ++k)
        ASSERTMSG(alpha4To8[k] == k * 0x11000000u, "ImgAlpha: 4 to 8 bits");
}
