// The gadget client: the world's interactive objects that are agents of
// their own (agent types 2 and 3), such as chests, levers and signposts.
// It keeps the gadget definitions the server sends, a record for every
// gadget agent of type 2, drives their avatars, forwards gadget texts to the
// game view and passes the commands for gadgets built into the map (prop
// animations, team colours and emblems, path and sight states) to the map.
// Server messages 0x10a-0x118 of the game protocol; the client sends none.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Color.h"
#include "Engine/Gr/GrApi.h"

// UI_MSG_GADGET_TEXT's record {value, text}: a gadget's text (valid for the
// post only). A text collected from chunks goes out as the character
// client's speech message (ChCliAgentSpeechMsg) with the value as its kind.
struct GdCliTextMsg {
    uint32_t value;
    const char16_t *text;
};

// Definition flags: bit 0, gadgets of the definition have no avatar; bits
// 0x2 and 0x4 make them selectable.
inline constexpr uint32_t kGdCliDefNoAvatar = 0x1;

struct GdCliGadgetDef {
    uint32_t modelFileId;  // archive file id of the model
    uint32_t flags;
    uint32_t scale;        // percent; 100 natural size
    char16_t *name;        // owned, null = none
};

// Start-up, before the first context: the client's slot (14) and the
// gadget messages on the game protocol (the tables go in once while they
// stay registered).
void GdCliModuleRegister();
void GdCliMsgRegisterChannel();

// The gadget's own name when the server gave it one, else its
// definition's (null when that has none). REQUIRES: the agent client knows
// the agent and it is of type 2.
const char16_t *GdCliGadgetGetName(uint32_t agentId);
// The same, null when there is no context or the agent is no gadget the
// client holds.
const char16_t *GdCliGadgetFindName(uint32_t agentId);
// REQUIRES: defIndex below the definition count.
const GdCliGadgetDef *GdCliGadgetGetDef(uint32_t defIndex);
// Null when there is no context or the index is beyond the table.
const GdCliGadgetDef *GdCliGadgetFindDef(uint32_t defIndex);
uint32_t GdCliGadgetDefCount();

// The map's paint callback of a prop that shows a mission team: the team
// entry's emblem (withEmblem and the entry has one) or its colour. A key
// the mission team table lacks leaves the texture as it is, with a line.
void GdCliPaintTeamProp(HGrTexture texture, uint32_t teamKey, uint32_t withEmblem);
