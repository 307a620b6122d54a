// Props, side by side with a plain yardstick:
//   - PrSetView and PrRender of 2,000 props of which 10 % stand in the
//     cells the map's visibility sees, a fifth of them animated (the
//     generator's cube: two bones with keys, a looping sequence), the rest
//     one still triangle, against a plain loop calling ModelUpdate on the
//     same 200 models; goal: within 1.3x.
// The chunk's expansion has its own benchmark (PropBloatBench.cpp).
// Figures (Release, medians of 5, 2026-12-16, load 10 to 14 from other
// builds): view and render 25.2 us (CPU 21.3 us) against the plain loop's
// 20.4 us (CPU 18.0 us), 1.24x (1.18x by CPU): goal met; an earlier run of 3
// gave 22.6 us against 25.1 us. The difference is the sight query over the
// 28 x 28 cells of the view radius and one read of every drawn prop's
// record.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchMdlFile.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/PropInt.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint32_t kProps = 2000;
constexpr float kSide = 76800.0f;  // 50 x 50 cells of 1536 units
constexpr float kCell = 1536.0f;
constexpr uint32_t kPropsPerCell = 20;

// One triangle (under a skeleton of one bone and one sequence without
// length: still).
std::vector<uint8_t> TriangleMesh() {
    return BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, -10.0f});
}


struct PropScene {
    std::u16string still, moving;
    PrProps *props = nullptr;
    std::vector<HModel> visible;

    PropScene() {
        still = BenchWriteModelFile("PropBenchStill.mdl", TriangleMesh(), BenchStillSkeleton(0));
        const std::string cube = VD_BENCH_WORLDGEN_DIR "/models/cube.mdl";
        moving = std::u16string(cube.begin(), cube.end());
        MapParams settings{};
        settings.rect = MapRect{0.0f, 0.0f, kSide, kSide};
        props = PrCreate(&settings);
        // 20 props in each of 100 cells along the map's diagonal band; the
        // first 10 cells are seen.
        for (uint32_t i = 0; i < kProps; ++i) {
            const uint32_t cell = i / kPropsPerCell;
            const float x = (float(cell % 10) + 0.5f) * kCell + float(i % kPropsPerCell) * 40.0f - 400.0f;
            const float y = kSide - (float(cell / 10) + 0.5f) * kCell;
            PrPlacement r{};
            r.position = Vec3{x, y, 0.0f};
            r.forward = Vec3{0.0f, 1.0f, 0.0f};
            r.up = Vec3{0.0f, 0.0f, -1.0f};
            r.scale = 1.0f;
            r.radius = 10.0f;
            IProps::Prop *prop = PrCreateProp(props, r, (i % 5 == 0 ? moving : still).c_str());
            if (i % 5 == 0)
                PrPlaySequence(props, prop->ordinal, 10, 0);
        }
        for (uint32_t set = 0; set < 2; ++set) {
            const uint32_t *end = nullptr;
            auto *grid = const_cast<uint32_t *>(MapGetVisLevel(set, 3, &end));
            memset(grid, 0, size_t(end - grid) * sizeof(uint32_t));
        }
        // Cells (0..9, 0): the first row of the band.
        auto *seen = const_cast<uint32_t *>(MapGetVisLevel(0, 3, nullptr));
        seen[0] = 0x3FF;
    }
    ~PropScene() {
        PrDestroy(props);
        ModelFlushCaches();
        remove("PropBenchStill.mdl");
    }
    // The first frame builds the visible props' models.
    void Warm(CArray<void *> *list) {
        PrSetView(props, Vec3{7680.0f, kSide - 7680.0f, -800.0f}, Vec3{7680.0f, kSide - 800.0f, 0.0f}, 1e9f);
        PrRender(props, 0, 0.016f, 1, list, nullptr);
        for (void *p : props->drawList)
            visible.push_back(static_cast<IProps::Prop *>(p)->model);
    }
};

void BM_PrSetViewAndRenderOf2000PropsTenPercentSeen(benchmark::State &state) {
    BenchInteractiveScope scope;
    ModelSetKeepCaches(1);
    {
        PropScene scene;
        CArray<void *> list;
        scene.Warm(&list);
        if (scene.visible.size() != kProps / 10)
            state.SkipWithError("not a tenth of the props in view");
        uint32_t frame = 2;
        for (auto _ : state) {
            ArrayTruncate(&list, 0);
            PrSetView(scene.props, Vec3{7680.0f, kSide - 7680.0f, -800.0f}, Vec3{7680.0f, kSide - 800.0f, 0.0f},
                      1e9f);
            PrRender(scene.props, 0, 0.016f, frame++, &list, nullptr);
            benchmark::DoNotOptimize(list.data);
        }
        ArrayDestroy(&list);
    }
    ModelSetKeepCaches(0);
}
BENCHMARK(BM_PrSetViewAndRenderOf2000PropsTenPercentSeen);

void BM_PlainModelUpdateOfTheSameVisibleProps(benchmark::State &state) {
    BenchInteractiveScope scope;
    ModelSetKeepCaches(1);
    {
        PropScene scene;
        CArray<void *> warm;
        scene.Warm(&warm);
        ArrayDestroy(&warm);
        CArray<HGrModel> list;
        for (auto _ : state) {
            ArrayTruncate(&list, 0);
            for (HModel m : scene.visible)
                ModelUpdate(m, &list, 0.016f, 0);
            benchmark::DoNotOptimize(list.data);
        }
        ArrayDestroy(&list);
    }
    ModelSetKeepCaches(0);
}
BENCHMARK(BM_PlainModelUpdateOfTheSameVisibleProps);

}  // namespace

BENCHMARK_MAIN();
