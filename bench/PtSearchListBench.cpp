// The party search's parties page with 500 listings: the page made anew
// (every listing filed into its group, rows sorted by requests and key,
// one frame laid out and drawn) and a re-filter when the other-regions
// preference flips (half the listings of another region); beside a frame
// list of 500 selectable rows added and sorted by a key, in one run.
// Goal: within 2x of the plain rows. A listing row is seven frames (itself,
// icon, backdrop, name, three markup lines) and four texts; a plain row is
// two frames and one text, so the page is also set beside 500 rows of the
// listing row's own shape to show what the listing costs beyond its frames
// and texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "App/PrefApi.h"
#include "BenchClientScope.h"
#include "BenchPartyWorld.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Chat/CtFilterInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Party/PyCliMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtSearchApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

constexpr uint32_t kListings = 500, kHome = 1, kAway = 3;

// A selectable row 24 high made with its index, sorted by a key of it.
class IndexedRow : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_index = word ? uint32_t(*word) : 0;
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{m.width, 24};
    }
    uint32_t Key() const { return m_index * 7919 % kListings; }

protected:
    uint32_t m_index = 0;
};
template <class Row>
uint32_t RowAfter(HFrame a, HFrame b) {
    const auto *x = CtlInstanceOf<Row>(a);
    const auto *y = CtlInstanceOf<Row>(b);
    return x && y && x->Key() > y->Key() ? 1 : 0;
}

// A selectable row of one text: the reference.
class PlainRow : public IndexedRow {
public:
    static constexpr const char *kProcName = "BenchPlainSearchRow";
    void OnInitialize() {
        FrCreate(frame, 0, 0, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeIdParams(4, {{1, m_index}})), nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        GmCtlPut(FrGetChild(frame, 0), 0, 0, a.clientWidth, a.clientHeight);
    }
};
uintptr_t PlainRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<PlainRow>::Proc(msg, value, out);
}

// A selectable row of the listing row's shape: a selection backdrop, one
// text and three markup lines, each given its own encoded text, in four
// columns. The second reference: the same frames and texts per row without
// the listing's reads, filter and tip.
class ShapedRow : public IndexedRow {
public:
    static constexpr const char *kProcName = "BenchShapedSearchRow";
    void OnInitialize() {
        if (const HFrame backdrop = FrCreate(frame, 0, 6, GmCtlSelectionProc, 0, nullptr))
            FrSetOrder(backdrop, -1);
        FrCreate(frame, 0, 1, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeIdParams(4, {{1, m_index}})), nullptr);
        for (int32_t id = 3; id <= 5; ++id)
            if (const HFrame line = FrCreate(frame, 0, id, CtlTextMlProc, 0, nullptr))
                CtlTextMlSetText(line, TextEncodeIdParams(4, {{1, m_index + uint32_t(id)}}));
    }
    void OnArranged(const FrArrangedMsg &a) override {
        GmCtlPut(FrGetChild(frame, 6), 0, 0, a.clientWidth, a.clientHeight);
        const float widths[4] = {200, 50, 60, std::max(a.clientWidth - 316, 0.0f)};
        float x = 0;
        for (int32_t i = 0; i < 4; ++i) {
            GmCtlPut(FrGetChild(frame, i == 0 ? 1 : i + 2), x, 0, widths[i], a.clientHeight);
            x += widths[i] + 2;
        }
    }
};
uintptr_t ShapedRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ShapedRow>::Proc(msg, value, out);
}

struct Listings {
    Listings() {
        PyCliModuleRegister();
        BenchPrefsAtDefaults();
        scope = new BenchClientScope();
        static const PyCliWorld quiet = bench_party::QuietWorld();
        PyCliGetContext()->world = &quiet;
        // The descriptions pass the chat filter: its lists without files.
        static const CtFilterHost kNoFiles = {
            [] { return 0u; }, [](char16_t *out, uint32_t) { out[0] = 0; },
            [](FileName, CArray<uint8_t> *, uint64_t *) -> uint32_t { return 0; }};
        CtFilterSetHost(&kNoFiles);
        screen = new bench_ui::Screen(1024, 768);
        GcSetRegion(2);
        MsCliGetContext()->districtLanguage = kHome;
        for (uint32_t i = 1; i <= kListings; ++i)
            PyCliOnMsg1df(i, 7, i % 2 ? kHome : kAway, 1 + i % 7, i % 3, i % 5, i % 2, u"Vendral", u"Tolvaric", 1, 2,
                          20, i * 7919 % kListings);
        plain = FrCreate(0, 0x8000, 2, CtlFrameListSelProc, 0, nullptr);
        Place(plain);
    }
    ~Listings() {
        if (page)
            FrDestroy(page);
        FrDestroy(plain);
        delete screen;
        delete scope;
    }
    static void Place(HFrame f) {
        const FrPoint at{0, 0};
        const FrSize size{700, 700};
        FrSetRect(f, &at, &size);
    }
    uint32_t Count() const {
        uint32_t n = 0, cursor = 0;
        while (PyCliSearchNext(&cursor))
            ++n;
        return n;
    }
    void Page() {
        if (page)
            FrDestroy(page);
        page = FrCreate(0, 0, 1, PtSearchPartyListProc, 0, nullptr);
        Place(page);
        bench_ui::Frame(16);
    }
    void Refilter() {
        PrefSetFlag(kPtSearchPrefAllRegions, PrefGetFlag(kPtSearchPrefAllRegions) ? 0 : 1);
        FrSendMsg(page, kPtSearchListRegion, 0, nullptr);
        bench_ui::Frame(16);
    }
    void PlainRows() { Rows(PlainRowProc, &RowAfter<PlainRow>); }
    void ShapedRows() { Rows(ShapedRowProc, &RowAfter<ShapedRow>); }
    void Rows(FrProc proc, uint32_t (*after)(HFrame, HFrame)) {
        FrSendMsg(plain, 70, 0, nullptr);
        FrSendMsg(plain, 84, 0, nullptr);
        for (uint32_t i = 0; i < kListings; ++i)
            CtlFrameListAddRow(plain, 0, i + 1, proc, i);
        FrSendMsg(plain, 84, reinterpret_cast<uintptr_t>(after), nullptr);
        bench_ui::Frame(16);
    }

    BenchClientScope *scope = nullptr;
    bench_ui::Screen *screen = nullptr;
    HFrame page = 0, plain = 0;
};

Listings &TheListings() {
    static Listings listings;
    return listings;
}

void BM_PtSearchPageCreate(benchmark::State &state) {
    Listings &l = TheListings();
    if (l.Count() != kListings)
        state.SkipWithError("the party client does not hold the 500 listings");
    for (auto _ : state)
        l.Page();
    state.SetItemsProcessed(int64_t(state.iterations()) * kListings);
}
BENCHMARK(BM_PtSearchPageCreate)->Unit(benchmark::kMillisecond);

void BM_PtSearchRefilter(benchmark::State &state) {
    Listings &l = TheListings();
    l.Page();
    for (auto _ : state)
        l.Refilter();
    state.SetItemsProcessed(int64_t(state.iterations()) * kListings);
}
BENCHMARK(BM_PtSearchRefilter)->Unit(benchmark::kMillisecond);

void BM_PlainSelectableRowsSorted(benchmark::State &state) {
    Listings &l = TheListings();
    for (auto _ : state)
        l.PlainRows();
    state.SetItemsProcessed(int64_t(state.iterations()) * kListings);
}
BENCHMARK(BM_PlainSelectableRowsSorted)->Unit(benchmark::kMillisecond);

// Both in one run, interleaved: the page's creation and its re-filter over
// the plain rows'.
void BM_PtSearchOverPlainRows(benchmark::State &state) {
    Listings &l = TheListings();
    double create = 0, refilter = 0;
    for (auto _ : state) {
        create = bench_ratio::Interleaved([&] { l.Page(); }, [&] { l.PlainRows(); }, 5, 3);
        refilter = bench_ratio::Interleaved([&] { l.Refilter(); }, [&] { l.PlainRows(); }, 5, 3);
    }
    state.counters["create_ratio"] = create;
    state.counters["refilter_ratio"] = refilter;
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_PtSearchOverPlainRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// The page's creation over rows of its own rows' shape: what the listing
// row costs beyond its frames and texts.
void BM_PtSearchOverShapedRows(benchmark::State &state) {
    Listings &l = TheListings();
    double create = 0;
    for (auto _ : state)
        create = bench_ratio::Interleaved([&] { l.Page(); }, [&] { l.ShapedRows(); }, 5, 3);
    state.counters["create_ratio"] = create;
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_PtSearchOverShapedRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
