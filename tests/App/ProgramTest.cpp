// Runs the program itself as a child process.
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport/TestSupport.h"

extern char **environ;

namespace {

struct Child {
    pid_t pid = -1;
};

Child Start(const std::vector<std::string> &args, const TempDir &home) {
    std::vector<std::string> env = {"HOME=" + home.Path(), "XDG_DATA_HOME=" + home.Path() + "/data",
                                    "XDG_CONFIG_HOME=" + home.Path() + "/config", "TMPDIR=" + home.Path(),
                                    "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = {VD_PROGRAM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> raw;
    for (auto &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    Child c;
    if (posix_spawn(&c.pid, VD_PROGRAM_PATH, nullptr, nullptr, raw.data(), envp.data()) != 0)
        c.pid = -1;
    return c;
}

int WaitExit(Child c) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(Program, ExitOptionEndsWithCodeZeroAndCreatesNothing) {
    TempDir home;
    Child c = Start({"-exit"}, home);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c), 0);
    EXPECT_EQ(home.CountEntries(), 0u) << "no archive, no report folder, no settings";
}

TEST(Program, WithoutOptionsStartsAndEndsCleanly) {
    TempDir home;
    Child c = Start({}, home);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c), 0);
}

TEST(Program, TerminateSignalEndsInOrderWithCodeZero) {
    TempDir home;
    Child c = Start({}, home);
    ASSERT_GT(c.pid, 0);
    usleep(100 * 1000);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitExit(c), 0);
}
