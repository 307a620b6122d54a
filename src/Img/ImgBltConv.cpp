// The converter bodies between ARGB 8888 and every uncompressed format, the
// plain copies, and the registration of every converter in its fixed order.
//
// Bit depths change by the rules of the precision tables, computed inline so
// the compiler can vectorise the loops; the rules are the ones the tables are
// proven against, so the results are the tables' bit for bit. Pixels are read
// and written through memcpy: a converter may assume no alignment beyond a
// pixel.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Str.h"
#include "Img/ImgApi.h"
#include "Img/ImgBltBody.h"
#include "Img/ImgBltSimd.h"
#include "Img/ImgInt.h"
#include "Img/ImgPrec.h"

namespace {

using namespace IImgPrec;
using namespace IImg;

// Four RGB 888 pixels are three whole words: move them as words.
uint32_t Rgb888ToArgbRow(uint8_t *d, const uint8_t *s, uint32_t n, uint32_t x) {
    // Each pass reads exactly 12 source bytes and writes exactly 16, so neither side goes past the
    // row. The return value is the index of the first pixel not yet converted, which leaves at
    // most three for the caller; with n = 10 and x = 0 it returns 8.
    for (; x + 4 <= n; x += 4) {
        // The shifts below rely on little-endian loads, where the first byte of a pixel, blue,
        // lands in the low bits. Source bytes 01 02 03 04 05 06 07 08 09 0A 0B 0C give w0 =
        // 0x04030201, w1 = 0x08070605 and w2 = 0x0C0B0A09.
        const uint32_t w0 = Load<uint32_t>(s + 3 * x), w1 = Load<uint32_t>(s + 3 * x + 4),
                       w2 = Load<uint32_t>(s + 3 * x + 8);
        // The top byte of w0 is already the blue of the next pixel. It needs no mask, because the
        // OR with 0xFF000000 sets all eight alpha bits whatever was there: 0x04030201 becomes
        // 0xFF030201.
        Store<uint32_t>(d + 4 * x, 0xFF000000u | w0);
        // The second pixel straddles two words: blue is the top byte of w0, green and red are the
        // low half of w1. With the bytes above, 0x04 | 0x07060500 gives 0xFF060504 once alpha is
        // set.
        Store<uint32_t>(d + 4 * x + 4, 0xFF000000u | w0 >> 24 | w1 << 8);
        // Blue and green come from the high half of w1 and red from the low byte of w2, giving
        // 0xFF090807 in the example.
        Store<uint32_t>(d + 4 * x + 8, 0xFF000000u | w1 >> 16 | w2 << 16);
        // The last pixel lies wholly in w2, so one shift drops the red of the pixel before it and
        // yields 0xFF0C0B0A.
        Store<uint32_t>(d + 4 * x + 12, 0xFF000000u | w2 >> 8);
    }
    return x;
}

// The reverse packing: four words shrink to three. It keeps the same contract as Rgb888ToArgbRow,
// starting at x and returning the first pixel left undone.
uint32_t ArgbToRgb888Row(uint8_t *d, const uint8_t *s, uint32_t n, uint32_t x) {
    for (; x + 4 <= n; x += 4) {
        const uint32_t p0 = Load<uint32_t>(s + 4 * x), p1 = Load<uint32_t>(s + 4 * x + 4);
        const uint32_t p2 = Load<uint32_t>(s + 4 * x + 8), p3 = Load<uint32_t>(s + 4 * x + 12);
        // Unlike the widening direction, alpha has to be masked off here, or it would be ORed into
        // the blue of the second pixel. The shift of p1 by 24 keeps only its blue byte.
        Store<uint32_t>(d + 3 * x, (p0 & 0xFFFFFF) | p1 << 24);
        // The mask removes the alpha of p1 after its green and red have moved down; the alpha and
        // red of p2 fall off the top of the shift.
        Store<uint32_t>(d + 3 * x + 4, (p1 >> 8 & 0xFFFF) | p2 << 16);
        // Only the red of p2 is still to be written. Shifting p3 left by 8 pushes its alpha out,
        // so p3 needs no mask.
        Store<uint32_t>(d + 3 * x + 8, (p2 >> 16 & 0xFF) | p3 << 8);
    }
    return x;
}

// SSE2 where a whole 16-byte access fits in the row, then words.
uint32_t Rgb888ToArgbRows(uint8_t *d, const uint8_t *s, uint32_t n) {
    // The SIMD call runs first and its result becomes the starting x of the word loop. The two
    // therefore have to count in whole pixels from the start of the row, with no gap or overlap
    // between them.
    return Rgb888ToArgbRow(d, s, n, IImgSimd::Rgb888ToArgb(d, s, n));
}

// Same chain as Rgb888ToArgbRows. The one to three pixels that may remain are finished by the
// per-pixel lambda in ArgbToRgb888.
uint32_t ArgbToRgb888Rows(uint8_t *d, const uint8_t *s, uint32_t n) {
    return ArgbToRgb888Row(d, s, n, IImgSimd::ArgbToRgb888(d, s, n));
}

// One parameter list for every body here, matching IImg::ConvertFn so that a body can be a
// template argument of Add. Most bodies use only part of it, hence maybe_unused throughout:
// palettes and the map matter only to the P8 converters.
#define IMG_LOCAL_BODY(name)                                                                          \
    void name([[maybe_unused]] uint8_t *dst, [[maybe_unused]] const uint32_t *dstPalette,       \
              [[maybe_unused]] const uint8_t *dstMap, [[maybe_unused]] uint32_t dstPitch,       \
              [[maybe_unused]] const uint8_t *src, [[maybe_unused]] const uint32_t *srcPalette, \
              [[maybe_unused]] uint32_t srcPitch, [[maybe_unused]] ImgSize size)

// ---------------------------------------------------------------------------
// Copies.
// ---------------------------------------------------------------------------
IMG_LOCAL_BODY(Copy32) {
    // The width is widened before the multiplication, because in 32 bits a width of 0x40000000
    // times 4 would wrap to 0. No channel is interpreted, so the same body serves ARGB 8888, XRGB
    // 8888 and R32F.
    CopyRows(dst, dstPitch, src, srcPitch, uint64_t(size.width) * 4, size.height);
}

// Rows of 4x4 blocks of 16 bytes; a level smaller than a block is one block.
IMG_LOCAL_BODY(CopyBlocks16) {
    // Both sizes round up to whole blocks, and the row count handed to CopyRows is in block rows,
    // so the pitches are bytes per block row. A 5x9 level is 2 blocks wide and 3 high: 3 rows of
    // 32 bytes. A zero dimension copies nothing.
    CopyRows(dst, dstPitch, src, srcPitch, (uint64_t(size.width) + 3) / 4 * 16,
             uint32_t((uint64_t(size.height) + 3) / 4));
}

// ---------------------------------------------------------------------------
// Widening into ARGB 8888.
// ---------------------------------------------------------------------------
IMG_LOCAL_BODY(Argb4444ToArgb) {
    // The two numbers are bytes per destination pixel and bytes per source pixel. The lambda
    // converts one pixel; the optional last argument converts the leading part of a row in bulk.
    // Both have to produce identical bits, or the result would depend on where in the row the bulk
    // part stops.
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            // The pixel is loaded into 32 bits from an unsigned 16-bit value, so the topmost field
            // needs no mask after its shift; the lower fields do.
            const uint32_t p = Load<uint16_t>(s);
            Store<uint32_t>(
                d, Argb(Rule4To8(p >> 12), Rule4To8((p >> 8) & 15), Rule4To8((p >> 4) & 15), Rule4To8(p & 15)));
        },
        IImgSimd::Argb4444ToArgb);
}

IMG_LOCAL_BODY(Argb1555ToArgb) {
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint16_t>(s);
            // The single alpha bit becomes 0 or 255 by multiplication, with nothing in between:
            // 0x8000 is opaque black and 0x7FFF is fully transparent white.
            Store<uint32_t>(d,
                            Argb((p >> 15) * 255, Rule5To8((p >> 10) & 31), Rule5To8((p >> 5) & 31), Rule5To8(p & 31)));
        },
        IImgSimd::Argb1555ToArgb);
}

IMG_LOCAL_BODY(Rgb888ToArgb) {
    // The lambda reads three separate bytes, since a four-byte load on the last pixel of a row
    // would reach one byte past it.
    Walk<4, 3>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, Argb(255, s[2], s[1], s[0])); }, Rgb888ToArgbRows);
}

IMG_LOCAL_BODY(Rgb565ToArgb) {
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint16_t>(s);
            // Green has six bits and so takes the 6-bit rule, while red and blue take the 5-bit
            // one. The format stores no alpha, so every pixel comes out opaque.
            Store<uint32_t>(d, Argb(255, Rule5To8(p >> 11), Rule6To8((p >> 5) & 63), Rule5To8(p & 31)));
        },
        IImgSimd::Rgb565ToArgb);
}

IMG_LOCAL_BODY(Rgb555ToArgb) {
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint16_t>(s);
            // The mask on red also discards bit 15, so a stray value there has no effect and the
            // pixel is always opaque. This is the difference from Argb1555ToArgb.
            Store<uint32_t>(d, Argb(255, Rule5To8((p >> 10) & 31), Rule5To8((p >> 5) & 31), Rule5To8(p & 31)));
        },
        IImgSimd::Rgb555ToArgb);
}

IMG_LOCAL_BODY(Al88ToArgb) {
    // Grey takes alpha first, then luminance. In memory the luminance byte comes first, which
    // matches the word that ArgbToAl88 stores. With no bulk routine given, every pixel goes
    // through the lambda.
    Walk<4, 2>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, Grey(s[1], s[0])); });
}

IMG_LOCAL_BODY(Al44ToArgb) {
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        // The high nibble is alpha and the low nibble luminance, as ArgbToAl44 packs them.
        Store<uint32_t>(d, Grey(Rule4To8(s[0] >> 4), Rule4To8(s[0] & 15)));
    });
}

IMG_LOCAL_BODY(Al8ToArgb) {
    // The multiplication copies one byte into all four channels, so alpha equals the grey level:
    // 0x80 becomes 0x80808080. The largest product, 255 * 0x01010101, is 0xFFFFFFFF and still
    // fits.
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, s[0] * 0x01010101u); });
}

IMG_LOCAL_BODY(L8ToArgb) {
    // Differs from AL 8 only in alpha, which is fixed at 255 here rather than taken from the byte.
    Walk<4, 1>(
        dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, Grey(255, s[0])); },
        IImgSimd::L8ToArgb);
}

IMG_LOCAL_BODY(A8ToArgb) {
    // The colour is white and only alpha varies. The cast comes before the shift because the byte
    // would otherwise promote to a signed int, and values from 128 up would move into its sign
    // bit.
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, uint32_t(s[0]) << 24 | 0xFFFFFFu); });
}

// Values outside 0..1 (and NaN, as 0) are clamped before the floor: above
// 1.0 they would otherwise wrap to dark greys, below 0 stop the program.
IMG_LOCAL_BODY(R32FToArgb) {
    Walk<4, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        float v = Load<float>(s);
        // Written as a negated comparison on purpose: every comparison with NaN is false, so this
        // form catches NaN together with the negatives, where a plain v < 0.0f would let it
        // through.
        if (!(v >= 0.0f))
            v = 0.0f;
        // Positive infinity is caught here too and becomes full white.
        if (v > 1.0f)
            v = 1.0f;
        // The value is floored, not rounded: 0.5 gives 127.5 and so 127, and only 1.0 reaches 255.
        // After the clamps the product is within 0..255, so the mask changes nothing.
        Store<uint32_t>(d, Grey(255, MathFloorToUint(v * 255.0f) & 0xFF));
    });
}

IMG_LOCAL_BODY(P8ToArgb) {
    uint32_t palette[kImgPaletteEntries];
    // Copies the full kImgPaletteEntries entries whatever the image size, so srcPalette has to be
    // valid and that long. Using a local copy also means that writes through dst cannot alter the
    // palette during the walk.
    std::memcpy(palette, srcPalette, sizeof palette);
    // The source byte is used as an index without a check, and the palette entry is stored
    // unchanged, so entries must already be in ARGB 8888 layout.
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size,
               [&palette](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, palette[s[0]]); });
}

// U and V are signed bytes; adding 128 maps -128..127 to 0..255.
IMG_LOCAL_BODY(Vu88ToArgb) {
    Walk<4, 2>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        // The first source byte goes to red and the second to green, with blue and alpha fixed at
        // 255. The cast wraps the sum to a byte: 0x80 (-128) gives 256, stored as 0; 0x00 gives
        // 128; 0x7F gives 255.
        Store<uint32_t>(d, Argb(255, uint8_t(s[0] + 128), uint8_t(s[1] + 128), 255));
    });
}

// ---------------------------------------------------------------------------
// Narrowing from ARGB 8888.
// ---------------------------------------------------------------------------
IMG_LOCAL_BODY(ArgbToArgb4444) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint32_t>(s);
            // Each field is narrowed before it is shifted into place, so no channel can spill into
            // its neighbour and the cast to 16 bits loses nothing.
            Store<uint16_t>(d, uint16_t(Rule8To4(p >> 24) << 12 | Rule8To4((p >> 16) & 0xFF) << 8 |
                                        Rule8To4((p >> 8) & 0xFF) << 4 | Rule8To4(p & 0xFF)));
        },
        IImgSimd::ArgbTo4444);
}

IMG_LOCAL_BODY(ArgbToArgb1555) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint32_t>(s);
            // Alpha is reduced to its top bit, a threshold at 128: 127 becomes 0 and 128 becomes
            // 1. Converting back gives only 0 or 255.
            Store<uint16_t>(d, uint16_t((p >> 31) << 15 | Rule8To5((p >> 16) & 0xFF) << 10 |
                                        Rule8To5((p >> 8) & 0xFF) << 5 | Rule8To5(p & 0xFF)));
        },
        IImgSimd::ArgbTo1555);
}

IMG_LOCAL_BODY(ArgbToRgb888) {
    Walk<3, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            // Three byte stores, not one word: a word store would touch the first byte of the next
            // pixel and, at the end of a row, write past it.
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        },
        ArgbToRgb888Rows);
}

IMG_LOCAL_BODY(ArgbToRgb565) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) { Store<uint16_t>(d, uint16_t(To565(Load<uint32_t>(s)))); },
        IImgSimd::ArgbTo565);
}

IMG_LOCAL_BODY(ArgbToRgb555) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint32_t>(s);
            // Alpha is dropped and bit 15 is left 0, so reading the result as ARGB 1555 would make
            // every pixel transparent.
            Store<uint16_t>(
                d, uint16_t(Rule8To5((p >> 16) & 0xFF) << 10 | Rule8To5((p >> 8) & 0xFF) << 5 | Rule8To5(p & 0xFF)));
        },
        IImgSimd::ArgbTo555);
}

IMG_LOCAL_BODY(ArgbToAl88) {
    Walk<2, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t p = Load<uint32_t>(s);
        // The same layout as ImgPackAL88. The luminance is ORed in without a mask, so it has to
        // stay within 8 bits or it would corrupt alpha.
        Store<uint16_t>(d, uint16_t((p >> 24) << 8 | ImgLuminance(p)));
    });
}

IMG_LOCAL_BODY(ArgbToAl44) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t p = Load<uint32_t>(s);
        // The same nibble layout as ImgPackAL44, which looks the narrowing up in ImgPrec8To4 where
        // this computes it. Luminance is taken at 8 bits first and narrowed afterwards.
        d[0] = uint8_t(Rule8To4(p >> 24) << 4 | Rule8To4(ImgLuminance(p)));
    });
}

// AL 8 and L 8 alike: the byte is the luminance; alpha is dropped.
IMG_LOCAL_BODY(ArgbToLuminance8) {
    Walk<1, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) { d[0] = uint8_t(ImgLuminance(Load<uint32_t>(s))); },
        IImgSimd::ArgbToLuminance);
}

IMG_LOCAL_BODY(ArgbToA8) {
    // Byte 3 is the alpha byte of a little-endian ARGB word; the colour is discarded and A8ToArgb
    // brings it back as white.
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) { d[0] = s[3]; });
}

IMG_LOCAL_BODY(ArgbToP8) {
    // Read once before the walk, so dstMap has to be valid even for an empty image. The
    // destination palette itself is not consulted: the map alone decides the indices, and it has
    // to have been built for that palette.
    const uint8_t transparent = dstMap[kImgPalMapTransparent];
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [dstMap, transparent](uint8_t *d, const uint8_t *s) {
        const uint32_t p = Load<uint32_t>(s);
        // Alpha of 128 or more picks the palette index stored under the pixel's 565 key; anything
        // lower gets the transparent index whatever its colour. The map therefore needs an entry
        // for each of the 65536 keys. Colours that share a 565 value share an index.
        d[0] = (p >> 31) ? dstMap[To565(p)] : transparent;
    });
}

IMG_LOCAL_BODY(ArgbToVu88) {
    Walk<2, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        // The inverse of Vu88ToArgb: red goes to the first byte and green to the second, while
        // blue and alpha are dropped. The cast wraps, so 128 becomes 0, 255 becomes 127 and 0
        // becomes 0x80, which is -128 as a signed byte.
        d[0] = uint8_t(s[2] - 128);
        d[1] = uint8_t(s[1] - 128);
    });
}

#undef IMG_LOCAL_BODY

// One class per body; one object per key.
template <IImg::ConvertFn Body>
class CImgBodyConverter final : public CImgConverter {
public:
    CImgBodyConverter(ImgFormat destination, ImgFormat source, uint32_t flags)
        : CImgConverter(destination, source, flags) {}
    // Body is a template argument, so the only indirect call is this virtual one, made once per
    // image and not once per pixel. The object holds no state of its own beyond the key given to
    // its base.
    void Convert(uint8_t *dst, const uint32_t *dstPalette, const uint8_t *dstMap, uint32_t dstPitch, const uint8_t *src,
                 const uint32_t *srcPalette, uint32_t srcPitch, ImgSize size) const override {
        Body(dst, dstPalette, dstMap, dstPitch, src, srcPalette, srcPitch, size);
    }
};

// The destination comes before the source, the reverse of the order in names such as
// Argb4444ToArgb. Swapping them still compiles, because both have the same type.
template <IImg::ConvertFn Body>
void Add(ImgFormat destination, ImgFormat source, uint32_t flags = 0) {
    // The pointer is not kept here, so the base constructor is the only place where the new object
    // can be recorded. Each run of RegisterConverters creates a fresh set of objects.
    new CImgBodyConverter<Body>(destination, source, flags);  // owned by the registry, never destroyed
}

}  // namespace

// The order is fixed; each number is the converter's place in it.
void IImg::RegisterConverters() {
    using namespace IImg;
    // Flag sets used as the third part of a key. The same pair of formats may appear several times
    // below with different flags, each with its own body; entries without a third argument have
    // flags 0.
    constexpr uint32_t kBlend = IMG_BLT_BLEND, kKeepAlpha = IMG_BLT_BLEND | IMG_BLT_PRESERVE_ALPHA,
                       kKeepRgb = IMG_BLT_PRESERVE_RGB, kBlendKeepRgb = IMG_BLT_BLEND | IMG_BLT_PRESERVE_RGB;
    // Same-format copies.
    Add<Copy32>(kImgFmtArgb8888, kImgFmtArgb8888);        // 1
    Add<Copy32>(kImgFmtXrgb8888, kImgFmtXrgb8888);        // 2
    Add<Copy16>(kImgFmtArgb4444, kImgFmtArgb4444);        // 3
    Add<Copy16>(kImgFmtArgb1555, kImgFmtArgb1555);        // 4
    Add<Copy24>(kImgFmtRgb888, kImgFmtRgb888);            // 5
    Add<Copy16>(kImgFmtRgb565, kImgFmtRgb565);            // 6
    Add<Copy16>(kImgFmtRgb555, kImgFmtRgb555);            // 7
    // Floats are copied as raw bits, so values outside 0..1 and NaN survive here; the clamp
    // applies only on the way to ARGB 8888.
    Add<Copy32>(kImgFmtR32F, kImgFmtR32F);                // 8
    Add<Copy16>(kImgFmtAl88, kImgFmtAl88);                // 9
    Add<Copy8>(kImgFmtAl44, kImgFmtAl44);                 // 10
    Add<Copy8>(kImgFmtAl8, kImgFmtAl8);                   // 11
    Add<Copy8>(kImgFmtL8, kImgFmtL8);                     // 12
    Add<Copy8>(kImgFmtA8, kImgFmtA8);                     // 13
    Add<Copy8>(kImgFmtP8, kImgFmtP8);                     // 14
    Add<Copy16>(kImgFmtVu88, kImgFmtVu88);                // 15
    Add<CopyBlocks8>(kImgFmtDxt1, kImgFmtDxt1);           // 16
    Add<CopyBlocks16>(kImgFmtDxt2, kImgFmtDxt2);          // 17
    Add<CopyBlocks16>(kImgFmtDxt3, kImgFmtDxt3);          // 18
    // A DXT3 block is 8 bytes of alpha followed by 8 bytes of colour, so alpha can be replaced
    // without decoding the colour. DXT5 has the same split and shares the body.
    Add<CopyAlphaHalves>(kImgFmtDxt3, kImgFmtDxt3, kKeepRgb);  // 19
    Add<CopyBlocks16>(kImgFmtDxt4, kImgFmtDxt4);          // 20
    Add<CopyBlocks16>(kImgFmtDxt5, kImgFmtDxt5);          // 21
    Add<CopyAlphaHalves>(kImgFmtDxt5, kImgFmtDxt5, kKeepRgb);  // 22
    // DXTA blocks take 8 bytes like DXT1, whereas DXTL and DXTN blocks take 16. Choosing the wrong
    // block copy would move half or twice the data of each row.
    Add<CopyBlocks8>(kImgFmtDxtA, kImgFmtDxtA);           // 23
    Add<CopyBlocks16>(kImgFmtDxtL, kImgFmtDxtL);          // 24
    Add<CopyBlocks16>(kImgFmtDxtN, kImgFmtDxtN);          // 25
    // Into ARGB 8888.
    Add<Argb4444ToArgb>(kImgFmtArgb8888, kImgFmtArgb4444);  // 26
    Add<Argb1555ToArgb>(kImgFmtArgb8888, kImgFmtArgb1555);  // 27
    Add<Rgb888ToArgb>(kImgFmtArgb8888, kImgFmtRgb888);      // 28
    Add<Rgb565ToArgb>(kImgFmtArgb8888, kImgFmtRgb565);      // 29
    Add<Rgb555ToArgb>(kImgFmtArgb8888, kImgFmtRgb555);      // 30
    Add<Al88ToArgb>(kImgFmtArgb8888, kImgFmtAl88);          // 31
    Add<Al44ToArgb>(kImgFmtArgb8888, kImgFmtAl44);          // 32
    Add<Al8ToArgb>(kImgFmtArgb8888, kImgFmtAl8);            // 33
    Add<L8ToArgb>(kImgFmtArgb8888, kImgFmtL8);              // 34
    Add<A8ToArgb>(kImgFmtArgb8888, kImgFmtA8);              // 35
    Add<R32FToArgb>(kImgFmtArgb8888, kImgFmtR32F);          // 36
    Add<P8ToArgb>(kImgFmtArgb8888, kImgFmtP8);              // 37
    Add<Vu88ToArgb>(kImgFmtArgb8888, kImgFmtVu88);          // 38
    Add<Dxt1ToArgb>(kImgFmtArgb8888, kImgFmtDxt1);          // 39
    Add<Dxt2ToArgb>(kImgFmtArgb8888, kImgFmtDxt2);          // 40
    Add<Dxt3ToArgb>(kImgFmtArgb8888, kImgFmtDxt3);          // 41
    Add<Dxt4ToArgb>(kImgFmtArgb8888, kImgFmtDxt4);          // 42
    Add<Dxt5ToArgb>(kImgFmtArgb8888, kImgFmtDxt5);          // 43
    Add<DxtAToArgb>(kImgFmtArgb8888, kImgFmtDxtA);          // 44
    Add<DxtLToArgb>(kImgFmtArgb8888, kImgFmtDxtL);          // 45
    Add<DxtNToArgb>(kImgFmtArgb8888, kImgFmtDxtN);          // 46
    // From ARGB 8888.
    Add<Copy32>(kImgFmtXrgb8888, kImgFmtArgb8888);          // 47: the pixel unchanged, alpha byte kept
    Add<ArgbToArgb4444>(kImgFmtArgb4444, kImgFmtArgb8888);  // 48
    Add<ArgbToArgb1555>(kImgFmtArgb1555, kImgFmtArgb8888);  // 49
    Add<ArgbToRgb888>(kImgFmtRgb888, kImgFmtArgb8888);      // 50
    Add<ArgbToRgb565>(kImgFmtRgb565, kImgFmtArgb8888);      // 51
    Add<ArgbToRgb555>(kImgFmtRgb555, kImgFmtArgb8888);      // 52
    Add<ArgbToAl88>(kImgFmtAl88, kImgFmtArgb8888);          // 53
    Add<ArgbToAl44>(kImgFmtAl44, kImgFmtArgb8888);          // 54
    // One body serves AL 8 and L 8, but the two read back differently: a stored 0x40 returns as
    // 0x40404040 from AL 8 and as 0xFF404040 from L 8.
    Add<ArgbToLuminance8>(kImgFmtAl8, kImgFmtArgb8888);     // 55
    Add<ArgbToLuminance8>(kImgFmtL8, kImgFmtArgb8888);      // 56
    Add<ArgbToA8>(kImgFmtA8, kImgFmtArgb8888);              // 57
    // This body reads dstMap, so a caller converting to P8 has to supply the map as well as the
    // pixels.
    Add<ArgbToP8>(kImgFmtP8, kImgFmtArgb8888);              // 58
    Add<ArgbToDxt1>(kImgFmtDxt1, kImgFmtArgb8888);          // 59
    Add<ArgbToDxt2>(kImgFmtDxt2, kImgFmtArgb8888);          // 60
    Add<ArgbToDxt3>(kImgFmtDxt3, kImgFmtArgb8888);          // 61
    Add<ArgbToDxt4>(kImgFmtDxt4, kImgFmtArgb8888);          // 62
    Add<ArgbToDxt5>(kImgFmtDxt5, kImgFmtArgb8888);          // 63
    Add<ArgbToDxtA>(kImgFmtDxtA, kImgFmtArgb8888);          // 64
    Add<ArgbToDxtL>(kImgFmtDxtL, kImgFmtArgb8888);          // 65
    Add<ArgbToDxt3Alpha>(kImgFmtDxt3, kImgFmtArgb8888, kKeepRgb);                   // 66
    Add<ArgbToDxt5Alpha>(kImgFmtDxt5, kImgFmtArgb8888, kKeepRgb);                   // 67
    Add<ArgbToDxtN>(kImgFmtDxtN, kImgFmtArgb8888);                                  // 68
    Add<ArgbToDxt1KeepColour>(kImgFmtDxt1, kImgFmtArgb8888, kKeepRgb);              // 69
    // The one entry that preserves alpha without also blending; the other alpha-keeping entries
    // use kKeepAlpha, which includes the blend flag.
    Add<ArgbToDxt1KeepAlpha>(kImgFmtDxt1, kImgFmtArgb8888, IMG_BLT_PRESERVE_ALPHA); // 70
    Add<ArgbToVu88>(kImgFmtVu88, kImgFmtArgb8888);                                  // 71
    // Direct pairs and transcoders.
    Add<P8ToRgb888>(kImgFmtRgb888, kImgFmtP8);                   // 72
    Add<Dxt1ToRgb565>(kImgFmtRgb565, kImgFmtDxt1);               // 73
    Add<Dxt1ToL8>(kImgFmtL8, kImgFmtDxt1);                       // 74
    Add<A8ToArgb4444>(kImgFmtArgb4444, kImgFmtA8);               // 75
    Add<Dxt1ToDxt5>(kImgFmtDxt5, kImgFmtDxt1);                   // 76
    Add<Dxt3ToDxt1>(kImgFmtDxt1, kImgFmtDxt3);                   // 77
    Add<Dxt5ToDxt3>(kImgFmtDxt3, kImgFmtDxt5);                   // 78
    // With the keep-RGB flag the DXT1 pair gets a merge body of its own, not CopyAlphaHalves: a
    // DXT1 block has no separate alpha half to copy.
    Add<Dxt1AlphaMerge>(kImgFmtDxt1, kImgFmtDxt1, kKeepRgb);     // 79
    Add<DxtAToDxt3Alpha>(kImgFmtDxt3, kImgFmtDxtA, kKeepRgb);    // 80
    Add<DxtAToDxt5Alpha>(kImgFmtDxt5, kImgFmtDxtA, kKeepRgb);    // 81
    Add<DxtLToDxt1>(kImgFmtDxt1, kImgFmtDxtL);                   // 82
    Add<L8ToRgb565>(kImgFmtRgb565, kImgFmtL8);                   // 83
    Add<Dxt1ToA8>(kImgFmtA8, kImgFmtDxt1);                       // 84
    Add<Dxt1ToArgb1555>(kImgFmtArgb1555, kImgFmtDxt1);           // 85
    Add<Dxt2ToArgb4444>(kImgFmtArgb4444, kImgFmtDxt2);           // 86
    Add<Dxt3ToArgb4444>(kImgFmtArgb4444, kImgFmtDxt3);           // 87
    Add<Dxt4ToArgb4444>(kImgFmtArgb4444, kImgFmtDxt4);           // 88
    Add<Dxt5ToArgb4444>(kImgFmtArgb4444, kImgFmtDxt5);           // 89
    Add<Dxt1ToDxt3>(kImgFmtDxt3, kImgFmtDxt1);                   // 90
    Add<DxtAToDxt5>(kImgFmtDxt5, kImgFmtDxtA);                   // 91
    Add<DxtLToRgb565>(kImgFmtRgb565, kImgFmtDxtL);               // 92
    Add<DxtAToArgb4444>(kImgFmtArgb4444, kImgFmtDxtA);           // 93
    // Not the mirror of entry 47, which can copy the word whole. In this direction the top byte of
    // the source is not an alpha, so a separate body is used.
    Add<XrgbToArgb>(kImgFmtArgb8888, kImgFmtXrgb8888);           // 94
    // Same format with flags: blends, and plain copies for formats without alpha.
    Add<Blend8888>(kImgFmtArgb8888, kImgFmtArgb8888, kBlend);    // 95
    // The body is not told the format, so the top byte of an XRGB pixel goes through the same
    // arithmetic as the alpha of an ARGB one.
    Add<Blend8888>(kImgFmtXrgb8888, kImgFmtXrgb8888, kBlend);    // 96
    Add<Blend4444>(kImgFmtArgb4444, kImgFmtArgb4444, kBlend);    // 97
    Add<Blend1555>(kImgFmtArgb1555, kImgFmtArgb1555, kBlend);    // 98
    // A source without alpha counts as opaque, so blending it amounts to replacing the
    // destination, and the copy body is reused under the blend flag.
    Add<Copy24>(kImgFmtRgb888, kImgFmtRgb888, kBlend);           // 99
    Add<Copy16>(kImgFmtRgb565, kImgFmtRgb565, kBlend);           // 100
    Add<Copy16>(kImgFmtRgb555, kImgFmtRgb555, kBlend);           // 101
    Add<BlendAl88>(kImgFmtAl88, kImgFmtAl88, kBlend);            // 102
    Add<BlendAl44>(kImgFmtAl44, kImgFmtAl44, kBlend);            // 103
    Add<BlendAl8>(kImgFmtAl8, kImgFmtAl8, kBlend);               // 104
    Add<Copy8>(kImgFmtL8, kImgFmtL8, kBlend);                    // 105
    Add<BlendA8>(kImgFmtA8, kImgFmtA8, kBlend);                  // 106
    Add<BlendP8>(kImgFmtP8, kImgFmtP8, kBlend);                  // 107
    Add<Copy16>(kImgFmtVu88, kImgFmtVu88, kBlend);               // 108
    Add<Dxt1OverDxt1>(kImgFmtDxt1, kImgFmtDxt1, kBlend);                    // 109
    // Keeping alpha means the destination's alpha stays as it was. By the rule in ImgBlendOver,
    // source alpha 0x80 over destination alpha 0x40 leaves 0x80 in a plain blend and 0x40 in this
    // kind.
    Add<Dxt1OverDxt1KeepAlpha>(kImgFmtDxt1, kImgFmtDxt1, kKeepAlpha);       // 110
    Add<Dxt2OverDxt2>(kImgFmtDxt2, kImgFmtDxt2, kBlend);                    // 111
    Add<Dxt2OverDxt2KeepAlpha>(kImgFmtDxt2, kImgFmtDxt2, kKeepAlpha);       // 112
    Add<Dxt3OverDxt3>(kImgFmtDxt3, kImgFmtDxt3, kBlend);                    // 113
    Add<Dxt3OverDxt3KeepAlpha>(kImgFmtDxt3, kImgFmtDxt3, kKeepAlpha);       // 114
    Add<Dxt4OverDxt4>(kImgFmtDxt4, kImgFmtDxt4, kBlend);                    // 115
    Add<Dxt4OverDxt4KeepAlpha>(kImgFmtDxt4, kImgFmtDxt4, kKeepAlpha);       // 116
    Add<Dxt5OverDxt5>(kImgFmtDxt5, kImgFmtDxt5, kBlend);                    // 117
    Add<Dxt5OverDxt5KeepAlpha>(kImgFmtDxt5, kImgFmtDxt5, kKeepAlpha);       // 118
    // The only use of kBlendKeepRgb: the colour is the part preserved here, the opposite of the
    // entry before it.
    Add<Dxt5OverDxt5KeepColour>(kImgFmtDxt5, kImgFmtDxt5, kBlendKeepRgb);   // 119
    // For DXTA and DXTL the blend flag also selects a plain block copy, unlike A8 and AL 8, which
    // have blend bodies of their own.
    Add<CopyBlocks8>(kImgFmtDxtA, kImgFmtDxtA, kBlend);                     // 120
    Add<CopyBlocks16>(kImgFmtDxtL, kImgFmtDxtL, kBlend);                    // 121
    // ARGB 8888 blended onto other formats.
    Add<Blend8888>(kImgFmtXrgb8888, kImgFmtArgb8888, kBlend);         // 122
    // In the Over names the source comes first and the destination second, while the arguments run
    // the other way round.
    Add<ArgbOverArgb4444>(kImgFmtArgb4444, kImgFmtArgb8888, kBlend);  // 123
    Add<ArgbOverArgb1555>(kImgFmtArgb1555, kImgFmtArgb8888, kBlend);  // 124
    Add<ArgbOverRgb888>(kImgFmtRgb888, kImgFmtArgb8888, kBlend);      // 125
    Add<ArgbOverRgb565>(kImgFmtRgb565, kImgFmtArgb8888, kBlend);      // 126
    Add<ArgbOverRgb555>(kImgFmtRgb555, kImgFmtArgb8888, kBlend);      // 127
    Add<ArgbOverAl88>(kImgFmtAl88, kImgFmtArgb8888, kBlend);          // 128
    Add<ArgbOverAl44>(kImgFmtAl44, kImgFmtArgb8888, kBlend);          // 129
    Add<ArgbOverAl8>(kImgFmtAl8, kImgFmtArgb8888, kBlend);            // 130
    Add<ArgbOverL8>(kImgFmtL8, kImgFmtArgb8888, kBlend);              // 131
    Add<ArgbOverA8>(kImgFmtA8, kImgFmtArgb8888, kBlend);              // 132
    Add<ArgbOverP8>(kImgFmtP8, kImgFmtArgb8888, kBlend);              // 133
    Add<ArgbOverDxt1>(kImgFmtDxt1, kImgFmtArgb8888, kBlend);          // 134
    Add<ArgbOverDxt2>(kImgFmtDxt2, kImgFmtArgb8888, kBlend);          // 135
    Add<ArgbOverDxt3>(kImgFmtDxt3, kImgFmtArgb8888, kBlend);          // 136
    Add<ArgbOverDxt4>(kImgFmtDxt4, kImgFmtArgb8888, kBlend);          // 137
    Add<ArgbOverDxt5>(kImgFmtDxt5, kImgFmtArgb8888, kBlend);          // 138
    Add<ArgbOverDxtA>(kImgFmtDxtA, kImgFmtArgb8888, kBlend);          // 139
    Add<ArgbOverDxtL>(kImgFmtDxtL, kImgFmtArgb8888, kBlend);          // 140
    Add<ArgbOverDxt1KeepAlpha>(kImgFmtDxt1, kImgFmtArgb8888, kKeepAlpha);  // 141
    Add<ArgbOverDxt2KeepAlpha>(kImgFmtDxt2, kImgFmtArgb8888, kKeepAlpha);  // 142
    Add<ArgbOverDxt3KeepAlpha>(kImgFmtDxt3, kImgFmtArgb8888, kKeepAlpha);  // 143
    Add<ArgbOverDxt4KeepAlpha>(kImgFmtDxt4, kImgFmtArgb8888, kKeepAlpha);  // 144
    Add<ArgbOverDxt5KeepAlpha>(kImgFmtDxt5, kImgFmtArgb8888, kKeepAlpha);  // 145
    Add<ArgbOverDxtAKeepAlpha>(kImgFmtDxtA, kImgFmtArgb8888, kKeepAlpha);  // 146
    Add<ArgbOverDxtLKeepAlpha>(kImgFmtDxtL, kImgFmtArgb8888, kKeepAlpha);  // 147
    // Block levels blended across kinds, and ARGB 4444 into DXT5.
    Add<Dxt2OverDxt3>(kImgFmtDxt3, kImgFmtDxt2, kBlend);               // 148
    // The plain and alpha-keeping variants differ only in flags, so each needs its own entry and
    // its own body.
    Add<Dxt2OverDxt3KeepAlpha>(kImgFmtDxt3, kImgFmtDxt2, kKeepAlpha);  // 149
    Add<Dxt2OverDxt1>(kImgFmtDxt1, kImgFmtDxt2, kBlend);               // 150
    Add<Dxt3OverDxt1>(kImgFmtDxt1, kImgFmtDxt3, kBlend);               // 151
    Add<Dxt5OverDxt1KeepAlpha>(kImgFmtDxt1, kImgFmtDxt5, kKeepAlpha);  // 152
    Add<Argb4444ToDxt5>(kImgFmtDxt5, kImgFmtArgb4444);                 // 153
    // The last place in the order. A converter added anywhere earlier would shift the number of
    // every one after it.
    Add<Argb4444OverDxt5>(kImgFmtDxt5, kImgFmtArgb4444, kBlend);       // 154
}
