// The CubeMap chunk: "CUBE", version 2, record tag 0 with the samples (each
// a head and a cube texture file), end tag; compact framing throughout.
#include "Engine/Map/MapCubeMap.h"

#include <bit>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/MapApi.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Services/MsChunk.h"
#include "Img/ImgApi.h"

namespace {

constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kCubeWhite = 0xFFFFFFFF;

// A decoded image the graphics core can make a cube texture of.
bool CubeUsable(ImgSize s) {
    // A side of 4 or 256 passes. A side of 2 is too small, 6 is not a power of two, and 8 by 4 is
    // not square. A zero size fails the minimum before the power test matters.
    return s.width == s.height && s.width >= kCubeStandInSide && std::has_single_bit(s.width);
}

// The bytes are read in place from the chunk. On success the decoded image belongs to the texture
// through GR_TEX_TAKE_IMAGE and must not be destroyed here. Bad data still gives the sample a
// texture, so one poor image does not fail the whole chunk.
HGrTextureCube DecodeSample(uint32_t size, const uint8_t *bytes) {
    ImgCubeImage image = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize dimensions{0, 0};
    uint32_t levels = 0;
    if (GrImageReadCubeDds(size, bytes, {&image, &format, &dimensions, &levels}) && CubeUsable(dimensions) &&
        levels)
        return GrTextureCubeCreate(image, format, dimensions, levels, GR_TEX_TAKE_IMAGE);
    // The reader may have produced an image that then failed the size or level test. No texture
    // took it, so it is released here.
    if (image)
        ImgDestroy(image);
    LogPrintf(2, "Failed to load cubeMap sample cube texture data.");
    return CubeMapMakeSolid(kCubeWhite);
}

// Returns false on the first short read and leaves the samples already pushed in the set.
// CubeMapLoad then destroys the set, which closes their textures. A count of zero succeeds and
// gives an empty set.
bool ReadSamples(CubeMapSet *set, ByteReader *in) {
    if (!in->Has(2))
        return false;
    const uint32_t count = in->U16();
    // Each sample needs its head at least: a count the data cannot hold
    // reserves nothing.
    if (in->Has(uint64_t(count) * kCubeSampleHead))
        ArrayGrow(&set->samples, count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // Tested again for each sample, because the images in between use up bytes that the check
        // before the loop did not count.
        if (!in->Has(kCubeSampleHead))
            return false;
        // The reads follow the record's order: image size, position, flags, then the image bytes
        // directly behind the head.
        const uint32_t imageSize = in->U32();
        CubeSample sample{};
        sample.x = in->F32();
        sample.y = in->F32();
        sample.z = in->F32();
        sample.flags = in->U32();
        // DecodeSample gets a bare pointer and a size, so the range has to be proved before the
        // call.
        if (!in->Has(imageSize))
            return false;
        sample.texture = DecodeSample(imageSize, in->cursor);
        // Moves by the stored size whatever the decoder made of the bytes, so an unreadable image
        // does not shift the next head.
        in->Skip(imageSize);
        ArrayPush(&set->samples, sample);
    }
    return true;
}

}  // namespace

HGrTextureCube CubeMapMakeSolid(uint32_t argb) {
    const ImgSize side{kCubeStandInSide, kCubeStandInSide};
    ImgCubeImage image = ImgCreateCube(kImgFmtArgb8888, side, 1);
    for (uint32_t face = 0; face < 6; ++face) {
        uint8_t *pixel = image[face][0];
        // Treats the face as one run of 16 pixels of 4 bytes, 64 bytes in all, with no gap between
        // rows.
        for (uint32_t i = 0; i < side.width * side.height; ++i, pixel += 4)
            memcpy(pixel, &argb, 4);
    }
    return GrTextureCubeCreate(image, kImgFmtArgb8888, side, 1, GR_TEX_TAKE_IMAGE);
}

CubeMapSet *CubeMapCreate() {
    return new CubeMapSet;
}

CubeMapSet *CubeMapLoad(uint32_t size, const void *data, const char16_t *) {
    // The dependency names are not needed by a client: the samples carry
    // their images themselves.
    ByteReader in(data, size);
    // The order of the tests matters: the 8 bytes are proved present before the two reads, which
    // leave the cursor at the first record tag.
    if (!data || !in.Has(8) || in.U32() != kCubeMagic || in.U32() != kCubeVersion)
        return nullptr;
    CubeMapSet *set = CubeMapCreate();
    if (!MsChunkReadTag(kMapFormStripped, &in.cursor, in.end, 0, nullptr) || !ReadSamples(set, &in) ||
        !MsChunkReadTag(kMapFormStripped, &in.cursor, in.end, kMsChunkEndTag, nullptr)) {
        // Also closes the textures of the samples read before the failure.
        CubeMapDestroy(set);
        return nullptr;
    }
    return set;
}

void CubeMapDestroy(CubeMapSet *set) {
    ASSERT(set);
    for (const CubeSample &sample : set->samples)
        if (sample.texture)
            HandleClose(HandleOf(sample.texture));
    if (set->fallback)
        HandleClose(HandleOf(set->fallback));
    delete set;
}

// Squared distances order the samples as true distances would, so no root is taken. From the
// origin, samples at (3, 4, 0) and (0, 0, 5) both give 25, and the strict comparison keeps the
// earlier one. The result points into the set's array.
const CubeSample *CubeMapFindNearest(const CubeMapSet *set, float x, float y, float z) {
    const CubeSample *best = nullptr;
    float bestDistance = 0.0f;
    for (const CubeSample &s : set->samples) {
        const float dx = s.x - x, dy = s.y - y, dz = s.z - z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!best || d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    return best;
}

HGrTextureCube CubeMapGetFirst(const CubeMapSet *set, uint32_t which) {
    if (!set || which != 1 || !set->samples.count)
        return nullptr;
    // Looks at index 0 alone: a later sample with the flag set is not found.
    const CubeSample &first = set->samples.data[0];
    if (!(first.flags & kCubeSampleFirst) || !first.texture)
        return nullptr;
    // The duplicate lets the caller close its handle while the set keeps its own.
    return HandleAs<HGrTextureCube>(HandleDuplicate(HandleOf(first.texture)));
}

HGrTextureCube CubeMapGetFallback(CubeMapSet *set) {
    if (!set->fallback)
        set->fallback = CubeMapMakeSolid(kGrey);
    return set->fallback;
}

// The texture is lent, not given: it stays owned by the current map's set, unlike the handle from
// MapGetCubeMap. A set without samples answers with the grey fallback.
HGrTextureCube MapGetCubeTexture(const Vec3 &position) {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map && map->cubeMaps, "no map is loaded");
    if (!map || !map->cubeMaps)
        return nullptr;
    if (const CubeSample *nearest = CubeMapFindNearest(map->cubeMaps, position.x, position.y, position.z))
        return nearest->texture;
    return CubeMapGetFallback(map->cubeMaps);
}

HGrTextureCube MapGetCubeMap(uint32_t which) {
    const CMap *map = MapGetCurrent();
    return map ? CubeMapGetFirst(map->cubeMaps, which) : nullptr;
}

// ---------------------------------------------------------------------------
// The CubeMap row. The chunk is copied unchanged by an expansion.
// ---------------------------------------------------------------------------
void MapRowCubeMapCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->cubeMaps);
    // An empty set rather than null, so a map made without a chunk still gets the grey texture.
    map->cubeMaps = CubeMapCreate();
}

void MapRowCubeMapDestroy(uint32_t form, CMap *map) {
    ASSERTMSG(form == kMapFormBloated, "CubeMap is destroyed in the full form only");
    ASSERT(map->cubeMaps);
    CubeMapDestroy(map->cubeMaps);
    // Cleared so that the asserts in the create and load rows hold for the next use.
    map->cubeMaps = nullptr;
}

int MapRowCubeMapLoad(uint32_t form, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                      const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERTMSG(form == kMapFormBloated, "CubeMap loads the full form only");
    ASSERT(!map->cubeMaps);
    // A failed load leaves the pointer null, and the row returns 0.
    map->cubeMaps = CubeMapLoad(size, data, dependencies);
    return map->cubeMaps != nullptr;
}

int MapRowCubeMapBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
                       CArray<uint8_t> *) {
    return 1;
}
