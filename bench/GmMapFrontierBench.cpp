// The frontier's two borders over a continent of 120 locations at cell size
// 25 (the field at every corner, the contour and the strips), beside the
// field alone evaluated at the same corners for both sides, in one run.
// Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "BenchRatio.h"
#include "Game/Map/GmMapFrontier.h"

namespace {

// Builds one random two-sided layout of sources and times three things over it: the strips of both
// sides, bare field samples on a grid over the padded bounds, and the two interleaved for a ratio.
// The benchmarks share a single Continent, fetched before their loops so that its setup stays
// untimed. Both workloads return a total for DoNotOptimize, which keeps their work from being
// dropped.
constexpr uint32_t kSources = 120;
constexpr float kCell = 25.0f, kOuter = 1000.0f;

struct Continent {
    Continent() {
        frontier = GmMapFrontierCreate();
        GmMapFrontierSetField(frontier, 20.0f, 500.0f, kOuter, 0.0f);
        GmMapFrontierSetCellSize(frontier, kCell);
        GmMapFrontierSetAlphaRange(frontier, 0.17f, 0.18f);
        // The fixed seed repeats the layout from run to run, though normal_distribution may give
        // other positions under another standard library.
        std::mt19937 rng(207);
        std::normal_distribution<float> spread(0.0f, 1500.0f);
        for (uint32_t i = 0; i < kSources; ++i) {
            const uint32_t side = i % 2;
            // Sides alternate, 60 sources each, and a deviation of 1500 about centres 2400 apart
            // mixes them. The braces guarantee that x is drawn before y.
            const Vec2 at{(side ? 1200.0f : -1200.0f) + spread(rng), spread(rng)};
            GmMapFrontierSetSource(frontier, i + 1, side, at);
            x0 = std::fmin(x0, at.x);
            y0 = std::fmin(y0, at.y);
            x1 = std::fmax(x1, at.x);
            y1 = std::fmax(y1, at.y);
        }
        x0 -= kOuter;
        y0 -= kOuter;
        x1 += kOuter;
        y1 += kOuter;
    }
    ~Continent() { GmMapFrontierDestroy(frontier); }
    // Owned here, so pass Continent by reference: a copy would destroy the same frontier twice.
    GmMapFrontier *frontier = nullptr;
    // Inverted bounds, set before the constructor body runs, so the first source replaces all
    // four.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Continent &TheContinent() {
    static Continent continent;
    return continent;
}

uint32_t Borders(Continent &c) {
    uint32_t vertices = 0;
    for (uint32_t side = 0; side < 2; ++side) {
        CArray<GmMapFrontierVertex> v;
        CArray<uint16_t> i;
        GmMapFrontierBuildStrip(c.frontier, side, &v, &i);
        vertices += v.count;
    }
    return vertices;
}

float FieldAlone(Continent &c) {
    // Rounded up so the last corner reaches the far edge: a width of 7510 gives 301 columns,
    // ending at x0 + 7525.
    const uint32_t columns = uint32_t(std::ceil((c.x1 - c.x0) / kCell)), rows = uint32_t(std::ceil((c.y1 - c.y0) / kCell));
    float sum = 0;
    for (uint32_t side = 0; side < 2; ++side)
        for (uint32_t j = 1; j <= rows; ++j)
            for (uint32_t i = 1; i <= columns; ++i) {
                Vec2 gradient{};
                float weight = 0;
                sum += GmMapFrontierField(c.frontier, side, Vec2{c.x0 + float(i) * kCell, c.y0 + float(j) * kCell},
                                          &gradient, &weight);
            }
    return sum;
}

void BM_FrontierBorders(benchmark::State &state) {
    Continent &c = TheContinent();
    for (auto _ : state)
        benchmark::DoNotOptimize(Borders(c));
}
BENCHMARK(BM_FrontierBorders)->Unit(benchmark::kMillisecond);

void BM_FrontierFieldAlone(benchmark::State &state) {
    Continent &c = TheContinent();
    for (auto _ : state)
        benchmark::DoNotOptimize(FieldAlone(c));
}
BENCHMARK(BM_FrontierFieldAlone)->Unit(benchmark::kMillisecond);

void BM_FrontierOverField(benchmark::State &state) {
    Continent &c = TheContinent();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { benchmark::DoNotOptimize(Borders(c)); },
                                         [&] { benchmark::DoNotOptimize(FieldAlone(c)); }, 5, 3);
    state.counters["ratio"] = ratio;
    // Only reported beside the ratio; exceeding it fails nothing.
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_FrontierOverField)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
