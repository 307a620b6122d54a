// The attribute, deck, hero, pet, effect, score and observer windows' entry
// points into the character client: thin forwards to the modules that keep
// the data, the few commands that also tell the server, and the controlled
// character's heading. Included through ChCliApi.h.
//
// Thread rules: the game's event context's thread only, with the game's
// CPropContext current.
#pragma once

#include <cstdint>

#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliBuff.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliPet.h"

// Attributes. REQUIRES (all but the enumeration and the points): the agent
// has an attribute record.
inline void ChCliAttribSetAll(uint32_t agentId, uint32_t count, const uint32_t *attributes, const uint32_t *values) {
    ChCliAttribSendSet(agentId, count, attributes, values);
}
inline const AttribEntry *ChCliAttribEnum(uint32_t agentId, uint32_t *cursor) {
    return ChCliAttribNext(agentId, cursor);
}
inline uint32_t ChCliAttribGetTotalPoints(uint32_t agentId) {
    return ChCliAttribGetSecondPoints(agentId);
}

// Professions: 11 without a profession record (the word: 0).
inline uint32_t ChCliAgentGetSecondaryProfession(uint32_t agentId) {
    return ChCliProfessionGetSecondary(agentId);
}
inline uint32_t ChCliAgentGetProfessionWord(uint32_t agentId) {
    return ChCliProfessionGetBits(agentId);
}
// Client message 71 {agent, value}.
void ChCliSendProfessionChange(uint32_t agentId, uint32_t value);

// Heroes. Add (hero 1..37) and kick (hero 1..38) go out only in an outpost
// (instance type 0): 0 when sent, else the instance type.
uint32_t ChCliHeroAdd(uint32_t heroId);
uint32_t ChCliHeroKick(uint32_t heroId);
// The mercenary window: the hero leaves the party and the server is told
// its new slot (0 released, slot + 1 hired) with client message 92.
void ChCliMercenaryRelease(uint32_t heroId);
void ChCliMercenaryHire(uint32_t heroId, uint32_t slot);

// Pets: the next pet's agent id, 0 at the end.
uint32_t ChCliPetEnum(uint32_t *cursor);

// Effects: the buffs the agent maintains on others, and the effects that
// lie on it; null at the end or without a buff state.
inline const BuffSourceEntry *ChCliBuffEnum(uint32_t agentId, uint32_t *cursor) {
    return ChCliBuffNextSource(agentId, cursor);
}
inline const BuffTargetEntry *ChCliEffectEnum(uint32_t agentId, uint32_t *cursor) {
    return ChCliBuffNextTarget(agentId, cursor);
}
// The agent's morale value, 0 when none.
uint32_t ChCliAgentGetMorale(uint32_t agentId);

// The damage list: 1 and the next entry (the text by reference, valid until
// the list changes), cursor advanced; 0 with a zeroed entry at the end.
struct ChCliDamageInfo {
    const char16_t *text;
    uint32_t value;
};
uint32_t ChCliDamageEnum(uint32_t *cursor, ChCliDamageInfo *entry);

// Observed groups. The observer module joins with the observer client;
// until then there are no groups.
uint32_t ChCliObserverGetGroups();

// Client messages 37 {value}, 91 {value}, 102 {value, value}.
void ChCliSendObserveGame(uint32_t value);
void ChCliSendHairStyle(uint32_t value);
void ChCliSendCharacterCreate(uint32_t value1, uint32_t value2);

uint32_t ChCliGetStatSixtyFourAgent();

// The controlled character's heading (the direction it is set to face),
// zeros without a controlled character.
void ChCliControlledGetPair(float pair[2]);
