// The JPEG writer of screenshots: XRGB 8888 images encoded as baseline JPEG
// at quality 95 by the system's encoder, which is loaded on the first JPEG
// write. Without it every JPEG write fails and nothing else changes.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"
#include "Platform/PlatJpeg.h"

using namespace IImg;

namespace {

constexpr int kQuality = 95;

void Append(void *context, const uint8_t *bytes, size_t count) {
    memcpy(OutAppend(static_cast<CArray<uint8_t> *>(context), count), bytes, count);
}

}  // namespace

bool ImgJpegWrite(const uint8_t *const *levels, const uint32_t *, ImgFormat format, ImgSize size,
                  uint32_t levelCount, CArray<uint8_t> *out) {
    // Refusals come before the encoder is loaded.
    if (format != kImgFmtXrgb8888 || levelCount != 1 || (size.width == 0 && size.height == 0))
        return false;
    if (!PlatJpegAvailable())
        return false;
    ArrayTruncate(out, 0);
    return PlatJpegEncodeBgrx(levels[0], size.width, size.height, size.width * 4, kQuality, Append, out);
}
