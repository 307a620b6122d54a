// Segment splitting of the path-map build (the splitting tree with the
// vertex table, as the trapezoid build drives them) on 100,000 short random
// walls in a 4,000-unit square, side by side with a reference over the same
// walls in one run.
//
// Reference: a plain sweep-line intersection count written for this
// benchmark: walls sorted by their left x; the active walls (those the
// sweep line crosses) kept by their low y, leaving through a queue of right
// ends; each new wall tested against the active walls whose y range can
// meet its own. O(n log n) for walls of bounded length. The splitting does
// more (overlaps, cut points, the vertex table), so the ratio is reported,
// not a goal; the crossing counts of both are reported as counters.
// Compare CPU time:
//   vd_bench_path_split --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Measured (CPU time, median of 5 on a shared 8-core machine): splitting
// 396 ms (28,519 cuts) against the sweep's count 60 ms (28,541 crossings;
// crossings closer than a hundredth share one cut), 6.6x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <utility>
#include <vector>

#include "Engine/Path/PathBuildInt.h"

namespace {

constexpr uint32_t kWalls = 100000;

std::vector<PathSegment> &Walls() {
    static std::vector<PathSegment> walls = [] {
        std::vector<PathSegment> w;
        uint64_t state = 92;
        auto next = [&] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return double((state >> 11) & ((1ull << 53) - 1)) / double(1ull << 53);
        };
        w.reserve(kWalls);
        while (w.size() < kWalls) {
            double x0 = next() * 4000, y0 = next() * 4000;
            const double a = next() * 6.283185307179586, length = 2 + next() * 20;
            double x1 = x0 + length * std::cos(a), y1 = y0 + length * std::sin(a);
            if (y1 > y0 || (y1 == y0 && x1 > x0)) {
                std::swap(x0, x1);
                std::swap(y0, y1);
            }
            w.push_back({x0, y0, x1, y1, x1 - x0, y1 - y0, 0, kPathNoPortal});
        }
        return w;
    }();
    return walls;
}

void BM_PathSplitWalls(benchmark::State &state) {
    const std::vector<PathSegment> &walls = Walls();
    uint64_t cuts = 0;
    for (auto _ : state) {
        PathSplitter *splitter = PathSplitterCreate(0, uint32_t(walls.size()), walls.data());
        PathVertexTable *table = new PathVertexTable;
        CArray<PathSplit> splits;
        cuts = 0;
        for (const PathSegment &s : walls) {
            ArrayTruncate(&splits, 0);
            PathSegment trimmed;
            PathSplitterInsert(splitter, s, &trimmed, &splits);
            for (const PathSplit &c : splits)
                if (c.isNew)
                    PathVertexAdd(table, c.x, c.y);
            cuts += splits.count > 2 ? splits.count - 2 : 0;
        }
        benchmark::DoNotOptimize(cuts);
        ArrayDestroy(&splits);
        delete table;
        PathSplitterDestroy(splitter);
    }
    state.counters["cuts"] = double(cuts);
}
BENCHMARK(BM_PathSplitWalls)->Unit(benchmark::kMillisecond);

bool SweepCross(const PathSegment &a, const PathSegment &b) {
    auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
        const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return (v > 0) - (v < 0);
    };
    const int o1 = orient(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0), o2 = orient(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
    const int o3 = orient(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0), o4 = orient(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

void BM_SweepIntersectionCount(benchmark::State &state) {
    const std::vector<PathSegment> &walls = Walls();
    uint64_t count = 0;
    double longest = 0;
    for (const PathSegment &w : walls)
        longest = std::max(longest, w.y0 - w.y1);
    using ByY = std::multimap<double, uint32_t>;  // active walls by their low y
    struct Exit {
        double x;
        ByY::iterator at;
        bool operator>(const Exit &o) const { return x > o.x; }
    };
    for (auto _ : state) {
        std::vector<uint32_t> order(walls.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        auto left = [&](uint32_t i) { return std::min(walls[i].x0, walls[i].x1); };
        auto right = [&](uint32_t i) { return std::max(walls[i].x0, walls[i].x1); };
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return left(a) < left(b); });
        ByY active;
        std::priority_queue<Exit, std::vector<Exit>, std::greater<Exit>> exits;
        count = 0;
        for (uint32_t i : order) {
            const double x = left(i);
            while (!exits.empty() && exits.top().x < x) {
                active.erase(exits.top().at);
                exits.pop();
            }
            const PathSegment &s = walls[i];
            // Walls whose y range can meet this one's: low y within
            // [own low y - the longest wall's height, own high y].
            for (auto it = active.lower_bound(s.y1 - longest); it != active.end() && it->first <= s.y0; ++it) {
                const PathSegment &o = walls[it->second];
                if (o.y0 >= s.y1 && SweepCross(s, o))
                    ++count;
            }
            exits.push({right(i), active.insert({s.y1, i})});
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["crossings"] = double(count);
}
BENCHMARK(BM_SweepIntersectionCount)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
