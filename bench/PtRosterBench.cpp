// The party roster laid out again: a party of 8 players with 7 heroes each
// and 4 henchmen in one roster (68 rows, 56 of them hero sub-rows inside the
// players' rows; pets need the agent module's characters and are left
// out), arranged and measured at a new width each
// round, beside a frame list of 88 plain text rows arranged the same way,
// interleaved in one run on the software device. Milliseconds per layout
// are reported; counter "ratio" the roster's time over the plain rows';
// goal: within 2x.
#include <benchmark/benchmark.h>

#include "BenchClientScope.h"
#include "BenchPartyWorld.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Party/PyCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Party/PtApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kParty = 3, kPlayers = 8, kHeroes = 7, kHenchmen = 4, kPlainRows = 88;

struct Party {
    Party() {
        BenchPrefsAtDefaults();
        static const PyCliWorld quiet = bench_party::QuietWorld(
            [](uint32_t code, const uintptr_t *words, uint32_t) { FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr); });
        PropRegisterCreate(kPyCliPropSlot, PyCliContextCreate);
        PropRegisterDestroy(kPyCliPropSlot, PyCliContextDestroy);
        ChCliModuleRegister();
        scope = new BenchClientScope();
        PyCliGetContext()->world = &quiet;
        screen = new bench_ui::Screen(1024, 768);
        PyCliDescribeBegin(kParty);
        uint32_t agent = 5000;
        for (uint32_t p = 0; p < kPlayers; ++p) {
            PyCliPlayerAdd(kParty, 100 + p, 1);
            for (uint32_t h = 0; h < kHeroes; ++h)
                PyCliHenchmanAdd(kParty, 100 + p, ++agent, 1, 0);
        }
        for (uint32_t h = 0; h < kHenchmen; ++h)
            PyCliHeroAdd(kParty, ++agent, u"Tolvaric", 0, 0);
        PyCliDescribeEnd(kParty);
        static const uint32_t party = kParty;
        roster = FrCreate(0, 0x300, 1, PtRosterProc, reinterpret_cast<uintptr_t>(&party), nullptr);
        plain = FrCreate(0, 0, 2, CtlFrameListProc, 0, nullptr);
        for (uint32_t i = 0; i < kPlainRows; ++i)
            CtlFrameListAddRow(plain, 0, i + 1, CtlTextProc,
                               reinterpret_cast<uintptr_t>(TextEncodeIdParams(4, {{1, i}})));
        Layout(roster);
        Layout(plain);
    }
    ~Party() {
        FrDestroy(roster);
        FrDestroy(plain);
        delete screen;
        delete scope;
    }
    // A new width makes every row measure and arrange again.
    void Layout(HFrame f) {
        width = width == 300 ? 301 : 300;
        const FrPoint at{0, 0};
        const FrSize size{width, 2400};
        FrSetRect(f, &at, &size);
        bench_ui::Frame(16);
    }
    uint32_t Rows() const {
        uint32_t n = 0;
        for (const uint32_t listId : {kPtRosterPlayers, kPtRosterHenchmen}) {
            const HFrame list = FrGetChild(roster, listId);
            uint32_t id = 0;
            CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &id);
            while (id) {
                ++n;
                if (listId == kPtRosterPlayers) {
                    uint32_t slots[kPtPlayerRowHeroSlots] = {};
                    FrSendMsg(FrGetChild(list, int32_t(id)), kPtPlayerRowQuerySlots, 0, slots);
                    for (const uint32_t s : slots)
                        n += s ? 1 : 0;
                }
                uint32_t next = 0;
                CtlFrameListGetRowRelative(list, kCtlRowNext, id, nullptr, &next);
                id = next;
            }
        }
        return n;
    }

    BenchClientScope *scope = nullptr;
    bench_ui::Screen *screen = nullptr;
    HFrame roster = 0, plain = 0;
    float width = 300;
};

Party &TheParty() {
    static Party party;
    return party;
}

void BM_PtRosterLayout(benchmark::State &state) {
    Party &p = TheParty();
    for (auto _ : state)
        p.Layout(p.roster);
    if (p.Rows() != kPlayers * (1 + kHeroes) + kHenchmen)
        state.SkipWithError("the roster does not hold the party's rows");
}
BENCHMARK(BM_PtRosterLayout)->Unit(benchmark::kMillisecond);

void BM_PlainTextRowsLayout(benchmark::State &state) {
    Party &p = TheParty();
    for (auto _ : state)
        p.Layout(p.plain);
}
BENCHMARK(BM_PlainTextRowsLayout)->Unit(benchmark::kMillisecond);

void BM_PtRosterOverPlainRows(benchmark::State &state) {
    Party &p = TheParty();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { p.Layout(p.roster); }, [&] { p.Layout(p.plain); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_PtRosterOverPlainRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
