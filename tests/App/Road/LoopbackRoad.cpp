// The whole program on loopback: a setup copy of Vd started without an
// installation connects to a file server on 127.0.0.2:6112 (the client
// port), takes the proposed folder by the headless Enter, fetches itself,
// installs and hands over to the installed copy, which fills its archive with
// the start-up manifest and every file of the dependency table. Then the
// archive is read back through the archive interface.
//
// Usage: vd_loopback_road VD_PATH [FOLDER]. Prints each stage; exit 0 when
// every check held, 1 on a failure, 77 when it cannot run here (too little
// free space for the folder check, the port taken).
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
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
constexpr int kStageSeconds = 120;

int g_failures = 0;

void Stage(const char *text) {
    printf("== %s\n", text);
    fflush(stdout);
}

void Check(bool ok, const std::string &what) {
    printf("   %s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    fflush(stdout);
    if (!ok)
        ++g_failures;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

struct Run {
    int exitCode = -1;
    std::string output;  // standard error of the program and whatever it started
    bool timedOut = false;
};

// Starts the program with standard error on a pipe and waits until the pipe
// closes (the program and every copy it handed over to have ended) or the
// time is up; the exit code is the started process's own.
Run Start(const std::string &program, const std::vector<std::string> &args, const std::vector<std::string> &env) {
    int fds[2];
    Run run;
    if (pipe(fds) != 0)
        return run;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> rawArgs, rawEnv;
    for (auto &a : argv)
        rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (auto &e : envCopy)
        rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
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
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStageSeconds);
    char buffer[4096];
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            break;
        }
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (run.timedOut)
        kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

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

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s VD_PATH [FOLDER]\n", argv[0]);
        return 2;
    }
    OsCmdLineInit(argc, argv);
    const auto began = std::chrono::steady_clock::now();
    const std::string vd = fs::absolute(argv[1]).string();
    std::string root;
    if (argc > 2) {
        root = fs::absolute(argv[2]).string();
        fs::create_directories(root);
    } else {
        char pattern[] = "/tmp/vd-road.XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        root = pattern;
    }
    struct statvfs vfs {};
    if (statvfs(root.c_str(), &vfs) == 0 && uint64_t(vfs.f_bavail) * vfs.f_frsize < kRequiredBytes) {
        printf("skipped: less than the 3,600 million free bytes the folder check needs in %s\n", root.c_str());
        return 77;
    }
    printf("road in %s\n", root.c_str());

    // The data set: this build's announced id serves the freshly built
    // program; the table names manifest 0's files and the composite data.
    const std::string program = ReadFile(vd);
    const uint32_t announced = ConstManifestGetVersion();
    std::vector<uint32_t> ids;
    uint32_t count = 0;
    const uint32_t *manifest = ConstManifestGet(0, &count);
    ids.assign(manifest, manifest + count);
    if (std::find(ids.begin(), ids.end(), kCompositeFileId) == ids.end())
        ids.push_back(kCompositeFileId);
    std::map<uint32_t, std::string> contents;
    std::unique_ptr<FcPeer> peer;
    try {
        peer = std::make_unique<FcPeer>(htonl(0x7F000002), 6112);
    } catch (...) {
        printf("skipped: 127.0.0.2:6112 cannot be bound\n");
        return 77;
    }
    std::string table = Le32(0);
    uint32_t sizes = 1;
    for (uint32_t id : ids) {
        sizes = sizes * 7 % 65536 + 1;  // 1 B to 64 KiB
        const std::string content = FcPeerContent(id, sizes);
        contents[id] = content;
        const uint32_t version = 0x1000 + id;
        table += Le32(version) + Le32(id) + Le32(0);
        peer->AddFile(id, version, content, Checksum(content, id));
    }
    peer->Announce(announced, 2, 3);
    peer->SetTable(table, Checksum(table, announced));
    peer->SetProgram(program, Checksum(program, announced));

    Stage("fresh environment");
    const std::string home = root + "/home", opt = root + "/opt", setup = root + "/setup/VdSetup";
    fs::create_directories(home);
    fs::create_directories(opt);
    fs::create_directories(root + "/setup");
    fs::copy_file(vd, setup, fs::copy_options::overwrite_existing);
    WriteHosts(root + "/hosts");
    const std::vector<std::string> env = {"HOME=" + home,
                                          "XDG_DATA_HOME=" + home + "/data",
                                          "XDG_CONFIG_HOME=" + home + "/config",
                                          "XDG_DOCUMENTS_DIR=" + home + "/Documents",
                                          "TMPDIR=" + home,
                                          "VD_MACHINE_CONFIG=" + root + "/machine",
                                          "VD_PROGRAM_FILES=" + opt,
                                          "VD_HOSTS=" + root + "/hosts",
                                          "VD_RESOLVE_STRICT=1",
                                          "VD_LOG_STDERR=1",
                                          "ASAN_OPTIONS=detect_leaks=0",
                                          "PATH=/usr/bin:/bin"};

    Stage("install: VdSetup -image -nosound, then the installed copy fills its archive");
    const Run install = Start(setup, {"-image", "-nosound"}, env);
    const std::string installed = opt + "/Vendral/Vd";
    Check(!install.timedOut, "ended within the time");
    Check(install.exitCode == 0, "setup exit code " + std::to_string(install.exitCode));
    Check(install.output.find("Update image not verified") == std::string::npos, "the image was verified");
    Check(fs::exists(installed), "installed at " + installed);
    Check(ReadFile(installed) == program, "the installed program is the build");
    // Machine-wide when its registry can be written, else per user.
    const std::string registry =
        ReadFile(root + "/machine/registry.ini") + ReadFile(home + "/config/Tolvaric/Vendral/registry.ini");
    std::string expectedPath = installed;
    std::replace(expectedPath.begin(), expectedPath.end(), '/', '\\');
    Check(registry.find("Path=sz:" + expectedPath) != std::string::npos, "\"Path\" registered");
    uint32_t sentFiles = 0;
    for (uint32_t id : ids)
        sentFiles += peer->SentCount(id);
    printf("   peer: %u connections, %u requests, %u files, %llu payload bytes\n", peer->Connections(),
           peer->RequestsSeen(), sentFiles, static_cast<unsigned long long>(peer->PayloadBytes()));

    Stage("checks: every file reads back from the installed archive");
    {
        const std::u16string path = [&] {
            char16_t out[kOsMaxPath];
            uint32_t length = 0;
            OsPathFromNative((opt + "/Vendral/Vd.dat").c_str(), out, kOsMaxPath, &length);
            return std::u16string(out, length);
        }();
        uint32_t error = 0;
        HArchive archive = ArchiveOpen(path.c_str(), kFileRead, &error, nullptr);
        Check(archive != nullptr, "the archive opens (" + std::to_string(error) + ")");
        uint32_t equal = 0;
        for (uint32_t id : ids) {
            if (!archive)
                break;
            HFile file = FileOpenStream(archive, id, 0, kFileRead, &error);
            if (!file)
                continue;
            uint32_t size = 0;
            void *data = FileReadAll(file, &size);
            if (std::string(static_cast<const char *>(data), size) == contents[id])
                ++equal;
            FileFreeData(file, data);
            HandleClose(HandleOf(file));
        }
        if (archive)
            HandleClose(HandleOf(archive));
        Check(equal == ids.size(), std::to_string(equal) + " of " + std::to_string(ids.size()) + " files equal");
    }
    Check(ReadFile(opt + "/Vendral/Vd.tmp").empty(), "Vd.tmp empty");
    Check(!fs::exists(home + "/Documents/Vendral/Tolvaric.log") ||
              ReadFile(home + "/Documents/Vendral/Tolvaric.log").find("Assertion") == std::string::npos,
          "no crash report");

    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    printf("road: %u files, %.1f s, %d failures; the installed program stays in %s\n", unsigned(ids.size()),
           double(seconds.count()) / 1000.0, g_failures, (opt + "/Vendral").c_str());
    if (g_failures) {
        printf("--- setup's standard error (last 4000 bytes)\n%s\n",
               install.output.substr(install.output.size() > 4000 ? install.output.size() - 4000 : 0).c_str());
    }
    return g_failures ? 1 : 0;
}
