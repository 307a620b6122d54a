// A small event queue on the agent clock: an ItemTimer keeps its pending
// events sorted by due time and arms one agent timer for the head. The item
// client derives its assignment timer from it (ItCliTimer.cpp).
//
// Thread rules: the game's event context's thread only; the agent clock
// calls Fired on it.
#pragma once

#include <cstdint>

#include "Engine/Agent/AgApi.h"

// The agent clock as the timers see it; tests put their own.
struct ItemTimerClock {
    uint32_t (*now)();
    AgClientTimer *(*create)(AgClientTimerFn fn, void *owner);
    void (*arm)(AgClientTimer *timer, uint32_t due);
    void (*cancel)(AgClientTimer *timer);
    void (*destroy)(AgClientTimer *timer);
};
const ItemTimerClock &ItemTimerRealClock();
#if VD_TEST_BUILD
// null: the real agent clock.
void ItemTimerSetClockForTest(const ItemTimerClock *clock);
#endif

class ItemTimer {
public:
    ItemTimer();
    // Frees every pending event (without cancelled) and disarms the agent
    // timer.
    virtual ~ItemTimer();
    ItemTimer(const ItemTimer &) = delete;
    ItemTimer &operator=(const ItemTimer &) = delete;

    // The agent clock reached the head event: it leaves the queue, the
    // agent timer is armed for the next one, then expired runs.
    virtual void Fired();
    virtual void Expired(uint32_t a, uint32_t b) = 0;
    virtual void Cancelled(uint32_t a, uint32_t b);

    struct Event {
        uint32_t due;  // agent clock, ms
        uint32_t a;
        uint32_t b;
        Event *next;
    };
    uint32_t PendingCount() const;

private:
    friend void ItemTimerAddEvent(ItemTimer *timer, uint32_t a, uint32_t delay, uint32_t b);
    friend void ItemTimerRemoveEvent(ItemTimer *timer, uint32_t a);
    friend void ItemTimerDestroy(ItemTimer *timer);
    void ArmHead();

    Event *m_head = nullptr;
    AgClientTimer *m_agentTimer = nullptr;
};

// Delay 0: expired (a, b) at once. Otherwise an event due at now + delay,
// after every event due earlier or at the same time; the agent timer is
// armed for it when it became the head.
void ItemTimerAddEvent(ItemTimer *timer, uint32_t a, uint32_t delay, uint32_t b);
// The first event with value a: cancelled (a, b), then it leaves the queue
// (the agent timer follows the new head). Nothing when none matches.
void ItemTimerRemoveEvent(ItemTimer *timer, uint32_t a);
// Cancelled for every pending event, head first, then the timer is deleted.
void ItemTimerDestroy(ItemTimer *timer);

// ---------------------------------------------------------------------------
// The item client's assignment timers, one a running assignment, kept in
// the context's timer table by item id.
// ---------------------------------------------------------------------------
// The agent clock's longest single wait of an assignment (the range of the
// rounding the message's seconds pass through); a longer assignment runs
// in chained steps of at most this, so its owner shows the whole time.
inline constexpr uint32_t kItCliAssignStepMs = 4194303;

// Finds the item's timer or makes one (entered in the table), stores the
// owner and queues the assignment's end (its first step) after durationMs.
// The timer, or null when it ended at once (duration 0). REQUIRES: the
// item exists with state bit 0 set (its assignment runs).
ItemTimer *ItCliItemTimerStart(uint64_t durationMs, uint32_t owner, uint32_t itemId);
// 1 with the owner while the item has a timer in the table; else 0, owner 0.
uint32_t ItCliItemTimerGetOwner(uint32_t itemId, uint32_t *owner);
// The milliseconds of an assignment's seconds as the message carries them
// (a float's bits): rounded, 0 for NaN or a negative value, at most
// kItCliAssignMaxMs.
inline constexpr uint64_t kItCliAssignMaxMs = uint64_t(0xFFFFFFFFu) * 1000;
uint64_t ItCliAssignMsOfSeconds(uint32_t secondsBits);
// Server message 0x138's effect on an existing item with details.
void ItCliItemAssign(uint32_t itemId, uint32_t owner, uint32_t secondsBits);

#if VD_TEST_BUILD
// The factory ItCliAgentRegister registers for agent type 4.
AgTypeCreateFn ItCliAgentFactoryForTest();
#endif
