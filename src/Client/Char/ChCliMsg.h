// The character client's message handlers that the character unit's
// receive stubs call, one per server code (two codes sharing a handler take
// the first code's name). Every field is outside input: a handler checks
// what its operations require, and a message that breaks it is logged at
// level 2 with the handler's name and the values, then dropped; the
// connection stays. Only the character client and its tests include this
// header.
#pragma once

#include <cstdint>

// Stat kind 48 of an agent, {agentId, value}; other kinds post nothing.
inline constexpr uint32_t UI_MSG_AGENT_STAT_48 = 0x10000025;
inline constexpr uint32_t kChCliStatPosted = 48;
inline constexpr uint32_t UI_MSG_AGENT_MORALE = 0x10000047;

// Morale of an agent: stored and announced with {agentId, value}.
void ChCliMoraleSet(uint32_t agentId, uint32_t value);

void ChCliOnMsg9d(uint32_t agentId, uint32_t value);
void ChCliOnMsg9e(uint32_t agentId, float valueFraction, float rateFraction);
// 0xa0 passes 0 for second.
void ChCliOnMsga0(uint32_t kind, uint32_t agentId, uint32_t second, uint32_t value);
// 0xa3 passes 0 for second; value carries a float's bits for the pool codes.
void ChCliOnMsga3(uint32_t kind, uint32_t agentId, uint32_t second, uint32_t value);
void ChCliOnMsgf1(uint32_t agentId, uint32_t flags);
void ChCliOnMsgf2(uint32_t agentId, uint32_t flags);
