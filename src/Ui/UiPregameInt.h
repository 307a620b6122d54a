// The pre-game scene's camera rig, shared by the scene and its tests: five
// critically damped values, the modes that say what the mouse may move, the
// pose around the spot where characters stand and the framing of the
// focused character by its measured heights.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"

struct UiChModel;

// {smooth time, current, target, velocity}.
struct UiSmoothed {
    float time = 1.0f;
    float current = 0.0f, target = 0.0f, velocity = 0.0f;
};
struct UiSmoothed2 {
    float time = 1.0f;
    Vec2 current{}, target{}, velocity{};
};
// One critically damped step of t seconds.
void UiSmoothStep(UiSmoothed *v, float t);
void UiSmoothStep2(UiSmoothed2 *v, float t);

inline constexpr float kUiPregameFov = 1.3089969f;       // 75 degrees
inline constexpr float kUiPregameCloseFov = 0.87266463f;  // 50 degrees
inline constexpr float kUiPregameFar = 48000.0f;
inline constexpr float kUiPregameFocus = 70.0f;  // the height of a character that reports none
// The mouse buttons that turn (the left) and zoom (the right) the camera.
inline constexpr uint32_t kUiPregameTurnButton = 0;
// Up in the scene: altitude grows towards -z.
inline constexpr Vec3 kUiPregameUp{0.0f, 0.0f, -1.0f};
inline constexpr uint32_t kUiPregameZoomButton = 2;

struct UiPregameCamera {
    UiSmoothed pitch;       // radians, positive looks down
    UiSmoothed2 look;       // (along the view, height)
    UiSmoothed distance;
    UiSmoothed fov;
    UiSmoothed yaw;         // [-pi, pi]
    uint32_t mode = 0;      // 0..3
    Vec3 eye{}, target{};   // as last drawn
    float focusFull = kUiPregameFocus, focusA = kUiPregameFocus, focusB = kUiPregameFocus;
};

void UiPregameCameraInit(UiPregameCamera *c);
// The targets of mode m (0..3); the caller then recomputes the targets.
void UiPregameCameraSetModeTargets(UiPregameCamera *c, uint32_t m);
void UiPregameCameraTick(UiPregameCamera *c, float t);
// The eye and the looked-at point of the target (or current) pose around
// the stand position.
void UiPregameCameraPose(const UiPregameCamera *c, bool targets, const Vec3 &stand, Vec3 *eye, Vec3 *target);
// Relative motion (frame message 43) with the held-button bits (1 << button).
void UiPregameCameraMove(UiPregameCamera *c, float dx, float dy, uint32_t held);
void UiPregameCameraWheel(UiPregameCamera *c, float delta);
// The focus heights of a character measured at (A, B, full); a character
// without heights counts as 70 tall.
void UiPregameCameraSetFocus(UiPregameCamera *c, float a, float b, float full);
// The look-offset target for the view height V: mode 0's fixed offset,
// else (0, m) with m the look height of the mode and the focus heights.
void UiPregameCameraFrame(UiPregameCamera *c, float viewHeight);
// The height the target view covers at the character's distance: the
// projection of frame with the target field of view, the view from the
// target pose's eye (with the look offset (0, 35)) to the stand's level.
float UiPregameCameraViewHeight(const UiPregameCamera *c, HFrame frame, const Vec3 &stand);
// The whole recompute: mode 0's fixed offset, else V, the focus measured
// from model (null: none; composite runs one composite step first) and the
// look-offset target (0, m).
void UiPregameCameraRecompute(UiPregameCamera *c, HFrame frame, const Vec3 &stand, UiChModel *model, bool composite);
// The projected vertical span of the heights A and B of model (0, 0 when
// there is no model or it has no heights).
void UiPregameCameraScreenSpan(const UiPregameCamera *c, HFrame frame, const Vec3 &stand, UiChModel *model,
                               float out[2]);
// FrSetProjection on frame with the given field of view (flags 2, 0 under
// "oldfov").
void UiPregameSetProjection(HFrame frame, float fov);

#if VD_TEST_BUILD
// The pre-game of that frame (the "Game" frame's child 5): its character
// on show (-1: none or no pre-game), its camera (null without a pre-game)
// and the stand position it read.
int32_t UiPregameShownSlotForTest(HFrame pregame);
const UiPregameCamera *UiPregameCameraForTest(HFrame pregame);
Vec3 UiPregameStandForTest(HFrame pregame);
// A page's proc in place of the screen's own (null puts it back), for tests
// of the scene's flow without the log-in and character-select screens.
void UiPregameSetPageForTest(uint32_t id, FrProc proc);
#endif
