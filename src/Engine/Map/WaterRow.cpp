// The Water chunk's row: the map's water object, made from the chunk (its
// reflection quality and the map's name list as the animation frames) or
// with defaults when the map has no chunk.
#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/WaterApi.h"

void MapRowWaterCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->water);
    map->water = WaterCreate();
}

void MapRowWaterDestroy(uint32_t, CMap *map) {
    ASSERT(map->water);
    WaterDestroy(map->water);
    map->water = nullptr;
}

int MapRowWaterLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERT(!map->water);
    // An empty payload (the chunk present only as its name list) asks for
    // high quality.
    map->water = WaterLoad(data ? size : 0, data, dependencies);
    return 1;
}
