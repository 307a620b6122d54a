// The self-update hand-off with real processes: a helper program built twice
// (v1 and v2, one string apart) hands v2's image over with OsPatchStart, and
// every process it starts traces its arguments (tests/Base/os/Handoff).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;
using Line = std::vector<std::string>;

// Starts program with argv[0] = program and the test's environment changed
// by env (an empty value unsets). Returns the process id.
pid_t Start(const std::string &program, const std::vector<std::string> &args, const Env &env) {
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!env.count(name))
            envText.push_back(entry);
    }
    for (const auto &[name, value] : env) {
        if (!value.empty())
            envText.push_back(name + "=" + value);
    }
    std::vector<char *> envp, argv;
    for (std::string &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0) << program;
    return pid;
}

std::vector<Line> ReadTrace(const std::string &file) {
    std::vector<Line> lines;
    std::istringstream in(ReadWholeFile(file));
    std::string text;
    while (std::getline(in, text)) {
        Line fields;
        size_t from = 0;
        for (size_t at; (at = text.find('\x1f', from)) != std::string::npos; from = at + 1)
            fields.push_back(text.substr(from, at - from));
        fields.push_back(text.substr(from));
        lines.push_back(fields);
    }
    return lines;
}

// The index of the first line that begins with these fields, or -1.
int Find(const std::vector<Line> &lines, const Line &head) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() >= head.size() && std::equal(head.begin(), head.end(), lines[i].begin()))
            return static_cast<int>(i);
    }
    return -1;
}

void CopyProgram(const std::string &from, const std::string &to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms(0755));
}

class Handoff : public testing::Test {
protected:
    std::string At(const std::string &name) const { return dir.Path() + "/" + name; }

    // Waits (at most 60 s) until the trace holds a line beginning with head.
    std::vector<Line> WaitFor(const Line &head) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<Line> lines;
        do {
            lines = ReadTrace(trace);
            if (Find(lines, head) >= 0) {
                // The last process ends right after its last line.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "the hand-off never reached its last step; trace:\n" << ReadWholeFile(trace);
        return lines;
    }

    Line WithArgs(Line head, const std::vector<std::string> &args) const {
        head.push_back(std::to_string(args.size()));
        head.insert(head.end(), args.begin(), args.end());
        return head;
    }

    TempDir dir;
    std::string trace = dir.Path() + "/trace";
    std::string program = dir.Path() + "/app/Vd";
    Env env{{"VD_HANDOFF_TRACE", trace}, {"XDG_RUNTIME_DIR", dir.Path() + "/run"}, {"VD_HANDOFF_MODE", ""},
            {"VD_HANDOFF_IMAGE", ""}, {"VD_HANDOFF_TARGET", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}};

    void SetUp() override {
        fs::create_directories(dir.Path() + "/app");
        fs::create_directories(dir.Path() + "/run");
        CopyProgram(VdHandoffV1Path(), program);
    }
};

}  // namespace

TEST_F(Handoff, ReplacesTheProgramAndRestartsItWithItsArgumentsInTurn) {
    // Left by an earlier hand-off: deleted up to the first missing number.
    for (const char *stale : {"Vd.000", "Vd.001", "Vd.003"})
        std::ofstream(At(std::string("app/") + stale)) << "old";
    const std::vector<std::string> args = {"-email", "a b@c.example", "say \"hi\"", "", "\xc3\xa9t\xc3\xa9", "\\x\\"};
    env["VD_HANDOFF_IMAGE"] = VdHandoffV2Path();
    env["VD_HANDOFF_TARGET"] = At("app/Missing");  // no such file: the program's own path stands
    waitpid(Start(program, args, env), nullptr, 0);
    const std::vector<Line> lines = WaitFor({"run", "v2", "Vd"});

    EXPECT_EQ(ReadWholeFile(program), ReadWholeFile(VdHandoffV2Path())) << "the program file holds the new image";
    EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
    ASSERT_TRUE(fs::exists(At("app/Vd.tmp")));
    EXPECT_EQ(fs::file_size(At("app/Vd.tmp")), 0u) << "the side image is emptied by the new program";
    EXPECT_FALSE(fs::exists(At("app/Vd.000")));
    EXPECT_FALSE(fs::exists(At("app/Vd.001")));
    EXPECT_TRUE(fs::exists(At("app/Vd.003"))) << "deletion stops at the first missing number";
    EXPECT_FALSE(fs::exists(At("app/Missing")));

    // Every process got the arguments as they came, never an old name.
    const int handed = Find(lines, {"handed", "v1"});
    const int sideStart = Find(lines, WithArgs({"start", "v2", "Vd.tmp"}, args));
    const int sideDone = Find(lines, {"finish", "v2", "Vd.tmp", "0"});
    const int mainStart = Find(lines, WithArgs({"start", "v2", "Vd"}, args));
    const int mainDone = Find(lines, {"finish", "v2", "Vd", "1"});
    const int run = Find(lines, WithArgs({"run", "v2", "Vd"}, args));
    ASSERT_GE(handed, 0);
    ASSERT_GE(sideStart, 0) << ReadWholeFile(trace);
    ASSERT_GE(mainStart, 0) << ReadWholeFile(trace);
    EXPECT_GE(run, 0) << ReadWholeFile(trace);
    // Serialised by the update lock: each step finishes only after the
    // process before it has ended.
    EXPECT_LT(handed, sideDone);
    EXPECT_LT(sideDone, mainDone);
    EXPECT_EQ(Find(lines, {"run", "v2", "Vd.tmp"}), -1);
}

TEST_F(Handoff, MovesARunningSideImageAsideAndStartsWithoutArguments) {
    // A side image still running from an earlier hand-off: its file cannot be
    // opened for writing (ETXTBSY) but can be moved.
    CopyProgram(VdHandoffV2Path(), At("app/Vd.tmp"));
    Env sleeping = env;
    sleeping["VD_HANDOFF_MODE"] = "sleep";
    const pid_t busy = Start(At("app/Vd.tmp"), {}, sleeping);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    env["VD_HANDOFF_IMAGE"] = VdHandoffV2Path();
    waitpid(Start(program, {}, env), nullptr, 0);
    const std::vector<Line> lines = WaitFor({"run", "v2", "Vd"});
    EXPECT_GE(Find(lines, {"run", "v2", "Vd", "0"}), 0) << "just the quoted path: " << ReadWholeFile(trace);
    EXPECT_EQ(ReadWholeFile(program), ReadWholeFile(VdHandoffV2Path()));

    char exe[4096] = {};
    const ssize_t n = readlink(("/proc/" + std::to_string(busy) + "/exe").c_str(), exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(exe), At("app/Vd.000") + " (deleted)")
        << "the busy image was moved to .000, and later deleted as a stale side file";
    kill(busy, SIGKILL);
    waitpid(busy, nullptr, 0);
}

TEST_F(Handoff, WithoutAnImageStartsTheInstalledCopyAndWritesNothing) {
    fs::create_directories(At("installed"));
    const std::string installed = At("installed/Vd");
    CopyProgram(VdHandoffV2Path(), installed);
    const std::vector<std::string> args = {"-uninstall", "two words"};
    env["VD_HANDOFF_TARGET"] = installed;
    waitpid(Start(program, args, env), nullptr, 0);
    const std::vector<Line> lines = WaitFor({"run", "v2", "Vd"});
    EXPECT_GE(Find(lines, WithArgs({"run", "v2", "Vd"}, args)), 0) << ReadWholeFile(trace);

    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(At("app")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Vd"}) << "the starting program's folder is untouched";
    EXPECT_EQ(ReadWholeFile(program), ReadWholeFile(VdHandoffV1Path()));
    EXPECT_EQ(fs::file_size(At("installed/Vd.tmp")), 0u) << "the started copy ran its own start-up step";
}
