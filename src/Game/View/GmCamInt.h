// The game camera's inside: the smoothing trackers, the orbit solver (the
// rig) with its terrain clearance, the mode controllers and the module
// record, shared by GmCam.cpp, GmCamRig.cpp and GmCamModes.cpp.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <limits>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Math.h"
#include "Game/View/GmCamApi.h"

struct ChCliMapMarkerInfo;

inline constexpr float kGmCamUnset = std::numeric_limits<float>::infinity();
inline constexpr float kGmCamPi = 3.14159265f;
inline constexpr float kGmCamTwoPi = 6.28318531f;
inline constexpr float kGmCamDefaultFov = 1.3089969f;  // 75 degrees
inline constexpr float kGmCamRotateScale = -0.0013962634f;
inline constexpr float kGmCamWheelStep = 93.75f;
inline constexpr float kGmCamFloorZ = -20.0f;  // the pivot and the eyes stay at least this high
inline constexpr float kGmCamFadeNear = 55.0f, kGmCamFadeFar = 65.0f;

// What the camera reads and changes outside itself: the avatars, the
// controlled character, the map markers, the cinematic's camera, the
// preferences, chat and the map's view range. The program's table calls the
// real modules; tests install their own. The map's geometry (altitude, line
// of sight, terrain line and grid) is always the current map's.
struct GmCamWorld {
    uint32_t (*agentValid)(uint32_t agentId);
    float *(*position)(float out[3], uint32_t agentId);
    float *(*facing)(float out[2], uint32_t agentId);
    float (*height)(uint32_t agentId);
    uint32_t (*charFlags)(uint32_t agentId);
    uint8_t (*setAlpha)(uint32_t agentId, uint8_t alpha);
    uint32_t (*playerAgent)();
    void (*findAgents)(uint32_t filter, CArray<uint32_t> *out);
    uint32_t (*agentTag)(uint32_t agentId);
    // The controlled character: its movement vector ((0, 0) without one),
    // steering, whether it moved in the last 2500 ms, the faded-out mark.
    void (*controlVector)(float out[2]);
    void (*controlSetVector)(float x, float y);
    uint32_t (*controlMovedRecently)();
    void (*controlSetHidden)(uint32_t hidden);
    uint32_t (*mapMarker)(uint32_t index, ChCliMapMarkerInfo *out);
    uint32_t (*mapId)();
    void (*cinematicCamera)(float eye[3], float lookAt[3], float seconds, float *fov, uint32_t *flags);
    uint32_t (*prefFlag)(uint32_t index);
    void (*postText)(uint32_t channel, const char16_t *encoded);
    void (*setViewRange)(uint32_t mode);
};
const GmCamWorld &GmCamRealWorld();
const GmCamWorld &GmCamGetWorld();

// ---------------------------------------------------------------------------
// Smoothing
// ---------------------------------------------------------------------------
struct CCamTracker {
    Vec3 current{kGmCamUnset, kGmCamUnset, kGmCamUnset};
    Vec3 target{kGmCamUnset, kGmCamUnset, kGmCamUnset};

    void Reset();
    void Set(const Vec3 &point) { current = target = point; }
    void Set(const Vec3 &cur, const Vec3 &tgt) {
        current = cur;
        target = tgt;
    }
    // A target 500 or more from the stored one snaps when allowed; else the
    // point moves by the clamped fraction rate * dt, at most maxSpeed * dt.
    void Follow(float dt, float maxSpeed, float rate, const Vec3 &newTarget, bool snap);
    // The same on the sphere about centre (radius, azimuth and elevation
    // interpolated by clamp(10 dt)), without a speed limit.
    void OrbitFollow(float dt, const Vec3 &newTarget, const Vec3 &centre);
};

struct CCamFovTracker {
    float current = kGmCamDefaultFov, target = kGmCamDefaultFov;
    void Update(float dt, float wanted);
};

// A smooth random offset through three key points, one new every period.
struct CCamNoise {
    float magnitude = 0, period = 0, phase = 0;
    Vec3 p0{}, p1{}, p2{};

    void Zero() { *this = CCamNoise{}; }
    void Init(float magnitude, float period);
    void Shift();
    void Advance(float dt);
    Vec3 Sample() const;
};

// ---------------------------------------------------------------------------
// The rig: the orbit state the controllers steer.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kGmCamRigFreeLook = 1u << 0,
    kGmCamRigInvertY = 1u << 1,
    kGmCamRigNoSight = 1u << 2,     // no line-of-sight pull-in, no sphere test
    kGmCamRigAltitude = 1u << 3,    // eyes 100 above the map altitude, no pitch test
    kGmCamRigNoTerrain = 1u << 4,   // neither the pitch test nor the altitude clamp
    kGmCamRigSavedView = 1u << 5,   // the saved view follows the player's changes
};
// The timers, seconds since their event.
enum : uint32_t {
    kGmCamTimerWalk = 0,
    kGmCamTimerInput = 1,
    kGmCamTimerInteract = 2,
    kGmCamTimerSelect = 3,
    kGmCamTimerReset = 4,
    kGmCamTimerZoom = 5,
};

struct CCamRig {
    uint32_t kind = 1;  // 0: the pitch follows the distance; 1: the player's
    float upperPitch = 0.5235988f, lowerPitch = -0.3926991f, autoFar = 900.0f, autoNear = 25.0f;
    float yaw = 0.0f, pitch = 0.0f, distance = 400.0f, height = 0.0f;
    uint32_t flags = 0;
    float savedYaw = kGmCamUnset, savedPitch = 0.224f, savedDistance = 400.0f;
    float rate = 6.0f;
    float timers[6] = {kGmCamUnset, kGmCamUnset, kGmCamUnset, kGmCamUnset, 0.0f, kGmCamUnset};
    float targetYaw = kGmCamUnset, targetPitch = 0.224f, targetDistance = 400.0f;
    float maxDistance = 900.0f, minDistance = 25.0f, targetHeight = 0.0f;
    CCamTracker eye, reverseEye, lookAt;
    CCamFovTracker fov;
    CArray<Vec3> profile{21};  // the terrain pitch test's samples, reused

    void SetYaw(float yaw, bool snap);
    void AddYaw(float delta, bool snap);
    void AddPitch(float delta, bool snap);
    void AddDistance(float delta, bool snap);
    void FaceDirection(const Vec2 &direction);
    void SetMaximum(float d) { maxDistance = d; }
    void SetMinimum(float d) { minDistance = d; }
    void SetHeight(float h) { targetHeight = h; }
    void SetAutoRange(float lower, float upper, float nearDistance, float farDistance);
    void RestoreSaved();
    void SetView(float yaw, float distance);
    void Reset();

    // The automatic pitch of a distance (kind 0).
    float AutoPitch(float d) const;
    // The orbit solver every controller ends with.
    void Update(float dt, float rate, const Vec3 &pivot, const Vec2 &facing, float fov);
    // The controllers' shared input.
    void Rotate(float dx, float dy);
    void ZoomDrag(float dy);
    void Wheel(int32_t notches);
    // The explicit view of a cinematic: smoothed on the sphere or cut.
    void ExplicitView(float dt, const Vec3 &eye, const Vec3 &lookAt, float fov, bool smooth);
    // atan2 of the look-at tracker's current point less the eye tracker's.
    float ViewYaw() const;
};

// The terrain clearance, on the current map (REQUIRES: a map is loaded).
// The pitch that keeps the line from the pivot to the eye above the ground
// profile along u; p itself when the profile is unusable.
float GmCamTerrainPitch(CCamRig *rig, const Vec2 &u, float p, float d, const Vec3 &pivot);
// Raises *eye so that a sphere of the radius about it just touches the
// terrain's triangles; unchanged outside the map rectangle or when clear.
void GmCamTerrainSphere(Vec3 *eye, float radius);

// Angles into [-pi, pi]; values beyond 3 pi reduced modulo 2 pi first.
float GmCamWrapAngle(float a);
// current moved by whole turns to lie within pi of target (both set).
float GmCamWithinPi(float current, float target);

// ---------------------------------------------------------------------------
// The mode controllers
// ---------------------------------------------------------------------------
class CCamController {
public:
    virtual ~CCamController() = default;
    virtual uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) = 0;
    virtual void AddEffect(uint32_t /*skillId*/) {}
    virtual void Detach(CCamRig * /*rig*/) {}
    virtual void Input(CCamRig *rig, uint32_t flags, const Vec2 &delta);
    virtual void Wheel(CCamRig *rig, int32_t notches);
    virtual void RemoveEffect(uint32_t /*skillId*/) {}
};

// Creates the controller of the mode (null for an observer mode without
// agent and marker); the mode switch calls it.
CCamController *GmCamCreateController(GmCamMode mode, CCamRig *rig, uint32_t agentId, uint32_t marker,
                                      uint32_t lookAtTarget, bool *replayEffects);

// ---------------------------------------------------------------------------
// The module record
// ---------------------------------------------------------------------------
struct GmCamEffectEntry {
    uint32_t effectId;
    uint32_t skillId;
    uint32_t value, source;  // the rest of the announcing record
    CHashLink link;
};

struct GmCam {
    uint32_t agentId = 0;
    CCamRig rig;
    CCamController *controller = nullptr;
    Vec2 rotateRate{};
    uint32_t fadedAgent = 0;
    uint8_t fadedAlpha = 255;
    uint32_t target = 0;
    Vec3 goodEye{1, 1, 1}, goodLookAt{0, 0, 0};
    uint32_t marker = 0;
    uint32_t reverse = 0;
    float shakeTime = 0, shakeMagnitude = 0, shakePeriod = 0;
    GmCamMode mode = kGmCamModeFollow;
    CCamNoise noise;
    CHashTable<GmCamEffectEntry> effects{offsetof(GmCamEffectEntry, link), 8};
    uint32_t requests[kGmCamRequestCount] = {};
    uint32_t flyKeys = 0;
    uint32_t firstPerson = 0;
    float firstPersonOut = 0;
    // The defaults kept beside the record.
    float defaultFov = kGmCamDefaultFov;
    float sensitivity = 1.0f;
    float flySpeed = 1.0f;
};
GmCam &GmCamState();
// 1 when an effect of the skill is on the own character.
uint32_t GmCamHasEffectSkill(uint32_t skillId);

// The mode a set of requests picks (the fixed priority).
GmCamMode GmCamPickMode(const uint32_t requests[kGmCamRequestCount]);

// Fly key bits.
enum : uint32_t {
    kGmCamFlyForward = 0x1,
    kGmCamFlyBack = 0x2,
    kGmCamFlyLeft = 0x4,
    kGmCamFlyRight = 0x8,
    kGmCamFlyUp = 0x10,
    kGmCamFlyDown = 0x20,
    kGmCamFlyAlt = 0x40,
    kGmCamFlyTurnLeft = 0x80,
    kGmCamFlyTurnRight = 0x100,
    kGmCamFlyPitchUp = 0x200,
    kGmCamFlyPitchDown = 0x400,
};

#if VD_TEST_BUILD
// In place of the program's table (null: that table again).
void GmCamSetWorldForTest(const GmCamWorld *world);
// The current controller, for tests that check which one runs.
const CCamController *GmCamControllerForTest();
// The record as the program starts it (the settings too) after a map's
// reset, with no controller.
void GmCamRestartForTest();
#endif
