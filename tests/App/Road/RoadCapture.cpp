// The road's capture stage: the installed Vd, with its filled archive and
// the file server, gets past the splash to the interface's start and shows
// the log-in screen. Started windowed with the performance overlay and no
// sound, it takes a picture of frame 30 (VD_CAPTURE) and quits: headless and
// on a virtual X server, each on the chosen back end (Direct3D 9, type 3)
// and with -dx8 (type 2), on the OpenGL device, the log of each run naming
// its back end and its device. The
// pictures are checked with numpy (capture_check.py) against what the screen
// is said to draw. Then a windowed run on the X server is ended by SIGTERM
// and must shut down in order; last, a windowed run loses its X server.
// The stage "screen" after it logs in on a virtual X server with the
// pointer and the keyboard (screen_drive.py), under two keyboard layouts.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Road.h"
#include "WorldNet.h"

// Runs the installed program as a child and judges it from outside, by its exit code, its standard
// error, the size of its crash report and the picture it writes. The helpers at the top serve
// other stages too: they build a start's arguments, input script and capture list, run it, then
// turn what it left behind into checks counted in the shared RoadContext. A measured start keeps
// one order: old pictures are removed and the report's size is noted before the spawn, and the
// checks come after the wait. The stages at the end add virtual X servers, signals and real input
// events to the same pattern.
extern char **environ;

namespace fs = std::filesystem;

// A missing report counts as size 0, so callers compare sizes from before and after a start
// instead of testing for the file. With no report before (0) and 812 bytes after, the start
// failed; an older report that stays at 812 bytes passes.
long long ReportSize(const RoadContext &road) {
    struct stat st {};
    return stat((road.home + "/Documents/Vendral/Tolvaric.log").c_str(), &st) == 0 ? st.st_size : 0;
}

// A plain frame number is passed on as the text of a capture trigger, so frame 30 becomes "30" and
// both forms share one path.
RoadPicture RoadPictureRun(RoadContext &road, const std::string &base, const std::string &title, uint32_t frame,
                           const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, int seconds,
                           const std::function<void(const RoadRun &)> &checks) {
    return RoadPictureRunAt(road, base, title, std::to_string(frame), args, extraEnv, seconds, checks);
}

// Steps of one picture start: clear the old picture, note the counters, run, store the log, check.
// The caller's checks run after the log is on disk and before the picture is looked for, so they
// also run for a start that left no picture.
RoadPicture RoadPictureRunAt(RoadContext &road, const std::string &base, const std::string &title,
                             const std::string &when, const std::vector<std::string> &args,
                             const std::vector<std::string> &extraEnv, int seconds,
                             const std::function<void(const RoadRun &)> &checks) {
    RoadPicture out;
    out.png = base + ".png";
    out.log = base + ".log";
    printf("   -- %s, frame %s: Vd", title.c_str(), when.c_str());
    for (const std::string &a : args)
        printf(" %s", a.c_str());
    printf("\n");
    // Flushed because the start may take minutes, and buffered output would otherwise show the
    // title only after it.
    fflush(stdout);
    // The success test below is only that the file exists, so a picture left by an earlier road
    // would pass for this one.
    fs::remove(out.png);
    // Taken before the first check, so that a failure in any check of this start, the caller's
    // included, brings out the end of standard error below.
    const uint32_t failures = road.failures;
    const long long report = ReportSize(road);
    std::vector<std::string> env = extraEnv;
    // The value is trigger, colon, path: trigger "30" and base "/r/a" give VD_CAPTURE=30:/r/a.png.
    env.push_back("VD_CAPTURE=" + when + ":" + out.png);
    const auto began = std::chrono::steady_clock::now();
    const RoadRun run = RoadStart(road, road.installed, args, env, seconds);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any check can read the log.
    std::ofstream(out.log, std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut, "ended within the time (" + std::to_string(ms) + " ms)");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    checks(run);
    // This tells only that the picture exists. A start with a bad exit code that still wrote its
    // picture has ok set, while its failed check is counted in the road.
    out.ok = fs::exists(out.png);
    RoadCheck(road, out.ok, "picture written: " + out.png);
    // Only the tail is printed: 5000 bytes of output start at offset 2000, and 800 bytes start at
    // 0, as the size test keeps the unsigned subtraction from wrapping.
    if (road.failures != failures)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    return out;
}

std::vector<std::string> RoadPlayArgs(const std::string &character) {
    return {"-windowed", "-nosound", "-email=" + kRoadAccount, "-password=" + kRoadPassword, "-character=" + character};
}

void RoadWriteInput(const std::string &path, const std::vector<std::string> &lines) {
    std::ofstream script(path, std::ios::binary);
    for (const std::string &line : lines)
        script << line << "\n";
}

// Builds a comma-separated list of trigger:path. Base "/r/p" with {"GmView+89", "a"} and
// {"GmView+149", "b"} gives "GmView+89:/r/p-a.png,GmView+149:/r/p-b.png". Paths are appended to
// pictures, which is not cleared first, so the caller passes an empty list or one it wants
// extended. Call it before the start, since it deletes the files that the start is to write.
std::string RoadCaptureList(const std::string &base, const std::vector<RoadCaptureAt> &captures,
                            std::vector<std::string> *pictures) {
    std::string list;
    for (const RoadCaptureAt &c : captures) {
        const std::string png = base + "-" + c.name + ".png";
        fs::remove(png);
        fs::remove(base + "-" + c.name + ".json");
        pictures->push_back(png);
        list += (list.empty() ? "" : ",") + c.when + ":" + png;
    }
    return list;
}

// The caller takes report with ReportSize before its RoadSpawn; a size read later could already
// include what this start appended. The label is put directly before each check's text, so it
// brings its own separator.
bool RoadFinishPlay(RoadContext &road, RoadProcess process, int seconds, long long report, const std::string &label,
                    const std::string &log, const std::vector<std::string> &pictures) {
    const RoadRun run = RoadFinish(process, seconds);
    std::ofstream(log, std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut, label + "ended within the time");
    RoadCheck(road, run.exitCode == 0, label + "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, label + "no crash report");
    // Starts as true, so a start that was asked for no pictures passes this check.
    bool written = true;
    for (const std::string &p : pictures)
        written = written && fs::exists(p);
    RoadCheck(road, written, label + "every picture written");
    const bool ok = !run.timedOut && run.exitCode == 0 && written;
    if (!ok)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    return ok;
}

// The game is switched on before the log is read, and what the log holds then is kept as the
// earlier records. Construct this before spawning the start, or the start's first records would
// count as earlier ones and be cut off in End.
RoadPeerGame::RoadPeerGame(RoadContext &road, const std::string &game, const std::string &label)
    : m_road(road), m_game(game), m_label(label) {
    RoadCheck(road, RoadPeerSay(road, game + " on", game) == game + " on",
              label + "the world's game server plays the " + game + " game");
    m_earlier = Log();
}

// The answer is the game's name, "log", one separator and the records, hence the name's length
// plus 4. For a game "abc", "abclog x y" gives "x y" (offset 7), while a bare "abclog" of 6
// characters, or no answer, gives "".
std::string RoadPeerGame::Log() {
    const std::string said = RoadPeerSay(m_road, m_game + "log", m_game + "log");
    return said.size() > m_game.size() + 4 ? said.substr(m_game.size() + 4) : "";
}

// Call it once, after the start has ended, because it also switches the game off. The new records
// are the log minus its earlier prefix: earlier "x y" and now "x y z" leave " z".
std::string RoadPeerGame::End() {
    std::string records = Log();
    RoadCheck(m_road, records.compare(0, m_earlier.size(), m_earlier) == 0,
              m_label + "the peer's record log kept the earlier records");
    // The smaller of the two sizes keeps substr from throwing when the log came back shorter than
    // before, for example empty because the peer gave no answer.
    records = records.substr(std::min(records.size(), m_earlier.size()));
    RoadCheck(m_road, RoadPeerSay(m_road, m_game + " off", m_game) == m_game + " off",
              m_label + "the world's game server plays the world's game again");
    // The records are passed to the checker as one positional argument; "-" keeps that place
    // filled with a visible value.
    return records.empty() ? "-" : records;
}

// The checker's arguments are positional: the log, the records, then the pictures in the order in
// which they were captured. The order in which a caller lists its captures is therefore part of
// its checker's interface.
void RoadRunChecker(RoadContext &road, const std::string &checker, const std::string &log, const std::string &records,
                    const std::vector<std::string> &pictures, const std::string &label, const std::string &name) {
    std::vector<std::string> check = {std::string(VD_ROAD_DIR "/") + checker, log, records};
    check.insert(check.end(), pictures.begin(), pictures.end());
    RoadCheckerLines(road, RoadStart(road, VD_ROAD_PYTHON, check, {}, 120), label, name);
}

// The limit only judges the time afterwards and stops nothing, so run needs a time limit of its
// own. The run on the X server follows even when the headless one failed checks or was too slow.
void RoadPlayTwice(RoadContext &road, const std::string &stage, double limit,
                   const std::function<void(const std::string &display)> &run) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const auto since = [](std::chrono::steady_clock::time_point began) {
        return double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                          .count()) /
               1000.0;
    };
    char bound[32];
    snprintf(bound, sizeof bound, "%.0f s", limit);
    auto began = std::chrono::steady_clock::now();
    run("");
    printf("   -- seconds: headless %.1f\n", since(began));
    RoadCheck(road, since(began) < limit, stage + ": the headless run took under " + bound);
    // Started only now, so that the server's start-up falls into neither of the two measured
    // times.
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, stage + "-xvfb: a virtual X server " + x.display);
    if (x.pid > 0) {
        began = std::chrono::steady_clock::now();
        run(x.display);
        printf("   -- seconds: on the virtual X server %.1f\n", since(began));
        RoadCheck(road, since(began) < limit, stage + "-xvfb: the run took under " + bound);
    }
    StopXvfb(x);
}

// Every start shares this one script. An existing file is kept as it is, so a changed text takes
// effect only in a road folder that does not hold the script yet.
std::string RoadEnterAtSelect(RoadContext &road) {
    const std::string path = road.root + "/enter-at-select.input";
    if (!fs::exists(path))
        std::ofstream(path, std::ios::binary) << "# Enter at character select plays the current character\n"
                                                 "UiCharSelect+5 key Return\n";
    return "VD_INPUT=" + path;
}

void RoadCheckDevice(RoadContext &road, const RoadRun &run, RoadDevice device) {
    const std::string mark = "graphics device: ";
    const std::string want = device == RoadDevice::Gl ? "OpenGL" : "software";
    // Every device the run made must be the one asked for (a change is
    // logged), and the first is always logged.
    std::string lines;
    bool all = true;
    for (size_t at = run.output.find(mark); at != std::string::npos; at = run.output.find(mark, at + 1)) {
        // When the last line has no newline yet, find answers npos; the length is then larger than
        // what is left, and substr stops at the end of the output.
        const std::string named = run.output.substr(at + mark.size(), run.output.find('\n', at) - at - mark.size());
        // rfind from position 0 can match only at the start, which makes this a prefix test:
        // "OpenGL" accepts "OpenGL 4.5" but not "software OpenGL".
        all &= named.rfind(want, 0) == 0;
        lines += (lines.empty() ? "\"" : ", \"") + named + "\"";
    }
    // With no device line the flag is still true from its start value, so the empty list has to
    // fail the check separately.
    RoadCheck(road, all && !lines.empty(),
              "drawn on the " + want + " device (" + (lines.empty() ? "no line" : lines) + ")");
}

// A DXT1 block is 8 bytes, so only the first half of the buffer is printed, as 16 lowercase hex
// digits without separators.
std::string RoadColorBlock(uint32_t color) {
    uint8_t block[16] = {};
    GrBuildColorBlock(color, block);
    std::string hex;
    char two[3];
    for (size_t i = 0; i < 8; ++i) {
        snprintf(two, sizeof two, "%02x", block[i]);
        hex += two;
    }
    return hex;
}

// Each round searches the whole output so far, so a mark printed before the call counts too. Only
// the mark or the deadline ends the wait: a program that has already ended without printing it
// still costs the full time.
bool RoadWaitForOutput(const RoadProcess &process, const std::string &mark, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (RoadOutputSoFar(process).find(mark) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Returns once the server has written its display number, which it does when it is ready for
// clients, so callers need no wait of their own. On any failure pid stays -1 and the display is
// empty. A started server belongs to the caller, who ends it with StopXvfb.
Xvfb StartXvfb() {
    Xvfb x;
    int fds[2];
    if (pipe(fds) != 0)
        return x;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 3 is the one named by -displayfd below; the server picks a free display and
    // writes its number there.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                     // a run that starts while the server resets after the last one would
                                     // find no server
                                     "-noreset"};
    // These pointers lead into the strings of args, so args must not change until the spawn has
    // returned. The null entry added below ends the array, as posix_spawnp requires.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a server that dies early makes the read
    // below return 0 at once instead of waiting for the poll to time out.
    close(fds[1]);
    if (started) {
        std::string number;
        char c;
        pollfd p = {fds[0], POLLIN, 0};
        // Reads byte by byte up to the newline, with at most 10 s for each byte: "99" and a
        // newline become display ":99". A timeout or a closed pipe ends the loop as well.
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        if (!number.empty()) {
            x.pid = pid;
            x.display = ":" + number;
        } else {
            // A server that named no display is of no use to the caller, who would see pid -1 and
            // never stop it, so it is killed and reaped here.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    close(fds[0]);
    return x;
}

// Does nothing for a server that never started or was stopped before, so callers need no test.
// Waiting for the process keeps it from staying as a zombie, and the reset pid keeps a second call
// from signalling a number the system may have reused.
void StopXvfb(Xvfb &x) {
    if (x.pid > 0) {
        kill(x.pid, SIGTERM);
        waitpid(x.pid, nullptr, 0);
    }
    x.pid = -1;
}

std::string HostsWithoutAuth(const RoadContext &road) {
    std::ifstream in(road.root + "/hosts");
    const std::string path = road.root + "/hosts-capture";
    std::ofstream out(path);
    std::string line;
    while (std::getline(in, line)) {
        // The trailing space makes the whole address match; without it, a longer address that
        // begins with the same digits would be redirected too. Only the address is replaced, and
        // the names behind it stay.
        const std::string auth = WorldIpText(3) + " ";
        if (line.rfind(auth, 0) == 0)
            line = WorldIpText(9) + " " + line.substr(auth.size());
        out << line << "\n";
    }
    return path;
}

// The environment is copied before it is changed, and the destructor puts that copy back whole, so
// other changes made to road.env during this object's life are dropped as well. An environment
// without a VD_HOSTS entry stays as it is; none is added.
RoadHostsWithoutAuth::RoadHostsWithoutAuth(RoadContext &road) : m_road(road), m_saved(road.env) {
    const std::string hosts = HostsWithoutAuth(road);
    for (std::string &e : road.env)
        if (e.rfind("VD_HOSTS=", 0) == 0)
            e = "VD_HOSTS=" + hosts;
}

namespace {

constexpr uint32_t kCaptureFrame = 30;
constexpr uint32_t kWidth = 1024;  // the windowed size the preferences default to
constexpr uint32_t kHeight = 768;
// Limits a whole capture run, and separately each wait for a screen's log line in the runs that
// are ended by a signal.
constexpr int kRunSeconds = 60;

// Expects a path with a four-character ending, which is cut off to find the frame tree beside the
// picture: "/r/capture-xvfb.png" leads to "/r/capture-xvfb.json".
void CheckPicture(RoadContext &road, const std::string &png) {
    const RoadRun check = RoadStart(
        road, VD_ROAD_PYTHON,
        {VD_ROAD_DIR "/capture_check.py", png, "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
         "--tree", png.substr(0, png.size() - 4) + ".json"},
        {}, 60);
    RoadCheckerLines(road, check, "picture: ", "picture checker");
}

// type: the back end the run must log (3 Direct3D 9, 2 with -dx8).
void CaptureRun(RoadContext &road, const std::string &name, const std::vector<std::string> &args,
                const std::vector<std::string> &extraEnv, uint32_t type) {
    printf("   -- %s: Vd", name.c_str());
    for (const std::string &a : args)
        printf(" %s", a.c_str());
    printf("\n");
    fflush(stdout);
    const std::string png = road.root + "/capture-" + name + ".png";
    fs::remove(png);
    const uint32_t failures = road.failures;
    const long long report = ReportSize(road);
    std::vector<std::string> env = extraEnv;
    env.push_back("VD_CAPTURE=" + std::to_string(kCaptureFrame) + ":" + png);
    const auto began = std::chrono::steady_clock::now();
    const RoadRun run = RoadStart(road, road.installed, args, env, kRunSeconds);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    // The run's standard error stays beside its picture.
    std::ofstream(road.root + "/capture-" + name + ".log", std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut, "ended within the time (" + std::to_string(ms) + " ms)");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    RoadCheck(road, run.output.find("Sound: Failed") == std::string::npos, "no sound file reported with -nosound");
    const std::string backEnd = "graphics back end of type " + std::to_string(type);
    RoadCheck(road, run.output.find(backEnd) != std::string::npos, "the log says \"" + backEnd + "\"");
    RoadCheckDevice(road, run, RoadDevice::Gl);
    const bool written = fs::exists(png);
    RoadCheck(road, written, "picture written: " + png);
    RoadCheck(road, run.output.find("Ui: screen log-in") != std::string::npos, "the log-in screen showed");
    if (written)
        CheckPicture(road, png);
    // The screen shell: the root frame with its window buttons and the Game
    // frame, which holds the pre-game.
    std::ifstream treeFile(png.substr(0, png.size() - 4) + ".json", std::ios::binary);
    // A missing tree file reads as an empty string and so fails the check below. The parentheses
    // around the first iterator keep the line from being parsed as a function declaration.
    const std::string tree((std::istreambuf_iterator<char>(treeFile)), std::istreambuf_iterator<char>());
    RoadCheck(road,
              tree.find("\"UiRoot\"") != std::string::npos && tree.find("\"UiGame\"") != std::string::npos &&
                  tree.find("\"UiRootDialogs\"") != std::string::npos,
              "the frame tree holds the root frame, its dialogs' proc and the Game frame");
    if (road.failures != failures) {
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    }
}

// True once the run showed its log-in screen (within the run's time).
bool WaitForScreen(const RoadProcess &process) {
    return RoadWaitForOutput(process, "Ui: screen log-in", kRunSeconds);
}

// A windowed run on the display, ended by SIGTERM once it draws: the quit
// goes through the game's shutdown and the program exits 0.
void TerminateRun(RoadContext &road, const std::string &display) {
    const long long report = ReportSize(road);
    RoadProcess process = RoadSpawn(road, road.installed, {"-windowed", "-perf", "-nosound"}, {"DISPLAY=" + display});
    RoadCheck(road, process.pid > 0, "started");
    if (process.pid <= 0)
        return;
    // Wait for the screen's first line, then let it draw a little.
    RoadCheck(road, WaitForScreen(process), "the log-in screen showed");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The signal goes to the started process alone, not to its group, and the time is counted from
    // here, so it covers just the shutdown.
    kill(process.pid, SIGTERM);
    const auto began = std::chrono::steady_clock::now();
    const RoadRun run = RoadFinish(process, 30);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    RoadCheck(road, !run.timedOut, "ended " + std::to_string(ms) + " ms after SIGTERM");
    RoadCheck(road, run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    RoadCheck(road, run.output.find("Main: game modules ended") != std::string::npos,
              "the game's shutdown ran (\"Main: game modules ended\")");
    RoadCheck(road, ReportSize(road) == report, "no crash report");
    if (run.exitCode != 0 || run.timedOut)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
}

// The X server dies under a windowed run: the program ends on its own
// within 10 s with a non-zero code and says why, whatever the X and GL
// libraries' exit hooks would wait for; the next start finds no copy still
// running.
void LostDisplayRun(RoadContext &road) {
    // This run kills its server, so it takes one of its own that no other run depends on.
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server of its own " + x.display);
    if (x.pid <= 0)
        return;
    RoadProcess process = RoadSpawn(road, road.installed, {"-windowed", "-nosound"}, {"DISPLAY=" + x.display});
    RoadCheck(road, process.pid > 0, "started");
    if (process.pid > 0) {
        RoadCheck(road, WaitForScreen(process), "the log-in screen showed");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // SIGKILL leaves the server no chance to say goodbye to its clients, which is the loss under
    // test. It comes before the test of the program's pid, so that the server is also removed when
    // the program did not start.
    kill(x.pid, SIGKILL);
    waitpid(x.pid, nullptr, 0);
    x.pid = -1;
    if (process.pid <= 0)
        return;
    const auto began = std::chrono::steady_clock::now();
    const RoadRun run = RoadFinish(process, 10);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    RoadCheck(road, !run.timedOut, "ended " + std::to_string(ms) + " ms after its X server was killed");
    // Accepts 1 to 127. An exit code of 0 would report the lost display as an orderly end, and -1
    // is the value of a RoadRun that got no exit code.
    RoadCheck(road, run.exitCode > 0 && run.exitCode < 128,
              "exit code " + std::to_string(run.exitCode) + ": a failure, not a signal");
    RoadCheck(road, run.output.find("the display connection was lost") != std::string::npos,
              "says that the display connection was lost");
    if (run.timedOut || run.exitCode <= 0)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    // Started without a DISPLAY entry of its own, as the server is gone. It shows that the failed
    // run left nothing behind that would turn the next start away.
    RoadProcess again = RoadSpawn(road, road.installed, {"-windowed", "-nosound"}, {});
    RoadCheck(road, again.pid > 0 && WaitForScreen(again), "the next start runs");
    if (again.pid <= 0)
        return;
    kill(again.pid, SIGTERM);
    const RoadRun next = RoadFinish(again, 30);
    RoadCheck(road, next.exitCode == 0 && next.output.find("Already Running") == std::string::npos,
              "and ends in order (exit code " + std::to_string(next.exitCode) + "), not refused as already running");
}

void Capture(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    // Must be a named object that lives to the end of the stage: every start below takes its
    // environment from the road, and a temporary would restore the old hosts table at once.
    const RoadHostsWithoutAuth hosts(road);
    const std::vector<std::string> windowed = {"-windowed", "-perf", "-nosound"};
    std::vector<std::string> dx8 = windowed;
    dx8.push_back("-dx8");
    CaptureRun(road, "headless", windowed, {}, 3);
    CaptureRun(road, "headless-dx8", dx8, {}, 2);
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server (Xvfb) " + x.display);
    if (x.pid > 0) {
        CaptureRun(road, "xvfb", windowed, {"DISPLAY=" + x.display}, 3);
        CaptureRun(road, "xvfb-dx8", dx8, {"DISPLAY=" + x.display}, 2);
        printf("   -- SIGTERM during a windowed run on %s\n", x.display.c_str());
        TerminateRun(road, x.display);
    }
    StopXvfb(x);
    printf("   -- the X server killed under a windowed run\n");
    LostDisplayRun(road);
}

RoadStageAdd s_capture("fill", "capture: Vd -windowed -perf -nosound shows the log-in screen; frame 30 as PNG", Capture,
                       RoadRuns::ReleaseOnly);

// Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// One keyboard layout on a virtual X server of its own: the layout's frame
// tree (a headless capture) places the account field; screen_drive.py
// sets the layout, clicks the field, types the account, Tab, the password
// and Return with real X events; the program must log in (one
// "OnAccountLogin err=0") and show character select, after which SIGTERM
// ends it in order.
void ScreenRun(RoadContext &road, const std::string &layout, const std::string &tree) {
    printf("   -- setxkbmap %s\n", layout.c_str());
    fflush(stdout);
    // Each layout gets a fresh server, so the keyboard layout set by the driver cannot carry over
    // into the next run.
    Xvfb x = StartXvfb();
    RoadCheck(road, x.pid > 0, "a virtual X server " + x.display);
    if (x.pid <= 0)
        return;
    const uint32_t failures = road.failures;
    const long long report = ReportSize(road);
    RoadProcess process = RoadSpawn(road, road.installed, {"-windowed", "-nosound"}, {"DISPLAY=" + x.display});
    RoadCheck(road, process.pid > 0, "started");
    const bool shown = process.pid > 0 && WaitForScreen(process);
    RoadCheck(road, shown, "the log-in screen showed");
    if (shown) {
        const RoadRun drive = RoadStart(road, VD_ROAD_PYTHON,
                                        {VD_ROAD_DIR "/screen_drive.py", x.display, std::to_string(process.pid), tree,
                                         layout, kRoadAccount, kRoadPassword},
                                        {}, 120);
        RoadCheckerLines(road, drive, "screen: ", "screen driver");
        RoadCheck(road, RoadWaitForOutput(process, "Ui: screen character-select", kRunSeconds),
                  "typed, Tab, typed, Return: character select shows");
    }
    if (process.pid > 0) {
        // The program is ended here whether or not its screen showed, so that none is left running
        // when its server stops.
        kill(process.pid, SIGTERM);
        const RoadRun run = RoadFinish(process, 30);
        std::ofstream(road.root + "/screen-" + layout + ".log", std::ios::binary) << run.output;
        const size_t logins = Count(run.output, "OnAccountLogin err=0");
        // A run whose screen never showed has already failed that check and is not failed again
        // for the missing login. Otherwise exactly one is wanted: 0 means that the typed account
        // did not get through, 2 that it was sent twice.
        RoadCheck(road, !shown || logins == 1, "one login, result 0 (" + std::to_string(logins) + ")");
        RoadCheck(road, !run.timedOut && run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
        RoadCheck(road, ReportSize(road) == report, "no crash report");
        if (road.failures != failures)
            printf("   --- standard error (last 3000 bytes)\n%s\n",
                   run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    }
    StopXvfb(x);
}

// Unlike the capture stage, this one keeps the road's own hosts table, because the typed login has
// to reach the auth server.
void Screen(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    // Where the account field is, from a headless capture's frame tree.
    const std::string base = road.root + "/screen-layout";
    // The trigger waits until the account field's frame has appeared and takes the capture 5
    // frames later, so the tree is sure to hold the field whose place the driver needs. The
    // picture itself is not examined.
    const RoadPicture layout = RoadPictureRunAt(road, base, "the layout", "ActCtlLoginAccountField+5",
                                                {"-windowed", "-nosound"}, {}, kRunSeconds, [](const RoadRun &) {});
    if (!layout.ok)
        return;
    // Under "fr" the account's '@' is typed with AltGr.
    for (const char *name : {"us", "fr"})
        ScreenRun(road, name, base + ".json");
}

// Placed after "capture", the name that the title of s_capture gives. Static objects of one source
// file are constructed in the order of their definitions, so this one has to stay below s_capture
// to find that stage.
RoadStageAdd s_screen("capture",
                      "screen: the log-in screen under the pointer and the keyboard on a virtual X server, "
                      "setxkbmap us and fr",
                      Screen, RoadRuns::ReleaseOnly);

}  // namespace

// The shell puts the window's id into w and then expands "$w" inside args, as in "key --window $w
// Return". The args become shell text as they are, so any quoting is the caller's task. --sync
// waits for a window to appear, and the 30 s limit ends that wait if none does.
bool RoadXdotool(RoadContext &road, const RoadProcess &process, const std::string &display, const std::string &args) {
    const RoadRun r = RoadStart(road, "/bin/sh",
                                {"-c", "w=$(xdotool search --sync --onlyvisible --pid " + std::to_string(process.pid) +
                                           " | tail -n 1) && xdotool " + args},
                                {"DISPLAY=" + display}, 30);
    return r.exitCode == 0;
}

std::vector<std::string> RoadPlayArgsPaced() {
    std::vector<std::string> args = RoadPlayArgs();
    args.push_back("-fps=60");
    return args;
}
