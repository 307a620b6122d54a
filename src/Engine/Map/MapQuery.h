// The map queries' calls into the modules below them: the terrain, the path
// map and the outside path-finding library, and the props' collision
// queries, in one table of operations so that tests can script the modules
// (a path map with paths, props with surfaces) in place of their data.
//
// The overlays' list, kept by the map object.
//
// Thread rules: the calling event context's thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapInt.h"

// The map's path object, as the map holds it.
using MapPathObject = decltype(CMap::path);

struct MapQueryOps {
    // Terrain.
    // The highest ground under the disc.
    int (*terrainAltitude)(const TrnTerrain *terrain, const Circle &disc, float *altitude, Vec3 *normal);
    int (*terrainRay)(const TrnTerrain *terrain, const Vec3 &origin, const Vec3 &direction, float *range);
    int (*terrainSegment)(const TrnTerrain *terrain, const Vec3 &from, const Vec3 &to, float *fraction);
    // 1 and the surface code of the ground under (x, y); 0 off the terrain.
    int (*terrainSurface)(const TrnTerrain *terrain, const Vec2 &point, uint32_t *code);
    // The ground's triangles under a disc or a quadrangle (corners clockwise),
    // into *geoset; *key identifies them across calls, *changed 1 when they
    // changed.
    void (*terrainDisc)(TrnTerrain *terrain, const Circle &disc, HGrGeoset *geoset, uint32_t *key,
                        uint32_t *changed);
    void (*terrainQuad)(TrnTerrain *terrain, const Vec2 *corners, HGrGeoset *geoset, uint32_t *key,
                        uint32_t *changed);
    // The outside path-finding library.
    uint32_t (*peIsLoaded)(const PeHolder *holder);
    int (*peAltitude)(const PeHolder *holder, const MapPoint &point, float *altitude);
    void (*peFindPath)(const PeHolder *holder, const MapPoint &from, const MapPoint &to, uint32_t reserved,
                       uint32_t mode, uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
    void (*peWalk)(const PeHolder *holder, const MapPoint &from, const Vec2 &direction, uint32_t mode,
                   uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
    // The path map.
    int (*pathGetProp)(MapPathObject path, uint32_t plane, uint32_t *prop, uint32_t *subSurface);
    uint32_t (*pathPlaneOfProp)(MapPathObject path, uint32_t prop, uint32_t subSurface);
    void (*pathWalk)(MapPathObject path, const MapPoint &from, const Vec2 &direction, float length,
                     uint32_t mode, uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
    void (*pathFind)(MapPathObject path, const MapPoint &from, const MapPoint &to, uint32_t mode,
                     uint32_t maxPoints, uint32_t *count, MapPathPoint *points);
    uint32_t (*pathIsPointOpen)(MapPathObject path, const MapParams *settings, const MapPoint &point);
    // Props: a surface's altitude, the collision ray, a prop's model flags
    // (0 without a built model).
    uint32_t (*propAltitude)(const PrProps *props, uint32_t ordinal, uint32_t plane, const Vec3 &point,
                             float width, float *result);
    uint32_t (*propRay)(const PrProps *props, const Vec3 &origin, const Vec3 &direction, float *distance,
                        uint32_t *ordinal, uint32_t *part);
    uint32_t (*propModelFlags)(const PrProps *props, uint32_t ordinal);
    // A prop surface's collision triangles around a point (ModelBuildFootprint
    // on the prop's model); nothing when the prop has no model.
    void (*propFootprint)(const PrProps *props, uint32_t ordinal, const Vec3 &position, uint32_t number,
                          float width, HGrGeoset *geoset, uint32_t *key, uint32_t *changed);
};

const MapQueryOps &MapGetQueryOps();
// Gives the sound system the map's occlusion queries (MapIsLoaded and
// MapLineOfSight).
void MapRegisterSoundQueries();

#if VD_TEST_BUILD
// Replaces the table (null restores the map's own).
void MapSetQueryOpsForTest(const MapQueryOps *ops);
#endif

// ---------------------------------------------------------------------------
// The overlay list (MapOverlay.cpp). Made with the first overlay of a map.
// ---------------------------------------------------------------------------
struct MapOverlayList;
// Every overlay's geometry is cut again at the next render.
void MapOverlaysMarkAll(CMap *map);
// Advances the list's clock by seconds, cuts what is marked and appends the
// visible overlays' models.
void MapOverlayListRender(MapOverlayList *list, CMap *map, float seconds, CArray<void *> *drawList);
// Releases every overlay's graphics and unlinks it; the overlays live on
// while handles hold them, drawing nothing. Called by MapDataDestroy.
void MapOverlayListDestroy(CMap *map);

#if VD_TEST_BUILD
double MapOverlayClockForTest(const CMap *map);
struct MapOverlayTestView {
    uint32_t flags;  // bit 0 circle, bit 1 to be cut again, bit 2 hidden
    float radius;
    MapRect extent;
    float textureScale[2];  // with the scale factor
    uint32_t rebuilds;      // geometry cuts so far
    HGrModel model;
    HGrMaterial material;
    bool linked;  // on its map's list
};
void MapOverlayViewForTest(HMapOverlay overlay, MapOverlayTestView *view);
// The stage's texture transform at time t, and the alpha its part 0 takes.
uint32_t MapOverlayAnimateForTest(HMapOverlay overlay, uint32_t stage, double t, GrTransform *transform);
#endif
