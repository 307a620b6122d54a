// The environment's lights: the sun in the graphics core's default light
// zone with the ambient colour beside it, a copy of the sun in zone B, and in
// zone A a white light at a share of the sun's strength that follows the
// camera, shining from above and behind it so that what the camera looks at
// is lit from the front. Colours and the sun's direction go to the core only
// when the environment changes them.
//
// A light's first colour is what the device takes as its diffuse colour and
// the second its ambient colour: the sun's colour goes first, the ambient
// second, from the moment the lights are made. (Setting the ambient as the
// first colour at creation would leave the sun without its own colour, and
// the scene without an ambient term, until the sun's colour first changed.)
#include <cmath>

#include "Base/rtl/Log.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/EnvSkyInt.h"

namespace {

constexpr float kCameraLightTurn = 3.14159265358979323846f / 3.0f;
constexpr uint8_t kWhite[3] = {255, 255, 255};
constexpr uint32_t kZoneGridCells = 32;

bool SameBytes(const uint8_t *a, const uint8_t *b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

HGrLight MakeSun(HGrLightZone zone, const EnvLightParams &p, const Vec3 &direction) {
    HGrLight l = zone ? GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, p.sunColour, p.sunIntensity)
                      : GrLightCreate(GR_LIGHT_DIRECTIONAL, p.sunColour, p.sunIntensity);
    if (l) {
        GrLightSetDirection(l, &direction, 0);
        GrLightSetSecondaryColor(l, p.ambientColour, p.ambientIntensity);
    }
    return l;
}

void Close(HHandle h) {
    if (h)
        HandleClose(h);
}

}  // namespace

Vec3 EnvSunDirection(float angle) {
    return Vec3{std::cos(angle), 0.0f, std::sin(angle)};
}

Vec3 EnvCameraLightDirection(const Vec3 &view) {
    const Vec3 u{-view.x, -view.y, -view.z};
    Vec3 a{view.y, -view.x, 0.0f};
    if (!Vec3Normalize(&a))
        return u;  // looking straight up or down: no horizontal axis to turn about
    static const float c = std::cos(kCameraLightTurn), s = std::sin(kCameraLightTurn);
    const Vec3 cross{u.y * a.z - u.z * a.y, u.z * a.x - u.x * a.z, u.x * a.y - u.y * a.x};
    const float dot = a.x * u.x + a.y * u.y + a.z * u.z;
    return Vec3{u.x * c + cross.x * s + a.x * dot * (1.0f - c), u.y * c + cross.y * s + a.y * dot * (1.0f - c),
                u.z * c + cross.z * s + a.z * dot * (1.0f - c)};
}

void EnvLightsInit(EnvLights *lights, const MapRect &rect, const EnvLightParams *light) {
    lights->sunDirection = EnvSunDirection(light->sunAngle);
    lights->sunLight = MakeSun(nullptr, *light, lights->sunDirection);
    lights->zoneA = GrLightZoneCreate(0);
    lights->cameraLight = GrLightCreateInZone(lights->zoneA, GR_LIGHT_DIRECTIONAL, kWhite,
                                              light->sunIntensity * kEnvCameraLightShare);
    lights->cameraDirection = Vec3{0.0f, 0.0f, 0.0f};  // none yet: the first update gives one
    lights->zoneB = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
    lights->sunLightB = MakeSun(lights->zoneB, *light, lights->sunDirection);
    const float area[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    GrLightZoneSetBounds(nullptr, area, kZoneGridCells);
}

void EnvLightsUpdate(EnvLights *lights, const Vec3 &view, const EnvLightParams *current,
                     const EnvLightParams *next) {
    lights->sunDirection = EnvSunDirection(next->sunAngle);
    const HGrLight suns[2] = {lights->sunLight, lights->sunLightB};
    if (!SameBytes(next->sunColour, current->sunColour) || next->sunIntensity != current->sunIntensity) {
        for (HGrLight l : suns)
            if (l)
                GrLightSetColor(l, next->sunColour, next->sunIntensity);
        if (lights->cameraLight)
            GrLightSetColor(lights->cameraLight, kWhite, next->sunIntensity * kEnvCameraLightShare);
    }
    if (!SameBytes(next->ambientColour, current->ambientColour) ||
        next->ambientIntensity != current->ambientIntensity)
        for (HGrLight l : suns)
            if (l)
                GrLightSetSecondaryColor(l, next->ambientColour, next->ambientIntensity);
    if (next->sunAngle != current->sunAngle)
        for (HGrLight l : suns)
            if (l)
                GrLightSetDirection(l, &lights->sunDirection, 0);
    if (lights->cameraLight) {
        // Only a new direction is given: every change of a light sends it to
        // the device again.
        const Vec3 d = EnvCameraLightDirection(view);
        const Vec3 &was = lights->cameraDirection;
        if (d.x != was.x || d.y != was.y || d.z != was.z) {
            lights->cameraDirection = d;
            GrLightSetDirection(lights->cameraLight, &d, 0);
        }
    }
}

void EnvSelectLightZone(EnvLights *lights, uint32_t kind) {
    switch (kind) {
    case 0:
        GrLightZoneUseDefault();
        break;
    case 1:
        GrLightZoneSetCurrent(lights->zoneA);
        break;
    case 2:
        GrLightZoneSetCurrent(lights->zoneB);
        break;
    default:
        ASSERTMSG(kind <= 2, "EnvSelectLightZone: no such light zone");
        break;
    }
}

void EnvLightsDestroy(EnvLights *lights) {
    Close(HandleOf(lights->sunLight));
    Close(HandleOf(lights->zoneA));
    Close(HandleOf(lights->cameraLight));
    Close(HandleOf(lights->sunLightB));
    Close(HandleOf(lights->zoneB));
    *lights = EnvLights{};
}
