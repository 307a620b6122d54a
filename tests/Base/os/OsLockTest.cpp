// Named locks and the single-instance guard, held and freed by real
// processes: flock(1) and the hand-off helper program.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include "Base/os/OsApi.h"
#include "Base/os/OsLockPriv.h"
#include "Base/os/OsPatch.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

// True when something else holds the lock file's lock.
bool HeldElsewhere(const std::string &path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

bool WaitUntil(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Starts argv in its own process group (so that killing the group ends
// every process it made).
pid_t StartGroup(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attr);
    return pid;
}

void KillGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

class OsLock : public testing::Test {
protected:
    void TearDown() override { OsLockResetForTest(); }
    std::string LockPath(const char *name) {
        char path[4096];
        EXPECT_TRUE(OsLockGetPath(name, path, sizeof path));
        return path;
    }
    uint32_t Instance(uint32_t *error) {
        *error = 99;
        return OsSingleInstance("Vendral", error);
    }

    TempDir dir;
    EnvScope runtime{"XDG_RUNTIME_DIR", dir.Path() + "/run"};
};

}  // namespace

TEST_F(OsLock, LockFilesLiveInOnePerUserFolderUnderSafeNames) {
    EXPECT_EQ(LockPath("OsPatch"), dir.Path() + "/run/QZ-Mutex-OsPatch");
    EXPECT_EQ(LockPath("Window-a/../b c"), dir.Path() + "/run/QZ-Mutex-Window-a%2F..%2Fb%20c")
        << "a name never leaves the folder";
    // Without a runtime folder: the per-user data folder, made owner-only.
    EnvScope noRuntime({{"XDG_RUNTIME_DIR", nullptr}, {"XDG_DATA_HOME", (dir.Path() + "/data").c_str()}});
    EXPECT_EQ(LockPath("OsPatch"), dir.Path() + "/data/Vendral/QZ-Mutex-OsPatch");
    struct stat st {};
    ASSERT_EQ(stat((dir.Path() + "/data/Vendral").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OsLock, ASecondCopyIsRefusedAtOnceAndADeadHolderFreesTheInstance) {
    const std::string path = LockPath("Window-Vendral");
    uint32_t error;

    // Held from outside by flock(1): refused at once, with error 1.
    const pid_t outside = StartGroup({"flock", "-o", path, "sleep", "60"});
    ASSERT_TRUE(WaitUntil([&] { return HeldElsewhere(path); }));
    EXPECT_EQ(Instance(&error), 1u);
    EXPECT_EQ(error, 1u);
    KillGroup(outside);
    // flock's own child may share the lock's descriptor for a moment after
    // the fork; it dies with the group, a little after its parent.
    ASSERT_TRUE(WaitUntil([&] { return !HeldElsewhere(path); }));
    EXPECT_EQ(Instance(&error), 0u) << "a holder that died leaves the instance free";
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(Instance(&error), 0u) << "the first copy keeps the instance for its run";
    EXPECT_TRUE(HeldElsewhere(path));

    // Another process of the program meets this one's lock.
    {
        EnvScope env({{"VD_HANDOFF_MODE", "instance"}, {"VD_HANDOFF_TRACE", (dir.Path() + "/trace").c_str()},
                      {"VD_HANDOFF_HOLD", nullptr}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        const pid_t second = StartGroup({VdHandoffV1Path()});
        waitpid(second, nullptr, 0);
        EXPECT_EQ(ReadWholeFile(dir.Path() + "/trace"), "instance\x1fv1\x1f" "1\x1f" "1\n");
    }

    // That process holds it and is killed: the instance is free again.
    OsLockResetForTest();
    EXPECT_FALSE(HeldElsewhere(path));
    EnvScope env({{"VD_HANDOFF_MODE", "instance"}, {"VD_HANDOFF_TRACE", (dir.Path() + "/trace2").c_str()},
                  {"VD_HANDOFF_HOLD", "1"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    const pid_t holder = StartGroup({VdHandoffV1Path()});
    ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(dir.Path() + "/trace2").empty(); }));
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/trace2"), "instance\x1fv1\x1f" "0\x1f" "0\n");
    EXPECT_EQ(Instance(&error), 1u);
    EXPECT_EQ(error, 1u);
    KillGroup(holder);
    EXPECT_EQ(Instance(&error), 0u);
    EXPECT_EQ(error, 0u);
}

TEST_F(OsLock, AnUnusableLockFolderRefusesTheInstanceWithBothLines) {
    std::ofstream(dir.Path() + "/file") << "x";
    EnvScope blocked("XDG_RUNTIME_DIR", dir.Path() + "/file/run");  // below an ordinary file
    LogCapture log;
    uint32_t error;
    EXPECT_EQ(Instance(&error), 1u);
    EXPECT_EQ(error, 1u);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("CreateMutexA() failed with GetLastError() "), std::string::npos) << lines;
    EXPECT_NE(lines.find("OpenMutexA() failed with GetLastError() "), std::string::npos) << lines;
}

TEST_F(OsLock, LocksHeldOrRefusedThroughThePlatformSeam) {
    PlatFake fake;
    fake.SetHook(+[](PlatSite site) { return site == PlatSite::kLock ? EWOULDBLOCK : 0; });
    uint32_t error;
    EXPECT_EQ(Instance(&error), 1u) << "held by another copy";
    EXPECT_EQ(error, 1u);
    fake.SetHook(+[](PlatSite site) { return site == PlatSite::kLock ? EIO : 0; });
    EXPECT_ASSERTS(OsPatchStart(nullptr, 0, nullptr)) << "the update lock cannot be taken";
    EXPECT_EQ(OsPatchFinish(), kOsPatchNoLock) << "a start-up error, not an assertion";
    OsPatchResetForTest();
    fake.SetHook(nullptr);
    EXPECT_EQ(Instance(&error), 0u);
}
