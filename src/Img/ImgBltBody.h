// What the converter bodies share: unaligned pixel access, the row walk,
// row copies, and the declarations of the bodies that live outside the file
// that registers them.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"
#include "Img/ImgPrec.h"

namespace IImg {

// Pixels are read and written through memcpy: a converter may assume no
// alignment beyond a pixel.
template <typename T>
T Load(const uint8_t *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void Store(uint8_t *p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Calls pixel(destination, source) for every pixel of the area, row by row;
// a row kernel (destination row, source row, width) -> pixels done may take
// the start of each row.
using RowKernel = uint32_t (*)(uint8_t *, const uint8_t *, uint32_t);

template <uint32_t DstBytes, uint32_t SrcBytes, typename Pixel>
inline void Walk(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size, Pixel pixel,
                 RowKernel kernel = nullptr) {
    for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
        for (uint32_t x = kernel ? kernel(dst, src, size.width) : 0; x < size.width; ++x)
            pixel(dst + size_t(x) * DstBytes, src + size_t(x) * SrcBytes);
    }
}

// Rows of rowBytes each; one copy when both sides are contiguous.
inline void CopyRows(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, uint64_t rowBytes,
                     uint32_t rows) {
    if (dstPitch == rowBytes && srcPitch == rowBytes) {
        MemCopy(dst, src, size_t(rowBytes * rows));
        return;
    }
    for (uint32_t y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch)
        MemCopy(dst, src, size_t(rowBytes));
}

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

inline uint32_t Grey(uint32_t a, uint32_t l) {
    return a << 24 | l * 0x010101u;
}

// The narrowing of ARGB 8888 into RGB 565, and the RGB 565 key of the colour
// maps.
inline uint32_t To565(uint32_t p) {
    return IImgPrec::Rule8To5((p >> 16) & 0xFF) << 11 | IImgPrec::Rule8To6((p >> 8) & 0xFF) << 5 |
           IImgPrec::Rule8To5(p & 0xFF);
}

// Widening of 16-bit pixels into ARGB 8888 and narrowing back.
inline uint32_t Widen4444(uint32_t p) {
    return Argb(IImgPrec::Rule4To8(p >> 12), IImgPrec::Rule4To8((p >> 8) & 15), IImgPrec::Rule4To8((p >> 4) & 15), IImgPrec::Rule4To8(p & 15));
}

inline uint32_t Narrow4444(uint32_t p) {
    return IImgPrec::Rule8To4(p >> 24) << 12 | IImgPrec::Rule8To4((p >> 16) & 0xFF) << 8 | IImgPrec::Rule8To4((p >> 8) & 0xFF) << 4 |
           IImgPrec::Rule8To4(p & 0xFF);
}

inline uint32_t Widen1555(uint32_t p) {
    return Argb((p >> 15) * 255, IImgPrec::Rule5To8((p >> 10) & 31), IImgPrec::Rule5To8((p >> 5) & 31), IImgPrec::Rule5To8(p & 31));
}

inline uint32_t Narrow555(uint32_t p) {
    return IImgPrec::Rule8To5((p >> 16) & 0xFF) << 10 | IImgPrec::Rule8To5((p >> 8) & 0xFF) << 5 | IImgPrec::Rule8To5(p & 0xFF);
}

inline uint32_t Widen565(uint32_t p) {
    return Argb(255, IImgPrec::Rule5To8(p >> 11), IImgPrec::Rule6To8((p >> 5) & 63), IImgPrec::Rule5To8(p & 31));
}

inline uint32_t Widen555(uint32_t p) {
    return Argb(255, IImgPrec::Rule5To8((p >> 10) & 31), IImgPrec::Rule5To8((p >> 5) & 31), IImgPrec::Rule5To8(p & 31));
}

// Blocks of a level: ceil(side / 4).
inline uint32_t Blocks(uint32_t pixels) {
    return uint32_t((uint64_t(pixels) + 3) / 4);
}

// The pitches of a blit: the packed ones wherever the caller gave no array
// or a 0 entry.
inline void FillPitches(uint32_t *out, ImgFormat format, uint32_t levelWidth, uint32_t levelCount,
                        const uint32_t *given) {
    ImgBltCalcPitches(format, levelWidth, levelCount, out);
    for (uint32_t i = 0; i < levelCount; ++i) {
        if (given && given[i])
            out[i] = given[i];
    }
}

// The palette a side really has: none for a format without one; a
// palettized format must bring its own.
inline const uint32_t *SidePalette(ImgFormat format, const uint32_t *palette) {
    if (!(ImgFmtGetFlags(format) & IMG_FMT_PALETTED))
        return nullptr;
    ASSERTMSG(palette != nullptr, "ImgBlt: palettized format without a palette");
    return palette;
}

// The ARGB 8888 scratch of a two-step blit (none when it would be empty).
inline uint8_t *NewScratch(const CImgConverter *second, uint64_t pixels) {
    if (!second || pixels == 0)
        return nullptr;
    ASSERTMSG(pixels * 4 <= kMemMaxRequest, "ImgBlt: level too large");
    return static_cast<uint8_t *>(MEM_ALLOC(size_t(pixels * 4), 0));
}

// One area through one converter, or through the ARGB 8888 scratch (rows of
// size.width x 4 bytes) with two.
inline void RunConverters(const CImgConverter *first, const CImgConverter *second, uint8_t *scratch, uint8_t *dst,
                          const uint32_t *dstPalette, const uint8_t *map, uint32_t dstPitch, const uint8_t *src,
                          const uint32_t *srcPalette, uint32_t srcPitch, ImgSize size) {
    if (!second) {
        first->Convert(dst, dstPalette, map, dstPitch, src, srcPalette, srcPitch, size);
        return;
    }
    first->Convert(scratch, nullptr, nullptr, size.width * 4, src, srcPalette, srcPitch, size);
    second->Convert(dst, dstPalette, map, dstPitch, scratch, nullptr, size.width * 4, size);
}

}  // namespace IImg

// Defines body `name` of namespace IImg with the converter arguments.
#define IMG_BODY(name)                                                                                \
    void IImg::name([[maybe_unused]] uint8_t *dst, [[maybe_unused]] const uint32_t *dstPalette,       \
                    [[maybe_unused]] const uint8_t *dstMap, [[maybe_unused]] uint32_t dstPitch,       \
                    [[maybe_unused]] const uint8_t *src, [[maybe_unused]] const uint32_t *srcPalette, \
                    [[maybe_unused]] uint32_t srcPitch, [[maybe_unused]] ImgSize size)

#define IMG_DECLARE_BODY(name)                                                                                     \
    void name(uint8_t *dst, const uint32_t *dstPalette, const uint8_t *dstMap, uint32_t dstPitch, const uint8_t *src, \
              const uint32_t *srcPalette, uint32_t srcPitch, ImgSize size)

namespace IImg {

// Same-format copies and blends, the uncompressed direct pairs and the
// blends of ARGB 8888 onto uncompressed formats (ImgBltBlend.cpp).
IMG_DECLARE_BODY(Copy24);
IMG_DECLARE_BODY(Copy16);
IMG_DECLARE_BODY(Copy8);
IMG_DECLARE_BODY(CopyBlocks8);
IMG_DECLARE_BODY(XrgbToArgb);
IMG_DECLARE_BODY(Blend8888);
IMG_DECLARE_BODY(Blend4444);
IMG_DECLARE_BODY(Blend1555);
IMG_DECLARE_BODY(BlendAl88);
IMG_DECLARE_BODY(BlendAl44);
IMG_DECLARE_BODY(BlendAl8);
IMG_DECLARE_BODY(BlendA8);
IMG_DECLARE_BODY(BlendP8);
IMG_DECLARE_BODY(P8ToRgb888);
IMG_DECLARE_BODY(A8ToArgb4444);
IMG_DECLARE_BODY(L8ToRgb565);
IMG_DECLARE_BODY(ArgbOverArgb4444);
IMG_DECLARE_BODY(ArgbOverArgb1555);
IMG_DECLARE_BODY(ArgbOverRgb888);
IMG_DECLARE_BODY(ArgbOverRgb565);
IMG_DECLARE_BODY(ArgbOverRgb555);
IMG_DECLARE_BODY(ArgbOverAl88);
IMG_DECLARE_BODY(ArgbOverAl44);
IMG_DECLARE_BODY(ArgbOverAl8);
IMG_DECLARE_BODY(ArgbOverL8);
IMG_DECLARE_BODY(ArgbOverA8);
IMG_DECLARE_BODY(ArgbOverP8);

// Block sources read straight into other formats, the DXTA moves, the
// transcoders and the block blends (ImgDxtConv.cpp).
IMG_DECLARE_BODY(Dxt1ToRgb565);
IMG_DECLARE_BODY(Dxt1ToL8);
IMG_DECLARE_BODY(Dxt1ToA8);
IMG_DECLARE_BODY(Dxt1ToArgb1555);
IMG_DECLARE_BODY(Dxt2ToArgb4444);
IMG_DECLARE_BODY(Dxt3ToArgb4444);
IMG_DECLARE_BODY(Dxt4ToArgb4444);
IMG_DECLARE_BODY(Dxt5ToArgb4444);
IMG_DECLARE_BODY(DxtLToRgb565);
IMG_DECLARE_BODY(DxtAToArgb4444);
IMG_DECLARE_BODY(DxtAToDxt3Alpha);
IMG_DECLARE_BODY(DxtAToDxt5Alpha);
IMG_DECLARE_BODY(DxtAToDxt5);
IMG_DECLARE_BODY(Dxt1ToDxt3);
IMG_DECLARE_BODY(Dxt1ToDxt5);
IMG_DECLARE_BODY(Dxt3ToDxt1);
IMG_DECLARE_BODY(Dxt5ToDxt3);
IMG_DECLARE_BODY(DxtLToDxt1);
IMG_DECLARE_BODY(Dxt1AlphaMerge);
IMG_DECLARE_BODY(CopyAlphaHalves);
IMG_DECLARE_BODY(Dxt1OverDxt1);
IMG_DECLARE_BODY(Dxt1OverDxt1KeepAlpha);
IMG_DECLARE_BODY(Dxt2OverDxt2);
IMG_DECLARE_BODY(Dxt2OverDxt2KeepAlpha);
IMG_DECLARE_BODY(Dxt3OverDxt3);
IMG_DECLARE_BODY(Dxt3OverDxt3KeepAlpha);
IMG_DECLARE_BODY(Dxt4OverDxt4);
IMG_DECLARE_BODY(Dxt4OverDxt4KeepAlpha);
IMG_DECLARE_BODY(Dxt5OverDxt5);
IMG_DECLARE_BODY(Dxt5OverDxt5KeepAlpha);
IMG_DECLARE_BODY(Dxt5OverDxt5KeepColour);
IMG_DECLARE_BODY(Dxt2OverDxt3);
IMG_DECLARE_BODY(Dxt2OverDxt3KeepAlpha);
IMG_DECLARE_BODY(Dxt2OverDxt1);
IMG_DECLARE_BODY(Dxt3OverDxt1);
IMG_DECLARE_BODY(Dxt5OverDxt1KeepAlpha);
IMG_DECLARE_BODY(ArgbOverDxt1);
IMG_DECLARE_BODY(ArgbOverDxt2);
IMG_DECLARE_BODY(ArgbOverDxt3);
IMG_DECLARE_BODY(ArgbOverDxt4);
IMG_DECLARE_BODY(ArgbOverDxt5);
IMG_DECLARE_BODY(ArgbOverDxtA);
IMG_DECLARE_BODY(ArgbOverDxtL);
IMG_DECLARE_BODY(ArgbOverDxt1KeepAlpha);
IMG_DECLARE_BODY(ArgbOverDxt2KeepAlpha);
IMG_DECLARE_BODY(ArgbOverDxt3KeepAlpha);
IMG_DECLARE_BODY(ArgbOverDxt4KeepAlpha);
IMG_DECLARE_BODY(ArgbOverDxt5KeepAlpha);
IMG_DECLARE_BODY(ArgbOverDxtAKeepAlpha);
IMG_DECLARE_BODY(ArgbOverDxtLKeepAlpha);
IMG_DECLARE_BODY(Argb4444ToDxt5);
IMG_DECLARE_BODY(Argb4444OverDxt5);

}  // namespace IImg

#undef IMG_DECLARE_BODY
