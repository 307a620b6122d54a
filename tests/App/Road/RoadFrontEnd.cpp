// The road's front-end stage: the installed Vd from its log-in screen to
// the game, headless. Started with the automatic log-in of the road's
// account (-email=tester@vendral.test -password=secret7 -character=Hero),
// the screens log in through the login dialog's own steps, character
// select lists the account's characters with Hero current, the input
// script presses Enter there, Hero plays, the load screen stands while the
// world's game loads the map, and the game view's third frame ends the run.
// Character select, the load screen and the game are captured with their
// frame trees (the house's capture list); frontend_check.py checks the log
// (the screens in order, one login, the roster, the game's map) and the
// pictures. The stage prints the time from the start to each screen and
// to the game view's first frame.
//
// Release road only, as the other picture stages.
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

constexpr int kFrontEndRunSeconds = 60;

// The seconds from the start to the first line that holds each mark, as
// the run's output shows them (-1 for a mark that never came).
std::vector<double> MarkTimes(const RoadProcess &process, const std::vector<std::string> &marks, int seconds) {
    std::vector<double> at(marks.size(), -1.0);
    const auto began = std::chrono::steady_clock::now();
    const auto until = began + std::chrono::seconds(seconds);
    for (size_t found = 0; found < marks.size() && std::chrono::steady_clock::now() < until;) {
        const std::string so = RoadOutputSoFar(process);
        const double now =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                       .count()) / 1000.0;
        found = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            if (at[i] < 0 && so.find(marks[i]) != std::string::npos)
                at[i] = now;
            found += at[i] >= 0;
        }
        if (so.find("Main: game modules ended") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return at;
}

void FrontEnd(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    const std::string base = road.root + "/frontend-";
    const std::vector<std::string> pictures = {base + "character-select.png", base + "load-screen.png",
                                               base + "game.png"};
    for (const std::string &p : pictures)
        fs::remove(p);
    const std::string capture = "UiCharSelect+3:" + pictures[0] + ",UiLoadScreen+1:" + pictures[1] + "," +
                                RoadGameFrame(3) + ":" + pictures[2];
    std::vector<std::string> args = RoadPlayArgs();
    printf("   -- headless, the automatic log-in and Enter at character select: Vd");
    for (const std::string &a : args)
        printf(" %s", a.c_str());
    printf("\n");
    fflush(stdout);
    const long long report = ReportSize(road);
    const uint32_t failures = road.failures;
    RoadProcess process = RoadSpawn(road, road.installed, args, {RoadEnterAtSelect(road), "VD_CAPTURE=" + capture});
    RoadCheck(road, process.pid > 0, "started");
    if (process.pid <= 0)
        return;
    const std::vector<std::string> marks = {"Ui: screen log-in", "Ui: screen character-select",
                                            "Ui: screen load-screen", "Ui: screen game"};
    const std::vector<double> at = MarkTimes(process, marks, kFrontEndRunSeconds);
    const RoadRun run = RoadFinish(process, kFrontEndRunSeconds);
    const std::string log = base + "headless.log";
    std::ofstream(log, std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut, "ended within the time");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    for (const std::string &p : pictures)
        RoadCheck(road, fs::exists(p), "picture written: " + p);
    printf("   -- seconds from the start: log-in %.2f, character select %.2f, load screen %.2f, the game view's "
           "first frame %.2f\n",
           at[0], at[1], at[2], at[3]);
    std::vector<std::string> check = {VD_ROAD_DIR "/frontend_check.py", log};
    check.insert(check.end(), pictures.begin(), pictures.end());
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, check, {}, 120), "frontend: ", "front-end checker");
    if (road.failures != failures)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    const double took =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()) /
        1000.0;
    RoadCheck(road, took < 60.0, "the stage took " + std::to_string(took) + " s (under 60)");
}

RoadStageAdd s_frontend("avatars",
                        "frontend: Vd from its log-in screen to the game: the automatic log-in, Enter at character "
                        "select, the load screen, the game view",
                        FrontEnd, RoadRuns::ReleaseOnly);

}  // namespace
