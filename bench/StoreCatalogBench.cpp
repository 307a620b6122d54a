// Two of the store's list fills, each beside a reference measured in the
// same run (counter "ratio": the store's time over the reference's, the
// best of interleaved rounds), on the software device with pixel work
// switched off:
// - the skill list filled for the largest campaign pack (product 29: 11
//   groups over the 3,421 skills), beside one walk of the skill table
//   reading the same fields (goal within 12x: one walk a group plus the
//   rows);
// - tab 1's product list (the tiles of its catalog list offered here)
//   rebuilt on a cart change and laid out, beside as many image rows
//   (CtlImgProc) made in a frame list and laid out (goal within 2x); the
//   tiles follow nothing of the cart, so a cart change keeps them, and
//   "full" is the same list made again from nothing (a region change).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Store/StoreInt.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kPack = 29;

// The store's pictures never arrive: nothing is queued or opened.
const StoreFileOps kNoFiles = {
    [](uint32_t, const uint32_t *, uint32_t) {},
    [](uint32_t, uint32_t, uint32_t *) -> HFile { return nullptr; },
    [](HFile) -> uint32_t { return 0; },
    [](HFile) {},
};

void Settle() {
    FrLayoutRun();
    FrContentTick(0.0f);
    TextBufferReleaseAll();
}

void Place(HFrame f) {
    const FrPoint at{20, 40};
    const FrSize size{600, 700};
    FrSetRect(f, &at, &size);
}

double Ratio(auto product, auto reference) {
    return bench_ratio::Interleaved(product, reference, 9, 4);
}

uint32_t Fill(HFrame list) {
    uint32_t counts[2] = {};
    const StoreSkillListFill fill{kPack, counts};
    FrSendMsg(list, kStoreSkillListFill, UiWord<kStoreSkillListFill>(&fill), nullptr);
    TextBufferReleaseAll();
    return counts[0] + counts[1];
}

// The same fields of every skill, read once.
uint32_t Walk() {
    uint32_t taken = 0;
    for (uint32_t s = 1; s < kConstSkillCount; ++s) {
        const SkillDef *def = ConstGetSkill(s);
        taken += def->availability == 1 && def->campaign <= 3 && def->profession <= 10 &&
                 !(def->flags & (kConstSkillFlagRestricted | kConstSkillFlagRestricted2));
    }
    benchmark::DoNotOptimize(taken);
    return taken;
}

// The program's skill table holds no rows yet: a table of the test rows'
// kind, the same on every run, with the spread of a real one (three in
// five take part, campaigns 0..5, professions 0..10, a few excluded).
void SupplySkills() {
    uint32_t seed = 188;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (uint32_t s = 1; s < kConstSkillCount; ++s) {
        SkillDef row{};
        row.id = s;
        row.availability = next(5) < 3 ? 1 : 0;
        row.campaign = next(6);
        row.profession = uint8_t(next(11));
        row.flags = (next(10) == 0 ? kConstSkillFlagRestricted : 0) | (next(5) == 0 ? kConstSkillFlagElite : 0);
        row.nameId = 1000 + s;
        ConstSupplySkillForTest(s, row);
    }
}

void BM_StoreSkillListFill(benchmark::State &state) {
    bench_ui::Screen screen(kWidth, kHeight);
    SupplySkills();
    StoreFileSetOpsForTest(&kNoFiles);
    const HFrame list = FrCreate(0, 0, 9, StoreSkillListProc, 0, nullptr);
    Place(list);
    Settle();
    uint32_t skills = 0;
    for (auto _ : state)
        skills = Fill(list);
    state.counters["ratio"] = Ratio([&] { Fill(list); }, [] { Walk(); });
    state.counters["skills"] = skills;
    FrDestroy(list);
    StoreFileReleaseAll();
    StoreFileSetOpsForTest(nullptr);
    ConstClearTestRowsForTest();
}
BENCHMARK(BM_StoreSkillListFill)->Unit(benchmark::kMillisecond);

// The store window's cart, for the tiles that ask for it.
StoreCart g_cart;
uintptr_t CartHolderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == STORE_MSG_GET_CART && out) {
        *static_cast<StoreCart **>(out) = &g_cart;
        return 0;
    }
    return FrDefProc(msg, value, out);
}

void Rebuild() {
    StorePost<STORE_MSG_CART_ADDED>(31);
    Settle();
}
// The rows made again from nothing, as after a change of store region.
void RebuildAll() {
    StorePost<STORE_MSG_CART_REFRESHED>();
    Settle();
}

void ImageRows(HFrame list, uint32_t count) {
    CtlMsg70(list);
    const CtlImgImage none{nullptr, {1, 1}, {0, 0}, {128, 128}};
    for (uint32_t r = 0; r < count; ++r)
        CtlFrameListAddRow(list, 0, r, CtlImgProc, reinterpret_cast<uintptr_t>(&none));
    Settle();
}

void BM_StoreCatalogRebuild(benchmark::State &state) {
    bench_ui::Screen screen(kWidth, kHeight);
    StoreFileSetOpsForTest(&kNoFiles);
    StoreCartInit(&g_cart);
    const HFrame holder = FrCreate(0, 0, 1, CartHolderProc, 0, nullptr);
    FrRegisterMsg(holder, STORE_MSG_GET_CART);
    const HFrame products = FrCreate(holder, 0, 0, StoreProductListProc, 0, nullptr);
    Place(products);
    StorePost<STORE_MSG_TAB_SHOWN>(1);
    for (int i = 0; i < 60; ++i)
        bench_ui::Frame(16);
    Settle();
    const HFrame reference = FrCreate(holder, 0, 2, CtlFrameListProc, 0, nullptr);
    Place(reference);
    // The tab's list as the data holds it, offered in the store region.
    uint32_t tiles = 0;
    const HFrame rows = CtlViewGetContent(FrGetChild(products, 0));
    HFrame row = 0;
    uint32_t id = 0;
    for (CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, &row, &id); row; ++tiles) {
        HFrame next = 0;
        CtlFrameListGetRowRelative(rows, kCtlRowNext, id, &next, &id);
        row = next;
    }
    for (auto _ : state)
        Rebuild();
    state.counters["ratio"] = Ratio([] { Rebuild(); }, [&] { ImageRows(reference, tiles); });
    state.counters["full"] = Ratio([] { RebuildAll(); }, [&] { ImageRows(reference, tiles); });
    state.counters["tiles"] = tiles;
    FrDestroy(holder);
    StoreFileReleaseAll();
    StoreFileSetOpsForTest(nullptr);
}
BENCHMARK(BM_StoreCatalogRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
