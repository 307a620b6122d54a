// The avatar frame over 1,000 character avatars on one small resting model,
// 200 of them within sight of the viewer (half of those walking) and 800
// beyond the partition's reach: AvTick and AvCollectDrawList (every
// character's update with its queues and movement choice, the visibility
// pass, the animation step of the visible ones, their models into the draw
// list), beside a plain loop that calls ModelUpdate on the same 200 visible
// models and collects them. Reported as the ratio of the two.
// Figures (Release, medians of 3, one pinned core, 2026-12-16, load average
// about 14 on 8 cores): with the animation step and queues 112 us a frame
// against the plain loop's 3.4 us, 33x (a later run, all
// issue work merged and the host busier: 178 us against 5.1 us, 35x); with the animation absent (least
// forms) 86 us against 4.1 us, 21x. The frame also updates the 800
// characters out of sight (base follow, water, queues, movement choice,
// vitals) and runs the sight query; the plain loop does none of that.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "AvBenchFrame.h"
#include "Avatar/AvCharInt.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "BenchMdlFile.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint32_t kCharBenchAvatars = 1000;
constexpr uint32_t kCharBenchVisible = 200;

struct CharBenchAgent {
    float x, y, vx;
};
std::vector<CharBenchAgent> g_charBenchAgents;
uint32_t g_charBenchSight[2][400];
std::u16string g_charBenchModel;

struct CharBenchScene {
    CPropContext *context = (RandomRegister(), PropContextCreate(kPropInteractive));
    std::vector<HModel> visibleModels;

    CharBenchScene() {
        PropSetContext(context);
        g_charBenchModel = BenchWriteModelFile(
            "AvCharBench.mdl", BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}),
            BenchStillSkeleton(0));
        ModelSetKeepCaches(1);
        for (auto &set : g_charBenchSight)
            for (uint32_t &word : set)
                word = 0xffffffffu;
        g_charBenchAgents.assign(kCharBenchAvatars + 1, CharBenchAgent{0.0f, 0.0f, 0.0f});
        for (uint32_t i = 1; i <= kCharBenchAvatars; ++i) {
            const float spread = float(i % 20) * 30.0f;
            g_charBenchAgents[i] = i <= kCharBenchVisible
                                       ? CharBenchAgent{spread, float(i / 20) * 30.0f, i % 2 ? 100.0f : 0.0f}
                                       : CharBenchAgent{9000.0f + spread, 9000.0f + float(i / 20) * 5.0f, 0.0f};
        }
        g_avWorld.agentState = [](AgentPosition *out, AgentId id) {
            *out = {g_charBenchAgents[id].x, g_charBenchAgents[id].y, 0, 0};
        };
        g_avWorld.agentDirection = [](float xy[2], AgentId) {
            xy[0] = 1.0f;
            xy[1] = 0.0f;
        };
        g_avWorld.agentVelocity = [](float xy[2], AgentId id) {
            xy[0] = g_charBenchAgents[id].vx;
            xy[1] = 0.0f;
        };
        g_avWorld.queryAltitude = [](const MapPoint &, float *altitude, float, Vec3 *normal) -> int {
            *altitude = 0.0f;
            if (normal)
                *normal = {0.0f, 0.0f, -1.0f};
            return 1;
        };
        g_avWorld.visBits = [](uint32_t set, uint32_t) -> const uint32_t * { return g_charBenchSight[set]; };
        g_avWorld.terrainHit = [](const Vec3 &, const Vec3 &, float *) -> int { return 0; };
        // The walkers go back and forth along x within sight.
        g_avWorld.advanceAgents = [](int32_t ms) {
            for (CharBenchAgent &a : g_charBenchAgents) {
                a.x += a.vx * float(ms) * 0.001f;
                if (a.x > 600.0f || a.x < 0.0f)
                    a.vx = -a.vx;
            }
        };
        g_avWorld.mapId = []() -> uint32_t { return 877; };
        g_avWorld.instanceType = []() -> uint32_t { return 2; };
        g_avWorld.isObserving = []() -> uint32_t { return 0; };
        g_avWorld.ownPlayerAgent = []() -> AgentId { return 0; };
        g_avWorld.removeAllAgents = []() {};
        g_avCharWorld.characterData = [](uint32_t) -> const uint32_t * { return nullptr; };
        g_avCharWorld.characterLevel = [](AgentId) -> uint32_t { return 10; };
        g_avCharWorld.agentName = [](AgentId) -> const char16_t * { return nullptr; };
        g_avCharWorld.ownPlayerNumber = []() -> uint32_t { return 0; };
        g_avCharWorld.isAlly = [](AgentId) -> uint32_t { return 0; };
        g_avCharWorld.monsterComposite = [](uint32_t, uint32_t, const Vec3 &at, HModel *model,
                                            float *scale) -> HComposite {
            *model = ModelCreate(g_charBenchModel.c_str(), at, 2, nullptr);
            *scale = 1.0f;
            return HComposite{};
        };
        AvMapEnter();
        const float rect[4] = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
        AvManagerBuildPartition(rect);
        AvSetViewer(Vec3{300.0f, -400.0f, -300.0f}, Vec3{300.0f, 200.0f, 0.0f});
        for (uint32_t i = 1; i <= kCharBenchAvatars; ++i) {
            AvChar *c = CharCreate(i, 0x20000001u, 1, 0);
            if (c && i <= kCharBenchVisible)
                visibleModels.push_back(HandleAs<HModel>(HandleDuplicate(HandleOf(c->model))));
        }
    }
    ~CharBenchScene() {
        for (HModel m : visibleModels)
            HandleClose(HandleOf(m));
        AvMapLeave();
        AvWorldQueriesReset();
        AvCharQueriesReset();
        ModelFlushCaches();
        PropSetContext(nullptr);
        PropContextDestroy(context);
        remove("AvCharBench.mdl");
    }
};

void BM_CharFrameOfAThousandCharacters(benchmark::State &state) {
    CharBenchScene scene;
    AvBenchFrames(state, kCharBenchVisible, "not every visible character was drawn");
}
BENCHMARK(BM_CharFrameOfAThousandCharacters)->Unit(benchmark::kMicrosecond);

void BM_PlainModelUpdateOfTheVisibleCharacters(benchmark::State &state) {
    CharBenchScene scene;
    CArray<HGrModel> list;
    for (auto _ : state) {
        for (HModel m : scene.visibleModels)
            ModelUpdate(m, &list, 0.016f, 0);
        benchmark::DoNotOptimize(list.data);
        list.count = 0;
    }
}
BENCHMARK(BM_PlainModelUpdateOfTheVisibleCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
