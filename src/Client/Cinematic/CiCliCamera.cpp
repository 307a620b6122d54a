// The camera tracks: orbit (distance, yaw, pitch around the look-at point),
// field of view and look-at point, each a list of timed keys whose front is
// the current key; playing a scene schedules keys and events on the clock.
#include <bit>
#include <cmath>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Cinematic/CiCliScript.h"

namespace {

constexpr float kCiCamPi = 3.1415927f;
constexpr float kCiCamTwoPi = 6.2831855f;
constexpr float kCiDefaultFov = 1.3089969f;  // 75 degrees
// Track values from 30 to 180 degrees are accepted, but CiCliScriptGetCamera hands out at most
// 135. A track value of 150 degrees stays in script->fov and can be blended from, while the view
// gets the 75 degree default for it.
constexpr float kCiFovTrackLow = 0.5235988f;
constexpr float kCiFovTrackHigh = 3.1415927f;
constexpr float kCiFovOutHigh = 2.3561945f;

// Command words are plain 32-bit integers; floats travel in them as their bit pattern, so a
// numeric cast would give wrong values. 0x3F800000 gives 1.0.
float CiBits(uint32_t v) {
    return std::bit_cast<float>(v);
}

// Field-of-view and look-at keys take their flags from the ease byte so.
uint8_t CiEaseFlags(uint32_t e) {
    // A zero low byte means a jump: the key takes over when its time comes. Otherwise bits 3 and 4
    // pick the curve: 0x01 is linear, 0x08 cubic, 0x10 and 0x18 root. The step functions read
    // these flags from the key being approached, not from the one being left.
    if (!(e & 0xFF))
        return 0;
    const uint32_t shape = e & 0x18;
    return uint8_t(kCiKeyInterpolate | (shape == 0x08 ? kCiKeyCubic : shape ? kCiKeyRoot : 0));
}

// Adds the turning direction from bits 1 and 2: 2 is negative, 4 and 6 are positive, and 0 leaves
// the choice to CiCliStepOrbit. For example, 0x0A is a cubic move with a negative turn.
uint8_t CiOrbitFlags(uint32_t e) {
    if (!(e & 0xFF))
        return 0;
    const uint32_t turn = e & 6;
    return uint8_t(CiEaseFlags(e) | (turn == 2 ? kCiKeyTurnNegative : turn ? kCiKeyTurnPositive : 0));
}

// Gives the blend factor between two keys. Nothing is clamped here: CiCliScriptAdvance and
// CiDropPassed ensure t0 <= clock < t1, which also keeps a negative base out of pow. With t0 = 2,
// t1 = 6 and clock = 4, linear gives 0.5, cubic 0.125 and root about 0.79.
float CiProgress(float t0, float t1, uint8_t nextFlags, float clock) {
    float u = t0 != t1 ? (clock - t0) / (t1 - t0) : 1.0f;
    if (nextFlags & kCiKeyCubic)
        u = u * u * u;
    else if (nextFlags & kCiKeyRoot)
        u = std::pow(u, 0.333f);
    return u;
}

float CiLerp(float a, float b, float u) {
    return a + u * (b - a);
}

const CiCliActor *CiActor(const CiCliScript *script, uint32_t token) {
    const auto found = script->actors.find(token);
    return found == script->actors.end() ? nullptr : &found->second;
}

// True also implies that script->avatars is set, so callers need to test just the further entries
// they use.
bool CiAvatarValid(const CiCliScript *script, uint32_t agentId) {
    return script->avatars && script->avatars->isValid && script->avatars->isValid(agentId);
}

// An actor's point at 3/4 of its height: false when its avatar is missing
// (the key waits).
bool CiActorPoint(const CiCliScript *script, uint32_t agentId, CiCliPoint *point) {
    if (!CiAvatarValid(script, agentId) || !script->avatars->getPosition || !script->avatars->getHeight)
        return false;
    // Height is subtracted because up is negative z here: an avatar of height 80 standing at z =
    // -100 gives a point at z = -160.
    float at[3];
    script->avatars->getPosition(at, agentId);
    *point = CiCliPoint{at[0], at[1], at[2] - 0.75f * script->avatars->getHeight(agentId)};
    return true;
}

// Starts from the current look-at point, so a key whose token is unknown resolves to wherever the
// camera looks now, with a warning. An actor that is bound but has no valid avatar returns early
// instead: the key keeps its old point and is not newly marked resolved, so a later step can try
// again.
void CiResolveLookAt(CiCliScript *script, CiCliLookAtKey *key) {
    CiCliPoint point = script->lookAt;
    switch (key->opcode) {
    case 29:
    case 33: {
        const CiCliActor *actor = CiActor(script, key->token);
        if (!actor)
            LogRateLimited(2, __FILE__, __LINE__, "Character token %d unavailable for resolution", int32_t(key->token));
        else if (!CiActorPoint(script, actor->agentId, &point))
            return;
        break;
    }
    case 30:
    case 31: {
        const auto found = script->positions.find(key->token);
        if (found == script->positions.end()) {
            LogRateLimited(2, __FILE__, __LINE__, "Position token %d unavailable for resolution", int32_t(key->token));
            break;
        }
        point = found->second;
        // Opcode 31 lifts the position by the full height of a second actor: z = -50 with height
        // 80 becomes -130. If that actor is not bound, the plain position is used.
        if (key->opcode == 31) {
            const CiCliActor *actor = CiActor(script, key->relative);
            if (!actor) {
                LogRateLimited(2, __FILE__, __LINE__, "Relative token %d unavailable for resolution",
                               int32_t(key->relative));
            } else {
                if (!CiAvatarValid(script, actor->agentId) || !script->avatars->getHeight)
                    return;
                point.z -= script->avatars->getHeight(actor->agentId);
            }
        }
        break;
    }
    // The look-at point sampled from the game camera by scene 1 or by CiCliScriptSaveGameState.
    case 32:
        point = script->startLookAt;
        break;
    default:
        break;
    }
    key->point = point;
    key->flags |= kCiKeyResolved;
}

// Applied to the front key. Stay and follow together (opcode 33) mean the actor is looked up again
// at every step. A key from opcode 29 has follow alone, so once it is at the front and resolved
// its point is frozen, even if the actor walks on.
bool CiLookAtNeedsResolving(const CiCliLookAtKey &key) {
    return !(key.flags & kCiKeyResolved) || (key.flags & (kCiKeyStay | kCiKeyFollow)) == (kCiKeyStay | kCiKeyFollow);
}

// Opcode 24 means the start orbit; its own values are replaced when the key is first needed, not
// when it is scheduled, and it goes on as an ordinary 23. CiResolveFov treats 26 and 25 the same
// way.
void CiResolveOrbit(CiCliScript *script, CiCliOrbitKey *key) {
    if (key->opcode == 24) {
        key->opcode = 23;
        key->orbit = script->startOrbit;
    }
    key->flags |= kCiKeyResolved;
}

void CiResolveFov(CiCliScript *script, CiCliFovKey *key) {
    if (key->opcode == 26) {
        key->opcode = 25;
        key->angle = script->startFov;
    }
    key->flags |= kCiKeyResolved;
}

// Makes the front the latest key already reached, skipping several after a long frame. With keys
// at 0, 2 and 5 and the clock at 3, the first is dropped, 2 is the current key and 5 the next. The
// last key is kept, so front() stays valid provided the list was not empty.
template <typename Key>
void CiDropPassed(std::deque<Key> *keys, float clock) {
    while (keys->size() > 1 && (*keys)[1].time <= clock)
        keys->pop_front();
}

// Command times count from the moment the scene is played. Keys and events are appended, not
// sorted, and CiCliScriptAdvance looks at the front, so an entry waits for those queued before it.
void CiScheduleCommand(CiCliScript *script, const CiCliCommand &c) {
    const float time = script->clock + c.time;
    switch (c.opcode) {
    case 23:
    case 24:
        script->orbits.push_back(
            CiCliOrbitKey{time, c.opcode, CiOrbitFlags(c.d), CiCliOrbit{CiBits(c.a), CiBits(c.b), CiBits(c.c), c.d}});
        break;
    case 25:
    case 26:
        script->fovs.push_back(CiCliFovKey{time, c.opcode, CiEaseFlags(c.b), uint8_t(c.b), CiBits(c.a)});
        break;
    case 29:
    case 30:
    case 31:
    case 32:
    case 33: {
        // Opcode 33 gets no interpolate flag: the view cuts to the actor at the key's time and
        // then follows it. Opcode 29 may glide there, according to its ease byte.
        uint8_t flags = c.opcode == 33 ? uint8_t(kCiKeyStay | kCiKeyFollow) : CiEaseFlags(c.b);
        if (c.opcode == 29)
            flags |= kCiKeyFollow;
        script->lookAts.push_back(CiCliLookAtKey{time, c.opcode, flags, uint8_t(c.b), c.a, c.c, {}});
        break;
    }
    // These two leave neither key nor event, so they do not count as pending in
    // CiCliScriptEventCount.
    case 8:
    case 9:
        break;
    default:
        script->events.push_back(CiCliEvent{time, c.opcode, c.group, c.a, c.b, c.c});
        break;
    }
}

}  // namespace

// Needs a non-empty track whose front key is due. Holds the front orbit unless the next key
// interpolates; then distance, yaw and pitch are blended towards it.
void CiCliStepOrbit(CiCliScript *script) {
    std::deque<CiCliOrbitKey> &keys = script->orbits;
    CiDropPassed(&keys, script->clock);
    CiCliOrbitKey &k0 = keys.front();
    if (!(k0.flags & kCiKeyResolved))
        CiResolveOrbit(script, &k0);
    if (keys.size() < 2 || !(keys[1].flags & kCiKeyInterpolate)) {
        script->orbit = k0.orbit;
        return;
    }
    CiCliOrbitKey &k1 = keys[1];
    if (!(k1.flags & kCiKeyResolved))
        CiResolveOrbit(script, &k1);
    // Runs at every step because the code below may have moved k1 by a full turn last time;
    // wrapping first keeps those turns from adding up.
    k0.orbit.yaw = CiCliWrapAngle(k0.orbit.yaw);
    k1.orbit.yaw = CiCliWrapAngle(k1.orbit.yaw);
    // No direction was asked for, so the shorter way is picked once and stored in the flags; later
    // steps must not change their mind midway. From yaw 3.0 to -3.0 the difference of -6.0 wraps
    // to about 0.28, a positive turn, and k1 becomes about 3.28.
    if (!(k1.flags & (kCiKeyTurnNegative | kCiKeyTurnPositive))) {
        const float shorter = CiCliWrapAngle(k1.orbit.yaw - k0.orbit.yaw);
        k1.flags |= shorter > 0.0f ? kCiKeyTurnPositive : kCiKeyTurnNegative;
    }
    if ((k1.flags & kCiKeyTurnPositive) && k1.orbit.yaw < k0.orbit.yaw)
        k1.orbit.yaw += kCiCamTwoPi;
    else if ((k1.flags & kCiKeyTurnNegative) && k1.orbit.yaw > k0.orbit.yaw)
        k1.orbit.yaw -= kCiCamTwoPi;
    const float u = CiProgress(k0.time, k1.time, k1.flags, script->clock);
    script->orbit.distance = CiLerp(k0.orbit.distance, k1.orbit.distance, u);
    script->orbit.yaw = CiLerp(k0.orbit.yaw, k1.orbit.yaw, u);
    script->orbit.pitch = CiLerp(k0.orbit.pitch, k1.orbit.pitch, u);
    // Not blended: the next key's word applies from the start of the move.
    script->orbit.extra = k1.orbit.extra;
}

void CiCliStepFov(CiCliScript *script) {
    std::deque<CiCliFovKey> &keys = script->fovs;
    CiDropPassed(&keys, script->clock);
    CiCliFovKey &k0 = keys.front();
    if (!(k0.flags & kCiKeyResolved))
        CiResolveFov(script, &k0);
    if (keys.size() >= 2 && (keys[1].flags & kCiKeyInterpolate)) {
        CiCliFovKey &k1 = keys[1];
        if (!(k1.flags & kCiKeyResolved))
            CiResolveFov(script, &k1);
        // A linear move from 60 degrees at 1 s to 90 degrees at 3 s gives 75 at 2 s.
        script->fov = CiLerp(k0.angle, k1.angle, CiProgress(k0.time, k1.time, k1.flags, script->clock));
    } else {
        script->fov = k0.angle;
    }
    // Not (x in range): a NaN falls back too.
    if (!(script->fov >= kCiFovTrackLow && script->fov <= kCiFovTrackHigh))
        script->fov = kCiDefaultFov;
}

void CiCliStepLookAt(CiCliScript *script) {
    std::deque<CiCliLookAtKey> &keys = script->lookAts;
    CiDropPassed(&keys, script->clock);
    CiCliLookAtKey &k0 = keys.front();
    if (CiLookAtNeedsResolving(k0))
        CiResolveLookAt(script, &k0);
    // Set from the next key alone, so the flag is reported even while a stay key at the front
    // holds the point.
    const bool moving = keys.size() >= 2 && (keys[1].flags & kCiKeyInterpolate);
    if (moving)
        script->flags |= kCiScriptLookAtMoving;
    else
        script->flags &= ~kCiScriptLookAtMoving;
    if (!moving || (k0.flags & kCiKeyStay)) {
        script->lookAt = k0.point;
        return;
    }
    CiCliLookAtKey &k1 = keys[1];
    // A follow target is looked up at every step, so the glide ends at the actor's present place
    // rather than where it stood at the start.
    if (!(k1.flags & kCiKeyResolved) || (k1.flags & kCiKeyFollow))
        CiResolveLookAt(script, &k1);
    const float u = CiProgress(k0.time, k1.time, k1.flags, script->clock);
    script->lookAt = CiCliPoint{CiLerp(k0.point.x, k1.point.x, u), CiLerp(k0.point.y, k1.point.y, u),
                                CiLerp(k0.point.z, k1.point.z, u)};
}

// Scene 1 begins the cinematic and scene 0 schedules its commands without touching the camera. An
// index past the table is ignored.
void CiCliScriptPlayScene(CiCliScript *script, uint32_t scene) {
    if (scene >= script->scenes.size())
        return;
    if (scene == 1) {
        // Must come before the keys and commands below, whose times are all taken from the clock.
        script->clock = 0.0f;
        script->world->sampleCamera(&script->startOrbit, &script->startLookAt);
        script->fov = script->startFov = kCiDefaultFov;
        script->orbit = script->startOrbit;
        script->lookAt = script->startLookAt;
        script->flags |= kCiScriptStarted;
    }
    if (scene != 0) {
        // Anchors the present camera at the present time, so that an interpolating first key of
        // the scene has something to start from. The look-at anchor is marked resolved beforehand;
        // otherwise opcode 30 would look up position token 0 and lose the point.
        script->orbits.push_back(CiCliOrbitKey{script->clock, 23, 0, script->orbit});
        script->fovs.push_back(CiCliFovKey{script->clock, 25, 0, 0, script->fov});
        script->lookAts.push_back(CiCliLookAtKey{script->clock, 30, kCiKeyResolved, 0, 0, 0, script->lookAt});
    }
    const CiCliScene range = script->scenes[scene];
    for (uint32_t i = 0; i < range.count; ++i)
        CiScheduleCommand(script, script->commands[range.start + i]);
}

// Steps a track when its front key is due; an empty track leaves its last value standing. Events
// run after the tracks.
void CiCliScriptAdvance(CiCliScript *script, float seconds) {
    script->clock += seconds;
    if (!script->orbits.empty() && script->orbits.front().time <= script->clock)
        CiCliStepOrbit(script);
    if (!script->fovs.empty() && script->fovs.front().time <= script->clock)
        CiCliStepFov(script);
    if (!script->lookAts.empty() && script->lookAts.front().time <= script->clock)
        CiCliStepLookAt(script);
    while (!script->events.empty() && script->events.front().time <= script->clock) {
        // Copied and removed before it runs, because command 90 inserts into the same queue.
        // Events inserted with a time already reached still run in this call, so a long frame
        // catches up.
        const CiCliEvent event = script->events.front();
        script->events.pop_front();
        CiCliRunEvent(script, event);
    }
}

void CiCliScriptGetCamera(CiCliScript *script, float cameraPos[3], float lookAt[3], float *fov, uint32_t *flags) {
    lookAt[0] = script->lookAt.x;
    lookAt[1] = script->lookAt.y;
    lookAt[2] = script->lookAt.z;
    const CiCliOrbit &o = script->orbit;
    if (o.distance == 0.0f) {
        // The server promises a distance; without one the view keeps the
        // last camera rather than standing in the look-at point.
        if (!script->zeroDistanceLogged) {
            script->zeroDistanceLogged = true;
            LogPrintf(2,
                      "Cinematic Camera: mission=%d, t=%g, lookAt=(%g,%g,%g) cam=(%g,%g,%d) lookAtStart=(%g,%g,%g), "
                      "flags=%x",
                      int32_t(script->world->mapId()), script->clock, script->lookAt.x, script->lookAt.y,
                      script->lookAt.z, o.yaw, o.pitch, int32_t(o.extra), script->startLookAt.x, script->startLookAt.y,
                      script->startLookAt.z, script->flags);
        }
        // No earlier camera to keep: start at the look-at point, shifted by the height offset.
        if (!script->haveCamera) {
            script->lastCamera[0] = lookAt[0];
            script->lastCamera[1] = lookAt[1];
            script->lastCamera[2] = lookAt[2] - script->heightOffset;
        }
    } else {
        // Spherical to Cartesian with negative z as up: distance 1000, yaw 0 and a pitch of 30
        // degrees put the camera 866 along x and 500 above the look-at point. The height offset
        // moves the camera but not the look-at point.
        const float flat = o.distance * std::cos(o.pitch);
        script->lastCamera[0] = lookAt[0] + flat * std::cos(o.yaw);
        script->lastCamera[1] = lookAt[1] + flat * std::sin(o.yaw);
        script->lastCamera[2] = lookAt[2] + -o.distance * std::sin(o.pitch) - script->heightOffset;
    }
    script->haveCamera = true;
    cameraPos[0] = script->lastCamera[0];
    cameraPos[1] = script->lastCamera[1];
    cameraPos[2] = script->lastCamera[2];
    *fov = script->fov >= kCiFovTrackLow && script->fov <= kCiFovOutHigh ? script->fov : kCiDefaultFov;
    *flags = (script->flags & kCiScriptLookAtMoving) ? 2u : 0u;
}

// Drops all pending keys and events, so the ending flag meets an empty event queue, and puts the
// camera back to its start values. Sounds play on until CiCliScriptDestroy.
void CiCliScriptAbort(CiCliScript *script) {
    script->flags |= kCiScriptEnding;
    script->orbits.clear();
    script->fovs.clear();
    script->lookAts.clear();
    script->events.clear();
    script->orbit = script->startOrbit;
    script->fov = script->startFov;
    script->lookAt = script->startLookAt;
}
