// The road's devices stage: each road scene drawn on the software device
// (VD_DEVICE=soft), the exact reference, and on the OpenGL device (the
// program's default), headless; device_check.py requires the two pictures
// of each scene to agree on at least 99 % of their pixels within 8 levels a
// channel and prints the figures. The scenes: the log-in screen (frame 30,
// both back ends), the map (frame 60, both back ends), the walk (frame 90
// with -mute: the walker's place follows the frame count, so both devices
// draw it at the same place) and the game view with the avatars hidden
// (its frame 90, VD_CAPTURE_MAP_ONLY: the avatars move on the server's clock,
// so no two runs show them at the same places). The software device's frame
// 90 with the avatars is then checked by avatar_check.py against its own
// map-only frame, as the avatar stage checks the OpenGL device's.
//
// This stage is the one that keeps the software device under the whole
// program's picture stages; it runs in the release road only (a map frame
// costs the release software device about half a second).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Road.h"
#include "WorldGame.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDeviceRunSeconds = 600;
// As the avatar stage: every avatar of the plan casts a silhouette.
constexpr uint32_t kShadowQuality = 3;

struct Scene {
    std::string name;   // for the pictures' files and the checker's lines
    std::string title;  // the scene as the figures name it
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string frame;  // the capture trigger
    const char *mark;  // a line the run must log: it drew the scene asked for
};

RoadPicture DeviceRun(RoadContext &road, const Scene &scene, RoadDevice device) {
    const std::string base =
        road.root + "/devices-" + scene.name + (device == RoadDevice::Soft ? "-soft" : "-gl");
    std::vector<std::string> env = scene.env;
    if (device == RoadDevice::Soft)
        env.push_back(kRoadSoftDevice);
    return RoadPictureRunAt(road, base, scene.name, scene.frame, scene.args, env, kDeviceRunSeconds,
                          [&](const RoadRun &run) {
                              RoadCheck(road, run.output.find(scene.mark) != std::string::npos,
                                        std::string("the run logged \"") + scene.mark + "\"");
                              RoadCheckDevice(road, run, device);
                          });
}

void Devices(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const std::vector<std::string> game = RoadPlayArgsPaced();
    const std::string enter = RoadEnterAtSelect(road);
    const std::vector<Scene> offline = {
        {"start", "log-in screen", {"-windowed", "-nosound"}, {}, "30", "Ui: screen log-in"},
        {"start-dx8", "log-in screen, -dx8", {"-windowed", "-nosound", "-dx8"}, {}, "30", "Ui: screen log-in"},
        {"map", "map", {"-windowed", "-nosound", "-map=900001"}, {}, "60", "Ui: map view of \"900001\""},
        {"map-dx8", "map, -dx8", {"-windowed", "-nosound", "-map=900001", "-dx8"}, {}, "60",
         "Ui: map view of \"900001\""},
        {"walk", "walk (-mute)", {"-windowed", "-mute", "-map=900001"}, {}, "90", "Walk: route from"},
    };
    const std::vector<Scene> online = {
        {"avatars-map", "avatars' scene, map only", game, {"VD_CAPTURE_MAP_ONLY=1", enter}, RoadGameFrame(90),
         "Game: map 40 open"},
    };
    std::vector<std::string> pairs = {VD_ROAD_DIR "/device_check.py"};
    const auto both = [&](const Scene &scene) {
        const RoadPicture soft = DeviceRun(road, scene, RoadDevice::Soft);
        const RoadPicture gl = DeviceRun(road, scene, RoadDevice::Gl);
        if (soft.ok && gl.ok)
            pairs.insert(pairs.end(), {scene.title, soft.png, gl.png});
    };
    {
        // The starts that need no account server: as the capture and map stages.
        const RoadHostsWithoutAuth hosts(road);
        for (const Scene &scene : offline)
            both(scene);
    }
    RoadCheck(road, RoadSetLocalPreference(road, u"ShadowQuality", kShadowQuality),
              "the preference ShadowQuality " + std::to_string(kShadowQuality) + " set");
    for (const Scene &scene : online)
        both(scene);
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, pairs, {}, 300), "devices: ", "device checker");

    // The avatars on the software device, against its own map-only frame.
    const std::string plan = road.root + "/devices-avatars-plan.json";
    std::ofstream(plan, std::ios::binary) << WorldGamePlanJson();
    const Scene shown = {"avatars", "avatars", game, {enter}, RoadGameFrame(90), "Game: map 40 open"};
    const RoadPicture soft = DeviceRun(road, shown, RoadDevice::Soft);
    const std::string bareMap = road.root + "/devices-avatars-map-soft.png";
    if (!soft.ok || !fs::exists(bareMap))
        return;
    std::vector<std::string> args = {VD_ROAD_DIR "/avatar_check.py",
                                     "--shadow-quality=" + std::to_string(kShadowQuality), plan, soft.png, soft.log,
                                     bareMap};
    if (road.pending)
        args.insert(args.begin() + 1, "--pending");
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 300), "devices: software avatars: ",
                     "avatar checker");
    RoadPrintCounts(road);
}

RoadStageAdd s_devices("avatars", "devices: the road's scenes on the software device against the OpenGL device",
                       Devices, RoadRuns::ReleaseOnly);

}  // namespace
