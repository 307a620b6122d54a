// The store's start page headless at 1024 x 768 with one raster thread: the
// store window over the price list of a store account, its backdrop's
// clear and springs, the header, the banner, the two sections' 33 tiles and
// the navigation bar, one frame an iteration (tick and render through the
// Direct3D 9 back end and the software device, the frame end with its
// present to the headless presenter). The reference in the same run is
// Vd's start-up screen's frame on the same device. Goal: within 2x (the
// run ends with the ratio of the medians of the repetitions).
//
// Figures (Release, a host of 15 cores shared with other builds at a load
// average of 37, medians of 5): the start page 3.48 ms a frame beside the
// start-up screen's 17.59 ms, ratio 0.20. The archive of the benchmark has
// none of the store's art, so the backdrop's models and the pictures are
// left out as in the test world; the start-up screen's two full-screen
// textured quads are most of its time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMedians.h"
#include "BenchStartScreen.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreWindowInt.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;

// The store requests go nowhere: the bench posts the answers itself.
const StoreAuthOps kNoServer = {
    [](uint32_t) {}, [] {}, [] {}, [](const StoreLoginRecord &) {}, [](const StoreAccountRecord &) {},
    [](const StoreOrderRecord &) {}, [] {}, [] {},
};

void StoreStartFrames(benchmark::State &state, const bench_ui::UiBenchFrames &frames);

void Post(uint32_t code, const void *data, uint32_t size) {
    const FrPostedMsg posted{0, code, size, data};
    FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&posted), nullptr);
}

void BM_StoreStartFrame(benchmark::State &state) {
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    {
        bench_ui::UiBenchFrames frames(kW, kH, 1);
        StoreStartFrames(state, frames);
    }
    PropSetContext(nullptr);
    PropContextDestroy(context);
}

void StoreStartFrames(benchmark::State &state, const bench_ui::UiBenchFrames &frames) {
    if (!frames.device) {
        state.SkipWithError("no device");
        return;
    }
    StoreSetAuthForTest(&kNoServer);
    const StoreOpenRecord opening{0, 0, 0};
    const HFrame store = FrCreate(0, 0x40, 4, StoreFrameProc, reinterpret_cast<uintptr_t>(&opening), nullptr);
    const FrPoint at{0, 0};
    const FrSize size{float(kW), float(kH)};
    FrSetRect(store, &at, &size);
    const uint32_t linked = 0;
    Post(kGcNotifyStore, &linked, sizeof linked);
    auto list = std::make_unique<GcCatalogRecord>();
    list->a = 1;
    list->count = 20;
    for (uint32_t i = 0; i < list->count; ++i)
        list->ids[i] = i;
    Post(kGcNotifyCatalog, list.get(), sizeof *list);
    // Steady state: laid out, texts decoded, the backdrop's springs settled.
    for (int i = 0; i < 120; ++i)
        bench_ui::Frame(16);
    if (!FrGetChild(store, kStoreStartPage))
        state.SkipWithError("no start page");
    for (auto _ : state)
        bench_ui::Frame(16);
    FrDestroy(store);
    StoreSetAuthForTest(nullptr);
}

void BM_StartScreenFrame(benchmark::State &state) {
    bench_ui::StartScreenFrames(state, kW, kH, 1);
}

BENCHMARK(BM_StoreStartFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Prints as usual, then the start page's frame over the start-up screen's:
// the medians of each benchmark's repetitions.
int main(int argc, char **argv) {
    return bench_median::Main(argc, argv, [](const bench_median::Medians &m) {
        const double *store = m.Real("BM_StoreStartFrame"), *screen = m.Real("BM_StartScreenFrame");
        if (store && screen && *screen > 0.0)
            printf("store start page frame %.2f ms, start-up screen frame %.2f ms, ratio %.2f (goal: within 2)\n",
                   *store, *screen, *store / *screen);
    });
}
