// The front end's frames on a headless device for the screens' benchmarks
// (for as long as a UiBenchFrames lives), and Vd's start-up screen's steady
// frame, the reference the screens measure themselves against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "BenchUiFrame.h"
#include "Ui/UiInt.h"

namespace bench_ui {

class UiBenchFrames {
public:
    UiBenchFrames(uint32_t width, uint32_t height, uint32_t rasterThreads) {
        device = MakeDevice(width, height, rasterThreads);
        if (!device)
            return;
        BeginEvents();
        UiFramesBegin(device);
        UiFontsDefine();
    }
    ~UiBenchFrames() {
        if (!device)
            return;
        UiFramesEnd();
        EndEvents();
        EndDevice(device);
    }
    UiBenchFrames(const UiBenchFrames &) = delete;
    UiBenchFrames &operator=(const UiBenchFrames &) = delete;

    HGrDevice device = nullptr;
};

// The start-up screen laid out, its texts decoded and its backdrop risen,
// then one frame of 16 ms an iteration: every frame drawn whole (as the
// screens measure themselves against it), or, with still, only what changed
// drawn, which on this screen is its caret's blinks.
inline void StartScreenFrames(benchmark::State &state, uint32_t width, uint32_t height, uint32_t rasterThreads,
                              bool still = false) {
    UiBenchFrames frames(width, height, rasterThreads);
    if (!frames.device) {
        state.SkipWithError("no device");
        return;
    }
    const uint32_t screen = UiStartScreenBegin();
    if (!still)
        FrSetDrawEveryPass(1);
    for (int i = 0; i < 60; ++i)
        Frame(16);
    const uint32_t drawn = FrGetDrawnPasses();
    uint32_t frameCount = 0;
    for (auto _ : state) {
        Frame(16);
        ++frameCount;
    }
    state.counters["drawn"] = frameCount ? double(FrGetDrawnPasses() - drawn) / frameCount : 0.0;
    if (!still)
        FrSetDrawEveryPass(0);
    UiStartScreenEnd(screen);
}

}  // namespace bench_ui
