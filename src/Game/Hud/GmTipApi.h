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

// The item tips: FrSetTip(frame, style, proc, &record, sizeof record) with
// the record of the procedure. Each shows an item's name (font 7) over its
// description and is filled again when its item changes, from the same
// source it was created with.
struct ItemTipKindRecord {
    uint32_t kind;  // an item kind (0..40)
};
struct ItemTipRecord {
    uint32_t item;  // non-zero
    uint32_t textFlags;
};
struct ItemTipPairRecord {
    uint32_t itemA, itemB;  // both non-zero
    uint32_t textFlags;
};
struct ItemTipCountRecord {
    uint32_t item;  // non-zero
    uint32_t count;
    uint32_t textFlags;
};
struct ItemTipStackRecord {
    uint32_t item;  // non-zero
    uint32_t unit;  // non-zero: the count line says how many units the stack holds
    uint32_t textFlags;
};
// The tip's style bit: the item's texts are worded for the character that
// holds it (its item-text parameter).
inline constexpr uint32_t kGmTipItemHolder = 0x1000;

uintptr_t GmTipItemKindProc(const FrameMsg *msg, uintptr_t value, void *out);
// A single item, by its source: an item of the item client, a PvP item
// template number (below 340), an entry of the account's unlocks.
uintptr_t GmTipItemProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmTipItemPvpProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmTipItemUnlockProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmTipItemPairProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmTipItemCountProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmTipItemStackProc(const FrameMsg *msg, uintptr_t value, void *out);

// What the item tips ask of the floors they cannot include; the program
// registers them. Null entries answer 0.
struct GmTipItemServices {
    uint32_t (*inventoryAgent)(uint32_t inventory);  // the agent whose inventory it is, 0 none
    uint32_t (*isCharacter)(uint32_t agent);
    uint32_t (*itemParam)(uint32_t agent);  // a character's item-text parameter word
};
void GmTipItemSetServices(const GmTipItemServices *services);

// Fills a name and description child pair with an item's texts. mode: 0
// the item client's item, 1 a PvP item template, 2 an unlock entry.
void GmTipItemFill(HFrame nameChild, HFrame descriptionChild, uint32_t item, uint32_t count, uint32_t textFlags,
                   bool holder, uint32_t mode);
// The stack tip's count line: text 1060 {name, whole units, unit} or, with
// fewer items than a unit, 1061 {name, unit}.
const char16_t *GmTipItemStackLine(uint32_t item, uint32_t unit, uint32_t textFlags);
