// Executive timers: one thread ("ExeTimer") keeps the timers in a queue by
// due time and runs each due callback with the timer's module context
// current.
//
// Invariants (under the timer lock):
//   - a timer is in the queue exactly when it is scheduled; while its
//     callback runs it is out of the queue;
//   - a deleted timer is on the delete list until the timer thread frees it,
//     which it does before it looks at the queue again, so a deleted timer
//     never starts its callback after its deletion was seen;
//   - only the timer thread frees timers, and never while their callback
//     runs.
#include <atomic>
#include <cstddef>
#include <new>

#include "Base/exe/ExeApi.h"
#include "Base/exe/ExePriv.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/PriQ.h"
#include "Base/rtl/Prop.h"
#include "Platform/PlatApi.h"

struct ExeTimer {
    CPriQLinkTime link;  // in the timer queue; its priority is the due time
    ExeTimerProc callback;
    void *argument;
    CPropContext *context;
    CListLink deleteLink;
    uint32_t warned;  // a negative delay was logged
};

namespace {

struct TimerState {
    OsCritSect lock;
    CPriQueue<ExeTimer, PriQTimeOrder> queue{offsetof(ExeTimer, link), 64};
    CList<ExeTimer> deleted{offsetof(ExeTimer, deleteLink)};
    HExeThread thread = nullptr;
    PlatEvent *event = nullptr;  // auto reset: the queue's top changed, or the end
    std::atomic<bool> running{false};
    // The timer whose callback runs now; read without the lock by deleters
    // that wait for it.
    std::atomic<const ExeTimer *> runningTimer{nullptr};
    uint32_t syncRequested = 0;              // under the lock
    std::atomic<uint32_t> syncCompleted{0};  // the last request a full pass has seen
};

// Never destroyed: the timer thread may outlive static destructors.
TimerState &ExeTimerState() {
    static TimerState *state = [] {
        auto *s = new TimerState;
        OsCritInit(&s->lock);
        return s;
    }();
    return *state;
}

thread_local bool t_onTimerThread = false;

// REQUIRES: the timer lock.
uint32_t CorrectDelay(ExeTimer *timer, uint32_t delay) {
    if (static_cast<int32_t>(delay) >= 0 || delay == kExeTimerNever)
        return delay;
    if (!timer->warned) {
        LogPrintf(2, "ExeTimer: negative sleep from %p", reinterpret_cast<void *>(timer->callback));
        timer->warned = 1;
    }
    return kExeTimerNegativeDelay;
}

// REQUIRES: the timer lock.
void Schedule(TimerState &s, ExeTimer *timer, uint32_t due, bool keepEarlier) {
    if (timer->link.queue) {
        int32_t later = static_cast<int32_t>(timer->link.priority - due);
        if (later == 0 || (keepEarlier && later < 0))
            return;
        timer->link.priority = due;
        PriQUpdate(&s.queue, timer);
    } else {
        timer->link.priority = due;
        PriQPush(&s.queue, timer);
    }
}

// REQUIRES: the timer lock.
void FreeDeleted(TimerState &s) {
    while (!ListIsEmpty(&s.deleted)) {
        ExeTimer *timer = ListFirst(&s.deleted);
        ListUnlink(&s.deleted, timer);
        PriQRemove(&s.queue, timer);
        timer->~ExeTimer();
        MemFree(timer);
    }
}

// Entered and left with the timer lock; the callback runs without it.
uint32_t RunCallback(TimerState &s, ExeTimer *timer) {
    s.runningTimer.store(timer, std::memory_order_release);
    OsCritLeave(&s.lock);
    PropSetContext(timer->context);
    uint32_t next = timer->callback(timer->argument);
    s.runningTimer.store(nullptr, std::memory_order_release);
    PropSetContext(nullptr);
    OsCritEnter(&s.lock);
    return next;
}

uint32_t TimerThread(ExeThread *) {
    TimerState &s = ExeTimerState();
    t_onTimerThread = true;
    for (;;) {
        uint32_t wait;
        PlatEvent *event;
        {
            OsCritLock lock(&s.lock);
            const uint32_t sync = s.syncRequested;
            uint32_t now = ExeTimeGetMs();
            for (;;) {
                FreeDeleted(s);
                ExeTimer *top = PriQPeek(&s.queue);
                if (!top) {
                    wait = kPlatInfinite;
                    break;
                }
                int32_t left = static_cast<int32_t>(top->link.priority - now);
                if (left > 0) {
                    wait = static_cast<uint32_t>(left);
                    break;
                }
                PriQPop(&s.queue);
                uint32_t next = RunCallback(s, top);
                now = ExeTimeGetMs();
                // A re-arm the callback made itself to an earlier time stands.
                if (next != kExeTimerNever)
                    Schedule(s, top, now + CorrectDelay(top, next), true);
            }
            s.syncCompleted.store(sync, std::memory_order_release);
            event = s.event;
        }
        PlatEventWait(event, wait);
        if (!s.running.load(std::memory_order_acquire))
            return 0;
    }
}

}  // namespace

void ExeTimerCreate(ExeTimer **timer, ExeTimerProc callback, uint32_t delayMs, void *argument,
                    CPropContext *context) {
    ASSERT(timer && callback);
    TimerState &s = ExeTimerState();
    auto *t = new (MemAlloc(sizeof(ExeTimer), kMemZero, "ExeTimer", __LINE__)) ExeTimer();
    t->callback = callback;
    t->argument = argument;
    t->context = context;
    *timer = t;
    PlatEvent *wake = nullptr;
    {
        OsCritLock lock(&s.lock);
        if (!s.thread) {
            s.running.store(true, std::memory_order_release);
            s.event = PlatEventCreate(false, false);
            if (!s.event)
                ExeIoFatal("CreateEvent %u", PlatGetLastError());
            s.thread = ExeThreadCreate(TimerThread, nullptr, u"ExeTimer");
        }
        if (delayMs != kExeTimerNever) {
            t->link.priority = ExeTimeGetMs() + delayMs;
            PriQPush(&s.queue, t);
            if (PriQPeek(&s.queue) == t)
                wake = s.event;
        }
    }
    if (wake)
        PlatEventSet(wake);
}

void ExeTimerSet(ExeTimer *timer, uint32_t delayMs, uint32_t flags) {
    ASSERT(timer);
    TimerState &s = ExeTimerState();
    const bool keepEarlier = (flags & kExeTimerKeepEarlier) != 0;
    PlatEvent *wake = nullptr;
    {
        OsCritLock lock(&s.lock);
        if (delayMs == kExeTimerNever) {
            if (!keepEarlier)
                PriQRemove(&s.queue, timer);
            return;
        }
        Schedule(s, timer, ExeTimeGetMs() + CorrectDelay(timer, delayMs), keepEarlier);
        if (PriQPeek(&s.queue) == timer)
            wake = s.event;
    }
    if (wake)
        PlatEventSet(wake);
}

void ExeTimerDelete(ExeTimer *timer, uint32_t flags) {
    ASSERT(timer);
    TimerState &s = ExeTimerState();
    if (flags & kExeTimerWait) {
        // A worker running work items must never block.
        ASSERTMSG(ExeIoThreadMarker() == 0, "AssertCanWait");
        // Waiting for the callback from inside it would never end.
        ASSERT(!(t_onTimerThread && s.runningTimer.load(std::memory_order_acquire) == timer));
    }
    {
        OsCritLock lock(&s.lock);
        ASSERT(!ListIsLinked(&s.deleted, timer));
        ListPushBack(&s.deleted, timer);
    }
    if (flags & kExeTimerWait) {
        while (s.runningTimer.load(std::memory_order_acquire) == timer)
            PlatSleepMs(1);
    }
}

void ExeTimerShutdown(uint32_t waitMs) {
    TimerState &s = ExeTimerState();
    HExeThread thread;
    PlatEvent *event;
    {
        OsCritLock lock(&s.lock);
        s.running.store(false, std::memory_order_release);
        thread = s.thread;
        event = s.event;
    }
    bool ended = true;
    if (thread) {
        PlatEventSet(event);
        ended = ExeThreadWaitFor(thread, waitMs);
        if (!ended)
            PlatThreadClose(thread);
    }
    OsCritLock lock(&s.lock);
    s.thread = nullptr;
    // A thread that did not end may still wait on the event: it is kept.
    if (ended && s.event)
        PlatEventDestroy(s.event);
    s.event = nullptr;
    FreeDeleted(s);
    ASSERT(s.queue.Count() == 0);
}

bool ExeTimerHasWarned(const ExeTimer *timer) {
    ASSERT(timer);
    OsCritLock lock(&ExeTimerState().lock);
    return timer->warned != 0;
}

#if VD_TEST_BUILD
bool ExeTimerSyncForTest() {
    TimerState &s = ExeTimerState();
    uint32_t target;
    PlatEvent *event;
    {
        OsCritLock lock(&s.lock);
        if (!s.thread)
            return false;
        target = ++s.syncRequested;
        event = s.event;
    }
    PlatEventSet(event);
    for (int i = 0; i < 5000; ++i) {
        if (static_cast<int32_t>(s.syncCompleted.load(std::memory_order_acquire) - target) >= 0)
            return true;
        PlatSleepMs(1);
    }
    return false;
}
#endif
