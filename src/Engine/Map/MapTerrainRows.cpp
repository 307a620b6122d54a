// filled by the map2 module: the rows below keep nothing until it arrives.
#include "Base/rtl/Log.h"
#include "Engine/Map/MapInt.h"

void MapRowTerrainCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *) {}  // filled by the map2 module
void MapRowTerrainDestroy(uint32_t, CMap *) {}  // filled by the map2 module
int MapRowTerrainLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data, const char16_t *,
             MsProgress *, CMap *) {  // filled by the map2 module
    LogPrintf(0, "Map: Terrain chunk of %u bytes not read yet", size);
    return data ? 1 : 0;
}
int MapRowTerrainBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
             CArray<uint8_t> *) {  // filled by the map2 module
    return 1;
}

void MapRowPathCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *) {}  // filled by the map2 module
void MapRowPathDestroy(uint32_t, CMap *) {}  // filled by the map2 module
int MapRowPathLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data, const char16_t *,
             MsProgress *, CMap *) {  // filled by the map2 module
    LogPrintf(0, "Map: Path chunk of %u bytes not read yet", size);
    return data ? 1 : 0;
}
int MapRowPathBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
             CArray<uint8_t> *) {  // filled by the map2 module
    return 1;
}

void MapRowPathEngineCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *) {}  // filled by the map2 module
void MapRowPathEngineDestroy(uint32_t, CMap *) {}  // filled by the map2 module
int MapRowPathEngineLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data, const char16_t *,
             MsProgress *, CMap *) {  // filled by the map2 module
    LogPrintf(0, "Map: PathEngine chunk of %u bytes not read yet", size);
    return data ? 1 : 0;
}
int MapRowPathEngineBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
             CArray<uint8_t> *) {  // filled by the map2 module
    return 1;
}

void MapRowTerrainBloatDone(MapBloatContext *) {}  // filled by the map2 module

int MapBloatTerrainTexture(uint32_t, const void *, CArray<uint8_t> *) {  // filled by the map2 module
    return 1;
}
