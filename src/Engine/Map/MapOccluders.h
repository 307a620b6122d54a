// Occluders: large flat quadrilaterals placed inside walls, hills and
// buildings; whatever lies entirely behind one, seen from the camera, need
// not be drawn. The module keeps them in a tree of bounding balls, built
// lazily before the first query after a change, and hands the graphics
// core's occlusion culling those within 20000 units of the camera.
//
// The chunk is the same in every form (tag bytes only) and is not expanded.
// The culling reads four corners per occluder, so entries with another
// point count are skipped (one log line per chunk) and the others load.
//
// Thread rules: the calling event context's thread. The tree's nodes and
// the query's stack keep their storage between frames.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"

inline constexpr uint32_t kOccludersMagic = 0x46554342;  // "BCUF"
inline constexpr uint32_t kOccludersVersion = 1;
inline constexpr uint32_t kOccluderCorners = 4;
inline constexpr float kOccludersRange = 20000.0f;

struct Occluder {
    uint32_t id;
    CArray<Vec3> points{21};
    Vec3 centre;  // the average of the points
};

struct OccluderNode {
    Occluder *pivot[2];
    float bound[2];  // the farthest centre below child k from pivot k
    OccluderNode *child[2];
};

struct OccluderVisit {
    const OccluderNode *node;
    uint32_t slot;
};

struct Occluders {
    CArray<Occluder *> occluders{64};  // file order
    OccluderNode root{};
    uint32_t dirty = 1;
    CArray<OccluderNode *> nodes{64};          // every node but the root, for reuse
    uint32_t nodesUsed = 0;
    CArray<OccluderVisit> stack{32};         // the query's pending slots
};

Occluders *OccludersCreate();
// Null when the header, a record or an entry is malformed.
Occluders *OccludersLoad(uint32_t size, const void *data, const char16_t *dependencies);
// Null is allowed.
void OccludersDestroy(Occluders *occluders);
// Appends an occluder (copying its points); the tree is rebuilt before the
// next query.
Occluder *OccludersAdd(Occluders *occluders, uint32_t id, const Vec3 *points, uint32_t count);
// Appends the points of every occluder within 20000 units of the camera (by
// centre), in the tree's depth-first order; the number of occluders.
uint32_t OccludersCollect(Occluders *occluders, const Vec3 &camera, CArray<Vec3> *points);
