// Tracking: the display clock's rate and the movement history that keeps the
// display set close to the server set. Only the agent module and its tests
// include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Agent/AgApi.h"

class CAgent;

// The start position's plane stays when a move order names this plane.
inline constexpr uint32_t kAgKeepPlane = 0xFFFFFFFFu;

// The display clock's rate in 32nds of real time, and where it changes.
inline constexpr uint32_t kAgScaleOne = 32;
inline constexpr uint32_t kAgStallMs = 1250;     // the server is silent: slow down, tell it (message 12)
inline constexpr uint32_t kAgStoppedMs = 3250;   // the display clock stands still
inline constexpr int32_t kAgAheadOffsetMs = 250;  // offsets beyond run the clock at 33/32
inline constexpr int32_t kAgBehindOffsetMs = -50; // offsets below run it at 31/32
// Client messages of the clock scaler.
inline constexpr uint32_t kAgMsgStalled = 12;
inline constexpr uint32_t kAgMsgResumed = 13;

// History nodes come in blocks; a block whose newest node is older than the
// recycle age is reused whole.
inline constexpr uint32_t kAgTrackBlockNodes = 256;
inline constexpr uint32_t kAgTrackRecycleMs = 5000;

// One recorded state of an agent's movement.
struct AgTrackNode {
    uint32_t time;  // the clock of the recorded agent's set
    AgTrackNode *next;  // older, or null
    AgentPosition position;
    float velocity[2];
    float baseSpeed;
    float modifier;
    uint32_t facingMode;
};

struct AgTrackBlock {
    uint32_t count;
    AgTrackNode nodes[kAgTrackBlockNodes];
};

struct AgTrackRecord {
    uint32_t controlled;
    AgTrackNode *newest;  // null: no history
    AgentPosition lastTarget;
    uint32_t lastTargetTime;
};

struct AgTrack {
    uint32_t remainder = 0;      // the scaler's 32nds carried to the next frame
    uint32_t previousSince = 0;  // the time since the last server time message, one frame ago
    MsgConn *stallConn = nullptr;
    CArray<AgTrackRecord> records;  // by agent id
    uint32_t lastControlled = 0;    // the agent most recently taken under control
    uint32_t agentObjects = 0;      // added and not yet removed, both sets
    CArray<AgTrackBlock *> blocks;  // oldest first
};

// Frees every node block and record.
void AgTrackDestroy(AgTrack *track);

// Replaces the frame's elapsed ms with the display clock's step; sends
// messages 12 and 13 on the stall connection as the server falls silent and
// comes back.
void AgClockScale(int32_t *elapsedMs);
// Steers every display agent that is not client-controlled along its server
// agent's recorded movement, at the display clock.
void AgTrackReconcile();
// The agent object's hook: a move started, or the agent was placed or put
// still.
void AgTrackOnMove(CAgent *agent);
void AgTrackAddAgent(uint32_t agentId);
void AgTrackRemoveAgent(uint32_t agentId);
void AgTrackTakeControl(uint32_t agentId);
void AgTrackReleaseControl(uint32_t agentId);
void AgTrackResyncAll();
// The clocks were set to another time: histories recorded on the old times
// are dropped and every agent's current movement is recorded anew.
void AgTrackOnClockReset();
// Whether the server's orders for the agent skip its display copy.
uint32_t AgTrackIsControlled(uint32_t agentId);

// The point on an agent's recorded path for the display time a and the
// display agent's position p: the chosen node, the point s and the segment
// end d (no position: none). Cuts off the history older than the node.
struct AgTrackFound {
    AgTrackNode *node;
    AgentPosition point;
    AgentPosition segmentEnd;
};
AgTrackFound AgTrackFindOnHistory(uint32_t a, const AgentPosition &p, AgTrackRecord *record, uint32_t displayStill);
// The point of a node's segment (end e at time te; e null: none) at time h.
AgentPosition AgTrackNodePositionAt(const AgTrackNode *node, const AgentPosition *e, uint32_t te, uint32_t h);
// Records the agent's current movement in the record at its set's clock.
void AgTrackRecordMove(AgTrackRecord *record, const CAgent *agent);
// The record of an agent id. REQUIRES: the id was added.
AgTrackRecord *AgTrackRecordOf(uint32_t agentId);
// Whether point x lies within radius of segment a-b on the pathing data.
bool AgTrackNearSegment(const AgentPosition &x, const AgentPosition &a, const AgentPosition &b, float radius);

#if VD_TEST_BUILD
// Messages 12 and 13 go to send instead of the connection (null: back to
// the connection).
void AgTrackSetStallSenderForTest(void (*send)(uint32_t code));
// Feeds one decoded receive record (code slot first) to the agent handlers.
int AgMsgReceiveForTest(const void *record, uint32_t size);
#endif
