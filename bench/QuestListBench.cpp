// The quest log's list filled with 300 quests in 20 groups (each quest's
// group found, the group made on its first quest, the entry placed in name
// order), beside a list of child frames given 300 selectable text rows in
// its sorted order, in one run. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Quest/QuestInt.h"
#include "Text/TextApi.h"

namespace {

// Both fills number their quests or rows from 1 to kQuests, and kQuests is also the item count
// reported for each pass.
constexpr uint32_t kQuests = 300, kGroups = 20;

std::u16string Name(uint32_t i) {
    // Scrambled so that entries land all over their groups.
    const uint32_t n = (i * 7919u) % 1000u;
    // 7919 shares no factor with 1000, so n differs for each i below 1000. The remainder by 26
    // picks the capital and the quotient, wrapped at 26, the small letter: i = 1 gives n = 919, so
    // 9 and 35 % 26 = 9, "Quest Jj"; i = 5 gives n = 595, so 23 and 22, "Quest Xw".
    return u"Quest " + std::u16string(1, char16_t(u'A' + n % 26)) + char16_t(u'a' + n / 26 % 26);
}

struct Quests {
    Quests() {
        ChCliModuleRegister();
        BenchPrefsAtDefaults();
        screen = new bench_ui::Screen(1024, 768);
        scope = new BenchClientScope(kPropInteractive);
        for (uint32_t i = 0; i < kQuests; ++i) {
            const std::u16string category = TextEncodeIdParams(8, {{7, (u"Region " + Name(i % kGroups)).c_str()}});
            names.push_back(TextEncodeIdParams(8, {{7, Name(i).c_str()}}));
            // The id i + 1 is the one FillQuestList puts in its key, so the two must stay in step.
            ChCliOnMsg50(i + 1, 0, category.c_str(), names.back().c_str(), u"", 877);
        }
    }
    ~Quests() {
        delete scope;
        delete screen;
    }
    bench_ui::Screen *screen = nullptr;
    BenchClientScope *scope = nullptr;
    std::vector<std::u16string> names;
};

Quests &TheQuests() {
    // Built on the first call, which each benchmark makes before its timed loop, so the setup is
    // in none of the figures.
    static Quests quests;
    return quests;
}

// Making and destroying the list is part of the timed pass, so each pass fills an empty one. The
// argument is not read, but needing it means the quests were reported before a key is sent.
void FillQuestList(Quests &) {
    const HFrame list = FrCreate(0, 0, 40, QuestListProc, 0, nullptr);
    for (uint32_t i = 0; i < kQuests; ++i) {
        const QuestKey key{kQuestKeyQuest, i + 1};
        FrSendMsg(list, kQuestListMsgAdd, reinterpret_cast<uintptr_t>(&key), nullptr);
    }
    FrDestroy(list);
}

void FillSelectableRows(Quests &q) {
    const HFrame list = FrCreate(0, 0, 41, CtlFrameListSelProc, 0, nullptr);
    // Sent while the list is still empty, so no row is added before the compare function is in
    // place.
    FrSendMsg(list, 84, reinterpret_cast<uintptr_t>(&CtlTextSelectableCompare), nullptr);
    for (uint32_t i = 0; i < kQuests; ++i)
        CtlFrameListAddRow(list, 0, i + 1, CtlTextSelectableProc, reinterpret_cast<uintptr_t>(q.names[i].c_str()));
    FrDestroy(list);
}

void BM_QuestList(benchmark::State &state) {
    Quests &q = TheQuests();
    for (auto _ : state)
        FillQuestList(q);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuests);
}
BENCHMARK(BM_QuestList)->Unit(benchmark::kMillisecond);

void BM_SelectableRows(benchmark::State &state) {
    Quests &q = TheQuests();
    for (auto _ : state)
        FillSelectableRows(q);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuests);
}
BENCHMARK(BM_SelectableRows)->Unit(benchmark::kMillisecond);

void BM_QuestListOverSelectableRows(benchmark::State &state) {
    Quests &q = TheQuests();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { FillQuestList(q); }, [&] { FillSelectableRows(q); }, 5, 3);
    state.counters["ratio"] = ratio;
    // Only shown beside the ratio; a higher ratio does not fail the run.
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_QuestListOverSelectableRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
