// The game camera's frame on the synthetic world's map (900001): one
// GmCamUpdate an iteration in the follow mode, the own character walking a
// circle over the map's hills while the player turns the camera, side by
// side:
//   - with the terrain clearance: the pitch test of the eye and of the
//     reverse eye along the ground profile, the line of sight pulled in and
//     the sphere swept onto the terrain's triangles;
//   - without it: rig flags bits 2 and 4 set (no sight test, no sphere, no
//     pitch test), the orbit solver and the trackers only.
// The ratio of the two is the clearance's cost; the goal is within 3x.
//
// Figures (Release, 15 cores shared with other builds at a load average of
// 27 to 37, medians of 7 runs, processor time): 1.49 us a frame with the
// clearance against 0.42 us without it, a ratio of 3.6, over the 3x goal
// (8.2 before the terrain's profile stopped its needless work, 3.29 us);
// the pitch test alone 1.15 us, the sight test and the sphere alone 0.75 us.
// Nothing draws here, so no chunk of the map is built: each profile is the
// line's two flat ends, which need neither the start's altitude nor a
// scratch block; what is left of it (about 0.3 us a profile) is the grid
// walk over the chunks and the look at those under the start. The rest is
// the camera's own: the pitch arithmetic, the trackers and the sphere's
// triangles, which skips those it cannot reach first (above the nearest
// hit, or farther aside than the radius). Over built chunks, as in play, a
// profile of up to 2,000 units costs about 16 us (bench/TrnQueryBench.cpp,
// BM_TrnLineProfileBuilt): some 32 us a frame, 0.2 % of a 16 ms frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Client/Char/ChCliMapKnow.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Services/MsProgress.h"
#include "Game/View/GmCamInt.h"

namespace {

constexpr uint32_t kAgent = 7;
Vec3 g_position{};
Vec2 g_facing{1, 0};

const GmCamWorld kWorld = {
    .agentValid = [](uint32_t id) -> uint32_t { return id == kAgent; },
    .position =
        [](float out[3], uint32_t) {
            out[0] = g_position.x;
            out[1] = g_position.y;
            out[2] = g_position.z;
            return out;
        },
    .facing =
        [](float out[2], uint32_t) {
            out[0] = g_facing.x;
            out[1] = g_facing.y;
            return out;
        },
    .height = [](uint32_t) { return 100.0f; },
    .charFlags = [](uint32_t) -> uint32_t { return 0; },
    .setAlpha = [](uint32_t, uint8_t alpha) { return alpha; },
    .playerAgent = []() -> uint32_t { return kAgent; },
    .findAgents = [](uint32_t, CArray<uint32_t> *out) { ArrayPush(out, kAgent); },
    .agentTag = [](uint32_t) -> uint32_t { return 0; },
    .controlVector =
        [](float out[2]) {
            out[0] = g_facing.x;
            out[1] = g_facing.y;
        },
    .controlSetVector = [](float, float) {},
    .controlMovedRecently = []() -> uint32_t { return 1; },
    .controlSetHidden = [](uint32_t) {},
    .mapMarker = [](uint32_t, ChCliMapMarkerInfo *) -> uint32_t { return 0; },
    .mapId = []() -> uint32_t { return 1; },
    .cinematicCamera = [](float *, float *, float, float *, uint32_t *flags) { *flags = 0; },
    .prefFlag = [](uint32_t) -> uint32_t { return 0; },
    .postText = [](uint32_t, const char16_t *) {},
    .setViewRange = [](uint32_t) {},
};

bool LoadWorld() {
    static bool loaded = false;
    if (loaded)
        return true;
    std::ifstream in(std::string(VD_WORLDGEN_DIR) + "/900001.bloated", std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty())
        return false;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CMap *map =
        MapDataLoad(kMapKindClient, u"world", 0, static_cast<uint32_t>(image.size()), image.data(), &progress);
    if (!map)
        return false;
    MapSetCurrent(map);
    loaded = true;
    return true;
}

void Walk(benchmark::State &state, uint32_t flags) {
    if (!LoadWorld()) {
        state.SkipWithError("the generated world's map did not load");
        return;
    }
    MapRect rect{};
    MapGetRect(&rect);
    const float cx = (rect.minX + rect.maxX) / 2, cy = (rect.minY + rect.maxY) / 2;
    const float radius = 0.35f * (rect.maxX - rect.minX);
    GmCamSetWorldForTest(&kWorld);
    GmCamRestartForTest();
    GmCamFollowAgent(kAgent);
    // The walk's 16 ms steps, the ground under each from the map, made
    // before the timing.
    struct Step {
        Vec3 position;
        Vec2 facing;
    };
    std::vector<Step> steps(4096);
    for (size_t i = 0; i < steps.size(); ++i) {
        const float angle = 0.002f * float(i);
        Step &s = steps[i];
        s.facing = Vec2{-std::sin(angle), std::cos(angle)};
        s.position = Vec3{cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0.0f};
        s.position.z = MapGetAltitude(MapPoint{s.position.x, s.position.y, 0}, 0.0f);
    }
    CCamRig &rig = GmCamState().rig;
    rig.flags = (rig.flags & ~(kGmCamRigNoSight | kGmCamRigNoTerrain)) | flags;
    uint32_t frame = 0;
    Vec3 eye{}, lookAt{};
    float fov = 0.0f;
    for (auto _ : state) {
        const Step &s = steps[frame % steps.size()];
        g_position = s.position;
        g_facing = s.facing;
        if (++frame % 30 == 0)
            GmCamInput(kGmCamInputRotate, 40.0f, (frame / 30) % 2 ? 25.0f : -25.0f);
        GmCamUpdate(0.016f, &eye, &lookAt, &fov);
        benchmark::DoNotOptimize(eye);
    }
    GmCamRestartForTest();
    GmCamSetWorldForTest(nullptr);
}

void BM_GmCamUpdateWithTerrain(benchmark::State &state) {
    Walk(state, 0);
}
void BM_GmCamUpdateWithoutTerrain(benchmark::State &state) {
    Walk(state, kGmCamRigNoSight | kGmCamRigNoTerrain);
}
// The two halves of the clearance on their own.
void BM_GmCamUpdatePitchTestOnly(benchmark::State &state) {
    Walk(state, kGmCamRigNoSight);
}
void BM_GmCamUpdateSightAndSphereOnly(benchmark::State &state) {
    Walk(state, kGmCamRigNoTerrain);
}

BENCHMARK(BM_GmCamUpdateWithTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GmCamUpdateWithoutTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GmCamUpdatePitchTestOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GmCamUpdateSightAndSphereOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
