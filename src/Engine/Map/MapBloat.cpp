// Expansion of compact map files fetched from the file servers.
#include "Engine/Map/MapApi.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"

int MapBloatFile(uint32_t fileId, uint32_t size, const void *, void *, void *, uint32_t) {
    // The map builder comes with the map module; the archive keeps the
    // compact bytes under both ids meanwhile.
    LogPrintf(0, "Map: compact map %#x (%u bytes) kept as fetched", fileId, size);
    return 1;
}

int MapTerrainTextureBloat(uint32_t size, const void *, CArray<uint8_t> *) {
    LogPrintf(0, "Map: compact terrain texture of %u bytes kept as fetched", size);
    return 1;
}
