// Three small item windows: the all-bags window, the auxiliary (reward)
// bag with its take-all button, which ends by itself once the bag is
// empty, and the equipment sets switches bound to flag preferences 13 to
// 16.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// Game window 37 "InvAggregate": the carried bags 0 .. 3 as rows (bag
// grids, row id the bag index) of a scrolling list (child 0), joined into
// one grid without gaps while flag preference 87 is set.
uintptr_t InvAggregateProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kInvAggregatePrefJoined = 87;

// Game window 38 "InvAuxiliary": the cells of bag 6 (children index + 1,
// inventory slots) and "AcceptAll" (child 0).
uintptr_t InvAuxiliaryProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kInvAuxBag = 6;
inline constexpr uint32_t kInvAuxAcceptAll = 0;
// The lower-left corner of cell i in a client of that height: four a row,
// 41 apart, the first row's lower edge 48 below the top, rows 50 apart.
FrPoint InvAuxiliaryCell(uint32_t index, float clientHeight);

// Game window 39 "InvEquipSet": check buttons 1 .. 4 for flag preferences
// 13 .. 16.
uintptr_t InvEquipSetProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kInvEquipSetFirstPref = 12;  // + the button's number
