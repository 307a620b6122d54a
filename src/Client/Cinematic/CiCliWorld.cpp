// The program's table of what a cinematic script reaches outside: the
// frames' UI messages, the map, the sound system, post-processing and the
// text encoder.
#include <cmath>
#include <limits>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Cinematic/CiCliScript.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/PostProc.h"

namespace {

constexpr uint32_t kCiWorldEchoEvent = 0x9F04894D;
constexpr uint32_t kCiWorldSoundVariable = 0x302FD00D;

void CiPostUi(uint32_t code, const void *record) {
    FrSendUiMsg(code, reinterpret_cast<uintptr_t>(record), nullptr);
}

// The game view fills in its camera; the orbit is the camera seen from the
// look-at point.
bool CiSampleCamera(CiCliOrbit *orbit, CiCliPoint *lookAt) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float position[3] = {kInf, kInf, kInf}, target[3] = {kInf, kInf, kInf}, fov = kInf;
    const CiCliMsgCameraQuery query{position, target, &fov};
    CiPostUi(UI_MSG_CINEMATIC_CAMERA_QUERY, &query);
    const float dx = position[0] - target[0], dy = position[1] - target[1], dz = position[2] - target[2];
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz) || (dx == 0.0f && dy == 0.0f)) {
        LogPrintf(2, "Cinematic: the game view gave no usable camera");
        return false;
    }
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    *orbit = CiCliOrbit{distance, CiCliWrapAngle(std::atan2(dy / distance, dx / distance)),
                        CiCliWrapAngle(std::asin(-dz / distance)), 0};
    *lookAt = CiCliPoint{target[0], target[1], target[2]};
    return true;
}

// A token may lie off the terrain: the failing query gives 0 instead of the
// terrain query's assertion.
float CiTerrainAltitude(float x, float y) {
    return MapIsLoaded() ? MapGetAltitude(MapPoint{x, y, 0}, 0.0f) : 0.0f;
}

// The terrain's update switch belongs to the loaded map; a script played
// outside one switches nothing.
void CiTerrainUpdate(uint32_t value) {
    if (MapIsLoaded())
        MapTerrainSetUpdate(value);
}

HSound CiPlayAt(const char16_t *name, uint32_t flags, const Vec3 &at) {
    return SndPlayAt(name, flags, at, 0.0f);
}

void CiSoundStop(HSound sound, uint32_t fadeMs) {
    SndStop(sound, fadeMs);
    HandleCloseClear(&sound);
}

void CiSoundEvents(CiCliScript *script, bool on) {
    if (on) {
        SndRegisterEventCallback(CiCliEchoEvent, kCiWorldEchoEvent, script);
        SndSetGlobalVar(kCiWorldSoundVariable, 1);
    } else {
        SndSetGlobalVar(kCiWorldSoundVariable, 0);
        SndUnregisterEventCallback(kCiWorldEchoEvent);
    }
}

void CiPostTint(uint32_t rgb, float amount, float blend) {
    PostProcSetTint(0xFF000000u | rgb, amount, blend);
}

void CiFormatText(TextWords *out, uint32_t id, const char16_t *p10, const char16_t *p11) {
    const TextParam params[2] = {TextParam(10, p10), TextParam(11, p11)};
    TextEncodeElement(out, id, params, 2);
}

constexpr CiCliScriptWorld kCiRealWorld = {
    CiPostUi,       CiSampleCamera,       MapGetId,    CiTerrainAltitude, MapEnvFade,   CiTerrainUpdate, SndPlay,
    CiPlayAt,       SndSetInstanceVolume, CiSoundStop, SndGetVolume,      SndSetVolume, SndFadeVolume,   CiSoundEvents,
    PostProcFadeIn, PostProcFadeOut,      PostProcSetBloom, PostProcSetMotionBlur,   CiPostTint,   CiFormatText,
};

}  // namespace

const CiCliScriptWorld &CiCliRealScriptWorld() {
    return kCiRealWorld;
}
