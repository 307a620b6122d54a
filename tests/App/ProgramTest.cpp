// Runs the program itself as a child process.
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <memory>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Base/rtl/Crc.h"
#include "Base/files/File.h"
#include "Base/files/Profile.h"
#include "Base/rtl/Url.h"
#include "Base/exe/ExeFile.h"
#include "Const/ConstApi.h"
#include "FcPeer.h"
#include "Net/filecache/FcApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

extern char **environ;

namespace {

struct Child {
    pid_t pid = -1;
};

// A program under test never leaves the machine: every server name it may
// look up (the auth server and the twelve file servers) maps to a loopback
// address, and no DNS is asked.
// The table lives outside the child's home, which some tests count.
std::string WriteHosts() {
    static TempDir folder;
    const std::string path = folder.Path() + "/hosts";
    std::ofstream f(path);
    for (uint32_t flags : {0u, kDnsNameFullyQualified}) {
        char16_t name[64];
        DnsNameBuild(0, u"Auth", 1, 1, 64, name, flags);
        f << "127.0.0.1 " << std::string(name, name + std::char_traits<char16_t>::length(name)) << "\n";
        for (uint32_t slot = 1; slot <= 12; ++slot) {
            DnsNameBuild(0, u"File", slot, 1, 64, name, flags);
            f << "127.0.0.1 " << std::string(name, name + std::char_traits<char16_t>::length(name)) << "\n";
        }
    }
    return path;
}

constexpr uint32_t kCompositeFileId = 13290;

std::string Le32(uint32_t v) {
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

// An installed program and its file servers on loopback: a copy of the
// program registered as the installation ("Path" in the user's registry of
// home), a data archive beside it whose client profile names the peer's
// port, and a file server announcing this very build that serves the
// start-up manifest. The program then passes its start-up check and runs.
struct World {
    explicit World(const TempDir &home) : peer(0x0100007F) {
        program = folder.Path() + "/Vd";
        std::error_code linked;
        std::filesystem::create_hard_link(VdProgramPath(), program, linked);
        if (linked)
            std::filesystem::copy_file(VdProgramPath(), program);
        const uint32_t announced = ConstManifestGetVersion();
        uint32_t count = 0;
        const uint32_t *ids = ConstManifestGet(0, &count);
        table = Le32(0);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t version = 0x1000 + ids[i];
            table += Le32(version) + Le32(ids[i]) + Le32(0);
            const std::string content = FcPeerContent(ids[i], 512 + 97 * i);
            peer.AddFile(ids[i], version, content, CrcCompute(CrcCompute(0, content.data(), content.size()), &ids[i], 4));
        }
        peer.Announce(announced, 2, 3);
        peer.SetTable(table, CrcCompute(CrcCompute(0, table.data(), table.size()), &announced, 4));
        WriteArchive();
        const std::string config = home.Path() + "/config/Tolvaric/Vendral";
        std::filesystem::create_directories(config);
        std::string path = program;
        std::replace(path.begin(), path.end(), '/', '\\');
        std::ofstream(config + "/registry.ini") << "[Software\\Tolvaric\\Vendral]\nPath=sz:" << path << "\n";
    }

    // Vd.dat with the client profile (archive file 1): the peer's port; and
    // the composite data the main routine loads, as an earlier full fetch
    // would have left it.
    void WriteArchive() {
        const std::u16string path = ProgramPath(folder.Path() + "/Vd.dat");
        uint32_t error = 0;
        HArchive archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_TRUE(archive) << error;
        HProfile profile = ProfileCreate();
        ProfileSetUint(profile, u"File", u"ClientPort", peer.Port(), 0);
        CArray<char16_t> text;
        ProfileWriteText(profile, &text);
        HandleClose(HandleOf(profile));
        auto *file = static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(archive)));
        uint32_t ref = 0;
        ExeFileStreamWrite(file, kFcProfileFileId, 0, text.data, text.count * 2, false, &ref);
        ExeFileStreamClose(file, kFcProfileFileId, 0, &ref);
        // The generated composite data file: filler bytes would not parse,
        // and a file that does not parse stops the program.
        std::ifstream in(std::string(VdWorldgenDir()) + "/13290", std::ios::binary);
        const std::string composite((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(composite.empty());
        ExeFileStreamWrite(file, kCompositeFileId, 0, composite.data(), uint32_t(composite.size()), false, &ref);
        ExeFileStreamClose(file, kCompositeFileId, 0, &ref);
        HandleClose(HandleOf(archive));
    }

    // The archive as the program left it: the current form of id, "" when
    // the archive does not hold it.
    std::string Stored(uint32_t id) const {
        const std::u16string path = ProgramPath(folder.Path() + "/Vd.dat");
        uint32_t error = 0;
        HArchive archive = ArchiveOpen(path.c_str(), kFileRead, &error, nullptr);
        if (!archive)
            return "";
        std::string out;
        if (HFile file = FileOpenStream(archive, id, 0, kFileRead, &error)) {
            uint32_t size = 0;
            void *data = FileReadAll(file, &size);
            out.assign(static_cast<const char *>(data), size);
            FileFreeData(file, data);
            HandleClose(HandleOf(file));
        }
        HandleClose(HandleOf(archive));
        return out;
    }

    TempDir folder;
    FcPeer peer;
    std::string program;
    std::string table;  // the dependency table served
};

// With logPath, standard error goes there, and the log is mirrored to it
// unless mirrorLog is false. extraEnv adds to or replaces the variables set
// here ("NAME=value").
Child Start(const std::vector<std::string> &args, const TempDir &home, const std::string &program = VdProgramPath(),
            const std::string &logPath = "", bool mirrorLog = true, const std::vector<std::string> &extraEnv = {}) {
    std::vector<std::string> env = {"HOME=" + home.Path(), "XDG_DATA_HOME=" + home.Path() + "/data",
                                    "XDG_CONFIG_HOME=" + home.Path() + "/config", "TMPDIR=" + home.Path(),
                                    "VD_MACHINE_CONFIG=" + home.Path() + "/machine",
                                    "ASAN_OPTIONS=detect_leaks=0", "VD_HOSTS=" + WriteHosts(),
                                    "VD_RESOLVE_STRICT=1"};
    if (!logPath.empty() && mirrorLog)
        env.push_back("VD_LOG_STDERR=1");
    for (const std::string &e : extraEnv) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string &have) { return have.rfind(name, 0) == 0; });
        env.push_back(e);
    }
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> raw;
    for (auto &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    Child c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!logPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, raw.data(), envp.data()) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

// True once the child blocks SIGTERM, i.e. its quit-signal thread owns the
// signal; a signal sent earlier would meet the default action.
bool WaitUntilQuitSignalsBlocked(const Child &c) {
    for (int i = 0; i < 3000; ++i) {
        std::ifstream status("/proc/" + std::to_string(c.pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0) {
                unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                if (mask & (1ull << (SIGTERM - 1)))
                    return true;
            }
        }
        usleep(1000);
    }
    return false;
}

int WaitExit(Child c) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Kills a child the test gave up on, so a failed assertion never leaves a
// running program behind holding the test's output open.
struct KillUnlessReaped {
    const Child &child;
    ~KillUnlessReaped() {
        if (child.pid > 0 && waitpid(child.pid, nullptr, WNOHANG) == 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
    }
};

}  // namespace

TEST(Program, ExitOptionEndsWithCodeZeroAndCreatesNothing) {
    TempDir home;
    Child c = Start({"-exit"}, home);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c), 0);
    EXPECT_EQ(home.CountEntries(), 0u) << "no archive, no report folder, no settings";
}

TEST(Program, ExitOptionCreatesNothingInTheProgramFolder) {
    TempDir home;
    TempDir folder;
    const std::string program = folder.Path() + "/Vd";
    std::filesystem::copy_file(VdProgramPath(), program);
    Child c = Start({"-exit"}, home, program);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c), 0);
    EXPECT_EQ(folder.CountEntries(), 1u) << "only the program itself";
    EXPECT_EQ(home.CountEntries(), 0u);
}

namespace {

// Voluntary context switches of the executive's workers: a paced frame
// loop sleeps between frames, an idle worker blocks and never wakes.
long WorkerSwitches(const Child &c) {
    long total = 0;
    const std::string task = "/proc/" + std::to_string(c.pid) + "/task";
    DIR *dir = opendir(task.c_str());
    if (!dir)
        return -1;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(task + "/" + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name != "W9xWorker")
            continue;
        std::ifstream status(task + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(24));
        }
    }
    closedir(dir);
    return total;
}

std::string CommandLineOf(const Child &c) {
    return ReadWholeFile("/proc/" + std::to_string(c.pid) + "/cmdline");
}

}  // namespace

TEST(Program, WithoutOptionsRunsFramesUntilTerminated) {
    TempDir home;
    World world(home);
    Child c = Start({}, home, world.program);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(WaitUntilQuitSignalsBlocked(c));
    // The game context paces frames on one worker, which sleeps between them.
    long before = -1;
    for (int i = 0; i < 200 && before <= 0; ++i) {
        usleep(10 * 1000);
        before = WorkerSwitches(c);
    }
    // Dozens of frames come within a second or so; a busy machine drawing the
    // start-up screen under the sanitizers may take a few.
    long after = before;
    for (int i = 0; i < 100 && after - before <= 20; ++i) {
        usleep(100 * 1000);
        after = WorkerSwitches(c);
    }
    EXPECT_GT(after - before, 20) << "the program is still running and its worker wakes for frames";
    int status = 0;
    EXPECT_EQ(waitpid(c.pid, &status, WNOHANG), 0) << "it does not end on its own";
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExit(c), 0);
}

TEST(Program, PasswordIsWipedFromTheVisibleCommandLine) {
    TempDir home;
    World world(home);
    Child c = Start({"-password=Sesame-123", "-windowed", "/password", "Other-456"}, home, world.program);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(WaitUntilQuitSignalsBlocked(c));
    std::string line;
    for (int i = 0; i < 300; ++i) {
        line = CommandLineOf(c);
        if (line.find("Sesame") == std::string::npos && line.find("Other") == std::string::npos)
            break;
        usleep(10 * 1000);
    }
    EXPECT_EQ(line.find("Sesame"), std::string::npos);
    EXPECT_EQ(line.find("Other"), std::string::npos);
    EXPECT_NE(line.find("-windowed"), std::string::npos) << "other arguments stay";
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExit(c), 0);
}

namespace {

// The exit code, or -1 when the child has not ended within ms (it is then
// killed).
int WaitExitWithin(Child c, int ms) {
    int status = 0;
    for (int waited = 0; waited < ms; waited += 10) {
        if (waitpid(c.pid, &status, WNOHANG) == c.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10 * 1000);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
    return -1;
}

// Waits until text is gone from the child's visible command line; the last
// reading.
std::string WaitForCommandLineWithout(const Child &c, const std::string &text) {
    std::string line;
    for (int i = 0; i < 300; ++i) {
        line = CommandLineOf(c);
        if (line.find(text) == std::string::npos)
            break;
        usleep(10 * 1000);
    }
    return line;
}

}  // namespace

// Whatever the parser makes of the words, a password given in any spelling
// is gone from /proc/<pid>/cmdline, and it never reaches standard error.
TEST(Program, PasswordIsWipedInEverySpellingWhateverTheParseResult) {
    const std::vector<std::vector<std::string>> rows = {
        {"-nosuchopt", "-password=Sekr3t"},  // the parse ends before the password
        {"-password=", "Sekr3t"},
        {"-password:", "Sekr3t"},
        {"-password+Sekr3t"},
        {"-password\tSekr3t"},
        {"-password", "=", "Sekr3t"},
        {"-mute", "/PASSWORD", ":", "Sekr3t"},
        {"-nosuchpassword=Sekr3t"},  // rejected, and then a word too many
    };
    TempDir logs;
    std::vector<TempDir> homes(rows.size());
    std::vector<std::unique_ptr<World>> worlds;
    std::vector<Child> children;
    for (size_t i = 0; i < rows.size(); ++i) {
        worlds.push_back(std::make_unique<World>(homes[i]));
        children.push_back(Start(rows[i], homes[i], worlds[i]->program, logs.Path() + "/" + std::to_string(i), false));
        ASSERT_GT(children.back().pid, 0);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Child &c = children[i];
        EXPECT_TRUE(WaitUntilQuitSignalsBlocked(c));
        EXPECT_EQ(WaitForCommandLineWithout(c, "Sekr").find("Sekr"), std::string::npos) << "row " << i;
    }
    // Eight sanitized programs share the host's cores, two in CI: each ends
    // in order, but may need far longer than one program alone would.
    for (size_t i = 0; i < rows.size(); ++i) {
        kill(children[i].pid, SIGTERM);
        const int code = WaitExitWithin(children[i], 60000);
        const std::string err = ReadWholeFile(logs.Path() + "/" + std::to_string(i));
        // Its standard error says why when it did not end in order.
        EXPECT_EQ(code, 0) << "row " << i << ": " << err;
        EXPECT_EQ(err.find("Sekr"), std::string::npos) << "row " << i << ": " << err;
    }
    EXPECT_NE(ReadWholeFile(logs.Path() + "/0").find("Vd: Invalid argument: nosuchopt\n"), std::string::npos);
    EXPECT_NE(ReadWholeFile(logs.Path() + "/1").find("Vd: Too many arguments (argument not shown)\n"),
              std::string::npos);
}

// An unknown option ends the parse, so "-exit" after it has no effect: the
// user reads why on standard error, in one line.
TEST(Program, UnknownOptionIsReportedOnStandardError) {
    TempDir home;
    TempDir logs;
    const std::string errPath = logs.Path() + "/stderr.txt";
    Child c = Start({"-nosuchopt", "-exit"}, home, VdProgramPath(), errPath, false);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(WaitUntilQuitSignalsBlocked(c));
    std::string err;
    for (int i = 0; i < 300 && std::count(err.begin(), err.end(), '\n') < 2; ++i) {
        usleep(10 * 1000);
        err = ReadWholeFile(errPath);
    }
    EXPECT_EQ(err, "Vd: Invalid argument: nosuchopt\nVd: Too many arguments: -nosuchopt\n");
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExitWithin(c, 10000), 0);
}

// A FIFO nobody writes, in place of the registry file and named as an
// argument file, neither stalls the start-up nor keeps the quit signal from
// ending the program; the FIFOs stay as they are.
TEST(Program, StartsAndQuitsWithFifosInPlaceOfStartupFiles) {
    TempDir home;
    TempDir logs;
    // Its own copy of the program, so that the archive it makes stays out of
    // the build; the registry is the FIFO, so no installation is found.
    World world(home);
    const std::string folder = home.Path() + "/config/Tolvaric/Vendral";
    std::filesystem::remove(folder + "/registry.ini");
    ASSERT_EQ(mkfifo((folder + "/registry.ini").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((logs.Path() + "/args.txt").c_str(), 0600), 0);
    const std::string errPath = logs.Path() + "/stderr.txt";
    Child c = Start({"@" + logs.Path() + "/args.txt"}, home, world.program, errPath, false);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(WaitUntilQuitSignalsBlocked(c));
    // Start-up has read the registry once the user's product folder exists.
    struct stat st {};
    for (int i = 0; i < 500 && stat((home.Path() + "/Documents/Vendral").c_str(), &st) != 0; ++i)
        usleep(10 * 1000);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExitWithin(c, 5000), 0) << "ended in order within a few seconds";
    EXPECT_EQ(stat((home.Path() + "/Documents/Vendral").c_str(), &st), 0) << "start-up went on";
    ASSERT_EQ(stat((folder + "/registry.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the user's file is left as it is";
    EXPECT_NE(ReadWholeFile(errPath).find("Vd: Invalid file: " + logs.Path() + "/args.txt"), std::string::npos)
        << ReadWholeFile(errPath);
}

TEST(Program, TerminateSignalEndsInOrderWithCodeZero) {
    TempDir home;
    World world(home);
    Child c = Start({}, home, world.program);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(WaitUntilQuitSignalsBlocked(c));
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExit(c), 0);
    // Start-up made the user's product folder, in the documents folder, the
    // report folder (which creates it).
    struct stat st {};
    EXPECT_EQ(stat((home.Path() + "/Documents/Vendral").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

namespace {

// The log mirrored so far, once the main routine has run (the server client
// layer logs its start), or after five seconds.
std::string WaitForMainRoutine(const std::string &logPath) {
    std::string text;
    for (int i = 0; i < 500 && text.find("Portal initialized") == std::string::npos; ++i) {
        usleep(10 * 1000);
        text = ReadWholeFile(logPath);
    }
    return text;
}

}  // namespace

TEST(Program, TerminateSignalRunsTheQuitHandlerAfterTheGameStarted) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    World world(home);
    Child c = Start({}, home, world.program, logPath);
    ASSERT_GT(c.pid, 0);
    KillUnlessReaped reaper{c};
    ASSERT_TRUE(WaitUntilQuitSignalsBlocked(c));
    // The main routine has run once the server client layer logged its start
    // (the built-in portal binds, and starts the first auth connection).
    std::string text = WaitForMainRoutine(logPath);
    ASSERT_NE(text.find("Portal initialized = 1"), std::string::npos) << text;
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExit(c), 0);
    text = ReadWholeFile(logPath);
    const size_t ended = text.find("Main: game modules ended");
    EXPECT_NE(ended, std::string::npos) << text;
    EXPECT_EQ(text.find("Main: game modules ended", ended + 1), std::string::npos) << "once";
}

TEST(Program, AuthServerOptionBecomesTheAuthAddressAtStart) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    World world(home);
    Child c = Start({"-authsrv", "127.0.0.1:7000"}, home, world.program, logPath);
    ASSERT_GT(c.pid, 0);
    KillUnlessReaped reaper{c};
    ASSERT_TRUE(WaitUntilQuitSignalsBlocked(c));
    const std::string text = WaitForMainRoutine(logPath);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExit(c), 0);
    EXPECT_NE(text.find("AuthSrv (127.0.0.1:7000)"), std::string::npos) << text;
    EXPECT_EQ(text.find("AuthSrv invalid"), std::string::npos) << text;
}

namespace {

// The RGB of pixel (x, y) of the last canvas the program kept in dir
// (VD_CANVAS_DIR), or -1 when there is none.
int64_t LastCanvasPixel(const std::string &dir, uint32_t x, uint32_t y) {
    std::string last;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        last = std::max(last, entry.path().string());
    if (last.empty())
        return -1;
    const std::string ppm = ReadWholeFile(last);
    unsigned width = 0, height = 0, depth = 0;
    int used = 0;
    if (sscanf(ppm.c_str(), "P6 %u %u %u%n", &width, &height, &depth, &used) != 3 || x >= width || y >= height)
        return -1;
    const size_t at = size_t(used) + 1 + (size_t(y) * width + x) * 3;
    if (at + 3 > ppm.size())
        return -1;
    return int64_t(uint8_t(ppm[at])) << 16 | int64_t(uint8_t(ppm[at + 1])) << 8 | uint8_t(ppm[at + 2]);
}

}  // namespace

// The silence limit is cut to one second here; the program then waits the
// ten seconds between attempts at one address and meets a refusal on the
// other port.
TEST(Program, FileServerThatAcceptsAndSaysNothingEndsAtTheFailureScreen) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    World world(home);
    FcPeerScript silent;
    silent.silent = true;
    world.peer.SetScript(0, silent);
    Child c = Start({"-nosound"}, home, world.program, logPath, true, {"VD_FILE_SILENCE_MS=1000"});
    ASSERT_GT(c.pid, 0);
    KillUnlessReaped reaper{c};
    const int code = WaitExitWithin(c, 90000);
    const std::string text = ReadWholeFile(logPath);
    EXPECT_NE(code, -1) << "the failure screen ended the start\n" << text;
    EXPECT_NE(text.find("sent no information"), std::string::npos) << text;
    EXPECT_EQ(world.peer.RequestsSeen(), 0u);
}

TEST(Program, FileThatFailsEveryTimeEndsAtTheFailureScreenAfterFiveAttempts) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    World world(home);
    uint32_t count = 0;
    const uint32_t *ids = ConstManifestGet(0, &count);
    ASSERT_GT(count, 0u);
    FcPeerScript bad;
    bad.fault = FcPeerFault::kBadChecksumAlways;
    bad.faultId = ids[0];
    world.peer.SetScript(0, bad);
    Child c = Start({"-nosound"}, home, world.program, logPath);
    ASSERT_GT(c.pid, 0);
    KillUnlessReaped reaper{c};
    // Three reconnections ten seconds apart.
    const int code = WaitExitWithin(c, 150000);
    const std::string text = ReadWholeFile(logPath);
    EXPECT_NE(code, -1) << "the failure screen ended the start\n" << text;
    EXPECT_NE(text.find("giving up"), std::string::npos) << text;
    EXPECT_EQ(world.peer.SentCount(ids[0]), 5u) << text;
    EXPECT_EQ(world.Stored(ids[0]), "") << "nothing wrong was stored";
}

TEST(Program, RefusedProgramImageIsRemovedShownAndEndsWithAFailureCode) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    World world(home);
    // Another build is announced, and its program is not this one.
    const uint32_t announced = ConstManifestGetVersion() + 1;
    const std::string image = "a program that is not this build";
    world.peer.Announce(announced, 2, 3);
    world.peer.SetTable(world.table, CrcCompute(CrcCompute(0, world.table.data(), world.table.size()), &announced, 4));
    world.peer.SetProgram(image, CrcCompute(CrcCompute(0, image.data(), image.size()), &announced, 4));
    TempDir canvases;
    Child c = Start({"-nosound"}, home, world.program, logPath, true, {"VD_CANVAS_DIR=" + canvases.Path()});
    ASSERT_GT(c.pid, 0);
    KillUnlessReaped reaper{c};
    const int code = WaitExitWithin(c, 90000);
    const std::string text = ReadWholeFile(logPath);
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("Update image not verified"), std::string::npos) << text;
    EXPECT_EQ(world.peer.SentCount(announced), 1u);
    EXPECT_EQ(world.Stored(announced), "") << "the refused image is gone from Vd.dat";
    // The failure box (translucent red over the splash) was the last thing shown.
    const int64_t rgb = LastCanvasPixel(canvases.Path(), 22, 336);
    EXPECT_TRUE(rgb >= 0 && (rgb >> 16) >= 130 && (rgb >> 8 & 0xFF) <= 100) << std::hex << rgb;
}

// A folder the lock files cannot be made in (a read-only home; here the data
// folder is an ordinary file, which stops any user, root included): the
// start-up ends with an error that names the folder, no assertion, and a
// non-zero exit code.
TEST(Program, UnwritableLockFolderEndsTheStartWithAnErrorNamingIt) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    World world(home);
    std::ofstream(home.Path() + "/data") << "not a folder";
    Child c = Start({}, home, world.program, logPath, true, {"VD_HEADLESS_ENTER_MS=200"});
    ASSERT_GT(c.pid, 0);
    KillUnlessReaped reaper{c};
    EXPECT_EQ(WaitExitWithin(c, 20000), 1);
    const std::string text = ReadWholeFile(logPath);
    EXPECT_NE(text.find("Vendral cannot write to the folder " + home.Path() + "/data/Vendral,"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("ssert"), std::string::npos) << text;
}

// A display that is named but cannot be opened is no headless run: the user
// reads why, and the program ends with a non-zero code before anything else.
TEST(Program, DisplayThatCannotBeOpenedIsReportedAndEndsTheRun) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    World world(home);
    Child c = Start({}, home, world.program, logPath, false, {"DISPLAY=:4711", "XAUTHORITY=" + home.Path() + "/none"});
    ASSERT_GT(c.pid, 0);
    KillUnlessReaped reaper{c};
    EXPECT_EQ(WaitExitWithin(c, 20000), 1);
    EXPECT_NE(ReadWholeFile(logPath).find("Vd: the display \":4711\" cannot be opened"), std::string::npos)
        << ReadWholeFile(logPath);
}

// The log names the folders as the system writes them, with "/".
TEST(Program, FoldersAreLoggedAsTheSystemSpellsThem) {
    TempDir home;
    TempDir logs;
    const std::string logPath = logs.Path() + "/stderr.txt";
    Child c = Start({"-exit"}, home, VdProgramPath(), logPath);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExitWithin(c, 20000), 0);
    const std::string text = ReadWholeFile(logPath);
    const std::string folder = std::filesystem::path(VdProgramPath()).parent_path().string();
    EXPECT_NE(text.find("Folder program: " + folder + "/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Folder user data: " + home.Path() + "/data/Vendral/\n"), std::string::npos) << text;
}
