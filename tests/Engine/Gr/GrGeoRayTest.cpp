// Geoset ray, cone and cylinder queries against independent models: a
// double-precision Moller-Trumbore intersection for thin rays and dense
// sampling of each triangle for cones and cylinders, on random meshes and
// on triangles seen nearly edge-on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTransInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// The models work in double so that their own rounding stays far below the tolerances the float
// queries are held to.
struct D3 {
    double x, y, z;
};
D3 Sub(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The input must not have zero length, or the division gives NaN. ModelVolume chooses its helper
// axis to guarantee this.
D3 Unit(D3 a) {
    const double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}
D3 ToD(const Vec3 &v) {
    return {v.x, v.y, v.z};
}

// Every three entries of idx form one triangle, and their order sets which side is the front.
// Indices are 16 bits, so a mesh can address at most 65536 vertices.
struct Mesh {
    std::vector<Vec3> v;
    std::vector<uint16_t> idx;
};

// Faces the ray when the normal (p2 - p1) x (p0 - p1) points against it.
bool Faces(const Mesh &m, size_t t, D3 d) {
    // t is the position of the triangle's first index, not a triangle number. For (-1,-1,5),
    // (0,1,5), (1,-1,5) and a ray along +z the normal's z is -4, so the triangle faces the ray.
    const D3 p0 = ToD(m.v[m.idx[t]]), p1 = ToD(m.v[m.idx[t + 1]]), p2 = ToD(m.v[m.idx[t + 2]]);
    return Dot(Cross(Sub(p2, p1), Sub(p0, p1)), d) < 0.0;
}

// Moller-Trumbore in double over the front faces; +inf on a miss.
double ModelRay(const Mesh &m, D3 o, D3 d) {
    double best = std::numeric_limits<double>::infinity();
    // Writing the bound as t + 3 <= size handles an empty list, where size - 3 would wrap around
    // as an unsigned number.
    for (size_t t = 0; t + 3 <= m.idx.size(); t += 3) {
        if (!Faces(m, t, d))
            continue;
        const D3 a = ToD(m.v[m.idx[t]]), b = ToD(m.v[m.idx[t + 1]]), c = ToD(m.v[m.idx[t + 2]]);
        const D3 e1 = Sub(b, a), e2 = Sub(c, a), p = Cross(d, e2);
        const double det = Dot(e1, p);
        // A determinant near zero means the ray runs parallel to the triangle's plane, and
        // dividing by it would give meaningless coordinates.
        if (std::fabs(det) < 1e-12)
            continue;
        const D3 s = Sub(o, a);
        const double u = Dot(s, p) / det;
        const D3 q = Cross(s, e1);
        const double v = Dot(d, q) / det;
        const double dist = Dot(e2, q) / det;
        // u and v are the weights of b and c, so the three conditions on them keep the point
        // inside the triangle, edges included. dist is a true length because d is a unit vector,
        // and negative values lie behind the origin.
        if (u >= 0 && v >= 0 && u + v <= 1 && dist >= 0 && dist < best)
            best = dist;
    }
    return best;
}

// The smallest distance along the ray of any sampled front-face point
// inside the volume (cone: slope, cylinder: radius); +inf when none is.
double ModelVolume(const Mesh &m, D3 o, D3 d, bool cone, double param, int steps, double *stepLength) {
    // The helper axis is x when d leans more towards y, and y otherwise, so it is never parallel
    // to d and the cross product below cannot vanish.
    const D3 up = std::fabs(d.y) > std::fabs(d.x) ? D3{1, 0, 0} : D3{0, 1, 0};
    // x, y and d form an orthonormal frame, so a point splits into its depth along the ray and its
    // offset across it.
    const D3 x = Unit(Cross(up, d)), y = Unit(Cross(d, x));
    double best = std::numeric_limits<double>::infinity();
    *stepLength = 0;
    for (size_t t = 0; t + 3 <= m.idx.size(); t += 3) {
        if (!Faces(m, t, d))
            continue;
        const D3 a = ToD(m.v[m.idx[t]]), b = ToD(m.v[m.idx[t + 1]]), c = ToD(m.v[m.idx[t + 2]]);
        // The longest edge over the number of steps bounds the spacing of neighbouring samples.
        // The caller gets the largest value over the front faces and widens its tolerance by it.
        const double edge = std::max({std::sqrt(Dot(Sub(b, a), Sub(b, a))), std::sqrt(Dot(Sub(c, b), Sub(c, b))),
                                      std::sqrt(Dot(Sub(a, c), Sub(a, c)))});
        *stepLength = std::max(*stepLength, edge / steps);
        // i + j <= steps keeps the grid inside the triangle, borders included: 120 steps give 121
        // x 122 / 2 = 7381 points.
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; i + j <= steps; ++j) {
                const double u = double(i) / steps, v = double(j) / steps;
                const D3 p = {a.x + u * (b.x - a.x) + v * (c.x - a.x), a.y + u * (b.y - a.y) + v * (c.y - a.y),
                              a.z + u * (b.z - a.z) + v * (c.z - a.z)};
                const D3 r = Sub(p, o);
                const double px = Dot(x, r), py = Dot(y, r), pz = Dot(d, r);
                // A cone's radius grows with depth, so slope 0.05 at depth 6 reaches 0.3 from the
                // axis, while a cylinder's stays the same.
                const double lim = cone ? param * pz : param;
                // The test for pz >= 0 is needed because squaring lim would also accept points in
                // the mirrored cone behind the origin. As only samples are tried, the result can
                // be too far but, rounding aside, never too near.
                if (pz >= 0 && px * px + py * py <= lim * lim && pz < best)
                    best = pz;
            }
    }
    return best;
}

class GrGeoRayTest : public ::testing::Test {
protected:
    void SetUp() override { GrIdResetForTest(); }
    void TearDown() override {
        // The fixture gives back the reference each geoset was created with, before the ids
        // restart. Tests use the pointer from Make without releasing it.
        for (GrGeoset *g : geosets)
            g->Release();
        GrIdResetForTest();
    }
    GrGeoset *Make(const Mesh &m) {
        GrGeoset *g = GrGeosetNew(uint32_t(m.v.size()), 0x1, m.v.data(), uint32_t(m.idx.size()), m.idx.data(), 0);
        geosets.push_back(g);
        return g;
    }
    std::vector<GrGeoset *> geosets;
    const GrTransform identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
};

// Triangles share no vertices and their winding is random, so front and back faces are mixed. Base
// depths run from 3 to 9, which keeps every vertex in front of an origin at z = 0 as long as the
// spread is below 3.
Mesh RandomMesh(std::mt19937 &rng, int triangles, float spread) {
    std::uniform_real_distribution<float> c(-1.0f, 1.0f), z(3.0f, 9.0f), e(-spread, spread);
    Mesh m;
    for (int t = 0; t < triangles; ++t) {
        // Braced lists evaluate from left to right, so the order of the draws is fixed. The same
        // expressions as function arguments would not guarantee that.
        const Vec3 base{c(rng), c(rng), z(rng)};
        for (int k = 0; k < 3; ++k) {
            // The index is taken before the vertex is added, when the size is still the new
            // vertex's position.
            m.idx.push_back(uint16_t(m.v.size()));
            m.v.push_back({base.x + e(rng), base.y + e(rng), base.z + e(rng)});
        }
    }
    return m;
}

Vec3 RandomDirection(std::mt19937 &rng, float width) {
    std::uniform_real_distribution<float> u(-width, width);
    // The fixed z of 1 keeps the vector from being zero and the ray pointing towards the meshes. A
    // width of 0.2 stays within about 16 degrees of the z axis.
    Vec3 d{u(rng), u(rng), 1.0f};
    Vec3Normalize(&d);
    return d;
}

TEST_F(GrGeoRayTest, ThinRaysMatchADoubleMollerTrumboreOnFrontFaces) {
    std::mt19937 rng(4401);
    int hits = 0;
    for (int mesh = 0; mesh < 20; ++mesh) {
        const Mesh m = RandomMesh(rng, 60, 0.8f);
        GrGeoset *g = Make(m);
        for (int r = 0; r < 50; ++r) {
            // Origins lie on a grid from -0.5 to 0.5 in steps of 0.1, in the plane z = 0.
            const Vec3 o{0.1f * (float(rng() % 11) - 5), 0.1f * (float(rng() % 11) - 5), 0};
            const Vec3 d = RandomDirection(rng, 0.2f);
            const double want = ModelRay(m, ToD(o), ToD(d));
            // dist is both input and output: it limits how far the query looks and receives the
            // distance on a hit. It has to be set again before every query, here to a value beyond
            // all vertices.
            float dist = 1000.0f;
            const uint32_t hit = GrGeosetIntersectRay(g, nullptr, &identity, o, d, &dist);
            // Hit and miss must agree in both directions, so an extra hit fails just like a lost
            // one.
            ASSERT_EQ(hit != 0, std::isfinite(want)) << mesh << " " << r;
            if (hit) {
                EXPECT_NEAR(dist, want, 1e-4 * want) << mesh << " " << r;
                ++hits;
            }
        }
    }
    EXPECT_GT(hits, 200) << "the random rays must exercise hits";
}

TEST_F(GrGeoRayTest, ConesAndCylindersMatchDenseSampling) {
    std::mt19937 rng(4402);
    int hits = 0;
    for (int mesh = 0; mesh < 12; ++mesh) {
        const Mesh m = RandomMesh(rng, 8, 0.6f);
        GrGeoset *g = Make(m);
        for (int r = 0; r < 12; ++r) {
            const Vec3 o{0, 0, 0};
            const Vec3 d = RandomDirection(rng, 0.15f);
            for (bool cone : {true, false}) {
                // Cones get slopes from 0.02 to 0.05 and cylinders radii from 0.05 to 0.15,
                // cycling with the ray number.
                const float param = cone ? 0.02f + 0.01f * float(r % 4) : 0.05f + 0.05f * float(r % 3);
                double step;
                const double want = ModelVolume(m, ToD(o), ToD(d), cone, param, 120, &step);
                float dist = 1000.0f;
                const uint32_t hit = cone ? GrGeosetIntersectCone(g, &identity, o, d, param, &dist)
                                          : GrGeosetIntersectCylinder(g, nullptr, &identity, o, d, param, &dist);
                if (!std::isfinite(want))
                    continue;  // a sliver the sampling missed may still be hit
                ASSERT_TRUE(hit) << mesh << " " << r << " cone " << cone;
                // Any sample inside the volume is a point the query must not overlook, so its
                // answer may hardly be farther. It may be nearer, because the true closest point
                // can lie between samples, hence the two steps allowed below.
                EXPECT_LE(dist, want + 1e-3) << mesh << " " << r << " cone " << cone;
                EXPECT_GE(dist, want - 2 * step - 1e-3) << mesh << " " << r << " cone " << cone;
                ++hits;
            }
        }
    }
    // This keeps the test from passing on skipped cases alone: 12 meshes with 12 rays and two
    // volumes make 288 queries.
    EXPECT_GT(hits, 50);
}

TEST_F(GrGeoRayTest, TrianglesSeenNearlyEdgeOnNeverFailAQuery) {
    std::mt19937 rng(4403);
    std::uniform_real_distribution<float> half(1e-6f, 1e-3f), slope(1e3f, 1e5f), u(-1.0f, 1.0f);
    for (int t = 0; t < 2000; ++t) {
        // A thin triangle around the axis point in a steep plane z = 200 +
        // k x + m y: its normal's z is tiny against its x.
        const float a = half(rng), k = slope(rng) * (rng() % 2 ? 1.0f : -1.0f), m0 = u(rng);
        const float xs[3] = {-a, a * (0.5f + 0.5f * u(rng)), a * 0.1f * u(rng)}, ys[3] = {-1, -1, 1};
        Mesh m;
        for (int i = 0; i < 3; ++i)
            m.v.push_back({xs[i], ys[i], 200.0f + k * xs[i] + m0 * ys[i]});
        m.idx = {0, 1, 2, 0, 2, 1};  // both windings
        GrGeoset *g = Make(m);
        const float zmin = std::min({m.v[0].z, m.v[1].z, m.v[2].z});
        const float zmax = std::max({m.v[0].z, m.v[1].z, m.v[2].z});
        const Vec3 o{0, 0, 0}, d{0, 0, 1};
        float dist = 1000.0f;
        // Whether such a triangle is hit is left open, since rounding can decide it. A reported
        // hit must lie within the triangle's own depth range.
        if (GrGeosetIntersectRay(g, nullptr, &identity, o, d, &dist)) {
            EXPECT_GE(dist, zmin);
            EXPECT_LE(dist, zmax);
        }
        for (float param : {0.01f, 0.3f}) {
            dist = 1000.0f;
            if (GrGeosetIntersectCone(g, &identity, o, d, param, &dist)) {
                // The volume queries are given 0.1 of slack against the nearest vertex.
                EXPECT_GE(dist + 0.1f, zmin);
            }
            dist = 1000.0f;
            if (GrGeosetIntersectCylinder(g, nullptr, &identity, o, d, param, &dist)) {
                EXPECT_GE(dist + 0.1f, zmin);
            }
        }
    }
}

TEST_F(GrGeoRayTest, RejectionsWindingAndVolumeEdgeCases) {
    // One triangle across the ray at z = 5, facing it, and its mirror.
    Mesh m;
    m.v = {{-1, -1, 5}, {1, -1, 5}, {0, 1, 5}};
    // The order 0, 2, 1 turns the front towards the origin. The flipped mesh below uses the same
    // vertices in the order 0, 1, 2.
    m.idx = {0, 2, 1};
    const Vec3 o{0, 0, 0}, d{0, 0, 1}, back{0, 0, -1};
    ASSERT_TRUE(Faces(m, 0, ToD(d)));
    GrGeoset *g = Make(m);
    float dist = 100.0f;
    EXPECT_EQ(GrGeosetIntersectRay(g, nullptr, &identity, o, d, &dist), 1u);
    EXPECT_FLOAT_EQ(dist, 5.0f);
    dist = 100.0f;
    EXPECT_EQ(GrGeosetIntersectRay(g, nullptr, &identity, o, back, &dist), 0u) << "pointing away";
    // With the limit at 4 and all vertices at depth 5 nothing can qualify, and the miss must leave
    // dist as it was.
    dist = 4.0f;
    EXPECT_EQ(GrGeosetIntersectRay(g, nullptr, &identity, o, d, &dist), 0u) << "every vertex beyond";
    EXPECT_EQ(dist, 4.0f);
    Mesh flipped = m;
    flipped.idx = {0, 1, 2};
    dist = 100.0f;
    EXPECT_EQ(GrGeosetIntersectRay(Make(flipped), nullptr, &identity, o, d, &dist), 0u) << "faces away";

    // Slope 0 is the thin ray; a cylinder around the whole triangle gives
    // its nearest vertex; a tilted triangle inside a wide cylinder too.
    float a = 100.0f, b = 100.0f;
    GrGeosetIntersectCone(g, &identity, o, d, 0.0f, &a);
    GrGeosetIntersectRay(g, nullptr, &identity, o, d, &b);
    EXPECT_EQ(a, b);
    Mesh tilted;
    tilted.v = {{-1, -1, 5}, {1, -1, 5}, {0, 1, 7}};
    tilted.idx = {0, 2, 1};
    dist = 100.0f;
    // The vertices lie at most 1.42 from the axis, so radius 3 holds the whole triangle. The
    // nearest point is then on the edge at z = 5, not where the ray crosses the plane.
    EXPECT_EQ(GrGeosetIntersectCylinder(Make(tilted), nullptr, &identity, o, d, 3.0f, &dist), 1u);
    EXPECT_FLOAT_EQ(dist, 5.0f);

    // A triangle seen edge-on beside the cylinder, wholly outside its radius.
    Mesh wall;
    // The wall stands at x = 2, outside the radius of 1.5, and both windings are listed so that
    // facing cannot be what rejects it.
    wall.v = {{2, -1, 3}, {2, 1, 3}, {2, 0, 9}};
    wall.idx = {0, 1, 2, 0, 2, 1};
    dist = 100.0f;
    EXPECT_EQ(GrGeosetIntersectCylinder(Make(wall), nullptr, &identity, o, d, 1.5f, &dist), 0u);

    // Groups move their own vertices: group 1's matrix shifts the triangle.
    struct PI {
        float p[3];
        uint32_t group;
    } two[6] = {{{-1, -1, 5}, 0}, {{0, 1, 5}, 0}, {{1, -1, 5}, 0},
                {{-1, -1, 5}, 1}, {{0, 1, 5}, 1}, {{1, -1, 5}, 1}};
    // Only group 1's vertices are indexed, so the distance shows whether that group's matrix was
    // used.
    const uint16_t idx2[3] = {3, 4, 5};
    HGrGeoset h = GrGeosetCreateEx(6, 0x3, two, 3, idx2, 2, nullptr, 0, nullptr, 0);
    GrTransform mats[2] = {identity, identity};
    mats[1].m[2][3] = 2.0f;
    dist = 100.0f;
    // The group matrices take the place of the single transform, which is null here. Group 1 moves
    // its triangle from 5 to 5 + 2 = 7, and group 0's identity would have given 5.
    EXPECT_EQ(GrGeosetIntersectRay(GrGeosetFromHandle(h), mats, nullptr, o, d, &dist), 1u);
    EXPECT_FLOAT_EQ(dist, 7.0f);
    // This geoset was made through a handle and is not in the fixture's list, so the test closes
    // it itself.
    HandleClose(HandleOf(h));
}

TEST_F(GrGeoRayTest, HandleQueriesRunUnderTheModelTransformAndCollectObjectSpace) {
    // The model transform is shared state outside the fixture, so it is reset before use and again
    // at the end to keep the translation out of other tests.
    GrTransResetForTest();
    Mesh m;
    m.v = {{-1, -1, 5}, {0, 1, 5}, {1, -1, 5}, {-1, -1, 50}, {0, 1, 50}, {1, -1, 50}, {5, 5, 5}, {6, 5, 5},
           {5, 6, 5}};
    // All three triangles face the ray, including the one around (5, 5), so that one can be left
    // out only for lying aside.
    m.idx = {0, 1, 2, 3, 4, 5, 6, 8, 7};
    HGrGeoset h = GrGeosetCreate(uint32_t(m.v.size()), 0x1, m.v.data(), uint32_t(m.idx.size()), m.idx.data(), 0);
    const Vec3 o{0, 0, 0}, d{0, 0, 1};
    float dist = 100.0f;
    EXPECT_EQ(GrGeosetHitCone(h, o, d, 0.0f, &dist), 1u);
    EXPECT_FLOAT_EQ(dist, 5.0f);
    GrTransTranslate(GR_TRANS_MODEL, {0, 0, 3});
    dist = 100.0f;
    // The translation by 3 moves the first triangle from depth 5 to 8 for the query, while the
    // collected vertices below keep their untransformed z of 5.
    EXPECT_EQ(GrGeosetHitCylinder(h, o, d, 0.5f, &dist), 1u);
    EXPECT_NEAR(dist, 8.0f, 1e-4);

    CArray<Vec3> hits;
    GrGeosetCollectHits(h, o, d, 0.0f, &hits);
    // Each triangle that is hit adds its three vertices, so two triangles give six entries.
    ASSERT_EQ(hits.count, 6u) << "both crossed triangles at any distance, not the one aside";
    EXPECT_EQ(hits[0].z, 5.0f) << "object space, index order";
    EXPECT_EQ(hits[1].y, 1.0f);
    EXPECT_EQ(hits[3].z, 50.0f);
    // The list is emptied so that the next count covers the second query alone.
    ArrayTruncate(&hits, 0);
    // At slope 20 the cone is over 100 wide at the depth of the third triangle, so it takes in
    // that one too and gives 3 x 3 = 9 vertices.
    GrGeosetCollectHits(h, o, d, 20.0f, &hits);
    EXPECT_EQ(hits.count, 9u);
    HandleClose(HandleOf(h));
    GrTransResetForTest();
    EXPECT_ASSERTS(GrGeosetHitCone(nullptr, o, d, 0.0f, &dist));
}

}  // namespace
