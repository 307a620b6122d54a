/*
 * Tests thread names, the shutdown deadline, the watchdog thread, the report folder and the
 * floating-point precision control of the executive. Cases that shut the executive down or fix its
 * report folder run in an EXPECT_EXIT child, since that state belongs to the whole process. The
 * child folds its checks into one exit code, 0 for success. The parent then looks at what the
 * child left on disk. Both find the same folder through environment variables that the fixture
 * sets before the child starts.
 */
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Threads of this process whose system name is name.
int CountThreadsNamed(const std::string &name) {
    int n = 0;
    DIR *dir = opendir("/proc/self/task");
    while (dirent *e = readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        // A thread that ends between readdir and the open gives a stream on which getline fails,
        // so it is not counted. getline also strips the newline that ends comm, which lets the
        // names compare equal.
        if (std::getline(comm, line) && line == name)
            ++n;
    }
    closedir(dir);
    return n;
}

// Reads the reader to its end even after a match, so a second call on the same reader sees only
// lines logged since.
bool LoggedAtLevel(LogReader *reader, uint32_t wantedLevel, const std::u16string &text) {
    bool found = false;
    uint32_t level;
    while (const char16_t *line = LogReaderNext(reader, &level))
        found = found || (level == wantedLevel && text == line);
    return found;
}

// An executive thread that waits until released.
struct Waiter {
    // Must be set before the constructor body runs, because the body hands it to the new thread as
    // its argument.
    PlatEvent *release = PlatEventCreate(true, false);
    HExeThread handle;
    explicit Waiter(const char16_t *name) {
        handle = ExeThreadCreate(
            [](ExeThread *self) -> uint32_t {
                // The 60 seconds outlast the ten-second shutdown deadline tested below, yet a
                // thread that nobody releases still ends by itself.
                PlatEventWait(static_cast<PlatEvent *>(self->argument), 60000);
                return 0;
            },
            release, name);
    }
    // Does not wait for the thread. Release has to have returned true before the scope ends, as
    // the thread uses the event until its wait is over.
    ~Waiter() { PlatEventDestroy(release); }
    bool Release() {
        PlatEventSet(release);
        return ExeThreadWaitFor(handle, 10000);
    }
};

// Reports go to a fresh folder that the death tests' children inherit.
struct WatchdogFixture : testing::Test {
    void SetUp() override {
        // A child that runs the test program anew comes through SetUp again. It finds the
        // variable, takes the parent's folder and leaves m_dir empty, so both processes use one
        // report file.
        if (const char *inherited = getenv("VD_TEST_WATCHDOG_DIR")) {
            m_path = inherited;
            return;
        }
        m_dir.emplace();
        m_path = m_dir->Path();
        setenv("VD_TEST_WATCHDOG_DIR", m_path.c_str(), 1);
        setenv("VD_REPORT_FOLDER", m_path.c_str(), 1);
    }
    void TearDown() override {
        // m_dir has a value only in the process that made the folder, so a child that inherited
        // the path leaves the variables alone.
        if (m_dir) {
            unsetenv("VD_TEST_WATCHDOG_DIR");
            unsetenv("VD_REPORT_FOLDER");
        }
    }
    std::string Report() const { return ReadWholeFile(m_path + "/Tolvaric.log"); }
    std::optional<TempDir> m_dir;
    std::string m_path;
};

}  // namespace

TEST(ExecutiveThreads, NamesAreTheSystemsThreadNamesCutTo15Units) {
    Waiter waiter(u"NameLongerThanFifteen");
    // Linux keeps 15 characters and a terminator for a thread name, so the 21 characters given are
    // cut after the F of Fifteen.
    EXPECT_EQ(CountThreadsNamed("NameLongerThanF"), 1);
    EXPECT_TRUE(waiter.Release());
}

using ExecutiveShutdownDeathTest = WatchdogFixture;

// Quick still sleeps its 100 ms when the shutdown begins, so the shutdown has to wait for it. The
// reader is made first, because lines logged while no reader exists are lost.
TEST_F(ExecutiveShutdownDeathTest, ThreadsThatEndInTimeAreWaitedForSilently) {
    EXPECT_EXIT(
        {
            LogReader *reader = LogReaderCreate(0);
            HExeThread quick = ExeThreadCreate(
                [](ExeThread *) -> uint32_t {
                    PlatSleepMs(100);
                    return 0;
                },
                nullptr, u"Quick");
            ExeThreadShutdown(kPlatInfinite);
            bool clean = ExeStatGet(1) == 0 && !LoggedAtLevel(reader, 2, u"Deadlock on shutdown");
            ExeThreadWait(quick);
            _exit(clean ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Report(), "");
}

// Stuck is released only after ExeThreadShutdown has returned, so the call has to give up on a
// blocked thread even though it was passed kPlatInfinite. The _exit skips the Waiter's destructor.
TEST_F(ExecutiveShutdownDeathTest, AThreadStillListedAfterTenSecondsIsReportedAsADeadlock) {
    EXPECT_EXIT(
        {
            LogReader *reader = LogReaderCreate(0);
            Waiter stuck(u"Stuck");
            ExeThreadShutdown(kPlatInfinite);
            bool logged = LoggedAtLevel(reader, 2, u"Deadlock on shutdown");
            bool released = stuck.Release();
            _exit(logged && released ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    std::string report = Report();
    EXPECT_NE(report.find("Check Deadlock"), std::string::npos);
    // The report puts Thread directly behind the thread's name, so Stuck is listed as StuckThread.
    EXPECT_NE(report.find("*--> StuckThread"), std::string::npos);
}

using ExecutiveWatchdogDeathTest = WatchdogFixture;

// The first argument adds flags and the second clears them: 6 is binary 110, adding 1 gives 111,
// and clearing 2 leaves 101, which is 5. Flags of 0 start no thread, and a later start changes the
// flags of the running one without adding a second.
TEST_F(ExecutiveWatchdogDeathTest, StartsOnceWithFlagsAndEndsWithTheShutdown) {
    EXPECT_EXIT(
        {
            bool ok = true;
            ExeWatchdogStart(0, 0);
            ok = ok && CountThreadsNamed("Watchdog") == 0 && ExeWatchdogGetFlags() == 0;
            ExeWatchdogStart(6, 0);
            ok = ok && CountThreadsNamed("Watchdog") == 1 && ExeWatchdogGetFlags() == 6;
            ExeWatchdogStart(1, 2);
            ok = ok && CountThreadsNamed("Watchdog") == 1 && ExeWatchdogGetFlags() == 5;
            ExeThreadShutdown(5000);
            ok = ok && CountThreadsNamed("Watchdog") == 0;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Report(), "") << "no report without a request";
}

TEST_F(ExecutiveWatchdogDeathTest, TheReportSignalGetsAReportOfTheListedThreads) {
    EXPECT_EXIT(
        {
            Waiter waiter(u"Waiter");
            ExeWatchdogStart(1, 0);
            kill(getpid(), SIGUSR1);
            std::string log = std::string(getenv("VD_REPORT_FOLDER")) + "/Tolvaric.log";
            bool reported = false;
            for (int i = 0; i < 1200 && !reported; ++i) {
                // The report is written some time after kill returns, so the file is polled, for
                // about 12 seconds at most (1200 turns of 10 ms). The waiter is released before
                // the shutdown, which would otherwise report it as a deadlock itself.
                PlatSleepMs(10);
                reported = ReadWholeFile(log).find("Check Deadlock") != std::string::npos;
            }
            bool released = waiter.Release();
            ExeThreadShutdown(kPlatInfinite);
            _exit(reported && released ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_NE(Report().find("*--> WaiterThread"), std::string::npos);
}

using ExecutiveReportFolderDeathTest = WatchdogFixture;

TEST_F(ExecutiveReportFolderDeathTest, TheProgramsFolderServesUntilSetAndTheFirstFolderStays) {
    const std::string program = m_path + "/prog";
    const std::string later = m_path + "/later";
    std::filesystem::create_directory(program);
    // With the report variable gone, the program's folder is the one left to choose. The first
    // ExeGetReportFolder settles it for the process, so the later ExeSetReportFolder has no
    // effect. The result comes back with backslashes, hence the conversion of the expected path.
    unsetenv("VD_REPORT_FOLDER");
    setenv("VD_PROGRAM_FOLDER", program.c_str(), 1);
    EXPECT_EXIT(
        {
            char16_t out[kOsMaxPath];
            ExeGetReportFolder(out, kOsMaxPath);
            std::u16string first = out;
            std::u16string laterWide(later.begin(), later.end());
            ExeSetReportFolder(laterWide.c_str());
            ExeGetReportFolder(out, kOsMaxPath);
            std::u16string expected(program.begin(), program.end());
            for (char16_t &c : expected)
                c = c == u'/' ? u'\\' : c;
            _exit(first == expected && std::u16string(out) == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    unsetenv("VD_PROGRAM_FOLDER");
    setenv("VD_REPORT_FOLDER", m_path.c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(later)) << "a later folder is neither taken nor created";
}

TEST_F(ExecutiveReportFolderDeathTest, SettingTheFolderCreatesItWithItsParents) {
    const std::string nested = m_path + "/a/b/c";
    unsetenv("VD_REPORT_FOLDER");
    EXPECT_EXIT(
        {
            std::u16string wide;
            for (char c : nested)
                wide += c == '/' ? u'\\' : static_cast<char16_t>(c);
            ExeSetReportFolder(wide.c_str());
            char16_t out[kOsMaxPath];
            ExeGetReportFolder(out, kOsMaxPath);
            _exit(std::u16string(out) == wide ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    setenv("VD_REPORT_FOLDER", m_path.c_str(), 1);
    // Looks for the path with slashes although the child passed backslashes, so these must have
    // been taken as separators.
    EXPECT_TRUE(std::filesystem::is_directory(nested));
}

TEST(ExecutiveFpu, PrecisionControlRoundsLongDoubleAndRestores) {
    const uint32_t saved = ExeFpuGetPrecision();
    EXPECT_EQ(ExeFpuSetPrecision(saved), saved) << "the current bits change nothing";
    EXPECT_EQ(ExeFpuGetPrecision(), saved);
    EXPECT_EQ(ExeFpuSetPrecision(kExeFpuSingle), saved);
    EXPECT_EQ(ExeFpuGetPrecision(), kExeFpuSingle);
    // volatile forces the division to happen at run time. With plain constants the compiler could
    // work out the quotient itself, and the precision control would not touch it.
    volatile long double one = 1, three = 3;
    long double third = one / three;
    // The old precision is put back before the checks, so a failing one cannot leave single
    // precision to later tests.
    EXPECT_EQ(ExeFpuSetPrecision(saved), kExeFpuSingle);
    EXPECT_EQ(third, static_cast<long double>(1.0f / 3.0f)) << "rounded to a 24-bit mantissa";
    // The same division now keeps more mantissa bits than a float has, so it no longer equals the
    // float quotient.
    EXPECT_NE(one / three, static_cast<long double>(1.0f / 3.0f));
}
