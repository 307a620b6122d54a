// The allocator against glibc, and the executive's work queue against a
// minimal condition-variable thread pool, side by side in one run.
//
// References and goals:
//   - MemAlloc/MemFree against malloc/free: 1.0x (it is a thin wrapper).
//   - The work queue against MinimalPool (two threads over one mutex, one
//     condition variable and a deque of std::function): throughput of small
//     items 1.0x or better, latency from queueing to completion no worse.
//     The queue does more per item than the pool: each item takes its
//     object's lock (the order of one object's items), counts a reference
//     and gets a sequence id that a waiter can look up. Run with
//     --benchmark_enable_random_interleaving and repetitions: both sides
//     depend on how soon the scheduler runs a woken thread.
//
// Figures (median of 5 interleaved repetitions, Release, 8-core virtual
// host): quiet, 916k items/s against 500k (1.83x), latency p50 1.28 us
// against 6.4 us; again at load 1.2, 911k against 651k (1.40x), p50 1.18 us
// against 6.8 us. The ratio moves with the host's load because the
// reference's speed does, not the queue's: on a quiet host every Submit
// wakes a pool thread that then fights the submitter for the one mutex item
// by item; on a busy one the pool threads get a processor late, the batch is
// queued before they run and they drain it with the mutex to themselves
// (1.1-2.2M items/s). The queue ran 0.76-1.7M items/s under load, faster
// than quiet. Measured: load 4.5, 1.02M against 1.12M (0.91x), p50 1.6 us
// against 13.1 us; load 9, 1.12M against 1.14M (0.98x); load 13.5, three
// runs 0.63x, 0.81x, 1.59x; with 8 extra busy loops, 761k against 257k
// (2.96x), p50 1.1 us against 9.1 us. The workers' spin before parking
// (10 us) costs nothing measurable under that contention.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"

namespace {

// ---------------------------------------------------------------------------
// Allocation: 16 B to 64 KiB.
// ---------------------------------------------------------------------------
void BM_MemAllocFree(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void *p = MemAlloc(size, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        MemFree(p);
    }
}

void BM_MallocFree(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void *p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

BENCHMARK(BM_MemAllocFree)->RangeMultiplier(4)->Range(16, 64 << 10);
BENCHMARK(BM_MallocFree)->RangeMultiplier(4)->Range(16, 64 << 10);

// ---------------------------------------------------------------------------
// Work queue: throughput of small items on many objects, and the latency from
// queueing to completion.
// ---------------------------------------------------------------------------
struct BenchObject {
    ExeWorkObject base;
    OsCritSect lock;
    std::atomic<uint64_t> *done;
};

void BenchDestroy(ExeWorkObject *, uint32_t) {}
void BenchExecute(ExeWorkObject *o, void *, OsCritSect *queueLock, uint32_t) {
    auto *b = reinterpret_cast<BenchObject *>(o);
    OsCritEnter(&b->lock);
    OsCritLeave(queueLock);
    b->done->fetch_add(1, std::memory_order_relaxed);
    OsCritLeave(&b->lock);
}
void BenchFree(ExeWorkObject *, void *) {}
const ExeWorkOps kBenchOps = {BenchDestroy, BenchExecute, BenchFree};

void BM_ExeWorkQueueThroughput(benchmark::State &state) {
    ExeIoStart();
    std::atomic<uint64_t> done{0};
    std::vector<BenchObject> objects(16);
    for (auto &o : objects) {
        o.base.ops = &kBenchOps;
        o.base.refCount = 1;
        OsCritInit(&o.lock);
        o.done = &done;
    }
    const uint64_t batch = 1000;
    uint64_t target = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < batch; ++i)
            ExeWorkQueue(&objects[i % objects.size()].base, nullptr);
        target += batch;
        while (done.load(std::memory_order_relaxed) < target)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(static_cast<int64_t>(target));
    ExeIoStopWorkers(0xFFFFFFFFu);
}

// The reference: two threads over one mutex, one condition variable and a
// deque of std::function.
class MinimalPool {
public:
    MinimalPool() {
        for (int i = 0; i < 2; ++i)
            m_threads.emplace_back([this] { Run(); });
    }
    ~MinimalPool() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_quit = true;
        }
        m_cond.notify_all();
        for (auto &t : m_threads)
            t.join();
    }
    void Submit(std::function<void()> f) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_queue.push_back(std::move(f));
        }
        m_cond.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> f;
            {
                std::unique_lock<std::mutex> l(m_lock);
                m_cond.wait(l, [this] { return m_quit || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                f = std::move(m_queue.front());
                m_queue.pop_front();
            }
            f();
        }
    }
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    bool m_quit = false;
};

void BM_CondVarPoolThroughput(benchmark::State &state) {
    MinimalPool pool;
    std::atomic<uint64_t> done{0};
    const uint64_t batch = 1000;
    uint64_t target = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < batch; ++i)
            pool.Submit([&done] { done.fetch_add(1, std::memory_order_relaxed); });
        target += batch;
        while (done.load(std::memory_order_relaxed) < target)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(static_cast<int64_t>(target));
}

BENCHMARK(BM_ExeWorkQueueThroughput)->UseRealTime();
BENCHMARK(BM_CondVarPoolThroughput)->UseRealTime();

// Latency: one item at a time, queue to completion; p50 and p99 reported.
template <typename Submit>
void MeasureLatency(benchmark::State &state, Submit submit, std::atomic<uint64_t> &done) {
    std::vector<double> samples;
    uint64_t target = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        submit();
        ++target;
        while (done.load(std::memory_order_acquire) < target) {
        }
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["p50_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    }
}

void BM_ExeWorkQueueLatency(benchmark::State &state) {
    ExeIoStart();
    std::atomic<uint64_t> done{0};
    BenchObject object;
    object.base.ops = &kBenchOps;
    object.base.refCount = 1;
    OsCritInit(&object.lock);
    object.done = &done;
    MeasureLatency(state, [&] { ExeWorkQueue(&object.base, nullptr); }, done);
    ExeIoStopWorkers(0xFFFFFFFFu);
}

void BM_CondVarPoolLatency(benchmark::State &state) {
    MinimalPool pool;
    std::atomic<uint64_t> done{0};
    MeasureLatency(state, [&] { pool.Submit([&done] { done.fetch_add(1, std::memory_order_release); }); }, done);
}

BENCHMARK(BM_ExeWorkQueueLatency)->UseRealTime()->Iterations(20000);
BENCHMARK(BM_CondVarPoolLatency)->UseRealTime()->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
