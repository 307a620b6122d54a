// Drawing 1,000-row lists in the product's look beside the same lists with
// the controls' plain procs, on the software device (pixel work switched
// off): a multi-column list (UiCtlListProc beside CtlListProc) whose cells
// are all made dirty before each draw, and a list of 1,000 selectable rows
// (UiCtlSelectableProc beside CtlTextSelectableProc) whose rows are all
// invalidated before each draw, so that every content layer is rebuilt.
// Goal: within 1.2x (counter "ratio" on each row: the product's time over
// the plain procs', measured in the same run). The product's row texts have
// a shadow, which the font renders into levels and converts around their
// ink where plain text is composed from coloured glyph cells: counter "same
// text" is the ratio against the plain procs with the same shadow added to
// their texts, the skins' own share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlListInt.h"
#include "Engine/Controls/CtlSelect.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// The text requests of the rows (80, 81) and of the list (89 to 91).
enum RefTextMsg : uint32_t { kRefRowText = 80, kRefRowNumber = 81, kRefListFirst = 89, kRefListLast = 91 };
VD_UI_PAYLOAD(kRefRowText, const FrTextParams *)

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kRows = 1000;

// The list's encoded cells need the screen's text context.
using bench_ui::Screen;

// Side by side: a draw rebuilds only the frames it invalidated.
void Place(HFrame f, float x) {
    const FrPoint at{x, 40};
    const FrSize size{450, 600};
    FrSetRect(f, &at, &size);
}

std::u16string RowText(uint32_t r) {
    const std::string ascii = "row " + std::to_string(r);
    return std::u16string(ascii.begin(), ascii.end());
}

void Settle() {
    TextBufferReleaseAll();
    FrLayoutRun();
    FrContentTick(0.0f);
}

// A one-column list of kRows decoded rows, the middle one selected.
HFrame MakeList(FrProc proc, float x) {
    const HFrame list = FrCreate(0, 0, 0, proc, 0, nullptr);
    Place(list, x);
    CtlListCellDesc cell{};
    cell.flags = kCtlListDescText;
    for (uint32_t r = 0; r < kRows; ++r) {
        cell.text = TextEncodeId(2050);
        FrSendMsg(list, 70, reinterpret_cast<uintptr_t>(&cell), nullptr);
        const std::u16string text = RowText(r);
        const FrTextDecodedMsg decoded{CtlListLastSlotForTest(), text.c_str()};
        FrSendInternal(&FrLookup(list)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
    }
    FrSendMsg(list, 88, 10, nullptr);
    Settle();
    return list;
}

// A list of kRows selectable rows with literal texts, the tenth selected.
HFrame MakeRows(FrProc rowProc, float x, std::vector<HFrame> *rows) {
    const HFrame list = FrCreate(0, 0, 0, CtlFrameListSelProc, 0, nullptr);
    Place(list, x);
    for (uint32_t r = 0; r < kRows; ++r) {
        const HFrame row = CtlFrameListAddRow(list, kCtlSelSingleLine, r + 1, rowProc, 0);
        const std::u16string text = RowText(r);
        FrSendMsg(row, 79, reinterpret_cast<uintptr_t>(text.c_str()), nullptr);
        rows->push_back(row);
    }
    FrSendMsg((*rows)[10], 71, 0, nullptr);
    Settle();
    return list;
}

void DrawList(HFrame list) {
    const CtlListCellRef all{-1, 0};
    FrSendMsg(list, 73, reinterpret_cast<uintptr_t>(&all), nullptr);
    FrLayoutRun();
    FrContentTick(0.0f);
}

void DrawRows(const std::vector<HFrame> &rows) {
    for (HFrame row : rows)
        FrInvalidate(row);
    FrContentTick(0.0f);
}

// Reference procs over the plain procs: their row texts in their own
// colours with the product's text shadow.
uintptr_t Shadowed(const FrameMsg *msg, uintptr_t value, void *out) {
    FrTextParams t = *UiArg<kRefRowText>(value);
    t.textFlags |= 0x10;
    return FrDefProc(msg, UiWord<kRefRowText>(&t), out);
}

uintptr_t ShadowListTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= kRefListFirst && msg->id <= kRefListLast)
        return Shadowed(msg, value, out);
    return FrDefProc(msg, value, out);
}

uintptr_t ShadowRowTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kRefRowText || msg->id == kRefRowNumber)
        return Shadowed(msg, value, out);
    return FrDefProc(msg, value, out);
}

double Ratio(auto product, auto reference) {
    return bench_ratio::Interleaved(product, reference, 15, 10);
}

void BM_UiCtlListDraw(benchmark::State &state) {
    Screen screen(kWidth, kHeight);
    const HFrame product = MakeList(UiCtlListProc, 20);
    const HFrame plain = MakeList(CtlListProc, 520);
    for (auto _ : state)
        DrawList(product);
    state.counters["ratio"] = Ratio([&] { DrawList(product); }, [&] { DrawList(plain); });
    FrPushProc(plain, ShadowListTextProc, 0);
    state.counters["same text"] = Ratio([&] { DrawList(product); }, [&] { DrawList(plain); });
    state.counters["rows"] = kRows;
    FrDestroy(product);
    FrDestroy(plain);
}
BENCHMARK(BM_UiCtlListDraw)->Unit(benchmark::kMicrosecond);

void BM_UiCtlSelectableRowsDraw(benchmark::State &state) {
    Screen screen(kWidth, kHeight);
    std::vector<HFrame> productRows, plainRows;
    const HFrame product = MakeRows(UiCtlSelectableProc, 20, &productRows);
    const HFrame plain = MakeRows(CtlTextSelectableProc, 520, &plainRows);
    for (auto _ : state)
        DrawRows(productRows);
    state.counters["ratio"] = Ratio([&] { DrawRows(productRows); }, [&] { DrawRows(plainRows); });
    for (HFrame row : plainRows)
        FrPushProc(row, ShadowRowTextProc, 0);
    state.counters["same text"] = Ratio([&] { DrawRows(productRows); }, [&] { DrawRows(plainRows); });
    state.counters["rows"] = kRows;
    FrDestroy(product);
    FrDestroy(plain);
}
BENCHMARK(BM_UiCtlSelectableRowsDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
