// Vd's start-up scene headless at 1024 x 768: the box, the quad, the text
// line and the performance overlay drawn through the core, a back end
// (Direct3D 9, the program's, and Direct3D 8) and the software device, one
// frame an iteration (clear, models, frame end with its present to the
// headless presenter). Reported as frames per second.
//
// StartSceneTextures draws the Direct3D 9 scene with its colour textures as
// the program builds them (DXT blocks, three levels) and again as A8R8G8B8
// levels, at the device's worker count and at one thread; the run ends with
// the DXT frame time over the A8R8G8B8 one per thread count (medians of the
// repetitions).
//
// Figures (Release, 8 cores shared with other builds at a load average of 8
// to 17, medians of 3 to 9 randomly interleaved repetitions, which swing by
// 0.1 to 0.3 run to run): before, DXT over A8R8G8B8 1.13 to 1.21 at one
// thread and 0.95 to 1.11 at the device's count, the block textures decoded
// texel by texel on the general path (ReadTexel 21.6 % of the one-thread
// profile); with the last block's texels kept per thread 0.89 to 1.02 at one
// thread and 0.70 to 1.01 at the device's count (ReadTexel 5.9 %, below the
// A8R8G8B8 scene's 10.7 %). The scene's box is depth-tested, which the
// specialised loops do not draw: its general path (Rasterise and ShadeQuad,
// 42 % together) sets the frame time either way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Engine/Dx/DxApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "Platform/D3d/PlatD3d8.h"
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
// Args: 1 for the program's DXT colour textures, 0 for A8R8G8B8 ones; the
// raster threads (0: the device's default).
void BM_StartSceneTextures(benchmark::State &state) {
    GrBuildSetColorTexturesUncompressedForTest(state.range(0) == 0);
    PlatD3dSetRasterThreads(uint32_t(state.range(1)));
    StartScene(state, 0, kDdiTypeDx9);
    PlatD3dSetRasterThreads(0);
    GrBuildSetColorTexturesUncompressedForTest(false);
}

BENCHMARK(BM_StartScene1024x768Direct3D9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartSceneTextures)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"dxt", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StartScene1024x768)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartScene1024x768WithOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The median of a row's repetitions (the upper middle one of an even count).
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Prints as usual, then the DXT scene's frame time over the A8R8G8B8 one's
// per thread count, each the median of its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            if (r.run_type == Run::RT_Iteration)
                m_ms[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
            else if (r.aggregate_name == "median")  // only aggregates reported
                m_median[r.run_name.str()] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto &[name, times] : m_ms)
            if (!times.empty())
                m_median.emplace(name, Median(times));
        const std::string dxt = "BM_StartSceneTextures/dxt:1/";
        for (const auto &[name, ms] : m_median) {
            if (name.rfind(dxt, 0) != 0)
                continue;
            auto it = m_median.find("BM_StartSceneTextures/dxt:0/" + name.substr(dxt.size()));
            if (it != m_median.end())
                printf("start-up scene %s: DXT %.2f ms, A8R8G8B8 %.2f ms, ratio %.2f (medians of the repetitions)\n",
                       name.substr(dxt.size()).c_str(), ms, it->second, ms / it->second);
        }
    }

  private:
    std::map<std::string, std::vector<double>> m_ms;
    std::map<std::string, double> m_median;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
