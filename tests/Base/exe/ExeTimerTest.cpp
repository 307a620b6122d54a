/*
 * Drives timers mostly through a fixture whose fake clock moves only when told, so due times can
 * be checked to the millisecond. Callbacks run on the timer thread and leave their results in
 * atomics, which the test body reads after a sync with that thread. Shutdown asserts while a timer
 * is still queued, so the tests delete their timers before the thread is stopped. The tests
 * without the fixture cover shutdown, the pump list and a running clock, partly with events that
 * hold a callback inside.
 */
#include <atomic>
#include <dirent.h>
#include <fstream>
#include <string>

#include "Base/exe/ExeApi.h"
#include "Base/exe/ExePriv.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

// The fixture's clock is frozen and starts just below the 32-bit wrap, so
// every test's due times cross it.

// A callback that counts its runs, records the context it ran with and
// returns the delays it is given in turn (then kExeTimerNever).
struct Probe {
    std::atomic<int> runs{0};
    std::atomic<CPropContext *> context{nullptr};
    uint32_t delays[4] = {kExeTimerNever, kExeTimerNever, kExeTimerNever, kExeTimerNever};
};

uint32_t ProbeCallback(void *argument) {
    auto *probe = static_cast<Probe *>(argument);
    // Stored before the run is counted, so whoever sees the new count also sees the context of
    // that run.
    probe->context = PropGetContext();
    // fetch_add yields the count before this run: the first run takes delays[0], and from the
    // fifth on the array is not touched.
    int run = probe->runs.fetch_add(1);
    return run < 4 ? probe->delays[run] : kExeTimerNever;
}

struct ExeTimerFixture : testing::Test {
    void SetUp() override {
        fake.SetExeMs(0xFFFFF000u);
    }
    // Runs before the members are destroyed, so the timer thread is shut down while the fake clock
    // is still in place.
    void TearDown() override {
        ExeTimerShutdown(kPlatInfinite);
    }
    // Moves the clock on and lets the timer thread act on it.
    void Advance(uint32_t ms) {
        fake.AdvanceMs(ms);
        // A failed ASSERT leaves only this helper; the test body goes on with the failure
        // recorded.
        ASSERT_TRUE(ExeTimerSyncForTest());
    }
    PlatFake fake;
};

}  // namespace

TEST_F(ExeTimerFixture, FiresAtItsDueTimeAcrossTheWrapInDueOrder) {
    Probe early, late;
    ExeTimer *a, *b;
    // The clock starts at 0xFFFFF000, so this one is due at 0x00000800 and the next at 0xFFFFF800.
    // A plain unsigned comparison would put this one first. Creating it first also keeps creation
    // order from passing for due order.
    ExeTimerCreate(&b, ProbeCallback, 0x1800, &late, nullptr);  // due after the wrap
    ExeTimerCreate(&a, ProbeCallback, 0x0800, &early, nullptr);  // due before it
    Advance(0x7FF);
    EXPECT_EQ(early.runs, 0);
    Advance(1);
    EXPECT_EQ(early.runs, 1);
    EXPECT_EQ(late.runs, 0) << "a time after the wrap is still later";
    Advance(0x1000);
    EXPECT_EQ(late.runs, 1);
    ExeTimerDelete(a, 0);
    ExeTimerDelete(b, 0);
}

TEST_F(ExeTimerFixture, ReturnZeroRunsAgainAtOnceAndNeverLeavesItUnscheduled) {
    Probe probe;
    // Runs one and two ask for another run at once and run three unschedules the timer, so a
    // single step of the clock gives three runs.
    probe.delays[0] = 0;
    probe.delays[1] = 0;
    probe.delays[2] = kExeTimerNever;
    ExeTimer *t;
    ExeTimerCreate(&t, ProbeCallback, 100, &probe, nullptr);
    Advance(100);
    EXPECT_EQ(probe.runs, 3);
    Advance(1000000);
    EXPECT_EQ(probe.runs, 3) << "unscheduled until set";
    ExeTimerSet(t, 10, 0);
    Advance(10);
    EXPECT_EQ(probe.runs, 4);
    ExeTimerDelete(t, 0);
}

TEST_F(ExeTimerFixture, ACallbackDelayIsCountedFromItsReturn) {
    Probe probe;
    // The first run returns at 10 and asks for 50 more, so the second is due at 60: nothing at 59,
    // a run one millisecond later.
    probe.delays[0] = 50;
    ExeTimer *t;
    ExeTimerCreate(&t, ProbeCallback, 10, &probe, nullptr);
    Advance(10);
    ASSERT_EQ(probe.runs, 1);
    Advance(49);
    EXPECT_EQ(probe.runs, 1);
    Advance(1);
    EXPECT_EQ(probe.runs, 2);
    ExeTimerDelete(t, 0);
}

namespace {

// The warning lines logged since the reader was made, at level 2.
int CountWarnings(LogReader *reader) {
    int n = 0;
    uint32_t level;
    while (const char16_t *text = LogReaderNext(reader, &level)) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (level == 2 && std::u16string(text).rfind(u"ExeTimer: negative sleep from ", 0) == 0)
            ++n;
    }
    return n;
}

}  // namespace

TEST_F(ExeTimerFixture, NegativeDelayBecomesTwoMinutesAndWarnsOnce) {
    // Created before the timers so that it sees their warnings from the first one on.
    LogReader *reader = LogReaderCreate(0);
    Probe probe;
    probe.delays[0] = static_cast<uint32_t>(-5);
    probe.delays[1] = static_cast<uint32_t>(-5);
    ExeTimer *t;
    ExeTimerCreate(&t, ProbeCallback, 1, &probe, nullptr);
    EXPECT_FALSE(ExeTimerHasWarned(t));
    Advance(1);
    ASSERT_EQ(probe.runs, 1);
    EXPECT_TRUE(ExeTimerHasWarned(t));
    // Stopping one millisecond short shows that -5 was neither taken as due at once nor given a
    // shorter delay.
    Advance(kExeTimerNegativeDelay - 1);
    EXPECT_EQ(probe.runs, 1);
    Advance(1);
    EXPECT_EQ(probe.runs, 2);
    Advance(kExeTimerNegativeDelay);
    EXPECT_EQ(probe.runs, 3);
    EXPECT_EQ(CountWarnings(reader), 1) << "warned once for two negative delays";

    // ExeTimerSet corrects the same way.
    ExeTimer *u;
    Probe other;
    ExeTimerCreate(&u, ProbeCallback, kExeTimerNever, &other, nullptr);
    // The correction happens inside the call: the warned flag is checked before the clock has
    // moved.
    ExeTimerSet(u, static_cast<uint32_t>(-2), 0);
    EXPECT_TRUE(ExeTimerHasWarned(u));
    Advance(kExeTimerNegativeDelay - 1);
    EXPECT_EQ(other.runs, 0);
    Advance(1);
    EXPECT_EQ(other.runs, 1);
    // The first count already read past the warning for t, so this one belongs to u alone.
    EXPECT_EQ(CountWarnings(reader), 1) << "each timer warns once";
    ExeTimerDelete(t, 0);
    ExeTimerDelete(u, 0);
    LogReaderDestroy(reader);
}

TEST_F(ExeTimerFixture, SetWithKeepEarlierKeepsAnEarlierDueTime) {
    Probe kept, moved;
    ExeTimer *a, *b;
    ExeTimerCreate(&a, ProbeCallback, 1000, &kept, nullptr);
    ExeTimerCreate(&b, ProbeCallback, 1000, &moved, nullptr);
    // Both timers are due at 1000 and are asked for 5000. With the flag a stays at 1000; without
    // it b moves to 5000.
    ExeTimerSet(a, 5000, kExeTimerKeepEarlier);
    ExeTimerSet(b, 5000, 0);
    Advance(1000);
    EXPECT_EQ(kept.runs, 1);
    EXPECT_EQ(moved.runs, 0);
    Advance(4000);
    EXPECT_EQ(moved.runs, 1);
    // kExeTimerNever takes a timer out, unless it is to keep an earlier time.
    ExeTimerSet(a, 100, 0);
    ExeTimerSet(b, 100, 0);
    // Here a keeps its pending 100 and still runs, while b loses its own and stays out.
    ExeTimerSet(a, kExeTimerNever, kExeTimerKeepEarlier);
    ExeTimerSet(b, kExeTimerNever, 0);
    Advance(100);
    EXPECT_EQ(kept.runs, 2);
    EXPECT_EQ(moved.runs, 1);
    // A later time with keep-earlier moves a timer forward only.
    ExeTimerSet(b, 300, 0);
    // 100 comes before the pending 300, so the flag lets it through: the earlier of the two times
    // wins whichever is set last.
    ExeTimerSet(b, 100, kExeTimerKeepEarlier);
    Advance(100);
    EXPECT_EQ(moved.runs, 2);
    ExeTimerDelete(a, 0);
    ExeTimerDelete(b, 0);
}

TEST_F(ExeTimerFixture, ADeletedTimerPastItsDueTimeNeverFires) {
    Probe probe;
    ExeTimer *t;
    // A long delay: the thread sleeps on it and wakes only when asked.
    ExeTimerCreate(&t, ProbeCallback, 500000, &probe, nullptr);
    ASSERT_TRUE(ExeTimerSyncForTest());
    // Moves the clock directly, not through Advance, because a sync at this point would let the
    // thread run the overdue timer before the delete.
    fake.AdvanceMs(600000);
    ExeTimerDelete(t, 0);
    ASSERT_TRUE(ExeTimerSyncForTest());
    EXPECT_EQ(probe.runs, 0);
}

TEST_F(ExeTimerFixture, CallbacksRunWithTheirOwnContextOnTheExeTimerThread) {
    CPropContext *context = PropContextCreate(kPropNoCreate);
    Probe own, none;
    none.context = context;  // must be replaced by "no context"
    ExeTimer *a, *b;
    ExeTimerCreate(&a, ProbeCallback, 10, &own, context);
    ExeTimerCreate(&b, ProbeCallback, 20, &none, nullptr);
    // Both fall due in one step, a first, so b also shows that the context of a does not linger on
    // the shared thread.
    Advance(20);
    EXPECT_EQ(own.context.load(), context);
    EXPECT_EQ(none.context.load(), nullptr);

    int named = 0;
    // Linux lists the threads of the process here, with the name of each in its comm file. A
    // thread that ends during the walk merely fails to read and is skipped.
    DIR *dir = opendir("/proc/self/task");
    while (dirent *e = readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "ExeTimer")
            ++named;
    }
    closedir(dir);
    EXPECT_EQ(named, 1);
    ExeTimerDelete(a, 0);
    ExeTimerDelete(b, 0);
    ASSERT_TRUE(ExeTimerSyncForTest());  // freed before the context goes
    PropContextDestroy(context);
}

namespace {

struct SelfDelete {
    ExeTimer *timer = nullptr;
    std::atomic<int> refused{0};
};

uint32_t DeletesItselfWithWait(void *argument) {
    auto *self = static_cast<SelfDelete *>(argument);
    // The assertion is thrown on the timer thread, out of reach of an EXPECT_ASSERTS in the test
    // body, so it is caught here and carried over in a counter.
    try {
        ExeTimerDelete(self->timer, kExeTimerWait);
    } catch (const EdAssertError &) {
        self->refused.fetch_add(1);
    }
    return kExeTimerNever;
}

}  // namespace

TEST_F(ExeTimerFixture, DeleteWithWaitFromItsOwnCallbackIsAFailedAssertion) {
    SelfDelete self;
    // The callback reads self.timer, which this call fills in. The frozen clock keeps the callback
    // from running until Advance, when the pointer is set.
    ExeTimerCreate(&self.timer, DeletesItselfWithWait, 1, &self, nullptr);
    Advance(1);
    EXPECT_EQ(self.refused, 1);
    ExeTimerDelete(self.timer, 0);  // the refused delete changed nothing
}

namespace {

// A work object whose item deletes a timer with wait on a worker.
struct DeletingWork {
    // Must stay the first member: WorkExecute casts the ExeWorkObject pointer straight back to
    // DeletingWork.
    ExeWorkObject base;
    OsCritSect lock;
    ExeTimer *timer;
    std::atomic<int> refused{0};
};

// Nothing to free, as the object lives on the stack of the test.
void WorkDestroy(ExeWorkObject *, uint32_t) {}

void WorkExecute(ExeWorkObject *object, void *, OsCritSect *queueLock, uint32_t) {
    auto *work = reinterpret_cast<DeletingWork *>(object);
    // The queue lock is held on entry. Taking the object's own lock before letting it go leaves no
    // gap between the two.
    OsCritEnter(&work->lock);
    OsCritLeave(queueLock);
    try {
        ExeTimerDelete(work->timer, kExeTimerWait);
    } catch (const EdAssertError &) {
        work->refused.fetch_add(1);
    }
    OsCritLeave(&work->lock);
}

void WorkFreeRequest(ExeWorkObject *, void *) {}

const ExeWorkOps kDeletingOps = {WorkDestroy, WorkExecute, WorkFreeRequest};

}  // namespace

TEST_F(ExeTimerFixture, AWorkerRunningWorkItemsMayNotWaitForACallback) {
    DeletingWork work;
    work.base.ops = &kDeletingOps;
    work.base.refCount.store(1);
    OsCritInit(&work.lock);
    Probe probe;
    // Never scheduled, so no callback is running and the refusal can come only from where the
    // delete is called.
    ExeTimerCreate(&work.timer, ProbeCallback, kExeTimerNever, &probe, nullptr);
    ExeIoStart();
    uint32_t id = ExeWorkQueue(&work.base, nullptr);
    EXPECT_EQ(ExeWorkWait(&work.base, id, 5000), 1u);
    // The workers are stopped before the counter is read and before the lock and the stack object
    // they use go away.
    ExeIoStopWorkers(kPlatInfinite);
    EXPECT_EQ(work.refused, 1) << "AssertCanWait";
    ExeTimerDelete(work.timer, 0);
    OsCritDestroy(&work.lock);
}

namespace {

// A callback held inside until released.
struct Held {
    std::atomic<int> runs{0};
    PlatEvent *inside = PlatEventCreate(true, false);
    PlatEvent *release = PlatEventCreate(true, false);
    ~Held() {
        PlatEventDestroy(inside);
        PlatEventDestroy(release);
    }
};

uint32_t HeldCallback(void *argument) {
    auto *held = static_cast<Held *>(argument);
    held->runs.fetch_add(1);
    PlatEventSet(held->inside);
    // The limit lets the callback end by itself if the test gives up before setting release.
    PlatEventWait(held->release, 5000);
    return kExeTimerNever;
}

struct DeleteJob {
    ExeTimer *timer;
    std::atomic<bool> returned{false};
};

uint32_t DeleteWithWait(void *argument) {
    auto *job = static_cast<DeleteJob *>(argument);
    ExeTimerDelete(job->timer, kExeTimerWait);
    // Set only after the delete has returned, so the test can tell a waiting delete from a
    // finished one.
    job->returned = true;
    return 0;
}

}  // namespace

TEST(ExeTimerRealClock, FiresOnTimeAndDeleteWithWaitOutlastsARunningCallback) {
    Held held;
    DeleteJob job;
    uint32_t start = ExeTimeGetMs();
    ExeTimerCreate(&job.timer, HeldCallback, 20, &held, nullptr);
    ASSERT_EQ(PlatEventWait(held.inside, 5000), 0u);
    int32_t elapsed = static_cast<int32_t>(ExeTimeGetMs() - start);
    // One below the 20 asked for, to allow for readings in whole milliseconds.
    EXPECT_GE(elapsed, 19);
    EXPECT_LT(elapsed, 2000);

    // The callback is held inside: a delete with wait must not return yet.
    PlatThread *deleter = PlatThreadCreate(DeleteWithWait, &job, "deleter");
    // Gives the deleter time to reach its wait; otherwise the flag could be false merely because
    // the thread had not started.
    PlatSleepMs(30);
    EXPECT_FALSE(job.returned.load());
    PlatEventSet(held.release);
    EXPECT_TRUE(PlatThreadJoin(deleter, 5000));
    EXPECT_TRUE(job.returned.load());
    EXPECT_EQ(held.runs, 1);
    ExeTimerShutdown(kPlatInfinite);
}

TEST(ExeTimerShutdown, AQueuedTimerAtTheExitIsAFailedAssertion) {
    Probe probe;
    ExeTimer *t;
    ExeTimerCreate(&t, ProbeCallback, 1000000, &probe, nullptr);
    // The failed shutdown must leave the timer usable, since it is deleted next and the second
    // shutdown has to succeed.
    EXPECT_ASSERTS(ExeTimerShutdown(kPlatInfinite));
    ExeTimerDelete(t, 0);
    EXPECT_NO_THROW(ExeTimerShutdown(kPlatInfinite));
    // The thread starts again on the next creation.
    ExeTimerCreate(&t, ProbeCallback, 1, &probe, nullptr);
    EXPECT_TRUE(ExeTimerSyncForTest());
    ExeTimerDelete(t, 0);
    ExeTimerShutdown(kPlatInfinite);
}

TEST(ExeTimerShutdown, ExitCleanUpAssertsThatThePumpListIsEmpty) {
    ExePumpProc pump = [](uint32_t, uint32_t) -> uint32_t { return kExeNoWish; };
    ExeIoPumpAdd(pump);
    EXPECT_ASSERTS(ExeIoExitCleanup());
    // Removal takes the same function pointer that was added, which is why the lambda is kept in a
    // variable.
    ExeIoPumpRemove(pump);
    EXPECT_NO_THROW(ExeIoExitCleanup());
}

TEST(ExeTimerRealClock, ARealTimerFiresAcrossTheTickWrap) {
    // The clock runs, shifted to start the tick 10 ms below the wrap.
    PlatFake fake;
    fake.RunFromExeMs(0xFFFFFFF6u);
    uint32_t start = ExeTimeGetMs();
    EXPECT_GE(start, 0xFFFFFFF0u);
    Held held;
    ExeTimer *t;
    // Ten milliseconds reach the wrap and twenty follow, so the timer is due at tick 20,
    // numerically far below start.
    ExeTimerCreate(&t, HeldCallback, 30, &held, nullptr);
    // Set ahead of time so the callback passes straight through; this test needs only the moment
    // it gets inside.
    PlatEventSet(held.release);
    EXPECT_EQ(PlatEventWait(held.inside, 5000), 0u);
    uint32_t end = ExeTimeGetMs();
    EXPECT_LT(end, 0x80000000u) << "the tick wrapped";
    // The unsigned difference stays right across the wrap: 20 - 0xFFFFFFF6 gives 30.
    EXPECT_GE(static_cast<int32_t>(end - start), 29);
    ExeTimerDelete(t, 0);
    ExeTimerShutdown(kPlatInfinite);
}
