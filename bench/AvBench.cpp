// The avatar module's frame and pick over 1,000 gadget and item avatars, 100
// of them within sight of the viewer and 900 beyond the partition's reach:
//   - AvTick and AvCollectDrawList (every avatar's update, the visibility
//     pass, the animation step of the visible ones, their models into the
//     draw list), beside a plain loop that calls ModelUpdate on the same 100
//     visible models and collects them; goal: within 1.5x. Argument 0 gives
//     every avatar one small resting model (one bone, no motion), argument 1
//     an animated one as a game gadget has (16 bones with eight keys of
//     position, rotation and scale each, one looping sequence playing).
//   - AvManagerPick of a ray through the visible group: microseconds per
//     pick, reported.
// Figures (Release, medians of 7 on one pinned core, 2026-12-16, load 15 to
// 19 from other builds; single runs vary by a third):
//   - animated models: the frame 275 to 345 us against the plain loop's 218
//     to 272 us: 1.24x to 1.31x, goal met. Both sides pay the skeleton
//     evaluation of the 100 visible models, which is the frame's real work.
//   - resting models: the frame 30 to 50 us against 1.4 to 2.8 us: 14x to
//     20x (22x at the last measure), goal missed. Such a model's update is
//     almost free, so the plain loop measures nearly nothing, while the
//     frame still updates the 900 avatars out of sight as it must (turn,
//     agent position, focus and partition checks through the outside
//     queries) and walks the kind list with their culled animation steps:
//     about 30 ns an avatar, spread over those walks. The sight pass no
//     longer allocates its two scratch lists every frame; prefetching the
//     avatars ahead of the walks changed nothing measurable.
//   - a pick: 1.0 to 2.0 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "AvBenchFrame.h"
#include "Avatar/AvKind.h"
#include "Base/rtl/Prop.h"
#include "BenchMdlFile.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint32_t kAvatars = 1000;
constexpr uint32_t kVisible = 100;
constexpr uint32_t kAvBenchBones = 16;
constexpr uint32_t kAvBenchKeys = 8;
constexpr int32_t kAvBenchKeyStep = 1000;  // model time units between keys

// A skeleton chunk of 16 bones in chains of four, each with eight keys of
// position, rotation and scale, and one looping sequence over them: the
// size of a game gadget's animated skeleton.
std::vector<uint8_t> AvBenchAnimatedSkeleton() {
    std::vector<uint8_t> skel(88, 0);
    skel[0] = 38;
    skel[8] = 0x10;            // bone tracks
    skel[24] = 1;              // one sequence
    skel[44] = kAvBenchBones;  // bone tracks
    for (uint32_t j = 0; j < kAvBenchBones; ++j) {
        for (float p : {float(j % 3), 2.0f, float(j)})
            BenchPutF(&skel, p);
        MdlPutU32(&skel, (j % 4 == 0 && j > 0) ? 4 : 0);  // climbs back to the root's level
    }
    uint32_t x = 7;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return float(x >> 8) / float(1u << 24);
    };
    for (uint32_t j = 0; j < kAvBenchBones; ++j) {
        for (int c = 0; c < 3; ++c)
            MdlPutU16(&skel, kAvBenchKeys);
        auto times = [&skel] {
            for (uint32_t k = 0; k < kAvBenchKeys; ++k)
                MdlPutU32(&skel, k * kAvBenchKeyStep);
        };
        times();
        for (uint32_t k = 0; k < kAvBenchKeys * 3; ++k)
            BenchPutF(&skel, next() * 4.0f - 2.0f);
        times();
        for (uint32_t k = 0; k < kAvBenchKeys; ++k) {
            float q[4], n = 0.0f;
            for (float &v : q) {
                v = next() - 0.5f;
                n += v * v;
            }
            for (float v : q)
                BenchPutF(&skel, v / std::sqrt(n));
        }
        times();
        for (uint32_t k = 0; k < kAvBenchKeys * 3; ++k)
            BenchPutF(&skel, 0.8f + 0.4f * next());
    }
    skel.push_back(0);                                              // animation set
    MdlPutU32(&skel, 1);                                            // id
    MdlPutU32(&skel, 0);                                            // start
    MdlPutU32(&skel, (kAvBenchKeys - 1) * kAvBenchKeyStep);         // end
    skel.push_back(0);                                              // marker keys: none
    skel.push_back(0);
    MdlPutU32(&skel, 0);  // loop start
    MdlPutU32(&skel, 0);
    return skel;
}

struct BenchAgent {
    float x, y;
};
std::vector<BenchAgent> g_agents;
bool g_animated = false;  // the models: still, or animated as a game gadget's
uint32_t g_visible[2][400];

struct AvatarScene {
    CPropContext *context = PropContextCreate(kPropInteractive);
    std::vector<HModel> visibleModels;
    std::u16string name;

    AvatarScene() {
        PropSetContext(context);
        name = BenchWriteModelFile("AvBench.mdl",
                                   BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}),
                                   g_animated ? AvBenchAnimatedSkeleton() : BenchStillSkeleton(0));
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
            if (g_animated)
                ModelPlaySequence(model, 0, 0);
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

// Argument 0: still models; 1: animated models.
void BM_AvatarFrameOfAThousandAvatars(benchmark::State &state) {
    g_animated = state.range(0) != 0;
    AvatarScene scene;
    AvBenchFrames(state, kVisible, "not every visible avatar was drawn");
}
BENCHMARK(BM_AvatarFrameOfAThousandAvatars)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlainModelUpdateOfTheVisibleHundred(benchmark::State &state) {
    g_animated = state.range(0) != 0;
    AvatarScene scene;
    // The skeleton's motion flag: the animated file must load as animated.
    if (((MdlInstanceOf(scene.visibleModels[0])->skeleton->flags & kMdlSkelFlagMotion) != 0) != g_animated)
        state.SkipWithError("the models do not animate as asked");
    CArray<HGrModel> list;
    for (auto _ : state) {
        for (HModel m : scene.visibleModels)
            ModelUpdate(m, &list, 0.016f, 0);
        benchmark::DoNotOptimize(list.data);
        list.count = 0;
    }
}
BENCHMARK(BM_PlainModelUpdateOfTheVisibleHundred)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AvatarPickAmongAThousand(benchmark::State &state) {
    g_animated = false;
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
