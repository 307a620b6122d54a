// The road's walk stage: the installed Vd shows map 900001 with sound on
// (-map=900001 without -nosound, at most 60 frames a second), so its map
// view walks a walker round the closed wall between the Locations' walk
// entries, draws the cube where it is and plays the world's loop at it and
// the track unplaced, through SDL's disk driver into a file; it takes a
// picture of frame 90 (on the OpenGL device, as the map stage's pictures it
// is compared with). Then again with -mute (the silent device): the same
// route. walk_check.py checks the route against a shortest route round the
// map's walls, the picture against the map stage's picture of the same frame
// without the walker, the cube against the walker's place at the display
// clock of frame 90, the captured sound against the tones and the distance
// law, and the -mute capture for silence. The sound run is made again in a
// window on a virtual X server, then a walk there is ended by SIGTERM.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWalkRunSeconds = 600;

using WalkRun = RoadPicture;

WalkRun Run(RoadContext &road, const std::string &name, const std::vector<std::string> &args,
            const std::vector<std::string> &env, uint32_t frame) {
    return RoadPictureRun(road, road.root + "/walk-" + name, name, frame, args, env, kWalkRunSeconds,
                          [&](const RoadRun &run) {
                              RoadCheck(road, run.output.find("Walk: route from") != std::string::npos,
                                        "the walk's route is logged");
                              RoadCheckDevice(road, run, RoadDevice::Gl);
                          });
}

// SDL's disk driver into the named file of the road's folder, emptied first.
std::vector<std::string> DiskAudio(const std::string &file) {
    fs::remove(file);
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file};
}

// A walk with sound ended by SIGTERM a few frames in: the sound system and
// its output shut down with the game, and the program exits 0.
void TerminateWalk(RoadContext &road, const std::vector<std::string> &env) {
    const long long report = ReportSize(road);
    RoadProcess process = RoadSpawn(road, road.installed, {"-windowed", "-map=900001"}, env);
    RoadCheck(road, process.pid > 0, "started");
    if (process.pid <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWalkRunSeconds);
    bool walking = false;
    while (!walking && std::chrono::steady_clock::now() < deadline) {
        walking = RoadOutputSoFar(process).find("Walk: frame 5 ") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    RoadCheck(road, walking, "the walk reached frame 5");
    kill(process.pid, SIGTERM);
    const RoadRun run = RoadFinish(process, 30);
    RoadCheck(road, !run.timedOut, "ended within 30 s of SIGTERM");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, run.output.find("Main: game modules ended") != std::string::npos,
              "the game's shutdown ran (\"Main: game modules ended\")");
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    if (run.timedOut || run.exitCode != 0)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
}

void Walk(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const RoadHostsWithoutAuth hosts(road);
    const std::string audio = road.root + "/walk-audio.raw", muteAudio = road.root + "/walk-mute-audio.raw";
    // A captured run's frames each last 1/60 s of the walk's clock however
    // fast the renderer draws them, while the mixer plays in real time: at
    // 60 frames a second the two clocks go together, so a fast device does
    // not end the run (and the capture) a few tenths of a second after the
    // sound starts, and the walker's places are the ones heard.
    const std::vector<std::string> sound = {"-windowed", "-fps=60", "-map=900001"};
    const WalkRun headless = Run(road, "sound", sound, DiskAudio(audio), 90);
    // The silent device: the route alone is compared, so one frame is
    // enough; the disk driver asked for stays silent.
    const WalkRun mute = Run(road, "mute", {"-windowed", "-mute", "-map=900001"}, DiskAudio(muteAudio), 2);
    const std::string still = road.root + "/map-headless-90.png";
    const auto check = [&](const WalkRun &run, const std::string &raw, const std::string &prefix) {
        const std::vector<std::string> args = {VD_ROAD_DIR "/walk_check.py", VD_ROAD_WORLDGEN, run.png, run.log,
                                               mute.log, still, raw, muteAudio};
        RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 300), prefix, "walk checker");
    };
    check(headless, audio, "walk: ");
    // The same walk in a window on a virtual display: the same picture,
    // route and sound.
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server (Xvfb) " + x.display);
    if (x.pid > 0) {
        const std::string xAudio = road.root + "/walk-xvfb-audio.raw";
        std::vector<std::string> env = DiskAudio(xAudio);
        env.push_back("DISPLAY=" + x.display);
        check(Run(road, "xvfb", sound, env, 90), xAudio, "walk on " + x.display + ": ");
        printf("   -- SIGTERM during a walk with sound on %s\n", x.display.c_str());
        // Into a file of its own: the checked capture stays for a look.
        std::vector<std::string> term = DiskAudio(road.root + "/walk-term-audio.raw");
        term.push_back("DISPLAY=" + x.display);
        TerminateWalk(road, term);
    }
    StopXvfb(x);
}

RoadStageAdd s_walk("map", "walk: Vd -windowed -map=900001 walks round a wall with sound; frame 90 as PNG", Walk,
                    RoadRuns::ReleaseOnly);

}  // namespace
