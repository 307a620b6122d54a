// The props' pathing points turned into segments, portal definitions and
// seeds, and the driver that builds every pathing map in map-index order.
#include <cstdio>
#include <string>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Engine/Path/PathBuildInt.h"
#include "Engine/Path/PathOutTestUtil.h"
#include "TestSupport/TestSupport.h"

using pathout::Rect;
using pathout::Seed;

namespace {

// A point can carry several of these bits at once. In the cases below a kSeed point yields a seed
// and no segment, kBreak keeps a point from joining the one after it, and kPortal makes the
// segment that leaves the point a portal.
constexpr uint32_t kSeed = 0x01, kBreak = 0x02, kPortal = 0x04, kSideA = 0x08, kSideB = 0x10;

// id and target matter only together with kPortal, so the plain wall points leave them at 0.
PathPropPoint Pt(float x, float y, uint32_t map, uint32_t flags = 0, uint16_t id = 0, uint16_t target = 0) {
    return PathPropPoint{x, y, 0.0f, map, flags, id, target};
}

// The arguments must match the format exactly, which is why Describe casts its integers to
// unsigned for %u. Text past 159 characters would be cut without notice, so each call formats just
// one record.
template <typename... Args>
std::string Fmt(const char *format, Args... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Records come out grouped as segments, portals, then seeds, whatever the order of the points: a
// seed given first still prints last. Three empty arrays give an empty string. %g drops trailing
// zeros, so 20.0 prints as 20.
std::string Describe(const CArray<PathSegment> &segments, const CArray<PathPortalDef> &portals,
                     const CArray<PathBuildSeed> &seeds) {
    std::string s;
    for (const PathSegment &g : segments)
        s += Fmt("seg (%g,%g)>(%g,%g) d(%g,%g) m%u p%u; ", g.x0, g.y0, g.x1, g.y1, g.dx, g.dy, unsigned(g.map),
                 unsigned(g.portal));
    for (const PathPortalDef &p : portals)
        s += Fmt("portal m%u t%u id%u s%u; ", unsigned(p.map), unsigned(p.target), unsigned(p.id),
                 unsigned(p.sides));
    for (const PathBuildSeed &e : seeds)
        s += Fmt("seed (%g,%g) m%u; ", e.x, e.y, unsigned(e.map));
    return s;
}

}  // namespace

TEST(PathBuildDriver, PropPointsBecomeSegmentsPortalsAndSeeds) {
    struct Case {
        const char *name;
        std::vector<PathPropPoint> points;
        const char *expected;
        const char *logged;
    };
    // The first end of a segment is the higher one, or the one with the larger x when level, and d
    // runs from first to second: (20,5)>(10,5) gives 10 - 20 = -10. A wall prints p65535, the
    // value for no portal. In the last case p restarts at 0 for map 2, although its definition is
    // third in the shared array.
    const Case cases[] = {
        {"a horizontal segment keeps the larger x first",
         {Pt(10, 5, 1), Pt(20, 5, 1, kBreak)},
         "seg (20,5)>(10,5) d(-10,0) m1 p65535; ",
         nullptr},
        {"the higher point comes first",
         {Pt(0, 0, 2), Pt(3, 9, 2, kBreak)},
         "seg (3,9)>(0,0) d(-3,-9) m2 p65535; ",
         nullptr},
        {"a zero-length segment is dropped with its line",
         {Pt(3, 4, 1), Pt(3, 4, 1, kBreak)},
         "",
         "Degenerate pathing segment at (3, 4)"},
        {"a seed gives no segment; a break ends the polyline",
         {Pt(1, 2, 1, kSeed), Pt(0, 0, 1, kBreak), Pt(7, 7, 1), Pt(8, 8, 1)},
         "seg (8,8)>(7,7) d(-1,-1) m1 p65535; seed (1,2) m1; ",
         nullptr},
        {"the last point joins nothing", {Pt(0, 0, 1), Pt(0, 9, 1)}, "seg (0,9)>(0,0) d(0,-9) m1 p65535; ", nullptr},
        // Side bits: r = 1 when the next point is the first end.
        {"side A with the next point first",
         {Pt(0, 0, 1, kPortal | kSideA, 7, 0), Pt(0, 10, 1, kBreak)},
         "seg (0,10)>(0,0) d(0,-10) m1 p0; portal m1 t0 id7 s2; ",
         nullptr},
        {"side A with this point first",
         {Pt(0, 10, 1, kPortal | kSideA, 7, 0), Pt(0, 0, 1, kBreak)},
         "seg (0,10)>(0,0) d(0,-10) m1 p0; portal m1 t0 id7 s1; ",
         nullptr},
        {"side B with the next point first",
         {Pt(0, 0, 1, kPortal | kSideB, 7, 0), Pt(0, 10, 1, kBreak)},
         "seg (0,10)>(0,0) d(0,-10) m1 p0; portal m1 t0 id7 s1; ",
         nullptr},
        {"both sides",
         {Pt(0, 10, 1, kPortal | kSideA | kSideB, 7, 0), Pt(0, 0, 1, kBreak)},
         "seg (0,10)>(0,0) d(0,-10) m1 p0; portal m1 t0 id7 s3; ",
         nullptr},
        {"portal indices count from each map's first definition",
         {Pt(0, 0, 1, kPortal, 3, 0), Pt(5, 0, 1, kPortal, 4, 2), Pt(5, 5, 1, kBreak), Pt(0, 0, 2, kPortal, 4, 1),
          Pt(9, 0, 2, kBreak)},
         "seg (5,0)>(0,0) d(-5,0) m1 p0; seg (5,5)>(5,0) d(0,-5) m1 p1; seg (9,0)>(0,0) d(-9,0) m2 p0; "
         "portal m1 t0 id3 s0; portal m1 t2 id4 s0; portal m2 t1 id4 s0; ",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The capture has to exist before the call below, or the line about a degenerate segment
        // would be missed.
        LogCapture log;
        CArray<PathSegment> segments;
        CArray<PathPortalDef> portals;
        CArray<PathBuildSeed> seeds;
        PathPropSegments(uint32_t(c.points.size()), c.points.data(), &segments, &portals, &seeds);
        EXPECT_EQ(Describe(segments, portals, seeds), c.expected);
        const std::string lines = log.Take();
        if (c.logged) {
            EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
        } else {
            // Without an expected line only the degenerate message is ruled out; other log output
            // does not fail the case.
            EXPECT_EQ(lines.find("Degenerate"), std::string::npos) << lines;
        }
    }
}

TEST(PathBuildDriver, MapIndexRunsBuildInOrderAndFaultsFailWithALine) {
    // Squares with a seed inside each: map m's square is 100 units wide at
    // x = 200 m.
    struct Case {
        const char *name;
        std::vector<uint32_t> segmentMaps;  // one square per entry
        std::vector<uint32_t> seedMaps;
        uint32_t expectedMaps;
        int ok;
        // Zero beside a failing ok means the output is not looked at; a failing case with a count
        // above zero still expects that count to be written.
        uint32_t builtMaps;  // the map count written
        const char *logged;
        bool portalBeyond = false;  // map 1's square opens into map 2
    };
    const Case cases[] = {
        {"maps 0, 1, 2 in order", {0, 1, 2}, {0, 1, 2}, 3, 1, 3, nullptr},
        {"a list that starts at map 1 builds map 0 from nothing first",
         {1},
         {1},
         2,
         0,
         0,
         "Failed to build path map for map index 0"},
        {"a jump from map 1 to map 3", {0, 1, 3}, {0, 1, 3}, 4, 0, 0, "pathing segments jump from map index 1 to 3"},
        {"fewer maps than pathable props",
         {0, 1},
         {0, 1},
         3,
         0,
         2,
         "This map has 3 pathable props but only 2 pathing maps were built."},
        {"a map whose seed lies outside its square", {0}, {}, 1, 0, 0, "Failed to build path map for map index 0"},
        {"a portal into a map beyond the last",
         {0, 1},
         {0, 1},
         2,
         0,
         0,
         "Path: portal 4 of map 1 leads to map 2 of 2",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CArray<PathSegment> segments;
        CArray<PathBuildSeed> seeds;
        // Map 2 gets the square from x 400 to 500 and its seed at (450, 50). The 100 unit gaps
        // keep the squares apart, and the segments stay grouped by map in the order of the list.
        for (uint32_t m : c.segmentMaps)
            Rect(&segments, 200.0 * m, 0, 200.0 * m + 100, 100, m);
        for (uint32_t m : c.seedMaps)
            ArrayPush(&seeds, Seed(200.0 * m + 50, 50, m));
        // An empty seed list stands for one misplaced seed, not for none: (-50, 50) lies left of
        // map 0's square, which spans x 0 to 100.
        if (c.seedMaps.empty())
            ArrayPush(&seeds, Seed(-50, 50, 0));
        LogCapture log;
        CArray<uint8_t> out;
        CArray<PathPortalDef> portals;
        if (c.portalBeyond) {
            // The last segment added belongs to map 1, since the list ends with that map. Its
            // portal 0 is the single definition pushed next, with id 4 and target 2, while two
            // maps only have the indices 0 and 1.
            segments.data[segments.count - 1].portal = 0;
            ArrayPush(&portals, PathPortalDef{1, 2, 4, 0, {0, 0}});
        }
        const int ok = PathBuildMaps(kMapFormBloated, c.expectedMaps, segments.count, segments.data, portals.count,
                                     portals.data, seeds.count, seeds.data, nullptr, &out);
        EXPECT_EQ(ok, c.ok);
        const std::string lines = log.Take();
        if (c.logged) {
            EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
        }
        if (c.ok || c.builtMaps) {
            // Reading the count takes four bytes, so a shorter output must stop the test here,
            // before the read.
            ASSERT_GE(out.count, 4u);
            EXPECT_EQ(LeU32(out.data), c.builtMaps);
        }
    }
}
