// The transform module's inside: the stacks and the view cache as one
// module object, the view record, and the test seams. For the folder only.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrTrans.h"

// A view record. The reference count is the handle object's: the cache, each
// model bound to it, and the pool (one, while the record has no id).
class GrFrustum : public GrIdObject {
public:
    GrFrustum() : GrIdObject(kGrIdView) {}

    float depth = 0.0f;  // from the near plane's centre to the far plane's
    GrTransform view{};
    GrTransform projection{};
    Plane planes[5]{};
    Vec3 corners[5]{};
    CArray<Plane> occluders{40};  // five per quad
    GrFrustum *poolNext = nullptr;
};

// One stack: entries above top are free; entries saved[level] + 1 .. top
// belong to the current level; saved[level] belongs to the enclosing one and
// is never written while this level lasts. Entry 0 is never written.
struct GrTransStack {
    GrTransform entries[kGrTransEntries];
    uint32_t top;
    uint32_t level;
    uint32_t saved[kGrTransLevels];
};

inline constexpr uint32_t kGrTransInverse = 5;  // the kept inverse of stack 0

struct GrTransModule {
    GrTransStack stacks[6];
    GrFrustum *cache = nullptr;  // holds one reference
    GrFrustum *pool = nullptr;   // released records, no id, one reference each

    GrTransModule();
};

// Built on first use, never destroyed.
GrTransModule &GrTransState();
// Every operation on stack 0 or 1 first drops the cached record.
void GrTransDropFrustum();
// A record of the current transforms apart from the cached one (which stays
// as it is, occluders and all); the caller holds its one reference.
GrFrustum *GrTransNewFrustum();
// The exit checks: no cached record, an empty pool. Runs in the graphics
// core's shutdown after the last device has gone.
void GrTransShutdown();

// A camera-space point or direction in world space: V^T (q - t) (t only for
// points), divided by the squared first-column length when V is scaled.
// REQUIRES: V without GR_TRANSFORM_NONUNIFORM.
Vec3 GrTransCameraToWorld(const GrTransform &v, const Vec3 &q, uint32_t isPoint);
// The row-vector device matrix of a perspective projection: clip w is view
// z, depth 0 at the near plane (distance / 1024) and 1 at the far one.
void GrTransformToDeviceProjection(const GrTransform *p, float out[16]);

// The table square root with 0 for 0 (the table form needs x > 0).
inline float GrFastSqrt(float x) {
    if (x == 0.0f)
        return 0.0f;
    MathFastSqrt(&x);
    return x;
}

#if VD_TEST_BUILD
// Test seams: the stacks as at start-up (REQUIRES: no cached record), the
// kept inverse's top, a stack's position, the pooled record count.
void GrTransResetForTest();
const GrTransform *GrTransGetInverseTopForTest();
void GrTransGetPositionForTest(uint32_t stack, uint32_t *top, uint32_t *level);
uint32_t GrTransPoolCountForTest();
#endif
