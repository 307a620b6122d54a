// View records: the snapshot of the projection and camera tops with what
// culling needs in world space. A frame with one camera builds one record
// however many models are bound to it; released records wait in a pool.
#include <cmath>

#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

// A projected-space point in world space: by the kept inverse of the
// projection, then out of camera space.
Vec3 ToWorld(const GrTransform &inverse, const GrTransform &view, float x, float y, float z) {
    const Vec3 q{inverse.m[0][0] * x + inverse.m[0][1] * y + inverse.m[0][2] * z + inverse.m[0][3],
                 inverse.m[1][0] * x + inverse.m[1][1] * y + inverse.m[1][2] * z + inverse.m[1][3],
                 inverse.m[2][0] * x + inverse.m[2][1] * y + inverse.m[2][2] * z + inverse.m[2][3]};
    return GrTransCameraToWorld(view, q, 1);
}

void Build(GrFrustum *f) {
    GrTransModule &state = GrTransState();
    const GrTransStack &p = state.stacks[GR_TRANS_PROJECTION];
    const GrTransStack &v = state.stacks[GR_TRANS_VIEW];
    const GrTransStack &i = state.stacks[kGrTransInverse];
    f->view = v.entries[v.top];
    f->projection = p.entries[p.top];
    const GrTransform &inverse = i.entries[i.top];
    static constexpr float kCorners[5][3] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    Vec3 *c = f->corners;
    for (int k = 0; k < 5; ++k)
        c[k] = ToWorld(inverse, f->view, kCorners[k][0], kCorners[k][1], kCorners[k][2]);
    if (!(f->projection.flags & GR_TRANSFORM_ORTHO)) {
        f->planes[0] = MathPlaneFromPoints(c[1], c[4], c[0]);
        f->planes[1] = MathPlaneFromPoints(c[2], c[1], c[0]);
        f->planes[2] = MathPlaneFromPoints(c[3], c[2], c[0]);
        f->planes[3] = MathPlaneFromPoints(c[4], c[3], c[0]);
        f->planes[4] = MathPlaneFromPoints(c[1], c[2], c[3]);
    } else {
        Vec3 n[4];
        for (int k = 0; k < 4; ++k)
            n[k] = ToWorld(inverse, f->view, kCorners[k + 1][0], kCorners[k + 1][1], 0.0f);
        f->planes[0] = MathPlaneFromPoints(c[1], c[4], n[3]);
        f->planes[1] = MathPlaneFromPoints(c[2], c[1], n[0]);
        f->planes[2] = MathPlaneFromPoints(c[3], c[2], n[1]);
        f->planes[3] = MathPlaneFromPoints(c[4], c[3], n[2]);
        f->planes[4] = MathPlaneFromPoints(c[3], c[4], c[1]);
    }
    // The camera's own depth, with the exact square root as every camera
    // construction.
    const Vec3 nearCentre = ToWorld(inverse, f->view, 0.0f, 0.0f, 0.0009765625f);
    const Vec3 farCentre = Vec3MulScalar(Vec3Add(Vec3Add(c[1], c[2]), Vec3Add(c[3], c[4])), 0.25f);
    f->depth = std::sqrt(Vec3LengthSq(Vec3Sub(farCentre, nearCentre)));
}

// The last reference gives the id back and pools the record (the pool keeps
// that reference); any other just goes.
void Drop(GrFrustum *f) {
    if (f->RefCount() > 1) {
        f->Release();
        return;
    }
    GrIdUnregister(f);
    ArrayTruncate(&f->occluders, 0);
    GrTransModule &state = GrTransState();
    f->poolNext = state.pool;
    state.pool = f;
}

}  // namespace

void GrTransDropFrustum() {
    GrTransModule &state = GrTransState();
    GrFrustum *f = state.cache;
    if (!f)
        return;
    state.cache = nullptr;
    Drop(f);
}

GrFrustum *GrTransGetFrustum() {
    ASSERTMSG(GrDeviceExists(), "no graphics device");
    GrTransModule &state = GrTransState();
    if (state.cache)
        return state.cache;
    GrFrustum *f = state.pool;
    if (f) {
        state.pool = f->poolNext;
        f->poolNext = nullptr;
        f->type = kGrIdView;
        f->id = GrIdRegister(kGrIdView, f);
    } else {
        f = new GrFrustum;
        f->AddRef();
    }
    ASSERT(f->RefCount() == 1);
    state.cache = f;
    Build(f);
    return f;
}

GrFrustum *GrTransNewFrustum() {
    GrTransModule &state = GrTransState();
    GrFrustum *kept = state.cache;
    state.cache = nullptr;
    GrFrustum *f = GrTransGetFrustum();
    state.cache = kept;
    return f;
}

void GrTransGetFrustumPlanes(const GrFrustum *frustum, const Plane **planes, const Vec3 **corners) {
    *planes = frustum->planes;
    *corners = frustum->corners;
}

void GrTransGetFrustumInfo(const GrFrustum *frustum, uint32_t *id, const Plane **planes, float *depth,
                           uint32_t *occluderPlaneCount, const Plane **occluderPlanes) {
    *id = frustum->id;
    *planes = frustum->planes;
    *depth = frustum->depth;
    *occluderPlaneCount = frustum->occluders.count;
    *occluderPlanes = frustum->occluders.data;
}

void GrTransReleaseFrustum(GrFrustum *frustum) {
    Drop(frustum);
}

void GrTransAddOccluders(uint32_t quadCount, const Vec3 *points) {
    GrFrustum *f = GrTransGetFrustum();
    const Vec3 eye = GrTransCameraToWorld(f->view, Vec3{0.0f, 0.0f, 0.0f}, 1);
    for (uint32_t q = 0; q < quadCount; ++q) {
        const Vec3 *p = points + 4 * q;
        Plane face = MathPlaneFromPoints(p[0], p[1], p[2]);
        // The eye is on the face plane's positive side, so the hidden region
        // lies behind the quad whichever way it is wound.
        const bool flip = face.a * (eye.x - p[0].x) + face.b * (eye.y - p[0].y) + face.c * (eye.z - p[0].z) < 0.0f;
        if (flip)
            face = {-face.a, -face.b, -face.c, -face.d};
        ArrayPush(&f->occluders, face);
        for (int e = 0; e < 4; ++e) {
            Plane side = MathPlaneFromPoints(eye, p[e], p[(e + 1) % 4]);
            if (flip)
                side = {-side.a, -side.b, -side.c, -side.d};
            ArrayPush(&f->occluders, side);
        }
    }
}

void GrTransFlushFrustums() {
    GrTransDropFrustum();
    GrTransModule &state = GrTransState();
    while (GrFrustum *f = state.pool) {
        state.pool = f->poolNext;
        ASSERT(f->id == kGrNoId);
        ASSERT(f->RefCount() == 1);
        f->Release();
    }
}

void GrTransShutdown() {
    const GrTransModule &state = GrTransState();
    ASSERTMSG(!state.cache, "a view record is still cached");
    ASSERTMSG(!state.pool, "view records are still pooled");
}

#if VD_TEST_BUILD
uint32_t GrTransPoolCountForTest() {
    uint32_t n = 0;
    for (const GrFrustum *f = GrTransState().pool; f; f = f->poolNext)
        ++n;
    return n;
}
#endif
