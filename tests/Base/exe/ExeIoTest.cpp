/*
 * Tests the worker threads and what runs on them: queued work items, pump callbacks, the run
 * loop's stop request and the mapping of platform errors to result codes. Work items go to a
 * RecordingObject, whose operations note what ran, how many ran at once and what was freed. Most
 * tests stop the workers before reading those notes, because waiting for an item does not cover
 * the clean-up after it. Workers and pump callbacks are shared by the whole process, so a test
 * that uses them must stop or remove them before the next one starts.
 */
#include <atomic>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/exe/ExePriv.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// A work object whose operations record what ran and can be held at a gate.
struct RecordingObject {
    // Must stay the first member: Rec turns a pointer to it straight into a pointer to the whole
    // object.
    ExeWorkObject base;
    OsCritSect lock;
    // Guards the seen list alone, separately from the lock that puts the object's items in order.
    std::mutex seenLock;
    std::vector<uintptr_t> seen;
    std::atomic<int> inside{0};
    // The highest number of executions ever inside at once; 1 proves that the object's items did
    // not overlap.
    std::atomic<int> maxInside{0};
    std::atomic<int> freedRequests{0};
    std::atomic<int> destroyed{0};
    PlatEvent *gate = nullptr;  // when set, execute waits for it
};

RecordingObject *Rec(ExeWorkObject *o) {
    return reinterpret_cast<RecordingObject *>(o);
}

// Counts and frees nothing, as the storage belongs to the test, which can still read the object
// afterwards.
void RecDestroy(ExeWorkObject *o, uint32_t) {
    Rec(o)->destroyed.fetch_add(1);
}

// Entered with the queue lock held, and must leave it. The object's lock is taken first: in the
// gap left by the opposite order, another worker could take the object's next item and overtake
// this one.
void RecExecute(ExeWorkObject *o, void *request, OsCritSect *queueLock, uint32_t) {
    RecordingObject *r = Rec(o);
    OsCritEnter(&r->lock);
    OsCritLeave(queueLock);
    int now = r->inside.fetch_add(1) + 1;
    int prev = r->maxInside.load();
    // Raises the maximum without losing another thread's higher value. A failed exchange reloads
    // prev, and the loop ends once prev is at least now.
    while (now > prev && !r->maxInside.compare_exchange_weak(prev, now)) {
    }
    // Waits with the object's lock held, so later items of the same object cannot pass a gated
    // one.
    if (r->gate)
        PlatEventWait(r->gate, kPlatInfinite);
    {
        std::lock_guard<std::mutex> g(r->seenLock);
        // The request is a plain number carried in a pointer and is never dereferenced.
        r->seen.push_back(reinterpret_cast<uintptr_t>(request));
    }
    // Lowered before the lock is left, or the next item could be counted as overlapping this one.
    r->inside.fetch_sub(1);
    OsCritLeave(&r->lock);
}

void RecFreeRequest(ExeWorkObject *o, void *) {
    Rec(o)->freedRequests.fetch_add(1);
}

const ExeWorkOps kRecOps = {RecDestroy, RecExecute, RecFreeRequest};

struct RecordingFixture : testing::Test {
    RecordingObject object;
    void SetUp() override {
        object.base.ops = &kRecOps;
        object.base.refCount.store(1);  // the test's own reference
        OsCritInit(&object.lock);
        ExeIoStart();
    }
    void TearDown() override {
        // The workers must be gone before the lock and the gate they use are destroyed.
        ExeIoStopWorkers(kPlatInfinite);
        OsCritDestroy(&object.lock);
        if (object.gate)
            PlatEventDestroy(object.gate);
    }
};

// Reads the name of each thread of this process from /proc. A thread that ends during the walk
// yields an empty line, which does not match.
int CountThreadsNamed(const std::string &name) {
    int n = 0;
    DIR *dir = opendir("/proc/self/task");
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        if (line == name)
            ++n;
    }
    closedir(dir);
    return n;
}

}  // namespace

TEST(Executive, StartsExactlyTwoNamedWorkersAndStartIsIdempotent) {
    ExeIoStart();
    ExeIoStart();
    EXPECT_EQ(CountThreadsNamed("W9xWorker"), 2);
    ExeIoStopWorkers(kPlatInfinite);
    // Stopping must also wait for the threads to end, or one could still be listed here.
    EXPECT_EQ(CountThreadsNamed("W9xWorker"), 0);
}

TEST_F(RecordingFixture, WorkItemsOfOneObjectRunInQueueOrderOneAtATime) {
    uint32_t last = 0;
    for (uintptr_t i = 1; i <= 200; ++i)
        last = ExeWorkQueue(&object.base, reinterpret_cast<void *>(i));
    EXPECT_EQ(ExeWorkWait(&object.base, last, kPlatInfinite), 1u);
    ExeIoStopWorkers(kPlatInfinite);  // waits until every item has finished
    ASSERT_EQ(object.seen.size(), 200u);
    for (uintptr_t i = 0; i < 200; ++i)
        EXPECT_EQ(object.seen[i], i + 1);
    EXPECT_EQ(object.maxInside.load(), 1);
    EXPECT_EQ(object.freedRequests.load(), 200);
    // References taken for queued items have been given back, leaving the one that SetUp stored.
    EXPECT_EQ(object.base.refCount.load(), 1u);
    EXPECT_EQ(object.destroyed.load(), 0);
}

TEST_F(RecordingFixture, WorkWaitReportsRunningAsZeroAndFinishedAsOne) {
    object.gate = PlatEventCreate(true, false);
    uint32_t id = ExeWorkQueue(&object.base, reinterpret_cast<void *>(7));
    // A poll and a short wait both give 0 while the item is held at the gate.
    EXPECT_EQ(ExeWorkWait(&object.base, id, 0), 0u);
    EXPECT_EQ(ExeWorkWait(&object.base, id, 30), 0u);
    PlatEventSet(object.gate);
    EXPECT_EQ(ExeWorkWait(&object.base, id, kPlatInfinite), 1u);
    EXPECT_EQ(ExeWorkWait(&object.base, id, 0), 1u);
    EXPECT_EQ(ExeWorkWait(&object.base, id + 1000, 0), 1u) << "an unknown id is not pending";
}

// Extra recording objects beside the fixture's own.
struct ExtraObject : RecordingObject {
    // Does the fixture's set-up for a local object. Such an object is destroyed before TearDown
    // stops the workers, so the test body must first see its items finished.
    ExtraObject() {
        base.ops = &kRecOps;
        base.refCount.store(1);
        OsCritInit(&lock);
    }
    ~ExtraObject() { OsCritDestroy(&lock); }
};

TEST_F(RecordingFixture, AnItemNoWorkerHasTakenYetIsPendingNotFinished) {
    // Both workers are held inside items of two gated objects, so a third
    // item can only wait in the queue.
    PlatEvent *gate = PlatEventCreate(true, false);
    object.gate = gate;
    ExtraObject second, third;
    second.gate = gate;
    const uint32_t first = ExeWorkQueue(&object.base, reinterpret_cast<void *>(1));
    const uint32_t other = ExeWorkQueue(&second.base, reinterpret_cast<void *>(2));
    // Both items must have started before the third is queued, or a free worker could take it.
    while (object.inside.load() == 0 || second.inside.load() == 0)
        PlatSleepMs(1);
    const uint32_t queued = ExeWorkQueue(&third.base, reinterpret_cast<void *>(3));
    EXPECT_EQ(ExeWorkWait(&third.base, queued, 0), 0u);
    EXPECT_EQ(ExeWorkWait(&third.base, queued, 20), 0u);
    EXPECT_TRUE(third.seen.empty());
    // One set lets both held items go, which frees the workers for the third.
    PlatEventSet(gate);
    EXPECT_EQ(ExeWorkWait(&third.base, queued, kPlatInfinite), 1u);
    EXPECT_EQ(ExeWorkWait(&object.base, first, kPlatInfinite), 1u);
    EXPECT_EQ(ExeWorkWait(&second.base, other, kPlatInfinite), 1u);
    ASSERT_EQ(third.seen.size(), 1u);
    EXPECT_EQ(third.seen[0], 3u);
    EXPECT_EQ(third.base.refCount.load(), 1u);
    second.gate = nullptr;  // the fixture destroys the shared gate
}

TEST_F(RecordingFixture, ItemsQueuedFromManyThreadsRunOnceEachInEachThreadsOrder) {
    ExtraObject second;
    RecordingObject *objects[2] = {&object, &second};
    constexpr uintptr_t kThreads = 4, kPerThread = 500;
    std::vector<std::thread> queuers;
    for (uintptr_t t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it. The rest is captured
        // by reference and lives until the joins.
        queuers.emplace_back([&, t] {
            // Packs the thread into the high bits and the item number into the low 16: item 5 of
            // thread 2 is 0x20005. Even items go to the fixture's object and odd ones to the
            // second.
            for (uintptr_t n = 0; n < kPerThread; ++n)
                ExeWorkQueue(&objects[n % 2]->base, reinterpret_cast<void *>((t << 16) | n));
        });
    }
    for (auto &q : queuers)
        q.join();
    ExeIoStopWorkers(kPlatInfinite);  // waits until every item has finished
    for (RecordingObject *o : objects) {
        // Each object gets half of 4 * 500 items, so 1000. This count catches lost items, which
        // the order check below would not notice.
        ASSERT_EQ(o->seen.size(), kThreads * kPerThread / 2);
        // Starts at -1 so that item 0 counts as an advance.
        std::vector<intptr_t> lastOfThread(kThreads, -1);
        for (uintptr_t request : o->seen) {
            const uintptr_t t = request >> 16;
            const auto n = static_cast<intptr_t>(request & 0xFFFF);
            ASSERT_LT(t, kThreads);
            // Must strictly rise, so both a repeat and a swap fail. Gaps are expected because each
            // object sees every other number, and the order between threads is left open.
            EXPECT_GT(n, lastOfThread[t]) << "thread " << t << "'s items ran out of order or twice";
            lastOfThread[t] = n;
        }
        EXPECT_EQ(o->maxInside.load(), 1);
        EXPECT_EQ(o->base.refCount.load(), 1u);
    }
    EXPECT_EQ(object.freedRequests.load() + second.freedRequests.load(), int(kThreads * kPerThread));
}

TEST_F(RecordingFixture, SequenceIdsWrapToOneAndAreNeverZero) {
    // Puts the counter two steps before the wrap: the ids are then 0xFFFFFFFF, 1 and 2, with 0
    // skipped.
    ExeWorkSetLastSequenceIdForTest(0xFFFFFFFEu);
    EXPECT_EQ(ExeWorkQueue(&object.base, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(ExeWorkQueue(&object.base, nullptr), 1u);
    EXPECT_EQ(ExeWorkQueue(&object.base, nullptr), 2u);
}

TEST_F(RecordingFixture, ObjectIsDestroyedWhenItsLastReferenceDropsAfterWork) {
    uint32_t id = ExeWorkQueue(&object.base, nullptr);
    // The queued item holds a reference of its own, so the object lasts until that item is done
    // and is then destroyed exactly once.
    ExeWorkRelease(&object.base);  // the test gives up its reference while work is queued
    ExeWorkWait(&object.base, id, kPlatInfinite);
    ExeIoStopWorkers(kPlatInfinite);
    EXPECT_EQ(object.destroyed.load(), 1);
}

TEST_F(RecordingFixture, QueueingAfterTheWorkersStoppedIsAFailedAssertion) {
    ExeIoStopWorkers(kPlatInfinite);
    EXPECT_ASSERTS(ExeWorkQueue(&object.base, nullptr));
    // The refused call must not leave behind a reference taken for an item that will never run.
    EXPECT_EQ(object.base.refCount.load(), 1u);
}

namespace {
std::atomic<int> g_pumpInside{0};
std::atomic<int> g_pumpOverlap{0};
std::atomic<int> g_pumpCalls{0};
// Starts at a value other than the expected 0, so a callback that never ran cannot pass.
std::atomic<uint32_t> g_pumpMarker{99};
std::atomic<uint32_t> g_workerMask{0};

// A non-zero count on entry means another call is still inside, which is recorded as an overlap.
// The worker number becomes a bit: worker 1 sets 2 and worker 2 sets 4.
uint32_t CountingPump(uint32_t, uint32_t worker) {
    if (g_pumpInside.fetch_add(1) != 0)
        g_pumpOverlap.fetch_add(1);
    g_pumpMarker.store(ExeIoThreadMarker());
    g_workerMask.fetch_or(1u << worker);
    g_pumpCalls.fetch_add(1);
    g_pumpInside.fetch_sub(1);
    return 1;
}

uint32_t Wish7(uint32_t, uint32_t) { return 7; }
uint32_t Wish3(uint32_t, uint32_t) { return 3; }
uint32_t NoWish(uint32_t, uint32_t) { return kExeNoWish; }

std::atomic<int> g_selfRemovals{0};
uint32_t RemovesItself(uint32_t, uint32_t);
// Removes itself during its own call, so the removal must not wait for running callbacks to
// finish.
uint32_t RemovesItself(uint32_t, uint32_t) {
    g_selfRemovals.fetch_add(1);
    ExeIoPumpRemove(RemovesItself);
    return 0;
}
}  // namespace

TEST(ExecutivePump, SmallestWishWinsAndNoCallbackMeansNoWish) {
    EXPECT_EQ(ExeIoPump(0, 1), kExeNoWish);
    ExeIoPumpAdd(Wish7);
    ExeIoPumpAdd(NoWish);
    ExeIoPumpAdd(Wish3);
    // Of 7, no wish and 3 the smallest is 3. Once 3 is removed 7 remains, and NoWish on its own
    // counts the same as an empty pump.
    EXPECT_EQ(ExeIoPump(0, 1), 3u);
    ExeIoPumpRemove(Wish3);
    EXPECT_EQ(ExeIoPump(0, 1), 7u);
    ExeIoPumpRemove(Wish7);
    EXPECT_EQ(ExeIoPump(0, 1), kExeNoWish);
    ExeIoPumpRemove(NoWish);
    ExeIoStopWorkers(kPlatInfinite);
}

TEST(ExecutivePump, CallbacksRunOnOneWorkerAtATimeWithTheMarkerClear) {
    g_pumpCalls = 0;
    // No ExeIoStart is needed here; adding the callback is enough to have it called.
    ExeIoPumpAdd(CountingPump);
    // Gives up after about 10 seconds, so a pump that stands still fails the count below instead
    // of hanging.
    for (int i = 0; i < 5000 && g_pumpCalls.load() < 50; ++i)
        PlatSleepMs(2);
    ExeIoPumpRemove(CountingPump);
    ExeIoStopWorkers(kPlatInfinite);
    EXPECT_GE(g_pumpCalls.load(), 50);
    EXPECT_EQ(g_pumpOverlap.load(), 0);
    EXPECT_EQ(g_pumpMarker.load(), 0u);
    // The mask 6 is bits 1 and 2, so any other worker number leaves a bit set.
    EXPECT_EQ(g_workerMask.load() & ~6u, 0u) << "worker numbers are 1 and 2";
}

TEST(ExecutivePump, ACallbackMayRemoveItselfWhileThePumpRuns) {
    g_selfRemovals = 0;
    ExeIoPumpAdd(RemovesItself);
    for (int i = 0; i < 5000 && g_selfRemovals.load() == 0; ++i)
        PlatSleepMs(2);
    // Leaves time for a wrong second call to show up in the count.
    PlatSleepMs(20);
    ExeIoStopWorkers(kPlatInfinite);
    EXPECT_EQ(g_selfRemovals.load(), 1);
    EXPECT_EQ(ExeIoPump(0, 1), kExeNoWish);
}

// Runs ExeIoRun on a thread of its own: true when it returned within 5 s. A
// run loop that never returns leaves the thread blocked and fails the test
// instead of hanging it.
namespace {
bool RunLoopReturns() {
    // Shared with the detached thread, which may outlive this function when the loop does not
    // return.
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread([returned] {
        ExeIoRun();
        returned->store(true);
    }).detach();
    for (int i = 0; i < 2500 && !returned->load(); ++i)
        PlatSleepMs(2);
    return returned->load();
}
}  // namespace

TEST(ExecutiveRunLoop, AStopBeforeRunEndsTheLoopEvenAfterTheWorkersRestart) {
    ExeIoStop();
    ExeIoStart();
    EXPECT_TRUE(RunLoopReturns()) << "the stop was requested before the workers restarted";
    ExeIoStopWorkers(kPlatInfinite);
    // Requested anew after the first run returned, this time with the workers left stopped.
    ExeIoStop();
    EXPECT_TRUE(RunLoopReturns()) << "workers never restarted: the stop still holds";
}

TEST(ExecutiveRunLoop, RunBlocksUntilAnotherThreadStops) {
    std::atomic<bool> stopped{false};
    PlatThread *stopper = PlatThreadCreate(
        [](void *arg) -> uint32_t {
            PlatSleepMs(50);
            // Set before the stop request: if the loop returns because of that request, the flag
            // is already true. An early return finds it false.
            static_cast<std::atomic<bool> *>(arg)->store(true);
            ExeIoStop();
            return 0;
        },
        &stopped, "stopper");
    ExeIoRun();
    EXPECT_TRUE(stopped.load());
    // The thread uses the local flag, so it must end before the test returns.
    PlatThreadJoin(stopper, kPlatInfinite);
}

TEST(ExecutiveErrors, PlatformErrorsMapToExecutiveResultCodes) {
    struct Row {
        uint32_t win32;
        uint32_t expected;
    } rows[] = {
        {0, kExeOk},        {2, kExeNotFound},       {3, kExeBadPath},        {53, kExeBadPath},
        {67, kExeBadPath},  {123, kExeBadPath},      {1231, kExeBadPath},     {1232, kExeBadPath},
        {1351, kExeBadPath}, {5, kExeAccessDenied},  {80, kExeAccessDenied},  {183, kExeAccessDenied},
        {32, kExeSharing},  {112, kExeBadPath},      {0x12345, kExeBadPath},
    };
    for (const Row &row : rows) {
        // The mapping takes no argument and reads the thread's last error, so that is set first. A
        // value such as 0x12345 still gets a code, kExeBadPath.
        PlatSetLastError(row.win32);
        EXPECT_EQ(ExeIoMapWin32Error(), row.expected) << "Win32 error " << row.win32;
    }
}

// Covers two steps together, errno to last error and last error to result code. A missing file and
// a path through a non-directory must stay distinct.
TEST(ExecutiveErrors, ErrnoValuesReachTheirExecutiveCodes) {
    struct Row {
        int err;
        uint32_t expected;
    } rows[] = {{ENOENT, kExeNotFound}, {ENOTDIR, kExeBadPath}, {EACCES, kExeAccessDenied},
                {EEXIST, kExeAccessDenied}, {EHOSTUNREACH, kExeBadPath}};
    for (const Row &row : rows) {
        PlatSetLastErrorFromErrno(row.err);
        EXPECT_EQ(ExeIoMapWin32Error(), row.expected) << "errno " << row.err;
    }
}

TEST(ExecutiveErrors, FatalFormatsItsTextIntoTheAssertion) {
    try {
        // The # flag adds the 0x prefix, giving "0x2a". The call must leave by throwing, as
        // returning reaches FAIL.
        ExeIoFatal("WSAStartup %#x", 0x2a);
        FAIL() << "ExeIoFatal returned";
    } catch (const EdAssertError &e) {
        EXPECT_NE(std::string(e.what()).find("WSAStartup 0x2a"), std::string::npos) << e.what();
    }
}

TEST(ExecutiveServices, UnusedSlotsAreFailedAssertions) {
    // The slot holds something that can be called, so using it ends in an assertion and not in a
    // jump through a null pointer.
    EXPECT_ASSERTS(ExeIoGetServices().notImplemented());
}
