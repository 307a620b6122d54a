// The agent selection panel (the HUD's "Target", child 111): the status
// panel of the selected agent over a backing box in the agent's relation
// colour, and a small button that clears the target. Shown only while a
// target is set.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// Children: 0 the agent status panel, 1 the backing box (the tool-tip
// look), 2 the clear-target button.
enum GmAgentSelectionChild : uint32_t {
    kGmSelectionStatus = 0,
    kGmSelectionBacking = 1,
    kGmSelectionClear = 2,
};
uintptr_t GmAgentSelectionProc(const FrameMsg *msg, uintptr_t value, void *out);
// The clear-target button: a button drawn from one image list shared by
// every such button (archive file 293019, 16 x 64 in 16 x 16 cells: 0
// normal, 1 under the mouse, 2 pressed), 16 x 16.
uintptr_t GmAgentSelectionClearProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmSelectionClearArt = 293019;
// The button's cell: 2 pressed, 1 under the mouse, else 0.
uint32_t GmAgentSelectionClearCell(uint32_t pressed, uint32_t mouseOver);

// What the backing colour is chosen from.
struct GmSelectionFacts {
    uint32_t instanceType;
    uint32_t valid;      // the agent has a valid avatar
    uint32_t agentType;  // 219 a character
    uint32_t mapFlags;
    uint32_t charMode;
    uint32_t kindTag;       // the agent record's four-character tag
    uint32_t markerColour;  // the avatar's relation colour (ARGB)
};
// The relation colour at alpha 128 for a living character in an instance of
// a type other than 0, on a map without flag 0x20000 or in mode 3, whose
// tag is not one of the two neutral ones; else 0 (no tint).
uint32_t GmAgentSelectionBacking(const GmSelectionFacts &facts);
inline constexpr uint32_t kGmSelectionNeutralTagA = 0x6E6F6E63, kGmSelectionNeutralTagB = 0x6E6F6E6E;

// What the panel asks of the floors it cannot include (the avatars, the
// agent records); the program registers them. Null entries answer 0 (a
// null setTarget clears nothing).
struct GmAgentSelectionServices {
    uint32_t (*selectedAgent)();  // the target, else the second marker's agent
    uint32_t (*target)();
    void (*setTarget)(uint32_t agent);
    uint32_t (*agentValid)(uint32_t agent);
    uint32_t (*agentType)(uint32_t agent);
    uint32_t (*charMode)(uint32_t agent);
    uint32_t (*markerColour)(uint32_t agent);
    uint32_t (*kindTag)(uint32_t agent);
};
void GmAgentSelectionSetServices(const GmAgentSelectionServices *services);
