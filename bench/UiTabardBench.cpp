// 1,000,000 acquisitions of existing tabards (the key hashed and compared
// whole, the use count raised) beside std::unordered_map look-ups of the
// same keys. Goal: within 1.5x (counter "ratio" on the registry's row: its
// time over the standard container's, measured in the same run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Base/rtl/Random.h"
#include "Ui/Controls/UiCtlSharedInt.h"

namespace {

constexpr uint64_t kLookups = 1000000;
constexpr uint32_t kTabards = 200;

// Hashes the key's raw bytes, as KeyEqual compares them, so keys that compare equal also hash
// equal; a change to one has to be made in the other.
struct KeyHash {
    size_t operator()(const UiTabardKey &k) const {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char *>(&k), sizeof k));
    }
};
struct KeyEqual {
    bool operator()(const UiTabardKey &a, const UiTabardKey &b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// The fixed seeds make the pool repeat from run to run.
std::vector<UiTabardKey> Pool() {
    RandomSetSeeds(162, 163);
    std::vector<UiTabardKey> pool(kTabards);
    for (UiTabardKey &k : pool) {
        k.color = RandomGet() % 12;
        // % binds before &, so this takes a value below 8 and then clears the no-design bit.
        k.flags = RandomGet() % 8 & ~kUiTabardNoDesign;
        for (uint32_t &w : k.design)
            w = RandomGet() % 32;
    }
    return pool;
}

// Draws on from the generator state Pool leaves behind, so the sequence repeats only if Pool runs
// first.
std::vector<uint32_t> Order() {
    std::vector<uint32_t> order(kLookups);
    for (uint32_t &i : order)
        i = RandomGet() % kTabards;
    return order;
}

double RegistrySeconds(const std::vector<UiTabardKey> &pool, const std::vector<uint32_t> &order) {
    UiTabardResetForTest();
    // Acquiring each key once before the clock starts means the timed loop meets only existing
    // tabards.
    for (const UiTabardKey &k : pool)
        UiTabardAcquire(k);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i : order)
        benchmark::DoNotOptimize(UiTabardAcquire(pool[i]));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    UiTabardResetForTest();
    return took.count();
}

double StdSeconds(const std::vector<UiTabardKey> &pool, const std::vector<uint32_t> &order) {
    std::unordered_map<UiTabardKey, uint32_t, KeyHash, KeyEqual> table;
    for (uint32_t i = 0; i < pool.size(); ++i)
        table.emplace(pool[i], i + 1);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i : order) {
        // The result needs no check against end(): each index is below kTabards and each pool key
        // was inserted above.
        auto it = table.find(pool[i]);
        benchmark::DoNotOptimize(++it->second);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void TabardAcquire(benchmark::State &state) {
    const std::vector<UiTabardKey> pool = Pool();
    const std::vector<uint32_t> order = Order();
    double registry = 0, reference = 0;
    for (auto _ : state) {
        // Each iteration overwrites both times, so the counters describe the last one, while the
        // benchmark's own time also includes both set-ups.
        registry = RegistrySeconds(pool, order);
        reference = StdSeconds(pool, order);
    }
    // Seconds to nanoseconds a call: 0.05 s over 1,000,000 look-ups gives 50.
    state.counters["ns per acquire"] = registry / double(kLookups) * 1e9;
    state.counters["std ns per look-up"] = reference / double(kLookups) * 1e9;
    state.counters["ratio"] = reference > 0 ? registry / reference : 0;
}
BENCHMARK(TabardAcquire)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
