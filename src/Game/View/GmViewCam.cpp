// The game camera as the view calls it: every camera call of the view goes
// through this file, so that the camera's own module plugs in at one place.
// Until it does, the camera is the least one: it follows the agent it was
// told to follow (the controlled character), 600 units behind and 250 above
// it along its facing, a running cinematic's script taking it over, with the
// default field of view; the requests and settings are kept for it.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/View/GmViewInt.h"

namespace gm_cam {

constexpr float kBehind = 600.0f, kAbove = 250.0f;
constexpr float kDefaultFov = 1.3089969f;  // 75 degrees, vertical
constexpr float kDegrees = 0.017453292f;
constexpr float kMinSensitivity = 0.001f;
constexpr uint32_t kRequests = 11;
constexpr float kStartAbove = 80.0f, kStartAway = 400.0f, kStartPitch = 0.224f;

struct Camera {
    uint32_t followed = 0;
    uint32_t requests[kRequests] = {};
    uint32_t invertY = 0;
    float rotate[2] = {};
    float fov = kDefaultFov;
    float sensitivity = 1.0f;
    Vec3 eye{}, lookAt{};
};
Camera g_cam;

}  // namespace gm_cam

void GmViewCamReset() {
    using namespace gm_cam;
    GmViewLogCall("GmCamReset");
    const float fov = g_cam.fov, sensitivity = g_cam.sensitivity;
    g_cam = Camera{};
    g_cam.fov = fov;
    g_cam.sensitivity = sensitivity;
}

void GmViewCamSetRequest(uint32_t request, uint32_t on) {
    using namespace gm_cam;
    ASSERTMSG(request < kRequests, "GmCam: request out of range");
    if (request < kRequests)
        g_cam.requests[request] = on ? 1 : 0;
}

void GmViewCamSetInvertY(uint32_t on) {
    using namespace gm_cam;
    g_cam.invertY = on ? 1 : 0;
}

void GmViewCamSetRotateRate(float x, float y) {
    using namespace gm_cam;
    g_cam.rotate[0] = x;
    g_cam.rotate[1] = y;
}

uint32_t GmViewCamUpdate(float seconds, Vec3 *eye, Vec3 *lookAt, float *fov) {
    using namespace gm_cam;
    const uint32_t id = g_cam.followed ? g_cam.followed : ChCliGetControlledAgentId();
    if (!id || !AgAgentTestFlag(id))
        return 0;
    float xy[2], dir[2];
    AgGetAgentPoint(xy, id);
    AgGetAgentDirection(dir, id);
    const float z = MapIsLoaded() ? MapGetAltitude(MapPoint{xy[0], xy[1], 0}, 0.0f) : 0.0f;
    g_cam.lookAt = Vec3{xy[0], xy[1], z};
    g_cam.eye = Vec3{xy[0] - dir[0] * kBehind, xy[1] - dir[1] * kBehind, z - kAbove};
    float f = g_cam.fov;
    if (CiCliIsCinematicActive()) {
        float position[3] = {g_cam.eye.x, g_cam.eye.y, g_cam.eye.z};
        float at[3] = {g_cam.lookAt.x, g_cam.lookAt.y, g_cam.lookAt.z};
        uint32_t flags = 0;
        float scripted = f;
        CiCliUpdateCamera(position, at, seconds, &scripted, &flags);
        g_cam.eye = Vec3{position[0], position[1], position[2]};
        g_cam.lookAt = Vec3{at[0], at[1], at[2]};
        // A script's field of view of 0 keeps the current one.
        if (scripted != 0.0f)
            f = scripted;
    }
    *eye = g_cam.eye;
    *lookAt = g_cam.lookAt;
    *fov = f;
    return 1;
}

void GmViewCamGetStartView(const Vec3 &mapPoint, float yaw, Vec3 *eye, Vec3 *lookAt) {
    using namespace gm_cam;
    const float ground = MapIsLoaded() ? MapGetAltitude(MapPoint{mapPoint.x, mapPoint.y, 0}, 0.0f) : mapPoint.z;
    *lookAt = Vec3{mapPoint.x, mapPoint.y, ground - kStartAbove};
    const float across = kStartAway * std::cos(kStartPitch);
    *eye = Vec3{lookAt->x - across * std::cos(yaw), lookAt->y - across * std::sin(yaw),
                lookAt->z - kStartAway * std::sin(kStartPitch)};
}

void GmViewCamSetFov(float degrees) {
    using namespace gm_cam;
    g_cam.fov = degrees * kDegrees;
}

void GmViewCamSetSensitivity(float value) {
    using namespace gm_cam;
    g_cam.sensitivity = value < kMinSensitivity ? kMinSensitivity : value;
}

void GmViewCamOnUiMessage(uint32_t id, uintptr_t value) {
    using namespace gm_cam;
    switch (id) {
    case UI_MSG_PLAYER_AGENT_SET:
        g_cam.followed = UiArg<UI_MSG_PLAYER_AGENT_SET>(value);
        break;
    case UI_MSG_CHAR_AVATAR_REMOVED:
        if (g_cam.followed == UiArg<UI_MSG_CHAR_AVATAR_REMOVED>(value))
            g_cam.followed = 0;
        break;
    case UI_MSG_CINEMATIC_CAMERA_QUERY:
        if (const CiCliMsgCameraQuery *q = UiArg<UI_MSG_CINEMATIC_CAMERA_QUERY>(value)) {
            const GmViewState &s = GmViewS();
            q->position[0] = s.eye.x, q->position[1] = s.eye.y, q->position[2] = s.eye.z;
            q->lookAt[0] = s.lookAt.x, q->lookAt[1] = s.lookAt.y, q->lookAt[2] = s.lookAt.z;
            *q->fov = s.fov != 0.0f ? s.fov : g_cam.fov;
        }
        break;
    default:
        break;
    }
}
