// The ground flood over generated height fields, checked against a numpy
// model written from the rules of the flood (path_flood_model.py: classes
// from the triangles' normals over the whole grid, loops followed
// geometrically by the sharpest right turn), and the coarse walkability grid
// of hand-made ground maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Path/PathFloodInt.h"
#include "Engine/Path/PathInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kColumns = 40, kRows = 32;
constexpr float kMinX = -1920.0f, kMaxY = 1536.0f;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

using HeightFn = std::function<float(int c, int r)>;

// The world position of sample (c, r) moved by (dx, dy) units.
PathSeed SampleAt(float c, float r) {
    return PathSeed{kMinX + c * 96.0f, kMaxY - r * 96.0f};
}

std::vector<float> Heights(const HeightFn &fn) {
    std::vector<float> h(kColumns * kRows);
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c)
            h[r * kColumns + c] = fn(int(c), int(r));
    return h;
}

float Plateau(int c, int r) {
    return (c >= 14 && c <= 26 && r >= 10 && r <= 22) ? -480.0f : 0.0f;
}

// Both flanks at 33 degrees: steep under mode 0, plain under mode 2.
float Ridge(int c, int) {
    return float(-std::tan(33 * kDegree) * 96.0 * std::max(0, 8 - std::abs(c - 20)));
}

// Deepest in the middle; the walls steepen outwards.
float Bowl(int c, int r) {
    const double dx = (c - 20) * 96.0, dy = (r - 16) * 96.0;
    return float(30.0 - 3.0e-4 * (dx * dx + dy * dy));
}

// Every three columns the ground rises 5 degrees more steeply (2, 7, 12 ...
// degrees), so the flood climbs to the mode's hard limit one step at a time.
float Ramp(int c, int) {
    double h = 0;
    for (int i = 0; i < c; ++i)
        h -= std::tan((2 + 5 * (i / 3)) * kDegree) * 96.0;
    return float(h);
}

// A pond deeper than 40 units and a cliff-walled block.
float Pond(int c, int r) {
    if (c >= 15 && c <= 25 && r >= 10 && r <= 20)
        return 60.0f;
    if (c >= 30 && c <= 34 && r >= 8 && r <= 24)
        return -480.0f;
    return 0.0f;
}

// Rolling hills whose steeper flanks leave irregular holes.
float Hills(int c, int r) {
    return float(200.0 * std::sin(c * 0.35) * std::cos(r * 0.3) + 30.0 * std::sin(c * 0.23 + r * 0.41));
}

// Scattered pillars: many small holes, some touching at a corner.
float Pillars(int c, int r) {
    const uint32_t hash = (uint32_t(c) * 73856093u) ^ (uint32_t(r) * 19349663u);
    return (hash % 7u == 0 && (c < 1 || c > 10 || r < 1 || r > 10)) ? -480.0f : 0.0f;
}

struct FloodRun {
    PathFloodGrid grid;
    CArray<PathFloodPoint> points;
    CArray<PathSegment> segments;
    int result = 0;
};

void RunFlood(uint32_t mode, uint32_t flag, const std::vector<float> &heights, const std::vector<PathSeed> &seeds,
              const std::vector<Vec2> &protectedPoints, FloodRun *run) {
    const PathFloodInput in{mode,
                            kColumns,
                            kRows,
                            heights.data(),
                            Vec2{kMinX, kMaxY},
                            flag,
                            uint32_t(seeds.size()),
                            seeds.data(),
                            uint32_t(protectedPoints.size()),
                            protectedPoints.data()};
    run->result = PathFloodRun(in, &run->grid, &run->points, &run->segments);
}

struct FloodModelResult {
    std::string flags;
    std::vector<std::vector<double>> points;
    std::vector<std::vector<double>> segments;
};

FloodModelResult RunFloodModel(uint32_t mode, uint32_t flag, const std::vector<float> &heights,
                     const std::vector<PathSeed> &seeds) {
    TempDir dir;
    const std::string file = dir.Path() + "/input";
    {
        std::ofstream in(file);
        in.precision(9);
        in << mode << " " << kColumns << " " << kRows << " " << kMinX << " " << kMaxY << " " << flag << "\nSEEDS "
           << seeds.size();
        for (const PathSeed &s : seeds)
            in << " " << s.x << " " << s.y;
        in << "\nPROTECTED 0\nHEIGHTS";
        for (float h : heights)
            in << " " << h;
        in << "\n";
    }
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Path/path_flood_model.py") + " " + file);
    EXPECT_EQ(run.status, 0) << run.output;
    FloodModelResult result;
    std::istringstream lines(run.output);
    std::string word;
    size_t count = 0;
    lines >> word >> result.flags >> word >> count;
    for (size_t i = 0; i < count; ++i) {
        std::vector<double> p(3);
        lines >> p[0] >> p[1] >> p[2];
        result.points.push_back(p);
    }
    lines >> word >> count;
    for (size_t i = 0; i < count; ++i) {
        std::vector<double> s(4);
        lines >> s[0] >> s[1] >> s[2] >> s[3];
        result.segments.push_back(s);
    }
    return result;
}

std::string HexFlags(const PathFloodGrid &grid) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t f : grid.flags) {
        s += kHex[f >> 4];
        s += kHex[f & 15];
    }
    return s;
}

uint32_t ReachedCount(const PathFloodGrid &grid) {
    uint32_t n = 0;
    for (uint8_t f : grid.flags)
        n += (f & kFloodReached) != 0;
    return n;
}

bool TriangleReached(const PathFloodGrid &grid, const PathSeed &at) {
    const double fx = (at.x - grid.x0) / 96.0, fy = (grid.y1 - at.y) / 96.0;
    const uint32_t c = uint32_t(fx), r = uint32_t(fy);
    const uint32_t t = r * 2 * grid.columns + 2 * c + ((fx - c) + (fy - r) > 1 ? 1 : 0);
    return grid.flags[t] & kFloodReached;
}

struct FloodCase {
    const char *name;
    uint32_t mode;
    uint32_t flag;
    HeightFn heights;
    std::vector<PathSeed> seeds;
    // A point that only the modes or flags of this case make reachable
    // (or unreachable): checked so that every case shows its rule.
    PathSeed probe;
    bool probeReached;
};

const PathSeed kLow = SampleAt(5.4f, 5.3f);
const PathSeed kTop = SampleAt(20.4f, 16.3f);

std::vector<FloodCase> FloodCases() {
    return {
        // The seed left of the map lies in the blocked border: it floods
        // nothing, and the boundary traced after it repeats the first one.
        {"plateau", 0, 0, Plateau, {kLow, SampleAt(-0.5f, 16.0f), kTop}, SampleAt(20.0f, 12.5f), true},
        {"plateau without its seed", 0, 0, Plateau, {kLow}, SampleAt(20.0f, 12.5f), false},
        {"ridge, mode 0", 0, 0, Ridge, {SampleAt(4.4f, 16.3f)}, SampleAt(30.4f, 16.3f), false},
        {"ridge, mode 2", 2, 0, Ridge, {SampleAt(4.4f, 16.3f)}, SampleAt(30.4f, 16.3f), true},
        {"bowl, mode 0", 0, 0, Bowl, {SampleAt(20.4f, 16.3f)}, SampleAt(20.4f, 29.3f), false},
        {"bowl, mode 2", 3, 0, Bowl, {SampleAt(20.4f, 16.3f)}, SampleAt(20.4f, 29.3f), true},
        {"ramp, mode 0", 1, 0, Ramp, {SampleAt(6.4f, 16.3f)}, SampleAt(22.5f, 16.3f), false},
        {"ramp, mode 2", 2, 0, Ramp, {SampleAt(6.4f, 16.3f)}, SampleAt(22.5f, 16.3f), true},
        {"hills", 0, 0, Hills, {SampleAt(13.4f, 20.9f)}, SampleAt(13.4f, 20.9f), true},
        {"pillars", 2, 0, Pillars, {kLow}, kLow, true},
        {"pond", 0, 0, Pond, {kLow}, SampleAt(20.4f, 15.3f), false},
        {"pond on a floor", 0, 1, Pond, {kLow}, SampleAt(20.4f, 15.3f), true},
    };
}

TEST(PathFlood, ReachesTheModelsTrianglesAndTracesItsLoops) {
    for (const FloodCase &fc : FloodCases()) {
        SCOPED_TRACE(fc.name);
        const std::vector<float> heights = Heights(fc.heights);
        FloodRun run;
        RunFlood(fc.mode, fc.flag, heights, fc.seeds, {}, &run);
        ASSERT_EQ(run.result, 1);
        EXPECT_EQ(TriangleReached(run.grid, fc.probe), fc.probeReached);

        const FloodModelResult model = RunFloodModel(fc.mode, fc.flag, heights, fc.seeds);
        EXPECT_EQ(HexFlags(run.grid), model.flags);
        ASSERT_EQ(run.points.count, model.points.size());
        ASSERT_GT(run.points.count, 0u);
        for (uint32_t i = 0; i < run.points.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(double(run.points[i].x), model.points[i][0]);
            EXPECT_EQ(double(run.points[i].y), model.points[i][1]);
            EXPECT_EQ(double(run.points[i].flags), model.points[i][2]);
        }
        ASSERT_EQ(run.segments.count, model.segments.size());
        for (uint32_t i = 0; i < run.segments.count; ++i) {
            const PathSegment &s = run.segments[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(s.x0, model.segments[i][0]);
            EXPECT_EQ(s.y0, model.segments[i][1]);
            EXPECT_EQ(s.x1, model.segments[i][2]);
            EXPECT_EQ(s.y1, model.segments[i][3]);
            EXPECT_EQ(s.dx, s.x1 - s.x0);
            EXPECT_EQ(s.dy, s.y1 - s.y0);
            EXPECT_EQ(s.map, 0);
            EXPECT_EQ(s.portal, kPathNoPortal);
        }
    }
}

// Hand-made loops (the reached side on the right, closed by repeating the
// first point) and what the simplification keeps, as the model gives it.
TEST(PathFlood, SimplificationKeepsTheModelsPoints) {
    struct SimplifyCase {
        const char *name;
        std::vector<std::pair<float, float>> loop;
        std::vector<std::pair<float, float>> kept;
    };
    const std::vector<SimplifyCase> cases = {
        // From (0, 0) seven candidates in a row fail, so (96, 0), whose
        // chord would pass, is never tried.
        {"seven rejections end the search",
         {{0, 0}, {96, 96}, {192, 192}, {192, 288}, {288, 288}, {384, 192}, {288, 96}, {288, 0},
          {384, -96}, {480, 0}, {576, 0}, {672, 0}, {768, 0}, {768, -96}, {864, -96}},
         {{0, 0}, {288, 288}, {288, 0}, {0, 0}}},
        // Chords cut the corners within 136 units; a collinear run keeps
        // only its last point.
        {"small square",
         {{0, 0}, {0, 96}, {0, 192}, {0, 288}, {96, 288}, {192, 288}, {288, 288}, {288, 192}, {288, 96},
          {288, 0}, {192, 0}, {96, 0}},
         {{0, 0}, {96, 288}, {288, 96}, {0, 0}}},
        {"large square", {{0, 0}, {0, 960}, {960, 960}, {960, 0}}, {{0, 0}, {0, 960}, {960, 960}, {960, 0}, {0, 0}}},
        {"a gentle bend is cut", {{0, 0}, {0, 960}, {120, 1060}, {960, 1060}, {960, 0}},
         {{0, 0}, {120, 1060}, {960, 1060}, {960, 0}, {0, 0}}},
        {"two points are dropped", {{0, 0}, {96, 0}}, {}},
    };
    const PathFloodGrid grid;
    for (const SimplifyCase &sc : cases) {
        SCOPED_TRACE(sc.name);
        std::vector<PathFloodPoint> loop;
        for (const auto &[x, y] : sc.loop)
            loop.push_back(PathFloodPoint{x, y, kFloodReached});
        loop.push_back(loop.front());
        CArray<PathFloodPoint> kept;
        ASSERT_EQ(PathFloodSimplify(grid, loop.data(), uint32_t(loop.size()), &kept), 1);
        std::vector<std::pair<float, float>> got;
        for (const PathFloodPoint &p : kept)
            got.emplace_back(p.x, p.y);
        EXPECT_EQ(got, sc.kept);
    }
}

// True when the point lies inside a protected cell, clear of its sides.
bool InsideProtectedCell(const PathFloodGrid &grid, double x, double y) {
    const double fx = (x - grid.x0) / 96.0, fy = (grid.y1 - y) / 96.0;
    const double c = std::floor(fx), r = std::floor(fy);
    if (fx - c < 0.01 || c + 1 - fx < 0.01 || fy - r < 0.01 || r + 1 - fy < 0.01)
        return false;
    return grid.flags[uint32_t(r) * 2 * grid.columns + 2 * uint32_t(c)] & kFloodProtected;
}

TEST(PathFlood, ProtectedSegmentOpensACliffAndNoShortcutCutsItsCells) {
    const std::vector<float> heights = Heights(Plateau);
    // From the low ground up over the cliff onto the plateau; no cell
    // corner lies on the line.
    const std::vector<Vec2> corridor = {Vec2{-1000.3f, 17.1f}, Vec2{60.7f, -201.9f}};
    FloodRun closed, open;
    RunFlood(0, 0, heights, {kLow}, {}, &closed);
    RunFlood(0, 0, heights, {kLow}, corridor, &open);
    ASSERT_EQ(closed.result, 1);
    ASSERT_EQ(open.result, 1);
    EXPECT_FALSE(TriangleReached(closed.grid, kTop));
    EXPECT_TRUE(TriangleReached(open.grid, kTop));
    EXPECT_GT(ReachedCount(open.grid), ReachedCount(closed.grid));
    ASSERT_GT(open.segments.count, 0u);
    for (const PathSegment &s : open.segments)
        for (int k = 0; k < 256; ++k) {
            const double t = (k + 0.5) / 256.0;
            EXPECT_FALSE(InsideProtectedCell(open.grid, s.x0 + t * s.dx, s.y0 + t * s.dy))
                << s.x0 << "," << s.y0 << " -> " << s.x1 << "," << s.y1;
        }
}

TEST(PathFlood, ProtectedPointsFromAnywhereStayInsideTheGrid) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vec2> points = {Vec2{nan, 0},    Vec2{0, 0},      Vec2{1e30f, 1e30f}, Vec2{-1e30f, -1e30f},
                                      Vec2{inf, 10.5f}, Vec2{0.5f, 0.5f}, Vec2{-5e6f, 3.3f},  Vec2{5e6f, 3.3f}};
    const std::vector<PathSeed> seeds = {kLow, PathSeed{nan, nan}, PathSeed{-inf, inf}};
    FloodRun run;
    RunFlood(0, 0, Heights(Plateau), seeds, points, &run);
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(TriangleReached(run.grid, kLow));
}

TEST(PathFlood, EverySegmentRunsDownwardOrRightToLeftAndLoopsClose) {
    FloodRun run;
    RunFlood(0, 0, Heights(Plateau), {kLow, kTop}, {}, &run);
    ASSERT_EQ(run.result, 1);
    for (const PathSegment &s : run.segments)
        EXPECT_TRUE(s.y0 > s.y1 || (s.y0 == s.y1 && s.x0 > s.x1));
    // Each loop of the point list ends where it starts.
    uint32_t start = 0, loops = 0;
    for (uint32_t i = 0; i < run.points.count; ++i)
        if (run.points[i].flags == kFloodLoopEnd) {
            ASSERT_GE(i - start, 4u);
            EXPECT_EQ(run.points[start].x, run.points[i - 1].x);
            EXPECT_EQ(run.points[start].y, run.points[i - 1].y);
            start = i + 1;
            ++loops;
        }
    // Each seed traces everything reached so far: the low ground's outline
    // and its hole, then those two again with the plateau's outline.
    EXPECT_EQ(loops, 5u);
}

TEST(PathFlood, RefusesGridsTooSmallOrTooLargeToFlood) {
    const float heights[4] = {0, 0, 0, 0};
    const PathSeed seed{0, 0};
    // Too small to hold a cell, or beyond the flood's memory bound (the
    // sizes are refused before the heights are read).
    for (const uint32_t size : {0u, 1u, 6000u}) {
        LogCapture log;
        const uint32_t dims[2] = {size, size};
        CArray<PathSegment> segments;
        EXPECT_EQ(PathFloodGround(0, dims, heights, Vec2{0, 0}, 0, 1, &seed, 0, nullptr, &segments), 0);
        EXPECT_NE(log.Take().find("cannot be flooded"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// The coarse walkability grid.
// ---------------------------------------------------------------------------
struct RasterCase {
    const char *name;
    PathTrapezoid trapezoid;  // only the bounds
    std::vector<uint32_t> cleared;  // row * columns + column, ascending
};

PathTrapezoid Bounds(float yHigh, float yLow, float xHighLeft, float xHighRight, float xLowLeft, float xLowRight) {
    PathTrapezoid z{};
    z.yHigh = yHigh;
    z.yLow = yLow;
    z.xHighLeft = xHighLeft;
    z.xHighRight = xHighRight;
    z.xLowLeft = xLowLeft;
    z.xLowRight = xLowRight;
    return z;
}

constexpr uint32_t kRasterGuid[4] = {1, 2, 3, 4};

TEST(PathRasterize, ClearsTheCellsUnderTheGroundsTrapezoids) {
    // A map of 4 x 3 cells: x 0..384, y 0..288, row 0 at y 288.
    const MapRect rect{0, 0, 384, 288};
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<RasterCase> cases = {
        {"50 units tall: one row", Bounds(280, 230, 10, 200, 10, 200), {0, 1}},
        {"two rows, left side leaning out", Bounds(250, 60, 200, 380, 100, 380), {2, 3, 5, 6, 7}},
        {"flat: nothing", Bounds(100, 100, 0, 384, 0, 384), {}},
        {"unbounded: nothing", Bounds(100, 0, -inf, 384, 0, 384), {}},
        {"reaching past the map: clipped", Bounds(400, 150, -200, 900, -200, 900), {0, 1, 2, 3}},
        {"from far above the map", Bounds(1000, 100, 0, 384, 0, 384), {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const RasterCase &rc : cases) {
        SCOPED_TRACE(rc.name);
        PathContext *context = PathCreate(kRasterGuid, 0, nullptr);
        PathSetMapRect(context, rect);
        PathTrapezoid trapezoid = rc.trapezoid;
        PathMap ground{};
        ground.prop = ground.subMap = -1;
        ground.trapezoidCount = 1;
        ground.trapezoids = &trapezoid;
        ArrayPush(&context->set->maps, ground);
        uint32_t size[2] = {0, 0};
        CArray<uint8_t> bytes;
        ASSERT_EQ(PathRasterize(context, size, &bytes), 1);
        EXPECT_EQ(size[0], 4u);
        EXPECT_EQ(size[1], 3u);
        std::vector<uint32_t> cleared;
        for (uint32_t i = 0; i < bytes.count; ++i)
            if (!bytes[i])
                cleared.push_back(i);
            else
                EXPECT_EQ(bytes[i], 1);
        EXPECT_EQ(cleared, rc.cleared);
        // The map's path overlay shows the same grid.
        uint32_t shown = 0;
        const uint8_t *shownBytes = nullptr;
        PathRenderMapBytes(context, &shown, &shownBytes);
        ASSERT_EQ(shown, bytes.count);
        EXPECT_EQ(memcmp(shownBytes, bytes.data, shown), 0);
        context->set->maps.count = 0;
        PathDestroy(context);
    }
}

TEST(PathRasterize, NeedsAPathingMap) {
    PathContext *context = PathCreate(kRasterGuid, 0, nullptr);
    uint32_t size[2] = {7, 7};
    CArray<uint8_t> bytes;
    EXPECT_EQ(PathRasterize(context, size, &bytes), 0);
    const uint8_t *shown = bytes.data;
    PathRenderMapBytes(context, &size[0], &shown);
    EXPECT_EQ(size[0], 0u);
    EXPECT_EQ(shown, nullptr);
    PathDestroy(context);
}

}  // namespace

// ---------------------------------------------------------------------------
// The build input.
// ---------------------------------------------------------------------------
namespace {

TEST(PathGather, SnapsGroundSeedsToTheFourUnitGrid) {
    struct SnapCase {
        PathSeed seed;
        double x, y;
    };
    // Rounded to the nearest unit, divided by 4 toward zero, times 4.
    const SnapCase cases[] = {
        {{10.6f, -7.4f}, 8, -4},        {{-10.6f, 7.4f}, -8, 4},         {{3.5f, -3.5f}, 4, -4},
        {{2.49f, -2.5f}, 0, 0},         {{131070.0f, -131070.0f}, 131068, -131068},
    };
    for (const SnapCase &sc : cases) {
        PathBuildSeed out{};
        ASSERT_TRUE(PathSnapSeed(sc.seed, &out)) << sc.seed.x << "," << sc.seed.y;
        EXPECT_EQ(out.x, sc.x) << sc.seed.x;
        EXPECT_EQ(out.y, sc.y) << sc.seed.y;
        EXPECT_EQ(out.map, 0);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const PathSeed &outside : {PathSeed{131071.0f, 0}, PathSeed{0, -131071.0f}, PathSeed{nan, 0},
                                    PathSeed{0, 2.0e6f}}) {
        PathBuildSeed out{};
        EXPECT_FALSE(PathSnapSeed(outside, &out)) << outside.x << "," << outside.y;
    }
}

PathBloatInput GroundInput(const HeightFn &fn) {
    PathBloatInput input;
    input.rect = MapRect{kMinX, kMaxY - kRows * 96.0f, kMinX + kColumns * 96.0f, kMaxY};
    input.width = kColumns;
    input.height = kRows;
    for (float h : Heights(fn))
        ArrayPush(&input.heights, h);
    return input;
}

float Flat(int, int) {
    return 0.0f;
}

TEST(PathGather, GroundFirstThenTheSurfacesOfTheProps) {
    PathBloatInput input = GroundInput(Plateau);
    // A triangle deck on map 1 with its seed, and two owners.
    const PathPropPoint deck[] = {
        {100, 100, 0, 1, 0, 0, 0}, {400, 100, 0, 1, 0, 0, 0}, {250, 300, 0, 1, 0, 0, 0},
        {100, 100, 0, 1, 0x2, 0, 0}, {250, 180, 0, 1, 0x1, 0, 0},
    };
    for (const PathPropPoint &p : deck)
        ArrayPush(&input.points, p);
    ArrayPush(&input.propList, uint16_t(0));
    ArrayPush(&input.propList, uint16_t(7));
    const PathSeed seeds[2] = {kLow, SampleAt(20.6f, 16.2f)};

    PathBuildInput out;
    ASSERT_EQ(PathGatherBuildInput(input, 2, seeds, &out), 1);
    // The ground's segments are those of the flood itself.
    FloodRun run;
    RunFlood(0, 0, Heights(Plateau), {seeds[0], seeds[1]}, {}, &run);
    ASSERT_EQ(out.segments.count, run.segments.count + 3);
    // Field by field: the record's padding holds whatever the copy left.
    for (uint32_t i = 0; i < run.segments.count; ++i) {
        const PathSegment &a = out.segments[i], &b = run.segments[i];
        EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.dx == b.dx && a.dy == b.dy &&
                    a.map == b.map && a.portal == b.portal)
            << i;
    }
    for (uint32_t i = run.segments.count; i < out.segments.count; ++i)
        EXPECT_EQ(out.segments[i].map, 1);
    ASSERT_EQ(out.seeds.count, 3u);
    PathBuildSeed snapped{};
    ASSERT_TRUE(PathSnapSeed(seeds[1], &snapped));
    EXPECT_EQ(out.seeds[1].x, snapped.x);
    EXPECT_EQ(out.seeds[1].y, snapped.y);
    EXPECT_EQ(out.seeds[2].map, 1);
    EXPECT_EQ(out.seeds[2].x, 250.0);
    ASSERT_EQ(out.propList.count, 2u);
    EXPECT_EQ(out.propList[1], 7);
}

TEST(PathGather, FailsTheExpansionOnBadGroundInsteadOfAsserting) {
    struct FaultCase {
        const char *name;
        PathSeed seed;
        uint32_t heightsDropped;
        const char *line;
    };
    const FaultCase cases[] = {
        {"seed beyond the range", PathSeed{200000.0f, 0}, 0, "outside the map's range"},
        // Left of the map, inside the range: its cell is the blocked border,
        // so nothing is flooded and the ground has no boundary.
        {"ground without a boundary", PathSeed{kMinX - 500.0f, 0}, 0, "has no boundary"},
        {"heights short of the grid", kLow, 5, "do not fit together"},
    };
    for (const FaultCase &fc : cases) {
        SCOPED_TRACE(fc.name);
        PathBloatInput input = GroundInput(Flat);
        input.heights.count -= fc.heightsDropped;
        LogCapture log;
        PathBuildInput out;
        EXPECT_EQ(PathGatherBuildInput(input, 1, &fc.seed, &out), 0);
        EXPECT_NE(log.Take().find(fc.line), std::string::npos);
    }
}

}  // namespace
