// Point sampling of the alpha of a DXT5 level, for callers that ask what a
// texture's alpha is at one place.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Img/ImgApi.h"

uint32_t ImgSampleAlpha(const uint8_t *level, ImgFormat format, ImgSize size, float u, float v) {
    ASSERTMSG(level != nullptr, "ImgSample: no level data");
    ASSERTMSG(format == kImgFmtDxt5, "ImgSample: not a DXT5 level");
    ASSERTMSG(size.width != 0 && size.height != 0, "ImgSample: empty level");
    ASSERTMSG(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f, "ImgSample: coordinate outside 0..1");
    if (!level || format != kImgFmtDxt5 || !size.width || !size.height || !(u >= 0.0f && u <= 1.0f) ||
        !(v >= 0.0f && v <= 1.0f))
        return 255;
    const uint32_t x = MathFloorToUint(float(size.width - 1) * u);
    const uint32_t y = MathFloorToUint(float(size.height - 1) * v);
    const uint8_t *block = level + (size_t(y / 4) * ((size.width + 3) / 4) + x / 4) * 16;
    const uint32_t p = x % 4 + 4 * (y % 4);
    uint64_t codes = 0;
    for (int i = 7; i >= 2; --i)
        codes = codes << 8 | block[i];
    const uint32_t c = (codes >> (3 * p)) & 7, a0 = block[0], a1 = block[1];
    if (c == 0)
        return a0;
    if (c == 1)
        return a1;
    if (a0 > a1)
        return ((8 - c) * a0 + (c - 1) * a1 + 3) / 7;
    if (c == 6)
        return 0;
    if (c == 7)
        return 255;
    // The sampler rounds six-value codes with 3, not the decoder's 2.
    return ((6 - c) * a0 + (c - 1) * a1 + 3) / 5;
}
