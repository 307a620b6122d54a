// Per-agent records the server's statistics keep (the context's agent
// table), the minion table, the set of available agents, the staged effect
// words, and the team seam the minions reach the party through. Only the
// character client and its tests include this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Agent/AgApi.h"

struct ChCliCharacter;
struct ChCliContext;
struct ChCliAgentRecord;
struct ChCliMinionRecord;

// The context's agent table: one record an agent id (ChCliInt.h).
using ChCliAgentTable = CArray<ChCliAgentRecord>;

// What the minion table uses of the mission and party clients; the
// program's table calls them, tests put their own. A minion joins every
// party the mission team table files under its key (party ids; 0 ends the
// list).
struct ChCliTeamIo {
    uint32_t (*instanceType)();
    uint32_t (*findEntry)(uint32_t key, uint32_t n);
    void (*addAgent)(uint32_t partyId, AgentId agentId);
    void (*removeAgent)(uint32_t partyId, AgentId agentId);
};
const ChCliTeamIo &ChCliTeamRealIo();

// The table the minions use; null restores the program's.
void ChCliSetTeamIo(const ChCliTeamIo *io);

// The agent's record, or null when the table does not reach it.
const ChCliAgentRecord *ChCliAgentRecFind(const ChCliContext *context, AgentId agentId);
// The agent's minion entry, or null.
const ChCliMinionRecord *ChCliMinionFind(const ChCliContext *context, AgentId agentId);
// 1 when the agent is in the available set.
uint32_t ChCliAvailableHas(const ChCliContext *context, AgentId agentId);

// The agent is gone from the client's view: its minion entry leaves the
// teams and the table, its avatar record is reset, its record emptied and
// it leaves the available set (announced).
void ChCliAgentForget(AgentId agentId);

// The character turns toward agent other (nothing when the other is
// gone, the character never turns, or both stand on one point).
void ChCliFaceAgent(ChCliCharacter *character, AgentId other);

// What the statistic messages do past the vitals and the character object:
// the records and the avatar's reactions (float values as their bits).
void ChCliAgentRecOnStat(ChCliContext *context, uint32_t code, AgentId agentId, AgentId second, uint32_t value);
void ChCliAgentRecOnFloatStat(ChCliContext *context, uint32_t code, AgentId agentId, AgentId second, float value);
// Whether a statistic's fields are ones its reaction accepts (statistics
// 14 and 15 name a slot below 5); a message that fails is dropped whole.
uint32_t ChCliAgentRecStatValid(uint32_t code, AgentId second);

// UI messages of this module.
struct ChCliMinionNameMsg {
    AgentId agentId;
    const char16_t *name;
};
