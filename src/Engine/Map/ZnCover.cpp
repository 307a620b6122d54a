// Ground cover: the ground-texture table, the texture atlas and the
// clusters of 4 x 4 level-0 cells.
#include "Engine/Map/ZnInt.h"

void ZnGroundTexturesLoad(ZnGroundTable *, uint32_t, const char16_t *const *, const uint8_t *) {
    // filled by the ground-cover module
}

IZones::GroundTexture *ZnGroundTextureGet(const ZnGroundTable *, const char16_t *) {
    // filled by the ground-cover module
    return nullptr;
}

int ZnGroundSizes(const ZnGroundTable *, uint32_t, const char16_t *const *, uint32_t *) {
    // filled by the ground-cover module
    return 0;
}

void ZnGroundTableRelease(ZnGroundTable *) {
    // filled by the ground-cover module
}

int ZnBuildGroundAtlas(ZnZones *) {
    // filled by the ground-cover module
    return 1;
}

void ZnReleaseGroundAtlas(ZnZones *) {
    // filled by the ground-cover module
}

IZones::Cluster *ZnClusterAt(ZnZones *, int32_t, int32_t) {
    // filled by the ground-cover module
    return nullptr;
}

void ZnBuildCluster(ZnZones *, int32_t, int32_t) {
    // filled by the ground-cover module
}

void ZnReleaseCluster(ZnZones *, int32_t, int32_t) {
    // filled by the ground-cover module
}

void ZnClusterFade(const ZnZoneMap *, IZones::Cluster *) {
    // filled by the ground-cover module
}

void ZnRenderClusters(ZnZones *, uint32_t, CArray<void *> *) {
    // filled by the ground-cover module
}
