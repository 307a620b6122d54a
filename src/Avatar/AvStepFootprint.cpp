// The footprints' steps: empty until the footprints are built.
#include "Avatar/AvIfaceInt.h"

void AvFootprintInit() {}

void AvFootprintShutdown() {}

void AvFootprintCollect(CArray<HGrModel> *, float) {}

const uint8_t *AvFootprintTrail(uint32_t *columns, uint32_t *rows) {
    *columns = 0;
    *rows = 0;
    return nullptr;
}
