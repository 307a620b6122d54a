// A character doll's render pass for a player composite of the generated
// world on its pedestal (styles 0x1000, 0x8000, 0x4000), one frame of the
// frame system with the doll alone at 640 x 480 on the software device,
// beside the reference: ModelUpdate and GrDeviceRenderModels of the same
// composite under the same camera, without the doll's springs, lights and
// pedestal (goal within 1.3x: counter "ratio" on the doll's row, its time
// over the reference's). The benchmark has no item client, so the doll is
// dressed in its body's own parts. Both draw over the whole screen through
// one viewport.
// Figure (2026-12-31, Release, load 34): the doll's frame 9.85 ms beside
// 10.3 ms, ratio 0.96: the goal is met; the software device's raster of the
// full-screen character dominates both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchCompositeScene.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Client/Char/CharData.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;

struct Scene : bench_world::CompositeScene {
    HFrame doll = 0;

    Scene() : CompositeScene("/tmp/vd_bench_doll.dat", kW, kH, false) {
        if (!device)
            return;
        // Over the whole screen, so that the doll and the reference draw
        // through one viewport.
        doll = FrCreate(0, kFrStyleFillParent | kGmDollPedestal | kGmDollDepthFirst | kGmDollNormalise, 5,
                        GmDollProc, 0, nullptr);
        ok = ok && doll;
        if (!ok)
            return;
        FrSendMsg(doll, kGmDollMsgAppearance, CharAppearanceEncodeField(3, 2), nullptr);
        const GmDollViewRecord view{kGmDollWideView, 1};
        FrSendMsg(doll, kGmDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
        // Steady: the composite built, the springs at rest.
        for (int i = 0; i < 120; ++i) {
            CpsUpdate(0);
            bench_ui::Frame(16);
        }
    }
    ~Scene() {
        if (doll)
            FrDestroy(doll);
    }
};

double g_reference = 0.0;

void BM_CompositeAlone(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    FrShow(s.doll, 0);
    HModel model = nullptr;
    HComposite composite = CpsPlayerCreate(6, 0, CharAppearanceEncodeField(3, 2), Vec3{}, &model, nullptr);
    for (int i = 0; i < 20; ++i)
        CpsUpdate(0);
    const GmDollCamera *camera = GmDollGetCamera(s.doll);
    const Vec3 eye = camera->Eye(), aim = camera->aim;
    CArray<HGrModel> list{64};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ArrayTruncate(&list, 0);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, aim, Vec3{0, 0, -1});
        FrSetProjection(s.doll, 0, camera->fov.current, kGmDollFar);
        ModelUpdate(model, &list, 0.016f, 0);
        if (list.count) {
            GrModelGroup(list.count, list.data);
            GrDeviceRenderModels(nullptr, list.count, list.data, 0);
        }
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrDeviceEndFrame(s.device);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_reference = took.count() / double(state.iterations());
    state.counters["models"] = double(list.count);
    state.counters["loaded"] = ModelIsLoaded(model);
    ArrayDestroy(&list);
    HandleCloseClear(&composite);
    HandleCloseClear(&model);
}
BENCHMARK(BM_CompositeAlone)->Unit(benchmark::kMillisecond);

void BM_DollFrame(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        bench_ui::Frame(16);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.counters["view"] = GmDollGetCamera(s.doll)->applied;
    if (g_reference > 0.0)
        state.counters["ratio"] = took.count() / double(state.iterations()) / g_reference;
}
BENCHMARK(BM_DollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
