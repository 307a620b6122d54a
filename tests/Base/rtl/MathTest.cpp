/*
 * Compares the math helpers with three kinds of reference: the standard library for rounding and
 * bit scans, fixed bit patterns for the table-based reciprocal and roots, and small hand-worked
 * cases for vectors, geometry, records and the tile grid. ForSampleFloats drives the rounding
 * sweep: it generates values and the passed function filters and checks them. Bits turns a float
 * into its pattern wherever exact equality, the sign of zero or a count of last places matters.
 * The tests share no state, and the random ones use fixed seeds.
 */
#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "Base/rtl/Math.h"
#include "TestSupport/TestSupport.h"

namespace {

// Comparing patterns tells -0 from +0, which == does not. For positive floats the patterns also
// sort in the same order as the values.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Random floats of every magnitude up to the limit, each checked by the
// caller against the standard library.
template <typename Fn>
void ForSampleFloats(float limit, Fn fn) {
    std::mt19937 rng(12345);
    // Drawing the pattern instead of the value gives each full exponent range the same weight, so
    // [1, 2) gets about as many samples as [1024, 2048). A uniform draw over the values would put
    // nearly all of them close to the limit.
    std::uniform_int_distribution<uint32_t> bits(0, Bits(limit));
    for (int i = 0; i < 400000; ++i) {
        float x = std::bit_cast<float>(bits(rng));
        fn(x);
        fn(-x);
    }
    // Every quarter step near zero and near the limit: ties and exact integers.
    for (int k = -4000; k <= 4000; ++k) {
        // Covers -1000 to 1000 in quarters. The next two calls go up to 1000 beyond the limit on
        // either side, so the caller has to drop what is out of range.
        fn(k * 0.25f);
        fn(limit - k * 0.25f);
        fn(-limit + k * 0.25f);
    }
}

}  // namespace

TEST(MathRounding, MatchesTheStandardLibraryOverTheWholeRange) {
    ForSampleFloats(kMathRoundLimit, [](float x) {
        // Samples past the limit would be failed assertions in the functions under test.
        if (std::fabs(x) > kMathRoundLimit)
            return;
        // In the default rounding mode nearbyint sends ties to the even neighbour, the same rule
        // the helpers follow.
        ASSERT_EQ(MathRoundToInt(x), static_cast<int32_t>(std::nearbyint(x))) << x;
        ASSERT_EQ(MathCeilToInt(x), static_cast<int32_t>(std::ceil(x))) << x;
        ASSERT_EQ(MathFloorToInt(x), static_cast<int32_t>(std::floor(x))) << x;
        ASSERT_EQ(MathRound(x), std::nearbyint(x)) << x;
        ASSERT_EQ(MathCeil(x), std::ceil(x)) << x;
        ASSERT_EQ(MathFloor(x), std::floor(x)) << x;
    });
    ForSampleFloats(kMathRoundULimit, [](float x) {
        // The unsigned range starts at -0.5, not 0: that tie goes to the even 0, and its ceiling
        // is 0 too.
        if (x < -0.5f || x > kMathRoundULimit)
            return;
        ASSERT_EQ(MathRoundToUint(x), static_cast<uint32_t>(std::nearbyint(x))) << x;
        ASSERT_EQ(MathCeilToUint(x), static_cast<uint32_t>(std::ceil(x))) << x;
        // The floor of a small negative value is -1, which has no unsigned result.
        if (x >= 0.0f) {
            ASSERT_EQ(MathFloorToUint(x), static_cast<uint32_t>(std::floor(x))) << x;
        }
    });
}

TEST(MathRounding, TiesGoToEven) {
    // The results are compared as floats, so a -0 from rounding -0.5 equals the 0 in the table.
    const struct {
        float x, round, ceil, floor;
    } rows[] = {
        {2.5f, 2, 3, 2}, {3.5f, 4, 4, 3}, {-2.5f, -2, -2, -3}, {2.0f, 2, 2, 2},
        {2.1f, 2, 3, 2}, {-2.1f, -2, -2, -3}, {0.5f, 0, 1, 0}, {-0.5f, 0, 0, -1},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MathRound(r.x), r.round) << r.x;
        EXPECT_EQ(MathCeil(r.x), r.ceil) << r.x;
        EXPECT_EQ(MathFloor(r.x), r.floor) << r.x;
    }
    EXPECT_EQ(MathRoundToUint(-0.5f), 0u);
    EXPECT_EQ(MathCeilToUint(-0.5f), 0u);
    // Exactly half way between 4194302 and 4194303, so the even one wins. Floats of this size
    // still have steps of a quarter, so the argument is exact.
    EXPECT_EQ(MathRoundToUint(4194302.5f), 4194302u);
}

TEST(MathRounding, ArgumentsOutsideTheRangeAreFailedAssertions) {
    const float nan = std::nanf("");
    // These values sit just outside the range: -2097151 is accepted below, while -2097152 and
    // 2097151.5 are not. NaN compares false with everything, so a range check rejects it only when
    // it asks whether the value is inside.
    for (float x : {2097151.5f, -2097152.0f, 1e9f, nan}) {
        EXPECT_ASSERTS(MathRound(x)) << x;
        EXPECT_ASSERTS(MathCeil(x)) << x;
        EXPECT_ASSERTS(MathFloor(x)) << x;
        EXPECT_ASSERTS(MathRoundToInt(x)) << x;
        EXPECT_ASSERTS(MathCeilToInt(x)) << x;
        EXPECT_ASSERTS(MathFloorToInt(x)) << x;
    }
    for (float x : {-0.51f, 4194303.5f, nan}) {
        EXPECT_ASSERTS(MathRoundToUint(x)) << x;
        EXPECT_ASSERTS(MathCeilToUint(x)) << x;
    }
    EXPECT_ASSERTS(MathFloorToUint(-0.25f));
    EXPECT_ASSERTS(MathFloorToUint(4194304.0f));
    EXPECT_EQ(MathFloorToInt(-2097151.0f), -2097151);
    EXPECT_EQ(MathCeilToUint(4194303.0f), 4194303u);
}

TEST(MathBits, HighAndLowBitMatchTheStandardBitScans) {
    std::mt19937 rng(5);
    for (int i = 0; i < 100000; ++i) {
        // The random shift spreads the highest set bit over all 32 positions; plain draws would
        // have bit 31 set half of the time. A zero has no set bit and is skipped here, then
        // checked as an assertion below.
        uint32_t x = rng() >> (rng() % 32);
        if (x == 0)
            continue;
        // Positions count from the low end. For 20, binary 10100, there are 27 leading zeros, so
        // the high bit is 31 - 27 = 4, and the low bit is 2.
        ASSERT_EQ(MathHighBit(x), 31u - std::countl_zero(x)) << x;
        ASSERT_EQ(MathLowBit(x), uint32_t(std::countr_zero(x))) << x;
    }
    EXPECT_EQ(MathHighBit(1), 0u);
    EXPECT_EQ(MathHighBit(0x80000000u), 31u);
    EXPECT_EQ(MathLowBit(0x80000000u), 31u);
    EXPECT_ASSERTS(MathHighBit(0));
    EXPECT_ASSERTS(MathLowBit(0));
}

TEST(MathFast, TableResultsMatchExactlyRoundedTables) {
    // Expected bits from the table rules evaluated in exact rational
    // arithmetic (python3 fractions and decimal); the square-root tables may
    // differ in their last bit.
    const struct {
        float x;
        // Scaling by two changes just the exponent of a reciprocal, so 1, 2 and 4 share the low
        // digits 7F8041. The roots repeat for every factor of four, so 1 and 4 agree there but 2
        // differs.
        uint32_t recip, rsqrt, sqrt;
    } rows[] = {
        {1.0f, 0x3F7F8041u, 0x3F7F017Eu, 0x3F807FC0u},
        {2.0f, 0x3EFF8041u, 0x3F3450FCu, 0x3FB5B99Eu},
        {4.0f, 0x3E7F8041u, 0x3EFF017Eu, 0x40007FC0u},
        {0.5f, 0x3FFF8041u, 0x3FB450FCu, 0x3F35B99Eu},
        {3.0f, 0x3EAA71DBu, 0x3F136B13u, 0x3FDE4773u},
        {1.5f, 0x3F2A71DBu, 0x3F507B1Du, 0x3F9D2CD1u},
        {1.999f, 0x3F002009u, 0x3F3504F3u, 0x3FB504F3u},
        {7.25f, 0x3E0D16E0u, 0x3EBDBE58u, 0x402CB23Eu},
        {100.0f, 0x3C23A2AEu, 0x3DCC4A38u, 0x41206646u},
        {0.001f, 0x4479A935u, 0x41FC1764u, 0x3D01FC10u},
        {12345.678f, 0x38AA00ABu, 0x3C136B13u, 0x42DE4773u},
        {1e-20f, 0x60AD9AF6u, 0x5014F857u, 0x2EDBF6B1u},
        {3e+30f, 0x0CD8A5E0u, 0x26261D5Fu, 0x58C542E1u},
        {0.75f, 0x3FAA71DBu, 0x3F936B13u, 0x3F5E4773u},
        {2.5f, 0x3ECC7B03u, 0x3F2167AFu, 0x3FCB046Au},
        {65536.0f, 0x377F8041u, 0x3B7F017Eu, 0x43807FC0u},
    };
    for (const auto &r : rows) {
        // The functions overwrite their argument, so each gets its own copy.
        float recip = r.x, rsqrt = r.x, sqrt = r.x;
        MathFastRecip(&recip);
        MathFastRsqrt(&rsqrt);
        MathFastSqrt(&sqrt);
        EXPECT_EQ(Bits(recip), r.recip) << r.x;
        // Neighbouring floats have neighbouring patterns, so a tolerance of 1.0 on the patterns
        // allows one unit in the last place.
        EXPECT_NEAR(double(Bits(rsqrt)), double(r.rsqrt), 1.0) << r.x;
        EXPECT_NEAR(double(Bits(sqrt)), double(r.sqrt), 1.0) << r.x;
    }
    float two = 2.0f;
    MathFastRecip(&two);
    // The result is near 1 / 2.0039, not 0.5: a table entry serves a whole bucket of arguments,
    // and 2.0 lies at the edge of its bucket.
    EXPECT_NEAR(two, 0.49903f, 1e-5f);
}

TEST(MathFast, ErrorsStayWithinTheBucketBounds) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<uint32_t> bits(Bits(1e-30f), Bits(1e30f));
    double worstRecip = 0, worstRsqrt = 0, worstSqrt = 0;
    for (int i = 0; i < 300000; ++i) {
        float x = std::bit_cast<float>(bits(rng));
        float recip = x, rsqrt = x, sqrt = x;
        MathFastRecip(&recip);
        MathFastRsqrt(&rsqrt);
        MathFastSqrt(&sqrt);
        // The products are formed in double, so the measured relative error is that of the table
        // and not of the check.
        worstRecip = std::max(worstRecip, std::fabs(recip * double(x) - 1.0));
        worstRsqrt = std::max(worstRsqrt, std::fabs(rsqrt * std::sqrt(double(x)) - 1.0));
        worstSqrt = std::max(worstSqrt, std::fabs(sqrt / std::sqrt(double(x)) - 1.0));
    }
    // At x = 1 the table above gives about 0.99805 for the reciprocal, an error of 0.00195, and
    // 0.99611 for the inverse root, an error of 0.0039. Both lie just inside their bounds.
    EXPECT_LT(worstRecip, 0.002);
    EXPECT_LT(worstRsqrt, 0.004);
    EXPECT_LT(worstSqrt, 0.004);
    EXPECT_GT(worstRsqrt, 0.003) << "the sweep reaches the bucket edges";
}

TEST(MathVectors, UnitVectorsAndNormalisation) {
    Vec3 zero{0, 0, 0};
    EXPECT_EQ(Vec3Normalize(&zero), 0u);
    EXPECT_EQ(Bits(zero.x) | Bits(zero.y) | Bits(zero.z), 0u) << "left unchanged";
    Vec3 negZero{-0.0f, 0, 0};
    // Vec3Normalize treats -0 as zero length too and returns 0 with the sign bit kept. Vec3GetUnit
    // below behaves differently for the same vector.
    EXPECT_EQ(Vec3Normalize(&negZero), 0u);
    EXPECT_EQ(Bits(negZero.x), 0x80000000u);

    Vec3 v{3, 0, 4};
    EXPECT_EQ(Vec3Normalize(&v), 1u);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec2 w{0, -5};
    EXPECT_EQ(Vec2Normalize(&w), 1u);
    EXPECT_EQ(w.y, -1.0f);
    Vec2 w0{0, 0};
    EXPECT_EQ(Vec2Normalize(&w0), 0u);

    Vec3 u = Vec3GetUnit(Vec3{0, 2, 0});
    EXPECT_EQ(u.y, 1.0f);
    Vec3 u0 = Vec3GetUnit(Vec3{0, 0, 0});
    EXPECT_EQ(u0.x, 0.0f);
    // The zero test is on the bits: a negative zero goes through the division.
    EXPECT_TRUE(std::isnan(Vec3GetUnit(Vec3{-0.0f, 0, 0}).x));
    EXPECT_EQ(Vec2GetUnit(Vec2{0, 0}).x, 0.0f);
    EXPECT_FLOAT_EQ(Vec2GetUnit(Vec2{-3, 4}).x, -0.6f);

    Vec3 fast = Vec3GetNormalized(Vec3{0, 0, 10});
    // Vec3GetNormalized is checked only to the error allowed for the fast inverse root, while the
    // results of Vec3Normalize above are held to float precision.
    EXPECT_NEAR(fast.z, 1.0f, 0.004f);
}

TEST(MathVectors, ArithmeticAndAssignForms) {
    Vec3 a{1, 2, 3}, b{4, 5, 6};
    Vec3 c = Vec3Cross(a, b);
    EXPECT_EQ(c.x, -3.0f);
    EXPECT_EQ(c.y, 6.0f);
    EXPECT_EQ(c.z, -3.0f);
    EXPECT_EQ(Vec3Dot(a, b), 32.0f);
    EXPECT_EQ(Vec3LengthSq(a), 14.0f);
    // The assign forms change their first argument and return the new value, so the checks build
    // on one another: a goes from (5, 7, 9) to (10, 0, 9), (5, 0, 4.5) and then (4, -1, 3.5).
    Vec3 r = Vec3AddAssign(&a, b);
    EXPECT_EQ(a.x, 5.0f);
    EXPECT_EQ(r.z, 9.0f);
    Vec3MulAssign(&a, Vec3{2, 0, 1});
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(Vec3ScaleAssign(&a, 0.5f).z, 4.5f);
    EXPECT_EQ(Vec3SubAssign(&a, Vec3Splat(1)).x, 4.0f);
    EXPECT_EQ(ScalarMulVec3(2, Vec3Set(1, 2, 3)).z, 6.0f);
    Vec4 q{1, 2, 3, 4};
    EXPECT_EQ(Vec4AddAssign(&q, Vec4{1, 1, 1, 1}).w, 5.0f);
    Vec2 p{1, 2};
    EXPECT_EQ(Vec2MulAssign(&p, Vec2{3, 4}).y, 8.0f);
    EXPECT_EQ(Vec2SubAssign(&p, Vec2{1, 1}).x, 2.0f);
    EXPECT_EQ(ScalarMulVec2(2, Vec2Add(p, Vec2{1, 0})).x, 6.0f);
}

TEST(MathGeometry, PlanesSegmentsAndClosestPoints) {
    Plane pl = MathPlaneFromPoints(Vec3{0, 0, 5}, Vec3{1, 0, 5}, Vec3{0, 1, 5});
    // (p2 - p1) x (p0 - p1) = (-1, 1, 0) x (-1, 0, 0) = (0, 0, 1).
    EXPECT_NEAR(pl.c, 1.0f, 0.004f);
    // d is minus the normal times a point of the plane, here -5. An error of 0.004 in the normal
    // grows five times with it, hence the tolerance of 0.02.
    EXPECT_NEAR(pl.d, -5.0f, 0.02f);
    EXPECT_EQ(pl.a, 0.0f);

    Vec3 a{0, 0, 0}, b{10, 0, 0};
    // The projections of -5 and 15 fall outside the segment and are clamped to its ends; 4 falls
    // inside.
    EXPECT_EQ(MathClosestPointOnSegment(Vec3{-5, 3, 0}, a, b).x, 0.0f);
    EXPECT_EQ(MathClosestPointOnSegment(Vec3{15, 3, 0}, a, b).x, 10.0f);
    EXPECT_EQ(MathClosestPointOnSegment(Vec3{4, 3, 0}, a, b).x, 4.0f);

    float t = -1;
    EXPECT_EQ(MathDistSqPointSegment2d(Vec2{5, 3}, Vec2{0, 0}, Vec2{10, 0}, &t), 9.0f);
    EXPECT_EQ(t, 0.5f);
    // The projection is clamped to the start, which leaves the offset (-3, 4) and 9 + 16 = 25.
    EXPECT_EQ(MathDistSqPointSegment2d(Vec2{-3, 4}, Vec2{0, 0}, Vec2{10, 0}, &t), 25.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(MathDistSqPointSegment2d(Vec2{1, 1}, Vec2{4, 5}, Vec2{4, 5}, &t), 25.0f) << "zero length measures to b";
    EXPECT_EQ(MathDistSqPointSegment2d(Vec2{13, 4}, Vec2{0, 0}, Vec2{10, 0}), 25.0f);
}

TEST(MathGeometry, LineAndSegmentIntersections) {
    float t, u;
    // Lines are given as a point and a direction, not two points. 2t = 1 gives t = 0.5, and -1 +
    // 4u = 0 gives u = 0.25.
    ASSERT_EQ(MathLineIntersect2d(Vec2{0, 0}, Vec2{2, 0}, Vec2{1, -1}, Vec2{0, 4}, &t, &u), 1u);
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(MathLineIntersect2d(Vec2{0, 0}, Vec2{1, 1}, Vec2{0, 1}, Vec2{2, 2}, &t, &u), 0u);

    // A hit needs both parameters in [0, 1], ends included: the second row meets at t = 1, u = 0,
    // while the third would need t = 1.25. Parallel directions have no single crossing, so even
    // overlapping segments count as no hit.
    const struct {
        Vec2 p, dp, q, dq;
        uint32_t hit;
        const char *what;
    } rows[] = {
        {{0, 0}, {2, 0}, {1, -1}, {0, 2}, 1, "crossing"},
        {{0, 0}, {2, 0}, {2, 0}, {0, 3}, 1, "meeting at an end point"},
        {{0, 0}, {2, 0}, {2.5f, -1}, {0, 2}, 0, "apart"},
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 0, "collinear and overlapping"},
        {{0, 0}, {1, 1}, {0, 1}, {1, 1}, 0, "parallel"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(MathSegmentsIntersect2d(r.p, r.dp, r.q, r.dq), r.hit) << r.what;
}

TEST(MathGeometry, CircleRootsAndSegmentHits) {
    Circle c{0, 0, 1};
    float t0, t1;
    ASSERT_EQ(MathLineCircleIntersect(c, Vec2{-2, 0}, Vec2{4, 0}, &t0, &t1), 1u);
    // The roots solve |-2 + 4t| = 1, and the smaller one comes first.
    EXPECT_FLOAT_EQ(t0, 0.25f);
    EXPECT_FLOAT_EQ(t1, 0.75f);
    EXPECT_EQ(MathLineCircleIntersect(c, Vec2{-2, 2}, Vec2{4, 0}, &t0, &t1), 0u) << "misses";
    EXPECT_EQ(MathLineCircleIntersect(c, Vec2{0, 0}, Vec2{0, 0}, &t0, &t1), 0u) << "no direction";

    // A segment hits when the span between the two roots overlaps [0, 1]. Short of the circle the
    // roots are 2 and 4, behind it they are -3 and -1, and for the first inside row they are -1
    // and 3.
    const struct {
        Vec2 o, d;
        uint32_t hit;
        const char *what;
    } rows[] = {
        {{-2, 0}, {4, 0}, 1, "through"},
        {{-0.5f, 0}, {0.5f, 0}, 1, "wholly inside"},
        {{-0.5f, 0}, {1, 0}, 1, "inside, leaving"},
        {{-3, 0}, {1, 0}, 0, "short of the circle"},
        {{2, 0}, {1, 0}, 0, "behind the segment"},
        {{-2, 0.999f}, {4, 0}, 1, "grazing"},
        {{-2, 1.001f}, {4, 0}, 0, "missing"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(MathSegmentHitsCircle(c, r.o, r.d, &t0, &t1), r.hit) << r.what;
    // A segment wholly inside: both roots outside [0, 1], on either side.
    Circle big{0, 0, 10};
    // -1 + 2t = -10 and 10 give roots -4.5 and 5.5, so testing for a root within [0, 1] would miss
    // this hit.
    EXPECT_EQ(MathSegmentHitsCircle(big, Vec2{-1, 0}, Vec2{2, 0}, &t0, &t1), 1u);
    EXPECT_LT(t0, 0.0f);
    EXPECT_GT(t1, 1.0f);
}

TEST(MathRecords, RectanglesAndSmallRecords) {
    RectF r = RectFromPosSize(Vec2{1, 2}, Vec2{3, 4});
    EXPECT_EQ(r.right, 4.0f);
    EXPECT_EQ(r.bottom, 6.0f);
    EXPECT_TRUE(RectIsValid(r));
    // A width of -1 puts the right edge at 0, left of the left edge at 1. Equal edges are allowed,
    // so the empty rectangle below is valid.
    EXPECT_FALSE(RectIsValid(RectFromPosSize(Vec2{1, 2}, Vec2{-1, 0})));
    EXPECT_TRUE(RectIsValid(RectSet(0, 0, 0, 0)));
    EXPECT_FALSE(RectIsValid(RectSet(0, 1, 5, 0)));
    Color4 c = Color4Fill(0x7F);
    EXPECT_EQ(std::bit_cast<uint32_t>(c), 0x7F7F7F7Fu);
    Word3 w;
    EXPECT_EQ(Word3Set(&w, 1, 2, 3)->w2, 3u);
    int x = 0;
    int *slot = nullptr;
    EXPECT_EQ(*PtrInit(&slot, &x), &x);
    PtrPair a, b;
    PtrPairInit(&a, &x);
    PtrPairInit(&b, &x);
    EXPECT_EQ(a.second, 0u);
    EXPECT_TRUE(PairEqual(a, b));
    PtrSetSecond(&b, 7);
    EXPECT_FALSE(PairEqual(a, b));
}

TEST(MathTileGrid, RunsNeverCrossATileEdge) {
    // 2 x 2 tiles; each element holds its own grid coordinates.
    std::vector<float> tiles(4 * 32 * 32);
    float *slots[4];
    for (uint32_t t = 0; t < 4; ++t) {
        slots[t] = tiles.data() + t * 1024;
        for (uint32_t e = 0; e < 1024; ++e)
            slots[t][e] = float(((t / 2) * 32 + e / 32) * 1000 + (t % 2) * 32 + e % 32);
    }
    TileGrid<float> grid{2, 4, slots};
    // The iterator covers columns 30 to 39, the 40 being excluded. The tile edge at 32 splits each
    // row into a run of 2 and a run of 8, after which it goes back to column 30 one row down.
    TileGridIter<float> it{&grid, 30, 40};
    TileGridIterSeek(&it, 30, 0);
    EXPECT_EQ(it.run, 2u);
    EXPECT_EQ(*it.cur, 30.0f);
    EXPECT_EQ(*it.last, 31.0f);
    TileGridIterNext(&it);
    EXPECT_EQ(it.run, 8u);
    EXPECT_EQ(*it.cur, 32.0f);
    EXPECT_EQ(*it.last, 39.0f);
    TileGridIterNext(&it);
    EXPECT_EQ(it.y, 1u);
    EXPECT_EQ(it.x, 30u);
    EXPECT_EQ(*it.cur, 1030.0f);

    // A whole rectangle visits each of its elements exactly once, in order.
    TileGridIter<float> all{&grid, 5, 60};
    // Rows 28 to 35 and columns 5 to 59 cross a tile edge in both directions, giving 8 rows of 55
    // elements.
    TileGridIterSeek(&all, 5, 28);
    std::vector<float> seen;
    while (all.y < 36) {
        // last is the final element of the run, not one past it, so the comparison includes it.
        for (float *p = all.cur; p <= all.last; ++p)
            seen.push_back(*p);
        TileGridIterNext(&all);
    }
    ASSERT_EQ(seen.size(), 8u * 55u);
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], float((28 + i / 55) * 1000 + 5 + i % 55)) << i;

    // Past the last row of tiles the iterator starts over at (0, 0).
    TileGridIter<float> wrap{&grid, 0, 64};
    TileGridIterSeek(&wrap, 10, 63);
    // This step moves from columns 10 to 31 of row 63 to columns 32 to 63; the next one would
    // enter row 64, which the grid does not have.
    TileGridIterNext(&wrap);
    TileGridIterNext(&wrap);
    EXPECT_EQ(wrap.y, 0u);
    EXPECT_EQ(wrap.x, 0u);
    TileGridIterSeek(&wrap, 10, 64);
    EXPECT_EQ(*wrap.cur, 0.0f);
}
