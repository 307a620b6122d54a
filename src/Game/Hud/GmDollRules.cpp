// The doll's camera rules: the fixed views and lights, the springs, the eye,
// the lights' directions, zoom, drag and the views applied.
#include <cmath>
#include <limits>

#include "Game/Hud/GmDollApi.h"

// The portrait row fits the model; its field of view is the double
// constant's +infinity.
constexpr float kFit = float(std::numeric_limits<double>::infinity());

// A row's index is the view number that SetView takes. Up is negative z here, so a positive second
// column lifts the focus above the link and a negative one lowers it: 34 on a link at z 0 gives a
// focus at z -34, where the default aim starts.
const GmDollViewRow GmDollCameraView[kGmDollViews] = {
    {0x8EBF, 8.7f, 0.22f, 0.0f, 0},         {0x8EBF, -13.5f, 0.51f, 0.0f, 1},
    {0x9A20, -9.5f, 0.53f, 0.0f, 0},        {0x9A20, 0.1f, kFit, 0.0f, 0},
    {0x9A20, 0.0f, 0.09f, 0.0f, 0},         {0x9A20, 0.1f, 0.18f, -27.7f, 0},
    {0x2483CC, 34.0f, 0.907571f, 0.0f, 0},  {0x5F19EA9B, 3.7f, 0.42f, 0.0f, 0},
    {0x0932B878, 3.7f, 0.42f, 0.0f, 0},     {0x8EBF, 0.0f, 0.33f, 0.0f, 0},
    {0x8EBF, -20.0f, 0.5f, 0.0f, 0},        {0x9A20, 0.0f, 0.22f, 0.0f, 0},
    {0x0932A411, 12.0f, 0.4f, 0.0f, 0},     {0x0932B878, 0.0f, 0.25f, 0.0f, 0},
};

const GmDollLightRow kGmDollLights[2] = {
    {0xFFD1A486u, 0.347f, 0xFF626270u, 1.0f, 0.2538659870624542f, 0.5077319741249084f},
    {0xFF7DCDFFu, 0.3232319951057434f, 0x00000000u, 0.0f, 0.0f, 0.0f},
};

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kEyeDistance = 110.0f;
// 110 units at 7 degrees above the aim: cos and sin parts.
constexpr float kEyeLevel = 109.18008f, kEyeRise = -13.405627f;
constexpr float kScrollRate = 0.1f, kScrollWrap = 4096.0f;
constexpr float kNormalHeight = 72.0f;

// For k of 0 or more the result stays between 0 and 1, so a long frame damps harder instead of
// overshooting. At k = 1 it is 1 / 2.667 = 0.375, against 0.368 for the true exponential.
float Cubic(float w, float dt) {
    const float k = w * dt;
    return 1.0f / (1.0f + k + k * k * 0.5f + k * k * k / 6.0f);
}

// The axis must be of unit length. The cross product is v x a, so about (0, 0, -1) a positive t
// raises the angle in the xy plane.
Vec3 Rotate(const Vec3 &v, const Vec3 &a, float t) {
    const float c = std::cos(t), s = std::sin(t);
    const Vec3 cross{v.y * a.z - v.z * a.y, v.z * a.x - v.x * a.z, v.x * a.y - v.y * a.x};
    const float dot = a.x * v.x + a.y * v.y + a.z * v.z;
    return {v.x * c + cross.x * s + a.x * dot * (1.0f - c), v.y * c + cross.y * s + a.y * dot * (1.0f - c),
            v.z * c + cross.z * s + a.z * dot * (1.0f - c)};
}

}  // namespace

// The time must not be 0. With time 0.25, dt 0.125, offset 1 and no velocity: w = 8, e = 0.375, q
// = 1, so the velocity becomes -3 and the offset 0.75.
void GmDollSpringStep(GmDollSpring *s, float dt) {
    const float w = 2.0f / s->time, e = Cubic(w, dt);
    const float c = s->current - s->target, q = (s->velocity + w * c) * dt;
    s->velocity = (s->velocity - w * q) * e;
    s->current = s->target + (c + q) * e;
}

void GmDollSpringStep3(Vec3 *current, const Vec3 &target, Vec3 *velocity, float time, float dt) {
    const float w = 2.0f / time, e = Cubic(w, dt);
    // Walks x, y and z as an array, so Vec3 must hold them as three adjacent floats in that order.
    float *x = &current->x, *v = &velocity->x;
    const float *t = &target.x;
    for (int i = 0; i < 3; ++i) {
        const float c = x[i] - t[i], q = (v[i] + w * c) * dt;
        v[i] = (v[i] - w * q) * e;
        x[i] = t[i] + (c + q) * e;
    }
}

// Blends in a straight line between the two eye positions. At yaw pi/2, zoom 0 and an aim of z -34
// the eye stands 109.18 further along y, at z -47.41.
Vec3 GmDollEye(const Vec3 &aim, float yaw, float zoom, float eyeOffset) {
    const float dx = -std::cos(yaw), dy = -std::sin(yaw);
    const Vec3 e0{aim.x - kEyeLevel * dx, aim.y - kEyeLevel * dy, aim.z + kEyeRise};
    const Vec3 e1{aim.x - kEyeDistance * dx, aim.y - kEyeDistance * dy, aim.z + eyeOffset};
    return {e0.x + zoom * (e1.x - e0.x), e0.y + zoom * (e1.y - e0.y), e0.z + zoom * (e1.z - e0.z)};
}

Vec3 GmDollLightDirection(float yaw, float turn, float tilt) {
    const Vec3 d{-std::cos(yaw), -std::sin(yaw), 0.0f};
    const Vec3 turned = Rotate(d, Vec3{0.0f, 0.0f, -1.0f}, turn);
    const float len = std::sqrt(turned.x * turned.x + turned.y * turned.y);
    if (len == 0.0f)
        return turned;
    // Positive tilt raises z, so the light points downwards. The axis is divided by the length,
    // which is why 0 returns early.
    return Rotate(turned, Vec3{-turned.y / len, turned.x / len, 0.0f}, tilt);
}

float GmDollFitFov(float h) {
    // Height 72 gives 2 x atan(72 / 110), about 66 degrees; heights below about 9.6 get the
    // 10-degree floor.
    return std::fmax(2.0f * std::atan2(h, kEyeDistance), kGmDollMinFov);
}

bool GmDollNormalScale(float top, float bottom, float *scale) {
    const float height = top - bottom;
    if (height == 0.0f)
        return false;
    const float s = kNormalHeight / height;
    // Written as a negated range so that NaN fails too. An extent of 90 gives 0.8; on failure
    // *scale is left untouched.
    if (!(s > 0.0f && s < kGmDollMaxScale))
        return false;
    *scale = s;
    return true;
}

float GmDollPedestalPhase(float phase, float dt) {
    return std::fmod(phase + kScrollRate * dt, kScrollWrap);
}

float GmDollFaceYaw(float wrappedYaw, float dx, float dy) {
    const float yaw = std::atan2(-dy, -dx);
    if (std::fabs(yaw - wrappedYaw) < 3.1415927f)
        return yaw;
    // For example, a current yaw of 3.0 and a link yaw of -3.0 lie 6 apart; one turn up gives
    // 3.283, so the doll turns 0.283 instead.
    const float up = yaw + kTwoPi, down = yaw - kTwoPi;
    return std::fabs(up - wrappedYaw) < std::fabs(down - wrappedYaw) ? up : down;
}

void GmDollCamera::Advance(float dt) {
    GmDollSpringStep(&fov, dt);
    GmDollSpringStep(&yaw, dt);
    GmDollSpringStep(&zoom, dt);
    GmDollSpringStep3(&aim, aimTarget, &aimVelocity, aimTime, dt);
}

void GmDollCamera::Drag(float dx, float dy, uint32_t held, const GmDollViewResult *zoomViewNow) {
    constexpr uint32_t kRightButton = 0x2;
    // The target moves with the current value, or the spring would pull the doll back. A drag of
    // 100 units turns it 0.2 radians.
    if (!(held & kRightButton))
        yaw.current = yaw.target = yaw.current - dx * kGmDollDragTurn;
    if (zoomView != kGmDollNoView)
        Zoom(dy * kGmDollDragZoom, zoomViewNow);
}

void GmDollCamera::Zoom(float amount, const GmDollViewResult *zoomViewNow) {
    if (zoomView == kGmDollNoView)
        return;
    zoom.current = zoom.target = std::fmin(std::fmax(zoom.current + 2.0f * amount, 0.0f), 1.0f);
    if (zoomViewNow)
        ZoomTargets(*zoomViewNow, true);
}

void GmDollCamera::ZoomTargets(const GmDollViewResult &v, bool both) {
    const float z = zoom.current;
    // At zoom 0.5, distance 34 and a focus z of -60 this gives -34 + 0.5 x -26 = -47.
    aimTarget = {z * v.focus.x, z * v.focus.y, -distance + z * (v.focus.z + distance)};
    fov.target = kGmDollDefaultFov + (v.fov - kGmDollDefaultFov) * z;
    eyeOffset = v.eyeOffset;
    // A drag takes the values at once; otherwise the springs follow them.
    if (both) {
        aim = aimTarget;
        fov.current = fov.target;
    }
}

void GmDollCamera::SetView(uint32_t view, uint32_t snap, const GmDollViewResult *result) {
    if (!result) {
        pending = view;
        pendingSnap = snap;
        return;
    }
    pending = kGmDollNoView;
    applied = view;
    eyeOffset = result->eyeOffset;
    bool take = false;
    if (view == zoomView) {
        zoom.target = 1.0f;
        take = true;
    } else if (view != kGmDollWideView || zoomView == kGmDollNoView) {
        zoom.target = 0.0f;
        take = true;
    } else if (zoom.target > 0.9f) {
        // The wide view, asked for while another view is the zoom view, just zooms out from nearly
        // full zoom. A smaller zoom is kept, and the aim and field of view are not taken from the
        // result.
        zoom.target = 0.0f;
    }
    if (take) {
        fov.target = fixedFov ? kGmDollMinFov : result->fov;
        aimTarget = result->focus;
        if (result->faceLink) {
            // The current yaw is replaced by its wrapped equal so that the spring covers just the
            // short way to the target.
            yaw.current = result->wrappedYaw;
            yaw.target = result->targetYaw;
        }
    }
    if (snap)
        Snap();
}

void GmDollCamera::Snap() {
    fov.current = fov.target;
    yaw.current = yaw.target;
    zoom.current = zoom.target;
    aim = aimTarget;
}
