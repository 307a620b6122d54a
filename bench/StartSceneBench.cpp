// Vd's start-up scene headless at 1024 x 768: the box, the quad, the text
// line and the performance overlay drawn through the core, a back end
// (Direct3D 9, the program's, and Direct3D 8) and the software device, one
// frame an iteration (clear, models, frame end with its present to the
// headless presenter). Reported as frames per second.
#include <benchmark/benchmark.h>

#include "Engine/Dx/DxApi.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/PlatWindowPriv.h"
#include "Ui/UiInt.h"

namespace {

void StartScene(benchmark::State &state, uint32_t overlay, uint32_t type) {
    DxDdiRegister();
    Dx9DdiRegister();
    HGrDevice device = GrDeviceCreate(type, 0, nullptr);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    GrDeviceSetMode(device, kGrModeWindowed);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, 1024);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, 768);
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamFrameLimit, 0);
    GrDeviceApplySettings(device);
    GrDeviceSetDebugMode(device, overlay);
    UiStartSceneBuild();
    uint32_t frame = 0;
    for (auto _ : state)
        UiStartSceneDraw(++frame, 16);
    state.counters["frames/s"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
    UiStartSceneEnd();
    HandleClose(HandleOf(device));
    // Both back ends name their window class alike (a program runs one):
    // the next run's back end registers it anew.
    PlatWindowResetForTest();
}

void BM_StartScene1024x768Direct3D9(benchmark::State &state) {
    StartScene(state, 0, kDdiTypeDx9);
}
void BM_StartScene1024x768(benchmark::State &state) {
    StartScene(state, 0, kDdiTypeDx8);
}
void BM_StartScene1024x768WithOverlay(benchmark::State &state) {
    StartScene(state, 1, kDdiTypeDx8);
}
BENCHMARK(BM_StartScene1024x768Direct3D9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartScene1024x768)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartScene1024x768WithOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
