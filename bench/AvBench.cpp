// The avatar module's frame and pick over 1,000 gadget and item avatars on
// one small resting model, 100 of them within sight of the viewer and 900
// beyond the partition's reach:
//   - AvTick and AvCollectDrawList (every avatar's update, the visibility
//     pass, the animation step of the visible ones, their models into the
//     draw list), beside a plain loop that calls ModelUpdate on the same 100
//     visible models and collects them; goal: within 1.5x.
//   - AvManagerPick of a ray through the visible group: microseconds per
//     pick, reported.
// Figures (Release, medians of 3, one pinned core, 2026-12-16, other builds
// running): the frame 29.6 us (41.5 us before unmoved avatars kept their
// partition cells) against the plain loop's 1.36 us: goal missed, 22x. The
// frame also updates the 900 avatars out of sight (turn, move, focus and
// partition checks through the outside queries' function pointers) and runs
// the sight query and collect over 15 x 15 cells, none of which the plain
// loop does; the 100 visible ones draw 150 models (items add their ground
// model). A pick: 1.0 us.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Avatar/AvKind.h"
#include "Base/rtl/Prop.h"
#include "BenchMdlFile.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint32_t kAvatars = 1000;
constexpr uint32_t kVisible = 100;

struct BenchAgent {
    float x, y;
};
std::vector<BenchAgent> g_agents;
uint32_t g_visible[2][400];

struct AvatarScene {
    CPropContext *context = PropContextCreate(kPropInteractive);
    std::vector<HModel> visibleModels;
    std::u16string name;

    AvatarScene() {
        PropSetContext(context);
        name = BenchWriteModelFile("AvBench.mdl",
                                   BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}),
                                   BenchStillSkeleton(0));
        ModelSetKeepCaches(1);
        for (auto &set : g_visible)
            for (uint32_t &word : set)
                word = 0xffffffffu;
        g_agents.assign(kAvatars + 1, BenchAgent{0.0f, 0.0f});
        for (uint32_t i = 1; i <= kAvatars; ++i) {
            const float spread = float(i % 10) * 40.0f;
            g_agents[i] = i <= kVisible ? BenchAgent{spread, float(i / 10) * 40.0f}
                                        : BenchAgent{9000.0f + spread, 9000.0f + float(i / 10) * 5.0f};
        }
        g_avWorld.agentState = [](AgentPosition *out, AgentId id) {
            *out = {g_agents[id].x, g_agents[id].y, 0, 0};
        };
        g_avWorld.agentDirection = [](float xy[2], AgentId) {
            xy[0] = 1.0f;
            xy[1] = 0.0f;
        };
        g_avWorld.agentVelocity = [](float xy[2], AgentId) { xy[0] = xy[1] = 0.0f; };
        g_avWorld.queryAltitude = [](const MapPoint &, float *altitude, float, Vec3 *normal) -> int {
            *altitude = 0.0f;
            if (normal)
                *normal = {0.0f, 0.0f, -1.0f};
            return 1;
        };
        g_avWorld.visBits = [](uint32_t set, uint32_t) -> const uint32_t * { return g_visible[set]; };
        g_avWorld.terrainHit = [](const Vec3 &, const Vec3 &, float *) -> int { return 0; };
        g_avWorld.advanceAgents = [](int32_t) {};
        g_avWorld.mapId = []() -> uint32_t { return 877; };
        g_avWorld.instanceType = []() -> uint32_t { return 2; };
        g_avWorld.isObserving = []() -> uint32_t { return 0; };
        g_avWorld.ownPlayerAgent = []() -> AgentId { return 0; };
        g_avWorld.removeAllAgents = []() {};
        AvMapEnter();
        const float rect[4] = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
        AvManagerBuildPartition(rect);
        AvSetViewer(Vec3{200.0f, -400.0f, -300.0f}, Vec3{200.0f, 200.0f, 0.0f});
        for (uint32_t i = 1; i <= kAvatars; ++i) {
            AvAgent *avatar = nullptr;
            if (i % 2) {
                avatar = AvGadgetCreate(i, 0);
                reinterpret_cast<IAgentView::CGadget *>(avatar)->defFlags = 0x2;
            } else {
                avatar = AvItemCreate(i, 0);
                avatar->flags |= kAvFlagActive;
            }
            HModel model = ModelCreate(name.c_str(), avatar->position, 2, nullptr);
            AvAgentSetModel(avatar, model);
            if (i <= kVisible)
                visibleModels.push_back(model);
            else
                HandleClose(HandleOf(model));
        }
    }
    ~AvatarScene() {
        for (HModel m : visibleModels)
            HandleClose(HandleOf(m));
        AvMapLeave();
        AvWorldQueriesReset();
        ModelFlushCaches();
        PropSetContext(nullptr);
        PropContextDestroy(context);
        remove("AvBench.mdl");
    }
};

void BM_AvatarFrameOfAThousandAvatars(benchmark::State &state) {
    AvatarScene scene;
    CArray<HGrModel> list;
    uint32_t drawn = 0;
    for (auto _ : state) {
        AvTick(0.016f);
        uint32_t first = 0, count = 0;
        AvCollectDrawList(&list, &first, 0.016f, &count);
        drawn = count;
        list.count = 0;
    }
    if (drawn < kVisible)
        state.SkipWithError("not every visible avatar was drawn");
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_AvatarFrameOfAThousandAvatars)->Unit(benchmark::kMicrosecond);

void BM_PlainModelUpdateOfTheVisibleHundred(benchmark::State &state) {
    AvatarScene scene;
    CArray<HGrModel> list;
    for (auto _ : state) {
        for (HModel m : scene.visibleModels)
            ModelUpdate(m, &list, 0.016f, 0);
        benchmark::DoNotOptimize(list.data);
        list.count = 0;
    }
}
BENCHMARK(BM_PlainModelUpdateOfTheVisibleHundred)->Unit(benchmark::kMicrosecond);

void BM_AvatarPickAmongAThousand(benchmark::State &state) {
    AvatarScene scene;
    CArray<HGrModel> list;
    uint32_t first = 0, count = 0;
    AvCollectDrawList(&list, &first, 0.016f, &count);
    const AvAgent *hit = nullptr;
    for (auto _ : state) {
        hit = AvManagerPickRay(0xffffffffu, Vec3{200.0f, -400.0f, -300.0f}, Vec3{200.0f, 200.0f, 0.0f});
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_AvatarPickAmongAThousand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
