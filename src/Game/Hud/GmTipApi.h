// The game's skill tip, for FrSetTip(frame, style, GmTipSkillProc, &record,
// sizeof record): the skill's name, its cost and time figures and its
// description.
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

struct SkillTipRecord {
    uint32_t skill;      // non-zero
    uint32_t hintFlags;  // 1 or 2 adds a hint line naming the hero toggle key; never both
    uint32_t mode;       // 0 at the agent's level, 1 no level, 2 at `level`
    uint32_t agent;      // mode 0
    int32_t level;       // mode 2
};

uintptr_t GmTipSkillProc(const FrameMsg *msg, uintptr_t value, void *out);
