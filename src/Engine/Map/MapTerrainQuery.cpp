// The current map's terrain grids, passed through to the terrain.
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Terrain/TrnApi.h"

namespace {

// Callers need a current map whose terrain is already made. The map owns the terrain, so the
// pointer is good only until the Terrain row destroys it.
const TrnTerrain *CurrentTerrain() {
    const CMap *map = MapGetCurrent();
    ASSERTMSG(map && map->terrain, "the terrain of the current map");
    return map->terrain;
}

}  // namespace

void MapGetTerrainMap(TileGridIter<float> *it, const RectI &samples) {
    TrnMapLookup(it, CurrentTerrain(), samples);
}

void MapGetTerrainMapRegion(TileGridIter<uint8_t> *it, const RectI &cells) {
    TrnMapLookupRegion(it, CurrentTerrain(), cells);
}

// The count comes back through the pointer, filled by the terrain module.
const uint16_t *MapGetTerrainPalette(uint32_t *count) {
    return TrnGetPalette(CurrentTerrain(), count);
}
