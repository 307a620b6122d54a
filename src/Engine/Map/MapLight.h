// The Light chunk (the map's static point lights, each a graphics light) and
// the VisData chunk (per-block refinements of the visibility heights, so that
// large props and buildings hide what lies behind them, and the visibility
// module's sight margin). Both chunks are the same in every form and are
// copied unchanged by an expansion.
//
// Every byte read here is outside input: a VisData chunk is checked whole
// (its block table and every block's run-length stream) before it is
// accepted, so applying a block never reads outside the data.
//
// Thread rules: the calling event context's thread (lights are made and
// released there).
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Services/MsParams.h"

inline constexpr uint32_t kMapLightMagic = 0x4554494c;  // "LITE"
inline constexpr uint32_t kMapLightVersion = 2;
inline constexpr uint32_t kMapLightHead = 7;   // magic, version byte, u16 count
inline constexpr uint32_t kMapLightEntry = 24;
// intensity = code x step + base: code 128 is 0, code 0 is -30.
inline constexpr float kMapLightIntensityStep = 0.234375f;
inline constexpr float kMapLightIntensityBase = -30.0f;

struct MapLightRecord {
    float x, y, z;
    uint8_t color[3];  // blue, green, red as stored
    float intensity;
    float rangeStart, rangeEnd;
};

struct MapLightList {
    CArray<MapLightRecord> records{9};
    CArray<HGrLight> lights{64};  // one per record
};

MapLightList *MapLightCreate();
// Appends every entry of a Light chunk; 1 on success. A short chunk, a wrong
// magic or version, or an entry array that runs past the data adds nothing.
int MapLightLoad(MapLightList *list, uint32_t size, const void *data);
// Appends the record and its point light; the record's index.
uint32_t MapLightAdd(MapLightList *list, const MapLightRecord &record);
// Releases every light; null is allowed.
void MapLightDestroy(MapLightList *list);

inline constexpr uint32_t kMapVisDataMagic = 0x44534956;  // "VISD"
inline constexpr uint32_t kMapVisDataHead = 16;
inline constexpr uint32_t kMapVisDataNone = 0xffffffff;  // a block without a record
inline constexpr uint32_t kMapVisBlockEntries = 256;      // 16 x 16 entries, row by row
inline constexpr float kMapVisBlockSide = 3072.0f;

struct MapVisData {
    uint32_t columns, rows;  // blocks of 3072 units over the map rectangle, rounded up
    CArray<uint8_t> data;    // offset table, then the block records
};

// One visibility entry of a block: heights on the terrain's vertical axis
// (smaller is higher).
struct MapVisEntry {
    float low, high;
};

// The vis data of a VisData chunk, and the visibility sight margin set from
// it; null (margin unchanged) when the header, the block table or any block
// record is malformed.
MapVisData *MapVisDataLoad(const MapParams *settings, uint32_t size, const void *data);
// Lowers each entry's low value of block (bx, by) to the block's decoded
// height where its code is non-zero and the height is smaller; a block
// outside the table or without a record is left as it is.
void MapVisDataApply(const MapVisData *vis, int32_t bx, int32_t by, MapVisEntry *heights);
// Null is allowed.
void MapVisDataDestroy(MapVisData *vis);
