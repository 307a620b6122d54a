// The path map without path data and the holder without its library.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathApi.h"

struct PathMap {
    uint32_t guid[4];
    uint32_t groundFlags = 0;  // plane 0, the only plane
    uint32_t display = 0;
};

struct PeHolder {
    uint32_t unused = 0;
};

namespace {

void CheckPlane(uint32_t plane) {
    ASSERTMSG(plane == 0, "path plane out of range");
}

PathMap *MakePath(const uint32_t *guid) {
    ASSERT(guid);
    auto *path = new PathMap;
    for (uint32_t i = 0; i < 4; ++i)
        path->guid[i] = guid[i];
    return path;
}

}  // namespace

PathMap *PathCreate(const uint32_t *guid, uint32_t pointCount, const Vec2 *points) {
    ASSERT(pointCount == 0 || points);
    return MakePath(guid);
}

PathMap *PathLoad(const uint32_t *guid, uint32_t size, const void *data, MsProgress *) {
    if (!data)
        return nullptr;
    LogPrintf(0, "Path: chunk of %u bytes kept as no path data", size);
    return MakePath(guid);
}

void PathDestroy(PathMap *path) {
    ASSERT(path);
    delete path;
}

int PathDataBloat(uint8_t, MapBloatContext *, uint32_t, uint32_t size, const void *data, const TrnTerrain *,
                  const void *, const void *, const CollData *, MsProgress *, CArray<uint8_t> *out) {
    if (!data)
        return 0;
    ArrayAppendBytes(out, data, size);
    return 1;
}

int PathGetProp(const PathMap *, uint32_t, uint32_t *propIndex, uint32_t *subSurface) {
    if (propIndex)
        *propIndex = 0xFFFFFFFF;
    if (subSurface)
        *subSurface = 0xFFFFFFFF;
    return 0;
}

uint32_t PathGetPlaneOfProp(const PathMap *, uint32_t, uint32_t) {
    return 0;
}

void PathPlaneClose(PathMap *path, uint32_t plane) {
    CheckPlane(plane);
    path->groundFlags |= 1;
}

void PathPlaneOpen(PathMap *path, uint32_t plane) {
    CheckPlane(plane);
    path->groundFlags &= ~1u;
}

uint32_t PathPlaneFlags(const PathMap *path, uint32_t plane) {
    CheckPlane(plane);
    return path->groundFlags;
}

uint32_t PathPlaneCount(const PathMap *) {
    return 1;
}

void PathWalk(const PathMap *, const MapPoint &from, const Vec2 &direction, float length, uint32_t, uint32_t maxPoints,
              uint32_t *count, MapPathPoint *points) {
    ASSERTMSG(count && points, "path walk without outputs");
    *count = 0;
    if (!maxPoints)
        return;
    points[0] = MapPathPoint{{from.x + direction.x * length, from.y + direction.y * length, from.plane}, 0};
    *count = 1;
}

void PathFind(const PathMap *, const MapPoint &, const MapPoint &, uint32_t, uint32_t, uint32_t *count,
              MapPathPoint *points) {
    ASSERTMSG(count && points, "path search without outputs");
    *count = 0;
}

float PathQuery(const PathMap *, const MapParams *, const MapPoint &, const MapPoint &) {
    return 0.0f;
}

uint32_t PathIsPointOpen(const PathMap *, const MapParams *, const MapPoint &) {
    return 0;
}

int PathFindTrapezoid(const PathMap *, const MapPoint &, uint32_t *) {
    return 0;
}

void PathRenderMapBytes(const PathMap *, uint32_t *size, const uint8_t **bytes) {
    *size = 0;
    *bytes = nullptr;
}

void PathToggleDisplay(PathMap *path, uint32_t on, uint32_t) {
    path->display = on ? 1 : 0;
}

uint32_t PathIsDisplayOn(const PathMap *path) {
    return path->display;
}

void PathRenderDisplay(PathMap *path, CArray<void *> *drawList) {
    ASSERT(path && drawList);
}

uint32_t PathIsEmpty(const PathMap *) {
    return 1;
}

PeHolder *PeCreate() {
    return new PeHolder;
}

PeHolder *PeLoad(uint32_t, const void *data) {
    return data ? PeCreate() : nullptr;
}

void PeDestroy(PeHolder *holder) {
    ASSERT(holder);
    delete holder;
}

uint32_t PeIsLoaded(const PeHolder *) {
    return 0;
}

int PeQueryAltitude(const PeHolder *, const MapPoint &, float *altitude) {
    if (altitude)
        *altitude = 0.0f;
    return 0;
}

void PeFindPathTo(const PeHolder *, const MapPoint &, const MapPoint &, uint32_t, uint32_t, uint32_t, uint32_t *count,
                  MapPathPoint *) {
    ASSERT(count);
    *count = 0;
}

void PeWalkDirection(const PeHolder *, const MapPoint &, const Vec2 &, uint32_t, uint32_t, uint32_t *count,
                     MapPathPoint *) {
    ASSERT(count);
    *count = 0;
}
