// The cinematic client: cutscenes the game server sends as compiled scripts.
// This face holds the script object (CiCliScript: decoding, the camera
// tracks, the timed commands), the UI messages its commands post and the
// avatar operations the program installs from the floor above.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Sound/SndApi.h"

// ---------------------------------------------------------------------------
// The client: slot 12 of the current context. The server sends a script in
// chunks (0x106, an empty chunk completes it), binds its actor tokens
// (0x104), begins it (0x105) or starts an empty one at once (0x103), plays
// its scenes (0x102) and ends it (0x107 after the last event, 0x100 at
// once); agents of type 5 are the cinematic's own agent.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCiCliPropSlot = 12;
inline constexpr uint32_t kCiCliAgentType = 5;

// Start-up, before the first context: the client's slot (12), whose
// contexts register agent type 5.
void CiCliModuleRegister();
// The cinematic messages on the game protocol (server codes 0x100-0x107,
// client code 105); again after the protocol lost its tables, otherwise
// once.
void CiCliMsgRegisterChannel();

// 1 while a cinematic runs (a script is loaded, begun or not), else 0.
uint32_t CiCliIsCinematicActive();
// Once a frame while a cinematic runs: advances the script by seconds and
// writes its camera over the game camera the view passes in. flags bit 0
// (1): the cinematic ended in this call; bit 1 (2): the look-at point is
// moving between two keys. Without a running cinematic (a server may end
// it between the view's test and its call) only flags is written (0).
void CiCliUpdateCamera(float cameraPos[3], float lookAt[3], float seconds, float *fov, uint32_t *flags);
// The player asks to skip the running cinematic (client message 105);
// nothing without one.
void CiCliRequestSkip();
// Ends a running cinematic without UI_MSG_CINEMATIC_END, frees the script
// collected so far and forgets the cinematic agent (map changes).
void CiCliReset();
// The agent of type 5 the agent client made last (0: none).
uint32_t CiCliGetCinematicAgent();

// The avatars' cinematic mode (hidden avatars, shadows off), installed from
// the floor above; null entries do nothing.
void CiCliInstallCinematicAvatars(void (*begin)(), void (*end)());

// UI messages of the client. UI_MSG_CINEMATIC_START's data word is the
// start value itself (1 after 0x105, 0 after 0x103); END and QUICK_START
// carry none; SIGNAL points to a CiCliMsgSignal.
struct CiCliMsgSignal {
    uint32_t a;
    uint32_t b;
};

// ---------------------------------------------------------------------------
// UI messages of the script's commands (data word: a pointer to the record)
// ---------------------------------------------------------------------------
struct CiCliMsgOverlay {
    float seconds;
    uint32_t color;  // ARGB
    uint32_t blendKind;
};
struct CiCliMsgViewEffectB {
    float a;
    float b;
    float seconds;
};
// The text lives until the next subtitle or the script's end.
struct CiCliMsgSubtitle {
    const char16_t *text;
    uint32_t milliseconds;
};
struct CiCliMsgTitle {
    const char16_t *title;
    const char16_t *subtitle;
    uint32_t value;
};
// The camera query: every field preset to +infinity; the game view fills
// them in.
struct CiCliMsgCameraQuery {
    float *position;
    float *lookAt;
    float *fov;
};

// ---------------------------------------------------------------------------
// Avatar operations (the avatar floor is above the client state: the program
// installs them at start-up). A null table or entry: no agent has a valid
// avatar / the operation has no effect.
// ---------------------------------------------------------------------------
struct CiCliAvatarHooks {
    uint32_t (*isValid)(uint32_t agentId);
    void (*getPosition)(float out[3], uint32_t agentId);
    float (*getHeight)(uint32_t agentId);
    void (*setAlpha)(uint32_t agentId, float alpha, uint32_t milliseconds);
    // A scripted animation, once or looping, from an offset (0: any).
    void (*animate)(uint32_t agentId, uint32_t animation, uint32_t once, uint32_t offset);
    void (*animateEnd)(uint32_t agentId);
    // A model sequence played in mode 12 or 4, stopped, or weighted.
    void (*sequencePlay)(uint32_t agentId, uint32_t sequence, uint32_t mode);
    void (*sequenceStop)(uint32_t agentId, uint32_t sequence);
    void (*sequenceWeight)(uint32_t agentId, uint32_t sequence, uint32_t percent);
    // The avatar's attached sound (null: released).
    void (*attachSound)(uint32_t agentId, HSound sound);
    // which 0: the wielded items again; else the weapon effects.
    void (*refreshEquipment)(uint32_t agentId, uint32_t which);
};
// REQUIRES: hooks null or living as long as the program.
void CiCliInstallAvatarHooks(const CiCliAvatarHooks *hooks);

// ---------------------------------------------------------------------------
// The script object
// ---------------------------------------------------------------------------
struct CiCliScript;

// Decodes the script (a malformed one keeps what was decoded before the
// fault, with a warning), registers its sound-script event and raises the
// cinematic sound variable. Never null.
CiCliScript *CiCliScriptCreate(const uint8_t *bytes, uint32_t size);
// Stops its sounds, restores its actors, fades post-processing out.
void CiCliScriptDestroy(CiCliScript *script);

void CiCliScriptPlayScene(CiCliScript *script, uint32_t scene);
void CiCliScriptAbort(CiCliScript *script);
// The server's finish: the cinematic ends once no events remain.
void CiCliScriptSetEnding(CiCliScript *script);
void CiCliScriptBindActor(CiCliScript *script, uint32_t token, uint32_t agentId, const char16_t *name);
void CiCliScriptSaveGameState(CiCliScript *script);
void CiCliScriptRestoreVolumes(CiCliScript *script);
void CiCliScriptAdvance(CiCliScript *script, float seconds);
// flags bit 1 (2): the look-at point is moving between two keys.
void CiCliScriptGetCamera(CiCliScript *script, float cameraPos[3], float lookAt[3], float *fov, uint32_t *flags);
// Script flags: 1 scene 1 began, 2 look-at moving, 4 sound groups faded,
// 8 game state saved, 0x10 ending.
uint32_t CiCliScriptGetFlags(const CiCliScript *script);
uint32_t CiCliScriptEventCount(const CiCliScript *script);
