// The walking control's one state and its decision of every frame. The
// keyboard sends a far target (768 units) rather than a stream of small
// moves, and sends again only when the input changes, when the character
// nears the target or when the direction turned enough for the time since
// the last send; between sends it moves the agent locally at most every
// 50 ms.
#include <cmath>

#include "App/EvtApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapApi.h"
#include "Game/View/GmCamApi.h"
#include "Game/Walk/GmWalkApi.h"
#include "Game/Walk/GmWalkInt.h"

namespace gm_walk {

constexpr float kDirectionDistance = 768.0f;
constexpr float kTurnAroundDistance = 2.0f;
constexpr float kTapSeconds = 0.2f;
constexpr uint32_t kSteerStartMs = 750;
constexpr uint32_t kSteerAimMs = 100;
constexpr uint32_t kVectorResendMs = 16;
constexpr uint32_t kLocalUpdateMs = 50;
// Squared, so 256 units: of a 768 unit target walked straight, the next one goes out after about
// 512 units, well before the character would run out of path.
constexpr float kRenewDistance2 = 65536.0f;
// Radians a second at turn factor 1: 120 degrees, so a full circle takes 3 seconds.
constexpr float kTurnSpeed = 2.0943952f;
constexpr uint32_t kTurnAroundCameraMs = 500;
constexpr float kMouseMove2 = 0.001f;
// The squared length between two unit vectors, which is about 1 degree of turn.
constexpr float kLocalChange2 = 0.0003f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr uint32_t kTapSlots = 7;
constexpr uint32_t kForwardSlot = 1, kBackwardSlot = 2;
constexpr uint32_t kHotkeyFlags = 4;
constexpr uint32_t kMissionList = 1;

enum : uint32_t { kOptionDoubleTap = 1, kOptionSuppressed = 2 };
enum Key : uint32_t { kAutorun, kForward, kBackward, kStrafeLeft, kStrafeRight, kTurnLeft, kTurnRight, kKeyCount };

// In pressMs, turnAroundMs and vectorSendMs, 0 means "not set". The last* fields hold what was
// last seen or sent, and a tick acts on the difference from them, so clearing one of them changes
// what the next tick sends.
struct WalkState {
    uint32_t player;
    uint32_t options;
    // 0 or 1 each. Within left/right, turn left/right and forward/backward at most one is set,
    // because setting one side clears the other.
    uint32_t keys[kKeyCount];
    uint32_t taps[kTapSlots];
    uint32_t lastSendMs;
    float vector[2];
    AgentPosition lastTarget;
    uint32_t buttons;
    float point[2];
    uint32_t pressMs;
    uint32_t steering;
    uint32_t turnAround;
    uint32_t turnAroundMs;
    uint32_t vectorActive;
    uint32_t vectorSendMs;
    int32_t lastO, lastU;
    // The turn input after the ramp factor, while lastRate is the rate really sent; the two part
    // while input is suppressed, as lastM is still updated then.
    float lastM;
    float lastRate;
    float holdSeconds;
    uint32_t walkCamera;
};

WalkState g_walk;

// The plane of a target sent as a direction.
constexpr uint32_t kDirectionPlane = 0xFFFFFFFFu;

void TapTimerProc(EvtInfo *, const void *payload) {
    GmWalkTapTimer(static_cast<const EvtTimerFired *>(payload)->argument);
}

// An action can have several keys bound; FrKeyFindNext walks them through the cursor, and one held
// key is enough.
uint32_t GmWalkIsActionDown(uint32_t action) {
    uint32_t at = 0, key = 0;
    while (FrKeyFindNext(action, &at, &key))
        if (key < kFrKeyCount && FrIsKeyDown(key))
            return 1;
    return 0;
}

// The entries match GmWalkWorld's fields by position, so a new field must be added at the same
// place in both; two swapped entries of the same signature would still compile.
const GmWalkWorld kRealWorld = {
    TimeGetMs,
    ChCliPlayerGetAgentId,
    AvIsAgentValid,
    [](AgentPosition *out, uint32_t agent) { AgGetAgentState(out, agent); },
    AvGetVelocity,
    ChCliControlledGetPair,
    ChCliControlledTestFlag0,
    ChCliControlSetVector,
    ChCliWalkDirection,
    ChCliWalkTo,
    ChCliControlTurn,
    ChCliSendStopPosition,
    ChCliSendMovePoint,
    GrTransMapPoint,
    MapCastRay,
    AvMarkPoint,
    [](uint32_t index, float out[2]) -> uint32_t {
        Vec2 p{};
        if (!MapGetMissionPointXY(kMissionList, index, &p))
            return 0;
        out[0] = p.x;
        out[1] = p.y;
        return 1;
    },
    [](Vec3 *out) { GmCamGetViewDir(out, 0); },
    GmCamSetModeRequest,
    GmCamIsFreeLook,
    GmCamNoteWalk,
    GmWalkIsActionDown,
    FrAddHotkey,
    [](uint32_t slot, float seconds) { EvtTimerAdd(TapTimerProc, slot, seconds); },
    [](uint32_t slot) { EvtTimerRemove(TapTimerProc, slot); },
};
const GmWalkWorld *g_world = &kRealWorld;

const GmWalkWorld &W() {
    return *g_world;
}

uint32_t NowMs() {
    return W().nowMs();
}

// A tick stored as a "set" mark: 0 reads as none, so 0 is kept as 1.
uint32_t Stamp(uint32_t ms) {
    return ms ? ms : 1;
}

uint32_t Suppressed() {
    return (g_walk.options & kOptionSuppressed) ? 1 : 0;
}

// False (and the vector as it was) when it has no direction.
bool Normalise2(float v[2]) {
    float n = v[0] * v[0] + v[1] * v[1];
    // Written as a negated >= so that a NaN length fails as well; an infinite one is caught by the
    // second test.
    if (!(n >= kGmWalkMinLength2) || !std::isfinite(n))
        return false;
    MathFastRsqrt(&n);
    v[0] *= n;
    v[1] *= n;
    return true;
}

// The exact float comparison is enough to drop repeats, since the rates come from a fixed set: 0
// and plus or minus 0.425, 0.565, 0.752 and 1.
void GmWalkSetTurnRate(float rate) {
    if (rate == g_walk.lastRate)
        return;
    g_walk.lastRate = rate;
    W().turn(rate);
}

void GmWalkStop() {
    // Forgetting the target lets the same point be ordered again after a stop; otherwise the
    // duplicate test in GmWalkMoveToPoint would swallow it.
    g_walk.lastTarget = kAgNoPosition;
    W().stop();
}

void GmWalkMoveToPoint(const AgentPosition &p) {
    const AgentPosition &l = g_walk.lastTarget;
    if (p.x == l.x && p.y == l.y && p.plane == l.plane)
        return;
    g_walk.lastTarget = p;
    W().walkTo(p);
}

// The direction need not be a unit vector, but one without a length sends nothing. From (100, 0)
// with direction (0, 5) and distance 768 the target is about (100, 768).
void GmWalkSendDirection(const AgentPosition &at, const float direction[2], float distance, int32_t forward, int32_t side,
                   uint32_t send) {
    float unit[2] = {direction[0], direction[1]};
    if (!Normalise2(unit))
        return;
    const float tx = at.x + unit[0] * distance, ty = at.y + unit[1] * distance;
    AgentPosition &l = g_walk.lastTarget;
    if (tx == l.x && ty == l.y && l.plane == kDirectionPlane)
        return;
    // A local move leaves the last target alone, so the turn since the last real send keeps adding
    // up and Keyboard can tell when the next send is due.
    if (send)
        l = AgentPosition{tx, ty, kDirectionPlane, 0};
    W().walkDirection(unit, float(forward), distance, float(side), send);
}

// The camera's heading on the ground, normalised; false when the camera
// looks straight down.
bool ViewHeading(float out[2]) {
    Vec3 v{};
    W().viewDir(&v);
    out[0] = v.x;
    out[1] = v.y;
    return Normalise2(out);
}

// Also writes the new heading into the caller's facing, so that the rest of the same tick computes
// its direction from it. Without a heading both stay as they were.
void FaceCamera(float facing[2]) {
    float f[2];
    if (!ViewHeading(f))
        return;
    facing[0] = f[0];
    facing[1] = f[1];
    W().setVector(f[0], f[1]);
}

void FaceCamera() {
    float f[2];
    FaceCamera(f);
}

void CamRequest(uint32_t index, uint32_t value) {
    W().camRequest(index, value);
}

// The ground under a screen point: 1 and the hit.
uint32_t GroundUnder(float x, float y, AgentPosition *out) {
    const Vec3 nearP = W().screenPoint(0, x, y), farP = W().screenPoint(1, x, y);
    Vec3 d{farP.x - nearP.x, farP.y - nearP.y, farP.z - nearP.z};
    float n = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(n >= kGmWalkMinLength2) || !std::isfinite(n))
        return 0;
    MathFastRsqrt(&n);
    d = Vec3{d.x * n, d.y * n, d.z * n};
    Vec3 hit{};
    uint32_t plane = 0;
    if (!W().castRay(nearP, d, &hit, &plane))
        return 0;
    *out = AgentPosition{hit.x, hit.y, plane, 0};
    return 1;
}

void GmWalkResume() {
    g_walk.options &= ~uint32_t(kOptionSuppressed);
}

// The later of two opposite keys wins. Forward, backward and autorun also clear each other, which
// is how a press of backward ends autorun.
void KeyDown(uint32_t action) {
    WalkState &s = g_walk;
    uint32_t *k = s.keys;
    switch (action) {
    case kGmWalkStrafeLeft:
        k[kStrafeLeft] = 1, k[kStrafeRight] = 0;
        break;
    case kGmWalkStrafeRight:
        k[kStrafeRight] = 1, k[kStrafeLeft] = 0;
        break;
    case kGmWalkTurnLeft:
        k[kTurnLeft] = 1, k[kTurnRight] = 0;
        break;
    case kGmWalkTurnRight:
        k[kTurnRight] = 1, k[kTurnLeft] = 0;
        break;
    case kGmWalkBackward:
        if (s.options & kOptionDoubleTap) {
            // A second press within 0.2 s turns around instead of walking back. GmWalkTurnAround
            // clears the tap mark and its timer, so a third press counts as a first one again.
            if (s.taps[kBackwardSlot]) {
                GmWalkTurnAround();
                break;
            }
            s.taps[kBackwardSlot] = 1;
            W().tapTimerAdd(kBackwardSlot, kTapSeconds);
        }
        k[kBackward] = 1, k[kAutorun] = 0, k[kForward] = 0;
        break;
    case kGmWalkTurnAroundKey:
        GmWalkTurnAround();
        break;
    case kGmWalkForward:
        if (s.options & kOptionDoubleTap) {
            // Presses at 0 and 0.15 s start autorun, which outlasts the key because its release
            // clears only the forward flag. With the second at 0.25 s the timer has already
            // cleared the mark, and it is a plain forward press.
            if (s.taps[kForwardSlot]) {
                W().tapTimerRemove(kForwardSlot);
                k[kAutorun] = 1, k[kBackward] = 0, k[kForward] = 0;
            } else {
                W().tapTimerAdd(kForwardSlot, kTapSeconds);
                k[kForward] = 1, k[kAutorun] = 0, k[kBackward] = 0;
            }
            // Marks the first tap and unmarks the second, so the taps pair up.
            s.taps[kForwardSlot] = !s.taps[kForwardSlot];
        } else {
            k[kForward] = 1, k[kAutorun] = 0, k[kBackward] = 0;
        }
        break;
    case kGmWalkAutorun:
        k[kAutorun] = !k[kAutorun], k[kBackward] = 0, k[kForward] = 0;
        break;
    }
}

bool IsOwnAction(uint32_t action) {
    switch (action) {
    case kGmWalkStrafeLeft: case kGmWalkStrafeRight: case kGmWalkTurnLeft: case kGmWalkTurnRight:
    case kGmWalkBackward: case kGmWalkForward: case kGmWalkTurnAroundKey: case kGmWalkAutorun:
        return true;
    }
    return false;
}

// The turn factor of a turn started while moving, by how long it is held.
float RampFactor(float held) {
    if (held < 0.5f)
        return 0.425f;
    if (held < 0.75f)
        return 0.565f;
    if (held < 1.0f)
        return 0.752f;
    return 1.0f;
}

// The unit vector from the character to the last target; (0, 0) when the
// last target is none (after a stop) or the character stands on it.
void TowardsTarget(const AgentPosition &at, float out[2]) {
    out[0] = g_walk.lastTarget.x - at.x;
    out[1] = g_walk.lastTarget.y - at.y;
    if (!Normalise2(out))
        out[0] = out[1] = 0.0f;
}

float Distance2ToTarget(const AgentPosition &at) {
    const float dx = g_walk.lastTarget.x - at.x, dy = g_walk.lastTarget.y - at.y;
    return dx * dx + dy * dy;
}

uint32_t AvatarMoves(uint32_t agent) {
    float v[3] = {};
    W().agentMotion(v, agent);
    return (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f || W().stateBit0()) ? 1 : 0;
}

// The keyboard's part of the tick; false when nothing changes this frame
// (the camera requests stay as they are).
bool Keyboard(float dt, uint32_t now, uint32_t agent, const AgentPosition &at, float facing[2], uint32_t suppressed,
              uint32_t *moving) {
    WalkState &s = g_walk;
    const uint32_t *k = s.keys;
    const uint32_t look = W().lookKeyHeld();
    // With the right button held and no free look, the turn keys strafe instead.
    const bool strafeMode = (s.buttons & kGmWalkButtonRight) && !look;
    const uint32_t both = kGmWalkButtonLeft | kGmWalkButtonRight;
    // Left and right buttons together walk forward like the key. Backward cancels forward to 0.
    const int32_t o = ((k[kAutorun] || k[kForward] || (s.buttons & both) == both) ? 1 : 0) - int32_t(k[kBackward]);
    int32_t u = int32_t(k[kStrafeRight]) - int32_t(k[kStrafeLeft]);
    float m = 0.0f;
    bool idle;
    if (strafeMode) {
        // Turn keys alone are ignored while the avatar still moves, for instance on its way to a
        // clicked point; turning in place waits until it stands.
        u += int32_t(k[kTurnRight]) - int32_t(k[kTurnLeft]);
    } else if (o == 0 && k[kStrafeLeft] == k[kStrafeRight] && AvatarMoves(agent)) {
        m = 0.0f;
    } else {
        m = float(int32_t(k[kTurnLeft]) - int32_t(k[kTurnRight]));
    }
    if (m != 0.0f && s.lastM == 0.0f)
        W().resetTurnTimer();
    idle = o == 0 && u == 0 && m == 0.0f;
    // Idle after idle sends nothing, which keeps a walk to a clicked point from being stopped by
    // an untouched keyboard. The first idle tick after input does go on, to send the stop.
    if (idle && s.lastO == 0 && s.lastU == 0 && s.lastM == 0.0f)
        return false;
    *moving = idle ? 0 : 1;
    // walkCamera still holds the last tick's value here, so the character snaps to the camera as
    // walking starts and not on later ticks. A turn in place sets it too, so walking out of a turn
    // keeps the turned facing.
    if (!suppressed && (o || u) && !s.walkCamera && !look)
        FaceCamera(facing);
    if (m == 0.0f) {
        s.holdSeconds = 0.0f;
    } else if (o || u) {
        m *= RampFactor(s.holdSeconds);
        s.holdSeconds += dt;
    } else {
        // A turn begun while standing counts as held for ever, so it stays at the full rate even
        // if walking starts before the key is released.
        s.holdSeconds = __builtin_huge_valf();
    }
    if (!suppressed && m != 0.0f) {
        // Turns the facing locally at the pace of the rate sent: with m 1 and dt 0.05 s it moves 6
        // degrees.
        const float angle = std::atan2(facing[1], facing[0]) + m * dt * kTurnSpeed;
        facing[0] = std::cos(angle);
        facing[1] = std::sin(angle);
        W().setVector(facing[0], facing[1]);
    }
    float direction[2];
    // The right-hand side of the facing: for facing (1, 0) and u 1 it is (0, -1).
    const float side[2] = {float(u) * facing[1], float(u) * -facing[0]};
    if (o == 0) {
        direction[0] = side[0], direction[1] = side[1];
    } else if (u == 0) {
        direction[0] = float(o) * facing[0], direction[1] = float(o) * facing[1];
    } else {
        // Forward counts double, so a forward diagonal lies about 27 degrees off the facing and a
        // backward one 45. Facing (1, 0) with o 1 and u 1 gives (2, -1), normalised to about
        // (0.894, -0.447).
        const float w = o > 0 ? 2.0f : 1.0f;
        direction[0] = float(o) * facing[0] * w + side[0];
        direction[1] = float(o) * facing[1] * w + side[1];
        Normalise2(direction);
    }
    if (!suppressed) {
        const bool turnChanged = m != s.lastRate;
        float towards[2];
        TowardsTarget(at, towards);
        // Squared difference from the way to the last target: 0 when unchanged. With no target,
        // towards is (0, 0) and a unit direction gives 1, which passes both limits of
        // GmWalkResendDue.
        const float cx = direction[0] - towards[0], cy = direction[1] - towards[1];
        const float change2 = cx * cx + cy * cy;
        uint32_t send = 0;
        // A change of keys, or the end of a turn, cannot wait for the resend times: it goes out at
        // once, as a new direction or, with no movement left, as a stop.
        if (o != s.lastO || u != s.lastU || (s.lastM != 0.0f && m == 0.0f)) {
            send = 1;
            if (turnChanged)
                GmWalkSetTurnRate(m);
        } else if (o || u) {
            if (turnChanged) {
                send = 1;
                GmWalkSetTurnRate(m);
            } else if (Distance2ToTarget(at) < kRenewDistance2) {
                send = 1;
            } else {
                send = GmWalkResendDue(now - s.lastSendMs, change2);
            }
        } else if (turnChanged) {
            GmWalkSetTurnRate(m);
        }
        if (send) {
            if (o || u)
                GmWalkSendDirection(at, direction, kDirectionDistance, o, u, 1);
            else
                GmWalkStop();
            s.lastSendMs = now;
        } else {
            // The 50 ms count from the last send; a local move does not restart them.
            if ((o || u) && now - s.lastSendMs >= kLocalUpdateMs && change2 >= kLocalChange2)
                GmWalkSendDirection(at, direction, kDirectionDistance, o, u, 0);
            if (turnChanged)
                s.lastSendMs = now;
        }
    }
    // Recorded even while suppressed. GmWalkSuspend relies on this to use up a change of input
    // without sending anything for it.
    s.lastO = o;
    s.lastU = u;
    s.lastM = m;
    return true;
}

// One source steers a tick, in this order: the left button, a pending turn-around, the move
// vector, the keyboard. Without a player or a valid agent nothing is touched, so pending marks
// wait.
void Tick(float dt) {
    WalkState &s = g_walk;
    const uint32_t now = NowMs();
    if (!s.player)
        return;
    const uint32_t agent = W().playerAgent(s.player);
    if (!agent || !W().agentValid(agent))
        return;
    AgentPosition at{};
    W().agentState(&at, agent);
    float facing[2] = {};
    W().facing(facing);
    const uint32_t suppressed = Suppressed();
    uint32_t moving = 0;
    // Only the left button alone steers; with the right one added the keyboard branch takes it as
    // forward.
    if ((s.buttons & 7) == kGmWalkButtonLeft && s.pressMs) {
        // Pressed at 1000 ms, steering starts at 1750. The stamp then moves up to each aim, so the
        // next ones follow at 1850, 1950 and so on, given frequent enough ticks.
        if (now - s.pressMs >= kSteerStartMs || (s.steering && now - s.pressMs >= kSteerAimMs)) {
            AgentPosition hit{};
            if (!suppressed && GroundUnder(s.point[0], s.point[1], &hit)) {
                const float d[2] = {hit.x - at.x, hit.y - at.y};
                GmWalkSendDirection(at, d, kDirectionDistance, 1, 0, 1);
            }
            if (!s.steering)
                CamRequest(kGmCamRequestWalkFixed, 1);
            s.steering = 1;
            s.pressMs = Stamp(now);
        }
    } else if (s.turnAround) {
        s.turnAround = 0;
        float f[2];
        // Turns away from the camera's heading, not from the character's own facing. The target is
        // just 2 units off, enough to turn without a real walk.
        if (ViewHeading(f)) {
            f[0] = -f[0];
            f[1] = -f[1];
            GmWalkSetTurnRate(0.0f);
            GmWalkSendDirection(at, f, kTurnAroundDistance, 1, 0, 1);
            W().setVector(f[0], f[1]);
        }
    } else if (s.vectorActive || s.vector[0] != 0.0f || s.vector[1] != 0.0f) {
        const bool nonZero = s.vector[0] != 0.0f || s.vector[1] != 0.0f;
        if (!suppressed && nonZero && (!s.vectorSendMs || now - s.vectorSendMs >= kVectorResendMs)) {
            Vec3 v{};
            W().viewDir(&v);
            // A vector of (0, 1) is 90 degrees, so less the quarter turn it follows the camera's
            // heading; (1, 0) goes to the camera's right.
            const float angle = std::atan2(s.vector[1], s.vector[0]) - kQuarterTurn + std::atan2(v.y, v.x);
            const float d[2] = {std::cos(angle), std::sin(angle)};
            GmWalkSendDirection(at, d, kDirectionDistance, 1, 0, 1);
            s.vectorSendMs = now;
        }
        if (!s.vectorActive) {
            CamRequest(kGmCamRequestWalkSwing, 1);
            s.vectorActive = 1;
        } else if (!nonZero) {
            FaceCamera();
            CamRequest(kGmCamRequestWalkSwing, 0);
            GmWalkStop();
            s.vectorActive = 0;
            s.vectorSendMs = 0;
        }
    } else if (!Keyboard(dt, now, agent, at, facing, suppressed, &moving)) {
        return;
    }
    // Keeps the facing camera requested after a turn-around, which does not set moving itself.
    if (s.turnAroundMs && now - s.turnAroundMs >= kTurnAroundCameraMs)
        s.turnAroundMs = 0;
    const uint32_t wanted = (s.turnAroundMs || moving) ? 1 : 0;
    if (wanted != s.walkCamera)
        CamRequest(kGmCamRequestWalkFace, wanted);
    s.walkCamera = wanted;
}

}  // namespace gm_walk

using namespace gm_walk;

#if VD_TEST_BUILD
// The pointer is kept, not the struct copied, so the given world must outlive its use. Null
// restores the real one.
void GmWalkSetWorldForTest(const GmWalkWorld *world) {
    g_world = world ? world : &kRealWorld;
}

void GmWalkZeroForTest() {
    g_walk = WalkState{};
}
#endif

// The limits are squared chords of about 30 degrees and 1 degree. A 10 degree turn gives about
// 0.03, so it waits for the full 500 ms, while a 40 degree one goes out after 250.
uint32_t GmWalkResendDue(uint32_t elapsedMs, float change2) {
    if (elapsedMs < 250)
        return 0;
    if (elapsedMs < 500)
        return change2 >= 0.268f ? 1 : 0;
    return change2 >= 0.0003f ? 1 : 0;
}

// Takes back only the camera requests that were made. The last* fields stay, so the next
// unsuppressed keyboard tick still sees the change to idle and sends the stop and the zero turn
// rate.
void GmWalkReset() {
    WalkState &s = g_walk;
    for (uint32_t &k : s.keys)
        k = 0;
    for (uint32_t &t : s.taps)
        t = 0;
    s.turnAround = 0;
    s.turnAroundMs = 0;
    if (s.walkCamera) {
        CamRequest(kGmCamRequestWalkFace, 0);
        s.walkCamera = 0;
    }
    s.point[0] = s.point[1] = 0.0f;
    s.buttons = 0;
    s.pressMs = 0;
    if (s.steering) {
        CamRequest(kGmCamRequestWalkFixed, 0);
        s.steering = 0;
    }
    s.vector[0] = s.vector[1] = 0.0f;
    s.vectorSendMs = 0;
    if (s.vectorActive) {
        CamRequest(kGmCamRequestWalkSwing, 0);
        s.vectorActive = 0;
    }
}

void GmWalkSetPlayer(uint32_t player) {
    // Comes before the change so that the camera requests made for the former player are taken
    // back.
    GmWalkReset();
    g_walk.player = player;
}

void GmWalkClear() {
    GmWalkReset();
    g_walk.options = 0;
    g_walk.player = 0;
}

void GmWalkSetDoubleTap(uint32_t on) {
    if (on) {
        g_walk.options |= kOptionDoubleTap;
        return;
    }
    g_walk.options &= ~uint32_t(kOptionDoubleTap);
    // A tap timer still running does no harm: GmWalkTapTimer ignores it while the option is off.
    for (uint32_t &t : g_walk.taps)
        t = 0;
}

void GmWalkRegisterKeys(HFrame frame) {
    static constexpr uint32_t kKeys[] = {kGmWalkStrafeLeft, kGmWalkStrafeRight, kGmWalkTurnLeft,
                                         kGmWalkTurnRight,  kGmWalkBackward,    kGmWalkTurnAroundKey,
                                         kGmWalkForward,    kGmWalkAutorun};
    for (uint32_t key : kKeys)
        W().addHotkey(frame, key, kHotkeyFlags);
}

// Pressing one of these keys lifts a suspension; an action of someone else's does not.
void GmWalkKeyDown(uint32_t action, uint32_t *handled) {
    *handled = IsOwnAction(action) ? 1 : 0;
    if (!*handled)
        return;
    KeyDown(action);
    GmWalkResume();
}

// The opposite key takes over if it is still held: hold left, press right, release right, and the
// character strafes left again. Autorun and turn-around act on the press alone, so their release
// is reported as not handled.
void GmWalkKeyUp(uint32_t action, uint32_t *handled) {
    uint32_t *k = g_walk.keys;
    *handled = 1;
    switch (action) {
    case kGmWalkStrafeLeft:
        k[kStrafeLeft] = 0, k[kStrafeRight] = W().actionDown(kGmWalkStrafeRight);
        break;
    case kGmWalkStrafeRight:
        k[kStrafeRight] = 0, k[kStrafeLeft] = W().actionDown(kGmWalkStrafeLeft);
        break;
    case kGmWalkTurnLeft:
        k[kTurnLeft] = 0, k[kTurnRight] = W().actionDown(kGmWalkTurnRight);
        break;
    case kGmWalkTurnRight:
        k[kTurnRight] = 0, k[kTurnLeft] = W().actionDown(kGmWalkTurnLeft);
        break;
    case kGmWalkBackward:
        k[kBackward] = 0, k[kForward] = W().actionDown(kGmWalkForward);
        break;
    case kGmWalkForward:
        k[kForward] = 0, k[kBackward] = W().actionDown(kGmWalkBackward);
        break;
    default:
        *handled = 0;
    }
}

void GmWalkTapTimer(uint32_t slot) {
    ASSERT(slot < kTapSlots);
    if (g_walk.options & kOptionDoubleTap)
        g_walk.taps[slot] = 0;
}

// Only marks the wish; the next tick turns. A pending backward tap is used up first, even when a
// held mouse button then refuses the turn.
void GmWalkTurnAround() {
    WalkState &s = g_walk;
    if (s.taps[kBackwardSlot]) {
        s.taps[kBackwardSlot] = 0;
        W().tapTimerRemove(kBackwardSlot);
    }
    if (s.buttons & 7)
        return;
    s.turnAround = 1;
    s.turnAroundMs = Stamp(NowMs());
}

// Each call lifts a suspension, one with (0, 0) as well.
void GmWalkSetMoveVector(float x, float y) {
    g_walk.vector[0] = x;
    g_walk.vector[1] = y;
    GmWalkResume();
}

// The tick runs with sending suppressed, so Keyboard notes that autorun ended without sending a
// stop. Otherwise that stop would come a frame later and cancel the walk ordered right after. A dt
// of 0 keeps it from adding to the turn's hold time.
void GmWalkSuspend() {
    g_walk.options |= kOptionSuppressed;
    g_walk.keys[kAutorun] = 0;
    Tick(0.0f);
}

void GmWalkClickToMove(float x, float y) {
    WalkState &s = g_walk;
    if (!s.player)
        return;
    GmWalkSuspend();
    GmWalkResume();
    // The click also counts as a button press: held for 750 ms it becomes steering, even when no
    // ground was hit below.
    s.buttons |= kGmWalkButtonLeft;
    s.point[0] = x;
    s.point[1] = y;
    s.pressMs = Stamp(NowMs());
    s.turnAround = 0;
    s.turnAroundMs = 0;
    s.keys[kAutorun] = 0;
    AgentPosition target{};
    if (!GroundUnder(x, y, &target))
        return;
    W().markPoint(MapPoint{target.x, target.y, target.plane});
    GmWalkMoveToPoint(target);
}

void GmWalkSteerBegin() {
    WalkState &s = g_walk;
    if (!s.player)
        return;
    GmWalkResume();
    s.buttons |= kGmWalkButtonLeft;
    s.point[0] = s.point[1] = 0.0f;
    // Unlike a click, the steering time does not start here but with the first mouse move that
    // GmWalkMouseMove accepts.
    s.pressMs = 0;
    s.turnAround = 0;
    s.turnAroundMs = 0;
    s.keys[kAutorun] = 0;
}

void GmWalkMouseMove(float x, float y) {
    WalkState &s = g_walk;
    const float dx = x - s.point[0], dy = y - s.point[1];
    // The stored point stays on a small move, so slow motion adds up: two moves of 0.02 give
    // 0.0016, which passes.
    if (dx * dx + dy * dy < kMouseMove2)
        return;
    s.point[0] = x;
    s.point[1] = y;
    if (!(s.buttons & kGmWalkButtonLeft))
        return;
    if (!s.pressMs)
        s.pressMs = Stamp(NowMs());
    GmWalkResume();
    s.keys[kAutorun] = 0;
}

// Ends steering: the character faces the camera and stops.
static void EndSteering() {
    WalkState &s = g_walk;
    if (!s.steering)
        return;
    s.steering = 0;
    FaceCamera();
    CamRequest(kGmCamRequestWalkFixed, 0);
    GmWalkStop();
}

void GmWalkMouseButtons(uint32_t buttons, uint32_t pressed) {
    WalkState &s = g_walk;
    // The left bit is kept from this state and ignored in the argument: GmWalkClickToMove and
    // GmWalkSteerBegin set it, GmWalkSteerEnd and GmWalkReset clear it.
    s.buttons = (s.buttons & kGmWalkButtonLeft) | (buttons & (kGmWalkButtonRight | kGmWalkButtonMiddle));
    if (pressed)
        GmWalkResume();
    else if (Suppressed())
        return;
    if (!(s.buttons & (kGmWalkButtonRight | kGmWalkButtonMiddle)))
        return;
    EndSteering();
}

void GmWalkSteerEnd() {
    WalkState &s = g_walk;
    s.point[0] = s.point[1] = 0.0f;
    s.buttons &= ~kGmWalkButtonLeft;
    s.pressMs = 0;
    // Ending steering sends a stop, which during a suspension would break off the walk
    // GmWalkGoToPoint has ordered.
    if (!Suppressed())
        EndSteering();
}

void GmWalkAutorunOff() {
    g_walk.keys[kAutorun] = 0;
}

void GmWalkGoToPoint(const AgentPosition &point) {
    if (!g_walk.player)
        return;
    // Not resumed afterwards, unlike in GmWalkClickToMove: held keys cannot pull the character off
    // its way until new input lifts the suspension.
    GmWalkSuspend();
    GmWalkMoveToPoint(point);
}

void GmWalkSendCursorPoint(float x, float y) {
    if (!g_walk.player)
        return;
    AgentPosition hit{};
    if (GroundUnder(x, y, &hit))
        W().sendPoint(AgentPosition{hit.x, hit.y, hit.plane, 0});
}

void GmWalkSendMissionPoint(uint32_t index) {
    if (!g_walk.player)
        return;
    float p[2];
    if (W().missionPoint(index, p))
        W().sendPoint(AgentPosition{p[0], p[1], 0, 0});
}

void GmWalkTick(float seconds) {
    Tick(seconds);
}
