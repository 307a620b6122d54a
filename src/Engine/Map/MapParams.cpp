// The "Map Parameters" chunk: the map rectangle, the flags word with the
// map's level, and the GUID words the path and sight modules receive.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Map/MapSettings.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint32_t kLevelShift = 24;

// Chunks across one side of a size; the side must be a whole number of them.
int32_t ChunkCount(float side) {
    const float n = std::nearbyint(side / kMapChunkSide);
    ASSERTMSG(std::isfinite(side) && n * kMapChunkSide == side, "map size is not a multiple of 3072");
    return static_cast<int32_t>(n);
}

// A rectangle every grid of the map can be sized from.
bool RectUsable(const MapRect &r) {
    const float v[4] = {r.minX, r.minY, r.maxX, r.maxY};
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    if (r.maxX < r.minX || r.maxY < r.minY)
        return false;
    // Differences in double: two finite floats far apart must not round
    // their side down to the limit.
    return double(r.maxX) - double(r.minX) <= kMapMaxSide && double(r.maxY) - double(r.minY) <= kMapMaxSide;
}

void SetLevelBits(MapParams *settings, uint32_t level) {
    ASSERTMSG(level < 256, "map level is one byte");
    settings->flags = (settings->flags & ~(0xFFu << kLevelShift)) | level << kLevelShift;
}

}  // namespace

uint32_t MapParamsGetLevel(const MapParams *settings) {
    return settings->flags >> kLevelShift;
}

MapRect MapParamsRectFromSize(const MapSize *size) {
    const int32_t n = ChunkCount(size->width);
    const int32_t m = ChunkCount(size->height);
    MapRect r;
    r.minX = float(-(n / 2)) * kMapChunkSide;
    r.minY = float(-(m / 2)) * kMapChunkSide;
    r.maxX = float(n - n / 2) * kMapChunkSide;
    r.maxY = float(m - m / 2) * kMapChunkSide;
    return r;
}

void MapParamsCreate(MapParams *settings, const MapSize *size) {
    *settings = MapParams{};
    settings->rect = MapParamsRectFromSize(size);
    MapParamsSetLevel(settings, 3);
    settings->flags |= kMapFlagHighLevel;
}

void MapParamsSetLevel(MapParams *settings, uint32_t level) {
    SetLevelBits(settings, level);
    ModelSetMaterialVariant(level >= 3 ? 1 : 0);
}

uint32_t MapParamsNameKey(const char16_t *name) {
    ASSERTMSG(name && name[0], "map settings need the map's name");
    return (StrHashNoCaseW(name + 1) << 1) ^ StrHashNoCaseW(name);
}

int MapParamsLoad(MapParams *settings, const char16_t *name, uint32_t size, const void *data, uint32_t setVariant) {
    ByteReader in(data, size);
    if (!data || !in.Has(kMapParamsSize) || in.U32() != kMapParamsMagic || in.U8() != kMapParamsVersion)
        return 0;
    MapParams read;
    read.rect.minX = in.F32();
    read.rect.minY = in.F32();
    read.rect.maxX = in.F32();
    read.rect.maxY = in.F32();
    read.flags = in.U32();
    for (uint32_t &word : read.guid)
        word = in.U32();
    if (!RectUsable(read.rect))
        return 0;
    if (MapParamsGetLevel(&read) == 0) {
        if (setVariant)
            MapParamsSetLevel(&read, 1);
        else
            SetLevelBits(&read, 1);
    }
    if (MapParamsGetLevel(&read) >= 3)
        read.flags |= kMapFlagHighLevel;
    const uint32_t key = MapParamsNameKey(name);
    for (uint32_t &word : read.guid)
        word ^= key;
    *settings = read;
    return 1;
}

// ---------------------------------------------------------------------------
// The "Map Parameters" row. It has no destroy: the settings are part of the
// map object.
// ---------------------------------------------------------------------------
void MapRowParamsCreate(const MapSize *size, uint32_t, uint32_t, MsProgress *, CMap *map) {
    MapParamsCreate(&map->settings, size);
}

void MapRowParamsDestroy(uint32_t, CMap *) {}

int MapRowParamsLoad(uint32_t, const char16_t *name, uint32_t, uint32_t, uint32_t size, const void *data,
                     const char16_t *, MsProgress *, CMap *map) {
    return MapParamsLoad(&map->settings, name, size, data);
}

// Copies the chunk and reads it into the expansion's settings, which the
// later chunks of the run are made from.
int MapRowParamsBloat(uint32_t form, uint32_t, uint32_t size, const void *data, const char16_t *,
                      MapBloatContext *context, MsProgress *, CArray<uint8_t> *out) {
    if (form != kMapFormBloated)
        return 1;
    if (data)
        ArrayAppendBytes(out, data, size);
    return MapParamsLoad(&context->settings, kMapParamsBloatName, size, data, 0);
}
