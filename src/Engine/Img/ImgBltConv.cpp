// The converter bodies between ARGB 8888 and every uncompressed format, the
// plain copies, and the registration of every converter in its fixed order.
//
// Bit depths change by the rules of the precision tables, computed inline so
// the compiler can vectorise the loops; the rules are the ones the tables are
// proven against, so the results are the tables' bit for bit. Pixels are read
// and written through memcpy: a converter may assume no alignment beyond a
// pixel.
#include <cstring>

#include "Base/exe/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Str.h"
#include "Engine/Img/ImgApi.h"
#include "Engine/Img/ImgBltSimd.h"
#include "Engine/Img/ImgInt.h"
#include "Engine/Img/ImgPrec.h"

namespace {

using namespace IImgPrec;

template <typename T>
T Load(const uint8_t *p) {
    // The byte copy also gives a defined way to read a float or a word from raw bytes. Multi-byte
    // pixels are taken in the machine's byte order, which the bodies here expect to be
    // little-endian.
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

// DstBytes and SrcBytes are the pixel sizes, while the pitches are in bytes and may include
// padding, which the per-pixel calls leave alone.
template <uint32_t DstBytes, uint32_t SrcBytes, typename Pixel>
inline void Walk(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, ImgSize size, Pixel pixel,
                 RowKernel kernel = nullptr) {
    for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
        // The kernel returns how many pixels it finished and the pixel function takes the rest.
        // With a width of 10 and a kernel that returns 8, pixels 8 and 9 are done here. Both must
        // give the same result for a pixel, or the row's tail would differ visibly from its start.
        for (uint32_t x = kernel ? kernel(dst, src, size.width) : 0; x < size.width; ++x)
            pixel(dst + size_t(x) * DstBytes, src + size_t(x) * SrcBytes);
    }
}

// Four RGB 888 pixels are three whole words: move them as words.
uint32_t Rgb888ToArgbRow(uint8_t *d, const uint8_t *s, uint32_t n, uint32_t x) {
    // Starts at pixel x and stops when fewer than four remain, so the 12 bytes read stay inside
    // the row. From x = 0 with n = 10 it returns 8.
    for (; x + 4 <= n; x += 4) {
        const uint32_t w0 = Load<uint32_t>(s + 3 * x), w1 = Load<uint32_t>(s + 3 * x + 4),
                       w2 = Load<uint32_t>(s + 3 * x + 8);
        // In memory the words hold B0 G0 R0 B1, G1 R1 B2 G2 and R2 B3 G3 R3. The neighbour's byte
        // that lands in the alpha position needs no masking, because the OR with 0xFF000000 sets
        // those bits anyway.
        Store<uint32_t>(d + 4 * x, 0xFF000000u | w0);
        // Blue of pixel 1 is the top byte of w0, while its green and red are the two low bytes of
        // w1.
        Store<uint32_t>(d + 4 * x + 4, 0xFF000000u | w0 >> 24 | w1 << 8);
        Store<uint32_t>(d + 4 * x + 8, 0xFF000000u | w1 >> 16 | w2 << 16);
        Store<uint32_t>(d + 4 * x + 12, 0xFF000000u | w2 >> 8);
    }
    return x;
}

uint32_t ArgbToRgb888Row(uint8_t *d, const uint8_t *s, uint32_t n, uint32_t x) {
    // The reverse packing: 16 bytes in, 12 bytes out, again just for whole groups of four, with
    // the remainder left to the caller.
    for (; x + 4 <= n; x += 4) {
        const uint32_t p0 = Load<uint32_t>(s + 4 * x), p1 = Load<uint32_t>(s + 4 * x + 4);
        const uint32_t p2 = Load<uint32_t>(s + 4 * x + 8), p3 = Load<uint32_t>(s + 4 * x + 12);
        // Here alpha must be masked or shifted out, as a leftover alpha byte would be ORed into
        // the next pixel's colour. The top byte of the first word is the blue of p1.
        Store<uint32_t>(d + 3 * x, (p0 & 0xFFFFFF) | p1 << 24);
        Store<uint32_t>(d + 3 * x + 4, (p1 >> 8 & 0xFFFF) | p2 << 16);
        // The left shift pushes the alpha of p3 out of the word, so p3 needs no mask.
        Store<uint32_t>(d + 3 * x + 8, (p2 >> 16 & 0xFF) | p3 << 8);
    }
    return x;
}

// SSE2 where a whole 16-byte access fits in the row, then words.
uint32_t Rgb888ToArgbRows(uint8_t *d, const uint8_t *s, uint32_t n) {
    // The SIMD step's return value is the x at which the word loop starts, and the word loop's
    // result in turn tells Walk where its single pixels begin.
    return Rgb888ToArgbRow(d, s, n, IImgSimd::Rgb888ToArgb(d, s, n));
}

uint32_t ArgbToRgb888Rows(uint8_t *d, const uint8_t *s, uint32_t n) {
    return ArgbToRgb888Row(d, s, n, IImgSimd::ArgbToRgb888(d, s, n));
}

// Rows of rowBytes each; one copy when both sides are contiguous.
void CopyRows(uint8_t *dst, uint32_t dstPitch, const uint8_t *src, uint32_t srcPitch, uint64_t rowBytes,
              uint32_t rows) {
    // A single copy is right just when neither side has padding. With padding on either side the
    // rows go one by one and the destination's padding keeps its contents.
    if (dstPitch == rowBytes && srcPitch == rowBytes) {
        // rowBytes is 64 bits wide, so the product with rows is formed in 64 bits and does not
        // wrap at 4 GB.
        MemCopy(dst, src, size_t(rowBytes * rows));
        return;
    }
    for (uint32_t y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch)
        MemCopy(dst, src, size_t(rowBytes));
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    // Nothing is masked, so r, g and b must be 0..255 or they would spill into the channel above.
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Grey(uint32_t a, uint32_t l) {
    // The multiplication copies l into the three colour bytes: 0x80 becomes 0x808080.
    return a << 24 | l * 0x010101u;
}

uint32_t To565(uint32_t p) {
    // Alpha is ignored. The result fits 16 bits, which lets ArgbToP8 use it directly as a table
    // index.
    return Rule8To5((p >> 16) & 0xFF) << 11 | Rule8To6((p >> 8) & 0xFF) << 5 | Rule8To5(p & 0xFF);
}

// Gives the bodies one shared signature, so that each fits the ConvertFn template parameter of the
// converter class. A body uses just some of the parameters, hence the maybe_unused marks.
#define IMG_BODY(name)                                                                          \
    void name([[maybe_unused]] uint8_t *dst, [[maybe_unused]] const uint32_t *dstPalette,       \
              [[maybe_unused]] const uint8_t *dstMap, [[maybe_unused]] uint32_t dstPitch,       \
              [[maybe_unused]] const uint8_t *src, [[maybe_unused]] const uint32_t *srcPalette, \
              [[maybe_unused]] uint32_t srcPitch, [[maybe_unused]] ImgSize size)

// ---------------------------------------------------------------------------
// Copies.
// ---------------------------------------------------------------------------
IMG_BODY(Copy32) {
    // Moves 4-byte pixels without looking inside them, which is why it serves ARGB, XRGB and float
    // pixels alike.
    CopyRows(dst, dstPitch, src, srcPitch, uint64_t(size.width) * 4, size.height);
}

// Rows of 4x4 blocks of 16 bytes; a level smaller than a block is one block.
IMG_BODY(CopyBlocks16) {
    // Rounds up to whole blocks: a width of 5 gives 8 / 4 = 2 blocks or 32 bytes, and a height of
    // 1 gives one block row. The sums are 64-bit so that adding 3 cannot wrap, and the pitches
    // count bytes per block row.
    CopyRows(dst, dstPitch, src, srcPitch, (uint64_t(size.width) + 3) / 4 * 16,
             uint32_t((uint64_t(size.height) + 3) / 4));
}

// ---------------------------------------------------------------------------
// Widening into ARGB 8888.
// ---------------------------------------------------------------------------
IMG_BODY(Argb4444ToArgb) {
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            // Widened from 16 bits, so the top field needs no mask after its shift.
            const uint32_t p = Load<uint16_t>(s);
            Store<uint32_t>(
                d, Argb(Rule4To8(p >> 12), Rule4To8((p >> 8) & 15), Rule4To8((p >> 4) & 15), Rule4To8(p & 15)));
        },
        IImgSimd::Argb4444ToArgb);
}

IMG_BODY(Argb1555ToArgb) {
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint16_t>(s);
            // The single alpha bit becomes 0 or 255 by multiplication, with nothing in between.
            Store<uint32_t>(d,
                            Argb((p >> 15) * 255, Rule5To8((p >> 10) & 31), Rule5To8((p >> 5) & 31), Rule5To8(p & 31)));
        },
        IImgSimd::Argb1555ToArgb);
}

IMG_BODY(Rgb888ToArgb) {
    Walk<4, 3>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, Argb(255, s[2], s[1], s[0])); }, Rgb888ToArgbRows);
}

IMG_BODY(Rgb565ToArgb) {
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            // Green has six bits and goes through its own rule; the format has no alpha, so the
            // result is opaque.
            const uint32_t p = Load<uint16_t>(s);
            Store<uint32_t>(d, Argb(255, Rule5To8(p >> 11), Rule6To8((p >> 5) & 63), Rule5To8(p & 31)));
        },
        IImgSimd::Rgb565ToArgb);
}

IMG_BODY(Rgb555ToArgb) {
    Walk<4, 2>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            // Bit 15 of the source is ignored, and alpha is set to 255.
            const uint32_t p = Load<uint16_t>(s);
            Store<uint32_t>(d, Argb(255, Rule5To8((p >> 10) & 31), Rule5To8((p >> 5) & 31), Rule5To8(p & 31)));
        },
        IImgSimd::Rgb555ToArgb);
}

IMG_BODY(Al88ToArgb) {
    // The low byte is luminance and the high byte is alpha, the layout ArgbToAl88 writes.
    Walk<4, 2>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, Grey(s[1], s[0])); });
}

IMG_BODY(Al44ToArgb) {
    // Alpha is the high nibble and luminance the low one.
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        Store<uint32_t>(d, Grey(Rule4To8(s[0] >> 4), Rule4To8(s[0] & 15)));
    });
}

IMG_BODY(Al8ToArgb) {
    // The one byte fills alpha as well as the colours: 0x40 becomes 0x40404040. L 8 differs in
    // being opaque.
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, s[0] * 0x01010101u); });
}

IMG_BODY(L8ToArgb) {
    Walk<4, 1>(
        dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, Grey(255, s[0])); },
        IImgSimd::L8ToArgb);
}

IMG_BODY(A8ToArgb) {
    // Colour is white, so just alpha carries information.
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size,
               [](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, uint32_t(s[0]) << 24 | 0xFFFFFFu); });
}

// Values outside 0..1 (and NaN, as 0) are clamped before the floor: above
// 1.0 they would otherwise wrap to dark greys, below 0 stop the program.
IMG_BODY(R32FToArgb) {
    Walk<4, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        float v = Load<float>(s);
        // Written as a negated test because a comparison with NaN is false, which sends NaN to 0
        // along with the negatives.
        if (!(v >= 0.0f))
            v = 0.0f;
        if (v > 1.0f)
            v = 1.0f;
        // The floor makes 0.5 into 127, from 127.5, and just 1.0 and above reach 255.
        Store<uint32_t>(d, Grey(255, MathFloorToUint(v * 255.0f) & 0xFF));
    });
}

IMG_BODY(P8ToArgb) {
    // The whole table is copied, so srcPalette must hold kImgPaletteEntries entries even if the
    // image uses fewer. Working from the copy also means that writes to dst cannot change the
    // colours midway.
    uint32_t palette[kImgPaletteEntries];
    std::memcpy(palette, srcPalette, sizeof palette);
    Walk<4, 1>(dst, dstPitch, src, srcPitch, size,
               [&palette](uint8_t *d, const uint8_t *s) { Store<uint32_t>(d, palette[s[0]]); });
}

// U and V are signed bytes; adding 128 maps -128..127 to 0..255.
IMG_BODY(Vu88ToArgb) {
    Walk<4, 2>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        // The sum is cut to 8 bits: byte 0x80 (-128) gives 256 and so 0, 0x00 gives 128 and 0x7F
        // gives 255. The first byte goes to red and the second to green.
        Store<uint32_t>(d, Argb(255, uint8_t(s[0] + 128), uint8_t(s[1] + 128), 255));
    });
}

// ---------------------------------------------------------------------------
// Narrowing from ARGB 8888.
// ---------------------------------------------------------------------------
IMG_BODY(ArgbToArgb4444) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint32_t>(s);
            // Fields run alpha, red, green, blue from the top, matching what Argb4444ToArgb reads.
            Store<uint16_t>(d, uint16_t(Rule8To4(p >> 24) << 12 | Rule8To4((p >> 16) & 0xFF) << 8 |
                                        Rule8To4((p >> 8) & 0xFF) << 4 | Rule8To4(p & 0xFF)));
        },
        IImgSimd::ArgbTo4444);
}

IMG_BODY(ArgbToArgb1555) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint32_t>(s);
            // Alpha keeps its top bit alone, so 127 becomes 0 and 128 becomes 1.
            Store<uint16_t>(d, uint16_t((p >> 31) << 15 | Rule8To5((p >> 16) & 0xFF) << 10 |
                                        Rule8To5((p >> 8) & 0xFF) << 5 | Rule8To5(p & 0xFF)));
        },
        IImgSimd::ArgbTo1555);
}

IMG_BODY(ArgbToRgb888) {
    Walk<3, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            // Copies the three colour bytes in memory order and drops the fourth, alpha.
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        },
        ArgbToRgb888Rows);
}

IMG_BODY(ArgbToRgb565) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) { Store<uint16_t>(d, uint16_t(To565(Load<uint32_t>(s)))); },
        IImgSimd::ArgbTo565);
}

IMG_BODY(ArgbToRgb555) {
    Walk<2, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) {
            const uint32_t p = Load<uint32_t>(s);
            // Bit 15 is left zero.
            Store<uint16_t>(
                d, uint16_t(Rule8To5((p >> 16) & 0xFF) << 10 | Rule8To5((p >> 8) & 0xFF) << 5 | Rule8To5(p & 0xFF)));
        },
        IImgSimd::ArgbTo555);
}

IMG_BODY(ArgbToAl88) {
    Walk<2, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t p = Load<uint32_t>(s);
        // The luminance shares the word with alpha without a mask, so it must lie in 0..255.
        Store<uint16_t>(d, uint16_t((p >> 24) << 8 | ImgLuminance(p)));
    });
}

IMG_BODY(ArgbToAl44) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        const uint32_t p = Load<uint32_t>(s);
        // Luminance is computed at 8 bits first and reduced to 4 afterwards.
        d[0] = uint8_t(Rule8To4(p >> 24) << 4 | Rule8To4(ImgLuminance(p)));
    });
}

// AL 8 and L 8 alike: the byte is the luminance; alpha is dropped.
IMG_BODY(ArgbToLuminance8) {
    Walk<1, 4>(
        dst, dstPitch, src, srcPitch, size,
        [](uint8_t *d, const uint8_t *s) { d[0] = uint8_t(ImgLuminance(Load<uint32_t>(s))); },
        IImgSimd::ArgbToLuminance);
}

IMG_BODY(ArgbToA8) {
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) { d[0] = s[3]; });
}

IMG_BODY(ArgbToP8) {
    // The map holds the palette index for transparent pixels in a slot of its own. It is read
    // before the loop, so dstMap is needed even for an empty area.
    const uint8_t transparent = dstMap[kImgPalMapTransparent];
    Walk<1, 4>(dst, dstPitch, src, srcPitch, size, [dstMap, transparent](uint8_t *d, const uint8_t *s) {
        const uint32_t p = Load<uint32_t>(s);
        // Alpha of 128 or more counts as opaque. Such a pixel is looked up by its 565 colour, so
        // the map must cover the values 0..65535.
        d[0] = (p >> 31) ? dstMap[To565(p)] : transparent;
    });
}

IMG_BODY(ArgbToVu88) {
    Walk<2, 4>(dst, dstPitch, src, srcPitch, size, [](uint8_t *d, const uint8_t *s) {
        // Undoes Vu88ToArgb: subtracting 128 modulo 256 brings back the original bytes from red
        // and green. Blue and alpha are dropped.
        d[0] = uint8_t(s[2] - 128);
        d[1] = uint8_t(s[1] - 128);
    });
}

#undef IMG_BODY

// One class per body; one object per key.
template <IImg::ConvertFn Body>
class CImgBodyConverter final : public CImgConverter {
public:
    // The object holds no data beyond what the base class keeps, and Convert forwards to the body
    // fixed at compile time.
    CImgBodyConverter(ImgFormat destination, ImgFormat source, uint32_t flags)
        : CImgConverter(destination, source, flags) {}
    void Convert(uint8_t *dst, const uint32_t *dstPalette, const uint8_t *dstMap, uint32_t dstPitch, const uint8_t *src,
                 const uint32_t *srcPalette, uint32_t srcPitch, ImgSize size) const override {
        Body(dst, dstPalette, dstMap, dstPitch, src, srcPalette, srcPitch, size);
    }
};

template <IImg::ConvertFn Body>
void Add(ImgFormat destination, ImgFormat source, uint32_t flags = 0) {
    // The pointer is dropped at once, so the base class constructor has to do the registering.
    new CImgBodyConverter<Body>(destination, source, flags);  // owned by the registry, never destroyed
}

}  // namespace

// The order is fixed; each number is the converter's place in it.
void IImg::RegisterConverters() {
    // Same-format copies.
    Add<Copy32>(kImgFmtArgb8888, kImgFmtArgb8888);  // 1
    Add<Copy32>(kImgFmtXrgb8888, kImgFmtXrgb8888);  // 2
    // Copied as raw words, so float values outside 0..1 and NaN survive, unlike in the conversion
    // to ARGB.
    Add<Copy32>(kImgFmtR32F, kImgFmtR32F);          // 8
    // CopyBlocks16 suits formats with 16-byte blocks; a DXT1 block has 8 bytes and would be copied
    // at the wrong size.
    Add<CopyBlocks16>(kImgFmtDxt2, kImgFmtDxt2);    // 17
    Add<CopyBlocks16>(kImgFmtDxt3, kImgFmtDxt3);    // 18
    Add<CopyBlocks16>(kImgFmtDxt4, kImgFmtDxt4);    // 20
    Add<CopyBlocks16>(kImgFmtDxt5, kImgFmtDxt5);    // 21
    Add<CopyBlocks16>(kImgFmtDxtL, kImgFmtDxtL);    // 24
    Add<CopyBlocks16>(kImgFmtDxtN, kImgFmtDxtN);    // 25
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
    Add<IImg::Dxt1ToArgb>(kImgFmtArgb8888, kImgFmtDxt1);    // 39
    Add<IImg::Dxt2ToArgb>(kImgFmtArgb8888, kImgFmtDxt2);    // 40
    Add<IImg::Dxt3ToArgb>(kImgFmtArgb8888, kImgFmtDxt3);    // 41
    Add<IImg::Dxt4ToArgb>(kImgFmtArgb8888, kImgFmtDxt4);    // 42
    Add<IImg::Dxt5ToArgb>(kImgFmtArgb8888, kImgFmtDxt5);    // 43
    Add<IImg::DxtAToArgb>(kImgFmtArgb8888, kImgFmtDxtA);    // 44
    Add<IImg::DxtLToArgb>(kImgFmtArgb8888, kImgFmtDxtL);    // 45
    Add<IImg::DxtNToArgb>(kImgFmtArgb8888, kImgFmtDxtN);    // 46
    // From ARGB 8888.
    Add<Copy32>(kImgFmtXrgb8888, kImgFmtArgb8888);          // 47: the pixel unchanged, alpha byte kept
    Add<ArgbToArgb4444>(kImgFmtArgb4444, kImgFmtArgb8888);  // 48
    Add<ArgbToArgb1555>(kImgFmtArgb1555, kImgFmtArgb8888);  // 49
    Add<ArgbToRgb888>(kImgFmtRgb888, kImgFmtArgb8888);      // 50
    Add<ArgbToRgb565>(kImgFmtRgb565, kImgFmtArgb8888);      // 51
    Add<ArgbToRgb555>(kImgFmtRgb555, kImgFmtArgb8888);      // 52
    Add<ArgbToAl88>(kImgFmtAl88, kImgFmtArgb8888);          // 53
    Add<ArgbToAl44>(kImgFmtAl44, kImgFmtArgb8888);          // 54
    // AL 8 and L 8 share this body although they widen differently, so alpha comes back as the
    // luminance from one and as 255 from the other.
    Add<ArgbToLuminance8>(kImgFmtAl8, kImgFmtArgb8888);     // 55
    Add<ArgbToLuminance8>(kImgFmtL8, kImgFmtArgb8888);      // 56
    Add<ArgbToA8>(kImgFmtA8, kImgFmtArgb8888);              // 57
    Add<ArgbToP8>(kImgFmtP8, kImgFmtArgb8888);              // 58
    Add<IImg::ArgbToDxt1>(kImgFmtDxt1, kImgFmtArgb8888);    // 59
    Add<IImg::ArgbToDxt2>(kImgFmtDxt2, kImgFmtArgb8888);    // 60
    Add<IImg::ArgbToDxt3>(kImgFmtDxt3, kImgFmtArgb8888);    // 61
    Add<IImg::ArgbToDxt4>(kImgFmtDxt4, kImgFmtArgb8888);    // 62
    Add<IImg::ArgbToDxt5>(kImgFmtDxt5, kImgFmtArgb8888);    // 63
    Add<IImg::ArgbToDxtA>(kImgFmtDxtA, kImgFmtArgb8888);    // 64
    Add<IImg::ArgbToDxtL>(kImgFmtDxtL, kImgFmtArgb8888);    // 65
    // Has the same pair of formats as an entry above, so the flags are what tells the two
    // converters apart.
    Add<IImg::ArgbToDxt3Alpha>(kImgFmtDxt3, kImgFmtArgb8888, IMG_BLT_PRESERVE_RGB);       // 66
    Add<IImg::ArgbToDxt5Alpha>(kImgFmtDxt5, kImgFmtArgb8888, IMG_BLT_PRESERVE_RGB);       // 67
    Add<IImg::ArgbToDxtN>(kImgFmtDxtN, kImgFmtArgb8888);                                  // 68
    // DXT1 has three entries in this direction: no flag, keep colour and keep alpha.
    Add<IImg::ArgbToDxt1KeepColour>(kImgFmtDxt1, kImgFmtArgb8888, IMG_BLT_PRESERVE_RGB);  // 69
    Add<IImg::ArgbToDxt1KeepAlpha>(kImgFmtDxt1, kImgFmtArgb8888, IMG_BLT_PRESERVE_ALPHA); // 70
    Add<ArgbToVu88>(kImgFmtVu88, kImgFmtArgb8888);          // 71
    // Same format with flags.
    Add<CopyBlocks16>(kImgFmtDxtL, kImgFmtDxtL, IMG_BLT_BLEND);  // 121: blending DXTL copies
}
