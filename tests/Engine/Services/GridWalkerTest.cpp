// The grid line walker: the border cases one by one, and random segments,
// rays and clipped walks against an exact float64 traversal in python.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Services/GridWalker.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using Cells = std::vector<std::pair<uint32_t, uint32_t>>;

// Collects the cell the walker stands on after a begin call, then one cell for each successful
// step. The begin call is written as the second argument, so it has already positioned the walker
// when the body runs. A begin that returned 0 gives an empty list.
Cells Walk(CGridWalker *w, uint32_t started) {
    Cells cells;
    if (!started)
        return cells;
    cells.push_back({w->column, w->row});
    // The guard turns a walk that never ends into a wrong list instead of a hang. No grid here
    // comes near it: a straight line through 40 x 40 cells visits at most 79.
    for (int guard = 0; guard < 100000 && GridWalkerStep(w); ++guard)
        cells.push_back({w->column, w->row});
    return cells;
}

struct GridWalkerGrid {
    CGridWalker w;
    // The rectangle is min x, min y, max x, max y, while rows count down from the top edge: with
    // ten rows over a height of 100, y = 35 lies in row 6, as (100 - 35) / 10 = 6.5.
    GridWalkerGrid(float x0, float y0, float x1, float y1, uint32_t nx, uint32_t ny) {
        const float rect[4] = {x0, y0, x1, y1};
        const uint32_t counts[2] = {nx, ny};
        GridWalkerInit(&w, rect, counts);
    }
};

TEST(GridWalker, EmptySegmentInsideYieldsItsCellThenStops) {
    GridWalkerGrid g(0, 0, 100, 100, 10, 10);
    EXPECT_EQ(Walk(&g.w, GridWalkerBeginSegment(&g.w, {25, 35}, {25, 35})), (Cells{{2, 6}}));
    // Outside the grid an empty segment has no cell at all.
    EXPECT_EQ(GridWalkerBeginSegment(&g.w, {-5, 35}, {-5, 35}), 0u);
}

TEST(GridWalker, SegmentFromTheWestEntersAtColumnZeroWithTheLengthShortened) {
    GridWalkerGrid g(0, 0, 100, 100, 10, 10);
    // The segment is 55 long and 30 of that lies west of the border, so 25 remains at the entry
    // point. The step to x = 10 uses up another 10 and leaves 15.
    ASSERT_EQ(GridWalkerBeginSegment(&g.w, {-30, 55}, {25, 55}), 1u);
    EXPECT_EQ(g.w.column, 0u);
    EXPECT_EQ(g.w.row, 4u);
    EXPECT_FLOAT_EQ(g.w.point.x, 0.0f);
    EXPECT_FLOAT_EQ(g.w.point.y, 55.0f);
    EXPECT_FLOAT_EQ(g.w.remaining, 25.0f);
    ASSERT_EQ(GridWalkerStep(&g.w), 1u);
    // Each step moves the point onto the border it crossed.
    EXPECT_FLOAT_EQ(GridWalkerPoint(&g.w).x, 10.0f);
    EXPECT_FLOAT_EQ(GridWalkerPoint(&g.w).y, 55.0f);
    EXPECT_FLOAT_EQ(GridWalkerRemaining(&g.w), 15.0f);
    // The step above has moved the walker, so the segment is begun again before its whole cell
    // list is taken. It ends at x = 25, inside column 2.
    ASSERT_EQ(GridWalkerBeginSegment(&g.w, {-30, 55}, {25, 55}), 1u);
    EXPECT_EQ(Walk(&g.w, 1), (Cells{{0, 4}, {1, 4}, {2, 4}}));
    // A segment that ends before the border never enters.
    EXPECT_EQ(GridWalkerBeginSegment(&g.w, {-30, 55}, {-1, 55}), 0u);
}

TEST(GridWalker, RayAlongARowVisitsThatRowOnly) {
    GridWalkerGrid g(0, 0, 100, 50, 10, 5);
    // The length of 1000 is far more than the grid is wide, so it is the grid's border that ends
    // the walk. It starts in column 9 and in row 2, since (50 - 22) / 10 = 2.8.
    const Cells cells = Walk(&g.w, GridWalkerBeginRay(&g.w, {95, 22}, {-1, 0}, 1000.0f));
    // An assertion, because the loop below indexes ten cells.
    ASSERT_EQ(cells.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(cells[i], std::make_pair(9 - i, 2u));
    // Straight down a column likewise.
    const Cells down = Walk(&g.w, GridWalkerBeginRay(&g.w, {15, 49}, {0, -1}, 1000.0f));
    // Moving towards smaller y raises the row number: y = 49 is in row 0 and the walk leaves
    // through row 4.
    EXPECT_EQ(down, (Cells{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}));
}

TEST(GridWalker, PointOnTheFarBordersIsClampedIntoTheLastColumnAndRow) {
    GridWalkerGrid g(0, 0, 100, 100, 10, 10);
    // x = 100 divides to column 10, one past the last, and has to become 9. In the same way y = 0
    // below divides to row 10 and has to become 9.
    ASSERT_EQ(GridWalkerBeginRay(&g.w, {100, 55}, {-1, 0}, 15.0f), 1u);
    EXPECT_EQ(g.w.column, 9u);
    EXPECT_EQ(g.w.row, 4u);
    ASSERT_EQ(GridWalkerBeginRay(&g.w, {50, 0}, {0, 1}, 5.0f), 1u);
    EXPECT_EQ(g.w.row, 9u);
    float r[4];
    GridWalkerCellRect(&g.w, r);
    // Column 5 of the bottom row, in the same min x, min y, max x, max y order as the grid's own
    // rectangle.
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{50, 0, 60, 10}));
}

TEST(GridWalker, ThroughACornerTheWalkMovesVerticallyFirst) {
    GridWalkerGrid g(0, 0, 40, 40, 4, 4);
    // Both components are equal, so the vertical and the horizontal border are reached at the same
    // distance and only the tie rule decides the middle cell. A length of 14 moves each coordinate
    // by about 9.9, from 15 to 24.9, which ends inside cell (2, 1).
    const float k = std::sqrt(0.5f);
    // From the middle of cell (1, 2) north-east through the corner (20, 20).
    const Cells cells = Walk(&g.w, GridWalkerBeginRay(&g.w, {15, 15}, {k, k}, 14.0f));
    EXPECT_EQ(cells, (Cells{{1, 2}, {1, 1}, {2, 1}}));
    const Cells back = Walk(&g.w, GridWalkerBeginRay(&g.w, {25, 25}, {-k, -k}, 14.0f));
    EXPECT_EQ(back, (Cells{{2, 1}, {2, 2}, {1, 2}}));
}

TEST(GridWalker, ClippedWalkStaysInItsRange) {
    GridWalkerGrid g(0, 0, 100, 100, 10, 10);
    const float clip[4] = {12, 12, 48, 200};  // columns 1..4, rows 0..8
    // Starting outside the range fails at once.
    EXPECT_EQ(GridWalkerBeginClipped(&g.w, {5, 50}, {1, 0}, clip), 0u);
    // The range is filled in although the begin failed. It holds first column, first row, end
    // column, end row, with the ends exclusive: x from 12 to 48 gives 1 to 5. The clip's top of
    // 200 is cut to the grid's 100 and gives row 0, its bottom of 12 gives 8.8 and so the end row
    // 9.
    EXPECT_EQ(g.w.range[0], 1u);
    EXPECT_EQ(g.w.range[1], 0u);
    EXPECT_EQ(g.w.range[2], 5u);
    EXPECT_EQ(g.w.range[3], 9u);
    // A clipped walk takes no length, so only the range stops it: column 5 is the exclusive end.
    const Cells cells = Walk(&g.w, GridWalkerBeginClipped(&g.w, {15, 55}, {1, 0}, clip));
    EXPECT_EQ(cells, (Cells{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // A clip rectangle beside the grid leaves no cell.
    const float beside[4] = {200, 0, 300, 100};
    EXPECT_EQ(GridWalkerBeginClipped(&g.w, {50, 50}, {1, 0}, beside), 0u);
}

TEST(GridWalker, WalkWithoutDirectionStaysPut) {
    GridWalkerGrid g(0, 0, 100, 100, 10, 10);
    // Inside the grid a zero direction still yields the starting cell; from outside there is no
    // way in, so the begin itself returns 0.
    ASSERT_EQ(GridWalkerBeginRay(&g.w, {50, 50}, {0, 0}, 100.0f), 1u);
    EXPECT_EQ(GridWalkerStep(&g.w), 0u);
    EXPECT_EQ(GridWalkerBeginRay(&g.w, {-50, 50}, {0, 0}, 100.0f), 0u);
    // The clip is the whole grid, so it cannot be what refuses the step.
    const float clip[4] = {0, 0, 100, 100};
    ASSERT_EQ(GridWalkerBeginClipped(&g.w, {50, 50}, {0, 0}, clip), 1u);
    EXPECT_EQ(GridWalkerStep(&g.w), 0u) << "an endless ray without direction";
}

TEST(GridWalker, RandomWalksAgreeWithAnExactTraversal) {
    std::mt19937 rng(84134);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    TempDir dir;
    const std::string input = dir.Path() + "/walks.txt";
    std::ofstream file(input);
    // Nine significant digits bring any float32 back exactly, so the python model reads the same
    // numbers the walker was given.
    file.precision(9);
    uint32_t walks = 0, multiCell = 0;
    for (int i = 0; i < 3000; ++i) {
        // The corners and the cell sides are whole numbers small enough for a float to hold
        // exactly, so the far corner computed from them carries no rounding.
        const float x0 = std::floor(unit(rng) * 1000 - 500), y0 = std::floor(unit(rng) * 1000 - 500);
        const uint32_t nx = 1 + rng() % 40, ny = 1 + rng() % 40;
        const float cw = float(4 + rng() % 60), ch = (rng() % 3) ? cw : float(4 + rng() % 60);
        const float x1 = x0 + cw * float(nx), y1 = y0 + ch * float(ny);
        const float sx = x1 - x0, sy = y1 - y0;
        GridWalkerGrid g(x0, y0, x1, y1, nx, ny);
        // Starts mostly inside, some around the grid.
        const float spread = (rng() % 4) ? 1.0f : 2.0f;
        // With a spread of 1 the start falls within the grid's extent; with 2 it lies anywhere
        // from half an extent before the grid to half an extent beyond it.
        Vec2 p{x0 + sx * (0.5f + (unit(rng) - 0.5f) * spread), y0 + sy * (0.5f + (unit(rng) - 0.5f) * spread)};
        const int kind = rng() % 3;
        float angle = unit(rng) * 6.2831853f;
        if (rng() % 8 == 0)
            angle = float(rng() % 4) * 1.5707964f;  // axis-parallel
        Vec2 d{std::cos(angle), std::sin(angle)};
        // The cosine or sine of a rounded quarter turn comes out near 4e-8 instead of 0. Flushing
        // it makes the direction truly parallel to an axis, so those draws test the zero
        // component.
        if (std::fabs(d.x) < 1e-6f)
            d.x = 0.0f;
        if (std::fabs(d.y) < 1e-6f)
            d.y = 0.0f;
        Cells cells;
        if (kind == 0) {
            const float len = unit(rng) * (sx + sy);
            const Vec2 e{p.x + d.x * len, p.y + d.y * len};
            cells = Walk(&g.w, GridWalkerBeginSegment(&g.w, p, e));
            // A line holds the kind, rectangle, counts, start, end or direction, and a length. The
            // segment and clip kinds write 0 for the length so that the fields keep their places;
            // a clip adds its rectangle after it.
            file << "seg " << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ' << nx << ' ' << ny << ' ' << p.x << ' '
                 << p.y << ' ' << e.x << ' ' << e.y << " 0";
        } else if (kind == 1) {
            const float len = unit(rng) * (sx + sy) * 1.5f;
            cells = Walk(&g.w, GridWalkerBeginRay(&g.w, p, d, len));
            file << "ray " << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ' << nx << ' ' << ny << ' ' << p.x << ' '
                 << p.y << ' ' << d.x << ' ' << d.y << ' ' << len;
        } else {
            // The clip's low corner lies between 0.3 extents before the grid and 0.9 into it, and
            // its size is up to one extent, so some clips miss the grid altogether.
            const float c[4] = {x0 + sx * (unit(rng) * 1.2f - 0.3f), y0 + sy * (unit(rng) * 1.2f - 0.3f), 0, 0};
            const float clip[4] = {c[0], c[1], c[0] + sx * unit(rng), c[1] + sy * unit(rng)};
            cells = Walk(&g.w, GridWalkerBeginClipped(&g.w, p, d, clip));
            file << "clip " << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ' << nx << ' ' << ny << ' ' << p.x
                 << ' ' << p.y << ' ' << d.x << ' ' << d.y << " 0 " << clip[0] << ' ' << clip[1] << ' ' << clip[2]
                 << ' ' << clip[3];
        }
        // The cells follow the colon. A walk that never entered leaves nothing after it and is
        // written all the same.
        file << " :";
        for (const auto &[c, r] : cells)
            file << ' ' << c << ',' << r;
        file << '\n';
        walks += !cells.empty();
        multiCell += cells.size() > 3;
    }
    // Closing flushes the stream; the model opens the file by name right after.
    file.close();
    // These two floors keep the comparison from passing on walks that are mostly empty or very
    // short.
    EXPECT_GT(walks, 1500u);
    EXPECT_GT(multiCell, 800u);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Services/grid_walk_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned compared = 0, skipped = 0;
    ASSERT_EQ(sscanf(run.output.c_str(), "compared %u skipped %u", &compared, &skipped), 2) << run.output;
    // A model that skipped most of the 3,000 lines would still exit with 0, so the number it
    // really compared is checked too.
    EXPECT_GT(compared, 2700u) << run.output;
}

}  // namespace
