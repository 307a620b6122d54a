// The cinematic client: cutscenes the game server sends as compiled scripts.
// This face holds the script object (CiCliScript: decoding, the camera
// tracks, the timed commands), the UI messages its commands post and the
// avatar operations the program installs from the floor above.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Sound/SndApi.h"

// Frees and empties what the module keeps of the game that was left.
void CiCliReset();

// ---------------------------------------------------------------------------
// UI messages of the script's commands (data word: a pointer to the record)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kUiMsgCinematicCameraQuery = 0x1000006e;
inline constexpr uint32_t kUiMsgViewEffectA = 0x10000070;
inline constexpr uint32_t kUiMsgViewEffectB = 0x10000071;
inline constexpr uint32_t kUiMsgCinematicSubtitle = 0x10000076;
inline constexpr uint32_t kUiMsgCinematicTitle = 0x10000077;
inline constexpr uint32_t kUiMsgCinematicOverlayClear = 0x1000007b;
inline constexpr uint32_t kUiMsgCinematicOverlay = 0x1000007c;

struct CiCliMsgOverlay {
    float seconds;
    uint32_t color;  // ARGB
    uint32_t blendKind;
};
struct CiCliMsgViewEffectA {
    float amount;
    float seconds;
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
