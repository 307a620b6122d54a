// Lightning bolts and streak trails through their handles, the effects'
// random generator and the skip of samples that would already be dead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "GrFxFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

using GrFxTest = GrFxFixture;

// ---------------------------------------------------------------------------
// The generator
// ---------------------------------------------------------------------------
TEST_F(GrFxTest, GeneratorFollowsTheLinearCongruentialSequence) {
    // The classic 214013 / 2531011 generator from seed 1 starts with these
    // values (a published, widely reproduced sequence).
    const uint32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    // The first step takes state 1 to 214013 + 2531011 = 2745024, and dropping the low 16 bits
    // leaves 41.
    for (uint32_t e : expected)
        EXPECT_EQ(GrRand(), e);
    GrRandSeedForTest(1);
    EXPECT_EQ(GrRand(), 41u);
    // Mod 2^32 arithmetic on a state near the top.
    GrRandSeedForTest(0xFFFFFFFFu);
    GrRand();
    // 0xFFFFFFFF acts as -1 modulo 2^32, so the new state is 2531011 - 214013 = 2316998. Both
    // sides wrap alike because the arithmetic is unsigned.
    EXPECT_EQ(GrRandStateForTest(), 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST_F(GrFxTest, GeneratorIsPerThread) {
    GrRandSeedForTest(7);
    uint32_t other = 0;
    // The new thread must see the starting state 1 and not the 7 seeded by this one. Joining
    // before the read keeps the access to other free of a race.
    std::thread([&] { other = GrRandStateForTest(); }).join();
    EXPECT_EQ(other, 1u);
    EXPECT_EQ(GrRandStateForTest(), 7u);
}

TEST_F(GrFxTest, ShapesStayInsideTheirRanges) {
    for (int i = 0; i < 200; ++i) {
        Vec3 ball = GrRandomInShape(0.0f, 2.0f);
        EXPECT_LE(Vec3LengthSq(ball), 4.0f);
        // The arguments are an inner radius and a thickness, so 3 and 1 give lengths from 3 to 4,
        // with one percent allowed for rounding.
        Vec3 shell = GrRandomInShape(3.0f, 1.0f);
        float len = std::sqrt(Vec3LengthSq(shell));
        EXPECT_GT(len, 3.0f * 0.99f);
        EXPECT_LT(len, 4.0f * 1.01f);
        // The axis is +z, so lying in the hemisphere means a z that is not negative.
        Vec3 half = GrRandomInHemisphere(1.0f, 0.0f, {0.0f, 0.0f, 1.0f});
        EXPECT_GE(half.z, 0.0f);
    }
    // The state is saved here so that the last check can tell a skipped draw from one whose result
    // was multiplied by zero.
    const uint32_t before = GrRandStateForTest();
    Vec3 zero = GrRandomInShape(0.0f, 0.0f);
    EXPECT_EQ(Vec3LengthSq(zero), 0.0f);
    EXPECT_EQ(GrRandRange(5.0f, 0.0f), 5.0f);
    EXPECT_EQ(GrRandStateForTest(), before);  // no draws for empty ranges
}

// ---------------------------------------------------------------------------
// Long pauses
// ---------------------------------------------------------------------------
TEST_F(GrFxTest, DeadIntervalSkipMatchesFastRoundingWhereItWorksAndSurvivesLongPauses) {
    // The first timer is below its life and comes back unchanged. For 5 s with life 1 and interval
    // 0.1, 40 intervals are dropped and about 1 is left. The last case needs about 4,194,300
    // intervals, still within what the fast rounding accepts.
    struct Case {
        float timer, life, interval;
    } cases[] = {{0.3f, 1.0f, 0.1f}, {5.0f, 1.0f, 0.1f}, {1000.0f, 2.0f, 0.01f}, {41943.0f, 0.0f, 0.01f}};
    for (const Case &c : cases) {
        float expected = c.timer > c.life
                             ? c.timer - static_cast<float>(MathRoundToUint((c.timer - c.life) / c.interval)) * c.interval
                             : c.timer;
        EXPECT_EQ(GrSkipDeadIntervals(c.timer, c.life, c.interval), expected) << c.timer;
    }
    // Twelve hours at 0.01 s: a quotient of 4,319,900 is past the fast
    // rounding's range.
    EXPECT_ASSERTS(MathRoundToUint((43200.0f - 1.0f) / 0.01f));
    // Floats near 43200 lie 1/256 apart, so the remainder can only be near the life of 1.
    const float rest = GrSkipDeadIntervals(43200.0f, 1.0f, 0.01f);
    EXPECT_NEAR(rest, 1.0f, 0.02f);
    // 9,999,900 intervals of 1 are dropped. Whole numbers of this size are exact in a float, so
    // exactly 100 should remain.
    const float teleport = GrSkipDeadIntervals(1.0e7f, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ(teleport, 100.0f);
    // An infinite timer has no meaningful remainder, and plain subtraction would give NaN. The
    // defined result is 0.
    EXPECT_EQ(GrSkipDeadIntervals(INFINITY, 1.0f, 0.1f), 0.0f);
}

// ---------------------------------------------------------------------------
// Streaks
// ---------------------------------------------------------------------------
struct StreakFrame {
    std::vector<GrFxVertex> vertices;
    std::vector<uint16_t> indices;
};

// Draws any effect object into buffers sized from its own counts, so the object must not be
// updated between the counting and the output. Callers get the raw vertices and indices to
// compare.
StreakFrame Draw(GrDynObject *o, uint32_t drawFlags = 0, GrTransform view = FxIdentity()) {
    StreakFrame f;
    f.vertices.resize(o->GetVertexCount());
    f.indices.resize(o->GetIndexCount());
    GrTransform m = FxIdentity();
    // The 7 is a value the output call must replace: the check below fails if the flag is left
    // unwritten as well as if it is set.
    uint32_t transformed = 7;
    o->OutputVertices(o->GetVertexCount(), f.vertices.data(), kGrFxVertexFormat, o->GetIndexCount(),
                      f.indices.data(), &m, &view, &transformed, drawFlags);
    EXPECT_EQ(transformed, 0u);
    return f;
}

class GrStreakTest : public GrFxTest {
protected:
    // Both ends of the streak get the same velocity. By default the second point stands still at
    // (0, 1, 0), so most tests steer just the first.
    void Update(uint32_t trail, float t, Vec3 p0, Vec3 p1 = {0, 1, 0}, Vec3 v = {0, 0, 0}) {
        const float a[3] = {p0.x, p0.y, p0.z}, b[3] = {p1.x, p1.y, p1.z}, vv[3] = {v.x, v.y, v.z};
        GrStreakUpdateTrail(h, trail, t, a, vv, b, vv);
    }
    void SetUp() override {
        // The base SetUp runs first because it resets the ids and the generator before the streak
        // is created. The fixture closes h at the end, and s merely points at the object behind
        // it.
        GrFxTest::SetUp();
        h = Keep(GrStreakCreate(0));
        s = GrStreakFromHandle(h);
    }
    HGrStreak h{};
    GrStreak *s = nullptr;
};

// The capacity is life / interval rounded up, plus three: 0.5 / 0.05 = 10 gives 13, and 1 / 0.3 =
// 3.33 rounds up to 4 and gives 7.
TEST_F(GrStreakTest, RingHoldsALifetimeOfSamplesPlusThree) {
    struct Case {
        float life, interval;
        uint32_t capacity;
    } cases[] = {{0.5f, 0.05f, 13}, {1.0f, 0.3f, 7}, {2.0f, 2.0f, 4}};
    for (const Case &c : cases) {
        uint32_t i = GrStreakAddTrail(h, 0, c.life, c.interval, 1.0f);
        EXPECT_EQ(s->trails.data[i]->capacity, c.capacity);
    }
    // A life of zero or a negative interval has no usable sample count, so both must assert.
    EXPECT_ASSERTS(GrStreakAddTrail(h, 0, 0.0f, 0.1f, 1.0f));
    EXPECT_ASSERTS(GrStreakAddTrail(h, 0, 1.0f, -0.1f, 1.0f));
}

TEST_F(GrStreakTest, SamplesFollowTheCurveAgeAndFade) {
    uint32_t i = GrStreakAddTrail(h, 0, 0.5f, 0.1f, 2.0f);
    GrStreakTrail *t = s->trails.data[i];
    Update(i, 0.0f, {0, 0, 0});
    EXPECT_EQ(t->count, 1u);
    // With an interval of 0.1, this 0.25 s update places samples at 0.1 and 0.2 s. At its end they
    // are 0.15 and 0.05 s old, which leaves 0.7 and 0.9 of their 0.5 s life, and 0.05 s remains on
    // the timer.
    Update(i, 0.25f, {1, 0, 0});
    // The first update's sample stays (a lone sample is never dropped as
    // provisional), two samples on the way from 0 to 1 (at s = 0.4 and 0.8
    // of the frame) and the provisional one at the current points.
    ASSERT_EQ(t->count, 4u);
    EXPECT_EQ(s->sampleTotal, 4u);
    EXPECT_NEAR(t->At(0).life, 0.5f, 1e-6);
    EXPECT_NEAR(t->At(1).life, 1.0f - 0.15f / 0.5f, 1e-6);
    EXPECT_NEAR(t->At(2).life, 1.0f - 0.05f / 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(t->At(3).point0.x, 1.0f);
    // Stamps count time along the trail: the provisional sample has the 0.2 of the two finished
    // intervals plus the 0.05 still on the timer.
    EXPECT_FLOAT_EQ(t->At(3).stamp, 0.25f);
    EXPECT_FLOAT_EQ(t->At(2).stamp, 0.2f);
    // With A = B = 0 and C = 1 the curve is q + w.
    for (uint32_t k = 1; k < 3; ++k) {
        float sv = (k == 1) ? 0.4f : 0.8f;
        // At s = 0.4 this is 0.2 + 0.12 - 0.016 = 0.304, and at s = 1 it reaches 1, the current
        // point.
        EXPECT_NEAR(t->At(k).point0.x, 0.5f * sv + 0.75f * sv * sv - 0.25f * sv * sv * sv, 1e-5);
    }
    StreakFrame f = Draw(s);
    // Each of the four samples gives a vertex pair, and each of the three gaps between them a quad
    // of six indices.
    ASSERT_EQ(f.vertices.size(), 8u);
    ASSERT_EQ(f.indices.size(), 18u);
    EXPECT_EQ(f.vertices[6].u, 1.0f);  // the current points
    // Texture u runs back from 1 at the head by rate / life per second of age: 2 / 0.5 x 0.05 =
    // 0.2, so 0.8 here.
    EXPECT_NEAR(f.vertices[4].u, 1.0f - 2.0f / 0.5f * 0.05f, 1e-6);
    EXPECT_EQ(f.vertices[0].colour, 0x7FFFFFFFu);  // alpha floor(255 x 0.5)
    EXPECT_EQ(f.vertices[0].v, 0.0f);
    EXPECT_EQ(f.vertices[1].v, 1.0f);
    const std::vector<uint16_t> ix = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
    EXPECT_EQ(f.indices, ix);
    // Halved colours in the dimmed pass.
    StreakFrame dim = Draw(s, 0x2000);
    // The newest sample has full life and so all four bytes at 0xFF. Alpha is halved along with
    // the colours.
    EXPECT_EQ(dim.vertices[6].colour, 0x7F7F7F7Fu);
}

TEST_F(GrStreakTest, ZeroTimeMovesOnlyTheProvisionalSample) {
    uint32_t i = GrStreakAddTrail(h, 0, 0.5f, 0.1f, 1.0f);
    GrStreakTrail *t = s->trails.data[i];
    Update(i, 0.0f, {0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    Update(i, 0.25f, {1, 0, 0}, {0, 1, 0}, {1, 0, 0});
    std::vector<GrStreakSample> before(t->count);
    // The samples are copied by value because the next update changes the ring in place.
    for (uint32_t k = 0; k < t->count; ++k)
        before[k] = t->At(k);
    Update(i, 0.0f, {2, 0, 0}, {0, 1, 0}, {1, 0, 0});
    ASSERT_EQ(t->count, before.size());
    // The last sample is left out of this loop, as it is the provisional one that must move.
    for (uint32_t k = 0; k + 1 < t->count; ++k) {
        EXPECT_EQ(t->At(k).life, before[k].life);
        EXPECT_EQ(t->At(k).point0.x, before[k].point0.x);
    }
    EXPECT_EQ(t->At(t->count - 1).point0.x, 2.0f);
    // The remembered pair moves on even when no time passes: the previous point becomes 1 and the
    // latest 2.
    EXPECT_EQ(t->before0.x, 1.0f);
    EXPECT_EQ(t->last0.x, 2.0f);
}

TEST_F(GrStreakTest, DistanceTrailsSampleOnlyWhenThePointMoves) {
    uint32_t i = GrStreakAddTrail(h, GR_STREAK_BY_DISTANCE, 10.0f, 1.0f, 1.0f);
    GrStreakTrail *t = s->trails.data[i];
    // The updates add up to 100 s, ten times the trail's life of 10. The life stays at 1 because
    // such a trail ages by distance covered, and the point does not move.
    for (int k = 0; k < 20; ++k)
        Update(i, 5.0f, {3, 0, 0});
    EXPECT_EQ(t->count, 2u);  // the first update's sample and the provisional one
    EXPECT_EQ(t->stampTotal, 0.0f);
    EXPECT_EQ(t->At(0).life, 1.0f);
    // Moving 2.5 units at one sample per unit places samples at 1 and 2 and leaves 0.5 over.
    Update(i, 0.0f, {3, 2.5f, 0});
    EXPECT_EQ(t->count, 4u);  // plus two units' samples
    EXPECT_EQ(t->stampTotal, 2.0f);
    // A teleport far beyond the fast rounding's range.
    Update(i, 0.0f, {1.0e7f, 0, 0});
    EXPECT_LE(t->count, t->capacity);
    // The ring for life 10 and interval 1 holds 10 + 3 = 13 samples, however far the jump.
    EXPECT_LE(t->count, 13u);
}

TEST_F(GrStreakTest, LongPausesSkipSamplesThatWouldBeDead) {
    uint32_t i = GrStreakAddTrail(h, GR_STREAK_FIXED_TEXTURE, 0.5f, 0.01f, 1.0f);
    GrStreakTrail *t = s->trails.data[i];
    Update(i, 0.0f, {0, 0, 0});
    // Ten seconds cover 1000 intervals, but a life of 0.5 s keeps at most about 50 samples alive,
    // so the update must skip the rest instead of pushing them through the ring.
    Update(i, 10.0f, {1, 0, 0});
    EXPECT_LE(t->count, 52u);
    for (uint32_t k = 0; k < t->count; ++k)
        EXPECT_GE(t->At(k).life, 0.0f);
    // Twelve hours in the background in one update.
    Update(i, 43200.0f, {2, 0, 0});
    EXPECT_LE(t->count, t->capacity);
    StreakFrame f = Draw(s);
    EXPECT_EQ(f.vertices.size(), 2u * t->count);
    // Texture fixed to the stamps.
    EXPECT_FLOAT_EQ(f.vertices.back().u, 2.0f * (t->stampTotal + t->timer));
}

// ---------------------------------------------------------------------------
// Lightning
// ---------------------------------------------------------------------------
class GrLightningTest : public GrFxTest {
protected:
    // The returned handle is already kept for closing, so tests must not close it themselves.
    HGrLightning Make(float lifeMin, float lifeMax, uint32_t segments = 4, float flicker = 0.0f) {
        const float life[2] = {lifeMin, lifeMax};
        HGrLightning l = Keep(GrLightningCreate(0, life, 0, flicker, segments, 0.0f, 1.0f, 0.1f, 0.2f));
        return l;
    }
    // With this pair the bolt ends fall exactly on the points given, which lets the tests compare
    // them with ==.
    static constexpr float kZero[2] = {0.0f, 0.0f};
};

TEST_F(GrLightningTest, SourcesFireAtTheirPeriodTowardsAllowedTargets) {
    HGrLightning h = Make(10.0f, 10.0f);
    GrLightning *l = GrLightningFromHandle(h);
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
    GrLightningAddTarget(h, 2, kZero, b);
    GrLightningAddTarget(h, 2, kZero, c);
    EXPECT_EQ(l->targetMask, 3u);
    GrLightningAddSource(h, 2, 0.1f, kZero, a, 0x2);
    // Disjoint masks: the timer runs, nothing fires.
    const uint32_t state = GrRandStateForTest();
    // The source allows just target 1 (mask 0x2) and the update just target 0 (0x1), so no pair is
    // left to fire between.
    EXPECT_EQ(GrLightningUpdate(h, 1, 0.5f, 0x1), 0u);
    EXPECT_EQ(l->bolts.count, 0u);
    EXPECT_EQ(GrRandStateForTest(), state);  // no draws: only the timer ran
    EXPECT_LE(l->sources.data[0].timer, 0.1f);
    // The timer is cleared so that 0.55 s at a period of 0.1 gives exactly five bolts, with a
    // margin of 0.05 against rounding.
    l->sources.data[0].timer = 0.0f;
    // The return value says whether bolts are alive, not how many: it is 1 with five of them.
    EXPECT_EQ(GrLightningUpdate(h, 1, 0.55f, 0x3), 1u);
    EXPECT_EQ(l->bolts.count, 5u);
    for (const GrLightningBolt &bolt : l->bolts) {
        EXPECT_EQ(bolt.target, 1u);
        EXPECT_EQ(bolt.end.y, 10.0f);
        EXPECT_EQ(bolt.points[0].x, 0.0f);
        EXPECT_EQ(bolt.points[5].y, 0.0f);
    }
}

TEST_F(GrLightningTest, PeriodIsAtLeastAHundredthAndUpdatesAtMostOneSecond) {
    HGrLightning h = Make(100.0f, 100.0f, 1);
    GrLightning *l = GrLightningFromHandle(h);
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    GrLightningAddTarget(h, 0, kZero, b);
    GrLightningAddSource(h, 0, 0.0f, kZero, a, 1);
    // A period of 0 is raised to 0.01 and the 3 s step cut to 1 s, so about 100 bolts fire. One
    // fewer is allowed for rounding in the timer, and the life of 100 s keeps them all alive to be
    // counted.
    l->sources.data[0].timer = 0.0f;
    GrLightningUpdate(h, 1, 3.0f, 1);  // counts as 1 s
    EXPECT_GE(l->bolts.count, 99u);
    EXPECT_LE(l->bolts.count, 100u);
}

TEST_F(GrLightningTest, BoltsDieAndReuseTheirPoints) {
    HGrLightning h = Make(0.2f, 0.2f);
    GrLightning *l = GrLightningFromHandle(h);
    const float a[3] = {0, 0, 0}, b[3] = {5, 0, 0};
    GrLightningAddTarget(h, 2, kZero, b);
    GrLightningAddSource(h, 2, 1.0f, kZero, a, 1);
    // 0.95 + 0.1 passes the period of 1 once, so one bolt starts without waiting out a whole
    // period.
    l->sources.data[0].timer = 0.95f;
    EXPECT_EQ(GrLightningUpdate(h, 1, 0.1f, 1), 1u);
    EXPECT_EQ(GrLightningUpdate(h, 0, 0.05f, 1), 1u);
    // The bounds are copied while the bolt lives, because the update that removes the last bolt
    // must leave them as they were.
    GrBound kept = l->bounds;
    // The address is kept to show that the dead bolt's point block goes to the free list and is
    // handed to the next bolt. It is compared, never read through.
    Vec2 *points = l->bolts.data[0].points;
    EXPECT_EQ(GrLightningUpdate(h, 0, 0.2f, 1), 0u);  // the last bolt dies
    EXPECT_EQ(memcmp(&kept, &l->bounds, sizeof kept), 0);
    ASSERT_EQ(l->freePoints.count, 1u);
    l->sources.data[0].timer = 0.99f;
    GrLightningUpdate(h, 1, 0.02f, 1);
    ASSERT_EQ(l->bolts.count, 1u);
    EXPECT_EQ(l->bolts.data[0].points, points);
    EXPECT_EQ(l->freePoints.count, 0u);
}

TEST_F(GrLightningTest, ColourTablesFollowTheKeys) {
    HGrLightning h = Make(0.1f, 0.1f);
    GrLightning *l = GrLightningFromHandle(h);
    const float one[1] = {0.0f};
    const uint32_t red[1] = {0xFFFF0000u};
    GrLightningSetColours(h, 1, one, red);
    EXPECT_EQ(l->colours.count, 1u);
    // A single key makes a constant colour, so the table has one entry and no rate to step through
    // it.
    EXPECT_EQ(l->colourRate, 0.0f);
    const float times[2] = {0.0f, 0.1f};
    const uint32_t keys[2] = {0xFF000000u, 0x00FFFFFFu};
    GrLightningSetColours(h, 2, times, keys);
    // floor(0.1 x 60) + 1 = 7 entries at 60 per second.
    ASSERT_EQ(l->colours.count, 7u);
    EXPECT_EQ(l->colours.data[0], 0xFF000000u);
    EXPECT_EQ(l->colours.data[6], 0x00FFFFFFu);
    // Halfway, every byte interpolated on its own.
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        // Each byte runs between 0 and 255 in one direction or the other, so its middle is 127.5
        // and either rounding is accepted.
        const uint32_t byte = (l->colours.data[3] >> shift) & 0xFF;
        EXPECT_GE(byte, 127u);
        EXPECT_LE(byte, 128u);
    }
    // A long lifetime caps the table at 16 entries.
    HGrLightning h2 = Make(1.0f, 2.0f);
    // At 60 entries per second even the one second minimum life would take 61, so the cap decides
    // here.
    GrLightningSetColours(h2, 2, times, keys);
    EXPECT_EQ(GrLightningFromHandle(h2)->colours.count, 16u);
    HGrLightning h3 = Make(1.0f, 1.0e6f);
    GrLightningSetColours(h3, 2, times, keys);
    EXPECT_EQ(GrLightningFromHandle(h3)->colours.count, 16u);
}

TEST_F(GrLightningTest, RibbonsHaveTipsAndFaceTheEye) {
    HGrLightning h = Make(1.0f, 1.0f, 3);
    GrLightning *l = GrLightningFromHandle(h);
    const float a[3] = {0, 0, 0}, b[3] = {8, 0, 0};
    GrLightningAddTarget(h, 2, kZero, b);
    GrLightningAddSource(h, 2, 1.0f, kZero, a, 1);
    l->sources.data[0].timer = 0.99f;
    GrLightningUpdate(h, 1, 0.02f, 1);
    ASSERT_EQ(l->bolts.count, 1u);
    // Three segments give three inner vertex pairs and one vertex at each tip, 3 x 2 + 2 = 8. The
    // tips take a triangle each and the two quads between the pairs two each, so six triangles and
    // 18 indices.
    EXPECT_EQ(l->GetVertexCount(), 8u);
    EXPECT_EQ(l->GetIndexCount(), 18u);
    GrTransform view = FxIdentity();
    view.m[2][3] = -10.0f;  // eye at z = 10, looking at the bolt from above
    StreakFrame f = Draw(l, 0, view);
    EXPECT_EQ(f.vertices[0].p[0], 0.0f);
    EXPECT_EQ(f.vertices[7].p[0], 8.0f);
    // A tip is a single vertex, so it sits midway across the texture.
    EXPECT_EQ(f.vertices[0].v, 0.5f);
    // Pairs straddle the bolt across y (the side away from the eye), half
    // width 0.1 around the displaced centre.
    for (uint32_t i = 1; i < 7; i += 2)
        EXPECT_NEAR(std::fabs(f.vertices[i].p[1] - f.vertices[i + 1].p[1]), 0.2f, 0.002f);
    // The first triangle fans out from tip 0, the last closes on tip 7, and the four between them
    // join neighbouring pairs.
    const std::vector<uint16_t> ix = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5, 4, 6, 5, 5, 6, 7};
    EXPECT_EQ(f.indices, ix);
}

}  // namespace
