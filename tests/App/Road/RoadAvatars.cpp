// The road's avatar stage: the installed Vd logs in with the login road's
// account (-email=Tester -password=secret7 -character=Hero), plays the
// character, travels to the world's game server, enters map 900001 and
// shows the agents its script spawns and walks. Frames 90 and 150 are
// captured with the state lines (mission state, one line an avatar), then
// the same frames with the avatars hidden (VD_CAPTURE_MAP_ONLY); headless,
// then frame 90 again on a virtual X server. avatar_check.py checks the
// lines against the script's plan and the pictures against the map-only
// ones.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Road.h"
#include "WorldGame.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAvatarRunSeconds = 600;
const std::vector<std::string> kGameArgs = {"-windowed", "-nosound", "-email=Tester", "-password=secret7",
                                            "-character=Hero"};

struct AvatarPicture {
    std::string png, log;
    bool ok = false;
};

AvatarPicture AvatarRun(RoadContext &road, const std::string &name, uint32_t frame,
                        const std::vector<std::string> &extraEnv) {
    AvatarPicture out;
    out.png = road.root + "/avatars-" + name + "-" + std::to_string(frame) + ".png";
    out.log = road.root + "/avatars-" + name + "-" + std::to_string(frame) + ".log";
    printf("   -- %s, frame %u\n", name.c_str(), frame);
    fflush(stdout);
    fs::remove(out.png);
    const uint32_t failures = road.failures;
    const long long report = ReportSize(road);
    std::vector<std::string> env = extraEnv;
    env.push_back("VD_CAPTURE=" + std::to_string(frame) + ":" + out.png);
    const auto began = std::chrono::steady_clock::now();
    const RoadRun run = RoadStart(road, road.installed, kGameArgs, env, kAvatarRunSeconds);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    std::ofstream(out.log, std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut, "ended within the time (" + std::to_string(ms) + " ms)");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    RoadCheck(road, run.output.find("Game: map 40 open") != std::string::npos, "the game's map opened");
    out.ok = fs::exists(out.png);
    RoadCheck(road, out.ok, "picture written: " + out.png);
    if (road.failures != failures)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    return out;
}

void Avatars(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const std::string plan = road.root + "/avatars-plan.json";
    std::ofstream(plan, std::ios::binary) << WorldGamePlanJson();
    const auto pass = [&](const std::string &name, const std::vector<std::string> &env) {
        std::vector<std::string> bare = env;
        bare.push_back("VD_CAPTURE_MAP_ONLY=1");
        const AvatarPicture a = AvatarRun(road, name, 90, env), b = AvatarRun(road, name, 150, env);
        const AvatarPicture ma = AvatarRun(road, name + "-map", 90, bare), mb = AvatarRun(road, name + "-map", 150, bare);
        if (!a.ok || !b.ok || !ma.ok || !mb.ok)
            return;
        const std::vector<std::string> args = {VD_ROAD_DIR "/avatar_check.py", plan, a.png, a.log, ma.png,
                                               b.png, b.log, mb.png};
        RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 300), "avatars " + name + ": ",
                         "avatar checker");
    };
    pass("headless", {});
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server (Xvfb) " + x.display);
    if (x.pid > 0)
        pass("xvfb", {"DISPLAY=" + x.display});
    StopXvfb(x);
    RoadPrintCounts(road);
}

RoadStageAdd s_avatars("walk", "avatars: Vd -email=Tester -password=secret7 -character=Hero enters the world's game; "
                               "frames 90 and 150 as PNG, with and without the avatars",
                       Avatars);

}  // namespace
