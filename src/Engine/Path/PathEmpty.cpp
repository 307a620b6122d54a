// The least forms that stand until the walk, the search and the outside
// library's adapter arrive: walks go straight, searches find no path, and
// the library is never loaded.
#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathInt.h"

void PathWalk(PathContext *, const MapPoint &from, const Vec2 &direction, float length, uint32_t, uint32_t maxPoints,
              uint32_t *count, MapPathPoint *points) {
    ASSERTMSG(count && points, "path walk without outputs");
    *count = 0;
    if (!maxPoints)
        return;
    points[0] = MapPathPoint{{from.x + direction.x * length, from.y + direction.y * length, from.plane}, 0};
    *count = 1;
}

void PathFind(PathContext *, const MapPoint &, const MapPoint &, uint32_t, uint32_t, uint32_t *count,
              MapPathPoint *points) {
    ASSERTMSG(count && points, "path search without outputs");
    *count = 0;
}

float PathQuery(PathContext *, const MapParams *, const MapPoint &, const MapPoint &) {
    return 0.0f;
}

// The walkable map at one byte a cell belongs to the ground flood, which
// has not arrived: none.
void PathRenderMapBytes(const PathContext *, uint32_t *size, const uint8_t **bytes) {
    *size = 0;
    *bytes = nullptr;
}
