// Zone level grids and rendering: five ring windows of cells around the
// viewer, their visible lists and the fades.
#include "Engine/Map/ZnInt.h"

void ZnMapInit(ZnZones *zones, const MapRect &rect, uint32_t mapFlags) {
    // filled by the level-grid module
    zones->map.rect = rect;
    zones->map.mapFlags = mapFlags;
    zones->map.detail = ZnGetDetail();
}

void ZnMapRelease(ZnZones *) {
    // filled by the level-grid module
}

void ZnRebuildAll(ZnZones *) {
    // filled by the level-grid module
}

float ZnDistanceFade(const ZnZoneMap *, const IZones::Instance &) {
    // filled by the level-grid module
    return 1.0f;
}

void ZnUpdate(ZnZones *zones, const Vec3 &, const Vec3 &) {
    // filled by the level-grid module
    ASSERT(zones);
}

void ZnRender(ZnZones *zones, uint32_t, float, float, uint32_t, CArray<void *> *) {
    // filled by the level-grid module
    ASSERT(zones);
}

void ZnSetActive(ZnZones *zones, uint32_t active) {
    ASSERT(zones);
    zones->map.frozen = active ? 0 : 1;
}
