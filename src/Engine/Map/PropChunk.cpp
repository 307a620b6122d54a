// The Props chunk: the import of its full form, the expansion of its
// compact form, and the Props row of the map's chunk table.
#include "Base/rtl/Log.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropInt.h"

PrProps *PrLoad(const MapParams *settings, const void *data, uint32_t size, const char16_t *, uint32_t) {
    ASSERT(data && size);
    PrProps *props = PrCreate(settings);
    return props;
}

int PrBloat(const void *data, uint32_t size, const char16_t *, MsProgress *, CArray<uint8_t> *out) {
    ASSERT(data && size && out);
    return 0;
}

// ---------------------------------------------------------------------------
// The Props row.
// ---------------------------------------------------------------------------
void MapRowPropsCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->props);
    map->props = PrCreate(&map->settings);
}

void MapRowPropsDestroy(uint32_t, CMap *map) {
    ASSERT(map->props);
    PrDestroy(map->props);
    map->props = nullptr;
}

int MapRowPropsLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERT(!map->props);
    if (!data || !size)
        return 0;
    map->props = PrLoad(&map->settings, data, size, dependencies, 0);
    return map->props != nullptr;
}

// The expanded chunk is also imported, with its path tables, for the path
// chunk's expansion that follows.
int MapRowPropsBloat(uint32_t form, uint32_t, uint32_t size, const void *data, const char16_t *dependencies,
                     MapBloatContext *context, MsProgress *progress, CArray<uint8_t> *out) {
    if (form != kMapFormBloated)
        return 1;
    if (!data || !size)
        return 0;
    const uint32_t start = out->count;
    if (!PrBloat(data, size, dependencies, progress, out))
        return 0;
    ASSERT(!context->props);
    context->props =
        PrLoad(&context->settings, out->data + start, out->count - start, dependencies, 1);
    return context->props != nullptr;
}
