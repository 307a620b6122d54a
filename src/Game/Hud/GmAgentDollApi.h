// The agent doll window: a character doll bound to one agent of the game,
// following its model, equipment, emblem and display flags, reporting
// clicks and hovering to its parent and taking items and gold dropped on
// it. Windows create it with FrCreate(parent, style, id, GmAgentDollProc,
// 0, name) and bind it with control message 84.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"

enum GmAgentDollStyle : uint32_t {
    kGmAgentDollPedestal = 0x1000,  // the view's pedestal; message 85 allowed
    kGmAgentDollBorder = 0x2000,
    kGmAgentDollNameTip = 0x4000,
};
enum GmAgentDollMsg : uint32_t {
    kGmAgentDollMsgAgent = 84,     // agent id
    kGmAgentDollMsgPedestal = 85,  // const GmDollPedestalColour *
    kGmAgentDollMsgHover = 86,     // boolean
    kGmAgentDollMsgSelected = 87,  // boolean
    kGmAgentDollMsgMouse = 88,     // const GmDollMouseRecord *
    kGmAgentDollMsgEmblem = 89,    // const CpsEmblem * or null
    kGmAgentDollMsgView = 90,      // const GmDollViewRecord *
};
inline constexpr uint32_t kGmAgentDollNotifyPress = 8, kGmAgentDollNotifyHover = 9;
inline constexpr uint32_t kGmAgentDollView = 1, kGmAgentDollHighlight = 2;

// What the window needs from floors above the HUD; the program registers
// it. Without it only the controlled character and characters shown from
// their appearance records get a model.
struct GmAgentDollServices {
    // The agent's model and composite as its avatar shows it (either null).
    void (*agentPreview)(uint32_t agentId, HModel *model, HComposite *composite);
};
void GmAgentDollSetServices(const GmAgentDollServices *services);

// The display flags (DollDisplayFlags) of a doll: 0 unless it shows the
// controlled character; by the instance type the player's flag word's
// hide bits; on a map with flag 0x40000 without 0x40000000 in instance
// type 1 slots 7 and 8 hidden; an emblem override shows the emblem and
// hides 7 and 8.
uint32_t GmAgentDollDisplayFlags(bool controlled, uint32_t playerFlags, uint32_t instanceType, uint32_t mapFlags,
                                 bool emblemOverride);

// The answer to a drag over the doll: 5 gold taken, 6 an item taken, 0
// refused.
struct GmAgentDollDrop {
    uint32_t kind;  // 4 gold, 5 item
    uint32_t agent;
    bool controlled;
    uint32_t withdrawLimit;
    uint32_t inventory;
    bool usable;
    bool armour;  // the item goes into one of slots 2..8
    bool hero;    // the agent is an activated hero
};
uint32_t GmAgentDollDropAnswer(const GmAgentDollDrop &d);

uintptr_t GmAgentDollProc(const FrameMsg *msg, uintptr_t value, void *out);
