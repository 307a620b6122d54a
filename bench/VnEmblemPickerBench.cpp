// The guild tabard's emblem picker made, laid out, built and destroyed:
// 174 emblem cells, each loading its emblem's texture, dropping a level and
// tinting it into the shared emblem list; beside it, measured in the same
// run, 174 image cells (CtlImgProc) over one shared texture in a frame
// list. On the software device with pixel work switched off. Goal: within
// 10x, the textures dominating (counter "ratio": the picker's time over the
// cells', the best of interleaved rounds).
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Vendor/VnGuildApi.h"
#include "VnBench.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kCells = 174;
constexpr uint32_t kArtFile = 61201;

using vn_bench::Settle;

void Place(HFrame f) {
    const FrPoint at{20, 40};
    const FrSize size{400, 136};
    FrSetRect(f, &at, &size);
}

void Picker() {
    const GuildTabard design{{0, 0, 0, 0, 0, 90, 0}};
    const HFrame picker = FrCreate(0, 0, 7, VnGuildTabardEmblem, reinterpret_cast<uintptr_t>(&design), nullptr);
    Place(picker);
    Settle();
    FrDestroy(picker);
}

void Cells(HGrMaterial material, const float *extent, const float *origin) {
    const HFrame list = FrCreate(0, 0, 7, CtlFrameListProc, 0, nullptr);
    Place(list);
    const float natural[2] = {64, 64};
    for (uint32_t i = 0; i < kCells; ++i) {
        const HFrame cell = CtlFrameListAddRow(list, 0, i, CtlImgProc, 0);
        CtlImgSetImage(cell, material, extent, origin, natural);
    }
    Settle();
    FrDestroy(list);
}

void BM_VnEmblemPicker(benchmark::State &state) {
    bench_ui::Screen screen(kWidth, kHeight);
    const FrCellSize cell{64, 64}, image{256, 64};
    const HFrameImageList art =
        FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(kArtFile).name, 3);
    float extent[2] = {}, origin[2] = {};
    const HGrMaterial material = FrImgListGetCell(art, 0, extent, origin);
    for (auto _ : state)
        Picker();
    state.counters["ratio"] =
        bench_ratio::Interleaved([&] { Picker(); }, [&] { Cells(material, extent, origin); }, 9, 4);
    state.counters["cells"] = kCells;
    HandleClose(HandleOf(material));
    HandleClose(HandleOf(art));
}
BENCHMARK(BM_VnEmblemPicker)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
