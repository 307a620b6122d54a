// The card-select control's tick (the render broadcast's work: appearance,
// scroll, placement and posing of every card in the window, hover by ray)
// with 20 cards in 8 places, headless on the software device, beside the
// same 20 curve evaluations and transform builds alone (goal within 2x:
// counter "ratio" on the tick's row, its time over the reference's).
// Figure (2026-12-18, Release, load 28): 3.12 us beside 1.96 us, ratio 1.6:
// the goal is met. The tick poses only the cards in the window (8 of 20)
// but adds the hover's ray tests and the models' transform writes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "BenchUiFrame.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCardSelectInt.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;
constexpr uint32_t kCards = 20, kSlots = 8;
const CardSelectParam kParam{0.4f, 0.4f, 0.0f, 1.0f, 1.0f, kSlots};

double g_reference = 0.0;  // seconds a reference tick

void BM_CurvesAndTransformsAlone(benchmark::State &state) {
    float pathWidth = 0.0f, fov = 0.0f;
    CArray<Vec3> points;
    UiCardPathLayout(float(kW) / float(kH), kParam.width, kParam.height, kParam.depthEnds, kParam.depthMid, kSlots,
                     &pathWidth, &fov, &points);
    GrTransform sink{};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCards; ++i) {
            const float p = std::fmin(std::fmax(UiCardPathPosition(i, kCards, kSlots, 0.0f), 0.0f), 1.0f);
            Vec3 pos{}, tangent{};
            UiCardCurve(points.data, points.count, p, &pos, &tangent);
            const Vec3 x = Vec3GetNormalized(tangent), z = Vec3GetNormalized(Vec3{-x.z, 0.0f, x.x});
            const Vec3 y = Vec3Cross(z, x);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            const float r0[4] = {x.x, y.x, z.x, pos.x}, r1[4] = {x.y, y.y, z.y, pos.y}, r2[4] = {x.z, y.z, z.z, pos.z};
            GrTransMultiply(GR_TRANS_MODEL, r0, r1, r2);
            GrTransRotate(GR_TRANS_MODEL, Vec3{1.0f, 0.0f, 0.0f}, 0.0f);
            sink = *GrTransGetTop(GR_TRANS_MODEL);
        }
        benchmark::DoNotOptimize(sink);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_reference = took.count() / double(state.iterations());
}
BENCHMARK(BM_CurvesAndTransformsAlone)->Unit(benchmark::kMicrosecond);

void BM_CardSelectTick(benchmark::State &state) {
    bench_ui::Screen screen(kW, kH);
    CardSelectParam param = kParam;
    const HFrame control = FrCreate(0, kFrStyleFillParent, 0, UiCardSelectProc, uintptr_t(&param), nullptr);
    HGrMaterial face = GrBuildColorMaterialDefault(0xFF808080);
    for (uint32_t i = 0; i < kCards; ++i) {
        const CardAddParam add{1, face, 0.0f, 0.0f, 1.0f, 1.0f};
        FrSendMsg(control, kCardSelectMsgAdd, UiWord<kCardSelectMsgAdd>(&add), nullptr);
    }
    // Steady: every card has flipped in.
    for (int i = 0; i < 120; ++i)
        bench_ui::Frame(16);
    const FrRenderMsg tick{0.016f};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        FrSendInternal(&FrLookup(control)->msg, kFrMsgRender, reinterpret_cast<uintptr_t>(&tick), nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (g_reference > 0.0)
        state.counters["ratio"] = took.count() / double(state.iterations()) / g_reference;
    FrDestroy(control);
    HandleCloseSafe(HandleOf(face));
}
BENCHMARK(BM_CardSelectTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
