// The camera's mode controllers: each decides, every frame, the pivot the
// camera orbits, the direction it faces, how fast it smooths, the zoom
// limits and what player input does, and ends with the rig's orbit solver.
// The follow family starts from the player's saved view; the modes that
// change the rig's ranges or flags put them back when they are detached.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Engine/Map/MapApi.h"
#include "Game/View/GmCamInt.h"
#include "Text/TextApi.h"

namespace {

// Bits of the word charFlags returns. The crouch bit lowers the pivot in CCamFollow, and the dead
// bit brings the death orbit down to the body's own position.
constexpr uint32_t kCharFlagCrouched = 1u << 13;  // the head sits low
constexpr uint32_t kCharStateDead = 0x10;         // lying dead
constexpr uint32_t kPartnerTag = 0x6E6F6E63;
constexpr float kOneDegree = 0.017453293f;
constexpr float kFlyFov = 1.3089969f;

const GmCamWorld &W() {
    return GmCamGetWorld();
}

GmCam &Cam() {
    return GmCamState();
}

// Up is negative z in these coordinates, so code that raises a point above an avatar subtracts
// from z.
Vec3 Position(uint32_t agentId) {
    float p[3];
    W().position(p, agentId);
    return Vec3{p[0], p[1], p[2]};
}

Vec2 Facing(uint32_t agentId) {
    float f[2];
    W().facing(f, agentId);
    return Vec2{f[0], f[1]};
}

Vec2 ControlVector() {
    float v[2] = {0, 0};
    W().controlVector(v);
    return Vec2{v[0], v[1]};
}

// Agent id 0 stands for no agent and is turned down before the world table is asked.
bool Valid(uint32_t agentId) {
    return agentId != 0 && W().agentValid(agentId);
}

// Callers test this before they take an angle, because atan2(0, 0) is 0 and would pass for a real
// heading along +x.
bool IsZero(const Vec2 &v) {
    return v.x == 0.0f && v.y == 0.0f;
}

// The point the follow modes orbit: the head, or the big or small form's.
Vec3 HeadPivot(uint32_t agentId, uint32_t big, uint32_t small, float heightFactor) {
    Vec3 p = Position(agentId);
    // The big form is tested first and wins if both are set. Its pivot lies 150 ahead along the
    // facing and 180 up: an avatar at (100, 200, -50) facing (1, 0) gives (250, 200, -230).
    // Neither form uses heightFactor.
    if (big) {
        const Vec2 f = Facing(agentId);
        p.x += 150.0f * f.x;
        p.y += 150.0f * f.y;
        p.z -= 180.0f;
    } else if (small) {
        p.z -= 80.0f;
    } else {
        // With a height of 100 and the usual factor 0.92 the pivot sits 92 above the avatar's
        // position.
        p.z -= heightFactor * W().height(agentId);
    }
    return p;
}

// Updates pass firstPersonRow as true and detaches as false, so the 1 to 2 range of first person
// is not left behind for the next controller. First person takes precedence over the big form. A
// big form's 400 to 550 does stay in the rig after a detach.
void ZoomLimits(CCamRig *rig, uint32_t big, bool firstPersonRow) {
    if (firstPersonRow && Cam().firstPerson) {
        rig->minDistance = 1.0f;
        rig->maxDistance = 2.0f;
    } else if (big) {
        rig->maxDistance = 550.0f;
        rig->minDistance = 400.0f;
    } else {
        rig->maxDistance = 900.0f;
        rig->minDistance = 25.0f;
    }
}

// Turns toward the look-at target; a target whose avatar is gone is left
// alone (the mode switch that forgets it comes with its removal).
bool FaceTarget(CCamRig *rig, uint32_t agentId, uint32_t target, float *rate) {
    // On false neither the rig nor *rate has been touched, so the caller's own smoothing rate
    // holds and it goes on to its usual steering. On true the rate becomes 3, whatever the mode's
    // own rate is.
    if (!agentId || !target || !W().agentValid(target))
        return false;
    const Vec3 a = Position(agentId), t = Position(target);
    rig->FaceDirection(Vec2{t.x - a.x, t.y - a.y});
    *rate = 3.0f;
    return true;
}

// Tells whether the character is being moved the way the camera is heading, to within one degree.
// A character without movement does not match.
bool MovementMatch(const CCamRig *rig) {
    const Vec2 v = ControlVector();
    if (IsZero(v))
        return false;
    // Wrapping matters at the seam: a movement at 179.5 degrees against a target yaw of -179.8
    // differs by 359.3, which wraps to -0.7 and counts as a match.
    const float d = GmCamWrapAngle(std::atan2(v.y, v.x) - rig->targetYaw);
    return std::fabs(d) <= kOneDegree;
}

// Hands over a unit vector along the target yaw, not the smoothed yaw on show, so the character
// does not lag behind while the camera is still catching up.
void SteerCharacter(const CCamRig *rig) {
    W().controlSetVector(std::cos(rig->targetYaw), std::sin(rig->targetYaw));
}

// The timers count seconds since their event, so the smaller one is the later event. One that has
// not happened is infinity: a walk 3 seconds old beats an input that never came, while two unset
// timers compare as false.
bool WalkIsLatest(const CCamRig *rig) {
    const float *t = rig->timers;
    return t[kGmCamTimerWalk] < t[kGmCamTimerInput] && t[kGmCamTimerWalk] < t[kGmCamTimerInteract];
}

// Steering is a latch kept by the controller. While the walk is the latest event it stays on once
// set; after a newer input or interaction it is worked out afresh from MovementMatch, so a player
// who turned the camera away gets it back under automatic control only when movement and yaw agree
// again.
void WalkSteering(CCamRig *rig, uint32_t agentId, uint32_t *steering) {
    if (WalkIsLatest(rig)) {
        *steering = (*steering || MovementMatch(rig)) ? 1 : 0;
        if (*steering) {
            // The same facing goes to the movement vector and to the camera, which keeps the two
            // in step. The camera turns only if the character moved recently, so one that stands
            // still does not drag the view round.
            const Vec2 f = Facing(agentId);
            W().controlSetVector(f.x, f.y);
            if (W().controlMovedRecently())
                rig->FaceDirection(f);
        }
    } else {
        *steering = MovementMatch(rig) ? 1 : 0;
    }
}

// Holds automatic turning off for a quarter of a second after player input or a reset. An unset
// input timer is infinity and counts as settled; the reset timer begins at 0 in a new rig and does
// not.
bool TimersSettled(const CCamRig *rig) {
    return rig->timers[kGmCamTimerInput] >= 0.25f && rig->timers[kGmCamTimerReset] >= 0.25f;
}

// After a minute without selecting or interacting, and as long as the zoom timer is unset, the
// camera drifts in to 275 at 5 units a second: from 400 that takes 25 seconds. Both arguments of
// the max are negative, so it picks the smaller step; at 275.2 with dt 0.1 that is -0.2 rather
// than -0.5, which keeps the drift from passing 275.
void AutoZoomIn(CCamRig *rig, float dt) {
    const float *t = rig->timers;
    if (t[kGmCamTimerSelect] >= 60.0f && t[kGmCamTimerInteract] >= 60.0f && !std::isfinite(t[kGmCamTimerZoom]) &&
        rig->targetDistance > 275.0f)
        rig->AddDistance(std::max(275.0f - rig->targetDistance, -5.0f * dt), false);
}

// The form flags live in the controller, so a new one starts with neither form set and learns of
// running effects only when they are announced to it again. Other skills are ignored.
void FormEffect(uint32_t skillId, uint32_t on, uint32_t *big, uint32_t *small) {
    if (skillId == kGmCamBigFormSkill)
        *big = on;
    else if (skillId == kGmCamSmallFormSkill)
        *small = on;
}

// ---------------------------------------------------------------------------
// The follow family
// ---------------------------------------------------------------------------
// The first-person zoom of modes 0 and 5: more than two notches outward
// (decaying half a notch a second) leave it at the nearest distance.
template <typename Controller>
void FirstPersonStep(Controller *self, CCamRig *rig, float dt) {
    // Must run before the update's ZoomLimits call, so that the frame which leaves first person
    // already gets the normal range.
    GmCam &c = Cam();
    if (!c.firstPerson)
        return;
    // Exactly 2 is not enough: three quick notches leave first person, while two decay back to 0
    // over four seconds.
    if (c.firstPersonOut > 2.0f) {
        c.firstPersonOut = 0.0f;
        // Cleared before the Wheel call: with firstPerson still set, the controller's Wheel would
        // merely add the notch to firstPersonOut again instead of zooming.
        c.firstPerson = 0;
        self->Wheel(rig, -1);
    } else if (c.firstPersonOut > 0.0f) {
        c.firstPersonOut = std::max(0.0f, c.firstPersonOut - 0.5f * dt);
    }
}

// The default controller, and the fallback when the agent is not valid. The camera turns to the
// look-at target if there is one, else to the walking character's facing through WalkSteering, and
// otherwise stays where the player put it. Player turns steer the character in return.
class CCamFollow final : public CCamController {
public:
    CCamFollow(CCamRig *rig, uint32_t target) : m_target(target) {
        rig->RestoreSaved();
        // Done after the saved view is restored, so a character already on the move overrides the
        // saved yaw with its own heading, unless an input or a reset is less than a quarter of a
        // second old.
        if (TimersSettled(rig)) {
            const Vec2 v = ControlVector();
            if (!IsZero(v))
                rig->FaceDirection(v);
        }
    }
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        if (!Valid(agentId))
            return 0;
        FirstPersonStep(this, rig, dt);
        // The lower factor follows the head down: at a height of 100 the pivot drops from 92 to 33
        // above the position. A big or small form ignores it.
        const float factor = (W().charFlags(agentId) & kCharFlagCrouched) ? 0.33f : 0.92f;
        const Vec3 pivot = HeadPivot(agentId, m_big, m_small, factor);
        const Vec2 facing = Facing(agentId);
        float rate = 6.0f;
        // While a look-at target is being faced WalkSteering is skipped, so the latch keeps its
        // value and the character's movement vector is not written.
        if (!FaceTarget(rig, agentId, m_target, &rate))
            WalkSteering(rig, agentId, &m_steering);
        ZoomLimits(rig, m_big, true);
        rig->Update(dt, rate, pivot, facing, Cam().defaultFov);
        return 1;
    }
    void Detach(CCamRig *rig) override { ZoomLimits(rig, m_big, false); }
    void Input(CCamRig *rig, uint32_t flags, const Vec2 &delta) override {
        // The base class goes first because SteerCharacter reads the yaw this input leaves in the
        // rig. In free look the character keeps its own heading.
        CCamController::Input(rig, flags, delta);
        if (!(rig->flags & kGmCamRigFreeLook))
            SteerCharacter(rig);
    }
    void Wheel(CCamRig *rig, int32_t notches) override {
        GmCam &c = Cam();
        if (!c.firstPerson) {
            CCamController::Wheel(rig, notches);
            SteerCharacter(rig);
            // The test is exact, so a zoom that ends at 25.1 does not count. Once firstPerson is
            // set, the next update narrows the range to 1 to 2 through ZoomLimits.
            if (rig->targetDistance == 25.0f)
                c.firstPerson = 1;
        } else if (notches < 0) {
            // In first person the distance is left alone. Outward notches, which are negative, add
            // up for FirstPersonStep to judge, and inward ones are dropped.
            c.firstPersonOut += float(-notches);
        }
    }
    void AddEffect(uint32_t skillId) override { FormEffect(skillId, 1, &m_big, &m_small); }
    void RemoveEffect(uint32_t skillId) override { FormEffect(skillId, 0, &m_big, &m_small); }

private:
    uint32_t m_target;
    uint32_t m_big = 0, m_small = 0;
    // Starts on, so a walk that is the latest event steers from the first update, without having
    // to match the camera's yaw first.
    uint32_t m_steering = 1;
};

// Swings slowly round to the character's facing at rate 0.7, and stops doing so while Hold is on,
// when the yaw is the player's and smoothing is quick at rate 8. A look-at target overrides both.
class CCamWalkSwing final : public CCamController {
public:
    CCamWalkSwing(CCamRig *rig, uint32_t target) : m_target(target) {
        rig->RestoreSaved();
        // Seeded with the present state so that the first update does not mistake a hold already
        // running for one that has just begun and snap the yaw.
        m_hold = Hold(rig);
    }
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        if (!Valid(agentId))
            return 0;
        const Vec3 pivot = HeadPivot(agentId, m_big, m_small, 0.92f);
        const Vec2 facing = Facing(agentId);
        float rate = 0.7f;
        if (!FaceTarget(rig, agentId, m_target, &rate)) {
            const uint32_t h = Hold(rig);
            if (!h) {
                rig->FaceDirection(facing);
            } else {
                // At the moment a hold begins, the yaw on show becomes the target. The slow swing
                // may be far behind: with the view at 30 degrees and the target at 90, rate 8
                // would otherwise whip the camera through the remaining 60.
                if (!m_hold)
                    rig->SetYaw(rig->ViewYaw(), true);
                rate = 8.0f;
            }
            m_hold = h;
        }
        ZoomLimits(rig, m_big, true);
        rig->Update(dt, rate, pivot, facing, Cam().defaultFov);
        return 1;
    }
    void Detach(CCamRig *rig) override {
        // The target of the slow swing can be well ahead of the view, so the rig is left with the
        // yaw on show.
        rig->SetYaw(rig->ViewYaw(), true);
        ZoomLimits(rig, m_big, false);
    }
    // Only turning, and never snapping; the wheel does nothing.
    void Input(CCamRig *rig, uint32_t, const Vec2 &delta) override {
        if (m_target)
            return;
        // The scale is negative, so a positive delta lowers the angle: 100 units at sensitivity 1
        // turn the yaw by -0.14 radians, or -8 degrees. The character is not steered from here,
        // unlike in CCamFollow.
        const float s = Cam().sensitivity;
        if (delta.x != 0.0f)
            rig->AddYaw(s * delta.x * kGmCamRotateScale, false);
        if (delta.y != 0.0f)
            rig->AddPitch(s * delta.y * kGmCamRotateScale, false);
    }
    void Wheel(CCamRig *, int32_t) override {}
    void AddEffect(uint32_t skillId) override { FormEffect(skillId, 1, &m_big, &m_small); }
    void RemoveEffect(uint32_t skillId) override { FormEffect(skillId, 0, &m_big, &m_small); }

private:
    static uint32_t Hold(const CCamRig *rig) {
        // Preference 91 holds for as long as it is set; an input or a reset holds for one second.
        // An input timer still unset is infinity and does not hold.
        return (W().prefFlag(91) || rig->timers[kGmCamTimerInput] < 1.0f || rig->timers[kGmCamTimerReset] < 1.0f) ? 1
                                                                                                                 : 0;
    }
    uint32_t m_big = 0, m_small = 0;
    uint32_t m_target;
    uint32_t m_hold = 0;
};

// Faces the way the character is being moved, taken from its movement vector rather than from the
// avatar's facing. Without movement, in free look, or just after an input or a reset, the yaw
// stays as it is.
class CCamWalkFace final : public CCamController {
public:
    explicit CCamWalkFace(CCamRig *rig) { rig->RestoreSaved(); }
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        if (!Valid(agentId))
            return 0;
        FirstPersonStep(this, rig, dt);
        const Vec3 pivot = HeadPivot(agentId, m_big, m_small, 0.92f);
        const Vec2 v = ControlVector();
        if (TimersSettled(rig) && !(rig->flags & kGmCamRigFreeLook) && !IsZero(v))
            rig->FaceDirection(v);
        AutoZoomIn(rig, dt);
        ZoomLimits(rig, m_big, true);
        rig->Update(dt, 8.0f, pivot, v, Cam().defaultFov);
        return 1;
    }
    void Detach(CCamRig *rig) override { ZoomLimits(rig, m_big, false); }
    void Input(CCamRig *rig, uint32_t flags, const Vec2 &delta) override {
        CCamController::Input(rig, flags, delta);
        if (!(rig->flags & kGmCamRigFreeLook))
            SteerCharacter(rig);
    }
    void Wheel(CCamRig *rig, int32_t notches) override {
        GmCam &c = Cam();
        // firstPerson belongs to the module record and outlasts a change of controller. This mode
        // never turns it on; it only lets the player out of it. The wheel does not steer the
        // character here either.
        if (!c.firstPerson)
            CCamController::Wheel(rig, notches);
        else if (notches < 0)
            c.firstPersonOut += float(-notches);
    }
    void AddEffect(uint32_t skillId) override { FormEffect(skillId, 1, &m_big, &m_small); }
    void RemoveEffect(uint32_t skillId) override { FormEffect(skillId, 0, &m_big, &m_small); }

private:
    uint32_t m_big = 0, m_small = 0;
};

// Follows the avatar's facing at the slow rate 0.8 and gives the player no say, since both input
// handlers are empty.
class CCamWalkFixed final : public CCamController {
public:
    explicit CCamWalkFixed(CCamRig *rig) { rig->RestoreSaved(); }
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        if (!Valid(agentId))
            return 0;
        const Vec3 pivot = HeadPivot(agentId, m_big, m_small, 0.92f);
        const Vec2 facing = Facing(agentId);
        // The timers belong to the rig, not to this controller, so an input made shortly before
        // the switch to this mode still delays the turning.
        if (TimersSettled(rig))
            rig->FaceDirection(facing);
        AutoZoomIn(rig, dt);
        ZoomLimits(rig, m_big, true);
        rig->Update(dt, 0.8f, pivot, facing, Cam().defaultFov);
        return 1;
    }
    void Detach(CCamRig *rig) override {
        // As in CCamWalkSwing, the slow smoothing can trail far behind its target, so the yaw on
        // show is what the rig keeps.
        rig->SetYaw(rig->ViewYaw(), true);
        ZoomLimits(rig, m_big, false);
    }
    void Input(CCamRig *, uint32_t, const Vec2 &) override {}
    void Wheel(CCamRig *, int32_t) override {}
    void AddEffect(uint32_t skillId) override { FormEffect(skillId, 1, &m_big, &m_small); }
    void RemoveEffect(uint32_t skillId) override { FormEffect(skillId, 0, &m_big, &m_small); }

private:
    uint32_t m_big = 0, m_small = 0;
};

// Orbits the point midway between the character and a partner, and behaves like a plain walking
// camera while there is none. It keeps no form flags, so the pivot is the head height whatever
// effects are on.
class CCamPairView final : public CCamController {
public:
    explicit CCamPairView(CCamRig *rig) {
        rig->RestoreSaved();
        rig->maxDistance = 900.0f;
        rig->minDistance = 25.0f;
    }
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        if (!Valid(agentId))
            return 0;
        const float height = W().height(agentId);
        const Vec3 self = Position(agentId);
        const Vec3 pivot{self.x, self.y, self.z - 0.92f * height};
        // Looked up on each update, so the view falls back to the single character as soon as no
        // partner is found.
        const uint32_t partner = Partner(agentId);
        if (!partner) {
            WalkSteering(rig, agentId, &m_steering);
            // Written again here because an earlier update with a partner may have left the range
            // at 600 to 800.
            rig->maxDistance = 900.0f;
            rig->minDistance = 25.0f;
            rig->Update(dt, 6.0f, pivot, Facing(agentId), Cam().defaultFov);
            return 1;
        }
        rig->maxDistance = 800.0f;
        rig->minDistance = 600.0f;
        const Vec3 other = Position(partner);
        // Both heads use the followed agent's height; the partner's own is not asked for.
        const Vec3 point{other.x, other.y, other.z - 0.92f * height};
        const Vec3 middle{(pivot.x + point.x) * 0.5f, (pivot.y + point.y) * 0.5f, (pivot.z + point.z) * 0.5f};
        const float dx = point.x - pivot.x, dy = point.y - pivot.y;
        // Turns the line from the character to the partner by -11.5 degrees, so the camera looks
        // slightly across the pair instead of straight along it. A partner 100 away along +x gives
        // the direction (98.0, -19.9).
        const float cs = std::cos(-0.2007129f), sn = std::sin(-0.2007129f);
        const Vec2 direction{dx * cs - dy * sn, dx * sn + dy * cs};
        if (WalkIsLatest(rig) && TimersSettled(rig))
            rig->FaceDirection(direction);
        rig->Update(dt, 6.0f, middle, direction, Cam().defaultFov);
        return 1;
    }
    void Input(CCamRig *rig, uint32_t flags, const Vec2 &delta) override {
        // In kind 0 the pitch follows from the distance. The player's hand on the camera makes the
        // pitch the player's own, and this has to be in place before the base class applies the
        // input.
        if (rig->kind == 0)
            rig->kind = 1;
        CCamController::Input(rig, flags, delta);
    }
    void Wheel(CCamRig *rig, int32_t notches) override {
        if (rig->kind == 0)
            rig->kind = 1;
        CCamController::Wheel(rig, notches);
    }

private:
    // The partner: the first avatar of filter 128 with the partner tag, else
    // the first of filter 8; never the followed agent itself.
    static uint32_t Partner(uint32_t self) {
        CArray<uint32_t> found;
        W().findAgents(128, &found);
        for (uint32_t i = 0; i < found.count; ++i)
            if (found.data[i] != self && W().agentTag(found.data[i]) == kPartnerTag)
                return found.data[i];
        // Emptied so that nothing left from the tag search can pass for a result of the second
        // one.
        found.count = 0;
        W().findAgents(8, &found);
        for (uint32_t i = 0; i < found.count; ++i)
            if (found.data[i] != self && W().agentValid(found.data[i]))
                return found.data[i];
        return 0;
    }
    // Starts off, unlike in CCamFollow: automatic steering begins only once the movement matches
    // the camera's yaw.
    uint32_t m_steering = 0;
};

// ---------------------------------------------------------------------------
// Cinematic, death orbit, fly
// ---------------------------------------------------------------------------
class CCamCinematic final : public CCamController {
public:
    uint32_t Update(CCamRig *rig, float dt, uint32_t) override {
        // Eye, look-at point and field of view go in holding what is on show, so a value the call
        // does not write leaves the picture as it is.
        float eye[3] = {rig->eye.current.x, rig->eye.current.y, rig->eye.current.z};
        float at[3] = {rig->lookAt.current.x, rig->lookAt.current.y, rig->lookAt.current.z};
        float fov = rig->fov.current;
        // Bit 0 says the cinematic is over and bit 1 asks for a smoothed move. Starting from 0, a
        // call that sets neither gives a cut and goes on.
        uint32_t flags = 0;
        W().cinematicCamera(eye, at, dt, &fov, &flags);
        // The field of view comes from a downloaded script: zero keeps the
        // one shown.
        if (fov == 0.0f || !std::isfinite(fov))
            fov = rig->fov.current;
        rig->ExplicitView(dt, Vec3{eye[0], eye[1], eye[2]}, Vec3{at[0], at[1], at[2]}, fov, (flags & 2) != 0);
        // The cinematic camera is over: the request goes, which replaces this
        // controller, so nothing of it is touched after.
        if (flags & 1)
            GmCamSetModeRequest(kGmCamRequestCinematic, 0);
        return 1;
    }
    void Input(CCamRig *, uint32_t, const Vec2 &) override {}
    void Wheel(CCamRig *, int32_t) override {}
};

// Circles the character slowly until the player touches the camera, then becomes an ordinary orbit
// under the player's control. The pivot's height follows whether the character lies dead.
class CCamDeathOrbit final : public CCamController {
public:
    CCamDeathOrbit(CCamRig *rig, uint32_t agentId) {
        const float view = rig->ViewYaw();
        const Vec2 f = Facing(agentId);
        const float facingYaw = std::atan2(f.y, f.x);
        // Picks the sense of the shorter way from the view to the facing. View 170 degrees and
        // facing -170: the view is not the smaller and the gap of 340 is not below 180, so both
        // sides are false, the result is +1, and the camera sets off across the seam. The choice
        // is made once, so the orbit carries on past the facing.
        m_direction = ((view < facingYaw) == (std::fabs(facingYaw - view) < kGmCamPi)) ? 1.0f : -1.0f;
        // Of the two zoom limits only the near one is changed here, and Detach puts that one back.
        rig->minDistance = 150.0f;
        rig->SetAutoRange(0.2617994f, 0.7853982f, 150.0f, 700.0f);
        rig->SetHeight(0.0f);
        rig->SetView(view, 700.0f);
    }
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        if (!Valid(agentId))
            return 0;
        // 0.04 radians a second, a full turn in about 157 seconds.
        if (m_turning)
            rig->AddYaw(dt * m_direction * 0.04f, false);
        // Zero keeps the pivot at the position of the dead character; otherwise it belongs at head
        // height, which is negative because up is negative z.
        const float wanted = (W().charFlags(agentId) & kCharStateDead) ? 0.0f : -0.92f * W().height(agentId);
        const float step = 100.0f * dt;
        // Moves at most 100 units a second, so after a revival at height 100 the pivot takes 0.92
        // seconds to rise. dt must not be negative, since std::clamp needs its lower bound to be
        // no greater than its upper one.
        m_height += std::clamp(wanted - m_height, -step, step);
        rig->SetHeight(m_height);
        rig->Update(dt, 0.2f, Position(agentId), Facing(agentId), Cam().defaultFov);
        return 1;
    }
    void Detach(CCamRig *rig) override { rig->minDistance = 25.0f; }
    void Input(CCamRig *rig, uint32_t flags, const Vec2 &delta) override {
        StopTurning(rig);
        CCamController::Input(rig, flags, delta);
    }
    void Wheel(CCamRig *rig, int32_t notches) override {
        StopTurning(rig);
        CCamController::Wheel(rig, notches);
    }

private:
    // Nothing sets m_turning again, so the first input ends the automatic orbit for the life of
    // this controller. It runs before the base class so that the pitch is already the player's
    // when the input is applied.
    void StopTurning(CCamRig *rig) {
        m_turning = 0;
        if (rig->kind == 0)
            rig->kind = 1;
    }
    float m_direction = 1.0f;
    uint32_t m_turning = 1;
    float m_height = 0.0f;
};

// Here the pivot itself travels: the keys move m_pivot along the view, and the rig orbits that
// point without sight or terrain checks. Speeds build up while keys are held and fall off after.
class CCamFly final : public CCamController {
public:
    explicit CCamFly(CCamRig *rig) {
        // Before any view the eye is unset: the fly camera starts where the
        // last good view stood.
        m_pivot = rig->eye.current;
        if (!std::isfinite(m_pivot.x) || !std::isfinite(m_pivot.y) || !std::isfinite(m_pivot.z))
            m_pivot = Cam().goodEye;
        rig->SetHeight(0.0f);
        rig->RestoreSaved();
        // These flags and the view range are state outside the controller; Detach must undo both,
        // or the next mode would run without terrain clearance.
        rig->flags |= kGmCamRigNoSight | kGmCamRigNoTerrain;
        W().setViewRange(1);
    }
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        if (!Valid(agentId))
            return 0;
        const GmCam &c = Cam();
        const uint32_t keys = c.flyKeys;
        const float F = c.flySpeed;
        // A turn speed of 1 means 0.05 degrees a second, so the turning runs from 2.5 to 250
        // degrees a second at a flySpeed of 1.
        const float k = m_turnSpeed * dt * 0.0008726647f;
        if (keys & kGmCamFlyTurnLeft)
            rig->AddYaw(k, true);
        if (keys & kGmCamFlyTurnRight)
            rig->AddYaw(-k, true);
        if (keys & kGmCamFlyPitchUp)
            rig->AddPitch(k, true);
        if (keys & kGmCamFlyPitchDown)
            rig->AddPitch(-k, true);
        Vec3 v{rig->lookAt.current.x - rig->eye.current.x, rig->lookAt.current.y - rig->eye.current.y,
               rig->lookAt.current.z - rig->eye.current.z};
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Trackers that coincide or are still unset give a length of zero, infinity or NaN. The
        // direction is then zero, so the keys that move along it do nothing; a NaN let into
        // m_pivot would stay there.
        v = (len > 0.0f && std::isfinite(len)) ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{};
        const float move = m_moveSpeed * dt;
        if (keys & kGmCamFlyForward)
            m_pivot = Vec3{m_pivot.x + v.x * move, m_pivot.y + v.y * move, m_pivot.z + v.z * move};
        if (keys & kGmCamFlyBack)
            m_pivot = Vec3{m_pivot.x - v.x * move, m_pivot.y - v.y * move, m_pivot.z - v.z * move};
        // Sideways steps use the horizontal part of the view turned by 90 degrees and not
        // normalised again, so they shorten as the view tilts: at 60 degrees up or down they are
        // half as long.
        if (keys & kGmCamFlyLeft) {
            m_pivot.x -= v.y * move;
            m_pivot.y += v.x * move;
        }
        if (keys & kGmCamFlyRight) {
            m_pivot.x += v.y * move;
            m_pivot.y -= v.x * move;
        }
        // Vertical moves go along the world's z at a fifth of the speed, whatever the view's tilt.
        // Lower z is higher.
        if (keys & kGmCamFlyUp)
            m_pivot.z -= move * 0.2f;
        if (keys & kGmCamFlyDown)
            m_pivot.z += move * 0.2f;
        // The mask 0x3f covers the six movement keys and 0x780 the four for turning and pitch. At
        // flySpeed 1 the speed climbs from 50 to 5000 in about 2.8 seconds and falls back in 1.4.
        // It does not reach zero, so a first tap moves at once. The new speed applies from the
        // next update. Opposite keys cancel the motion but still build up speed.
        m_moveSpeed = (keys & 0x3f) ? std::min(m_moveSpeed + 1750.0f * F * dt, 5000.0f * F)
                                    : std::max(m_moveSpeed - 3500.0f * F * dt, 50.0f * F);
        m_turnSpeed = (keys & 0x780) ? std::min(m_turnSpeed + 1750.0f * F * dt, 5000.0f * F)
                                     : std::max(m_turnSpeed - 3500.0f * F * dt, 50.0f * F);
        rig->SetMinimum(25.0f);
        rig->SetMaximum(900.0f);
        // m_printed stays set while Alt is down, so one long press posts a single line.
        if (keys & kGmCamFlyAlt) {
            if (!m_printed)
                PostLine(rig);
            m_printed = 1;
        } else {
            m_printed = 0;
        }
        rig->Update(dt, 6.0f, m_pivot, Vec2{1.0f, 0.0f}, kFlyFov);
        return 1;
    }
    void Detach(CCamRig *rig) override {
        W().setViewRange(0);
        rig->flags &= ~(kGmCamRigNoSight | kGmCamRigNoTerrain);
    }
    void Input(CCamRig *rig, uint32_t flags, const Vec2 &delta) override {
        CCamController::Input(rig, flags, delta);
        if (!(rig->flags & kGmCamRigFreeLook))
            SteerCharacter(rig);
    }
    void Wheel(CCamRig *rig, int32_t notches) override {
        CCamController::Wheel(rig, notches);
        SteerCharacter(rig);
    }

private:
    // Where the developer camera stands, once per Alt press, on the chat's
    // developer channel.
    static void PostLine(const CCamRig *rig) {
        const Vec3 &at = rig->lookAt.current, &eye = rig->eye.current;
        const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        constexpr float kDegrees = 57.295776f;
        // Subtracting pi gives the bearing from the look-at point back to the eye, brought into 0
        // to 360: a view along +x has atan2 0, which becomes -180 and then 180.
        float yaw = (std::atan2(dy, dx) - kGmCamPi) * kDegrees;
        if (yaw < 0.0f)
            yaw += 360.0f;
        // Positive when looking down, since z grows downward. The clamp keeps rounding from
        // pushing the ratio past 1, where asin gives NaN.
        const float pitch = distance > 0.0f ? std::asin(std::clamp(dz / distance, -1.0f, 1.0f)) * kDegrees : 0.0f;
        char16_t line[256];
        StrPrintfW(line, 256,
                   u"TargetPos: (%.0f, %.0f, %.0f)    CameraPos: (%.0f, %0.f, %0.f)    Angle: (%.0f, %.0f)    "
                   u"ViewDistance: (%.0f)    Fov: (%.0f)",
                   double(at.x), double(at.y), double(at.z), double(eye.x), double(eye.y), double(eye.z), double(yaw),
                   double(pitch), double(distance), double(rig->fov.current * kDegrees));
        // postText takes encoded text, so the finished line travels as a parameter of a text id
        // and not as it stands.
        W().postText(10, TextEncodeIdParams(8, {{7, line}}));
    }
    Vec3 m_pivot{};
    float m_moveSpeed = 50.0f, m_turnSpeed = 50.0f;
    uint32_t m_printed = 0;
};

// ---------------------------------------------------------------------------
// The observer modes
// ---------------------------------------------------------------------------
// Where an observer looks without an agent: the focus marker on the ground.
// False when the marker is not (or no longer) in the character client's
// table: the marker index comes from the server.
bool MarkerPoint(uint32_t marker, Vec3 *out) {
    ChCliMapMarkerInfo info{};
    // Index 0 means no marker. On failure *out is left as it was.
    if (!marker || !W().mapMarker(marker, &info))
        return false;
    *out = Vec3{info.x, info.y, MapGetAltitude(MapPoint{info.x, info.y, info.plane}, 0.0f)};
    return true;
}

// Shared by the manual and the automatic observer: it sets the wider ranges, switches off sight
// checks, keeps the eye above the map altitude, and holds the smoothed pivot. The focus is an
// agent or, with agent id 0, a fixed marker point.
class CCamObserveBase : public CCamController {
public:
    CCamObserveBase(CCamRig *rig, uint32_t agentId, uint32_t marker, bool automatic) : m_agent(agentId) {
        // Read before the rig is changed, so the new view opens at the yaw now on show.
        const float view = rig->ViewYaw();
        if (automatic) {
            rig->minDistance = 500.0f;
            rig->maxDistance = 2250.0f;
        } else {
            rig->minDistance = 150.0f;
            rig->maxDistance = 1400.0f;
        }
        // Matters to the manual observer alone: without the flag its angles and distance are left
        // as the rig has them, and only the limits change.
        const bool saved = (rig->flags & kGmCamRigSavedView) != 0;
        rig->flags |= kGmCamRigNoSight | kGmCamRigAltitude;
        if (automatic) {
            rig->SetAutoRange(0.3926991f, 0.7853982f, 500.0f, 2250.0f);
            rig->SetHeight(0.0f);
            rig->SetView(view, 500.0f);
        } else if (saved) {
            rig->SetAutoRange(0.2617994f, 0.6283185f, 150.0f, 1400.0f);
            rig->SetHeight(0.0f);
            rig->SetView(view, 700.0f);
        }
        Vec3 p{};
        // An agent id that is not valid does not fall back to the marker; the marker counts only
        // when no agent was named.
        if (Valid(agentId)) {
            p = Position(agentId);
        } else if (agentId || !MarkerPoint(marker, &p)) {
            m_lost = true;
            return;
        }
        p.z -= 100.0f;
        const Vec3 &look = rig->lookAt.current;
        // The pivot glides from the point now looked at to the focus. An unset look-at point is
        // infinity, from which no smoothing could start, so the pivot then begins at the focus
        // itself.
        const bool unset = !std::isfinite(look.x) || !std::isfinite(look.y) || !std::isfinite(look.z);
        m_pivot.Set(unset ? p : look, p);
    }
    void Detach(CCamRig *rig) override {
        rig->maxDistance = 900.0f;
        rig->minDistance = 25.0f;
        rig->flags &= ~(kGmCamRigNoSight | kGmCamRigAltitude);
    }

protected:
    // The point the observer follows: the agent, or the marker's point.
    bool Focus(uint32_t agentId, Vec3 *out) {
        ASSERTMSG(agentId == m_agent, "GmCam: an observer asked about another agent");
        // An agent is checked afresh on each call, so m_lost decides only for a marker.
        if (m_agent) {
            if (!Valid(m_agent))
                return false;
            *out = Position(m_agent);
            return true;
        }
        if (m_lost)
            return false;
        *out = m_pivot.target;
        return true;
    }
    uint32_t m_agent;
    bool m_lost = false;
    CCamTracker m_pivot;
};

class CCamObserve final : public CCamObserveBase {
public:
    CCamObserve(CCamRig *rig, uint32_t agentId, uint32_t marker) : CCamObserveBase(rig, agentId, marker, false) {}
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        Vec3 p;
        if (!Focus(agentId, &p))
            return 0;
        // The marker's point comes back from m_pivot.target, which the constructor already raised
        // by 100. Raising it here too would lift the view by another 100 on each update.
        if (m_agent)
            p.z -= 100.0f;
        // An infinite top speed means no limit, and snapping is off, so even a long jump of the
        // focus is glided over.
        m_pivot.Follow(dt, kGmCamUnset, 2.5f, p, false);
        rig->Update(dt, 6.0f, m_pivot.current, Vec2{0.0f, 1.0f}, Cam().defaultFov);
        return 1;
    }
};

// Frames the avatars gathered round the focus and turns toward a second group farther off. Its
// corrections fade in after the player leaves the camera alone, and two urgency values between 0
// and 2 let small errors rest instead of being chased.
class CCamObserveAuto final : public CCamObserveBase {
public:
    CCamObserveAuto(CCamRig *rig, uint32_t agentId, uint32_t marker) : CCamObserveBase(rig, agentId, marker, true) {}
    uint32_t Update(CCamRig *rig, float dt, uint32_t agentId) override {
        Vec3 f;
        if (!Focus(agentId, &f))
            return 0;
        Vec3 c = GroupCentre(f, 0.0f, 168.0f, 0);
        const Vec3 &t = m_pivot.target;
        // If no avatar is near a marker, GroupCentre hands back the pivot's target, which is
        // already raised. Equality with it is the sign to leave z alone, or the view would climb
        // by 100 on each update.
        if (c.x != t.x || c.y != t.y || c.z != t.z)
            c.z -= 100.0f;
        // With no avatar in the ring this returns c itself, so the offset below stays zero. A
        // followed agent's own tag is left out; a marker excludes nobody.
        const Vec3 e = GroupCentre(c, 1000.0f, 2000.0f, m_agent ? W().agentTag(m_agent) : 0);
        Vec2 o{};
        float length = 0.0f;
        const float ex = e.x - c.x, ey = e.y - c.y;
        // An average can lie nearer than the avatars in it: two on opposite sides of c cancel out.
        // Such a group gives no direction to favour and is ignored.
        if (ex * ex + ey * ey > 1000000.0f) {
            // Rounds the direction to steps of 45 degrees, so a group at 50 degrees counts as 45
            // and its small shifts do not swing the camera. The aim then moves 600 that way from
            // c.
            const float snapped = std::round(std::atan2(ey, ex) * 1.2732395f) * 0.7853982f;
            o = Vec2{std::cos(snapped), std::sin(snapped)};
            length = 600.0f;
        }
        const Vec3 &eye = rig->eye.current;
        const float wantedYaw = std::atan2(c.y + o.y * length - eye.y, c.x + o.x * length - eye.x);
        const Vec3 &pc = m_pivot.current;
        const float px = c.x - pc.x, py = c.y - pc.y, pz = c.z - pc.z;
        // Pulls back to 2250 while the pivot still has 2000 or more to travel, then closes in to
        // 500.
        const float wantedDistance = px * px + py * py + pz * pz >= 2000.0f * 2000.0f ? 2250.0f : 500.0f;
        const float wantedPitch = rig->AutoPitch(wantedDistance);
        const float yawError = GmCamWrapAngle(wantedYaw - rig->targetYaw);
        // An error within 11.25 degrees lets the urgency run down to 0, where turning stops; a
        // larger one builds it up to 2 and so speeds the turn.
        m_yawUrgency = std::fabs(yawError) <= 0.19634955f ? std::max(0.0f, m_yawUrgency - dt)
                                                           : std::min(2.0f, m_yawUrgency + dt);
        const float t1 = rig->timers[kGmCamTimerInput];
        // The player keeps control for 2 seconds after an input, then the corrections return
        // evenly over 5 more: at 4.5 seconds they work at half strength.
        const float g = t1 >= 7.0f ? 1.0f : std::max(0.0f, t1 - 2.0f) * 0.2f;
        // Fractions of the remaining error, capped at 1 so that a long frame cannot overshoot.
        const float a = std::min(1.0f, g * dt), b = std::min(1.0f, g * m_yawUrgency * dt);
        // An unset target yaw is infinity and makes the error non-finite. Even b at 0 would not
        // help, since 0 times infinity is NaN.
        if (std::isfinite(yawError))
            rig->AddYaw(b * yawError, false);
        rig->AddPitch(a * (wantedPitch - rig->targetPitch), false);
        rig->AddDistance(a * (wantedDistance - rig->targetDistance), false);
        const float qx = pc.x - c.x, qy = pc.y - c.y, qz = pc.z - c.z;
        // 28224 is 168 squared, the radius of the near group: a pivot within it loses urgency and
        // comes to rest.
        m_followUrgency = qx * qx + qy * qy + qz * qz <= 28224.0f ? std::max(0.0f, m_followUrgency - dt)
                                                                   : std::min(2.0f, m_followUrgency + dt);
        // The top speed grows with the square of the zoom: 300 a second at distance 500, 1200 at
        // 1000, and 1800 from about 1225 on.
        const float reach = std::min(6.0f, (rig->targetDistance * 0.002f) * (rig->targetDistance * 0.002f)) * 300.0f;
        m_pivot.Follow(dt, reach, m_followUrgency * 0.8f, c, false);
        rig->Update(dt, 6.0f, m_pivot.current, Vec2{0.0f, 1.0f}, Cam().defaultFov);
        return 1;
    }

private:
    // The average of the avatars whose horizontal distance from p lies in
    // [inner, outer] and whose tag is not the excluded one; p when none.
    Vec3 GroupCentre(const Vec3 &p, float inner, float outer, uint32_t excludedTag) {
        m_agents.count = 0;
        W().findAgents(0xFFFFFFFFu, &m_agents);
        Vec3 sum{};
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_agents.count; ++i) {
            const uint32_t id = m_agents.data[i];
            if (!W().agentValid(id))
                continue;
            const Vec3 q = Position(id);
            const float dx = q.x - p.x, dy = q.y - p.y;
            const float d2 = dx * dx + dy * dy;
            // Squares are compared to save the root. Both bounds are inclusive, so a followed
            // agent at distance 0 counts in its own group.
            if (d2 < inner * inner || d2 > outer * outer)
                continue;
            if (excludedTag && W().agentTag(id) == excludedTag)
                continue;
            sum = Vec3{sum.x + q.x, sum.y + q.y, sum.z + q.z};
            ++n;
        }
        return n ? Vec3{sum.x / float(n), sum.y / float(n), sum.z / float(n)} : p;
    }
    float m_yawUrgency = 1.0f, m_followUrgency = 1.0f;
    CArray<uint32_t> m_agents{64};
};

}  // namespace

// The new controller belongs to the caller. *replayEffects becomes true for the modes that track
// the big and small forms, telling the caller that a fresh controller has to be told of effects
// already running.
CCamController *GmCamCreateController(GmCamMode mode, CCamRig *rig, uint32_t agentId, uint32_t marker,
                                      uint32_t lookAtTarget, bool *replayEffects) {
    *replayEffects = false;
    if (mode == kGmCamModeFly)
        return new CCamFly(rig);
    if (mode == kGmCamModeObserve || mode == kGmCamModeObserveAuto) {
        // The observers are settled before the agent check below because a marker can stand in for
        // the agent.
        if (!agentId && !marker)
            return nullptr;
        if (mode == kGmCamModeObserve)
            return new CCamObserve(rig, agentId, marker);
        return new CCamObserveAuto(rig, agentId, marker);
    }
    // Without a valid agent the remaining modes, cinematic included, all give way to CCamFollow,
    // whose Update returns 0 until the agent is valid. No replay is asked for in this case.
    if (!Valid(agentId))
        return new CCamFollow(rig, lookAtTarget);
    switch (mode) {
    case kGmCamModeCinematic:
        return new CCamCinematic();
    case kGmCamModeDeathOrbit:
        return new CCamDeathOrbit(rig, agentId);
    case kGmCamModePairView:
        return new CCamPairView(rig);
    case kGmCamModeWalkSwing:
        *replayEffects = true;
        return new CCamWalkSwing(rig, lookAtTarget);
    case kGmCamModeWalkFace:
        *replayEffects = true;
        return new CCamWalkFace(rig);
    case kGmCamModeWalkFixed:
        *replayEffects = true;
        return new CCamWalkFixed(rig);
    default:
        *replayEffects = true;
        return new CCamFollow(rig, lookAtTarget);
    }
}
