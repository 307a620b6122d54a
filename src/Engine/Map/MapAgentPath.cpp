// The agents' pathing queries: the map's path queries in the agents'
// position records, answering as open ground where the map has no pathing
// data (or no map is current) so that agents never wait on a missing map.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Path/PeApi.h"

namespace {

// The pathing data of the current map, or null.
PathContext *CurrentPath() {
    const CMap *map = MapGetCurrent();
    return map && map->path && !PathIsEmpty(map->path) ? map->path : nullptr;
}

// True where the agents see open ground: no current map, or one without
// pathing maps and without the outside path engine.
bool OpenGround() {
    const CMap *map = MapGetCurrent();
    return !map || (!CurrentPath() && !(map->pathEngine && PeIsLoaded(map->pathEngine)));
}

constexpr uint32_t kAgentPathPointsMax = 32;

// Converts path points to position records in place of a caller's array.
void ToPositions(const MapPathPoint *from, uint32_t count, AgentPosition *to) {
    for (uint32_t i = 0; i < count; ++i)
        to[i] = AgentPosition{from[i].point.x, from[i].point.y, from[i].point.plane, from[i].word};
}

}  // namespace

float MapPathDistance(const AgentPosition &from, const AgentPosition &to, float limit, uint32_t straight) {
    if (OpenGround()) {
        const float dx = to.x - from.x, dy = to.y - from.y;
        return std::fmin(std::sqrt(dx * dx + dy * dy), limit + 1.0f);
    }
    return MapGetPathDistance(PathPointOf(from), PathPointOf(to), limit, straight);
}

void MapPathCast(const AgentPosition &from, const Vec2 &vector, uint32_t flags, uint32_t maxPoints, uint32_t *count,
                 AgentPosition *points) {
    ASSERTMSG(maxPoints && count && points, "a walk without room for its points");
    *count = 0;
    if (OpenGround()) {
        points[0] = AgentPosition{from.x + vector.x, from.y + vector.y, from.plane, 0};
        *count = 1;
        return;
    }
    MapPathPoint found[kAgentPathPointsMax];
    MapWalkDirection(PathPointOf(from).point, vector, flags, std::min(maxPoints, kAgentPathPointsMax), count, found);
    ToPositions(found, *count, points);
}

void MapPathWalk(const AgentPosition &from, const AgentPosition &to, float, uint32_t maxPoints, uint32_t *count,
                 AgentPosition *points) {
    ASSERTMSG(maxPoints && count && points, "a path search without room for its points");
    *count = 0;
    if (OpenGround()) {
        points[0] = AgentPosition{to.x, to.y, to.plane, 0};
        *count = 1;
        return;
    }
    MapPathPoint found[kAgentPathPointsMax];
    MapFindPath(PathPointOf(from).point, PathPointOf(to).point, 0, std::min(maxPoints, kAgentPathPointsMax), count,
                found);
    ToPositions(found, *count, points);
}

float MapPathSweep(const AgentPosition &position, const Vec2 &velocity, float radius, const float bounds[4],
                   Vec2 *hitPoint, float *hitDistance) {
    const float none = std::numeric_limits<float>::infinity();
    *hitPoint = {none, none};
    *hitDistance = 0.0f;
    PathContext *path = CurrentPath();
    if (!path)
        return FLT_MAX;
    Vec2 centre{};
    float obstacle = 0.0f;
    const MapRect clip{bounds[0], bounds[1], bounds[2], bounds[3]};
    const float factor = PathCastObstacles(path, MapGetCurrent()->settings.rect, Vec2{position.x, position.y},
                                           velocity, radius, clip, &centre, &obstacle);
    if (!(factor < FLT_MAX))
        return FLT_MAX;
    *hitPoint = centre;
    *hitDistance = obstacle;
    return std::fmax(factor, 0.0f);
}

uint32_t MapPathIsValid(const AgentPosition &position) {
    PathContext *path = CurrentPath();
    return path ? PathIsPosOpen(path, MapGetCurrent()->settings.rect, position) : 1;
}

uint32_t MapPathIsNear(const AgentPosition &position) {
    PathContext *path = CurrentPath();
    if (!path)
        return 1;
    AgentPosition located;
    return PathLocate(path, position, &located) ? 1 : 0;
}
