// The pet table of the character client: the pet agents the server reports,
// with their names, AI mode and a few values, sorted by agent id.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

struct ChCliContext;

struct PetRecord {
    uint32_t agentId;
    uint32_t owner;     // an agent-id-typed value as sent
    char16_t *name;     // owned (MemAlloc), null when empty
    uint32_t valueA;
    uint32_t valueB;
    uint32_t aiMode;
    uint32_t secondValue;  // 0 at add, replaced by message 0x63
};

inline constexpr uint32_t kChPetTableStep = 9;

void ChCliRecordFree(PetRecord *record);

// Queries: a copy of the record (the name by reference, valid until the
// pet changes) and 1, else 0.
uint32_t ChCliPetFind(uint32_t agentId, PetRecord *out);
uint32_t ChCliPetNext(uint32_t *cursor, PetRecord *out);
// The windows' name for ChCliPetFind.
inline uint32_t ChCliPetGet(uint32_t agentId, PetRecord *out) {
    return ChCliPetFind(agentId, out);
}

// Updates from the server (a missing or repeated pet is logged; 0x62 and
// 0x63 ignore other agents silently).
void PetAdd(uint32_t agentId, uint32_t owner, const char16_t *name, uint32_t valueA, uint32_t valueB,
            uint32_t aiMode);
void PetRemove(uint32_t agentId);
void PetRename(uint32_t agentId, const char16_t *name);
void ChCliPetSetAiMode(uint32_t agentId, uint32_t aiMode);
void ChCliPetSetValue(uint32_t agentId, uint32_t value);
void ChCliPetRemoveAgent(uint32_t agentId);
// Frees every name and empties the table (context reset and release).
void ChCliPetRelease(ChCliContext *context);
