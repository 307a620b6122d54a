// Sight data: the solids that block sight on a map and the line-of-sight
// test over them. For every prop and zone model that blocks sight the chunk
// holds the model's convex hulls (planes in model coordinates), placed in
// the world by a world-to-model transform, and a two-dimensional k-d tree
// over the map that finds the placed models near a segment. Some placed
// models carry an id; the game switches their state (a gate open or shut),
// and each hull says in which state it blocks.
//
// The data is built when the map is expanded (SightBloat, from the props
// and zones of the expansion); the compact chunk holds only its header.
// The Sight chunk is outside input: SightLoad checks every offset, count
// and index once, so the queries walk the stored bytes in place.
//
// Thread rules: the calling event context's thread; SightBloat touches only
// its arguments, the archive and the model file cache.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Services/MsProgress.h"

struct SightData;
struct PrProps;
struct ZnZones;

inline constexpr uint32_t kSightMagic = 0x53474854;  // "THGS"
inline constexpr uint32_t kSightVersion = 2;
inline constexpr uint32_t kSightNoId = 0xFFFFFFFF;

// Hull flags: blocks only in state 1, only in state 2; the hull's kinds.
enum : uint32_t {
    kSightHullState1 = 0x1,
    kSightHullState2 = 0x2,
    kSightKindA = 0x4,
    kSightKindB = 0x8,
};

// An empty object: every query answers not blocked.
SightData *SightCreate(const uint32_t guid[4], const MapParams *settings);
// Loads a full ("Bloated") Sight chunk; null when it is malformed.
// REQUIRES: data when size is not 0.
SightData *SightLoad(const uint32_t guid[4], const MapParams *settings, uint32_t size, const void *data);
// Null is allowed.
void SightDestroy(SightData *sight);
// The placed model with that id takes the state; an unknown id changes
// nothing.
void SightSetState(SightData *sight, uint32_t id, uint32_t state);
// 1 when a hull whose kinds meet kindMask (0 means kSightKindB) blocks the
// segment from start to end, fattened by radius when it is above 0;
// *fraction receives the segment fraction (0 at start, 1 at end) of the
// nearest blocking hull, or 1. REQUIRES: sight, fraction.
uint32_t SightTest(SightData *sight, const Vec3 &start, const Vec3 &end, uint32_t kindMask, float *fraction,
                   float radius);

// The Sight chunk's expansion: reads the compact header and end record and
// writes the full chunk built from the props' placements (those that block
// sight) and the zones' model placements. 0 when the compact chunk is
// malformed. flags and progress are not used. zones may be null.
// REQUIRES: settings, out; data when size is not 0.
int SightBloat(const MapParams *settings, uint32_t flags, uint32_t size, const void *data, const PrProps *props,
               ZnZones *zones, MsProgress *progress, CArray<uint8_t> *out);
