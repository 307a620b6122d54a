// Skill bars and learned skills of the character client.
//
// One SkillBarRecord per agent with a bar (the own character and the heroes
// it commands), eight slots each, with charge, recharge, a per-slot flag,
// the active slot and the pending uses the server has not answered yet; the
// skill charge queue, which defers showing charge gains to the avatar
// layer's action list; and SkillKnowledge, the learned skills with their
// copy counts.
//
// Thread rules: the game's event context's thread only; the deferred charge
// display runs there too, when the avatar layer calls it.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"

struct ChCliContext;
struct SkillDef;

inline constexpr uint32_t kChSkillSlots = 8;
inline constexpr uint32_t kChSkillNoSlot = 8;  // no active slot
inline constexpr uint32_t kChRechargeReady = 0;
inline constexpr uint32_t kChRechargeNever = 0xFFFFFFFFu;  // unavailable until further notice
inline constexpr uint32_t kChChargeQueueStep = 64;
inline constexpr uint32_t kChModeWordBarEdit = 1u << 1;  // bit 1 of the context mode word

struct SkillBarSlot {
    uint32_t charge;
    uint32_t shownCharge;  // catches up with charge when the gain is shown
    uint32_t rechargeEnd;  // TimeGetMs tick; kChRechargeReady, kChRechargeNever
    uint32_t skillId;      // 0 = empty
    uint32_t copy;         // 0 for the first copy
};
static_assert(sizeof(SkillBarSlot) == 20);

// Pending uses: key = skill id x 65536 + copy, count >= 1.
struct SkillPendingCopy {
    uint32_t key;
    uint32_t count;
};

struct SkillBarRecord {
    uint32_t agentId;
    SkillBarSlot slots[kChSkillSlots];
    uint32_t flagMask;                    // bit i belongs to slot i
    CArray<SkillPendingCopy> *pending;    // owned, sorted by key; null until used
    uint32_t activeSlot;                  // 0..7, kChSkillNoSlot = none
};

struct SkillCopyCount {
    uint32_t skillId;
    uint32_t count;
};

struct SkillKnowledge {
    CBitArray secondSet;             // message 0xd4; nothing here reads it
    CBitArray learned;               // bit = skill id, no trailing zero words
    CArray<SkillCopyCount> copies;   // sorted by skill id; no entry = 1 copy
};

// What skills, buffs and pets use outside the character client; the
// program's table calls the real modules, tests install their own.
struct ChCliSkillWorld {
    uint32_t (*now)();                          // the millisecond tick
    uint32_t (*instanceType)();                 // of the map instance
    uint32_t (*chargeCapacity)(uint32_t skill); // 0 for a skill that takes no charge
    void (*preloadEffects)(uint32_t skill);     // starts loading its effect models
    void (*queueCallback)(void (*function)());  // the avatar layer's action list
    // A client message of the skill bar window (code 32, 33 or 98-101) or of
    // the character windows' commands (35-37, 45, 71, 76, 91, 92, 102) with
    // its fields in layout order.
    void (*send)(uint32_t code, const uint32_t *fields, uint32_t count);
    // The current map's id (which skills the map allows).
    uint32_t (*mapId)();
    // The constant record of a skill id below 3422.
    const SkillDef *(*skill)(uint32_t id);
};
const ChCliSkillWorld &ChCliSkillRealWorld();

void ChCliRecordFree(SkillBarRecord *record);

// ---------------------------------------------------------------------------
// Queries; agent 0 is the bar stored under agent id 0. Slots are 0..7
// (asserted).
// ---------------------------------------------------------------------------
// Zeros when the agent has no bar.
void ChCliSkillBarGetSkill(uint32_t agentId, uint32_t slot, uint32_t *skill, uint32_t *copy);
uint32_t ChCliSkillBarGetShownCharge(uint32_t agentId, uint32_t slot);
uint32_t ChCliSkillBarTestSlotFlag(uint32_t agentId, uint32_t slot);
uint32_t ChCliSkillBarIsSlotPending(uint32_t agentId, uint32_t slot);
uint32_t ChCliSkillBarIsActiveSlot(uint32_t agentId, uint32_t slot);
// Milliseconds left: 0 ready (or no bar), INT32_MAX when unavailable, else
// at least 1.
uint32_t ChCliSkillBarGetRecharge(uint32_t agentId, uint32_t slot);
// 1 with the index of the first slot holding (skill, copy), else 0.
uint32_t ChCliSkillBarFindSlot(uint32_t agentId, uint32_t skill, uint32_t copy, uint32_t *index);
// 0 when not learned, else the copy count (1 without an entry).
uint32_t ChCliSkillKnowledgeGetCopies(uint32_t skill);
// The windows' name for it: nonzero when the skill is learned.
inline uint32_t ChCliSkillIsKnown(uint32_t skill) {
    return ChCliSkillKnowledgeGetCopies(skill);
}
// The first learned skill at or after *cursor: 1 with skill and copies and
// *cursor past it; 0 with zeros at the end.
uint32_t ChCliSkillKnowledgeNext(uint32_t *cursor, uint32_t *skill, uint32_t *copies);

// The agent's bar, or null.
const SkillBarRecord *ChCliSkillBarFind(uint32_t agentId);
// 1 while the bar window may change bars: in an outpost (instance type 0),
// or anywhere while display flags bit 1 is set.
uint32_t ChCliSkillBarEditable();

// ---------------------------------------------------------------------------
// Commands of the skill bar window and the template loader: nothing happens
// without a bar. REQUIRES: slots 0..7.
// ---------------------------------------------------------------------------
void ChCliSkillBarUse(uint32_t agentId, uint32_t slot, uint32_t targetAgent);
void ChCliSkillBarCancel(uint32_t agentId, uint32_t slot);
void ChCliSkillBarSetSlot(uint32_t agentId, uint32_t slot, uint32_t skill, uint32_t copy);
void ChCliSkillBarSetAll(uint32_t agentId, uint32_t count, const uint32_t *skills);
void ChCliSkillBarSwapSlots(uint32_t agentId, uint32_t a, uint32_t b);
void ChCliSkillPendingAdd(uint32_t agentId, uint32_t skill, uint32_t copy);

// ---------------------------------------------------------------------------
// Updates from the server. Updates naming (agent, skill, copy) do nothing
// without a bar or without a slot holding the pair; pending uses, kept by
// (skill, copy) rather than by slot, need only the bar.
// ---------------------------------------------------------------------------
void ChCliSkillBarSetSlotFlag(uint32_t agentId, uint32_t slot, uint32_t on);  // REQUIRES: slot <= 7
void ChCliSkillBarSetSlotFlags(uint32_t agentId, uint32_t mask);
void ChCliSkillBarSetActive(uint32_t agentId, uint32_t skill, uint32_t copy);
void ChCliSkillBarClearActive(uint32_t agentId);
void ChCliSkillBarAddCharge(uint32_t agentId, int32_t amount);
void ChCliSkillBarClearCharge(uint32_t agentId);
void ChCliSkillBarSetCharge(uint32_t agentId, uint32_t skill, uint32_t copy, uint32_t value);  // REQUIRES: skill != 0
void ChCliSkillBarSpendCharge(uint32_t agentId, uint32_t skill, uint32_t copy);  // REQUIRES: skill != 0
void ChCliSkillBarShowCharge(uint32_t agentId);
// The deferred charge display. REQUIRES: the charge queue is not empty.
void ChCliSkillShowQueuedCharge();
void ChCliSkillBarStartRecharge(uint32_t agentId, uint32_t skill, uint32_t copy, int32_t seconds);
void ChCliSkillBarEndRecharge(uint32_t agentId, uint32_t skill, uint32_t copy);
void ChCliSkillBarDisable(uint32_t agentId, uint32_t skill, uint32_t copy);
void ChCliSkillBarSetRecharge(uint32_t agentId, uint32_t skill, uint32_t copy, int32_t totalSeconds,
                              float remainingSeconds);
void ChCliSkillPendingRemove(uint32_t agentId, uint32_t skill, uint32_t copy);
void ChCliSkillBarLoadSlot(uint32_t agentId, uint32_t slot, uint32_t skill, uint32_t copy);  // REQUIRES: slot <= 7
// REQUIRES: idCount, copyCount <= 8.
void ChCliSkillBarLoad(uint32_t agentId, uint32_t idCount, const uint32_t *ids, uint32_t copyCount,
                       const uint32_t *copies, uint32_t create);
void ChCliSkillBarRemove(uint32_t agentId);
void ChCliSkillKnowledgeSetSecondSet(uint32_t count, const uint32_t *words);
void ChCliSkillKnowledgeSetAll(uint32_t count, const uint32_t *words);
void ChCliSkillKnowledgeLearn(uint32_t skill, uint32_t copies);  // REQUIRES: copies != 0
void ChCliSkillKnowledgeSetCopies(uint32_t skill, uint32_t copies);
void ChCliSkillKnowledgeForget(uint32_t skill);
// REQUIRES: the replace is valid (ChCliSkillKnowledgeReplaceValid).
void ChCliSkillKnowledgeReplace(uint32_t newSkill, uint32_t oldSkill, uint32_t copy);
uint32_t ChCliSkillKnowledgeReplaceValid(uint32_t newSkill, uint32_t oldSkill, uint32_t copy);
void ChCliSkillPreloadEffects(uint32_t skill);

// Release (context reset and release): every bar with its pending list; the
// three lists of SkillKnowledge. The charge queue stays matched with the
// calls the avatar layer still holds and goes with the context.
void ChCliSkillBarReleaseAll(ChCliContext *context);
void ChCliSkillKnowledgeRelease(ChCliContext *context);
