// A frame message through the front end's window binding (UiCtlInstance:
// the byte table and a virtual handler) to an overridden handler and on to
// the proc below, beside the same message through the controls' binding
// (CtlInstanceProc: a handler found by its name at compile time). Goal:
// within 1.5x (counter "ratio" on the front end's row: its time over the
// controls' binding's, measured in the same run).
#include <benchmark/benchmark.h>

#include <chrono>

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Ui/Controls/UiCtlInstance.h"

#include "BenchFrames.h"

namespace {

uint64_t g_below = 0;

// The proc below both bindings: it counts what is passed on.
uintptr_t Below(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgTimer)
        ++g_below;
    return FrDefProc(msg, value, out);
}

struct UiWindow : CUiCtl {
    static constexpr FrProc kBaseProc = Below;
    void OnTimer(const FrTimerMsg &m) override { sum += m.id; }
    uint64_t sum = 0;
};

struct CtlWindow : CCtl {
    static constexpr FrProc kBaseProc = Below;
    void OnTimer(const FrTimerMsg &m) { sum += m.id; }
    uint64_t sum = 0;
};

using Frames = BenchFrames;

// Seconds per message through proc, over n messages.
double Run(FrProc proc, uint64_t n) {
    Frames frames;
    const HFrame f = FrCreate(0, 0, 0, proc, 0, nullptr);
    FrMsgPart *part = &FrLookup(f)->msg;
    const FrTimerMsg timer{1, 0.0f};
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < n; ++i)
        benchmark::DoNotOptimize(FrSendInternal(part, kFrMsgTimer, reinterpret_cast<uintptr_t>(&timer), nullptr));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    FrDestroy(f);
    return took.count() / double(n);
}

template <class T>
void SendTimer(benchmark::State &state, FrProc proc) {
    Frames frames;
    const HFrame f = FrCreate(0, 0, 0, proc, 0, nullptr);
    FrMsgPart *part = &FrLookup(f)->msg;
    const FrTimerMsg timer{1, 0.0f};
    g_below = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FrSendInternal(part, kFrMsgTimer, reinterpret_cast<uintptr_t>(&timer), nullptr));
    const T *window = CtlInstanceOf<T>(f);
    if (!window || window->sum != uint64_t(state.iterations()) || g_below != uint64_t(state.iterations()))
        state.SkipWithError("a message missed its handler or the proc below");
    FrDestroy(f);
}

void BM_CtlInstanceTimer(benchmark::State &state) {
    SendTimer<CtlWindow>(state, CtlInstance<CtlWindow>::Proc);
}
BENCHMARK(BM_CtlInstanceTimer);

void BM_UiCtlInstanceTimer(benchmark::State &state) {
    SendTimer<UiWindow>(state, UiCtlInstance<UiWindow>::Proc);
    // The two side by side, interleaved so both see the same machine.
    constexpr uint64_t kN = 2000000;
    double ui = 0.0, ctl = 0.0;
    for (int round = 0; round < 3; ++round) {
        ctl += Run(CtlInstance<CtlWindow>::Proc, kN);
        ui += Run(UiCtlInstance<UiWindow>::Proc, kN);
    }
    state.counters["ratio"] = ui / ctl;
}
BENCHMARK(BM_UiCtlInstanceTimer);

}  // namespace

BENCHMARK_MAIN();
