// The walk, the search and the smoothing of routes over the pathing maps:
// what the three share (the search nodes and the context's search tables)
// and their entries on AgentPosition records.
//
// Thread rules: those of PathApi.h; each call uses the context's search
// tables alone and leaves them empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Path/PathInt.h"

// ---------------------------------------------------------------------------
// Directional walk.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kPathWalkSlide = 0;
inline constexpr uint32_t kPathWalkStraight = 1;
inline constexpr uint32_t kPathWalkStepLimit = 500;
inline constexpr uint32_t kPathWalkCornerLimit = 20;

// Walks from start along the unit direction for distance: the points where
// the walk changed direction or surface and where it ended (the start not
// among them), each with its map index and trapezoid; count 0 when the walk
// failed or the start is not within 50 units of the pathing data.
// REQUIRES: count and points not null.
void PathDirWalk(PathContext *context, const AgentPosition &start, const Vec2 &direction, float distance,
                 uint32_t mode, uint32_t maxCount, uint32_t *count, AgentPosition *points);
// The public entry: PathDirWalk.
void PathWalk(PathContext *context, const AgentPosition &start, const Vec2 &direction, float distance, uint32_t mode,
              uint32_t maxCount, uint32_t *count, AgentPosition *points);

// ---------------------------------------------------------------------------
// Path search.
// ---------------------------------------------------------------------------
// One trapezoid reached by the current search.
struct PathSearchNode {
    uint32_t closed;
    float g;             // route length from the start to position
    CPriQLinkFloat link;  // priority g + h, smallest first
    AgentPosition position;  // where the route enters the trapezoid
    PathTrapezoid *trapezoid;
    // Towards the start while searching; towards the end once the chain of
    // a found route is reversed.
    PathSearchNode *parent;
};

// A portal gate passed since the funnel's apex was last set.
struct PathCrossing {
    Vec2 point;      // the opening's high end
    Vec2 direction;  // low end - high end
    uint32_t map;    // the map entered
    PathTrapezoid *trapezoid;
};

// The context's search tables (context->search), made on first use.
struct PathSearch {
    CArray<PathSearchNode *> byTrapezoid;  // per trapezoid id; all null between searches
    CPriQueue<PathSearchNode, PriQFloatOrder> open{offsetof(PathSearchNode, link)};
    TNodePool<PathSearchNode> pool;
    CArray<PathSearchNode *> used;
    CArray<PathCrossing> crossings;
};

inline constexpr uint32_t kPathSmoothStepLimit = 3000;

// The context's search tables, sized for its set.
PathSearch *PathSearchOf(PathContext *context);

// A route between two positions: its corner points (not the start; the last
// where the route ends), each with its map index and trapezoid. Routes whose
// length reaches costLimit are not followed. When the goal cannot be reached
// the route ends at the goal's x and y on another reached map, or the walk
// goes straight towards the goal for at most costLimit.
// REQUIRES: maxCount not 0, count and points not null.
void PathFind(PathContext *context, const AgentPosition &start, const AgentPosition &goal, float costLimit,
              uint32_t maxCount, uint32_t *count, AgentPosition *points);
// The public entry: PathFind. REQUIRES: count and points not null.
void PathFindPath(PathContext *context, const AgentPosition &start, const AgentPosition &goal, float costLimit,
                  uint32_t maxCount, uint32_t *count, AgentPosition *points);

// The opening between trapezoid t and trapezoid n of the map behind t's
// right (or left) portal: its high and low ends, where the two sides
// overlap.
void PathPortalOpening(const PathTrapezoid &t, const PathTrapezoid &n, bool right, Vec2 *high, Vec2 *low);

// Pulls the route of the chain from startNode (each node referring to its
// successor) to endNode tight through the gates between its trapezoids:
// the corner points and the points where the route crosses into another
// map, ending with end. Returns the count written.
uint32_t PathSmooth(PathContext *context, PathSearchNode *startNode, PathSearchNode *endNode,
                    const AgentPosition &start, const AgentPosition &end, uint32_t maxCount, AgentPosition *points);

// The raw bits of a float, as the diagnostics print them.
uint32_t PathFloatBits(float value);
