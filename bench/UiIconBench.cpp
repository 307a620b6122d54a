// 1,000,000 icon-cache hits (a hash look-up and the move to the recent end)
// beside std::unordered_map look-ups with std::list::splice on the same
// keys. Goal: within 2x (counter "ratio" on the cache's row: its time over
// the standard containers', measured in the same run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <list>
#include <unordered_map>
#include <vector>

#include "Base/rtl/Random.h"
#include "Ui/Controls/UiIconApi.h"

namespace {

constexpr uint32_t kCapacity = kUiIconItemCapacity;
constexpr uint64_t kHits = 1000000;

class NullCache final : public CUiIconCache {
public:
    NullCache() : CUiIconCache(kCapacity) {}
    // Making no texture keeps the fill in CacheSeconds free of texture work.
    HGrTexture Create(uint32_t) override { return nullptr; }
};

std::vector<uint32_t> Keys() {
    // Fixed seeds repeat the same key sequence on every run.
    RandomSetSeeds(155, 156);
    std::vector<uint32_t> keys(kHits);
    // Keys run from 1 to kCapacity: a remainder of 0 gives 1, so key 0 never occurs and both fills
    // cover every key.
    for (uint32_t &k : keys)
        k = 1 + RandomGet() % kCapacity;
    return keys;
}

double CacheSeconds(const std::vector<uint32_t> &keys) {
    NullCache cache;
    // Requests each possible key once before the clock starts, so first requests stay out of the
    // timing.
    for (uint32_t k = 1; k <= kCapacity; ++k)
        UiIconCacheGet(&cache, k);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t k : keys)
        benchmark::DoNotOptimize(UiIconCacheGet(&cache, k));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

double StdSeconds(const std::vector<uint32_t> &keys) {
    std::list<uint32_t> recent;
    std::unordered_map<uint32_t, std::list<uint32_t>::iterator> table;
    for (uint32_t k = 1; k <= kCapacity; ++k)
        table[k] = recent.insert(recent.end(), k);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t k : keys) {
        // The result needs no end() check because the fill above inserted every key that Keys can
        // produce.
        auto it = table.find(k);
        // Splicing relinks the node without allocating, and the iterator held in the table stays
        // valid.
        recent.splice(recent.end(), recent, it->second);
        benchmark::DoNotOptimize(*it->second);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void IconCacheHits(benchmark::State &state) {
    const std::vector<uint32_t> keys = Keys();
    double cache = 0, reference = 0;
    // Each pass overwrites both times, so the counters describe the last one, while the
    // benchmark's own time also includes the fills.
    for (auto _ : state) {
        cache = CacheSeconds(keys);
        reference = StdSeconds(keys);
    }
    // Seconds over the whole run become nanoseconds per hit: 0.02 s over 1,000,000 hits is 20.
    state.counters["ns per hit"] = cache / double(kHits) * 1e9;
    state.counters["std ns per hit"] = reference / double(kHits) * 1e9;
    state.counters["ratio"] = reference > 0 ? cache / reference : 0;
}
BENCHMARK(IconCacheHits)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
