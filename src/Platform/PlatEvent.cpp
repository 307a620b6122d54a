// Events over one process-wide mutex. Each waiting thread parks on its own
// condition variable and is linked into the waiter list of every event it
// waits for; setting an event wakes exactly those threads. One mutex keeps
// "wait for either of two events" simple and race-free; every operation
// under it is a few loads and stores, so it is never held for long.
#include "Platform/PlatApi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A waiting thread links one record into each event it waits for; all of its
// records point at the one condition variable it sleeps on.
struct Waiter {
    std::condition_variable *cond = nullptr;
    Waiter *next = nullptr;
};

std::mutex &EventLock() {
    static std::mutex *lock = new std::mutex;  // never destroyed: workers may outlive statics
    return *lock;
}

}  // namespace

struct PlatEvent {
    // Changed under EventLock, except that a poll (a wait of 0 ms) reads or
    // consumes it without the lock: a poll never parks, so it cannot miss a
    // wake-up.
    std::atomic<bool> signalled;
    bool manualReset;
    Waiter *waiters;  // threads parked on this event, guarded by EventLock
};

PlatEvent *PlatEventCreate(bool manualReset, bool initialState) {
    return new PlatEvent{initialState, manualReset, nullptr};
}

void PlatEventDestroy(PlatEvent *event) {
    delete event;
}

void PlatEventSet(PlatEvent *event) {
    std::lock_guard<std::mutex> guard(EventLock());
    event->signalled = true;
    for (Waiter *w = event->waiters; w; w = w->next)
        w->cond->notify_one();
}

void PlatEventReset(PlatEvent *event) {
    std::lock_guard<std::mutex> guard(EventLock());
    event->signalled = false;
}

uint32_t PlatEventWait(PlatEvent *event, uint32_t ms) {
    return PlatEventWaitAny(&event, 1, ms);
}

namespace {

// Takes the first signalled event (consuming an auto-reset one). A poll calls
// it without the lock. Returns its index or count when none is set.
unsigned TakeSignalled(PlatEvent *const *events, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        PlatEvent *e = events[i];
        if (e->manualReset ? e->signalled.load() : e->signalled.exchange(false))
            return i;
    }
    return count;
}

void Unlink(PlatEvent *event, Waiter *waiter) {
    for (Waiter **p = &event->waiters; *p; p = &(*p)->next) {
        if (*p == waiter) {
            *p = waiter->next;
            return;
        }
    }
}

}  // namespace

uint32_t PlatEventWaitAny(PlatEvent *const *events, unsigned count, uint32_t ms) {
    constexpr unsigned kMaxEvents = 4;
    if (count == 0 || count > kMaxEvents)
        return kPlatWaitTimeout;
    if (ms == 0) {
        unsigned hit = TakeSignalled(events, count);
        return hit < count ? hit : kPlatWaitTimeout;
    }
    std::unique_lock<std::mutex> lock(EventLock());
    unsigned hit = TakeSignalled(events, count);
    if (hit < count)
        return hit;

    std::condition_variable cond;
    Waiter waiters[kMaxEvents];
    for (unsigned i = 0; i < count; ++i) {
        waiters[i].cond = &cond;
        waiters[i].next = events[i]->waiters;
        events[i]->waiters = &waiters[i];
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        hit = TakeSignalled(events, count);
        if (hit < count)
            break;
        if (ms == kPlatInfinite) {
            cond.wait(lock);
        } else if (cond.wait_until(lock, deadline) == std::cv_status::timeout &&
                   std::chrono::steady_clock::now() >= deadline) {
            hit = TakeSignalled(events, count);
            break;
        }
    }
    for (unsigned i = 0; i < count; ++i)
        Unlink(events[i], &waiters[i]);
    return hit < count ? hit : kPlatWaitTimeout;
}
