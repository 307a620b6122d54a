// The game camera as the view calls it: every camera call of the view goes
// through this file, the one place the view meets the camera's module
// (GmCamApi.h): its reset and requests at creation, its update into the
// view's snapshot each frame, the settings of the options and the camera's
// rows of the view's UI messages (the followed agent, a cinematic's view
// query, the effects on the own character).
#include <bit>
#include <cmath>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliBuff.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Game/View/GmCamApi.h"
#include "Game/View/GmCamInt.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GvInt.h"

void GmViewCamReset() {
    GmViewLogCall("GmCamReset");
    GmCamReset();
}

void GmViewCamFollowOwn() {
    const GmCamWorld &world = GmCamGetWorld();
    uint32_t own = world.playerAgent();
    if (!own)
        own = ChCliGetControlledAgentId();
    if (own && world.agentValid(own) && own != GmCamGetFollowedAgent())
        GmCamFollowAgent(own);
}

void GmViewCamSetRequest(uint32_t request, uint32_t on) {
    GmCamSetModeRequest(request, on ? 1 : 0);
}

void GmViewCamSetInvertY(uint32_t on) {
    GmCamSetInvertY(on ? 1 : 0);
}

void GmViewCamSetRotateRate(float x, float y) {
    GmCamSetRotateRate(x, y);
}

uint32_t GmViewCamUpdate(float seconds, Vec3 *eye, Vec3 *lookAt, float *fov) {
    // A camera left without an agent (the own character's avatar made again,
    // its naming missed) takes the own character up again once its avatar
    // is there; observing, the server names whom to follow.
    if (!GmCamGetFollowedAgent() && !MsCliIsObserving() && GmCamGetMode() == kGmCamModeFollow)
        GmViewCamFollowOwn();
    // The camera writes only when its controller produced a view; the
    // snapshot keeps the last one otherwise.
    const GmViewState &s = GmViewS();
    *eye = s.eye;
    *lookAt = s.lookAt;
    *fov = s.fov;
    GmCamUpdate(seconds, eye, lookAt, fov);
    // Until the camera has given a view (no own character in the map yet,
    // or one the server never names) the world is seen from the entry's
    // start view.
    Vec2 start{};
    float heading = 0.0f;
    if (*fov == 0.0f && GvGameStart(&start, &heading)) {
        GmCamGetStartView(start, eye, heading, lookAt);
        *fov = kGmCamDefaultFov;
    }
    return 1;
}

void GmViewCamGetStartView(const Vec3 &mapPoint, float yaw, Vec3 *eye, Vec3 *lookAt) {
    GmCamGetStartView(Vec2{mapPoint.x, mapPoint.y}, eye, yaw, lookAt);
}

void GmViewCamSetFov(float degrees) {
    GmCamSetFov(degrees);
}

void GmViewCamSetSensitivity(float value) {
    GmCamSetSensitivity(value);
}

void GmViewNoteCamera() {
    const GmViewState &s = GmViewS();
    LogPrintf(1, "GmCam: mode %u followed %u eye %.9g %.9g %.9g look-at %.9g %.9g %.9g fov %.9g", uint32_t(GmCamGetMode()),
              GmCamGetFollowedAgent(), double(s.eye.x), double(s.eye.y), double(s.eye.z), double(s.lookAt.x),
              double(s.lookAt.y), double(s.lookAt.z), double(s.fov));
}

namespace gm_view_cam {

// A shake far from the own character is weaker: it loses 0.0032 of its
// magnitude a world unit and is not felt once nothing is left.
constexpr float kShakeFalloff = 0.0032f;

// The own character's avatar: what stands somewhere in the world.
uint32_t OwnAgent() {
    return GmCamGetWorld().playerAgent();
}

float WordFloat(uint32_t word) {
    return std::bit_cast<float>(word);
}

// The words come from the server and from scripts: a value that is not a
// number would carry into every eye point that follows.
bool Finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

void Shake(float magnitude, float duration) {
    if (Finite(magnitude, duration))
        GmCamShake(magnitude, duration);
}

void ShakeAt(float magnitude, float duration, float distance) {
    const float m = magnitude - kShakeFalloff * distance;
    if (m > 0.0f)
        Shake(m, duration);
}

// {magnitude, duration, agent}: felt by the distance in space between the
// own character and that agent.
void ShakeAtAgent(const uint32_t *w) {
    const GmCamWorld &world = GmCamGetWorld();
    const uint32_t own = OwnAgent();
    if (!own || !world.agentValid(own) || !w[2] || !world.agentValid(w[2]))
        return;
    float a[3], b[3];
    world.position(a, own);
    world.position(b, w[2]);
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    ShakeAt(WordFloat(w[0]), WordFloat(w[1]), std::sqrt(dx * dx + dy * dy + dz * dz));
}

// {magnitude, duration, x, y, ...}: by the distance on the ground.
void ShakeAtPoint(const uint32_t *w) {
    const GmCamWorld &world = GmCamGetWorld();
    const uint32_t own = OwnAgent();
    if (!own || !world.agentValid(own))
        return;
    float a[3];
    world.position(a, own);
    const float dx = a[0] - WordFloat(w[2]), dy = a[1] - WordFloat(w[3]);
    ShakeAt(WordFloat(w[0]), WordFloat(w[1]), std::sqrt(dx * dx + dy * dy));
}

}  // namespace gm_view_cam

void GmViewCamOnUiMessage(uint32_t id, uintptr_t value) {
    using namespace gm_view_cam;
    switch (id) {
    case UI_MSG_PLAYER_AGENT_SET:
        GmCamFollowAgent(UiArg<UI_MSG_PLAYER_AGENT_SET>(value));
        break;
    case UI_MSG_CHAR_AVATAR_REMOVED:
        GmCamForgetAgent(UiArg<UI_MSG_CHAR_AVATAR_REMOVED>(value));
        break;
    case UI_MSG_CINEMATIC_CAMERA_QUERY:
        if (const CiCliMsgCameraQuery *q = UiArg<UI_MSG_CINEMATIC_CAMERA_QUERY>(value)) {
            Vec3 eye{}, lookAt{};
            float fov = 0.0f;
            GmCamGetView(&eye, &lookAt, &fov);
            q->position[0] = eye.x, q->position[1] = eye.y, q->position[2] = eye.z;
            q->lookAt[0] = lookAt.x, q->lookAt[1] = lookAt.y, q->lookAt[2] = lookAt.z;
            *q->fov = fov;
        }
        break;
    case UI_MSG_BUFF_TARGET_ADDED:
        if (const ChCliBuffAddedMsg *m = UiArg<UI_MSG_BUFF_TARGET_ADDED>(value)) {
            if (m->entry && m->agentId && m->agentId == ChCliGetControlledAgentId())
                GmCamAddEffect(*static_cast<const BuffTargetEntry *>(m->entry));
        }
        break;
    case UI_MSG_BUFF_TARGET_REMOVED:
        GmCamRemoveEffect(UiArg<UI_MSG_BUFF_TARGET_REMOVED>(value));
        break;
    case UI_MSG_OBSERVED_AGENT_SET:
        if (const AvObservedMarkerMsg *m = UiArg<UI_MSG_OBSERVED_AGENT_SET>(value))
            GmCamFocusMarker(m->markerIndex);
        break;
    case UI_MSG_SERVER_PAIR:
        if (const uint32_t *w = UiArg<UI_MSG_SERVER_PAIR>(value))
            Shake(WordFloat(w[0]), WordFloat(w[1]));
        break;
    case UI_MSG_VIEW_EFFECT_B:
        if (const CiCliMsgViewEffectB *m = UiArg<UI_MSG_VIEW_EFFECT_B>(value))
            if (Finite(m->a, m->seconds))
                GmCamShakeSmooth(m->a, m->b, m->seconds);
        break;
    case UI_MSG_SERVER_TRIPLE:
        if (const uint32_t *w = UiArg<UI_MSG_SERVER_TRIPLE>(value))
            ShakeAtAgent(w);
        break;
    case UI_MSG_SERVER_POSITION:
        if (const uint32_t *w = UiArg<UI_MSG_SERVER_POSITION>(value))
            ShakeAtPoint(w);
        break;
    default:
        break;
    }
}

// The player's mouse over the world.
void GmViewCamInput(uint32_t held, float dx, float dy) {
    GmCamInput(held, dx, dy);
}

void GmViewCamWheel(int32_t notches) {
    GmCamWheel(notches);
}

void GmViewCamFollow(uint32_t agent) {
    GmCamFollowAgent(agent);
}

void GmViewCamNoteInteract() {
    GmCamNoteInteract();
}

void GmViewCamStopLookAt() {
    GmCamSetTarget(0);
}

void GmViewCamNoteSelect() {
    GmCamNoteSelect();
}
