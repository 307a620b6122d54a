// filled by the map2 module: the rows below keep nothing until it arrives.
#include "Base/rtl/Log.h"
#include "Engine/Map/MapInt.h"

void MapRowCubeMapCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *) {}  // filled by the map2 module
void MapRowCubeMapDestroy(uint32_t, CMap *) {}  // filled by the map2 module
int MapRowCubeMapLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data, const char16_t *,
             MsProgress *, CMap *) {  // filled by the map2 module
    LogPrintf(0, "Map: CubeMap chunk of %u bytes not read yet", size);
    return data ? 1 : 0;
}
int MapRowCubeMapBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
             CArray<uint8_t> *) {  // filled by the map2 module
    return 1;
}
