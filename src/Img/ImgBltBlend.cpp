// Converter bodies between uncompressed formats beyond the ARGB 8888 pair:
// same-format copies and blends, the three direct pairs that skip ARGB 8888,
// and the blends of ARGB 8888 pixels onto every uncompressed destination.
//
// Every blend is ImgBlendOver on ARGB 8888 values: the destination pixel is
// widened, blended and narrowed back by the precision rules, which are exact
// inverses of each other, so a transparent source changes nothing.
#include "Img/ImgApi.h"
#include "Img/ImgBltBody.h"
#include "Img/ImgBltPixel.h"
#include "Img/ImgBltSimd.h"
#include "Img/ImgPrec.h"

using namespace IImgPrec;
using IImg::Grey;
using IImg::Narrow4444;
using IImg::Narrow555;
using IImg::Widen1555;
using IImg::Widen4444;
using IImg::Widen555;
using IImg::Widen565;
using IImg::Load;
using IImg::Store;
using IImg::Walk;

namespace {

// The index of a colour in the destination palette: opaque colours by their
// RGB 565 key, the rest the map's transparent index.
uint8_t Reindex(const uint8_t *map, uint32_t argb) {
    return (argb >> 24) >= 128 ? map[IImg::To565(argb)] : map[kImgPalMapTransparent];
}

// An ARGB 8888 source blended onto 16-bit destination pixels.
template <uint32_t (*Widen)(uint32_t), uint32_t (*Narrow)(uint32_t)>
void Over16(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size) {
    Walk<2, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t r = ImgBlendOver(Load<uint32_t>(s), Widen(Load<uint16_t>(d)), false);
        Store<uint16_t>(d, uint16_t(Narrow(r)));
    });
}

uint32_t Narrow1555(uint32_t p) {
    return ((p >> 24) >= 128 ? 0x8000u : 0u) | Narrow555(p);
}

uint32_t NarrowAl88(uint32_t p) {
    return ImgPackAL88(p);
}

uint32_t WidenAl88(uint32_t p) {
    return Grey(p >> 8, p & 0xFF);
}

}  // namespace

// ---------------------------------------------------------------------------
// Copies: rows of width pixels, or of ceil(width / 4) 8-byte blocks.
// ---------------------------------------------------------------------------
IMG_BODY(Copy24) {
    IImg::CopyRows(dst, dstPitch, src, srcPitch, uint64_t(size.width) * 3, size.height);
}

IMG_BODY(Copy16) {
    IImg::CopyRows(dst, dstPitch, src, srcPitch, uint64_t(size.width) * 2, size.height);
}

IMG_BODY(Copy8) {
    IImg::CopyRows(dst, dstPitch, src, srcPitch, size.width, size.height);
}

IMG_BODY(CopyBlocks8) {
    IImg::CopyRows(dst, dstPitch, src, srcPitch, uint64_t(IImg::Blocks(size.width)) * 8, IImg::Blocks(size.height));
}

IMG_BODY(XrgbToArgb) {
    Walk<4, 4>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, Load<uint32_t>(s) | 0xFF000000u); });
}

// ---------------------------------------------------------------------------
// Same-format blends.
// ---------------------------------------------------------------------------
// ARGB 8888 and XRGB 8888 alike: the top byte is the alpha on both sides.
IMG_BODY(Blend8888) {
    Walk<4, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            Store<uint32_t>(d, ImgBlendOver(Load<uint32_t>(s), Load<uint32_t>(d), false));
        },
        [](uint8_t *d, const uint8_t *s, uint32_t n) { return IImgSimd::BlendOver8888(d, s, n); });
}

IMG_BODY(Blend4444) {
    Walk<2, 2>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t r = ImgBlendOver(Widen4444(Load<uint16_t>(s)), Widen4444(Load<uint16_t>(d)), false);
        Store<uint16_t>(d, uint16_t(Narrow4444(r)));
    });
}

// One-bit alpha: the source pixel replaces the destination where its bit is
// set; widening and narrowing would give the same words back.
IMG_BODY(Blend1555) {
    Walk<2, 2>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint16_t p = Load<uint16_t>(s);
        if (p & 0x8000)
            Store<uint16_t>(d, p);
    });
}

IMG_BODY(BlendAl88) {
    Walk<2, 2>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t r = ImgBlendOver(WidenAl88(Load<uint16_t>(s)), WidenAl88(Load<uint16_t>(d)), false);
        Store<uint16_t>(d, uint16_t(ImgPackAL88(r)));
    });
}

IMG_BODY(BlendAl44) {
    Walk<1, 1>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t sp = Grey(Rule4To8(s[0] >> 4), Rule4To8(s[0] & 15));
        const uint32_t dp = Grey(Rule4To8(d[0] >> 4), Rule4To8(d[0] & 15));
        d[0] = uint8_t(ImgPackAL44(ImgBlendOver(sp, dp, false)));
    });
}

// The byte is both luminance and alpha: the source weighs by its own value.
IMG_BODY(BlendAl8) {
    Walk<1, 1>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t q = ImgBlendLevel(s[0]);
        d[0] = uint8_t(ImgAlphaScale[q][s[0]] + ImgAlphaScale[15 - q][d[0]]);
    });
}

IMG_BODY(BlendA8) {
    Walk<1, 1>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        if (s[0] > d[0])
            d[0] = s[0];
    });
}

// Opaque source colours win; the chosen colour is always re-indexed through
// the destination's map, so a kept destination colour may take another index
// of the same RGB 565 colour.
IMG_BODY(BlendP8) {
    Walk<1, 1>(dst, dstPitch, src, srcPitch, size, [&](uint8_t *d, const uint8_t *s) {
        const uint32_t sc = srcPalette[s[0]];
        const uint32_t c = (sc >> 24) >= 128 ? sc : dstPalette[d[0]];
        d[0] = Reindex(dstMap, c);
    });
}

// ---------------------------------------------------------------------------
// Direct pairs.
// ---------------------------------------------------------------------------
IMG_BODY(P8ToRgb888) {
    uint32_t palette[kImgPaletteEntries];
    std::memcpy(palette, srcPalette, sizeof palette);
    Walk<3, 1>(dst, dstPitch, src, srcPitch, size, [&palette](uint8_t *d, const uint8_t *s) {
        const uint32_t c = palette[s[0]];
        d[0] = uint8_t(c);
        d[1] = uint8_t(c >> 8);
        d[2] = uint8_t(c >> 16);
    });
}

IMG_BODY(A8ToArgb4444) {
    Walk<2, 1>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint16_t>(d, uint16_t(Rule8To4(s[0]) << 12 | 0x0FFF)); });
}

IMG_BODY(L8ToRgb565) {
    Walk<2, 1>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t l = s[0];
        Store<uint16_t>(d, uint16_t(Rule8To5(l) << 11 | Rule8To6(l) << 5 | Rule8To5(l)));
    });
}

// ---------------------------------------------------------------------------
// ARGB 8888 blended onto uncompressed formats.
// ---------------------------------------------------------------------------
IMG_BODY(ArgbOverArgb4444) {
    Over16<Widen4444, Narrow4444>(dst, dstPitch, src, srcPitch, size);
}

IMG_BODY(ArgbOverArgb1555) {
    Over16<Widen1555, Narrow1555>(dst, dstPitch, src, srcPitch, size);
}

IMG_BODY(ArgbOverRgb565) {
    Over16<Widen565, IImg::To565>(dst, dstPitch, src, srcPitch, size);
}

IMG_BODY(ArgbOverRgb555) {
    Over16<Widen555, Narrow555>(dst, dstPitch, src, srcPitch, size);
}

IMG_BODY(ArgbOverAl88) {
    Over16<WidenAl88, NarrowAl88>(dst, dstPitch, src, srcPitch, size);
}

IMG_BODY(ArgbOverRgb888) {
    Walk<3, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t r = ImgBlendOver(Load<uint32_t>(s), IImg::Argb(255, d[2], d[1], d[0]), false);
        d[0] = uint8_t(r);
        d[1] = uint8_t(r >> 8);
        d[2] = uint8_t(r >> 16);
    });
}

IMG_BODY(ArgbOverAl44) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t dp = Grey(Rule4To8(d[0] >> 4), Rule4To8(d[0] & 15));
        d[0] = uint8_t(ImgPackAL44(ImgBlendOver(Load<uint32_t>(s), dp, false)));
    });
}

IMG_BODY(ArgbOverAl8) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        d[0] = uint8_t(ImgLuminance(ImgBlendOver(Load<uint32_t>(s), d[0] * 0x01010101u, false)));
    });
}

IMG_BODY(ArgbOverL8) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        d[0] = uint8_t(ImgLuminance(ImgBlendOver(Load<uint32_t>(s), Grey(255, d[0]), false)));
    });
}

// The blended alpha of white under the byte is the larger of the two.
IMG_BODY(ArgbOverA8) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        if (s[3] > d[0])
            d[0] = s[3];
    });
}

IMG_BODY(ArgbOverP8) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [&](uint8_t *d, const uint8_t *s) {
        d[0] = Reindex(dstMap, ImgBlendOver(Load<uint32_t>(s), dstPalette[d[0]], false));
    });
}
