// The skill list. Counter "ratio" on the re-sort row: the list's time over
// its reference's, measured interleaved in the same run.
//
// AddSkills: 1,300 skills added to an empty list under each sort method
// (argument 0..7) and view mode (1..3 as the second argument minus one):
// milliseconds a fill, reported.
//
// LanguageResort: 1,300 rows of one group get their decoded names again in
// a new order, as a language change delivers them, each arrival moving its
// row to its place; beside std::stable_sort of the same 1,300 names. Goal:
// within 3x (the rows move as frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Ctl/GmCtlApi.h"

namespace {

constexpr uint32_t kSkills = 1300;

// The client state the list reads (the map, the agent's professions), in
// the screen's context.
void Modules() {
    BenchPrefsAtDefaults();
    RandomRegister();
    TimeRegister();
    AgModuleRegister();
    MsCliModuleRegister();
    ItCliModuleRegister();
    ChCliModuleRegister();
}

HFrame MakeList(uint32_t method, uint32_t view) {
    const HFrame list = FrCreate(0, 0x1000, 700, GmCtlSkListProc, 0, nullptr);
    const FrPoint at{0, 0};
    const FrSize size{600, 700};
    FrSetRect(list, &at, &size);
    const uint32_t sort[2] = {17, method}, mode[2] = {18, view};
    FrPostUi<UI_MSG_PREF_ENUM>(sort);
    FrPostUi<UI_MSG_PREF_ENUM>(mode);
    return list;
}

void Fill(HFrame list) {
    for (uint32_t s = 1; s <= kSkills; ++s) {
        const SkillListItem item{s, 0};
        FrSendMsg(list, kGmSkListMsgAdd, UiWord<kGmSkListMsgAdd>(&item), nullptr);
    }
}

void AddSkills(benchmark::State &state) {
    Modules();
    bench_ui::Screen screen(1024, 768);
    const uint32_t method = uint32_t(state.range(0)), view = uint32_t(state.range(1));
    for (auto _ : state) {
        const HFrame list = MakeList(method, view);
        Fill(list);
        state.PauseTiming();
        FrDestroy(list);
        state.ResumeTiming();
    }
}
BENCHMARK(AddSkills)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The names of round r: each skill's in a shuffled order of the alphabet.
std::u16string Name(uint32_t skill, uint32_t round) {
    uint32_t x = skill * 2654435761u + round * 40503u;
    std::u16string name;
    for (int i = 0; i < 6; ++i) {
        name += char16_t(u'a' + x % 26);
        x = x * 1103515245u + 12345u;
    }
    return name;
}

void LanguageResort(benchmark::State &state) {
    Modules();
    bench_ui::Screen screen(1024, 768);
    // Sorted by elite: every unlisted skill falls in one group.
    const HFrame list = MakeList(kGmSkSortElite, kGmSkViewNone);
    Fill(list);
    const HFrame groups = CtlViewGetContent(FrGetChild(list, 0));
    const HFrame group = FrGetRelative(groups, kFrRelSiblingFirst, 0);
    const HFrame rows = FrGetChild(group, 1);
    std::vector<HFrame> entries;
    for (HFrame r = FrGetRelative(rows, kFrRelSiblingFirst, 0); r; r = FrGetRelative(rows, kFrRelSiblingNext, r))
        entries.push_back(r);
    uint32_t round = 0;
    std::vector<std::u16string> names(entries.size());
    double ratio = 0;
    for (auto _ : state) {
        ratio = bench_ratio::Interleaved(
            [&] {
                ++round;
                for (size_t i = 0; i < entries.size(); ++i) {
                    const std::u16string name = Name(uint32_t(i), round);
                    const FrTextDecodedMsg decoded{0, name.c_str()};
                    FrSendInternal(&FrLookup(entries[i])->msg, kFrMsgTextDecoded,
                                   reinterpret_cast<uintptr_t>(&decoded), nullptr);
                }
            },
            [&] {
                ++round;
                for (size_t i = 0; i < names.size(); ++i)
                    names[i] = Name(uint32_t(i), round);
                std::stable_sort(names.begin(), names.end());
                benchmark::DoNotOptimize(names.data());
            },
            3, 1);
    }
    state.counters["ratio"] = ratio;
    state.counters["rows"] = double(entries.size());
    FrDestroy(list);
}
BENCHMARK(LanguageResort)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
