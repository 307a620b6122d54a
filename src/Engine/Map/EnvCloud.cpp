// The cloud layer over the map.
#include "Engine/Map/EnvInt.h"

// filled by the cloud module
void EnvCloudInit(EnvCloudLayer *cloud, Environment *env) {
    cloud->key = -2;
    cloud->environment = env;
}
// filled by the cloud module
void EnvCloudBuildAlpha(EnvCloudLayer *, TrnTerrain *) {}
// filled by the cloud module
void EnvCloudAddWeight(EnvCloudLayer *, int32_t, float) {}
// filled by the cloud module
void EnvCloudNormalise(EnvCloudLayer *, float) {}
// filled by the cloud module
void EnvCloudUpdate(EnvCloudLayer *, float, const Vec3 &) {}
// filled by the cloud module
void EnvCloudRender(EnvCloudLayer *, const Vec3 &, CArray<void *> *) {}
// filled by the cloud module
void EnvCloudMarkStale(EnvCloudLayer *cloud) {
    cloud->key = -2;
}
// filled by the cloud module
void EnvCloudDestroy(EnvCloudLayer *) {}
