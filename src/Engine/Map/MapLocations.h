// The Locations chunk: two lists of marked points on the ground, each with
// a facing and a size. The map keeps them for its lifetime; the map view's
// walk reads their points (MapGetLocation).
//
// Thread rules: the caller's thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Map/MapInt.h"

inline constexpr uint32_t kLocMagic = 0x090923F8;
inline constexpr uint32_t kLocVersion = 0;
inline constexpr uint32_t kLocCompactEntry = 11;  // f32 x, f32 y, u8 angle, u16 size
inline constexpr uint32_t kLocFullEntry = 16;     // f32 x, f32 y, f32 size, f32 angle
// The stored size is scaled by 65535 / 65536, the angle byte by 2 pi / 256.
inline constexpr float kLocSizeScale = 0.99998474f;
inline constexpr float kLocAngleStep = 0.024543693f;

struct MapLocation {
    float x, y;
    float size;
    float angle;  // radians
};
static_assert(sizeof(MapLocation) == kLocFullEntry, "the full form's entry");

struct LocData {
    CArray<MapLocation> lists[2]{CArray<MapLocation>(16), CArray<MapLocation>(16)};
};

LocData *LocCreate();
// Reads the full form; null when it is short or malformed.
LocData *LocLoad(uint32_t size, const void *data);
// REQUIRES: locations not null.
void LocDestroy(LocData *locations);
// Appends the full form of a compact payload; 0 when it is short or
// malformed (what was appended stays).
int LocBloat(uint32_t size, const void *data, CArray<uint8_t> *out);
