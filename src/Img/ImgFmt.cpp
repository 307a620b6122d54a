// The 23 pixel formats: one constant descriptor each, the queries over it,
// the search by channel masks and the conversion of one colour value.
#include "Base/rtl/ExeBase.h"
#include "Img/ImgApi.h"
#include "Img/ImgPrec.h"

namespace {

struct FormatRow {
    const char16_t *name;
    uint32_t flags;
    uint32_t bitsPerPixel;
    // Separate from bits.alpha, and the two can differ: XRGB 8888 has 8 here but an empty alpha
    // channel, and P 8 has 1 with no channels at all. ImgFmtGetAlphaBits returns this field, while
    // masks and colour conversion use bits.
    uint32_t alphaBits;
    uint32_t luminanceBits;  // part of the descriptor; no query returns it
    ImgChannelBits bits;     // blue, green, red, alpha
};

// Indexed directly by the ImgFormat value, so the rows must stay in the order of the format
// constants.
constexpr FormatRow kFormats[kImgFmtCount] = {
    {u"ARGB 8888", 0x0B2, 32, 8, 0, {8, 8, 8, 8}},
    {u"XRGB 8888", 0x012, 32, 8, 0, {8, 8, 8, 0}},
    {u"ARGB 4444", 0x0B2, 16, 4, 0, {4, 4, 4, 4}},
    {u"ARGB 1555", 0x072, 16, 1, 0, {5, 5, 5, 1}},
    {u"RGB 888", 0x012, 24, 0, 0, {8, 8, 8, 0}},
    {u"RGB 565", 0x012, 16, 0, 0, {5, 6, 5, 0}},
    {u"RGB 555", 0x012, 16, 0, 0, {5, 5, 5, 0}},
    {u"R 32F", 0x100, 32, 0, 0, {0, 0, 32, 0}},
    {u"AL 88", 0x1A4, 16, 8, 8, {0, 0, 8, 8}},
    {u"AL 44", 0x1A4, 8, 4, 4, {0, 0, 4, 4}},
    {u"AL 8", 0x1A4, 8, 8, 8, {0, 0, 8, 0}},
    {u"L 8", 0x104, 8, 0, 8, {0, 0, 8, 0}},
    {u"A 8", 0x0A2, 8, 8, 0, {0, 0, 0, 8}},
    {u"P 8", 0x078, 8, 1, 0, {0, 0, 0, 0}},
    {u"VU 88", 0x400, 16, 0, 0, {0, 0, 0, 0}},
    {u"DXT1", 0x071, 4, 1, 0, {0, 0, 0, 0}},
    {u"DXT2", 0x0B1, 8, 4, 0, {0, 0, 0, 0}},
    {u"DXT3", 0x0B1, 8, 4, 0, {0, 0, 0, 0}},
    {u"DXT4", 0x0B1, 8, 4, 0, {0, 0, 0, 0}},
    {u"DXT5", 0x0B1, 8, 4, 0, {0, 0, 0, 0}},
    {u"DXTA", 0x0A1, 4, 4, 0, {0, 0, 0, 0}},
    {u"DXTL", 0x011, 8, 0, 0, {0, 0, 0, 0}},
    {u"DXTN", 0x201, 8, 0, 0, {0, 0, 0, 0}},
};

const FormatRow &Row(ImgFormat format) {
    ASSERTMSG(format < kImgFmtCount, "ImgFmt: format out of range");
    return kFormats[format];
}

// (2^width - 1) << shift, both taken modulo 32, as a 32-bit channel wraps to
// the empty mask.
uint32_t MaskOf(uint32_t width, uint32_t shift) {
    // The 64-bit shift and the & 31 keep both shifts defined. Width 5 at shift 11 gives 0x1F << 11
    // = 0xF800; width 32 counts as 0 and gives 0.
    return (uint32_t((uint64_t(1) << (width & 31)) - 1)) << (shift & 31);
}

// Widens a channel to 0..255. v must already be masked to width bits, because it indexes the
// tables unchecked.
uint32_t Decode(uint32_t width, uint32_t v) {
    switch (width) {
    case 0:
        return 255;  // a missing channel reads as full
    case 1:
        return v ? 255 : 0;
    case 4:
        return ImgPrec4To8[v];
    case 5:
        return ImgPrec5To8[v];
    case 6:
        return ImgPrec6To8[v];
    default:
        return v;  // 8 bits
    }
}

uint32_t Encode(uint32_t width, uint32_t v) {
    switch (width) {
    case 0:
        return 0;
    case 1:
        // Keeps the top bit, so 127 becomes 0 and 128 becomes 1.
        return v >> 7;
    case 4:
        return ImgPrec8To4[v];
    case 5:
        return ImgPrec8To5[v];
    case 6:
        return ImgPrec8To6[v];
    default:
        return v;
    }
}

}  // namespace

uint32_t ImgFmtGetFlags(ImgFormat format) {
    return Row(format).flags;
}

uint32_t ImgFmtGetBitsPerPixel(ImgFormat format) {
    return Row(format).bitsPerPixel;
}

uint32_t ImgFmtGetAlphaBits(ImgFormat format) {
    return Row(format).alphaBits;
}

// Writes the block's sides through size, which must not be null, and returns the same value: 4x4
// for block formats, 1x1 for the rest.
ImgSize ImgFmtGetBlockSize(ImgFormat format, ImgSize *size) {
    const uint32_t side = (Row(format).flags & IMG_FMT_BLOCKS) ? 4 : 1;
    *size = {side, side};
    return *size;
}

const char16_t *ImgFmtGetName(ImgFormat format) {
    return Row(format).name;
}

ImgChannelMasks ImgFmtGetChannelMasks(ImgChannelMasks *masks, ImgFormat format) {
    const ImgChannelBits b = Row(format).bits;
    if (format == kImgFmtAl8) {
        *masks = {0, 0, 0xFF, 0xFF};  // the one byte is both luminance and alpha
    } else if (format == kImgFmtVu88) {
        *masks = {0, 0xFF00, 0xFF, 0};  // U in the low byte, V in the high byte
    } else {
        // Channels are packed upwards from bit 0 as blue, green, red, alpha. RGB 565 gives 0x1F,
        // 0x7E0 and 0xF800 with no alpha; a format whose widths are all 0 gets four empty masks.
        uint32_t shift = 0;
        masks->blue = MaskOf(b.blue, shift);
        shift += b.blue;
        masks->green = MaskOf(b.green, shift);
        shift += b.green;
        masks->red = MaskOf(b.red, shift);
        shift += b.red;
        masks->alpha = MaskOf(b.alpha, shift);
    }
    return *masks;
}

// The first matching row wins, and masks say nothing about pixel size. XRGB 8888 and RGB 888 have
// equal masks and flags, so the 24-bit format is not returned for them. No match gives
// kImgFmtNone.
ImgFormat ImgFmtFindByMasks(const ImgChannelMasks &masks, uint32_t luminance) {
    const uint32_t wanted = luminance ? IMG_FMT_LUMINANCE : IMG_FMT_PACKED;
    for (ImgFormat f = 0; f < kImgFmtCount; ++f) {
        if (!(kFormats[f].flags & wanted))
            continue;
        ImgChannelMasks m;
        ImgFmtGetChannelMasks(&m, f);
        if (m.blue == masks.blue && m.green == masks.green && m.red == masks.red && m.alpha == masks.alpha)
            return f;
    }
    return kImgFmtNone;
}

// Unpacks value into four 8-bit channels, adapts between colour and luminance, then packs them for
// the destination. As an example, 0x80 in L 8 becomes 0xFF808080 in ARGB 8888: the grey is copied
// to all three colours and the absent alpha reads as 255.
uint32_t ImgFmtConvertColor(ImgFormat destination, ImgFormat source, uint32_t value) {
    const FormatRow &d = Row(destination);
    const FormatRow &s = Row(source);
    ASSERTMSG(d.flags & (IMG_FMT_PACKED | IMG_FMT_LUMINANCE), "ImgFmt: destination has no channel layout");
    ASSERTMSG(s.flags & (IMG_FMT_PACKED | IMG_FMT_LUMINANCE), "ImgFmt: source has no channel layout");
    ImgCheckTablesOnce();

    // Channels in the order blue, green, red, alpha.
    const uint32_t sw[4] = {s.bits.blue, s.bits.green, s.bits.red, s.bits.alpha};
    const uint32_t dw[4] = {d.bits.blue, d.bits.green, d.bits.red, d.bits.alpha};
    uint32_t c[4];
    uint32_t shift = 0;
    for (int i = 0; i < 4; ++i) {
        // After a 32-bit red channel shift is 32, which the & 31 would turn into 0; the test on
        // the next line makes such a channel read as 0 instead of reusing the low bits.
        const uint32_t raw = (value >> (shift & 31)) & MaskOf(sw[i], 0);
        c[i] = Decode(sw[i], shift < 32 ? raw : 0);
        shift += sw[i];
    }
    // AL 8 has alpha width 0 in its row, so Decode gave 255; the shared byte was read as red and
    // is copied over it.
    if (source == kImgFmtAl8)
        c[3] = c[2];
    const bool srcLum = s.flags & IMG_FMT_LUMINANCE;
    const bool dstLum = d.flags & IMG_FMT_LUMINANCE;
    if (srcLum && !dstLum) {
        // Luminance sits in the red slot. Blue and green have width 0 in these formats and decoded
        // to 255, so they must be replaced.
        c[0] = c[1] = c[2];
    } else if (dstLum && !srcLum) {
        // Pure red gives (0 + 0 + 255) / 3 = 85 in every colour slot, of which the destination's
        // red width then takes its luminance.
        c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / 3;  // a plain average on purpose
    }
    uint32_t result = 0;
    shift = 0;
    for (int i = 0; i < 4; ++i) {
        // Skipping empty channels also avoids a shift by 32 after a 32-bit red. For AL 8 only the
        // luminance is stored, so the source's alpha is dropped.
        if (dw[i])
            result |= Encode(dw[i], c[i]) << shift;
        shift += dw[i];
    }
    return result;
}
