// PCX files (version 5, run-length coded, 8 bits per plane) and DCX files,
// the multi-page container, whose page k is level k of a mip chain. See
// docs/formats/pcx.md.
//
// The probes check every field and offset; the PCX reader's reads past the
// end of the coded data give 0, and a DCX holds no more levels than the
// chain of its first page has.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

using namespace IImg;

namespace {

constexpr size_t kHeader = 128;
constexpr size_t kTable = 769;  // the marker 12, then 256 entries of red, green, blue
constexpr uint32_t kTableMarker = 12;
constexpr uint32_t kDcxMagic = 987654321;
// Sizes the offset array that ImgDcxProbe keeps on the stack, 4 KB in all. A table filled to this
// limit has no closing zero entry.
constexpr uint32_t kDcxMaxPages = 1024;

struct Header {
    uint32_t manufacturer, version, encoding, bits, xMin, yMin, xMax, yMax, reserved, planes, lineBytes, paletteKind;
};

// The size test comes first, so data shorter than 128 bytes fail before a field is read. Bytes 12
// to 63, the resolution and the 16-colour palette, are passed over.
bool ReadHeader(const FileBytes &f, Header *h) {
    return f.bytes >= kHeader && f.U8(0, &h->manufacturer) && f.U8(1, &h->version) && f.U8(2, &h->encoding) &&
           f.U8(3, &h->bits) && f.U16(4, &h->xMin) && f.U16(6, &h->yMin) && f.U16(8, &h->xMax) &&
           f.U16(10, &h->yMax) && f.U8(64, &h->reserved) && f.U8(65, &h->planes) && f.U16(66, &h->lineBytes) &&
           f.U16(68, &h->paletteKind);
}

// Where plane k of a pixel lies: red in byte 2, green 1, blue 0.
uint32_t PlaneByte(uint32_t planes, uint32_t k) {
    return planes == 3 ? 2 - k : 0;
}

// Fills 768 bytes with red, green, blue triples. L8 gets a grey ramp whatever palette is given
// (entry 5 is 05 05 05); for another format a null palette gives black. The alpha byte of an entry
// is dropped.
void PutPalette(uint8_t *table, const uint32_t *palette, ImgFormat format) {
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t c = format == kImgFmtL8 ? i * 0x010101u : (palette ? palette[i] : 0);
        table[3 * i] = uint8_t(c >> 16), table[3 * i + 1] = uint8_t(c >> 8), table[3 * i + 2] = uint8_t(c);
    }
}

}  // namespace

// The results are written only after all tests have passed, so a refusal leaves the caller's
// variables alone. A null pointer counts as zero bytes and fails in ReadHeader.
bool ImgPcxProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount) {
    const FileBytes f{data, data ? bytes : 0};
    Header h;
    if (!ReadHeader(f, &h))
        return false;
    // The comparisons of the corners also keep the unsigned subtractions below from wrapping.
    if (h.manufacturer != 10 || h.version < 5 || h.encoding != 1 || h.bits != 8 || h.xMin > h.xMax ||
        h.yMin > h.yMax || h.reserved != 0 || (h.planes != 1 && h.planes != 3) ||
        (h.paletteKind != 1 && h.paletteKind != 2))
        return false;
    // Both corners belong to the image: xMin 0 and xMax 319 give a width of 320.
    const uint32_t width = h.xMax - h.xMin + 1, height = h.yMax - h.yMin + 1;
    // The reader takes exactly width pixels per plane line and has no step that skips padding, so
    // a longer stored line is refused.
    if (h.lineBytes != width || !SideOk(width, height))
        return false;
    ImgFormat fmt = kImgFmtRgb888;
    if (h.planes == 1)
        fmt = h.paletteKind == 2 ? kImgFmtL8 : kImgFmtP8;
    const bool table = fmt == kImgFmtP8;
    // The table is located from the end of the data, not from the end of the coded pixels. Testing
    // the size first keeps the subtraction from wrapping.
    if (table && (f.bytes < kHeader + kTable || f.data[f.bytes - kTable] != kTableMarker))
        return false;
    // Every scan line takes at least one byte per plane.
    if (f.bytes < kHeader + uint64_t(h.planes) * height + (table ? kTable : 0))
        return false;
    *format = fmt;
    *size = {width, height};
    *levelCount = 1;
    return true;
}

// Expects the format and size that ImgPcxProbe gave for the same bytes. Rows are written without
// padding, so levels[0] must hold width * height * bytes per pixel.
void ImgPcxRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette) {
    ASSERTMSG(levelCount == 1, "ImgPcx.cpp: level count other than 1");
    const FileBytes f{data, bytes};
    Header h;
    ASSERTMSG(ReadHeader(f, &h), "ImgPcx.cpp: header outside the data");
    const bool table = format == kImgFmtP8;
    ASSERTMSG(!table || (bytes >= kHeader + kTable && data[bytes - kTable] == kTableMarker),
              "ImgPcx.cpp: no 256-colour table");
    // The coded data stop where the table starts, so a short stream cannot take palette bytes for
    // pixels.
    const size_t end = table ? bytes - kTable : bytes;
    size_t at = kHeader;
    auto next = [&]() -> uint32_t { return at < end ? data[at++] : 0u; };
    const uint32_t bpp = ImgFmtGetBitsPerPixel(format) / 8;
    for (uint32_t y = 0; y < size.height; ++y) {
        uint8_t *row = levels[0] + size_t(y) * size.width * bpp;
        for (uint32_t k = 0; k < h.planes; ++k) {
            uint8_t *dst = row + PlaneByte(h.planes, k);
            // A run never carries over into the next plane line.
            for (uint32_t x = 0; x < size.width;) {
                uint32_t b = next(), n = 1;
                // The two top bits mark a run and the low six give its count: C5 20 writes five
                // pixels of 0x20. A count of 0 (byte 192) uses up its value byte and writes
                // nothing; the loop still ends, because past the end of the data next() gives 0, a
                // single pixel.
                if (b >= 192) {
                    n = b & 63;
                    b = next();
                }
                for (; n > 0 && x < size.width; --n, ++x)
                    dst[size_t(x) * bpp] = uint8_t(b);
            }
        }
    }
    // The file has no alpha, so each entry is made opaque. For the other formats the caller's
    // palette stays untouched.
    if (palette && table) {
        const uint8_t *t = data + bytes - kTable + 1;
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | uint32_t(t[3 * i]) << 16 | uint32_t(t[3 * i + 1]) << 8 | t[3 * i + 2];
    }
}

// Formats and sizes that do not fit are refused before out is touched; otherwise its old contents
// are replaced.
bool ImgPcxWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    if (levelCount != 1 || (format != kImgFmtRgb888 && format != kImgFmtL8 && format != kImgFmtP8))
        return false;
    if (size.width < 1 || size.height < 1 || size.width > 0xFFFF || size.height > 0xFFFF)
        return false;  // the header has 16 bits per side
    const uint32_t planes = format == kImgFmtRgb888 ? 3 : 1;
    const uint32_t bpp = planes;
    ArrayTruncate(out, 0);
    uint8_t *h = OutAppend(out, kHeader);
    memset(h, 0, kHeader);
    // The cleared bytes count too: xMin and yMin of 0 make the far corner width - 1, height - 1,
    // and ImgPcxProbe insists on 0 in the reserved byte 64.
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 8;
    Store16(h + 8, size.width - 1);
    Store16(h + 10, size.height - 1);
    Store16(h + 12, 72);
    Store16(h + 14, 72);
    h[65] = uint8_t(planes);
    Store16(h + 66, size.width);
    // The palette kind is what tells the one-plane formats apart on reading: 2 comes back as L8, 1
    // as P8.
    Store16(h + 68, format == kImgFmtL8 ? 2 : 1);
    uint8_t table[3 * 256];
    if (planes == 1) {
        PutPalette(table, palette, format);
        // The 16 colours in the header are the last 16 of the table, entries 240 to 255.
        memcpy(h + 16, table + 3 * 240, 48);
    }
    for (uint32_t y = 0; y < size.height; ++y) {
        const uint8_t *row = levels[0] + size_t(y) * size.width * bpp;
        for (uint32_t k = 0; k < planes; ++k) {
            const uint8_t *src = row + PlaneByte(planes, k);
            for (uint32_t x = 0; x < size.width;) {
                const uint8_t v = src[size_t(x) * bpp];
                uint32_t n = 1;
                // The count has six bits, hence the limit of 63. A run also stops at the end of
                // its plane line, where the reader would cut it off.
                while (n < 63 && x + n < size.width && src[size_t(x + n) * bpp] == v)
                    ++n;
                // A lone byte of 192 or more would be read as a run mark, so 200 goes out as 193,
                // 200. Smaller lone bytes are written as they are.
                if (n > 1 || v >= 192) {
                    uint8_t *p = OutAppend(out, 2);
                    p[0] = uint8_t(192 + n), p[1] = v;
                } else {
                    *OutAppend(out, 1) = v;
                }
                x += n;
            }
        }
    }
    // L8 gets a table as well, the grey ramp; on reading, the palette kind alone decides and the
    // table is not used.
    if (planes == 1) {
        uint8_t *t = OutAppend(out, kTable);
        t[0] = kTableMarker;
        memcpy(t + 1, table, sizeof(table));
    }
    return true;
}

bool ImgDcxProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount) {
    const FileBytes f{data, data ? bytes : 0};
    uint32_t magic;
    if (f.bytes < 12 || !f.U32(0, &magic) || magic != kDcxMagic)
        return false;
    uint32_t offsets[kDcxMaxPages];
    uint32_t pages = 0;
    for (; pages < kDcxMaxPages; ++pages) {
        uint32_t o;
        if (!f.U32(4 + 4 * uint64_t(pages), &o))
            return false;
        if (o == 0)
            break;
        // Strictly rising offsets let the next offset serve as the end of a page.
        if (pages && o <= offsets[pages - 1])
            return false;
        offsets[pages] = o;
    }
    if (pages == 0)
        return false;
    ImgFormat first = kImgFmtNone;
    ImgSize size0{}, expected{};
    // Pages beyond the chain of page 0 have no level to go to.
    uint32_t used = pages;
    for (uint32_t k = 0; k < used; ++k) {
        // The end comes from the full page table, not from the used count, so the last used page
        // still stops where an ignored one begins.
        const uint64_t start = offsets[k], end = k + 1 < pages ? offsets[k + 1] : f.bytes;
        if (start < 4 + 4 * uint64_t(pages) || start > end || end > f.bytes)
            return false;
        ImgFormat fmt;
        ImgSize s;
        uint32_t n;
        // Only the bytes of this page are passed on, so the colour table of a P8 page is looked
        // for at the end of the page and not of the file.
        if (!ImgPcxProbe(f.data + start, size_t(end - start), &fmt, &s, &n))
            return false;
        if (k == 0) {
            first = fmt;
            size0 = s;
            const uint32_t chain = ImgCalcLevelCount(s);
            if (used > chain)
                used = chain;
        } else if (fmt != first || s.width != expected.width || s.height != expected.height) {
            return false;
        }
        // Derived from the page just accepted, so each later page is compared with the one before
        // it.
        expected = LevelSize(s, 1);
    }
    *format = first;
    *size = size0;
    *levelCount = used;
    return true;
}

void ImgDcxRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette) {
    const FileBytes f{data, bytes};
    for (uint32_t k = 0; k < levelCount; ++k) {
        uint32_t start = 0, end = 0;
        ASSERTMSG(f.U32(4 + 4 * uint64_t(k), &start), "ImgPcx.cpp: page table outside the data");
        // The last page runs to the end of the data. With 1,024 pages there is no zero entry and
        // the word after the table already belongs to a page, so the test of k + 1 overrides what
        // was read there.
        if (!f.U32(4 + 4 * uint64_t(k + 1), &end) || end == 0 || k + 1 == kDcxMaxPages)
            end = uint32_t(bytes);
        ASSERTMSG(start <= end && end <= bytes, "ImgPcx.cpp: page outside the data");
        uint8_t *level = levels[k];
        // For P8 with a palette pointer each page overwrites the palette, and the table of the
        // last level read is the one that stays.
        ImgPcxRead(data + start, end - start, format, LevelSize(size, k), 1, &level, palette);
    }
}

bool ImgDcxWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    if (levelCount < 1 || levelCount > kDcxMaxPages)
        return false;
    // Magic, one offset per level and a closing zero unless the table is full: 3 levels take 4 +
    // 12 + 4 = 20 bytes, 1,024 take 4,100.
    const uint32_t tableBytes = 4 + 4 * levelCount + (levelCount < kDcxMaxPages ? 4 : 0);
    ArrayTruncate(out, 0);
    memset(OutAppend(out, tableBytes), 0, tableBytes);
    Store32(out->data, kDcxMagic);
    CArray<uint8_t> page;
    ArrayInit(&page, 256);
    bool ok = true;
    for (uint32_t k = 0; k < levelCount && ok; ++k) {
        ArrayTruncate(&page, 0);
        // ImgPcxWrite empties its output first, so a page is made in an array of its own and then
        // copied behind the table.
        ok = ImgPcxWrite(&levels[k], palette, format, LevelSize(size, k), 1, &page);
        if (ok) {
            // Stored before the page is appended, while the count is still the offset at which the
            // page will start.
            Store32(out->data + 4 + 4 * k, out->count);
            memcpy(OutAppend(out, page.count), page.data, page.count);
        }
    }
    // After a failed page, out still holds the table and the pages done so far; its contents count
    // only when true is returned.
    ArrayDestroy(&page);
    return ok;
}
