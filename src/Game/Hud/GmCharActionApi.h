// Character actions: a product button beside a character's entry (the
// friends window's) that opens a small pop-up list of up to five actions
// about that character, each row naming it. A click on the button and then
// on a row chooses, and so does a press on the button dragged onto a row
// and released; the chosen action reaches the button's parent as code 9
// with the action's index.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

uintptr_t GmCharActionProc(const FrameMsg *msg, uintptr_t value, void *out);
// A row of the pop-up; its creation value points to a GmCharActionRowParam.
uintptr_t GmCharActionRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// The button's creation value: bit i of the mask (i = 0..4) offers action
// i; the name (at most 20 characters are kept) is shown in every row.
struct GmCharActionParam {
    uint32_t mask;
    const char16_t *name;
};
struct GmCharActionRowParam {
    uint32_t action;
    const char16_t *name;
};

inline constexpr uint32_t kGmCharActions = 5;
inline constexpr uint32_t kGmCharActionNone = 5;
inline constexpr uint32_t kGmCharActionNameChars = 20;
inline constexpr uint32_t kGmCharActionPopup = 0;     // the button's child while open
inline constexpr uint32_t kGmCharActionRowText = 0;   // a row's child
inline constexpr uint32_t kGmCharActionChosen = 9;    // to the parent: the action index
inline constexpr uint32_t kGmCharActionRowHighlight = 70;  // a row's control message
inline constexpr uint32_t kGmCharActionNormalColour = 0xFFF0F0F0, kGmCharActionHighlightColour = 0xFFFFEAB8;

// The text id of action 0..4.
uint32_t GmCharActionText(uint32_t action);
