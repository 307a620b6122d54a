// The road's front-end stage: the installed Vd from its log-in screen to
// the game, twice.
//
// Under a virtual X server, driven by real X events (xdotool) as the log
// announces each screen and the captures' frame trees place the controls:
// the log-in screen's account and password typed (screen_drive.py), at
// character select the arrow keys to the empty card and a click on its
// creation button, the play-style page's Next, Next through creation's
// steps to the name step (the appearance step's pickers captured on the
// way), "Second Hero" typed there and Create pressed
// once creation logs that it can create (the name checked, no request
// unanswered); the created character plays (the creation server sends the
// client on to the map's game server), the load screen stands while the
// world's game loads the map, and the game view's hundredth frame ends the
// run.
//
// Headless, started with the automatic log-in of the road's account
// (-email=tester@vendral.test -password=secret7 -character=Hero): the
// screens log in through the login dialog's own steps, character select
// lists the account's characters with Hero current, the input script
// presses Enter there, Hero plays, the load screen, then the game.
//
// Both runs' screens are captured with their frame trees (the house's
// capture list); frontend_check.py checks each log (the screens in order,
// one login, the roster, creation's steps, the game's map) and the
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
#include <utility>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrontEndRunSeconds = 60;
// The game view's picture: past the load screen's fade-out (1.5 s at its
// frame limit of 60), which draws over the game's first frames.
constexpr uint32_t kGamePictureFrame = 100;
// Character select once its fade-in and the log-in screen's fade-out ended.
constexpr char kSettledSelect[] = "UiCharSelect+60";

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

// One start's end: within the time, exit code 0, no crash report, its
// pictures written, then the checker on its log (written to log) and its
// pictures; the end of standard error after a failed check.
void CheckRun(RoadContext &road, const RoadRun &run, long long report, uint32_t failures, const std::string &log,
              const std::vector<std::string> &pictures, const std::vector<std::string> &options) {
    std::ofstream(log, std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut, "ended within the time");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    for (const std::string &p : pictures)
        RoadCheck(road, fs::exists(p), "picture written: " + p);
    std::vector<std::string> check = {VD_ROAD_DIR "/frontend_check.py"};
    check.insert(check.end(), options.begin(), options.end());
    check.push_back(log);
    check.insert(check.end(), pictures.begin(), pictures.end());
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, check, {}, 120), "frontend: ", "front-end checker");
    if (road.failures != failures)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
}

std::string Captures(const std::vector<std::pair<std::string, std::string>> &list) {
    std::string out;
    for (const auto &[when, png] : list)
        out += (out.empty() ? "" : ",") + when + ":" + png;
    return out;
}

// The run on a virtual X server with real input, character creation on
// the way.
void CreationRun(RoadContext &road, const std::string &base) {
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server " + x.display);
    if (x.pid <= 0)
        return;
    const std::string login = base + "login.png", typed = base + "login-typed.png",
                      select = base + "xvfb-character-select.png",
                      style = base + "play-style.png", first = base + "create-first-step.png",
                      appearance = base + "create-appearance.png", create = base + "character-create.png",
                      load = base + "xvfb-load-screen.png", game = base + "xvfb-game.png";
    const std::vector<std::string> pictures = {login, typed, select, style, first, appearance, create, load, game};
    // The typed account and password: the driver's own picture of the
    // window before Return. Character select once its fade-in and the
    // log-in screen's fade-out ended, where its controls show their art
    // unblended.
    const std::vector<std::pair<std::string, std::string>> captures = {{"ActCtlLoginAccountField+5", login},
                                                                       {kSettledSelect, select},
                                                                       {"UiPlayStyle+5", style},
                                                                       {"CrChapter+5", first},
                                                                       {"CrAppearance+40", appearance},
                                                                       {"CrName+5", create},
                                                                       {"UiLoadScreen+3", load},
                                                                       {RoadGameFrame(kGamePictureFrame), game}};
    for (const std::string &p : pictures)
        fs::remove(p);
    const std::string capture = Captures(captures);
    printf("   -- on %s with real input, creating \"Second Hero\": Vd -windowed -nosound\n", x.display.c_str());
    fflush(stdout);
    const long long report = ReportSize(road);
    const uint32_t failures = road.failures;
    RoadProcess process = RoadSpawn(road, road.installed, {"-windowed", "-nosound"},
                                    {"DISPLAY=" + x.display, "VD_CAPTURE=" + capture});
    RoadCheck(road, process.pid > 0, "started");
    if (process.pid <= 0) {
        StopXvfb(x);
        return;
    }
    const std::string pid = std::to_string(process.pid);
    // Each step waits for what the log announces, then acts; a step whose
    // mark never comes ends the driving (the checks below say what is
    // missing).
    const auto shown = [&](const std::string &mark) {
        const bool ok = RoadWaitForOutput(process, mark, kFrontEndRunSeconds);
        RoadCheck(road, ok, "the log says \"" + mark + "\"");
        return ok;
    };
    const auto captured = [&](const std::string &png) { return shown(" into " + png); };
    const auto drive = [&](const std::string &png, const std::vector<std::string> &action) {
        std::vector<std::string> args = {VD_ROAD_DIR "/screen_drive.py", x.display, pid,
                                         png.substr(0, png.size() - 4) + ".json"};
        args.insert(args.end(), action.begin(), action.end());
        RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, args, {}, 60), "drive: ", "front-end driver");
    };
    bool going = captured(login);
    if (going) {
        const RoadRun loggedIn =
            RoadStart(road, VD_ROAD_PYTHON,
                      {VD_ROAD_DIR "/screen_drive.py", x.display, pid, login.substr(0, login.size() - 4) + ".json",
                       "us", kRoadAccount, kRoadPassword, typed},
                      {}, 120);
        RoadCheckerLines(road, loggedIn, "log-in: ", "screen driver");
        going = shown("Ui: screen character-select") && captured(select);
    }
    if (going) {
        // Hero is current: two steps right reach the empty card after Mirel.
        drive(select, {"key", "Right", "Right"});
        drive(select, {"click", "UiCharSelect/11/CharCreateNoChar"});
        going = shown("Ui: screen play-style") && captured(style);
    }
    if (going) {
        drive(style, {"click", "UiPlayStyle/4/Next"});
        going = shown("Ui: creation step 0") && captured(first);
    }
    for (uint32_t step = 1; going && step < 6; ++step) {
        drive(first, {"click", "CharCreate/12/StateNext"});
        going = shown("Ui: creation step " + std::to_string(step));
        // The appearance step's pickers, once the first has faded in.
        if (going && step == 3)
            going = captured(appearance);
    }
    if (going && captured(create)) {
        drive(create, {"click", "CrName/1/1/NameEdit"});
        drive(create, {"type", "Second Hero"});
        if (shown("Ui: creation can create 1"))
            drive(create, {"click", "CharCreate/11/StateCreate"});
        shown("Ui: creation sends the character's name");
    }
    const RoadRun run = RoadFinish(process, kFrontEndRunSeconds);
    StopXvfb(x);
    CheckRun(road, run, report, failures, base + "xvfb.log", pictures, {"--created", "Second Hero"});
}

// The headless run: the automatic log-in and Enter at character select.
void PlayRun(RoadContext &road, const std::string &base) {
    const std::vector<std::string> pictures = {base + "character-select.png", base + "load-screen.png",
                                               base + "game.png"};
    for (const std::string &p : pictures)
        fs::remove(p);
    const std::string capture = Captures({{"UiCharSelect+3", pictures[0]},
                                          {"UiLoadScreen+3", pictures[1]},
                                          {RoadGameFrame(kGamePictureFrame), pictures[2]}});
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
    printf("   -- seconds from the start: log-in %.2f, character select %.2f, load screen %.2f, the game view's "
           "first frame %.2f\n",
           at[0], at[1], at[2], at[3]);
    CheckRun(road, run, report, failures, base + "headless.log", pictures, {});
}

void FrontEnd(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    const std::string base = road.root + "/frontend-";
    CreationRun(road, base);
    PlayRun(road, base);
    const double took =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()) /
        1000.0;
    RoadCheck(road, took < 60.0, "the stage took " + std::to_string(took) + " s (under 60)");
}

RoadStageAdd s_frontend("avatars",
                        "frontend: Vd from its log-in screen to the game: with real input and character creation "
                        "under Xvfb, then the automatic log-in and Enter at character select headless",
                        FrontEnd, RoadRuns::ReleaseOnly);

}  // namespace
