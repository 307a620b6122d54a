// Agent clocks: a 32-bit millisecond time and a heap of the items waiting
// for moments of it, fired in due order as the clock advances.
#include "Base/rtl/Log.h"
#include "Engine/Agent/AgInt.h"

namespace {

// Stands for any timer when the link's place is measured.
struct ProbeTimer final : CAgentTimer {
    ProbeTimer() : CAgentTimer(0) {}
    void OnTimer() override {}
};

int32_t DelayOf(const AgClock *clock, uint32_t due) {
    return static_cast<int32_t>(due - clock->clock);
}

void CheckDue(const AgClock *clock, uint32_t due) {
    const int32_t delay = DelayOf(clock, due);
    ASSERTMSG(delay >= 0, "agent timer due before its clock");
    ASSERTMSG(delay > 0 || !clock->manyAtOnce, "too many agent timers at one clock time");
}

AgClock *OwnerOf(const CAgentTimer *item) {
    return static_cast<AgClock *>(item->link.queue);
}

void Schedule(CAgentTimer *item, uint32_t due, uint32_t setIndex) {
    if (AgClock *clock = OwnerOf(item)) {
        CheckDue(clock, due);
        item->link.priority.due = due;
        PriQUpdate(clock, item);
        return;
    }
    item->link.priority.due = due;
    AgClockInsert(&AgGetContext()->sets[setIndex].clock, item);
}

}  // namespace

uintptr_t AgTimerLinkOffset() {
    static const uintptr_t offset = [] {
        ProbeTimer probe;
        const CAgentTimer *base = &probe;
        return reinterpret_cast<uintptr_t>(&base->link) - reinterpret_cast<uintptr_t>(base);
    }();
    return offset;
}

int32_t AgClockAdvance(AgClock *clock, int32_t ms) {
    ASSERTMSG(ms >= 0, "agent clock advanced by a negative time");
    ASSERTMSG(!clock->busy, "agent clock advanced while advancing");
    clock->busy = 1;
    clock->end = clock->clock + static_cast<uint32_t>(ms);
    uint32_t remaining = static_cast<uint32_t>(ms);
    uint32_t firedNow = 0;  // items fired at the current clock time
    for (;;) {
        // Notifications of the last item reach their handlers before the
        // next item sees the agents.
        AgNotifyDispatch();
        CAgentTimer *item = PriQPeek(clock);
        if (!item)
            break;
        const uint32_t due = item->link.priority.due;
        if (due == clock->clock) {
            // The server decides how much happens at one moment (thousands
            // of spawns at one server time): past the limit the rest wait
            // for the next advance, and the clock waits at this time with
            // them rather than pass items that are due.
            if (firedNow >= kAgMaxFiringsAtOnce) {
                LogReport(2, __FILE__, __LINE__, "Agents: over %u timers at one clock time, the rest wait a step",
                          kAgMaxFiringsAtOnce);
                clock->manyAtOnce = 0;
                clock->busy = 0;
                return 1;
            }
            clock->manyAtOnce = firedNow >= kAgManyAtOnceFirings;
            ++firedNow;
        } else {
            const int32_t delay = DelayOf(clock, due);
            ASSERTMSG(delay > 0, "agent timer due before its clock");
            if (static_cast<uint32_t>(delay) > remaining)
                break;
            clock->clock = due;
            remaining -= static_cast<uint32_t>(delay);
            // This firing is the first at the new time, so the limits count
            // the same whether or not the clock had to move to reach it.
            firedNow = 1;
            clock->manyAtOnce = 0;
        }
        PriQPop(clock);
        item->OnTimer();
    }
    clock->clock += remaining;
    clock->manyAtOnce = 0;
    clock->busy = 0;
    const CAgentTimer *next = PriQPeek(clock);
    if (!next)
        return -1;
    const int32_t until = DelayOf(clock, next->link.priority.due);
    ASSERTMSG(until > 0, "agent timer left due at its clock");
    return until;
}

void AgClockInsert(AgClock *clock, CAgentTimer *item) {
    ASSERTMSG(!item->IsQueued(), "agent timer inserted twice");
    CheckDue(clock, item->link.priority.due);
    PriQPush(clock, item);
}

void AgClockSet(AgClock *clock, uint32_t t) {
    // Every due time moves by the same amount, so the heap order holds.
    const uint32_t shift = t - clock->clock;
    for (void *element : clock->heap)
        static_cast<CAgentTimer *>(element)->link.priority.due += shift;
    clock->clock = t;
}

void AgTimerSchedule(CAgentTimer *item, uint32_t due) {
    Schedule(item, due, kAgSetServer);
}

void AgTimerScheduleDisplay(CAgentTimer *item, uint32_t due) {
    Schedule(item, due, kAgSetDisplay);
}

uint32_t AgTimerGetDue(const CAgentTimer *item) {
    ASSERTMSG(item->IsQueued(), "due time of an agent timer that waits for nothing");
    return item->link.priority.due;
}

void AgTimerCancel(CAgentTimer *item) {
    if (AgClock *clock = OwnerOf(item))
        PriQRemove(clock, item);
}

struct AgClientTimer final : CAgentTimer {
    AgClientTimer(AgClientTimerFn f, void *o) : CAgentTimer(0), fn(f), owner(o) {}
    ~AgClientTimer() override { AgTimerCancel(this); }
    void OnTimer() override { fn(owner, link.priority.due); }
    AgClientTimerFn fn;
    void *owner;
};

AgClientTimer *AgClientTimerCreate(AgClientTimerFn fn, void *owner) {
    ASSERTMSG(fn, "agent timer without a callback");
    return new AgClientTimer(fn, owner);
}

void AgClientTimerDestroy(AgClientTimer *timer) {
    delete timer;
}

void AgTimerArm(AgClientTimer *timer, uint32_t due) {
    AgTimerSchedule(timer, due);
}

void AgClientTimerCancel(AgClientTimer *timer) {
    AgTimerCancel(timer);
}

void AgTimerSchedule(AgClientTimer *timer, uint32_t mask, uint32_t count, const uint32_t *times) {
    ASSERTMSG(count <= 32, "more times than mask bits");
    bool found = false;
    uint32_t earliest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(mask >> i & 1))
            continue;
        if (!found || int32_t(times[i] - earliest) < 0)
            earliest = times[i];
        found = true;
    }
    if (found)
        AgTimerSchedule(static_cast<CAgentTimer *>(timer), earliest);
    else
        AgTimerCancel(timer);
}

uint32_t AgGetTime() {
    return AgGetContext()->sets[kAgSetServer].clock.clock;
}

uint32_t AgGetAdvanceEnd() {
    const AgClock &clock = AgGetContext()->sets[kAgSetServer].clock;
    return clock.busy ? clock.end : clock.clock;
}

uint32_t AgGetDisplayTime() {
    return AgGetContext()->sets[kAgSetDisplay].clock.clock;
}
