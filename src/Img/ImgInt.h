// What the image library's source files share and nothing outside uses.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"

namespace IImg {

// Level i of a chain: max(1, side >> i) each way.
inline ImgSize LevelSize(ImgSize size, uint32_t level) {
    const uint32_t w = level < 32 ? size.width >> level : 0;
    const uint32_t h = level < 32 ? size.height >> level : 0;
    return {w ? w : 1, h ? h : 1};
}

// The signature of every converter body; one CImgConverter class per body
// forwards Convert to it.
using ConvertFn = void (*)(uint8_t *dst, const uint32_t *dstPalette, const uint8_t *dstMap, uint32_t dstPitch,
                           const uint8_t *src, const uint32_t *srcPalette, uint32_t srcPitch, ImgSize size);

// The four colours of a DXT colour block with end points c0 and c1 (565),
// 0x00RRGGBB; entries 2 and 3 are the interpolated ones of the mode (in
// three-colour mode both hold the midpoint).
void DxtColorEntries(uint32_t rgb[4], uint32_t c0, uint32_t c1, bool fourColor);

// The DXT converter bodies (ImgDxt.cpp).
#define IMG_DECLARE_BODY(name)                                                                                     \
    void name(uint8_t *dst, const uint32_t *dstPalette, const uint8_t *dstMap, uint32_t dstPitch, const uint8_t *src, \
              const uint32_t *srcPalette, uint32_t srcPitch, ImgSize size)
IMG_DECLARE_BODY(Dxt1ToArgb);
IMG_DECLARE_BODY(Dxt2ToArgb);
IMG_DECLARE_BODY(Dxt3ToArgb);
IMG_DECLARE_BODY(Dxt4ToArgb);
IMG_DECLARE_BODY(Dxt5ToArgb);
IMG_DECLARE_BODY(DxtAToArgb);
IMG_DECLARE_BODY(DxtLToArgb);
IMG_DECLARE_BODY(DxtNToArgb);
IMG_DECLARE_BODY(ArgbToDxt1);
IMG_DECLARE_BODY(ArgbToDxt2);
IMG_DECLARE_BODY(ArgbToDxt3);
IMG_DECLARE_BODY(ArgbToDxt4);
IMG_DECLARE_BODY(ArgbToDxt5);
IMG_DECLARE_BODY(ArgbToDxtA);
IMG_DECLARE_BODY(ArgbToDxtL);
IMG_DECLARE_BODY(ArgbToDxtN);
IMG_DECLARE_BODY(ArgbToDxt3Alpha);       // only the alpha half replaced
IMG_DECLARE_BODY(ArgbToDxt5Alpha);       // only the alpha half replaced
IMG_DECLARE_BODY(ArgbToDxt1KeepColour);  // source alpha, destination colour
IMG_DECLARE_BODY(ArgbToDxt1KeepAlpha);   // source colour, destination alpha
#undef IMG_DECLARE_BODY

// Registers the converters in their fixed order; called once, from the
// registry's build (ImgBlt.cpp), which every look-up goes through, so no
// registration can be dropped by the linker.
void RegisterConverters();

}  // namespace IImg

namespace IImg {

// Little-endian fields of blocks and pixels, at any alignment.
inline uint32_t Load16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline uint32_t Load32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline uint64_t Load64(const uint8_t *p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}
inline void Store16(uint8_t *p, uint32_t v) {
    const uint16_t w = uint16_t(v);
    memcpy(p, &w, 2);
}
inline void Store32(uint8_t *p, uint32_t v) {
    memcpy(p, &v, 4);
}
inline void Store64(uint8_t *p, uint64_t v) {
    memcpy(p, &v, 8);
}

// Links a per-format object into the registry being built (the first one
// tells the table where every object keeps its link). REQUIRES: building is
// the table of a registry's build.
template <typename T>
void RegistryInsert(CHashTable<T> *building, T *object, CListPair *link, uint32_t hash, const char *who) {
    if (building == nullptr)
        FATAL(who);
    ListPairInit(link);
    if (HashBucketCount(building) == 0) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(link) - reinterpret_cast<uintptr_t>(object);
        HashInitialize(building, offset, kHashMinBuckets);
    }
    HashInsert(building, object, hash);
}

}  // namespace IImg

namespace IImg {

// Fields of a file's bytes for the probes: every read outside the bytes
// gives false, so a header cut short refuses the file.
struct FileBytes {
    const uint8_t *data;
    size_t bytes;
    bool Has(uint64_t offset, uint64_t n) const { return offset <= bytes && n <= bytes - offset; }
    bool U8(uint64_t offset, uint32_t *v) const {
        if (!Has(offset, 1))
            return false;
        *v = data[offset];
        return true;
    }
    bool U16(uint64_t offset, uint32_t *v) const {
        if (!Has(offset, 2))
            return false;
        *v = Load16(data + offset);
        return true;
    }
    bool U32(uint64_t offset, uint32_t *v) const {
        if (!Has(offset, 4))
            return false;
        *v = Load32(data + offset);
        return true;
    }
    bool U16Be(uint64_t offset, uint32_t *v) const {
        if (!Has(offset, 2))
            return false;
        *v = uint32_t(data[offset]) << 8 | data[offset + 1];
        return true;
    }
    bool U32Be(uint64_t offset, uint32_t *v) const {
        if (!Has(offset, 4))
            return false;
        *v = uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 | uint32_t(data[offset + 2]) << 8 |
             data[offset + 3];
        return true;
    }
};

// Sides every file probe takes: 1 to kImgMaxSide.
inline bool SideOk(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= kImgMaxSide && height <= kImgMaxSide;
}

// Appends n bytes to a writer's output and returns where they go.
inline uint8_t *OutAppend(CArray<uint8_t> *out, uint64_t n) {
    const uint64_t count = uint64_t(out->count) + n;
    ASSERTMSG(count <= kMemMaxRequest, "ImgFile: output too large");
    const uint32_t old = out->count;
    // Doubling keeps a writer that appends piece by piece (the JPEG
    // encoder's buffers) from copying its output over and over.
    uint64_t capacity = out->capacity;
    if (count > capacity) {
        capacity = 2 * capacity < kMemMaxRequest ? 2 * capacity : kMemMaxRequest;
        if (capacity < count)
            capacity = count;
    }
    ArrayGrow(out, uint32_t(capacity), uint32_t(count));
    return out->data + old;
}

}  // namespace IImg
