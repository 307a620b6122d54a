// Zone population: the instances of one cell of one level, grown the same
// on every client.
#include "Engine/Map/ZnInt.h"

uint32_t ZnPopulateCell(ZnZones *, uint32_t, int32_t, int32_t, IZones::Instance *, uint32_t *used) {
    // filled by the population module
    *used = 0;
    return 0;
}

IZones::ModelInfo *ZnModelInfoGet(ZnModelTable *, const char16_t *) {
    // filled by the population module
    return nullptr;
}

void ZnModelTableRelease(ZnModelTable *) {
    // filled by the population module
}

void ZnExportPlacements(ZnZones *zones, uint32_t minLevel, uint32_t, CArray<ZnPlacementExport> *out) {
    // filled by the population module
    ASSERT(zones && minLevel <= 4 && out);
}
