// Tables of the fast approximations, and the vector and geometry routines
// that are too large to inline.
#include "Base/rtl/Math.h"

#include <cmath>

namespace {

// Square root for the table generator: Newton's method from above in double
// precision converges to within one unit of the double result, far below the
// float rounding that follows.
constexpr double ConstSqrt(double m) {
    double r = m > 1.0 ? m : 1.0;
    for (int i = 0; i < 200; ++i) {
        double next = 0.5 * (r + m / r);
        if (next >= r)
            break;
        r = next;
    }
    return r;
}

constexpr uint32_t FloatBits(double v) { return std::bit_cast<uint32_t>(static_cast<float>(v)); }

// R[i]: the reciprocal at the middle of mantissa bucket i, biased so that
// subtracting the argument's exponent field gives the result's.
constexpr std::array<uint32_t, 256> MakeRecipTable() {
    std::array<uint32_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = FloatBits(1.0 / (1.0 + (i + 0.5) / 256.0)) - 0x3F000000u;
    return t;
}

// Buckets j = (lowest exponent bit, top 7 mantissa bits): j >= 128 covers
// mantissas m in [1, 2) of odd exponents, j < 128 the same mantissas of even
// exponents, whose square roots carry a factor sqrt(2). Each entry is the
// value at the bucket's upper end.
constexpr double BucketTop(int j) {
    double m = 1.0 + ((j % 128) + 1) / 128.0;
    return j >= 128 ? m : 2.0 * m;
}

constexpr std::array<uint32_t, 256> MakeRsqrtTable() {
    std::array<uint32_t, 256> t{};
    for (int j = 0; j < 256; ++j)
        t[j] = FloatBits(1.0 / ConstSqrt(BucketTop(j))) - (j >= 128 ? 0x3F000000u : 0x3E800000u);
    return t;
}

constexpr std::array<uint32_t, 256> MakeSqrtTable() {
    std::array<uint32_t, 256> t{};
    for (int j = 0; j < 256; ++j)
        t[j] = FloatBits(ConstSqrt(BucketTop(j))) - (j >= 128 ? 0x3F000000u : 0x3F800000u);
    return t;
}

inline float Cross2(const Vec2 &a, const Vec2 &b) { return a.x * b.y - a.y * b.x; }
inline float Dot2(const Vec2 &a, const Vec2 &b) { return a.x * b.x + a.y * b.y; }

}  // namespace

// Constant-initialised, so they are ready before any static initialiser runs.
constinit const std::array<uint32_t, 256> kMathRecipTable = MakeRecipTable();
constinit const std::array<uint32_t, 256> kMathRsqrtTable = MakeRsqrtTable();
constinit const std::array<uint32_t, 256> kMathSqrtTable = MakeSqrtTable();

static_assert(MakeRecipTable()[0] + 0x3F000000u == 0x3F7F8040u, "1 / 1.001953125 rounds to 0x3F7F8040");

// ---------------------------------------------------------------------------
// Unit vectors.
// ---------------------------------------------------------------------------
Vec2 Vec2GetUnit(const Vec2 &v) {
    if ((std::bit_cast<uint32_t>(v.x) | std::bit_cast<uint32_t>(v.y)) == 0)
        return {0.0f, 0.0f};
    float len = std::sqrt(Dot2(v, v));
    return {v.x / len, v.y / len};
}

Vec3 Vec3GetUnit(const Vec3 &v) {
    if ((std::bit_cast<uint32_t>(v.x) | std::bit_cast<uint32_t>(v.y) | std::bit_cast<uint32_t>(v.z)) == 0)
        return {0.0f, 0.0f, 0.0f};
    float len = std::sqrt(Vec3LengthSq(v));
    return {v.x / len, v.y / len, v.z / len};
}

uint32_t Vec2Normalize(Vec2 *v) {
    float lenSq = Dot2(*v, *v);
    if (lenSq == 0.0f)
        return 0;
    float len = std::sqrt(lenSq);
    v->x /= len;
    v->y /= len;
    return 1;
}

uint32_t Vec3Normalize(Vec3 *v) {
    float lenSq = Vec3LengthSq(*v);
    if (lenSq == 0.0f)
        return 0;
    float len = std::sqrt(lenSq);
    v->x /= len;
    v->y /= len;
    v->z /= len;
    return 1;
}

// ---------------------------------------------------------------------------
// Geometry.
// ---------------------------------------------------------------------------
Plane MathPlaneFromPoints(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2) {
    Vec3 n = Vec3GetNormalized(Vec3Cross(Vec3Sub(p2, p1), Vec3Sub(p0, p1)));
    return {n.x, n.y, n.z, -Vec3Dot(p0, n)};
}

Vec3 MathClosestPointOnSegment(const Vec3 &p, const Vec3 &a, const Vec3 &b) {
    Vec3 ab = Vec3Sub(b, a);
    float along = Vec3Dot(Vec3Sub(p, a), ab);
    if (along <= 0.0f)
        return a;
    float lenSq = Vec3LengthSq(ab);
    if (along >= lenSq)
        return b;
    return Vec3Add(a, Vec3MulScalar(ab, along / lenSq));
}

float MathDistSqPointSegment2d(const Vec2 &p, const Vec2 &a, const Vec2 &b, float *t) {
    Vec2 ab = Vec2Sub(b, a);
    float lenSq = Dot2(ab, ab);
    float s = 1.0f;
    if (lenSq != 0.0f) {
        s = Dot2(Vec2Sub(p, a), ab) / lenSq;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    }
    if (t)
        *t = s;
    Vec2 d = Vec2Sub(p, Vec2Add(a, Vec2MulScalar(ab, s)));
    return Dot2(d, d);
}

uint32_t MathLineIntersect2d(const Vec2 &p, const Vec2 &dp, const Vec2 &q, const Vec2 &dq, float *t, float *u) {
    float det = Cross2(dp, dq);
    if (det == 0.0f)
        return 0;
    Vec2 w = Vec2Sub(q, p);
    *t = Cross2(w, dq) / det;
    *u = Cross2(w, dp) / det;
    return 1;
}

uint32_t MathSegmentsIntersect2d(const Vec2 &p, const Vec2 &dp, const Vec2 &q, const Vec2 &dq) {
    float t, u;
    if (!MathLineIntersect2d(p, dp, q, dq, &t, &u))
        return 0;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f ? 1 : 0;
}

uint32_t MathLineCircleIntersect(const Circle &circle, const Vec2 &o, const Vec2 &d, float *t0, float *t1) {
    float a = Dot2(d, d);
    if (a == 0.0f)
        return 0;
    Vec2 oc = {o.x - circle.x, o.y - circle.y};
    float b = 2.0f * Dot2(d, oc);
    float c = Dot2(oc, oc) - circle.radius * circle.radius;
    double disc = double(b) * double(b) - 4.0 * double(a) * double(c);
    if (disc < 0.0)
        return 0;
    double root = std::sqrt(disc);
    *t0 = static_cast<float>((-double(b) - root) / (2.0 * double(a)));
    *t1 = static_cast<float>((-double(b) + root) / (2.0 * double(a)));
    return 1;
}

uint32_t MathSegmentHitsCircle(const Circle &circle, const Vec2 &o, const Vec2 &d, float *t0, float *t1) {
    if (!MathLineCircleIntersect(circle, o, d, t0, t1))
        return 0;
    bool firstIn = *t0 >= 0.0f && *t0 <= 1.0f;
    bool secondIn = *t1 >= 0.0f && *t1 <= 1.0f;
    bool inside = *t0 < 0.0f && *t1 > 1.0f;
    return firstIn || secondIn || inside ? 1 : 0;
}
