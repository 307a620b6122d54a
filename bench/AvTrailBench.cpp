// The avatar frame with traces: 1,000 footprints laid in the 3 x 3 cells
// around the viewer and 100 ghosts of a small still model, through AvTick
// and AvCollectDrawList on the software device: microseconds per frame,
// reported. The cells keep at most 512 vertices each, so of the 1,000
// prints those the rings still hold are drawn ("prints" counter).
// Figures (Release, medians of 5 on one pinned core, 2026-12-17, load 30
// from other builds): 1.8 to 2.4 us a frame, 642 prints held in the 9 cells and
// 109 models drawn (100 ghosts, 9 cells; counter "models"). The footprints cost only their
// window's hash look-ups a frame; laying them is per step, not per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "AvBenchFrame.h"
#include "Avatar/AvTrailInt.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "BenchGrDevice.h"
#include "BenchMdlFile.h"
#include "Platform/PlatWindowPriv.h"

namespace {

constexpr uint32_t kPrints = 1000;
constexpr uint32_t kGhosts = 100;

struct TrailScene {
    // The prints pick their atlas columns from the context's random source.
    CPropContext *context = (RandomRegister(), PropContextCreate(kPropInteractive));
    HGrDevice device = nullptr;
    HModel ghostModel{};

    TrailScene() {
        PropSetContext(context);
        device = BenchGrDeviceOpen(256, 256);
        g_avWorld.advanceAgents = [](int32_t) {};
        g_avWorld.removeAllAgents = []() {};
        g_avWorld.mapId = []() -> uint32_t { return 877; };
        g_avWorld.instanceType = []() -> uint32_t { return 2; };
        g_avWorld.isObserving = []() -> uint32_t { return 0; };
        g_avWorld.ownPlayerAgent = []() -> AgentId { return 0; };
        g_avFootprintMap.rect = [](MapRect *out) -> uint32_t {
            *out = {-20000.0f, -20000.0f, 20000.0f, 20000.0f};
            return 1;
        };
        g_avFootprintMap.surfaceKind = [](const MapPoint &) -> uint32_t { return 4; };
        g_avFootprintMap.groundNormal = [](const MapPoint &, Vec3 *out) { *out = {0.0f, 0.0f, -1.0f}; };
        g_avFootprintMap.altitude = [](float x, float y, uint32_t) { return 0.01f * (x - y); };
        AvMapEnter();
        AvSetViewer(Vec3{1536.0f, 1536.0f, -800.0f}, Vec3{1536.0f, 2000.0f, 0.0f});
        // Walks over the 9,216-unit square of the viewer's window.
        for (uint32_t i = 0; i < kPrints; ++i) {
            const float a = float(i) * 0.37f;
            const float x = -3000.0f + float(i % 40) * 230.0f + 20.0f * std::cos(a);
            const float y = -3000.0f + float(i / 40) * 360.0f + 20.0f * std::sin(a);
            AvFootprintAdd(MapPoint{x, y, 0}, Vec3{x, y, 0.01f * (x - y)},
                           AvFootprintStep{{std::cos(a), std::sin(a)}, 1.0f + 0.5f * float(i % 3), i & 3});
        }
        const std::u16string name = BenchWriteModelFile(
            "AvTrailBench.mdl", BenchGeosetMesh({0, 1, 2}, {0, 0, 0, 10, 0, 0, 0, 0, -10}), BenchStillSkeleton(0));
        ghostModel = ModelCreate(name.c_str(), Vec3{}, 2, nullptr);
        for (uint32_t i = 0; i < kGhosts; ++i)
            AvGhostCreateFromModel(ghostModel, 0, INFINITY, Vec3{float(i % 10) * 50.0f, float(i / 10) * 50.0f, 0.0f},
                                   0);
    }
    ~TrailScene() {
        AvMapLeave();
        HandleClose(HandleOf(ghostModel));
        AvWorldQueriesReset();
        AvFootprintMapQueriesReset();
        ModelFlushCaches();
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
        remove("AvTrailBench.mdl");
    }
};

void BM_AvatarFrameWithFootprintsAndGhosts(benchmark::State &state) {
    TrailScene scene;
    AvBenchFrames(state, 0, "");  // no avatars: the traces are the frame
    CArray<HGrModel> list;
    uint32_t first = 0, count = 0;
    AvCollectDrawList(&list, &first, 0.016f, &count);
    uint32_t prints = 0;
    for (int32_t y = -1; y <= 1; ++y)
        for (int32_t x = -1; x <= 1; ++x) {
            AvFootprintCellView view;
            if (AvFootprintGetCell(x, y, &view))
                prints += view.prints;
        }
    if (list.count < kGhosts + 9 || prints < kPrints / 2)
        state.SkipWithError("the scene lost its ghosts or prints");
    state.counters["models"] = list.count;
    state.counters["prints"] = prints;
}
BENCHMARK(BM_AvatarFrameWithFootprintsAndGhosts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
