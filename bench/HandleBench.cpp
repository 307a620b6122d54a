// Handle look-up cost, and node pools against malloc and the standard
// library's unsynchronised pool resource, side by side in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Pool.h"

namespace {

struct Object : CHandleObject {};

void BM_HandleGetObject(benchmark::State &state) {
    auto *object = new Object;
    // The look-up below must pass the same type key the handle was made with.
    HHandle h = HandleCreate(object, "HFile", HandleKey("file"), nullptr, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HandleGetObject(h, HandleKey("file")));
        benchmark::ClobberMemory();
    }
    HandleClose(h);
}
BENCHMARK(BM_HandleGetObject);

void BM_HandleCreateClose(benchmark::State &state) {
    auto *object = new Object;
    // A reference of the benchmark's own, held across the loop, so that one object can go under a
    // new handle each time; it is given back after the loop.
    object->AddRef();
    for (auto _ : state)
        HandleClose(HandleCreate(object, "HFile", HandleKey("file"), nullptr, nullptr));
    object->Release();
}
BENCHMARK(BM_HandleCreateClose);

// A churn of live nodes: allocate a batch of 24-byte nodes, free half, again.
constexpr size_t kNode = 24;
constexpr int kBatch = 1024;

template <typename Alloc, typename Free>
void Churn(benchmark::State &state, Alloc alloc, Free release) {
    std::vector<void *> live;
    // Room is reserved up front so that the vector never grows inside the timed loop.
    live.reserve(kBatch * 2);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            live.push_back(alloc());
        // Takes back the 1024 nodes just made, newest first, so live is empty again when the
        // iteration ends.
        for (int i = 0; i < kBatch; ++i) {
            release(live.back());
            live.pop_back();
        }
        benchmark::ClobberMemory();
    }
    for (void *p : live)
        release(p);
    // One item is an allocation together with its release.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PoolAllocFree(benchmark::State &state) {
    CNodePool pool;
    PoolInit(&pool);
    // PoolFree needs just the pool and the pointer; the node size is given at allocation alone.
    Churn(state, [&] { return PoolAlloc(&pool, kNode, "Bench"); }, [&](void *p) { PoolFree(&pool, p); });
    PoolFreeAll(&pool);
}

void BM_MallocFree(benchmark::State &state) {
    Churn(state, [] { return malloc(kNode); }, [](void *p) { free(p); });
}

void BM_PmrUnsynchronizedPool(benchmark::State &state) {
    std::pmr::unsynchronized_pool_resource pool;
    // This resource must be handed the same size and alignment on deallocate as on allocate, so
    // both lambdas repeat them.
    Churn(state, [&] { return pool.allocate(kNode, alignof(void *)); },
          [&](void *p) { pool.deallocate(p, kNode, alignof(void *)); });
}

BENCHMARK(BM_PoolAllocFree);
BENCHMARK(BM_MallocFree);
BENCHMARK(BM_PmrUnsynchronizedPool);

}  // namespace

BENCHMARK_MAIN();
