// The battle guide (game window 45, "PartyBattle"): on the two battle map
// kinds the party's leader picks the battle or tournament the party
// enters, types a text for the one kind of battle that takes one, or
// leaves the battle selection. The battles are the party client's; the
// last chosen type and the typed texts live in the game-view context.
//
// Thread rules: the UI thread of the game's event context; no locks.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

enum : uint32_t {
    kBattleGuideChoose = 0,
    kBattleGuideLeave = 1,
    kBattleGuideDetails = 2,
    kBattleGuideConfirm = 3,
    kBattleGuideEdit = 4,
    kBattleGuideList = 5,
    kBattleGuideLabel = 6,
};
enum : uint32_t { kBattleGuideRowPicture = 0, kBattleGuideRowMark = 1, kBattleGuideRowDescription = 2, kBattleGuideRowTitle = 3 };
// The remembered battle type when none was chosen.
inline constexpr uint32_t kBattleTypeNone = 11;
// What the guide keeps across openings (the game-view context's), reached
// through the program: the last chosen type and the last typed text of a
// map kind (0 or 1), each a zero-terminated wide string.
struct BattleGuideServices {
    uint32_t *(*battleType)();
    CArray<char16_t> *(*text)(uint32_t mapKind);
};
// Null: the guide keeps nothing.
void BattleGuideSetServices(const BattleGuideServices *services);
// The row order's key of a battle type; a type without one logs a line
// and sorts first.
uint32_t BattleTypeToSortCodeLut(uint32_t battleType);
// The list's order: 1 when row a belongs after row b (rows are keyed by
// battle index).
uint32_t BattleTypeCompare(HFrame a, HFrame b);
uintptr_t PartyBattleProc(const FrameMsg *msg, uintptr_t value, void *out);
// A row; its creation value points to the battle index.
uintptr_t BattleGuideRowProc(const FrameMsg *msg, uintptr_t value, void *out);
// The window's frame list of rows.
HFrame BattleGuideGetRows(HFrame window);
