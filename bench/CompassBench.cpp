// The compass's per-frame work beside plain references, each in one run
// (bench_ratio::Interleaved, the best of interleaved rounds):
// - the canvas's update with eight strokes of 200 points and eight pings
//   (the points' ages held at 1 s so that nothing expires), beside writing
//   the same number of vertices and indices into a dynaset in a plain loop
//   (counter "canvas_ratio"; goal within 2x);
// - one 32-texel strip of the minimap refilled from its four cached tiles,
//   beside copying the same DXT1 blocks with memcpy (counter "strip_ratio";
//   goal within 2x).
// Figures (Release, 2026-12-31, other builds on the machine): canvas_ratio
// 1.50 to 1.52 (12,752 vertices, 38,208 indices), strip_ratio 0.71 (the
// strip copies whole runs of a tile's row down each band of rows).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "BenchGrDevice.h"
#include "BenchRatio.h"
#include "Engine/Gr/GrGeo.h"
#include "Game/Compass/CompassInt.h"
#include "Platform/PlatWindowPriv.h"

namespace {

constexpr uint32_t kStrokes = 8, kPoints = 200, kPings = 8;

struct Scene {
    CPropContext *context = (RandomRegister(), TimeRegister(), PropContextCreate(kPropInteractive));
    HGrDevice device = nullptr;
    CCompassCanvas canvas;
    Scene() {
        PropSetContext(context);
        device = BenchGrDeviceOpen(256, 256);
        canvas.rect = CompassRect{0, 20, 200, 220};
        canvas.strokeSet = GrDynasetCreate(GrFvf(GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0), 0);
        for (uint32_t s = 0; s < kStrokes; ++s) {
            CompassStroke stroke{0, s, 0xFFFFFFFF, {}};
            for (uint32_t i = 0; i < kPoints; ++i) {
                const float a = float(i) * 0.05f + float(s);
                stroke.points.push_back({0, 1, 1500 * std::cos(a) + 10 * float(i), 1500 * std::sin(a)});
            }
            canvas.strokes.push_back(stroke);
        }
        for (uint32_t p = 0; p < kPings; ++p) {
            CompassPing ping{};
            ping.colour = 0xFFFF0000;
            ping.x = 300 * float(p);
            ping.age = 1;
            canvas.pings.push_back(ping);
        }
        canvas.lastRenderTime = TimeGetMs();
    }
    ~Scene() {
        HandleCloseClear(&canvas.strokeSet);
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
};

Scene &TheScene() {
    static Scene scene;
    return scene;
}

void BM_CompassCanvasUpdate(benchmark::State &state) {
    Scene &s = TheScene();
    const auto product = [&] {
        for (CompassStroke &stroke : s.canvas.strokes)
            for (CompassStrokePoint &p : stroke.points)
                p.age = 1;
        for (CompassPing &p : s.canvas.pings)
            p.age = 1;
        CompassCanvasUpdate(&s.canvas, Vec2{0, 0}, Vec2{0, 1});
    };
    product();
    const size_t vertices = s.canvas.vertices.size(), indices = s.canvas.indices.size();
    const HGrDynaset plain = GrDynasetCreate(GrFvf(GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0), 0);
    std::vector<uint16_t> idx(indices);
    const auto reference = [&] {
        auto *v = static_cast<CompassRibbonVertex *>(GrDynasetLockVertices(plain, uint32_t(vertices)));
        for (size_t i = 0; i < vertices; ++i)
            v[i] = CompassRibbonVertex{float(i & 255), float(i >> 8), 0, 0xFFFFFFFF, 0, 0.25f};
        GrDynasetUnlockVertices(plain, Vec3{0, 0, 0}, Vec3{256, 256, 256});
        for (size_t i = 0; i < indices; ++i)
            idx[i] = uint16_t(i % vertices);
        GrDynasetSetIndices(plain, uint32_t(indices), idx.data());
    };
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved(product, reference, 5, 20);
    state.counters["canvas_ratio"] = ratio;
    state.counters["vertices"] = double(vertices);
    state.counters["indices"] = double(indices);
    HandleClose(HandleOf(plain));
}
BENCHMARK(BM_CompassCanvasUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

// The minimap over four generated 512 x 512 tiles.
bool Tile(uint32_t, uint32_t tx, uint32_t ty, CompassDxt *out) {
    out->w = out->h = kCompassMapTile;
    out->blocks.assign(size_t(kCompassMapTile / 4) * (kCompassMapTile / 4) * 8, uint8_t(tx * 16 + ty));
    return true;
}
bool Picture(uint32_t, CompassDxt *) {
    return false;
}

void BM_CompassMapStrip(benchmark::State &state) {
    TheScene();
    const CompassMapSetup setup{0, 0, 96.0f * 1000, 96.0f * 1000, 0, {0, 0, 1000, 1000}, 0};
    CCompassMap *m = CompassMapCreateWith({0, 20, 200, 220}, setup, {Tile, Picture});
    // The strip alone: without the disc no texture is remade for the device.
    HandleCloseClear(&m->disc);
    // Steps of one 32-texel strip across the tile line at 512, back and
    // forth: the four tiles around it stay cached.
    const Vec2 a{96.0f * 500, 96.0f * 500}, b{96.0f * 532, 96.0f * 500};
    CompassMapUpdate(m, a, {0, 1});
    CompassMapUpdate(m, b, {0, 1});
    bool east = false;
    const auto product = [&] {
        CompassMapUpdate(m, east ? b : a, {0, 1});
        east = !east;
    };
    // The same blocks: a strip of 32 x 128 texels, 8 x 32 blocks.
    std::vector<uint8_t> from(size_t(kCompassMapTile / 4) * (kCompassMapTile / 4) * 8, 7), to(8192);
    const auto reference = [&] {
        for (uint32_t row = 0; row < 32; ++row)
            for (uint32_t col = 0; col < 8; ++col)
                std::memcpy(&to[8 * (row * 32 + col)], &from[8 * (row * 128 + col)], 8);
        benchmark::DoNotOptimize(to.data());
    };
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved(product, reference, 5, 50);
    state.counters["strip_ratio"] = ratio;
    CompassMapDestroy(m);
}
BENCHMARK(BM_CompassMapStrip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
