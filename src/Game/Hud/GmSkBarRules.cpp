// The skill bar's rules apart from frames: the barLayout a bar takes from
// where it stands, the grid of its slots, and what placing a skill from the
// skills window does to the other slots.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Game/Hud/GmSkBarApi.h"

namespace {

constexpr uint32_t kNoSkill = kConstSkillCount;
// The one skill that is placed as another without naming it.
constexpr uint32_t kSkillPlacedAsOther = 3068, kSkillPlacedInstead = 411;

}  // namespace

uint32_t GmSkBarLayoutFromPosition(const FrMovedMsg &m) {
    if (m.height > m.width)
        return m.parentWidth / 2 >= m.x + m.width / 2 ? 1 : 2;
    return m.parentHeight / 2 >= m.y + m.height / 2 ? 0 : 3;
}

GmSkBarGrid GmSkBarCalcGrid(float aw, float ah, uint32_t style) {
    if (ah == 0)
        return {kGmSkBarSlots, 1, 0};
    if (style & kGmSkBarFixedGrid)
        return {kGmSkBarSlots, 1, std::min(ah, aw / kGmSkBarSlots)};
    uint32_t best = 1;
    float bestDistance = 0;
    for (uint32_t c = 1; c <= kGmSkBarSlots; c *= 2) {
        const float d = std::fabs(aw / ah - float(c * c) / kGmSkBarSlots);
        if (c == 1 || d < bestDistance)
            best = c, bestDistance = d;
    }
    const uint32_t rows = kGmSkBarSlots / best;
    return {best, rows, std::min(aw / float(best), ah / float(rows))};
}

FrRectF GmSkBarSlotRect(const GmSkBarGrid &g, float ah, uint32_t slot) {
    const float x = g.size * float(slot % g.columns);
    const float y = ah - g.size - g.size * float(slot / g.columns);
    return {x, y, x + g.size, y + g.size};
}

uint32_t GmSkBarPlacedSkill(uint32_t skill) {
    if (skill >= kConstSkillCount)
        return skill;
    const SkillDef *def = ConstGetSkill(skill);
    if ((def->flags & kConstSkillFlagAlternate) && def->variant != kNoSkill && def->variant < kConstSkillCount)
        skill = def->variant;
    return skill == kSkillPlacedAsOther ? kSkillPlacedInstead : skill;
}

GmSkBarPlacePlan GmSkBarPlanPlace(const uint32_t skills[8], const uint32_t copies[8], uint32_t slot, uint32_t skill,
                                  uint32_t owned) {
    ASSERT(slot < kGmSkBarSlots && skill && skill < kConstSkillCount && skills[slot] != skill);
    uint32_t placed = 0, copyZeroSlot = kGmSkBarSlots;
    for (uint32_t i = kGmSkBarSlots; i-- > 0;) {
        if (skills[i] != skill)
            continue;
        if (copies[i] < 32)
            placed |= 1u << copies[i];
        if (copies[i] == 0)
            copyZeroSlot = i;
    }
    uint32_t free = 0;
    while (free < 32 && (placed & (1u << free)))
        ++free;
    GmSkBarPlacePlan plan{};
    // Every owned copy stands on the bar (copy 0 among them, since at
    // least one is owned): copy 0 moves here.
    if (free >= owned && copyZeroSlot < kGmSkBarSlots) {
        plan.clearMask = 1u << copyZeroSlot;
        plan.copy = 0;
        return plan;
    }
    plan.clearMask = ConstSkillBarConflicts(skill, slot, skills);
    for (uint32_t i = 0; i < kGmSkBarSlots; ++i)
        if ((plan.clearMask & (1u << i)) && skills[i] < kConstSkillCount &&
            (ConstGetSkill(skills[i])->flags & kConstSkillFlagRestricted))
            plan.announceMask |= 1u << i;
    plan.copy = free;
    return plan;
}
