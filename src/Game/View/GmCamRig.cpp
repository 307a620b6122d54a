// The camera's smoothing trackers, its random shake, the orbit solver and
// the terrain clearance: the pitch test that keeps the line from the pivot
// to the eye above the ground profile, and the sphere swept down onto the
// terrain's triangles that raises an eye out of the ground.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Random.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "Game/View/GmCamInt.h"

namespace {

// Turns player input and a pivot point into a smoothed eye, a mirrored reverse eye, a look-at
// point and a field of view. The setters mostly change target values, and Update eases the current
// values toward them, solves the orbit and corrects it against terrain, floor and sight line. Only
// then do the trackers receive the points, so their smoothing comes last. Explicit views skip the
// solver and feed the trackers directly. Unset, non-finite values mean "take the next one whole",
// which is how Reset avoids a glide from the old place. World z grows downward, so "higher" means
// a smaller z throughout.
constexpr float kSnapDistanceSq = 250000.0f;  // 500 units
constexpr float kTrackerRate = 10.0f;
constexpr float kPitchLimit = 0.9424779f;  // 54 degrees
constexpr float kCell = 96.0f;
// The terrain sphere starts this far above the eye. The same number is the longest sweep accepted,
// so a contact below the eye's own height is ignored and the eye is raised but not lowered.
constexpr float kSweepHeight = 10000.0f;

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

Vec3 Add(const Vec3 &a, const Vec3 &b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Sub(const Vec3 &a, const Vec3 &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Scale(const Vec3 &a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const Vec3 &a, const Vec3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

// Brings an angle into -pi to pi. One added or subtracted turn is enough up to 3 pi, so fmod runs
// only beyond that: 2.5 pi becomes 0.5 pi directly, while 3.5 pi first becomes 1.5 pi and then
// -0.5 pi.
float GmCamWrapAngle(float a) {
    if (a > 3.0f * kGmCamPi || a < -3.0f * kGmCamPi)
        a = std::fmod(a, kGmCamTwoPi);
    if (a > kGmCamPi)
        a -= kGmCamTwoPi;
    else if (a < -kGmCamPi)
        a += kGmCamTwoPi;
    return a;
}

// Moves current by whole turns until it lies within pi of target, leaving the direction it stands
// for unchanged. With current 6.0 and target -0.2 the gap is 6.2, which rounds to one turn, and
// the result is about -0.28. A non-finite input returns current as it is, so an unset yaw stays
// unset until Update fills it.
float GmCamWithinPi(float current, float target) {
    if (!std::isfinite(current) || !std::isfinite(target))
        return current;
    const float d = current - target;
    if (d > kGmCamPi || d < -kGmCamPi)
        current -= kGmCamTwoPi * std::round(d / kGmCamTwoPi);
    return current;
}

// ---------------------------------------------------------------------------
// Trackers
// ---------------------------------------------------------------------------
void CCamTracker::Reset() {
    current = target = Vec3{kGmCamUnset, kGmCamUnset, kGmCamUnset};
}

namespace {

// True when the stored target is unset or lies 500 or more from the new one.
bool Jumps(const Vec3 &stored, const Vec3 &next) {
    const Vec3 d = Sub(next, stored);
    const float sq = Dot(d, d);
    // Written as a negated less-than because every comparison with NaN is false. A plain >= would
    // miss a NaN distance and leave the tracker easing from an unset point.
    return !(sq < kSnapDistanceSq);  // an unset target (infinite or NaN) jumps too
}

}  // namespace

// Covers the fraction rate * dt of the remaining way, then cuts the move to dt * maxSpeed. At rate
// 10 a frame of 0.016 s covers 16 percent, and a frame of 0.1 s or longer arrives. After Reset the
// first call needs snap true, since arithmetic on an unset current never becomes finite.
void CCamTracker::Follow(float dt, float maxSpeed, float rate, const Vec3 &newTarget, bool snap) {
    // The jump is measured between the old and new targets, not from current, so a tracker that
    // merely lags behind a steadily moving target keeps easing.
    if (snap && Jumps(target, newTarget)) {
        current = target = newTarget;
        return;
    }
    target = newTarget;
    const float k = Clamp01(rate * dt);
    const Vec3 candidate = Add(current, Scale(Sub(target, current), k));
    const float step = dt * maxSpeed;
    const Vec3 move = Sub(candidate, current);
    const float sq = Dot(move, move);
    // Squared lengths are compared so that a root is needed only when the cap applies. Testing sq
    // > 0 keeps zero out of the reciprocal root. An infinite or NaN step makes the first test
    // false, which is how callers passing kGmCamUnset as maxSpeed get no cap.
    if (sq > step * step && sq > 0.0f) {
        float inverse = sq;
        MathFastRsqrt(&inverse);
        current = Add(current, Scale(move, inverse * step));
    } else {
        current = candidate;
    }
}

// Eases radius, azimuth and elevation about centre separately, so the point swings round it
// instead of cutting across. Halfway between two opposite points at radius 100 a straight blend
// would pass through the centre, while this one stays at 100. Jumps always snap here.
void CCamTracker::OrbitFollow(float dt, const Vec3 &newTarget, const Vec3 &centre) {
    if (Jumps(target, newTarget)) {
        current = target = newTarget;
        return;
    }
    target = newTarget;
    struct Polar {
        float r, a, e;
    };
    auto polar = [&](const Vec3 &p) {
        const Vec3 d = Sub(p, centre);
        const float r = std::sqrt(Dot(d, d));
        // At the centre itself the elevation is taken as 0 to avoid 0/0. The clamp matters because
        // rounding can push the ratio just past 1, where asin gives NaN.
        const float e = r > 0.0f ? std::asin(std::clamp(d.z / r, -1.0f, 1.0f)) : 0.0f;
        return Polar{r, std::atan2(d.y, d.x), e};
    };
    const Polar c = polar(current);
    Polar t = polar(target);
    // Shifts the target's azimuth next to the current one so the blend takes the short way: from
    // 170 degrees to -170 the target becomes 190, a swing of 20 instead of 340.
    t.a = GmCamWithinPi(t.a, c.a);
    const float k = Clamp01(kTrackerRate * dt);
    const float r = c.r + (t.r - c.r) * k, a = c.a + (t.a - c.a) * k, e = c.e + (t.e - c.e) * k;
    current = Vec3{centre.x + r * std::cos(e) * std::cos(a), centre.y + r * std::cos(e) * std::sin(a),
                   centre.z + r * std::sin(e)};
}

void CCamFovTracker::Update(float dt, float wanted) {
    target = wanted;
    current += (target - current) * Clamp01(10.0f * dt);
}

// ---------------------------------------------------------------------------
// Noise
// ---------------------------------------------------------------------------
void CCamNoise::Init(float m, float p) {
    Zero();
    magnitude = m;
    period = p;
    Shift();
    Shift();
    Shift();
}

// Slides the three key points along by one and draws a new last one. The copies must run in this
// order, or p1 would be overwritten before p0 takes it.
void CCamNoise::Shift() {
    p0 = p1;
    p1 = p2;
    const float x = (RandomGetFloat() - 0.5f) * magnitude;
    const float y = (RandomGetFloat() - 0.5f) * magnitude;
    const float z = (RandomGetFloat() - 0.5f) * magnitude;
    p2 = Vec3{x, y, z};
}

void CCamNoise::Advance(float dt) {
    // The negated test also stops a NaN period, so a zero, negative or NaN period freezes the
    // shake where it is and never reaches the division.
    if (!(period > 0.0f))
        return;
    phase += dt / period;
    // After three shifts every key point is new, so more would only spend
    // time; the phase keeps its fractional part (a tiny period or a long
    // frame must not loop for millions of keys).
    for (int shifts = 0; phase >= 1.0f && shifts < 3; ++shifts) {
        Shift();
        phase -= 1.0f;
    }
    if (phase >= 1.0f)
        phase -= std::floor(phase);
    // Runs last because an infinite phase turns into NaN in the floor subtraction above. Without
    // the reset every later sample would be NaN.
    if (!std::isfinite(phase))
        phase = 0.0f;
}

// Blends the key points with cubic weights that sum to 1. At phase 0 they are 0, 1, 0 and at phase
// 1 they are 0, 0, 1, so the curve runs from p1 to p2, with p0 only bending it. At 0.5 they are
// -0.09375, 0.6875 and 0.40625. A shift makes the old p2 the new p1, so the position does not jump
// between spans.
Vec3 CCamNoise::Sample() const {
    const float t = phase, t2 = t * t, t3 = t2 * t;
    const float w0 = 0.75f * t2 - 0.25f * t3 - 0.5f * t;
    const float w1 = 1.0f - 1.5f * t2 + 0.5f * t3;
    const float w2 = 0.5f * t + 0.75f * t2 - 0.25f * t3;
    return Add(Add(Scale(p0, w0), Scale(p1, w1)), Scale(p2, w2));
}

// ---------------------------------------------------------------------------
// Rig setters
// ---------------------------------------------------------------------------
void CCamRig::SetYaw(float y, bool snap) {
    targetYaw = y;
    if (flags & kGmCamRigSavedView)
        savedYaw = y;
    yaw = snap ? y : GmCamWithinPi(yaw, targetYaw);
}

void CCamRig::AddYaw(float delta, bool snap) {
    // A single correction keeps the sum within pi as long as the old target was within pi and
    // delta is no more than one full turn.
    float y = targetYaw + delta;
    if (y > kGmCamPi)
        y -= kGmCamTwoPi;
    else if (y < -kGmCamPi)
        y += kGmCamTwoPi;
    SetYaw(y, snap);
}

void CCamRig::AddPitch(float delta, bool snap) {
    // Any pitch input switches the rig to manual pitch. Update then stops deriving targetPitch
    // from the distance until SetAutoRange sets kind back to 0.
    kind = 1;
    targetPitch = std::clamp(targetPitch + delta, -kPitchLimit, kPitchLimit);
    if (flags & kGmCamRigSavedView)
        savedPitch = targetPitch;
    if (snap)
        pitch = targetPitch;
}

void CCamRig::AddDistance(float delta, bool snap) {
    targetDistance = std::clamp(targetDistance + delta, minDistance, maxDistance);
    if (flags & kGmCamRigSavedView)
        savedDistance = targetDistance;
    if (snap)
        distance = targetDistance;
}

void CCamRig::FaceDirection(const Vec2 &d) {
    targetYaw = std::atan2(d.y, d.x);
    if (flags & kGmCamRigSavedView)
        savedYaw = targetYaw;
    yaw = GmCamWithinPi(yaw, targetYaw);
}

// With kind 0 the next Update overwrites targetPitch from these four values, so a pitch chosen
// through AddPitch is lost.
void CCamRig::SetAutoRange(float lower, float upper, float nearDistance, float farDistance) {
    kind = 0;
    lowerPitch = lower;
    upperPitch = upper;
    autoNear = nearDistance;
    autoFar = farDistance;
}

// Counterpart of SetView. Setting the flag again makes later yaw, pitch and distance input update
// the saved values once more. Distance and yaw are given as targets, so the camera eases back.
void CCamRig::RestoreSaved() {
    targetDistance = savedDistance;
    flags |= kGmCamRigSavedView;
    targetYaw = savedYaw;
    yaw = GmCamWithinPi(yaw, targetYaw);
}

void CCamRig::SetView(float y, float d) {
    targetDistance = d;
    // Cleared so that input during this view leaves the saved values alone for RestoreSaved to
    // find.
    flags &= ~kGmCamRigSavedView;
    targetYaw = y;
    yaw = GmCamWithinPi(yaw, targetYaw);
}

// Unsets yaw and the three point trackers, so the next Update takes targetYaw whole and the
// trackers snap to their first points. The yaw target, both pitches and both distances are kept.
void CCamRig::Reset() {
    yaw = savedYaw = kGmCamUnset;
    rate = 6.0f;
    timers[kGmCamTimerReset] = 0.0f;
    targetHeight = 0.0f;
    flags &= ~kGmCamRigFreeLook;
    fov.current = fov.target = GmCamState().defaultFov;
    eye.Reset();
    reverseEye.Reset();
    lookAt.Reset();
}

// The heading actually shown, taken from the smoothed points. It can differ from yaw while the
// trackers are still catching up.
float CCamRig::ViewYaw() const {
    return std::atan2(lookAt.current.y - eye.current.y, lookAt.current.x - eye.current.x);
}

// ---------------------------------------------------------------------------
// Input shared by the controllers
// ---------------------------------------------------------------------------
void CCamRig::Rotate(float dx, float dy) {
    const float s = GmCamState().sensitivity;
    if (dx != 0.0f)
        AddYaw(s * dx * kGmCamRotateScale, true);
    // A zero dy must not reach AddPitch, because even a zero change there would set kind to 1 and
    // end the automatic pitch on a purely sideways drag.
    if (dy != 0.0f)
        AddPitch(s * dy * kGmCamRotateScale, true);
}

void CCamRig::ZoomDrag(float dy) {
    // Dragging out (negative dy) runs at full speed, while dragging in slows near the pivot. The
    // factor is (distance - 25) / 375, held between 0.2 at 100 units and 1 at 400. At distance 250
    // it is 0.6, so a dy of 0.1 moves the camera 45 units closer.
    const float factor = dy < 0.0f ? 1.0f : std::clamp((targetDistance - 25.0f) * 0.0026666666f, 0.2f, 1.0f);
    AddDistance(factor * dy * -750.0f, true);
    // Update adds dt to each timer, so zeroing one here makes it count the seconds since the last
    // zoom.
    timers[kGmCamTimerZoom] = 0.0f;
}

void CCamRig::Wheel(int32_t notches) {
    if (notches == 0)
        return;
    AddDistance(-float(notches) * kGmCamWheelStep, true);
    timers[kGmCamTimerZoom] = 0.0f;
}

void CCamController::Input(CCamRig *rig, uint32_t flags, const Vec2 &delta) {
    // When both flags are set, rotation wins and the zoom is ignored.
    if (flags & kGmCamInputRotate)
        rig->Rotate(delta.x, delta.y);
    else if ((flags & kGmCamInputZoom) && delta.y != 0.0f)
        rig->ZoomDrag(delta.y);
}

void CCamController::Wheel(CCamRig *rig, int32_t notches) {
    rig->Wheel(notches);
}

// ---------------------------------------------------------------------------
// The orbit solver
// ---------------------------------------------------------------------------
float CCamRig::AutoPitch(float d) const {
    // The added 1 makes the curve exactly 1 at autoNear, the value the tests below start from. The
    // max keeps pow away from a negative base, which would give NaN.
    auto e = [&](float x) { return std::pow(std::max(x + 1.0f - autoNear, 0.0f), 0.35f); };
    const float ed = e(d), ef = e(autoFar);
    float f;
    // This order also covers a far distance at or below the near one: then ef is at most 1, one of
    // the first two branches applies, and the division by ef - 1 is never reached.
    if (ed <= 1.0f)
        f = 0.0f;
    else if (ed >= ef)
        f = 1.0f;
    else
        f = (ed - 1.0f) / (ef - 1.0f);
    return lowerPitch + f * (upperPitch - lowerPitch);
}

// The steps depend on their order: fill unset angles, ease, place the pivot, solve both eyes,
// correct them, then feed the trackers. The corrected points are not written back into pitch, so
// terrain does not disturb the player's chosen angle.
void CCamRig::Update(float dt, float wantedRate, const Vec3 &givenPivot, const Vec2 &facing, float wantedFov) {
    // targetYaw is settled first because the two checks below copy it.
    if (!std::isfinite(targetYaw))
        targetYaw = std::atan2(facing.y, facing.x);
    if (!std::isfinite(yaw))
        yaw = targetYaw;
    if (!std::isfinite(savedYaw))
        savedYaw = targetYaw;

    // Any other rate applies at once, but the return to 6 is eased at about one part per second:
    // from rate 2 with dt 0.1 it becomes 2.4. This avoids a sudden speed-up when a slow move ends.
    if (wantedRate == 6.0f)
        rate += (6.0f - rate) * Clamp01(dt);
    else
        rate = wantedRate;
    const float k = Clamp01(rate * dt);

    targetDistance = std::clamp(targetDistance, minDistance, maxDistance);
    // Uses the clamped target distance, not the eased one, so pitch and distance head for matching
    // end points and are smoothed once.
    if (kind == 0)
        targetPitch = AutoPitch(targetDistance);

    const float cy = GmCamWrapAngle(yaw), ty = GmCamWrapAngle(targetYaw);
    // Wrapping the difference turns the camera the short way. From yaw 3.0 to -3.0 the raw gap of
    // -6.0 becomes about 0.28, and with k = 0.1 yaw moves to about 3.03.
    yaw = cy + GmCamWrapAngle(ty - cy) * k;
    const float cp = GmCamWrapAngle(pitch), tp = GmCamWrapAngle(targetPitch);
    pitch = cp + GmCamWrapAngle(tp - cp) * k;
    distance += (targetDistance - distance) * k;
    height += (targetHeight - height) * k;

    // A negative pitch puts the eye below the pivot. The distance is cut so that it sinks at most
    // 60 units, unless minDistance demands more: at pitch -0.5 the limit is about 125.
    // targetDistance is untouched, so the camera eases out again when the pitch rises.
    if (kind == 1 && pitch < 0.0f)
        distance = std::max(minDistance, std::min(distance, 60.0f / std::max(-std::sin(pitch), 0.001f)));

    Vec3 pivot{givenPivot.x, givenPivot.y, givenPivot.z + height};
    if (pivot.z > kGmCamFloorZ)
        pivot.z = kGmCamFloorZ;

    // Points horizontally from the eye toward the pivot. The eye lies at minus u and the reverse
    // eye at plus u, which is why the second terrain test gets the negated vector.
    const Vec2 u{std::cos(yaw), std::sin(yaw)};
    float pe = pitch, pr = pitch;
    if (!(flags & (kGmCamRigAltitude | kGmCamRigNoTerrain))) {
        pe = GmCamTerrainPitch(this, u, pitch, distance, pivot);
        pr = GmCamTerrainPitch(this, Vec2{-u.x, -u.y}, pitch, distance, pivot);
    }
    Vec3 e{pivot.x - std::cos(pe) * u.x * distance, pivot.y - std::cos(pe) * u.y * distance,
           pivot.z - std::sin(pe) * distance};
    Vec3 r{pivot.x + std::cos(pr) * u.x * distance, pivot.y + std::cos(pr) * u.y * distance,
           pivot.z - std::sin(pr) * distance};
    // The altitude mode replaces the pitch test: it keeps the angle and lifts each eye to at least
    // 100 units above the ground beneath it.
    if ((flags & kGmCamRigAltitude) && !(flags & kGmCamRigNoTerrain)) {
        e.z = std::min(e.z, MapGetAltitude(MapPoint{e.x, e.y, 0}, 0.0f) - 100.0f);
        r.z = std::min(r.z, MapGetAltitude(MapPoint{r.x, r.y, 0}, 0.0f) - 100.0f);
    }
    // Finds the larger upward shift the two eyes need and applies it to both and the pivot, so the
    // viewing angle is kept. If the eye is 30 past the floor limit and the reverse eye 50, all
    // three move by -50.
    float shift = 0.0f;
    if (e.z > kGmCamFloorZ)
        shift = kGmCamFloorZ - e.z;
    if (r.z > kGmCamFloorZ && kGmCamFloorZ - r.z <= shift)
        shift = kGmCamFloorZ - r.z;
    if (shift != 0.0f) {
        e.z += shift;
        r.z += shift;
        pivot.z += shift;
    }
    // Closer than the near fade's end the eye is at the head: neither pulled
    // in nor lifted.
    if (!(flags & kGmCamRigNoSight) && distance > kGmCamFadeNear) {
        float fraction = 1.0f;
        // Uses the shifted pivot and eye, so it must follow the floor correction. On true the eye
        // moves to that fraction of the line from the pivot, and the sphere test then lifts this
        // nearer position.
        if (MapLineOfSight(pivot, e, 4, &fraction))
            e = Add(pivot, Scale(Sub(e, pivot), fraction));
        GmCamTerrainSphere(&e, 50.0f);
    }
    constexpr float kFree = kGmCamUnset;
    eye.Follow(dt, kFree, kTrackerRate, e, true);
    reverseEye.Follow(dt, kFree, kTrackerRate, r, true);
    lookAt.Follow(dt, kFree, kTrackerRate, pivot, true);
    fov.Update(dt, wantedFov);
    for (float &t : timers)
        t += dt;
}

void CCamRig::ExplicitView(float dt, const Vec3 &e, const Vec3 &at, float f, bool smooth) {
    // The reverse eye is the eye mirrored through the look-at point in x and y, at the same
    // height.
    const Vec3 r{2.0f * at.x - e.x, 2.0f * at.y - e.y, e.z};
    if (smooth) {
        eye.OrbitFollow(dt, e, at);
        reverseEye.OrbitFollow(dt, r, at);
        lookAt.Follow(dt, kGmCamUnset, kTrackerRate, at, true);
        fov.Update(dt, f);
    } else {
        // Sets the points directly, for a cut with no easing from the previous view.
        eye.Set(e);
        reverseEye.Set(r);
        lookAt.Set(at);
        fov.current = fov.target = f;
    }
}

// ---------------------------------------------------------------------------
// The terrain pitch test
// ---------------------------------------------------------------------------
float GmCamTerrainPitch(CCamRig *rig, const Vec2 &u, float p, float d, const Vec3 &pivot) {
    if ((u.x == 0.0f && u.y == 0.0f) || (rig->flags & kGmCamRigNoTerrain) || d == 0.0f)
        return p;
    float s = -std::tan(p);
    const float s0 = s;
    rig->profile.count = 0;
    MapQueryTerrainLine(pivot, Vec3{pivot.x - u.x * d, pivot.y - u.y * d, pivot.z}, &rig->profile);
    // The profile comes from downloaded terrain: too few samples, or samples
    // that do not move away from the pivot, leave the pitch for this frame.
    const uint32_t n = rig->profile.count;
    if (n < 2)
        return p;
    // Gives a sample's horizontal distance and its height relative to the pivot, raised by a
    // clearance growing from 0 at the pivot to 40 at distance d. With d 400, a sample at 100
    // counts as 10 units higher.
    auto sample = [&](uint32_t i, float *r, float *h) {
        const Vec3 &q = rig->profile.data[i];
        const float dx = q.x - pivot.x, dy = q.y - pivot.y;
        *r = std::sqrt(dx * dx + dy * dy);
        *h = q.z - 40.0f * *r / d - pivot.z;
    };
    const float D = d * d;
    uint32_t i = 1;
    float r = 0, h = 0;
    bool stopped = false;
    for (; i < n; ++i) {
        sample(i, &r, &h);
        const float y = std::min(s * r, h);
        // Stops at the first sample outside the circle of radius d round the pivot, taking the
        // higher of line and ground. Ground beyond the eye must not raise it.
        if (y * y + r * r >= D) {
            stopped = true;
            break;
        }
        // Samples nearer than 25 are skipped, since dividing by a small r would turn a little bump
        // beside the pivot into an extreme slope.
        if (r >= 25.0f && h / r <= s)
            s = h / r;
    }
    if (stopped) {
        float pr = 0, ph = 0;
        sample(i - 1, &pr, &ph);
        // Samples at the same distance as the last inner one would make the slope below divide by
        // zero, so they are passed over.
        while (i < n && r == pr) {
            if (++i < n)
                sample(i, &r, &h);
        }
        if (i < n) {
            if (!(r > pr))
                return p;
            if (h < s * r) {
                const float m = (h - ph) / (r - pr);
                const float c = ph - m * pr;
                // Where the sight line meets the ground segment h = m * r + c. Parallel lines have
                // no meeting point, so the outer sample's distance stands in.
                const float x = m == s ? r : c / (s - m);
                if (x * x + (s * x) * (s * x) < D) {
                    // Solves x * x + (m * x + c)^2 = D for the ground point at distance d and aims
                    // the line there. With d = 100, s = 0 and ground going from (80, 0) to (110,
                    // -30), m is -1 and c is 80. The root is about 98.3, the height about -18.3,
                    // and the new slope about -0.186.
                    const float a = m * m + 1.0f, b = 2.0f * c * m;
                    const float disc = b * b - 4.0f * a * (c * c - D);
                    if (disc >= 0.0f) {
                        const float xc = (std::sqrt(disc) - b) / (2.0f * a);
                        if (xc != 0.0f)
                            s = (m * xc + c) / xc;
                    }
                }
            }
        }
    }
    // An unchanged slope returns p itself, sparing it the rounding of a trip through tan and atan.
    return s == s0 ? p : -std::atan(s);
}

// ---------------------------------------------------------------------------
// The terrain sphere test
// ---------------------------------------------------------------------------
namespace {

// The sweep runs 10000 units: its products of squared lengths lose the
// contact's last hundredths in floats, so it is solved in doubles.
struct D3 {
    double x, y, z;
};
D3 Sub(const D3 &a, const D3 &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(const D3 &a, const D3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The earliest t >= 0 at which the point o + t (0, 0, 1) lies within radius
// of q; false when it never does.
bool RayPoint(const D3 &o, const D3 &q, double radius, double *t) {
    const double dx = o.x - q.x, dy = o.y - q.y;
    const double rest = radius * radius - dx * dx - dy * dy;
    if (rest < 0.0)
        return false;
    // The smaller root is the first touch. With radius 50 and a point 30 to the side and 1000
    // below, the root is 40 and the contact comes at 960. A negative value means the start is
    // already past it.
    const double hit = (q.z - o.z) - std::sqrt(rest);
    if (hit < 0.0)
        return false;
    *t = hit;
    return true;
}

// The same against the segment a..b (its inner part; the corners answer
// for its ends).
bool RaySegment(const D3 &o, const D3 &a, const D3 &b, double radius, double *t) {
    const D3 e = Sub(b, a), m = Sub(o, a);
    const double ee = Dot(e, e), ed = e.z, em = Dot(e, m);
    // The quadratic for a ray against a cylinder round the edge, with its terms scaled by the
    // squared edge length to save divisions. This coefficient nears zero as the edge becomes
    // vertical. An edge of zero length also ends here, before the division by ee.
    const double qa = ee - ed * ed;
    if (qa <= 1e-9 * ee)
        return false;  // a vertical edge: its corners meet the sweep first
    const double qb = ee * m.z - em * ed;
    const double qc = ee * Dot(m, m) - em * em - radius * radius * ee;
    const double disc = qb * qb - qa * qc;
    if (disc < 0.0)
        return false;
    const double hit = (-qb - std::sqrt(disc)) / qa;
    if (hit < 0.0)
        return false;
    // The cylinder is endless, so the contact counts only if its foot on the edge lies between the
    // two ends, from 0 to 1.
    const double along = (em + hit * ed) / ee;
    if (along < 0.0 || along > 1.0)
        return false;
    *t = hit;
    return true;
}

// The sweep from o straight down (+z) against one triangle: the contact
// distance, or false.
bool SweepTriangle(const D3 &o, const D3 &a, const D3 &b, const D3 &c, double radius, double *t) {
    const D3 ab = Sub(b, a), ac = Sub(c, a);
    D3 n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
    const double len = std::sqrt(Dot(n, n));
    if (len == 0.0)
        return false;
    const double sign = n.z > 0.0 ? -1.0 : 1.0;  // the upper side (z grows downward)
    n = D3{n.x * sign / len, n.y * sign / len, n.z * sign / len};
    // The sphere starts on the upper side, clear of the plane.
    const double start = Dot(Sub(o, a), n);
    if (start < radius || n.z >= 0.0)
        return false;
    // The plane is met where the centre lies radius above it.
    const double plane = (start - radius) / -n.z;
    const D3 contact{o.x - n.x * radius, o.y - n.y * radius, o.z + plane - n.z * radius};
    const D3 v2 = Sub(contact, a);
    const double d00 = Dot(ab, ab), d01 = Dot(ab, ac), d11 = Dot(ac, ac), d20 = Dot(v2, ab), d21 = Dot(v2, ac);
    const double den = d00 * d11 - d01 * d01;
    // Barycentric weights of the contact point. The divisor is the squared length of the cross
    // product, which the zero-length check above has already excluded.
    const double v = (d11 * d20 - d01 * d21) / den, w = (d00 * d21 - d01 * d20) / den;
    // A contact inside the triangle is final: the sphere cannot touch an edge or corner before it
    // reaches their plane.
    if (v >= 0.0 && w >= 0.0 && v + w <= 1.0) {
        *t = plane;
        return true;
    }
    // Outside: the first of the corners and edges the sphere meets.
    bool any = false;
    double best = 0.0, hit = 0.0;
    const D3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        if (RayPoint(o, corners[i], radius, &hit) && (!any || hit < best)) {
            best = hit;
            any = true;
        }
        if (RaySegment(o, corners[i], corners[(i + 1) % 3], radius, &hit) && (!any || hit < best)) {
            best = hit;
            any = true;
        }
    }
    if (any)
        *t = best;
    return any;
}

}  // namespace

void GmCamTerrainSphere(Vec3 *eye, float radius) {
    MapRect rect{};
    MapGetRect(&rect);
    // Negated so that a NaN position also leaves the eye alone.
    if (!(eye->x >= rect.minX && eye->x <= rect.maxX && eye->y >= rect.minY && eye->y <= rect.maxY))
        return;
    TrnSampleRect samples{};
    MapTerrainQueryInit(&samples);
    if (samples.x1 < samples.x0 + 2 || samples.y1 < samples.y0 + 2)
        return;  // no cells
    // A side with n samples has n - 1 cells, so its last cell index is n - 2: five samples give
    // cells 0 to 3.
    const int32_t lastCol = int32_t(samples.x1 - samples.x0) - 2, lastRow = int32_t(samples.y1 - samples.y0) - 2;
    auto cellOf = [](float v) { return int32_t(std::floor(v / kCell)); };
    const int32_t c0 = std::clamp(cellOf(eye->x - radius - rect.minX), 0, lastCol);
    const int32_t c1 = std::clamp(cellOf(eye->x + radius - rect.minX), 0, lastCol);
    // Rows count from maxY downward, so the larger y gives the first row. Clamping keeps the reach
    // on the map when the eye is near its edge.
    const int32_t r0 = std::clamp(cellOf(rect.maxY - (eye->y + radius)), 0, lastRow);
    const int32_t r1 = std::clamp(cellOf(rect.maxY - (eye->y - radius)), 0, lastRow);
    // The corner heights of the cells in reach, read run by run.
    constexpr int32_t kMaxSide = 8;
    // One more corner than cells on each side. The camera's radius of 50 spans 100 units, at most
    // three cells of 96, so four corners a side fit easily.
    const int32_t columns = c1 - c0 + 2, rows = r1 - r0 + 2;
    if (columns > kMaxSide || rows > kMaxSide)
        return;  // a radius larger than the camera's
    float heights[kMaxSide * kMaxSide];
    TileGridIter<float> it;
    MapGetTerrainMap(&it, RectI{c0, r0, c1 + 1, r1 + 1});
    // A run may cover only part of a row, so column carries on across runs and wraps when the row
    // is full. The break comes before the iterator is advanced past the last run needed.
    for (int32_t row = 0, column = 0;;) {
        for (uint32_t k = 0; k < it.run; ++k)
            heights[row * kMaxSide + column + int32_t(k)] = it.cur[k];
        column += int32_t(it.run);
        if (column >= columns) {
            column = 0;
            if (++row == rows)
                break;
        }
        TileGridIterNext(&it);
    }
    const D3 origin{eye->x, eye->y, double(eye->z) - kSweepHeight};
    bool hit = false;
    // Starting at the full sweep height limits contacts to those at or above the eye. For an eye
    // at z 20 under flat ground at 0, the sweep starts at -9980 and touches after 9930, which puts
    // the eye at -50.
    double nearest = kSweepHeight;
    for (int32_t row = 0; row + 1 < rows; ++row) {
        for (int32_t column = 0; column + 1 < columns; ++column) {
            const float x = rect.minX + float(c0 + column) * kCell, y = rect.maxY - float(r0 + row) * kCell;
            const D3 A{x, y, heights[row * kMaxSide + column]};
            const D3 B{x + kCell, y, heights[row * kMaxSide + column + 1]};
            const D3 C{x, y - kCell, heights[(row + 1) * kMaxSide + column]};
            const D3 D{x + kCell, y - kCell, heights[(row + 1) * kMaxSide + column + 1]};
            // Each cell is split along the diagonal from B to C. The choice decides the surface
            // between the corners wherever the four heights are not in one plane.
            const D3 *triangles[2][3] = {{&A, &B, &C}, {&C, &B, &D}};
            for (const auto &tri : triangles) {
                // No contact before the sphere's bottom reaches the highest
                // corner, nor beside the triangle by more than the radius.
                const double top = std::min({tri[0]->z, tri[1]->z, tri[2]->z});
                if (top - radius - origin.z >= nearest)
                    continue;
                if (origin.x < std::min({tri[0]->x, tri[1]->x, tri[2]->x}) - radius ||
                    origin.x > std::max({tri[0]->x, tri[1]->x, tri[2]->x}) + radius ||
                    origin.y < std::min({tri[0]->y, tri[1]->y, tri[2]->y}) - radius ||
                    origin.y > std::max({tri[0]->y, tri[1]->y, tri[2]->y}) + radius)
                    continue;
                double t = 0.0;
                if (SweepTriangle(origin, *tri[0], *tri[1], *tri[2], radius, &t) && t <= nearest) {
                    nearest = t;
                    hit = true;
                }
            }
        }
    }
    if (hit)
        eye->z = float(origin.z + nearest);
}
