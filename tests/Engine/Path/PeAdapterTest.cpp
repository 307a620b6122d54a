// The outside path-engine adapter over the built-in stand-in library, and
// the map's own path finding when the library is absent.
#include <string>

#include "Engine/Path/PathApi.h"
#include "Engine/Path/PeApi.h"
#include "Platform/PlatPathEngine.h"
#include "TestSupport/TestSupport.h"

namespace {

// An L of three 100-unit squares: (0..200, 0..100) and (100..200, 100..200).
// Heights rise as x + 2y (the library's up).
const char kPeLMesh[] =
    "tok 1\n"
    "vertices 8\n"
    "0 0 0\n100 0 100\n200 0 200\n0 100 200\n100 100 300\n200 100 400\n100 200 500\n200 200 600\n"
    "triangles 6\n"
    "0 1 4\n0 4 3\n1 2 5\n1 5 4\n4 5 7\n4 7 6\n";

// Turns the stand-in on (or off) for one test and checks that everything
// loaded was unloaded again.
class PeStandIn : public ::testing::Test {
  protected:
    void SetUp() override { PlatPeSetPresentForTest(1, false); }
    void TearDown() override {
        PlatPeSetPresentForTest(-1, false);
        EXPECT_EQ(PlatPeLoadCount(), 0) << "the adapter unloads what it loads";
    }
    PeHolder *LoadL() {
        PeHolder *pe = PeLoad(sizeof kPeLMesh - 1, kPeLMesh);
        EXPECT_TRUE(pe && PeIsLoaded(pe));
        return pe;
    }
};

AgentPosition PeAt(float x, float y) {
    AgentPosition p{};
    p.x = x;
    p.y = y;
    return p;
}

struct PeXY {
    float x, y;
};

void PeExpectPoints(const AgentPosition *points, uint32_t count, std::initializer_list<PeXY> expected) {
    ASSERT_EQ(count, expected.size());
    uint32_t i = 0;
    for (const PeXY &e : expected) {
        EXPECT_EQ(points[i].x, e.x) << "point " << i;
        EXPECT_EQ(points[i].y, e.y) << "point " << i;
        EXPECT_EQ(points[i].plane, 0u);
        ++i;
    }
}

}  // namespace

TEST(PeAbsent, WithoutTheLibraryTheAdapterHoldsNoMeshAndLoadsNothing) {
    for (const int32_t present : {-1, 0}) {
        EnvScope env({{"VD_PATHENGINE", nullptr}});
        PlatPeSetPresentForTest(present, false);
        PeHolder *pe = PeLoad(sizeof kPeLMesh - 1, kPeLMesh);
        ASSERT_TRUE(pe) << "a map with a PathEngine chunk still loads";
        EXPECT_EQ(PeIsLoaded(pe), 0u);
        EXPECT_EQ(PlatPeLoadCount(), 0);
        PeDestroy(pe);
    }
    // A library without its factory is unloaded at once.
    PlatPeSetPresentForTest(1, true);
    PeHolder *pe = PeCreate();
    EXPECT_EQ(PeIsLoaded(pe), 0u);
    EXPECT_EQ(PlatPeLoadCount(), 0);
    PeDestroy(pe);
    PlatPeSetPresentForTest(-1, false);
}

TEST(PeAbsent, TheEnvironmentNamesTheStandIn) {
    PlatPeSetPresentForTest(-1, false);
    EnvScope env("VD_PATHENGINE", "builtin");
    PeHolder *pe = PeLoad(sizeof kPeLMesh - 1, kPeLMesh);
    ASSERT_TRUE(pe);
    EXPECT_EQ(PeIsLoaded(pe), 1u);
    EXPECT_EQ(PlatPeLoadCount(), 1);
    PeDestroy(pe);
    EXPECT_EQ(PlatPeLoadCount(), 0);
}

TEST_F(PeStandIn, ChunksWithoutAMeshAndBadMeshes) {
    EXPECT_EQ(PeLoad(0, nullptr), nullptr) << "a chunk present only as its dependency";
    PeHolder *empty = PeLoad(0, kPeLMesh);
    ASSERT_TRUE(empty);
    EXPECT_EQ(PeIsLoaded(empty), 0u);
    PeDestroy(empty);

    const struct {
        const char *text;
        const char *why;
    } bad[] = {
        {"tok 2\nvertices 0\ntriangles 0\n", "version"},
        {"tok 1\nvertices 3\n0 0 0\n1 0 0\n", "vertices cut short"},
        {"tok 1\nvertices 99999999\n0 0 0\n", "count beyond the buffer"},
        {"tok 1\nvertices 3\n0 0 0\n1 0 0\n0 1 0\ntriangles 1\n0 1 3\n", "vertex index"},
        {"tok 1\nvertices 3\n0 0 0\n1 0 0\n2 0 0\ntriangles 1\n0 1 2\n", "degenerate triangle"},
        {"tok 1\nvertices 3\n0 0 0\n99999999 0 0\n0 1 0\ntriangles 1\n0 1 2\n", "coordinate too large"},
        {"tok 1\nvertices 4\n0 0 0\n9 0 0\n0 9 0\n9 9 0\ntriangles 2\n0 1 2\n0 1 3\n", "overlap"},
        {"tok 1\nvertices 3\n0 0 0\n1 0 0\n0 1 0\ntriangles 1\n0 1 2\nx\n", "trailing text"},
    };
    for (const auto &c : bad) {
        LogCapture log;
        EXPECT_EQ(PeLoad(static_cast<uint32_t>(std::string(c.text).size()), c.text), nullptr) << c.why;
        EXPECT_NE(log.Take().find("Path error (NonFatal): bad tok mesh"), std::string::npos) << c.why;
    }
}

TEST_F(PeStandIn, AltitudeIsTheNegatedHeightFoundWithinRange) {
    PeHolder *pe = LoadL();
    float altitude = 1;
    EXPECT_EQ(PeQueryAltitude(pe, PeAt(50, 20), &altitude), 1);
    EXPECT_FLOAT_EQ(altitude, -90.0f);
    // Half units round to the same whole point.
    float a = 0, b = 0;
    EXPECT_EQ(PeQueryAltitude(pe, PeAt(30.4f, 60.4f), &a), 1);
    EXPECT_EQ(PeQueryAltitude(pe, PeAt(29.6f, 59.6f), &b), 1);
    EXPECT_EQ(a, b);
    EXPECT_FLOAT_EQ(a, -150.0f);
    // Outside the mesh the nearest mesh point answers, up to 50,000 units.
    EXPECT_EQ(PeQueryAltitude(pe, PeAt(-49000, 50), &altitude), 1);
    EXPECT_FLOAT_EQ(altitude, -100.0f);
    altitude = 7;
    EXPECT_EQ(PeQueryAltitude(pe, PeAt(-50001, 50), &altitude), 0);
    EXPECT_EQ(altitude, 0.0f);
    PeDestroy(pe);
}

TEST_F(PeStandIn, PathsBendAtTheInnerCornerAndStopAtTheMaximum) {
    PeHolder *pe = LoadL();
    AgentPosition points[8];
    uint32_t count = 0;
    PeFindPath(pe, PeAt(50, 50), PeAt(150, 180), 0, 8, &count, points);
    PeExpectPoints(points, count, {{50, 50}, {100, 100}, {150, 180}});
    PeFindPath(pe, PeAt(50, 50), PeAt(150, 180), 1, 2, &count, points);
    PeExpectPoints(points, count, {{50, 50}, {100, 100}});
    // Along the bottom the way is straight.
    PeFindPath(pe, PeAt(10.4f, 10), PeAt(190, 60), 0, 8, &count, points);
    PeExpectPoints(points, count, {{10, 10}, {190, 60}});
    // A start 50,000 units off the mesh has no path.
    count = 9;
    PeFindPath(pe, PeAt(50, 50250), PeAt(50, 50), 0, 8, &count, points);
    EXPECT_EQ(count, 0u);
    PeDestroy(pe);
}

TEST_F(PeStandIn, WalksStopAtWallsOrSlideOnceAlongThem) {
    PeHolder *pe = LoadL();
    AgentPosition points[4];
    uint32_t count = 0;
    // Nothing in the way: the target.
    PeWalk(pe, PeAt(20, 20), Vec2{100, 30}, 1, 4, &count, points);
    PeExpectPoints(points, count, {{120, 50}});
    // Straight into the right wall: the contact only.
    PeWalk(pe, PeAt(150, 50), Vec2{100, 20}, 1, 4, &count, points);
    PeExpectPoints(points, count, {{200, 60}});
    // Sliding: the contact, then the rest of the movement along the wall.
    PeWalk(pe, PeAt(150, 50), Vec2{100, 20}, 0, 4, &count, points);
    PeExpectPoints(points, count, {{200, 60}, {200, 70}});
    PeWalk(pe, PeAt(150, 50), Vec2{100, 20}, 0, 1, &count, points);
    PeExpectPoints(points, count, {{200, 60}});
    // Sliding along the top wall, against the wall's own sense.
    PeWalk(pe, PeAt(150, 150), Vec2{20, 100}, 0, 4, &count, points);
    PeExpectPoints(points, count, {{160, 200}, {170, 200}});
    count = 9;
    PeWalk(pe, PeAt(50, 50250), Vec2{1, 0}, 1, 4, &count, points);
    EXPECT_EQ(count, 0u) << "a start 50,000 units off the mesh walks nowhere";
    PeDestroy(pe);

    // A contact cut to whole units beyond a slanted wall steps back one unit.
    const char slanted[] = "tok 1\nvertices 3\n100 0 0\n100 100 0\n0 100 0\ntriangles 1\n0 1 2\n";
    pe = PeLoad(sizeof slanted - 1, slanted);
    ASSERT_TRUE(pe && PeIsLoaded(pe));
    PeWalk(pe, PeAt(90, 90), Vec2{-100, -37}, 1, 4, &count, points);
    PeExpectPoints(points, count, {{31, 69}});
    PeDestroy(pe);
}
