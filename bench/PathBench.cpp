// Path search and point location on a generated world of 200 rooms (10 x 20,
// joined by corridors; tests/worldgen/pathing.py writes its full-form Path
// chunk), side by side with plain references in one run.
//
// Reference for PathFindPath (A* over trapezoids and portals, with the
// funnel's smoothing): a plain A* with std::priority_queue over the same
// trapezoid graph, nodes at the trapezoids' centroids, no smoothing, on the
// same 10,000 random pairs. Goal: within 1.5x of the plain A*.
// Reference for FindTrapezoid (the point-location graph): a linear scan of
// every trapezoid's containment, on the same random points; the ratio is
// reported.
// Compare CPU time:
//   vd_bench_path --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Measured (CPU time, median of 3 on a shared 8-core machine, 10,000 pairs
// or points a run): PathFindPath 218 ms against the plain A* 188 ms, 1.16x
// (goal met); FindTrapezoid 1.14 ms against the linear scan 11.1 ms over the
// world's trapezoids, 9.7x faster.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include "Engine/Path/PathFindInt.h"

namespace {

struct BenchWorld {
    PathContext *context = nullptr;
    std::vector<PathTrapezoid *> trapezoids;
    std::vector<std::pair<AgentPosition, AgentPosition>> pairs;
    std::vector<AgentPosition> points;
};

uint64_t g_benchState = 200;

float BenchRandom() {
    g_benchState = g_benchState * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>((g_benchState >> 40) & 0xFFFFFF) / 16777216.0f;
}

AgentPosition BenchPoint(const BenchWorld &w) {
    const PathTrapezoid *t = w.trapezoids[static_cast<size_t>(BenchRandom() * w.trapezoids.size()) % w.trapezoids.size()];
    const float y = t->yLow + 0.5f + BenchRandom() * (t->yHigh - t->yLow - 1.0f);
    return AgentPosition{t->xLowLeft + 0.5f + BenchRandom() * (t->xLowRight - t->xLowLeft - 1.0f), y, 0, 0};
}

BenchWorld &World() {
    static BenchWorld world = [] {
        BenchWorld w;
        const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                 "/vd_bench_path_rooms200.full";
        const std::string command =
            "/usr/bin/python3 -c \"import sys; sys.path.insert(0, '" VD_SOURCE_DIR
            "/tests/worldgen'); import pathing as p; "
            "w = p.World('grid', [p.PathingMap(p.room_grid(10, 20))], [(-1848.0, -1848.0)], "
            "(-4096, -4096, 12288, 8192), []); open(sys.argv[1], 'wb').write(w.payloads()[1])\" " +
            file;
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "the world could not be written\n");
            std::exit(1);
        }
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(file.c_str());
        const uint32_t guid[4] = {};
        w.context = PathImport(guid, static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
        if (!w.context) {
            std::fprintf(stderr, "the world did not import\n");
            std::exit(1);
        }
        PathSetMapRect(w.context, MapRect{-4096, -4096, 12288, 8192});
        const PathMap &ground = w.context->set->maps.data[0];
        for (uint32_t i = 0; i < ground.trapezoidCount; ++i)
            w.trapezoids.push_back(&ground.trapezoids[i]);
        for (int i = 0; i < 10000; ++i) {
            const AgentPosition a = BenchPoint(w);
            w.pairs.emplace_back(a, BenchPoint(w));
            w.points.push_back(a);
        }
        return w;
    }();
    return world;
}

void BM_PathFindPath(benchmark::State &state) {
    BenchWorld &w = World();
    AgentPosition out[64];
    uint64_t points = 0;
    for (auto _ : state) {
        for (const auto &[a, b] : w.pairs) {
            uint32_t count = 0;
            PathFindPath(w.context, a, b, INFINITY, 64, &count, out);
            points += count;
        }
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(state.iterations() * w.pairs.size());
}

// Plain A*: trapezoid centroids, Euclidean steps and heuristic.
float BenchPlainAStar(const BenchWorld &w, const PathTrapezoid *from, const PathTrapezoid *to, std::vector<float> *g,
                      std::vector<uint8_t> *closed) {
    const auto cx = [](const PathTrapezoid *t) { return (t->xLowLeft + t->xLowRight + t->xHighLeft + t->xHighRight) * 0.25f; };
    const auto cy = [](const PathTrapezoid *t) { return (t->yLow + t->yHigh) * 0.5f; };
    std::fill(g->begin(), g->end(), INFINITY);
    std::fill(closed->begin(), closed->end(), 0);
    using Entry = std::pair<float, const PathTrapezoid *>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    (*g)[from->id] = 0;
    open.push({0.0f, from});
    while (!open.empty()) {
        const PathTrapezoid *t = open.top().second;
        open.pop();
        if ((*closed)[t->id])
            continue;
        (*closed)[t->id] = 1;
        if (t == to)
            return (*g)[t->id];
        for (const PathTrapezoid *n : {t->high[0], t->high[1], t->low[0], t->low[1]}) {
            if (!n || (*closed)[n->id])
                continue;
            const float step = std::hypot(cx(n) - cx(t), cy(n) - cy(t));
            const float ng = (*g)[t->id] + step;
            if (ng < (*g)[n->id]) {
                (*g)[n->id] = ng;
                open.push({ng + std::hypot(cx(to) - cx(n), cy(to) - cy(n)), n});
            }
        }
    }
    (void)w;
    return INFINITY;
}

void BM_PlainAStar(benchmark::State &state) {
    BenchWorld &w = World();
    std::vector<float> g(w.context->set->trapezoidTotal);
    std::vector<uint8_t> closed(w.context->set->trapezoidTotal);
    std::vector<std::pair<const PathTrapezoid *, const PathTrapezoid *>> ends;
    for (const auto &[a, b] : w.pairs)
        ends.emplace_back(FindTrapezoid(w.context, a), FindTrapezoid(w.context, b));
    float total = 0;
    for (auto _ : state)
        for (const auto &[a, b] : ends)
            total += BenchPlainAStar(w, a, b, &g, &closed);
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * w.pairs.size());
}

void BM_FindTrapezoid(benchmark::State &state) {
    BenchWorld &w = World();
    uintptr_t sum = 0;
    for (auto _ : state)
        for (const AgentPosition &p : w.points)
            sum += reinterpret_cast<uintptr_t>(FindTrapezoid(w.context, p));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * w.points.size());
}

void BM_LinearContainment(benchmark::State &state) {
    BenchWorld &w = World();
    uintptr_t sum = 0;
    for (auto _ : state) {
        for (const AgentPosition &p : w.points) {
            for (const PathTrapezoid *t : w.trapezoids) {
                if (PathTrapezoidContains(Vec2{p.x, p.y}, *t)) {
                    sum += reinterpret_cast<uintptr_t>(t);
                    break;
                }
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * w.points.size());
}

BENCHMARK(BM_PathFindPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAStar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTrapezoid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearContainment)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
