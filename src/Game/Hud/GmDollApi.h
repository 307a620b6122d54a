// The character doll: the 3D paper doll the game windows show a character
// with, its equipment, dyes and emblem under its own camera and two
// lights, optionally on a glowing pedestal, turned and zoomed with the
// mouse. Windows create it with FrCreate(parent, style, id, GmDollProc, 0,
// name) and drive it with the control messages below.
//
// The camera (springs, fixed views, zoom, drag) is GmDollCamera, kept apart
// from the models so its rules can be checked on their own.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"

// Frame styles the doll reads.
enum GmDollStyle : uint32_t {
    kGmDollPedestal = 0x1000,     // pedestal and a depth clear; message 72 allowed
    kGmDollDetail = 0x2000,       // the composite's detail argument
    kGmDollNormalise = 0x4000,    // height scaled to 72 units, distance factor 34
    kGmDollDepthFirst = 0x8000,   // two-texture pedestal, depth cleared before the character
    kGmDollAltKind = 0x10000,     // composite kind 7 instead of 6
    kGmDollFixedSlots = 0x20000,  // slot updates ignored
};

enum GmDollMsg : uint32_t {
    kGmDollMsgFreeze = 70,       // const float * seconds
    kGmDollMsgAppearance = 71,   // appearance word
    kGmDollMsgPedestal = 72,     // const GmDollPedestalColour *
    kGmDollMsgPartMask = 73,     // mask of hidden parts; -1 neither animates nor draws
    kGmDollMsgShow = 74,         // const HComposite * or null
    kGmDollMsgShowFixed = 75,    // as 74, with a 10-degree field of view for every view
    kGmDollMsgSlot = 76,         // const GmDollSlotRecord *
    kGmDollMsgMouse = 77,        // const GmDollMouseRecord *
    kGmDollMsgAlpha = 78,        // const float * 0..1
    kGmDollMsgEmblem = 79,       // const CpsEmblem * or null
    kGmDollMsgEmblemColour = 80, // colour id, 0 none
    kGmDollMsgDisplay = 81,      // const GmDollDisplayRecord *
    kGmDollMsgView = 82,         // const GmDollViewRecord *
    kGmDollMsgItemModel = 83,    // const GmDollItemModelRecord *
};
inline constexpr uint32_t kGmDollNotifyPress = 6;  // a button went down on the doll: the mouse record
inline constexpr uint32_t kGmDollNotifyHover = 7;

struct GmDollPedestalColour {
    uint32_t colour;  // bytes blue, green, red, alpha
    uint32_t snap;
};
struct GmDollSlotRecord {
    uint32_t item, slot, dye;
};
struct GmDollMouseRecord {
    uint32_t rotation, cursor, zoomView;
};
struct GmDollDisplayRecord {
    uint32_t mask, bits;
};
struct GmDollViewRecord {
    uint32_t view, snap;
};
struct GmDollItemModelRecord {
    uint32_t itemModel, flag, dye;
};

// DollDisplayFlags
enum DollDisplayFlags : uint32_t {
    kDollNoEmblem = 0x1,
    kDollHideSlot4 = 0x2,
    kDollHideSlot7 = 0x4,
    kDollHideSlot8 = 0x8,
};

// ---------------------------------------------------------------------------
// The fixed camera views and lights.
// ---------------------------------------------------------------------------
struct GmDollViewRow {
    uint32_t link;       // link location id on the character model
    float focusOffset;   // subtracted from the link position's z
    float fov;           // radians; +infinity fits the model
    float eyeOffset;     // added to the eye's z at zoom 1
    uint32_t faceLink;   // turn to face the link's direction
};
inline constexpr uint32_t kGmDollViews = 14;
inline constexpr uint32_t kGmDollNoView = 14;
inline constexpr uint32_t kGmDollPortraitView = 3;
inline constexpr uint32_t kGmDollWideView = 6;
extern const GmDollViewRow GmDollCameraView[kGmDollViews];

struct GmDollLightRow {
    uint32_t secondary;
    float secondaryIntensity;
    uint32_t primary;
    float primaryIntensity;
    float turn, tilt;
};
extern const GmDollLightRow kGmDollLights[2];

inline constexpr float kGmDollDefaultFov = 0.90757126f;  // 52 degrees
inline constexpr float kGmDollMinFov = 0.17453294f;      // 10 degrees
inline constexpr float kGmDollFar = 250.0f;
inline constexpr float kGmDollDragTurn = 0.002f;  // radians a unit of horizontal drag
inline constexpr float kGmDollDragZoom = 0.001f;
inline constexpr float kGmDollMaxScale = 10000.0f;

// ---------------------------------------------------------------------------
// The rules.
// ---------------------------------------------------------------------------
// One step of a critically damped spring: w = 2 / T, e the cubic
// approximation of exp(-w dt).
struct GmDollSpring {
    float current, target, velocity, time;
};
void GmDollSpringStep(GmDollSpring *s, float dt);
// The aim point's three springs with a shared w and e.
void GmDollSpringStep3(Vec3 *current, const Vec3 &target, Vec3 *velocity, float time, float dt);

// The eye: 110 units away along -(cos yaw, sin yaw), 7 degrees above the
// aim at zoom 0, at the view's eye height at zoom 1.
Vec3 GmDollEye(const Vec3 &aim, float yaw, float zoom, float eyeOffset);
// A light row's direction for the camera's yaw: turned about (0, 0, -1),
// then tilted about the horizontal perpendicular of the turned direction.
Vec3 GmDollLightDirection(float yaw, float turn, float tilt);
// The field of view that fits a model part of height h 110 units away.
float GmDollFitFov(float h);
// The normalising scale for a model whose extent runs top..bottom; false
// (the model keeps its own scale) when 72 / (top - bottom) is outside the
// models' range (0, 10000) or the extent is flat.
bool GmDollNormalScale(float top, float bottom, float *scale);
// The pedestal's scroll phase after dt (wraps at 4096).
float GmDollPedestalPhase(float phase, float dt);

// What a camera view of the loaded model resolves to.
struct GmDollViewResult {
    Vec3 focus;
    float fov;
    uint32_t faceLink;
    float wrappedYaw, targetYaw;
    float eyeOffset;
};
// The face-link yaw: atan2(-dy, -dx) moved by a turn towards the wrapped
// current yaw when they lie pi or more apart.
float GmDollFaceYaw(float wrappedYaw, float dx, float dy);

// The camera state of a doll.
struct GmDollCamera {
    GmDollSpring fov{kGmDollDefaultFov, kGmDollDefaultFov, 0.0f, 0.25f};
    GmDollSpring yaw{1.5707964f, 1.5707964f, 0.0f, 0.25f};
    GmDollSpring zoom{0.0f, 0.0f, 0.0f, 0.5f};
    Vec3 aim{0.0f, 0.0f, -34.0f};
    Vec3 aimTarget{0.0f, 0.0f, -34.0f};
    Vec3 aimVelocity{};
    float aimTime = 0.25f;
    uint32_t zoomView = kGmDollNoView;
    uint32_t applied = kGmDollNoView;
    uint32_t pending = kGmDollNoView;
    uint32_t pendingSnap = 0;
    uint32_t fixedFov = 0;
    float eyeOffset = 0.0f;
    float distance = 40.12f;  // 34, or 34 x 1.18 without normalising

    void Advance(float dt);
    // A captured move: turns unless the right button is held; zooms
    // vertically while a zoom view is set. zoomView: the view resolved (null
    // when it cannot be).
    void Drag(float dx, float dy, uint32_t held, const GmDollViewResult *zoomViewNow);
    // Zoom target and current by twice the amount, clamped to 0..1; the aim
    // and field of view between the default and the zoom view's.
    void Zoom(float amount, const GmDollViewResult *zoomViewNow);
    // The aim and field of view for the current zoom (each render).
    void ZoomTargets(const GmDollViewResult &v, bool both);
    // A view applied; null result: kept pending.
    void SetView(uint32_t view, uint32_t snap, const GmDollViewResult *result);
    void Snap();
    Vec3 Eye() const { return GmDollEye(aim, yaw.current, zoom.current, eyeOffset); }
};

// ---------------------------------------------------------------------------
// The frame.
// ---------------------------------------------------------------------------
uintptr_t GmDollProc(const FrameMsg *msg, uintptr_t value, void *out);

// The doll's camera (null for a frame that is no doll): what the windows
// that embed it and the tests read.
const GmDollCamera *GmDollGetCamera(HFrame doll);
// The appearance word the doll's own composite is made from; 0 while it
// shows an outside composite, and for a frame that is no doll.
uint32_t GmDollGetAppearance(HFrame doll);

// A character the character client keeps an appearance record for (its
// appearance word, its five visible item models with their colourings and
// second values) is shown from that record: the doll drops an outside
// composite (74 with null), takes the appearance (71) and each item whose
// model is not 0 (83 {model, colouring, second value}); 1. Without a
// record nothing is sent; 0.
inline constexpr uint32_t kGmDollVisibleItems = 5;
uint32_t GmDollShowAgentRecord(HFrame doll, uint32_t agentId);

// 1 when the doll's pedestal glows through its staged two-texture material
// (frame style 0x8000 on a device that runs it), 0 for the plain one or none.
uint32_t GmDollPedestalStaged(HFrame doll);
