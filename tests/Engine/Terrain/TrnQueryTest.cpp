// The terrain queries over the full-resolution surface: altitude under a
// disc and segment hits against a float64 brute force over every triangle
// (terrain_query_model.py, on the generated world's heights), and the cases
// at their edges: radius 0, outside, the floor, capped rays, back faces,
// sample conversions and normals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"
#include "TrnTestSupport.h"

namespace {

constexpr uint32_t kQuerySide = 64;  // samples (2 x 2 chunks)

// A terrain over rect whose heights come from height(column, row); the
// extra column and row repeat the last ones.
struct QueryTerrain {
    CTerrain *t = nullptr;
    template <typename Height>
    QueryTerrain(const float rect[4], uint32_t flags, Height height) {
        TrnResetForTest();
        t = TrnTerrainCreate(rect, flags);
        for (uint32_t r = 0; r <= t->height; ++r)
            for (uint32_t c = 0; c <= t->width; ++c)
                *TrnTiledMapAt(&t->maps.heights, c, r) = height(c, r);
        TrnTiledMapFillExtra(&t->maps.heights);  // as an import leaves them
        TrnComputeChunkHeightBounds(&t->maps);
    }
    ~QueryTerrain() {
        TrnTerrainDestroy(t);
        TrnResetForTest();
    }
    QueryTerrain(const QueryTerrain &) = delete;
    QueryTerrain &operator=(const QueryTerrain &) = delete;
};

constexpr float kSquare[4] = {-3000.0f, -4144.0f, -3000.0f + 96.0f * kQuerySide, 2000.0f};

class TrnQueryModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TrnQueryModel, AltitudesAndHitsMatchTheBruteForce) {
    const uint32_t floor = GetParam();
    const TrnRecords rec = RunTerrainModel("terrain_query_model.py", "11 " + std::to_string(floor));
    const auto heights = RecordAs<float>(rec, "heights");
    const auto rect = RecordAs<float>(rec, "rect");
    ASSERT_EQ(heights.size(), (kQuerySide + 1) * (kQuerySide + 1));
    ASSERT_EQ(rect.size(), 4u);
    QueryTerrain q(rect.data(), floor, [&](uint32_t c, uint32_t r) { return heights[r * (kQuerySide + 1) + c]; });

    const auto discs = RecordAs<float>(rec, "discs");
    const auto alts = RecordAs<double>(rec, "altitudes");
    ASSERT_EQ(alts.size() / 5, discs.size() / 3);
    for (size_t i = 0; i < discs.size() / 3; ++i) {
        const Circle d{discs[3 * i], discs[3 * i + 1], discs[3 * i + 2]};
        float altitude = -12345.0f;
        Vec3 n{9, 9, 9};
        const int result = TrnQueryAltitude(q.t, d, &altitude, &n);
        const double *want = &alts[5 * i];
        SCOPED_TRACE("disc " + std::to_string(d.x) + ", " + std::to_string(d.y) + " r " + std::to_string(d.radius));
        EXPECT_EQ(result, int(want[0]));
        EXPECT_NEAR(altitude, want[1], 1e-3);
        EXPECT_NEAR(n.x, want[2], 1e-4);
        EXPECT_NEAR(n.y, want[3], 1e-4);
        EXPECT_NEAR(n.z, want[4], 1e-4);
        float alone = 0.0f;
        EXPECT_EQ(TrnQueryAltitude(q.t, d, &alone, nullptr), result) << "the normal is optional";
        EXPECT_EQ(alone, altitude);
    }

    const auto segments = RecordAs<float>(rec, "segments");
    const auto hits = RecordAs<double>(rec, "hits");
    ASSERT_EQ(hits.size() / 2, segments.size() / 6);
    uint32_t hitCount = 0;
    for (size_t i = 0; i < segments.size() / 6; ++i) {
        const float *s = &segments[6 * i];
        const Vec3 from{s[0], s[1], s[2]}, to{s[3], s[4], s[5]};
        SCOPED_TRACE("segment " + std::to_string(i));
        float t = 0.75f;
        const int hit = TrnIntersectSegment(q.t, from, to, &t);
        EXPECT_EQ(hit, int(hits[2 * i]));
        if (hit) {
            ++hitCount;
            EXPECT_NEAR(t, hits[2 * i + 1], 1e-5);
        }
        // The same line as a ray of the segment's direction and length 1.
        float distance = 1.0f;
        const Vec3 dir{to.x - from.x, to.y - from.y, to.z - from.z};
        EXPECT_EQ(TrnIntersectRay(q.t, from, dir, &distance), hit);
        if (hit) {
            EXPECT_NEAR(distance, hits[2 * i + 1], 1e-5);
        }
    }
    EXPECT_GT(hitCount, 10u) << "the cases reach the ground";
}

INSTANTIATE_TEST_SUITE_P(Floors, TrnQueryModel, ::testing::Values(0u, 1u));

TEST(TrnQueryAltitude, EdgeCases) {
    QueryTerrain flat(kSquare, 0, [](uint32_t, uint32_t) { return -100.0f; });
    QueryTerrain floored(kSquare, 1, [](uint32_t, uint32_t) { return 5.0f; });
    struct Case {
        const char *what;
        const CTerrain *t;
        Circle disc;
        int result;
        float altitude;
        Vec3 normal;
    } cases[] = {
        {"flat ground anywhere inside", flat.t, {100.0f, -100.0f, 40.0f}, 1, -100.0f, {0, 0, -1}},
        {"radius 0 as radius 1", flat.t, {-2999.5f, 1999.5f, 0.0f}, 1, -100.0f, {0, 0, -1}},
        {"wholly outside", flat.t, {9000.0f, 0.0f, 50.0f}, 0, 0.0f, {0, 0, 0}},
        {"outside, with the floor", floored.t, {9000.0f, 0.0f, 50.0f}, 0, 0.0f, {0, 0, 0}},
        {"ground below the floor", floored.t, {0.0f, 0.0f, 30.0f}, 1, 0.0f, {0, 0, -1}},
    };
    for (const Case &c : cases) {
        float altitude = 77.0f;
        Vec3 n{5, 5, 5};
        EXPECT_EQ(TrnQueryAltitude(c.t, c.disc, &altitude, &n), c.result) << c.what;
        EXPECT_FLOAT_EQ(altitude, c.altitude) << c.what;
        EXPECT_FLOAT_EQ(n.x, c.normal.x) << c.what;
        EXPECT_FLOAT_EQ(n.y, c.normal.y) << c.what;
        EXPECT_FLOAT_EQ(n.z, c.normal.z) << c.what;
    }
    float altitude;
    EXPECT_ASSERTS(TrnQueryAltitude(flat.t, Circle{0, 0, -1.0f}, &altitude, nullptr));
}

TEST(TrnQueryAltitude, PeakInsideASmallDiscIsTheAnswer) {
    // A single raised sample 30 units from the centre of a disc of radius
    // 40: every edge from it leaves the circle, yet the peak is the highest
    // ground under the disc.
    QueryTerrain peak(kSquare, 0, [](uint32_t c, uint32_t r) { return c == 10 && r == 10 ? -500.0f : 0.0f; });
    const float x = kSquare[0] + 96.0f * 10, y = kSquare[3] - 96.0f * 10;
    float altitude = 0.0f;
    ASSERT_EQ(TrnQueryAltitude(peak.t, Circle{x + 30.0f, y, 40.0f}, &altitude, nullptr), 1);
    EXPECT_FLOAT_EQ(altitude, -500.0f);
}

TEST(TrnQueryBasic, SamplesAndSpacings) {
    QueryTerrain flat(kSquare, 0, [](uint32_t, uint32_t) { return 0.0f; });
    int32_t s[2] = {-7, -7};
    EXPECT_EQ(TrnPointToSample(flat.t, Vec2{kSquare[0] - 40.0f, 0.0f}, s), 1);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(TrnPointToSample(flat.t, Vec2{kSquare[0] - 50.0f, 0.0f}, s), 0);
    EXPECT_EQ(TrnPointToSample(flat.t, Vec2{kSquare[0] + 96.0f * 5 + 47.0f, kSquare[3] - 96.0f * 7 - 49.0f}, s), 1);
    EXPECT_EQ(s[0], 5);
    EXPECT_EQ(s[1], 8);

    // Columns 3 to 13 (10 cells) aligned to 4: samples 0 up to 16.
    const float world[4] = {kSquare[0] + 96.0f * 3, kSquare[3] - 96.0f * 20, kSquare[0] + 96.0f * 13,
                            kSquare[3] - 96.0f * 10};
    TrnSampleRect r{};
    uint32_t centre[2];
    int32_t size[2];
    EXPECT_EQ(TrnRectToSamples(flat.t, world, 4, &r, centre, size), 1);
    EXPECT_EQ(r.x0, 0u);
    EXPECT_EQ(r.x1, 16u);
    EXPECT_EQ(r.y0, 8u);
    EXPECT_EQ(r.y1, 24u);
    EXPECT_EQ(centre[0], 8u);
    EXPECT_EQ(centre[1], 15u);
    EXPECT_EQ(size[0], 11);
    EXPECT_EQ(TrnRectToSamples(flat.t, world, 1, &r, nullptr, nullptr), 1);
    EXPECT_EQ(r.x0, 3u);
    EXPECT_EQ(r.x1, 14u);
    const float away[4] = {50000, 50000, 50100, 50100};
    EXPECT_EQ(TrnRectToSamples(flat.t, away, 1, &r, nullptr, nullptr), 0);
    EXPECT_ASSERTS(TrnRectToSamples(flat.t, world, 3, &r, nullptr, nullptr));

    TrnSampleRect all{};
    TrnFullSampleRect(&all, flat.t);
    EXPECT_EQ(all.x1, kQuerySide + 1);
    EXPECT_EQ(all.y1, kQuerySide + 1);
    Vec2 spacing{};
    TrnGetSpacing(&spacing, 0);
    EXPECT_EQ(spacing.x, 3072.0f);
    TrnGetSpacing(&spacing, 1);
    EXPECT_EQ(spacing.y, 96.0f);
    EXPECT_ASSERTS(TrnGetSpacing(&spacing, 2));
    EXPECT_EQ(TrnPointInFullShadow(flat.t, Vec2{0, 0}), 0) << "no chunk built, no light texture";
}

TEST(TrnIntersect, EdgeCases) {
    QueryTerrain flat(kSquare, 0, [](uint32_t, uint32_t) { return 0.0f; });
    QueryTerrain low(kSquare, 1, [](uint32_t c, uint32_t) { return c < 32 ? 1000.0f : -1000.0f; });
    // 100,000 units are tested for 40,000 only: the ground halfway.
    float distance = 100000.0f;
    ASSERT_EQ(TrnIntersectRay(flat.t, Vec3{0, 0, -20000.0f}, Vec3{0, 0, 1}, &distance), 1);
    EXPECT_NEAR(distance, 20000.0f, 0.01f);
    distance = 100000.0f;
    EXPECT_EQ(TrnIntersectRay(flat.t, Vec3{0, 0, -50000.0f}, Vec3{0, 0, 1}, &distance), 0) << "beyond 40,000";
    distance = 5000.0f;
    EXPECT_EQ(TrnIntersectRay(flat.t, Vec3{0, 0, 500.0f}, Vec3{0, 0, -1}, &distance), 0) << "up through back faces";
    EXPECT_EQ(TrnIntersectRay(low.t, Vec3{-2000, 0, 1500.0f}, Vec3{0, 0, -1}, &distance), 0)
        << "up through the floor's back";

    float t = 0.5f;
    EXPECT_EQ(TrnIntersectSegment(flat.t, Vec3{100, 100, 0}, Vec3{100, 100, 50}, &t), 1);
    EXPECT_EQ(t, 0.0f) << "a start on the surface";
    t = 0.5f;
    EXPECT_EQ(TrnIntersectSegment(low.t, Vec3{9000, 0, -10}, Vec3{9000, 0, 10}, &t), 0);
    EXPECT_EQ(t, 0.5f) << "never in the rectangle: t untouched, even with a floor";
    t = 0.5f;
    EXPECT_EQ(TrnIntersectSegment(flat.t, Vec3{100, 100, -10}, Vec3{300, 100, -20}, &t), 0);
    EXPECT_EQ(t, 0.0f) << "a walk without a hit sets 0";

    // The ground west of the middle lies below the floor: the floor answers.
    t = 0.5f;
    ASSERT_EQ(TrnIntersectSegment(low.t, Vec3{-2000, 0, -100}, Vec3{-2000, 0, 300}, &t), 1);
    EXPECT_NEAR(t, 0.25f, 1e-6);
    // Over the ground at 1000 units below... the floor crossing comes first.
    t = 0.5f;
    ASSERT_EQ(TrnIntersectSegment(low.t, Vec3{-2000, 0, -100}, Vec3{-2000, 0, 1900}, &t), 1);
    EXPECT_NEAR(t, 0.05f, 1e-6);
    // A segment that passes over a bump's chunk inside that chunk's height
    // bounds without touching a triangle: the walk goes on to the next one.
    QueryTerrain bump(kSquare, 0, [](uint32_t c, uint32_t r) { return c == 5 && r == 5 ? -500.0f : 0.0f; });
    t = 0.5f;
    ASSERT_EQ(TrnIntersectSegment(bump.t, Vec3{-2900, 0, -100}, Vec3{3000, 0, 20}, &t), 1);
    EXPECT_NEAR(t, 100.0f / 120.0f, 1e-5);
}

TEST(TrnQueryNormal, CellTrianglesSmoothingAndOutsidePoints) {
    // Heights rising to the east by 1 a unit and to the south by 2.
    QueryTerrain slope(kSquare, 0, [](uint32_t c, uint32_t r) { return -96.0f * c - 2 * 96.0f * r; });
    const float six = std::sqrt(6.0f), three = std::sqrt(3.0f);
    const Vec3 plane{-1.0f / six, 2.0f / six, -1.0f / six};
    const float x = kSquare[0] + 96.0f * 40, y = kSquare[3] - 96.0f * 20;
    Vec3 n{};
    TrnQueryNormal(slope.t, Vec2{x + 80.0f, y - 10.0f}, &n);
    EXPECT_NEAR(n.x, plane.x, 1e-6);
    EXPECT_NEAR(n.y, plane.y, 1e-6);
    EXPECT_NEAR(n.z, plane.z, 1e-6);
    TrnQuerySmoothNormal(slope.t, Circle{x, y, 500.0f}, &n);
    EXPECT_NEAR(n.x, plane.x, 1e-5);
    EXPECT_NEAR(n.y, plane.y, 1e-5);
    EXPECT_NEAR(n.z, plane.z, 1e-5);

    // One raised corner: the cell's two triangles differ.
    QueryTerrain bump(kSquare, 0, [](uint32_t c, uint32_t r) { return c == 41 && r == 21 ? -96.0f : 0.0f; });
    Vec3 nw{}, se{}, smooth{};
    TrnQueryNormal(bump.t, Vec2{x + 80.0f, y - 10.0f}, &nw);  // dx + dy = 90: the north-west triangle
    EXPECT_FLOAT_EQ(nw.z, -1.0f);
    TrnQueryNormal(bump.t, Vec2{x + 80.0f, y - 20.0f}, &se);  // 100: the south-east one
    const Vec3 want{-1.0f / three, 1.0f / three, -1.0f / three};
    EXPECT_NEAR(se.x, want.x, 1e-6);
    EXPECT_NEAR(se.y, want.y, 1e-6);
    TrnQuerySmoothNormal(bump.t, Circle{x + 80.0f, y - 20.0f, 95.0f}, &smooth);
    EXPECT_EQ(smooth.x, se.x) << "below 96 the plain normal";
    EXPECT_EQ(smooth.z, se.z);

    // A footprint 600 units outside the rectangle: the clamped point's normal.
    QueryTerrain edge(kSquare, 0, [](uint32_t c, uint32_t r) { return r == 0 && c == 63 ? -200.0f : 0.0f; });
    Vec3 outside{}, clamped{};
    TrnQueryNormal(edge.t, Vec2{kSquare[2] + 600.0f, kSquare[3] - 10.0f}, &outside);
    TrnQueryNormal(edge.t, Vec2{kSquare[2], kSquare[3] - 10.0f}, &clamped);
    EXPECT_EQ(outside.x, clamped.x);
    EXPECT_EQ(outside.z, clamped.z);
    EXPECT_LT(clamped.y, -0.5f) << "the raised corner tilts it";
    TrnQuerySmoothNormal(edge.t, Circle{kSquare[2] + 600.0f, kSquare[3] + 600.0f, 200.0f}, &n);
    EXPECT_NEAR(Vec3LengthSq(n), 1.0f, 1e-5) << "a smoothed normal far outside is still a normal";
}

}  // namespace
