// TGA files: colour-mapped, true-colour and grey images, uncoded or
// run-length coded, with the 2.0 footer. See docs/formats/tga.md.
//
// The probe is the only check of outside bytes: it reads every header field
// through a bounds-checked reader, sizes in 64 bits, and refuses zero or
// oversized sides. Run-length data are decoded within the pixel data and the
// level; pixels a short stream leaves unwritten are 0.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

using namespace IImg;

namespace {

// Maps a TGA file onto one image level and back. ImgTgaProbe parses the header into a TgaHeader,
// lets FormatOf choose the image format and checks that the parts fit the file; ImgTgaRead takes
// that format and size, parses the same header again and fills a level and palette which the
// caller owns. ImgTgaWrite goes the other way, choosing header values that FormatOf turns back
// into the same format. Encode and the packet loop in ImgTgaRead share one packet layout, so a
// change to either needs the other. No state is kept between calls.
constexpr size_t kTgaHeader = 18;
// Two 32-bit offsets, the 17 characters of the signature and its zero byte: 8 + 18 = 26.
constexpr size_t kFooter = 26;
constexpr char kSignature[] = "TRUEVISION-XFILE.";  // then a zero byte

struct TgaHeader {
    uint32_t idLength, mapType, imageType, mapFirst, mapLength, mapBits, width, height, depth, descriptor;
    // The low three bits give the kind and bit 3 marks run-length coding, so image type 10 is kind
    // 2 coded and type 2 the same kind uncoded.
    uint32_t Kind() const { return imageType & 7; }
    bool Coded() const { return (imageType & 8) != 0; }
    bool HasMap() const { return (mapType & 1) != 0; }
    // Entry widths round up to whole bytes, so 15-bit entries take 2. Just the mapLength stored
    // entries count, since mapFirst shifts palette indices and takes no room in the file.
    uint64_t MapBytes() const { return HasMap() ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0; }
    uint64_t DataStart() const { return kTgaHeader + idLength + MapBytes(); }
};

// Stops at the first field that lies outside the data, leaving the later ones unset, so the header
// may be used only after a true result. Bytes 8 to 11 are passed over.
bool ReadTgaHeader(const FileBytes &f, TgaHeader *h) {
    return f.U8(0, &h->idLength) && f.U8(1, &h->mapType) && f.U8(2, &h->imageType) && f.U16(3, &h->mapFirst) &&
           f.U16(5, &h->mapLength) && f.U8(7, &h->mapBits) && f.U16(12, &h->width) && f.U16(14, &h->height) &&
           f.U8(16, &h->depth) && f.U8(17, &h->descriptor);
}

ImgFormat FormatOf(const TgaHeader &h) {
    // The low four bits of the descriptor count the alpha bits of a pixel. At depth 16 they alone
    // tell Argb1555 from Rgb555, and at depth 8 A8 from L8.
    const uint32_t alpha = h.descriptor & 15;
    switch (h.Kind()) {
    case 1:
        return h.HasMap() && h.depth == 8 ? kImgFmtP8 : kImgFmtNone;
    case 2:
        switch (h.depth) {
        case 32:
            return kImgFmtArgb8888;
        case 24:
            return kImgFmtRgb888;
        case 16:
            return alpha == 1 ? kImgFmtArgb1555 : kImgFmtRgb555;
        case 15:
            return kImgFmtRgb555;
        case 8:
            return alpha == 8 ? kImgFmtA8 : kImgFmtL8;
        default:
            return kImgFmtNone;
        }
    case 3:
        return h.depth == 8 ? (alpha == 8 ? kImgFmtA8 : kImgFmtL8) : kImgFmtNone;
    default:
        return kImgFmtNone;
    }
}

// The footer's two offsets when the file ends with one.
bool FindFooter(const FileBytes &f, uint32_t *extension, uint32_t *developer) {
    // Also keeps the subtractions below from wrapping on a short file.
    if (f.bytes <= kFooter)
        return false;
    char tail[sizeof(kSignature)];
    memcpy(tail, f.data + f.bytes - 18, 18);
    // The last byte is tested first because it terminates the string that the comparison then
    // reads.
    if (tail[17] != 0 || StrCompareNoCaseA(tail, kSignature) != 0)
        return false;
    return f.U32(f.bytes - kFooter, extension) && f.U32(f.bytes - kFooter + 4, developer);
}

// Opaque ARGB of a colour map entry of 15, 16, 24 or 32 bits.
uint32_t MapEntry(const uint8_t *p, uint32_t bits) {
    if (bits == 24)
        return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    // Here the entry's own alpha byte is kept, so the result need not be opaque.
    if (bits == 32)
        return Load32(p);
    const uint32_t v = Load16(p);
    // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
    // 255, 16 becomes 128 | 4 = 132 and 0 stays 0.
    auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
    // A 15-bit entry has no alpha bit and is opaque; a 16-bit one takes its alpha from the top
    // bit. 0x7C00 gives 0xFFFF0000 at 15 bits but 0x00FF0000 at 16.
    const uint32_t alpha = bits == 15 || (v & 0x8000) ? 0xFF000000u : 0;
    return alpha | widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
}

// Run-length codes `count` pixels of `bpp` bytes into at most `space` bytes;
// returns the length written, or space + 1 when the code does not fit.
uint64_t Encode(const uint8_t *pixels, uint64_t count, uint32_t bpp, uint8_t *out, uint64_t space) {
    uint64_t at = 0;
    // Points at the count byte of the raw packet still open for more pixels, or is null when the
    // next single pixel must start a new one.
    uint8_t *rawHeader = nullptr;
    for (uint64_t i = 0; i < count;) {
        const uint8_t *p = pixels + i * bpp;
        uint32_t same = 0;
        // Counts the repeats after the first pixel, at most 127 since the packet's count has seven
        // bits. The test against count comes before memcmp so that no pixel past the end is read.
        while (same < 127 && i + 1 + same < count && memcmp(p, p + (1 + same) * bpp, bpp) == 0)
            ++same;
        if (same) {
            // Each check comes before its write, so at never passes space and the subtraction
            // cannot wrap.
            if (space - at < 1 + uint64_t(bpp))
                return space + 1;
            // The header stores the pixel count less one. With one-byte pixels, A A A B becomes
            // 0x82 A 0x00 B: a run of three, then a raw packet of one.
            out[at++] = uint8_t(0x80 | same);
            memcpy(out + at, p, bpp);
            at += bpp;
            // A run closes the raw packet before it; adding later pixels to that count would make
            // a reader take the run's bytes for pixels.
            rawHeader = nullptr;
            i += same + 1;
            continue;
        }
        // A count byte of 127 already stands for 128 pixels, so the next one needs a new packet.
        if (!rawHeader || *rawHeader == 127) {
            if (space - at < 1)
                return space + 1;
            rawHeader = out + at++;
            *rawHeader = 0;
        } else {
            ++*rawHeader;
        }
        if (space - at < bpp)
            return space + 1;
        memcpy(out + at, p, bpp);
        at += bpp;
        ++i;
    }
    return at;
}

}  // namespace

// The outputs are written only once all the checks have passed, so a refusal leaves them as they
// were.
bool ImgTgaProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount) {
    // Null data counts as an empty file and fails the length test.
    const FileBytes f{data, data ? bytes : 0};
    TgaHeader h;
    if (f.bytes < kTgaHeader || !ReadTgaHeader(f, &h))
        return false;
    const ImgFormat fmt = FormatOf(h);
    if (fmt == kImgFmtNone)
        return false;
    const uint32_t alpha = h.descriptor & 15;
    // Depths 15, 16 and 24 may claim at most one alpha bit, the others at most 8 and no more than
    // the depth itself.
    if (alpha > h.depth || alpha > 8 || (alpha > 1 && (h.depth == 15 || h.depth == 16 || h.depth == 24)))
        return false;
    // A map is checked even when the pixels don't use it, because its size moves the start of the
    // pixel data. First 16 with length 240 just fits the 256 entries; length 241 is refused.
    if (h.HasMap() && (h.mapLength < 1 || h.mapFirst + h.mapLength > 256 ||
                       (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32)))
        return false;
    // A zero side cannot be made into an image.
    if (!SideOk(h.width, h.height))
        return false;
    // The length of coded pixels is unknown until they are decoded, so for them only the header,
    // the identification field and the map must be present.
    const uint64_t pixels = h.Coded() ? 0 : uint64_t(h.width) * h.height * ((h.depth + 7) / 8);
    const uint64_t required = h.DataStart() + pixels;
    if (f.bytes < required)
        return false;
    uint32_t extension, developer;
    if (FindFooter(f, &extension, &developer)) {
        // An uncoded 2x2 image of 24 bits with no map or identification field needs 18 + 12 = 30
        // bytes, so with a footer the file must have at least 56.
        if (f.bytes < required + kFooter || extension > f.bytes || developer > f.bytes)
            return false;
        // An offset of 0 means the area is absent. Any other must not point into the header, map
        // or uncoded pixels.
        if ((extension && extension < required) || (developer && developer < required))
            return false;
    }
    *format = fmt;
    *size = {h.width, h.height};
    *levelCount = 1;
    return true;
}

void ImgTgaRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette) {
    ASSERTMSG(levelCount == 1, "ImgTga.cpp: level count other than 1");
    const FileBytes f{data, bytes};
    TgaHeader h;
    ASSERTMSG(ReadTgaHeader(f, &h), "ImgTga.cpp: header outside the data");
    const uint64_t mapStart = kTgaHeader + h.idLength;
    if (palette) {
        const uint32_t entryBytes = (h.mapBits + 7) / 8;
        // Entries that the map does not reach stay opaque black.
        for (uint32_t i = 0; i < kImgPaletteEntries; ++i)
            palette[i] = 0xFF000000u;
        if (h.HasMap())
            for (uint32_t i = 0; i < h.mapLength && h.mapFirst + i < kImgPaletteEntries; ++i)
                if (f.Has(mapStart + uint64_t(i) * entryBytes, entryBytes))
                    palette[h.mapFirst + i] = MapEntry(data + mapStart + uint64_t(i) * entryBytes, h.mapBits);
    }

    // Becomes the exclusive end of the pixel data: the footer or the nearer of its two areas. In a
    // 1000-byte file with a footer, an extension at 900 and no developer area, 974 is lowered to
    // 900.
    uint64_t end = bytes;
    uint32_t extension, developer;
    if (FindFooter(f, &extension, &developer)) {
        end = bytes - kFooter;
        if (extension && extension < end)
            end = extension;
        if (developer && developer < end)
            end = developer;
    }
    uint64_t at = h.DataStart();
    const uint32_t bpp = ImgFmtGetBitsPerPixel(format) / 8;
    const uint64_t count = uint64_t(size.width) * size.height;
    const size_t rowBytes = size_t(size.width) * bpp;
    uint8_t *level = levels[0];
    // Without this bit the file's first row is the bottom one: at height 3, file row 0 goes to
    // level row 2.
    const bool topFirst = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    // The level row of the file's row r.
    auto rowOf = [&](uint64_t r) { return level + (topFirst ? r : size.height - 1 - r) * rowBytes; };
    // Testing at against end first keeps the subtraction from wrapping.
    auto available = [&](uint64_t n) { return at <= end && n <= end - at; };

    if (!h.Coded()) {
        // Whole rows copied as they stand; pixels a short file leaves are 0.
        const uint64_t stored = at <= end ? (end - at) / bpp : 0;
        // The division above drops a partly stored pixel. The level is cleared only when pixels
        // are missing, as otherwise each byte gets overwritten.
        const uint64_t n = stored < count ? stored : count;
        if (n < count)
            memset(level, 0, size_t(count) * bpp);
        const uint8_t *src = data + at;
        for (uint64_t r = 0; r * size.width < n; ++r) {
            // The last row may be partial: with 10 pixels at width 4 the rows take 4, 4 and 2.
            const uint64_t inRow = n - r * size.width < size.width ? n - r * size.width : size.width;
            uint8_t *row = rowOf(r);
            if (!rightToLeft) {
                memcpy(row, src, size_t(inRow * bpp));
            } else {
                // Mirrors the order of the pixels but not the bytes inside each one.
                for (uint64_t c = 0; c < inRow; ++c)
                    memcpy(row + (size.width - 1 - c) * bpp, src + c * bpp, bpp);
            }
            src += rowBytes;
        }
        return;
    }
    // Packets run on across row ends; a packet passing the last pixel is
    // read whole and its surplus dropped. The cursor steps along the file's
    // rows without dividing.
    memset(level, 0, size_t(count) * bpp);
    // p counts the pixels placed; r and c are the file's row and column for the next one.
    uint64_t p = 0, r = 0;
    uint32_t c = 0;
    uint8_t *row = rowOf(0);
    auto put = [&](const uint8_t *src) {
        memcpy(row + size_t(rightToLeft ? size.width - 1 - c : c) * bpp, src, bpp);
        ++p;
        if (++c == size.width) {
            c = 0;
            // row stays put after the last row, since rowOf must not be given a row equal to the
            // height.
            if (++r < size.height)
                row = rowOf(r);
        }
    };
    while (p < count && available(1)) {
        const uint32_t header = data[at++];
        const uint32_t n = (header & 127) + 1;
        if (header & 128) {
            if (!available(bpp))
                break;
            // A run stores its pixel once, so at stays still while the pixel is put n times and
            // then moves on by a single pixel.
            for (uint32_t k = 0; k < n && p < count; ++k)
                put(data + at);
            at += bpp;
        } else {
            // Room is tested pixel by pixel, so a raw packet cut short still yields the whole
            // pixels it has.
            for (uint32_t k = 0; k < n && available(bpp); ++k, at += bpp)
                if (p < count)
                    put(data + at);
        }
    }
}

// Refuses an unsupported format, size or level count before touching out. It then reserves room
// for uncoded pixels and cuts the array to the length really used.
bool ImgTgaWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    if (levelCount != 1)
        return false;
    uint32_t imageType, descriptor;
    // The descriptor carries just the alpha bit count; its two direction bits stay 0, which means
    // bottom-up and left to right.
    switch (format) {
    case kImgFmtArgb8888:
        imageType = 2, descriptor = 8;
        break;
    case kImgFmtArgb1555:
        imageType = 2, descriptor = 1;
        break;
    case kImgFmtRgb888:
    case kImgFmtRgb555:
        imageType = 2, descriptor = 0;
        break;
    case kImgFmtL8:
        imageType = 3, descriptor = 0;
        break;
    case kImgFmtA8:
        imageType = 3, descriptor = 8;
        break;
    case kImgFmtP8:
        imageType = 1, descriptor = 8;
        break;
    default:
        return false;
    }
    if (size.width < 1 || size.height < 1 || size.width > 0xFFFF || size.height > 0xFFFF)
        return false;  // the header has 16 bits per side, and no file has a side of 0
    const bool mapped = format == kImgFmtP8;
    // Alpha is stored only when the palette has some, giving a map of 1024 bytes instead of 768.
    const uint32_t mapBits = mapped ? (palette && ImgPalHasAlpha(palette) ? 32 : 24) : 0;
    const uint32_t mapBytes = mapped ? 256 * mapBits / 8 : 0;
    const uint32_t bpp = ImgFmtGetBitsPerPixel(format) / 8;
    const size_t rowBytes = size_t(size.width) * bpp;
    const uint64_t raw = uint64_t(rowBytes) * size.height;

    ArrayTruncate(out, 0);
    // The pointers below all lead into this one block, so nothing more may be appended to out
    // while they are in use.
    uint8_t *head = OutAppend(out, kTgaHeader + mapBytes + raw + kFooter);
    // Also sets the fields not written below, among them the identification length and the first
    // map index, to 0.
    memset(head, 0, kTgaHeader);
    head[1] = mapped ? 1 : 0;
    head[2] = uint8_t(imageType);
    if (mapped) {
        Store16(head + 5, 256);
        head[7] = uint8_t(mapBits);
    }
    Store16(head + 12, size.width);
    Store16(head + 14, size.height);
    head[16] = uint8_t(bpp * 8);
    head[17] = uint8_t(descriptor);
    uint8_t *map = head + kTgaHeader;
    for (uint32_t i = 0; i < 256 && mapped; ++i) {
        const uint32_t c = palette ? palette[i] : 0xFF000000u;
        map[0] = uint8_t(c), map[1] = uint8_t(c >> 8), map[2] = uint8_t(c >> 16);
        if (mapBits == 32)
            map[3] = uint8_t(c >> 24);
        // After 256 entries map has moved on to the first pixel byte; without a map it is there
        // already.
        map += mapBits / 8;
    }

    // File order is bottom-up; the coder runs on across row ends.
    CArray<uint8_t> flipped;
    uint8_t *rows = OutAppend(&flipped, raw);
    for (uint32_t y = 0; y < size.height; ++y)
        memcpy(rows + size_t(y) * rowBytes, levels[0] + size_t(size.height - 1 - y) * rowBytes, rowBytes);
    uint8_t *pixels = map;
    // The coder may run over the space kept for the footer, which is written only afterwards.
    const uint64_t coded = Encode(rows, uint64_t(size.width) * size.height, bpp, pixels, raw + kFooter);
    uint64_t written = raw;
    // Coding must save at least a byte. The failure value, raw + kFooter + 1, also ends up in the
    // uncoded branch, which overwrites whatever the coder left.
    if (coded < raw) {
        head[2] = uint8_t(imageType | 8);
        written = coded;
    } else if (raw) {
        memcpy(pixels, rows, size_t(raw));
    }
    ArrayDestroy(&flipped);
    uint8_t *footer = pixels + written;
    // Zero offsets say that there is no extension or developer area. The signature is copied with
    // its zero byte, which FindFooter tests.
    memset(footer, 0, 8);
    memcpy(footer + 8, kSignature, sizeof(kSignature));
    ArrayTruncate(out, uint32_t(kTgaHeader + mapBytes + written + kFooter));
    return true;
}
