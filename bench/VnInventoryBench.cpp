// The vendor pages' inventory list of 120 items in five bags, a filter
// hiding half of them: made with its entries, laid out and built, then
// destroyed; beside it, in the same run, 120 selectable text rows
// (CtlTextSelectableProc) in a selecting frame list, laid out and built.
// Goal: within 3x (counter "ratio", the list's time over the rows', the best
// of interleaved rounds). Then the selected item removed from its bag, which
// moves the selection to the next visible entry: goal under 1 % of the
// build (counter "reselect_share"). On the software device with pixel work
// switched off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "BenchUiFrame.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Text/TextApi.h"
#include "Vendor/VendorApi.h"
#include "VnBench.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kOwner = 10, kBags = 5, kPerBag = 24, kItems = kBags * kPerBag;
constexpr uint32_t kFirstItem = 100, kFirstBag = 2000;

using vn_bench::Place;
using vn_bench::Settle;

uint32_t HideOdd(uint32_t item, uintptr_t) {
    return item & 1;
}

HFrame MakeList() {
    const VnInvInit init{kVnBagSelectEquippedShown, HideOdd, 0, CtlInstanceProc<VnItem>};
    const HFrame list = FrCreate(0, 0, 7, VnPlayerInventory, reinterpret_cast<uintptr_t>(&init), nullptr);
    Place(list, 20);
    Settle();
    return list;
}

using vn_bench::Rows;

template <class F>
double Best(F run, int rounds, int runs) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i)
            run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / runs);
    }
    return best;
}

void BM_VnPlayerInventory(benchmark::State &state) {
    ItCliModuleRegister();
    ChCliModuleRegister();
    bench_ui::Screen screen(kWidth, kHeight);
    PrefLoad();
    ItCliInvCreate(kOwner, 0);
    std::vector<std::u16string> texts;
    for (uint32_t b = 0; b < kBags; ++b) {
        PrefSetFlag(VnBagPrefFlag(b), 1);
        ItCliInvBagCreate(kOwner, kItCliBagCarried, b, kFirstBag + b, kPerBag, 0);
    }
    for (uint32_t i = 0; i < kItems; ++i) {
        const uint32_t id = kFirstItem + i;
        uint32_t existed = 0;
        if (ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, 0, 10 + i}, nullptr, &existed))
            ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        ItCliInvPlace(kOwner, id, kFirstBag + i / kPerBag, i % kPerBag);
        const std::string ascii = "item " + std::to_string(id);
        texts.emplace_back(ascii.begin(), ascii.end());
    }
    for (auto _ : state)
        FrDestroy(MakeList());
    // Interleaved rounds, the best of each side.
    double build = 1e30, rows = 1e30;
    for (int round = 0; round < 9; ++round) {
        build = std::min(build, Best([] { FrDestroy(MakeList()); }, 1, 4));
        rows = std::min(rows, Best([&] { Rows(texts); }, 1, 4));
    }
    // The selected item leaves its bag and comes back, the leave timed.
    const HFrame list = MakeList();
    double reselect = 1e30;
    for (int i = 0; i < 40; ++i) {
        const uint32_t item = VnPlayerInventoryGetSelected(list);
        const uint32_t bag = ItCliItemGetBagType(item);
        const uint32_t gone[4] = {kOwner, item, bag, 0};
        const auto start = std::chrono::steady_clock::now();
        FrSendUiMsg(UI_MSG_ITEM_REMOVED, UiWord<UI_MSG_ITEM_REMOVED>(gone), nullptr);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        reselect = std::min(reselect, took.count());
        const uint32_t back[4] = {kOwner, item, bag, 0};
        FrSendUiMsg(UI_MSG_ITEM_PLACED, UiWord<UI_MSG_ITEM_PLACED>(back), nullptr);
        Settle();
    }
    FrDestroy(list);
    state.counters["ratio"] = build / rows;
    state.counters["reselect_share"] = reselect / build;
    state.counters["items"] = kItems;
}
BENCHMARK(BM_VnPlayerInventory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
