// The environment's lights.
#include "Engine/Map/EnvInt.h"

// filled by the lights module
void EnvLightsInit(EnvLights *, const MapRect &, const EnvLightParams *) {}
// filled by the lights module
void EnvLightsUpdate(EnvLights *, const Vec3 &, const EnvLightParams *, const EnvLightParams *) {}
// filled by the lights module
void EnvSelectLightZone(EnvLights *, uint32_t) {}
// filled by the lights module
void EnvLightsDestroy(EnvLights *) {}
