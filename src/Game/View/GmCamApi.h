// The game camera: the one camera of the game view. It follows one agent
// (normally the player's own character), orbits it at the player's yaw,
// pitch and distance, keeps the eye clear of the terrain, can turn toward a
// second agent, shakes on request, fades the own character out when the eye
// comes too close, and hands its behaviour to one of ten mode controllers
// chosen from eleven mode requests by a fixed priority.
//
// World positions are (x, y, z) with z downward (a smaller z is higher);
// angles are radians; yaw 0 looks along +x and grows toward +y.
//
// Thread rules: the game's event context's thread only; the camera's state
// is one module-wide record, not kept per event context.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"

struct BuffTargetEntry;

// The camera modes, one controller each.
enum GmCamMode : uint32_t {
    kGmCamModeFollow = 0,
    kGmCamModeCinematic = 1,
    kGmCamModeDeathOrbit = 2,
    kGmCamModeFly = 3,
    kGmCamModeWalkSwing = 4,
    kGmCamModeWalkFace = 5,
    kGmCamModeWalkFixed = 6,
    kGmCamModeObserve = 7,
    kGmCamModeObserveAuto = 8,
    kGmCamModePairView = 9,
};

// The mode requests. Mouse and InstanceType0 are stored and reported but
// never choose a mode.
enum GmCamRequest : uint32_t {
    kGmCamRequestCinematic = 0,  // a cinematic runs
    kGmCamRequestDead = 1,       // the own character is dead
    kGmCamRequestFly = 2,        // the developer free camera
    kGmCamRequestWalkSwing = 3,  // the walking control
    kGmCamRequestWalkFace = 4,
    kGmCamRequestMouse = 5,
    kGmCamRequestWalkFixed = 6,
    kGmCamRequestObserve = 7,      // observing a match
    kGmCamRequestObserveAuto = 8,  // observing, framing the action
    kGmCamRequestInstanceType0 = 9,
    kGmCamRequestPairView = 10,  // pair-view effects in the pair-view maps
};
inline constexpr uint32_t kGmCamRequestCount = 11;

// Input flags of GmCamInput: the frame system's mask of the mouse buttons
// held during a drag.
inline constexpr uint32_t kGmCamInputZoom = 2;    // zoom by vertical drag
inline constexpr uint32_t kGmCamInputRotate = 4;  // rotate by drag

// The skill of the big form's effect: while it is on the own character the
// near fade is off (and the follow modes frame the big form).
inline constexpr uint32_t kGmCamBigFormSkill = 2504;
inline constexpr uint32_t kGmCamSmallFormSkill = 3401;

// The per-frame update: writes eye, look-at and the vertical field of view
// only when the controller produced a view (otherwise the caller keeps the
// previous one).
void GmCamUpdate(float dt, Vec3 *eye, Vec3 *lookAt, float *fov);
// The current view with the reverse view allowed. REQUIRES: non-null outputs.
void GmCamGetView(Vec3 *eye, Vec3 *lookAt, float *fov);
// Look-at minus eye of the current view (the reverse view only when
// allowReverse); returns out.
Vec3 *GmCamGetViewDir(Vec3 *out, uint32_t allowReverse);
// The view a map starts with: look-at 80 above the ground at the map point,
// the eye 400 away at pitch 0.224 behind the yaw. REQUIRES: a map is loaded.
void GmCamGetStartView(const Vec2 &mapPoint, Vec3 *eye, float yaw, Vec3 *lookAt);

// Everything back to the start of a map: no requests, no controller, no
// followed agent, no effects, the rig's defaults.
void GmCamReset();
void GmCamFollowAgent(uint32_t agentId);
void GmCamFocusMarker(uint32_t markerIndex);
// The map marker the camera is focused on, 0 when none.
uint32_t GmCamGetFocusMarker();
void GmCamForgetAgent(uint32_t agentId);
// A second agent to turn toward; asking for the current one, the followed
// one or 0 clears it.
void GmCamSetTarget(uint32_t agentId);
uint32_t GmCamGetTarget();
uint32_t GmCamGetFollowedAgent();
GmCamMode GmCamGetMode();

// REQUIRES: index < kGmCamRequestCount.
void GmCamSetModeRequest(uint32_t index, uint32_t value);
uint32_t GmCamGetModeRequest(uint32_t index);

// The effects on the own character (UI messages 0x10000055 and 0x10000057).
// Removing an effect never added changes nothing.
void GmCamAddEffect(const BuffTargetEntry &effect);
void GmCamRemoveEffect(uint32_t effectId);

// Player input: flags kGmCamInput*, deltas in mouse units; the wheel in
// signed notches; a continuous rotation from keys (units a second).
void GmCamInput(uint32_t flags, float dx, float dy);
void GmCamWheel(int32_t notches);
void GmCamSetRotateRate(float dx, float dy);

void GmCamSetFreeLook(uint32_t on);
uint32_t GmCamIsFreeLook();
void GmCamSetInvertY(uint32_t on);
// Turning the reverse view on is ignored while the fly request is set.
void GmCamSetReverse(uint32_t on);

void GmCamNoteWalk();
void GmCamNoteInteract();
void GmCamNoteSelect();

// A random jitter of the magnitude for the duration (seconds); the smooth
// form moves through random key points, one a period. A period that is not
// positive gives the plain jitter.
void GmCamShake(float magnitude, float duration);
void GmCamShakeSmooth(float magnitude, float period, float duration);

// The default vertical field of view in degrees (a value that is not
// positive is ignored), and the rotation sensitivity (at least 0.001).
void GmCamSetFov(float degrees);
void GmCamSetSensitivity(float sensitivity);

// At a captured frame: one level-1 line "GmCam: mode M followed A eye X Y Z
// look-at X Y Z fov F" of the current view (with the reverse view allowed).
void GmCamLogView();

// The fly camera's keys: registered as hotkeys of the frame; KeyDown and
// KeyUp take the frame system's key ids and set *handled for every fly key
// but Alt.
void GmCamRegisterKeys(HFrame frame);
void GmCamKeyDown(uint32_t key, uint32_t *handled);
void GmCamKeyUp(uint32_t key, uint32_t *handled);
