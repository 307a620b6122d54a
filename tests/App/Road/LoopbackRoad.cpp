// The whole program on loopback: a setup copy of Vd started without an
// installation connects to a file server on 127.0.0.2:6112 (the client
// port), takes the proposed folder by the headless Enter, fetches itself,
// installs and hands over to the installed copy, which fills its archive with
// the start-up manifest and every file of the dependency table. Then the
// archive is read back through the archive interface.
//
// Usage: vd_loopback_road VD_PATH [FOLDER]. Prints each stage; exit 0 when
// every check held, 1 on a failure, 77 when it cannot run here (too little
// free space for the folder check, the port taken). The stages are a list
// (Road.h): other source files of the driver add theirs.
#include "Road.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Base/os/OsApi.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "FcPeer.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kCompositeFileId = 13290;
constexpr uint64_t kRequiredBytes = 3'600'000'000ull;

struct Stage {
    std::string name, title;
    RoadStageFn fn;
};

struct AddedStage {
    std::string after, title;
    RoadStageFn fn;
};

std::vector<AddedStage> &Added() {
    static std::vector<AddedStage> added;
    return added;
}

std::string NameOf(const std::string &title) {
    return title.substr(0, title.find(':'));
}

std::string Le32(uint32_t v) {
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

uint32_t Checksum(const std::string &bytes, uint32_t id) {
    return CrcCompute(CrcCompute(0, bytes.data(), bytes.size()), &id, 4);
}

std::string Narrow(const char16_t *text) {
    return std::string(text, text + std::char_traits<char16_t>::length(text));
}

std::unique_ptr<FcPeer> g_peer;
RoadRun g_install;

// The hosts table: the twelve file-server names on 127.0.0.2, the auth
// server on 127.0.0.3, plain and fully qualified.
void WriteHosts(const std::string &path) {
    std::ofstream f(path);
    for (uint32_t flags : {0u, kDnsNameFullyQualified}) {
        char16_t name[64];
        for (uint32_t slot = 1; slot <= 12; ++slot) {
            DnsNameBuild(0, u"File", slot, 1, 64, name, flags);
            f << "127.0.0.2 " << Narrow(name) << "\n";
        }
        DnsNameBuild(0, u"Auth", 1, 1, 64, name, flags);
        f << "127.0.0.3 " << Narrow(name) << "\n";
    }
}

void PrintPeer(RoadContext &road) {
    uint32_t sentFiles = 0;
    for (uint32_t id : road.ids)
        sentFiles += g_peer->SentCount(id);
    road.counts["connections"] = g_peer->Connections();
    road.counts["requests"] = g_peer->RequestsSeen();
    road.counts["files"] = sentFiles;
    road.counts["bytes"] = g_peer->PayloadBytes();
    printf("   peer: %u connections, %u requests, %u files, %llu payload bytes\n", g_peer->Connections(),
           g_peer->RequestsSeen(), sentFiles, static_cast<unsigned long long>(g_peer->PayloadBytes()));
}

void Environment(RoadContext &road) {
    road.home = road.root + "/home";
    road.opt = road.root + "/opt";
    road.installed = road.opt + "/Vendral/Vd";
    fs::create_directories(road.home);
    fs::create_directories(road.opt);
    fs::create_directories(road.root + "/setup");
    fs::copy_file(road.vd, road.root + "/setup/VdSetup", fs::copy_options::overwrite_existing);
    WriteHosts(road.root + "/hosts");
    road.env = {"HOME=" + road.home,
                "XDG_DATA_HOME=" + road.home + "/data",
                "XDG_CONFIG_HOME=" + road.home + "/config",
                "XDG_DOCUMENTS_DIR=" + road.home + "/Documents",
                "TMPDIR=" + road.home,
                "VD_MACHINE_CONFIG=" + road.root + "/machine",
                "VD_PROGRAM_FILES=" + road.opt,
                "VD_HOSTS=" + road.root + "/hosts",
                "VD_RESOLVE_STRICT=1",
                "VD_LOG_STDERR=1",
                "ASAN_OPTIONS=detect_leaks=0",
                "PATH=/usr/bin:/bin"};
}

void Install(RoadContext &road) {
    g_install = RoadStart(road, road.root + "/setup/VdSetup", {"-image", "-nosound"});
    RoadCheck(road, !g_install.timedOut, "ended within the time");
    RoadCheck(road, g_install.exitCode == 0, "setup exit code " + std::to_string(g_install.exitCode));
    RoadCheck(road, g_install.output.find("Update image not verified") == std::string::npos, "the image was verified");
    RoadCheck(road, fs::exists(road.installed), "installed at " + road.installed);
    RoadCheck(road, RoadReadFile(road.installed) == RoadReadFile(road.vd), "the installed program is the build");
    // Machine-wide when its registry can be written, else per user.
    const std::string registry = RoadReadFile(road.root + "/machine/registry.ini") +
                                 RoadReadFile(road.home + "/config/Tolvaric/Vendral/registry.ini");
    std::string expectedPath = road.installed;
    std::replace(expectedPath.begin(), expectedPath.end(), '/', '\\');
    RoadCheck(road, registry.find("Path=sz:" + expectedPath) != std::string::npos, "\"Path\" registered");
    PrintPeer(road);
}

void Fill(RoadContext &road) {
    const std::u16string path = [&] {
        char16_t out[kOsMaxPath];
        uint32_t length = 0;
        OsPathFromNative((road.opt + "/Vendral/Vd.dat").c_str(), out, kOsMaxPath, &length);
        return std::u16string(out, length);
    }();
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
        if (std::string(static_cast<const char *>(data), size) == road.contents[id])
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

}  // namespace

void RoadCheck(RoadContext &road, bool ok, const std::string &what) {
    printf("   %s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    fflush(stdout);
    if (!ok)
        ++road.failures;
}

std::string RoadReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RoadProcess RoadSpawn(const RoadContext &road, const std::string &program, const std::vector<std::string> &args,
                      const std::vector<std::string> &extraEnv) {
    RoadProcess process;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return process;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = road.env;
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    if (!road.canvasDir.empty())
        env.push_back("VD_CANVAS_DIR=" + road.canvasDir);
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
    process.errFd = fds[0];
    return process;
}

RoadRun RoadFinish(RoadProcess process, int seconds) {
    RoadRun run;
    if (process.pid < 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    for (;;) {
        pollfd p = {process.errFd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            break;
        }
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        const ssize_t n = read(process.errFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, size_t(n));
    }
    close(process.errFd);
    if (run.timedOut)
        kill(-process.pid, SIGKILL);
    int status = 0;
    waitpid(process.pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

RoadStageAdd::RoadStageAdd(const char *after, const char *title, RoadStageFn fn) {
    Added().push_back({after, title, std::move(fn)});
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s VD_PATH [FOLDER]\n", argv[0]);
        return 2;
    }
    OsCmdLineInit(argc, argv);
    const auto began = std::chrono::steady_clock::now();
    RoadContext road;
    road.vd = fs::absolute(argv[1]).string();
    if (argc > 2) {
        road.root = fs::absolute(argv[2]).string();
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

    // The data set: this build's announced id serves the freshly built
    // program; the table names manifest 0's files and the composite data.
    const std::string program = RoadReadFile(road.vd);
    const uint32_t announced = ConstManifestGetVersion();
    uint32_t count = 0;
    const uint32_t *manifest = ConstManifestGet(0, &count);
    road.ids.assign(manifest, manifest + count);
    if (std::find(road.ids.begin(), road.ids.end(), kCompositeFileId) == road.ids.end())
        road.ids.push_back(kCompositeFileId);
    try {
        g_peer = std::make_unique<FcPeer>(htonl(0x7F000002), 6112);
    } catch (...) {
        printf("skipped: 127.0.0.2:6112 cannot be bound\n");
        return 77;
    }
    std::string table = Le32(0);
    uint32_t sizes = 1;
    for (uint32_t id : road.ids) {
        sizes = sizes * 7 % 65536 + 1;  // 1 B to 64 KiB
        const std::string content = FcPeerContent(id, sizes);
        road.contents[id] = content;
        const uint32_t version = 0x1000 + id;
        table += Le32(version) + Le32(id) + Le32(0);
        g_peer->AddFile(id, version, content, Checksum(content, id));
    }
    g_peer->Announce(announced, 2, 3);
    g_peer->SetTable(table, Checksum(table, announced));
    g_peer->SetProgram(program, Checksum(program, announced));

    std::vector<Stage> stages = {
        {"environment", "environment: a fresh HOME, an empty registry, program files in opt, VdSetup", Environment},
        {"install", "install: VdSetup -image -nosound, then the installed copy fills its archive", Install},
        {"fill", "fill: every file reads back from the installed archive", Fill},
    };
    for (const AddedStage &added : Added()) {
        auto at = std::find_if(stages.begin(), stages.end(), [&](const Stage &s) { return s.name == added.after; });
        stages.insert(at == stages.end() ? at : at + 1, {NameOf(added.title), added.title, added.fn});
    }
    for (const Stage &stage : stages) {
        printf("== %s\n", stage.title.c_str());
        fflush(stdout);
        stage.fn(road);
    }
    g_peer.reset();

    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    printf("road: %u files, %.1f s, %u failures; the installed program stays in %s\n", unsigned(road.ids.size()),
           double(seconds.count()) / 1000.0, road.failures, (road.opt + "/Vendral").c_str());
    if (road.failures) {
        printf("--- setup's standard error (last 4000 bytes)\n%s\n",
               g_install.output.substr(g_install.output.size() > 4000 ? g_install.output.size() - 4000 : 0).c_str());
    }
    return road.failures ? 1 : 0;
}
