// View records (cache, pool, ids, planes, occluders), bounds and their
// tests, and the visible ground cells, on hand-made cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "GrTransTestDevice.h"
#include "TestSupport/TestSupport.h"

namespace {

// The table reciprocal square root is within 0.4 %.
constexpr float kTable = 0.004f;

// Positive means outside the plane. The normals are only roughly of unit length, so the tests rely
// on the sign of the result, not on its exact size.
float Distance(const Plane &p, const Vec3 &v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Gives each test a current device and fresh stacks, since a view record cannot be built without a
// device. Teardown flushes the cached and pooled records before the device closes and the ids are
// reset.
class GrView : public ::testing::Test {
protected:
    void SetUp() override {
        GrTestUseDevice(1024, 768);
        GrTransResetForTest();
    }
    void TearDown() override { GrTestEndDevice(); }

    // Puts the eye at the origin looking along +z. The rectangle lies at the given distance, so it
    // is the far face of the view. Stack 0 holds the projection and stack 1 the camera; both are
    // replaced, so earlier calls leave no trace.
    static void Camera(const RectF &rect, float distance) {
        GrTransLoadIdentity(0);
        GrTransLoadIdentity(1);
        GrTransFrustum(0, rect, distance);
    }
    static const Plane *Planes(const GrFrustum *f) {
        const Plane *planes;
        const Vec3 *corners;
        GrTransGetFrustumPlanes(f, &planes, &corners);
        return planes;
    }
    static uint32_t Id(const GrFrustum *f) {
        uint32_t id, count;
        float depth;
        const Plane *planes, *occ;
        GrTransGetFrustumInfo(f, &id, &planes, &depth, &count, &occ);
        return id;
    }
};

// ---------------------------------------------------------------------------
// View records
// ---------------------------------------------------------------------------
TEST_F(GrView, FrustumOfAHundredUnitsHasItsCornersPlanesAndDepth) {
    Camera({-100, -100, 100, 100}, 100);
    const GrFrustum *f = GrTransGetFrustum();
    const Plane *planes;
    const Vec3 *corners;
    GrTransGetFrustumPlanes(f, &planes, &corners);
    // Corner 0 is the eye; 1 to 4 go round the far rectangle, starting at its lowest x and y.
    const Vec3 want[5] = {{0, 0, 0}, {-100, -100, 100}, {100, -100, 100}, {100, 100, 100}, {-100, 100, 100}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(corners[k].x, want[k].x) << k;
        EXPECT_EQ(corners[k].y, want[k].y) << k;
        EXPECT_EQ(corners[k].z, want[k].z) << k;
    }
    // The far plane z = 100, its normal from the table reciprocal square root.
    EXPECT_EQ(planes[4].a, 0.0f);
    EXPECT_EQ(planes[4].b, 0.0f);
    EXPECT_NEAR(planes[4].c, 1.0f, kTable);
    // Exact on purpose: the offset is derived from the same inexact normal, so the plane still
    // passes through z = 100 although the normal's length is slightly off.
    EXPECT_EQ(planes[4].d, -100.0f * planes[4].c);
    uint32_t id, count;
    float depth;
    const Plane *occ;
    GrTransGetFrustumInfo(f, &id, &planes, &depth, &count, &occ);
    // The depth is shorter than the far distance by 1/1024 of it, here 99.90234375, which a float
    // holds exactly.
    EXPECT_EQ(depth, 100.0f - 100.0f / 1024.0f);
    EXPECT_EQ(count, 0u);
    // Side planes 0..3 face -x, -y, +x, +y and pass through the eye.
    const Vec3 outward[4] = {{-1, 0, -1}, {0, -1, -1}, {1, 0, -1}, {0, 1, -1}};
    // The rectangle is as wide to each side as it is far away, so the sides slope at 45 degrees
    // and each normal has two components of 1 / sqrt(2).
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(planes[k].a, outward[k].x * 0.70710678f, kTable) << k;
        EXPECT_NEAR(planes[k].b, outward[k].y * 0.70710678f, kTable) << k;
        EXPECT_NEAR(planes[k].c, outward[k].z * 0.70710678f, kTable) << k;
        EXPECT_EQ(planes[k].d, 0.0f) << k;
    }
    // Inside: n.p + d <= 0; just beyond each face: positive.
    const Vec3 beyond[5] = {{-60, 0, 50}, {0, -60, 50}, {60, 0, 50}, {0, 60, 50}, {0, 0, 110}};
    // At z = 50 the view reaches 50 units to each side, so 60 is outside by about 7 units. The
    // common inside point must be behind all five planes.
    for (int k = 0; k < 5; ++k) {
        EXPECT_LT(Distance(planes[k], {10, -20, 50}), 0.0f) << k;
        EXPECT_GT(Distance(planes[k], beyond[k]), 0.0f) << k;
    }
}

TEST_F(GrView, OrthographicRecordHasParallelSidesAndTheNearCentreAsCornerZero) {
    GrTransOrtho(0, {-50, -20, 50, 20}, 300);
    // Moving the world by -10 along z puts the eye at z = 10, which shifts the near centre to 10
    // and the far plane to 310.
    GrTransTranslate(1, {0, 0, -10});
    const GrFrustum *f = GrTransGetFrustum();
    const Plane *planes;
    const Vec3 *corners;
    GrTransGetFrustumPlanes(f, &planes, &corners);
    EXPECT_EQ(corners[0].z, 10.0f);
    EXPECT_EQ(corners[3].x, 50.0f);
    EXPECT_EQ(corners[3].y, 20.0f);
    EXPECT_EQ(corners[3].z, 310.0f);
    const Vec3 outward[5] = {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // An offset is minus the distance of its plane from the origin, along the outward normal:
    // plane 0 reads -x - 50 <= 0, that is x >= -50.
    const float offset[5] = {-50, -20, -50, -20, -310};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(planes[k].a, outward[k].x, kTable) << k;
        EXPECT_NEAR(planes[k].b, outward[k].y, kTable) << k;
        EXPECT_NEAR(planes[k].c, outward[k].z, kTable) << k;
        // The error of the table root scales with the offset, so the tolerance does too: 0.2 for a
        // side at 50, 1.24 for the far plane at 310.
        EXPECT_NEAR(planes[k].d, offset[k], -offset[k] * kTable) << k;
    }
    uint32_t id, count;
    float depth;
    const Plane *occ;
    GrTransGetFrustumInfo(f, &id, &planes, &depth, &count, &occ);
    // The depth counts from the near centre, not from the world origin, so the camera's shift by
    // 10 does not enter into it.
    EXPECT_NEAR(depth, 300.0f - 300.0f / 1024.0f, 1e-3f);
}

TEST_F(GrView, RecordIsCachedUntilTheProjectionOrCameraStackChanges) {
    Camera({-1, -1, 1, 1}, 10);
    // The cases run in this order on the same stacks and build on one another: the pop takes back
    // the push before it, and the rewind follows the push on the projection. Stacks 0 and 1 shape
    // the view; 2, 3 and 4 hold model, texture and bump transforms, which do not.
    struct Case {
        const char *name;
        std::function<void()> op;
        bool rebuilds;
    } cases[] = {
        {"push on the camera", [] { GrTransPush(1); }, true},
        {"pop on the camera", [] { GrTransPop(1, 1); }, true},
        {"translation of the camera", [] { GrTransTranslate(1, {1, 0, 0}); }, true},
        {"identity on the projection", [] { GrTransLoadIdentity(0); }, true},
        {"push on the projection", [] { GrTransPush(0); }, true},
        {"rewind of the projection", [] { GrTransRewind(0, 1); }, true},
        {"strip of the camera", [] { GrTransStrip(1, 1); }, true},
        {"frustum", [] { GrTransFrustum(0, {-1, -1, 1, 1}, 10); }, true},
        {"model push", [] { GrTransPush(2); }, false},
        {"model rotation", [] { GrTransRotate(2, {0, 0, 1}, 1); }, false},
        {"texture scale", [] { GrTransScale(3, {0, 1, 1}); }, false},
        {"bump identity", [] { GrTransLoadIdentity(4); }, false},
    };
    for (const Case &c : cases) {
        GrFrustum *before = GrTransGetFrustum();
        EXPECT_EQ(GrTransGetFrustum(), before) << c.name;
        // The extra reference keeps the old record out of the pool while the operation runs.
        // Without it the next query could hand out the same address again, and comparing the
        // pointers would prove nothing.
        before->AddRef();  // as a model bound to it would
        c.op();
        GrFrustum *after = GrTransGetFrustum();
        EXPECT_EQ(after != before, c.rebuilds) << c.name;
        if (c.rebuilds) {
            EXPECT_NE(Id(after), Id(before)) << c.name;
        }
        // Gives back the reference taken above. After a rebuild it is the last one and the record
        // goes to the pool; otherwise the cache still holds the record.
        GrTransReleaseFrustum(before);
    }
}

TEST_F(GrView, ReleasedRecordsGiveTheirIdBackAndArePooled) {
    Camera({-1, -1, 1, 1}, 10);
    // The cache holds one reference and the query adds none, so a user who wants to keep the
    // record past a camera change has to add one.
    GrFrustum *bound = GrTransGetFrustum();
    bound->AddRef();  // a model keeps it
    const uint32_t id = Id(bound);
    EXPECT_EQ(GrIdFind(kGrIdView, id), bound);
    GrTransTranslate(1, {0, 0, 1});  // the camera moves: the cache lets go
    GrFrustum *current = GrTransGetFrustum();
    EXPECT_NE(current, bound);
    EXPECT_EQ(GrIdFind(kGrIdView, id), bound);  // the model's record survives
    EXPECT_EQ(GrTransPoolCountForTest(), 0u);
    GrTransReleaseFrustum(bound);  // the model lets go
    EXPECT_EQ(GrIdFind(kGrIdView, id), nullptr);
    EXPECT_EQ(GrTransPoolCountForTest(), 1u);
    // The next record comes from the pool, last pooled first, with a new id.
    GrTransTranslate(1, {0, 0, 1});
    // The cached record goes to the pool as soon as the camera changes, not at the next query: the
    // count is already 2 with no new record asked for.
    EXPECT_EQ(GrTransPoolCountForTest(), 2u);
    GrFrustum *reused = GrTransGetFrustum();
    EXPECT_EQ(reused, current);
    EXPECT_EQ(GrTransPoolCountForTest(), 1u);
    EXPECT_EQ(GrIdFind(kGrIdView, Id(reused)), reused);
    // Flushing drops the cache and destroys the pool; the exit checks then pass.
    EXPECT_ASSERTS(GrTransShutdown());
    // Needed before shutdown, which asserts while records are still cached or pooled, as the line
    // above shows.
    GrTransFlushFrustums();
    EXPECT_EQ(GrTransPoolCountForTest(), 0u);
    EXPECT_NO_THROW(GrTransShutdown());
}

TEST_F(GrView, RecordNeedsADevice) {
    GrTestCloseDevice();
    EXPECT_ASSERTS(GrTransGetFrustum());
    // The stacks were left as they are, so a device alone is enough to make the query work again.
    GrTestUseDevice(1024, 768);
    EXPECT_NE(GrTransGetFrustum(), nullptr);
}

TEST_F(GrView, OccluderHidesTheSameRegionEitherWayRound) {
    GrTransPerspective(0, GR_FOV_VERTICAL, 1.2f, 1000, 1.5f);
    GrTransLookAt(1, {0, -300, 50}, {0, 0, 0}, {0, 0, 1});
    const Vec3 quad[4] = {{-40, 0, 0}, {40, 0, 0}, {40, 0, 80}, {-40, 0, 80}};
    const Vec3 reversed[4] = {quad[3], quad[2], quad[1], quad[0]};
    std::vector<Plane> windings[2];
    for (int w = 0; w < 2; ++w) {
        // A translation by nothing still discards the cached record. Each winding therefore starts
        // without occluders, and the count of 5 belongs to one quad alone.
        GrTransTranslate(1, {0, 0, 0});  // a fresh record for each winding
        GrTransAddOccluders(1, w ? reversed : quad);
        uint32_t id, count;
        float depth;
        const Plane *planes, *occ;
        GrTransGetFrustumInfo(GrTransGetFrustum(), &id, &planes, &depth, &count, &occ);
        ASSERT_EQ(count, 5u);
        // The planes are copied because they belong to the record, which the translation in the
        // next pass releases.
        windings[w].assign(occ, occ + count);
    }
    // A point is hidden when it is outside none of the planes; lying exactly on one still counts
    // as hidden.
    auto hidden = [](const std::vector<Plane> &planes, const Vec3 &p) {
        for (const Plane &pl : planes) {
            if (Distance(pl, p) > 0.0f)
                return false;
        }
        return true;
    };
    // The shadow widens with distance from the eye at y = -300. At y = 100 it is 4/3 the size of
    // the quad, so its top is at 50 + 30 * 4/3 = 90 and its half width about 53: z = 200 and x =
    // 300 both miss it. It has no back end, so the point at y = 1000 is hidden too.
    struct Case {
        Vec3 point;
        bool hidden;
    } cases[] = {
        {{0, 100, 30}, true},   // behind the quad
        {{0, -100, 30}, false}, // in front of it
        {{0, 100, 200}, false}, // above its shadow
        {{300, 100, 30}, false},
        {{0, 1000, 60}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hidden(windings[0], c.point), c.hidden) << c.point.y << " " << c.point.z;
        EXPECT_EQ(hidden(windings[1], c.point), c.hidden) << c.point.y << " " << c.point.z;
    }
    // Occluders belong to the record: a camera change leaves them behind.
    GrTransTranslate(1, {0, 0, 1});
    uint32_t id, count;
    float depth;
    const Plane *planes, *occ;
    GrTransGetFrustumInfo(GrTransGetFrustum(), &id, &planes, &depth, &count, &occ);
    EXPECT_EQ(count, 0u);
}

// ---------------------------------------------------------------------------
// Bounds
// ---------------------------------------------------------------------------
TEST(GrBound, BuildersMatchTheirDefinitions) {
    GrBound b;
    // Centre (1, 2, 2) and half extents (1, 2, 2), so the radius is the half diagonal, sqrt(1 + 4
    // + 4) = 3.
    GrBoundFromBox(&b, {0, 0, 0}, {2, 4, 4});
    EXPECT_EQ(b.sphere.center.x, 1.0f);
    EXPECT_EQ(b.sphere.center.y, 2.0f);
    EXPECT_EQ(b.half.z, 2.0f);
    EXPECT_NEAR(b.sphere.radius, 3.0f, 3.0f * kTable);
    EXPECT_GE(b.sphere.radius, 3.0f);  // the table root errs upwards
    const Vec3 one{5, -6, 7};
    GrBoundFromPoints(&b, 1, &one, sizeof one);
    EXPECT_EQ(b.sphere.center.x, 5.0f);
    EXPECT_EQ(b.sphere.radius, 0.0f);
    EXPECT_EQ(b.half.x, 0.0f);
    // No points is a valid input and clears the bound; the centre was at x = 5 just before, so the
    // zeros must have been written.
    GrBoundFromPoints(&b, 0, &one, sizeof one);
    for (float x : {b.sphere.center.x, b.sphere.radius, b.half.x})
        EXPECT_EQ(x, 0.0f);
    // Points read with a stride: the fourth float of each record is not a coordinate.
    const float records[3][4] = {{0, 0, 0, 99}, {4, 0, 0, -99}, {0, 3, 0, 99}};
    GrBoundFromPoints(&b, 3, reinterpret_cast<const Vec3 *>(records), sizeof records[0]);
    EXPECT_EQ(b.sphere.center.x, 2.0f);
    EXPECT_EQ(b.sphere.center.y, 1.5f);
    EXPECT_EQ(b.half.z, 0.0f);
    EXPECT_NEAR(b.sphere.radius, 2.5f, 2.5f * kTable);  // every corner point is 2.5 away
    // The box round both spheres spans -3 to 3 in x and -1 to 1 in y and z. The radius reaches
    // that box's corners, sqrt(9 + 1 + 1), which is more than the 3 that would enclose the spheres
    // themselves.
    const GrSphere two[2] = {{{-2, 0, 0}, 1}, {{2, 0, 0}, 1}};
    GrBoundFromSpheres(&b, 2, two);
    EXPECT_EQ(b.sphere.center.x, 0.0f);
    EXPECT_EQ(b.half.x, 3.0f);
    EXPECT_EQ(b.half.y, 1.0f);
    EXPECT_NEAR(b.sphere.radius, std::sqrt(11.0f), std::sqrt(11.0f) * kTable);
    const GrSphere bad[1] = {{{NAN, 0, 0}, 1}};
    GrBoundFromSpheres(&b, 1, bad);
    for (float x : {b.sphere.center.x, b.sphere.center.y, b.sphere.radius, b.half.x, b.half.y})
        EXPECT_EQ(x, 0.0f);
    // An empty list of spheres is a failed assertion, unlike an empty list of points.
    EXPECT_ASSERTS(GrBoundFromSpheres(&b, 0, two));
    // Points from a model file that are not numbers, or infinities whose
    // centre is not one, bound nothing: the bound is cleared, never a failed
    // assertion.
    const Vec3 nan{NAN, 0, 0}, inf{INFINITY, 0, 0}, minusInf{-INFINITY, 1, 1};
    const Vec3 mixed[3] = {{1, 2, 3}, inf, minusInf};
    // The builders take different arguments, so each case wraps its call in a lambda without
    // captures. All share one signature and pick the parameter they need.
    struct Case {
        const char *what;
        void (*build)(GrBound *, const Vec3 &, const Vec3 &, const Vec3 *);
    } const cases[] = {
        {"one point not a number",
         [](GrBound *x, const Vec3 &n, const Vec3 &, const Vec3 *) { GrBoundFromPoints(x, 1, &n, sizeof n); }},
        {"points of both infinities",
         [](GrBound *x, const Vec3 &, const Vec3 &, const Vec3 *m) { GrBoundFromPoints(x, 3, m, sizeof *m); }},
        {"a box to a corner not a number",
         [](GrBound *x, const Vec3 &n, const Vec3 &, const Vec3 *) {
             GrBoundFromBox(x, {0, 0, 0}, n);
         }},
        {"a box between infinities",
         [](GrBound *x, const Vec3 &, const Vec3 &i, const Vec3 *) {
             // The centre of a box from minus to plus infinity is the sum of both, which is not a
             // number.
             GrBoundFromBox(x, Vec3{-i.x, 0, 0}, i);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Loads a bound with known non-zero values first, so the zeros checked below can only come
        // from the call under test.
        GrBoundFromBox(&b, {0, 0, 0}, {2, 4, 4});
        c.build(&b, nan, inf, mixed);
        for (float x : {b.sphere.center.x, b.sphere.center.y, b.sphere.radius, b.half.x, b.half.z})
            EXPECT_EQ(x, 0.0f);
    }
}

TEST(GrBound, BoxesOverlapOnlyWithPositiveVolume) {
    GrBound b;
    GrBoundFromBox(&b, {0, 0, 0}, {2, 2, 2});
    // Touching is not overlapping: the boxes that share the face x = 2, x = 0 or z = 2 with the
    // bound give 0. The last one overlaps in x and y, but separation in z alone is enough to
    // reject it.
    struct Case {
        Vec3 lo, hi;
        uint32_t overlaps;
    } cases[] = {
        {{1, 1, 1}, {3, 3, 3}, 1}, {{2, 0, 0}, {4, 2, 2}, 0}, {{-2, 0, 0}, {0, 2, 2}, 0},
        {{0, 0, 2}, {2, 2, 3}, 0}, {{0.5f, 0.5f, 0.5f}, {1, 1, 1}, 1}, {{-9, -9, -9}, {9, 9, 9}, 1},
        {{1, 1, 5}, {3, 3, 6}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GrBoundOverlapsBox(&b, c.lo, c.hi), c.overlaps) << c.lo.x << " " << c.lo.z;
}

TEST(GrBound, RayAndConeTests) {
    const GrSphere s{{10, 0, 0}, 2};
    const float inf = std::numeric_limits<float>::infinity();
    // Distances run from the origin to where the ray enters the sphere: the centre at 10 less the
    // radius 2 gives 8. A start inside gives 0, and a miss or a sphere behind gives infinity.
    struct Case {
        Vec3 origin, direction;
        float distance;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, 8},     // straight in
        {{10, 1, 0}, {1, 0, 0}, 0},    // from inside
        {{0, 2, 0}, {1, 0, 0}, 10},    // grazing at the radius: t
        {{0, 2.5f, 0}, {1, 0, 0}, inf},
        {{20, 0, 0}, {1, 0, 0}, inf},  // the sphere is behind
        {{0, 0, 0}, {-1, 0, 0}, inf},
    };
    for (const Case &c : cases) {
        const float d = GrBoundRayDistance(s, c.origin, c.direction);
        // Infinity needs its own check, because the difference of two infinities is not a number
        // and EXPECT_NEAR would fail on it.
        if (std::isinf(c.distance))
            EXPECT_TRUE(std::isinf(d)) << c.origin.x << " " << c.origin.y;
        else
            EXPECT_NEAR(d, c.distance, 0.05f) << c.origin.x << " " << c.origin.y;
    }
    // A cone of slope 0.1 reaches 1 unit at t = 10: 3 units off the axis is just out of reach.
    EXPECT_EQ(GrBoundHitCone(s, {0, 2.9f, 0}, {1, 0, 0}, 0.1f), 1u);
    // The reach is the cone's width at the centre plus the radius: 10 * 0.1 + 2 = 3, short of 3.2.
    // With slope 0.2 it is 4, so the next line hits.
    EXPECT_EQ(GrBoundHitCone(s, {0, 3.2f, 0}, {1, 0, 0}, 0.1f), 0u);
    EXPECT_EQ(GrBoundHitCone(s, {0, 3.2f, 0}, {1, 0, 0}, 0.2f), 1u);
}

// Keeps the planes and depth of the 100-unit view for the bound tests. The planes are borrowed
// from the cached record, so a test must not change the projection or camera before it has
// finished with them.
class GrBoundView : public GrView {
protected:
    void SetUp() override {
        // The device and fresh stacks must come first, since the query below builds a record.
        GrView::SetUp();
        Camera({-100, -100, 100, 100}, 100);
        uint32_t id, count;
        const Plane *occ;
        GrTransGetFrustumInfo(GrTransGetFrustum(), &id, &m_planes, &m_depth, &count, &occ);
    }
    uint32_t Test(const GrBound &b, float *key, const std::vector<Plane> &occ = {}) const {
        return GrBoundTestView(&b, m_planes, m_depth, uint32_t(occ.size()), occ.data(), key);
    }
    // Half extents of r / 2 put the box corners at about 0.87 r, inside the sphere. A box that
    // sticks out of its sphere fails an assertion, as the depth key test shows.
    static GrBound Sphere(const Vec3 &c, float r) { return {{c, r}, {r / 2, r / 2, r / 2}}; }
    static GrBound Box(const Vec3 &c, const Vec3 &h) {
        GrBound b;
        GrBoundFromBox(&b, Vec3Sub(c, h), Vec3Add(c, h));
        return b;
    }
    const Plane *m_planes = nullptr;
    float m_depth = 0;
};

TEST_F(GrBoundView, CullsByFarNearAndSidePlanesAndRefinesByTheBox) {
    // Dividing by this length undoes the table error when a sphere is placed a given plane
    // distance from the far plane. At 5.01 / n beyond it, a radius of 5 just fails to reach.
    const float n = m_planes[4].c;  // the far plane's normal length
    // The thin box has a radius of about 5.7 and its centre is 3.5 outside plane 2, so the sphere
    // alone would keep it. Its nearest corner, x = 51 and z = 50.5, is still outside, and that
    // culls it.
    struct Case {
        const char *name;
        GrBound bound;
        uint32_t visible;
    } cases[] = {
        {"inside", Sphere({0, 0, 50}, 5), 1},
        {"touching the far plane from outside", Sphere({0, 0, 100 + 5.01f / n}, 5), 0},
        {"crossing the far plane", Sphere({0, 0, 102}, 5), 1},
        {"wholly before the near plane", Sphere({0, 0, -10}, 5), 0},
        {"crossing the near plane", Sphere({0, 0, -2}, 5), 1},
        {"outside plane 0", Sphere({-80, 0, 50}, 5), 0},
        {"outside plane 2", Sphere({80, 0, 50}, 5), 0},
        {"outside plane 3", Sphere({0, 80, 50}, 5), 0},
        // The sphere crosses plane 2 (x = z), the box's nearest corner stays out.
        {"thin box beside the side plane", Box({55, 0, 50}, {4, 4, 0.5f}), 0},
        // Centre inside every plane, a box corner pokes out: kept.
        {"box poking out of plane 2", Box({45, 0, 50}, {8, 8, 8}), 1},
    };
    for (const Case &c : cases) {
        float key = -1;
        EXPECT_EQ(Test(c.bound, &key), c.visible) << c.name;
    }
}

TEST_F(GrBoundView, DepthKeyRunsFromTheNearToTheFarPlane) {
    const float n = m_planes[4].c;
    const float r = 5;
    float key;
    // Touching the near plane from inside: e4 = -(D - r).
    const GrBound nearSphere = Sphere({0, 0, 100 - (m_depth - r) / n}, r);
    ASSERT_EQ(Test(nearSphere, &key), 1u);
    // The smallest key is 1/1024, not 0, reached when the sphere's nearest point lies on the near
    // plane.
    EXPECT_NEAR(key, 0.0009765625f, 1e-6f);
    const GrBound farSphere = Sphere({0, 0, 100 - r / n}, r);
    ASSERT_EQ(Test(farSphere, &key), 1u);
    // The key follows the nearest point of the sphere, which here is 2r = 10 units before the far
    // plane, so the value comes to 0.9.
    EXPECT_NEAR(key, (1 - 2 * r / m_depth) * 0.9990234375f + 0.0009765625f, 1e-6f);
    EXPECT_ASSERTS(Test(GrBound{{{0, 0, 50}, 1}, {2, 2, 2}}, &key));
}

TEST_F(GrBoundView, OccluderGroupHidesOnlyWholeSpheres) {
    // A quad across the view at z = 40, 20 units wide.
    const Vec3 quad[4] = {{-10, -10, 40}, {10, -10, 40}, {10, 10, 40}, {-10, 10, 40}};
    // Adds to the record already cached, so the planes taken in SetUp stay valid.
    GrTransAddOccluders(1, quad);
    uint32_t id, count;
    float depth, key;
    const Plane *planes, *occ;
    GrTransGetFrustumInfo(GrTransGetFrustum(), &id, &planes, &depth, &count, &occ);
    const std::vector<Plane> occluders(occ, occ + count);
    // At z = 80 the shadow of the quad has doubled to 20 units each way. A radius of 3 fits within
    // it, a radius of 30 does not, and a centre at x = 40 lies beside it.
    EXPECT_EQ(Test(Sphere({0, 0, 80}, 3), &key, occluders), 0u);
    EXPECT_EQ(Test(Sphere({0, 0, 80}, 30), &key, occluders), 1u);  // covers only the centre
    EXPECT_EQ(Test(Sphere({0, 0, 30}, 3), &key, occluders), 1u);   // in front of it
    EXPECT_EQ(Test(Sphere({40, 0, 80}, 3), &key, occluders), 1u);  // beside its shadow
}

// ---------------------------------------------------------------------------
// Ground cells
// ---------------------------------------------------------------------------
class GrCull : public GrView {
protected:
    // Looking straight down from z = 1000 with the far plane on the ground,
    // where the view covers the rectangle (x0, y0)-(x1, y1).
    static void TopDown(float x0, float y0, float x1, float y1) {
        GrTransLoadIdentity(0);
        GrTransLoadIdentity(1);
        // The rectangle is centred on the view axis and has the size of the ground area at
        // distance 1000, the height of the eye. The far face therefore coincides with the wanted
        // rectangle at z = 0.
        GrTransFrustum(0, {-(x1 - x0) / 2, -(y1 - y0) / 2, (x1 - x0) / 2, (y1 - y0) / 2}, 1000);
        const Vec3 eye{(x0 + x1) / 2, (y0 + y1) / 2, 1000};
        GrTransLookAt(1, eye, {eye.x, eye.y, 0}, {0, 1, 0});
    }
};

TEST_F(GrCull, RowsWithoutNarrowingLinesKeepTheFullExtent) {
    struct Case {
        float x0, x1;
        // The end is exclusive. With 192-unit cells, 200 reaches into cell 1 and gives end 2,
        // while 192 lies just on the border and gives end 1. A left edge at -10 rounds down to
        // cell -1.
        int32_t first, end;
    } cases[] = {{0, 384, 0, 2}, {10, 200, 0, 2}, {-10, 192, -1, 1}, {200, 383, 1, 2}};
    for (const Case &c : cases) {
        TopDown(c.x0, 0, c.x1, 400);
        const int32_t range[2] = {-2, 5};
        GrCullSpan rows[7];
        RectI rect;
        GrCullGrid({192, 192}, range, rows, &rect);
        EXPECT_EQ(rect.left, c.first) << c.x0;
        EXPECT_EQ(rect.right, c.end) << c.x0;
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.bottom, 3);
        for (int r = 0; r < 7; ++r) {
            // Entry 0 belongs to the first row of the range, here -2. The view covers y from 0 to
            // 400, so rows 0 to 2 are inside, and the others must be the empty span 0, 0.
            const int32_t row = r - 2;
            const bool inside = row >= 0 && row < 3;
            EXPECT_EQ(rows[r].first, inside ? c.first : 0) << c.x0 << " row " << row;
            EXPECT_EQ(rows[r].end, inside ? c.end : 0) << c.x0 << " row " << row;
        }
    }
}

TEST_F(GrCull, RowsOutsideTheFootprintAreEmptyAndTheRectangleIsAlwaysFilled) {
    TopDown(0, 0, 384, 384);
    // Six rows below the footprint and three above it; the span array is sized for the longer
    // range.
    const int32_t below[2] = {-10, -4}, above[2] = {100, 103};
    GrCullSpan rows[6];
    for (const int32_t *range : {below, above}) {
        // Starts from values that are not a valid result, so the zeros prove that the empty rows
        // are written as well.
        for (GrCullSpan &s : rows)
            s = {-7, -7};
        RectI rect{};
        GrCullGrid({192, 192}, range, rows, &rect);
        for (int r = 0; r < range[1] - range[0]; ++r) {
            EXPECT_EQ(rows[r].first, 0);
            EXPECT_EQ(rows[r].end, 0);
        }
        EXPECT_EQ(rect.right, 2);
    }
    const int32_t empty[2] = {0, 0};
    RectI rect{};
    // With an empty range there are no spans to store, so the row pointer may be null. The
    // rectangle is still computed: 384 / 100 rounds up to 4 columns and 384 / 50 to 8 rows.
    GrCullGrid({100, 50}, empty, nullptr, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(rect.bottom, 8);
}

TEST_F(GrCull, PreconditionsAreFailedAssertions) {
    TopDown(0, 0, 100, 100);
    const int32_t range[2] = {0, 2}, empty[2] = {3, 3};
    GrCullSpan rows[2];
    RectI rect;
    // Both cell sizes must be positive, and a range with rows needs somewhere to put them. The
    // rectangle may be left out when rows are wanted, but not when the range is empty too.
    EXPECT_ASSERTS(GrCullGrid({0, 10}, range, rows, &rect));
    EXPECT_ASSERTS(GrCullGrid({10, -1}, range, rows, &rect));
    EXPECT_ASSERTS(GrCullGrid({10, 10}, range, nullptr, &rect));
    EXPECT_ASSERTS(GrCullGrid({10, 10}, empty, nullptr, nullptr));
    EXPECT_NO_THROW(GrCullGrid({10, 10}, range, rows, nullptr));
}

TEST_F(GrCull, PerspectiveViewNarrowsRowsTowardsTheEye) {
    // Eye above the origin looking along +y and down: the footprint widens away from the eye.
    GrTransPerspective(0, GR_FOV_VERTICAL, 0.8f, 3000, 1.5f);
    GrTransLookAt(1, {0, 0, 300}, {0, 1000, 0}, {0, 0, 1});
    const int32_t range[2] = {-5, 40};
    GrCullSpan rows[45];
    RectI rect;
    GrCullGrid({100, 100}, range, rows, &rect);
    // The 5 turns a row number into an array index, because the range starts at -5. Both picks lie
    // one row in from the ends of the footprint; the nearer row has the smaller number, as the
    // view looks along +y.
    const GrCullSpan &nearRow = rows[5 + rect.top + 1], &farRow = rows[5 + rect.bottom - 2];
    EXPECT_LT(nearRow.end - nearRow.first, farRow.end - farRow.first);
    EXPECT_LT(nearRow.end - nearRow.first, rect.right - rect.left);
    // Symmetric about x = 0.
    EXPECT_NEAR(farRow.first, -farRow.end, 1);
}

}  // namespace
