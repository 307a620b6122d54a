// The ground flood of a generated 2048 x 2048 terrain (gentle hills with
// scattered cliff-sided pillars, each a hole in the ground; one seed in the
// middle), side by side with a plain reference in one run.
//
// Reference: a plain breadth-first fill of the same triangle grid with
// std::queue, over the same blocked and steep classes (computed once,
// outside the timing), without tracing or simplification. PathFloodGround
// classifies, protects, floods, traces and simplifies; the ratio shows what
// the loops cost beyond reaching the triangles.
// Compare CPU time:
//   vd_bench_path_flood --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Measured (CPU time, median of 3 on a shared 8-core machine): the flood
// 0.89 s for 7.55 million reached triangles and 654,000 segments, the plain
// fill 78 ms: the whole ground flood costs about 11 plain fills (17 in a
// busier run, 1.63 s against 94 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <vector>

#include "Engine/Path/PathFloodInt.h"

namespace {

constexpr uint32_t kSamples = 2048;
constexpr float kLeft = -98304.0f, kTop = 98304.0f;  // the map's left x and top y

const std::vector<float> &Hills() {
    static const std::vector<float> heights = [] {
        std::vector<float> h(size_t(kSamples) * kSamples);
        for (uint32_t r = 0; r < kSamples; ++r)
            for (uint32_t c = 0; c < kSamples; ++c) {
                const uint32_t hash = (c * 73856093u) ^ (r * 19349663u);
                const double pillar = hash % 29u == 0 ? -480.0 : 0.0;
                h[size_t(r) * kSamples + c] = float(-300.0 + 250.0 * std::sin(c * 0.01) * std::cos(r * 0.013) + pillar);
            }
        return h;
    }();
    return heights;
}

const PathSeed kSeed{0.5f, 0.5f};

void BM_PathFloodGround(benchmark::State &state) {
    const std::vector<float> &heights = Hills();
    const uint32_t size[2] = {kSamples, kSamples};
    size_t segments = 0;
    for (auto _ : state) {
        CArray<PathSegment> out;
        const int ok = PathFloodGround(0, size, heights.data(), Vec2{kLeft, kTop}, 0, 1, &kSeed, 0, nullptr, &out);
        if (!ok)
            state.SkipWithError("the flood failed");
        segments = out.count;
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["segments"] = double(segments);
}
BENCHMARK(BM_PathFloodGround)->Unit(benchmark::kMillisecond);

void BM_PlainTriangleFill(benchmark::State &state) {
    // The classes as the flood makes them, once.
    const std::vector<float> &heights = Hills();
    const PathFloodInput in{0, kSamples, kSamples, heights.data(), Vec2{kLeft, kTop}, 0, 0, nullptr, 0, nullptr};
    PathFloodGrid grid;
    CArray<PathSegment> none;
    PathFloodRun(in, &grid, nullptr, &none);
    const uint32_t width = 2 * grid.columns;
    const uint32_t start = (grid.rows / 2) * width + grid.columns;
    const float step = 0.2617994f;
    size_t reached = 0;
    for (auto _ : state) {
        std::vector<uint8_t> seen(grid.flags.count, 0);
        std::queue<uint32_t> queue;
        queue.push(start);
        seen[start] = 1;
        reached = 0;
        while (!queue.empty()) {
            const uint32_t t = queue.front();
            queue.pop();
            ++reached;
            const uint32_t across = (t & 1) ? t + width - 1 : t - width + 1;
            for (uint32_t n : {t - 1, t + 1, across}) {
                const uint8_t f = grid.flags[n];
                if (seen[n] || (f & kFloodBlocked))
                    continue;
                if (!(f & kFloodSteep) || std::fabs(grid.slope[n] - grid.slope[t]) < step) {
                    seen[n] = 1;
                    queue.push(n);
                }
            }
        }
        benchmark::DoNotOptimize(reached);
    }
    state.counters["triangles"] = double(reached);
}
BENCHMARK(BM_PlainTriangleFill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
