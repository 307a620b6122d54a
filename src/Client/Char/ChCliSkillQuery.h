// The skill bar, skill, deck builder, template and vendor windows' entry
// points into the character client: reading and editing skill bars, the
// known skills, the skill search, and using a skill from the bar. Included
// through ChCliApi.h.
//
// Slots are 0..7 and counts at most 8 (asserted). Agent 0 names a bar only
// while display flags bit 1 is set (asserted where the reads below say so).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Client/Char/ChCliSkill.h"

// The slot's skill and variant; zeros without a bar.
void ChCliSkillBarGetSlot(uint32_t agentId, uint32_t slot, uint32_t *skill, uint32_t *variant);
// The slot's second word (its shown charge); 0 without a bar.
uint32_t ChCliSkillBarGetSlotWord(uint32_t agentId, uint32_t slot);
// The slot's disabled bit; 0 without a bar.
inline uint32_t ChCliSkillBarSlotIsDisabled(uint32_t agentId, uint32_t slot) {
    return ChCliSkillBarTestSlotFlag(agentId, slot);
}
// 1 when the slot's (skill, variant) waits in the bar's pending list.
inline uint32_t ChCliSkillBarSlotIsListed(uint32_t agentId, uint32_t slot) {
    return ChCliSkillBarIsSlotPending(agentId, slot);
}
// 1 when the agent has a bar whose active slot word equals value (8: none).
uint32_t ChCliSkillBarTestWord(uint32_t agentId, uint32_t value);

// Known skills: from the skill id in *cursor, 1 with the next known skill
// and its copy count (cursor moved past it); 0 with zeros at the end.
inline uint32_t ChCliSkillEnumKnown(uint32_t *cursor, uint32_t *skill, uint32_t *value) {
    return ChCliSkillKnowledgeNext(cursor, skill, value);
}
// From *cursor + 1 up to 3421, the next skill a player may equip whose
// campaign is key1 and whose profession is key2: 1 with its id (also in
// *cursor); 0 past the table.
uint32_t ChCliSkillFindNext(uint32_t key1, uint32_t key2, uint32_t *cursor, uint32_t *skillId);
// Entry index of the step table 50 .. 1000; 1000 past its end.
uint32_t ChCliGetStepValue(uint32_t index);

// Edits (nothing without a bar, or outside an outpost while display flags
// bit 1 is clear): the swap tells the server with client message 100 (both
// slots hold skills) or 101 (one does), moves the slots and announces it.
void ChCliSkillBarSwap(uint32_t agentId, uint32_t from, uint32_t to);
// Client message 32 {agent, skill, variant, target}, only in an explorable
// area (instance type 1) and with a bar.
inline void ChCliSkillBarSendUse(uint32_t agentId, uint32_t slot, uint32_t target) {
    ChCliSkillBarUse(agentId, slot, target);
}
// Client message 33 {agent, skill, variant}, only in an explorable area and
// with a bar.
inline void ChCliSkillBarSendSlotCommand(uint32_t agentId, uint32_t slot) {
    ChCliSkillBarCancel(agentId, slot);
}

// Uses the skill in the slot on target: client message 45 (attack skills,
// type 14) or 76 {skill, variant, target, option}, the slot marked used.
// 0 when it went out or the skill's type is never used from the bar;
// otherwise what refused it: the instance type outside an explorable
// area, 0 without a controlled character, the complemented flag word of a
// controlled character that cannot act, the milliseconds of recharge
// left, or the chapter mask that lacks the skill's campaign.
uint32_t ChCliUseSkill(uint32_t agentId, uint32_t slot, uint32_t target, uint32_t option);
