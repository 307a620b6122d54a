// Path finding: the path map of the current map (its walkable ground and
// prop surfaces as planes) and the holder of the outside path-finding
// library, with their chunk operations in the map's chunk table.
//
// This is the form that stands until the path module arrives: a path map
// without path data (PathIsEmpty answers 1, searches find no path, points
// are never on the path map) whose walks go straight, one plane (0, the
// ground), and a path-engine holder whose library is never loaded. Path and
// PathEngine chunks load as that and expand by being copied.
//
// Thread rules: the calling event context's thread, except PathDataBloat,
// which touches only its arguments.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Services/MsProgress.h"

struct PathMap;
struct PeHolder;
struct TrnTerrain;
struct CollData;
struct MapBloatContext;

// ---------------------------------------------------------------------------
// Path map.
// ---------------------------------------------------------------------------
// guid: the map settings' four GUID words (printed "%08x-%08x-%08x-%08x").
PathMap *PathCreate(const uint32_t *guid, uint32_t pointCount, const Vec2 *points);
// Null for null data (a chunk present only as its dependency chunk).
PathMap *PathLoad(const uint32_t *guid, uint32_t size, const void *data, MsProgress *progress);
void PathDestroy(PathMap *path);
// Appends the Path chunk's full form (its bytes, unchanged); 0 for null
// data. props and zones are the expansion's module objects.
int PathDataBloat(uint8_t level, MapBloatContext *context, uint32_t flags, uint32_t size, const void *data,
                  const TrnTerrain *terrain, const void *props, const void *zones, const CollData *collision,
                  MsProgress *progress, CArray<uint8_t> *out);

// The prop (and sub-surface) owning a plane: 0 and 0xFFFFFFFF in both when
// none does.
int PathGetProp(const PathMap *path, uint32_t plane, uint32_t *propIndex, uint32_t *subSurface);
// The plane of a prop's sub-surface, 0 when it has none.
uint32_t PathGetPlaneOfProp(const PathMap *path, uint32_t propIndex, uint32_t subSurface);
// Bit 0 of a plane's flags: closed. REQUIRES: the plane exists.
void PathPlaneClose(PathMap *path, uint32_t plane);
void PathPlaneOpen(PathMap *path, uint32_t plane);
uint32_t PathPlaneFlags(const PathMap *path, uint32_t plane);
uint32_t PathPlaneCount(const PathMap *path);

// Walks from `from` along the unit direction for length: the points of the
// walk (at most maxPoints). REQUIRES: count and points not null.
void PathWalk(const PathMap *path, const MapPoint &from, const Vec2 &direction, float length, uint32_t mode,
              uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
// The path from `from` to `to`: none (count 0) without path data.
void PathFind(const PathMap *path, const MapPoint &from, const MapPoint &to, uint32_t mode, uint32_t maxPoints,
              uint32_t *count, MapPathPoint *points);
float PathQuery(const PathMap *path, const MapParams *settings, const MapPoint &from, const MapPoint &to);
// 1 when the point is on the path map, exactly there, and not closed.
uint32_t PathIsPointOpen(const PathMap *path, const MapParams *settings, const MapPoint &point);
// 1 when a trapezoid of the path map lies under the point.
int PathFindTrapezoid(const PathMap *path, const MapPoint &point, uint32_t *trapezoid);
// The walkable map at one byte a 96-unit cell: none (size 0, null).
void PathRenderMapBytes(const PathMap *path, uint32_t *size, const uint8_t **bytes);
void PathToggleDisplay(PathMap *path, uint32_t on, uint32_t argument);
uint32_t PathIsDisplayOn(const PathMap *path);
// Adds the display model while the display is on (there is none to add).
void PathRenderDisplay(PathMap *path, CArray<void *> *drawList);
// 1 when the path map holds no path data.
uint32_t PathIsEmpty(const PathMap *path);

// ---------------------------------------------------------------------------
// The outside path-finding library's holder.
// ---------------------------------------------------------------------------
PeHolder *PeCreate();
// Null for null data.
PeHolder *PeLoad(uint32_t size, const void *data);
void PeDestroy(PeHolder *holder);
// 1 when the library is present and a mesh is loaded: never here.
uint32_t PeIsLoaded(const PeHolder *holder);
int PeQueryAltitude(const PeHolder *holder, const MapPoint &point, float *altitude);
void PeFindPathTo(const PeHolder *holder, const MapPoint &from, const MapPoint &to, uint32_t reserved, uint32_t mode,
                  uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
void PeWalkDirection(const PeHolder *holder, const MapPoint &from, const Vec2 &direction, uint32_t mode,
                     uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
