// Queries on the current map: altitude, rays, sight, paths and surfaces,
// answered by the terrain, path, props and sight modules (or by the outside
// path-finding library while it is loaded), and the pass-throughs to the
// terrain and the props.
#include "Engine/Map/MapQuery.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Log.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/PropApi.h"
#include "Engine/Map/PropInt.h"
#include "Engine/Map/SightApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Terrain/TrnApi.h"

namespace {

// The range MapCastRay starts from. It counts lengths of the direction vector, since the hit is
// origin + range * direction, so it is a distance in map units only for a unit direction.
constexpr float kQueryRayRange = 25000.0f;
// Size of the point buffer MapGetPathDistance keeps on the stack. The count that comes back is
// clamped to it before the points are read.
constexpr uint32_t kQueryPathPoints = 20;
// Compared with a squared distance, so points closer than about 0.000345 units in x and y count as
// one.
constexpr float kQuerySamePoint = 1.1920929e-7f;
// The bit in MapLineOfSight's flags that adds the ground to the sight test. Without it only the
// sight module is asked.
constexpr uint32_t kQuerySightTerrain = 0x10;
// Up is negative z, so of two altitudes the smaller number is the higher place. MapQueryAltitude's
// std::min depends on this.
const Vec3 kQueryUp{0.0f, 0.0f, -1.0f};

// The callers use the result without a null check, so a current map is a precondition of the
// queries that start here.
CMap *QueryMap() {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "a query without a current map");
    return map;
}

// Two overloads, so that constness carries through: the altitude, ray and surface operations take
// a const terrain, while the disc and quadrangle geometry needs a mutable one.
const CTerrain *GroundOf(const TrnTerrain *terrain) {
    return TrnGetTerrainObject(terrain);
}
CTerrain *GroundOf(TrnTerrain *terrain) {
    return TrnGetTerrainObject(terrain);
}

// This and the wrappers below turn the map's TrnTerrain into the CTerrain that the terrain calls
// take, which gives them the signatures of the table's entries.
int TerrainAltitude(const TrnTerrain *terrain, const Circle &disc, float *altitude, Vec3 *normal) {
    return TrnQueryAltitude(GroundOf(terrain), disc, altitude, normal);
}
int TerrainRay(const TrnTerrain *terrain, const Vec3 &origin, const Vec3 &direction, float *range) {
    return TrnIntersectRay(GroundOf(terrain), origin, direction, range);
}
int TerrainSegment(const TrnTerrain *terrain, const Vec3 &from, const Vec3 &to, float *fraction) {
    return TrnIntersectSegment(GroundOf(terrain), from, to, fraction);
}
// The surface code of the sample nearest the point (half a cell of
// tolerance outside the rectangle).
int TerrainSurface(const TrnTerrain *terrain, const Vec2 &point, uint32_t *code) {
    int32_t sample[2];
    // Off the terrain *code is left as it was, so a caller must look at the result or set the code
    // beforehand, as MapGetSurfaceKind does.
    if (!TrnPointToSample(GroundOf(terrain), point, sample))
        return 0;
    *code = TrnGetSurfaceCode(GroundOf(terrain), sample[0], sample[1]);
    return 1;
}
void TerrainDisc(TrnTerrain *terrain, const Circle &disc, HGrGeoset *geoset, uint32_t *key, uint32_t *changed) {
    TrnQueryDiscGeometry(GroundOf(terrain), disc, geoset, key, changed);
}
void TerrainQuad(TrnTerrain *terrain, const Vec2 *corners, HGrGeoset *geoset, uint32_t *key, uint32_t *changed) {
    TrnQueryQuadGeometry(GroundOf(terrain), corners, geoset, key, changed);
}

uint32_t PropModelFlags(const PrProps *props, uint32_t ordinal) {
    const HModel model = PrGetModel(props, ordinal);
    if (!model)
        return 0;
    // Read before the handle is closed, because the close may give up the last hold on the model.
    const uint32_t flags = ModelGetFileFlags(model);
    HandleClose(HandleOf(model));
    return flags;
}

// *changed is cleared before the model is looked up, so a prop without a model reports no change.
// *geoset and *key are then left as the caller had them.
void PropFootprint(const PrProps *props, uint32_t ordinal, const Vec3 &position, uint32_t number, float width,
                   HGrGeoset *geoset, uint32_t *key, uint32_t *changed) {
    *changed = 0;
    const HModel model = PrGetModel(props, ordinal);
    if (!model)
        return;
    ModelBuildFootprint(model, position, number, width, geoset, key, changed);
    HandleClose(HandleOf(model));
}

// The path calls through lambdas: the path object's operations take it
// const or not.
const MapQueryOps kOwnQueryOps{
    TerrainAltitude,
    TerrainRay,
    TerrainSegment,
    TerrainSurface,
    TerrainDisc,
    TerrainQuad,
    PeIsLoaded,
    PeQueryAltitude,
    PeFindPathTo,
    PeWalkDirection,
    [](MapPathObject path, uint32_t plane, uint32_t *prop, uint32_t *subSurface) {
        return PathGetProp(path, plane, prop, subSurface);
    },
    [](MapPathObject path, uint32_t prop, uint32_t subSurface) { return PathGetPlaneOfProp(path, prop, subSurface); },
    [](MapPathObject path, const MapPoint &from, const Vec2 &direction, float length, uint32_t mode,
       uint32_t maxPoints, uint32_t *count, MapPathPoint *points) {
        PathWalk(path, from, direction, length, mode, maxPoints, count, points);
    },
    [](MapPathObject path, const MapPoint &from, const MapPoint &to, uint32_t mode, uint32_t maxPoints,
       uint32_t *count, MapPathPoint *points) { PathFind(path, from, to, mode, maxPoints, count, points); },
    [](MapPathObject path, const MapParams *settings, const MapPoint &point) {
        return PathIsPointOpen(path, settings, point);
    },
    PrQueryAltitude,
    PrCastRay,
    PropModelFlags,
    PropFootprint,
};
// The table in use, read anew by each query. Some calls do not go through it: the sight test, the
// prop picking, the smooth normal and the opening and closing of planes call their modules
// directly, so a replaced table does not reach them.
const MapQueryOps *g_queryOps = &kOwnQueryOps;

// A holder can exist without a loaded library, hence both tests. When this is true the library
// answers altitudes, path distances, walks and path searches in place of the terrain and the path
// map. MapIsPointOpen and MapPathQuery still use the map's own path object.
bool PathEngineLoaded(const CMap *map) {
    return map->pathEngine && g_queryOps->peIsLoaded(map->pathEngine);
}

// The prop and sub-surface owning a path plane; false when none does.
bool PlaneOwner(const CMap *map, uint32_t plane, uint32_t *prop, uint32_t *subSurface) {
    *prop = *subSurface = kPrNoProp;
    // The tests run left to right, so the operation is called only with a path map and props
    // present. The ordinal comes from the path data and is checked against the number of props
    // before anyone uses it as an index.
    return map->path && map->props && g_queryOps->pathGetProp(map->path, plane, prop, subSurface) &&
           *prop < PrGetCount(map->props);
}

// Length in x and y only; height does not count. MathFastSqrt works in place on the squared
// length: from (0,0) to (3,4) d is first 25, then about 5.
float PathSegmentLength(float x0, float y0, float x1, float y1) {
    float d = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
    MathFastSqrt(&d);
    return d;
}

// A map without props gives the same answer as an unknown id, so callers need one test for both.
uint32_t QueryPropOfId(const CMap *map, uint32_t id) {
    return map->props ? PrFindById(map->props, id) : kPrNoProp;
}

// The sound system's occlusion test.
bool SoundLineOfSight(const Vec3 &from, const Vec3 &to, uint32_t flags, float *fraction) {
    // True means the line is blocked, as in MapLineOfSight. The radius is left at that function's
    // default.
    return MapLineOfSight(from, to, flags, fraction) != 0;
}
const SndMapQueries kSoundQueries{MapIsLoaded, SoundLineOfSight};

}  // namespace

const MapQueryOps &MapGetQueryOps() {
    return *g_queryOps;
}

#if VD_TEST_BUILD
void MapSetQueryOpsForTest(const MapQueryOps *ops) {
    // The pointer is kept, not a copy, so a test's table must live until it is replaced or reset.
    g_queryOps = ops ? ops : &kOwnQueryOps;
}
#endif

void MapRegisterSoundQueries() {
    SndSetMapQueries(&kSoundQueries);
}

// ---------------------------------------------------------------------------
// Rectangle, altitude and surfaces
// ---------------------------------------------------------------------------
void MapGetRect(MapRect *rect) {
    *rect = QueryMap()->settings.rect;
}

// With the path library loaded, its answer is final and the radius is not used. Otherwise the
// ground is measured first, and for a plane other than 0 the surface of the prop owning that plane
// is measured as well. Both altitude and normal may be null. On a prop plane a result of 0 can
// still come with the ground's altitude in *altitude.
int MapQueryAltitude(const MapPoint &point, float *altitude, float radius, Vec3 *normal) {
    const CMap *map = QueryMap();
    const MapQueryOps &ops = *g_queryOps;
    if (PathEngineLoaded(map)) {
        if (normal)
            *normal = kQueryUp;
        // A local takes the value because altitude may be null and because a failed call has to
        // answer 0.
        float a = 0.0f;
        const int ok = ops.peAltitude(map->pathEngine, point, &a);
        if (altitude)
            *altitude = ok ? a : 0.0f;
        return ok ? 1 : 0;
    }
    const MapRect &r = map->settings.rect;
    float x = point.x, y = point.y;
    // The condition is a negated "inside" test, so a NaN coordinate, which fails every comparison,
    // counts as outside too.
    if (!(x >= r.minX && x <= r.maxX && y >= r.minY && y <= r.maxY)) {
        LogPrintf(2, "MapQueryAltitude() invalid params point=(%f,%f,%u) mapRect=(%f,%f,%f,%f)", double(x), double(y),
                  point.plane, double(r.minX), double(r.minY), double(r.maxX), double(r.maxY));
        // The point is moved to one unit inside the edge, or less on a rectangle narrower than
        // that. With x from 0 to 3072, -50 becomes 1 and 4000 becomes 3071. Once one coordinate is
        // outside, the other is held to the same margin: a y of 0.25 above a minY of 0 becomes 1.
        const float ex = std::min(r.maxX - r.minX, 1.0f), ey = std::min(r.maxY - r.minY, 1.0f);
        if (x <= r.minX + ex)
            x = r.minX + ex;
        else if (x >= r.maxX - ex)
            x = r.maxX - ex;
        if (y <= r.minY + ey)
            y = r.minY + ey;
        else if (y >= r.maxY - ey)
            y = r.maxY - ey;
    }
    float ground = 0.0f;
    const int onGround = map->terrain ? ops.terrainAltitude(map->terrain, Circle{x, y, radius}, &ground, normal) : 0;
    // Clears whatever a failed call may have left, since ground is used below even when there is
    // none.
    if (!onGround)
        ground = 0.0f;
    // Plane 0 is the ground itself, so the terrain's altitude and normal are the whole answer.
    if (point.plane == 0) {
        if (altitude)
            *altitude = ground;
        return onGround ? 1 : 0;
    }
    // Replaces the terrain's normal: a point on a prop plane gets straight up, whatever the slope
    // of the surface.
    if (normal)
        *normal = kQueryUp;
    uint32_t prop, subSurface;
    float surface = 0.0f;
    uint32_t result = 0;
    if (PlaneOwner(map, point.plane, &prop, &subSurface))
        result = ops.propAltitude(map->props, prop, subSurface, Vec3{x, y, ground}, radius, &surface);
    // The higher of the two wins, which is the smaller number. Ground at -100 and a surface at
    // -250 give -250; a surface at -40 lies under the ground, and the answer stays -100. The
    // result is 1 in both cases.
    if (altitude)
        *altitude = result ? std::min(ground, surface) : ground;
    return result ? 1 : 0;
}

// Answers 0 on failure, even where MapQueryAltitude has written the ground's altitude for a prop
// plane without a surface. A caller that must tell failure from an altitude of 0 needs
// MapQueryAltitude.
float MapGetAltitude(const MapPoint &point, float radius) {
    float altitude = 0.0f;
    return MapQueryAltitude(point, &altitude, radius, nullptr) ? altitude : 0.0f;
}

// The ground alone: prop planes and the path library are left out, and the point is not moved into
// the map rectangle first. Being on the terrain is therefore the caller's duty.
float MapGetTerrainAltitude(const Vec2 &point, float radius) {
    const CMap *map = QueryMap();
    float altitude = 0.0f;
    const int ok = map->terrain && g_queryOps->terrainAltitude(map->terrain, Circle{point.x, point.y, radius},
                                                               &altitude, nullptr);
    ASSERTMSG(ok, "terrain altitude of a point off the terrain");
    return ok ? altitude : 0.0f;
}

void MapGetTerrainNormal(const MapPoint &point, Vec3 *normal, float radius) {
    const CMap *map = QueryMap();
    // Only plane 0 has a sloped normal to ask for; prop planes and maps without terrain get
    // straight up.
    if (point.plane != 0 || !map->terrain) {
        *normal = kQueryUp;
        return;
    }
    TrnQuerySmoothNormal(GroundOf(map->terrain), Circle{point.x, point.y, radius}, normal);
}

void MapQueryTerrainNormal(const MapPoint &point, Vec3 *normal, float radius) {
    MapGetTerrainNormal(point, normal, radius);
}

uint32_t MapGetSurfaceKind(const MapPoint &point) {
    const CMap *map = QueryMap();
    if (point.plane != 0) {
        uint32_t prop, subSurface;
        if (!PlaneOwner(map, point.plane, &prop, &subSurface))
            return 0;
        const uint32_t flags = g_queryOps->propModelFlags(map->props, prop);
        // The first matching bit decides, so the order matters: flags 0x110 give 28 and flags 0x90
        // give 40. A model with none of the three bits gives 0.
        return flags & 0x100 ? 28 : flags & 0x10 ? 40 : flags & 0x80 ? 12 : 0;
    }
    uint32_t code = 0;
    if (!map->terrain || !g_queryOps->terrainSurface(map->terrain, Vec2{point.x, point.y}, &code))
        return 0;
    // Keeps bits 2 to 5, so kinds are multiples of 4 up to 60: code 0x4b gives 8. A code with none
    // of these bits, such as 0x43, gives 4, which leaves 0 on plane 0 to mean that no ground was
    // found.
    const uint32_t kind = code & 0x3c;
    return kind ? kind : 4;
}

// ---------------------------------------------------------------------------
// Rays and sight
// ---------------------------------------------------------------------------
int MapCastRay(const Vec3 &origin, const Vec3 &direction, Vec3 *hit, uint32_t *plane) {
    const CMap *map = QueryMap();
    const MapQueryOps &ops = *g_queryOps;
    // One range serves both tests: the props shorten it to their hit, and the terrain then starts
    // from what is left.
    float range = kQueryRayRange;
    uint32_t hitPlane = 0;
    bool any = false;
    uint32_t prop = 0, part = 0;
    if (map->props && ops.propRay(map->props, origin, direction, &range, &prop, &part)) {
        any = true;
        // The ray counts parts from 1 and the path map counts sub-surfaces from 0, so part 3 is
        // sub-surface 2. Without a path map a prop hit is reported on plane 0.
        hitPlane = map->path ? ops.pathPlaneOfProp(map->path, prop, part - 1) : 0;
    }
    // Must come after the props. The code counts on a terrain hit being reported only within the
    // range passed in; such a hit is nearer than the prop's and puts the plane back to 0.
    if (map->terrain && ops.terrainRay(map->terrain, origin, direction, &range)) {
        any = true;
        hitPlane = 0;
    }
    if (!any) {
        *hit = Vec3{};
        *plane = 0;
        return 0;
    }
    *hit = Vec3{origin.x + range * direction.x, origin.y + range * direction.y, origin.z + range * direction.z};
    *plane = hitPlane;
    return 1;
}

// *distance goes in as the farthest distance wanted and comes out as that of the hit. When nothing
// is hit, *prop is not written.
int MapPickProp(const Vec3 &origin, const Vec3 &direction, float *distance, uint32_t *prop) {
    const CMap *map = QueryMap();
    ASSERTMSG(distance && prop, "prop picking without outputs");
    int any = 0;
    const uint32_t count = map->props ? PrGetCount(map->props) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The bounds test gets a copy, so that a hit on the box alone does not shorten the
        // distance the models are measured against.
        float coarse = *distance;
        // The cheaper bounds test guards the model test. Each model hit lowers *distance, which is
        // the limit for the props after it, so the last prop to pass is the nearest. From 1000, a
        // hit at 600 followed by one at 300 leaves 300 and the later prop.
        if (PrIntersectBounds(map->props, i, origin, direction, &coarse) &&
            PrIntersectModel(map->props, i, origin, direction, distance)) {
            *prop = i;
            any = 1;
        }
    }
    return any;
}

// Returns 1 when something blocks the line. *fraction is the share of the way from from to to at
// which that happens, and fraction may be null. The radius widens only the sight module's test,
// not the terrain's.
uint32_t MapLineOfSight(const Vec3 &from, const Vec3 &to, uint32_t flags, float *fraction, float radius) {
    const CMap *map = QueryMap();
    float f = 1.0f;
    uint32_t blocked = 0;
    // A line of no length is never blocked and answers a fraction of 1.
    if (!(from.x == to.x && from.y == to.y && from.z == to.z)) {
        if (map->sight)
            blocked = SightTest(map->sight, from, to, flags, &f, radius) ? 1 : 0;
        float ground = 1.0f;
        // The ground replaces the sight module's result only when it is nearer. A blocker at 0.6
        // and ground at 0.3 give 0.3; ground at 0.8 leaves 0.6.
        if ((flags & kQuerySightTerrain) && map->terrain && g_queryOps->terrainSegment(map->terrain, from, to, &ground) &&
            (!blocked || ground < f)) {
            blocked = 1;
            f = ground;
        }
    }
    if (fraction)
        *fraction = f;
    return blocked;
}

void MapSetSightBlocker(uint32_t id, uint32_t state) {
    const CMap *map = QueryMap();
    if (map->sight)
        SightSetState(map->sight, id, state);
}

int MapIntersectTerrain(const Vec3 &from, const Vec3 &to, float *fraction) {
    const CMap *map = QueryMap();
    return map->terrain && g_queryOps->terrainSegment(map->terrain, from, to, fraction) ? 1 : 0;
}

// Only x and y are used. Without terrain *out is left alone.
void MapQueryTerrainLine(const Vec3 &from, const Vec3 &to, CArray<Vec3> *out) {
    const CMap *map = QueryMap();
    if (map->terrain)
        TrnQueryLineProfile(GroundOf(map->terrain), Vec2{from.x, from.y}, Vec2{to.x, to.y}, out);
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
float MapGetPathDistance(const MapPathPoint &a, const MapPathPoint &b, float limit, uint32_t straight) {
    const CMap *map = QueryMap();
    const MapQueryOps &ops = *g_queryOps;
    // The same answer whichever way round the points come.
    const bool aFirst = a.point.plane != b.point.plane ? a.point.plane > b.point.plane : a.point.y >= b.point.y;
    const MapPoint &first = aFirst ? a.point : b.point;
    const MapPoint &second = aFirst ? b.point : a.point;
    // The answer for "too far" and for "no path" alike. With a limit of 1000, a path of 1400 units
    // and a missing path both return 1001, so a result above the limit means out of reach.
    const float most = limit + 1.0f;
    const float dx = second.x - first.x, dy = second.y - first.y;
    float t = dx * dx + dy * dy;
    // t is still squared here, and 1 is its own square, so this means within one unit on the same
    // plane. A non-zero straight asks for the direct distance however far apart the points are.
    if ((first.plane == second.plane && t <= 1.0f) || straight) {
        MathFastSqrt(&t);
        return std::min(t, most);
    }
    MapPathPoint points[kQueryPathPoints];
    uint32_t count = 0;
    if (PathEngineLoaded(map))
        ops.peFindPath(map->pathEngine, first, second, 0, 0, kQueryPathPoints, &count, points);
    else if (map->path)
        // The path API takes no search limit yet; the search of limit + 500
        // units is the path module's to bound.
        ops.pathFind(map->path, first, second, 0, kQueryPathPoints, &count, points);
    // Also reached when there is neither a loaded library nor a path map, because count starts at
    // 0.
    if (count == 0)
        return most;
    count = std::min(count, kQueryPathPoints);
    // The legs to the first point and from the last are added apart, so it does not matter whether
    // the path contains its own ends: a repeated end adds 0. From (0,0) over (0,300) and (400,300)
    // to (400,300) the sum is 300 + 400 + 0 = 700.
    float length = PathSegmentLength(first.x, first.y, points[0].point.x, points[0].point.y);
    for (uint32_t i = 1; i < count; ++i)
        length += PathSegmentLength(points[i - 1].point.x, points[i - 1].point.y, points[i].point.x, points[i].point.y);
    length += PathSegmentLength(points[count - 1].point.x, points[count - 1].point.y, second.x, second.y);
    return std::min(length, most);
}

void MapWalkDirection(const MapPoint &from, const Vec2 &direction, uint32_t mode, uint32_t maxPoints,
                      uint32_t *count, MapPathPoint *points) {
    ASSERTMSG(maxPoints && count && points, "a walk without room for its points");
    const CMap *map = QueryMap();
    const MapQueryOps &ops = *g_queryOps;
    *count = 0;
    if (PathEngineLoaded(map)) {
        // The library gets the direction as it came, not scaled to unit length.
        ops.peWalk(map->pathEngine, from, direction, mode, maxPoints, count, points);
    } else if (direction.x == 0.0f && direction.y == 0.0f) {
        // A zero direction has to be caught before the division by its length below. The walk then
        // consists of its starting point.
        points[0] = MapPathPoint{from, 0};
        *count = 1;
    } else if (map->path) {
        // The direction's length is also how far to walk. (300,400) becomes a walk of 500.5 units
        // along (0.6,0.8).
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        ops.pathWalk(map->path, from, Vec2{direction.x / length, direction.y / length}, length + 0.5f, mode,
                     maxPoints, count, points);
    }
    ASSERTMSG(*count <= maxPoints, "a walk returned more points than asked");
}

// On the map's own path object a straight walk is tried first, and the full search runs only when
// that walk does not reach the goal. Without a path object and a loaded library *count stays 0,
// unless the points coincide.
void MapFindPath(const MapPoint &from, const MapPoint &to, uint32_t mode, uint32_t maxPoints, uint32_t *count,
                 MapPathPoint *points) {
    ASSERTMSG(maxPoints && count && points, "a path search without room for its points");
    const CMap *map = QueryMap();
    const MapQueryOps &ops = *g_queryOps;
    *count = 0;
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float d2 = dx * dx + dy * dy;
    // Returning here also keeps the division by distance below away from 0.
    if (d2 <= kQuerySamePoint) {
        points[0] = MapPathPoint{to, 0};
        *count = 1;
        return;
    }
    if (PathEngineLoaded(map)) {
        ops.peFindPath(map->pathEngine, from, to, 0, mode, maxPoints, count, points);
        return;
    }
    if (!map->path)
        return;
    const float distance = std::sqrt(d2);
    // The walk uses mode 1 whatever the caller's mode, which goes to the search alone. The extra
    // half unit lets the walk reach the goal in spite of rounding, as the squared-length test
    // below demands.
    ops.pathWalk(map->path, from, Vec2{dx / distance, dy / distance}, distance + 0.5f, 1, maxPoints, count, points);
    if (*count) {
        MapPathPoint &last = points[*count - 1];
        const float lx = last.point.x - from.x, ly = last.point.y - from.y;
        // The walk counts as a path only if it got at least as far as the goal, ended on the
        // goal's plane, and the goal itself is open.
        if (lx * lx + ly * ly >= d2 && last.point.plane == to.plane &&
            ops.pathIsPointOpen(map->path, &map->settings, to)) {
            // Takes back the overshoot: for a goal 100 units away the walk may end at 100.5.
            last.point = to;
            // Walk points already standing on the goal are the goal.
            while (*count > 1 && points[*count - 2].point.x == to.x && points[*count - 2].point.y == to.y) {
                // Moves the last point down over its duplicate, so A, goal, goal becomes A, goal.
                // The loop stops at one point, so the path never becomes empty.
                points[*count - 2] = points[*count - 1];
                --*count;
            }
            return;
        }
    }
    *count = 0;
    // The search reuses the buffer of the failed walk. The count was reset first, so a search that
    // finds nothing does not hand out the walk's points.
    ops.pathFind(map->path, from, to, mode, maxPoints, count, points);
}

float MapPathQuery(const MapPoint &from, const MapPoint &to) {
    const CMap *map = QueryMap();
    return map->path ? PathQuery(map->path, &map->settings, from, to) : 0.0f;
}

// Without a path map every point counts as closed.
uint32_t MapIsPointOpen(const MapPoint &point) {
    const CMap *map = QueryMap();
    return map->path && g_queryOps->pathIsPointOpen(map->path, &map->settings, point) ? 1 : 0;
}

uint32_t MapIsOnPathMap(const MapPoint &point) {
    const CMap *map = QueryMap();
    // Needed only as a place for the call's output; the callers learn just whether there is one.
    uint32_t trapezoid = 0;
    return map->path && PathFindTrapezoid(map->path, point, &trapezoid) ? 1 : 0;
}

// The id is turned into the prop's ordinal and then, with the sub-surface, into a path plane. An
// unknown id, a map without a path map or a sub-surface without a plane leaves everything
// unchanged.
void MapSetPropPlaneOpen(uint32_t propId, uint32_t subSurface, uint32_t open) {
    const CMap *map = QueryMap();
    const uint32_t prop = QueryPropOfId(map, propId);
    if (prop == kPrNoProp || !map->path)
        return;
    const uint32_t plane = g_queryOps->pathPlaneOfProp(map->path, prop, subSurface);
    // Plane 0 is the ground and belongs to no prop, so it must not be opened or closed from here.
    if (!plane)
        return;
    if (open)
        PathPlaneOpen(map->path, plane);
    else
        PathPlaneClose(map->path, plane);
}

uint32_t MapIsPathMapEmpty() {
    const CMap *map = QueryMap();
    return !map->path || PathIsEmpty(map->path) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Pass-throughs
// ---------------------------------------------------------------------------
namespace {

// For calls that cannot do without terrain. The queries above instead answer 0 or a default when
// the map has none.
TrnTerrain *QueryTerrainOf() {
    CMap *map = QueryMap();
    ASSERTMSG(map->terrain, "the current map's terrain");
    return map->terrain;
}

}  // namespace

void MapGetTerrainCellSize(Vec2 *out, uint32_t which) {
    ASSERTMSG(which <= 1, "cell size of a chunk (0) or a sample cell (1)");
    // Tested again after the assertion, so that a bad value gives a size of zero and does not
    // reach the terrain module. No current map is needed here.
    if (which > 1) {
        *out = Vec2{0.0f, 0.0f};
        return;
    }
    TrnGetSpacing(out, which);
}

void MapTerrainQueryInit(TrnSampleRect *samples) {
    TrnFullSampleRect(samples, GroundOf(QueryTerrainOf()));
}

int MapTerrainQuery(const float rect[4], uint32_t alignment, TrnSampleRect *samples, uint32_t centre[2],
                    int32_t size[2]) {
    ASSERTMSG(samples, "a terrain query without its record");
    if (!samples)
        return 0;
    return TrnRectToSamples(GroundOf(QueryTerrainOf()), rect, alignment, samples, centre, size);
}

const uint32_t *MapGetTerrainMapData(uint32_t *count) {
    return TrnMapGetData(QueryTerrainOf(), count);
}

void MapTerrainSetUpdate(uint32_t value) {
    TrnSetUpdate(QueryTerrainOf(), value);
}

void MapTerrainSetUpdateMode(uint32_t mode) {
    ASSERTMSG(mode <= 2, "terrain update mode 0..2");
    // A mode above 2 is dropped, not clamped, and the old mode stays.
    if (mode <= 2)
        TrnSetUpdateMode(QueryTerrainOf(), mode);
}

HGrTexture MapGetTerrainLight(int32_t cellX, int32_t cellY) {
    return TrnGetLightSample(QueryTerrainOf(), cellX, cellY, nullptr);
}

void MapToggleTerrainWireframe() {
    TrnToggleWireframe(QueryTerrainOf());
}

// Takes the prop's ordinal, unlike the calls below, which take its id. The name is the class's own
// string, not a copy, and is null for a prop without a class.
const char16_t *MapGetPropName(uint32_t index) {
    const CMap *map = QueryMap();
    ASSERTMSG(map->props, "the current map's props");
    const IProps::Prop *prop = PrPropAt(map->props, index);
    return prop->cls ? prop->cls->name : nullptr;
}

namespace {

// Runs f on the props and the ordinal of the prop with the id; nothing when
// no prop has it.
template <class F>
void WithPropOfId(uint32_t propId, F f) {
    const CMap *map = QueryMap();
    const uint32_t prop = QueryPropOfId(map, propId);
    // Without props the lookup finds no prop, so f is never handed null props.
    if (prop != kPrNoProp)
        f(map->props, prop);
}

}  // namespace

void MapPropResetTexture(uint32_t propId, uint32_t slot) {
    WithPropOfId(propId, [&](PrProps *props, uint32_t prop) { PrResetTexture(props, prop, slot); });
}

void MapPropPlaySequence(uint32_t propId, uint32_t sequenceId, uint32_t flags) {
    WithPropOfId(propId, [&](PrProps *props, uint32_t prop) { PrPlaySequence(props, prop, sequenceId, flags); });
}

// values holds the bits of floats: MapPropSetTeamColor passes five words, in the order brightness,
// contrast, hue, saturation and value.
void MapPropSetStyle(uint32_t propId, const uint32_t *values) {
    WithPropOfId(propId, [&](PrProps *props, uint32_t prop) { PrSetColorAdjust(props, prop, values); });
}

// Key 0 takes the callback away, so a real callback needs a non-zero key.
void MapPropSetSkin(uint32_t propId, uint32_t key, MapPropSkinProc proc) {
    WithPropOfId(propId, [&](PrProps *props, uint32_t prop) { PrSetTextureCallback(props, prop, key, proc); });
}

uint32_t MapCyclePropDisplay() {
    const CMap *map = QueryMap();
    ASSERTMSG(map->props, "the current map's props");
    return PrCycleDisplayMode(map->props);
}
