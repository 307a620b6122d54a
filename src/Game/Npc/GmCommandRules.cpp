/*
 * Pure decisions over facts the caller gathers: nothing here keeps state or sends a message. For
 * the hero button, the icon cell builds on the enabled test, while the tip and the click run their
 * own checks. A caller therefore tests GmHeroCmdEnabled before it acts on GmHeroCmdClick. The pet
 * functions follow the same pattern, with button 0 as the one that depends on the target and
 * selection.
 */
#include "Game/Npc/GmCommandRules.h"

namespace {
constexpr uint32_t kTypeCharacter = 219;
constexpr uint32_t kPetTipFixed[kGmCmdModeCount] = {58774, 58775, 58776};
}  // namespace

uint32_t GmCmdQualifies(uint32_t exists, uint32_t hasAvatar, uint32_t agentType, uint32_t charMode) {
    return exists && hasAvatar && agentType == kTypeCharacter && (charMode == 2 || charMode == 3);
}

uint32_t GmHeroCmdEnabled(const GmCmdFacts &f) {
    if (f.instanceType != 1 || !f.agent || !f.isHero)
        return 0;
    return f.bundle || f.target || (f.selected && f.selectedQualifies);
}

uint32_t GmHeroCmdCell(const GmCmdFacts &f) {
    if (!GmHeroCmdEnabled(f))
        return kGmCmdCellDisabled;
    if (f.bundle)
        return kGmCmdCellBundle;
    // Without a target, the enabled test has already proved that a qualifying agent is selected.
    return f.target ? kGmCmdCellCallOff : kGmCmdCellAttack;
}

uint32_t GmHeroCmdTip(const GmCmdFacts &f, uint32_t *secondName) {
    *secondName = 0;
    if (!f.isHero)
        return 0;
    if (f.bundle)
        return kGmCmdTipBundle;
    if (!f.instanceType)
        return kGmCmdTipOutside;
    if (f.target) {
        *secondName = f.target;
        return kGmCmdTipCallOff;
    }
    if (f.selected && f.selectedQualifies) {
        *secondName = f.selected;
        return kGmCmdTipAttack;
    }
    return kGmCmdTipNoTarget;
}

GmCmdClick GmHeroCmdClick(const GmCmdFacts &f) {
    GmCmdClick c{};
    if (f.bundle) {
        if (f.isOwn)
            c.dropOwn = 1;
        else
            c.dropAgent = f.agent;
        return c;
    }
    if (!f.isHero)
        return c;
    c.sendTarget = 1;
    // A stored target turns the click into a call-off: target 40 with 55 selected sends 0, not 55.
    // Whether the selection qualifies is not tested here.
    c.target = f.target ? 0 : f.selected;
    return c;
}

uint32_t GmPetDisplayMode(uint32_t storedMode, uint32_t target, uint32_t forDisplay) {
    return target && forDisplay ? 0 : storedMode;
}

uint32_t GmPetBtnEnabled(uint32_t button, const GmCmdFacts &f) {
    if (button != 0)
        return 1;
    return f.isHero && (f.target || (f.selected && f.selectedQualifies));
}

uint32_t GmPetBtnTip(uint32_t button, const GmCmdFacts &f, uint32_t *secondName) {
    *secondName = 0;
    if (button >= kGmCmdModeCount)
        return 0;
    if (button != 0)
        return kPetTipFixed[button];
    if (!f.isHero)
        return 0;
    if (f.target) {
        *secondName = f.target;
        return kGmCmdTipCallOff;
    }
    if (f.selected && f.selectedQualifies) {
        *secondName = f.selected;
        return kGmCmdTipAttack;
    }
    return kGmCmdTipNoTarget;
}

GmPetClick GmPetClickRule(uint32_t button, uint32_t storedMode, uint32_t target, uint32_t selected) {
    GmPetClick c{1, 0, button};
    if (button >= kGmCmdModeCount)
        return {};
    if (button != 0)
        return c;
    c.target = selected;
    // With button 0, stored mode 2 and the current target selected again, the result is {1, 0, 2}:
    // the target is cleared and mode 2 is sent back.
    if (!selected || selected == target) {
        // Keeping the current behaviour sends the server's own mode back.
        if (storedMode >= kGmCmdModeCount)
            return {};
        c.target = 0;
        c.mode = storedMode;
    }
    return c;
}
