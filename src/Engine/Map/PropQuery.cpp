// The props' queries: rays, altitudes, and the data requests of the path
// and sight builders.
#include "Engine/Map/PropInt.h"

// filled by the module
uint32_t PrGetCount(const PrProps *props) {
    ASSERT(props);
    return props->props.count;
}
// filled by the module
HModel PrGetModel(const PrProps *, uint32_t) {
    return nullptr;
}
// filled by the module
uint32_t PrIntersectBounds(const PrProps *, uint32_t, const Vec3 &, const Vec3 &, float *) {
    return 0;
}
// filled by the module
uint32_t PrIntersectModel(const PrProps *, uint32_t, const Vec3 &, const Vec3 &, float *) {
    return 0;
}
// filled by the module
uint32_t PrCastRay(const PrProps *, const Vec3 &, const Vec3 &, float *, uint32_t *ordinal, uint32_t *part) {
    *ordinal = 0;
    *part = 0;
    return 0;
}
// filled by the module
uint32_t PrQueryAltitude(const PrProps *, uint32_t, uint32_t, const Vec3 &, float, float *result) {
    *result = 0.0f;
    return 0;
}
// filled by the module
const uint16_t *PrGetPlaneOwners(const PrProps *props, uint32_t *count) {
    *count = props->planeOwners.count;
    return props->planeOwners.data;
}
// filled by the module
void PrAppendPathData(const PrProps *, CArray<PrPathPoint> *, CArray<Vec2> *) {}
// filled by the module
void PrExportPlacements(const PrProps *, CArray<PrPlacementExport> *) {}
