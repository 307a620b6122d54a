// The avatar clock and its timed triggers.
//
// Triggers wait in a binary heap ordered by fire time and then by creation
// serial. A trigger stays queued while it fires, so that an event that
// cancels its own trigger only unlinks it; the firing step frees it.
#include <new>

#include "Avatar/AvInt.h"
#include "Base/rtl/Pool.h"

const AvTriggerKindRow kAvTriggerKinds[kAvTriggerKindCount] = {
    {0, 22, 0},     {1, 19, 0},  {1, 22, 0x40}, {1, 22, 0x100}, {1, 22, 0x200}, {1, 1, 0},  {1, 21, 0},
    {1, 22, 0},     {1, 22, 0},  {0, 22, 0x80}, {0, 22, 0},     {0, 22, 0},     {0, 22, 0}, {1, 22, 0},
    {1, 1, 0},      {1, 1, 0},   {1, 22, 0},    {0, 18, 0},     {1, 22, 0},     {1, 22, 0}, {0, 22, 0},
    {1, 22, 0},
};

namespace {

using IAgentView::CTrigger;

// An agent's trigger goes to its avatar's event slot; an avatar that no
// longer exists receives nothing.
void DeliverToAvatar(AgentId agent, CTrigger *trigger) {
    if (AvAgent *avatar = AvManagerGet(agent))
        avatar->Event(trigger);
}

// The clock itself is g_av.clock.
struct ClockState {
    uint32_t serial = 0;
    uint32_t firing = 0;  // nesting depth of FireTrigger
    AvTriggerEventSink sink = DeliverToAvatar;
    // The pool outlives the queue: a queue destroyed at exit clears the
    // links of the triggers it still holds.
    TNodePool<CTrigger> pool;
    CPriQueue<CTrigger, AvTriggerOrder> queue{offsetof(CTrigger, queueLink)};
};

ClockState &Clock() {
    static ClockState state;
    return state;
}

void UnlinkOwner(CTrigger *trigger) {
    ListLinkUnlink(&trigger->ownerLink);
    ListLinkInit(&trigger->ownerLink);
}

void Release(CTrigger *trigger) {
    ClockState &c = Clock();
    PriQRemove(&c.queue, trigger);
    UnlinkOwner(trigger);
    ListUnlinkAll(&trigger->attached);
    trigger->~CTrigger();
    c.pool.Free(trigger);
}

void FireTrigger(CTrigger *trigger) {
    ClockState &c = Clock();
    trigger->fired = 1;
    {
        // Counted down however the event ends (a test build's assertion
        // leaves as an exception).
        struct Firing {
            uint32_t &depth;
            explicit Firing(uint32_t &d) : depth(d) { ++depth; }
            ~Firing() { --depth; }
        } firing(c.firing);
        if (trigger->agent)
            c.sink(trigger->agent, trigger);
        else if (trigger->callback)
            trigger->callback(trigger);
    }
    Release(trigger);
}

CTrigger *Create(uint32_t kind, AgentId agent, IAgentView::TriggerCallback callback, float delay, uint32_t key,
                 uint32_t data) {
    ASSERTMSG(kind < kAvTriggerKindCount, "AvTriggerCreate: kind out of range");
    ClockState &c = Clock();
    CTrigger *trigger = new (c.pool.Alloc()) CTrigger();
    ListLinkInit(&trigger->ownerLink);
    ListInitOffset(&trigger->attached, offsetof(IAgentView::ActionChar, eventLink));
    trigger->agent = agent;
    trigger->kind = kind;
    trigger->callback = callback;
    trigger->key = key;
    trigger->data = data;
    trigger->fireTime = static_cast<float>(g_av.clock + delay);
    trigger->queueLink.priority = {trigger->fireTime, c.serial++};
    PriQPush(&c.queue, trigger);
    return trigger;
}

}  // namespace

void AvClockReset() {
    g_av.clock = 0.0;
}

double AvClockGet() {
    return g_av.clock;
}

void AvTriggerSetEventSink(AvTriggerEventSink sink) {
    Clock().sink = sink ? sink : DeliverToAvatar;
}

void AvTriggerTick(float elapsed) {
    ClockState &c = Clock();
    g_av.clock += elapsed;
    // A trigger that fires may create others; those due by now fire in this
    // same walk.
    while (CTrigger *first = PriQPeek(&c.queue)) {
        if (static_cast<double>(first->fireTime) > g_av.clock)
            break;
        FireTrigger(first);
    }
}

CTrigger *AvTriggerCreate(uint32_t kind, AgentId agent, float delay, uint32_t key, uint32_t data) {
    ASSERTMSG(agent != 0, "AvTriggerCreate: no agent");
    return Create(kind, agent, nullptr, delay, key, data);
}

CTrigger *AvTriggerCreateCallback(uint32_t kind, IAgentView::TriggerCallback callback, float delay, uint32_t key,
                                  uint32_t data) {
    return Create(kind, 0, callback, delay, key, data);
}

void AvTriggerFireNow(CTrigger *trigger) {
    ASSERT(trigger && !trigger->fired);
    FireTrigger(trigger);
}

void AvTriggerCancel(CTrigger *trigger) {
    ASSERT(trigger);
    if (trigger->fired) {
        // Cancelled from inside its own event: the firing step frees it.
        PriQRemove(&Clock().queue, trigger);
        UnlinkOwner(trigger);
        return;
    }
    Release(trigger);
}

void AvTriggerClearAll() {
    ClockState &c = Clock();
    ASSERTMSG(c.firing == 0, "AvTriggerClearAll: a trigger is firing");
    while (c.queue.Count())
        Release(PriQPeek(&c.queue));
    PriQDestroy(&c.queue);
    c.pool.FreeAll();
    c.serial = 0;
}

uint32_t AvTriggerCount() {
    return Clock().queue.Count();
}

uint32_t AvTriggerFiresOnFlush(uint32_t kind) {
    ASSERTMSG(kind < kAvTriggerKindCount, "AvTriggerFiresOnFlush: kind out of range");
    return kAvTriggerKinds[kind].flushFires;
}
