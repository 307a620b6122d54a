// Bounds records (a box and the sphere around it) and their tests against
// boxes, rays, cones and views. Radii and distances use the table square
// root, so they may differ from exact values in the last bits.
#include <limits>

#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

float PlaneDistance(const Plane &p, const Vec3 &c) {
    return p.a * c.x + p.b * c.y + p.c * c.z + p.d;
}

// The ray's closest approach: t along it (0 when the centre lies behind the
// origin) and the offset w from that point to the centre.
float Closest(const GrSphere &sphere, const Vec3 &origin, const Vec3 &direction, Vec3 *w) {
    const Vec3 v = Vec3Sub(sphere.center, origin);
    float t = Vec3Dot(v, direction);
    if (t > 0.0f) {
        *w = Vec3Sub(v, Vec3MulScalar(direction, t));
    } else {
        t = 0.0f;
        *w = v;
    }
    return t;
}

// Points come from files: a bound over values that are not numbers (or
// infinities, whose differences are not) bounds nothing and is cleared, as
// an empty one. The table root errs upwards, so only such values leave the
// radius below a half extent.
void ClearNonNumbers(GrBound *b) {
    const float *values = &b->sphere.center.x;
    for (int k = 0; k < 7; ++k) {
        if (values[k] != values[k]) {
            GrBoundClear(b);
            return;
        }
    }
    const float r = b->sphere.radius + 1.0f;
    ASSERT(r >= b->half.x && r >= b->half.y && r >= b->half.z);
}

}  // namespace

void GrBoundClear(GrBound *bound) {
    *bound = GrBound{};
}

void GrBoundFromBox(GrBound *bound, const Vec3 &min, const Vec3 &max) {
    bound->sphere.center = Vec3MulScalar(Vec3Add(min, max), 0.5f);
    bound->half = Vec3MulScalar(Vec3Sub(max, min), 0.5f);
    bound->sphere.radius = GrFastSqrt(Vec3LengthSq(bound->half));
    ClearNonNumbers(bound);
}

void GrBoundFromPoints(GrBound *bound, uint32_t count, const Vec3 *first, uint32_t stride) {
    if (count == 0) {
        GrBoundClear(bound);
        return;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(first);
    auto at = [&](uint32_t k) {
        Vec3 p;
        memcpy(&p, bytes + size_t(k) * stride, sizeof p);
        return p;
    };
    Vec3 lo = at(0), hi = lo;
    for (uint32_t k = 1; k < count; ++k) {
        const Vec3 p = at(k);
        const float *pc[3] = {&p.x, &p.y, &p.z};
        float *l[3] = {&lo.x, &lo.y, &lo.z};
        float *h[3] = {&hi.x, &hi.y, &hi.z};
        for (int a = 0; a < 3; ++a) {
            if (*pc[a] < *l[a])
                *l[a] = *pc[a];
            else if (*pc[a] > *h[a])
                *h[a] = *pc[a];
        }
    }
    const Vec3 centre = Vec3MulScalar(Vec3Add(lo, hi), 0.5f);
    float largest = 0.0f;
    for (uint32_t k = 0; k < count; ++k) {
        const float d = Vec3LengthSq(Vec3Sub(at(k), centre));
        if (d > largest)
            largest = d;
    }
    bound->sphere.center = centre;
    bound->half = Vec3Sub(hi, centre);
    bound->sphere.radius = GrFastSqrt(largest);
    ClearNonNumbers(bound);
}

void GrBoundFromSpheres(GrBound *bound, uint32_t count, const GrSphere *spheres) {
    ASSERT(count >= 1);
    Vec3 lo = Vec3Sub(spheres[0].center, Vec3Splat(spheres[0].radius));
    Vec3 hi = Vec3Add(spheres[0].center, Vec3Splat(spheres[0].radius));
    for (uint32_t k = 1; k < count; ++k) {
        const Vec3 a = Vec3Sub(spheres[k].center, Vec3Splat(spheres[k].radius));
        const Vec3 b = Vec3Add(spheres[k].center, Vec3Splat(spheres[k].radius));
        lo = {a.x < lo.x ? a.x : lo.x, a.y < lo.y ? a.y : lo.y, a.z < lo.z ? a.z : lo.z};
        hi = {b.x > hi.x ? b.x : hi.x, b.y > hi.y ? b.y : hi.y, b.z > hi.z ? b.z : hi.z};
    }
    const Vec3 centre = Vec3MulScalar(Vec3Add(lo, hi), 0.5f);
    bound->sphere.center = centre;
    bound->half = Vec3Sub(hi, centre);
    bound->sphere.radius = GrFastSqrt(Vec3LengthSq(bound->half));
    ClearNonNumbers(bound);
}

uint32_t GrBoundOverlapsBox(const GrBound *bound, const Vec3 &min, const Vec3 &max) {
    const Vec3 lo = Vec3Sub(bound->sphere.center, bound->half);
    const Vec3 hi = Vec3Add(bound->sphere.center, bound->half);
    return lo.x < max.x && hi.x > min.x && lo.y < max.y && hi.y > min.y && lo.z < max.z && hi.z > min.z;
}

float GrBoundRayDistance(const GrSphere &sphere, const Vec3 &origin, const Vec3 &direction) {
    Vec3 w;
    const float t = Closest(sphere, origin, direction, &w);
    const float r2 = sphere.radius * sphere.radius;
    const float w2 = Vec3LengthSq(w);
    if (w2 > r2)
        return std::numeric_limits<float>::infinity();
    const float d = t - GrFastSqrt(r2 - w2);
    return d > 0.0f ? d : 0.0f;
}

uint32_t GrBoundHitCone(const GrSphere &sphere, const Vec3 &origin, const Vec3 &direction, float slope) {
    Vec3 w;
    const float t = Closest(sphere, origin, direction, &w);
    return t * slope + sphere.radius >= GrFastSqrt(Vec3LengthSq(w));
}

uint32_t GrBoundTestView(const GrBound *bound, const Plane *planes, float depth, uint32_t occluderPlaneCount,
                         const Plane *occluderPlanes, float *depthKey) {
    const Vec3 &c = bound->sphere.center;
    const float r = bound->sphere.radius;
    const Vec3 &h = bound->half;
    float s = h.x < h.y ? h.x : h.y;
    if (h.z < s)
        s = h.z;
    ASSERT(s <= r);

    // The far plane, and the near one parallel to it at the view's depth.
    const float e4 = PlaneDistance(planes[4], c);
    if (e4 > r || e4 < -(depth + r))
        return 0;
    // Planes the sphere crosses by more than the box's smallest half extent:
    // only those can still cull by the box.
    uint32_t straddle = e4 > s ? 16 : 0;

    // A sphere wholly inside one side plane cannot cross its opposite one
    // without being tested there.
    for (int k = 0; k < 2; ++k) {
        const float e = PlaneDistance(planes[k], c);
        if (e > r)
            return 0;
        if (e >= -r) {
            if (e > s)
                straddle |= 1u << k;
        } else {
            const float opposite = PlaneDistance(planes[k + 2], c);
            if (opposite > r)
                return 0;
            if (opposite > s)
                straddle |= 1u << (k + 2);
        }
    }

    for (int k = 0; k < 5; ++k) {
        if (!(straddle & (1u << k)))
            continue;
        const Plane &p = planes[k];
        const Vec3 corner{c.x + (p.a > 0.0f ? -h.x : h.x), c.y + (p.b > 0.0f ? -h.y : h.y),
                          c.z + (p.c > 0.0f ? -h.z : h.z)};
        if (PlaneDistance(p, corner) > 0.0f)
            return 0;
    }

    for (uint32_t g = 0; g + 5 <= occluderPlaneCount; g += 5) {
        uint32_t k = 0;
        while (k < 5 && PlaneDistance(occluderPlanes[g + k], c) <= -r)
            ++k;
        if (k == 5)
            return 0;
    }

    *depthKey = ((e4 + depth - r) * 0.9990234375f) / depth + 0.0009765625f;
    return 1;
}
