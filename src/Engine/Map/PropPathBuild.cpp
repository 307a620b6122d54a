// The props' pathing outlines, worked out once when the Props chunk is
// expanded.
#include "Engine/Map/PropInt.h"

int PrPathBuild(uint32_t, uint8_t *, uint32_t, const char16_t *, MsProgress *, CArray<PrPathPoint> *,
                CArray<uint16_t> *, CArray<Vec3> *) {
    return 0;
}
