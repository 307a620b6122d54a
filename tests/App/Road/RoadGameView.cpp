// The road's game-view stage: the installed Vd enters the loopback world's
// game through the front end (the automatic log-in of the road's account,
// Enter at character select) and shows the game view with its HUD, twice:
// once on a virtual X server, where a real click (xdotool) on the Wolf
// selects it as the target and a second one on the compass's disc pings
// there, once headless, where the input script clicks the Wolf's pixel.
// Each start captures three frames of the game view with their state lines
// and frame trees (the house's capture list).
//
// The click's pixel comes from the game: the first capture of the run on
// the virtual X server logs the scene's camera and the Wolf's place, and
// game_view_check.py projects the middle of the Wolf's standing cylinder
// through that camera. The Hero stands where it entered in both runs, so
// the headless run sees the Wolf at that pixel too.
//
// The ping reaches the world's game as a drawing of one cell (message 49),
// which the world keeps; the stage asks it for the drawings it read during
// the run on the virtual X server ("gamelog") and hands them to the checker
// with the compass's pixel.
//
// game_view_check.py then checks both runs: the HUD's panels in the frame
// trees under the game view (the skill bar with its eight slots, the two
// status panels, the chat panel, the effect display with the Hero's effect
// and the damage monitor with the row of the skill that struck it, the
// level bar filled at the share of the experience the world gave it within
// its level, the warm-up's entry while the Hero's long activation runs: the
// starts name that skill's row, which the build's data lacks, in
// VD_TEST_SKILL), the camera following the Hero as the
// steady Follow camera does, the target before and after the click, the
// compass's dots where a model of its disc puts the agents and the drawing
// its click sent, and the pictures. The headless run also captures the
// HUD's notices: the line Mirel says in the NPC speech window with its
// portrait doll, then the
// mission notice that waited for it (triggered by the speech window's
// name, so the host's speed does not matter), and, triggered by their
// frames' names, the Wolf's name plate after the click and the floating
// number of the blow that struck the Hero: the checker projects each
// plate's and number's agent through the capture's camera and finds the
// frame on it. Two of the headless pictures are the docs' screens
// (docs/screens/game-view-*.png). Last, once every other picture of a
// run is taken, the stage asks the world's game for its short
// cinematic and captures it by its skip button's name: the checker finds
// the letterbox bars black where numpy puts them for the picture's size,
// the skip button in the bottom bar and the cinematic's subtitle there.
//
// Release road only, as the other picture stages; the stage prints its
// time (both starts and the checker).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Road.h"
#include "WorldGame.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGameViewRunSeconds = 300;
// The captured frames of the game view: before the click, after it, and
// later (the Hero still standing). The headless run's click comes at a
// known frame, and its second capture follows it closely: the script's
// blows kill the Wolf at 9.2 s of server time, which a loaded host reaches
// within the later frames. The real click on the virtual X server comes
// when the driver has seen the first capture, some frames after it.
constexpr uint32_t kHeadlessFrames[3] = {40, 45, 120};
constexpr uint32_t kDisplayFrames[3] = {40, 80, 120};
constexpr uint32_t kClickFrame = 42;
// The headless run also captures the HUD's notices by their windows: a few
// frames after Mirel's speech window first shows, and a few after it has
// gone (its fade ended), when the mission notice that waited for it shows.
constexpr const char *kSpeechWhen = "GmAgentDialogue+12";
constexpr const char *kNoticeWhen = "GmAgentDialogue-8";
// And the agents' anchored frames by their names: the Wolf's name plate a
// few frames after the click has selected it, the floating number of the
// blow that struck the Hero while it rises (it lasts 1.25 s).
constexpr const char *kPlateWhen = "AtName+3";
constexpr const char *kNumberWhen = "AtModelNumber+2";
constexpr uint32_t kWolf = 13;
// Last in each run, once the log says every other picture of it was
// taken, the stage asks the world's game for its cinematic and captures a
// few frames after the skip button shows (its own name: the cinematic
// runs). It hides the avatars and lays bars over the HUD, so nothing may be
// captured after it; the program quits with this picture.
constexpr const char *kCinematicWhen = "GmCinematicSkip+4";
constexpr int kCaptureSeconds = 120;

struct Run {
    std::vector<std::string> pictures;
    std::vector<std::string> notices;  // the speech window's and the notice's captures
    std::vector<std::string> anchored; // the plate's and the floating number's captures
    std::string cinematic;             // the capture during the cinematic
    std::string log;
    bool ok = false;
    // The run on the virtual X server: the pixel "x y" of its click on the
    // compass's disc and the drawings (message 49) the world's game read
    // from the client meanwhile.
    std::string compassClick;
    std::string drawings;
};

std::vector<std::string> Pictures(const std::string &base, const uint32_t (&frames)[3]) {
    std::vector<std::string> out;
    for (uint32_t f : frames)
        out.push_back(base + "-" + std::to_string(f) + ".png");
    return out;
}

std::string CaptureList(const std::vector<std::string> &pictures, const uint32_t (&frames)[3]) {
    std::string out;
    for (size_t i = 0; i < pictures.size(); ++i)
        out += (i ? "," : "") + RoadGameFrame(frames[i]) + ":" + pictures[i];
    return out;
}

// The end of a start: within the time, exit code 0, no crash report, its
// pictures written; its standard error kept in log.
bool Ended(RoadContext &road, const RoadRun &run, long long report, const Run &r) {
    std::ofstream(r.log, std::ios::binary) << run.output;
    const uint32_t failures = road.failures;
    RoadCheck(road, !run.timedOut, "ended within the time");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    for (const std::string &p : r.pictures)
        RoadCheck(road, fs::exists(p), "picture written: " + p);
    for (const std::string &p : r.notices)
        RoadCheck(road, fs::exists(p), "picture written: " + p);
    for (const std::string &p : r.anchored)
        RoadCheck(road, fs::exists(p), "picture written: " + p);
    if (!r.cinematic.empty())
        RoadCheck(road, fs::exists(r.cinematic), "picture written: " + r.cinematic);
    if (road.failures != failures)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    return road.failures == failures;
}

double Since(std::chrono::steady_clock::time_point began) {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                      .count()) /
           1000.0;
}

// Once the log names every earlier picture (taken or skipped: the checker
// says which), the world's game is asked for its cinematic; false (with a
// failed check) when a picture's line never came.
bool AskCinematicAfter(RoadContext &road, const RoadProcess &process, const std::vector<std::string> &earlier) {
    const auto began = std::chrono::steady_clock::now();
    bool taken = true;
    for (const std::string &p : earlier)
        taken = taken && RoadWaitForOutput(process, " into " + p, kGameViewRunSeconds);
    RoadCheck(road, taken, "the log says the pictures before the cinematic were captured");
    if (!taken)
        return false;
    printf("   -- the pictures before it taken %.1f s later: the world's game plays its cinematic\n", Since(began));
    fflush(stdout);
    const bool asked = RoadPeerSay(road, "cinematic", "cinematic") == "cinematic";
    RoadCheck(road, asked, "the world's game asked for its cinematic");
    return asked;
}

// The pixel "x y" of the Wolf in the first capture's scene and one on the
// compass's disc, "" when the helper could not say.
std::string ClickPoint(RoadContext &road, const std::string &log, std::string *compass) {
    const RoadRun point =
        RoadStart(road, VD_ROAD_PYTHON, {VD_ROAD_DIR "/game_view_check.py", "--click-point", log, std::to_string(kWolf)},
                  {}, 60);
    std::istringstream in(point.output);
    std::string wolf;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("click ", 0) == 0)
            wolf = line.substr(6);
        if (line.rfind("compass ", 0) == 0)
            *compass = line.substr(8);
    }
    if (wolf.empty() || compass->empty())
        printf("   -- no click point: %s\n", point.output.c_str());
    return wolf;
}

// Every kept drawing of the world's game so far ("49:w,w,...;...").
std::string Drawings(RoadContext &road) {
    const std::string line = RoadPeerSay(road, "gamelog", "gamelog");
    return line.size() > 8 ? line.substr(8) : "";
}

Run DisplayRun(RoadContext &road, std::string *click) {
    Run r;
    r.pictures = Pictures(road.root + "/game-view-xvfb", kDisplayFrames);
    r.log = road.root + "/game-view-xvfb.log";
    for (const std::string &p : r.pictures)
        fs::remove(p);
    r.cinematic = road.root + "/game-view-xvfb-cinematic.png";
    fs::remove(r.cinematic);
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server " + x.display);
    if (x.pid <= 0)
        return r;
    printf("   -- on %s, a real click on the Wolf and one on the compass after the game view's frame %u\n",
           x.display.c_str(), kDisplayFrames[0]);
    fflush(stdout);
    const std::string drawnBefore = Drawings(road);
    const long long report = ReportSize(road);
    RoadProcess process = RoadSpawn(road, road.installed, RoadPlayArgs(),
                                    {"DISPLAY=" + x.display, RoadEnterAtSelect(road),
                                     "VD_CAPTURE=" + CaptureList(r.pictures, kDisplayFrames) + "," + kCinematicWhen +
                                         ":" + r.cinematic,
                                     WorldGameSkillEnv()});
    RoadCheck(road, process.pid > 0, "started");
    if (process.pid <= 0) {
        StopXvfb(x);
        return r;
    }
    const bool first = RoadWaitForOutput(process, " into " + r.pictures[0], kGameViewRunSeconds);
    RoadCheck(road, first, "the log says the first frame was captured");
    if (first) {
        // The state lines follow the capture's line within the same frame.
        RoadWaitForOutput(process, "Game: target", 10);
        const std::string soFar = road.root + "/game-view-xvfb-first.log";
        std::ofstream(soFar, std::ios::binary) << RoadOutputSoFar(process);
        *click = ClickPoint(road, soFar, &r.compassClick);
        RoadCheck(road, !click->empty(), "the Wolf's pixel in the first capture: " + *click);
        RoadCheck(road, !r.compassClick.empty(), "a pixel of the compass's disc: " + r.compassClick);
        if (!click->empty() && !r.compassClick.empty()) {
            // The Wolf first, then the disc: the click there is a ping the
            // compass sends as a drawing of one cell a quarter second later.
            const RoadRun moved = RoadStart(
                road, "/bin/sh",
                {"-c", "w=$(xdotool search --sync --onlyvisible --pid " + std::to_string(process.pid) +
                           " | tail -n 1) && xdotool mousemove --window \"$w\" " + *click +
                           " && sleep 0.3 && xdotool click 1 && xdotool mousemove --window \"$w\" " +
                           r.compassClick + " && sleep 0.3 && xdotool click 1"},
                {"DISPLAY=" + x.display}, 60);
            RoadCheck(road, moved.exitCode == 0, "xdotool clicked the Wolf at " + *click + " and the compass at " +
                                                     r.compassClick);
        }
    }
    const bool cinematic = first && AskCinematicAfter(road, process, {r.pictures[1], r.pictures[2]});
    const RoadRun run = RoadFinish(process, cinematic ? kCaptureSeconds : 1);
    StopXvfb(x);
    r.ok = Ended(road, run, report, r);
    // The run's own drawings: those the world kept after the ones before it.
    const std::string drawn = Drawings(road);
    r.drawings = drawn.substr(std::min(drawn.size(), drawnBefore.size() + (drawnBefore.empty() ? 0 : 1)));
    return r;
}

Run HeadlessRun(RoadContext &road, const std::string &click) {
    Run r;
    r.pictures = Pictures(road.root + "/game-view-headless", kHeadlessFrames);
    r.log = road.root + "/game-view-headless.log";
    for (const std::string &p : r.pictures)
        fs::remove(p);
    r.notices = {road.root + "/game-view-speech.png", road.root + "/game-view-notice.png"};
    for (const std::string &p : r.notices)
        fs::remove(p);
    r.anchored = {road.root + "/game-view-plate.png", road.root + "/game-view-number.png"};
    for (const std::string &p : r.anchored)
        fs::remove(p);
    r.cinematic = road.root + "/game-view-cinematic.png";
    fs::remove(r.cinematic);
    const std::string captures = CaptureList(r.pictures, kHeadlessFrames) + "," + kSpeechWhen + ":" + r.notices[0] +
                                 "," + kNoticeWhen + ":" + r.notices[1] + "," + kPlateWhen + ":" + r.anchored[0] +
                                 "," + kNumberWhen + ":" + r.anchored[1] + "," + kCinematicWhen + ":" + r.cinematic;
    const std::string input = road.root + "/game-view.input";
    std::ofstream(input, std::ios::binary) << "# Enter at character select, then a click on the Wolf\n"
                                              "UiCharSelect+5 key Return\n"
                                           << RoadGameFrame(kClickFrame) << " click " << click << "\n";
    printf("   -- headless, the input script clicks %s at the game view's frame %u\n", click.c_str(), kClickFrame);
    fflush(stdout);
    const long long report = ReportSize(road);
    RoadProcess process = RoadSpawn(road, road.installed, RoadPlayArgs(),
                                    {"VD_INPUT=" + input, "VD_CAPTURE=" + captures, WorldGameSkillEnv()});
    RoadCheck(road, process.pid > 0, "started");
    if (process.pid <= 0)
        return r;
    std::vector<std::string> earlier = r.pictures;
    earlier.insert(earlier.end(), r.notices.begin(), r.notices.end());
    earlier.insert(earlier.end(), r.anchored.begin(), r.anchored.end());
    const bool cinematic = AskCinematicAfter(road, process, earlier);
    const RoadRun run = RoadFinish(process, cinematic ? kCaptureSeconds : 1);
    r.ok = Ended(road, run, report, r);
    return r;
}

void GameView(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    const std::string plan = road.root + "/game-view-plan.json";
    std::ofstream(plan, std::ios::binary) << WorldGamePlanJson();
    std::string click;
    const Run display = DisplayRun(road, &click);
    const double displaySeconds = Since(began);
    if (click.empty())
        return;
    const Run headless = HeadlessRun(road, click);
    const double startsSeconds = Since(began);
    if (!display.ok || !headless.ok)
        return;
    // The headless run first: its click must have made the Wolf the target
    // while it lived.
    std::vector<std::string> args = {VD_ROAD_DIR "/game_view_check.py", plan, std::to_string(kWolf), headless.log};
    args.insert(args.end(), headless.pictures.begin(), headless.pictures.end());
    args.push_back(display.log);
    args.insert(args.end(), display.pictures.begin(), display.pictures.end());
    args.push_back("--notices");
    args.insert(args.end(), headless.notices.begin(), headless.notices.end());
    args.push_back("--anchored");
    args.insert(args.end(), headless.anchored.begin(), headless.anchored.end());
    args.insert(args.end(), {"--cinematic", headless.cinematic, display.cinematic});
    std::istringstream compass(display.compassClick);
    std::string cx, cy;
    compass >> cx >> cy;
    args.insert(args.end(), {"--drawing", cx, cy, display.drawings.empty() ? "-" : display.drawings});
    const auto checking = std::chrono::steady_clock::now();
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 120), "game view: ", "game-view checker");
    printf("   -- seconds: the start on the virtual X server %.1f, the headless start %.1f, the checker %.1f\n",
           displaySeconds, startsSeconds - displaySeconds, Since(checking));
    RoadPrintCounts(road);
}

RoadStageAdd s_gameView("frontend",
                        "game view: Vd -email=tester@vendral.test -password=secret7 -character=Hero enters the game; "
                        "the HUD, the camera following the Hero and a click that targets the Wolf, on a virtual X "
                        "server and headless",
                        GameView, RoadRuns::ReleaseOnly);

}  // namespace
