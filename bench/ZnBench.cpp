// Zones, side by side with plain yardsticks:
//   - populating a full level-1 window (48 x 48 cells under three zones,
//     one entry each at full density, as an export run so that no model
//     is made) against the same generator draws and an even-odd
//     point-in-polygon test of every candidate written plainly; goal:
//     within 2x.
//   - moving the viewer by one level-0 cell (the move that shifts levels
//     0, 1 and 2) against repopulating every window; goal: at least 10x.
// Figures (Release, medians of 3, 2026-12-16, machine shared with other
// builds): the level-1 window 1.24 ms (CPU 1.00 ms, 5,790 instances)
// against the plain loop's 1.84 ms (CPU 1.31 ms): 0.67x, goal met (cells
// wholly inside a zone skip the outline test); the one-cell move 0.36 ms
// (CPU 0.24 ms) against repopulating every window 32.0 ms (CPU 21.2 ms):
// 90x, goal met.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchMdlFile.h"
#include "Engine/Map/ZnInt.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr float kSide = 32 * 3072.0f;
const MapRect kRect{-kSide / 2, -kSide / 2, kSide / 2, kSide / 2};

struct Out {
    std::vector<uint8_t> b;
    Out &U8(uint32_t v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Out &U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Out &U32(uint32_t v) { return U16(v).U16(v >> 16); }
    Out &F32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
};

// One definition per zone; each entry one model. Three squares side by
// side around the origin, each 12,000 units wide.
ZnZones *MakeZones(const std::vector<float> &sizes, const std::u16string &model) {
    Out w;
    w.U32(kZnMagic).U8(kZnVersion).U8(kZnTagDefinitions).U32(0).U32(3);
    std::u16string deps;
    const uint32_t n = uint32_t(sizes.size());
    for (uint32_t d = 0; d < 3; ++d) {
        w.U32(d + 1).U16(0).U32(n).U32(n);
        for (uint32_t i = 0; i < n; ++i)
            w.U32(1);
        for (float s : sizes)
            w.F32(s);
        for (float s : sizes)
            w.F32(1.5f * s);
        for (uint32_t i = 0; i < n; ++i)
            w.F32(1.0f);
        for (uint32_t i = 0; i < n; ++i)
            w.F32(0.25f);
        for (uint32_t i = 0; i < n; ++i)
            w.U8(0);
        for (uint32_t i = 0; i < n; ++i)
            w.U32(1);
        for (uint32_t i = 0; i < n; ++i)
            w.F32(1.0f);
        for (uint32_t i = 0; i < n; ++i)
            w.U32(0);
        for (uint32_t i = 0; i < n; ++i) {
            deps += model;
            deps.push_back(0);
        }
    }
    deps.push_back(0);
    w.U8(kZnTagGroundTextures).U32(1).U8(0);
    w.U8(kZnTagZones).U32(0).U32(3);
    for (uint32_t z = 0; z < 3; ++z) {
        const float x0 = -18000.0f + 12000.0f * float(z), x1 = x0 + 12000.0f;
        w.U32(z + 1).U8(17 * z).U16(32899).U32(4);
        w.F32(x0).F32(-6000.0f).F32(x0).F32(6000.0f).F32(x1).F32(6000.0f).F32(x1).F32(-6000.0f);
    }
    w.U8(kMsChunkEndTag).U32(0);
    CArray<uint8_t> full;
    if (!ZnBloat(kRect, 0, uint32_t(w.b.size()), w.b.data(), &full))
        return nullptr;
    ZnZones *zones = ZnImport(kRect, 0, full.count, full.data, deps.c_str());
    ArrayDestroy(&full);
    return zones;
}

// The level-1 window of 48 x 48 cells around the origin.
constexpr int32_t kWindow[4] = {-24, -24, 24, 24};

void BM_ZnPopulateFullLevel1Window(benchmark::State &state) {
    ZnZones *zones = MakeZones({12.0f}, u"ZnBenchUnused.mdl");
    if (!zones) {
        state.SkipWithError("zones");
        return;
    }
    CArray<ZnPlacementExport> out;
    size_t placed = 0;
    for (auto _ : state) {
        out.count = 0;
        zones->population.exportOut = &out;
        ZnGridSetWindow(zones, 1, kWindow);
        ZnGridSetWindow(zones, 1, nullptr);
        placed = out.count;
        ZnExportEnd(&zones->population);
    }
    state.counters["instances"] = double(placed);
    ArrayDestroy(&out);
    ZnDestroy(zones);
}
BENCHMARK(BM_ZnPopulateFullLevel1Window);

// The even-odd rule against a polygon's edges.
bool PlainInside(const std::vector<Vec2> &poly, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

void BM_PlainDrawsAndPointInPolygonOfTheSameWindow(benchmark::State &state) {
    std::vector<std::vector<Vec2>> polys;
    for (uint32_t z = 0; z < 3; ++z) {
        const float x0 = -18000.0f + 12000.0f * float(z), x1 = x0 + 12000.0f;
        polys.push_back({{x0, -6000.0f}, {x0, 6000.0f}, {x1, 6000.0f}, {x1, -6000.0f}});
    }
    const float pattern[5][2] = {{0.6f, 0.8f}, {0.8f, 0.2f}, {0.4f, 0.4f}, {0.0f, 0.6f}, {0.2f, 0.0f}};
    size_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (int32_t y = kWindow[1]; y < kWindow[3]; ++y)
            for (int32_t x = kWindow[0]; x < kWindow[2]; ++x)
                for (uint32_t z = 0; z < 3; ++z) {
                    CRandom g;
                    RandomSeed(&g, ((((uint32_t(x) << 4) ^ uint32_t(y)) << 8 ^ 1u) << 12) ^ (17 * z));
                    for (uint32_t k = 0; k < 5; ++k) {
                        // The population's draws of one accepted candidate:
                        // density, chance, two offsets, model, angle, scale.
                        float draws[7];
                        for (float &d : draws)
                            d = RandomNextFloat(&g);
                        const float px = 192.0f * (float(x) + pattern[k][0]) + 12.0f + draws[2] * 52.8f;
                        const float py = 192.0f * (float(y) + pattern[k][1]) + 12.0f + draws[3] * 52.8f;
                        inside += PlainInside(polys[z], px, py) && draws[1] <= draws[0];
                        benchmark::DoNotOptimize(draws);
                    }
                }
    }
    state.counters["inside"] = double(inside);
}
BENCHMARK(BM_PlainDrawsAndPointInPolygonOfTheSameWindow);

// Live zones with every model level, the viewer near the origin.
struct LiveScene {
    std::u16string model;
    ZnZones *zones = nullptr;
    LiveScene() {
        model = BenchWriteModelFile("ZnBenchTriangle.mdl",
                                    BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, -10.0f}),
                                    BenchStillSkeleton(0));
        zones = MakeZones({12.0f, 25.0f, 50.0f, 100.0f}, model);
    }
    ~LiveScene() {
        if (zones)
            ZnDestroy(zones);
        ModelFlushCaches();
        remove("ZnBenchTriangle.mdl");
    }
};

// Level-0 cells 3 and 4: levels 0, 1 and 2 change their cells.
const Vec3 kEyeA{3 * 96.0f + 10.0f, 10.0f, -300.0f}, kEyeB{4 * 96.0f + 10.0f, 10.0f, -300.0f};
const Vec3 kTarget{0.0f, 3000.0f, 0.0f};

void BM_ZnMoveViewerOneLevel0Cell(benchmark::State &state) {
    BenchInteractiveScope scope;
    ModelSetKeepCaches(1);
    {
        LiveScene scene;
        if (!scene.zones) {
            state.SkipWithError("zones");
            return;
        }
        ZnUpdate(scene.zones, kEyeA, kTarget);
        bool atA = true;
        for (auto _ : state) {
            ZnUpdate(scene.zones, atA ? kEyeB : kEyeA, kTarget);
            atA = !atA;
        }
    }
    ModelSetKeepCaches(0);
}
BENCHMARK(BM_ZnMoveViewerOneLevel0Cell);

void BM_ZnRepopulateEveryWindow(benchmark::State &state) {
    BenchInteractiveScope scope;
    ModelSetKeepCaches(1);
    {
        LiveScene scene;
        if (!scene.zones) {
            state.SkipWithError("zones");
            return;
        }
        ZnUpdate(scene.zones, kEyeA, kTarget);
        for (auto _ : state)
            ZnRebuildAll(scene.zones);
    }
    ModelSetKeepCaches(0);
}
BENCHMARK(BM_ZnRepopulateEveryWindow);

}  // namespace

BENCHMARK_MAIN();
