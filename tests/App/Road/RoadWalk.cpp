// The road's walk stage: the installed Vd shows map 900001 with sound on
// (-map=900001 without -nosound), so its map view walks a walker round the
// closed wall between the Locations' walk entries, draws the cube where it
// is and plays the world's loop at it and the track unplaced, through SDL's
// disk driver into a file; it takes a picture of frame 90. Then again with
// -mute (the silent device): the same route. walk_check.py checks the
// route against a shortest route round the map's walls, the picture against
// the map stage's picture of the same frame without the walker, the cube
// against the walker's place at the display clock of frame 90, and the
// captured sound against the tones and the distance law.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWalkRunSeconds = 600;

struct WalkRun {
    std::string png, log;
    bool ok = false;
};

WalkRun Run(RoadContext &road, const std::string &name, const std::vector<std::string> &args,
            const std::vector<std::string> &env, uint32_t frame) {
    WalkRun out;
    out.png = road.root + "/walk-" + name + ".png";
    out.log = road.root + "/walk-" + name + ".log";
    printf("   -- %s, frame %u: Vd", name.c_str(), frame);
    for (const std::string &a : args)
        printf(" %s", a.c_str());
    printf("\n");
    fflush(stdout);
    fs::remove(out.png);
    const uint32_t failures = road.failures;
    const long long report = ReportSize(road);
    std::vector<std::string> all = env;
    all.push_back("VD_CAPTURE=" + std::to_string(frame) + ":" + out.png);
    const RoadRun run = RoadStart(road, road.installed, args, all, kWalkRunSeconds);
    std::ofstream(out.log, std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut, "ended within the time");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    RoadCheck(road, run.output.find("Walk: route from") != std::string::npos, "the walk's route is logged");
    out.ok = fs::exists(out.png);
    RoadCheck(road, out.ok, "picture written: " + out.png);
    if (road.failures != failures)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    return out;
}

void Walk(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const RoadHostsWithoutAuth hosts(road);
    const std::string audio = road.root + "/walk-audio.raw";
    fs::remove(audio);
    const WalkRun sound =
        Run(road, "sound", {"-windowed", "-map=900001"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio}, 90);
    // The silent device: the route alone is compared, so one frame is enough.
    const WalkRun mute = Run(road, "mute", {"-windowed", "-mute", "-map=900001"}, {}, 2);
    const std::string still = road.root + "/map-headless-90.png";
    const std::vector<std::string> args = {
        VD_ROAD_DIR "/walk_check.py", VD_ROAD_WORLDGEN, sound.png, sound.log, mute.log, still, audio};
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 300), "walk: ", "walk checker");
}

RoadStageAdd s_walk("map", "walk: Vd -windowed -map=900001 walks round a wall with sound; frame 90 as PNG", Walk);

}  // namespace
