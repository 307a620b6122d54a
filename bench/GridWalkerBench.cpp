// A walk across 1,000 cells of a 600 x 600 grid (a long diagonal that
// crosses 500 columns and 500 rows) with the grid walker, beside a plain
// grid traversal loop (the incremental next-border distances on both axes)
// over the same segment. Both visit the same cells and sum their indices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Engine/Services/GridWalker.h"

namespace {

// Cells are 10 units square: 6000 / 600 on each axis.
constexpr float kRect[4] = {0.0f, 0.0f, 6000.0f, 6000.0f};
constexpr uint32_t kCells[2] = {600, 600};
// In the plain loop's numbering the walk runs from column 50, row 529 to column 550, row 28.
constexpr Vec2 kFrom{503.0f, 707.0f}, kTo{5503.3f, 5711.7f};

void BM_GridWalkerThousandCells(benchmark::State &state) {
    CGridWalker w;
    GridWalkerInit(&w, kRect, kCells);
    uint64_t visited = 0;
    for (auto _ : state) {
        uint64_t sum = 0;
        uint32_t cells = 0;
        // Beginning the segment is timed with the walk, as the plain loop times its own set-up.
        // The start cell is summed before the first step.
        if (GridWalkerBeginSegment(&w, kFrom, kTo)) {
            do {
                sum += w.column + 600u * w.row;
                ++cells;
            } while (GridWalkerStep(&w));
        }
        benchmark::DoNotOptimize(sum);
        // Overwritten, not added up, so the counter shows the cells of one walk.
        visited = cells;
    }
    state.counters["cells"] = double(visited);
}

void BM_PlainGridTraversal(benchmark::State &state) {
    uint64_t visited = 0;
    for (auto _ : state) {
        const float cw = (kRect[2] - kRect[0]) / 600.0f, ch = (kRect[3] - kRect[1]) / 600.0f;
        const float dx = kTo.x - kFrom.x, dy = kTo.y - kFrom.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float ux = dx / length, uy = dy / length;
        // Rows count down from the top edge: (6000 - 707) / 10 = 529.3 gives row 529. A rising y
        // therefore lowers the row, hence stepY of -1.
        int32_t col = int32_t((kFrom.x - kRect[0]) / cw), row = int32_t((kRect[3] - kFrom.y) / ch);
        const int32_t stepX = ux > 0 ? 1 : -1, stepY = uy > 0 ? -1 : 1;
        const float deltaX = std::fabs(cw / ux), deltaY = std::fabs(ch / uy);
        // Distances along the segment to the first border on each axis: 7 units of x give about
        // 9.9, 3 units of y about 4.2, so the first step changes the row.
        float nextX = ux > 0 ? (kRect[0] + float(col + 1) * cw - kFrom.x) / ux : (kRect[0] + float(col) * cw - kFrom.x) / ux;
        float nextY = uy > 0 ? (kRect[3] - float(row) * ch - kFrom.y) / uy : (kRect[3] - float(row + 1) * ch - kFrom.y) / uy;
        uint64_t sum = 0;
        uint32_t cells = 0;
        while (true) {
            sum += uint64_t(col) + 600u * uint64_t(row);
            ++cells;
            // On a tie the row moves first and the column next, so crossing a corner visits the
            // cell between.
            if (nextY <= nextX) {
                if (nextY > length)
                    break;
                row += stepY;
                nextY += deltaY;
            } else {
                if (nextX > length)
                    break;
                col += stepX;
                nextX += deltaX;
            }
            if (col < 0 || row < 0 || col >= 600 || row >= 600)
                break;
        }
        benchmark::DoNotOptimize(sum);
        visited = cells;
    }
    state.counters["cells"] = double(visited);
}

BENCHMARK(BM_GridWalkerThousandCells);
BENCHMARK(BM_PlainGridTraversal);

}  // namespace

BENCHMARK_MAIN();
