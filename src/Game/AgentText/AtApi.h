// The agent-anchored frames: small frames of the game view that follow an
// agent on screen. Name plates (AtNameProc), speech bubbles
// (AtMonologProc) and party labels (AtPartyProc)
// share one base that projects the agent into the view, places the
// frame's box around the projected point (kept inside the view
// horizontally), draws an optional translucent box and selects the agent
// on a click; the overlap pass (AtAvoidUpdate) pushes boxes of close agents
// upwards so that no two names cover each other.
//
// The game view calls AtInit at its creation, AtShutdown at its end and
// AtAvoidUpdate once a frame after its camera; it creates the frames as
// its children (0x2000000 + agent bubbles, 0x3000000 + agent plates,
// 0x4000000 + agent labels).
//
// Thread rules: the game's event context's thread only; no locks.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"

// What the frames read of the floors they cannot include (the avatars, the
// game view and its camera); the program registers them. A null member answers 0 (no agent is valid, the view has no size).
struct AtServices {
    uint32_t (*agentValid)(uint32_t agent);
    void (*position)(uint32_t agent, float out[3]);
    float (*height)(uint32_t agent);
    uint32_t (*charFlags)(uint32_t agent);
    uint32_t (*charMode)(uint32_t agent);
    FrSize (*screenSize)();
    void (*cameraEye)(Vec3 *eye);
};
void AtSetServices(const AtServices *services);

// The module's start and end with the game view.
void AtInit(HFrame view);
void AtShutdown();
// The overlap pass; the elapsed time is not used.
void AtAvoidUpdate(float seconds);

// Flag bits of an anchored frame.
enum AtFlag : uint32_t {
    kAtBox = 0x01,
    kAtDarkBox = 0x02,
    kAtHidden = 0x04,
    kAtCut = 0x08,
    kAtPickable = 0x10,
    kAtAboveHead = 0x20,
    kAtThreeQuarters = 0x40,
    kAtMarked = 0x80,
};

// Name plates: the creation record is the avatars' plate request
// (AvNamePlateMsg); UI messages 0x10000009 (marked), 0x1000001c (the
// request again) and the flag preference 60 (no fade) change it.
uintptr_t AtNameProc(const FrameMsg *msg, uintptr_t value, void *out);
// Speech bubbles: the creation record is the agent's message
// (ChCliAgentMessageMsg {agent, text, {duration ms, cut}}); the chat filter
// level's change (0x1000013c) filters the text again.
uintptr_t AtMonologProc(const FrameMsg *msg, uintptr_t value, void *out);
// Floating texts (the six-word request of 0x1000000d) and numbers (the
// ten-word request of 0x1000000f), pointer-wide words as the avatars post
// them.
uintptr_t AtFloatProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AtModelNumberProc(const FrameMsg *msg, uintptr_t value, void *out);
// Floating model texts (the ten-word request of 0x10000011): the text laid
// out once into a model that grows, fades and lifts like a number.
uintptr_t AtModelTextProc(const FrameMsg *msg, uintptr_t value, void *out);
// The default procedure of both model kinds: their draw and update.
uintptr_t AtModelFloatProc(const FrameMsg *msg, uintptr_t value, void *out);
// Party labels: the creation record is a GmPartyLabelRecord.
uintptr_t AtPartyProc(const FrameMsg *msg, uintptr_t value, void *out);

// The plate's alpha at squared distance d2 from the camera: 1 up to 1000
// units, 0.55 from 3000 on.
float AtNameFadeAlpha(float d2);
