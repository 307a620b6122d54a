// Event contexts and the frame scheduler.
//
// The scheduler is one executive pump callback. Each call runs the frames of
// the contexts that are due, earliest first, and paces normal contexts to
// the frame rate: it sleeps (in steps of at most 4 ms) until 700 us remain
// before the next frame, then yields, and spins for the last 250 us.
//
// Scheduler state is under the scheduler lock, which is never held while a
// frame runs. A context that is running a frame is not in the heap.
//
// Life of the event system: idle (no contexts) -> active (the first context
// registered the pump and switched the time module to per-context time) ->
// stopping (the stop flag is set: every context receives the quit event at
// its next frame and no context can be added) -> idle again, with the run
// loop stopped when the last context ends. The stop flag is never cleared.
#include <cstring>
#include <mutex>
#include <new>

#include "App/EvtContext.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kMaxElapsedMs = 600000;
constexpr int64_t kSpinUs = 250;
// Each sleep of the pacing worker is a system call and a wake-up: a few long
// sleeps per frame instead of one per millisecond keep its CPU time low.
constexpr int64_t kMaxPaceSleepUs = 4000;
// The last sleep before a paced frame ends this long before it: a wake-up
// can come late by some hundred microseconds; from here the worker yields,
// and spins for the last kSpinUs.
constexpr int64_t kWakeMarginUs = 700;

uint64_t RealPerfCounter() {
    return OsPerfCounterGet();
}

constexpr EvtPlatform kExecutive = {
    RealPerfCounter, ExeTimeGetMs,    ExeTimeGetFileTime, ExeIoSleep,
    PlatSleepUs, ExeIoPumpAdd, ExeIoPumpRemove,    ExeIoStop,
};

struct Scheduler {
    OsCritSect lock;
    CPriQueue<EvtContext, EvtSchedOrder> heap{offsetof(EvtContext, schedLink), 64};
    uint32_t contextCount = 0;
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> frameRate{0};
    std::atomic<uint64_t> framePeriodUs{0};
    std::atomic<uint32_t> stop{0};
    void (*destroyHook)() = nullptr;
    const EvtPlatform *platform = &kExecutive;
};

// Built on first use and never destroyed: a worker may still run the pump
// while static destructors run.
Scheduler &Sched() {
    static Scheduler *s = [] {
        auto *state = new Scheduler;
        OsCritInit(&state->lock);
        return state;
    }();
    return *s;
}

uint32_t NextSequence() {
    return Sched().sequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

int64_t MicrosecondsSince(uint64_t start) {
    const uint64_t now = Sched().platform->perfCounter();
    return static_cast<int64_t>(now - start) / static_cast<int64_t>(kPlatPerfFrequency / 1000000);
}

// Every context in the heap becomes due at time; the heap is rebuilt.
// Called with the scheduler lock held.
void MakeAllDueLocked(uint32_t time) {
    Scheduler &s = Sched();
    const uint32_t count = s.heap.Count();
    if (!count)
        return;
    auto **all = static_cast<EvtContext **>(MemAlloc(count * sizeof(EvtContext *), 0, "EvtApi", __LINE__));
    for (uint32_t i = 0; i < count; ++i)
        all[i] = PriQPop(&s.heap);
    for (uint32_t i = 0; i < count; ++i) {
        all[i]->schedLink.priority.due = time;
        PriQPush(&s.heap, all[i]);
    }
    MemFree(all);
}

EvtContext *Current() {
    ASSERTMSG(PropGetContext(), "no current context");
    return static_cast<EvtContext *>(PropGet(kEvtPropSlot));
}

// ---------------------------------------------------------------------------
// The module slot
// ---------------------------------------------------------------------------

void *EvtSlotCreate() {
    Scheduler &s = Sched();
    {
        OsCritLock lock(&s.lock);
        if (s.contextCount++ == 0) {
            TimeContextEnable();
            s.platform->pumpAdd(EvtSchedulerPump);
        }
    }
    void *memory = MemAlloc(sizeof(EvtContext), kMemZero, "EvtApi", __LINE__);
    auto *context = new (memory) EvtContext{};
    EvtHandlerListsInit(context->handlers);
    EvtQueueInit(&context->queue);
    EvtTimersInit(context);
    context->frameStart = s.platform->perfCounter();
    OsCritInit(&context->lock);
    return context;
}

void EvtSlotDestroy(void *value) {
    auto *context = static_cast<EvtContext *>(value);
    Scheduler &s = Sched();
    if (context->flags & kEvtCtxNormal) {
        void (*hook)() = nullptr;
        {
            OsCritLock lock(&s.lock);
            hook = s.destroyHook;
            s.destroyHook = nullptr;
        }
        if (hook)
            hook();
        // The game has ended: every other context receives the quit event at
        // its next run.
        OsCritLock lock(&s.lock);
        if (!s.stop.exchange(1))
            MakeAllDueLocked(context->frame.lastRun);
    }
    EvtHandlerListsDestroy(context->handlers);
    EvtQueueDestroy(&context->queue);
    EvtTimersDestroy(context);
    OsCritDestroy(&context->lock);
    context->~EvtContext();
    MemFree(context);

    OsCritLock lock(&s.lock);
    ASSERT(s.contextCount != 0);
    if (--s.contextCount == 0) {
        s.platform->pumpRemove(EvtSchedulerPump);
        TimeContextDisable();
        s.platform->runStop();
    }
}

void RegisterSlot() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every context gets its own random generator (slot 0) and event
        // time record (slot 1), which every frame advances.
        RandomRegister();
        TimeRegister();
        PropRegisterCreate(kEvtPropSlot, EvtSlotCreate);
        PropRegisterDestroy(kEvtPropSlot, EvtSlotDestroy);
    });
}

// ---------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------

EvtContext *EvtContextCreate(uint32_t flags, EvtHandlerProc entry, uint32_t startBlockSize, const void *startBlock) {
    RegisterSlot();
    Scheduler &s = Sched();
    CPropContext *prop = PropContextCreate(kPropInteractive);
    ASSERT(prop);
    CPropContext *remembered = PropGetContext();
    PropSetContext(prop);
    auto *context = static_cast<EvtContext *>(PropGet(kEvtPropSlot));
    ASSERT(context);
    context->frame.nextInterval = 600000;
    context->flags = flags;
    context->prop = prop;
    context->frame.lastRun = context->startTime = s.platform->tickMs();
    if (!(flags & kEvtCtxPlayback))
        context->queue.flags |= kEvtQueueLive;
    context->schedLink.priority.sequence = NextSequence();
    context->schedLink.priority.due = context->frame.lastRun;
    EvtHandlerAdd(context->handlers, kEvtStart, entry, 0);
    const uint64_t fileTime = s.platform->fileTime();
    const EvtStartHeader header{static_cast<uint32_t>(fileTime), static_cast<uint32_t>(fileTime >> 32),
                                context->frame.lastRun, startBlockSize};
    ASSERTMSG(EvtQueuePost(&context->queue, kEvtStart, sizeof header, &header, startBlockSize, startBlock),
              "start block too large");
    PropSetContext(remembered);
    return context;
}

void EvtContextEnd(EvtContext *context) {
    PropContextDestroy(context->prop);
}

// Microseconds until the wake-up margin before the context's next paced frame.
int64_t PaceWaitUs(const EvtContext *context) {
    const int64_t period = static_cast<int64_t>(Sched().framePeriodUs.load(std::memory_order_relaxed));
    return period - MicrosecondsSince(context->frameStart) - kWakeMarginUs;
}

// When the context is due next: at once, or when the frame period since the
// last paced frame start has passed.
uint32_t EvtContextNextDue(const EvtContext *context) {
    Scheduler &s = Sched();
    const uint64_t period = s.framePeriodUs.load(std::memory_order_relaxed);
    if (s.frameRate.load(std::memory_order_relaxed) != 0) {
        const int64_t remaining = static_cast<int64_t>(period) - MicrosecondsSince(context->frameStart);
        if (remaining > 0)
            return context->frame.lastRun + static_cast<uint32_t>(remaining / 1000);
    }
    return context->frame.lastRun;
}

void EvtSchedulerInsert(EvtContext *context) {
    Scheduler &s = Sched();
    {
        OsCritLock lock(&s.lock);
        if (!s.stop.load()) {
            PriQPush(&s.heap, context);
            return;
        }
    }
    // Stopping: the context would never run and the run loop would wait for
    // it forever. End it at once instead.
    EvtContextEnd(context);
}

}  // namespace

// ---------------------------------------------------------------------------
// One frame
// ---------------------------------------------------------------------------

namespace {

// The crash report of a fault inside a frame of the normal context names the
// context: its map, its flags and how long it has run (at most 64 characters).
void WriteGameContext(EdReport *report, const void *arg) {
    const auto *context = static_cast<const EvtContext *>(arg);
    const uint32_t seconds = (context->frame.lastRun - context->startTime) / 1000;
    EdReportPrintf(report, "*--> %s <--*\r\n", "Game Context");
    EdReportPrintf(report, "MapId: %u\r\nFlags: 0x%x\r\nElapsedTime: %02u:%02u:%02u\r\n\r\n", context->mapId,
                   context->flags.load(std::memory_order_relaxed), seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

uint32_t EvtContextRun(EvtContext *context, uint32_t now) {
    Scheduler &s = Sched();
    int32_t elapsed = static_cast<int32_t>(now - context->frame.lastRun);
    if (elapsed < 0)
        elapsed = 0;
    if (static_cast<uint32_t>(elapsed) > kMaxElapsedMs)
        elapsed = kMaxElapsedMs;
    context->frame.lastRun = now;
    PropSetContext(context->prop);
    const bool normal = (context->flags & kEvtCtxNormal) != 0;
    if (normal) {
        EdSetThreadSection(WriteGameContext, context);
        EvtOsPump(&context->queue);
    }
    if (s.stop.load()) {
        EvtDispatchEvent(context, kEvtQuit, 0, nullptr, 1);
    } else if (context->flags & kEvtCtxStarted) {
        EvtDispatchEvent(context, kEvtTick, sizeof elapsed, &elapsed, 1);
        EvtDrainPosted(context);
        if (!(context->flags & kEvtCtxQuitSeen))
            EvtDispatchEvent(context, kEvtRender, sizeof elapsed, &elapsed, 1);
    } else {
        // The first posted record is the start event.
        EvtDrainPosted(context);
    }
    if (normal)
        EdSetThreadSection(nullptr, nullptr);
    if (context->flags & kEvtCtxQuitSeen) {
        EvtContextEnd(context);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The scheduler
// ---------------------------------------------------------------------------

uint32_t EvtSchedulerPump(uint32_t now, uint32_t worker) {
    ASSERT(worker != 0);
    Scheduler &s = Sched();
    const uint32_t pass = NextSequence();
    uint32_t result = kExeNoWish;
    bool normal = false;
    int64_t paceWaitUs = 0;  // how long before the next paced frame is due
    OsCritEnter(&s.lock);
    while (s.heap.Count() != 0) {
        EvtContext *context = PriQPeek(&s.heap);
        if (context->flags & kEvtCtxNormal) {
            if (context->boundWorker && context->boundWorker != worker) {
                result = 1;  // the other worker must take the pump
                break;
            }
            context->boundWorker = worker;
            normal = true;
            result = 0;
        }
        const uint32_t rate = s.frameRate.load(std::memory_order_relaxed);
        // Scheduled before this call began, and its time has come.
        const bool due = static_cast<int32_t>(pass - context->schedLink.priority.sequence) > 0 &&
                         static_cast<int32_t>(now - context->schedLink.priority.due) >= 0;
        if (!due) {
            result = context->schedLink.priority.due <= now ? 0 : context->schedLink.priority.due - now;
            if (normal && rate == 0)
                result = 0;
            if (normal && rate != 0)
                paceWaitUs = PaceWaitUs(context);
            break;
        }
        if (rate != 0 && normal) {
            const int64_t period = static_cast<int64_t>(s.framePeriodUs.load(std::memory_order_relaxed));
            int64_t remaining = period - MicrosecondsSince(context->frameStart);
            if (remaining > kSpinUs) {
                result = 1;
                paceWaitUs = remaining - kWakeMarginUs;
                break;
            }
            while (remaining > 0)
                remaining = period - MicrosecondsSince(context->frameStart);
            context->frameStart = s.platform->perfCounter();
        }
        PriQPop(&s.heap);
        OsCritLeave(&s.lock);
        const uint32_t goesOn = EvtContextRun(context, now);
        OsCritEnter(&s.lock);
        if (goesOn) {
            context->schedLink.priority.sequence = NextSequence();
            context->schedLink.priority.due = EvtContextNextDue(context);
            PriQPush(&s.heap, context);
            if (normal && rate != 0) {
                const int64_t period = static_cast<int64_t>(s.framePeriodUs.load(std::memory_order_relaxed));
                const int64_t wait = (period - MicrosecondsSince(context->frameStart)) / 1000;
                if (wait > 0)
                    result = static_cast<uint32_t>(wait);
                paceWaitUs = PaceWaitUs(context);
            }
        }
    }
    OsCritLeave(&s.lock);
    PropSetContext(nullptr);
    if (normal && result != 0) {
        // Before a paced frame, sleep until the wake-up margin remains, in
        // steps of at most kMaxPaceSleepUs so that a stop is seen soon; then
        // yield (a sleep of 0 ms) until 250 us remain, which the next call
        // spins away. Otherwise 1 ms.
        if (paceWaitUs > 0)
            s.platform->sleepUs(static_cast<uint32_t>(paceWaitUs < kMaxPaceSleepUs ? paceWaitUs : kMaxPaceSleepUs));
        else
            s.platform->sleep(result == 1 ? 0 : 1);
        result = 0;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------

void EvtRunContext(EvtHandlerProc entry, uint32_t startBlockSize, const void *startBlock) {
    ASSERTMSG(!PropGetContext(), "a context is current");
    ASSERT(entry);
    EvtContext *context = EvtContextCreate(kEvtCtxNormal, entry, startBlockSize, startBlock);
    ASSERT(context);
    EvtSchedulerInsert(context);
}

EvtContext *EvtCurrentContext() {
    ASSERTMSG(PropGetContext(), "no current context");
    auto *context = static_cast<EvtContext *>(PropGet(kEvtPropSlot));
    ASSERTMSG(context, "no event context");
    return context;
}

EvtContext *EvtGetContext() {
    return Current();
}

uint32_t EvtIsPlayback() {
    EvtContext *context = Current();
    ASSERT(context);
    return (context->flags & kEvtCtxPlayback) ? 1 : 0;
}

uint32_t EvtIsStopping() {
    return Sched().stop.load() ? 1 : 0;
}

void EvtStop() {
    if (PropGetContext()) {
        EvtContext *context = Current();
        ASSERTMSG(context, "no event context");
        if (context->flags & kEvtCtxPlayback)
            return;
    }
    Scheduler &s = Sched();
    OsCritLock lock(&s.lock);
    s.stop.store(1);
    if (s.contextCount != 0) {
        MakeAllDueLocked(s.platform->tickMs());
    } else {
        s.platform->runStop();
    }
}

void EvtQuit() {
    EvtContext *context = Current();
    ASSERTMSG(context, "no event context");
    EvtQueuePost(&context->queue, kEvtQuit, 0, nullptr, 0, nullptr);
    Scheduler &s = Sched();
    OsCritLock lock(&s.lock);
    context->schedLink.priority.due = context->frame.lastRun;
    PriQUpdate(&s.heap, context);
}

void EvtSetFrameRate(uint32_t framesPerSecond) {
    Scheduler &s = Sched();
    s.frameRate.store(framesPerSecond, std::memory_order_relaxed);
    s.framePeriodUs.store(framesPerSecond ? 1000000ull / framesPerSecond : 0, std::memory_order_relaxed);
}

uint32_t EvtGetFrameRate() {
    return Sched().frameRate.load(std::memory_order_relaxed);
}

void EvtSetMapId(uint32_t mapId) {
    EvtContext *context = Current();
    ASSERTMSG(context, "no event context");
    context->mapId = mapId;
}

void EvtSetDestroyHook(void (*hook)()) {
    Scheduler &s = Sched();
    OsCritLock lock(&s.lock);
    s.destroyHook = hook;
}

void EvtContextMakeDue(EvtContext *context, uint32_t time) {
    Scheduler &s = Sched();
    OsCritLock lock(&s.lock);
    if (static_cast<int32_t>(time - context->schedLink.priority.due) <= 0) {
        context->schedLink.priority.due = time;
        context->schedLink.priority.sequence = NextSequence();
        PriQUpdate(&s.heap, context);
    }
}

void EvtContextWake(EvtContext *context) {
    EvtContextMakeDue(context, Sched().platform->tickMs());
}

#if VD_TEST_BUILD
void EvtSetPlatformForTest(const EvtPlatform *platform) {
    Scheduler &s = Sched();
    OsCritLock lock(&s.lock);
    ASSERT(s.contextCount == 0);
    s.platform = platform ? platform : &kExecutive;
}

void EvtResetForTest() {
    Scheduler &s = Sched();
    OsCritLock lock(&s.lock);
    ASSERT(s.contextCount == 0);
    s.stop.store(0);
    s.destroyHook = nullptr;
    EvtSetFrameRate(0);
}

uint32_t EvtContextCountForTest() {
    Scheduler &s = Sched();
    OsCritLock lock(&s.lock);
    return s.contextCount;
}
#endif
