// The path module's inside: the pathing maps as the running client holds
// them (trapezoids, point-location nodes, portals), the set of one map
// file's pathing maps with its obstacle grid and prop index, the context
// through which the map module reaches them, and point location.
//
// Every record is filled by the import (PathDataImport.cpp) from checked
// file bytes: references between records are pointers into the owning
// map's arrays, never indices, so the operations follow them without
// further checks. Trapezoid ids run over all maps of a set in import order;
// positions carry id + 1 as their trapezoid reference.
//
// Thread rules: those of PathApi.h.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Path/PathApi.h"

// ---------------------------------------------------------------------------
// One pathing map.
// ---------------------------------------------------------------------------
inline constexpr uint16_t kPathNoPortal = 0xFFFF;   // a trapezoid side that is a wall
inline constexpr uint8_t kPathPortalClosed = 0x04;  // portal flags: never crossed
inline constexpr uint32_t kPathMaxPortalTrapezoids = 1024;

// y grows along the map's second axis. Both edges are parallel to the x
// axis; the left side joins the two left ends, the right side the two right
// ends. Invariants (written by the build, not checked by the import):
// yHigh >= yLow, xHighRight >= xHighLeft, xLowRight >= xLowLeft.
struct PathTrapezoid {
    uint32_t id;   // over all maps of the set; index of the per-trapezoid tables
    uint32_t map;  // the owning map's index
    PathTrapezoid *high[2];  // neighbours sharing the high edge, or null
    PathTrapezoid *low[2];   // neighbours sharing the low edge, or null
    uint16_t leftPortal;     // index into the map's portals, or kPathNoPortal
    uint16_t rightPortal;
    float yHigh, yLow;
    float xHighLeft, xHighRight;
    float xLowLeft, xLowRight;
};

enum : uint32_t {
    kPathNodeSegment = 0,
    kPathNodeVertex = 1,
    kPathNodeLeaf = 2,
};

// A node of the point-location graph (a directed acyclic graph whose leaves
// are the trapezoids).
// - Segment node: point (x, y) and direction (dx, dy); a position whose
//   cross product (py - y) * dx - (px - x) * dy is positive lies on side B,
//   a negative one on side A.
// - Vertex node: point (x, y); side A holds greater y, or equal y and
//   greater x.
// - Leaf: the trapezoid.
struct PathLocNode {
    uint32_t kind;
    uint32_t id;  // over every node of the set, from 1 (the visited set's key)
    float x, y;
    float dx, dy;
    PathLocNode *a;  // children, null for none
    PathLocNode *b;
    PathTrapezoid *trapezoid;  // leaves only
};

// An opening in the side walls of a pathing map into another map. The two
// ends of a portal reference each other through peer (null until the other
// end is read; a portal whose other map has none stays unpaired).
struct PathPortal {
    uint16_t map;     // the owning map
    uint16_t target;  // the map it opens into
    uint16_t id;      // shared by both ends
    uint8_t flags;    // kPathPortalClosed
    PathPortal *peer;
    uint32_t trapezoidCount;   // below kPathMaxPortalTrapezoids
    PathTrapezoid **trapezoids;  // its slice of the map's portal trapezoid list
};

struct PathPoint {
    float x, y;
};

// All arrays but the vertices share the one block the map owns.
struct PathMap {
    int32_t prop;    // owning prop index, -1 for the ground
    int32_t subMap;  // index among that prop's maps, -1 for the ground
    uint32_t pointCount;
    PathPoint *points;  // the build's seeds of this map; carried, not used
    uint32_t trapezoidCount;
    PathTrapezoid *trapezoids;
    uint32_t segmentCount;
    PathLocNode *segments;
    uint32_t vertexNodeCount;
    PathLocNode *vertexNodes;
    uint32_t leafCount;
    PathLocNode *leaves;
    uint32_t portalListCount;
    PathTrapezoid **portalList;
    uint32_t portalCount;
    PathPortal *portals;
    PathLocNode *root;  // null for a map without nodes
    void *block;
};

// ---------------------------------------------------------------------------
// The obstacle grid: circles in 1024-unit cells over the map rectangle, row
// 0 at the top (largest y).
// ---------------------------------------------------------------------------
inline constexpr float kPathObstacleCell = 1024.0f;

struct PathObstacle {
    float x, y, radius;
};

struct PathObstacleCell {
    uint32_t count;
    uint32_t first;  // index of its first entry; count entries follow
};

struct PathObstacleGrid {
    uint32_t columns = 0;
    uint32_t rows = 0;
    CArray<PathObstacleCell> cells;  // columns x rows, row by row
    CArray<PathObstacle> entries;
};

// Builds the grid of the placements over rect (those of radius 0 add
// nothing). REQUIRES: no negative radius.
void PathObstacleBuild(const MapRect &rect, uint32_t count, const PathPlacement *placements, PathObstacleGrid *out);
// Appends the tag 13 payload. 0 (nothing written) when the grid is too large
// for the format (above 65,535 columns, rows or entries, or 255 entries in
// a cell).
int PathObstacleWrite(const PathObstacleGrid &grid, CArray<uint8_t> *out);
// Reads the tag 13 payload at *cursor; 1 when it fits before end and every
// cell's entries lie within the entry array.
int PathObstacleRead(PathObstacleGrid *grid, const uint8_t **cursor, const uint8_t *end);
// True when the point lies strictly inside an obstacle.
bool PathObstacleHit(const PathObstacleGrid &grid, const MapRect &rect, const Vec2 &point);

// ---------------------------------------------------------------------------
// The pathing data of one map file, shared by reference.
// ---------------------------------------------------------------------------
struct PathPropEntry {
    uint32_t key;  // prop index << 16 | sub-map index
    uint32_t map;
};

struct PathMapSet {
    uint32_t references = 1;
    uint32_t guid[4];
    CArray<PathMap> maps;
    uint32_t trapezoidTotal = 0;
    uint32_t nodeTotal = 0;  // node ids run 1 .. nodeTotal
    CArray<PathTrapezoid *> trapezoidById;
    PathObstacleGrid obstacles;
    CArray<PathPropEntry> propIndex;  // sorted by key
    CArray<PathSeed> seeds;
    uint8_t outOfSync = 0;
};

PathMapSet *PathMapSetCreate(const uint32_t *guid);
void PathMapSetAddRef(PathMapSet *set);
void PathMapSetRelease(PathMapSet *set);

// ---------------------------------------------------------------------------
// The context of a loaded map.
// ---------------------------------------------------------------------------
struct PathContext {
    PathMapSet *set;
    MapRect rect{0, 0, 0, 0};  // the map's rectangle (PathSetMapRect)
    CArray<uint32_t> mapFlags;  // one word per map; bit 0 disabled
    // Point location: the stack of nodes, and the visited marks of the
    // buffered search (a node is visited when its mark equals the stamp).
    CArray<PathLocNode *> locStack;
    CArray<uint32_t> visitedMark;  // per node id
    uint32_t visitedStamp = 0;
    // The search's own state (its nodes, open list, pool and the crossings of
    // smoothing), made by the search on first use and freed through
    // searchFree when the context goes.
    void *search = nullptr;
    void (*searchFree)(void *search) = nullptr;
    uint32_t displayOn = 0;
    void *displayModel = nullptr;
    mutable CArray<uint8_t> raster;  // the grid PathRenderMapBytes hands out
};

inline constexpr uint32_t kPathMapDisabled = 0x1;
inline constexpr uint32_t kPathLocateStepLimit = 49999;
inline constexpr float kPathBufferDistance = 50.0f;

// The current map's id for the diagnostics (PathSetMapIdSource; 877 when
// none is set).
uint32_t PathCurrentMapId();

// Sizes the per-map and per-node tables for the context's set.
void PathContextSizeTables(PathContext *context);

// The trapezoid a position's reference names (null for 0 or a reference
// beyond the set).
PathTrapezoid *PathTrapezoidFromRef(const PathContext *context, uint32_t reference);
inline uint32_t PathTrapezoidRef(const PathTrapezoid *trapezoid) {
    return trapezoid ? trapezoid->id + 1 : 0;
}

// ---------------------------------------------------------------------------
// The debug display.
// ---------------------------------------------------------------------------
struct PathWall {
    float x0, y0, x1, y1;
};
// The ground map's walls: sides without a portal and the parts of the edges
// no neighbour covers. REQUIRES: at least one map.
void PathDisplayWalls(const PathContext *context, CArray<PathWall> *walls);
// Builds (show) the display model of the walls and obstacle columns in a
// solid colour, or only recolours the one there is; releases it (not show).
void PathDisplayUpdate(PathContext *context, bool show, uint32_t color);
// Appends the display model, when there is one, to a draw list of models.
void PathDisplayCollect(const PathContext *context, CArray<void *> *drawList);
void PathDisplayRelease(PathContext *context);

// ---------------------------------------------------------------------------
// Point location and trapezoid geometry.
// ---------------------------------------------------------------------------
// The trapezoid under the position by the point-location graph (null when
// the map index is beyond the maps or the walk gives up after 49,999
// steps).
PathTrapezoid *FindTrapezoid(PathContext *context, const AgentPosition &position);
// The nearest trapezoid within 50 units (null when none).
PathTrapezoid *FindBufferTrapezoid(PathContext *context, const AgentPosition &position);
// Strictly between the edges, on or inside both sides.
bool PathTrapezoidContains(const Vec2 &point, const PathTrapezoid &trapezoid);
// 0 when contained, else the squared distance to the nearest boundary.
float PathTrapezoidDistSq(const Vec2 &point, const PathTrapezoid &trapezoid);
// The boundary point nearest to the point, with the sides' ends pulled 0.01
// inwards on edges at least 0.02 wide.
Vec2 PathClampToTrapezoid(const Vec2 &point, const PathTrapezoid &trapezoid);
// The located trapezoid (or null) and the located position.
PathTrapezoid *PathLocateTrapezoid(PathContext *context, const AgentPosition &position, AgentPosition *out);
