// The executive's spine: the service table, the run loop that blocks the main
// thread, the two worker threads, the queue of work items and the pump.
//
// Queueing takes no lock: a new item goes onto the intake, a lock-free stack
// (newest first), and the workers move the intake to the end of the pending
// list, oldest first, under the queue lock. So the queuer never waits for a
// worker, and items keep the order in which they were queued.
//
// Invariants (under the queue lock):
//   - a work item is on exactly one of the intake, the pending list and the
//     running list until it finishes;
//   - its object holds one reference for it from queueing until completion;
//   - sequence ids are never 0.
// The timer token counter is -1 when free and 0 while one worker holds it.
#include "Base/exe/ExeApi.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Base/exe/ExePriv.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Platform/PlatApi.h"

namespace {

// On the waiting thread's stack.
struct WorkWaiter {
    PlatEvent *event;
    CListLink link;
};

struct WorkItem {
    ExeWorkObject *object;
    void *request;
    uint32_t sequenceId = 0;
    CList<WorkWaiter> waiters{offsetof(WorkWaiter, link)};
    CListLink queueLink;  // on the pending or the running list
    WorkItem *stackNext = nullptr;  // on the intake or the stack of spare items
};

WorkItem *FindItem(const CList<WorkItem> &list, ExeWorkObject *object, uint32_t sequenceId) {
    for (WorkItem *item = ListFirst(&list); item; item = ListNext(&list, item)) {
        if (item->sequenceId == sequenceId && item->object == object)
            return item;
    }
    return nullptr;
}

struct ExeState {
    OsCritSect ioLock;
    OsCritSect queueLock;
    OsCritSect pumpLock;

    PlatEvent *quitEvent;     // manual reset: the workers end
    PlatEvent *runStopEvent;  // manual reset: ExeIoRun returns; reset once seen
    PlatEvent *wakeEvent;     // auto reset: work was queued

    HExeThread workers[2] = {};
    std::atomic<bool> stopping{false};
    CList<WorkItem> pending{offsetof(WorkItem, queueLink)};  // under queueLock
    CList<WorkItem> running{offsetof(WorkItem, queueLink)};  // under queueLock
    std::atomic<uint32_t> lastSequenceId{0};
    // Workers parked on the wake event, and whether a wake-up for them is
    // already on its way: a queuer sets the event only when a worker sleeps
    // and none is being woken, so a busy queue makes no wake-up calls.
    std::atomic<uint32_t> idleWorkers{0};
    std::atomic<bool> wakePending{false};
    // Each on a line of its own: queuers write the intake, workers the count
    // of pending items and the spare stack; a worker watching the queue
    // before it parks reads the first two.
    alignas(64) std::atomic<WorkItem *> intake{nullptr};
    alignas(64) std::atomic<uint32_t> pendingCount{0};  // items on the pending list
    alignas(64) std::atomic<WorkItem *> spare{nullptr};  // finished items for reuse
    std::atomic<uint32_t> spareCount{0};
    alignas(64) char afterHotLines = 0;
    // Pump callbacks registered; with none the workers skip the pump.
    std::atomic<uint32_t> pumpCount{0};

    std::atomic<int32_t> timerToken{-1};
    std::vector<ExePumpProc> pumpList;  // under pumpLock

    std::atomic<uint32_t> exitHandlerRegistered{0};
    ExeIoServices services{};
};

void SvcStop();
void SvcRun();
void SvcStartWorkers();
void SvcStopWorkers(uint32_t waitMs);
void SvcNotImplemented();
uint32_t SvcWorkWait(ExeWorkObject *object, uint32_t sequenceId, uint32_t waitMs);

// Executive globals are built on first use and never destroyed: a worker may
// still be running when static destructors would run.
ExeState &State() {
    static ExeState *state = [] {
        auto *s = new ExeState;
        OsCritInit(&s->ioLock);
        OsCritInit(&s->queueLock);
        OsCritInit(&s->pumpLock);
        s->quitEvent = PlatEventCreate(true, false);
        s->runStopEvent = PlatEventCreate(true, false);
        s->wakeEvent = PlatEventCreate(false, false);
        s->pumpList.reserve(64);
        s->services.stop = SvcStop;
        s->services.run = SvcRun;
        s->services.startWorkers = SvcStartWorkers;
        s->services.stopWorkers = SvcStopWorkers;
        s->services.sleep = PlatSleepMs;
        s->services.notImplemented = SvcNotImplemented;
        s->services.workWait = SvcWorkWait;
        s->services.files = ExeIoFileGetServices();
        s->services.fileLate = ExeIoFileGetLateServices();
        s->services.sockets = ExeSocketGetServices();
        return s;
    }();
    return *state;
}

bool g_initialised = false;
thread_local uint32_t t_marker = 0;

void SvcStop() {
    PlatEventSet(State().runStopEvent);
}

void SvcRun() {
    ExeState &s = State();
    PlatEventSet(s.wakeEvent);
    PlatEventWait(s.runStopEvent, kPlatInfinite);
    // The stop has been seen: the next run waits for the next stop.
    PlatEventReset(s.runStopEvent);
}

void SvcNotImplemented() {
    FATAL("Not implemented");
}

// ---------------------------------------------------------------------------
// Work items
// ---------------------------------------------------------------------------

void ReleaseLocked(ExeWorkObject *object) {
    uint32_t before = object->refCount.fetch_sub(1);
    ASSERT(before != 0);
    if (before == 1)
        object->ops->destroy(object, 1);
}

// Finished items are kept for reuse up to a bound, so a busy queue allocates
// nothing and a burst leaves no more than kSpareItems items behind. Workers
// push them onto the spare stack; a queuing thread takes the whole stack at
// once into its own cache (taking all at once cannot mistake a reused item
// for the one it saw, as popping one would).
constexpr uint32_t kSpareItems = 1024;

struct ItemCache {
    WorkItem *head = nullptr;
    ~ItemCache() {
        while (WorkItem *item = head) {
            head = item->stackNext;
            item->~WorkItem();
            MemFree(item);
        }
    }
};
thread_local ItemCache t_itemCache;

WorkItem *NewItem(ExeState &s) {
    ItemCache &cache = t_itemCache;
    if (!cache.head && s.spare.load(std::memory_order_relaxed)) {
        cache.head = s.spare.exchange(nullptr, std::memory_order_acquire);
        uint32_t taken = 0;
        for (WorkItem *item = cache.head; item; item = item->stackNext)
            ++taken;
        s.spareCount.fetch_sub(taken, std::memory_order_relaxed);
    }
    if (WorkItem *item = cache.head) {
        cache.head = item->stackNext;
        return item;
    }
    return new (MemAlloc(sizeof(WorkItem), 0, "W9xThread", __LINE__)) WorkItem;
}

void RecycleItem(ExeState &s, WorkItem *item) {
    if (s.spareCount.fetch_add(1, std::memory_order_relaxed) >= kSpareItems) {
        s.spareCount.fetch_sub(1, std::memory_order_relaxed);
        item->~WorkItem();
        MemFree(item);
        return;
    }
    item->stackNext = s.spare.load(std::memory_order_relaxed);
    while (!s.spare.compare_exchange_weak(item->stackNext, item, std::memory_order_release,
                                          std::memory_order_relaxed)) {
    }
}

// Moves the intake to the end of the pending list, oldest first. REQUIRES:
// the queue lock.
void DrainIntakeLocked(ExeState &s) {
    if (!s.intake.load(std::memory_order_relaxed))
        return;
    WorkItem *newestFirst = s.intake.exchange(nullptr, std::memory_order_acquire);
    WorkItem *oldestFirst = nullptr;
    uint32_t count = 0;
    while (WorkItem *item = newestFirst) {
        newestFirst = item->stackNext;
        item->stackNext = oldestFirst;
        oldestFirst = item;
        ++count;
    }
    for (WorkItem *item = oldestFirst; item; item = item->stackNext)
        ListPushBack(&s.pending, item);
    s.pendingCount.fetch_add(count, std::memory_order_relaxed);
}

// The oldest item not yet running, or null. REQUIRES: the queue lock.
WorkItem *NextPendingLocked(ExeState &s) {
    WorkItem *item = ListFirst(&s.pending);
    if (!item) {
        DrainIntakeLocked(s);
        item = ListFirst(&s.pending);
    }
    return item;
}

bool WorkWaiting(const ExeState &s) {
    return s.intake.load(std::memory_order_seq_cst) || s.pendingCount.load(std::memory_order_seq_cst);
}

// Entered with the queue lock held and the item first on the pending list;
// returns with the queue lock held again and the item finished.
void ExecuteItem(ExeState &s, WorkItem *item) {
    ListPushBack(&s.running, item);  // leaves the pending list
    s.pendingCount.fetch_sub(1, std::memory_order_relaxed);
    // execute hands the queue lock over to the object's own lock.
    item->object->ops->execute(item->object, item->request, &s.queueLock, item->sequenceId);
    item->object->ops->freeRequest(item->object, item->request);
    OsCritEnter(&s.queueLock);
    ListUnlink(&s.running, item);
    // A waiter lives on its thread's stack and may be gone as soon as its
    // event is set: take it off the list first and touch it no more.
    while (WorkWaiter *w = ListFirst(&item->waiters)) {
        ListUnlink(&item->waiters, w);
        PlatEventSet(w->event);
    }
    ReleaseLocked(item->object);
    RecycleItem(s, item);
}

uint32_t SvcWorkWait(ExeWorkObject *object, uint32_t sequenceId, uint32_t waitMs) {
    ExeState &s = State();
    OsCritEnter(&s.queueLock);
    DrainIntakeLocked(s);  // a worker woken for the drained items finds them pending
    WorkItem *item = FindItem(s.pending, object, sequenceId);
    if (!item)
        item = FindItem(s.running, object, sequenceId);
    if (!item) {
        OsCritLeave(&s.queueLock);
        return 1;
    }
    if (waitMs == 0) {
        OsCritLeave(&s.queueLock);
        return 0;
    }
    WorkWaiter waiter{PlatEventCreate(false, false), {}};
    ListPushBack(&item->waiters, &waiter);
    OsCritLeave(&s.queueLock);

    if (PlatEventWait(waiter.event, waitMs) == 0) {
        PlatEventDestroy(waiter.event);
        return 1;
    }
    // Timed out: the item may have finished meanwhile, in which case the
    // waiter is already off its list and the event is set. Otherwise the
    // waiter leaves its list without the item being looked up again.
    OsCritEnter(&s.queueLock);
    const bool finished = PlatEventWait(waiter.event, 0) == 0;
    if (!finished)
        ListLinkUnlink(&waiter.link);
    OsCritLeave(&s.queueLock);
    PlatEventDestroy(waiter.event);
    return finished ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Workers
// ---------------------------------------------------------------------------

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Before a worker parks it watches the queue for a few microseconds: work
// that arrives in bursts then needs no wake-up call, which costs more than
// the spin.
constexpr uint64_t kSpinBeforeParkNs = 10000;
bool WorkArrivesSoon(ExeState &s) {
    const uint64_t until = PlatSpinClockNs() + kSpinBeforeParkNs;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (s.intake.load(std::memory_order_relaxed) || s.pendingCount.load(std::memory_order_relaxed))
                return true;
            CpuRelax();
        }
        if (PlatSpinClockNs() >= until)
            return false;
    }
}

uint32_t WorkerThread(ExeThread *thread) {
    ExeState &s = State();
    const uint32_t number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(thread->argument)) + 1;
    ExeFineClock clock;
    ExeFineClockInit(&clock);
    bool holdsToken = false;
    t_marker = 1;

    for (;;) {
        uint32_t wait = kPlatInfinite;
        bool runWork = true;
        // With no callback registered the pump would only report no wish.
        if (holdsToken || s.pumpCount.load(std::memory_order_acquire) != 0) {
            if (!holdsToken) {
                if (s.timerToken.fetch_add(1) + 1 == 0) {
                    holdsToken = true;
                } else {
                    s.timerToken.fetch_sub(1);
                }
            }
            if (holdsToken) {
                wait = ExeIoPump(ExeFineClockRead(&clock), number);
                if (wait != 0) {
                    s.timerToken.fetch_sub(1);
                    holdsToken = false;
                } else {
                    // The pump wants to run again at once: take no work item now.
                    runWork = false;
                }
            }
        }
        if (runWork) {
            OsCritEnter(&s.queueLock);
            // Items run back to back under one lock hand-over each; while pump
            // callbacks are registered the pump gets its turn after every item.
            while (WorkItem *item = NextPendingLocked(s)) {
                ExecuteItem(s, item);
                wait = 0;
                if (s.pumpCount.load(std::memory_order_relaxed) != 0)
                    break;
            }
            OsCritLeave(&s.queueLock);
        }
        if (wait == 0) {
            if (PlatEventWait(s.quitEvent, 0) == 0)
                break;
            continue;
        }
        if (WorkArrivesSoon(s))
            continue;
        // Counted idle before the last look: a queuer either sees the count
        // and wakes a worker, or its item is seen here.
        s.idleWorkers.fetch_add(1, std::memory_order_seq_cst);
        if (WorkWaiting(s)) {
            s.idleWorkers.fetch_sub(1, std::memory_order_seq_cst);
            continue;
        }
        PlatEvent *events[2] = {s.quitEvent, s.wakeEvent};
        const uint32_t hit = PlatEventWaitAny(events, 2, wait);
        s.idleWorkers.fetch_sub(1, std::memory_order_seq_cst);
        if (hit == 1) {
            s.wakePending.store(false, std::memory_order_seq_cst);
            // A queuer that came while the wake-up was still pending did not
            // signal, so its item may be meant for another idle worker: this
            // worker can be held inside the first item for as long as that
            // runs. Pass the wake-up on while new items wait.
            if (s.idleWorkers.load(std::memory_order_seq_cst) != 0 &&
                s.intake.load(std::memory_order_seq_cst) && !s.wakePending.exchange(true))
                PlatEventSet(s.wakeEvent);
        }
        if (hit == 0)
            break;
    }
    if (holdsToken)
        s.timerToken.fetch_sub(1);
    return 0;
}

void SvcStartWorkers() {
    ExeState &s = State();
    s.stopping.store(false);
    s.wakePending.store(false);  // a wake-up left over from the last stop only costs a spurious turn
    PlatEventReset(s.quitEvent);
    for (uintptr_t index = 0; index < 2; ++index) {
        if (!s.workers[index])
            s.workers[index] = ExeThreadCreate(WorkerThread, reinterpret_cast<void *>(index), u"W9xWorker");
    }
}

void SvcStopWorkers(uint32_t waitMs) {
    ExeState &s = State();
    OsCritEnter(&s.queueLock);
    DrainIntakeLocked(s);
    while (!ListIsEmpty(&s.pending) || !ListIsEmpty(&s.running)) {
        OsCritLeave(&s.queueLock);
        PlatSleepMs(10);
        OsCritEnter(&s.queueLock);
        DrainIntakeLocked(s);
    }
    s.stopping.store(true);
    OsCritLeave(&s.queueLock);
    PlatEventSet(s.quitEvent);
    for (int index = 1; index >= 0; --index) {
        if (s.workers[index]) {
            if (!ExeThreadWaitFor(s.workers[index], waitMs))
                PlatThreadClose(s.workers[index]);
            s.workers[index] = nullptr;
        }
    }
    ExeSocketThreadEnd();
}

}  // namespace

// ---------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------

void ExeIoInit() {
    ASSERT(!g_initialised);
    g_initialised = true;
    State();  // fills the service table
}

const ExeIoServices &ExeIoGetServices() {
    return State().services;
}

void ExeIoStart() {
    ExeState &s = State();
    if (s.exitHandlerRegistered.exchange(1) == 0)
        atexit(ExeIoExitCleanup);
    OsCritLock lock(&s.ioLock);
    s.services.startWorkers();
}

void ExeIoStop() {
    State().services.stop();
}

void ExeIoRun() {
    State().services.run();
}

void ExeIoSleep(uint32_t ms) {
    State().services.sleep(ms);
}

void ExeIoStopWorkers(uint32_t waitMs) {
    ExeState &s = State();
    OsCritLock lock(&s.ioLock);
    s.services.stopWorkers(waitMs);
}

void ExeIoPumpAdd(ExePumpProc callback) {
    ExeIoStart();
    ExeState &s = State();
    {
        OsCritLock lock(&s.pumpLock);
        s.pumpList.push_back(callback);
        s.pumpCount.store(static_cast<uint32_t>(s.pumpList.size()), std::memory_order_release);
    }
    // A worker that found the pump empty sleeps until woken: wake one so the
    // new callback runs without waiting for unrelated work.
    PlatEventSet(s.wakeEvent);
}

void ExeIoPumpRemove(ExePumpProc callback) {
    ExeState &s = State();
    OsCritLock lock(&s.pumpLock);
    for (size_t i = 0; i < s.pumpList.size(); ++i) {
        if (s.pumpList[i] == callback) {
            s.pumpList[i] = s.pumpList.back();
            s.pumpList.pop_back();
            s.pumpCount.store(static_cast<uint32_t>(s.pumpList.size()), std::memory_order_release);
            return;
        }
    }
}

uint32_t ExeIoPump(uint32_t now, uint32_t workerNumber) {
    ExeState &s = State();
    PropSetContext(nullptr);
    // Callbacks run without the lock, so they may add or remove callbacks.
    thread_local std::vector<ExePumpProc> copy;
    {
        OsCritLock lock(&s.pumpLock);
        copy.assign(s.pumpList.begin(), s.pumpList.end());
    }
    t_marker = 0;
    uint32_t wish = kExeNoWish;
    for (ExePumpProc callback : copy) {
        uint32_t r = callback(now, workerNumber);
        if (r < wish)
            wish = r;
    }
    t_marker = 1;
    PropSetContext(nullptr);
    return wish;
}

uint32_t ExeIoThreadMarker() {
    return t_marker;
}

uint32_t ExeWorkQueue(ExeWorkObject *object, void *request) {
    ExeState &s = State();
    if (s.stopping.load())
        FATAL("queueing work while the workers stop");
    WorkItem *item = NewItem(s);
    item->object = object;
    item->request = request;
    object->refCount.fetch_add(1);
    uint32_t sequenceId = s.lastSequenceId.fetch_add(1) + 1;
    if (sequenceId == 0)
        sequenceId = s.lastSequenceId.fetch_add(1) + 1;
    item->sequenceId = sequenceId;
    // A worker may take and free the item once it is on the intake.
    item->stackNext = s.intake.load(std::memory_order_relaxed);
    while (!s.intake.compare_exchange_weak(item->stackNext, item, std::memory_order_seq_cst,
                                           std::memory_order_relaxed)) {
    }
    if (s.idleWorkers.load(std::memory_order_seq_cst) != 0 && !s.wakePending.exchange(true))
        PlatEventSet(s.wakeEvent);
    return sequenceId;
}

uint32_t ExeWorkWait(ExeWorkObject *object, uint32_t sequenceId, uint32_t waitMs) {
    return State().services.workWait(object, sequenceId, waitMs);
}

void ExeWorkRelease(ExeWorkObject *object) {
    ExeState &s = State();
    OsCritLock lock(&s.queueLock);
    ReleaseLocked(object);
}

#if VD_TEST_BUILD
// Test seam: lets tests wrap the sequence counter without queueing 2^32 items.
void ExeWorkSetLastSequenceIdForTest(uint32_t id) {
    State().lastSequenceId.store(id);
}
#endif

uint32_t ExeIoMapWin32Error() {
    uint32_t error = PlatGetLastError();
    switch (error) {
    case 0: return kExeOk;
    case 2: return kExeNotFound;
    case 3: case 53: case 67: case 123: case 1231: case 1232: case 1351: return kExeBadPath;
    case 5: case 80: case 183: return kExeAccessDenied;
    case 32: return kExeSharing;
    default:
        LogPrintf(1, "Unexpected Win32 error [%#x]", error);
        return kExeBadPath;
    }
}

void ExeIoFatal(const char *format, ...) {
    char text[257];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    EdAssertFail(text, __FILE__, __LINE__);
}

void ExeIoExitCleanup() {
    ExeIoStopWorkers(kPlatInfinite);
    // Every timer and pump callback must have been removed by its owner.
    ExeTimerShutdown(kPlatInfinite);
    {
        ExeState &s = State();
        OsCritLock lock(&s.pumpLock);
        ASSERT(s.pumpList.empty());
    }
    ExeLookupShutdown(kPlatInfinite);
    ExeThreadShutdown(kPlatInfinite);
}
