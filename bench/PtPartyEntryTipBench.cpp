// A listed party's members' tip rebuilt as it is on each composition
// message: a party of 8 players with 7 heroes each and 4 henchmen (68
// lines), beside encoding the same 68 lines with TextEncodeIdParams alone
// from the same texts, in one run. Microseconds per tip are reported; goal:
// within 1.5x of the plain lines (counter "ratio").
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Party/PyCliMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Party/PtApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kParty = 9, kPlayers = 8, kHeroesEach = 7, kHenchmen = 4;
constexpr uint32_t kLines = kPlayers * (kHeroesEach + 1) + kHenchmen;
constexpr uint32_t kTextMember = 1222, kTextHero = 50540, kTextNone = 3;

// The profession line every member shows; made again after each release of
// the text pool.
const char16_t *g_professions = nullptr;
const char16_t *Professions(uint32_t) {
    return g_professions;
}
constexpr PtRowServices kServices{nullptr, nullptr, Professions, nullptr};

struct Party {
    Party() {
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        screen = new bench_ui::Screen(1024, 768);
        PtSetRowServices(&kServices);
        PyCliOnMsg1d4(kParty);  // the party described in one batch
        for (uint32_t p = 1; p <= kPlayers; ++p)
            PyCliOnMsg1cd(kParty, p, 0);
        PyCliOnMsg1d5(kParty);
        for (uint32_t p = 1; p <= kPlayers; ++p)
            for (uint32_t h = 0; h < kHeroesEach; ++h)
                PyCliOnMsg1c4(kParty, p, 100 + p * 10 + h, 1, 0);
        for (uint32_t h = 0; h < kHenchmen; ++h)
            PyCliOnMsg1c1(kParty, 300 + h, u"Tolvaric", 0, 0);
    }
    ~Party() {
        PtSetRowServices(nullptr);
        delete screen;
    }
    void Fresh() {
        TextBufferReleaseAll();
        g_professions = TextEncodeIdParams(900, {{1, 20u}});
    }
    const char16_t *Tip() {
        Fresh();
        return PtPartyEntryTipText(kParty);
    }
    // The same lines, each encoded alone.
    uint32_t Plain() {
        Fresh();
        const char16_t *none = TextEncodeId(kTextNone);
        uint32_t made = 0;
        for (uint32_t i = 0; i < kLines; ++i)
            made += TextEncodeIdParams(i % 8 ? kTextHero : kTextMember, {{10, g_professions}, {11, none}}) ? 1 : 0;
        return made;
    }
    bench_ui::Screen *screen = nullptr;
};

Party &TheParty() {
    static Party party;
    return party;
}

void BM_PtPartyEntryTip(benchmark::State &state) {
    Party &p = TheParty();
    if (PtPartySize(kParty) != kLines) {
        state.SkipWithError("the party does not hold its 68 members");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Tip());
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_PtPartyEntryTip)->Unit(benchmark::kMicrosecond);

void BM_PlainEncodedLines(benchmark::State &state) {
    Party &p = TheParty();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Plain());
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_PlainEncodedLines)->Unit(benchmark::kMicrosecond);

// Both in one run, interleaved: the tip's time over the plain lines'.
void BM_PtPartyEntryTipOverPlainLines(benchmark::State &state) {
    Party &p = TheParty();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { benchmark::DoNotOptimize(p.Tip()); },
                                         [&] { benchmark::DoNotOptimize(p.Plain()); }, 7, 50);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_PtPartyEntryTipOverPlainLines)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
