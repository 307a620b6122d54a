// PSD files: the flattened image of 8-bit grayscale, indexed and RGB
// documents, raw or PackBits coded; layers and resources are passed over on
// reading and written empty. See docs/formats/psd.md.
//
// The probe walks every section, the compression word, the row-count table
// and the channel data within the bytes; the reader decodes each row within
// its byte count and each channel within width x height bytes.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

using namespace IImg;

namespace {

constexpr size_t kPsdHeader = 26;
constexpr uint32_t kPaletteBytes = 768;
constexpr uint32_t kModeGrey = 1, kModeIndexed = 2, kModeRgb = 3;
constexpr uint32_t kRaw = 0, kPackBits = 1;

// What ReadLayout learns ahead of the image data. The offset has 64 bits because it is a sum of
// three lengths of up to 4 GB each.
struct PsdLayout {
    ImgFormat format;
    uint32_t channels, width, height, colourBytes;
    uint64_t compressionAt;  // the compression word; the image data follow it
    uint32_t compression;
};

// Channels read into the level: 1, 3 or 4.
uint32_t UsedChannels(ImgFormat format) {
    // The result serves both as the number of channels to read and as the step between pixels in
    // the level.
    return ImgFmtGetBitsPerPixel(format) / 8;
}

// Where channel c lies in a pixel: red in byte 2, green 1, blue 0, alpha 3.
uint32_t ChannelByte(uint32_t used, uint32_t c) {
    return used == 1 ? 0 : (c < 3 ? 2 - c : 3);
}

// Walks the fixed header and three sections, each a 32-bit length followed by that many bytes. The
// sides and the image data are left to ImgPsdProbe. After a false return the layout may be partly
// filled.
bool ReadLayout(const FileBytes &f, PsdLayout *l) {
    // memcmp reads f.data directly, so the size test has to come before it.
    if (f.bytes < kPsdHeader || memcmp(f.data, "8BPS", 4) != 0)
        return false;
    uint32_t version, bits, mode;
    if (!f.U16Be(4, &version) || !f.U16Be(12, &l->channels) || !f.U32Be(14, &l->height) ||
        !f.U32Be(18, &l->width) || !f.U16Be(22, &bits) || !f.U16Be(24, &mode))
        return false;
    if (version != 1 || bits != 8 || l->channels == 0)
        return false;
    // Grey takes any number of channels and uses the first. RGB with four or more becomes ARGB
    // with the fourth as alpha; further channels are ignored.
    if (mode == kModeGrey)
        l->format = kImgFmtL8;
    else if (mode == kModeIndexed && l->channels == 1)
        l->format = kImgFmtP8;
    else if (mode == kModeRgb && l->channels == 3)
        l->format = kImgFmtRgb888;
    else if (mode == kModeRgb && l->channels >= 4)
        l->format = kImgFmtArgb8888;
    else
        return false;
    // Colour mode data, image resources, layer and mask information.
    uint32_t length;
    if (!f.U32Be(kPsdHeader, &length))
        return false;
    l->colourBytes = length;
    if (l->format == kImgFmtP8 && length != kPaletteBytes)
        return false;
    // Added up in 64 bits, so a length near 4 GB leads past the end of the data, where the next
    // read fails, instead of wrapping to a small offset.
    uint64_t at = kPsdHeader + 4 + uint64_t(length);
    for (int section = 0; section < 2; ++section) {
        if (!f.U32Be(at, &length))
            return false;
        at += 4 + uint64_t(length);
    }
    l->compressionAt = at;
    return f.U16Be(at, &l->compression) && (l->compression == kRaw || l->compression == kPackBits);
}

// Decodes one coded row, writing every stride bytes. The caller carries filled from row to row: it
// counts the pixels of the whole channel, so each row goes on where the last one stopped, and
// limit ends the writing at the last pixel.
void DecodePackBits(const uint8_t *row, uint32_t rowBytes, uint8_t *dst, uint32_t stride, uint64_t *filled,
                    uint64_t limit) {
    auto put = [&](uint8_t v) {
        if (*filled < limit)
            dst[(*filled)++ * stride] = v;
    };
    for (uint32_t i = 0; i < rowBytes;) {
        // The control byte is signed: 2 copies the next three bytes, -2 (0xFE) repeats the next
        // byte three times, and -128 does nothing.
        const int n = int8_t(row[i++]);
        if (n >= 0) {
            for (int k = 0; k <= n && i < rowBytes; ++k)
                put(row[i++]);
        } else if (n != -128) {
            if (i >= rowBytes)
                break;
            const uint8_t v = row[i++];
            for (int k = 0; k < 1 - n; ++k)
                put(v);
        }
    }
}

}  // namespace

bool ImgPsdProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount) {
    const FileBytes f{data, data ? bytes : 0};
    PsdLayout l;
    if (!ReadLayout(f, &l) || !SideOk(l.width, l.height))
        return false;
    const uint64_t start = l.compressionAt + 2;
    const uint64_t plane = uint64_t(l.width) * l.height;
    const uint32_t used = UsedChannels(l.format);
    if (l.compression == kRaw) {
        if (!f.Has(start, plane * used))
            return false;
    } else {
        // The row-count table covers every channel; the rows read are the
        // used channels', which come first.
        const uint64_t tableBytes = 2 * uint64_t(l.channels) * l.height;
        // The sum below reads the table without checks of its own, so the table must be known to
        // lie within the data. It has two bytes per row and channel: 3 channels of 100 rows take
        // 600.
        if (!f.Has(start, tableBytes))
            return false;
        uint64_t coded = 0;
        for (uint64_t r = 0; r < uint64_t(used) * l.height; ++r)
            coded += uint32_t(f.data[start + 2 * r]) << 8 | f.data[start + 2 * r + 1];
        if (!f.Has(start + tableBytes, coded))
            return false;
    }
    *format = l.format;
    *size = {l.width, l.height};
    *levelCount = 1;
    return true;
}

// Expects the format and size that ImgPsdProbe gave for the same bytes; the level must hold width
// * height * used bytes.
void ImgPsdRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette) {
    ASSERTMSG(levelCount == 1, "ImgPsd.cpp: level count other than 1");
    const FileBytes f{data, bytes};
    PsdLayout l;
    ASSERTMSG(ReadLayout(f, &l), "ImgPsd.cpp: sections outside the data");
    // A palette pointer means the caller expects colours, so it may be given only for data that
    // have the 768-byte table.
    if (palette) {
        ASSERTMSG(l.colourBytes == kPaletteBytes, "ImgPsd.cpp: no 768-byte palette");
        // The table holds 256 reds, then 256 greens, then 256 blues: entry i has its bytes at 30 +
        // i, 286 + i and 542 + i.
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | uint32_t(data[kPsdHeader + 4 + i]) << 16 |
                         uint32_t(data[kPsdHeader + 4 + 256 + i]) << 8 | data[kPsdHeader + 4 + 512 + i];
    }
    const uint32_t used = UsedChannels(format);
    const uint64_t plane = uint64_t(size.width) * size.height;
    const uint64_t start = l.compressionAt + 2;
    uint8_t *level = levels[0];
    if (l.compression == kRaw) {
        ASSERTMSG(f.Has(start, plane * used), "ImgPsd.cpp: channels outside the data");
        // The file stores whole channels one after another; each is spread over the pixels by
        // stepping the target by used.
        for (uint32_t c = 0; c < used; ++c) {
            const uint8_t *src = data + start + c * plane;
            uint8_t *dst = level + ChannelByte(used, c);
            for (uint64_t p = 0; p < plane; ++p)
                dst[p * used] = src[p];
        }
        return;
    }
    // Pixels that the coded rows do not reach, because they run short or the loop below returns
    // early, are thus 0.
    memset(level, 0, size_t(plane * used));
    const uint64_t tableBytes = 2 * uint64_t(l.channels) * size.height;
    uint64_t at = start + tableBytes;
    for (uint32_t c = 0; c < used; ++c) {
        // Starts again for each channel, so a short channel leaves zeros at its own end and does
        // not shift the next one.
        uint64_t filled = 0;
        for (uint32_t r = 0; r < size.height; ++r) {
            uint32_t rowBytes = 0;
            // The counts are ordered by channel, then row: with 100 rows, row 2 of channel 1 is
            // entry 102.
            f.U16Be(start + 2 * (uint64_t(c) * size.height + r), &rowBytes);
            if (!f.Has(at, rowBytes))
                return;
            DecodePackBits(data + at, rowBytes, level + ChannelByte(used, c), used, &filled, plane);
            at += rowBytes;
        }
    }
}

bool ImgPsdWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    if (levelCount != 1)
        return false;
    uint32_t mode;
    switch (format) {
    case kImgFmtArgb8888:
    case kImgFmtRgb888:
        mode = kModeRgb;
        break;
    case kImgFmtL8:
        mode = kModeGrey;
        break;
    case kImgFmtP8:
        mode = kModeIndexed;
        break;
    default:
        return false;
    }
    const uint32_t used = UsedChannels(format);
    const uint32_t colourBytes = format == kImgFmtP8 ? kPaletteBytes : 0;
    const uint64_t plane = uint64_t(size.width) * size.height;
    ArrayTruncate(out, 0);
    // The 40 bytes are the header of 26, three section lengths of 4 and the compression word of 2.
    // All the space is taken at once, so h stays valid to the end.
    uint8_t *h = OutAppend(out, 40 + colourBytes + plane * used);
    memset(h, 0, 40 + colourBytes);
    memcpy(h, "8BPS", 4);
    auto be16 = [](uint8_t *p, uint32_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); };
    auto be32 = [&](uint8_t *p, uint32_t v) { be16(p, v >> 16), be16(p + 2, v); };
    be16(h + 4, 1);
    be16(h + 12, used);
    be32(h + 14, size.height);
    be32(h + 18, size.width);
    be16(h + 22, 8);
    be16(h + 24, mode);
    be32(h + kPsdHeader, colourBytes);
    // The loop runs for P8 alone. A null palette gives black.
    for (uint32_t i = 0; i < 256 && colourBytes; ++i) {
        const uint32_t c = palette ? palette[i] : 0;
        h[30 + i] = uint8_t(c >> 16), h[30 + 256 + i] = uint8_t(c >> 8), h[30 + 512 + i] = uint8_t(c);
    }
    // Empty resources and layers (their lengths are the zeros above), then
    // compression 0 and the raw channels.
    uint8_t *channels = h + 40 + colourBytes;
    // The reverse of the raw branch in ImgPsdRead: ARGB goes out as red, green, blue and then
    // alpha.
    for (uint32_t c = 0; c < used; ++c) {
        const uint8_t *src = levels[0] + ChannelByte(used, c);
        for (uint64_t p = 0; p < plane; ++p)
            channels[c * plane + p] = src[p * used];
    }
    return true;
}
