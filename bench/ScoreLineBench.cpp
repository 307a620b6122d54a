// Rebuilding four teams' bands of 2,000 samples each at width 1,024 (the
// score graph's rebuild before a render, into the vertex words the graph
// hands its vertex sets), beside copying the same number of vertex bytes
// (goal within 3x: counter "ratio").
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "Game/Score/ScoreApi.h"

namespace {

constexpr uint32_t kTeams = 4, kSamples = 2000;
constexpr float kWidth = 1024, kHeight = 256;

struct Bands {
    std::vector<uint32_t> values[kTeams];
    ScoreLineBudget budget{};
    std::vector<Vec2> points;
    std::vector<uint16_t> indices;
    std::vector<float> words, source;
    uint32_t built = 0;

    Bands() {
        uint32_t seed = 7;
        for (auto &v : values) {
            v.resize(kSamples);
            uint32_t level = 128;
            for (uint32_t &s : v) {
                seed = seed * 1664525u + 1013904223u;
                level = (level + (seed >> 28) + 248) % 256;  // a walk of -8..+7
                s = level;
            }
        }
        budget = ScoreLineGetBudget(kWidth, kSamples, 0);
        points.resize(budget.vertices);
        indices.resize(budget.indices);
        words.resize(size_t(budget.vertices) * 3 * kTeams);
        source.assign(words.size(), 1.0f);
    }
    void Rebuild() {
        built = 0;
        for (uint32_t t = 0; t < kTeams; ++t) {
            const ScoreLineBudget b =
                ScoreLineBuild(values[t].data(), kSamples, 0, kWidth, kHeight, points.data(), indices.data());
            float *out = words.data() + size_t(t) * budget.vertices * 3;
            for (uint32_t k = 0; k < b.vertices; ++k) {
                out[3 * k] = points[k].x;
                out[3 * k + 1] = points[k].y;
                out[3 * k + 2] = 0.5f;
            }
            built += b.vertices;
        }
        benchmark::DoNotOptimize(words.data());
    }
    void Copy() {
        std::memcpy(words.data(), source.data(), words.size() * sizeof(float));
        benchmark::DoNotOptimize(words.data());
    }
};

Bands &TheBands() {
    static Bands b;
    return b;
}

void BM_ScoreBandsRebuild(benchmark::State &state) {
    Bands &b = TheBands();
    for (auto _ : state)
        b.Rebuild();
    if (b.built != kTeams * b.budget.vertices)
        state.SkipWithError("the bands do not fill their budgets");
    state.SetItemsProcessed(int64_t(state.iterations()) * b.built);
}
BENCHMARK(BM_ScoreBandsRebuild)->Unit(benchmark::kMicrosecond);

void BM_VertexBytesCopy(benchmark::State &state) {
    Bands &b = TheBands();
    for (auto _ : state)
        b.Copy();
}
BENCHMARK(BM_VertexBytesCopy)->Unit(benchmark::kMicrosecond);

void BM_ScoreBandsOverVertexCopy(benchmark::State &state) {
    Bands &b = TheBands();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { b.Rebuild(); }, [&] { b.Copy(); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 3.0;
}
BENCHMARK(BM_ScoreBandsOverVertexCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
