// The shared controls' images. Counter "ratio" on each row: the product's
// time over its reference's, measured interleaved in the same run.
//
// SkillImageFrames: 300 skill images with their overlays (recharge clock,
// hotkey, corner mark, frame) drawn again every frame (a full HUD and deck
// builder), beside 300 frames that each add one plain FrAddImage quad.
// Goal: within 1.5x. The row with argument 0 draws the images without
// overlays: one frame and one model each, as the reference.
//
// TexCacheAcquireRelease: 100,000 acquire and release pairs over 2,000 file
// ids in the icon texture cache, beside std::unordered_map reference
// counting of the same ids. Reported (the cache's chains lengthen past its
// 1,024 buckets by design).
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "Base/rtl/Random.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Engine/Gr/GrBuild.h"
#include "Game/Ctl/GmCtlApi.h"

namespace {

constexpr uint32_t kImages = 300;

std::vector<HFrame> Grid(FrProc proc) {
    std::vector<HFrame> frames;
    for (uint32_t i = 0; i < kImages; ++i) {
        const HFrame f = FrCreate(0, 0, int32_t(1000 + i), proc, 0, nullptr);
        const FrPoint at{float(i % 25) * 40, float(i / 25) * 40};
        const FrSize size{36, 36};
        FrSetRect(f, &at, &size);
        frames.push_back(f);
    }
    return frames;
}

void SkillImageFrames(benchmark::State &state) {
    const bool overlays = state.range(0) != 0;
    bench_ui::Screen screen(1024, 768);
    bench_ui::g_plainMaterial = GrBuildColorMaterial(0xFFFFFFFFu, 992, 0);
    const std::vector<HFrame> images = Grid(GmCtlSkImageProc), plain = Grid(bench_ui::PlainQuadProc);
    const float recharge[2] = {1e6f, 2e6f};
    for (uint32_t i = 0; i < kImages && overlays; ++i) {
        FrSendMsg(images[i], kGmSkImageRecharge, reinterpret_cast<uintptr_t>(recharge), nullptr);
        FrSendMsg(images[i], kGmSkImageHotkey, 49 + i % 9, nullptr);
        FrSendMsg(images[i], kGmSkImageCorner, 1, nullptr);
        FrSendMsg(images[i], kGmSkImageFrame, 1, nullptr);
    }
    bench_ui::Frame(16);
    auto redraw = [](const std::vector<HFrame> &frames, const std::vector<HFrame> &hidden) {
        for (HFrame f : hidden)
            FrShow(f, 0);
        for (HFrame f : frames) {
            FrShow(f, 1);
            FrInvalidate(f);
        }
        bench_ui::Frame(16);
    };
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { redraw(images, plain); }, [&] { redraw(plain, images); }, 5, 20);
    state.counters["ratio"] = ratio;
    for (HFrame f : images)
        FrDestroy(f);
    for (HFrame f : plain)
        FrDestroy(f);
    HandleCloseClear(&bench_ui::g_plainMaterial);
}
// Argument 1: with the four overlays; 0: the bare image (one model a frame,
// as the reference).
BENCHMARK(SkillImageFrames)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void TexCacheAcquireRelease(benchmark::State &state) {
    constexpr uint32_t kIds = 2000, kCalls = 100000;
    // The ids from the default context's generator, before the screen's own.
    RandomSetSeeds(163, 164);
    std::vector<uint32_t> ids(kCalls);
    for (uint32_t &id : ids)
        id = 1 + RandomGet() % kIds;
    RandomRegister();
    bench_ui::Screen screen(64, 64);
    GmCtlTextureCache *cache = GmCtlTexCacheCreate();
    for (uint32_t id = 1; id <= kIds; ++id)
        GmCtlTexCachePreload(cache, id);
    std::unordered_map<uint32_t, uint32_t> counts;
    for (uint32_t id = 1; id <= kIds; ++id)
        counts[id] = 0;
    double ratio = 0;
    for (auto _ : state) {
        ratio = bench_ratio::Interleaved(
            [&] {
                for (uint32_t id : ids) {
                    GmCtlTexCacheAcquire(cache, id, nullptr);
                    GmCtlTexCacheRelease(cache, id);
                }
            },
            [&] {
                for (uint32_t id : ids) {
                    ++counts[id];
                    benchmark::DoNotOptimize(--counts.find(id)->second);
                }
            },
            5, 2);
    }
    state.counters["ratio"] = ratio;
    GmCtlTexCacheDestroy(cache);
}
BENCHMARK(TexCacheAcquireRelease)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
