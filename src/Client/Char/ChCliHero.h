// The hero module of the character client: the hero pool (every hero the
// account owns, with its level and look, sorted by hero id) and the
// activated heroes (those present in the world as agents, with their AI
// mode and the point they were last commanded to, sorted by agent id). The
// server fills both; the hero and mercenary windows read them, and one
// command lets a pool hero take the own character's look and name.
//
// The server activates only heroes of its pool: an activation of a hero the
// pool lacks is logged and dropped, so every activated hero has its pool
// record for as long as it stays activated.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Agent/AgApi.h"

struct ChCliContext;

inline constexpr uint32_t kChHeroPoolStep = 2;
inline constexpr uint32_t kChHeroActiveStep = 7;
inline constexpr uint32_t kChHeroFlagDisabled = 1u << 0;  // of the pool record's flag word
inline constexpr uint32_t kChHeroLookWords = 5;           // equipment slots 2..6
inline constexpr uint32_t kChHeroNameChars = 20;          // 19 and the terminator

// A hero of the pool.
struct HeroRecord {
    uint32_t heroId;   // the key
    uint32_t agentId;  // while activated, else 0
    uint32_t level;
    uint32_t values[5];  // A, B, C, D, E in message order; D follows message 0x79
    uint32_t flags;      // kChHeroFlag*
    uint32_t lookSource;  // 0: the hero's own look
    uint32_t look[kChHeroLookWords];    // model file id | colour byte << 16
    uint32_t colour[kChHeroLookWords];  // one per look word
    char16_t name[kChHeroNameChars];    // filled while the look source is not 0
};

// An activated hero; its agent id leads as the sorted table's key.
struct ActiveHero {
    uint32_t agentId;
    uint32_t heroId;
    uint32_t inventoryId;
    uint32_t aiMode;
    AgentPosition commandPoint;  // x and y +infinity until commanded
    uint32_t secondAgent;        // message 0x63; 0 at activation
};

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
const HeroRecord *ChCliHeroFind(uint32_t heroId);
const ActiveHero *ChCliHeroFindActive(uint32_t agentId);
// Flag bit 0; 0 for a hero not in the pool.
uint32_t ChCliHeroIsDisabled(uint32_t heroId);
// The cursor-th record (cursor advanced); null at the end.
const ActiveHero *ChCliHeroNextActive(uint32_t *cursor);
const HeroRecord *ChCliHeroNextPool(uint32_t *cursor);
uint32_t ChCliHeroGetActiveCount();
uint32_t ChCliHeroGetPoolCount();

// The same queries under the names the windows use.
inline const HeroRecord *ChCliHeroGetData(uint32_t heroId) {
    return ChCliHeroFind(heroId);
}
inline const ActiveHero *ChCliHeroGetByAgent(uint32_t agentId) {
    return ChCliHeroFindActive(agentId);
}
inline const ActiveHero *ChCliHeroEnumActive(uint32_t *cursor) {
    return ChCliHeroNextActive(cursor);
}
inline const HeroRecord *ChCliHeroEnumPool(uint32_t *cursor) {
    return ChCliHeroNextPool(cursor);
}
inline uint32_t ChCliHeroTestFlag(uint32_t heroId) {
    return ChCliHeroIsDisabled(heroId);
}

// ---------------------------------------------------------------------------
// Updates from the server's hero messages. Duplicates and unknown heroes or
// agents are logged at level 2 and ignored, where not said otherwise.
// ---------------------------------------------------------------------------
// 0x72.
void HeroActivate(uint32_t heroId, uint32_t agentId, uint32_t inventoryId, uint32_t aiMode);
// 0x73 and 0x74: values are {level, A, B, C, D, E, flag byte}; look and
// colour five words each (null: zeros); the name is kept only with a look
// source (null: empty).
void HeroDataAdd(uint32_t heroId, const uint32_t *values, uint32_t lookSource, const uint32_t *look,
                 const uint32_t *colour, const char16_t *name);
// 0x75.
void HeroDeactivate(uint32_t agentId);
// 0x76 and 0x77; HeroDisable is also the mercenary window's command.
void HeroDisable(uint32_t heroId);
void HeroEnable(uint32_t heroId);
// 0x79: value D of the pool record.
void ChCliHeroSetPoolValue(uint32_t heroId, uint32_t value);
// 0x62 and 0x63: unknown agents are ignored silently (the pet table gets the
// same messages).
void ChCliHeroSetAiMode(uint32_t agentId, uint32_t aiMode);
void ChCliHeroSetValue(uint32_t agentId, uint32_t secondAgent);
// 0x66.
void CommandMoveToPoint(uint32_t agentId, const AgentPosition *point);
// Agent stat kind 37: the activated hero's pool record gets the level;
// nothing is posted.
void ChCliHeroSetLevelByAgent(uint32_t agentId, uint32_t level);
// 0xf9: the agent is gone; an activated hero deactivates without a log.
void ChCliHeroRemoveAgent(uint32_t agentId);

// The mercenary window's command: the look source; 0 clears the look words
// (the name stays), anything else copies the own character's equipment
// look, costume included, and name.
void ChCliHeroCopyOwnLook(uint32_t heroId, uint32_t lookSource);

// Frees and empties both tables (context reset and release).
void ChCliHeroRelease(ChCliContext *context);

// What the look copy reads of the item client: the own character's
// equipped item in a slot (0 when none) and an item's data block.
struct ChCliHeroLookSource {
    uint32_t (*ownEquipped)(uint32_t slot);
    const ItCliItemData *(*itemData)(uint32_t itemId);
};
#if VD_TEST_BUILD
// Replaces the item client's answers; null restores them.
void ChCliHeroSetLookSourceForTest(const ChCliHeroLookSource *source);
#endif
