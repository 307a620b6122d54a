// Rebuilding four teams' bands of 2,000 samples each at width 1,024 (the
// score graph's rebuild before a render: each band built straight into its
// team's dynamic vertex set and index list, ScoreLineFill), beside
// copying the same number of vertex bytes and indices into the same
// dynamic vertex sets (goal within 3x: counter "ratio"). Both sides go
// through the vertex sets' locks, bounds and index copies; what remains
// between them is the band's geometry: a normal and two corners (mitred at
// sharp turns) per sample. Figures (Release, shared host at load 23 to 27):
// 47.5 us against 4.59 us, ratio 10.3.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Base/rtl/Prop.h"
#include "BenchGrDevice.h"
#include "BenchRatio.h"
#include "Engine/Gr/GrGeo.h"
#include "Game/Score/ScoreApi.h"
#include "Platform/PlatWindowPriv.h"

namespace {

constexpr uint32_t kTeams = 4, kSamples = 2000;
constexpr float kWidth = 1024, kHeight = 256, kDepth = 0.5f;

struct Bands {
    CPropContext *context = PropContextCreate(kPropInteractive);
    HGrDevice device = nullptr;
    std::vector<uint32_t> values[kTeams];
    HGrDynaset sets[kTeams] = {};
    ScoreLineBudget budget{};
    std::vector<float> source;
    std::vector<uint16_t> sourceIndices;
    uint32_t built = 0;

    Bands() {
        PropSetContext(context);
        device = BenchGrDeviceOpen(256, 256);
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
        for (HGrDynaset &set : sets)
            set = GrDynasetCreate(GR_FVF_POSITION, 0);
        budget = ScoreLineGetBudget(kWidth, kSamples, 0);
        source.assign(size_t(budget.vertices) * 3, 1.0f);
        sourceIndices.resize(budget.indices);
        for (uint32_t i = 0; i < budget.indices; ++i)
            sourceIndices[i] = uint16_t(i % budget.vertices);
    }
    ~Bands() {
        for (HGrDynaset &set : sets)
            HandleCloseClear(&set);
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    void Rebuild() {
        built = 0;
        for (uint32_t t = 0; t < kTeams; ++t)
            built += ScoreLineFill(sets[t], values[t].data(), kSamples, 0, kWidth, kHeight, kDepth).vertices;
    }
    void Copy() {
        for (uint32_t t = 0; t < kTeams; ++t) {
            void *v = GrDynasetLockVertices(sets[t], budget.vertices);
            if (v)
                std::memcpy(v, source.data(), source.size() * sizeof(float));
            GrDynasetUnlockVertices(sets[t], Vec3{0, 0, kDepth}, Vec3{kWidth, kHeight, kDepth});
            GrDynasetSetIndices(sets[t], budget.indices, sourceIndices.data());
        }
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

void BM_VertexSetsCopy(benchmark::State &state) {
    Bands &b = TheBands();
    for (auto _ : state)
        b.Copy();
}
BENCHMARK(BM_VertexSetsCopy)->Unit(benchmark::kMicrosecond);

void BM_ScoreBandsOverVertexSetsCopy(benchmark::State &state) {
    Bands &b = TheBands();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { b.Rebuild(); }, [&] { b.Copy(); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 3.0;
}
BENCHMARK(BM_ScoreBandsOverVertexSetsCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
