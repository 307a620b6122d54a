// The game camera's module record and its public operations: the mode
// requests and their priority, the mode switch, the per-frame update with
// the shake and the near fade of the own character, the view output and the
// fly camera's keys.
#include <cmath>
#include <new>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "App/PrefApi.h"
#include "Client/Char/ChCliBuff.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/View/GmCamInt.h"

namespace {

void FindAllAgents(uint32_t filter, CArray<uint32_t> *out) {
    AvFindAgents(filter, out);
}

// An avatar may outlive its agent's record for a frame: no tag then.
uint32_t AgentTag(uint32_t agentId) {
    return AgAgentTestFlag(agentId) ? AgGetAgentGroup(agentId) : 0;
}

// The fly camera may be put away after its map was closed.
void SetViewRange(uint32_t mode) {
    if (MapIsLoaded())
        MapSetViewRange(mode);
}

// The camera reaches agents, the controlled character and preferences through this table, so a
// test build can swap them all at once. GmCamGetStartView is an exception: it calls MapGetAltitude
// directly, and a swapped table does not redirect it.
const GmCamWorld kRealWorld = {
    .agentValid = AvIsAgentValid,
    .position = AvGetPosition,
    .facing = AvGetFacing,
    .height = AvGetHeight,
    .charFlags = AvGetCharFlags,
    .setAlpha = AvSetAlphaLimit,
    .playerAgent = AvGetPlayerAgent,
    .findAgents = FindAllAgents,
    .agentTag = AgentTag,
    .controlVector = ChCliControlledGetPair,
    .controlSetVector = ChCliControlSetVector,
    .controlMovedRecently = ChCliControlledStampIsRecent,
    .controlSetHidden = ChCliControlSetFlag2,
    .mapMarker = ChCliGetMapMarker,
    .mapId = MsCliGetMapId,
    .cinematicCamera = CiCliUpdateCamera,
    .prefFlag = PrefGetFlag,
    .postText = CommCliPostText,
    .setViewRange = SetViewRange,
};
const GmCamWorld *g_world = &kRealWorld;

// The record lives for the whole run; its destructor (at exit) deletes the
// controller and frees the effect table.
struct GmCamHolder {
    GmCam cam;
    ~GmCamHolder() {
        delete cam.controller;
        cam.controller = nullptr;
        // Takes the list head afresh on each pass, because the entry just handled is deleted and
        // can't be asked for its successor. An entry leaves the table before it is freed, so the
        // links never point at freed memory.
        while (GmCamEffectEntry *e = ListFirst(&cam.effects.all)) {
            HashRemove(&cam.effects, e);
            delete e;
        }
    }
};
GmCamHolder g_holder;

// Both the map and the skill must match. In map 686, skills 2408 and 2410 qualify but 2409 falls
// between the ranges and does not; in map 685 no skill does. The map is read on each call, so the
// answer for one skill depends on where the player is now.
bool IsPairViewSkill(uint32_t skillId) {
    const uint32_t map = g_world->mapId();
    if (map != 686 && map != 687 && map != 688)
        return false;
    return (skillId >= 2310 && skillId <= 2327) || (skillId >= 2401 && skillId <= 2408) || skillId == 2410;
}

// Returns null when the id has no entry; GmCamAddEffect and GmCamRemoveEffect both branch on that.
GmCamEffectEntry *FindEffect(uint32_t effectId) {
    return HashFindDword(&g_holder.cam.effects, &GmCamEffectEntry::effectId, effectId);
}

// Rebuilds the controller from the record's current fields. It also runs when the mode stays the
// same, because a controller receives the agent, marker and target when it is created. The old
// controller detaches from the rig before it is deleted, and the new one is given the same rig.
void ModeSwitch() {
    GmCam &c = g_holder.cam;
    if (c.controller) {
        c.controller->Detach(&c.rig);
        delete c.controller;
        c.controller = nullptr;
    }
    // GmCamCreateController sets this when the new controller wants the effects already in the
    // table. Those were announced to an earlier controller, so without the replay the new one
    // would not learn of them.
    bool replay = false;
    c.controller = GmCamCreateController(c.mode, &c.rig, c.agentId, c.marker, c.target, &replay);
    if (replay && c.controller) {
        for (GmCamEffectEntry *e = ListFirst(&c.effects.all); e; e = ListNext(&c.effects.all, e))
            c.controller->AddEffect(e->skillId);
    }
}

// The view the camera shows: the eye (or the reverse eye), the look-at and
// the field of view, shaken, with a vertical view replaced by the last good
// one.
void ViewOutput(bool allowReverse, Vec3 *eye, Vec3 *lookAt, float *fov) {
    // Not a pure read: it stores the last good view and, during a plain shake, draws new random
    // numbers. Two calls in the same frame can therefore return slightly different views.
    GmCam &c = g_holder.cam;
    Vec3 e = allowReverse && c.reverse ? c.rig.reverseEye.current : c.rig.eye.current;
    Vec3 a = c.rig.lookAt.current;
    ASSERTMSG(c.rig.fov.current != 0.0f, "GmCam: a view without a field of view");
    *fov = c.rig.fov.current;
    if (c.shakeTime > 0.0f) {
        Vec3 o;
        // A nonzero period marks the smooth shake, whose offset comes from the noise that
        // GmCamUpdate advances. With a zero period each call draws its own offset: a random value
        // of 0.75 at magnitude 10 gives 2.5 on that axis.
        if (c.shakePeriod != 0.0f) {
            o = c.noise.Sample();
        } else {
            const float x = (RandomGetFloat() - 0.5f) * c.shakeMagnitude;
            const float y = (RandomGetFloat() - 0.5f) * c.shakeMagnitude;
            const float z = (RandomGetFloat() - 0.5f) * c.shakeMagnitude;
            o = Vec3{x, y, z};
        }
        // Eye and look-at get the same offset, so the shake shifts the view without turning it.
        e = Vec3{e.x + o.x, e.y + o.y, e.z + o.z};
        a = Vec3{a.x + o.x, a.y + o.y, a.z + o.z};
    }
    // The model system refuses a camera that looks straight up or down.
    if (e.x == a.x && e.y == a.y) {
        // Eye and look-at are replaced together, since mixing one old point with one new point
        // would give a direction no controller produced. GmCamReset seeds the pair with a slanted
        // view, so this works before the first good view too.
        e = c.goodEye;
        a = c.goodLookAt;
    } else {
        c.goodEye = e;
        c.goodLookAt = a;
    }
    *eye = e;
    *lookAt = a;
}

// Fades by the eye's distance from the look-at, not from the character's own position. The agent
// and alpha last applied are remembered, so the world is called only when one of them changes.
void NearFade(const Vec3 &eye, const Vec3 &lookAt) {
    GmCam &c = g_holder.cam;
    if (GmCamHasEffectSkill(kGmCamBigFormSkill))
        return;
    const float dx = eye.x - lookAt.x, dy = eye.y - lookAt.y, dz = eye.z - lookAt.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    // Agent 0 with alpha 255 means nobody is faded. Once the eye moves out past the far limit,
    // this differs from the remembered agent and leads to the restore below.
    uint32_t agent = 0;
    uint32_t alpha = 255;
    if (d2 < kGmCamFadeFar * kGmCamFadeFar) {
        agent = g_world->playerAgent();
        if (d2 <= kGmCamFadeNear * kGmCamFadeNear) {
            alpha = 0;
        } else {
            // Opacity rises linearly over the 10 units past the near limit: 4 units past it gives
            // 0.4 * 255 = 102. Further out the result would exceed 255, so it is clamped before it
            // is narrowed to a byte.
            const long a = std::lround((std::sqrt(d2) - kGmCamFadeNear) * 0.1f * 255.0f);
            alpha = a > 255 ? 255 : uint32_t(a);
        }
    }
    if (agent == c.fadedAgent && alpha == c.fadedAlpha)
        return;
    // The previous agent is restored before the new one is set. In the other order, clearing the
    // hidden flag here would undo the value just set for the new agent.
    if (c.fadedAgent && c.fadedAgent != agent && g_world->agentValid(c.fadedAgent)) {
        g_world->setAlpha(c.fadedAgent, 255);
        g_world->controlSetHidden(0);
    }
    if (agent && g_world->agentValid(agent)) {
        g_world->setAlpha(agent, uint8_t(alpha));
        g_world->controlSetHidden(alpha == 0 ? 1 : 0);
    }
    c.fadedAgent = agent;
    c.fadedAlpha = uint8_t(alpha);
}

}  // namespace

// Returns the real table even while a test has another in place; GmCamGetWorld returns the one in
// use.
const GmCamWorld &GmCamRealWorld() {
    return kRealWorld;
}

const GmCamWorld &GmCamGetWorld() {
    return *g_world;
}

GmCam &GmCamState() {
    return g_holder.cam;
}

// Walks the whole list because the table is hashed by effect id, not by skill. Several entries may
// carry the same skill, and one is enough.
uint32_t GmCamHasEffectSkill(uint32_t skillId) {
    const GmCam &c = g_holder.cam;
    for (GmCamEffectEntry *e = ListFirst(&c.effects.all); e; e = ListNext(&c.effects.all, e))
        if (e->skillId == skillId)
            return 1;
    return 0;
}

// The first row whose request is nonzero wins, so row order is the priority. With the cinematic
// and dead requests both set the result is the cinematic mode; once the cinematic request is
// cleared, the death orbit follows. Requests and modes are numbered differently, so one can't be
// cast to the other.
GmCamMode GmCamPickMode(const uint32_t requests[kGmCamRequestCount]) {
    static constexpr struct {
        GmCamRequest request;
        GmCamMode mode;
    } kPriority[] = {
        {kGmCamRequestFly, kGmCamModeFly},
        {kGmCamRequestObserveAuto, kGmCamModeObserveAuto},
        {kGmCamRequestObserve, kGmCamModeObserve},
        {kGmCamRequestCinematic, kGmCamModeCinematic},
        {kGmCamRequestDead, kGmCamModeDeathOrbit},
        {kGmCamRequestPairView, kGmCamModePairView},
        {kGmCamRequestWalkFixed, kGmCamModeWalkFixed},
        {kGmCamRequestWalkSwing, kGmCamModeWalkSwing},
        {kGmCamRequestWalkFace, kGmCamModeWalkFace},
    };
    for (const auto &row : kPriority)
        if (requests[row.request])
            return row.mode;
    return kGmCamModeFollow;
}

// ---------------------------------------------------------------------------
// The public operations
// ---------------------------------------------------------------------------
void GmCamUpdate(float dt, Vec3 *eye, Vec3 *lookAt, float *fov) {
    GmCam &c = g_holder.cam;
    // Clears a smooth shake one update after its time ran out. The exact comparison with zero
    // works because the countdown below clamps to 0.0f: 0.05 s left and a dt of 0.1 gives 0, not
    // -0.05.
    if (c.shakeTime == 0.0f && c.shakePeriod != 0.0f) {
        c.shakePeriod = 0.0f;
        c.noise.Zero();
    }
    if (c.shakeTime > 0.0f) {
        c.shakeTime = c.shakeTime > dt ? c.shakeTime - dt : 0.0f;
        if (c.shakePeriod != 0.0f)
            c.noise.Advance(dt);
    }
    // The shake clock above runs even without a controller, but the outputs stay untouched.
    if (!c.controller)
        return;
    if (c.rotateRate.x != 0.0f || c.rotateRate.y != 0.0f) {
        // Turns a rate into one frame's drag distance: a rate of 0.5 at a dt of 0.01 gives 8
        // units. It goes straight to the controller because GmCamSetRotateRate has already applied
        // the inverted y; passing through GmCamInput would flip it again.
        c.controller->Input(&c.rig, kGmCamInputRotate, Vec2{c.rotateRate.x * dt * 1600.0f, c.rotateRate.y * dt * 1600.0f});
        c.rig.timers[kGmCamTimerInput] = 0.0f;
    }
    if (!c.controller->Update(&c.rig, dt, c.agentId))
        return;
    ViewOutput(true, eye, lookAt, fov);
    NearFade(*eye, *lookAt);
}

// Reports the rig as the last update left it, without running the controller, the shake clock or
// the near fade.
void GmCamGetView(Vec3 *eye, Vec3 *lookAt, float *fov) {
    ASSERTMSG(eye && lookAt && fov, "GmCam: the view without its outputs");
    *eye = Vec3{};
    *lookAt = Vec3{};
    *fov = 0.0f;
    ViewOutput(true, eye, lookAt, fov);
}

void GmCamLogView() {
    Vec3 eye, lookAt;
    float fov = 0;
    GmCamGetView(&eye, &lookAt, &fov);
    const GmCam &c = g_holder.cam;
    // Nine significant digits are enough to recover the exact float from the log.
    LogPrintf(1, "GmCam: mode %u followed %u eye %.9g %.9g %.9g look-at %.9g %.9g %.9g fov %.9g", uint32_t(c.mode),
              c.agentId, double(eye.x), double(eye.y), double(eye.z), double(lookAt.x), double(lookAt.y),
              double(lookAt.z), double(fov));
}

// The result is not normalised: its length is the distance from eye to look-at.
Vec3 *GmCamGetViewDir(Vec3 *out, uint32_t allowReverse) {
    Vec3 eye, lookAt;
    float fov = 0;
    ViewOutput(allowReverse != 0, &eye, &lookAt, &fov);
    *out = Vec3{lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z};
    return out;
}

void GmCamGetStartView(const Vec2 &mapPoint, Vec3 *eye, float yaw, Vec3 *lookAt) {
    // The horizontal part is 400 * cos(0.224), about 390, and the rise 400 * sin(0.224), about 89.
    // At yaw 0 the eye is therefore 390 behind the look-at along x and 89 above it, since a
    // smaller z is higher.
    constexpr float kPitch = 0.224f, kDistance = 400.0f;
    *lookAt = Vec3{mapPoint.x, mapPoint.y, MapGetAltitude(MapPoint{mapPoint.x, mapPoint.y, 0}, 0.0f) - 80.0f};
    *eye = Vec3{lookAt->x - kDistance * std::cos(kPitch) * std::cos(yaw),
                lookAt->y - kDistance * std::cos(kPitch) * std::sin(yaw), lookAt->z - kDistance * std::sin(kPitch)};
}

void GmCamReset() {
    GmCam &c = g_holder.cam;
    // Written directly rather than through GmCamSetModeRequest, which could switch modes and build
    // controllers halfway through the reset.
    for (uint32_t &r : c.requests)
        r = 0;
    if (c.controller) {
        // Detaching has to come before the rig's reset below, while the controller still exists.
        c.controller->Detach(&c.rig);
        delete c.controller;
        c.controller = nullptr;
    }
    c.agentId = 0;
    while (GmCamEffectEntry *e = ListFirst(&c.effects.all)) {
        HashRemove(&c.effects, e);
        delete e;
    }
    c.rig.Reset();
    c.rotateRate = Vec2{};
    // Eye and look-at differ in x and y, so the fallback in ViewOutput is never itself a vertical
    // view.
    c.goodEye = Vec3{1, 1, 1};
    c.goodLookAt = Vec3{0, 0, 0};
    c.fadedAgent = 0;
    c.fadedAlpha = 255;
    c.target = 0;
    c.marker = 0;
    c.reverse = 0;
    c.shakeTime = c.shakeMagnitude = c.shakePeriod = 0.0f;
    // Set without a ModeSwitch, so no controller exists until a later call such as
    // GmCamFollowAgent builds one. The default field of view, the sensitivity and the fly speed
    // are not touched and carry over.
    c.mode = kGmCamModeFollow;
}

// Agent and marker exclude each other: this clears the marker, and GmCamFocusMarker clears the
// agent. The target is kept and passed on to the new controller.
void GmCamFollowAgent(uint32_t agentId) {
    GmCam &c = g_holder.cam;
    c.marker = 0;
    c.agentId = agentId;
    ModeSwitch();
}

void GmCamFocusMarker(uint32_t markerIndex) {
    GmCam &c = g_holder.cam;
    c.agentId = 0;
    c.marker = markerIndex;
    ModeSwitch();
}

uint32_t GmCamGetFocusMarker() {
    return g_holder.cam.marker;
}

void GmCamForgetAgent(uint32_t agentId) {
    GmCam &c = g_holder.cam;
    if (agentId != c.agentId)
        return;
    c.agentId = 0;
    // A running cinematic keeps its controller; the cleared agent id reaches the next controller
    // when the mode changes.
    if (c.mode != kGmCamModeCinematic)
        ModeSwitch();
}

void GmCamSetTarget(uint32_t agentId) {
    GmCam &c = g_holder.cam;
    // With 7 as the target, asking for 9 replaces it, while asking for 7 again or for 0 clears it.
    // Clearing when no target is set rebuilds nothing.
    if (agentId && agentId != c.agentId && agentId != c.target) {
        c.target = agentId;
        ModeSwitch();
    } else if (c.target) {
        c.target = 0;
        ModeSwitch();
    }
}

uint32_t GmCamGetTarget() {
    return g_holder.cam.target;
}

uint32_t GmCamGetFollowedAgent() {
    return g_holder.cam.agentId;
}

GmCamMode GmCamGetMode() {
    return g_holder.cam.mode;
}

void GmCamSetModeRequest(uint32_t index, uint32_t value) {
    ASSERTMSG(index < kGmCamRequestCount, "GmCam: a mode request past 10");
    GmCam &c = g_holder.cam;
    c.requests[index] = value;
    // A request below the winning one is only stored: the picked mode does not change, so the
    // controller is left alone. It takes effect once the higher requests are cleared.
    const GmCamMode mode = GmCamPickMode(c.requests);
    if (mode != c.mode) {
        c.mode = mode;
        ModeSwitch();
    }
}

uint32_t GmCamGetModeRequest(uint32_t index) {
    ASSERTMSG(index < kGmCamRequestCount, "GmCam: a mode request past 10");
    return g_holder.cam.requests[index];
}

void GmCamAddEffect(const BuffTargetEntry &effect) {
    GmCam &c = g_holder.cam;
    // The mode request comes before the table insert. If it builds a controller that asks for a
    // replay, a new effect is not in the table yet and reaches that controller just once, through
    // the AddEffect call at the end.
    if (IsPairViewSkill(effect.skillId))
        GmCamSetModeRequest(kGmCamRequestPairView, 1);
    // The server may announce an effect id again (an extension): the entry
    // is kept once, with the newest record.
    GmCamEffectEntry *e = FindEffect(effect.buffId);
    if (!e) {
        e = new GmCamEffectEntry{};
        e->effectId = effect.buffId;
        HashInsert(&c.effects, e, HashDword(effect.buffId));
    }
    e->skillId = effect.skillId;
    e->value = effect.value;
    e->source = effect.sourceAgent;
    if (c.controller)
        c.controller->AddEffect(effect.skillId);
}

void GmCamRemoveEffect(uint32_t effectId) {
    GmCam &c = g_holder.cam;
    GmCamEffectEntry *e = FindEffect(effectId);
    if (!e)
        return;
    // Copied because the entry is deleted before the skill is needed for the last check.
    const uint32_t skillId = e->skillId;
    if (c.controller)
        c.controller->RemoveEffect(skillId);
    // The entry goes before the pair-view request is cleared, so a controller built by that mode
    // change does not get the removed effect in its replay.
    HashRemove(&c.effects, e);
    delete e;
    if (IsPairViewSkill(skillId))
        GmCamSetModeRequest(kGmCamRequestPairView, 0);
}

void GmCamInput(uint32_t flags, float dx, float dy) {
    GmCam &c = g_holder.cam;
    if (c.controller) {
        if (c.rig.flags & kGmCamRigInvertY)
            dy = -dy;
        c.controller->Input(&c.rig, flags, Vec2{dx, dy});
    }
    // Restarted even when there is no controller to take the input.
    c.rig.timers[kGmCamTimerInput] = 0.0f;
}

void GmCamWheel(int32_t notches) {
    GmCam &c = g_holder.cam;
    if (c.controller)
        c.controller->Wheel(&c.rig, notches);
    c.rig.timers[kGmCamTimerInput] = 0.0f;
}

void GmCamSetRotateRate(float dx, float dy) {
    GmCam &c = g_holder.cam;
    // The sign is fixed with the invert setting at the time of this call, and GmCamUpdate uses the
    // stored rate as it is.
    c.rotateRate = Vec2{dx, (c.rig.flags & kGmCamRigInvertY) ? -dy : dy};
}

namespace {

void SetRigFlag(uint32_t bit, uint32_t on) {
    GmCam &c = g_holder.cam;
    c.rig.flags = on ? (c.rig.flags | bit) : (c.rig.flags & ~bit);
}

}  // namespace

void GmCamSetFreeLook(uint32_t on) {
    SetRigFlag(kGmCamRigFreeLook, on);
}

uint32_t GmCamIsFreeLook() {
    return (g_holder.cam.rig.flags & kGmCamRigFreeLook) ? 1 : 0;
}

void GmCamSetInvertY(uint32_t on) {
    SetRigFlag(kGmCamRigInvertY, on);
}

void GmCamSetReverse(uint32_t on) {
    GmCam &c = g_holder.cam;
    if (on && c.requests[kGmCamRequestFly])
        return;
    // Only selects which eye ViewOutput reads; the controller is not rebuilt.
    c.reverse = on ? 1 : 0;
}

void GmCamNoteWalk() {
    g_holder.cam.rig.timers[kGmCamTimerWalk] = 0.0f;
}

void GmCamNoteInteract() {
    g_holder.cam.rig.timers[kGmCamTimerInteract] = 0.0f;
}

void GmCamNoteSelect() {
    g_holder.cam.rig.timers[kGmCamTimerSelect] = 0.0f;
}

// Replaces any shake in progress instead of adding to it. The zero period selects the plain jitter
// in ViewOutput, and a duration that is negative or not a number becomes 0, which means no shake.
void GmCamShake(float magnitude, float duration) {
    GmCam &c = g_holder.cam;
    c.shakeMagnitude = magnitude;
    c.shakeTime = duration > 0.0f ? duration : 0.0f;
    c.shakePeriod = 0.0f;
    c.noise.Zero();
}

void GmCamShakeSmooth(float magnitude, float period, float duration) {
    // The period comes from a cinematic script: one that is not positive
    // (or not a number) would make the key points advance without end.
    if (!(period > 0.0f) || !std::isfinite(period)) {
        GmCamShake(magnitude, duration);
        return;
    }
    GmCam &c = g_holder.cam;
    c.noise.Init(magnitude, period);
    // The noise received the magnitude in Init, so the plain jitter's own magnitude is cleared.
    c.shakeMagnitude = 0.0f;
    c.shakeTime = duration > 0.0f ? duration : 0.0f;
    c.shakePeriod = period;
}

void GmCamSetFov(float degrees) {
    // The degrees come from a stored preference: a view needs a field of
    // view, so a value that is not positive keeps the one set.
    if (!(degrees > 0.0f) || !std::isfinite(degrees))
        return;
    // Stored in radians: 60 degrees becomes about 1.047. Only the default changes here, not the
    // rig's current field of view.
    g_holder.cam.defaultFov = degrees * 0.017453292f;
}

void GmCamSetSensitivity(float sensitivity) {
    g_holder.cam.sensitivity = sensitivity < 0.001f ? 0.001f : sensitivity;
}

// ---------------------------------------------------------------------------
// The fly camera's keys
// ---------------------------------------------------------------------------
namespace {

struct FlyKey {
    uint32_t key;
    uint32_t set, clear;  // down: set one bit, clear its opposite; up: clear set
};
// Opposite keys replace each other, so the latest press wins. Pressing 87 and then 83 leaves only
// the back bit, and releasing 83 leaves neither, even if 87 is still held, until 87 reports
// another press.
constexpr FlyKey kFlyKeys[] = {
    {87, kGmCamFlyForward, kGmCamFlyBack},     {83, kGmCamFlyBack, kGmCamFlyForward},
    {65, kGmCamFlyLeft, kGmCamFlyRight},       {68, kGmCamFlyRight, kGmCamFlyLeft},
    {27, kGmCamFlyUp, kGmCamFlyDown},          {26, kGmCamFlyDown, kGmCamFlyUp},
    {0, kGmCamFlyAlt, 0},                      {81, kGmCamFlyTurnLeft, kGmCamFlyTurnRight},
    {69, kGmCamFlyTurnRight, kGmCamFlyTurnLeft}, {50, kGmCamFlyPitchUp, kGmCamFlyPitchDown},
    {90, kGmCamFlyPitchDown, kGmCamFlyPitchUp},
};
// The last key must be the highest id in the table, because KeyDown and KeyUp drop anything above
// it before searching. The slower and faster keys stay out of the table since they scale the speed
// rather than hold a bit.
constexpr uint32_t kFlySlower = 7, kFlyFaster = 8, kFlyAlt = 0, kFlyLastKey = 90;

}  // namespace

void GmCamRegisterKeys(HFrame frame) {
    for (const FlyKey &k : kFlyKeys)
        FrAddHotkey(frame, k.key, kFrKeyAnyModifiers);
    FrAddHotkey(frame, kFlySlower, kFrKeyAnyModifiers);
    FrAddHotkey(frame, kFlyFaster, kFrKeyAnyModifiers);
}

void GmCamKeyDown(uint32_t key, uint32_t *handled) {
    GmCam &c = g_holder.cam;
    if (key > kFlyLastKey)
        return;
    if (key == kFlySlower || key == kFlyFaster) {
        // The factors are reciprocal, so one step down and one up return to about the same speed:
        // 1 to 0.75 and back to 1.
        c.flySpeed *= key == kFlySlower ? 0.75f : 1.3333334f;
        *handled = 1;
        return;
    }
    for (const FlyKey &k : kFlyKeys) {
        if (k.key != key)
            continue;
        c.flyKeys = (c.flyKeys | k.set) & ~k.clear;
        // For Alt, and for keys that match nothing, *handled keeps the value the caller gave it.
        if (key != kFlyAlt)
            *handled = 1;
        return;
    }
}

void GmCamKeyUp(uint32_t key, uint32_t *handled) {
    GmCam &c = g_holder.cam;
    if (key > kFlyLastKey)
        return;
    for (const FlyKey &k : kFlyKeys) {
        if (k.key != key)
            continue;
        // Clears only this key's own bit, so releasing a key that its opposite has already
        // replaced leaves the opposite active.
        c.flyKeys &= ~k.set;
        if (key != kFlyAlt)
            *handled = 1;
        return;
    }
}

#if VD_TEST_BUILD
// The pointer is kept, not the table's contents, so the table must outlive its use; null brings
// the real world back.
void GmCamSetWorldForTest(const GmCamWorld *world) {
    g_world = world ? world : &kRealWorld;
}

const CCamController *GmCamControllerForTest() {
    return g_holder.cam.controller;
}

void GmCamRestartForTest() {
    // Runs first so that the controller detaches while the old rig is still alive.
    GmCamReset();
    GmCam &c = g_holder.cam;
    // The profile is moved out and back in, so it survives the rebuild, while the rig's other
    // members return to their constructed values.
    CArray<Vec3> profile = static_cast<CArray<Vec3> &&>(c.rig.profile);
    c.rig.~CCamRig();
    new (&c.rig) CCamRig();
    c.rig.profile = static_cast<CArray<Vec3> &&>(profile);
    c.rig.fov.current = c.rig.fov.target = kGmCamDefaultFov;
    c.flyKeys = 0;
    c.firstPerson = 0;
    c.firstPersonOut = 0.0f;
    c.defaultFov = kGmCamDefaultFov;
    c.sensitivity = 1.0f;
    c.flySpeed = 1.0f;
    c.noise.Zero();
    c.rig.Reset();  // as a map's start leaves it
}
#endif
