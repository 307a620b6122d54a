// The inventory window with the equipment page and bag 0 open, the other
// four carried bags in grids beside it (25 cells each), every grid's cells
// made again by the item client's bag-rebuilt message (0x100000e4); beside the same
// number of plain image controls made and destroyed in a frame list, in
// one run. Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kOwner = 10, kBags = 5, kCells = 25;

struct Inventory {
    Inventory() {
        ItCliModuleRegister();
        ChCliModuleRegister();
        GuCliModuleRegister();
        TrdCliModuleRegister();
        BenchPrefsAtDefaults();
        screen = new bench_ui::Screen(1024, 768);
        scope = new BenchClientScope(kPropInteractive);
        ItCliInvCreate(kOwner, 0);
        for (uint32_t b = 0; b < kBags; ++b) {
            const uint32_t container = 900 + b;
            uint32_t existed = 0;
            if (ItCliItem *item = ItCliItemCreate({container, 1000 + b, 3, 0, 0, 0, 0, 0, 1}, nullptr, &existed))
                ItCliItemSetDetails(item, 0, 1, TextEncodeId(71000 + b), nullptr, 0);
            ItCliInvBagCreate(kOwner, kItCliBagCarried, b, 800 + b, kCells, container);
            for (uint32_t c = 0; c < kCells; ++c) {
                const uint32_t id = 2000 + b * kCells + c;
                if (ItCliItem *item = ItCliItemCreate({id, 3000 + id, 2, 0, 0, 0, 0, 0, 1}, nullptr, &existed))
                    ItCliItemSetDetails(item, 0, 1 + c % 3, TextEncodeId(72000 + c), nullptr, 0);
                ItCliInvPlace(kOwner, id, 800 + b, c);
            }
        }
        // The window shows bag 0; the other four stand in a group as the
        // all-bags window shows them.
        window = FrCreate(0, 0x20, 35, InventoryProc, 0, nullptr);
        FrSendMsg(window, kInventoryMsgOpen, 0, nullptr);
        others = FrCreate(0, 0, 37, CtlDefGroupProc, 0, nullptr);
        for (uint32_t b = 1; b < kBags; ++b)
            FrCreate(others, kInvBagNoPanel, b, InvBagProc, b, nullptr);
        list = FrCreate(0, 0, 36, CtlDefGroupProc, 0, nullptr);
    }
    ~Inventory() {
        FrDestroy(window);
        FrDestroy(others);
        FrDestroy(list);
        delete scope;
        delete screen;
    }
    bench_ui::Screen *screen = nullptr;
    BenchClientScope *scope = nullptr;
    HFrame window = 0, others = 0, list = 0;
};

Inventory &TheInventory() {
    static Inventory inventory;
    return inventory;
}

// The product: every bag's cells made again.
void RebuildBags(Inventory &) {
    for (uint32_t b = 0; b < kBags; ++b) {
        const uint32_t w[3] = {kOwner, b, kCells};
        FrPostUi<UI_MSG_ITEM_BAG_RESIZED>(w);
    }
}

// The reference: as many image controls made and destroyed in a list.
void ImageControls(Inventory &inv) {
    for (uint32_t b = 0; b < kBags; ++b) {
        for (uint32_t c = 0; c < kCells; ++c)
            FrCreate(inv.list, 0, c, CtlImgProc, 0, nullptr);
        for (uint32_t c = 0; c < kCells; ++c)
            FrDestroy(FrGetChild(inv.list, int32_t(c)));
    }
}

void BM_InventoryRebuild(benchmark::State &state) {
    Inventory &inv = TheInventory();
    for (auto _ : state)
        RebuildBags(inv);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBags * kCells);
}
BENCHMARK(BM_InventoryRebuild)->Unit(benchmark::kMillisecond);

void BM_ImageControls(benchmark::State &state) {
    Inventory &inv = TheInventory();
    for (auto _ : state)
        ImageControls(inv);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBags * kCells);
}
BENCHMARK(BM_ImageControls)->Unit(benchmark::kMillisecond);

void BM_InventoryOverImageControls(benchmark::State &state) {
    Inventory &inv = TheInventory();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { RebuildBags(inv); }, [&] { ImageControls(inv); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_InventoryOverImageControls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
