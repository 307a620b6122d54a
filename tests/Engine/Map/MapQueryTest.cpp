// Map queries over scripted modules: the altitude clamp and its log, prop
// surfaces against the ground, surface kinds, the ray cast's order of props
// and ground, line of sight with the ground, path distances, walks and paths
// through a scripted path module and outside library.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapQueryFixture.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// What the scripted modules answer and what they were asked.
struct Script {
    // Terrain.
    int groundOk = 1;
    float ground = 100.0f;
    std::vector<Vec3> groundAsked;
    float groundRay = -1.0f;  // distance of the ground hit; < 0: none
    // The search range as it came in, noted before a ground hit overwrites it.
    float rangeGivenToGround = 0.0f;
    float groundSegment = -1.0f;  // fraction; < 0: none
    int surfaceOk = 1;
    uint32_t surfaceCode = 0;
    // Outside library.
    uint32_t peLoaded = 0;
    std::vector<MapPathPoint> pePath;
    // Path map: plane p > 0 belongs to prop p - 1, sub-surface 2 p.
    std::vector<MapPathPoint> walk;
    std::vector<MapPathPoint> path;
    uint32_t findCalls = 0;
    uint32_t findMode = 0;
    MapPoint findFrom{}, findTo{};
    Vec2 walkDirection{};
    float walkLength = 0.0f;
    uint32_t walkMode = 0;
    uint32_t toOpen = 1;
    // Props.
    int propOk = 1;
    float propSurface = 40.0f;
    Vec3 propAsked{};
    float propWidth = 0.0f;
    uint32_t propPlane = 0;
    float propRay = -1.0f;  // distance of the prop hit; < 0: none
    uint32_t modelFlags = 0;
};
// Global because the scripted functions capture nothing; SetUp puts a fresh Script here before
// each test.
Script g;

// Points beyond maxPoints are dropped without an error, and count is the number written: three
// points with room for two give 2.
uint32_t Fill(const std::vector<MapPathPoint> &from, uint32_t maxPoints, uint32_t *count, MapPathPoint *points) {
    *count = 0;
    for (const MapPathPoint &p : from)
        if (*count < maxPoints)
            points[(*count)++] = p;
    return *count;
}

MapQueryOps Scripted() {
    // Starts from the table in use, so an entry that is not replaced below keeps its own function.
    MapQueryOps o = MapGetQueryOps();
    o.terrainAltitude = [](const TrnTerrain *, const Circle &c, float *a, Vec3 *n) {
        // The circle's radius is stored in z, which is why the tests compare groundAsked[0].z with
        // the radius they passed. On failure the altitude is set to 7, a value no test expects, so
        // a query that passes it on instead of giving 0 is noticed.
        g.groundAsked.push_back(Vec3{c.x, c.y, c.radius});
        *a = g.groundOk ? g.ground : 7.0f;
        // A tilted unit normal, so that a test can tell the ground's normal from the flat (0, 0,
        // -1) of prop surfaces.
        if (n)
            *n = Vec3{0.6f, 0.0f, -0.8f};
        return g.groundOk;
    };
    o.terrainRay = [](const TrnTerrain *, const Vec3 &, const Vec3 &, float *range) {
        // range goes both ways: the farthest distance allowed on entry, the hit's distance on
        // return. It has to be noted before the hit replaces it.
        g.rangeGivenToGround = *range;
        if (g.groundRay < 0.0f || g.groundRay > *range)
            return 0;
        *range = g.groundRay;
        return 1;
    };
    o.terrainSegment = [](const TrnTerrain *, const Vec3 &, const Vec3 &, float *f) {
        if (g.groundSegment < 0.0f)
            return 0;
        *f = g.groundSegment;
        return 1;
    };
    o.terrainSurface = [](const TrnTerrain *, const Vec2 &, uint32_t *code) {
        *code = g.surfaceCode;
        return g.surfaceOk;
    };
    o.peIsLoaded = [](const PeHolder *) { return g.peLoaded; };
    o.peAltitude = [](const PeHolder *, const MapPoint &, float *a) {
        *a = -55.0f;
        return 1;
    };
    o.peFindPath = [](const PeHolder *, const MapPoint &, const MapPoint &, uint32_t, uint32_t, uint32_t maxPoints,
                      uint32_t *count, MapPathPoint *points) { Fill(g.pePath, maxPoints, count, points); };
    o.peWalk = [](const PeHolder *, const MapPoint &, const Vec2 &, uint32_t, uint32_t maxPoints, uint32_t *count,
                  MapPathPoint *points) { Fill(g.pePath, maxPoints, count, points); };
    // Plane 1 gives prop 0 with sub-surface 2 and plane 2 gives prop 1 with sub-surface 4,
    // matching the two props of the fixture's map. Plane 0 is the ground, and higher planes have
    // no owner.
    o.pathGetProp = [](MapPathObject, uint32_t plane, uint32_t *prop, uint32_t *sub) {
        if (plane == 0 || plane > 2)
            return 0;
        *prop = plane - 1;
        *sub = 2 * plane;
        return 1;
    };
    // Not the inverse of pathGetProp: the sum just keeps both arguments readable in the result, so
    // prop 1 with sub-surface 2 gives 102.
    o.pathPlaneOfProp = [](MapPathObject, uint32_t prop, uint32_t sub) { return 100 * prop + sub; };
    o.pathWalk = [](MapPathObject, const MapPoint &, const Vec2 &d, float length, uint32_t mode, uint32_t maxPoints,
                    uint32_t *count, MapPathPoint *points) {
        g.walkDirection = d;
        g.walkLength = length;
        g.walkMode = mode;
        Fill(g.walk, maxPoints, count, points);
    };
    o.pathFind = [](MapPathObject, const MapPoint &from, const MapPoint &to, uint32_t mode, uint32_t maxPoints,
                    uint32_t *count, MapPathPoint *points) {
        ++g.findCalls;
        g.findMode = mode;
        g.findFrom = from;
        g.findTo = to;
        Fill(g.path, maxPoints, count, points);
    };
    o.pathIsPointOpen = [](MapPathObject, const MapParams *, const MapPoint &) { return g.toOpen; };
    o.propAltitude = [](const PrProps *, uint32_t, uint32_t plane, const Vec3 &p, float width, float *r) {
        g.propAsked = p;
        g.propWidth = width;
        g.propPlane = plane;
        *r = g.propOk ? g.propSurface : 0.0f;
        return uint32_t(g.propOk);
    };
    // A hit names prop 1 and part 3, both nonzero and different, so a mix-up of the two shows in
    // the plane that comes back.
    o.propRay = [](const PrProps *, const Vec3 &, const Vec3 &, float *d, uint32_t *ordinal, uint32_t *part) {
        *ordinal = *part = 0;
        if (g.propRay < 0.0f || g.propRay > *d)
            return 0u;
        *d = g.propRay;
        *ordinal = 1;
        *part = 3;
        return 1u;
    };
    o.propModelFlags = [](const PrProps *, uint32_t) { return g.modelFlags; };
    return o;
}

MapPathPoint At(float x, float y, uint32_t plane = 0) {
    return MapPathPoint{{x, y, plane}, 0};
}

class MapQuery : public ::testing::Test {
protected:
    void SetUp() override {
        ModelResetForTest();
        g = Script{};
        // Two props, ordinals 0 and 1. The map is built before the scripted table is set, so its
        // creation does not run on the script.
        map = MakeQueryMap(2);
        ops = Scripted();
        // The table is handed over by address; ops is a member so that it lives until TearDown
        // passes null.
        MapSetQueryOpsForTest(&ops);
    }
    void TearDown() override {
        MapSetQueryOpsForTest(nullptr);
        // This also frees the map, so the fixture does not destroy it itself.
        MapSetCurrent(nullptr);
        TrnResetForTest();
        ModelResetForTest();
    }
    CMap *map = nullptr;
    MapQueryOps ops{};
};

}  // namespace

TEST_F(MapQuery, AltitudeOffTheRectangleIsLoggedAndSampledInside) {
    struct Case {
        MapRect rect;
        float x, y;
        bool logged;
        float sampledX, sampledY;
    };
    // The rectangle's edge counts as inside, so 6144 passes unchanged and without a log. A point
    // outside lands one unit inside the edge it crossed: 6144.5 becomes 6143 and -3 becomes 1. A
    // point inside but nearer than that to the edge, such as 0.5, is left alone. In the narrow map
    // the margin shrinks to 0.5, so 12 becomes 10.5 - 0.5 = 10 and 9 becomes 10 + 0.5 = 10.5.
    const Case cases[] = {
        {{0, 0, 6144, 6144}, 6144.0f, 100.0f, false, 6144.0f, 100.0f},
        {{0, 0, 6144, 6144}, 6144.5f, 100.0f, true, 6143.0f, 100.0f},
        {{0, 0, 6144, 6144}, -3.0f, 6200.0f, true, 1.0f, 6143.0f},
        {{0, 0, 6144, 6144}, 0.5f, 0.5f, false, 0.5f, 0.5f},
        // A map half a unit wide: the margin is the width.
        {{10, 0, 10.5f, 100}, 12.0f, 50.0f, true, 10.0f, 50.0f},
        {{10, 0, 10.5f, 100}, 9.0f, 50.0f, true, 10.5f, 50.0f},
    };
    for (const Case &c : cases) {
        map->settings.rect = c.rect;
        // Cleared for each case, so the size check below proves one ground request per query.
        g.groundAsked.clear();
        LogCapture log;
        float altitude = -1.0f;
        Vec3 normal{};
        EXPECT_EQ(MapQueryAltitude(MapPoint{c.x, c.y, 0}, &altitude, -5.0f, &normal), 1);
        const std::string lines = log.Take();
        EXPECT_EQ(lines.find("MapQueryAltitude() invalid params") != std::string::npos, c.logged) << lines;
        ASSERT_EQ(g.groundAsked.size(), 1u);
        EXPECT_EQ(g.groundAsked[0].x, c.sampledX) << c.x;
        EXPECT_EQ(g.groundAsked[0].y, c.sampledY) << c.y;
        EXPECT_EQ(g.groundAsked[0].z, -5.0f);
        EXPECT_EQ(altitude, 100.0f);
        EXPECT_EQ(normal.x, 0.6f) << "the ground's normal";
    }
    map->settings.rect = MapRect{0, 0, 6144, 6144};
    LogCapture log;
    // Both outputs may be null. The log gives the point as the caller passed it, plane included,
    // not the one moved inside.
    MapQueryAltitude(MapPoint{6144.5f, 100.0f, 2}, nullptr, 0.0f, nullptr);
    EXPECT_NE(log.Take().find("point=(6144.500000,100.000000,2) mapRect=(0.000000,0.000000,6144.000000,6144.000000)"),
              std::string::npos);
}

TEST_F(MapQuery, FailedGroundGivesZeroAndPropSurfacesTakeTheHigherValue) {
    // The scripted ground leaves 7 behind when it fails; the query has to replace it with 0.
    g.groundOk = 0;
    float altitude = -1.0f;
    EXPECT_EQ(MapQueryAltitude(MapPoint{10, 10, 0}, &altitude, 0.0f, nullptr), 0);
    EXPECT_EQ(altitude, 0.0f);
    EXPECT_EQ(MapGetAltitude(MapPoint{10, 10, 0}, 0.0f), 0.0f);
    g.groundOk = 1;

    struct Case {
        uint32_t plane;
        int propOk;
        float surface;
        int result;
        float altitude;
    };
    // Smaller z is higher: a surface above the ground wins, one below loses.
    const Case cases[] = {
        {2, 1, 40.0f, 1, 40.0f},
        {2, 1, 150.0f, 1, 100.0f},
        {1, 0, 40.0f, 0, 100.0f},
        {7, 1, 40.0f, 0, 100.0f},  // a plane no prop owns
    };
    // The result follows the prop lookup while the altitude falls back to the ground: a failed
    // prop or a plane without an owner returns 0 but still gives 100.
    for (const Case &c : cases) {
        g.propOk = c.propOk;
        g.propSurface = c.surface;
        // A value no plane maps to, so the check below cannot pass on what the previous case left
        // behind.
        g.propPlane = 99;
        Vec3 normal{};
        EXPECT_EQ(MapQueryAltitude(MapPoint{10, 20, c.plane}, &altitude, -30.0f, &normal), c.result) << c.plane;
        EXPECT_EQ(altitude, c.altitude) << c.plane;
        // On a prop plane the normal is straight up, even where the lookup fails, and not the
        // ground's tilted one.
        EXPECT_EQ(normal.z, -1.0f);
        EXPECT_EQ(normal.x, 0.0f);
        // Plane 7 has no owner and so no sub-surface to compare.
        if (c.plane <= 2) {
            EXPECT_EQ(g.propPlane, 2 * c.plane) << "the plane's sub-surface";
            EXPECT_EQ(g.propAsked.z, 100.0f) << "asked at the ground's altitude";
            EXPECT_EQ(g.propWidth, -30.0f);
        }
    }
    Vec3 normal{};
    MapGetTerrainNormal(MapPoint{1, 1, 1}, &normal, 0.0f);
    EXPECT_EQ(normal.z, -1.0f);
    // On the ground the terrain answers, also for a point off the rectangle.
    normal = Vec3{};
    // The expected -1 is not the scripted -0.8: this query does not take its normal from the
    // scripted altitude function.
    MapQueryTerrainNormal(MapPoint{-600, 1, 0}, &normal, 0.0f);
    EXPECT_FLOAT_EQ(normal.z, -1.0f) << "the flat ground's normal at the nearest point";
    // The outside library answers alone.
    g.peLoaded = 1;
    g.groundAsked.clear();
    // The point is off the rectangle and on a prop plane, yet neither matters: -55 comes back and
    // the ground is not asked.
    EXPECT_EQ(MapQueryAltitude(MapPoint{-500, 10, 1}, &altitude, 0.0f, &normal), 1);
    EXPECT_EQ(altitude, -55.0f);
    EXPECT_TRUE(g.groundAsked.empty());
}

TEST_F(MapQuery, SurfaceKindsOfGroundAndProps) {
    struct Case {
        uint32_t plane;
        int ok;
        uint32_t value;  // ground code or model flags
        uint32_t kind;
    };
    // On the ground, 0x7f gives 0x3c, so the two lowest bits and 0x40 do not reach the kind; a
    // code with nothing left gives 4, and a failed lookup gives 0. For props the order of the flag
    // tests matters: 0x80 alone gives 12, 0x90 gives 40, and 0x190, which contains both, gives 28.
    // Plane 5 has no owner, so its flags do not count.
    const Case cases[] = {
        {0, 1, 0x00, 4},  {0, 1, 0x40, 4},   {0, 1, 0x08, 8},  {0, 1, 0x7f, 0x3c}, {0, 0, 0x08, 0},
        {1, 1, 0x190, 28}, {1, 1, 0x90, 40}, {2, 1, 0x80, 12}, {2, 1, 0x200, 0},   {5, 1, 0x100, 0},
    };
    for (const Case &c : cases) {
        g.surfaceOk = c.ok;
        // One value fills both sources; the plane decides which of them is read.
        g.surfaceCode = g.modelFlags = c.value;
        EXPECT_EQ(MapGetSurfaceKind(MapPoint{50, 50, c.plane}), c.kind) << c.plane << " " << c.value;
    }
}

TEST_F(MapQuery, RayCastTakesTheNearerOfPropAndGround) {
    struct Case {
        float prop, ground;
        int hit;
        float distance;
        uint32_t plane;
    };
    // With the prop at 100 the ground is searched only up to 100, so its hit at 300 is refused and
    // the prop wins. With the prop at 300 the ground's hit at 100 fits and replaces it, giving
    // plane 0.
    const Case cases[] = {
        {-1, -1, 0, 0, 0},
        {100, 300, 1, 100, 100 * 1 + 2},  // prop 1, part 3: sub-surface 2
        {300, 100, 1, 100, 0},
        {-1, 24000, 1, 24000, 0},
        {-1, 25001, 0, 0, 0},  // beyond the range
    };
    // The direction has unit length, so a distance scales it directly: a hit at 100 lies at x = 10
    // + 60 = 70 and z = -500 + 80 = -420.
    const Vec3 origin{10, 20, -500}, direction{0.6f, 0.0f, 0.8f};
    for (const Case &c : cases) {
        g.propRay = c.prop;
        g.groundRay = c.ground;
        // Both outputs start with wrong values, because a miss must write zeros and not leave them
        // untouched.
        Vec3 hit{1, 1, 1};
        uint32_t plane = 9;
        EXPECT_EQ(MapCastRay(origin, direction, &hit, &plane), c.hit);
        EXPECT_EQ(plane, c.plane);
        EXPECT_FLOAT_EQ(hit.x, c.hit ? origin.x + c.distance * direction.x : 0.0f);
        EXPECT_FLOAT_EQ(hit.z, c.hit ? origin.z + c.distance * direction.z : 0.0f);
        EXPECT_EQ(g.rangeGivenToGround, c.prop >= 0 ? c.prop : 25000.0f) << "the ground searches the rest";
    }
}

TEST_F(MapQuery, LineOfSightCountsTheGroundOnlyWhenAskedAndNearer) {
    // Sight data without blockers: only the ground can block.
    g.groundSegment = 0.3f;
    float f = -1.0f;
    // The two masks differ in bit 0x10, which brings in the ground. Without it the scripted hit at
    // 0.3 is ignored and the fraction is 1, a clear line.
    EXPECT_EQ(MapLineOfSight(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0x0C, &f), 0u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(MapLineOfSight(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0x1C, &f), 1u);
    EXPECT_EQ(f, 0.3f);
    // The scripted ground would still report a hit at 0.3 here, so equal points must be settled
    // before its answer counts.
    EXPECT_EQ(MapLineOfSight(Vec3{5, 5, 5}, Vec3{5, 5, 5}, 0x1C, &f), 0u) << "a point sees itself";
    float fraction = -1.0f;
    EXPECT_EQ(MapIntersectTerrain(Vec3{0, 0, 0}, Vec3{10, 0, 0}, &fraction), 1);
    EXPECT_EQ(fraction, 0.3f);
}

TEST_F(MapQuery, PathDistanceIsSymmetricAndBoundedByTheLimit) {
    // Close points on one plane, and the straight flag, ask no search.
    // (The table square root is good to a few parts in a thousand.)
    EXPECT_NEAR(MapGetPathDistance(At(0, 0), At(0.9f, 0), 100.0f, 0), 0.9f, 0.004f);
    // The last argument 1 asks for the straight distance, here a 3-4-5 triangle. With a limit of
    // 100 the same 500 becomes 101, the value that stands for too far.
    EXPECT_NEAR(MapGetPathDistance(At(0, 0), At(300, 400), 1000.0f, 1), 500.0f, 2.0f);
    EXPECT_FLOAT_EQ(MapGetPathDistance(At(0, 0), At(300, 400), 100.0f, 1), 101.0f);
    EXPECT_EQ(g.findCalls, 0u);
    // No path: limit + 1.
    EXPECT_EQ(MapGetPathDistance(At(0, 0), At(0.9f, 0, 1), 100.0f, 0), 101.0f);
    // The points are only 0.9 apart but on different planes, so the short cut does not apply and a
    // search is made; it finds nothing.
    EXPECT_EQ(g.findCalls, 1u);
    // A path around a corner: start, the points, the goal.
    g.path = {At(0, 300), At(400, 300)};
    // The scripted points do not turn round with the search, so the sum shows its direction. From
    // (400, 600) the legs are 500, 400 and 500, 1400 in all; from (0, 0) they would be 300, 400
    // and 300.
    const float ab = MapGetPathDistance(At(0, 0), At(400, 600), 5000.0f, 0);
    EXPECT_EQ(g.findFrom.y, 600.0f) << "the search starts at the greater y";
    EXPECT_NEAR(ab, 500.0f + 400.0f + 500.0f, 5.0f);
    // Exact equality holds because swapped arguments lead to the same search, with the legs added
    // in the same order.
    EXPECT_EQ(MapGetPathDistance(At(400, 600), At(0, 0), 5000.0f, 0), ab);
    EXPECT_EQ(g.findFrom.y, 600.0f);
    // The higher plane goes first; a long route is cut at limit + 1.
    g.path = {At(0, 300), At(400, 300)};
    EXPECT_EQ(MapGetPathDistance(At(400, 600, 0), At(0, 0, 2), 100.0f, 0), 101.0f);
    // Plane comes before y in choosing the start: the point on plane 2 has the smaller y and is
    // still searched from.
    EXPECT_EQ(g.findFrom.plane, 2u);
}

TEST_F(MapQuery, FindPathKeepsAStraightWalkThatReachesAnOpenGoal) {
    MapPathPoint out[8];
    uint32_t count = 0;
    // The same point: the goal alone.
    MapFindPath(MapPoint{5, 5, 0}, MapPoint{5, 5.0001f, 0}, 3, 8, &count, out);
    // The points differ by 0.0001 and count as one. The answer carries the goal's y, not the
    // start's.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(out[0].point.y, 5.0001f);

    struct Case {
        std::vector<MapPathPoint> walk;
        uint32_t open;
        bool straight;
        uint32_t count;
    };
    // The walk is asked for half a unit more than the distance, hence its end at 100.5 for a goal
    // at 100. To be kept it must get that far, end on the goal's plane and have an open goal; its
    // last point then becomes the goal itself. In the second case the points at 100 and 100.5
    // merge, so three points give two.
    const Case cases[] = {
        {{At(50, 0), At(100.5f, 0)}, 1, true, 2},
        {{At(50, 0), At(100, 0), At(100.5f, 0)}, 1, true, 2},  // a point on the goal folds into it
        {{At(50, 0), At(100.5f, 0)}, 0, false, 1},             // the goal is closed
        {{At(50, 0), At(90, 0)}, 1, false, 1},                 // the walk stops short
        {{At(50, 0), At(100.5f, 0, 1)}, 1, false, 1},          // on another plane
        {{}, 1, false, 1},
    };
    // One point at a place no walk uses, so the count and x = 7 both show that the search
    // answered.
    g.path = {At(7, 7)};
    for (const Case &c : cases) {
        g.walk = c.walk;
        g.toOpen = c.open;
        g.findCalls = 0;
        MapFindPath(MapPoint{0, 0, 0}, MapPoint{100, 0, 0}, 3, 8, &count, out);
        // The trial walk has a fixed mode of 1, whatever mode the caller gave; only the search
        // gets the caller's 3.
        EXPECT_EQ(g.walkMode, 1u);
        EXPECT_FLOAT_EQ(g.walkLength, 100.5f);
        EXPECT_EQ(g.findCalls, c.straight ? 0u : 1u);
        ASSERT_EQ(count, c.count);
        if (c.straight) {
            EXPECT_EQ(out[count - 1].point.x, 100.0f) << "the goal itself";
            EXPECT_EQ(out[0].point.x, 50.0f);
        } else {
            EXPECT_EQ(g.findMode, 3u) << "the search takes the caller's mode";
            EXPECT_EQ(out[0].point.x, 7.0f);
        }
    }
    // With the outside library loaded it answers.
    g.peLoaded = 1;
    // Three points against room for two: the caller's limit has to reach the library.
    g.pePath = {At(1, 2), At(3, 4), At(5, 6)};
    g.findCalls = 0;
    MapFindPath(MapPoint{0, 0, 0}, MapPoint{100, 0, 0}, 3, 2, &count, out);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(g.findCalls, 0u);
}

TEST_F(MapQuery, WalksGoAlongTheFlatDirection) {
    MapPathPoint out[4];
    uint32_t count = 9;
    // Without a direction there is nothing to walk, and the start comes back as the only point
    // with its plane kept. count begins at 9 to show that it is written.
    MapWalkDirection(MapPoint{3, 4, 1}, Vec2{0, 0}, 0, 4, &count, out);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(out[0].point.x, 3.0f);
    EXPECT_EQ(out[0].point.plane, 1u);
    g.walk = {At(30, 40)};
    // The vector gives both direction and distance: (30, 40) has length 50, so the walk goes along
    // (0.6, 0.8) for 50 plus the extra half unit. Here the caller's mode is passed on as it is.
    MapWalkDirection(MapPoint{0, 0, 0}, Vec2{30, 40}, 2, 4, &count, out);
    EXPECT_FLOAT_EQ(g.walkDirection.x, 0.6f);
    EXPECT_FLOAT_EQ(g.walkDirection.y, 0.8f);
    EXPECT_FLOAT_EQ(g.walkLength, 50.5f);
    EXPECT_EQ(g.walkMode, 2u);
    EXPECT_EQ(count, 1u);
    // Room for at least one point is a precondition.
    EXPECT_ASSERTS(MapWalkDirection(MapPoint{0, 0, 0}, Vec2{1, 0}, 0, 0, &count, out));
}

TEST_F(MapQuery, PassThroughsReachTheirModules) {
    Vec2 size{};
    MapGetTerrainCellSize(&size, 0);
    // Selector 0 gives the large cell and 1 the small one, 32 of which span it; 2 is the first
    // value refused.
    EXPECT_EQ(size.x, 3072.0f);
    MapGetTerrainCellSize(&size, 1);
    EXPECT_EQ(size.y, 96.0f);
    EXPECT_ASSERTS(MapGetTerrainCellSize(&size, 2));
    EXPECT_ASSERTS(MapTerrainSetUpdateMode(3));
    EXPECT_EQ(std::u16string(MapGetPropName(1)), u"prop.mdl");
    // The fixture's map holds props 0 and 1, so 2 is the first ordinal out of range.
    EXPECT_ASSERTS(MapGetPropName(2));
    MapRect r{};
    MapGetRect(&r);
    EXPECT_EQ(r.maxX, 6144.0f);
    // Unknown prop ids change nothing.
    MapPropResetTexture(12345, 0);
    MapPropPlaySequence(12345, 1, 0);
    MapSetPropPlaneOpen(12345, 0, 1);
    // The fixture creates its map instead of loading one with a Path chunk, so there is no pathing
    // data to find.
    EXPECT_EQ(MapIsPathMapEmpty(), 1u);
}
