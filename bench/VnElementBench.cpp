// The element cache under item churn: 10,000 adds, quantity updates and
// removals over 60 material stacks of 41 kinds, from an empty cache; beside
// it, measured in the same run, a std::multimap per kind (quantity to item)
// with its totals doing the same operations, reading the same item client
// queries. Goal: within 2x (counter "ratio": the cache's time over the
// maps', the best of interleaved rounds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Text/TextApi.h"
#include "Vendor/VendorApi.h"

namespace {

// With 41 kinds, 60 stacks give kinds 0 to 18 two stacks each and kinds 19 to 40 one, so a kind
// seldom has much to search.
constexpr uint32_t kStacks = 60, kOps = 10000;
constexpr uint32_t kFirstItem = 300;
constexpr uint32_t kMaterial = 11;

enum OpKind : uint8_t { kAdd, kUpdate, kRemove };
struct Op {
    OpKind kind;
    uint32_t item;
    uint16_t quantity;
};

// Adds for stacks not held, else an update or a removal, as the item
// client would report them.
std::vector<Op> MakeOps() {
    // The fixed seed gives the same operations on each run, and both sides replay the one list.
    std::mt19937 rng(7);
    // Tracks which stacks the replayed cache holds, so an add never names a held stack and an
    // update or removal never names an absent one. It starts all false, so the list must be
    // replayed into an empty cache.
    std::vector<bool> held(kStacks, false);
    std::vector<Op> ops;
    for (uint32_t i = 0; i < kOps; ++i) {
        const uint32_t s = rng() % kStacks;
        const uint32_t item = kFirstItem + s;
        if (!held[s]) {
            ops.push_back({kAdd, item, uint16_t(1 + rng() % 250)});
            held[s] = true;
        } else if (rng() % 2) {
            ops.push_back({kUpdate, item, uint16_t(1 + rng() % 250)});
        } else {
            // The 0 is a filler; neither replay loop reads a removal's quantity.
            ops.push_back({kRemove, item, 0});
            held[s] = false;
        }
    }
    return ops;
}

// Writes the client's own record, so it has to run before the add or update call that reads the
// quantity back. An unknown item is skipped.
void SetQuantity(uint32_t item, uint16_t quantity) {
    if (ItCliItem *record = ItCliItemFind(item))
        record->quantity = quantity;
}

// Collects the results of both sides so that their work stays observable.
uint32_t g_sink = 0;

// Creating and destroying the cache is part of the measured time, as the construction and
// destruction of the maps is in Maps.
void Cache(const std::vector<Op> &ops) {
    VnElementCacheCreate();
    for (const Op &op : ops) {
        switch (op.kind) {
        case kAdd:
            SetQuantity(op.item, op.quantity);
            g_sink += VnElementCacheAddItem(op.item);
            break;
        case kUpdate:
            SetQuantity(op.item, op.quantity);
            g_sink += VnElementCacheUpdateItem(op.item);
            break;
        case kRemove:
            g_sink += VnElementCacheRemoveItem(op.item);
            break;
        }
    }
    g_sink += VnElementCacheGetTotal(5);
    VnElementCacheDestroy();
}

// Each map goes from quantity to item id, and totals[kind] equals the sum of the keys in
// stacks[kind]; every change has to touch both.
struct MapCache {
    std::array<std::multimap<uint32_t, uint32_t>, kVnElementKinds> stacks;
    std::array<uint32_t, kVnElementKinds> totals{};

    static uint32_t KindOf(uint32_t item) {
        const ItCliItemData *data = ItCliItemGetData(item);
        if (!data || data->holdKind != kMaterial)
            return kVnElementKinds;
        // kVnElementKinds doubles as "no kind": larger modifiers are clamped to it, and callers
        // must reject it before indexing the arrays.
        return std::min(ItCliItemGetModifier592(item), kVnElementKinds);
    }
    std::multimap<uint32_t, uint32_t>::iterator Find(uint32_t kind, uint32_t item) {
        auto &m = stacks[kind];
        // The maps are ordered by quantity, so finding an item takes a linear scan.
        return std::find_if(m.begin(), m.end(), [&](const auto &e) { return e.second == item; });
    }
    // Does not look for an existing entry: an item added twice would be counted twice, which
    // MakeOps rules out.
    uint32_t Add(uint32_t item) {
        const uint32_t kind = KindOf(item);
        if (kind >= kVnElementKinds)
            return 0;
        const uint32_t q = ItCliItemGetQuantity(item);
        stacks[kind].emplace(q, item);  // after equal keys, as the cache
        totals[kind] += q;
        return 1;
    }
    uint32_t Update(uint32_t item) {
        const uint32_t kind = KindOf(item);
        if (!ItCliItemTestFlag4(item) || kind >= kVnElementKinds)
            return 0;
        const auto it = Find(kind, item);
        const uint32_t q = ItCliItemGetQuantity(item);
        if (it == stacks[kind].end() || it->first == q)
            return 0;
        // The old quantity survives only as the map key, so the total is adjusted before the
        // erase. The unsigned difference may wrap and still sums correctly: 200 to 50 adds 2^32 -
        // 150, which lowers the total by 150.
        totals[kind] += q - it->first;
        stacks[kind].erase(it);
        stacks[kind].emplace(q, item);
        return 1;
    }
    uint32_t Remove(uint32_t item) {
        const uint32_t kind = KindOf(item);
        if (kind >= kVnElementKinds)
            return 0;
        const auto it = Find(kind, item);
        if (it == stacks[kind].end())
            return 0;
        // Subtracts the stored key, the amount that was added, rather than the item's current
        // quantity.
        totals[kind] -= it->first;
        stacks[kind].erase(it);
        return 1;
    }
};

void Maps(const std::vector<Op> &ops) {
    MapCache maps;
    for (const Op &op : ops) {
        switch (op.kind) {
        case kAdd:
            SetQuantity(op.item, op.quantity);
            g_sink += maps.Add(op.item);
            break;
        case kUpdate:
            SetQuantity(op.item, op.quantity);
            g_sink += maps.Update(op.item);
            break;
        case kRemove:
            g_sink += maps.Remove(op.item);
            break;
        }
    }
    // Reads the same kind's total as Cache does at its end.
    g_sink += maps.totals[5];
}

void BM_VnElementCache(benchmark::State &state) {
    ItCliModuleRegister();
    ChCliModuleRegister();
    bench_ui::Screen screen(320, 240);
    ItCliInvCreate(10, 0);
    for (uint32_t s = 0; s < kStacks; ++s) {
        const uint32_t id = kFirstItem + s;
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, kMaterial, 0, 0, 0, 0, 0x4, 1}, nullptr, &existed);
        // Packs 592 from bit 20 up and the kind from bit 8: stack 45 is kind 4, giving 0x25000400.
        const uint32_t code = 592u << 20 | (s % kVnElementKinds) << 8;
        if (item)
            ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), &code, 1);
    }
    const std::vector<Op> ops = MakeOps();
    for (auto _ : state)
        Cache(ops);
    state.counters["ratio"] = bench_ratio::Interleaved([&] { Cache(ops); }, [&] { Maps(ops); }, 9, 4);
    state.counters["ops"] = kOps;
    benchmark::DoNotOptimize(g_sink);
}
// One iteration is the whole list, so 100 microseconds would mean 10 ns an operation.
BENCHMARK(BM_VnElementCache)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
