// The whole program on loopback, against the loopback world (vd_test_peer
// --world: file, auth and game servers on 127.N.0.2-6:6112 (WorldNet.h), the client
// port). A setup copy of Vd started without an installation connects to
// the file servers, takes the proposed folder by the headless Enter, fetches
// itself, installs and hands over to the installed copy, which fills its
// archive with the start-up manifest and every file of the dependency
// table; the archive is read back through the archive interface. The
// driver then logs in through the session tests' login road against the
// world's auth and game servers, and an image start fetches nothing. The
// installed copy reaches the auth server and waits at its front end (a
// second copy meanwhile finds it running); with the world stopped at the
// end a start meets the connection failure screen. With --pending also: the
// setup copy started again asks whether to run the installation.
//
// Usage: vd_loopback_road VD_PATH [FOLDER] [--peer PEER] [--canvases DIR]
//        [--pending] [--all-stages] [--stages NAME,NAME...].
// Prints each stage; exit 0 when every check held, 1 on a failure, 77 when
// it cannot run here (too little free space for the folder check, the
// port taken). The stages are a list (Road.h): other source files of the
// driver add theirs. --canvases keeps every start's dialog canvases
// (VD_CANVAS_DIR) in DIR/NN-STAGE. In a sanitizer build the stages that
// only the release road runs are skipped (Road.h: RoadRuns) unless
// --all-stages. --stages runs only the named stages (a later stage may need
// the earlier ones it builds on, as every start needs "environment",
// "install" and "fill"), to repeat one stage without the whole road.
#include "Road.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Base/os/OsApi.h"
#include "Base/files/File.h"
#include "Base/files/Profile.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Handle.h"
#include "GcHarness.h"
#include "LoginRoad.h"
#include "WorldPeer.h"

namespace fs = std::filesystem;

struct RoadOutput {
    std::mutex lock;
    std::condition_variable changed;
    std::string text;
    bool closed = false;
    std::thread reader;
    std::string logPath;  // where the whole output is kept once it ended
};

namespace {

constexpr uint64_t kRequiredBytes = 3'600'000'000ull;
constexpr uint16_t kClientPort = 6112;

struct Stage {
    std::string name, title;
    RoadStageFn fn;
    RoadRuns runs = RoadRuns::Everywhere;
};

struct AddedStage {
    std::string after, title;
    RoadStageFn fn;
    RoadRuns runs;
};

// The sanitizer builds (Test, Tsan) define it to 1 (tests/CMakeLists.txt).
#ifndef VD_ROAD_SANITIZED
#define VD_ROAD_SANITIZED 0
#endif

std::vector<AddedStage> &Added() {
    static std::vector<AddedStage> added;
    return added;
}

std::string NameOf(const std::string &title) {
    return title.substr(0, title.find(':'));
}

// The world peer, a child with its standard input and output on pipes.
struct Peer {
    pid_t pid = -1;
    FILE *in = nullptr;   // its standard input
    FILE *out = nullptr;  // its standard output
    std::string lastLine;
} g_peer;

WorldData g_data;
RoadRun g_install;

std::map<std::string, uint64_t> ParseCounts(const std::string &line) {
    std::map<std::string, uint64_t> out;
    size_t at = line.find(' ');
    while (at != std::string::npos) {
        const size_t eq = line.find('=', at), next = line.find(' ', at + 1);
        if (eq == std::string::npos)
            break;
        out[line.substr(at + 1, eq - at - 1)] = strtoull(line.c_str() + eq + 1, nullptr, 10);
        at = next;
    }
    return out;
}

bool ReadPeerLine(std::string *line) {
    char buffer[4096];
    if (!g_peer.out || !fgets(buffer, sizeof buffer, g_peer.out))
        return false;
    *line = buffer;
    if (!line->empty() && line->back() == '\n')
        line->pop_back();
    return true;
}

// 0 ready, 77 the addresses cannot be bound, 1 another failure.
int StartPeer(const std::string &peer, const std::string &root, const std::string &program) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv = {peer, "--world", root, program};
    std::vector<char *> raw;
    for (auto &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const bool started = posix_spawn(&g_peer.pid, peer.c_str(), &actions, nullptr, raw.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (!started)
        return 1;
    g_peer.in = fdopen(in[1], "w");
    g_peer.out = fdopen(out[0], "r");
    std::string line;
    if (ReadPeerLine(&line) && line == "ready")
        return 0;
    int status = 0;
    waitpid(g_peer.pid, &status, 0);
    g_peer.pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 3 ? 77 : 1;
}

// Stops the world peer: true when it stopped without a fault.
bool StopPeer(RoadContext &road) {
    if (g_peer.pid < 0)
        return true;
    fputs("stop\n", g_peer.in);
    fclose(g_peer.in);
    g_peer.in = nullptr;
    std::string line, failed;
    while (ReadPeerLine(&line)) {
        if (line.rfind("stopped", 0) == 0)
            g_peer.lastLine = line;
        else if (line.rfind("failed", 0) == 0)
            failed = line;
    }
    fclose(g_peer.out);
    g_peer.out = nullptr;
    int status = 0;
    waitpid(g_peer.pid, &status, 0);
    g_peer.pid = -1;
    RoadCheck(road, failed.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0,
              "the world's servers saw no fault" + (failed.empty() ? std::string() : " (" + failed + ")"));
    return failed.empty();
}

uint64_t Transfers(const std::map<std::string, uint64_t> &counts) {
    return counts.at("files") + counts.at("program");
}

void Environment(RoadContext &road) {
    road.home = road.root + "/home";
    road.opt = road.root + "/opt";
    road.installed = road.opt + "/Vendral/Vd";
    fs::create_directories(road.home);
    fs::create_directories(road.opt);
    fs::create_directories(road.root + "/setup");
    fs::copy_file(road.vd, road.root + "/setup/VdSetup", fs::copy_options::overwrite_existing);
    road.env = {"HOME=" + road.home,
                "XDG_DATA_HOME=" + road.home + "/data",
                "XDG_CONFIG_HOME=" + road.home + "/config",
                "XDG_DOCUMENTS_DIR=" + road.home + "/Documents",
                "TMPDIR=" + road.home,
                "VD_MACHINE_CONFIG=" + road.root + "/machine",
                "VD_PROGRAM_FILES=" + road.opt,
                "VD_COMMON_PROGRAMS=" + road.root + "/common",
                "XDG_DESKTOP_DIR=" + road.home + "/Desktop",
                "VD_HOSTS=" + road.root + "/hosts",
                "VD_RESOLVE_STRICT=1",
                "VD_LOG_STDERR=1",
                "ASAN_OPTIONS=detect_leaks=0",
                "PATH=/usr/bin:/bin"};
    RoadCheck(road, fs::exists(road.root + "/hosts"), "the world's hosts table");
}

void Install(RoadContext &road) {
    // The longest start: the program's own transfer and the fill (minutes on a
    // loaded machine under the sanitizers).
    g_install = RoadStart(road, road.root + "/setup/VdSetup", {"-image", "-nosound"}, {}, 240);
    RoadCheck(road, !g_install.timedOut, "ended within the time");
    RoadCheck(road, g_install.exitCode == 0, "setup exit code " + std::to_string(g_install.exitCode));
    RoadCheck(road, g_install.output.find("Update image not verified") == std::string::npos, "the image was verified");
    RoadCheck(road, fs::exists(road.installed), "installed at " + road.installed);
    RoadCheck(road, RoadReadFile(road.installed) == g_data.program, "the installed program is the build");
    // Machine-wide when its registry can be written, else per user.
    const std::string registry = RoadReadFile(road.root + "/machine/registry.ini") +
                                 RoadReadFile(road.home + "/config/Tolvaric/Vendral/registry.ini");
    std::string expectedPath = road.installed;
    std::replace(expectedPath.begin(), expectedPath.end(), '/', '\\');
    RoadCheck(road, registry.find("Path=sz:" + expectedPath) != std::string::npos, "\"Path\" registered");
    std::vector<std::string> entries;
    for (const std::string &dir : {road.root + "/common", road.home + "/data/applications", road.home + "/Desktop"}) {
        if (!fs::is_directory(dir))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(dir)) {
            if (entry.path().extension() == ".desktop")
                entries.push_back(entry.path().string());
        }
    }
    RoadCheck(road, !entries.empty(), std::to_string(entries.size()) + " desktop entries");
    if (system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        for (const std::string &entry : entries)
            RoadCheck(road, system(("desktop-file-validate '" + entry + "'").c_str()) == 0,
                      "desktop-file-validate " + fs::path(entry).filename().string());
    }
    RoadPrintCounts(road);
}

// A terrain texture arrives compact (a DDS file) and the fill's expansion
// writes its full form in its place, which ends in the trailer: a zero word
// and "XTTQ".
bool ExpandedInPlace(const std::string &served, const std::string &held) {
    static const std::string kTrailer("\0\0\0\0XTTQ", 8);
    return served.rfind("DDS ", 0) == 0 && held.size() > kTrailer.size() &&
           held.compare(held.size() - kTrailer.size(), kTrailer.size(), kTrailer) == 0;
}

// The installed program's archive.
std::u16string ArchivePath(const RoadContext &road) {
    char16_t out[kOsMaxPath];
    uint32_t length = 0;
    OsPathFromNative((road.opt + "/Vendral/Vd.dat").c_str(), out, kOsMaxPath, &length);
    return std::u16string(out, length);
}

void Fill(RoadContext &road) {
    const std::u16string path = ArchivePath(road);
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(path.c_str(), kFileRead, &error, nullptr);
    RoadCheck(road, archive != nullptr, "the archive opens (" + std::to_string(error) + ")");
    uint32_t equal = 0;
    for (uint32_t id : road.ids) {
        if (!archive)
            break;
        HFile file = FileOpenStream(archive, id, 0, kFileRead, &error);
        if (!file)
            continue;
        uint32_t size = 0;
        void *data = FileReadAll(file, &size);
        const std::string held(static_cast<const char *>(data), size);
        if (held == road.contents[id] || ExpandedInPlace(road.contents[id], held))
            ++equal;
        FileFreeData(file, data);
        HandleClose(HandleOf(file));
    }
    if (archive)
        HandleClose(HandleOf(archive));
    RoadCheck(road, equal == road.ids.size(),
              std::to_string(equal) + " of " + std::to_string(road.ids.size()) + " files equal");
    RoadCheck(road, RoadReadFile(road.opt + "/Vendral/Vd.tmp").empty(), "Vd.tmp empty");
    const std::string report = RoadReadFile(road.home + "/Documents/Vendral/Tolvaric.log");
    RoadCheck(road, report.find("Assertion") == std::string::npos, "no crash report");
}

// Waits until the peer's counter name reaches at least value.
bool WaitCount(RoadContext &road, const char *name, uint64_t value, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        const auto counts = RoadPeerCounts(road);
        if (counts.count(name) && counts.at(name) >= value)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Connect(RoadContext &road) {
    if (!fs::exists(road.installed))
        return RoadCheck(road, false, "nothing installed");
    const uint64_t opened = RoadPeerCounts(road)["opened"];
    RoadProcess first = RoadSpawn(road, road.installed, {"-nosound"});
    const bool reached = WaitCount(road, "opened", opened + 1, 60);
    RoadCheck(road, reached, "the auth server saw the preamble, the key exchange, codes 1 and 2, then 0 and 35");
    const RoadRun second = RoadStart(road, road.installed, {"-nosound"}, {}, 60);
    RoadCheck(road, !second.timedOut && second.output.find("Already Running") != std::string::npos,
              "a second copy shows \"Already Running\" and ends (exit " + std::to_string(second.exitCode) + ")");
    kill(first.pid, SIGTERM);
    const RoadRun run = RoadFinish(first, 60);
    RoadCheck(road, !run.timedOut && run.exitCode == 0, "SIGTERM ends it in order (exit " + std::to_string(run.exitCode) + ")");
    RoadPrintCounts(road);
}

void Login(RoadContext &road) {
    // The driver is the client here: the program's own server client on the
    // calling thread, names resolved through the world's table.
    setenv("VD_HOSTS", (road.root + "/hosts").c_str(), 1);
    setenv("VD_RESOLVE_STRICT", "1", 1);
    const std::string dir = road.root + "/login";
    fs::create_directories(dir);
    const uint64_t game = RoadPeerCounts(road)["game"];
    // The client's own log, shown when the connections are not as expected.
    const std::unique_ptr<LogReader, void (*)(LogReader *)> log(LogReaderCreate(0), LogReaderDestroy);
    GcHarness client;
    if (!client.Open(dir))
        return RoadCheck(road, false, "the login's scratch archive");
    client.Start(kClientPort);
    ExeNetAddr gameAddr{};
    gameAddr.family = kExeAddrFamilyInet;
    gameAddr.ip = kWorldGameIp;
    ExeAddrSetPort(kClientPort, &gameAddr);
    uint32_t failed = 0, passed = 0;
    const bool ran = LoginRoadRun(
        client, gameAddr,
        [&](bool ok, const std::string &what) {
            if (ok) {
                ++passed;
            } else {
                ++failed;
                RoadCheck(road, false, what);
            }
        },
        {}, LoginRoadExpect{.region = 0, .state = 0, .secondFactor = false, .heroValue = 0, .list = 1, .listCount = 1,
                            .playRegion = 0, .flag = 17});
    client.Close();
    RoadCheck(road, ran && failed == 0, "the login road: " + std::to_string(passed) + " checks held");
    const uint64_t games = RoadPeerCounts(road)["game"] - game;
    RoadCheck(road, games == 1, "one game connection (" + std::to_string(games) + ")");
    uint32_t level = 0;
    while (const char16_t *line = (games != 1 || failed) ? LogReaderNext(log.get(), &level) : nullptr) {
        char narrow[kLogLineChars * 3];
        OsWideToAnsi(narrow, line, sizeof narrow);
        printf("   log (%u) %s\n", level, narrow);
    }
    RoadPrintCounts(road);
}

void Image(RoadContext &road) {
    const auto before = RoadPeerCounts(road);
    const RoadRun run = RoadStart(road, road.installed, {"-image", "-nosound"}, {}, 60);
    RoadCheck(road, !run.timedOut && run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    const auto after = RoadPeerCounts(road);
    RoadCheck(road, Transfers(after) == Transfers(before) && after.at("bytes") == before.at("bytes"),
              "no file transferred");
}

void Prompt(RoadContext &road) {
    const auto before = RoadPeerCounts(road);
    const RoadRun run = RoadStart(road, road.root + "/setup/VdSetup", {"-image", "-nosound"}, {}, 60);
    RoadCheck(road, !run.timedOut && run.exitCode == 0, "exit code " + std::to_string(run.exitCode));
    const auto after = RoadPeerCounts(road);
    RoadCheck(road, Transfers(after) == Transfers(before), "the installed copy ran and fetched nothing");
}

void Offline(RoadContext &road) {
    StopPeer(road);
    const RoadRun run = RoadStart(road, road.installed, {"-nosound"}, {}, 60);
    // Closing the failure screen is the program giving up: a failure code,
    // as the splash's own tests require.
    RoadCheck(road, !run.timedOut && run.exitCode == 1, "headless Enter ends the failure screen (exit " +
                                                           std::to_string(run.exitCode) + ", 1 wanted)");
    RoadCheck(road, run.output.find("Already Running") == std::string::npos, "no copy left running");
}

}  // namespace

void RoadCheck(RoadContext &road, bool ok, const std::string &what) {
    printf("   %s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    fflush(stdout);
    if (!ok)
        ++road.failures;
}

void RoadCheckerLines(RoadContext &road, const RoadRun &check, const std::string &prefix, const std::string &checker) {
    size_t from = 0;
    bool any = false, failed = false;
    while (from < check.output.size()) {
        size_t nl = check.output.find('\n', from);
        if (nl == std::string::npos)
            nl = check.output.size();
        const std::string l = check.output.substr(from, nl - from);
        from = nl + 1;
        if (l.rfind("ok   ", 0) == 0 || l.rfind("FAIL ", 0) == 0) {
            any = true;
            failed = failed || l[0] != 'o';
            RoadCheck(road, l[0] == 'o', prefix + l.substr(5));
        } else if (!l.empty()) {
            printf("   %s\n", l.c_str());
        }
    }
    // Exit 1 is a checker's failed checks; one that stopped part way (a
    // python traceback also exits 1) printed none.
    RoadCheck(road, any && (check.exitCode == 0 || (check.exitCode == 1 && failed)),
              "the " + checker + " ran (exit " + std::to_string(check.exitCode) + ")");
}

std::string RoadReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, uint64_t> RoadPeerCounts(RoadContext &) {
    if (!g_peer.in)
        return ParseCounts(g_peer.lastLine);
    fputs("counts\n", g_peer.in);
    fflush(g_peer.in);
    std::string line;
    while (ReadPeerLine(&line)) {
        if (line.rfind("counts", 0) == 0)
            return ParseCounts(line);
    }
    return {};
}

std::string RoadPeerSay(RoadContext &, const std::string &line, const std::string &answer) {
    if (!g_peer.in)
        return "";
    fputs((line + "\n").c_str(), g_peer.in);
    fflush(g_peer.in);
    std::string got;
    while (ReadPeerLine(&got)) {
        if (got.rfind(answer, 0) == 0)
            return got;
    }
    return "";
}

void RoadPrintCounts(RoadContext &road) {
    auto c = RoadPeerCounts(road);
    printf("   peer: %llu file-server connections, %llu requests, %llu files, %llu program and table sends, "
           "%llu payload bytes; auth %llu connections (%llu logged in), game %llu\n",
           (unsigned long long)c["connections"], (unsigned long long)c["requests"], (unsigned long long)c["files"],
           (unsigned long long)c["program"], (unsigned long long)c["bytes"], (unsigned long long)c["auth"],
           (unsigned long long)c["loggedin"], (unsigned long long)c["game"]);
    fflush(stdout);
}

RoadProcess RoadSpawn(RoadContext &road, const std::string &program, const std::vector<std::string> &args,
                      const std::vector<std::string> &extraEnv) {
    RoadProcess process;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return process;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = road.env;
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    ++road.starts;
    if (!road.canvasDir.empty()) {
        char name[64];
        snprintf(name, sizeof name, "/%02u-%s", road.starts, road.stage.c_str());
        fs::create_directories(road.canvasDir + name);
        env.push_back("VD_CANVAS_DIR=" + road.canvasDir + name);
    }
    std::vector<char *> rawArgs, rawEnv;
    for (auto &a : argv)
        rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);
    for (auto &e : env)
        rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A group of its own, so that a copy it handed over to ends with it on a
    // timeout.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, &attr, rawArgs.data(), rawEnv.data()) == 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return process;
    }
    process.pid = pid;
    process.output = std::make_shared<RoadOutput>();
    RoadOutput *out = process.output.get();
    char log[64];
    snprintf(log, sizeof log, "/logs/%02u-%s.log", road.starts, road.stage.c_str());
    fs::create_directories(road.root + "/logs");
    out->logPath = road.root + log;
    const int fd = fds[0];
    out->reader = std::thread([out, fd] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            std::lock_guard<std::mutex> l(out->lock);
            if (n <= 0) {
                out->closed = true;
                out->changed.notify_all();
                break;
            }
            out->text.append(buffer, size_t(n));
        }
        close(fd);
    });
    return process;
}

std::string RoadOutputSoFar(const RoadProcess &process) {
    if (!process.output)
        return {};
    std::lock_guard<std::mutex> l(process.output->lock);
    return process.output->text;
}

RoadRun RoadFinish(RoadProcess process, int seconds) {
    RoadRun run;
    if (process.pid < 0)
        return run;
    RoadOutput &out = *process.output;
    {
        std::unique_lock<std::mutex> l(out.lock);
        run.timedOut = !out.changed.wait_for(l, std::chrono::seconds(seconds), [&] { return out.closed; });
    }
    if (run.timedOut)
        kill(-process.pid, SIGKILL);
    out.reader.join();
    run.output = out.text;
    std::ofstream(out.logPath, std::ios::binary) << run.output;
    int status = 0;
    waitpid(process.pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

RoadStageAdd::RoadStageAdd(const char *after, const char *title, RoadStageFn fn, RoadRuns runs) {
    Added().push_back({after, title, std::move(fn), runs});
}

int main(int argc, char **argv) {
    std::vector<std::string> positional;
    RoadContext road;
    bool pending = false;
    bool allStages = false;
    std::string onlyStages;  // --stages: ",a,b," when given
#ifdef VD_TEST_PEER_PATH
    road.peer = VD_TEST_PEER_PATH;
#endif
    for (int n = 1; n < argc; ++n) {
        const std::string arg = argv[n];
        if (arg == "--pending")
            pending = road.pending = true;
        else if (arg == "--all-stages")
            allStages = true;
        else if (arg == "--stages" && n + 1 < argc)
            onlyStages = "," + std::string(argv[++n]) + ",";
        else if ((arg == "--peer" || arg == "--canvases") && n + 1 < argc)
            (arg == "--peer" ? road.peer : road.canvasDir) = fs::absolute(argv[++n]).string();
        else
            positional.push_back(arg);
    }
    if (positional.empty() || positional.size() > 2 || road.peer.empty()) {
        fprintf(stderr, "usage: %s VD_PATH [FOLDER] [--peer PEER] [--canvases DIR] [--pending] [--all-stages] "
                        "[--stages NAME,...]\n", argv[0]);
        return 2;
    }
    OsCmdLineInit(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    const auto began = std::chrono::steady_clock::now();
    road.vd = fs::absolute(positional[0]).string();
    if (positional.size() > 1) {
        road.root = fs::absolute(positional[1]).string();
        fs::create_directories(road.root);
    } else {
        char pattern[] = "/tmp/vd-road.XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        road.root = pattern;
    }
    struct statvfs vfs {};
    if (statvfs(road.root.c_str(), &vfs) == 0 && uint64_t(vfs.f_bavail) * vfs.f_frsize < kRequiredBytes) {
        printf("skipped: less than the 3,600 million free bytes the folder check needs in %s\n", road.root.c_str());
        return 77;
    }
    printf("road in %s\n", road.root.c_str());

    // The world serves the freshly built program; the driver knows the same
    // data set to check what arrived.
    g_data = WorldDataBuild(RoadReadFile(road.vd));
    road.ids = g_data.ids;
    road.contents = g_data.contents;
    // Another road (of another build on this machine) may hold the addresses
    // for a while.
    int peer = StartPeer(road.peer, road.root, road.vd);
    for (int waited = 0; peer == 77 && waited < 180; waited += 3) {
        if (waited == 0)
            printf("waiting for %s-6:6112\n", WorldIpText(2).c_str());
        sleep(3);
        peer = StartPeer(road.peer, road.root, road.vd);
    }
    if (peer == 77) {
        printf("skipped: %s-6:6112 cannot be bound (another loopback road runs? VD_ROAD_NET gives each its own)\n", WorldIpText(2).c_str());
        return 77;
    }
    if (peer != 0) {
        printf("FAIL: the world peer %s did not start\n", road.peer.c_str());
        return 1;
    }

    std::vector<Stage> stages = {
        {"environment", "environment: a fresh HOME, an empty registry, program files in opt, VdSetup", Environment},
        {"install", "install: VdSetup -image -nosound, then the installed copy fills its archive", Install},
        {"fill", "fill: every file reads back from the installed archive", Fill},
        {"connect", "connect: Vd -nosound reaches the auth server and waits at its front end", Connect},
        {"login", "login: the session tests' login road against the world", Login},
        {"image", "image: Vd -image -nosound again fetches nothing", Image},
    };
    // A stage the program cannot pass yet (--pending runs it): the setup
    // copy started again is counted fetching. The offline stage stops the
    // world, so it comes last.
    if (pending)
        stages.push_back({"prompt", "prompt: VdSetup again asks, Enter runs the installed copy", Prompt});
    stages.push_back({"offline", "offline: with the world stopped Vd meets the connection failure screen", Offline});
    // Stages from other files join in the order their files happen to be
    // initialised, so a stage placed after another added stage may come
    // before it: place every stage whose anchor is in the list, and repeat
    // until none waits (a stage whose anchor never comes goes last).
    std::vector<AddedStage> waiting = Added();
    for (bool placed = true; placed && !waiting.empty();) {
        placed = false;
        for (auto it = waiting.begin(); it != waiting.end();) {
            auto at = std::find_if(stages.begin(), stages.end(), [&](const Stage &s) { return s.name == it->after; });
            if (at == stages.end()) {
                ++it;
                continue;
            }
            stages.insert(at + 1, {NameOf(it->title), it->title, it->fn, it->runs});
            it = waiting.erase(it);
            placed = true;
        }
    }
    for (const AddedStage &added : waiting)
        stages.push_back({NameOf(added.title), added.title, added.fn, added.runs});
    const bool releaseStages = allStages || !VD_ROAD_SANITIZED;
    for (const Stage &stage : stages) {
        printf("== %s\n", stage.title.c_str());
        if (stage.runs == RoadRuns::ReleaseOnly && !releaseStages) {
            printf("   not run in the sanitizer build: the release road runs it (--all-stages runs it here)\n");
            continue;
        }
        if (!onlyStages.empty() && onlyStages.find("," + stage.name + ",") == std::string::npos) {
            printf("   not run: not among --stages\n");
            continue;
        }
        fflush(stdout);
        road.stage = stage.name;
        const auto stageBegan = std::chrono::steady_clock::now();
        stage.fn(road);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stageBegan);
        printf("   -- stage %s: %.1f s\n", stage.name.c_str(), double(took.count()) / 1000.0);
    }
    StopPeer(road);

    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    printf("every start's standard error is kept in %s/logs\n", road.root.c_str());
    printf("road: %u files, %.1f s, %u failures; the installed program stays in %s\n", unsigned(road.ids.size()),
           double(seconds.count()) / 1000.0, road.failures, (road.opt + "/Vendral").c_str());
    if (road.failures) {
        printf("--- setup's standard error (last 4000 bytes)\n%s\n",
               g_install.output.substr(g_install.output.size() > 4000 ? g_install.output.size() - 4000 : 0).c_str());
    }
    return road.failures ? 1 : 0;
}

bool RoadSetLocalPreference(RoadContext &road, const char16_t *key, uint32_t value) {
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(ArchivePath(road).c_str(), kFileRead | kFileWrite, &error, nullptr);
    if (!archive)
        return false;
    // The program's own profile code over its own file: the section it
    // reads, every other key as the program last saved it.
    FileSetDefaultArchive(archive);
    HProfile profile = ProfileCreate();
    const FileIdName name(kRoadLocalPrefsFile);
    ProfileLoad(profile, name.name);
    ProfileSetUint(profile, u"Prefs", key, value, 0);
    const bool saved = ProfileSave(profile, name.name) != 0;
    HandleClose(HandleOf(profile));
    FileSetDefaultArchive(nullptr);
    HandleClose(HandleOf(archive));
    return saved;
}
