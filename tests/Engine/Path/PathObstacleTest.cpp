// The obstacle grid: circles filed in 1024-unit cells, the point test and
// the sweep of a moving circle, against a numpy sweep over every circle.
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "Engine/Path/PathTestUtil.h"

namespace {

// A square of 8192 units, which 1024-unit cells divide into 8 columns and 8 rows: the 64 cells
// counted below.
const MapRect kRect{-4096, -4096, 4096, 4096};

// Builds the obstacles inside a context's own set, because the sweep takes a context while the
// point test takes the bare grid. Each Grid destroys its context, so it must not be copied.
struct Grid {
    PathContext *context = PathCreate(pathtest::kGuid, 0, nullptr);
    explicit Grid(const std::vector<PathPlacement> &placements) {
        PathObstacleBuild(kRect, uint32_t(placements.size()), placements.data(), &context->set->obstacles);
    }
    ~Grid() { PathDestroy(context); }
    const PathObstacleGrid &obstacles() const { return context->set->obstacles; }
    bool Hit(float x, float y) const { return PathObstacleHit(obstacles(), kRect, Vec2{x, y}); }
};

// Cells are stored row by row, with row 0 at the highest y: y = 2500 lies 1596 units below the
// top, in row 1. The indices are not checked.
const PathObstacleCell &CellAt(const PathObstacleGrid &grid, uint32_t column, uint32_t row) {
    return grid.cells.data[row * grid.columns + column];
}

}  // namespace

TEST(PathObstacle, CirclesAreFiledInEveryCellTheirGrownBoxTouches) {
    // x = -3100 lies 28 units left of the border between columns 0 and 1;
    // the box grown by radius + 100 reaches 102 units right of it.
    const Grid grid({{-3100, 2500, 30}, {0, 0, 0}, {5000, 5000, 40}, {-4090, -4090, 10}});
    const PathObstacleGrid &g = grid.obstacles();
    ASSERT_EQ(g.columns, 8u);
    ASSERT_EQ(g.rows, 8u);
    // The box spans x -3230 to -2970 across the border at -3072, and y 2370 to 2630, which stays
    // within row 1.
    EXPECT_EQ(CellAt(g, 0, 1).count, 1u) << "the neighbouring cell has it too";
    EXPECT_EQ(CellAt(g, 1, 1).count, 1u);
    EXPECT_EQ(CellAt(g, 1, 0).count, 0u);
    EXPECT_EQ(CellAt(g, 0, 7).count, 1u) << "a box clipped by the map's corner";
    EXPECT_EQ(g.entries.count, 3u) << "radius 0 adds nothing; a box beyond the map adds nothing";
    EXPECT_TRUE(grid.Hit(-3120, 2510));
    // The point is exactly 30 units from the centre, equal to the radius, so the comparison has to
    // be strict.
    EXPECT_FALSE(grid.Hit(-3130, 2500)) << "on the circle is not inside";
    // This point is in column 1 but 28.5 units from the centre, so it is hit only because the
    // circle was filed there too.
    EXPECT_TRUE(grid.Hit(-3071.5f, 2500)) << "found from the neighbouring cell";
    EXPECT_FALSE(grid.Hit(0, 0));
    EXPECT_TRUE(grid.Hit(-4089, -4089));
    // About 6 units from a centre of radius 10, so the circle alone would report a hit; the
    // point's place on the border rules it out.
    EXPECT_FALSE(grid.Hit(-4096, -4089)) << "the map's border is never inside";
    const PathPlacement negative{0, 0, -1};
    PathObstacleGrid refused;
    EXPECT_ASSERTS(PathObstacleBuild(kRect, 1, &negative, &refused));
}

TEST(PathObstacle, TheGridRoundTripsThroughItsRecordAndBadCellsAreRefused) {
    const Grid grid({{-3100, 2500, 30}, {100, 200, 50}, {1023, 1023, 20}});
    CArray<uint8_t> bytes;
    ASSERT_EQ(PathObstacleWrite(grid.obstacles(), &bytes), 1);
    // A 6-byte header, 3 bytes a cell and 12 bytes an entry. The three circles touch 2, 2 and 4
    // cells, so 8 entries give 6 + 192 + 96 = 294 bytes.
    ASSERT_EQ(bytes.count, 6 + 3 * 64 + 12 * grid.obstacles().entries.count);
    PathObstacleGrid read;
    const uint8_t *cursor = bytes.data;
    ASSERT_EQ(PathObstacleRead(&read, &cursor, bytes.data + bytes.count), 1);
    EXPECT_EQ(cursor, bytes.data + bytes.count);
    ASSERT_EQ(read.entries.count, grid.obstacles().entries.count);
    for (uint32_t c = 0; c < 64; ++c) {
        EXPECT_EQ(read.cells.data[c].count, grid.obstacles().cells.data[c].count);
        EXPECT_EQ(read.cells.data[c].first, grid.obstacles().cells.data[c].first);
    }
    // Every shorter prefix has to fail, including one that ends between two entries. The cursor is
    // reset each time because the reader advances it.
    for (uint32_t cut = 0; cut < bytes.count; ++cut) {
        cursor = bytes.data;
        EXPECT_EQ(PathObstacleRead(&read, &cursor, bytes.data + cut), 0) << "cut at " << cut;
    }
    // A cell whose entries run past the entry array.
    bytes.data[6 + 3 * 63] = 1;
    // The last cell now claims one entry starting at index 8, while the valid indices are 0 to 7.
    bytes.data[6 + 3 * 63 + 1] = uint8_t(grid.obstacles().entries.count);
    cursor = bytes.data;
    EXPECT_EQ(PathObstacleRead(&read, &cursor, bytes.data + bytes.count), 0);
    // A cell of more than 255 entries does not fit the record.
    std::vector<PathPlacement> crowd(256, PathPlacement{10, 10, 5});
    // The grid in memory accepts 256 circles in one cell; only writing it fails.
    const Grid crowded(crowd);
    CArray<uint8_t> none;
    EXPECT_EQ(PathObstacleWrite(crowded.obstacles(), &none), 0);
}

TEST(PathObstacle, SweepsMeetTheFirstCircleAheadAsTheNumpySweepDoes) {
    const Grid named({{0, 0, 50}, {300, 0, 20}});
    Vec2 centre{};
    float radius = 0;
    const float inf = std::numeric_limits<float>::infinity();
    // Starting inside the grown circle with its centre ahead: 0.
    EXPECT_EQ(PathCastObstacles(named.context, kRect, Vec2{-60, 0}, Vec2{1, 0}, 20, kRect, &centre, &radius), 0.0f);
    // The grown radius is 50 + 20 = 70 and the start is 60 away. The outputs describe the circle
    // itself, not the grown one.
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(radius, 50.0f);
    // Moving away from a circle just behind: it is ignored, the next one met.
    EXPECT_NEAR(PathCastObstacles(named.context, kRect, Vec2{10, 0}, Vec2{1, 0}, 20, kRect, &centre, &radius), 250.0f,
                1e-3f);
    // The centre is 290 units from the start; less the radii 20 + 20, that leaves the 250 above.
    EXPECT_EQ(centre.x, 300.0f);
    // A zero direction meets nothing, and a miss overwrites the outputs of the previous call with
    // an infinite centre and radius 0.
    EXPECT_EQ(PathCastObstacles(named.context, kRect, Vec2{10, 0}, Vec2{0, 0}, 20, kRect, &centre, &radius), inf);
    EXPECT_EQ(centre.x, inf);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_EQ(PathCastObstacles(named.context, kRect, Vec2{10, 500}, Vec2{1, 0}, 20, kRect, &centre, &radius), inf);

    // The fixed seed repeats the same scene on each run with a given standard library.
    std::mt19937 rng(91);
    std::uniform_real_distribution<float> coord(-3500, 3500), size(5, 90), angle(0, 6.2831853f);
    std::vector<PathPlacement> circles;
    for (int i = 0; i < 150; ++i)
        circles.push_back({coord(rng), coord(rng), size(rng)});
    const Grid grid(circles);
    TempDir dir;
    const std::string path = dir.Path() + "/sweeps.txt";
    std::ofstream out(path);
    // Nine significant digits bring a float back exactly, so the model works on the same inputs as
    // the sweep.
    out.precision(9);
    out << circles.size() << '\n';
    for (const PathPlacement &c : circles)
        out << c.x << ' ' << c.y << ' ' << c.radius << '\n';
    uint32_t hits = 0;
    for (int i = 0; i < 400; ++i) {
        const Vec2 start{coord(rng), coord(rng)};
        const float a = angle(rng);
        const float agent = size(rng);  // within the grid's 100-unit margin
        const Vec2 direction{std::cos(a), std::sin(a)};
        const float factor = PathCastObstacles(grid.context, kRect, start, direction, agent, kRect, &centre, &radius);
        hits += factor != inf;
        out << start.x << ' ' << start.y << ' ' << direction.x << ' ' << direction.y << ' ' << agent << ' ' << factor
            << ' ' << centre.x << ' ' << centre.y << ' ' << radius << '\n';
    }
    // Closing flushes the buffered lines before the model opens the file.
    out.close();
    // Guards against a scene so sparse that the comparison would mostly check misses.
    EXPECT_GT(hits, 40u);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Path/path_sweep_model.py") + " check " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    // Searching backwards from position 0 makes this a prefix test: all 400 sweeps must be
    // confirmed, and the text after them is free.
    EXPECT_EQ(run.output.rfind("ok 400 ", 0), 0u) << run.output;
}
