// The road's avatar stage: the installed Vd logs in with the login road's
// account (-email=Tester -password=secret7 -character=Hero), plays the
// character, travels to the world's game server, enters map 900001 and
// shows the agents its script spawns and walks. Frames 90 and 150 are
// captured with the state lines (mission state, one line an avatar), then
// the same frames with the avatars hidden (VD_CAPTURE_MAP_ONLY); headless,
// then frame 90 again on a virtual X server. avatar_check.py checks the
// lines against the script's plan and the pictures against the map-only
// ones.
//
// The stage runs only with VD_ROAD_AVATARS=1 for now, and then in the
// release road only (scripts/run, the last step of
// scripts/test): the sanitised software device takes seconds a frame, so
// its six starts of Vd would add many minutes to the sanitised road, whose
// map and walk stages already draw the same map.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Road.h"
#include "WorldGame.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAvatarRunSeconds = 180;
const std::vector<std::string> kGameArgs = {"-windowed", "-nosound", "-email=Tester", "-password=secret7",
                                            "-character=Hero"};

RoadPicture AvatarRun(RoadContext &road, const std::string &name, uint32_t frame,
                      const std::vector<std::string> &extraEnv) {
    const std::string base = road.root + "/avatars-" + name + "-" + std::to_string(frame);
    return RoadPictureRun(road, base, name, frame, kGameArgs, extraEnv, kAvatarRunSeconds, [&](const RoadRun &run) {
        RoadCheck(road, run.output.find("Game: map 40 open") != std::string::npos, "the game's map opened");
    });
}

void Avatars(RoadContext &road) {
    const char *wanted = std::getenv("VD_ROAD_AVATARS");
    if (!wanted || std::string(wanted) != "1") {
        std::printf("avatars: not run (VD_ROAD_AVATARS=1 runs it)\n");
        return;
    }
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const std::string plan = road.root + "/avatars-plan.json";
    std::ofstream(plan, std::ios::binary) << WorldGamePlanJson();
    // Each frame with the avatars and again with them hidden; the checker
    // takes the frames' triples (picture, log, map-only picture).
    const auto pass = [&](const std::string &name, const std::vector<uint32_t> &frames,
                          const std::vector<std::string> &env) {
        std::vector<std::string> bare = env;
        bare.push_back("VD_CAPTURE_MAP_ONLY=1");
        std::vector<std::string> args = {VD_ROAD_DIR "/avatar_check.py", plan};
        for (uint32_t frame : frames) {
            const RoadPicture shown = AvatarRun(road, name, frame, env);
            const RoadPicture bareMap = AvatarRun(road, name + "-map", frame, bare);
            if (!shown.ok || !bareMap.ok)
                return;
            args.insert(args.end(), {shown.png, shown.log, bareMap.png});
        }
        RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 300), "avatars " + name + ": ",
                         "avatar checker");
    };
    pass("headless", {90, 150}, {});
    // On a virtual X server one frame: the motion is the headless runs'.
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server (Xvfb) " + x.display);
    if (x.pid > 0)
        pass("xvfb", {90}, {"DISPLAY=" + x.display});
    StopXvfb(x);
    RoadPrintCounts(road);
}

RoadStageAdd s_avatars("walk", "avatars: Vd -email=Tester -password=secret7 -character=Hero enters the world's game; "
                               "frames 90 and 150 as PNG, with and without the avatars",
                       Avatars, RoadRuns::ReleaseOnly);

}  // namespace
