// The posse roster: a row of up to eight portrait dolls, the player's own
// character, then the heroes and henchmen the player owns in the own party,
// then empty placeholders up to eight. One member is selected; the
// selection is shared by every roster that exists at the time, and a new
// selection away from a previous member reaches the roster's parent as code
// 6 with the agent. The skills, account inventory and PvP item windows
// embed it to choose their character.
//
// Thread rules: the UI thread only; no locks (the shared selection is a
// plain variable of that thread).
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

uintptr_t GmPosseRosterProc(const FrameMsg *msg, uintptr_t value, void *out);

enum GmPosseRosterMsg : uint32_t {
    kGmPosseRosterGetSelected = 70,  // out: uint32_t the selected member
    kGmPosseRosterSelect = 71,       // the agent id to select
};
VD_UI_PAYLOAD(kGmPosseRosterGetSelected, UiNoData)
VD_UI_PAYLOAD(kGmPosseRosterSelect, uint32_t)

inline constexpr uint32_t kGmPosseRosterSelected = 6;  // to the parent: the new member
inline constexpr uint32_t kGmPosseMemberBase = 0x1000000;  // a member doll's child id: agent + this
inline constexpr uint32_t kGmPosseMaxAgent = 0xFFFFFF;
inline constexpr uint32_t kGmPosseSlots = 8;              // placeholders are children 0..7
inline constexpr float kGmPosseWidestCell = 45.0f;
inline constexpr uint32_t kGmPosseMemberColour = 0xFF100060, kGmPosseSelectedColour = 0xFFF0D050,
                          kGmPossePlaceholderColour = 0xFF000000;

// The selection every roster shares (0 while no roster exists).
uint32_t GmPosseRosterSharedSelection();
