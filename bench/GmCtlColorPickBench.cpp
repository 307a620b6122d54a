// The colour picker's rebuild. Rebuild64: a picker of 64 item colours gets
// new colours (control message 72): the shared fill copied into a blank
// texture, 64 tinted copies stored into its own cells; milliseconds a
// rebuild, reported. Blank64: the same 64 textures made with
// GrTextureCreateBlank alone, the reference the rebuild is read beside.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchUiFrame.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Ctl/GmCtlColorPickApi.h"
#include "Img/ImgApi.h"

namespace {

constexpr uint32_t kSwatches = 64;

void Rebuild64(benchmark::State &state) {
    bench_ui::Screen screen(1024, 768);
    std::vector<uint32_t> colors(kSwatches);
    for (uint32_t i = 0; i < kSwatches; ++i)
        colors[i] = 1 + i % 13;
    const ColorPickSetup setup{colors.data(), kColorPickItem, 0, kSwatches, 4, 0};
    const HFrame picker = FrCreate(0, 0, 700, ColorPickProc, reinterpret_cast<uintptr_t>(&setup), nullptr);
    int32_t selected = 0;
    for (auto _ : state) {
        selected = (selected + 1) % int32_t(kSwatches);
        const ColorPickColors next{colors.data(), selected};
        FrSendMsg(picker, kColorPickMsgColors, reinterpret_cast<uintptr_t>(&next), nullptr);
    }
    FrDestroy(picker);
}
BENCHMARK(Rebuild64)->Iterations(20)->Unit(benchmark::kMillisecond);

void Blank64(benchmark::State &state) {
    bench_ui::Screen screen(1024, 768);
    std::vector<HGrTexture> textures(kSwatches);
    for (auto _ : state) {
        for (HGrTexture &t : textures)
            t = GrTextureCreateBlank(kImgFmtDxt3, ImgSize{32, 32}, 0, GR_TEX_NO_MIPS);
        state.PauseTiming();
        for (HGrTexture &t : textures)
            HandleCloseClear(&t);
        state.ResumeTiming();
    }
}
BENCHMARK(Blank64)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
