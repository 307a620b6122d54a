// The observable game list rebuilt over 200 games of the mission client in
// every category the games produce (the list cleared, each game added to its
// category, the categories and their entries made and sorted, laid out in
// the frame that follows), beside a selecting list of child frames given
// 200 static-text rows in its sorted places, in one run. Goal: within 2x.
// Figures (Release, shared host at load 9 to 12): 2.17 ms against 0.73 ms,
// ratio 2.94; an entry is four frames to the reference row's one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliObserveApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Observe/ObApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kGames = 200;
constexpr uint32_t kSetCompare = 84;

// A game type and event code for each category the list produces (11 is
// never produced): the events' three, the nine types, an unknown type.
struct Kind {
    uint32_t type, event;
};
constexpr Kind kKinds[] = {{0, 3}, {0, 0}, {0, 30}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                           {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {12, 0}};

// The plain list's order: by child id, last first, as the entries go by
// their minutes.
uint32_t AfterById(HFrame x, HFrame y) {
    return FrGetChildId(x) < FrGetChildId(y) ? 1 : 0;
}

struct Lists {
    Lists() {
        BenchPrefsAtDefaults();
        screen = new bench_ui::Screen(1024, 768);
        scope = new BenchClientScope(kPropInteractive);
        const MsnMsgGroup none{0, 0, nullptr};
        for (uint32_t i = 0; i < kGames; ++i) {
            const Kind &k = kKinds[i % std::size(kKinds)];
            MsCliOnMsg19f(1000 + i, 0, (i * 37) % 240, k.type, k.event, 0, &none);
        }
        MsCliOnMsg1a0();
        for (uint32_t i = 0; i < kGames; ++i)
            names.push_back(TextEncodeIdParams(8, {{7, (u"Game " + std::u16string(1, char16_t(u'A' + i % 26))).c_str()}}));
        list = FrCreate(0, 0, 1, ObGameListProc, 0, nullptr);
        Place(list);
        plain = FrCreate(0, 0, 2, CtlFrameListSelProc, 0, nullptr);
        FrSendMsg(plain, kSetCompare, reinterpret_cast<uintptr_t>(&AfterById), nullptr);
        Place(plain);
    }
    ~Lists() {
        FrDestroy(list);
        FrDestroy(plain);
        delete scope;
        delete screen;
    }
    static void Place(HFrame f) {
        const FrPoint at{0, 0};
        const FrSize size{400, 700};
        FrSetRect(f, &at, &size);
    }
    void Rebuild() {
        FrSendMsg(list, kObListMsgClear, 0, nullptr);
        for (uint32_t i = 0; i < kGames; ++i)
            FrSendMsg(list, kObListMsgAdd, reinterpret_cast<uintptr_t>(MsCliObserveGetGame(i)), nullptr);
        bench_ui::Frame(16);
    }
    uint32_t Listed() const {
        CArray<uint32_t> ids;
        FrSendMsg(list, kObListMsgIds, kObIdsAll, &ids);
        const uint32_t n = ids.count;
        ArrayDestroy(&ids);
        return n;
    }
    void PlainRows() {
        FrSendMsg(plain, 70, 0, nullptr);
        for (uint32_t i = 0; i < kGames; ++i)
            CtlFrameListAddRow(plain, 0, i + 1, CtlTextProc, reinterpret_cast<uintptr_t>(names[i].c_str()));
        bench_ui::Frame(16);
    }

    bench_ui::Screen *screen = nullptr;
    BenchClientScope *scope = nullptr;
    std::vector<std::u16string> names;
    HFrame list = 0, plain = 0;
};

Lists &TheLists() {
    static Lists lists;
    return lists;
}

void BM_ObGameListRebuild(benchmark::State &state) {
    Lists &l = TheLists();
    for (auto _ : state)
        l.Rebuild();
    if (l.Listed() != kGames)
        state.SkipWithError("the game list does not hold the 200 games");
    state.SetItemsProcessed(int64_t(state.iterations()) * kGames);
}
BENCHMARK(BM_ObGameListRebuild)->Unit(benchmark::kMillisecond);

void BM_SortedSelectableRows(benchmark::State &state) {
    Lists &l = TheLists();
    for (auto _ : state)
        l.PlainRows();
    state.SetItemsProcessed(int64_t(state.iterations()) * kGames);
}
BENCHMARK(BM_SortedSelectableRows)->Unit(benchmark::kMillisecond);

void BM_ObGameListOverSortedRows(benchmark::State &state) {
    Lists &l = TheLists();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { l.Rebuild(); }, [&] { l.PlainRows(); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_ObGameListOverSortedRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
