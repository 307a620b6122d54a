// Rebuilding layer 4 of 40 status bars, one HUD frame's worth (each bar
// asked for its bar again, then the frame system's content pass), beside
// the same 40 bar models built by UiCtlProgressBarModel alone, on the
// software device. Reported in microseconds per 40 bars; counter "ratio"
// is the bars' time over the models' alone: what the frame system's draw
// and the kept models cost around the geometry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchUiFrame.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Ui/Controls/UiCtlProgressApi.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kBars = 40;
constexpr uint32_t kRounds = 200;

using bench_ui::Screen;

// Health, energy and the rest of a HUD: bars of every status style, with a
// secondary value on every other one.
std::vector<HFrame> MakeBars() {
    std::vector<HFrame> bars;
    for (uint32_t i = 0; i < kBars; ++i) {
        const HFrame bar = FrCreate(0, 0, 0, UiCtlProgressStatusProc, 0, nullptr);
        const FrPoint at{10.0f + float(i % 4) * 250.0f, 10.0f + float(i / 4) * 30.0f};
        const FrSize size{240, 20};
        FrSetRect(bar, &at, &size);
        FrSendMsg(bar, 74, 1000, nullptr);
        FrSendMsg(bar, 72, 37 * i + 5, nullptr);
        FrSendMsg(bar, 84, i % 9, nullptr);
        if (i % 2)
            FrSendMsg(bar, 81, 900, nullptr);
        bars.push_back(bar);
    }
    FrLayoutRun();
    FrContentTick(0.0f);
    return bars;
}

double BarsSeconds(const std::vector<HFrame> &bars) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t r = 0; r < kRounds; ++r) {
        for (HFrame bar : bars)
            FrSendMsg(bar, 79, 1, nullptr);  // layer 4 only
        FrContentTick(0.0f);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / kRounds;
}

double ModelsSeconds() {
    HGrMaterial material = GrBuildColorMaterialDefault(0xFFFFFFFF);
    const UiCtlProgressStyle style{material, {0.0f, 0.0f, 1.0f, 1.0f, 16, 16, 5, 4}};
    const FrQuadRect bar{0, 0, 236, 16};
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t r = 0; r < kRounds; ++r) {
        for (uint32_t i = 0; i < kBars; ++i) {
            HGrModel model = UiCtlProgressBarModel(bar, style, 37 * i + 5, 1000);
            benchmark::DoNotOptimize(model);
            HandleClose(HandleOf(model));
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    HandleClose(HandleOf(material));
    return took.count() / kRounds;
}

void StatusBarsLayer4(benchmark::State &state) {
    Screen screen(kWidth, kHeight);
    const std::vector<HFrame> bars = MakeBars();
    double rebuild = 0, models = 0;
    for (auto _ : state) {
        rebuild = BarsSeconds(bars);
        models = ModelsSeconds();
    }
    for (HFrame bar : bars)
        FrDestroy(bar);
    state.counters["40 bars us"] = rebuild * 1e6;
    state.counters["40 models us"] = models * 1e6;
    state.counters["ratio"] = models > 0 ? rebuild / models : 0;
}
BENCHMARK(StatusBarsLayer4)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
