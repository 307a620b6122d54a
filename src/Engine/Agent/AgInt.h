// The agent module's own records: the per-context state in slot 2, the two
// agent sets, their clocks and the notification queue. Only the module and
// its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Agent/AgApi.h"

inline constexpr uint32_t kAgPropSlot = 2;
inline constexpr uint32_t kAgSetServer = 0;   // moved exactly as the server orders
inline constexpr uint32_t kAgSetDisplay = 1;  // what the player sees, on the smoothed clock
inline constexpr uint32_t kAgSetCount = 2;

// Agent flag word bits owned by the object itself.
inline constexpr uint32_t kAgFlagRemoved = 1u << 16;

// Firings at one clock time: past the first limit nothing may be added for
// that time; past the second the advance stops the program, since an item
// that keeps rescheduling itself at the current time would never let the
// clock move.
inline constexpr uint32_t kAgManyAtOnceFirings = 3071;
inline constexpr uint32_t kAgMaxFiringsAtOnce = 4095;

// ---------------------------------------------------------------------------
// Clocks and timers
// ---------------------------------------------------------------------------

// Due times by signed difference (the order survives the 32-bit wrap), ties
// by the item's key, smaller first.
struct AgTimerOrder {
    struct Priority {
        uint32_t due = 0;
        uint32_t key = 0;
    };
    static bool Precedes(const Priority &a, const Priority &b) {
        const int32_t d = static_cast<int32_t>(a.due - b.due);
        return d != 0 ? d < 0 : a.key < b.key;
    }
};

// Everything that waits for a moment of an agent clock. The link holds the
// owning queue (null when not queued), the heap index, the due time and the
// key; leaving scope takes a queued item out of its queue.
class CAgentTimer {
public:
    explicit CAgentTimer(uint32_t key) { link.priority.key = key; }
    virtual ~CAgentTimer() = default;
    CAgentTimer(const CAgentTimer &) = delete;
    CAgentTimer &operator=(const CAgentTimer &) = delete;

    // Runs with the clock equal to the due time, after the item left its
    // queue; the item reschedules itself or stays out.
    virtual void OnTimer() = 0;

    uint32_t Key() const { return link.priority.key; }
    bool IsQueued() const { return link.queue != nullptr; }

    CPriQLink<AgTimerOrder> link;
};

// Where the link sits inside every timer, measured once on a live item.
uintptr_t AgTimerLinkOffset();

struct AgClock : CPriQueue<CAgentTimer, AgTimerOrder> {
    AgClock() : CPriQueue<CAgentTimer, AgTimerOrder>(AgTimerLinkOffset()) {}

    uint32_t busy = 0;        // set while the clock advances
    uint32_t manyAtOnce = 0;  // set once too many items fired at the current time
    uint32_t clock = 0;       // ms
};

// REQUIRES: ms >= 0 and the clock is not advancing. Fires every item due
// within ms in due order, delivering notifications before each; returns the
// time until the next queued item, or -1 when none.
int32_t AgClockAdvance(AgClock *clock, int32_t ms);
// REQUIRES: the item is not queued; its due time is not before the clock,
// and after it while the many-at-once flag is set.
void AgClockInsert(AgClock *clock, CAgentTimer *item);
// Moves the clock to t keeping every queued item's remaining delay.
void AgClockSet(AgClock *clock, uint32_t t);

// Stores the due time; a queued item moves within its own queue, any other
// goes to the server (or display) set's clock.
void AgTimerSchedule(CAgentTimer *item, uint32_t due);
void AgTimerScheduleDisplay(CAgentTimer *item, uint32_t due);
// REQUIRES: the item is queued.
uint32_t AgTimerGetDue(const CAgentTimer *item);
// Takes a queued item out of its queue; nothing otherwise.
void AgTimerCancel(CAgentTimer *item);

// ---------------------------------------------------------------------------
// Agents (the least of the agent object: identity, type and flags; the
// movement state comes with the full object)
// ---------------------------------------------------------------------------
class CAgent : public CAgentTimer {
public:
    CAgent(uint32_t setIndex, uint32_t agentId, uint32_t type);
    ~CAgent() override;
    void OnTimer() override;

    uint32_t Id() const { return Key(); }

    uint32_t key = 0;
    uint32_t type;
    uint32_t flags = 0;
    uint32_t setIndex;
};

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------
struct AgRegistration {
    AgEventHandler handler;
    uint32_t data;
};

struct AgEvent {
    AgEventHandler handler;
    AgEventFields fields;
};

struct AgNotify {
    CArray<AgRegistration> registrations;  // by agent id
    CArray<AgEvent> lists[2];
    uint32_t receiving = 0;   // the list new events go to
    uint32_t delivering = 0;  // set while a dispatch calls handlers
};

// ---------------------------------------------------------------------------
// The context
// ---------------------------------------------------------------------------
struct AgentSet {
    CArray<CAgent *> agents;  // by agent id; null = no agent
    AgClock clock;
};

struct AgContext {
    AgNotify notify;
    AgentSet sets[kAgSetCount];
};

// The current context's agent state. REQUIRES: the module is registered.
AgContext *AgGetContext();
// The agent of a set, or null when the id holds none.
CAgent *AgSetGetAgent(AgentSet *set, uint32_t agentId);
// Puts a new agent in its set's array at its id. REQUIRES: the slot is empty.
void AgSetStoreAgent(CAgent *agent);

#if VD_TEST_BUILD
// The client state's tables that the queries answer from (null: empty).
struct AgCliAgentForTest {
    uint32_t agentId;
    uint32_t hue;
    const uint32_t *characterData;  // null: none
    const uint32_t *compositeIds;
    uint32_t compositeCount;
};
struct AgCliDefinitionForTest {
    uint32_t key;
    uint32_t words[2];
};
struct AgCliItemForTest {
    uint32_t itemId;
    ItCliItemData data;
};
struct AgCliGuildForTest {
    uint32_t guild;
    GuCliEmblem emblem;
};
struct AgCliTablesForTest {
    const AgCliAgentForTest *agents;
    uint32_t agentCount;
    const AgCliDefinitionForTest *definitions;
    uint32_t definitionCount;
    const AgCliItemForTest *items;
    uint32_t itemCount;
    const AgCliGuildForTest *guilds;
    uint32_t guildCount;
    uint32_t instanceType;
};
void AgCliSetTablesForTest(const AgCliTablesForTest *tables);
#endif
