// Paging through a multi-column list of 10,000 rows and 4 columns, one text
// a cell, in a 600 x 600 list on the software device (pixel work switched
// off): each page is a bar request for the next page (code 8) and one
// draw of the list, in microseconds per page. Beside it, as the reference,
// the first draw of the same pages: their cells made dirty first, so that
// the draw measures them and builds their models again (cells keep their
// measurements while paging). Both are reported in microseconds per page,
// with a step of one row a draw for the models kept by rows that stay.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlListInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kRows = 10000, kColumns = 4;

const FrEvtOps kOps = {
    [](uint32_t, EvtHandlerProc, int32_t) {},
    [] { return uint32_t(0); },
    [](EvtWindowSize *out) {
        *out = {int32_t(kWidth), int32_t(kHeight)};
    },
    [](HGrDevice) {},
};

class ListScreen {
public:
    ListScreen() {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        PlatD3dSetRasterSkipPixels(true);
        PlatD3dProfile profile;
        PlatD3dProfileByName("default", &profile);
        PlatD3dSetProfile(profile);
        DxDdiRegister();
        device = GrDeviceCreate(kDdiTypeChoose, 0, nullptr);
        GrDeviceSetMode(device, kGrModeWindowed);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kWidth);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kHeight);
        GrDeviceApplySettings(device);
        FrResetForTest();
        FrSetEvtOpsForTest(&kOps);
        FrApiInit(device);
        const float widths[] = {0.4f, 0.2f, 0.2f};
        const CtlListCreate create{kColumns, widths, nullptr};
        list = FrCreate(0, 0, 0, CtlListProc, reinterpret_cast<uintptr_t>(&create), nullptr);
        const FrPoint at{40, 40};
        const FrSize size{600, 600};
        FrSetRect(list, &at, &size);
        CtlListCellDesc cells[kColumns]{};
        for (CtlListCellDesc &c : cells) {
            c.flags = kCtlListDescText;
            c.text = TextEncodeId(2050);
        }
        // Each cell's decoding is answered with its own text.
        for (uint32_t r = 0; r < kRows; ++r) {
            FrSendMsg(list, 70, reinterpret_cast<uintptr_t>(cells), nullptr);
            const uint32_t last = CtlListLastSlotForTest();
            for (uint32_t c = 0; c < kColumns; ++c) {
                const std::string ascii = "row " + std::to_string(r) + " cell " + std::to_string(c);
                const std::u16string text(ascii.begin(), ascii.end());
                const FrTextDecodedMsg decoded{last - kColumns + 1 + c, text.c_str()};
                FrSendInternal(&FrLookup(list)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
            }
        }
        TextBufferReleaseAll();
        FrLayoutRun();
        FrContentTick(0.0f);
        bar = FrGetChild(list, 0);
    }
    ~ListScreen() {
        FrShutdown();
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        HandleClose(HandleOf(device));
        PlatD3dSetRasterSkipPixels(false);
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    ListScreen(const ListScreen &) = delete;
    ListScreen &operator=(const ListScreen &) = delete;

    int32_t First() const {
        int32_t first = 0;
        FrSendMsg(list, 79, 0, &first);
        return first;
    }
    // The next page, or back to the top after the last one.
    void NextPage() {
        const int32_t before = First();
        FrNotifyParent(bar, kCtlScrollPageForward, 0, nullptr);
        if (First() == before)
            FrSendMsg(list, 86, 0, nullptr);
    }
    void Draw() { FrContentTick(0.0f); }

    CPropContext *context = nullptr;
    HGrDevice device = nullptr;
    HFrame list = 0, bar = 0;
};

ListScreen *g_screen = nullptr;

ListScreen *Screen() {
    if (!g_screen)
        g_screen = new ListScreen;
    return g_screen;
}

void BM_CtlListPageWithBarRequest(benchmark::State &state) {
    ListScreen *s = Screen();
    FrSendMsg(s->list, 86, 0, nullptr);
    s->Draw();
    for (auto _ : state) {
        s->NextPage();
        s->Draw();
    }
    state.counters["rows"] = kRows;
    state.counters["rows a page"] = CtlMsg72Get(s->bar);
}
BENCHMARK(BM_CtlListPageWithBarRequest)->Unit(benchmark::kMicrosecond);

// One row down a draw: all but one visible row keep their models.
void BM_CtlListStepWithBarRequest(benchmark::State &state) {
    ListScreen *s = Screen();
    FrSendMsg(s->list, 86, 0, nullptr);
    s->Draw();
    for (auto _ : state) {
        const int32_t before = s->First();
        FrNotifyParent(s->bar, kCtlScrollStepForward, 0, nullptr);
        if (s->First() == before)
            FrSendMsg(s->list, 86, 0, nullptr);
        s->Draw();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_CtlListStepWithBarRequest)->Unit(benchmark::kMicrosecond);

void BM_RefCtlListFirstDrawOfPage(benchmark::State &state) {
    ListScreen *s = Screen();
    FrSendMsg(s->list, 86, 0, nullptr);
    s->Draw();
    for (auto _ : state) {
        state.PauseTiming();
        s->NextPage();
        s->Draw();
        const int32_t first = s->First(), page = int32_t(CtlMsg72Get(s->bar));
        state.ResumeTiming();
        // The page's cells become dirty: measured and built again.
        for (int32_t r = first; r <= first + page && r < int32_t(kRows); ++r) {
            const CtlListCellRef row{r, -1};
            FrSendMsg(s->list, 73, reinterpret_cast<uintptr_t>(&row), nullptr);
        }
        s->Draw();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_RefCtlListFirstDrawOfPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_screen;
    benchmark::Shutdown();
    return 0;
}
