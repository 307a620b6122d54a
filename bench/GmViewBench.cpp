// A whole frame of the game view on map 900001 headless (the frame system's
// tick and render: the view's update, tick and render, the world's draw
// through the screen post-processing, the HUD's plain panels), beside the
// `-map` view's frame of the same map from the same camera (the map's start
// view), at 640 x 480 on the software device with one raster thread, the
// synthetic world's files in an archive of their own. The two views take
// turns in rounds of frames after a few untimed ones; counter "ratio" is the
// game view's time a frame over the map view's. Goal: within 1.15x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "BenchGameWorld.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GvApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"


namespace {

constexpr uint32_t kW = 640, kH = 480;
constexpr uint32_t kWarmFrames = 4, kTimedFrames = 12, kRounds = 2;

bench_game::World &TheWorld() {
    static bench_game::World world("gmview");
    return world;
}

using bench_game::Frames;


// The map view's frames.
double MapViewFrames(uint32_t warm, uint32_t timed, bool *ok) {
    if (!GvMapViewBegin(u"900001")) {
        *ok = false;
        return 0.0;
    }
    Frames(warm);
    const double seconds = Frames(timed);
    GvMapViewEnd();
    return seconds;
}

// The game view's frames over the same map from the map's start view.
double GameViewFrames(uint32_t warm, uint32_t timed, bool *ok) {
    bench_game::GameView g;
    if (!g.Open()) {
        *ok = false;
        return 0.0;
    }
    Frames(warm);
    const double seconds = Frames(timed);
    *ok = *ok && g.view && FrIsValid(g.view);
    g.Close();
    return seconds;
}

void BM_GameViewFrame(benchmark::State &state) {
    const bench_game::Screen screen(state, TheWorld(), kW, kH);
    if (!screen)
        return;
    bool ok = true;
    double game = 0.0, map = 0.0;
    for (auto _ : state) {
        for (uint32_t round = 0; round < kRounds; ++round) {
            map += MapViewFrames(kWarmFrames, kTimedFrames, &ok);
            game += GameViewFrames(kWarmFrames, kTimedFrames, &ok);
        }
    }
    if (!ok)
        state.SkipWithError("map 900001 does not open");
    const double frames = double(kTimedFrames) * kRounds * double(state.iterations());
    state.counters["game_ms"] = game / frames * 1000.0;
    state.counters["map_ms"] = map / frames * 1000.0;
    state.counters["ratio"] = map > 0.0 ? game / map : 0.0;
}
BENCHMARK(BM_GameViewFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
