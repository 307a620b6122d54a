// Picking the next queued panel with 50 queues of 20 queued panels each
// (the shown panel leaves its queue and joins it again, so every round is
// one pick over the full registry) beside a linear scan of the same 1,000
// panels for the smallest queue number. Goal: within 2x (counter "ratio":
// the pick's time over the scan's, measured in the same run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchFrames.h"
#include "Ui/Controls/UiCtlQueueApi.h"

namespace {

constexpr uint32_t kQueues = 50, kPanels = 20, kRounds = 20000;

uintptr_t PanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

void QueuePick(benchmark::State &state) {
    BenchFrames frames;
    std::vector<int32_t> priorities(kQueues, 3);
    std::vector<HFrame> queues, panels;
    for (uint32_t q = 0; q < kQueues; ++q) {
        queues.push_back(FrCreate(0, 0, q, UiFrameQueueProc, reinterpret_cast<uintptr_t>(&priorities[q]), nullptr));
        for (uint32_t p = 0; p < kPanels; ++p) {
            const UiPlacementChildDef def{0, p, PanelProc, 0};
            panels.push_back(
                HFrame(FrSendMsg(queues.back(), kUiFrameQueueAdd, UiWord<kUiFrameQueueAdd>(&def), nullptr)));
        }
    }
    double pick = 0, scan = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < kRounds; ++i) {
            const HFrame shown = UiFrameQueueShown();
            FrNotifyParent(shown, kUiQueueDequeue, 0, nullptr);
            FrNotifyParent(shown, kUiQueueEnqueue, 0, nullptr);
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        pick = took.count();
        start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < kRounds; ++i) {
            HFrame best = 0;
            uint32_t number = kUiQueueNotQueued;
            for (HFrame p : panels) {
                const uint32_t n = FrGetUserData(p);
                if (n < number) {
                    number = n;
                    best = p;
                }
            }
            benchmark::DoNotOptimize(best);
        }
        took = std::chrono::steady_clock::now() - start;
        scan = took.count();
    }
    for (HFrame q : queues)
        FrDestroy(q);
    state.counters["us per pick"] = pick / kRounds * 1e6;
    state.counters["us per scan"] = scan / kRounds * 1e6;
    state.counters["ratio"] = scan > 0 ? pick / scan : 0;
}
BENCHMARK(QueuePick)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
