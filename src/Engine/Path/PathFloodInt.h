// The ground's walls: the flood of the terrain's walkable slopes from the
// seed points, the traced and simplified boundary loops that become the
// ground map's segments, and the gathering of every input of the path-map
// build.
//
// The flood grid lays 96-unit cells over the height samples with one extra
// cell on every side (always blocked, so every traced loop closes). Cell
// (c, r) has its top-left corner at grid vertex (c, r); vertex (c, r) is
// height sample (c - 1, r - 1). Each cell is cut along its top-right to
// bottom-left diagonal: triangle 2c of a row is the upper-left one, 2c + 1
// the lower-right one.
//
// Thread rules: none; everything works on its arguments.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Path/PathBuildInt.h"

// Triangle flag bits.
inline constexpr uint8_t kFloodBlocked = 0x01;
inline constexpr uint8_t kFloodSteep = 0x02;
inline constexpr uint8_t kFloodReached = 0x04;
inline constexpr uint8_t kFloodQueued = 0x08;  // only while a flood runs
inline constexpr uint8_t kFloodProtected = 0x10;
inline constexpr uint8_t kFloodNearProtected = 0x20;
// The flag of the separator that ends each loop in the point list.
inline constexpr uint32_t kFloodLoopEnd = 0x40;

inline constexpr float kFloodCell = 96.0f;

struct PathFloodGrid {
    uint32_t columns = 0, rows = 0;  // cells, the border included
    double x0 = 0, y1 = 0;           // the grid's left and top edges
    CArray<float> slope;             // radians, per triangle
    CArray<uint8_t> flags;           // per triangle
};

// A point of a traced or simplified loop: world position and the flag word
// of its triangle (kFloodLoopEnd on the separator).
struct PathFloodPoint {
    float x, y;
    uint32_t flags;
};

// The segment between two points, the higher one (larger y, then larger x)
// first; the vector may be (0, 0).
inline PathSegment PathSegmentBetween(double px, double py, double qx, double qy, uint16_t map, uint16_t portal) {
    const bool qFirst = qy > py || (qy == py && qx >= px);
    PathSegment s{};
    s.x0 = qFirst ? qx : px;
    s.y0 = qFirst ? qy : py;
    s.x1 = qFirst ? px : qx;
    s.y1 = qFirst ? py : qy;
    s.dx = s.x1 - s.x0;
    s.dy = s.y1 - s.y0;
    s.map = map;
    s.portal = portal;
    return s;
}

// What the flood reads. heights: sampleColumns x sampleRows, row-major, row
// 0 at the top. topLeft: the map's left x and top y. flag: heights >= 0 are
// plain ground (the terrain's floor). protectedCount: points, two a segment.
struct PathFloodInput {
    uint32_t mode;
    uint32_t sampleColumns, sampleRows;
    const float *heights;
    Vec2 topLeft;
    uint32_t flag;
    uint32_t seedCount;
    const PathSeed *seeds;
    uint32_t protectedCount;
    const Vec2 *protectedPoints;
};

// Classifies, protects, floods from every seed and traces. The grid keeps
// the classes and the reached marks; points (null allowed) receives every
// kept loop point, each loop followed by a (0, 0) separator; segments
// receives the ground's segments (map 0, no portal), shuffled. 0 after a
// level-2 line when the grid is too small or too large, or a loop cannot be
// simplified.
int PathFloodRun(const PathFloodInput &input, PathFloodGrid *grid, CArray<PathFloodPoint> *points,
                 CArray<PathSegment> *segments);

// The flood with only its segments kept. REQUIRES: an even protectedCount.
int PathFloodGround(uint32_t mode, const uint32_t sampleSize[2], const float *heights, const Vec2 &topLeft,
                    uint32_t flag, uint32_t seedCount, const PathSeed *seeds, uint32_t protectedCount,
                    const Vec2 *protectedPoints, CArray<PathSegment> *segments);

// Simplifies one closed loop (its first point repeated at its end) into
// kept (cleared first): shortcuts, corner easing, duplicates removed. Empty
// when the loop is dropped; 0 when two consecutive kept points fall on one
// spot.
int PathFloodSimplify(const PathFloodGrid &grid, const PathFloodPoint *loop, uint32_t count,
                      CArray<PathFloodPoint> *kept);

// A ground seed on the build's 4-unit grid; false when it lies outside the
// open range (-131071, 131071).
bool PathSnapSeed(const PathSeed &seed, PathBuildSeed *out);

// Gathers the build input: the ground's segments, then the props' and the
// collision data's segments, portal definitions and seeds, and the owners.
// 0 after a level-2 line when a ground seed lies outside the range, the
// ground has no boundary, or the flood fails.
int PathGatherBuildInput(const PathBloatInput &input, uint32_t seedCount, const PathSeed *seeds,
                         PathBuildInput *out);
