// The attributes and professions the character client keeps for the agents
// the server describes: the queries the windows read, the raise and lower
// commands of the attribute buttons and templates, and the UI messages that
// announce their changes. Included through ChCliApi.h.
//
// Thread rules: the game's event context's thread only, with the game's
// CPropContext current.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

// Attribute ids are 0..50; 51 ends an enumeration. Ranks are 0..12.
inline constexpr uint32_t kChCliAttribCount = 51;
inline constexpr uint32_t kChCliAttribMaxRank = 12;
// What the profession queries answer for an agent without a profession record.
inline constexpr uint32_t kChCliProfessionNone = 11;

// One attribute of an agent; all zero until the server or a change sets it.
struct AttribEntry {
    uint32_t attributeId;
    uint32_t rank;            // bought with points
    uint32_t effectiveRank;   // with bonuses, as the server reports it; local changes move it with the rank
    int32_t rankValue;        // points given back when the rank drops by one
    int32_t nextRankValue;    // points a further rank costs; -1 when the rank cannot rise
};

struct ChCliAttribChangedMsg {
    uint32_t agentId;
    const AttribEntry *entry;  // valid while the message is delivered
};

// Queries. REQUIRES: the agent has an attribute record; attribute <= 50.
const AttribEntry *ChCliAttribGetEntry(uint32_t agentId, uint32_t attribute);
inline const AttribEntry *ChCliAgentGetAttribute(uint32_t agentId, uint32_t attribute) {
    return ChCliAttribGetEntry(agentId, attribute);
}
// The entry of the cursor-th attribute the agent has (ascending ids), the
// cursor counted up; null at the end. *cursor = 0 starts.
const AttribEntry *ChCliAttribNext(uint32_t agentId, uint32_t *cursor);
uint32_t ChCliAttribGetFreePoints(uint32_t agentId);
uint32_t ChCliAttribGetSecondPoints(uint32_t agentId);
// 1 when the agent has an attribute record.
uint32_t ChCliAttribHasRecord(uint32_t agentId);
// The agent's changes the server has not retired yet; 0 without a record.
uint32_t ChCliAttribGetPendingCount(uint32_t agentId);

// Commands, applied at once and sent to the server, which retires each
// change later. A raise without enough points, at the highest rank or not
// allowed, and a lower at rank 0, do nothing and send nothing.
// REQUIRES: the agent has a record; attribute <= 50.
void ChCliAttribRaise(uint32_t agentId, uint32_t attribute);
void ChCliAttribLower(uint32_t agentId, uint32_t attribute);
// Asks the server to set n ranks at once (at most 16 pairs go out).
// REQUIRES: the agent has a record.
void ChCliAttribSendSet(uint32_t agentId, uint32_t n, const uint32_t *attributes, const uint32_t *ranks);

// Professions of an agent; 11 (primary, secondary) or 0 (bits, flag)
// without a profession record.
uint32_t ChCliProfessionGetPrimary(uint32_t agentId);
uint32_t ChCliProfessionGetSecondary(uint32_t agentId);
uint32_t ChCliProfessionGetBits(uint32_t agentId);
uint32_t ChCliProfessionGetFlag(uint32_t agentId);
// 1 when the agent has a record whose primary or secondary is profession.
uint32_t ChCliProfessionHas(uint32_t agentId, uint32_t profession);
inline uint32_t ChCliAgentGetPrimaryProfession(uint32_t agentId) {
    return ChCliProfessionGetPrimary(agentId);
}

// The agent id of the controlled character, 0 when none.
uint32_t ChCliGetControlledAgentId();
