// The layout helper on a window of 200 nodes: a column of 18 rows, each a
// spacer and nine children with margins and size modes, and one child
// below them. Measure and arrange run side by side, in microseconds; no
// reference does the same work, so the figures are reported as they are.
#include <benchmark/benchmark.h>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrPriv.h"

namespace {

constexpr uint32_t kRows = 18, kPerRow = 9;

uintptr_t SizedProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure) {
        const auto *record = reinterpret_cast<const FrMeasureRecord *>(value);
        *record->desired = FrSize{float(10 + FrGetChildId(msg->frame) % 7), 12.0f};
    }
    return FrDefProc(msg, value, out);
}

struct Window {
    Window() {
        FrResetForTest();
        FrCreateRoot();
        FrUpdateScreenMetrics(1600, 1200);
        owner = FrCreate(0, 0, 0, SizedProc, 0, nullptr);
        const FrPoint pos{0, 0};
        const FrSize size{1200, 800};
        FrSetRect(owner, &pos, &size);
        layout.frame = owner;
        CtlLayoutBeginColumn(&layout, 0, 0, 0);
        uint32_t id = 1;
        for (uint32_t r = 0; r < kRows; ++r) {
            CtlLayoutBeginRow(&layout, 3, 0, 1)->SetMargins(2, 1, 2, 1);
            CtlLayoutAddSpace(&layout, 4, kFrPlaceLeft, 0);
            for (uint32_t c = 0; c < kPerRow; ++c, ++id) {
                FrCreate(owner, 0, id, SizedProc, 0, nullptr);
                Ui::CLayout::SizeNode *n = CtlLayoutAddChild(&layout, id, c % 3 == 2 ? 2 : 0, c % 2, 1);
                if (c % 4 == 1)
                    n->SetSize(FrSize{30, 0}, Ui::CLayout::kAtLeast);
                n->SetMargins(1, 0, 1, 0);
            }
            CtlLayoutEnd(&layout);
        }
        FrCreate(owner, 0, id, SizedProc, 0, nullptr);
        CtlLayoutAddChild(&layout, id, 3, 2, 1);
        CtlLayoutEnd(&layout);
        FrLayoutRun();
    }
    ~Window() {
        CtlLayoutClear(&layout);
        FrDestroyRecord(FrRoot());
        FrResetForTest();
    }
    HFrame owner = 0;
    Ui::CLayout layout;
};

void BM_CtlLayoutMeasure(benchmark::State &state) {
    Window w;
    const FrSize available{1200, 800};
    FrSize out{};
    for (auto _ : state) {
        CtlLayoutMeasure(&w.layout, &out, &available);
        benchmark::DoNotOptimize(out);
    }
    state.counters["nodes"] = 200;
}
BENCHMARK(BM_CtlLayoutMeasure)->Unit(benchmark::kMicrosecond);

void BM_CtlLayoutArrange(benchmark::State &state) {
    Window w;
    const FrRectF rect{0, 0, 1200, 800};
    for (auto _ : state) {
        CtlLayoutArrange(&w.layout, &rect);
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = 200;
}
BENCHMARK(BM_CtlLayoutArrange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
