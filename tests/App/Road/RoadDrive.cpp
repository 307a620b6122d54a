// The road's drive stage: the start-up screen driven as a user drives it,
// once headless by an input script (VD_INPUT) and once on a virtual X
// server by real X events (xdotool), each captured three frames after the
// volume slider first shows (VD_CAPTURE "CtlSliderProc+3:..."), and both
// frame trees must be the same. The drive's points come from the frame
// tree of a first capture (frame 5), and the OK button's rectangle in each
// tree shows its rest face in each picture (tree_drive.py).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kButtonColor = 0xFF404040;  // the screen's push buttons at rest
constexpr int kRunSeconds = 60;
const char *const kAfterTheSlider = "CtlSliderProc+3";

RoadRun Drive(RoadContext &road, const std::vector<std::string> &args) {
    std::vector<std::string> all = {VD_ROAD_DIR "/tree_drive.py"};
    all.insert(all.end(), args.begin(), args.end());
    return RoadStart(road, VD_ROAD_PYTHON, all, {}, 120);
}

void NoCrash(RoadContext &road, const RoadRun &run, long long report) {
    RoadCheck(road, !run.timedOut && run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
}

void DriveStage(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const RoadHostsWithoutAuth hosts(road);
    const std::vector<std::string> windowed = {"-windowed", "-nosound"};
    const std::string base = road.root + "/drive-";
    const RoadPicture layout =
        RoadPictureRunAt(road, base + "layout", "the layout", "5", windowed, {}, kRunSeconds, [](const RoadRun &) {});
    const std::string script = base + "input";
    RoadCheckerLines(road, Drive(road, {"plan", base + "layout.json", script}), "plan: ", "drive's planner");
    if (!layout.ok || !fs::exists(script))
        return;

    const RoadPicture headless = RoadPictureRunAt(
        road, base + "headless", "headless, by the input script", kAfterTheSlider, windowed,
        {"VD_INPUT=" + script}, kRunSeconds, [&](const RoadRun &run) {
            RoadCheck(road, run.output.find("Ui: input script " + script) != std::string::npos,
                      "the input script was read");
            RoadCheck(road, run.output.find("was not fed") == std::string::npos, "every event was fed");
        });

    printf("   -- on a virtual X server, by xdotool, frame %s\n", kAfterTheSlider);
    fflush(stdout);
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server " + x.display);
    if (x.pid <= 0)
        return;
    const std::string xpng = base + "xvfb.png";
    fs::remove(xpng);
    const long long report = ReportSize(road);
    RoadProcess process = RoadSpawn(road, road.installed, windowed,
                                    {"DISPLAY=" + x.display, std::string("VD_CAPTURE=") + kAfterTheSlider + ":" + xpng});
    RoadCheck(road, process.pid > 0, "started");
    // The screen takes input once it has laid its controls out.
    const bool ready = process.pid > 0 && RoadWaitForOutput(process, "start-up screen controls in pixels", kRunSeconds);
    RoadCheck(road, ready, "the screen laid its controls out");
    if (process.pid > 0) {
        if (ready)
            RoadCheckerLines(road, Drive(road, {"xdotool", x.display, std::to_string(process.pid), base + "layout.json"}),
                             "xdotool: ", "X drive");
        const RoadRun run = RoadFinish(process, ready ? kRunSeconds : 1);
        std::ofstream(base + "xvfb.log", std::ios::binary) << run.output;
        NoCrash(road, run, report);
    }
    StopXvfb(x);
    const bool both = headless.ok && fs::exists(xpng);
    RoadCheck(road, both, "both drives captured: " + headless.png + ", " + xpng);
    if (both)
        RoadCheckerLines(road,
                         Drive(road, {"compare", RoadColorBlock(kButtonColor), base + "headless.json", headless.png,
                                      base + "xvfb.json", xpng}),
                         "trees: ", "tree checker");
}

RoadStageAdd s_drive("screen",
                     "drive: the start-up screen by an input script headless and by xdotool on a virtual X server, "
                     "the same frame tree",
                     DriveStage, RoadRuns::ReleaseOnly);

}  // namespace
