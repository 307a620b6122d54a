// The agent module's own records: the per-context state in slot 2, the two
// agent sets, their clocks and the notification queue. Only the module and
// its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgTrack.h"

inline constexpr uint32_t kAgPropSlot = 2;
inline constexpr uint32_t kAgSetServer = 0;   // moved exactly as the server orders
inline constexpr uint32_t kAgSetDisplay = 1;  // what the player sees, on the smoothed clock
inline constexpr uint32_t kAgSetCount = 2;

// Agent flag word bits owned by the object itself.
inline constexpr uint32_t kAgFlagRemoved = 1u << 16;

// Firings at one clock time: past the first limit nothing may be added for
// that time (an item that kept rescheduling itself at the current time would
// never let the clock move); past the second the advance stops and leaves
// the rest for the next one.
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
    uint32_t end = 0;         // while advancing: the time the advance reaches
};

// REQUIRES: ms >= 0 and the clock is not advancing. Fires every item due
// within ms in due order, delivering notifications before each; returns the
// time until the next queued item, or -1 when none. Past kAgMaxFiringsAtOnce
// firings at one clock time it stops there with a line: the clock stays at
// that time, the items still due wait for the next advance, and it returns 1.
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
// Positions, the agent map and the pathing queries
// ---------------------------------------------------------------------------
// Positions (AgentPosition, kAgNoPosition) are the public header's.

// Cells of 2048 world units; cx covers x from cx * 2048 to (cx + 1) * 2048.
// The rectangle covers minX <= cx < maxX and minY <= cy < maxY.
inline constexpr float kAgCellSize = 2048.0f;
struct AgCellRect {
    int8_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool operator==(const AgCellRect &) const = default;
};

// Layer 0: placed agents that are obstacles for others (flag bit 1 clear);
// layer 1: every placed agent. One bit array of agent ids per cell, in row
// order over the grid bounds.
inline constexpr uint32_t kAgMapLayers = 2;
struct AgMap {
    AgCellRect grid;
    std::vector<CBitArray> layers[kAgMapLayers];
    // Reused results of the neighbour queries, so a check allocates
    // nothing: one for the contact scans, one for the occupancy test that a
    // detour runs inside a contact scan.
    CBitArray scanScratch;
    CBitArray occupyScratch;
};

// The world bounds: the map rect grown by 1024 on every side.
struct AgWorldRect {
    float minX, minY, maxX, maxY;
};

const AgPathQueries &AgPath();

// The grid of the world bounds: floor(min / 2048) .. floor(max / 2048) + 1.
// Both sets' maps are resized to it.
void AgSetWorldRect(const float rect[4]);

// Sets the grid bounds; both layers get one cell per grid cell (existing
// cells keep their bits, surplus cells go).
void AgMapResize(AgMap *map, const AgCellRect &grid);
// The cells a circle touches, one cell beyond on every side where the edge
// lies on a border.
AgCellRect AgMapCellRectOf(const AgentPosition &p, float radius);
// Each value clamped into the grid. REQUIRES: min <= max before and after.
AgCellRect AgMapClampRect(const AgMap *map, AgCellRect rect);
// Moves the agent's bit from its stored rect to the clamped new rect;
// 0 when nothing changed.
uint32_t AgMapMove(AgMap *map, uint32_t layer, uint32_t agentId, AgCellRect *stored, AgCellRect rect);
// The union of the agent bits of every cell of the clamped rect.
void AgMapQueryRect(const AgMap *map, CBitArray *result, uint32_t layer, AgCellRect rect);
// 1 when the point lies within the grid bounds in world units.
uint32_t AgMapContains(const AgMap *map, float x, float y);

// Seconds until two circles reach the squared contact distance C, from the
// relative position and velocity (D = |r|^2, S = |w|^2, K = r.w);
// +infinity when they never do.
float AgTimeToContact(float d, float s, float k, float c);

// ---------------------------------------------------------------------------
// Agents
// ---------------------------------------------------------------------------
// Flag word: bits 0-7 are the server's, 16-19 the object's own.
inline constexpr uint32_t kAgFlagSolid = 1u << 0;         // takes part in obstacle and contact checks
inline constexpr uint32_t kAgFlagNotObstacle = 1u << 1;   // kept out of map layer 0
inline constexpr uint32_t kAgFlagRotateMoving = 1u << 2;  // may rotate during a move
inline constexpr uint32_t kAgFlagNoGoalStop = 1u << 3;    // no goal stop at obstacles
inline constexpr uint32_t kAgFlagPlaced = 1u << 17;
inline constexpr uint32_t kAgFlagSegment = 1u << 18;      // the segment ends short of the goal
inline constexpr uint32_t kAgFlagModifierSet = 1u << 19;  // waits for the next move order
inline constexpr uint32_t kAgFlagsKept = 0x3F0000u;       // bits 16-21, kept by a server flag change

// A delay that stands for "not within any horizon" when times are compared.
inline constexpr uint32_t kAgFarAhead = 0x1FFFFFFFu;
inline constexpr uint32_t kAgDetourLimit = 6;
inline constexpr uint32_t kAgCheckCapMs = 60000;

// The spawn record, fields in message order; times are clock times of the
// set the copy is built for (the caller converts them for the display set).
struct AgSpawn {
    uint32_t agentId;
    uint32_t key;
    uint32_t type;
    uint32_t flags;             // server bits 0-7
    AgentPosition position;     // at the motion start time
    Vec2 facing;                // (cos, sin)
    uint32_t facingMode;        // 0..15
    float baseSpeed;
    float speedModifier;        // 0.01..1
    float collisionRadius;
    uint32_t groupId;
    float groupRadius;          // at most the collision radius
    uint32_t moveEnd;           // 0 = not moving
    uint32_t rotationEnd;       // 0 = not rotating
    uint32_t motionStart;
    uint32_t detourAttempts;
    Vec2 velocity;
    AgentPosition goal;
    uint32_t followedId;
    AgentPosition destination;  // of the current straight segment
};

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
    uint32_t nextCellCheck = 0;
    uint32_t nextObstacleCheck = 0;
    uint32_t nextContactCheck = 0;
    uint32_t moveEnd = 0;
    uint32_t rotationEnd = 0;
    uint32_t moveTag = 0;
    uint32_t rotationTag = 0;
    uint32_t motionStart = 0;
    float baseSpeed = 0.0f;
    float speedModifier = 1.0f;
    uint32_t detourAttempts = 0;
    AgentPosition start = kAgNoPosition;
    AgentPosition destination = kAgNoPosition;
    uint32_t followedId = 0;
    AgentPosition goal = kAgNoPosition;
    Vec2 velocity = {0.0f, 0.0f};
    float heading = kAgNoCoord;  // +infinity: derived from the facing vector on demand
    Vec2 facing = {1.0f, 0.0f};
    uint32_t facingMode = 0;
    float rotationRate = 0.0f;
    float rotationTarget = 0.0f;
    float collisionRadius = 0.0f;
    uint32_t groupId = 0;
    float groupRadius = 0.0f;
    AgCellRect cells[kAgMapLayers];
};

// Builds an agent from a spawn into set s: stores it, makes room in the
// tracking, (server set) creates the owner's object, registers its handler
// and posts the created event, then places it and schedules its first
// checks. REQUIRES: the slot is empty, the type registered, the group radius
// at most the collision radius.
CAgent *CAgentInit(uint32_t setIndex, const AgSpawn &spawn);

// A display agent tells its owner of a stop or arrival (kind 4 or 5) with
// its move tag, which is then cleared; a server agent tells nobody.
void CAgentPostMoveEvent(CAgent *agent, uint32_t kind);
// The clock of the agent's own set.
uint32_t CAgentNow(const CAgent *agent);
AgentPosition CAgentPositionAt(const CAgent *agent, uint32_t t);
AgentPosition CAgentExtrapolate(const CAgent *agent, uint32_t t);
float CAgentHeadingAt(CAgent *agent, uint32_t t);
float CAgentHeadingRaw(CAgent *agent, uint32_t t);
Vec2 CAgentDirectionAt(CAgent *agent, uint32_t t);
uint32_t CAgentSyncCode(const CAgent *agent);
bool CAgentIsMoving(const CAgent *agent);
bool CAgentIsRotating(const CAgent *agent);

// Orders. currentPlane 0xFFFFFFFF (-1) keeps the start position's plane.
void CAgentMoveTo(CAgent *agent, const AgentPosition &goal, uint32_t followedId, uint32_t currentPlane);
void CAgentStop(CAgent *agent);
void CAgentPlace(CAgent *agent, const AgentPosition &position);
void CAgentPlaceStill(CAgent *agent, const AgentPosition &position);
void CAgentSetSpeed(CAgent *agent, float speed);
void CAgentSetSpeedModifier(CAgent *agent, float modifier, uint32_t facingMode);
void CAgentSetFlags(CAgent *agent, uint32_t bits);
void CAgentFace(CAgent *agent, const Vec2 &vector, uint32_t kind);
void CAgentRotateTo(CAgent *agent, float target, float rate);
void CAgentStopRotation(CAgent *agent);
void CAgentSetGroup(CAgent *agent, uint32_t groupId);
// Run on a display agent at the display clock.
void CAgentCopyFrom(CAgent *display, CAgent *server, uint32_t withHeading);
void CAgentRemove(CAgent *agent);
// One straight segment toward target; keepGoal marks it a detour on the way
// to the goal, face turns the agent by its movement facing mode.
void CAgentStartMove(CAgent *agent, const AgentPosition &target, uint32_t keepGoal, uint32_t face);
// At the move end: the next segment, or still at the goal.
void CAgentArrive(CAgent *agent, uint32_t t);
// At the rotation end: the target heading (or the heading reached).
void CAgentRotationDone(CAgent *agent, uint32_t t);
// Puts the agent on its set's clock at the earliest predicted time, or takes
// it off when nothing is predicted.
void CAgentReschedule(CAgent *agent, uint32_t t);

// Movement checks against the map and other agents.
uint32_t CAgentUpdateCells(CAgent *agent, uint32_t t, const AgentPosition &p);
uint32_t CAgentCheckObstacles(CAgent *agent, uint32_t t, const AgentPosition &p);
AgentPosition CAgentDetour(CAgent *agent, const AgentPosition &p, const AgentPosition &blocker, float reach2);
uint32_t CAgentCanOccupy(CAgent *agent, const AgentPosition &from, const AgentPosition &to);
uint32_t CAgentCheckContacts(CAgent *agent, uint32_t t, const AgentPosition &p, uint32_t fromScratch, uint32_t force);
void CAgentUpdateContacts(CAgent *agent, uint32_t t, const AgentPosition &p, uint32_t full, uint32_t force);
float AgContactDistanceSq(const CAgent *a, const CAgent *b);
// The contact gap of the agent's type (0 for an unregistered one).
float AgTypeContactGap(uint32_t type);

// Tracking hooks the agent object calls (the tracking module's).
void AgTrackAddAgent(uint32_t agentId);
void AgTrackRemoveAgent(uint32_t agentId);
void AgTrackOnMove(CAgent *agent);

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
    AgMap map;
    AgClock clock;
};

struct AgTypeRegistration {
    AgTypeCreateFn create;  // null: unregistered
    float contactGap;
};

struct AgContext {
    AgNotify notify;
    AgentSet sets[kAgSetCount];
    AgTypeRegistration types[kAgTypeLast + 1] = {};  // by type, 1..8
    AgWorldRect bounds = {};
    int32_t clockOffset = 0;       // server clock - display clock at the last server time message
    uint32_t sinceServerTime = 0;  // ms since the last server time message (the clock scaler's)
    uint32_t syncWarningsOff = 0;  // set for good by AgSuppressSyncWarnings
    uint32_t removeDepth = 0;      // AgRemoveAll
    AgTrack track;
};

// The current context's agent state. REQUIRES: the module is registered.
AgContext *AgGetContext();

// The set an agent belongs to in the current context.
inline AgentSet *AgSetOf(const CAgent *agent) {
    return &AgGetContext()->sets[agent->setIndex];
}

// Two positions on the same point of the same plane.
inline bool AgSamePoint(const AgentPosition &a, const AgentPosition &b) {
    return a.x == b.x && a.y == b.y && a.plane == b.plane;
}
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
struct AgCliTablesForTest {
    const AgCliAgentForTest *agents;
    uint32_t agentCount;
    const AgCliDefinitionForTest *definitions;
    uint32_t definitionCount;
    const AgCliItemForTest *items;
    uint32_t itemCount;
    uint32_t instanceType;
};
void AgCliSetTablesForTest(const AgCliTablesForTest *tables);
// The composite models' character queries over the tables (the character
// client answers them in the program): the agent's composite ids one by one
// (1 and the next, 0 at the end), its hue word, its character data and a
// definition by character key; 0 or null beyond the tables.
uint32_t AgCliEnumCompositeIdsForTest(uint32_t agentId, uint32_t *cursor, uint32_t *id);
uint32_t AgCliAgentHueForTest(uint32_t agentId);
const uint32_t *AgCliAgentCharacterDataForTest(uint32_t agentId);
const uint32_t *AgCliCharacterDataForTest(uint32_t characterKey);
#endif
