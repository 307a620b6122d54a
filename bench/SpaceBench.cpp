// The block cache against glibc malloc/free and a synchronized pool resource
// on a terrain-like pattern: bursts of equal buffers of 4-64 KiB and a few of
// 70 KiB, allocated together and freed together. Time per pair (alloc and
// free); run with 1 and 4 threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>

#include "Base/os/Space.h"

namespace {

constexpr uint32_t kBurst = 16;

uint32_t SizeOf(uint32_t round, uint32_t i) {
    if (i == kBurst - 1 && round % 4 == 0)
        return 70 * 1024;  // the occasional large buffer
    return (4 + (round * 7) % 61) * 1024;
}

template <typename Alloc, typename Free>
void Pattern(benchmark::State &state, Alloc alloc, Free free) {
    void *blocks[kBurst];
    uint32_t round = static_cast<uint32_t>(state.thread_index());
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBurst; ++i) {
            blocks[i] = alloc(SizeOf(round, i));
            static_cast<char *>(blocks[i])[0] = 1;
        }
        for (uint32_t i = 0; i < kBurst; ++i)
            free(blocks[i], SizeOf(round, i));
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void BM_SpaceCache(benchmark::State &state) {
    Pattern(state, [](uint32_t n) { return SpaceAlloc(n, 0); }, [](void *p, uint32_t) { SpaceFree(p); });
}

void BM_Malloc(benchmark::State &state) {
    Pattern(state, [](uint32_t n) { return std::malloc(n); }, [](void *p, uint32_t) { std::free(p); });
}

std::pmr::synchronized_pool_resource g_pool;

void BM_SyncPool(benchmark::State &state) {
    Pattern(state, [](uint32_t n) { return g_pool.allocate(n); },
            [](void *p, uint32_t n) { g_pool.deallocate(p, n); });
}

BENCHMARK(BM_SpaceCache)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SyncPool)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
