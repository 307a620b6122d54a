// The whole-program road's driver as a list of stages. Each stage is a
// function of the road's shared state; a stage in another source file of
// the driver joins the list through RoadStageAdd, placed after a named stage:
//
//   namespace { void Capture(RoadContext &road) { ... } }
//   static RoadStageAdd s_capture("fill", "capture: the first frame", Capture);
//
// A stage's name is its title up to the first ':'. The driver's own stages,
// in order: "environment", "install", "fill", "connect", "login", "image"
// (with --pending then "prompt"), "offline". A stage that only the release
// road runs says so (RoadRuns below):
//
//   static RoadStageAdd s_capture("fill", "capture: ...", Capture, RoadRuns::ReleaseOnly);
//
// A stage that finds the road unusable (say, nothing installed)
// records a failed check and returns; later stages still run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A finished start of a program.
struct RoadRun {
    int exitCode = -1;
    std::string output;  // standard error of the program and whatever it started
    bool timedOut = false;
};

// A program started in the background (RoadSpawn); its standard error is
// read as it comes. RoadFinish waits for it.
struct RoadOutput;
struct RoadProcess {
    int pid = -1;
    std::shared_ptr<RoadOutput> output;
};

struct RoadContext {
    std::string vd;         // the freshly built program
    std::string peer;       // the test peer program
    std::string root;       // the road's folder
    std::string home;       // the temporary HOME
    std::string opt;        // the program files folder
    std::string installed;  // opt + "/Vendral/Vd" once installed
    std::string canvasDir;  // when set, every start keeps its canvases in canvasDir/NN-NAME (VD_CANVAS_DIR)
    uint32_t starts = 0;
    std::string stage;             // the running stage's name
    std::vector<std::string> env;  // the fresh environment of every start
    std::vector<uint32_t> ids;     // every file id served (manifest table 0 and the table)
    std::map<uint32_t, std::string> contents;
    uint32_t failures = 0;
    bool pending = false;  // --pending: the checks the program cannot pass yet count too
};

// The world peer's counters now (WorldPeer::Counts: "connections",
// "requests", "files", "program", "bytes", "auth", "opened", "loggedin",
// "game"); empty once it stopped.
std::map<std::string, uint64_t> RoadPeerCounts(RoadContext &road);
// Prints the counters as a stage's line.
void RoadPrintCounts(RoadContext &road);
// Hands the world peer a line of its standard input (MsgPeerMain.cpp) and
// returns its first answer line that starts with answer ("" when it gave
// none).
std::string RoadPeerSay(RoadContext &road, const std::string &line, const std::string &answer);

// Prints a check's line; a failed one counts.
void RoadCheck(RoadContext &road, bool ok, const std::string &what);
// A checker program's lines: each "ok   ..." or "FAIL ..." line becomes a
// check named prefix + its text, other lines are printed; then a check that
// it ran (some such line, exit 0 or 1).
void RoadCheckerLines(RoadContext &road, const RoadRun &check, const std::string &prefix, const std::string &checker);

// Starts program with the road's environment plus extra, standard input on
// /dev/null and standard error on a pipe, in a process group of its own.
RoadProcess RoadSpawn(RoadContext &road, const std::string &program, const std::vector<std::string> &args,
                      const std::vector<std::string> &extraEnv = {});
// Waits until the pipe closes (the program and every copy it handed over to
// have ended) or seconds pass (then the group is killed); the exit code is
// the started process's own.
RoadRun RoadFinish(RoadProcess process, int seconds = 120);
// The output so far of a program still running.
std::string RoadOutputSoFar(const RoadProcess &process);
inline RoadRun RoadStart(RoadContext &road, const std::string &program, const std::vector<std::string> &args,
                         const std::vector<std::string> &extraEnv = {}, int seconds = 120) {
    return RoadFinish(RoadSpawn(road, program, args, extraEnv), seconds);
}

// True once the output of a program still running holds mark (within
// seconds).
bool RoadWaitForOutput(const RoadProcess &process, const std::string &mark, int seconds);

std::string RoadReadFile(const std::string &path);

// Sets a key of the installed program's local preferences (archive file 3,
// section "Prefs"; a value list's key takes the position in its list) as
// the player would in the options, between two starts. False when the
// archive or the file could not be written.
inline constexpr uint32_t kRoadLocalPrefsFile = 3;
bool RoadSetLocalPreference(RoadContext &road, const char16_t *key, uint32_t value);

// The size of the crash report (the program's log in the documents folder);
// a start that appends to it failed.
long long ReportSize(const RoadContext &road);

// A start of the installed Vd that takes a picture of frame (VD_CAPTURE)
// into base + ".png" and keeps its standard error in base + ".log": it
// prints "-- title, frame N: Vd ARGS", checks that it ended within seconds,
// with exit code 0, without a crash report, then runs checks on the run,
// then checks that the picture was written; after a failed check it prints
// the end of standard error.
struct RoadPicture {
    std::string png, log;
    bool ok = false;
};
RoadPicture RoadPictureRun(RoadContext &road, const std::string &base, const std::string &title, uint32_t frame,
                           const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, int seconds,
                           const std::function<void(const RoadRun &)> &checks);
// The same at a capture trigger: a frame number or "<name>+<frames>" (the
// capture is taken that many frames after a shown frame of that name first
// appears); the frame tree is then in base + ".json".
RoadPicture RoadPictureRunAt(RoadContext &road, const std::string &base, const std::string &title,
                             const std::string &when, const std::vector<std::string> &args,
                             const std::vector<std::string> &extraEnv, int seconds,
                             const std::function<void(const RoadRun &)> &checks);

// A start that plays: the automatic log-in of the road's account
// (tests/Net/Peer/LoginRoad.h) choosing character, which stops at character
// select, with the input script (VD_INPUT, written once into the road's
// folder) that presses Enter there; the game view's frames are then named
// by kRoadGameView ("GmView+N" is its frame N + 1).
inline const std::string kRoadAccount = "tester@vendral.test";
inline const std::string kRoadPassword = "secret7";
inline const std::string kRoadGameView = "GmView";
std::vector<std::string> RoadPlayArgs(const std::string &character = "Hero");
std::string RoadEnterAtSelect(RoadContext &road);  // "VD_INPUT=<script>"
// The capture trigger of the game view's frame (from 1).
inline std::string RoadGameFrame(uint32_t frame) {
    return kRoadGameView + "+" + std::to_string(frame ? frame - 1 : 0);
}
// RoadPlayArgs at most 60 frames a second, for starts whose pictures are
// compared at a game frame: the load screen fades out over the game's first
// second and a half, which a fast host's frame 90 would still show.
std::vector<std::string> RoadPlayArgsPaced();

// A played start's input script (one event a line) written to path.
void RoadWriteInput(const std::string &path, const std::vector<std::string> &lines);
// A played start's captures {trigger, name}: each picture is base + "-" +
// name + ".png" (removed with its frame tree first, so that a stale one
// never passes for it), listed in *pictures; answers the VD_CAPTURE list.
struct RoadCaptureAt {
    std::string when, name;
};
std::string RoadCaptureList(const std::string &base, const std::vector<RoadCaptureAt> &captures,
                            std::vector<std::string> *pictures);

// The end of a played start (RoadSpawn): waits for it (at most seconds),
// keeps its standard error in log and checks, each named with label, that
// it ended within the time, with exit code 0, without a crash report (the
// report's size at the start was report) and with every picture written.
// True when all held; else the end of its standard error is printed.
bool RoadFinishPlay(RoadContext &road, RoadProcess process, int seconds, long long report, const std::string &label,
                    const std::string &log, const std::vector<std::string> &pictures);
// A game of the world peer that a played start plays: "<game> on" makes
// the travel's game server play it to the clients from now on, and its
// client records are read by "<game>log"; the log runs on over a stage's
// starts, so a start's records are what follows those before it.
class RoadPeerGame {
public:
    // Switches the game on (checked, named with label).
    RoadPeerGame(RoadContext &road, const std::string &game, const std::string &label);
    // The records read since the start, "-" for none; checks that the log
    // kept the earlier ones, then switches the world's game back on.
    std::string End();

private:
    std::string Log();
    RoadContext &m_road;
    std::string m_game, m_label, m_earlier;
};
// A checker (a program of the road's folder) run on a played start's log,
// its peer game's records and its pictures; its lines become checks.
void RoadRunChecker(RoadContext &road, const std::string &checker, const std::string &log, const std::string &records,
                    const std::vector<std::string> &pictures, const std::string &label, const std::string &name);
// A played stage's two runs of the installed Vd (a failed check without
// one), each timed (printed, and checked under limit seconds): run("")
// headless, then run(display) on a virtual X server.
void RoadPlayTwice(RoadContext &road, const std::string &stage, double limit,
                   const std::function<void(const std::string &display)> &run);
// Real input on the virtual X server display: xdotool with args ("$w" the
// window of the running start) into that start's window; true when it ran.
bool RoadXdotool(RoadContext &road, const RoadProcess &process, const std::string &display, const std::string &args);

// The graphics device a start of Vd drew on. The picture stages draw on the
// OpenGL device, the program's default (Mesa's llvmpipe headless and on a
// virtual X server); the map stage's virtual X server picture and the stage
// "devices" draw on the software device (kRoadSoftDevice in a start's
// environment), which compares each road scene on the two devices.
enum class RoadDevice { Gl, Soft };
inline const std::string kRoadSoftDevice = "VD_DEVICE=soft";
// Checks the run's log line naming its device ("graphics device: OpenGL
// ..." or "graphics device: software").
void RoadCheckDevice(RoadContext &road, const RoadRun &run, RoadDevice device);

// The DXT1 block (hex) the program's colour textures hold for a colour.
std::string RoadColorBlock(uint32_t color);

// A virtual X server on the first free display, for the runs with a display.
struct Xvfb {
    int pid = -1;
    std::string display;
};
Xvfb StartXvfb();
void StopXvfb(Xvfb &x);

// A copy of the world's hosts table that sends the auth server's name to an
// address where nothing listens, so the world's scripted auth sessions never
// see starts that need no account server; its path.
std::string HostsWithoutAuth(const RoadContext &road);
// While it lives, the road's starts take that table (VD_HOSTS); the road's
// environment comes back when it ends.
class RoadHostsWithoutAuth {
public:
    explicit RoadHostsWithoutAuth(RoadContext &road);
    ~RoadHostsWithoutAuth() { m_road.env = m_saved; }
    RoadHostsWithoutAuth(const RoadHostsWithoutAuth &) = delete;
    RoadHostsWithoutAuth &operator=(const RoadHostsWithoutAuth &) = delete;

private:
    RoadContext &m_road;
    std::vector<std::string> m_saved;
};

using RoadStageFn = std::function<void(RoadContext &)>;

// Which roads run a stage. The sanitizer build's road (ctest
// WholeProgram.LoopbackRoad in the Test build) runs the stages whose worth
// is the sanitizers: the file protocol and serving, install and hand-off,
// the archive, login and the auth server, the connection failure. The
// stages that take and check pictures (a frame costs the sanitised software
// device seconds; the pictures are the release build's to match) run in
// the release road only (scripts/run without options, after the tests in
// CI). --all-stages runs every stage in either build.
enum class RoadRuns {
    Everywhere,
    ReleaseOnly,
};

// Adds a stage after the stage named after (at the end when no stage has
// that name); title is printed when it starts. Meant for static objects of the driver's source files.
struct RoadStageAdd {
    RoadStageAdd(const char *after, const char *title, RoadStageFn fn, RoadRuns runs = RoadRuns::Everywhere);
};
