// A PvP base list rebuilt over 339 fixture rows (the row test over the
// table, the rows made and sorted, their names and descriptions set and
// decoded in the frame that follows), beside a list of child frames given
// 339 static-text rows, in one run. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Pvp/PvpApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kRows = 339, kAgent = 50;

struct Bases {
    Bases() {
        ChCliModuleRegister();
        ItCliModuleRegister();
        AcctCliModuleRegister();
        BenchPrefsAtDefaults();
        screen = new bench_ui::Screen(1024, 768);
        scope = new BenchClientScope(kPropInteractive);
        MsCliGetContext()->chapterMasks[3] = 0x3;
        // Swords of any profession, all of one owned chapter.
        for (uint32_t i = 1; i <= kRows; ++i)
            ConstSupplyPvpUpgradeForTest(i, PvpUpgradeDef{1000, 2000 + i, 5, 0, 11, 1, 0xFFFFFFFFu, 0, nullptr});
        for (uint32_t i = 1; i <= kRows; ++i)
            names.push_back(
                TextEncodeIdParams(8, {{7, (u"Base " + std::u16string(1, char16_t(u'A' + i % 26))).c_str()}}));
        const PvpItemListInit init{kAgent, 0xFFFFFFFFu, kPvpListBase};
        list = FrCreate(0, 0, 1, PvpItemListProc, reinterpret_cast<uintptr_t>(&init), nullptr);
        Place(list);
        plain = FrCreate(0, 0, 2, CtlFrameListProc, 0, nullptr);
        Place(plain);
    }
    ~Bases() {
        FrDestroy(list);
        FrDestroy(plain);
        ConstClearTestRowsForTest();
        delete scope;
        delete screen;
    }
    static void Place(HFrame f) {
        const FrPoint at{0, 0};
        const FrSize size{400, 700};
        FrSetRect(f, &at, &size);
    }
    // A new profession each time, so that the filter rebuilds the list.
    void Rebuild() {
        profession = profession == 1 ? 2 : 1;
        const PvpItemFilter f{kAgent, 0, kPvpItemTypeNone, profession, 0};
        FrSendMsg(list, kPvpListMsgFilter, UiWord<kPvpListMsgFilter>(&f), nullptr);
        bench_ui::Frame(16);
    }
    uint32_t Listed() const {
        const HFrame rows = CtlViewGetContent(FrGetChild(list, kPvpListView));
        uint32_t n = 0, id = 0;
        HFrame row = 0;
        CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, &row, &id);
        while (row) {
            ++n;
            CtlFrameListGetRowRelative(rows, kCtlRowNext, id, &row, &id);
        }
        return n;
    }
    void PlainRows() {
        FrSendMsg(plain, 70, 0, nullptr);
        for (uint32_t i = 0; i < kRows; ++i)
            CtlFrameListAddRow(plain, 0, i + 1, CtlTextProc, reinterpret_cast<uintptr_t>(names[i].c_str()));
        bench_ui::Frame(16);
    }

    bench_ui::Screen *screen = nullptr;
    BenchClientScope *scope = nullptr;
    std::vector<std::u16string> names;
    HFrame list = 0, plain = 0;
    uint32_t profession = 1;
};

Bases &TheBases() {
    static Bases bases;
    return bases;
}

void BM_PvpBaseListRebuild(benchmark::State &state) {
    Bases &b = TheBases();
    for (auto _ : state)
        b.Rebuild();
    if (b.Listed() != kRows + 1)
        state.SkipWithError("the base list does not hold row 0 and the 339 bases");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_PvpBaseListRebuild)->Unit(benchmark::kMillisecond);

void BM_StaticTextRows(benchmark::State &state) {
    Bases &b = TheBases();
    for (auto _ : state)
        b.PlainRows();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_StaticTextRows)->Unit(benchmark::kMillisecond);

void BM_PvpBaseListOverStaticTextRows(benchmark::State &state) {
    Bases &b = TheBases();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { b.Rebuild(); }, [&] { b.PlainRows(); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_PvpBaseListOverStaticTextRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
