// The road's avatar stage: the installed Vd logs in with the login road's
// account (-email=tester@vendral.test -password=secret7 -character=Hero),
// Enter at character select plays the character, which travels to the
// world's game server, enters map 900001 and shows the agents its script
// spawns and walks. The game view's frames 90 and 150 are
// captured headless with the state lines (mission state, one line an
// avatar), then the same frames with the avatars hidden
// (VD_CAPTURE_MAP_ONLY); then frame 90 again on a virtual X server, checked
// against the headless map-only frame 90 (the display's run draws the map
// as the headless one does, pixel for pixel). One run of avatar_check.py
// checks the lines against the script's plan and the pictures against the
// map-only ones.
//
// The stage runs in the release road only (scripts/run, the last step of
// scripts/test): the sanitised software device takes seconds a frame, so
// its five starts of Vd would add many minutes to the sanitised road, whose
// map and walk stages already draw the same map. Nearly all of its time is
// the starts' frames (a map frame takes the release software device about
// a second on a host loaded by parallel builds).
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

// As the map and walk stages: a loaded host draws a frame a second.
constexpr int kAvatarRunSeconds = 600;
// The shadow quality the road plays with, chosen in the installed program's
// preferences: the start applies it, and at 3 every avatar of the plan
// casts a silhouette, the shadow the checker models (the hardware probe's
// choice on the software device, 2, leaves one to the player alone and
// blobs to the rest).
constexpr uint32_t kAvatarShadowQuality = 3;
RoadPicture AvatarRun(RoadContext &road, const std::string &name, uint32_t frame,
                      std::vector<std::string> extraEnv) {
    const std::string base = road.root + "/avatars-" + name + "-" + std::to_string(frame);
    extraEnv.push_back(RoadEnterAtSelect(road));
    return RoadPictureRunAt(road, base, name, RoadGameFrame(frame), RoadPlayArgsPaced(), extraEnv, kAvatarRunSeconds,
                            [&](const RoadRun &run) {
        RoadCheck(road, run.output.find("Game: map 40 open") != std::string::npos, "the game's map opened");
        RoadCheckDevice(road, run, RoadDevice::Gl);
    });
}

void Avatars(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const std::string plan = road.root + "/avatars-plan.json";
    std::ofstream(plan, std::ios::binary) << WorldGamePlanJson();
    // The checker takes triples (picture, log, map-only picture): headless
    // frames 90 and 150, then the display's frame 90.
    RoadCheck(road, RoadSetLocalPreference(road, u"ShadowQuality", kAvatarShadowQuality),
              "the preference ShadowQuality " + std::to_string(kAvatarShadowQuality) + " set");
    std::vector<std::string> args = {VD_ROAD_DIR "/avatar_check.py",
                                     "--shadow-quality=" + std::to_string(kAvatarShadowQuality), plan};
    if (road.pending)
        args.insert(args.begin() + 1, "--pending");
    std::string bareMap90;
    for (uint32_t frame : {90u, 150u}) {
        const RoadPicture shown = AvatarRun(road, "headless", frame, {});
        const RoadPicture bareMap = AvatarRun(road, "headless-map", frame, {"VD_CAPTURE_MAP_ONLY=1"});
        if (!shown.ok || !bareMap.ok)
            return;
        args.insert(args.end(), {shown.png, shown.log, bareMap.png});
        if (frame == 90)
            bareMap90 = bareMap.png;
    }
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server (Xvfb) " + x.display);
    if (x.pid > 0) {
        const RoadPicture shown = AvatarRun(road, "xvfb", 90, {"DISPLAY=" + x.display});
        if (shown.ok)
            args.insert(args.end(), {shown.png, shown.log, bareMap90});
    }
    StopXvfb(x);
    const auto began = std::chrono::steady_clock::now();
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 300), "avatars: ", "avatar checker");
    std::printf("   -- the checker took %.1f s\n",
                double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                           .count()) / 1000.0);
    RoadPrintCounts(road);
}

RoadStageAdd s_avatars("walk", "avatars: Vd -email=tester@vendral.test -password=secret7 -character=Hero, Enter at "
                               "character select, enters the world's game; frames 90 and 150 as PNG, with and "
                               "without the avatars",
                       Avatars, RoadRuns::ReleaseOnly);

}  // namespace
