// Inside the sight data: the chunk's record layouts, the loaded object, and
// the build's seams (its placement list and, in test builds, its source of
// collision shapes).
//
// Chunk payload ("Bloated"): u32 magic, u32 version 2, then tag 0 the tree,
// tag 1 the placed models, tag 2 the hull sets, tag 0xff the end.
//   Tree node (offsets from the start of tag 0; the root at 0; the root
//   splits on x, its children on y, alternately; child 0 below the split):
//     u32 child 0 offset (0 none), u32 child 1 offset, f32 split,
//     u32 count k, k u32 placed model indices.
//   Placed model, 56 bytes: u32 hull set offset (into tag 2), 3 rows of 4
//   f32 world-to-model transform, u32 id (0xFFFFFFFF none).
//   Hull set: u32 count h, h u32 hull offsets. Hull: u32 flags, u32 plane
//   count p, p planes {nx, ny, nz, d}; q is inside when n.q + d <= 0 for
//   every plane.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Math.h"
#include "Engine/Map/SightApi.h"
#include "Engine/Map/ZnApi.h"

inline constexpr uint32_t kSightModelSize = 56;
inline constexpr uint32_t kSightNodeHead = 16;
inline constexpr uint32_t kSightHullHead = 8;
inline constexpr uint32_t kSightTagTree = 0;
inline constexpr uint32_t kSightTagModels = 1;
inline constexpr uint32_t kSightTagHulls = 2;

struct SightIdEntry {
    uint32_t id;
    uint32_t index;
    CHashLink link;
};

// One pending part of the walk: a node and the part of the segment that
// reaches it.
struct SightVisit {
    uint32_t node;
    uint32_t axis;
    Vec3 a, b;
};

struct SightData {
    uint32_t guid[4];
    MapRect rect;
    CArray<uint8_t> tree;
    CArray<uint8_t> models;  // 56 bytes each
    uint32_t modelCount = 0;
    CArray<uint8_t> hulls;
    CArray<SightIdEntry> ids;  // sized once, before the table links them
    CHashTable<SightIdEntry> idTable{offsetof(SightIdEntry, link), 64};
    CArray<uint32_t> stamps;
    CArray<uint32_t> states;
    uint32_t counter = 0;
    uint32_t modelTests = 0;  // placed models tested, over every query (for the tests)
    CArray<SightVisit> stack;  // sized at load to the node count, so a query allocates nothing
};

// One placement the build places: a model file, where and how it stands,
// and its id (kSightNoId for none).
struct SightInput {
    const char16_t *model;
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float scale;
    uint32_t id;
};

// A zone model placement as the zones export it: model name, position,
// forward, up, scaled collision radius, scale.
using SightZoneRecord = ZnPlacementExport;
// Appends the zone placements: each stands with forward (0, 1, 0) whatever
// the record's (the model keeps its own facing), its up and scale, and no
// id; the radius is not used.
void SightAddZonePlacements(const SightZoneRecord *records, uint32_t count, CArray<SightInput> *out);

// The props' placements that block sight, then the zones' model placements
// (levels 1 and up, with forward (0, 1, 0) and no id). The names point into
// the props and zones objects.
void SightCollectPlacements(const PrProps *props, ZnZones *zones, CArray<SightInput> *out);
// Writes tags 0, 1 and 2 (full form) of the sight data built from the
// placements over the rectangle.
void SightBuildTables(const MapRect &rect, const SightInput *inputs, uint32_t count, CArray<uint8_t> *out);

// The model-to-world rows of a placement, as the model module places an
// instance: turned by forward and up, scaled about the model's origin, then
// moved to the position.
void SightPlacementRows(const SightInput &input, float rows[3][4]);

#if VD_TEST_BUILD
// Replaces reading a model's collision shapes: the reader appends each
// hull's kind word, its plane count and its planes, as the collision
// stream gives them; 0 when the model has no collision stream. Null
// restores the model module's reader.
using SightShapeReader = uint32_t (*)(const char16_t *model, CArray<uint32_t> *kinds, CArray<uint32_t> *counts,
                                      CArray<Plane> *planes);
void SightSetShapeReaderForTest(SightShapeReader reader);
// The hull vertices the build computes for a model's hulls (the reader's
// shapes, zero-plane hulls dropped).
void SightHullVerticesForTest(const char16_t *model, CArray<Vec3> *vertices);
#endif
