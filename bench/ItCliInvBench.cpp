// The item client's bag and equipment queries over a full inventory.
//
// Reference and goal:
//   - BM_ItCliBagGetItems against BM_ItCliBagCopyReference: the player
//     inventory holds 20 bags of 20 slots, every slot filled; the query
//     lists one bag's item ids (bags taken in turn) into a caller's array,
//     the reference copies 20 ids from a plain array into the same kind of
//     array. Reported: nanoseconds a call of each; the ratio is what the
//     bag look-up and the per-slot id read add to a copy.
//   - BM_ItCliEquipmentQueries against BM_ItCliEquipmentReference: the nine
//     equipment slots asked in turn with their shown value
//     (ItCliAgentGetEquippedItem, the owner looked up each call), then the
//     active weapon set (ItCliGetWeaponSet); the reference reads nine ids
//     and two set words from plain arrays. Reported: nanoseconds a round.
#include <benchmark/benchmark.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/It/ItCliInt.h"

namespace {

constexpr uint32_t kBenchOwner = 7;
constexpr uint32_t kBenchSlots = 20;
// Bag indices 0..4 (carried), 5 and 7..20 (storage): twenty bags.
constexpr uint32_t kBenchBagIndices[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

void BenchPost(uint32_t, const uint32_t *, uint32_t) {}
void BenchQueue(uint32_t, const uint32_t *, uint32_t) {}
void BenchCallback(uint32_t (*)()) {}
void BenchAgent(uint32_t) {}
void BenchFiles(uint32_t, CArray<uint32_t> *) {}
const ItCliWorld kBenchWorld = {BenchPost, BenchQueue, BenchCallback, BenchCallback, BenchAgent, BenchAgent,
                                BenchFiles};

// A current property context holding the full inventory, for the run.
class BenchInventory {
public:
    BenchInventory() {
        ItCliModuleRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        ItCliGetContext()->world = &kBenchWorld;
        ItCliInvCreate(kBenchOwner, 0);
        uint32_t itemId = 1;
        auto make = [&](uint32_t type) {
            uint32_t existed = 0;
            ItCliItem *item = ItCliItemCreate({itemId, 1, type, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
            ItCliItemSetDetails(item, 0, 1, u"", nullptr, 0);
            return itemId++;
        };
        ItCliInvBagCreate(kBenchOwner, kItCliBagEquipment, 0, 1000, 9, 0);
        const uint32_t equipTypes[9] = {2, 12, 7, 4, 16, 19, 13, 44, 45};
        for (uint32_t s = 0; s < 9; ++s)
            ItCliInvPlace(kBenchOwner, make(equipTypes[s]), 1000, s);
        ItCliInvSetWeaponSet(kBenchOwner, 0, 1, 2);
        for (uint32_t index : kBenchBagIndices) {
            const uint32_t kind = index < 5 ? kItCliBagCarried : index == 5 ? kItCliBagFive : kItCliBagStorage;
            ItCliInvBagCreate(kBenchOwner, kind, index, 1001 + index, kBenchSlots, 0);
            for (uint32_t s = 0; s < kBenchSlots; ++s)
                ItCliInvPlace(kBenchOwner, make(0), 1001 + index, s);
        }
    }
    ~BenchInventory() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};

void BM_ItCliBagGetItems(benchmark::State &state) {
    BenchInventory inventory;
    CArray<uint32_t> items;
    uint32_t turn = 0;
    for (auto _ : state) {
        const uint32_t n = ItCliBagGetItems(kBenchBagIndices[turn], &items);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(items.data);
        turn = turn + 1 == 20 ? 0 : turn + 1;
    }
    ArrayDestroy(&items);
}
BENCHMARK(BM_ItCliBagGetItems);

void BM_ItCliBagCopyReference(benchmark::State &state) {
    std::vector<uint32_t> source(20 * kBenchSlots);
    for (uint32_t i = 0; i < source.size(); ++i)
        source[i] = i + 1;
    CArray<uint32_t> items;
    uint32_t turn = 0;
    for (auto _ : state) {
        ArrayGrow(&items, kBenchSlots, kBenchSlots);
        const uint32_t *from = source.data() + turn * kBenchSlots;
        for (uint32_t s = 0; s < kBenchSlots; ++s)
            items.data[s] = from[s];
        benchmark::DoNotOptimize(items.data);
        turn = turn + 1 == 20 ? 0 : turn + 1;
    }
    ArrayDestroy(&items);
}
BENCHMARK(BM_ItCliBagCopyReference);

void BM_ItCliEquipmentQueries(benchmark::State &state) {
    BenchInventory inventory;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t slot = 0; slot < 9; ++slot) {
            uint32_t shown = 0;
            sum += ItCliAgentGetEquippedItem(kBenchOwner, slot, &shown) + shown;
        }
        uint32_t ids[2];
        sum += ItCliGetWeaponSet(ItCliGetActiveWeaponSet(), ids) + ids[0] + ids[1];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ItCliEquipmentQueries);

void BM_ItCliEquipmentReference(benchmark::State &state) {
    uint32_t equipment[9];
    uint32_t shown[9];
    uint32_t sets[2] = {1, 2};
    for (uint32_t i = 0; i < 9; ++i)
        equipment[i] = i + 1, shown[i] = 1;
    benchmark::DoNotOptimize(equipment);
    benchmark::DoNotOptimize(shown);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t slot = 0; slot < 9; ++slot)
            sum += equipment[slot] + shown[slot];
        sum += sets[0] + sets[1];
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ItCliEquipmentReference);

}  // namespace

BENCHMARK_MAIN();
