// The avatar effects' frame costs on the software device: the shadow
// assignment over 1,000 shadows at level 3 (the sort and the row fill around
// a moving point, the cross-fade steps and the completion), and 200 live
// projectiles dragging streaks through AvProjDrawAll and AvStreakUpdateAll.
// Microseconds per frame, reported.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Avatar/AvFxInt.h"
#include "Avatar/AvTrailInt.h"
#include "Base/rtl/Prop.h"
#include "BenchGrDevice.h"
#include "BenchMdlFile.h"
#include "Platform/PlatWindowPriv.h"

namespace {

constexpr uint32_t kShadowAvatars = 1000;
constexpr uint32_t kProjectiles = 200;

// Both benchmarks build this scene on entry, outside the timed loop. The context is made by the
// member initialiser, so it exists before the constructor body makes it current, and the query
// stubs are set before the map is entered. The destructor leaves the map while those stubs are
// still in place, then resets them, and lets go of the context last.
struct FxScene {
    CPropContext *context = PropContextCreate(kPropInteractive);
    HGrDevice device = nullptr;
    std::u16string modelName;

    FxScene() {
        PropSetContext(context);
        device = BenchGrDeviceOpen(256, 256);
        g_avWorld.advanceAgents = [](int32_t) {};
        g_avWorld.removeAllAgents = []() {};
        g_avWorld.mapId = []() -> uint32_t { return 877; };
        g_avWorld.instanceType = []() -> uint32_t { return 2; };
        g_avWorld.isObserving = []() -> uint32_t { return 0; };
        g_avWorld.ownPlayerAgent = []() -> AgentId { return 0; };
        g_avFx.shadowCapable = []() -> uint32_t { return 1; };
        g_avFx.shadowQuality = []() -> uint32_t { return 3; };
        // A flat ground line for the arcs; the streaks' two edge points
        // move with every sample.
        g_avFx.terrainLine = [](const Vec3 &from, const Vec3 &to, CArray<Vec3> *out) {
            // Seventeen points, both ends included: i = 0 gives from, i = 8 the midpoint and i =
            // 16 gives to. The height is 40 throughout, whatever z the two ends have.
            for (uint32_t i = 0; i <= 16; ++i) {
                const float u = float(i) / 16.0f;
                ArrayPush(out, Vec3{from.x + u * (to.x - from.x), from.y + u * (to.y - from.y), 40.0f});
            }
        };
        g_avTrail.linkPoints = [](HModel, uint32_t, uint32_t count, Vec3 *out) -> uint32_t {
            // One counter serves every model and every scene of the process, so it is not reset
            // between runs. With count 2, the first call gives (1, 0.5, 0) and (1, 0.5, -10).
            static float t = 0.0f;
            t += 1.0f;
            for (uint32_t i = 0; i < count; ++i)
                out[i] = Vec3{t, 0.5f * t, -10.0f * float(i)};
            return 1;
        };
        AvMapEnter();
        AvShadowSetLevel(3);
        AvSetViewer(Vec3{0.0f, 0.0f, -800.0f}, Vec3{0.0f, 400.0f, 0.0f});
        modelName = BenchWriteModelFile("AvFxBench.mdl", BenchGeosetMesh({0, 1, 2}, {0, 0, 0, 10, 0, 0, 0, 0, -10}),
                                        BenchStillSkeleton(0));
    }
    ~FxScene() {
        AvMapLeave();
        AvWorldQueriesReset();
        AvFxQueriesReset();
        AvTrailQueriesReset();
        ModelFlushCaches();
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        // The context stops being current before it is destroyed, so no dangling pointer stays
        // behind for the next scene.
        PropSetContext(nullptr);
        PropContextDestroy(context);
        remove("AvFxBench.mdl");
    }
};

void BM_ShadowAssignment1000AvatarsLevel3(benchmark::State &state) {
    FxScene scene;
    std::vector<HModel> models;
    std::vector<HShadow> shadows;
    std::vector<Vec3> at;
    for (uint32_t i = 0; i < kShadowAvatars; ++i) {
        // The square root keeps the density even over the disc: shadow 225 lies 600 units out and
        // shadow 999 about 1264, so the moving point's circle of radius 600 stays inside the
        // crowd.
        const float a = float(i) * 2.39996f, r = 40.0f * std::sqrt(float(i));
        at.push_back(Vec3{r * std::cos(a), r * std::sin(a), 0.0f});
        models.push_back(ModelCreate(scene.modelName.c_str(), at.back(), 2, nullptr));
        shadows.push_back(AvShadowCreate(models.back(), at.back(), i == 0));
    }
    uint32_t frame = 0, changing = 0;
    // Each frame moves the point 0.05 radians, 30 units along its circle, so a full round takes
    // about 126 frames.
    for (auto _ : state) {
        // The point walks a circle, so the nearest nine keep changing.
        const float a = float(frame++) * 0.05f;
        AvShadowAssignAround(Vec3{600.0f * std::cos(a), 600.0f * std::sin(a), 0.0f});
        for (uint32_t i = 0; i < kShadowAvatars; ++i)
            AvShadowUpdate(shadows[i], models[i], at[i], 0, 0.1f, 1.0f, 5000.0f);
        // Adds one per frame with changes pending, not one per shadow, and is read before the tick
        // can complete them.
        changing += AvShadowPendingCount() != 0;
        AvShadowTick(0.1f);
    }
    // The last changes complete before the count.
    for (uint32_t frame = 0; frame < 5; ++frame) {
        for (uint32_t i = 0; i < kShadowAvatars; ++i)
            AvShadowUpdate(shadows[i], models[i], at[i], 0, 0.1f, 1.0f, 5000.0f);
        AvShadowTick(0.1f);
    }
    uint32_t holders = 0;
    for (HShadow s : shadows) {
        AvShadowView v{};
        AvShadowGetState(s, &v);
        holders += v.texture >= 0;
    }
    // The vectors do not close handles themselves. This happens before the check below, so a
    // failed run releases them too, and before the scene's destructor closes the device.
    for (HShadow &s : shadows)
        HandleCloseClear(&s);
    for (HModel &m : models)
        HandleCloseClear(&m);
    if (holders != 9 || changing == 0)
        state.SkipWithError("the nine silhouettes were not handed round");
    state.counters["holders"] = holders;
    state.counters["changing"] = changing;
}
BENCHMARK(BM_ShadowAssignment1000AvatarsLevel3)->Unit(benchmark::kMicrosecond);

void BM_Projectiles200WithStreaks(benchmark::State &state) {
    FxScene scene;
    uint32_t launched = 0;
    auto launch = [&] {
        const float a = float(launched) * 0.61f;
        AvProjectile *p = AvProjLaunch(scene.modelName.c_str(), Vec3{0.0f, 0.0f, 0.0f},
                                       Vec3{1500.0f * std::cos(a), 1500.0f * std::sin(a), 0.0f}, 2.0f, 0);
        if (p)
            AvProjSetStreak(p, 1);
        // Counted even when the launch fails, so the next one takes a new direction.
        ++launched;
    };
    for (uint32_t i = 0; i < kProjectiles; ++i)
        launch();
    CArray<HGrModel> list;
    uint32_t drawn = 0;
    for (auto _ : state) {
        AvProjDrawAll(&list, 0.016f);
        AvStreakUpdateAll(&list, 0.016f);
        drawn = list.count;
        list.count = 0;
        // The live count is read once, so 197 live projectiles bring exactly three launches, and a
        // failed launch cannot keep the loop going.
        for (uint32_t live = AvProjCount(); live < kProjectiles; ++live)
            launch();
    }
    if (AvProjCount() != kProjectiles || drawn < kProjectiles)
        state.SkipWithError("the projectiles did not fly");
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_Projectiles200WithStreaks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
