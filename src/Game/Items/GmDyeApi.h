// The dye window: up to four dyes in four slots, a preview of the own
// character wearing the target item in their mixed colour, a warning line,
// Apply and Cancel. Nothing reaches the server before Apply, which sends
// the item client's dye request with the filled slots in order.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// The window (game window 29 "Dye", registered by the program): FrCreate's
// param is the dye item the window starts with in its first slot.
uintptr_t DyeProc(const FrameMsg *msg, uintptr_t value, void *out);
// A dye slot over the item image: FrCreate (parent, style, id, DyeSlotProc,
// const GmItemImageDesc * naming its dye or null, name). Control message kDyeSlotMsgClear empties it without a word to its
// parent; a change of its dye tells the parent kDyeNotifySlot (data: the
// new dye item, 0 for none).
uintptr_t DyeSlotProc(const FrameMsg *msg, uintptr_t value, void *out);
// The preview: FrCreate (parent, style, id, DyePreviewProc, target item or
// 0, name). Control message kDyePreviewMsgWord gives it the dye word; a new
// target tells the parent kDyeNotifyTarget (data: the item, 0 none).
uintptr_t DyePreviewProc(const FrameMsg *msg, uintptr_t value, void *out);

enum DyeChild : uint32_t {
    kDyeApply = 0,
    kDyeCancel = 1,
    kDyeFirstSlot = 2,  // 2 .. 5
    kDyePreview = 6,
    kDyeWarning = 8,
};
inline constexpr uint32_t kDyeSlots = 4;
enum DyeMsg : uint32_t {
    kDyeSlotMsgClear = 77,
    kDyePreviewMsgWord = 84,
};
VD_UI_PAYLOAD(kDyeSlotMsgClear, UiNoData)
VD_UI_PAYLOAD(kDyePreviewMsgWord, uint32_t)
enum DyeNotify : uint32_t {
    kDyeNotifySlot = 6,
    kDyeNotifyTarget = 8,
};
// The slot's display word bit while a dye is held over it.
inline constexpr uint32_t kDyeSlotHighlight = 0x800;

// ---------------------------------------------------------------------------
// The colour rules. A dye word packs up to four dye colours (0 .. 13), four
// bits each, the first in the lowest nibble.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDyeColorNone = 0xFF808080u;  // the mix of no dye
inline constexpr uint32_t kDyeMaxColors = 4;
// The ARGB colour the dyes of the word mix to: each dye's HSL record
// (variant 0) as RGB bytes, then per channel 255 - floor(sum(255 - c) / k).
// Nibbles 14 and 15 name no colour and are left out.
uint32_t DyeMixColor(uint32_t word);
// The colour word of a dye item (its modifier 590): at most four colours,
// nibbles 14 and 15 (no colour; a server value) left out with a line.
uint32_t DyeItemColors(uint32_t dyeItem);
// The word of the slots' dyes: each filled slot in order, each dye's colours
// from the lowest, shifted in from below; the low 16 bits.
uint32_t DyeWindowUpdateWord(const uint32_t slots[kDyeSlots]);
// The colour counts of a word: per nibble n the 2-bit field at bit 2n
// counts up by one.
uint32_t DyeCountColors(uint32_t word);
// The warning of a choice (0 when none): no target 56451, no dye 56450,
// single- and multi-colour dyes together 56400, one colour repeated 56453,
// a dyed target that would keep its colours 56452.
uint32_t DyeCheck(uint32_t target, uint32_t word, const uint32_t slots[kDyeSlots]);
// The doll camera view of an equipment slot 0 .. 8; kDyeNoView for others.
inline constexpr uint32_t kDyeNoView = 0xFFFFFFFFu;
uint32_t DyeCameraView(uint32_t equipSlot);
// The preview takes the item: the player's own, dyeable (not a dye, data
// flag 0x200 clear) and worn in an equipment place the camera has a view of.
bool DyePreviewAccepts(uint32_t item);

// What the preview embeds from the floors above (the character doll),
// registered by the program; with none the preview shows an empty frame.
struct DyeServices {
    FrProc doll;  // the doll's control messages 71, 72, 76, 77 and 82
};
void DyeSetServices(const DyeServices *services);
