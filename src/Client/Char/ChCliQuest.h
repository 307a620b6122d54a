// The quest log, the damage list and the mission objectives as the windows
// read them: the quests by id with their texts, marker and map, the active
// quest and the quests reported done; the damage monitor's lines; the
// objectives with their completion flag; and the sets of available agents
// and per-agent values. The quest log's choice of an active quest, and its
// abandon and challenge buttons, go to the server from here.
//
// The program's own callers ask for records that exist: a quest or an
// objective that is not in its table is a failed assertion. Enumerations
// end with their end value.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Agent/AgApi.h"

// The map id of a quest without a map: the number of maps.
inline constexpr uint32_t kChCliQuestNoMap = 877;
// The active quest id after the player cleared it.
inline constexpr uint32_t kChCliQuestCleared = 0xFFFFFFFFu;
// Quest flags the client keeps: the description texts have arrived, a
// marker has been placed.
inline constexpr uint32_t kChCliQuestFlagDescribed = 1u << 0;
inline constexpr uint32_t kChCliQuestFlagMarked = 1u << 1;
// Objective flags: completed.
inline constexpr uint32_t kChCliObjectiveDone = 1u << 1;

// The records the UI messages point at; they live for the broadcast only.
struct ChCliIdMsg {
    uint32_t id;
};
struct ChCliQuestMsg {
    uint32_t questId;
    float x, y;  // +infinity without a marker
    uint32_t plane;
    uint32_t spare;  // 0
    uint32_t mapId;
    uint32_t flags;
};
struct ChCliDamageLineMsg {
    const char16_t *text;
    uint32_t value;
};
struct ChCliObjectiveMsg {
    uint32_t id;
    const char16_t *text;
    uint32_t flags;
};

// A list of entries the character client posts: the character client's
// entries are always of kind 4.
inline constexpr uint32_t kChCliEntryKind = 4;
struct ChCliEntryListEntry {
    uint32_t kind;
    uint32_t value1, value2, value3;
};
struct ChCliEntryList {
    uint32_t zero;
    uint32_t count;
    const ChCliEntryListEntry *entries;  // null when count is 0
};

// ---------------------------------------------------------------------------
// Quests
// ---------------------------------------------------------------------------
// Texts are encoded texts, the empty text when unset; they stay valid until
// the quest's next message.
struct ChCliQuestInfo {
    const char16_t *text1;
    const char16_t *text2;
    uint32_t flags;
};
struct ChCliQuestDescription {
    const char16_t *description1;
    const char16_t *description2;
    const char16_t *detail;
    uint32_t value;
};

// The id of the next quest in id order (cursor from 0, advanced);
// 0xFFFFFFFF at the end.
uint32_t ChCliQuestEnum(uint32_t *cursor);
// REQUIRES: the quest exists.
void ChCliQuestGetInfo(uint32_t questId, ChCliQuestInfo *out);
// 1 and the description when it has arrived, else 0 (out untouched).
// REQUIRES: the quest exists.
uint32_t ChCliQuestGetDescription(uint32_t questId, ChCliQuestDescription *out);
// 1 when the active quest has a record: its id, marker position and map id.
// Otherwise 0 with id 0, no position (x = y = +infinity) and map 877. Any
// out may be null.
uint32_t ChCliQuestGetActive(uint32_t *questId, AgentPosition *position, uint32_t *mapId);
// Bit n: quest n done.
const CBitArray *ChCliGetQuestDoneBits();
// The player picks the active quest: the server is told (client message
// 22), with the quest's marker announced first when it has one.
// REQUIRES: the quest exists.
void ChCliQuestSetActive(uint32_t questId);
// No quest is active; announced and sent (client message 20) every time.
void ChCliQuestClearActive();
// Client messages 18 and 19.
void ChCliQuestSendAbandon(uint32_t questId);
void ChCliQuestSendChallenge(uint32_t questId);

// ---------------------------------------------------------------------------
// Objectives, available agents and per-agent values
// ---------------------------------------------------------------------------
struct ChCliObjectiveInfo {
    const char16_t *text;  // the empty text when unset
    uint32_t flags;
};
// The id of the next objective in id order; 0xFFFFFFFF at the end.
uint32_t ChCliObjectiveEnum(uint32_t *cursor);
// REQUIRES: the objective exists.
void ChCliObjectiveGet(uint32_t id, ChCliObjectiveInfo *out);
// The next available agent in id order; 0 at the end.
uint32_t ChCliAvailableEnum(uint32_t *cursor);
// The agent's value in the per-agent value list, 0 when it has none.
uint32_t ChCliAgentValueFind(uint32_t agentId);
