// DDS files: block-compressed textures by FourCC, uncompressed textures by
// channel masks, bump maps, each with its mip chain; cube textures' six
// faces. Level data are copied as they are. See docs/formats/dds.md.
//
// The probe is the only check of outside bytes: every field is read through
// a bounds-checked reader, sizes are 64-bit, and a header is refused when its
// level data would start past the end, when a side is 0 or above
// kImgMaxSide, or when the data cannot hold one level of every face.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ByteReader.h"
#include "Img/ImgApi.h"

namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr size_t kMinFile = 128;
constexpr uint32_t kWrittenHeader = 124;

// Header flags.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
// Pixel format flags.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCc = 0x4, kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000, kPfBumpDuDv = 0x80000;
// Caps.
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Field offsets from the start of the file.
enum : size_t {
    kOffHeaderSize = 4,
    kOffFlags = 8,
    kOffHeight = 12,
    kOffWidth = 16,
    kOffPitch = 20,
    kOffMipCount = 28,
    kOffPfSize = 76,
    kOffPfFlags = 80,
    kOffFourCc = 84,
    kOffBitCount = 88,
    kOffRedMask = 92,
    kOffGreenMask = 96,
    kOffBlueMask = 100,
    kOffAlphaMask = 104,
    kOffCaps1 = 108,
    kOffCaps2 = 112,
};

constexpr uint32_t kFourCc[8] = {0x31545844, 0x32545844, 0x33545844, 0x34545844,
                                 0x35545844, 0x41545844, 0x4C545844, 0x4E545844};  // "DXT1".."DXTN"

// Reads little-endian words of a byte range; a read outside it gives false.
struct Reader {
    const uint8_t *data;
    size_t bytes;
    bool Get32(size_t offset, uint32_t *value) const {
        if (offset > bytes || bytes - offset < 4)
            return false;
        memcpy(value, data + offset, 4);
        return true;
    }
};

struct DdsHeader {
    uint32_t headerSize, flags, height, width, mipCount;
    uint32_t pfSize, pfFlags, fourCc, bitCount, red, green, blue, alpha, caps2;
};

bool ReadDdsHeader(const Reader &r, DdsHeader *h) {
    return r.Get32(kOffHeaderSize, &h->headerSize) && r.Get32(kOffFlags, &h->flags) &&
           r.Get32(kOffHeight, &h->height) && r.Get32(kOffWidth, &h->width) &&
           r.Get32(kOffMipCount, &h->mipCount) && r.Get32(kOffPfSize, &h->pfSize) &&
           r.Get32(kOffPfFlags, &h->pfFlags) && r.Get32(kOffFourCc, &h->fourCc) &&
           r.Get32(kOffBitCount, &h->bitCount) && r.Get32(kOffRedMask, &h->red) &&
           r.Get32(kOffGreenMask, &h->green) && r.Get32(kOffBlueMask, &h->blue) &&
           r.Get32(kOffAlphaMask, &h->alpha) && r.Get32(kOffCaps2, &h->caps2);
}

ImgFormat FormatOf(const DdsHeader &h) {
    if (h.fourCc) {
        for (uint32_t f = 0; f < 8; ++f)
            if (kFourCc[f] == h.fourCc)
                return kImgFmtDxt1 + f;
        return kImgFmtNone;
    }
    if (h.pfFlags & kPfBumpDuDv) {
        if (h.bitCount != 16)
            return kImgFmtNone;
        if (h.red == 0xFF && h.green == 0xFF00)
            return kImgFmtVu88;
    }
    ImgChannelMasks m{};
    if (h.pfFlags & kPfAlpha) {
        m.blue = m.green = m.red = 0;
    } else if (h.pfFlags & kPfLuminance) {
        m.red = h.red;
    } else {
        m.blue = h.blue;
        m.green = h.green;
        m.red = h.red;
    }
    m.alpha = (h.pfFlags & (kPfAlphaPixels | kPfAlpha)) ? h.alpha : 0;
    const uint32_t luminance = (h.pfFlags & kPfLuminance) && !(h.pfFlags & kPfAlpha);
    const ImgFormat first = ImgFmtFindByMasks(m, luminance);
    if (first == kImgFmtNone || ImgFmtGetBitsPerPixel(first) == h.bitCount)
        return first;
    // Masks alone do not tell RGB 888 from XRGB 8888: a later format with
    // the same masks and the file's bit count is the file's format.
    const uint32_t wanted = luminance ? IMG_FMT_LUMINANCE : IMG_FMT_PACKED;
    for (ImgFormat f = first + 1; f < kImgFmtCount; ++f) {
        if (!(ImgFmtGetFlags(f) & wanted) || ImgFmtGetBitsPerPixel(f) != h.bitCount)
            continue;
        ImgChannelMasks fm;
        ImgFmtGetChannelMasks(&fm, f);
        if (fm.blue == m.blue && fm.green == m.green && fm.red == m.red && fm.alpha == m.alpha)
            return f;
    }
    return first;
}

// Bytes of levels 0..count - 1 of one face.
uint64_t FaceBytes(ImgFormat format, ImgSize size, uint32_t count) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += ImgCalcLevelSize(format, size, i);
    return total;
}

void Put32(uint8_t *header, size_t offset, uint32_t value) {
    LeStoreU32(header + offset, value);
}

}  // namespace

bool ImgDdsProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount,
                 uint32_t *kind) {
    if (!data || bytes < kMinFile)
        return false;
    const Reader r{data, bytes};
    uint32_t magic;
    DdsHeader h;
    if (!r.Get32(0, &magic) || magic != kMagic || !ReadDdsHeader(r, &h))
        return false;
    if (h.headerSize != 120 && h.headerSize < 124)
        return false;
    // The level data start right after the header; a header reaching past
    // the end leaves nothing to read.
    const uint64_t dataStart = 4 + uint64_t(h.headerSize);
    if (dataStart > bytes)
        return false;
    const uint32_t required = kFlagHeight | kFlagWidth | kFlagPixelFormat;
    if ((h.flags & required) != required)
        return false;
    if ((h.flags & kFlagMipCount) && h.mipCount == 0)
        return false;
    if (h.pfSize != 32)
        return false;
    if (((h.pfFlags & kPfFourCc) != 0) != (h.fourCc != 0))
        return false;
    // Zero sides cannot be created; larger ones would let a few bytes ask for
    // gigabytes.
    if (h.width == 0 || h.height == 0 || h.width > kImgMaxSide || h.height > kImgMaxSide)
        return false;

    uint32_t k = kImgDdsKind2d;
    if (h.caps2 & kCaps2Cube) {
        if ((h.caps2 & kCaps2AllFaces) != kCaps2AllFaces)
            return false;
        k = kImgDdsKindCube;
    } else if (h.caps2 & kCaps2Volume) {
        k = kImgDdsKindVolume;
    }

    const ImgFormat f = FormatOf(h);
    if (f == kImgFmtNone || (ImgFmtGetFlags(f) & IMG_FMT_PALETTED))
        return false;

    // The chain's own length bounds the count first (a count of billions
    // would otherwise be dropped one by one); then it drops until every face
    // fits in the data.
    const ImgSize s{h.width, h.height};
    uint32_t count = (h.flags & kFlagMipCount) ? h.mipCount : 1;
    const uint32_t full = ImgCalcLevelCount(s);
    if (count > full)
        count = full;
    // A cube stores each face with all its announced levels, so the first
    // five faces take their whole chains whatever the last one holds.
    const uint64_t otherFaces = k == kImgDdsKindCube ? 5 * FaceBytes(f, s, count) : 0;
    const uint64_t available = bytes - dataStart;
    while (count > 0 && otherFaces + FaceBytes(f, s, count) > available)
        --count;
    if (count == 0)
        return false;

    *format = f;
    *size = s;
    *levelCount = count;
    *kind = k;
    return true;
}

void ImgDdsRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette) {
    ASSERTMSG(palette == nullptr, "ImgDds: palette given");
    const Reader r{data, bytes};
    uint32_t headerSize = 0;
    ASSERTMSG(r.Get32(kOffHeaderSize, &headerSize), "ImgDds: no header");
    uint64_t offset = 4 + uint64_t(headerSize);
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint64_t n = ImgCalcLevelSize(format, size, i);
        ASSERTMSG(offset <= bytes && n <= bytes - offset, "ImgDds: level outside the data");
        memcpy(levels[i], data + offset, size_t(n));
        offset += n;
    }
}

void ImgDdsReadCube(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                    uint8_t *const *const *faces) {
    const Reader r{data, bytes};
    uint32_t headerSize = 0;
    ASSERTMSG(r.Get32(kOffHeaderSize, &headerSize), "ImgDds: no header");
    uint64_t offset = 4 + uint64_t(headerSize);
    // A face stores all its levels, including those beyond levelCount.
    uint32_t stored = 1, mipCount = 0, flags = 0;
    if (r.Get32(kOffFlags, &flags) && (flags & kFlagMipCount) && r.Get32(kOffMipCount, &mipCount) && mipCount)
        stored = mipCount;
    const uint32_t full = ImgCalcLevelCount(size);
    if (stored > full)
        stored = full;
    if (stored < levelCount)
        stored = levelCount;
    const uint64_t faceBytes = FaceBytes(format, size, stored);
    for (uint32_t face = 0; face < 6; ++face) {
        uint64_t at = offset;
        for (uint32_t i = 0; i < levelCount; ++i) {
            const uint64_t n = ImgCalcLevelSize(format, size, i);
            ASSERTMSG(at <= bytes && n <= bytes - at, "ImgDds: level outside the data");
            memcpy(faces[face][i], data + at, size_t(n));
            at += n;
        }
        offset += faceBytes;
    }
}

bool ImgDdsWrite(const uint8_t *const *levels, const uint32_t *, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    const uint32_t fmtFlags = ImgFmtGetFlags(format);
    if (fmtFlags & IMG_FMT_PALETTED)
        return false;
    const bool blocks = fmtFlags & IMG_FMT_BLOCKS;
    const bool chain = levelCount > 1;

    uint8_t header[4 + kWrittenHeader] = {};
    Put32(header, 0, kMagic);
    Put32(header, kOffHeaderSize, kWrittenHeader);
    Put32(header, kOffFlags,
          kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | (blocks ? kFlagLinearSize : kFlagPitch) |
              (chain ? kFlagMipCount : 0));
    Put32(header, kOffHeight, size.height);
    Put32(header, kOffWidth, size.width);
    const uint32_t bpp = ImgFmtGetBitsPerPixel(format);
    Put32(header, kOffPitch,
          blocks ? uint32_t(ImgCalcLevelSize(format, size, 0)) : uint32_t(uint64_t(size.width) * bpp / 8));
    if (chain)
        Put32(header, kOffMipCount, levelCount);
    Put32(header, kOffPfSize, 32);

    uint32_t pfFlags = 0;
    if (blocks) {
        pfFlags = kPfFourCc;
        Put32(header, kOffFourCc, kFourCc[format - kImgFmtDxt1]);
    } else {
        switch (format) {
        case kImgFmtVu88:
            pfFlags = kPfBumpDuDv;
            break;
        case kImgFmtA8:
            pfFlags = kPfAlpha;
            break;
        case kImgFmtArgb8888:
        case kImgFmtArgb4444:
        case kImgFmtArgb1555:
            pfFlags = kPfRgb | kPfAlphaPixels;
            break;
        case kImgFmtAl88:
        case kImgFmtAl44:
        case kImgFmtAl8:
            pfFlags = kPfLuminance | kPfAlphaPixels;
            break;
        case kImgFmtL8:
        case kImgFmtR32F:
            pfFlags = kPfLuminance;
            break;
        default:  // XRGB 8888, RGB 888, RGB 565, RGB 555
            pfFlags = kPfRgb;
            break;
        }
        ImgChannelMasks m;
        ImgFmtGetChannelMasks(&m, format);
        Put32(header, kOffBitCount, bpp);
        Put32(header, kOffRedMask, m.red);
        Put32(header, kOffGreenMask, m.green);
        Put32(header, kOffBlueMask, m.blue);
        Put32(header, kOffAlphaMask, m.alpha);
    }
    Put32(header, kOffPfFlags, pfFlags);
    Put32(header, kOffCaps1, kCapsTexture | (chain ? kCapsComplex | kCapsMipMap : 0));

    uint64_t total = sizeof(header) + FaceBytes(format, size, levelCount);
    ASSERTMSG(total <= kMemMaxRequest, "ImgDds: file too large");
    ArrayTruncate(out, 0);
    ArrayGrow(out, uint32_t(total), uint32_t(total));
    memcpy(out->data, header, sizeof(header));
    uint64_t at = sizeof(header);
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint64_t n = ImgCalcLevelSize(format, size, i);
        memcpy(out->data + at, levels[i], size_t(n));
        at += n;
    }
    return true;
}
