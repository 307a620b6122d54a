// The outside path-finding library's adapter: one per loaded map, made by the
// PathEngine chunk's rows. When the library is present and the map carries a
// mesh, the map module asks the adapter for altitudes, paths and walks in
// place of its own pathing maps; PeIsLoaded says whether it may.
//
// Positions pass to the library in whole units (nearest), every look-up
// within 50,000 units of the mesh. Points the adapter returns lie on map
// index 0 with no trapezoid.
//
// Thread rules: the map's event context's thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"
#include "Engine/Services/MsParams.h"

struct AgentPosition;
struct PeHolder;

// An adapter without a mesh; binds the library when it is present.
PeHolder *PeCreate();
// Null for null data (a chunk present only as its dependency chunk) and for
// a mesh the library cannot load; an empty payload or a missing library
// gives an adapter without a mesh.
PeHolder *PeLoad(uint32_t size, const void *data);
// REQUIRES: holder not null.
void PeDestroy(PeHolder *holder);
// 1 when a mesh is held.
uint32_t PeIsLoaded(const PeHolder *holder);
// The altitude (z down) of the mesh at the point: 1 when found, else 0 and
// altitude 0. REQUIRES: a mesh is held, altitude not null.
int PeQueryAltitude(const PeHolder *holder, const AgentPosition &point, float *altitude);
// The library's path from start to goal, its first maxCount positions (the
// start's included); none when either end is not found or no path exists.
// smooth: the library's smoothed path when it makes one.
// REQUIRES: a mesh is held, count and points not null.
void PeFindPath(const PeHolder *holder, const AgentPosition &start, const AgentPosition &goal, uint32_t smooth,
                uint32_t maxCount, uint32_t *count, AgentPosition *points);
// Moves from start by the movement vector: in straight mode up to the first
// wall; otherwise once more along that wall. The contact and end points
// (at most maxCount). REQUIRES: a mesh is held, count and points not null.
void PeWalk(const PeHolder *holder, const AgentPosition &start, const Vec2 &movement, uint32_t straight,
            uint32_t maxCount, uint32_t *count, AgentPosition *points);

// The map module's forms of the queries, over MapPoint and MapPathPoint
// (smooth: PeFindPath's; mode 1 straight, 0 slide).
int PeQueryAltitude(const PeHolder *holder, const MapPoint &point, float *altitude);
void PeFindPathTo(const PeHolder *holder, const MapPoint &from, const MapPoint &to, uint32_t reserved, uint32_t smooth,
                  uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
void PeWalkDirection(const PeHolder *holder, const MapPoint &from, const Vec2 &movement, uint32_t mode,
                     uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
