/*
 * Exercises queued and synchronous file requests on real files in a temporary directory, with
 * system errors injected through a hook. A queued request ends in a call to Record, which appends
 * to g_seen under a mutex and wakes the test blocked in WaitFor. Synchronous requests report
 * through their return value and add nothing to g_seen. The list grows for the whole of a test and
 * is cleared in SetUp, so the counts given to WaitFor are running totals. Tests that inject an
 * error into queued work first wait for the earlier requests, so that the error hits the intended
 * one.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

// Completions as the callback saw them.
struct Seen {
    uint32_t kind;
    uint32_t sequenceId;
    uint32_t result;
    uintptr_t callerData;
};

std::mutex g_seenMutex;
std::condition_variable g_cv;
std::vector<Seen> g_seen;

// The owner value arrives by pointer and must be the 0xABCD that the fixture's Open passed in.
void Record(ExeIoFile *, uint32_t kind, const ExeIoCompletion *r, uintptr_t *owner) {
    EXPECT_EQ(*owner, 0xABCDu);
    std::lock_guard<std::mutex> lock(g_seenMutex);
    g_seen.push_back(Seen{kind, r->sequenceId, r->result, r->callerData});
    g_cv.notify_all();
}

// Here n is the total since SetUp, not the number of new completions. The result is a copy, so it
// can be read without the lock. After 20 seconds the expectation fails and whatever has arrived is
// returned, which may be fewer than n.
std::vector<Seen> WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(g_seenMutex);
    EXPECT_TRUE(g_cv.wait_for(lock, std::chrono::seconds(20), [&] { return g_seen.size() >= n; }));
    return g_seen;
}

// errno to inject per site, set by the test.
constexpr size_t kSites = 9;
// Both arrays are indexed by the PlatSite value, so kSites must stay above the largest one used.
// They are atomic because the test thread sets them while a worker may be inside Hook.
std::atomic<int> g_fail[kSites];
std::atomic<int> g_failCount[kSites];
// Returns the armed errno and uses up one of its failures; 0 lets the system call go ahead.
int Hook(PlatSite site) {
    const auto i = static_cast<size_t>(site);
    if (g_failCount[i].load() > 0) {
        g_failCount[i].fetch_sub(1);
        return g_fail[i].load();
    }
    return 0;
}
// The errno is stored before the count, because the count is what arms the failure: a hook that
// sees it above zero then finds the right errno.
void FailNext(PlatSite site, int err, int times = 1) {
    g_fail[static_cast<size_t>(site)] = err;
    g_failCount[static_cast<size_t>(site)] = times;
}

class ExeIoFileFixture : public testing::Test {
protected:
    // The completions and failure counts are globals, so leftovers from the previous test must be
    // cleared here.
    void SetUp() override {
        std::lock_guard<std::mutex> lock(g_seenMutex);
        g_seen.clear();
        for (auto &c : g_failCount)
            c = 0;
        fake.WatchPaths(dir.Path() + "/");
        fake.SetHook(Hook);
    }
    // Runs before the members are destroyed, so the workers are gone while the fake and the
    // directory still exist.
    void TearDown() override {
        ExeIoStopWorkers(kPlatInfinite);
    }
    std::string Native(const char *name) const { return dir.Path() + "/" + name; }
    ExeIoFile *Open(const char *name, uint32_t flags, uint32_t *code, uint64_t *size = nullptr) {
        std::u16string p = ProgramPath(Native(name));
        return ExeIoFileOpen(p.c_str(), Record, code, flags, 0xABCD, size, nullptr);
    }

    // Declared before the fake, so it is destroyed after it and the directory outlives the fake
    // watching its paths.
    TempDir dir;
    PlatFake fake;
};

}  // namespace

TEST_F(ExeIoFileFixture, OpenFlagsCreateRefuseAndFallBackToReadOnly) {
    uint32_t code = 99;
    EXPECT_EQ(Open("missing", kExeIoOpenWrite | kExeIoOpenNoCreate, &code), nullptr);
    EXPECT_EQ(code, kExeNotFound);
    // Also shows that the refused open above left no file behind.
    EXPECT_EQ(Open("missing", 0, &code), nullptr);
    EXPECT_EQ(code, kExeNotFound);

    // Starts at a value the call must overwrite, as does the 99 in code; a new file reports size
    // 0.
    uint64_t size = 77;
    ExeIoFile *f = Open("made", kExeIoOpenWrite, &code, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(code, kExeOk);
    EXPECT_EQ(size, 0u);
    // Held for reading and writing: every other open is a sharing violation.
    EXPECT_EQ(Open("made", kExeIoOpenWrite, &code), nullptr);
    EXPECT_EQ(code, kExeSharing);
    EXPECT_EQ(Open("made", 0, &code), nullptr);
    EXPECT_EQ(code, kExeSharing);
    ExeIoFileClose(f, kExeIoKeepSize);

    // Shared read-only: never asks for write access; the code says why.
    ExeIoFile *r1 = Open("made", kExeIoOpenSharedRead, &code);
    ASSERT_NE(r1, nullptr);
    // A code other than kExeOk does not mean failure here. The file is open, and the code gives
    // the reason it is read-only; a failed open is told by the null pointer.
    EXPECT_EQ(code, kExeSharing);
    // A reader is there: read-write is refused and the open falls back.
    ExeIoFile *r2 = Open("made", 0, &code);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(code, kExeSharing);
    // Asking for write access outright has no read-only fallback, unlike flags 0 just above.
    EXPECT_EQ(Open("made", kExeIoOpenWrite, &code), nullptr);
    EXPECT_EQ(code, kExeSharing);
    // Both readers must be gone before the next case, or a sharing violation could hide the
    // injected refusal.
    ExeIoFileClose(r1, kExeIoKeepSize);
    ExeIoFileClose(r2, kExeIoKeepSize);

    // A read-only file (the refusal injected: tests may run as root).
    FailNext(PlatSite::kOpenWrite, EACCES);
    ExeIoFile *ro = Open("made", 0, &code);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(code, kExeAccessDenied);
    ExeIoFileClose(ro, kExeIoKeepSize);
    EXPECT_ASSERTS(Open("made", kExeIoOpenWrite | kExeIoOpenSharedRead, &code));
}

TEST_F(ExeIoFileFixture, AnotherProcessCannotWriteAFileHeldForWriting) {
    uint32_t code;
    ExeIoFile *f = Open("shared", kExeIoOpenWrite, &code);
    ASSERT_NE(f, nullptr);
    // Built before the fork because making a string allocates memory, which the child must not do.
    const std::string path = Native("shared");
    pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls here: the other copy's lock attempt.
        int fd = open(path.c_str(), O_RDWR);
        // Zeroed fields make the lock cover the whole file from offset 0, and l_pid must be 0 for
        // this kind of lock. Such locks belong to the open file description, so the child's fresh
        // open conflicts with the parent's lock even though it inherited the parent's descriptor.
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // Exit code 0 means the open worked and the lock was refused; a failed open gives 1.
        // Leaving through _exit skips the exit handlers copied from the test process.
        _exit(fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) != 0 && (errno == EAGAIN || errno == EACCES) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ExeIoFileClose(f, kExeIoKeepSize);
}

TEST_F(ExeIoFileFixture, NonRegularFilesAreRefused) {
    // A plain read-only open of a pipe without a writer would block, so the refusal must also come
    // without waiting.
    ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Native("folder").c_str(), 0700), 0);
    // A pipe or device is no disk file (not found); a folder is refused as
    // the system refuses to open one (access denied).
    for (auto [name, expect] : {std::pair{"fifo", kExeNotFound}, std::pair{"folder", kExeAccessDenied}}) {
        for (uint32_t flags : {0u, uint32_t{kExeIoOpenWrite}, uint32_t{kExeIoOpenSharedRead}}) {
            uint32_t code = 0;
            EXPECT_EQ(Open(name, flags, &code), nullptr) << name << flags;
            EXPECT_EQ(code, expect) << name << flags;
        }
    }
}

TEST_F(ExeIoFileFixture, PathsMustBeFullAndAreComparedExactly) {
    uint32_t code;
    // In turn: no leading backslash, a parent step, a current-directory step, an empty component
    // and an empty path.
    for (const char16_t *bad : {u"relative\\x", u"\\tmp\\..\\x", u"\\tmp\\.\\x", u"\\tmp\\\\x", u""})
        EXPECT_ASSERTS(ExeIoFileOpen(bad, Record, &code, 0, 0, nullptr, nullptr));
    // Path, callback and result code are required. The size pointer may be null, as in most calls
    // of Open.
    EXPECT_ASSERTS(ExeIoFileOpen(nullptr, Record, &code, 0, 0, nullptr, nullptr));
    EXPECT_ASSERTS(ExeIoFileOpen(u"\\tmp\\x", nullptr, &code, 0, 0, nullptr, nullptr));
    EXPECT_ASSERTS(ExeIoFileOpen(u"\\tmp\\x", Record, nullptr, 0, 0, nullptr, nullptr));
    // Case matters: "File" and "file" are two files.
    WriteWholeFile(Native("file"), "lower");
    EXPECT_EQ(Open("FILE", 0, &code), nullptr);
    EXPECT_EQ(code, kExeNotFound);
}

TEST_F(ExeIoFileFixture, AReadPastTheEndYieldsTheBytesThenZeros) {
    std::string content(1000, 'q');
    WriteWholeFile(Native("r"), content);
    uint32_t code;
    uint64_t size;
    ExeIoFile *f = Open("r", 0, &code, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 1000u);
    std::vector<uint8_t> buffer(100, 0xEE);
    // Bytes 960 to 1059 are asked of a 1000-byte file: 40 come from the file and the other 60 must
    // be zeroed. The 0xEE filling shows that they were really written.
    EXPECT_EQ(ExeIoFileRead(f, buffer.data(), 960, 100, kExeIoSync, 0), 0u);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(buffer[i], i < 40 ? 'q' : 0) << i;
    std::vector<uint8_t> queued(100, 0xEE);
    // A queued request returns its non-zero sequence id, and its outcome comes with the
    // completion. A synchronous one returns the outcome itself, 0 for success.
    const uint32_t seq = ExeIoFileRead(f, queued.data(), 960, 100, kExeIoNotify, 5);
    ASSERT_NE(seq, 0u);
    std::vector<Seen> seen = WaitFor(1);
    EXPECT_EQ(seen[0].kind, kExeIoRead);
    EXPECT_EQ(seen[0].sequenceId, seq);
    EXPECT_EQ(seen[0].result, 0u);
    EXPECT_EQ(seen[0].callerData, 5u);
    // Compared after the completion, as the worker may write to the buffer until then.
    EXPECT_EQ(queued, buffer);
    ExeIoFileClose(f, kExeIoKeepSize);
}

TEST_F(ExeIoFileFixture, QueuedRequestsRunAndCompleteInIssueOrder) {
    uint32_t code;
    ExeIoFile *f = Open("w", kExeIoOpenWrite, &code);
    ASSERT_NE(f, nullptr);
    std::vector<std::string> blocks;
    std::vector<uint32_t> issued;
    // The blocks are all built before the first write, so no growth of the vector moves them while
    // queued requests may still use their bytes.
    for (int i = 0; i < 200; ++i)
        blocks.push_back(std::string(100, static_cast<char>('a' + i % 26)));
    for (int i = 0; i < 200; ++i) {
        // Overlapping writes: the last one written must win.
        issued.push_back(ExeIoFileWrite(f, blocks[i].data(), static_cast<uint64_t>(i) * 50, 100, kExeIoNotify, i));
        // Barriers follow writes 49, 99, 149 and 199. With 200 writes and the final flush that
        // makes 205 completions, and their ids must match the issue order one for one.
        if (i % 50 == 49)
            issued.push_back(ExeIoFileBarrier(f, 1, 1000 + i));
    }
    issued.push_back(ExeIoFileFlush(f, 1, kExeIoKeepSize, 9999));
    std::vector<Seen> seen = WaitFor(issued.size());
    ASSERT_EQ(seen.size(), issued.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].sequenceId, issued[i]) << i;
        EXPECT_EQ(seen[i].result, 0u);
    }
    EXPECT_EQ(seen.back().kind, kExeIoFlush);
    ExeIoFileClose(f, kExeIoKeepSize);
    // The last block starts at 9950 and ends at 10050. Copying the blocks in order repeats the
    // overlap: bytes 50 to 99 come from block 1, not block 0.
    std::string expect(199 * 50 + 100, 0);
    for (int i = 0; i < 200; ++i)
        memcpy(expect.data() + i * 50, blocks[i].data(), 100);
    EXPECT_EQ(ReadWholeFile(Native("w")), expect);
}

TEST_F(ExeIoFileFixture, FlushAndCloseSetTheSize) {
    uint32_t code;
    ExeIoFile *f = Open("s", kExeIoOpenWrite, &code);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ExeIoFileWrite(f, "0123456789", 0, 10, kExeIoSync, 0), 0u);
    // Cuts the ten bytes to four. The flush after it passes kExeIoKeepSize and must leave that
    // size alone.
    ExeIoFileFlush(f, 1, 4, 0);
    ExeIoFileFlush(f, 1, kExeIoKeepSize, 0);
    std::vector<Seen> seen = WaitFor(2);
    EXPECT_EQ(seen[0].result, 0u);
    EXPECT_EQ(ReadWholeFile(Native("s")), "0123");
    // A size beyond the end grows the file, and the new bytes read as zeros.
    ExeIoFileFlush(f, 1, 6, 0);
    WaitFor(3);
    EXPECT_EQ(ReadWholeFile(Native("s")), std::string("0123\0\0", 6));
    // A size at close is set at once, on the calling thread.
    ExeIoFileClose(f, 2);
    EXPECT_EQ(ReadWholeFile(Native("s")), "01");
}

std::atomic<bool> g_block{false};
// Holds reads alone, for as long as g_block is set; other sites pass at once. It replaces Hook, so
// FailNext has no effect while it is installed.
int BlockingHook(PlatSite site) {
    while (site == PlatSite::kRead && g_block.load())
        PlatSleepMs(1);
    return 0;
}

TEST_F(ExeIoFileFixture, ClosingWithANewSizeWhileRequestsAreQueuedIsACallerError) {
    uint32_t code;
    ExeIoFile *f = Open("q", kExeIoOpenWrite, &code);
    ASSERT_NE(f, nullptr);
    // A read held inside the worker keeps the write behind it queued.
    g_block = true;
    fake.SetHook(BlockingHook);
    uint8_t buf[4];
    ExeIoFileRead(f, buf, 0, 4, kExeIoNotify, 0);
    ExeIoFileWrite(f, "abcd", 0, 4, kExeIoNotify, 0);
    // The refused close must leave the file open, since it is closed again below once the queue is
    // empty.
    EXPECT_ASSERTS(ExeIoFileClose(f, 0));
    // Must come before WaitFor: the held read would never complete, and TearDown would wait for
    // its worker without limit.
    g_block = false;
    WaitFor(2);
    ExeIoFileClose(f, 0);
}

TEST_F(ExeIoFileFixture, FailedReadsAndWritesAreReportedAndAFlushCarriesTheWriteError) {
    uint32_t code;
    ExeIoFile *f = Open("e", kExeIoOpenWrite, &code);
    ASSERT_NE(f, nullptr);
    uint8_t buf[8];
    FailNext(PlatSite::kRead, EIO);
    EXPECT_NE(ExeIoFileRead(f, buf, 0, 8, kExeIoSync, 0), 0u);
    FailNext(PlatSite::kWrite, EIO);
    EXPECT_NE(ExeIoFileWrite(f, "abc", 0, 3, kExeIoSync, 0), 0u);

    ExeIoFileBarrier(f, 1, 0);  // reports the sync write's failure
    WaitFor(1);
    // One failure is armed and the queue is empty after WaitFor, so "abc" takes it and "def"
    // succeeds.
    FailNext(PlatSite::kWrite, EIO);
    ExeIoFileWrite(f, "abc", 0, 3, kExeIoNotify, 0);
    ExeIoFileWrite(f, "def", 3, 3, kExeIoNotify, 0);
    ExeIoFileFlush(f, 1, kExeIoKeepSize, 0);
    ExeIoFileFlush(f, 1, kExeIoKeepSize, 0);
    WaitFor(5);
    // Armed after the two earlier flushes have completed, or one of them would use up the failure.
    FailNext(PlatSite::kFlush, EIO);
    ExeIoFileFlush(f, 1, kExeIoKeepSize, 0);
    WaitFor(6);
    FailNext(PlatSite::kRead, EIO);
    ExeIoFileRead(f, buf, 0, 8, kExeIoNotify, 0);
    std::vector<Seen> seen = WaitFor(7);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_NE(seen[0].result, 0u);  // barrier: the earlier failed write
    EXPECT_NE(seen[1].result, 0u);  // the failed write itself
    EXPECT_EQ(seen[2].result, 0u);
    EXPECT_NE(seen[3].result, 0u);  // the next flush reports it ...
    EXPECT_EQ(seen[4].result, 0u);  // ... once
    EXPECT_NE(seen[5].result, 0u);  // a failed fdatasync
    EXPECT_NE(seen[6].result, 0u);  // a failed queued read
    ExeIoFileClose(f, kExeIoKeepSize);
}

TEST_F(ExeIoFileFixture, AShortWriteGoesOnWithTheRest) {
    uint32_t code;
    ExeIoFile *f = Open("short", kExeIoOpenWrite, &code);
    ASSERT_NE(f, nullptr);
    std::string data(4096, 'z');
    // A running alphabet instead of one letter shows up a remainder taken from the wrong place:
    // after a first half of 2048 bytes the next letter is 'u', not 'a'.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    FailNext(PlatSite::kShortWrite, 1, 5);  // five calls transfer half each
    // If each call asks for all that is left, 128 of the 4096 bytes remain after the five halved
    // ones. The caller still sees one successful write.
    EXPECT_EQ(ExeIoFileWrite(f, data.data(), 0, static_cast<uint32_t>(data.size()), kExeIoSync, 0), 0u);
    ExeIoFileClose(f, kExeIoKeepSize);
    EXPECT_EQ(ReadWholeFile(Native("short")), data);
}

TEST_F(ExeIoFileFixture, ADiskFullWriteEndsTheProgramWithExitCodeOne) {
    uint32_t code;
    ExeIoFile *f = Open("full", kExeIoOpenWrite, &code);
    ASSERT_NE(f, nullptr);
    // The statement runs in a child process, so the error and the exit leave this process's file
    // usable for the close below. The sleep gives the queued write time to end the child; if it
    // does not, the statement finishes and the expectation fails.
    EXPECT_EXIT(
        {
            FailNext(PlatSite::kWrite, ENOSPC);
            ExeIoFileWrite(f, "abc", 0, 3, kExeIoNotify, 0);
            PlatSleepMs(10000);
        },
        testing::ExitedWithCode(1), "Disk full!");
    ExeIoFileClose(f, kExeIoKeepSize);
}

TEST_F(ExeIoFileFixture, DeleteRemovesTheFile) {
    WriteWholeFile(Native("gone"), "x");
    std::u16string p = ProgramPath(Native("gone"));
    // Non-zero means deleted, the reverse of the synchronous read and write results. The second
    // call fails with last error 2, file not found.
    EXPECT_NE(ExeIoFileDelete(p.c_str()), 0u);
    EXPECT_EQ(ExeIoFileDelete(p.c_str()), 0u);
    EXPECT_EQ(PlatGetLastError(), 2u);
}
