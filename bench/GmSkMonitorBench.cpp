// The skill monitor under a crowd: two hundred agents each starting a 2 s
// activation once a second for 60 s of injected time (their sub-monitors,
// entries with their bars, fade-ins, timers and the fade-outs that end
// them), beside creating and destroying as many plain frames on the same
// clock (each living as long as an entry, 5 s past its activation time).
// The frame tree on the software device, ticked and never drawn. Counter "ratio": the monitor's time over
// the plain frames'. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Hud/GmSkMonitorApi.h"
#include "Text/TextApi.h"

#include "BenchRatio.h"
#include "BenchUiFrame.h"

namespace {

constexpr uint32_t kAgents = 200, kSeconds = 60, kStepsPerSecond = 4;
constexpr float kStep = 1.0f / kStepsPerSecond, kActivation = 2.0f;

// One step of the clock: timers, fades and the tick the bars fill on.
void Step() {
    FrTimerTick(kStep);
    FrContentTick(kStep);
    const FrTickMsg tick{kStep, kStep};
    FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&tick), nullptr);
    TextBufferReleaseAll();
}

void Monitor() {
    const HFrame panel = FrCreate(0, 0, 102, GmSkMonitorProc, 0, nullptr);
    uint32_t seconds;
    std::memcpy(&seconds, &kActivation, sizeof seconds);
    for (uint32_t s = 0; s < kSeconds; ++s) {
        for (uint32_t agent = 1; agent <= kAgents; ++agent) {
            const uint32_t words[4] = {agent, 1 + s % 8, seconds, seconds};
            FrSendUiMsg(UI_MSG_SKILL_ACTIVATION_BEGIN, reinterpret_cast<uintptr_t>(words), nullptr);
        }
        for (uint32_t i = 0; i < kStepsPerSecond; ++i)
            Step();
    }
    FrDestroy(panel);
    FrContentTick(0);
}

void PlainFrames() {
    const HFrame panel = FrCreate(0, 0, 102, FrDefProc, 0, nullptr);
    std::deque<HFrame> living;
    const uint32_t lifetime = uint32_t(kActivation) + 5;
    for (uint32_t s = 0; s < kSeconds; ++s) {
        for (uint32_t agent = 1; agent <= kAgents; ++agent)
            living.push_back(FrCreate(panel, 256, int32_t(agent), FrDefProc, 0, nullptr));
        if (s >= lifetime)
            for (uint32_t agent = 0; agent < kAgents; ++agent) {
                FrDestroy(living.front());
                living.pop_front();
            }
        for (uint32_t i = 0; i < kStepsPerSecond; ++i)
            Step();
    }
    FrDestroy(panel);
    FrContentTick(0);
}

void BM_GmSkMonitorCrowd(benchmark::State &state) {
    // The entries' icons make their textures on a device; nothing is drawn.
    bench_ui::Screen screen(1024, 768);
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved(Monitor, PlainFrames, 3, 1);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_GmSkMonitorCrowd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
