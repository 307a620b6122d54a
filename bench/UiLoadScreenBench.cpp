// The load screen's tick with its progress rebuilt every time (the
// downloader's counter moved and 100 ms passed: the bar's percent, the
// status and time texts, then the frame system's content pass), beside the
// styled bar's layer rebuild alone for the same percentages, on the
// software device. Reported in microseconds a tick; counter "ratio" is the
// tick's time over the bar's alone: what the two texts and the screen's own
// work cost around the bar. The tick runs every frame of a map load.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchUiFrame.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/UiLoadScreenApi.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kRounds = 500;

using bench_ui::Screen;

// A downloader whose counter moves on every poll, on a clock that moves
// 100 ms a tick.
uint32_t g_now = 0, g_counter = 0;
const UiLoadServices kServices = {
    .now = [] { return g_now; },
    .poll =
        [](UiLoadProgress *out) {
            ++g_counter;
            *out = {g_counter, g_counter % 101, 2, 4096 * g_counter, 20000 + g_counter, int32_t(g_counter % 90)};
        },
};

void SendTick(HFrame frame) {
    const FrTickMsg t{0.1f, 0.1f};
    FrSendInternal(&FrLookup(frame)->msg, kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
}

double TickSeconds(HFrame screen) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t r = 0; r < kRounds; ++r) {
        g_now += 100;
        SendTick(screen);
        FrLayoutRun();
        FrContentTick(0.0f);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / kRounds;
}

double BarSeconds(HFrame bar) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t r = 0; r < kRounds; ++r) {
        FrSendMsg(bar, 75, r % 101, nullptr);
        FrContentTick(0.0f);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / kRounds;
}

void LoadScreenTick(benchmark::State &state) {
    Screen screen(kWidth, kHeight);
    UiLoadSetServices(&kServices);
    const MsCliLoadScreenMsg msg{0, 0, 1};
    const HFrame load = FrCreate(0, 0x80, 0, UiLoadScreenProc, reinterpret_cast<uintptr_t>(&msg), nullptr);
    float w = 0, h = 0;
    FrGetScreenSize(&w, &h);
    const FrPoint at{0, 0};
    const FrSize size{w, h};
    FrSetRect(load, &at, &size);
    // The same bar on its own, as the load screen makes it.
    const HFrame bar = FrCreate(0, 0x2100, 1, UiCtlProgressStyledProc, 0, nullptr);
    FrSendMsg(bar, 82, 1, nullptr);
    const FrPoint barAt{100, 20};
    const FrSize barSize{800, 20};
    FrSetRect(bar, &barAt, &barSize);
    FrLayoutRun();
    FrContentTick(0.0f);
    double tick = 0, alone = 0;
    for (auto _ : state) {
        tick = TickSeconds(load);
        alone = BarSeconds(bar);
    }
    FrDestroy(bar);
    FrDestroy(load);
    UiLoadSetServices(nullptr);
    state.counters["tick us"] = tick * 1e6;
    state.counters["bar us"] = alone * 1e6;
    state.counters["ratio"] = alone > 0 ? tick / alone : 0;
}
BENCHMARK(LoadScreenTick)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
