// The sky: domes and sun.
#include "Engine/Map/EnvInt.h"

// filled by the sky module
void EnvSkyInit(EnvSky *sky, Environment *env, float radius) {
    sky->key = -2;
    sky->environment = env;
    sky->radius = radius;
}
// filled by the sky module
void EnvSkyAddWeight(EnvSky *, int32_t, float) {}
// filled by the sky module
void EnvSkyNormalise(EnvSky *, float) {}
// filled by the sky module
void EnvSkyUpdate(EnvSky *, float, Environment *, const EnvParams *) {}
// filled by the sky module
void EnvSkyRender(EnvSky *, const EnvSkyParams *, CArray<void *> *) {}
// filled by the sky module
void EnvSkyRegisterTexture(EnvSky *, const char16_t *) {}
// filled by the sky module
void EnvSkyMarkStale(EnvSky *sky) {
    sky->key = -2;
}
// filled by the sky module
void EnvSkyDestroy(EnvSky *) {}
