// The buff table of the character client: the lasting skill effects the
// server reports, seen from both ends. An agent's BuffState lists the buffs
// it maintains on others (source side) and the buffs that lie on it (target
// side), each sorted by the buff id the server assigns.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"

struct ChCliContext;

struct BuffSourceEntry {
    uint32_t skillId;
    uint32_t value;
    uint32_t buffId;
    uint32_t otherAgent;  // the agent the buff lies on
};
static_assert(sizeof(BuffSourceEntry) == 16);

struct BuffTargetEntry {
    uint32_t skillId;
    uint32_t value;
    uint32_t buffId;
    uint32_t sourceAgent;  // 0 for a timed buff
    uint32_t duration;     // 0 for an untimed buff; as sent
    uint32_t startTime;    // TimeGetMs at the add or last extension; 0 untimed
};
static_assert(sizeof(BuffTargetEntry) == 24);

// One per agent that ever had a buff; stays, even empty, until the agent
// goes or the table is released. Both lists are owned (null until used).
struct BuffState {
    uint32_t agentId;
    CArray<BuffSourceEntry> *sources;
    CArray<BuffTargetEntry> *targets;
};

inline constexpr uint32_t kChBuffTableStep = 7;
inline constexpr uint32_t kChBuffListStep = 10;

// Payloads of the UI messages (arrays of words; the entry by reference).
struct ChCliBuffAddedMsg {
    uint32_t agentId;
    const void *entry;  // BuffSourceEntry or BuffTargetEntry, valid during the post
};

void ChCliRecordFree(BuffState *state);

// Enumeration: the cursor-th entry (cursor advanced), or null at the end or
// when the agent has no BuffState.
const BuffSourceEntry *ChCliBuffNextSource(uint32_t agentId, uint32_t *cursor);
const BuffTargetEntry *ChCliBuffNextTarget(uint32_t agentId, uint32_t *cursor);

// Updates (the server's messages; mismatches with the table are logged and
// change nothing).
void BuffSourceAdd(uint32_t otherAgent, uint32_t agentId, uint32_t skillId, uint32_t value, uint32_t buffId);
void BuffSourceRemove(uint32_t agentId, uint32_t buffId);
void BuffTargetAdd(uint32_t agentId, uint32_t sourceAgent, uint32_t skillId, uint32_t value, uint32_t buffId);
void BuffTargetAddTimed(uint32_t agentId, uint32_t skillId, uint32_t value, uint32_t buffId, uint32_t duration);
void BuffTargetExtendTimed(uint32_t agentId, uint32_t value, uint32_t buffId, uint32_t duration);
void BuffTargetRemove(uint32_t agentId, uint32_t buffId);
void ChCliBuffRemoveAgent(uint32_t agentId);
// Frees every BuffState and empties the table (context reset and release).
void ChCliBuffReleaseAll(ChCliContext *context);
