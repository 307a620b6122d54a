// Who an agent is: the read-only queries the windows, avatars, composite
// models and the game view ask of the character client. Names, character
// data, models, equipment, relations, players and their groups.
//
// The program's own callers must ask for what exists: a key that is neither
// an NPC nor a player key, an agent that is not a character where one is
// required, a player number at or past 0x10000000 or an NPC number outside
// its table is a failed assertion. The growing look-ups
// (ChCliPlayerGetAgentId, ChCliPlayerGetAppearance, ChCliAgentGetRelation)
// extend their tables with empty records instead.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// The 8-word character data of a key: NPC definition block or player
// appearance block (word 4 the character's flag word).
const uint32_t *ChCliGetCharacterData(uint32_t characterKey);
// A character agent's data, by its display key when set, else its key.
const uint32_t *ChCliAgentGetCharData(uint32_t agentId);
// The composite models' name for it.
const uint32_t *ChCliAgentGetCharacterData(uint32_t agentId);
// The same, always by its key.
const uint32_t *ChCliAgentGetCharDataByKey(uint32_t agentId);
// The player number of a player's character agent; 0 for any other agent,
// also one the character client does not know.
uint32_t ChCliAgentGetPlayerNumber(uint32_t agentId);
// 1 when the agent is a character whose record marks a hireable henchman
// (bit 4 of the flag word); 0 for any other agent.
uint32_t ChCliAgentIsHenchman(uint32_t agentId);
// NPC: the agent record's model word when its top byte is set, else word 2
// of the definition; player: word 2 of the appearance block.
uint32_t ChCliAgentGetModelWord(uint32_t agentId);
// The composite models' hue word (byte 0 hue, 1 saturation, 2 brightness,
// 3 scale percent): the model word.
uint32_t ChCliAgentGetHue(uint32_t agentId);
// 1 and the next model list entry at or after *cursor whose bit in the
// character's mask is clear (cursor moved past it); 0 at the end or for a
// player.
uint32_t ChCliNpcEnumModels(uint32_t agentId, uint32_t *cursor, uint32_t *entry);

// The agent's name: the own override for the controlled character, the
// agent record's name, the NPC's or player's name; text 3 for an agent the
// agent module does not know or that is no character. An encoded text,
// valid until the record changes.
const char16_t *ChCliAgentGetName(uint32_t agentId);
// The own player's character, 0 without one.
uint32_t ChCliGetControlledAgentId();

// Slot 0..8 as the windows number them (3 and 5 swap places with 4 and 3).
uint32_t ChCliAgentGetEquipSlot(uint32_t agentId, uint32_t slot);
// The item the character wields in slot 0 (main hand) or 1 (off hand), 0
// for none; 0 with a line for an agent that is no character (the avatars
// ask for agents the server may just have removed).
uint32_t ChCliAgentGetWieldedItem(uint32_t agentId, uint32_t slot);
// The held item when it is a bundle (item type 6), else 0.
uint32_t ChCliAgentGetBundle(uint32_t agentId);
// Values i (0..4) of statistics 15 and 14; 0 without a record.
uint32_t ChCliAgentGetStatA(uint32_t agentId, uint32_t i);
uint32_t ChCliAgentGetStatB(uint32_t agentId, uint32_t i);
uint32_t ChCliAgentGetRecordValue(uint32_t agentId);
// Statistics 36/37, else word 7 of the character data.
uint32_t ChCliAgentGetLevelWord(uint32_t agentId);
// Relation 1..6 of a character agent to the own group (3 hostile, the
// others allied).
uint32_t ChCliAgentGetRelation(uint32_t agentId);
// Relation tests 0..19 (17 is no test); 0 for agents the agent module does
// not know, or that are not characters.
uint32_t ChCliAgentTestRelation(uint32_t kind, uint32_t agentId);

uint32_t ChCliMinionIsKnown(uint32_t key);
// The NPC definition block of a known minion with an NPC key.
const uint32_t *ChCliMinionGetNpc(uint32_t key);

// Player look-ups by number (below 0x10000000).
uint32_t ChCliPlayerGetAgentId(uint32_t playerNumber);         // grows the table
const uint32_t *ChCliPlayerGetAppearance(uint32_t playerNumber);  // grows the table
const char16_t *ChCliPlayerGetDisplayName(uint32_t playerNumber); // null past the table
// The party-mode option word, set with UI_MSG_FORMATION.
uint32_t ChCliHasPartyModeOption();
const char16_t *ChCliPlayerGetName(uint32_t playerNumber);
const char16_t *ChCliPlayerGetCharName(uint32_t playerNumber);
// The first player from 1 up whose raw name is name (case-sensitive); 0.
uint32_t ChCliPlayerFindByName(const char16_t *name);
uint32_t ChCliPlayerGetTitle(uint32_t playerNumber);
// {group number, byte value} of the player's group owner's record (record
// 0's for a player without an owner), and its member list.
struct ChCliGroupRecord {
    uint32_t groupNumber;
    uint32_t groupValue;
    uint32_t memberCount;
    const uint32_t *members;
};
ChCliGroupRecord ChCliPlayerGetGroupRecord(uint32_t playerNumber);

const char16_t *ChCliGetOwnNameOverride();
uint32_t ChCliGetPlayerFlags();
uint32_t ChCliTestPlayerFlag(uint32_t bit);
uint32_t ChCliOwnPlayerGetFlag11();
uint32_t ChCliControlledStampIsRecent();
uint32_t ChCliControlledTestFlag0();
uint32_t ChCliAppearanceEncodeField(uint32_t field, uint32_t value);
uint32_t ChCliAppearanceDecodeField(uint32_t field, uint32_t word);
void ChCliXpLevelBounds(uint32_t experience, uint32_t *start, uint32_t *end);

// What the queries ask of modules not in the character client: the party,
// and the names of activated heroes. The least table answers "not in the
// party" and reads the hero module's activated heroes; the party module
// installs the real one.
struct ChCliQueryWorld {
    uint32_t (*partyHasPlayer)(uint32_t playerNumber);
    uint32_t (*partyHasAgent)(uint32_t agentId);
    // The activated hero's name for the agent, or null.
    const char16_t *(*heroName)(uint32_t agentId);
};
void ChCliSetQueryWorld(const ChCliQueryWorld *world);  // null: the least table
// The name of the agent's activated hero from the hero table, or null: the
// least table's answer, which a real table may keep.
const char16_t *ChCliHeroNameOfAgent(uint32_t agentId);
