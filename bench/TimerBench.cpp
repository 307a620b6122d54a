// Timer lateness: how long after its due time a periodic executive timer's
// callback starts, against a plain std::thread that sleeps until the same
// due times, side by side in one run. Reported as p50 and p99 in
// microseconds (target on an idle machine: p99 below 2 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kPeriodMs = 5;
constexpr int kFirings = 200;

// Negative when the callback ran before the due time (the tick counts whole
// milliseconds).
double UsSince(uint64_t counter) {
    int64_t ticks = static_cast<int64_t>(PlatPerfCounter() - counter);
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(kPlatPerfFrequency);
}

void Report(benchmark::State &state, std::vector<double> &late) {
    std::sort(late.begin(), late.end());
    state.counters["p50_us"] = late[late.size() / 2];
    state.counters["p99_us"] = late[late.size() * 99 / 100];
    state.counters["max_us"] = late.back();
}

struct Periodic {
    uint64_t due;  // performance counter
    std::vector<double> late;
    PlatEvent *done;
};

uint32_t PeriodicCallback(void *argument) {
    auto *p = static_cast<Periodic *>(argument);
    p->late.push_back(UsSince(p->due));
    if (p->late.size() >= kFirings) {
        PlatEventSet(p->done);
        return kExeTimerNever;
    }
    p->due = PlatPerfCounter() + kPeriodMs * kPlatPerfFrequency / 1000;
    return kPeriodMs;
}

void BM_ExeTimerLateness(benchmark::State &state) {
    for (auto _ : state) {
        Periodic p;
        p.late.reserve(kFirings);
        p.done = PlatEventCreate(true, false);
        p.due = PlatPerfCounter() + kPeriodMs * kPlatPerfFrequency / 1000;
        ExeTimer *timer;
        ExeTimerCreate(&timer, PeriodicCallback, kPeriodMs, &p, nullptr);
        PlatEventWait(p.done, kPlatInfinite);
        ExeTimerDelete(timer, kExeTimerWait);
        PlatEventDestroy(p.done);
        Report(state, p.late);
    }
}

void BM_StdSleepUntilLateness(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<double> late;
        late.reserve(kFirings);
        std::thread sleeper([&late] {
            using Clock = std::chrono::steady_clock;
            for (int i = 0; i < kFirings; ++i) {
                auto due = Clock::now() + std::chrono::milliseconds(kPeriodMs);
                std::this_thread::sleep_until(due);
                late.push_back(std::chrono::duration<double, std::micro>(Clock::now() - due).count());
            }
        });
        sleeper.join();
        Report(state, late);
    }
}

BENCHMARK(BM_ExeTimerLateness)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSleepUntilLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
