// The screen state machine's answer to the screen-state query (asked on
// every mouse message of the pre-game) with every screen present, beside
// the frame look-ups it is made of. Goal: 1,000 queries within 3x of 1,000
// FrGetChild look-ups (counter "ratio": the queries' time over the
// look-ups', measured in the same run).
// Figure (2026-12-19, Release, load 10 to 12): 143 to 168 us for the 1,000
// queries, ratio 2.8 to 2.9 in three runs: the goal is met.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Client/Mission/MsCliInt.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/UiGameApi.h"

#include "BenchClientScope.h"
#include "BenchUiFrame.h"

namespace {

constexpr uint32_t kBatch = 1000;

// The query asks which ids are present, not what their screens do: plain
// frames stand for them (the load screen would want a device).
uintptr_t PlainScreenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

// The "Game" frame with the screens the query looks at.
HFrame MakeGame() {
    const HFrame game = FrCreate(0, 0, 2, UiGameFrameProc, 0, nullptr);
    for (uint32_t id : {kUiGameLoadScreen, kUiGameAccountManage, kUiGameCharCreate, kUiGameStore, kUiGameView})
        FrCreate(game, 0, id, PlainScreenProc, 0, nullptr);
    return game;
}

double Queries(uint32_t batches) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t b = 0; b < batches; ++b) {
        for (uint32_t i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(UiGetScreenState());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Lookups(HFrame game, uint32_t batches) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t b = 0; b < batches; ++b) {
        for (uint32_t i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(FrGetChild(game, int32_t(i % kUiGameChildCount)));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScreenStateQuery(benchmark::State &state) {
    // The game frame makes its textures on a device and reads the mission
    // client's instance and the preferences.
    MsCliModuleRegister();
    BenchPrefsAtDefaults();
    bench_ui::Screen screen(800, 600);
    const HFrame game = MakeGame();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(UiGetScreenState());
    }
    if (UiGetScreenState() != kUiScreenCharCreate)
        state.SkipWithError("the query did not find the creation screen first");
    double queries = 0.0, lookups = 0.0;
    for (int round = 0; round < 3; ++round) {
        queries += Queries(200);
        lookups += Lookups(game, 200);
    }
    state.counters["ratio"] = queries / lookups;
    FrDestroy(game);
}
BENCHMARK(BM_ScreenStateQuery);

}  // namespace

BENCHMARK_MAIN();
