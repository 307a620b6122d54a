// Zones: the polygonal areas of a map that are covered with vegetation and
// small scenery grown on the client. The map file stores only the zone
// outlines and, per zone, a definition of what grows there and how densely;
// every client places each instance itself, deterministically, around the
// viewer: ground cover (small textured quads batched into clusters over one
// texture atlas) and model populations of four growing sizes.
//
// The Zones chunk comes in two forms: the compact one that is downloaded
// and the full one the client keeps and loads. ZnBloat expands the compact
// form once (each zone's coverage mask computed); ZnImport imports the full
// form.
//
// All operations take the zones object first; a null object is a failed
// assertion.
//
// Thread rules: the calling event context's thread, except ZnBloat and
// ZnImport during an expansion, which touch only their arguments.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Services/MsParams.h"

struct ZnZones;
struct TrnTerrain;
struct Environment;

// ---------------------------------------------------------------------------
// Lifecycle and the chunk.
// ---------------------------------------------------------------------------
// An empty zones object over the map rectangle; its level grids use the
// detail setting of the moment.
ZnZones *ZnCreate(const MapRect &rect, uint32_t mapFlags);
// Imports a full ("Bloated") Zones chunk. dependencies: null or the chunk's
// list of terminated file names closed by an empty one; the definitions
// take their model names from it in order. Null on malformed data (a zone
// of more than 100 vertices is skipped with a level-2 message instead).
// REQUIRES: data when size is not 0.
ZnZones *ZnImport(const MapRect &rect, uint32_t mapFlags, uint32_t size, const void *data,
                  const char16_t *dependencies);
// Expands a compact ("Stripped") Zones chunk, appending the full form to
// out; 0 on malformed data (out then holds part of the chunk).
// REQUIRES: out, and data when size is not 0.
int ZnBloat(const MapRect &rect, uint32_t mapFlags, uint32_t size, const void *data, CArray<uint8_t> *out);
// Closes every instance and cluster model and frees everything.
void ZnDestroy(ZnZones *zones);

// The terrain the placement follows (null: none); the environment the
// rendering reads (null: none). Both are kept, not owned.
void ZnSetTerrain(ZnZones *zones, TrnTerrain *terrain);
TrnTerrain *ZnGetTerrain(const ZnZones *zones);
void ZnSetEnvironment(ZnZones *zones, Environment *environment);
// Process-wide detail multiplier of zone maps made afterwards (0 is taken as
// 1): 2 with the full-detail map preference, else 1.
void ZnSetDetail(uint32_t detail);

// ---------------------------------------------------------------------------
// The frame.
// ---------------------------------------------------------------------------
// Moves the level windows with the camera and refreshes the visible lists
// when the camera or its target moved.
void ZnUpdate(ZnZones *zones, const Vec3 &camera, const Vec3 &target);
// Adds pass 0's (the view) or pass 1's (the water reflection) visible
// instance and cluster models to list (graphics models) and advances their
// fades; dt in seconds, swaySpeed the wind strength, frame the map's frame
// counter.
void ZnRender(ZnZones *zones, uint32_t pass, float dt, float swaySpeed, uint32_t frame, CArray<void *> *list);
// A frozen (inactive) zone map skips the occlusion test.
void ZnSetActive(ZnZones *zones, uint32_t active);

// ---------------------------------------------------------------------------
// What the last main-view (pass 0) ZnRender put in its draw list, for
// whoever checks a picture of the frame.
// ---------------------------------------------------------------------------
struct ZnDrawn {
    uint32_t level;       // 1..4: a model instance; 0: a ground-cover tuft of a drawn cluster
    uint32_t modelIndex;  // within its definition entry
    Vec3 position;
    float alpha;          // the instance's fade, or its cluster's
    uint32_t models;      // instances: the graphics models their update added; tufts: 0
    Vec2 cluster;         // tufts: their cluster's centre
};
// Appends a record for every instance (in draw order) and then every tuft
// of every cluster (cluster by cluster, cells in order) that the last pass-0
// render added; nothing once the camera moved on (ZnUpdate) or before the
// first render.
void ZnGetDrawn(const ZnZones *zones, CArray<ZnDrawn> *out);

// ---------------------------------------------------------------------------
// Placements of the model populations over the whole map (the path and
// sight expansions' obstacles).
// ---------------------------------------------------------------------------
struct ZnPlacementExport {
    const char16_t *modelName;  // lives as long as the zones object
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float radius;  // the scaled collision radius
    float scale;
};
// Appends a record for every instance of minLevel (1..4) and above; with
// skipFlag, none for models without a collision radius. The current windows
// are regrown afterwards.
void ZnExportPlacements(ZnZones *zones, uint32_t minLevel, uint32_t skipFlag, CArray<ZnPlacementExport> *out);
// The name the path expansion asks by (layer 2, flag 1: the placements
// that carry an obstacle radius).
inline void ZnGetPlacements(ZnZones *zones, uint32_t layer, uint32_t flag, CArray<ZnPlacementExport> *out) {
    ZnExportPlacements(zones, layer, flag, out);
}
