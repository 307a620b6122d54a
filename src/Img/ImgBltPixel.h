// The per-pixel rules every blending converter shares: the one blend of a
// source pixel over a destination pixel, the packing of luminance with alpha,
// and the saturating colour sum of the block blends. Inline: the converters
// call them once per pixel.
#pragma once

#include <cstdint>

#include "Base/rtl/ExeBase.h"
#include "Img/ImgApi.h"
#include "Img/ImgPrec.h"

// The 16 blend levels of an 8-bit alpha: 0..8 give 0, 247..255 give 15.
inline uint32_t ImgBlendLevel(uint32_t alpha) {
    return (15 * alpha + 128) / 255;
}

// Source over destination, both ARGB 8888. Each colour channel is
// T[q][source] + T[15 - q][destination] (q the source's blend level, T the
// alpha scale), which never exceeds the larger of the two; the alpha is the
// destination's when keepAlpha, else the larger of the two. The destination's
// own alpha never weights its colour.
inline uint32_t ImgBlendOver(uint32_t source, uint32_t destination, bool keepAlpha) {
    const uint32_t q = ImgBlendLevel(source >> 24);
    const auto &ts = ImgAlphaScale[q];
    const auto &td = ImgAlphaScale[15 - q];
    const uint32_t r = ts[(source >> 16) & 0xFF] + td[(destination >> 16) & 0xFF];
    const uint32_t g = ts[(source >> 8) & 0xFF] + td[(destination >> 8) & 0xFF];
    const uint32_t b = ts[source & 0xFF] + td[destination & 0xFF];
    const uint32_t sa = source >> 24, da = destination >> 24;
    const uint32_t a = keepAlpha ? da : (sa > da ? sa : da);
    return a << 24 | r << 16 | g << 8 | b;
}

// Luminance in the low byte, alpha in the high byte.
inline uint32_t ImgPackAL88(uint32_t argb) {
    return (argb >> 24) << 8 | ImgLuminance(argb);
}

// Alpha in the high nibble, luminance in the low one, each narrowed.
inline uint32_t ImgPackAL44(uint32_t argb) {
    return ImgPrec8To4[argb >> 24] << 4 | ImgPrec8To4[ImgLuminance(argb)];
}

// Two 0x00RRGGBB colours added channel by channel, each sum capped at 255.
inline uint32_t ImgColorAddSat(uint32_t x, uint32_t y) {
    ASSERTMSG(x <= 0xFFFFFF && y <= 0xFFFFFF, "ImgBlt: colour with an alpha byte");
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t s = ((x >> shift) & 0xFF) + ((y >> shift) & 0xFF);
        out |= (s > 255 ? 255 : s) << shift;
    }
    return out;
}
