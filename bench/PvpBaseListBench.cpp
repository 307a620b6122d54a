// A PvP base list rebuilt over 339 fixture rows (the row test over the
// table, the rows made and sorted, their names and descriptions set and
// decoded in the frame that follows), beside a list of child frames given
// 339 static-text rows, in one run. Goal: within 2x. A base row is four
// frames (itself, its picture, name and description), two decoded texts and
// a stack measured by its texts; a static-text row is one frame and one text
// measuring nothing, so the list is also set beside 339 rows of its own
// shape (picture, two texts, the same placement) to show what its rules
// cost beyond its frames and texts.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Pvp/PvpApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

constexpr uint32_t kRows = 339, kAgent = 50;

// A row of the base row's shape: the upgrade's picture and two texts, its
// name and its description, stacked beside it and measured by their
// height. The second reference: the same frames, texts and placement per
// row without the requirement checks, the sort keys and the list's rules.
const char16_t *g_shapedTexts[2 * kRows];
class ShapedRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "BenchShapedBaseRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_index = word ? uint32_t(*word) : 0;
    }
    void OnInitialize() {
        const GmItemImageDesc image{0, 0, m_index + 1, kGmItemSourcePvpUpgrade};
        m_image = FrCreate(frame, 0, 2, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&image), nullptr);
        m_name = FrCreate(frame, 0x20300, 0, CtlTextProc, reinterpret_cast<uintptr_t>(g_shapedTexts[2 * m_index]),
                          nullptr);
        m_desc = FrCreate(frame, 0x40300, 1, CtlTextProc,
                          reinterpret_cast<uintptr_t>(g_shapedTexts[2 * m_index + 1]), nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        Place(&r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF r{0, 0, m.width, m.height};
        FrSize grown{0, 0};
        Place(&r, &grown);
        *m.desired = {m.width, std::max(grown.h, 64.0f) + FrGetFontHeight(frame) / 2};
    }

private:
    void Place(FrRectF *r, FrSize *grown) {
        const float l = FrGetFontHeight(frame);
        FrRectInset(kFrPlaceTop | kFrPlaceBottom, r, l / 4);
        FrRectPlacement fixed{1 | 8, 52, 64, 0, 0, 0, 0};
        const uint32_t text = kFrPlaceTop | kFrPlaceConsumeHeight | kFrPlaceLeft | kFrPlaceFillWidth;
        const auto place = [&](HFrame f, uint32_t flags, FrRectPlacement *p) {
            if (grown)
                FrRectPlaceGrow(f, flags, r, grown, p);
            else
                FrRectPlace(f, flags, r, p);
        };
        place(m_image, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeWidth, &fixed);
        FrRectInset(kFrPlaceLeft, r, l / 2);
        place(m_name, text, nullptr);
        place(m_desc, text, nullptr);
    }
    uint32_t m_index = 0;
    HFrame m_image = 0, m_name = 0, m_desc = 0;
};
uintptr_t ShapedRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ShapedRow>::Proc(msg, value, out);
}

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
        for (uint32_t i = 0; i < kRows; ++i) {
            descriptions.push_back(TextEncodeIdParams(8, {{7, u"Upgrade of the bases of one chapter"}}));
            g_shapedTexts[2 * i] = names[i].c_str();
        }
        for (uint32_t i = 0; i < kRows; ++i)
            g_shapedTexts[2 * i + 1] = descriptions[i].c_str();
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

    void ShapedRows() {
        FrSendMsg(plain, 70, 0, nullptr);
        for (uint32_t i = 0; i < kRows; ++i)
            CtlFrameListAddRow(plain, 0, i + 1, ShapedRowProc, i);
        bench_ui::Frame(16);
    }

    bench_ui::Screen *screen = nullptr;
    BenchClientScope *scope = nullptr;
    std::vector<std::u16string> names, descriptions;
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

// The rebuild over rows of the base rows' own shape: what the list's rows
// cost beyond their frames, texts and placement.
void BM_PvpBaseListOverShapedRows(benchmark::State &state) {
    Bases &b = TheBases();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { b.Rebuild(); }, [&] { b.ShapedRows(); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_PvpBaseListOverShapedRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
