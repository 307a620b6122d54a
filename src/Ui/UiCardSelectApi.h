// The card-select control and the selector strip that sits on it.
//
// The card-select control shows a row of 3D cards swinging along a curved
// path in front of its own camera, for choices made by picture (the
// play-style page, character creation, the selector strip). Its parent
// appends cards (a face material and a label each), enables or disables
// them and hears which card is hovered and which is chosen:
//   const CardSelectParam p{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};
//   FrCreate(parent, style, id, UiCardSelectProc, uintptr_t(&p), nullptr);
// The frame's coordinates are normalised (-1 .. 1 across); it draws itself
// on the render cache's message 49.
//
// The selector strip is character select's strip of character cards: one
// card per slot, each with a live portrait of its character rendered into a
// small target in front of a backdrop of the region of its last map, over a
// band of its own. Character select creates it as its child 21:
//   FrCreate(select, style, 21, UiSelectorStripProc, 0, u"Selector");
//
// Thread rules: the front end's thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrModel.h"

struct UiChModel;

// ---------------------------------------------------------------------------
// The card-select control
// ---------------------------------------------------------------------------
uintptr_t UiCardSelectProc(const FrameMsg *msg, uintptr_t value, void *out);

// Copied at creation: the card size in scene units, the path's depths at
// its ends and in its middle, the label's divisor and the number of card
// places across the view (at least 2).
struct CardSelectParam {
    float width, height;
    float depthEnds, depthMid;
    float labelDivisor;
    uint32_t slots;
};

// Control messages.
enum CardSelectMsg : uint32_t {
    kCardSelectMsgAdd = 70,          // const CardAddParam *
    kCardSelectMsgRemoveAll = 71,
    kCardSelectMsgDisable = 72,      // card index: no longer selectable
    kCardSelectMsgEnable = 73,       // card index: selectable again
    kCardSelectMsgSelected = 74,     // out: int32_t, -1 for none
    kCardSelectMsgInWindow = 75,     // card index, out: uint32_t 1 when on screen
    kCardSelectMsgRestart = 76,      // the cards flip in again
    kCardSelectMsgSelect = 77,       // card index: selected without notification, scrolled into view
    kCardSelectMsgMaterial = 78,     // const CardMaterialParam *
    kCardSelectMsgText = 79,         // const CardTextParam *
};
// A card: whether it can be chosen, its face's material (the control takes
// its own reference) and the face's texture rectangle.
struct CardAddParam {
    uint32_t selectable;
    HGrMaterial material;
    float u0, v0, u1, v1;
};
struct CardMaterialParam {
    uint32_t index;
    HGrMaterial material;
};
// A card's label: encoded text, decoded by the frame system (flags bit 0:
// written downwards).
struct CardTextParam {
    uint32_t index;
    uint32_t flags;
    uint32_t reserved;
    const char16_t *text;
};
inline constexpr uint32_t kCardTextVertical = 0x1;
VD_UI_PAYLOAD(kCardSelectMsgAdd, const CardAddParam *)
VD_UI_PAYLOAD(kCardSelectMsgDisable, uint32_t)
VD_UI_PAYLOAD(kCardSelectMsgEnable, uint32_t)
VD_UI_PAYLOAD(kCardSelectMsgInWindow, uint32_t)
VD_UI_PAYLOAD(kCardSelectMsgSelect, uint32_t)
VD_UI_PAYLOAD(kCardSelectMsgMaterial, const CardMaterialParam *)
VD_UI_PAYLOAD(kCardSelectMsgText, const CardTextParam *)

// Notifications to the parent.
enum : uint32_t {
    kCardSelectHovered = 6,  // data: const uint32_t[2] {hovered, index}
    kCardSelectChosen = 7,   // data: const uint32_t[2] {repeat, index}
    kCardSelectRefused = 8,  // data: the index of a card that is not selectable
};

// The control's sounds (archive files).
enum : uint32_t {
    kCardSelectSoundAppear = 175326,
    kCardSelectSoundHover = 175324,
    kCardSelectSoundChoose = 175330,
};

// ---------------------------------------------------------------------------
// The selector strip
// ---------------------------------------------------------------------------
uintptr_t UiSelectorStripProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kUiSelectorNameUnits = 20;  // not terminated when full

// A slot of message 70: a character (its name of 20 units, its stored
// summary and its model, of which the strip takes its own reference), or
// an empty slot when name is null.
struct UiSelectorSlot {
    const char16_t *name;
    uint32_t summarySize;
    const uint8_t *summary;
    UiChModel *model;
};
struct UiSelectorRename {
    char16_t oldName[kUiSelectorNameUnits];
    char16_t newName[kUiSelectorNameUnits];
};
enum UiSelectorMsg : uint32_t {
    kUiSelectorMsgAppend = 70,  // const UiSelectorSlot *
    kUiSelectorMsgClear = 71,
    kUiSelectorMsgSelect = 72,  // const char16_t * or null: select that name, or nothing
    kUiSelectorMsgSelected = 73,  // out: int32_t, -1 for none
    kUiSelectorMsgEmpty = 74,   // const char16_t *: that slot becomes empty
    kUiSelectorMsgRename = 75,  // const UiSelectorRename *
};
VD_UI_PAYLOAD(kUiSelectorMsgAppend, const UiSelectorSlot *)
VD_UI_PAYLOAD(kUiSelectorMsgSelect, const char16_t *)
VD_UI_PAYLOAD(kUiSelectorMsgEmpty, const char16_t *)
VD_UI_PAYLOAD(kUiSelectorMsgRename, const UiSelectorRename *)

// Notification 7 to character select: a card was chosen.
inline constexpr uint32_t kUiSelectorChosen = 7;
struct UiSelectorChoice {
    const char16_t *name;  // the slot's name (20 units, not terminated when full), null for an empty slot
    uint32_t repeat;       // a repeated click on the card
    uint32_t slot;
};

// The strip's archive files and the link location its portraits frame.
enum : uint32_t {
    kUiSelectorFrameTexture = 164398,
    kUiSelectorBandTexture = 200570,
    kUiSelectorHeadLink = 39456,
};
