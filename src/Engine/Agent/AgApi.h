// Agents: the client's copy of every agent the game server has placed in
// the current map (characters, gadgets, items, cinematic actors), kept twice:
// the server set, moved exactly by the server's orders on the server clock,
// and the display set that the player sees, replayed on a smoothed display
// clock. Position, facing and velocity queries read the display set at the
// display clock; AgGetAgent and the type data read the server set.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"

struct MsgConn;

// A position of an agent, a path operation or a character. The agent module
// writes 0 into the trapezoid reference and never reads it. x = y =
// +infinity: no position.
struct AgentPosition {
    float x;
    float y;
    uint32_t plane;      // 0 the ground, 1 and up walkable prop surfaces
    uint32_t trapezoid;  // the path module's
};
static_assert(sizeof(AgentPosition) == 16, "the shared 16-byte position record");

inline constexpr float kAgNoCoord = __builtin_huge_valf();
inline constexpr AgentPosition kAgNoPosition = {kAgNoCoord, kAgNoCoord, 0, 0};
inline bool AgPositionIsValid(const AgentPosition &p) {
    return !(p.x == kAgNoCoord && p.y == kAgNoCoord);
}

// An agent's index in both sets' arrays (0 is never an agent), the common
// key of agents, characters, items, gadgets and the game windows.
using AgentId = uint32_t;
// 1..8.
using AgentType = uint32_t;

// Agent types: 1 character, 2 and 3 gadget kinds, 4 item, 5 cinematic
// actor; 6 to 8 are registered by no module.
inline constexpr uint32_t kAgTypeFirst = 1;
inline constexpr uint32_t kAgTypeLast = 8;
// Agent ids index arrays in both sets and in tracking; an id above this is
// refused at the message boundary so one message cannot ask for gigabytes.
inline constexpr uint32_t kAgMaxAgentId = 1048575;

// Registers the agent module's per-context state (slot 2); call at start-up
// before the first context is made. Further calls do nothing.
void AgModuleRegister();


// What happened to an agent, told to the module that owns the agent's type.
// Creation, removal and server values follow the server set; group changes,
// stops and arrivals follow the display set, as the player sees them.
enum AgEventKind : uint32_t {
    kAgEventCreated = 0,
    kAgEventRemoved = 1,          // both copies are deleted right after delivery
    kAgEventServerValue = 2,      // value: the server's value; other agent: the same agent
    kAgEventGroupChanged = 3,     // value: the new group id
    kAgEventMoveStopped = 4,      // value: the move tag
    kAgEventMoveArrived = 5,      // value: the move tag
    kAgEventRotationStopped = 6,  // value: the rotation tag
    kAgEventRotationArrived = 7,  // value: the rotation tag
};

// The event as a handler sees it. Data words are what the type's create
// callback returned for each agent; other agent 0 means none.
struct AgEventFields {
    uint32_t kind;
    uint32_t agentId;
    uint32_t agentType;
    uint32_t agentData;
    uint32_t otherId;
    uint32_t otherType;
    uint32_t otherData;
    uint32_t value;
};

// Runs inside AgNotifyDispatch; may post further events and call any agent
// operation.
using AgEventHandler = void (*)(const AgEventFields *event);

// REQUIRES: agentId != 0 and handler != null.
void AgNotifyRegister(uint32_t agentId, AgEventHandler handler, uint32_t data);
// REQUIRES: agentId != 0.
void AgNotifyUnregister(uint32_t agentId);
// Queues an event for the agent (otherId 0 = none). Nothing is queued when
// the server copy of either agent is gone or marked removed, so a handler
// never hears of an agent after its removal. REQUIRES: agentId != 0 and the
// agent has a handler.
void AgNotifyPost(uint32_t kind, uint32_t agentId, uint32_t otherId, uint32_t value);
// 1 when no event waits.
uint32_t AgNotifyIsIdle();
// Delivers the waiting events in posting order, and those their handlers
// post, up to two lists per call.
void AgNotifyDispatch();

// ---------------------------------------------------------------------------
// Registration and set-up
// ---------------------------------------------------------------------------
// Called once when the server copy of a new agent is built: creates the
// owning module's object for the agent and returns the handler of its
// events and (through data) the word AgGetAgent returns for it.
using AgTypeCreateFn = AgEventHandler (*)(uint32_t agentId, uint32_t key, uint32_t *data);

// The map module's pathing queries, handed in at start-up (the agent module
// sits below the map). Without them the world is open ground: distances are
// straight lines, walks reach their end, sweeps hit nothing and every point
// is open.
struct AgPathQueries {
    // Path length from one position to another, never above limit + 1;
    // straight = the straight-line distance.
    float (*distance)(const AgentPosition &from, const AgentPosition &to, float limit, uint32_t straight);
    // Walks from a position along a vector: the points where the walk
    // changes plane or ends (the start alone for a zero vector).
    void (*walkDirection)(const AgentPosition &from, const Vec2 &vector, uint32_t flags, uint32_t maxPoints,
                          uint32_t *count, AgentPosition *points);
    // Waypoints toward a target, ending at or short of it.
    void (*findPath)(const AgentPosition &from, const AgentPosition &to, float limit, uint32_t maxPoints,
                     uint32_t *count, AgentPosition *points);
    // Seconds (>= 0, very large when nothing is hit) a circle moving with
    // the velocity travels inside bounds {minX, minY, maxX, maxY} before it
    // touches an obstacle, with that obstacle's centre and radius.
    float (*query)(const AgentPosition &position, const Vec2 &velocity, float radius, const float bounds[4],
                   Vec2 *hitPoint, float *hitDistance);
    // 1 when the position lies inside the pathing data and no obstacle.
    uint32_t (*isPointOpen)(const AgentPosition &position);
    // 1 when the position lies on the pathing data or within 50 units.
    uint32_t (*isOnPathMap)(const AgentPosition &position);
};
// null: back to open ground. The table must outlive its use.
void AgSetPathQueries(const AgPathQueries *queries);

// Stores the type's create callback; the type's contact gap becomes 56.
// REQUIRES: type 1..8 and create != null.
void AgRegisterType(uint32_t type, AgTypeCreateFn create);
// The current map's rect {minX, minY, maxX, maxY}, when its load begins: the
// world bounds become the rect grown by 1024 on every side, and both sets'
// map grids cover them.
void AgSetWorldRect(const float rect[4]);
// The game connection (null on disconnect): the display clock tells the
// server on it when it stops and starts hearing the server's clock.
void AgSetStallConnection(MsgConn *conn);
// The server reported that the client's pathing data differs from its own:
// position sync mismatches are no longer logged.
void AgSuppressSyncWarnings();
// The agent messages of the game protocol (server codes 31-48, client codes
// 12 and 13) on protocol 0. Call at start-up, before a game connection
// exists; does nothing when the tables are there already.
void AgMsgRegister();

// ---------------------------------------------------------------------------
// Per frame and global
// ---------------------------------------------------------------------------
// One frame: the display clock's step from the frame's elapsed ms, the
// display agents steered along the server's recorded movement, then the
// display clock advanced (delivering notifications). REQUIRES: elapsedMs >= 0.
void AgTick(int32_t elapsedMs);
// Removes every agent of both sets, highest id first. dispatch = 1 (the quit
// path) ticks by 0 before and after, so that the removals reach their
// handlers and the agent objects are deleted.
void AgRemoveAll(uint32_t dispatch);
// The same two under the names the avatar module calls them by.
inline void AgAdvanceTime(int32_t elapsedMs) {
    AgTick(elapsedMs);
}
inline void AgRemoveAllAgents(uint32_t dispatch) {
    AgRemoveAll(dispatch);
}
// The server set's clock (ms).
uint32_t AgGetTime();
// The server clock's time at the end of the advance under way (its items
// fire at their own due times before it), else its time.
uint32_t AgGetAdvanceEnd();
// The display set's clock (ms), at which the queries below answer.
uint32_t AgGetDisplayTime();

// A timer of the server set's clock for the client-state modules above:
// fn(owner, due) runs when the clock reaches due, after the timer left its
// queue, and may arm it again. Arming a waiting timer moves it.
// REQUIRES (arm): due not before the clock.
struct AgClientTimer;
using AgClientTimerFn = void (*)(void *owner, uint32_t due);
AgClientTimer *AgClientTimerCreate(AgClientTimerFn fn, void *owner);
// Takes a waiting timer out of its queue first; null does nothing.
void AgClientTimerDestroy(AgClientTimer *timer);
void AgTimerArm(AgClientTimer *timer, uint32_t due);
// Takes a waiting timer out of its queue; nothing otherwise.
void AgClientTimerCancel(AgClientTimer *timer);
// Arms the timer at the earliest of the times whose bit is set in mask
// (compared by signed difference, so the clock may wrap); mask 0 takes it
// out of its queue. REQUIRES: count <= 32.
void AgTimerSchedule(AgClientTimer *timer, uint32_t mask, uint32_t count, const uint32_t *times);

// ---------------------------------------------------------------------------
// Queries. Each reads the display set at the display clock; the agent must
// exist there (fatal otherwise) except for AgGetAgent and AgAgentTestFlag.
// ---------------------------------------------------------------------------
// 1 with the agent's type and data word when the server set holds it; else
// 0 with both outputs 0.
uint32_t AgGetAgent(uint32_t agentId, uint32_t *type, uint32_t *data);
// 1 when the display set holds the agent and it is not removed.
uint32_t AgAgentTestFlag(uint32_t agentId);
// The agent's position (trapezoid reference 0).
void AgGetAgentState(AgentPosition *position, uint32_t agentId);
void AgGetAgentPoint(float xy[2], uint32_t agentId);
// The unit facing vector (cos, sin).
void AgGetAgentDirection(float xy[2], uint32_t agentId);
// Units per second; (0, 0) when still.
void AgGetAgentVelocity(float xy[2], uint32_t agentId);
uint32_t AgGetAgentGroup(uint32_t agentId);

// ---------------------------------------------------------------------------
// Client-side control of display agents (the controlled character). Moves
// and facings take control of the agent: the server's later orders for it are
// checked against the client's own recorded path instead of being copied.
// Tags come back with the next stop or arrival events.
// ---------------------------------------------------------------------------
// REQUIRES: a valid position within the world bounds, speedModifier
// 0.01..1; movementFacing is masked to 0..15.
void AgMoveTo(uint32_t agentId, const AgentPosition &position, float speedModifier, uint32_t movementFacing,
              uint32_t tag);
void AgStop(uint32_t agentId, uint32_t tag);
// REQUIRES: a finite heading within -pi..pi (an infinite one turns for
// ever), rate > 0; the rate is clamped into 0.031415928..62.831856 rad/s.
void AgRotateTo(uint32_t agentId, uint32_t tag, float heading, float rate);
void AgStopRotation(uint32_t agentId, uint32_t tag);
// REQUIRES: facingKind 0..15.
void AgFace(uint32_t agentId, const float vector[2], uint32_t facingKind);
void AgReleaseControl(uint32_t agentId);
// Control of every agent ends and each display agent copies its server agent.
void AgResyncAll();

// ---------------------------------------------------------------------------
// The item query of the client state, which the composites and avatars ask
// below the item client. In test builds the tests' tables answer first.
// ---------------------------------------------------------------------------
// An item's shared data: file id (a composite id for composite items),
// {hold kind, colour part, dye}, a carried word, the flag word (bit 2 a
// composite item).
struct ItCliItemData {
    uint32_t file;
    uint8_t holdKind;
    uint8_t colorPart;
    uint16_t dye;
    uint32_t word2;
    uint32_t flags;
};
// The item client's data block of an item (null for an unknown one); the
// item client installs its query when its first context is made, and
// until then every item is unknown.
const ItCliItemData *ItCliItemGetData(uint32_t itemId);
void AgCliSetItemDataSource(const ItCliItemData *(*source)(uint32_t itemId));
