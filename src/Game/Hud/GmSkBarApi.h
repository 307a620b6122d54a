// The skill bar: eight slots showing the skills one agent (the own
// character or a hero) has equipped, used by click or hot key, moved by
// drag and drop, and filled from the skills window. The bar keeps no skill
// data: every slot re-reads the character client when it announces a
// change.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

inline constexpr uint32_t kGmSkBarSlots = 8;

// Styles the bar passes on to its slots.
inline constexpr uint32_t kGmSkBarTipsAlways = 0x1000;  // tips even with flag preference 52
inline constexpr uint32_t kGmSkBarOutpost = 0x2000;     // a click opens the skills window
inline constexpr uint32_t kGmSkBarUsable = 0x4000;      // clicks use skills, hot keys shown
inline constexpr uint32_t kGmSkBarArt = 0x8000;         // the bar draws its background
inline constexpr uint32_t kGmSkBarFixedGrid = 0x10000;  // 8 columns, 1 row

// Control messages of the bar: 70 writes slot 0's size to the FrSize the
// value points to; 71 sets the shown agent (value).
inline constexpr uint32_t kGmSkBarMsgSlotSize = 70;
inline constexpr uint32_t kGmSkBarMsgAgent = 71;

uintptr_t GmSkBarProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmSkBarSlotProc(const FrameMsg *msg, uintptr_t value, void *out);

// The drag of kind 8.
inline constexpr uint32_t kGmDragSkill = 8;
inline constexpr uint32_t kGmSkBarFromOutside = 8;  // source slot of a skill from the skills window
struct SkillDragData {
    uint32_t skill;
    uint32_t agent;
    uint32_t slot;  // 0..7, or kGmSkBarFromOutside
};

// What the bar asks of floors it cannot include; the program registers
// them. Null entries answer 0 and do nothing.
struct GmSkBarServices {
    // The own character uses the skill in the slot (its target picked by the
    // skill's target rules).
    void (*useBarSlot)(uint32_t agent, uint32_t slot);
    // The agent the player has selected (a hero's skill target).
    uint32_t (*selectedAgent)();
    // 1 while a key of the announce action is held and not observing.
    uint32_t (*announceKeyHeld)();
    // The skill counts as usable on the current map.
    uint32_t (*usableOnMap)(uint32_t skill);
};
void GmSkBarSetServices(const GmSkBarServices *services);

// ---------------------------------------------------------------------------
// The bar's rules, apart from frames.
// ---------------------------------------------------------------------------
// 0 horizontal in the lower half of the parent, 1 vertical in the left
// half, 2 vertical in the right half, 3 horizontal in the upper half.
uint32_t GmSkBarLayoutFromPosition(const FrMovedMsg &moved);

struct GmSkBarGrid {
    uint32_t columns, rows;
    float size;
};
GmSkBarGrid GmSkBarCalcGrid(float availableWidth, float availableHeight, uint32_t style);
// Slot i's rectangle {left, bottom, right, top} in a bar of client height
// ah: the first row at the top.
FrRectF GmSkBarSlotRect(const GmSkBarGrid &grid, float ah, uint32_t slot);

// A skill placed from outside the bar: the skill that goes in its place
// (the replacement of a skill that names one; 3068 goes as 411).
uint32_t GmSkBarPlacedSkill(uint32_t skill);

// What placing `skill` (as GmSkBarPlacedSkill gives it) into `slot` does,
// with `owned` copies available (not 0): the slots to empty, lowest first,
// and then (skill, copy) put into the slot. `announce` holds the slots
// emptied whose skill has flag 0x80000 (each printed to chat channel 10).
struct GmSkBarPlacePlan {
    uint32_t clearMask;
    uint32_t announceMask;
    uint32_t copy;
};
// REQUIRES: skill non-zero and not the slot's skill; slot <= 7.
GmSkBarPlacePlan GmSkBarPlanPlace(const uint32_t skills[8], const uint32_t copies[8], uint32_t slot, uint32_t skill,
                                  uint32_t owned);
