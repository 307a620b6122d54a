// The pre-game scene's camera: it orbits the spot where characters stand,
// frames the focused character by its measured height, follows the mouse
// as its mode allows and eases between the poses the screens ask for.
// Dragging and zooming move current and target together, so they never
// ease; mode changes and the framing ease over about a second.
#include <cmath>

#include "App/ParamApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/UiPregameInt.h"

namespace {

// Yaw is kept between -kPi and kPi: a turn that passes one end comes back in at the other.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
// At this rate a full turn takes about 628 seconds.
constexpr float kAutoTurn = 0.01f;  // radians per second in mode 0
// Radians per unit of mouse travel, which is 0.08 degrees: a move of 100 units turns the camera by
// 8 degrees.
constexpr float kTurnPerUnit = 0.0013962634f;
constexpr float kPitchMin = -0.24504423f, kPitchMax = 0.9424779f;
constexpr float kZoomDrag = -750.0f, kZoomWheel = -0.114583336f;
constexpr float kDistanceMin = 85.0f, kDistanceMax = 250.0f;
constexpr float kRaisedPitch = 0.0190058f;
constexpr Vec2 kLoginLook{-50.0f, 75.0f};
constexpr Vec2 kMeasureLook{0.0f, 35.0f};

// What the mouse may change in a mode. The table below is indexed by the mode, so the mode must
// stay within 0 to 3.
struct ModeRule {
    bool pitch, yaw, zoom;
};
constexpr ModeRule kModes[4] = {{false, false, false}, {false, true, false}, {true, true, true}, {true, true, true}};

// Approximates exp(-w * t) by the reciprocal of the exponential's cubic series, and hands back w
// for the caller's own terms. With time 1 and t 0.5, x is 1 and the result is 0.375, against an
// exact 0.368. The time must not be zero, since it is the divisor.
float StepFactor(float time, float t, float *w) {
    *w = 2.0f / time;
    const float x = *w * t;
    return 1.0f / (1.0f + x + x * x / 2.0f + x * x * x / 6.0f);
}

void SetBoth(UiSmoothed *v, float value) {
    v->current = v->target = value;
}

// Starts from the current distance, not the target, so a zoom during an ease drops the rest of
// that ease's goal. From 100, a wheel delta of 120 adds -13.75 and gives 86.25; a second one stops
// at 85.
void Zoom(UiPregameCamera *c, float z) {
    if (!kModes[c->mode].zoom)
        return;
    float d = c->distance.current + z;
    d = d < kDistanceMin ? kDistanceMin : (d > kDistanceMax ? kDistanceMax : d);
    SetBoth(&c->distance, d);
}

// Loads the target view: the projection with the target field of view and
// the camera from eye to the point looked at.
void LoadTargetView(const UiPregameCamera *c, HFrame frame, const Vec3 &eye, const Vec3 &at) {
    UiPregameSetProjection(frame, c->fov.target);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, eye, at, kUiPregameUp);
}

// The target view replaces both matrices, so each measurement saves them first and must call
// PopView before it returns.
void PushView() {
    GrTransPush(GR_TRANS_PROJECTION);
    GrTransPush(GR_TRANS_VIEW);
}

void PopView() {
    GrTransPop(GR_TRANS_VIEW, 1);
    GrTransPop(GR_TRANS_PROJECTION, 1);
}

}  // namespace

// One step of a critically damped spring, which approaches the target without oscillating when it
// starts from rest. With time 1, t 0.5, no velocity and an offset of 10, s is 10 and k is 0.375,
// so the offset falls to 7.5 and the velocity becomes -7.5.
void UiSmoothStep(UiSmoothed *v, float t) {
    float w = 0.0f;
    const float k = StepFactor(v->time, t, &w);
    const float c = v->current - v->target;
    const float s = (v->velocity + w * c) * t;
    v->velocity = (v->velocity - w * s) * k;
    v->current = v->target + (c + s) * k;
}

// Both axes share w and k, so they settle at the same pace.
void UiSmoothStep2(UiSmoothed2 *v, float t) {
    float w = 0.0f;
    const float k = StepFactor(v->time, t, &w);
    float *cur[2] = {&v->current.x, &v->current.y};
    float *vel[2] = {&v->velocity.x, &v->velocity.y};
    const float tgt[2] = {v->target.x, v->target.y};
    for (int i = 0; i < 2; ++i) {
        const float c = *cur[i] - tgt[i];
        const float s = (*vel[i] + w * c) * t;
        *vel[i] = (*vel[i] - w * s) * k;
        *cur[i] = tgt[i] + (c + s) * k;
    }
}

void UiPregameCameraInit(UiPregameCamera *c) {
    *c = UiPregameCamera{};
    c->look.current = c->look.target = kLoginLook;
    SetBoth(&c->distance, 100.0f);
    SetBoth(&c->fov, kUiPregameFov);
}

// Sets goals only; the tick moves the current values there. The look target is not touched here
// but by the framing, and a mode above 3 changes nothing.
void UiPregameCameraSetModeTargets(UiPregameCamera *c, uint32_t m) {
    if (m > 3)
        return;
    switch (m) {
    case 0:
        c->pitch.target = 0.0f;
        c->distance.target = 100.0f;
        c->fov.target = kUiPregameFov;
        break;
    case 1:
        c->pitch.target = kRaisedPitch;
        c->distance.target = 120.00001f;
        c->fov.target = kUiPregameFov;
        break;
    case 2:
        c->pitch.target = kRaisedPitch;
        c->distance.target = 85.0f;
        c->fov.target = kUiPregameCloseFov;
        c->yaw.target = 0.0f;
        break;
    default:
        c->fov.target = kUiPregameFov;
        // Only a change from mode 0 needs a full pose. From modes 1 and 2 the pitch, distance and
        // yaw targets carry over, so the view stays where it was.
        if (c->mode == 0) {
            c->pitch.target = kRaisedPitch;
            c->distance.target = 100.0f;
            c->yaw.target = 0.0f;
        }
        break;
    }
    // Stored last, because the default case above still reads the previous mode.
    c->mode = m;
}

void UiPregameCameraTick(UiPregameCamera *c, float t) {
    if (c->mode == 0) {
        float y = c->yaw.current + kAutoTurn * t;
        if (y > kPi)
            y -= kTwoPi;
        // Moving current and target together leaves the yaw smoothing below no offset to work off.
        SetBoth(&c->yaw, y);
    }
    UiSmoothStep(&c->pitch, t);
    UiSmoothStep2(&c->look, t);
    UiSmoothStep(&c->distance, t);
    UiSmoothStep(&c->fov, t);
    // A plain number: across the seam the camera turns the long way.
    UiSmoothStep(&c->yaw, t);
}

// Heights are subtracted from z, so a smaller z is higher and a positive pitch raises the eye.
// With the stand at the origin, yaw and pitch 0, distance 100 and look (-50, 75), the target is
// (0, -50, -75) and the eye (0, 50, -75).
void UiPregameCameraPose(const UiPregameCamera *c, bool targets, const Vec3 &stand, Vec3 *eye, Vec3 *target) {
    const float y = targets ? c->yaw.target : c->yaw.current;
    const float p = targets ? c->pitch.target : c->pitch.current;
    const float d = targets ? c->distance.target : c->distance.current;
    const Vec2 look = targets ? c->look.target : c->look.current;
    const float sy = std::sin(y), cy = std::cos(y), sp = std::sin(p), cp = std::cos(p);
    const Vec3 t{stand.x + look.x * sy, stand.y + look.x * cy, stand.z - look.y};
    *target = t;
    *eye = Vec3{t.x + d * sy * cp, t.y + d * cy * cp, t.z - d * sp};
}

void UiPregameCameraMove(UiPregameCamera *c, float dx, float dy, uint32_t held) {
    const ModeRule &rule = kModes[c->mode];
    // The turn button wins when both are held: the zoom branch is then not reached.
    if (held & (1u << kUiPregameTurnButton)) {
        if (dx != 0.0f && rule.yaw) {
            // A yaw of 3.10 with dx 100 gives 3.2396, which wraps to -3.0436.
            float y = c->yaw.current + kTurnPerUnit * dx;
            if (y > kPi)
                y -= kTwoPi;
            else if (y < -kPi)
                y += kTwoPi;
            SetBoth(&c->yaw, y);
        }
        if (dy != 0.0f && rule.pitch) {
            float p = c->pitch.current - kTurnPerUnit * dy;
            p = p < kPitchMin ? kPitchMin : (p > kPitchMax ? kPitchMax : p);
            SetBoth(&c->pitch, p);
        }
    } else if (held & (1u << kUiPregameZoomButton)) {
        if (dy != 0.0f)
            Zoom(c, kZoomDrag * dy);
    }
}

void UiPregameCameraWheel(UiPregameCamera *c, float delta) {
    if (delta != 0.0f && c->mode != 0)
        Zoom(c, kZoomWheel * delta);
}

void UiPregameCameraSetFocus(UiPregameCamera *c, float a, float b, float full) {
    // Two zero heights count as no measurement, and default values take their place.
    if (a == 0.0f && b == 0.0f) {
        c->focusFull = c->focusA = c->focusB = kUiPregameFocus;
        return;
    }
    c->focusFull = full;
    c->focusA = a;
    c->focusB = b;
}

// Turns v, the height in view, into the height to look at.
void UiPregameCameraFrame(UiPregameCamera *c, float v) {
    if (c->mode == 0) {
        c->look.target = kLoginLook;
        return;
    }
    float m = 0.0f;
    // With v 100, a focusB of 70 fits in 80 percent of the view and is centred at 35. A focusB of
    // 90 does not, so the look height is 50 and that 80 percent ends exactly at 90. Both formulas
    // give 40 at the limit of 80, so the framing does not jump.
    if (c->mode == 1)
        m = 0.8f * v >= c->focusB ? 0.5f * c->focusB : c->focusB - 0.4f * v;
    else
        m = c->focusFull > v ? c->focusFull - 0.5f * v : 0.5f * c->focusFull;
    c->look.target = Vec2{0.0f, m};
}

float UiPregameCameraViewHeight(const UiPregameCamera *c, HFrame frame, const Vec3 &stand) {
    // Works on a copy with a fixed look height, so the result does not depend on the framing that
    // is computed from it.
    UiPregameCamera probe = *c;
    probe.look.target = kMeasureLook;
    Vec3 eye{}, at{};
    // Uses the target pose, so a measurement taken in mid-ease already fits the final view.
    UiPregameCameraPose(&probe, true, stand, &eye, &at);
    PushView();
    LoadTargetView(&probe, frame, eye, Vec3{stand.x, stand.y, at.z});
    Vec3 b = GrTransMapPoint(0, 0.0f, -1.0f);
    Vec3 cc = GrTransMapPoint(0, 0.0f, 1.0f);
    PopView();
    const float r = std::sqrt((b.x - stand.x) * (b.x - stand.x) + (b.y - stand.y) * (b.y - stand.y));
    const Vec3 ub = Vec3GetNormalized(Vec3Sub(b, eye));
    const Vec3 uc = Vec3GetNormalized(Vec3Sub(cc, eye));
    b = Vec3Add(b, Vec3MulScalar(ub, r));
    cc = Vec3Add(cc, Vec3MulScalar(uc, r));
    return b.z - cc.z;
}

void UiPregameCameraRecompute(UiPregameCamera *c, HFrame frame, const Vec3 &stand, UiChModel *model, bool composite) {
    if (c->mode == 0) {
        UiPregameCameraFrame(c, 0.0f);
        return;
    }
    c->look.target = kMeasureLook;
    const float v = UiPregameCameraViewHeight(c, frame, stand);
    if (model) {
        // The update has to come before the height range is read.
        if (composite)
            CpsUpdate(0);
        float range[2] = {0.0f, 0.0f}, full = 0.0f;
        UiChModelGetHeightRange(model, range, &full);
        UiPregameCameraSetFocus(c, range[0], range[1], full);
    }
    // Without a model the earlier focus heights stay in use, but the framing still follows the new
    // view height.
    UiPregameCameraFrame(c, v);
}

// Gives the model's vertical extent after projection, lower value first, as seen from the target
// pose. It stays 0, 0 without a model or a measured height.
void UiPregameCameraScreenSpan(const UiPregameCamera *c, HFrame frame, const Vec3 &stand, UiChModel *model,
                               float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!model)
        return;
    float range[2] = {0.0f, 0.0f};
    UiChModelGetHeightRange(model, range, nullptr);
    if (range[0] == 0.0f && range[1] == 0.0f)
        return;
    Vec3 eye{}, at{};
    UiPregameCameraPose(c, true, stand, &eye, &at);
    PushView();
    LoadTargetView(c, frame, eye, at);
    Vec4 p[2] = {{stand.x, stand.y, stand.z - range[0], 1.0f}, {stand.x, stand.y, stand.z - range[1], 1.0f}};
    Vec3 v[2] = {{p[0].x, p[0].y, p[0].z}, {p[1].x, p[1].y, p[1].z}};
    GrTransTransformPoints(GR_TRANS_VIEW, 0, 2, v);
    for (int i = 0; i < 2; ++i)
        p[i] = Vec4{v[i].x, v[i].y, v[i].z, 1.0f};
    GrTransProjectPoints(2, p);
    PopView();
    // The perspective divide; a w of zero yields 0 instead of a division by zero.
    const float y0 = p[0].w != 0.0f ? p[0].y / p[0].w : 0.0f;
    const float y1 = p[1].w != 0.0f ? p[1].y / p[1].w : 0.0f;
    out[0] = y0 < y1 ? y0 : y1;
    out[1] = y0 < y1 ? y1 : y0;
}

// The target-view measurements also pass through here, so the flag affects them in the same way.
void UiPregameSetProjection(HFrame frame, float fov) {
    FrSetProjection(frame, ParamGetFlag(kParamOldFov) ? 0 : 2, fov, kUiPregameFar);
}
