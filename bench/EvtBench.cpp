// The event system's posted notifications against a mutex-guarded deque of
// byte vectors, and its frame pacing against a sleep_until loop, side by
// side in one run.
//
// Heap allocations are counted by wrapping the C allocator of this program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

#include "App/EvtContext.h"
#include "Platform/PlatApi.h"

#include "BenchAllocCount.h"

namespace {

// ---------------------------------------------------------------------------
// Producers that post batches on request, shared by both queues.
// ---------------------------------------------------------------------------
class Producers {
public:
    // Each thread gets its own copy of post and calls it with its number and the index within the
    // batch. The threads start here but only spin until Go(); the other members they read are
    // already set when this body runs.
    template <typename Post>
    Producers(int count, uint32_t batch, Post post) : m_batch(batch) {
        for (int p = 0; p < count; ++p) {
            m_threads.emplace_back([this, p, post] {
                // A thread posts one batch per change it sees, not per Go(). If the count went
                // from 3 to 5 unseen, it would post once and a batch would be missing, so the
                // caller must receive a whole batch before calling Go() again.
                uint64_t seen = 0;
                for (;;) {
                    uint64_t generation;
                    while ((generation = m_generation.load(std::memory_order_acquire)) == seen)
                        std::this_thread::yield();
                    // The all-ones value means stop; Go() counts up from 0 and does not get there
                    // in practice.
                    if (generation == ~0ull)
                        return;
                    seen = generation;
                    for (uint32_t i = 0; i < m_batch; ++i)
                        post(static_cast<uint32_t>(p), i);
                }
            });
        }
    }
    // The stop value is looked at only between batches, so a batch under way is still posted in
    // full. Whatever post refers to must live until the joins are done.
    ~Producers() {
        m_generation.store(~0ull, std::memory_order_release);
        for (auto &t : m_threads)
            t.join();
    }
    // The release half makes what the caller wrote before this call visible to the producers,
    // whose load acquires.
    void Go() { m_generation.fetch_add(1, std::memory_order_acq_rel); }

private:
    uint32_t m_batch;
    std::atomic<uint64_t> m_generation{0};
    std::vector<std::thread> m_threads;
};

constexpr uint32_t kBatch = 1000;
std::atomic<uint64_t> g_received{0};
uint64_t g_checksum = 0;

// ---------------------------------------------------------------------------
// The event system, pumped by hand on the benchmark thread
// ---------------------------------------------------------------------------
uint64_t RealPerf() {
    return OsPerfCounterGet();
}
void NoPump(ExePumpProc) {}
void NoStop() {}
void NoSleepUs(uint32_t) {}
// The clocks are real, but the pump and stop hooks do nothing, which leaves pumping to the
// benchmark's own EvtSchedulerPump calls.
const EvtPlatform kManual = {RealPerf, ExeTimeGetMs, ExeTimeGetFileTime, ExeIoSleep, NoSleepUs, NoPump, NoPump, NoStop};

// Reads the payload's last byte, so a payload needs at least one byte. The reference reads the
// last byte of its vectors too.
void OnNotify(EvtInfo *info, const void *payload) {
    g_checksum += static_cast<const uint8_t *>(payload)[info->size - 1];
    g_received.fetch_add(1, std::memory_order_relaxed);
}
EvtContext *g_context;
// Runs as the context's entry. It publishes the context the producers post to and registers the
// handler, so it has to run before the first post; the setup's single pump sees to that.
void OnEntryKeep(EvtInfo *, const void *) {
    g_context = EvtGetContext();
    EvtRegister(kEvtNotify, OnNotify, 0);
}

void BM_EvtPostDrainDispatch(benchmark::State &state) {
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    const int producers = static_cast<int>(state.range(1));
    EvtResetForTest();
    EvtSetPlatformForTest(&kManual);
    EvtRunContext(OnEntryKeep, 0, nullptr);
    EvtSchedulerPump(ExeTimeGetMs(), 1);
    std::vector<uint8_t> data(size, 7);
    {
        // The inner block ends the pool, joining its threads, before EvtStop(), so no producer
        // posts to a context that is ending. A post that is refused is tried again after a yield,
        // so each one counts towards the target.
        Producers pool(producers, kBatch, [&](uint32_t, uint32_t) {
            while (!EvtPost(g_context, 0, 1, data.data(), size))
                std::this_thread::yield();
        });
        g_received = 0;
        uint64_t target = 0;
        uint64_t allocations = 0;
        for (auto _ : state) {
            const uint64_t before = g_allocations.load();
            pool.Go();
            // Target and received count are running totals: with 3 producers the target goes
            // 3,000, 6,000, 9,000. Waiting for it here also meets the rule that a batch is
            // finished before the next Go().
            target += static_cast<uint64_t>(producers) * kBatch;
            while (g_received.load(std::memory_order_relaxed) < target)
                EvtSchedulerPump(ExeTimeGetMs(), 1);
            allocations += g_allocations.load() - before;
        }
        state.SetItemsProcessed(static_cast<int64_t>(target));
        state.counters["allocs_per_post"] = static_cast<double>(allocations) / static_cast<double>(target);
    }
    // With no worker pumping, the contexts can only end through pumps made here. The manual
    // platform is dropped after the last one has gone.
    EvtStop();
    while (EvtContextCountForTest())
        EvtSchedulerPump(ExeTimeGetMs(), 1);
    EvtSetPlatformForTest(nullptr);
}

// The reference: a mutex and a deque of byte vectors; the consumer swaps the
// deque out under the lock and handles the vectors outside it.
void BM_MutexDequePostDrainDispatch(benchmark::State &state) {
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    const int producers = static_cast<int>(state.range(1));
    // The lock and queue are declared before the pool, so they are destroyed after its threads
    // have been joined.
    std::mutex lock;
    std::deque<std::vector<uint8_t>> queue;
    std::vector<uint8_t> data(size, 7);
    Producers pool(producers, kBatch, [&](uint32_t, uint32_t) {
        // The copy is made before the lock is taken, which keeps its allocation out of the locked
        // section.
        std::vector<uint8_t> copy(data.begin(), data.end());
        std::lock_guard<std::mutex> g(lock);
        queue.push_back(std::move(copy));
    });
    uint64_t received = 0, target = 0, allocations = 0;
    std::deque<std::vector<uint8_t>> local;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load();
        pool.Go();
        target += static_cast<uint64_t>(producers) * kBatch;
        while (received < target) {
            {
                std::lock_guard<std::mutex> g(lock);
                // local is empty at this point, cleared at the end of the round before, so the
                // producers get an empty deque back and the lock is held only for the swap.
                local.swap(queue);
            }
            for (const auto &v : local) {
                g_checksum += v.back();
                ++received;
            }
            local.clear();
        }
        allocations += g_allocations.load() - before;
    }
    state.SetItemsProcessed(static_cast<int64_t>(target));
    state.counters["allocs_per_post"] = static_cast<double>(allocations) / static_cast<double>(target);
}

// The arguments are payload size and producer count. Real time is used because much of the work is
// on the producers' threads, which the benchmark thread's processor time would leave out.
BENCHMARK(BM_EvtPostDrainDispatch)->Args({16, 1})->Args({16, 3})->Args({2920, 1})->Args({2920, 3})->UseRealTime();
BENCHMARK(BM_MutexDequePostDrainDispatch)
    ->Args({16, 1})
    ->Args({16, 3})
    ->Args({2920, 1})
    ->Args({2920, 3})
    ->UseRealTime();

// Single thread, post then drain: the steady state of the block recycling.
void BM_EvtPostThenDrainSteadyState(benchmark::State &state) {
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    EvtResetForTest();
    EvtSetPlatformForTest(&kManual);
    EvtRunContext(OnEntryKeep, 0, nullptr);
    EvtSchedulerPump(ExeTimeGetMs(), 1);
    std::vector<uint8_t> data(size, 7);
    // Three untimed rounds let the first allocations happen before the counter is read, so the
    // figure shows what a post costs once blocks are being reused.
    for (int warm = 0; warm < 3; ++warm) {
        for (uint32_t i = 0; i < kBatch; ++i)
            EvtPost(g_context, 0, 1, data.data(), size);
        EvtSchedulerPump(ExeTimeGetMs(), 1);
    }
    uint64_t posts = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBatch; ++i)
            EvtPost(g_context, 0, 1, data.data(), size);
        EvtSchedulerPump(ExeTimeGetMs(), 1);
        posts += kBatch;
    }
    // The divisor falls back to 1 if the loop never ran.
    state.counters["allocs_per_post"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(posts ? posts : 1);
    state.SetItemsProcessed(static_cast<int64_t>(posts));
    EvtStop();
    while (EvtContextCountForTest())
        EvtSchedulerPump(ExeTimeGetMs(), 1);
    EvtSetPlatformForTest(nullptr);
}
BENCHMARK(BM_EvtPostThenDrainSteadyState)->Arg(16)->Arg(2920);

// ---------------------------------------------------------------------------
// Frame pacing: 10 s at 60 frames per second on the executive's workers.
// ---------------------------------------------------------------------------
struct PaceRecord {
    std::vector<uint64_t> frameUs;
    uint64_t cpuStartNs = 0, cpuEndNs = 0;
};
PaceRecord *g_pace;

// Processor time of the calling thread alone. Two readings can be subtracted only if they were
// taken on the same thread.
uint64_t ThreadCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The counter divided by 10 gives microseconds, the unit ReportPacing works in. A start of 0 means
// not yet set, so the first tick sets it and later ticks move only the end.
void OnPaceTick(EvtInfo *, const void *) {
    g_pace->frameUs.push_back(OsPerfCounterGet() / 10);
    if (!g_pace->cpuStartNs)
        g_pace->cpuStartNs = ThreadCpuNs();
    g_pace->cpuEndNs = ThreadCpuNs();
}
void PaceEntry(EvtInfo *, const void *) {
    EvtRegister(kEvtTick, OnPaceTick, 0);
    EvtSetFrameRate(60);
}

// Takes frame times in microseconds and reports how far each interval is from 1/60 s: frames
// 16,700 apart give 33.33. 600 frames make 599 deviations, with the median at index 299 and the
// 99th percentile at 593. With fewer than two frames no counter is set.
void ReportPacing(benchmark::State &state, const std::vector<uint64_t> &frames, double cpuShare) {
    std::vector<double> deviation;
    for (size_t i = 1; i < frames.size(); ++i)
        deviation.push_back(std::abs(static_cast<double>(frames[i] - frames[i - 1]) - 16666.67));
    std::sort(deviation.begin(), deviation.end());
    if (deviation.empty())
        return;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["p50_dev_us"] = deviation[deviation.size() / 2];
    state.counters["p99_dev_us"] = deviation[deviation.size() * 99 / 100];
    state.counters["cpu_percent"] = cpuShare * 100.0;
}

void BM_EvtFramePacing60(benchmark::State &state) {
    PaceRecord record;
    g_pace = &record;
    EvtResetForTest();
    for (auto _ : state) {
        // As the program does: the context, then the run loop, which wakes a
        // worker to take the pump and returns when the last context ended.
        EvtRunContext(PaceEntry, 0, nullptr);
        // ExeIoRun blocks until the last context has ended, so it gets a thread of its own while
        // this one sleeps and then calls EvtStop.
        std::thread runLoop([] { ExeIoRun(); });
        std::this_thread::sleep_for(std::chrono::seconds(10));
        EvtStop();
        runLoop.join();
    }
    // The join above has ended the run loop before the record is read. Wall time runs from first
    // to last frame, the same span as the processor time, so their ratio is the share used.
    const double wallNs = static_cast<double>(record.frameUs.back() - record.frameUs.front()) * 1000.0;
    ReportPacing(state, record.frameUs, static_cast<double>(record.cpuEndNs - record.cpuStartNs) / wallNs);
    ExeIoStopWorkers(kPlatInfinite);
}
// One iteration already lasts ten seconds and gives about 600 frames.
BENCHMARK(BM_EvtFramePacing60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The reference: a thread that sleeps until each frame's start.
void BM_SleepUntilPacing60(benchmark::State &state) {
    std::vector<uint64_t> frames;
    uint64_t cpuStart = 0, cpuEnd = 0;
    for (auto _ : state) {
        std::thread([&] {
            using Clock = std::chrono::steady_clock;
            const auto period = std::chrono::nanoseconds(16666667);
            auto next = Clock::now();
            cpuStart = ThreadCpuNs();
            for (int i = 0; i < 600; ++i) {
                std::this_thread::sleep_until(next);
                frames.push_back(OsPerfCounterGet() / 10);
                // The next start is counted from the last planned one, not from the time of
                // waking, so a late frame does not push back those after it. 600 periods make ten
                // seconds, like the run above.
                next += period;
            }
            cpuEnd = ThreadCpuNs();
        }).join();
    }
    // Stamps come from the same counter as in the event system's run, so the two sets of
    // deviations compare directly.
    const double wallNs = static_cast<double>(frames.back() - frames.front()) * 1000.0;
    ReportPacing(state, frames, static_cast<double>(cpuEnd - cpuStart) / wallNs);
}
BENCHMARK(BM_SleepUntilPacing60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
