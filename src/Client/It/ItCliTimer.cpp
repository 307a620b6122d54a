// The event queue of ItemTimer on the agent clock, and the item client's
// assignment timers: an item assigned to an owner agent for a time shows
// that owner on its avatar until the time is up or the server ends it.
#include <bit>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItemTimer.h"

namespace {

const ItemTimerClock kItemTimerAgentClock = {
    .now = AgGetTime,
    .create = AgClientTimerCreate,
    .arm = AgTimerArm,
    .cancel = AgClientTimerCancel,
    .destroy = AgClientTimerDestroy,
};
// Calls on an agent timer go through whatever clock this points to at that moment, destruction
// included, so swap it only while no ItemTimer exists.
const ItemTimerClock *g_itemTimerClock = &kItemTimerAgentClock;

// Due times wrap with the 32-bit agent clock.
bool ItemTimerDueAtOrBefore(uint32_t due, uint32_t other) {
    // The signed difference keeps order across the wrap: due 0x10 against other 0xFFFFFFF0 gives
    // +32, so it counts as later. This holds while the two times are less than 2^31 ms apart.
    return int32_t(due - other) <= 0;
}

void ItemTimerOnAgentClock(void *owner, uint32_t) {
    static_cast<ItemTimer *>(owner)->Fired();
}

// The assignment of one item: its entry in the context's table, the owner
// and what is left of the time after the queued step.
class ItCliAssignTimer final : public ItemTimer {
public:
    ItCliAssignTimer(ItCliContext *context, uint32_t itemId) : m_context(context) {
        m_entry.itemId = itemId;
        m_entry.timer = this;
        HashInsert(&context->timers, &m_entry, HashDword(itemId));
    }
    // Leaving the table here is what lets ItCliItemTimersRelease reach an empty list and
    // ItCliItemTimerStart notice a timer that has already ended.
    ~ItCliAssignTimer() override { HashRemove(&m_context->timers, &m_entry); }

    void Expired(uint32_t a, uint32_t b) override;

    uint32_t owner = 0;
    uint64_t remainingMs = 0;

private:
    ItCliContext *m_context;
    ItCliTimerEntry m_entry{};
};

ItCliTimerEntry *ItCliTimerFind(ItCliContext *context, uint32_t itemId) {
    return HashFindDword(&context->timers, &ItCliTimerEntry::itemId, itemId);
}

uint32_t ItCliAssignStep(uint64_t remainingMs) {
    return remainingMs > kItCliAssignStepMs ? kItCliAssignStepMs : uint32_t(remainingMs);
}

// Runs once per step, and only the step that finds remainingMs at 0 ends the assignment. For
// 10000000 ms the start queues 4194303 and leaves 5805697; the first expiry queues 4194303 and
// leaves 1611394; the second queues 1611394 and leaves 0; the third clears the owner and the state
// bit.
void ItCliAssignTimer::Expired(uint32_t a, uint32_t b) {
    (void)b;
    // A long assignment goes on with its next step.
    if (remainingMs) {
        // The step is above 0 here, so ItemTimerAddEvent queues it and does not call back into
        // Expired.
        const uint32_t step = ItCliAssignStep(remainingMs);
        remainingMs -= step;
        ItemTimerAddEvent(this, a, step, 0);
        return;
    }
    ItCliItem *item = ItCliItemFind(m_entry.itemId);
    if (!item || !(item->state & kItCliStateAssigned)) {
        // Remaking and destroying an item cancel its timer first; a timer
        // that outlived its assignment only goes.
        LogRateLimited(2, __FILE__, __LINE__, "ItCliAssign: timer of item %u without its assignment", m_entry.itemId);
    } else {
        if (item->agent)
            AvItemAgentSetOwner(item->agent, 0);
        item->state &= uint8_t(~kItCliStateAssigned);
    }
    ItemTimerRemoveEvent(this, a);
    // Deletes this object, so neither this method nor its callers, Fired and ItemTimerAddEvent,
    // may touch the timer afterwards.
    ItemTimerDestroy(this);
}

}  // namespace

// ---------------------------------------------------------------------------
// ItemTimer
// ---------------------------------------------------------------------------
const ItemTimerClock &ItemTimerRealClock() {
    return kItemTimerAgentClock;
}

#if VD_TEST_BUILD
void ItemTimerSetClockForTest(const ItemTimerClock *clock) {
    g_itemTimerClock = clock ? clock : &kItemTimerAgentClock;
}
#endif

ItemTimer::ItemTimer() : m_agentTimer(g_itemTimerClock->create(ItemTimerOnAgentClock, this)) {}

// Events are dropped silently because a virtual call from a base destructor would no longer reach
// the derived Cancelled. ItemTimerDestroy is the way out that reports them.
ItemTimer::~ItemTimer() {
    while (Event *event = m_head) {
        m_head = event->next;
        delete event;
    }
    g_itemTimerClock->destroy(m_agentTimer);
}

void ItemTimer::Cancelled(uint32_t, uint32_t) {}

uint32_t ItemTimer::PendingCount() const {
    uint32_t n = 0;
    for (const Event *e = m_head; e; e = e->next)
        ++n;
    return n;
}

// Has to follow a change of m_head while the timer lives on, or the agent timer would keep waiting
// for the former head. The due time passed is absolute, not a delay.
void ItemTimer::ArmHead() {
    if (m_head)
        g_itemTimerClock->arm(m_agentTimer, m_head->due);
    else
        g_itemTimerClock->cancel(m_agentTimer);
}

void ItemTimer::Fired() {
    Event *head = m_head;
    ASSERTMSG(head, "ItemTimer fired without an event");
    m_head = head->next;
    ArmHead();
    // expired may delete this timer; the event is already out of it.
    Expired(head->a, head->b);
    delete head;
}

void ItemTimerAddEvent(ItemTimer *timer, uint32_t a, uint32_t delay, uint32_t b) {
    // The callback runs inside this call and may delete the timer, so a caller passing 0 must not
    // assume the timer still exists on return.
    if (delay == 0) {
        timer->Expired(a, b);
        return;
    }
    auto *event = new ItemTimer::Event{g_itemTimerClock->now() + delay, a, b, nullptr};
    ItemTimer::Event **at = &timer->m_head;
    // Stepping past equal due times keeps events in the order they were added: with 100 and 200
    // queued, a new 100 lands between them.
    while (*at && ItemTimerDueAtOrBefore((*at)->due, event->due))
        at = &(*at)->next;
    event->next = *at;
    *at = event;
    if (timer->m_head == event)
        timer->ArmHead();
}

void ItemTimerRemoveEvent(ItemTimer *timer, uint32_t a) {
    ItemTimer::Event **at = &timer->m_head;
    while (*at && (*at)->a != a)
        at = &(*at)->next;
    ItemTimer::Event *event = *at;
    if (!event)
        return;
    const bool wasHead = event == timer->m_head;
    *at = event->next;
    if (wasHead)
        timer->ArmHead();
    // The event is already unlinked and the next head armed, so Cancelled sees the queue without
    // it.
    timer->Cancelled(event->a, event->b);
    delete event;
}

void ItemTimerDestroy(ItemTimer *timer) {
    // Rereads the head on each pass, so events that Cancelled adds are drained too. The agent
    // timer is not rearmed, as the destructor destroys it.
    while (ItemTimer::Event *event = timer->m_head) {
        timer->m_head = event->next;
        timer->Cancelled(event->a, event->b);
        delete event;
    }
    delete timer;
}

// ---------------------------------------------------------------------------
// Assignments
// ---------------------------------------------------------------------------
uint64_t ItCliAssignMsOfSeconds(uint32_t secondsBits) {
    // The argument is a bit pattern, not a number: 0x3FC00000 is 1.5f and yields 1500 ms.
    const double seconds = double(std::bit_cast<float>(secondsBits));
    if (!(seconds > 0))  // NaN and negatives end at once
        return 0;
    const double ms = std::round(seconds * 1000.0);
    // The cap is tested before the cast because converting a double beyond the range of uint64_t
    // is undefined; infinity ends up at the cap as well.
    return ms >= double(kItCliAssignMaxMs) ? kItCliAssignMaxMs : uint64_t(ms);
}

ItemTimer *ItCliItemTimerStart(uint64_t durationMs, uint32_t owner, uint32_t itemId) {
    ItCliContext *context = ItCliGetContext();
    ItCliAssignTimer *timer;
    if (ItCliTimerEntry *entry = ItCliTimerFind(context, itemId))
        timer = static_cast<ItCliAssignTimer *>(entry->timer);
    else
        timer = new ItCliAssignTimer(context, itemId);
    timer->owner = owner;
    const uint32_t step = ItCliAssignStep(durationMs);
    // Set before the event is added, since a step of 0 runs Expired at once and it reads this
    // field.
    timer->remainingMs = durationMs - step;
    ItemTimerAddEvent(timer, 0, step, 0);
    // Looked up afresh because a zero duration has already deleted the timer, leaving the local
    // pointer dangling.
    ItCliTimerEntry *entry = ItCliTimerFind(context, itemId);
    return entry ? entry->timer : nullptr;
}

uint32_t ItCliItemTimerGetOwner(uint32_t itemId, uint32_t *owner) {
    *owner = 0;
    const ItCliTimerEntry *entry = ItCliTimerFind(ItCliGetContext(), itemId);
    if (!entry)
        return 0;
    *owner = static_cast<const ItCliAssignTimer *>(entry->timer)->owner;
    return 1;
}

void ItCliItemTimerCancel(uint32_t itemId) {
    ItCliItem *item = ItCliItemFind(itemId);
    if (!item) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliAssign: cancel for item %u, which does not exist", itemId);
        return;
    }
    if (!(item->state & kItCliStateAssigned))
        return;
    // Destroying the timer does not run Expired, so the avatar's owner and the state bit are
    // cleared below. An assigned item without a timer is still cleared.
    if (ItCliTimerEntry *entry = ItCliTimerFind(ItCliGetContext(), itemId))
        ItemTimerDestroy(entry->timer);
    if (item->agent)
        AvItemAgentSetOwner(item->agent, 0);
    item->state &= uint8_t(~kItCliStateAssigned);
}

// Leaves the items' state bits and avatars alone. It must run while the context is alive, because
// each timer removes itself from that context's table.
void ItCliItemTimersRelease(ItCliContext *context) {
    while (ItCliTimerEntry *entry = ListFirst(&context->timers.all))
        ItemTimerDestroy(entry->timer);
}

void ItCliItemAssign(uint32_t itemId, uint32_t owner, uint32_t secondsBits) {
    ItCliItem *item = ItCliItemFind(itemId);
    if (!item || !(item->state & kItCliStateDetails)) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliApi: assignment of item %u, which %s", itemId,
                       item ? "has no details yet" : "does not exist");
        return;
    }
    // Ending the old assignment first removes its timer, so the new one starts with an empty queue
    // and no leftover end event.
    if (item->state & kItCliStateAssigned)
        ItCliItemTimerCancel(itemId);
    // The bit and the owner must be set before the timer starts: with 0 seconds Expired runs
    // inside the start call, and it takes both back only if it finds the bit set.
    item->state |= kItCliStateAssigned;
    // An item lying in the world shows its owner while the time runs.
    if (item->agent)
        AvItemAgentSetOwner(item->agent, owner);
    ItCliItemTimerStart(ItCliAssignMsOfSeconds(secondsBits), owner, itemId);
}
