// Skill bar reads and edits for the windows, the skill search and the use
// of a skill from the bar.
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Const/ConstApi.h"

namespace {

constexpr uint32_t kSkillQuerySteps[] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                         300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};
constexpr uint32_t kSkillQueryStepCount = sizeof kSkillQuerySteps / sizeof kSkillQuerySteps[0];

// A player may equip and save skills whose availability byte is 1.
constexpr uint8_t kSkillQueryEquippable = 1;

// Skill types that are never used from the bar, and those that leave the
// character's current action running.
constexpr uint32_t kSkillQueryTypeNone = 0;
constexpr uint32_t kSkillQueryTypeInert = 17;
constexpr uint32_t kSkillQueryTypeAttack = 14;
constexpr uint32_t kSkillQueryKeepsActionFlag = 0x800000;

bool SkillQueryKeepsAction(const SkillDef *def) {
    switch (def->type) {
    case 3: case 15: case 16: case 20:
        return true;
    default:
        return (def->flags & kSkillQueryKeepsActionFlag) != 0;
    }
}

// Agent 0 names the bar kept under it only while the server lets the bar
// window edit anywhere.
void SkillQueryCheckAgent(uint32_t agentId) {
    ASSERTMSG(agentId != 0 || (ChCliGetContext()->displayFlags & kChModeWordBarEdit),
              "skill bar of agent 0 read while display flags bit 1 is clear");
}

// 1 when the map and the account's chapters allow the skill; else the
// refusing chapter mask is in *mask.
bool SkillQueryChapterAllows(const ChCliContext *context, const SkillDef *def, uint32_t *mask) {
    const uint32_t map = context->skillWorld->mapId();
    if (ConstIsAllSkillsMap(map) || ConstIsSealedDeckMap(map))
        return true;
    *mask = context->attribIo->chapterMask(ChCliOwnPlayerGetFlag11());
    return def->campaign < 32 && (*mask >> def->campaign) & 1u;
}

}  // namespace

void ChCliSkillBarGetSlot(uint32_t agentId, uint32_t slot, uint32_t *skill, uint32_t *variant) {
    SkillQueryCheckAgent(agentId);
    ChCliSkillBarGetSkill(agentId, slot, skill, variant);
}

uint32_t ChCliSkillBarGetSlotWord(uint32_t agentId, uint32_t slot) {
    SkillQueryCheckAgent(agentId);
    return ChCliSkillBarGetShownCharge(agentId, slot);
}

uint32_t ChCliSkillBarTestWord(uint32_t agentId, uint32_t value) {
    const SkillBarRecord *bar = ChCliSkillBarFind(agentId);
    return bar && bar->activeSlot == value;
}

uint32_t ChCliSkillFindNext(uint32_t key1, uint32_t key2, uint32_t *cursor, uint32_t *skillId) {
    const ChCliContext *context = ChCliGetContext();
    // Start past the cursor without wrapping: a cursor at or past the last
    // skill finds nothing.
    for (uint64_t id = uint64_t(*cursor) + 1; id < kConstSkillCount; ++id) {
        const SkillDef *def = context->skillWorld->skill(uint32_t(id));
        if (def->availability == kSkillQueryEquippable && def->campaign == key1 && def->profession == key2) {
            *cursor = uint32_t(id);
            *skillId = uint32_t(id);
            return 1;
        }
    }
    return 0;
}

uint32_t ChCliGetStepValue(uint32_t index) {
    return kSkillQuerySteps[index < kSkillQueryStepCount ? index : kSkillQueryStepCount - 1];
}

void ChCliSkillBarSwap(uint32_t agentId, uint32_t from, uint32_t to) {
    ASSERTMSG(from < kChSkillSlots && to < kChSkillSlots, "skill bar slot above 7");
    if (ChCliSkillBarFind(agentId) && ChCliSkillBarEditable())
        ChCliSkillBarSwapSlots(agentId, from, to);
}

uint32_t ChCliUseSkill(uint32_t agentId, uint32_t slot, uint32_t target, uint32_t option) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context = ChCliGetContext();
    const uint32_t instanceType = context->skillWorld->instanceType();
    if (instanceType != 1)
        return instanceType;
    ChCliCharacter *controlled = context->controlled;
    if (!controlled)
        return 0;
    if (controlled->agentFlags & kChAgentCannotAct)
        return ~controlled->agentFlags;

    uint32_t skill, variant;
    ChCliSkillBarGetSkill(agentId, slot, &skill, &variant);
    // Bars hold what the server put there: an id past the table is no skill
    // the client can describe, let alone use.
    if (skill == 0 || skill >= kConstSkillCount)
        return 0;
    if (const uint32_t left = ChCliSkillBarGetRecharge(agentId, slot))
        return left;
    const SkillDef *def = context->skillWorld->skill(skill);
    uint32_t mask = 0;
    if (!SkillQueryChapterAllows(context, def, &mask))
        return mask;
    if (def->type == kSkillQueryTypeNone || def->type == kSkillQueryTypeInert)
        return 0;
    if (!SkillQueryKeepsAction(def))
        ChCliCharacterStop(controlled);
    ChCliSkillPendingAdd(agentId, skill, variant);
    const uint32_t fields[4] = {skill, variant, target, option};
    context->skillWorld->send(def->type == kSkillQueryTypeAttack ? 45 : 76, fields, 4);
    return 0;
}
