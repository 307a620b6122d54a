// Players, NPC definitions and what a character holds and wears: the UI
// messages their handlers post and the equipment operation the equipment
// messages share. Only the character client and its tests include this
// header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

// The item type of a bundle, carried in the held slot.
inline constexpr uint32_t kChCliItemTypeBundle = 6;

// Stores item (0: none) in slot 0..8 of a character agent and shows it on
// the agent's avatar: bundles taken and dropped from the held slot are
// announced, costume auras swapped. Other agents are ignored.
// REQUIRES: slot <= 8.
void ChCliEquipSlotSet(uint32_t agentId, uint32_t slot, uint32_t item);
// The avatar slot of an equipment slot. REQUIRES: slot <= 8.
uint32_t ChCliEquipAvatarSlot(uint32_t slot);
// The value of the agent's entry in the agent value list, 0 when none.
uint32_t ChCliAgentValueGet(uint32_t agentId);
// The agent's entry leaves the list (its data is removed).
void ChCliAgentValueRemove(uint32_t agentId);

#if VD_TEST_BUILD
// The model preload of costume auras (by file id); null restores the real
// one.
void ChCliEquipSetPreloadForTest(void (*preload)(uint32_t file));
#endif
