// The road's map stage: the installed Vd, whose archive the fill gave the
// synthetic world, shows map 900001 with `-map=900001` in place of the
// start-up screen and takes pictures of frames 60 and 90 (VD_CAPTURE; the
// map view runs at a fixed 1/60 s a frame then), headless on the chosen back
// end, and of frame 60 with -dx8 and on a virtual X server. The headless
// runs draw on the OpenGL device (the default; Mesa's llvmpipe without a
// graphics card), the virtual X server's on the software device
// (VD_DEVICE=soft), so the road checks both devices' pictures of the
// richest scene against the model. Each run
// must end in order without a crash report; the archive must then hold the map's full form and
// its models' expanded streams; map_check.py checks the pictures against
// the props' silhouettes projected with numpy from the scene's camera.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/os/OsApi.h"
#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMapId = 900001;
constexpr uint32_t kModelIds[] = {900010, 900011, 900012};
constexpr uint32_t kFrames[] = {60, 90};
// A frame of the map's full-window terrain and sky takes the sanitised
// software device two to five seconds (frame 60 took 284 s on a host
// loaded by parallel builds).
constexpr int kRunSeconds = 600;

using MapPicture = RoadPicture;

MapPicture MapRun(RoadContext &road, const std::string &name, const std::vector<std::string> &args,
                  std::vector<std::string> extraEnv, uint32_t frame, RoadDevice device) {
    const std::string base = road.root + "/map-" + name + "-" + std::to_string(frame);
    if (device == RoadDevice::Soft)
        extraEnv.push_back(kRoadSoftDevice);
    return RoadPictureRun(road, base, name, frame, args, extraEnv, kRunSeconds, [&](const RoadRun &run) {
        RoadCheck(road, run.output.find("Ui: map view of \"900001\"") != std::string::npos,
                  "the map view of 900001 stands in for the start-up screen");
        RoadCheck(road, run.output.find("start-up screen on") == std::string::npos, "no start-up screen");
        RoadCheckDevice(road, run, device);
    });
}

// The pictures (one, or frames 60 and 90) against numpy's model of the
// ground, the sky and the props (map_check.py), whose result lines are
// checks of the stage.
void CheckPictures(RoadContext &road, const std::vector<MapPicture> &pictures) {
    std::vector<std::string> args = {VD_ROAD_DIR "/map_check.py", VD_ROAD_WORLDGEN};
    for (const MapPicture &p : pictures) {
        if (!p.ok)
            return;
        args.push_back(p.png);
        args.push_back(p.log);
    }
    const RoadRun check = RoadStart(road, VD_ROAD_PYTHON, args, {}, 120);
    size_t from = 0;
    bool any = false;
    while (from < check.output.size()) {
        size_t nl = check.output.find('\n', from);
        if (nl == std::string::npos)
            nl = check.output.size();
        const std::string l = check.output.substr(from, nl - from);
        from = nl + 1;
        const bool result = l.rfind("ok   ", 0) == 0 || l.rfind("FAIL ", 0) == 0;
        any |= result;
        if (result)
            RoadCheck(road, l[0] == 'o', "pictures: " + l.substr(5));
        else if (!l.empty())
            printf("   %s\n", l.c_str());
    }
    RoadCheck(road, any && (check.exitCode == 0 || check.exitCode == 1),
              "the picture checker ran (exit " + std::to_string(check.exitCode) + ")");
}

// The archive after the runs: the map's full form (stream 1, which the
// pathing build made from the models' collision streams) and each model's
// expanded streams (2 and 11).
void CheckStreams(RoadContext &road) {
    char16_t path[kOsMaxPath];
    uint32_t length = 0;
    OsPathFromNative((road.opt + "/Vendral/Vd.dat").c_str(), path, kOsMaxPath, &length);
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(path, kFileRead, &error, nullptr);
    RoadCheck(road, archive != nullptr, "the archive opens (" + std::to_string(error) + ")");
    if (!archive)
        return;
    RoadCheck(road, FileIdExists(archive, kMapId, 1) != 0, "map 900001 holds its full form (stream 1)");
    for (uint32_t id : kModelIds)
        RoadCheck(road, FileIdExists(archive, id, 2) && FileIdExists(archive, id, 11),
                  "model " + std::to_string(id) + " holds its expanded streams 2 and 11");
    HandleClose(HandleOf(archive));
}

void Map(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const RoadHostsWithoutAuth hosts(road);
    const std::vector<std::string> args = {"-windowed", "-nosound", "-map=" + std::to_string(kMapId)};
    std::vector<std::string> dx8 = args;
    dx8.push_back("-dx8");
    // The chosen back end draws frames 60 and 90; -dx8 frame 60 alone, as
    // the virtual X server's run below (a frame of the whole-window terrain
    // and sky costs the sanitised software device seconds). Each is checked
    // the same way.
    const MapPicture a = MapRun(road, "headless", args, {}, kFrames[0], RoadDevice::Gl);
    const MapPicture b = MapRun(road, "headless", args, {}, kFrames[1], RoadDevice::Gl);
    CheckPictures(road, {a, b});
    CheckPictures(road, {MapRun(road, "headless-dx8", dx8, {}, kFrames[0], RoadDevice::Gl)});
    CheckStreams(road);
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server (Xvfb) " + x.display);
    if (x.pid > 0) {
        // One frame: the runs are long.
        CheckPictures(road, {MapRun(road, "xvfb", args, {"DISPLAY=" + x.display}, kFrames[0], RoadDevice::Soft)});
    }
    StopXvfb(x);
}

RoadStageAdd s_map("capture", "map: Vd -windowed -nosound -map=900001 shows the synthetic world's props; frames 60 "
                              "and 90 as PNG",
                   Map, RoadRuns::ReleaseOnly);

}  // namespace
