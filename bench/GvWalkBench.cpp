// The walk scene headless: `Vd -windowed -map=900001` as the map view draws
// it, at 1024 x 768 on the software device with one raster thread, the
// synthetic world's files in an archive of its own. One frame an iteration
// (the frame system's tick and render: the walker's step, the map's update,
// the listener, the draw and the present), the walker going round the wall
// (120 frames of 16 ms each). Side by side in one run:
//   - sound on: the program's default device over the mixer, SDL's "dummy"
//     driver pulling the mix on its own thread (the loop at the walker and
//     the track playing);
//   - sound on the silent device (-mute): the same walk, nothing mixed;
// reported as frames per second, with the sound's share of a frame.
//
// Figures (Release, a host shared with other builds at a load average of 7
// to 14): the first run read 1,228 ms a frame with sound and 924 ms on the
// silent device; run side by side under the same load, both read about
// 1,070 ms of real time and 930 ms of main-thread processor time, so the
// sound's share is within the noise (the mix runs on SDL's thread) and the
// earlier difference was the host's load. Nearly all of a frame is the
// software device's general pixel path: the terrain is drawn in 16 passes
// of 2,048 triangles a frame, with fog on and mipmapped textures minified,
// which the fast pixel loops do not take (letting fogged draws through
// gains nothing: the minified triangles still fall back), so each pixel is
// edge-tested, interpolated, sampled trilinearly from compressed blocks and
// blended in floats (rasterising 22 %, shading 21 %, texel reads and
// filtering 30 %).
// The terrain's 16 passes are the plan its materials give on a device
// without the shader capability (four chunks, each its three lit atlas
// layers and its light texture, one pass a layer). Those passes now take
// the software device's loop over 2x2 quads (fog, trilinear levels per
// quad, blocks decoded once per level and triangle): run side by side on
// two pinned cores at a load of 14 to 25, the silent device's frame went
// from 1,370 to 747 ms (1,278 to 683 ms of processor time), 0.55 of the
// general path's time; the rest is the sky, clouds, water and props, drawn
// with two stages or from 24-bit textures, which the loops do not take.
// Those draws (two stages blended by the texture's alpha or modulated, fog,
// R8G8B8 textures, additive blending) now take the stage quads, which
// sample each stage by a loop of its format with the level of detail once
// a quad and leave the pixel pipeline to the general path: the whole
// silent-device run (120 frames and the set-up) on one pinned core, old and
// new in turn three times each at a load of 17 to 24, took 59.1 s of
// processor time against 79.2 s (median ratio 0.74). Of the frame that is
// left, about a third is the general per-pixel stage cascade and blending
// (Pixel, its arguments and operations), the next lever; a quarter is the
// terrain's quad loop, a tenth the vertex work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "BenchUiFrame.h"
#include "BenchWorldArchive.h"
#include "Base/files/File.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgInt.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Sound/SndApi.h"
#include "Game/View/GvApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"


namespace {

constexpr uint32_t kWalkW = 1024, kWalkH = 768;
// The archive with the world's files, the agents' slot and their messages:
// made once for the process.
struct WalkWorld {
    bench_world::Archive archive;
    bool ok = false;
    WalkWorld() {
        if (!archive.Open("walk", {900001, 900010, 900011, 900012, 900013, 900030, 900031, 900032, 900033, 900034,
                                   900035, 900036, 900037, 900038, kSndCategoryFileId, kSndEnvironmentFileId}))
            return;
        // The agents' slot of the default context, as the program's tests
        // give it.
        AgModuleRegister();
        AgMsgRegister();
        PropSet(kAgPropSlot, new AgContext);
        // The mix is pulled by SDL's thread without a sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ok = true;
    }
};

WalkWorld &World() {
    static WalkWorld world;
    return world;
}

void BM_WalkFrame(benchmark::State &state) {
    if (!World().ok) {
        state.SkipWithError("the world's files are missing (run the world generator)");
        return;
    }
    HGrDevice device = bench_ui::MakeDevice(kWalkW, kWalkH);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    bench_ui::BeginEvents();
    UiFramesBegin(device);
    char16_t categories[3], environments[3];
    FileIdToName(kSndCategoryFileId, categories);
    FileIdToName(kSndEnvironmentFileId, environments);
    SndSetWindow(GrDeviceGetWindow(device));
    SndSetDeviceType(state.range(0) ? kSndDeviceAuto : kSndDeviceSilent);
    SndLoadCategoryFile(categories);
    SndLoadEnvironmentFile(environments);
    SndInit(0);
    if (!GvMapViewBegin(u"900001")) {
        state.SkipWithError("map 900001 does not open");
    } else {
        for (auto _ : state)
            bench_ui::Frame(16);
        if (!GvWalkRunning())
            state.SkipWithError("no walker");
    }
    GvMapViewEnd();
    SndShutdown();
    UiFramesEnd();
    bench_ui::EndEvents();
    bench_ui::EndDevice(device);
}

// Two seconds of 16 ms frames each (the walker on its first legs), the same
// for both devices.
BENCHMARK(BM_WalkFrame)
    ->ArgName("sound")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Prints as usual, then both frame rates and the sound's share of a frame.
class WalkReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                m_ms[r.benchmark_name().find("sound:1") != std::string::npos] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto on = m_ms.find(true), off = m_ms.find(false);
        if (on != m_ms.end() && off != m_ms.end() && on->second > 0.0 && off->second > 0.0)
            printf("walk scene at %ux%u: %.1f frames a second with sound, %.1f on the silent device; sound %.1f %% of "
                   "a frame\n",
                   kWalkW, kWalkH, 1000.0 / on->second, 1000.0 / off->second,
                   (on->second - off->second) / on->second * 100.0);
    }

  private:
    std::map<bool, double> m_ms;  // frame milliseconds by sound on
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    WalkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
