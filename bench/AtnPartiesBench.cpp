// The tournament window's party list rebuilt as it is every 5 seconds while
// a round's page arrives: 64 parties of a round in the pairing view (32
// pairs, shaded, in one category), the list made again and one frame laid
// out and drawn on the software device; beside a frame list of 64 rows of
// five plain texts each, made again and drawn the same way, in one run.
// Milliseconds per rebuild are reported; goal: within 4x of the plain rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

constexpr uint32_t kParties = 64, kTournament = 7, kRound = 1;

// A row of five plain texts side by side: the reference.
class PlainRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "BenchPlainRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_index = word ? uint32_t(*word) : 0;
    }
    void OnInitialize() {
        for (uint32_t i = 0; i < 5; ++i)
            FrCreate(frame, 0, i, CtlTextProc,
                     reinterpret_cast<uintptr_t>(TextEncodeIdParams(4, {{1, m_index * 5 + i}})), nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{m.width, 32};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        for (uint32_t i = 0; i < 5; ++i)
            GmCtlPut(FrGetChild(frame, int32_t(i)), a.clientWidth * float(i) / 5, 0, a.clientWidth / 5,
                     a.clientHeight);
    }

private:
    uint32_t m_index = 0;
};
uintptr_t PlainRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<PlainRow>::Proc(msg, value, out);
}

struct Round {
    Round() {
        MsCliModuleRegister();
        BenchPrefsAtDefaults();
        screen = new bench_ui::Screen(1024, 768);
        AtnContextCreate();
        // Phase 1 (state 2, second round number 0), four rounds.
        MsCliOnMsg176(kTournament, 1, 59000, 100298, 0, 100, 200, 300, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2);
        for (uint32_t i = 0; i < kParties; ++i) {
            const std::u16string name = u"Party " + std::u16string(1, char16_t(u'A' + i % 26)) +
                                        std::u16string(1, char16_t(u'a' + i / 26));
            MsCliOnMsg17d(1, name.c_str(), i % 3 ? u"VD" : u"", i ^ 1, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16,
                          i % 5, 1, i, 2 + i % 10);
        }
        MsCliOnMsg17e(kTournament, kRound, 0);
        list = FrCreate(0, 0, 1, AtnPartyListProc, 0, nullptr);
        Place(list);
        const uint32_t shown[2] = {kTournament, kRound};
        FrSendMsg(list, kAtnPartyListShow, UiWord<kAtnPartyListShow>(shown), nullptr);
        FrSendMsg(list, kAtnPartyListView, 0, nullptr);
        plain = FrCreate(0, 0, 2, CtlFrameListProc, 0, nullptr);
        Place(plain);
    }
    ~Round() {
        FrDestroy(list);
        FrDestroy(plain);
        AtnContextDestroy();
        delete screen;
    }
    static void Place(HFrame f) {
        const FrPoint at{0, 0};
        const FrSize size{700, 2400};
        FrSetRect(f, &at, &size);
    }
    void Parties() {
        FrSendMsg(list, kAtnPartyListRefresh, 0, nullptr);
        bench_ui::Frame(16);
    }
    // The rows category 1 shows (every party is of kind 1 and paired).
    uint32_t Shown() const {
        const HFrame groups = CtlViewGetContent(FrGetChild(list, 0));
        const HFrame group = groups ? FrGetChild(groups, 2) : 0;
        const HFrame rows = group ? FrGetChild(group, 1) : 0;
        uint32_t n = 0, id = 0;
        if (rows)
            CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            ++n;
            uint32_t next = 0;
            CtlFrameListGetRowRelative(rows, kCtlRowNext, id, nullptr, &next);
            id = next;
        }
        return n;
    }
    void PlainRows() {
        FrSendMsg(plain, 70, 0, nullptr);
        for (uint32_t i = 0; i < kParties; ++i)
            CtlFrameListAddRow(plain, 0, i + 1, PlainRowProc, i);
        bench_ui::Frame(16);
    }

    bench_ui::Screen *screen = nullptr;
    HFrame list = 0, plain = 0;
};

Round &TheRound() {
    static Round round;
    return round;
}

void BM_AtnPartyListRebuild(benchmark::State &state) {
    Round &r = TheRound();
    for (auto _ : state)
        r.Parties();
    if (r.Shown() != kParties)
        state.SkipWithError("the party list does not show the round's 64 parties");
    state.SetItemsProcessed(int64_t(state.iterations()) * kParties);
}
BENCHMARK(BM_AtnPartyListRebuild)->Unit(benchmark::kMillisecond);

void BM_PlainTextRowsRebuild(benchmark::State &state) {
    Round &r = TheRound();
    for (auto _ : state)
        r.PlainRows();
    state.SetItemsProcessed(int64_t(state.iterations()) * kParties);
}
BENCHMARK(BM_PlainTextRowsRebuild)->Unit(benchmark::kMillisecond);

// Both in one run, interleaved: the party list's time over the plain rows'.
void BM_AtnPartyListOverPlainRows(benchmark::State &state) {
    Round &r = TheRound();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { r.Parties(); }, [&] { r.PlainRows(); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 4.0;
}
BENCHMARK(BM_AtnPartyListOverPlainRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
