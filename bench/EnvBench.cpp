// The environment's blend, side by side with a plain yardstick:
//   - EnvUpdate on a map of 200 regions of which 5 cover the target (the
//     grid query, the blend of the five, the fog and haze test, the wind,
//     the sky's, cloud layer's and lights' updates on a device whose back
//     end accepts every command), against
//   - a plain loop taking every region's weight at the target, the work a
//     blend without the grid would start with; goal: EnvUpdate at least 3x
//     faster.
// Figures (Release, `taskset -c 5`, medians, 2026-12-16): before, EnvUpdate
// 692 ns against the plain loop's 944 ns (1.4x; load 6); with the blend's
// rows unrolled into registers and the sky's two heaviest picked without a
// sort, 474 ns against 841 ns (1.8x; load 6) and, in processor time on a
// host at load 26, 349 ns against 790 ns (2.3x): goal not met. Where the
// time goes now (perf): the blend with the copies of the settings record in
// and out, about half (six groups, 48 values, over five regions and the
// default); the grid query and the lights (the camera light turned and
// sent every frame) about a tenth each; the rest the sky's and cloud
// layer's weight lists, post-processing and the wind, which every frame
// runs whatever the regions.
#include <benchmark/benchmark.h>

#include "BenchMdlFile.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/EnvInt.h"

namespace {

constexpr float kSide = 76800.0f;  // 50 x 50 cells of 1536 units
const Vec3 kTarget{30000.0f, 30000.0f, 0.0f};
const Vec3 kView{0.0f, 1.0f, 0.0f};

DdiResult AcceptingEntry(uint32_t, uint32_t, const DdiCommand *) {
    return kDdiOk;
}

struct EnvScene {
    HGrDevice device = nullptr;
    Environment *env = nullptr;
    EnvScene() {
        GrDdiRegisterEntry(kDdiTypeDx8, AcceptingEntry);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        GrDeviceApplySettings(device);
        env = EnvAlloc();
        // 195 regions of 1,000 units on a lattice away from the target, five
        // around it; each sets its fog, lighting and wind.
        for (uint32_t i = 0; i < 200; ++i) {
            EnvRegion *r = EnvNewRegion(env);
            r->params = env->defaultRegion.params;
            const bool near = i % 40 == 7;
            r->params.centre[0] = near ? kTarget.x + float(i) : float(i % 14) * 5000.0f + 2000.0f;
            r->params.centre[1] = near ? kTarget.y - float(i) : float(i / 14) * 5000.0f + 2000.0f;
            r->params.innerSq = 200.0f * 200.0f;
            r->params.outerSq = 1000.0f * 1000.0f;
            r->params.flags = kEnvGroupFog | kEnvGroupLight | kEnvGroupWind;
            r->params.fog.start = 1000.0f + float(i);
            r->params.light.sunIntensity = float(i % 10) * 0.1f;
            r->params.wind = EnvWindParams{float(i) * 0.03f, 0.1f, 0.0f, 50.0f};
        }
        EnvInit(env, MapRect{0.0f, 0.0f, kSide, kSide}, nullptr);
        EnvUpdate(env, 0.016f, kTarget, kView);
    }
    ~EnvScene() {
        EnvDestroy(env);
        HandleClose(HandleOf(device));
        GrDdiRegisterEntry(kDdiTypeDx8, nullptr);
    }
    uint32_t Covering() const {
        uint32_t n = 0;
        for (const EnvRegion *r : env->regions) {
            uint32_t applies = 0;
            EnvRegionWeight(r, kTarget.x, kTarget.y, &applies);
            n += applies;
        }
        return n;
    }
};

void BM_EnvUpdateOf200RegionsFiveCoveringTheTarget(benchmark::State &state) {
    BenchInteractiveScope scope;
    EnvScene scene;
    if (scene.Covering() != 5)
        state.SkipWithError("not five regions at the target");
    for (auto _ : state)
        benchmark::DoNotOptimize(EnvUpdate(scene.env, 0.016f, kTarget, kView));
}
BENCHMARK(BM_EnvUpdateOf200RegionsFiveCoveringTheTarget);

void BM_PlainWeightOfEvery200Regions(benchmark::State &state) {
    BenchInteractiveScope scope;
    EnvScene scene;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const EnvRegion *r : scene.env->regions) {
            uint32_t applies = 0;
            sum += EnvRegionWeight(r, kTarget.x, kTarget.y, &applies);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainWeightOfEvery200Regions);

}  // namespace

BENCHMARK_MAIN();
