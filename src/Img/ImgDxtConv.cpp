// Converter bodies whose source or destination is a DXT kind, beyond the
// plain coders of ImgDxt.cpp: block levels read straight into 16- and 8-bit
// formats, the DXTA alpha moves, the transcoders between kinds, the blends of
// one block level onto another, and the blends of ARGB 8888 (and ARGB 4444)
// pixels onto block levels.
//
// Block converters classify each source block from its raw words (opaque,
// transparent, mixed) before decoding anything: uniform blocks are copied or
// skipped, only mixed ones are decoded, blended and encoded again, one block
// at a time in a 16-texel buffer. A partial block at the right or bottom edge
// is processed whole.
#include <cstring>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Img/ImgApi.h"
#include "Img/ImgBltBody.h"
#include "Img/ImgBltPixel.h"
#include "Img/ImgPrec.h"

using IImg::Load;
using IImg::Store;

namespace {

// A colour block (8 bytes) in four-colour mode: colour0 > colour1.
bool FourColour(const uint8_t *colour) {
    return Load<uint16_t>(colour) > Load<uint16_t>(colour + 2);
}

// A DXT1 block whose every texel is transparent.
bool Dxt1Transparent(const uint8_t *block) {
    return !FourColour(block) && LeU32(block + 4) == 0xFFFFFFFFu;
}

// The 48 index bits of an interpolated half.
uint64_t InterpBits(const uint8_t *half) {
    return uint64_t(Load<uint16_t>(half + 2)) | uint64_t(LeU32(half + 4)) << 16;
}

// The uniform tests of an interpolated half, on its raw bytes; other halves
// count as mixed even when they decode to one value.
bool InterpAll255(const uint8_t *half) {
    const uint64_t bits = InterpBits(half);
    return (half[0] == 255 && bits == 0) || (half[0] <= half[1] && bits == 0xFFFFFFFFFFFFull);
}

bool InterpAll0(const uint8_t *half) {
    const uint64_t bits = InterpBits(half);
    return (half[1] == 0 && bits == 0x249249249249ull) || (half[0] == 0 && bits == 0);
}

enum class Kind { Opaque, Transparent, Mixed };

template <ImgFormat Format>
Kind Classify(const uint8_t *block) {
    if constexpr (Format == kImgFmtDxt1) {
        if (FourColour(block))
            return Kind::Opaque;
        return LeU32(block + 4) == 0xFFFFFFFFu ? Kind::Transparent : Kind::Mixed;
    } else if constexpr (Format == kImgFmtDxt2 || Format == kImgFmtDxt3) {
        const uint32_t w0 = LeU32(block), w1 = LeU32(block + 4);
        if (w0 == 0xFFFFFFFFu && w1 == 0xFFFFFFFFu)
            return Kind::Opaque;
        return w0 == 0 && w1 == 0 ? Kind::Transparent : Kind::Mixed;
    } else {
        if (InterpAll255(block))
            return Kind::Opaque;
        return InterpAll0(block) ? Kind::Transparent : Kind::Mixed;
    }
}

// Calls f(destination block, source block) for each block of the area,
// destination and source advancing by their own pitch per block row.
template <uint32_t DstBytes, uint32_t SrcBytes, typename F>
void ForBlocks(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size, F f) {
    const uint32_t across = IImg::Blocks(size.width), down = IImg::Blocks(size.height);
    for (uint32_t y = 0; y < down; ++y, dst += dstPitch, src += srcPitch) {
        for (uint32_t x = 0; x < across; ++x)
            f(dst + size_t(x) * DstBytes, src + size_t(x) * SrcBytes);
    }
}

// Writes the block's words over the destination block.
void PutWords(uint8_t *block, const uint32_t *words, uint32_t count) {
    std::memcpy(block, words, size_t(count) * 4);
}

// 16 texels encoded into an 8-byte DXT1 block in the given modes.
void EncodeDxt1(uint8_t *block, uint32_t px[16], ImgDxtAlphaMode alpha, ImgDxtColorMode colour) {
    uint32_t words[4];
    const uint32_t n = ImgDxtEncodeBlock(words, px, alpha, colour);
    ASSERTMSG(n == 2, "ImgDxt: wrong word count");
    PutWords(block, words, n);
}

// ---------------------------------------------------------------------------
// Block levels read straight into uncompressed formats: each pixel is the
// ARGB 8888 value the decoder gives, narrowed by the destination's rule, so
// the result is the two-step path's exactly.
// ---------------------------------------------------------------------------
template <ImgFormat Format>
void DecodePixels(uint32_t px[16], const uint8_t *block) {
    if constexpr (Format == kImgFmtDxtA) {
        std::memset(px, 0, 16 * sizeof(uint32_t));
        ImgDxtDecodeAlphaInterp(px, block);
        for (uint32_t i = 0; i < 16; ++i)
            px[i] |= 0xFFFFFF;
    } else {
        const ImgDxtModes modes = ImgDxtGetModes(Format);
        ImgDxtDecodeBlock(px, block, modes.alpha, modes.color);
    }
}

template <ImgFormat Format, uint32_t DstBytes, uint32_t (*Narrow)(uint32_t)>
void DecodeTo(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size) {
    constexpr uint32_t kBytes = Format == kImgFmtDxt1 || Format == kImgFmtDxtA ? 8 : 16;
    for (uint32_t by = 0; by < size.height; by += 4, src += srcPitch, dst += size_t(dstPitch) * 4) {
        const uint32_t rows = size.height - by < 4 ? size.height - by : 4;
        for (uint32_t bx = 0; bx < size.width; bx += 4) {
            const uint8_t *block = src + size_t(bx / 4) * kBytes;
            uint32_t out[16];
            if constexpr (Format == kImgFmtDxt1) {
                // Alpha does not vary within the palette: narrow its four
                // entries once (pixels 0-3 of a block indexing 0, 1, 2, 3).
                uint8_t probe[8];
                std::memcpy(probe, block, 4);
                LeStoreU32(probe + 4, 0xE4u);
                uint32_t entries[16];
                ImgDxtDecodeBlock(entries, probe, kImgDxtAlphaNone, kImgDxtColorPlain);
                const uint32_t narrowed[4] = {Narrow(entries[0]), Narrow(entries[1]), Narrow(entries[2]),
                                              Narrow(entries[3])};
                const uint32_t indices = LeU32(block + 4);
                for (uint32_t i = 0; i < 16; ++i)
                    out[i] = narrowed[(indices >> (2 * i)) & 3];
            } else {
                uint32_t px[16];
                DecodePixels<Format>(px, block);
                for (uint32_t i = 0; i < 16; ++i)
                    out[i] = Narrow(px[i]);
            }
            const uint32_t cols = size.width - bx < 4 ? size.width - bx : 4;
            for (uint32_t y = 0; y < rows; ++y) {
                uint8_t *row = dst + size_t(y) * dstPitch + size_t(bx) * DstBytes;
                for (uint32_t x = 0; x < cols; ++x) {
                    if constexpr (DstBytes == 2)
                        Store<uint16_t>(row + 2 * x, uint16_t(out[4 * y + x]));
                    else
                        row[x] = uint8_t(out[4 * y + x]);
                }
            }
        }
    }
}

uint32_t NarrowL8(uint32_t p) {
    return ImgLuminance(p);
}

uint32_t NarrowA8(uint32_t p) {
    return p >> 24;
}

uint32_t NarrowDxt1555(uint32_t p) {
    return (p >> 31) << 15 | IImg::Narrow555(p);
}

// ---------------------------------------------------------------------------
// Block blends.
// ---------------------------------------------------------------------------
constexpr bool Premultiplied(ImgFormat f) {
    return f == kImgFmtDxt2 || f == kImgFmtDxt4;
}

constexpr uint32_t BlockBytes(ImgFormat f) {
    return f == kImgFmtDxt1 || f == kImgFmtDxtA ? 8 : 16;
}

// T[w] applied to each colour channel.
uint32_t Scale(uint32_t w, uint32_t rgb) {
    const auto &t = ImgAlphaScale[w];
    return t[(rgb >> 16) & 0xFF] << 16 | t[(rgb >> 8) & 0xFF] << 8 | t[rgb & 0xFF];
}

// What an opaque source block does to the destination block; false when the
// row has no fast path for it and the block takes the mixed path.
template <ImgFormat D, ImgFormat S, uint32_t Flags>
bool OpaqueFastPath(uint8_t *d, const uint8_t *s) {
    if constexpr (D == kImgFmtDxt1 && S == kImgFmtDxt1) {
        if constexpr (Flags == IMG_BLT_BLEND) {
            std::memcpy(d, s, 8);
            return true;
        }
        return false;
    } else if constexpr (D == kImgFmtDxt1) {
        // The source's colour block becomes the block; with its alpha kept
        // only over a destination that has no transparent texels.
        if constexpr (S == kImgFmtDxt5) {
            if (!FourColour(d))
                return false;
        }
        std::memcpy(d, s + 8, 8);
        return true;
    } else {
        if constexpr (Flags == IMG_BLT_BLEND)
            std::memcpy(d, s, 16);
        else if constexpr (Flags == (IMG_BLT_BLEND | IMG_BLT_PRESERVE_ALPHA))
            std::memcpy(d + 8, s + 8, 8);
        else
            std::memcpy(d, s, 8);
        return true;
    }
}

template <ImgFormat D, ImgFormat S, uint32_t Flags>
void BlendBlock(uint8_t *d, const uint8_t *s) {
    const Kind kind = Classify<S>(s);
    if (kind == Kind::Transparent)
        return;
    if (kind == Kind::Opaque && OpaqueFastPath<D, S, Flags>(d, s))
        return;

    const ImgDxtModes dm = ImgDxtGetModes(D), sm = ImgDxtGetModes(S);
    uint32_t sp[16], dp[16];
    ImgDxtDecodeBlock(sp, s, sm.alpha, kImgDxtColorPlain);  // a premultiplied source stays as stored
    ImgDxtDecodeBlock(dp, d, dm.alpha, dm.color);            // a premultiplied destination back to straight
    constexpr bool kKeepAlpha = (Flags & IMG_BLT_PRESERVE_ALPHA) != 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t sv = sp[i], dv = dp[i], sa = sv >> 24, da = dv >> 24;
        uint32_t colour, alpha;
        if constexpr (D == kImgFmtDxt1 && S == kImgFmtDxt1) {
            // One-bit transparency decides, not the blend level.
            const bool take = sa != 0;
            colour = take ? sv & 0xFFFFFF : dv & 0xFFFFFF;
            alpha = kKeepAlpha || !take ? da : 255;
        } else if constexpr (Flags == (IMG_BLT_BLEND | IMG_BLT_PRESERVE_RGB)) {
            colour = dv & 0xFFFFFF;
            alpha = sa > da ? sa : da;
        } else {
            const uint32_t q = S == kImgFmtDxt2 || S == kImgFmtDxt3 ? sa / 17 : ImgBlendLevel(sa);
            const uint32_t part = Premultiplied(S) ? sv & 0xFFFFFF : Scale(q, sv & 0xFFFFFF);
            colour = ImgColorAddSat(Scale(15 - q, dv & 0xFFFFFF), part);
            if constexpr (kKeepAlpha)
                alpha = da;
            else if constexpr (D == kImgFmtDxt1)
                alpha = sa | da;
            else
                alpha = sa > da ? sa : da;
        }
        dp[i] = alpha << 24 | colour;
    }
    uint32_t words[4];
    const uint32_t n = ImgDxtEncodeBlock(words, dp, dm.alpha, dm.color);
    ASSERTMSG(n * 4 == BlockBytes(D), "ImgDxt: wrong word count");
    PutWords(d, words, n);
}

template <ImgFormat D, ImgFormat S, uint32_t Flags>
void BlendLevel(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size) {
    ForBlocks<BlockBytes(D), BlockBytes(S)>(dst, dstPitch, src, srcPitch, size, BlendBlock<D, S, Flags>);
}

// ---------------------------------------------------------------------------
// Pixels blended onto block levels: each destination block decoded, the
// texels inside the area blended, the block encoded again.
// ---------------------------------------------------------------------------
uint32_t ReadArgb(const uint8_t *p) {
    return LeU32(p);
}

uint32_t Read4444(const uint8_t *p) {
    return IImg::Widen4444(Load<uint16_t>(p));
}

template <ImgFormat D, bool KeepAlpha, uint32_t SrcBytes, uint32_t (*Read)(const uint8_t *)>
void PixelsOver(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size) {
    const ImgDxtModes modes = ImgDxtGetModes(D);
    constexpr uint32_t kBytes = BlockBytes(D);
    for (uint32_t by = 0; by < size.height; by += 4, dst += dstPitch) {
        const uint32_t rows = size.height - by < 4 ? size.height - by : 4;
        for (uint32_t bx = 0; bx < size.width; bx += 4) {
            uint8_t *block = dst + size_t(bx / 4) * kBytes;
            uint32_t px[16], words[4];
            ImgDxtDecodeBlock(px, block, modes.alpha, modes.color);
            const uint32_t cols = size.width - bx < 4 ? size.width - bx : 4;
            for (uint32_t y = 0; y < rows; ++y) {
                const uint8_t *row = src + size_t(by + y) * srcPitch + size_t(bx) * SrcBytes;
                for (uint32_t x = 0; x < cols; ++x)
                    px[4 * y + x] = ImgBlendOver(Read(row + size_t(x) * SrcBytes), px[4 * y + x], KeepAlpha);
            }
            const uint32_t n = ImgDxtEncodeBlock(words, px, modes.alpha, modes.color);
            ASSERTMSG(n * 4 == kBytes, "ImgDxt: wrong word count");
            PutWords(block, words, n);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Bodies.
// ---------------------------------------------------------------------------
IMG_BODY(Dxt1ToRgb565) {
    DecodeTo<kImgFmtDxt1, 2, IImg::To565>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(Dxt1ToL8) {
    DecodeTo<kImgFmtDxt1, 1, NarrowL8>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(Dxt1ToA8) {
    DecodeTo<kImgFmtDxt1, 1, NarrowA8>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(Dxt1ToArgb1555) {
    DecodeTo<kImgFmtDxt1, 2, NarrowDxt1555>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(Dxt2ToArgb4444) {
    DecodeTo<kImgFmtDxt2, 2, IImg::Narrow4444>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(Dxt3ToArgb4444) {
    DecodeTo<kImgFmtDxt3, 2, IImg::Narrow4444>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(Dxt4ToArgb4444) {
    DecodeTo<kImgFmtDxt4, 2, IImg::Narrow4444>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(Dxt5ToArgb4444) {
    DecodeTo<kImgFmtDxt5, 2, IImg::Narrow4444>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(DxtLToRgb565) {
    DecodeTo<kImgFmtDxtL, 2, IImg::To565>(dst, dstPitch, src, srcPitch, size);
}
IMG_BODY(DxtAToArgb4444) {
    DecodeTo<kImgFmtDxtA, 2, IImg::Narrow4444>(dst, dstPitch, src, srcPitch, size);
}

// DXTA alpha planes into 16-byte blocks.
IMG_BODY(DxtAToDxt3Alpha) {
    ForBlocks<16, 8>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        uint32_t px[16] = {};
        ImgDxtDecodeAlphaInterp(px, s);
        ImgDxtEncodeAlphaExplicit(d, px);  // nibble (15 a + 128) / 255
    });
}

IMG_BODY(DxtAToDxt5Alpha) {
    ForBlocks<16, 8>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) { std::memcpy(d, s, 8); });
}

// The alpha plane under a white colour block (every texel colour0 0xFFFF).
IMG_BODY(DxtAToDxt5) {
    ForBlocks<16, 8>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        std::memcpy(d, s, 8);
        LeStoreU32(d + 8, 0xFFFEFFFFu);
        LeStoreU32(d + 12, 0);
    });
}

// ---------------------------------------------------------------------------
// Transcoders: the colour block is carried over, only alpha is rebuilt.
// ---------------------------------------------------------------------------
IMG_BODY(Dxt1ToDxt3) {
    ForBlocks<16, 8>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        uint64_t bits = ~uint64_t(0);
        if (!FourColour(s)) {
            const uint32_t indices = LeU32(s + 4);
            for (uint32_t i = 0; i < 16; ++i) {
                if (((indices >> (2 * i)) & 3) == 3)
                    bits &= ~(uint64_t(0xF) << (4 * i));
            }
        }
        LeStoreU32(d, uint32_t(bits));
        LeStoreU32(d + 4, uint32_t(bits >> 32));
        std::memcpy(d + 8, s, 8);
    });
}

IMG_BODY(Dxt1ToDxt5) {
    ForBlocks<16, 8>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        if (FourColour(s)) {
            std::memset(d, 0xFF, 8);  // alpha0 = alpha1 = 255, every code 7: all 255
        } else {
            const uint32_t indices = LeU32(s + 4);
            uint32_t px[16];
            for (uint32_t i = 0; i < 16; ++i)
                px[i] = ((indices >> (2 * i)) & 3) == 3 ? 0 : 0xFF000000u;
            ImgDxtEncodeAlphaInterp(d, px);
        }
        std::memcpy(d + 8, s, 8);
    });
}

IMG_BODY(Dxt3ToDxt1) {
    ForBlocks<8, 16>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const Kind kind = Classify<kImgFmtDxt3>(s);
        if (kind == Kind::Opaque) {
            std::memcpy(d, s + 8, 8);
        } else if (kind == Kind::Transparent) {
            const uint32_t c0 = Load<uint16_t>(s + 8);
            LeStoreU32(d, c0 | c0 << 16);
            LeStoreU32(d + 4, 0xFFFFFFFFu);
        } else {
            uint32_t px[16];
            ImgDxtDecodeBlock(px, s, kImgDxtAlphaExplicit, kImgDxtColorPlain);
            EncodeDxt1(d, px, kImgDxtAlphaNone, kImgDxtColorPlain);
        }
    });
}

IMG_BODY(Dxt5ToDxt3) {
    ForBlocks<16, 16>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        uint32_t px[16] = {};
        ImgDxtDecodeAlphaInterp(px, s);
        ImgDxtEncodeAlphaExplicit(d, px);
        std::memcpy(d + 8, s + 8, 8);
    });
}

IMG_BODY(DxtLToDxt1) {
    ForBlocks<8, 16>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        if (InterpAll255(s)) {
            std::memcpy(d, s + 8, 8);
        } else if (InterpAll0(s)) {
            LeStoreU32(d, 0x00000001u);  // opaque black: colour0 1, colour1 0, every index 1
            LeStoreU32(d + 4, 0x55555555u);
        } else {
            // Colour from the palette under the luminance as alpha; the
            // encoder multiplies them and writes an opaque block.
            uint32_t px[16];
            ImgDxtDecodeBlock(px, s, kImgDxtAlphaInterp, kImgDxtColorPlain);
            EncodeDxt1(d, px, kImgDxtAlphaOpaque, kImgDxtColorPremultiplied);
        }
    });
}

// The source's transparency over the destination's smaller endpoint colour.
IMG_BODY(Dxt1AlphaMerge) {
    ForBlocks<8, 8>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const bool sFour = FourColour(s), dFour = FourColour(d);
        if ((sFour && dFour) || (Dxt1Transparent(s) && Dxt1Transparent(d)))
            return;
        const uint32_t e0 = Load<uint16_t>(d), e1 = Load<uint16_t>(d + 2);
        const uint32_t lo = e0 < e1 ? e0 : e1, hi = e0 < e1 ? e1 : e0;
        uint32_t indices = 0;
        if (!sFour) {
            const uint32_t si = LeU32(s + 4);
            for (uint32_t i = 0; i < 16; ++i) {
                if (((si >> (2 * i)) & 3) == 3)
                    indices |= 3u << (2 * i);
            }
        }
        LeStoreU32(d, lo | hi << 16);
        LeStoreU32(d + 4, indices);
    });
}

IMG_BODY(CopyAlphaHalves) {
    ForBlocks<16, 16>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) { std::memcpy(d, s, 8); });
}

// ---------------------------------------------------------------------------
// Block levels blended onto block levels.
// ---------------------------------------------------------------------------
#define IMG_BLOCK_BLEND(name, d, s, flags)                                         \
    IMG_BODY(name) {                                                               \
        BlendLevel<kImgFmt##d, kImgFmt##s, flags>(dst, dstPitch, src, srcPitch, size); \
    }
IMG_BLOCK_BLEND(Dxt1OverDxt1, Dxt1, Dxt1, 1)
IMG_BLOCK_BLEND(Dxt1OverDxt1KeepAlpha, Dxt1, Dxt1, 3)
IMG_BLOCK_BLEND(Dxt2OverDxt2, Dxt2, Dxt2, 1)
IMG_BLOCK_BLEND(Dxt2OverDxt2KeepAlpha, Dxt2, Dxt2, 3)
IMG_BLOCK_BLEND(Dxt3OverDxt3, Dxt3, Dxt3, 1)
IMG_BLOCK_BLEND(Dxt3OverDxt3KeepAlpha, Dxt3, Dxt3, 3)
IMG_BLOCK_BLEND(Dxt4OverDxt4, Dxt4, Dxt4, 1)
IMG_BLOCK_BLEND(Dxt4OverDxt4KeepAlpha, Dxt4, Dxt4, 3)
IMG_BLOCK_BLEND(Dxt5OverDxt5, Dxt5, Dxt5, 1)
IMG_BLOCK_BLEND(Dxt5OverDxt5KeepAlpha, Dxt5, Dxt5, 3)
IMG_BLOCK_BLEND(Dxt5OverDxt5KeepColour, Dxt5, Dxt5, 5)
IMG_BLOCK_BLEND(Dxt2OverDxt3, Dxt3, Dxt2, 1)
IMG_BLOCK_BLEND(Dxt2OverDxt3KeepAlpha, Dxt3, Dxt2, 3)
IMG_BLOCK_BLEND(Dxt2OverDxt1, Dxt1, Dxt2, 1)
IMG_BLOCK_BLEND(Dxt3OverDxt1, Dxt1, Dxt3, 1)
IMG_BLOCK_BLEND(Dxt5OverDxt1KeepAlpha, Dxt1, Dxt5, 3)
#undef IMG_BLOCK_BLEND

// ---------------------------------------------------------------------------
// ARGB 8888 and ARGB 4444 pixels onto block levels.
// ---------------------------------------------------------------------------
#define IMG_PIXELS_OVER(name, d, keep)                                                        \
    IMG_BODY(name) {                                                                          \
        PixelsOver<kImgFmt##d, keep, 4, ReadArgb>(dst, dstPitch, src, srcPitch, size); \
    }
IMG_PIXELS_OVER(ArgbOverDxt1, Dxt1, false)
IMG_PIXELS_OVER(ArgbOverDxt2, Dxt2, false)
IMG_PIXELS_OVER(ArgbOverDxt3, Dxt3, false)
IMG_PIXELS_OVER(ArgbOverDxt4, Dxt4, false)
IMG_PIXELS_OVER(ArgbOverDxt5, Dxt5, false)
IMG_PIXELS_OVER(ArgbOverDxtA, DxtA, false)
IMG_PIXELS_OVER(ArgbOverDxtL, DxtL, false)
IMG_PIXELS_OVER(ArgbOverDxt1KeepAlpha, Dxt1, true)
IMG_PIXELS_OVER(ArgbOverDxt2KeepAlpha, Dxt2, true)
IMG_PIXELS_OVER(ArgbOverDxt3KeepAlpha, Dxt3, true)
IMG_PIXELS_OVER(ArgbOverDxt4KeepAlpha, Dxt4, true)
IMG_PIXELS_OVER(ArgbOverDxt5KeepAlpha, Dxt5, true)
IMG_PIXELS_OVER(ArgbOverDxtAKeepAlpha, DxtA, true)
IMG_PIXELS_OVER(ArgbOverDxtLKeepAlpha, DxtL, true)
#undef IMG_PIXELS_OVER

IMG_BODY(Argb4444OverDxt5) {
    PixelsOver<kImgFmtDxt5, false, 2, Read4444>(dst, dstPitch, src, srcPitch, size);
}

// Each block's 16 texels gathered row by row, a texel outside the area
// repeating the one gathered before it.
IMG_BODY(Argb4444ToDxt5) {
    for (uint32_t by = 0; by < size.height; by += 4, dst += dstPitch) {
        for (uint32_t bx = 0; bx < size.width; bx += 4) {
            uint32_t px[16], words[4], last = 0;
            for (uint32_t y = 0; y < 4; ++y) {
                for (uint32_t x = 0; x < 4; ++x) {
                    if (bx + x < size.width && by + y < size.height)
                        last = Read4444(src + size_t(by + y) * srcPitch + size_t(bx + x) * 2);
                    px[4 * y + x] = last;
                }
            }
            const uint32_t n = ImgDxtEncodeBlock(words, px, kImgDxtAlphaInterp, kImgDxtColorPlain);
            ASSERTMSG(n == 4, "ImgDxt: wrong word count");
            PutWords(dst + size_t(bx / 4) * 16, words, n);
        }
    }
}
