// std::regex trips a false maybe-uninitialized warning in GCC 12 at -O1.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header is not installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
// Defined just for address-sanitizer builds. Elsewhere the name counts as 0 in the #if below, and
// the heap test is left out.
#define VD_HAVE_MALLOC_HOOKS 1
#endif

namespace {


// Every line of a report ends in carriage return and line feed.
bool AllLinesEndInCrLf(const std::string &text) {
    // "a\nb\r\n" fails at its first line feed, and so does a text that starts with one. Empty text
    // or a missing final line feed fails at the return.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return !text.empty() && text.back() == '\n';
}

// The parts of a report in the order they must appear.
void ExpectInOrder(const std::string &text, std::initializer_list<const char *> parts) {
    // The search position moves past each match, so a part listed twice has to occur twice.
    size_t at = 0;
    for (const char *part : parts) {
        size_t found = text.find(part, at);
        // A failed ASSERT returns from this helper, not from the calling test, whose later checks
        // still run.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part << "\n" << text.substr(0, 4000);
        at = found + strlen(part);
    }
}

// Set by the test before its death statement. The child repeats that assignment, so the handler
// there writes to the path the parent looks at.
std::string g_atexitMarker;
void AtExitMarker() {
    std::ofstream(g_atexitMarker) << "ran";
}

// Kept out of line so that it has a frame of its own. The empty asm after the check stops the
// compiler from turning a final call into a jump, which would lose this function from the trace.
__attribute__((noinline)) void AssertingFunction(int x) {
    ASSERTMSG(x == 0, "x must be zero");
    __asm__ volatile("");
}

// Passing 0 hands 1 to the check and makes it fail. As above, the asm keeps this frame on the
// stack during the call, so the trace can name the caller.
__attribute__((noinline)) void CallerOfAssertingFunction(int x) {
    AssertingFunction(x + 1);
    __asm__ volatile("");
}

// The function name addr2line gives for an address of this program.
std::string Symbolize(uint64_t offset) {
    char exe[4096];
    // readlink does not terminate its result, so one byte is held back for the zero written below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    exe[n] = 0;
    char cmd[4300];
    // The buffer has about 200 bytes more than the longest path, enough for the fixed words and 16
    // hex digits.
    snprintf(cmd, sizeof cmd, "addr2line -f -C -e '%s' 0x%llx 2>/dev/null", exe, static_cast<unsigned long long>(offset));
    FILE *p = popen(cmd, "r");
    if (!p)
        return "";
    char line[1024] = "";
    // With -f the first output line is the function name, and just that line is read. If addr2line
    // is missing, the shell prints nothing to the pipe and the result is empty, which callers use
    // to skip. The name keeps its line feed, so callers search in it instead of comparing.
    if (!fgets(line, sizeof line, p))
        line[0] = 0;
    pclose(p);
    return line;
}

// Death tests run their statement in a fresh run of this program, which
// repeats the test up to the statement: the child takes the parent's folder
// from the environment instead of making its own.
class ReportFolder : public testing::Test {
protected:
    void SetUp() override {
        // The variable is present just in a child, which leaves m_dir empty. The child therefore
        // neither makes a folder nor removes the one the parent still has to read.
        if (const char *inherited = getenv("VD_TEST_REPORT_DIR")) {
            m_path = inherited;
            return;
        }
        m_dir.emplace();
        m_path = m_dir->Path();
        // Both variables must be set before the death statement, since the child gets them by
        // inheriting the environment.
        setenv("VD_TEST_REPORT_DIR", m_path.c_str(), 1);
        setenv("VD_REPORT_FOLDER", m_path.c_str(), 1);
    }
    void TearDown() override {
        // Clearing the variables lets the next test make its own folder. Otherwise its SetUp would
        // take the parent for a child and reuse a path that is gone.
        if (m_dir) {
            unsetenv("VD_TEST_REPORT_DIR");
            unsetenv("VD_REPORT_FOLDER");
        }
    }
    std::string Report() const { return ReadWholeFile(m_path + "/Tolvaric.log"); }
    // Filled in the parent alone, so it also tells the two roles apart in TearDown.
    std::optional<TempDir> m_dir;
    std::string m_path;
};

}  // namespace

using AssertionDeathTest = ReportFolder;

TEST_F(AssertionDeathTest, AFailedCheckEndsWithExitCodeOneNamingFileAndLine) {
    // A failed check in this test program otherwise throws EdAssertError, as the hook test further
    // down shows. The scope inside the statement brings back the real path that writes a report
    // and ends the process.
    EXPECT_EXIT(
        {
            RealAssertScope real;
            ASSERT(1 + 1 == 3);
        },
        testing::ExitedWithCode(1), "Assertion: \r?\n?.*EdAssertTest.cpp\\([0-9]+\\)");
}

TEST_F(AssertionDeathTest, ANullFileNameReportsEdError) {
    EXPECT_EXIT(
        {
            RealAssertScope real;
            EdAssertFail("", nullptr, 12);
        },
        testing::ExitedWithCode(1), "EdError\\(12\\)");
    // Without a file name the second line has the form EdError(number), where the number is the
    // one passed in the line argument.
    EXPECT_NE(Report().find("Assertion: \r\nEdError(12)\r\n"), std::string::npos);
}

// The product and the account name the report after "App:"; the account is
// cut to 128 characters and written as UTF-8.
TEST_F(AssertionDeathTest, TheReportNamesTheProductAndTheAccount) {
    std::u16string account = u"t\u00e9ster@vendral.test";
    // The address has 19 characters, so 219 are passed and the cut at 128 keeps 109 of the x's.
    account.append(200, u'x');
    EXPECT_EXIT(
        {
            RealAssertScope real;
            EdSetApplication("Vendral", 1);
            EdSetAccount(account.c_str());
            ASSERT(1 + 1 == 3);
        },
        testing::ExitedWithCode(1), "Assertion");
    // The limit counts UTF-16 units, not bytes: the accented letter is one unit but two UTF-8
    // bytes, so the account takes 129 bytes here.
    const std::string expected = "App: Vd\r\nProduct: Vendral 1\r\nAccount: t\xc3\xa9ster@vendral.test" +
                                 std::string(128 - 19, 'x') + "\r\nProgramId: ";
    EXPECT_NE(Report().find(expected), std::string::npos) << Report().substr(0, 600);
}

TEST_F(AssertionDeathTest, WritesTheWholeReportAndSkipsExitHandlers) {
    // The marker lies in the shared folder, so the parent can see whether the child's exit handler
    // ran.
    g_atexitMarker = m_path + "/atexit-ran";
    EXPECT_EXIT(
        {
            RealAssertScope real;
            atexit(AtExitMarker);
            LogReader *reader = LogReaderCreate(0);
            for (const char *line : {"A", "A", "A", "B", "C", "D", "E", "A"})
                LogPrintf(line[0] == 'A' ? 2 : 1, "%s", line);
            LogPrintf(0, "multi\nline");
            (void)reader;
            ExeSetAppInfo(u"Vd", 7);
            CallerOfAssertingFunction(0);
        },
        testing::ExitedWithCode(1), "crash report appended to .*Tolvaric.log");
    // The report was written by the child, and the parent reads it back from the log file.
    std::string report = Report();
    EXPECT_FALSE(std::ifstream(g_atexitMarker).good()) << "exit handlers must not run";
    // For the printed A A A B C D E A, the second and third A are dropped as repeats. The last A
    // is kept, because the four lines before it are B, C, D and E. The number in parentheses is
    // the level given to LogPrintf, and a line feed inside a message becomes a space.
    ExpectInOrder(report, {"*--> Crash <--*\r\n", "Assertion: x must be zero\r\nEdAssertTest.cpp(", ")\r\n",
                           "App: Vd\r\nProgramId: 1\r\nBuild: 36852\r\nWhen: ", "\r\nFlags: 0x1\r\n\r\n",
                           "*--> System <--*\r\nName: ", "\r\nIpAddr: ", "\r\nProcessors: ", " bit)\r\n\r\n",
                           "*--> Thread 0xfffffffe <--*\r\nrax=", " r15=", "rip=", " rsp=", " rbp=", "efl=",
                           "*--> Code <--*\r\n", "*--> Trace <--*\r\nModule: ", "Pc:",
                           "*--> Stack <--*\r\n", "*--> Error Logs <--*\r\n",
                           // repeats of the last four lines printed are skipped
                           "(2) A\r\n(1) B\r\n(1) C\r\n(1) D\r\n(1) E\r\n(2) A\r\n", "(0) multi line\r\n\r\n"});
    EXPECT_TRUE(AllLinesEndInCrLf(report));
    // Register values are exactly 16 lower-case hex digits, padded with zeros.
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\nrip=[0-9a-f]{16} rsp=[0-9a-f]{16} rbp=[0-9a-f]{16}\r\n")));
    // rdi holds the address of the context record being read: memory rows.
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\nrdi-32 [0-9A-F]{16}  ([0-9a-f]{8} ){4}\r\n")));

    // The first trace frames name the asserting function and its caller.
    std::smatch m;
    // In this regex dialect a dot matches neither carriage return nor line feed, so the two Pc
    // rows must directly follow the Module line. The groups are the module base and the return
    // addresses of the first two frames.
    ASSERT_TRUE(std::regex_search(report, m, std::regex("Module: ([0-9A-F]{16})\r\n"
                                                        "Pc:[0-9a-f]{16} Fr:[0-9a-f]{16} Rt:([0-9a-f]{16}) .*\r\n"
                                                        "Pc:[0-9a-f]{16} Fr:[0-9a-f]{16} Rt:([0-9a-f]{16}) ")));
    uint64_t base = std::stoull(m[1], nullptr, 16);
    uint64_t ret0 = std::stoull(m[2], nullptr, 16);
    uint64_t ret1 = std::stoull(m[3], nullptr, 16);
    // A return address points behind its call, which may already belong to the next function, so 1
    // is taken off to land inside the call. Subtracting the base gives the offset addr2line
    // expects: base 0x5000 and return address 0x6235 give 0x1234.
    std::string first = Symbolize(ret0 - 1 - base);
    if (first.empty())
        GTEST_SKIP() << "addr2line is not available";
    EXPECT_NE(first.find("AssertingFunction"), std::string::npos) << first;
    // The caller's name contains the asserting function's name, so the check above would pass for
    // the wrong frame without this one.
    EXPECT_EQ(first.find("CallerOf"), std::string::npos) << first;
    EXPECT_NE(Symbolize(ret1 - 1 - base).find("CallerOfAssertingFunction"), std::string::npos);
}

TEST_F(AssertionDeathTest, ReportsAppendToTheLogFile) {
    // Two separate child processes write to the same folder, so the second one finds the first
    // one's file.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EXIT(
            {
                RealAssertScope real;
                FATAL("appended");
            },
            testing::ExitedWithCode(1), "");
    }
    std::string report = Report();
    size_t first = report.find("Assertion: appended");
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 demands a second occurrence. A report that replaced the file would
    // leave just one.
    EXPECT_NE(report.find("Assertion: appended", first + 1), std::string::npos);
}

#if VD_HAVE_MALLOC_HOOKS
namespace {
// Stays false while the child sets up, so the hook lets allocations through until the crash is
// about to start.
std::atomic<bool> g_heapForbidden{false};
void ForbidMalloc(const volatile void *, size_t) {
    if (g_heapForbidden.load()) {
        // The hook runs inside the allocator, so it uses fixed text and a bare write, neither of
        // which needs the heap.
        static const char text[] = "heap used in the crash path\n";
        (void)!write(2, text, sizeof text - 1);
        // 99 differs from the exit code and the signal the test expects, so an allocation fails
        // it. _exit also avoids exit handlers, which might allocate again.
        _exit(99);
    }
}
// Frees are tolerated. The function exists because the installer takes a pair of hooks.
void IgnoreFree(const volatile void *) {}
}  // namespace

TEST_F(AssertionDeathTest, TheCrashPathNeverAllocates) {
    // The reader and the log line are made before the ban, since setup may use the heap. From the
    // flag on, the failed check and the report it writes must do without.
    EXPECT_EXIT(
        {
            RealAssertScope real;
            LogReader *reader = LogReaderCreate(0);
            LogPrintf(1, "a line %d", 1);
            (void)reader;
            __sanitizer_install_malloc_and_free_hooks(ForbidMalloc, IgnoreFree);
            g_heapForbidden = true;
            FATAL("no heap");
        },
        testing::ExitedWithCode(1), "crash report appended");
    // The same ban for the other way into the report: a signal caught by the installed filter
    // instead of a failed check.
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            __sanitizer_install_malloc_and_free_hooks(ForbidMalloc, IgnoreFree);
            g_heapForbidden = true;
            raise(SIGFPE);
        },
        testing::KilledBySignal(SIGFPE), "crash report appended");
}
#endif

namespace {
// Put in place of the clock that LogReport reads while it holds the log lock, so the check fails
// on the very thread that owns the lock.
uint64_t AssertingClock() {
    FATAL("asserted under the log lock");
}

// Tells the main thread that the other one is inside the clock and thus holds the lock. Failing
// earlier could find the lock still free.
std::atomic<bool> g_clockEntered{false};
uint64_t BlockingClock() {
    g_clockEntered = true;
    // pause returns after a handled signal, so the loop keeps the lock held for good.
    for (;;)
        pause();
}
}  // namespace

TEST_F(AssertionDeathTest, TheReportSkipsTheLogWhenItsLockIsHeld) {
    // The failing thread holds the log lock itself.
    EXPECT_EXIT(
        {
            RealAssertScope real;
            LogReader *reader = LogReaderCreate(0);
            (void)reader;
            PlatFake fake;
            fake.UseClock(AssertingClock);
            LogReport(1, __FILE__, __LINE__, "report");
        },
        testing::ExitedWithCode(1), "crash report appended");
    // The report must mark the log section as busy instead of waiting for a lock that its own
    // thread cannot release.
    ExpectInOrder(Report(), {"asserted under the log lock", "*--> Error Logs <--*\r\n(log busy)\r\n"});

    // Another thread holds it and never lets go: the report goes on without.
    EXPECT_EXIT(
        {
            RealAssertScope real;
            LogReader *reader = LogReaderCreate(0);
            (void)reader;
            PlatFake fake;
            fake.UseClock(BlockingClock);
            std::thread([] { LogReport(1, __FILE__, __LINE__, "stuck"); }).detach();
            while (!g_clockEntered)
                PlatSleepMs(1);
            FATAL("other thread holds the lock");
        },
        testing::ExitedWithCode(1), "crash report appended");
    // The file now holds both reports. Matching the second message first moves the search past the
    // first report, so the older busy line cannot satisfy the check.
    ExpectInOrder(Report(), {"other thread holds the lock", "*--> Error Logs <--*\r\n(log busy)\r\n"});
}

using ExceptionDeathTest = ReportFolder;

TEST_F(ExceptionDeathTest, ASegmentationFaultIsReportedAndKillsBySignal) {
    // The page allows no access, so the write faults at an address the child knows. It logs that
    // address first, because the parent has no other way to learn it.
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            char text[32];
            StrPrintfA(text, sizeof text, "%p", page);
            LogReader *reader = LogReaderCreate(0);
            (void)reader;
            LogPrintf(2, "page %s", text);
            *static_cast<volatile int *>(page) = 1;
        },
        testing::KilledBySignal(SIGSEGV), "crash report appended");
    std::string report = Report();
    std::smatch m;
    // Recovers the logged address, printed as 16 upper-case hex digits, to compare it with the one
    // in the exception text.
    ASSERT_TRUE(std::regex_search(report, m, std::regex("\\(2\\) page ([0-9A-F]{16})")));
    // The string behind c_str() is a temporary that lives until the end of this whole call, so the
    // pointer stays valid throughout the helper.
    ExpectInOrder(report, {"*--> Crash <--*\r\nException: c0000005 SIGSEGV\r\n",
                           ("Memory at address " + m[1].str() + " could not be written\r\n").c_str(), "App: Vd",
                           "*--> System <--*", "*--> Thread 0xfffffffe <--*", "*--> Code <--*",
                           "*--> Trace <--*", "*--> Stack <--*", "*--> Error Logs <--*"});
    EXPECT_TRUE(AllLinesEndInCrLf(report));
}

TEST_F(ExceptionDeathTest, AbortIsReportedAndKillsBySignal) {
    // After the report the process must still die from SIGABRT itself, so that whoever waits for
    // it sees the true cause and not a plain exit code.
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            abort();
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(Report().find("Exception: 40000015 SIGABRT\r\n"), std::string::npos);
}

namespace {
// Uses up stack at more than 1 KB a call. The volatile array keeps the space from being optimized
// away, and the addition after the inner call prevents its conversion into a loop.
__attribute__((noinline)) int Recurse(int depth) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    // Not reached in practice, as the stack runs out long before depth could become negative.
    if (depth < 0)
        return 0;
    return Recurse(depth + 1) + pad[0];
}
}  // namespace

TEST_F(ExceptionDeathTest, AStackOverflowIsReportedFromTheAlternateStack) {
    // The handler cannot run on the exhausted stack, so a report at all shows that it ran on
    // another one.
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            Recurse(0);
        },
        testing::KilledBySignal(SIGSEGV), "crash report appended");
    std::string report = Report();
    // The signal is SIGSEGV as for a bad access, but the code is c00000fd instead of c0000005, so
    // the filter tells the two cases apart.
    ExpectInOrder(report, {"Exception: c00000fd SIGSEGV\r\n", "*--> Thread 0xfffffffe <--*", "*--> Code <--*\r\n",
                           "*--> Trace <--*\r\nModule: ", "Pc:", "*--> Stack <--*\r\n0000"});
    EXPECT_FALSE(std::regex_search(report, std::regex("\r\n(rax|rbx|rcx|rdx|rsi|rdi)[-+ ][0-9]+ ")))
        << "no register memory rows on overflow";
    // The sentence about the memory address belongs to access faults and must be absent for an
    // overflow.
    EXPECT_EQ(report.find("could not be"), std::string::npos);
}

TEST_F(ExceptionDeathTest, AStackOverflowOnAnotherThreadIsReported) {
    // An alternate signal stack belongs to a single thread, so one set up for the main thread
    // would not help here. The join does not return, because the signal ends the whole process.
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            PlatThread *t = PlatThreadCreate([](void *) -> uint32_t { return static_cast<uint32_t>(Recurse(0)); },
                                             nullptr, "Deep");
            PlatThreadJoin(t, kPlatInfinite);
        },
        testing::KilledBySignal(SIGSEGV), "crash report appended");
    EXPECT_NE(Report().find("Exception: c00000fd SIGSEGV\r\n"), std::string::npos);
}

TEST_F(ExceptionDeathTest, AStrayBreakpointContinuesWithoutAReport) {
    // The saved instruction pointer after int3 is already behind it, so returning from the handler
    // resumes at _exit(7). Exit code 7 proves that execution went on.
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            __asm__ volatile("int3");
            _exit(7);
        },
        testing::ExitedWithCode(7), "");
    // The folder is new for this test, so a log file could only come from this breakpoint.
    EXPECT_FALSE(std::ifstream(m_path + "/Tolvaric.log").good());
}

TEST(Assertion, TheTestHookTurnsAFailedCheckIntoAnException) {
    // No RealAssertScope here, so the failed check throws. FAIL is reached if it does not, and it
    // returns from the test without passing through the catch.
    try {
        ASSERTMSG(false, "hooked");
        FAIL();
    } catch (const EdAssertError &e) {
        // The exception carries the bare file name, without the directories that __FILE__ may
        // contain.
        EXPECT_EQ(e.file, "EdAssertTest.cpp");
        EXPECT_NE(std::string(e.what()).find("hooked"), std::string::npos);
    }
}

TEST(CrashTexts, SlotsHoldTheCallersTextsAndIgnoreOutOfRange) {
    const char *before = EdGetText(8);
    EXPECT_STREQ(before, "Cancel send:%u");
    // Static, because the slot keeps the pointer itself and the text has to outlive its use there.
    static const char replaced[] = "Abbrechen:%u";
    EdSetText(8, replaced);
    EXPECT_EQ(EdGetText(8), replaced) << "kept, not copied";
    // Slot 10 is out of range: the write is ignored and the read gives null.
    EdSetText(10, replaced);
    EXPECT_EQ(EdGetText(10), nullptr);
    // The texts are shared by the whole process, so the old pointer goes back for later tests.
    EdSetText(8, before);
}

using ReportFolderTest = ReportFolder;

TEST_F(ReportFolderTest, TheProgramFolderUntilSetAndTheFirstFolderSetStays) {
    char16_t wide[kOsMaxPath];
    uint32_t n = 0;
    // Runs in the child too, which takes the same m_path from the environment, so both sides mean
    // the same folder.
    ASSERT_TRUE(OsPathFromNative((m_path + "/a/b").c_str(), wide, kOsMaxPath, &n));
    // Reading the folder settles it: the first read gives the program's own folder, and the set
    // that follows no longer changes it. The child reports its comparison through the exit code.
    EXPECT_EXIT(
        {
            unsetenv("VD_REPORT_FOLDER");
            char16_t before[kOsMaxPath];
            ExeGetReportFolder(before, kOsMaxPath);
            ExeSetReportFolder(wide);
            char16_t after[kOsMaxPath];
            ExeGetReportFolder(after, kOsMaxPath);
            char16_t exe[kOsMaxPath];
            OsModuleGetFileName(nullptr, exe, kOsMaxPath);
            *StrFindLastCharW(exe, u'\\') = 0;
            _exit(StrCompareW(before, exe) == 0 && StrCompareW(after, exe) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Here nothing reads the folder before it is set. The first set wins and the second is
    // ignored.
    EXPECT_EXIT(
        {
            unsetenv("VD_REPORT_FOLDER");
            ExeSetReportFolder(wide);
            ExeSetReportFolder(u"\\elsewhere");
            char16_t out[kOsMaxPath];
            ExeGetReportFolder(out, kOsMaxPath);
            _exit(StrCompareW(out, wide) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Neither a nor b existed before, so finding the directory shows that the missing parent was
    // made as well.
    EXPECT_TRUE(OsFileGetAttributes(wide) & kOsAttrDirectory) << "created with its parents";
}

TEST_F(AssertionDeathTest, RegisteredSectionsCloseEveryReport) {
    EXPECT_EXIT(
        {
            RealAssertScope real;
            EdReportAddSection("DirectX Device Info", "Vendor 0x10de\r\nDriver 1.2");
            EdReportAddSection("DirectSound Device Info", "3D channels  = 32");
            FATAL("with sections");
        },
        testing::ExitedWithCode(1), "");
    std::string report = Report();
    // Sections follow the error logs in the order they were added, and each text gets its own line
    // end.
    ExpectInOrder(report, {"*--> Error Logs <--*\r\n", "\r\n*--> DirectX Device Info <--*\r\nVendor 0x10de\r\nDriver 1.2\r\n"
                                                       "*--> DirectSound Device Info <--*\r\n3D channels  = 32\r\n"});
    // 19 is the length of the last text, 17 characters, plus its line end, so nothing may follow
    // the last section.
    EXPECT_EQ(report.substr(report.size() - 19), "3D channels  = 32\r\n");
}

TEST_F(AssertionDeathTest, AnOverlongReportIsCutAtItsCapacity) {
    // The test relies on 600000 characters being more than the report can hold. The cut report
    // must still be written and announced.
    EXPECT_EXIT(
        {
            RealAssertScope real;
            std::string big(600000, 'x');
            EdReportAddSection("Big", big.c_str());
            FATAL("overlong");
        },
        testing::ExitedWithCode(1), "crash report appended");
    std::string report = Report();
    // The file size equals the report size because this test's folder is new and holds a single
    // report.
    EXPECT_EQ(report.size(), kEdReportCapacity - 1);
    EXPECT_NE(report.find("*--> Big <--*\r\nxxxx"), std::string::npos);
}

namespace {
// One record is shared by both threads. It points to locals of the function that starts them,
// which stays on the stack until the process exits.
struct Waiter {
    PlatEvent *go;
    std::atomic<int> *done;
};

// Kept out of line so that its name can be found in the trace. The work after the wait also keeps
// its frame in place while the thread is blocked.
__attribute__((noinline)) uint32_t WaiterLoop(void *raw) {
    auto *w = static_cast<Waiter *>(raw);
    PlatEventWait(w->go, kPlatInfinite);
    w->done->fetch_add(1);
    return 0;
}
}  // namespace

// Two listed threads wait on an event while the check dumps them; they go on
// afterwards. Exits 0 when both finished.
void DumpTwoWaitersAndExit() {
    std::atomic<int> done{0};
    Waiter w{PlatEventCreate(true, false), &done};
    // The links live inside the thread records, and the list finds them by this offset.
    CList<ExeThread> list{offsetof(ExeThread, link)};
    ExeThread records[2] = {};
    const char16_t *names[2] = {u"WaiterA", u"WaiterB"};
    for (int i = 0; i < 2; ++i) {
        // The link is prepared before the record is pushed onto the list.
        ListLinkInit(&records[i].link);
        records[i].handle = PlatThreadCreate(WaiterLoop, &w, "Waiter");
        StrCopyW(records[i].name, names[i], 16);
        ListPushBack(&list, &records[i]);
    }
    PlatSleepMs(50);  // let both reach their wait
    EdCheckDeadlock(&list, nullptr);
    // A single set has to release both threads, which share this event.
    PlatEventSet(w.go);
    // The five-second limits keep a thread that was not resumed from hanging the child. If the
    // first join fails, the second is not tried and the exit code is 1.
    bool joined = PlatThreadJoin(records[0].handle, 5000) && PlatThreadJoin(records[1].handle, 5000);
    ListUnlinkAll(&list);
    _exit(joined && done == 2 ? 0 : 1);
}

TEST_F(AssertionDeathTest, TheDeadlockCheckDumpsEveryListedThreadAndGoesOn) {
    EXPECT_EXIT(DumpTwoWaitersAndExit(), testing::ExitedWithCode(0), "");
    std::string report = Report();
    // A thread's block is headed by its list name directly followed by the word Thread, so WaiterA
    // appears as WaiterAThread.
    ExpectInOrder(report, {"*--> Crash <--*\r\nCheck Deadlock\r\nApp: Vd\r\n", "*--> System <--*",
                           "*--> WaiterAThread 0x", "rip=", "*--> Code <--*", "*--> Trace <--*", "Pc:",
                           "*--> Stack <--*", "*--> WaiterBThread 0x", "*--> Trace <--*", "Pc:"});
    // Unlike a crash report, this one leaves out the log section.
    EXPECT_EQ(report.find("*--> Error Logs"), std::string::npos);
    EXPECT_TRUE(AllLinesEndInCrLf(report));

    // The waiter stopped inside the C library's wait; the trace still finds
    // the program's frames above it.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex("Module: ([0-9A-F]{16})")));
    uint64_t base = std::stoull(m[1], nullptr, 16);
    std::string block = report.substr(report.find("*--> WaiterAThread"));
    // Cuts out the trace of WaiterA alone, since WaiterB runs the same function and could hide a
    // failure here.
    block = block.substr(block.find("*--> Trace <--*"), block.find("*--> Stack <--*") - block.find("*--> Trace <--*"));
    bool found = false;
    bool symbolized = false;
    const std::regex rtField("Rt:([0-9a-f]{16})");
    for (std::sregex_iterator it(block.begin(), block.end(), rtField), end; it != end && !found; ++it) {
        uint64_t rt = std::stoull((*it)[1], nullptr, 16);
        // An address at or below the base is not in the program, and subtracting would wrap to a
        // huge unsigned offset.
        if (rt <= base)
            continue;
        std::string name = Symbolize(rt - 1 - base);
        // addr2line prints a placeholder for addresses it does not know, so an empty name means
        // that the tool gave nothing. This separates a missing tool, which skips the test, from a
        // missing frame, which fails it.
        symbolized = symbolized || !name.empty();
        found = found || name.find("WaiterLoop") != std::string::npos;
    }
    if (!symbolized)
        GTEST_SKIP() << "addr2line is not available";
    EXPECT_TRUE(found) << block;
}
