// The environment's light and sun as the avatars' shadows read them: the
// light record (which 0) and the sun record (which 1) of the current map.
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/MapInt.h"

namespace {

// The environment lights the shade with its ambient colour and has no bias
// of its own; the intensity is the sun's on the byte scale of the chunk.
void EnvRecordLight(const EnvLightParams &light, MapEnvLightRecord *out) {
    *out = MapEnvLightRecord{};
    for (uint32_t i = 0; i < 3; ++i) {
        out->shadowColor[i] = light.ambientColour[i];
        out->lightColor[i] = light.sunColour[i];
    }
    out->shadowColor[3] = out->lightColor[3] = 255;
    out->shadowBias = 0.0f;
    out->intensity = light.sunIntensity * 255.0f;
}

}  // namespace

void MapGetEnvRecord(uint32_t which, void *out) {
    ASSERTMSG(which <= 1, "environment record 0 or 1");
    const CMap *map = MapGetCurrent();
    EnvLightParams light{};
    const bool lit = map && map->environment;
    if (lit)
        EnvGetLightParams(map->environment, &light);
    if (which == 0) {
        auto *record = static_cast<MapEnvLightRecord *>(out);
        if (lit)
            EnvRecordLight(light, record);
        else
            *record = MapEnvLightRecord{{0, 0, 0, 255}, 0.0f, {255, 255, 255, 255}, 255.0f};
        return;
    }
    auto *sun = static_cast<MapEnvSunRecord *>(out);
    *sun = MapEnvSunRecord{};
    const Vec3 d = lit ? EnvGetSunDirection(map->environment) : Vec3{0.0f, 0.0f, 1.0f};
    sun->direction[0] = d.x;
    sun->direction[1] = d.y;
    sun->direction[2] = d.z;
    sun->intensity = lit ? light.sunIntensity : 0.0f;
    sun->elevation = lit ? light.sunAngle : 1.5707964f;
}
