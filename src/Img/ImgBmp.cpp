// BMP files: 8-bit palettized images, uncoded or RLE8 coded, and 16, 24 and
// 32-bit images with or without channel masks; stored bottom row first. See
// docs/formats/bmp.md.
//
// The probe is the only check of outside bytes: fields go through a
// bounds-checked reader, sizes are 64-bit, the palette lies inside the data
// and uncoded rows fit in it. RLE8 reads past the end give 0 and every code
// stops at the image's end.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

using namespace IImg;

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kWrittenInfo = 40;
constexpr uint32_t kNone = 0, kRle8 = 1, kBitFields = 3;

// Field offsets count from the file's first byte, and the info header begins at 14. The last three
// fields exist only in headers of 40 bytes or more, so their defaults describe a shorter one:
// uncoded, with no sizes given.
struct Header {
    uint32_t fileSize, reserved, dataOffset, infoSize, width, height, planes, bits;
    uint32_t compression = kNone, imageSize = 0, coloursUsed = 0;
    uint64_t PaletteStart() const {
        // Masks that follow a 40-byte header push the palette back 12 bytes, to 14 + 40 + 12 = 66
        // instead of 54. Longer headers hold the masks inside infoSize.
        return kFileHeader + uint64_t(infoSize) + (infoSize == 40 && compression == kBitFields ? 12 : 0);
    }
    // Stored rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 units, so 16 bytes for 15 of pixels.
    uint64_t RowBytes() const { return (uint64_t(width) * bits + 31) / 32 * 4; }
};

bool ReadHeader(const FileBytes &f, Header *h) {
    // 30 bytes reach the end of the bits field, the last one each header must have. The length
    // test comes first so the signature is not read from empty data.
    if (f.bytes < 30 || f.data[0] != 'B' || f.data[1] != 'M')
        return false;
    if (!f.U32(2, &h->fileSize) || !f.U32(6, &h->reserved) || !f.U32(10, &h->dataOffset) ||
        !f.U32(14, &h->infoSize) || !f.U32(18, &h->width) || !f.U32(22, &h->height) || !f.U16(26, &h->planes) ||
        !f.U16(28, &h->bits))
        return false;
    if (h->infoSize >= 40)
        return f.U32(30, &h->compression) && f.U32(34, &h->imageSize) && f.U32(46, &h->coloursUsed);
    return true;
}

// The file's format, or kImgFmtNone.
ImgFormat FormatOf(const FileBytes &f, const Header &h) {
    if (h.infoSize >= 40 && h.compression == kBitFields) {
        // The colour masks sit at 54 = 14 + 40 whether they follow a 40-byte header or belong to a
        // longer one. The alpha mask at 66 lies inside the header only from infoSize 56 on.
        ImgChannelMasks m{};
        if (!f.U32(54, &m.red) || !f.U32(58, &m.green) || !f.U32(62, &m.blue))
            return kImgFmtNone;
        if (h.infoSize >= 56 && !f.U32(66, &m.alpha))
            return kImgFmtNone;
        // An 8-bit file may declare bit fields with every mask zero. It counts as palettized if it
        // also names a colour count.
        if (h.bits == 8 && h.coloursUsed && !m.red && !m.green && !m.blue && !m.alpha)
            return kImgFmtP8;
        const ImgFormat fmt = ImgFmtFindByMasks(m, 0);
        // Rows are copied pixel for pixel, so the format must take exactly
        // the file's bytes per pixel.
        if (fmt == kImgFmtNone || ImgFmtGetBitsPerPixel(fmt) != h.bits)
            return kImgFmtNone;
        return fmt;
    }
    switch (h.bits) {
    case 8:
        return kImgFmtP8;
    case 16:
        return kImgFmtRgb555;
    // Covers 24 and 32 bits without masks. For 32 bits the format is smaller than the file's
    // pixel, and ImgBmpRead drops each fourth byte.
    default:
        return kImgFmtRgb888;
    }
}

// RLE8 codes of one image into at most `space` bytes; returns the length,
// or space + 1 when they do not fit.
uint64_t EncodeRle8(const uint8_t *level, ImgSize size, uint8_t *out, uint64_t space) {
    uint64_t at = 0;
    bool fits = true;
    // Keeps at <= space, so space - at cannot wrap. A pair that does not fit clears fits, which
    // ends both loops.
    auto put = [&](uint32_t a, uint32_t b) {
        if (space - at < 2) {
            fits = false;
            return;
        }
        out[at++] = uint8_t(a);
        out[at++] = uint8_t(b);
    };
    for (uint32_t r = 0; r < size.height && fits; ++r) {
        const uint8_t *row = level + size_t(size.height - 1 - r) * size.width;  // bottom row first
        uint32_t pendingStart = 0, pending = 0;
        // Writes the pixels collected since the last run. An absolute run needs a count of at
        // least 3, because 0 followed by 0, 1 or 2 means end of line, end of bitmap or delta. One
        // or two pixels therefore go out as runs of length 1.
        auto flush = [&]() {
            if (pending >= 3) {
                // Escape byte, count, pixels and a pad byte after an odd count: 3 pixels take 2 +
                // 3 + 1 = 6 bytes.
                const uint64_t n = 2 + pending + (pending & 1);
                if (space - at < n) {
                    fits = false;
                    return;
                }
                out[at++] = 0;
                out[at++] = uint8_t(pending);
                memcpy(out + at, row + pendingStart, pending);
                at += pending;
                if (pending & 1)
                    out[at++] = 0;
            } else {
                for (uint32_t k = 0; k < pending; ++k)
                    put(1, row[pendingStart + k]);
            }
            pending = 0;
        };
        // Runs of 4 or more get their own code and shorter ones join the pending pixels. The row 7
        // 7 7 7 7 1 2 3 becomes (5, 7), then 0, 3, 1, 2, 3, 0, then the end code.
        for (uint32_t x = 0; x < size.width && fits;) {
            uint32_t run = 1;
            // The count is a single byte, so a longer run is split at 255.
            while (run < 255 && x + run < size.width && row[x + run] == row[x])
                ++run;
            if (run >= 4) {
                flush();
                put(run, row[x]);
                x += run;
                continue;
            }
            if (!pending)
                pendingStart = x;
            ++pending;
            ++x;
            // 254 is the largest even count a byte holds, so a full absolute run needs no padding.
            // Flushing at the row's end keeps pixels from crossing into the next row.
            if (pending == 254 || x == size.width)
                flush();
        }
        put(0, r + 1 == size.height ? 1 : 0);
    }
    return fits ? at : space + 1;
}

// Fills the whole level whatever the codes say. Once the data run out, next() yields the pair 0,
// 0, an end of line, so each remaining row is filled with 255 and the loop still ends.
void DecodeRle8(const uint8_t *data, size_t bytes, uint64_t at, ImgSize size, uint8_t *level) {
    const uint64_t w = size.width, count = w * size.height;
    auto next = [&]() -> uint32_t { return at < bytes ? data[at++] : (++at, 0u); };
    // Pixel p of the file order (bottom row first).
    auto pixel = [&](uint64_t p) -> uint8_t & { return level[(size.height - 1 - p / w) * w + p % w]; };
    uint64_t row = 0, x = 0;  // x == w: the row is full and runs are dropped up to the end of line
    while (row * w + x < count) {
        const uint32_t n = next(), v = next();
        if (n > 0) {
            // A run longer than the rest of the row is cut there and does not wrap into the next.
            for (uint32_t k = 0; k < n && x < w; ++k)
                pixel(row * w + x++) = uint8_t(v);
            continue;
        }
        if (v == 0) {  // end of line
            for (; x < w; ++x)
                pixel(row * w + x) = 255;
            ++row, x = 0;
        } else if (v == 1) {  // end of bitmap
            for (uint64_t p = row * w + x; p < count; ++p)
                pixel(p) = 255;
            return;
        } else if (v == 2) {  // delta: the pixels passed over are 0
            const uint64_t dx = next(), dy = next();
            uint64_t p = row * w + x;
            // The target is clamped to the pixel count, so a delta cannot leave the image. With w
            // = 10, row 0 and x = 8, a delta of (4, 1) gives 8 + 4 + 10 = 22, which is row 2, x =
            // 2.
            const uint64_t target = p + dx + dy * w < count ? p + dx + dy * w : count;
            for (; p < target; ++p)
                pixel(p) = 0;
            row = p / w, x = p % w;
        } else {  // absolute run, padded to an even length
            // All v bytes are consumed even when the row is full; otherwise leftover pixels would
            // be read as codes.
            for (uint32_t k = 0; k < v; ++k) {
                const uint32_t b = next();
                if (x < w)
                    pixel(row * w + x++) = uint8_t(b);
            }
            if (v & 1)
                next();
        }
    }
}

bool WriteBmp(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
              uint32_t levelCount, CArray<uint8_t> *out, bool coded) {
    if (levelCount != 1)
        return false;
    // These two need masks in the file, since FormatOf takes 16 bits without masks as RGB 555 and
    // 32 bits without masks as RGB 888.
    const bool masks = format == kImgFmtXrgb8888 || format == kImgFmtRgb565;
    if (!masks && format != kImgFmtRgb888 && format != kImgFmtRgb555 && format != kImgFmtP8)
        return false;
    const bool paletted = format == kImgFmtP8;
    const uint32_t bits = ImgFmtGetBitsPerPixel(format);
    const uint32_t headers = uint32_t(kFileHeader) + kWrittenInfo + (masks ? 12 : 0) + (paletted ? 1024 : 0);
    // Uncoded rows start on a multiple of 4: 54 becomes 56, 66 becomes 68 and, with a palette,
    // 1078 becomes 1080.
    const uint32_t rawOffset = (headers + 3) & ~3u;
    const uint64_t rowBytes = (uint64_t(size.width) * bits + 31) / 32 * 4;
    const size_t levelRow = size_t(size.width) * bits / 8;
    const uint64_t rawBytes = rowBytes * size.height;

    ArrayTruncate(out, 0);
    // Room for the uncoded file is reserved up front, and the end is cut off later if the coded
    // form wins. h is used after that cut too, so the shortening must leave the storage where it
    // is.
    uint8_t *h = OutAppend(out, rawOffset + rawBytes);
    // Fields not stored below stay 0, among them the reserved field, which the probe requires to
    // be 0, and the compression of a plain file.
    memset(h, 0, rawOffset);
    h[0] = 'B', h[1] = 'M';
    Store32(h + 14, kWrittenInfo);
    Store32(h + 18, size.width);
    Store32(h + 22, size.height);
    Store16(h + 26, 1);
    Store16(h + 28, bits);
    if (masks) {
        ImgChannelMasks m;
        ImgFmtGetChannelMasks(&m, format);
        Store32(h + 30, kBitFields);
        Store32(h + 54, m.red);
        Store32(h + 58, m.green);
        Store32(h + 62, m.blue);
    }
    if (paletted) {
        Store32(h + 46, 256);
        Store32(h + 50, 256);
        for (uint32_t i = 0; i < 256; ++i) {
            // Without a palette the entries are black. The fourth byte is written as 0, and
            // reading sets alpha to 255 again.
            const uint32_t c = palette ? palette[i] : 0;
            Store32(h + 54 + 4 * i, c & 0xFFFFFF);
        }
    }
    uint32_t offset = rawOffset;
    uint64_t dataBytes = rawBytes;
    if (coded && paletted) {
        // Coded data follow the palette directly and are kept only when the
        // file comes out shorter.
        const uint64_t space = uint64_t(rawOffset) + rawBytes - headers;
        const uint64_t n = EncodeRle8(levels[0], size, h + headers, space);
        // When the codes do not fit, n is space + 1 and the sum is one above the uncoded length,
        // so this test also rejects a failed encoding.
        if (uint64_t(headers) + n < uint64_t(rawOffset) + rawBytes) {
            offset = headers;
            dataBytes = n;
            Store32(h + 30, kRle8);
        }
    }
    // Tells the two layouts apart, because a palettized file's headers end at 1078 and its uncoded
    // rows start at 1080. The rows are written after the attempt at coding, which used the same
    // bytes.
    if (offset == rawOffset) {
        uint8_t *rows = h + rawOffset;
        for (uint32_t y = 0; y < size.height; ++y) {
            uint8_t *dst = rows + y * rowBytes;
            memcpy(dst, levels[0] + size_t(size.height - 1 - y) * levelRow, levelRow);
            memset(dst + levelRow, 0, size_t(rowBytes - levelRow));
        }
    }
    const uint64_t total = offset + dataBytes;
    ArrayTruncate(out, uint32_t(total));
    // The probe compares this field with the real length, so it must be the length after the cut.
    Store32(h + 2, uint32_t(total));
    Store32(h + 10, offset);
    Store32(h + 34, uint32_t(dataBytes));
    return true;
}

}  // namespace

// The outputs are set only when every check has passed. Null data count as 0 bytes and fail in
// ReadHeader.
bool ImgBmpProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount) {
    const FileBytes f{data, data ? bytes : 0};
    Header h;
    if (!ReadHeader(f, &h))
        return false;
    // An infoSize of 16 just covers the bits field, 14 + 16 = 30. The stated file size must match
    // exactly, so trailing bytes are refused.
    if (h.fileSize != f.bytes || h.reserved != 0 || h.infoSize < 16 || h.infoSize > f.bytes ||
        h.dataOffset < kFileHeader + uint64_t(h.infoSize) || h.planes != 1)
        return false;
    if (h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        return false;
    // Zero sides cannot be made; a negative height (top-down rows) reads as
    // a side far above the limit.
    if (!SideOk(h.width, h.height))
        return false;
    if (h.compression != kNone && !(h.compression == kRle8 && h.bits == 8) && h.compression != kBitFields)
        return false;
    const ImgFormat fmt = FormatOf(f, h);
    if (fmt == kImgFmtNone)
        return false;
    if (fmt == kImgFmtP8) {
        // The colours the header counts must fit between the palette's start and the pixel data. A
        // count of 0 passes, and ImgBmpRead then takes as many entries as the gap holds.
        if (h.infoSize < 40 || h.dataOffset < h.PaletteStart() ||
            h.dataOffset - h.PaletteStart() < uint64_t(h.coloursUsed) * 4)
            return false;
    }
    if (uint64_t(h.imageSize) + h.dataOffset > h.fileSize)
        return false;
    // Coded data have no length known in advance, so only uncoded rows are measured. An imageSize
    // of 0 means not stated.
    if (h.compression != kRle8) {
        const uint64_t rows = h.RowBytes() * h.height;
        if ((h.imageSize && h.imageSize < rows) || uint64_t(h.dataOffset) + rows > f.bytes)
            return false;
    }
    *format = fmt;
    *size = {h.width, h.height};
    *levelCount = 1;
    return true;
}

void ImgBmpRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette) {
    ASSERTMSG(levelCount == 1, "ImgBmp.cpp: level count other than 1");
    const FileBytes f{data, bytes};
    Header h;
    ASSERTMSG(ReadHeader(f, &h), "ImgBmp.cpp: header outside the data");
    if (palette) {
        const uint64_t start = h.PaletteStart();
        // The gap before the pixel data decides how many entries are read, not coloursUsed.
        // Entries beyond it become opaque black.
        const uint64_t gap = h.dataOffset > start ? h.dataOffset - start : 0;
        const uint64_t n = gap / 4 < kImgPaletteEntries ? gap / 4 : kImgPaletteEntries;
        for (uint32_t i = 0; i < kImgPaletteEntries; ++i) {
            const uint64_t at = start + 4 * uint64_t(i);
            palette[i] = i < n && f.Has(at, 4) ? 0xFF000000u | (Load32(data + at) & 0xFFFFFF) : 0xFF000000u;
        }
    }
    if (h.compression == kRle8) {
        ASSERTMSG(h.bits == 8 && ImgFmtGetBitsPerPixel(format) == 8, "ImgBmp.cpp: RLE8 without 8-bit pixels");
        DecodeRle8(data, bytes, h.dataOffset, size, levels[0]);
        return;
    }
    const uint32_t fileBpp = h.bits / 8, bpp = ImgFmtGetBitsPerPixel(format) / 8;
    // The one allowed mismatch is a 32-bit file read into 24-bit pixels. The copy below handles it
    // by taking the first 3 bytes of every 4.
    ASSERTMSG(fileBpp == bpp || (fileBpp == 4 && bpp == 3), "ImgBmp.cpp: pixel size differs from the file's");
    const uint64_t rowBytes = h.RowBytes();
    ASSERTMSG(f.Has(h.dataOffset, rowBytes * size.height), "ImgBmp.cpp: rows outside the data");
    for (uint32_t y = 0; y < size.height; ++y) {
        const uint8_t *src = data + h.dataOffset + y * rowBytes;
        // Rows in the level are packed without padding, so the destination steps by width * bpp
        // while the source steps by rowBytes.
        uint8_t *dst = levels[0] + size_t(size.height - 1 - y) * size.width * bpp;
        if (fileBpp == bpp) {
            memcpy(dst, src, size_t(size.width) * bpp);
        } else {
            for (uint32_t x = 0; x < size.width; ++x)
                memcpy(dst + 3 * size_t(x), src + 4 * size_t(x), 3);
        }
    }
}

bool ImgBmpWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    return WriteBmp(levels, palette, format, size, levelCount, out, false);
}

// Coding applies to palettized images only. Other formats, and images whose codes come out no
// shorter, are stored as uncoded rows.
bool ImgRleWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    return WriteBmp(levels, palette, format, size, levelCount, out, true);
}
