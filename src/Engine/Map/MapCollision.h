// The Collision chunk: the map's hand-placed ground obstacles as outlines of
// 2-D points. A client keeps an empty object while playing; an expansion
// parses the chunk so that the path data can be built from the outlines.
//
// Thread rules: the caller's thread; an object belongs to its map or to
// the expansion run that made it.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Map/MapInt.h"

inline constexpr uint32_t kCollMagic = 0xfa9a8550;
inline constexpr uint32_t kCollVersion = 0;
inline constexpr uint32_t kCollHead = 9;
inline constexpr uint32_t kCollPointSize = 9;  // i32 x, i32 y, u8 flags

struct CollPoint {
    float x, y;
    uint32_t flags;  // bits 0 and 1 mark a link point
};

struct CollShape {
    uint32_t index;       // position in the chunk
    uint32_t pointCount;
    uint32_t firstPoint;  // index into CollData::points
    uint32_t one;         // always 1
};

struct CollData {
    CArray<CollShape *> shapes{64};
    CArray<CollPoint> points{21};
};

// A path point of the path data (the Props chunk's 24-byte record): world
// position, path plane (0 the ground), flags (0x2 ends a polyline, 0x4 the
// point carries a link), link number and link target plane.
struct PrPathPoint {
    float x, y, z;
    uint32_t plane;
    uint32_t flags;
    uint16_t link;
    uint16_t targetPlane;
};
static_assert(sizeof(PrPathPoint) == 24, "the path point record of the path data");

inline constexpr uint32_t kPathPointEnd = 0x2;
inline constexpr uint16_t kCollFirstLink = 0x8000;

CollData *CollCreate();
// parse 0: an empty object whatever the data (a client's load); 1: the
// outlines of the chunk, or null when it is short or malformed.
CollData *CollLoad(uint32_t size, const void *data, uint32_t parse);
void CollDestroy(CollData *coll);
// Appends the outlines as ground path points, and the ends of the link
// segments they form (a link point and the point after it) to links. A null
// object appends nothing.
void CollAppendPathPoints(const CollData *coll, CArray<PrPathPoint> *pathPoints, CArray<Vec2> *links);
