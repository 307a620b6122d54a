// The character client's sorted tables (a growable array kept in key order,
// lower-bound search) beside std::map.
//
// References and goals:
//   - BM_ChCliSortedInsert against BM_StdMapInsert: 100,000 distinct keys
//     inserted in random order (and, the common case of agent ids, in
//     ascending order) into an empty table. Reported: time of the whole
//     fill; the ratio is the sorted table's cost over the map's. Random
//     order moves half the table a insertion, so the table is expected to
//     lose there and win in ascending order.
//   - BM_ChCliSortedFind against BM_StdMapFind: 100,000 look-ups of present
//     keys in random order in the full table. Reported: look-ups a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "Client/Char/ChCliTable.h"

namespace {

constexpr uint32_t kTableBenchKeys = 100000;

struct TableBenchRecord {
    uint32_t key;
    uint32_t value;
    uint32_t spare;
};

std::vector<uint32_t> TableBenchKeys(bool ascending) {
    std::vector<uint32_t> keys(kTableBenchKeys);
    std::iota(keys.begin(), keys.end(), 1u);
    for (uint32_t &k : keys)
        k *= 7;
    if (!ascending)
        std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    return keys;
}

void BM_ChCliSortedInsert(benchmark::State &state) {
    const std::vector<uint32_t> keys = TableBenchKeys(state.range(0) != 0);
    for (auto _ : state) {
        CArray<TableBenchRecord> table{4};
        for (uint32_t k : keys)
            ChCliSortedFindOrInsert(&table, k)->value = k;
        benchmark::DoNotOptimize(table.data);
        ArrayDestroy(&table);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTableBenchKeys);
}
BENCHMARK(BM_ChCliSortedInsert)->Arg(0)->Arg(1)->ArgName("ascending")->Unit(benchmark::kMillisecond);

void BM_StdMapInsert(benchmark::State &state) {
    const std::vector<uint32_t> keys = TableBenchKeys(state.range(0) != 0);
    for (auto _ : state) {
        std::map<uint32_t, TableBenchRecord> table;
        for (uint32_t k : keys)
            table[k].value = k;
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTableBenchKeys);
}
BENCHMARK(BM_StdMapInsert)->Arg(0)->Arg(1)->ArgName("ascending")->Unit(benchmark::kMillisecond);

void BM_ChCliSortedFind(benchmark::State &state) {
    const std::vector<uint32_t> keys = TableBenchKeys(false);
    CArray<TableBenchRecord> table{4};
    for (uint32_t k : TableBenchKeys(true))
        ChCliSortedFindOrInsert(&table, k)->value = k;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t k : keys)
            sum += ChCliSortedFind(&table, k)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTableBenchKeys);
    ArrayDestroy(&table);
}
BENCHMARK(BM_ChCliSortedFind)->Unit(benchmark::kMillisecond);

void BM_StdMapFind(benchmark::State &state) {
    const std::vector<uint32_t> keys = TableBenchKeys(false);
    std::map<uint32_t, TableBenchRecord> table;
    for (uint32_t k : TableBenchKeys(true))
        table[k].value = k;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t k : keys)
            sum += table.find(k)->second.value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTableBenchKeys);
}
BENCHMARK(BM_StdMapFind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
