// The controls every game window family shares. This header is the
// folder's public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The name entry rows of the guild, party and vendor windows: an edit that
// lets go of the keyboard when its line is done, and a "+" button beside it.
// ---------------------------------------------------------------------------
// Entry flags of GmEditBoxProc (FrSetProcFlags): the edit keeps the focus on
// that key. Without them Enter, Escape and Tab each drop it, after the
// edit's own notification has gone out to the parent.
enum GmEditBoxFlags : uint32_t {
    kGmEditKeepFocusOnEnter = 0x01,
    kGmEditKeepFocusOnEscape = 0x02,
    kGmEditKeepFocusOnTab = 0x04,
};
uintptr_t GmEditBoxProc(const FrameMsg *msg, uintptr_t value, void *out);
// A framed product button in its other look, labelled "+", measured 16
// wider than the product button would be.
uintptr_t GmPlusBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
