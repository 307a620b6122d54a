// Map settings ("Map Parameters" chunk) and mission chunk: the records the
// map object keeps for the whole map (MapInt.h) and their readers.
//
// Thread rules: the calling event context's thread, except that
// MapParamsLoad into an expansion's context (setVariant 0) touches only its
// arguments.
#pragma once

#include <cstdint>

#include "Engine/Map/MapInt.h"

inline constexpr uint32_t kMapParamsMagic = 0x5943eeef;
inline constexpr uint32_t kMapParamsVersion = 2;
inline constexpr uint32_t kMapParamsSize = 41;
// Bit 5 of the flags: set whenever the level is 3 or more.
inline constexpr uint32_t kMapFlagHighLevel = 0x20;
// The name the settings are read under while a map is expanded (it only
// keys the GUID words of the expansion's scratch settings); docs/formats.
inline constexpr char16_t kMapParamsBloatName[] = u"Map0";
// The largest side of a map rectangle: 255 cells of 768 units, the finest
// partition grid the map feeds and the most cells a grid side may hold.
inline constexpr float kMapMaxSide = 195840.0f;
// The side of a terrain chunk, the unit of map sizes.
inline constexpr float kMapChunkSide = 3072.0f;

inline constexpr uint32_t kMapMissionMagic = 0x40010020;
inline constexpr uint32_t kMapMissionVersion = 10;
inline constexpr uint32_t kMapMissionHead = 29;
inline constexpr uint32_t kMapMissionLists = 3;
// One step of a stored angle byte: 2 pi / 254.
inline constexpr float kMapMissionAngleStep = 0.02473695f;

uint32_t MapParamsGetLevel(const MapParams *settings);
// The rectangle of n x m chunks of 3072 units around the origin; an odd
// count puts the extra chunk on the positive side. REQUIRES: width and
// height multiples of 3072.
MapRect MapParamsRectFromSize(const MapSize *size);
// Rectangle from the size, level 3 with bit 5 set, GUID words zero.
void MapParamsCreate(MapParams *settings, const MapSize *size);
// Replaces the level (bits 24..31) and sets the model system's material
// variant switch to 1 for a level of 3 or more, else 0. REQUIRES: level < 256.
void MapParamsSetLevel(MapParams *settings, uint32_t level);
// Reads a "Map Parameters" chunk (form 2); 0 when the data is short, foreign
// or describes a rectangle the map's grids cannot hold (a non-finite value,
// max below min, a side above kMapMaxSide); the settings are untouched
// then. The GUID words are XORed with a key made from the name. setVariant
// 0 keeps the process-wide material switch out of it (expansion runs on the
// downloader's threads). REQUIRES: a non-empty name.
int MapParamsLoad(MapParams *settings, const char16_t *name, uint32_t size, const void *data,
                  uint32_t setVariant = 1);
// The key XORed into the GUID words for a map name.
uint32_t MapParamsNameKey(const char16_t *name);

// One zeroed point in each list, the default view.
void MapMissionCreate(MapMission *mission);
// Reads a Mission chunk (form 2) into a mission whose lists are empty.
int MapMissionLoad(MapMission *mission, uint32_t size, const void *data);
// Null when index >= count. REQUIRES: list < 3.
const MapMissionPoint *MapMissionGetPoint(const MapMission *mission, uint32_t list, uint32_t index);
uint32_t MapMissionGetCount(const MapMission *mission, uint32_t list);
