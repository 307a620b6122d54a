// Ray, cone and cylinder queries on geometry sets.
//
// Every query moves the active vertices once into the ray frame (origin at
// 0, direction +z), classifies them by outcodes so that whole geosets and
// most triangles are rejected by byte operations, skips triangles facing
// away, and runs the volume's triangle test on the rest.
//
// Triangles seen nearly edge-on have a plane normal with a tiny z, and the
// distances computed from that plane can fall outside the triangle's depth
// range by rounding alone. A thin ray's distance is clamped into the
// triangle's range; a cone or cylinder candidate more than 0.1 outside it
// is dropped, so that picking never fails on ordinary geometry.
//
// Plane normals come from the table reciprocal square root and are not
// exactly unit length; every plane point is computed in a form that does not
// depend on the normal's length.
#include <cmath>
#include <cstring>
#include <utility>
#include <limits>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

enum : uint8_t {
    kOutLeft = 1,
    kOutRight = 2,
    kOutBelow = 4,
    kOutAbove = 8,
    kOutBehind = 16,
    kOutBeyond = 32,
};

enum QueryKind { kQueryRay, kQueryCone, kQueryCylinder };

// The program-wide scratch: grown to the largest geoset seen, never shrunk.
CArray<Vec3> g_positions{256};
CArray<uint8_t> g_outcodes{256};

constexpr float kTolerance = 0.1f;

inline float Min3(float a, float b, float c) {
    return std::fmin(a, std::fmin(b, c));
}
inline float Max3(float a, float b, float c) {
    return std::fmax(a, std::fmax(b, c));
}

// z of (b - a) x (q - a) <= 0 for every directed edge.
inline bool InTriangle(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, float qx, float qy) {
    const Vec3 *e[4] = {&p0, &p1, &p2, &p0};
    for (int i = 0; i < 3; ++i) {
        const Vec3 &a = *e[i], &b = *e[i + 1];
        if ((b.x - a.x) * (qy - a.y) - (b.y - a.y) * (qx - a.x) > 0.0f)
            return false;
    }
    return true;
}

uint8_t Outcode(QueryKind kind, float param, const Vec3 &p, float distance) {
    uint8_t c = 0;
    switch (kind) {
    case kQueryRay:
        c = uint8_t((p.x < 0.0f ? kOutLeft : kOutRight) | (p.y < 0.0f ? kOutBelow : kOutAbove));
        if (p.z < 0.0f)
            c |= kOutBehind;
        else if (p.z > distance)
            c |= kOutBeyond;
        break;
    case kQueryCone:
        if (p.z > 0.0f) {
            const float g = param * p.z;
            if (p.x < -g)
                c |= kOutLeft;
            else if (p.x > g)
                c |= kOutRight;
            if (p.y < -g)
                c |= kOutBelow;
            else if (p.y > g)
                c |= kOutAbove;
            if (p.z > distance)
                c |= kOutBeyond;
        } else {
            c = uint8_t(kOutBehind | (p.x < 0.0f ? kOutLeft : kOutRight) | (p.y < 0.0f ? kOutBelow : kOutAbove));
        }
        break;
    case kQueryCylinder:
        if (p.x < -param)
            c |= kOutLeft;
        else if (p.x > param)
            c |= kOutRight;
        if (p.y < -param)
            c |= kOutBelow;
        else if (p.y > param)
            c |= kOutAbove;
        if (p.z < 0.0f)
            c |= kOutBehind;
        else if (p.z > distance)
            c |= kOutBeyond;
        break;
    }
    return c;
}

void RayTriangle(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, float *distance) {
    if (!InTriangle(p0, p1, p2, 0.0f, 0.0f))
        return;
    const Plane n = MathPlaneFromPoints(p0, p1, p2);
    const float zmin = Min3(p0.z, p1.z, p2.z);
    float t = zmin;
    if (n.c != 0.0f) {
        t = (n.a * p0.x + n.b * p0.y + n.c * p0.z) / n.c;
        // Rounding on triangles seen nearly edge-on can leave the range.
        t = std::fmin(std::fmax(t, zmin), Max3(p0.z, p1.z, p2.z));
    }
    if (t < *distance)
        *distance = t;
}

// The smallest z of the part of a + t e (t in 0..1) inside the volume, from
// the roots t1 <= t2 of the volume's quadratic.
inline void SegmentCandidate(const Vec3 &a, const Vec3 &e, float t1, float t2, float *distance) {
    const bool in1 = t1 >= 0.0f && t1 < 1.0f;
    const bool in2 = t2 >= 0.0f && t2 <= 1.0f;
    float z;
    if (in1 && in2)
        z = e.z > 0.0f ? a.z + t1 * e.z : a.z + t2 * e.z;
    else if (in1)
        z = e.z >= 0.0f ? a.z + t1 * e.z : a.z + e.z;
    else if (in2)
        z = e.z >= 0.0f ? a.z : a.z + t2 * e.z;
    else
        return;
    if (z < *distance)
        *distance = z;
}

inline bool Roots(float A, float B, float C, float *t1, float *t2) {
    const float disc = B * B - 4.0f * A * C;
    if (disc < 0.0f)
        return false;
    if (A == 0.0f) {
        if (B == 0.0f)
            return false;
        // -C / B in the form that avoids cancellation.
        *t1 = *t2 = (2.0f * C) / (-B - std::copysign(std::fabs(B), B));
        return true;
    }
    const float q = std::sqrt(disc);
    float r1 = (-B - q) / (2.0f * A), r2 = (-B + q) / (2.0f * A);
    if (r1 > r2)
        std::swap(r1, r2);
    *t1 = r1;
    *t2 = r2;
    return true;
}

void ConeSegment(const Vec3 &a, const Vec3 &b, float s, float *distance) {
    const Vec3 e = Vec3Sub(b, a);
    const float s2 = s * s;
    const float A = e.x * e.x + e.y * e.y - e.z * e.z * s2;
    const float B = 2.0f * (a.x * e.x + a.y * e.y - a.z * e.z * s2);
    const float C = a.x * a.x + a.y * a.y - a.z * a.z * s2;
    float t1, t2;
    if (Roots(A, B, C, &t1, &t2))
        SegmentCandidate(a, e, t1, t2, distance);
}

void CylinderSegment(const Vec3 &a, const Vec3 &b, float r, float *distance) {
    const Vec3 e = Vec3Sub(b, a);
    const float A = e.x * e.x + e.y * e.y;
    const float B = 2.0f * (a.x * e.x + a.y * e.y);
    const float C = a.x * a.x + a.y * a.y - r * r;
    if (B * B - 4.0f * A * C < 0.0f)
        return;
    if (A == 0.0f) {  // parallel to the ray: inside the radius or not at all
        if (C <= 0.0f) {
            const float z = a.z + std::fmin(e.z, 0.0f);
            if (z < *distance)
                *distance = z;
        }
        return;
    }
    float t1, t2;
    if (Roots(A, B, C, &t1, &t2))
        SegmentCandidate(a, e, t1, t2, distance);
}

// The cone (slope param) or cylinder (radius param) triangle test.
void VolumeTriangle(QueryKind kind, float param, const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, float *distance) {
    const float zmin = Min3(p0.z, p1.z, p2.z);
    if (zmin >= *distance)
        return;
    const Vec3 *p[3] = {&p0, &p1, &p2};
    bool allInside = true;
    for (const Vec3 *v : p) {
        const float rr = kind == kQueryCone ? (param * v->z) * (param * v->z) : param * param;
        if (v->x * v->x + v->y * v->y > rr)
            allInside = false;
    }
    if (allInside) {
        *distance = zmin;
        return;
    }
    const Plane n = MathPlaneFromPoints(p0, p1, p2);
    if (n.c != 0.0f) {
        Vec3 q;
        if (n.a == 0.0f && n.b == 0.0f) {
            // The plane's depth on the axis. The table square root leaves the
            // normal slightly off unit length, so divide rather than multiply
            // by n.z (equal for an exact unit normal).
            q = {0.0f, 0.0f, -n.d / n.c};
        } else {
            const float h = GrFastSqrt(n.a * n.a + n.b * n.b);
            if (kind == kQueryCone) {
                const float z0 = -n.d / n.c;
                const float t = (z0 * param) / (1.0f - (h / n.c) * param);
                q = {-t * n.a / h, -t * n.b / h, t * h / n.c + z0};
            } else {
                q.x = param * -n.a / h;
                q.y = param * -n.b / h;
                q.z = -(n.a * q.x + n.b * q.y + n.d) / n.c;
            }
        }
        if (q.z >= *distance)
            return;
        if (InTriangle(p0, p1, p2, q.x, q.y)) {
            if (zmin <= q.z + kTolerance)  // else rounding on an edge-on triangle: no hit from it
                *distance = q.z;
            return;
        }
    }
    float d = *distance;
    for (int i = 0; i < 3; ++i) {
        if (kind == kQueryCone)
            ConeSegment(*p[i], *p[(i + 1) % 3], param, &d);
        else
            CylinderSegment(*p[i], *p[(i + 1) % 3], param, &d);
    }
    if (zmin <= d + kTolerance)
        *distance = d;
}

inline void TriangleTest(QueryKind kind, float param, const Vec3 &p0, const Vec3 &p1, const Vec3 &p2,
                         float *distance) {
    if (kind == kQueryRay)
        RayTriangle(p0, p1, p2, distance);
    else
        VolumeTriangle(kind, param, p0, p1, p2, distance);
}

// The common frame. collect: append the object-space triangles met at any
// distance instead of lowering the distance.
uint32_t Query(QueryKind kind, const GrGeoset *g, const GrTransform *groupMatrices, const GrTransform *single,
               const Vec3 &origin, const Vec3 &direction, float param, float *distance, CArray<Vec3> *collect) {
    const uint32_t n = g->vertexCount;
    if (n == 0 || g->indices.count < 3)
        return 0;
    ArrayGrow(&g_positions, n, n);
    ArrayGrow(&g_outcodes, n, n);
    Vec3 *pos = g_positions.data;
    uint8_t *codes = g_outcodes.data;
    GrGeosetToRaySpace(g, groupMatrices, single, origin, direction, pos);

    const float inf = std::numeric_limits<float>::infinity();
    const float limit = collect ? inf : *distance;
    uint8_t all = 0x3F;
    for (uint32_t i = 0; i < n; ++i) {
        codes[i] = Outcode(kind, param, pos[i], limit);
        all &= codes[i];
    }
    if (all)
        return 0;

    const float entry = collect ? inf : *distance;
    const uint16_t *idx = g->indices.data;
    for (uint32_t k = 0; k + 3 <= g->indices.count; k += 3) {
        const uint32_t i0 = idx[k], i1 = idx[k + 1], i2 = idx[k + 2];
        ASSERTMSG(i0 < n && i1 < n && i2 < n, "index beyond the active vertices");
        if (i0 >= n || i1 >= n || i2 >= n)
            return 0;
        if ((codes[i0] & codes[i1] & codes[i2] & 0x3F) != 0)
            continue;
        const Vec3 &p0 = pos[i0], &p1 = pos[i1], &p2 = pos[i2];
        if ((p2.x - p1.x) * (p0.y - p1.y) - (p2.y - p1.y) * (p0.x - p1.x) > 0.0f)
            continue;  // faces away from the ray
        if (collect) {
            float d = inf;
            TriangleTest(kind, param, p0, p1, p2, &d);
            if (d != inf) {
                const uint8_t *bytes = g->store->bytes.data;
                for (uint32_t v : {i0, i1, i2}) {
                    Vec3 q;
                    memcpy(&q, bytes + size_t(v) * g->stride, 12);
                    ArrayPush(collect, q);
                }
            }
        } else {
            TriangleTest(kind, param, p0, p1, p2, distance);
        }
    }
    return !collect && *distance != entry ? 1 : 0;
}

GrGeoset *Resolve(HGrGeoset geoset) {
    return GrGeosetFromHandle(geoset);
}

}  // namespace

void GrGeosetToRaySpace(const GrGeoset *g, const GrTransform *groupMatrices, const GrTransform *single,
                        const Vec3 &origin, const Vec3 &direction, Vec3 *out) {
    const Vec3 up = std::fabs(direction.y) > std::fabs(direction.x) ? Vec3{1.0f, 0.0f, 0.0f}
                                                                    : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 x = Vec3GetUnit(Vec3Cross(up, direction));
    const Vec3 y = Vec3GetUnit(Vec3Cross(direction, x));
    const Vec3 &d = direction;
    GrTransform frame = {{{x.x, x.y, x.z, -Vec3Dot(x, origin)},
                          {y.x, y.y, y.z, -Vec3Dot(y, origin)},
                          {d.x, d.y, d.z, -Vec3Dot(d, origin)}},
                         GR_TRANSFORM_ROTATED};
    const uint8_t *bytes = g->store->bytes.data;
    uint32_t done = 0;
    for (uint32_t i = 0; i < g->groupCount && done < g->vertexCount; ++i) {
        const uint32_t left = g->vertexCount - done;
        const uint32_t count = g->groupVertexCounts[i] < left ? g->groupVertexCounts[i] : left;
        GrTransform m;
        GrMatrixMultiply(&m, &frame, single ? single : &groupMatrices[i]);
        for (uint32_t v = 0; v < count; ++v, ++done) {
            float p[3];
            memcpy(p, bytes + size_t(done) * g->stride, 12);
            out[done] = {m.m[0][0] * p[0] + m.m[0][1] * p[1] + m.m[0][2] * p[2] + m.m[0][3],
                         m.m[1][0] * p[0] + m.m[1][1] * p[1] + m.m[1][2] * p[2] + m.m[1][3],
                         m.m[2][0] * p[0] + m.m[2][1] * p[1] + m.m[2][2] * p[2] + m.m[2][3]};
        }
    }
}

uint32_t GrGeosetIntersectRay(const GrGeoset *geoset, const GrTransform *groupMatrices, const GrTransform *single,
                              const Vec3 &origin, const Vec3 &direction, float *distance) {
    return Query(kQueryRay, geoset, groupMatrices, single, origin, direction, 0.0f, distance, nullptr);
}

uint32_t GrGeosetIntersectCone(const GrGeoset *geoset, const GrTransform *groupMatrices, const Vec3 &origin,
                               const Vec3 &direction, float slope, float *distance) {
    if (slope == 0.0f)
        return GrGeosetIntersectRay(geoset, groupMatrices, nullptr, origin, direction, distance);
    return Query(kQueryCone, geoset, groupMatrices, nullptr, origin, direction, slope, distance, nullptr);
}

uint32_t GrGeosetIntersectCylinder(const GrGeoset *geoset, const GrTransform *groupMatrices,
                                   const GrTransform *single, const Vec3 &origin, const Vec3 &direction,
                                   float radius, float *distance) {
    if (radius == 0.0f)
        return GrGeosetIntersectRay(geoset, groupMatrices, single, origin, direction, distance);
    return Query(kQueryCylinder, geoset, groupMatrices, single, origin, direction, radius, distance, nullptr);
}

void GrGeosetCollectRayHits(const GrGeoset *geoset, const GrTransform *groupMatrices, const GrTransform *single,
                            const Vec3 &origin, const Vec3 &direction, CArray<Vec3> *out) {
    Query(kQueryRay, geoset, groupMatrices, single, origin, direction, 0.0f, nullptr, out);
}

uint32_t GrGeosetHitCone(HGrGeoset geoset, const Vec3 &origin, const Vec3 &direction, float slope, float *distance) {
    const GrGeoset *g = Resolve(geoset);
    if (!g)
        return 0;
    const GrTransform *model = GrTransGetTop(GR_TRANS_MODEL);
    if (slope == 0.0f)
        return GrGeosetIntersectRay(g, nullptr, model, origin, direction, distance);
    return Query(kQueryCone, g, nullptr, model, origin, direction, slope, distance, nullptr);
}

uint32_t GrGeosetHitCylinder(HGrGeoset geoset, const Vec3 &origin, const Vec3 &direction, float radius,
                             float *distance) {
    const GrGeoset *g = Resolve(geoset);
    if (!g)
        return 0;
    return GrGeosetIntersectCylinder(g, nullptr, GrTransGetTop(GR_TRANS_MODEL), origin, direction, radius, distance);
}

void GrGeosetCollectHits(HGrGeoset geoset, const Vec3 &origin, const Vec3 &direction, float radius,
                         CArray<Vec3> *out) {
    const GrGeoset *g = Resolve(geoset);
    if (!g)
        return;
    const GrTransform *model = GrTransGetTop(GR_TRANS_MODEL);
    if (radius == 0.0f)
        GrGeosetCollectRayHits(g, nullptr, model, origin, direction, out);
    else
        Query(kQueryCylinder, g, nullptr, model, origin, direction, radius, nullptr, out);
}
