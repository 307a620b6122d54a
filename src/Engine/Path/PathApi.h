// Path finding: the pathing data of the current map (the walkable ground and
// every walkable prop surface as pathing maps of trapezoids joined by
// portals, with the point-location graph and the obstacle grid), the
// holder of the outside path-finding library, and their chunk operations in
// the map's chunk table.
//
// Positions are AgentPosition records (the map module's MapPathPoint has the
// same layout): x, y, the map index (plane; 0 the ground, 1 and up the prop
// surfaces) and the containing trapezoid's reference (its id + 1; 0 when not
// located). The reference is only meaningful for the context that wrote it.
//
// Thread rules: the calling event context's thread; one search, walk or
// location at a time per context (they share the context's tables).
// PathDataBloat and PathBloat touch only their arguments.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Path/PeApi.h"
#include "Engine/Services/MsProgress.h"

struct PathContext;
struct PeHolder;

// A seed point of the ground: where the build's flood starts.
using PathSeed = Vec2;

// The position record of agents and path operations. x = y = +infinity:
// no position.
struct AgentPosition {
    float x, y;
    uint32_t plane;
    uint32_t trapezoid;  // written 0 by the agents; the path module's reference
};
static_assert(sizeof(AgentPosition) == 16);

inline AgentPosition PathPositionOf(const MapPoint &p) {
    return AgentPosition{p.x, p.y, p.plane, 0};
}
inline MapPathPoint PathPointOf(const AgentPosition &p) {
    return MapPathPoint{{p.x, p.y, p.plane}, p.trapezoid};
}

// ---------------------------------------------------------------------------
// Lifetime.
// ---------------------------------------------------------------------------
// guid: the map settings' four GUID words (printed "%08x-%08x-%08x-%08x").
// A context without pathing maps that keeps a copy of the seeds.
// REQUIRES: seeds when seedCount is not 0.
PathContext *PathCreate(const uint32_t *guid, uint32_t seedCount, const PathSeed *seeds);
// Reads the full form of the Path chunk; null when the payload is not a
// sound full form (every size, count, offset and link is checked).
// REQUIRES: data when size is not 0. progress may be null.
PathContext *PathImport(const uint32_t *guid, uint32_t size, const void *data, MsProgress *progress);
// The Path row's load: the full form through PathImport (null when it does
// not import). Null for null data (a chunk present only as its dependency
// chunk).
PathContext *PathLoad(const uint32_t *guid, uint32_t size, const void *data, MsProgress *progress);
void PathDestroy(PathContext *context);

// ---------------------------------------------------------------------------
// Expansion of the compact form into the full form.
// ---------------------------------------------------------------------------
// A zone placement that blocks movement: its position and obstacle radius.
struct PathPlacement {
    float x, y, radius;
};

// A pathing point of the collision data or of a prop (the map module's
// 24-byte record): flags bit 0 a seed, bit 1 no segment to the next point,
// bit 2 that segment is a portal, bits 3 and 4 the portal's sides.
struct PathPropPoint {
    float x, y, z;
    uint32_t map;
    uint32_t flags;
    uint16_t portalId;
    uint16_t targetMap;
};
static_assert(sizeof(PathPropPoint) == 24);

// What the expansion reads of the map besides the chunk: the map module
// gathers it (the path module sees neither the terrain nor the props).
struct PathBloatInput {
    uint32_t terrainMode = 0;  // the level byte of the settings' flags
    uint32_t flags = 0;        // the settings' flags word
    uint32_t floodFlag = 0;    // 1: the terrain has a floor (heights >= 0 walkable)
    MapRect rect{0, 0, 0, 0};
    uint32_t width = 0, height = 0;  // height samples
    CArray<float> heights;           // row-major, row 0 at the top
    CArray<PathPropPoint> points;    // the collision data's, then the props'
    CArray<Vec2> protectedPoints;    // two per protected segment
    CArray<uint16_t> propList;       // the owning prop of every map index
    CArray<PathPlacement> placements;
};

// The Path row's expansion: PathBloat over the gathered input with the build
// of the pathing maps. 0 for null data or a map that does not build.
int PathDataBloat(uint32_t size, const void *data, const PathBloatInput &input, MsProgress *progress,
                  CArray<uint8_t> *out);

// The build of the pathing maps, supplied by the caller. gather collects the
// build input from the seeds (0 fails the expansion); build appends the
// tag 8 payload (u32 map count, then every pathing map's ten records) to out
// and fills owners with the owning prop index of every map index (entry 0
// for the ground). Each runs inside its own progress range.
struct PathBuildProcs {
    void *user;
    int (*gather)(void *user, uint32_t seedCount, const PathSeed *seeds, MsProgress *progress);
    int (*build)(void *user, MsProgress *progress, CArray<uint8_t> *out, CArray<uint16_t> *owners);
};

// Reads the compact form and appends the full form: header, seeds, the maps
// the build writes, the owners, the obstacle grid of the placements over
// rect, the checksum record with its out-of-sync byte, the end. 1 on
// success. progress may be null.
int PathBloat(uint32_t size, const void *data, const MapRect &rect, uint32_t placementCount,
              const PathPlacement *placements, const PathBuildProcs &build, MsProgress *progress,
              CArray<uint8_t> *out);

// ---------------------------------------------------------------------------
// Queries and switches.
// ---------------------------------------------------------------------------
uint32_t PathMapCount(const PathContext *context);
// The map index of a prop's surface (sub-map index = the prop module's
// surface number - 1); 0 when the prop has no such pathing map.
uint32_t PathFindPropMap(const PathContext *context, uint32_t propIndex, uint32_t subMap);
// The owner of a pathing map: 1 and (prop, sub-map) for a prop's map; 0 and
// (-1, -1) for the ground and, after two log lines, for an index beyond the
// maps.
int PathGetProp(const PathContext *context, uint32_t map, uint32_t *propIndex, uint32_t *subMap);
// Bit 0 of a map's flag word: disabled (searches do not cross into it).
// REQUIRES: map below PathMapCount.
void PathMapDisable(PathContext *context, uint32_t map);
void PathMapEnable(PathContext *context, uint32_t map);
uint32_t PathMapFlags(const PathContext *context, uint32_t map);
// False when the pathing maps this client built did not reproduce the
// checksum the map file carries.
bool PathIsInSync(const PathContext *context);
// Finds the trapezoid under the position (exactly, else the nearest within
// 50 units, onto whose boundary the position is moved): its reference, and
// the located position in *out (the input with reference 0 when none).
uint32_t PathLocate(PathContext *context, const AgentPosition &position, AgentPosition *out);
// 1 when the position lies in a trapezoid as it stands and in no obstacle.
// rect: the map rectangle the obstacle grid covers.
uint32_t PathIsPosOpen(PathContext *context, const MapRect &rect, const AgentPosition &position);
// Sweeps a circle of radius agentRadius from start along direction (cells
// limited to clip): the factor of direction at the first contact
// (+infinity when none), with the obstacle touched (centre +infinity and
// radius 0 when none). REQUIRES: centre and obstacleRadius.
float PathCastObstacles(const PathContext *context, const MapRect &rect, const Vec2 &start, const Vec2 &direction,
                        float agentRadius, const MapRect &clip, Vec2 *centre, float *obstacleRadius);
// 1 when the context holds no pathing maps.
uint32_t PathIsEmpty(const PathContext *context);
// The map rectangle (the map module's settings) that the walks stay near;
// set by the Path rows after creation or load.
void PathSetMapRect(PathContext *context, const MapRect &rect);
// The map's altitude for the debug display (the map module's; 0 until set).
void PathSetAltitudeSource(float (*source)(const MapPoint &point));
// The current map's id for the diagnostics (the map module's; 877, no map,
// until it is set).
void PathSetMapIdSource(uint32_t (*source)());

// The names the map module called before the path module arrived.
inline uint32_t PathGetPlaneOfProp(const PathContext *context, uint32_t propIndex, uint32_t subSurface) {
    return PathFindPropMap(context, propIndex, subSurface);
}
inline void PathPlaneClose(PathContext *context, uint32_t plane) {
    PathMapDisable(context, plane);
}
inline void PathPlaneOpen(PathContext *context, uint32_t plane) {
    PathMapEnable(context, plane);
}
inline uint32_t PathPlaneFlags(const PathContext *context, uint32_t plane) {
    return PathMapFlags(context, plane);
}
inline uint32_t PathPlaneCount(const PathContext *context) {
    return PathMapCount(context);
}
// 1 when the point is on the pathing data, exactly there, and in no
// obstacle (settings: the map's rectangle).
uint32_t PathIsPointOpen(PathContext *context, const MapParams *settings, const MapPoint &point);
// 1 and the reference when a trapezoid lies under the point.
int PathFindTrapezoid(PathContext *context, const MapPoint &point, uint32_t *trapezoid);

// ---------------------------------------------------------------------------
// Walks and searches (their least forms until they arrive: straight walks,
// no path found).
// ---------------------------------------------------------------------------
// Walks from `from` along the unit direction for length: the points of the
// walk (at most maxPoints). REQUIRES: count and points not null.
void PathWalk(PathContext *path, const MapPoint &from, const Vec2 &direction, float length, uint32_t mode,
              uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
// The path from `from` to `to`: none (count 0) without path data.
void PathFind(PathContext *path, const MapPoint &from, const MapPoint &to, uint32_t mode, uint32_t maxPoints,
              uint32_t *count, MapPathPoint *points);
float PathQuery(PathContext *path, const MapParams *settings, const MapPoint &from, const MapPoint &to);

// ---------------------------------------------------------------------------
// Debug display.
// ---------------------------------------------------------------------------
// The walkable map at one byte a 96-unit cell (PathRasterize's grid, kept
// by the context until the next call): none (size 0, null) without pathing
// maps.
void PathRenderMapBytes(const PathContext *path, uint32_t *size, const uint8_t **bytes);
// The coarse walkability of the ground: one byte a 96-unit cell of the
// map's rectangle (PathSetMapRect), row 0 at the top, 0 where a ground
// trapezoid covers the cell and 1 elsewhere; size {columns, rows}. 0 when
// the context holds no pathing maps.
int PathRasterize(const PathContext *context, uint32_t size[2], CArray<uint8_t> *out);
void PathToggleDisplay(PathContext *path, uint32_t on, uint32_t argument);
uint32_t PathIsDisplayOn(const PathContext *path);
// Adds the display model while the display is on.
void PathRenderDisplay(PathContext *path, CArray<void *> *drawList);
