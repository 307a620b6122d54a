// Cloud particle systems: spawning along the frame, long pauses, planes,
// tables, bounds and the drawn quads and triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GrFxFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Tests cloud particle systems by making one, giving it puffs through an emitter or by pushing
// them straight into its array, stepping it with Update and reading the geometry back with Draw.
// Make replaces the handle h each time, so AddEmitter, Update and the setters act on the cloud
// made last; tests that build several clouds depend on this. Draw takes its cloud as an argument
// instead. Make uses a puff size of 0.5, and the expected corners and bounds follow from it.
class GrCloudTest : public GrFxFixture {
protected:
    GrCloud *Make(float lifeMin, float lifeMax, uint32_t flags = GR_CLOUD_QUADS, Vec3 accel = {0, 0, 0},
                  float drag = 0.0f) {
        const float force[3] = {0, 0, 0}, a[3] = {accel.x, accel.y, accel.z}, life[2] = {lifeMin, lifeMax};
        h = Keep(GrCloudCreate(0, force, 0.5f, a, drag, life, 0.0f, nullptr, flags));
        EXPECT_TRUE(h);
        return GrCloudFromHandle(h);
    }
    // The ranges that could vary the emission are zero and the mass is fixed at 1, so a puff's
    // path follows from its velocity and age alone.
    uint32_t AddEmitter(float interval, Vec3 velocity, uint32_t type = GR_CLOUD_BALL) {
        const float zero[2] = {0, 0}, mass[2] = {1, 1}, v[3] = {velocity.x, velocity.y, velocity.z};
        return GrCloudAddEmitter(h, type, interval, zero, v, zero, zero, zero, mass);
    }
    // Turns on all four emitter slots. The result is 1 while puffs are alive and 0 once none are
    // left.
    uint32_t Update(float dt) {
        const uint32_t on[4] = {1, 1, 1, 1};
        return GrCloudUpdate(h, nullptr, dt, 4, on);
    }
    // Sizes both buffers by what the cloud reports and uses an identity model transform, so the
    // positions returned are those of the puffs themselves.
    std::vector<GrFxVertex> Draw(GrCloud *c, uint32_t drawFlags, GrTransform view, std::vector<uint16_t> *ix) {
        std::vector<GrFxVertex> v(c->GetVertexCount());
        ix->resize(c->GetIndexCount());
        GrTransform m = FxIdentity();
        uint32_t transformed = 0;
        c->OutputVertices(uint32_t(v.size()), v.data(), kGrFxVertexFormat, uint32_t(ix->size()), ix->data(), &m,
                          &view, &transformed, drawFlags);
        EXPECT_EQ(transformed, 1u);
        return v;
    }
    HGrCloud h{};
};

TEST_F(GrCloudTest, CreationChecksLifetimeAndFraction) {
    const float f[3] = {0, 0, 0}, life[2] = {0.0f, 1.0f}, good[2] = {1.0f, 2.0f};
    // The shortest lifetime must be above zero; here the range starts at 0.
    EXPECT_ASSERTS(GrCloudCreate(0, f, 1.0f, f, 0.0f, life, 0.0f, nullptr, 0));
    EXPECT_ASSERTS(GrCloudCreate(0, f, 1.0f, f, 0.0f, good, 0.5f, nullptr, 0));
    GrCloud *c = Make(1.0f, 2.0f, GR_CLOUD_FLAT);
    // Flat puffs are drawn as quads, so asking for one flag brings the other with it.
    EXPECT_EQ(c->flags, uint32_t(GR_CLOUD_FLAT | GR_CLOUD_QUADS));
    // The range is kept as a start and a width: 2 - 1 = 1.
    EXPECT_EQ(c->lifetime.span, 1.0f);
    const float zero[2] = {0, 0}, badMass[2] = {0, 1}, v[3] = {0, 0, 0};
    EXPECT_ASSERTS(GrCloudAddEmitter(h, 0, 0.1f, zero, v, zero, zero, zero, badMass));
    EXPECT_ASSERTS(GrCloudAddEmitter(h, 5, 0.1f, zero, v, zero, zero, zero, zero));
}

TEST_F(GrCloudTest, EmittersSpawnAlongTheFrameEachPuffAdvancedByItsShare) {
    GrCloud *c = Make(5.0f, 5.0f);
    AddEmitter(0.1f, {1, 0, 0});
    EXPECT_GE(c->puffs.capacity, 51u);  // min(floor(5 / 0.1) + 1, 128) reserved
    EXPECT_EQ(Update(0.25f), 1u);
    // A quarter of a second with an interval of 0.1 leaves room for three puffs in the first
    // frame.
    ASSERT_EQ(c->puffs.count, 3u);
    uint32_t total = 3;
    for (int frame = 0; frame < 8; ++frame) {
        Update(0.25f);
        // Works only while no puff dies, as the difference is unsigned. Nine frames make 2.25
        // seconds, well below the lifetime of 5. Each frame spans 2.5 intervals, so two or three
        // puffs join.
        const uint32_t spawned = c->puffs.count - total;
        EXPECT_GE(spawned, 2u);
        EXPECT_LE(spawned, 3u);
        total = c->puffs.count;
    }
    // Every puff moved for exactly its own age.
    for (const GrCloudPuff &p : c->puffs) {
        // At a speed of 1 the distance equals the age. A puff born late in a frame must therefore
        // move only for the part of the frame that was left.
        EXPECT_NEAR(p.position.x, p.age, 1e-5);
        EXPECT_EQ(p.variant, p.variant & 15);
    }
}

TEST_F(GrCloudTest, ALongPauseSkipsPuffsThatWouldBeDead) {
    GrCloud *c = Make(1.0f, 1.0f);
    AddEmitter(0.01f, {0, 0, 1});
    Update(0.1f);
    // Twelve hours in the background: the skip count is far past the fast
    // rounding's range.
    EXPECT_EQ(Update(43200.0f), 1u);
    // With a lifetime of 1 and an interval of 0.01 about 100 puffs can be alive at once, although
    // more than four million fell due during the pause.
    EXPECT_LE(c->puffs.count, 102u);
    EXPECT_GE(c->puffs.count, 99u);
    for (const GrCloudPuff &p : c->puffs)
        EXPECT_LE(p.age, p.lifetime);
}

TEST_F(GrCloudTest, PlanesBounceSlideStickAndKill) {
    struct Case {
        uint32_t response;
        bool alive;
        float vz;  // velocity along the normal after the hit
    } cases[] = {{GR_CLOUD_BOUNCE, true, 1.0f}, {GR_CLOUD_STICK, true, 0.0f}, {GR_CLOUD_KILL, false, 0.0f}};
    for (const Case &k : cases) {
        GrCloud *c = Make(10.0f, 10.0f);
        // The plane z = 0 with its normal pointing up.
        const float plane[4] = {0, 0, 1, 0}, friction = 0.0f;
        GrCloudSetPlanes(h, 1, plane, &k.response, &friction);
        // From z = 0.5 with a speed of -1 the puff meets the plane after 0.5 seconds at x = 0.5,
        // which leaves half of the step for the response.
        ArrayPush(&c->puffs, GrCloudPuff{{0, 0, 0.5f}, {1, 0, -1}, {0, 0, 0}, 1.0f, 0.0f, 10.0f, 0});
        Update(1.0f);
        ASSERT_EQ(c->puffs.count, k.alive ? 1u : 0u) << k.response;
        // A killed puff is already gone from the array, so there is nothing more to look at.
        if (!k.alive)
            continue;
        const GrCloudPuff &p = c->puffs.data[0];
        EXPECT_NEAR(p.velocity.z, k.vz, 1e-6) << k.response;
        if (k.response == GR_CLOUD_STICK) {
            EXPECT_EQ(p.position.z, 0.0f);
            EXPECT_NEAR(p.position.x, 0.5f, 1e-6);
            EXPECT_EQ(p.velocity.x, 0.0f);
            // A puff that has stuck must stay where it is in later steps as well, not only in the
            // one that stopped it.
            Update(2.0f);
            EXPECT_EQ(c->puffs.data[0].position.z, 0.0f);
            EXPECT_NEAR(c->puffs.data[0].position.x, 0.5f, 1e-6);
        } else {
            // Reflected at the crossing for the rest of the step.
            EXPECT_NEAR(p.position.z, 0.5f, 1e-6);
            // It bounces at x = 0.5 and keeps its sideways speed for the other 0.5 seconds, which
            // takes it to 1.0 while it rises back to 0.5.
            EXPECT_NEAR(p.position.x, 1.0f, 1e-6);
        }
    }
    // Slide with friction: from the crossing the puff goes on with its
    // velocity scaled by 1 - friction for the rest of the step.
    GrCloud *c = Make(10.0f, 10.0f);
    const float plane[4] = {0, 0, 1, 0}, friction = 0.5f;
    const uint32_t slide = GR_CLOUD_SLIDE;
    GrCloudSetPlanes(h, 1, plane, &slide, &friction);
    ArrayPush(&c->puffs, GrCloudPuff{{0, 0, 0.5f}, {1, 0, -1}, {0, 0, 0}, 1.0f, 0.0f, 10.0f, 0});
    Update(1.0f);
    const GrCloudPuff &p = c->puffs.data[0];
    EXPECT_FLOAT_EQ(p.velocity.x, 0.5f);
    // The crossing is at x = 0.5, and the remaining 0.5 seconds at half the speed add 0.25.
    EXPECT_FLOAT_EQ(p.position.x, 0.75f);
    EXPECT_FLOAT_EQ(p.position.z, -0.25f);
}

TEST_F(GrCloudTest, DragSlowsPuffs) {
    GrCloud *c = Make(10.0f, 10.0f, GR_CLOUD_QUADS, {0, 0, -2}, 0.5f);
    ArrayPush(&c->puffs, GrCloudPuff{{0, 0, 0}, {4, 0, 0}, {0, 0, -2}, 1.0f, 0.0f, 10.0f, 0});
    Update(0.1f);
    const GrCloudPuff &p = c->puffs.data[0];
    // a = acc - drag v; dv = a t; x += (v + dv / 2) t.
    EXPECT_FLOAT_EQ(p.velocity.x, 4.0f - 0.5f * 4.0f * 0.1f);
    // Speed falls from 4 to 3.8 within the step, so the puff travels at the mean of 3.9 for 0.1
    // seconds and reaches 0.39.
    EXPECT_FLOAT_EQ(p.position.x, (4.0f - 0.5f * 0.2f) * 0.1f);
    // At the start there is no speed along z for the drag to act on, so the acceleration of -2
    // counts in full.
    EXPECT_FLOAT_EQ(p.velocity.z, -0.2f);
}

TEST_F(GrCloudTest, ColourAndSizeTables) {
    GrCloud *c = Make(1.0f, 2.0f);
    const float one[1] = {0.0f};
    const uint32_t red[1] = {0xFFFF0000u};
    GrCloudSetColours(h, 1, one, red);
    EXPECT_EQ(c->colours.count, 1u);
    // A single key needs no lookup by age, so one entry is stored and the rate is 0.
    EXPECT_EQ(c->tableRate, 0.0f);
    const float times[2] = {0.0f, 2.0f};
    const uint32_t keys[2] = {0xFF0000FFu, 0x000000FFu};
    GrCloudSetColours(h, 2, times, keys);
    ASSERT_EQ(c->colours.count, 121u);  // floor(2 x 60) + 1
    EXPECT_FLOAT_EQ(c->tableRate, 60.0f);
    EXPECT_EQ(c->colours.data[120], 0x000000FFu);
    // Entry 60 lies at one second, halfway between the keys. Half of 255 is 127.5, which rounds up
    // to 128.
    EXPECT_EQ(c->colours.data[60] >> 24, 128u);
    // Colours of another length are flattened to their first entry.
    GrCloud *d = Make(1.0f, 10.0f);
    const uint32_t blue[1] = {0xFF0000FFu};
    GrCloudSetColours(h, 1, one, blue);
    EXPECT_EQ(d->colours.count, 1u);
    const float sizeKeys[2] = {1.0f, 3.0f};
    GrCloudSetSizes(h, 2, times, sizeKeys);
    // A life of 10 seconds at 60 entries per second would need 601 entries, but the table stops at
    // 256. The colours grow to the same length, each entry a copy of the first.
    ASSERT_EQ(d->sizes.count, 256u);
    ASSERT_EQ(d->colours.count, 256u);
    for (uint32_t col : d->colours)
        ASSERT_EQ(col, 0xFF0000FFu);
    // With a size table the puff size becomes the largest key; with a single key, below, the table
    // is dropped and that key is the size.
    EXPECT_EQ(d->puffSize, 3.0f);
    GrCloudSetSizes(h, 1, times, sizeKeys);
    EXPECT_EQ(d->sizes.count, 0u);
    EXPECT_EQ(d->puffSize, 1.0f);
    // Lives of days fill the table without overflowing the rounding.
    GrCloud *e = Make(1.0f, 1.0e6f);
    GrCloudSetColours(h, 2, times, keys);
    // A million seconds at 60 entries each is 60 million, cut to the same limit of 256.
    EXPECT_EQ(e->colours.count, 256u);
}

TEST_F(GrCloudTest, NoPuffsLeftClearsBoundsAndReportsZero) {
    GrCloud *c = Make(0.5f, 0.5f);
    uint32_t e = AddEmitter(0.1f, {0, 0, 0});
    EXPECT_EQ(Update(0.3f), 1u);
    EXPECT_GT(c->bounds.sphere.radius, 0.0f);
    // Widened by 1.5 x puff size around a point.
    EXPECT_NEAR(c->bounds.half.x, 0.75f, 1e-6);
    float longest = 0.0f;
    for (const GrCloudPuff &p : c->puffs)
        longest = std::fmax(longest, p.lifetime - p.age);
    // The result is the longest life any puff still has, so a caller can tell how long the cloud
    // will go on being visible.
    EXPECT_EQ(GrCloudRemoveEmitters(h), longest);
    EXPECT_EQ(c->emitters.count, 0u);
    EXPECT_EQ(Update(1.0f), 0u);  // the last puffs die
    EXPECT_EQ(Update(0.1f), 0u);
    GrBound cleared;
    GrBoundClear(&cleared);
    // Compares the whole structure byte by byte, so every field must be back at its cleared value.
    EXPECT_EQ(memcmp(&cleared, &c->bounds, sizeof cleared), 0);
    (void)e;
}

TEST_F(GrCloudTest, QuadsAreSortedBackToFrontAndDimmed) {
    GrCloud *c = Make(10.0f, 10.0f);
    // Pushed out of order in z, so neither this order nor its reverse passes for a sorted one.
    for (float z : {1.0f, 3.0f, 2.0f})
        ArrayPush(&c->puffs, GrCloudPuff{{0, 0, z}, {0, 0, 0}, {0, 0, 0}, 1.0f, 0.0f, 10.0f, 0});
    GrTransform view = FxIdentity();
    std::vector<uint16_t> ix;
    std::vector<GrFxVertex> v = Draw(c, 0x20000 | 0x2000, view, &ix);
    ASSERT_EQ(v.size(), 12u);
    // Each quad takes four vertices, so elements 0, 4 and 8 are the first corners of the three
    // puffs. The greatest z comes first.
    EXPECT_EQ(v[0].p[2], 3.0f);
    EXPECT_EQ(v[4].p[2], 2.0f);
    EXPECT_EQ(v[8].p[2], 1.0f);
    EXPECT_EQ(v[0].colour, 0x7F7F7F7Fu);
    // Camera-facing corners (-R + U), (R + U), (R - U), (-R - U), half a puff.
    EXPECT_FLOAT_EQ(v[0].p[0], -0.25f);
    EXPECT_FLOAT_EQ(v[0].p[1], 0.25f);
    EXPECT_FLOAT_EQ(v[2].p[0], 0.25f);
    EXPECT_FLOAT_EQ(v[2].p[1], -0.25f);
    EXPECT_EQ(v[1].u, 1.0f);
    const std::vector<uint16_t> first = {0, 1, 3, 3, 1, 2};
    // The two triangles share the edge between corners 1 and 3.
    EXPECT_EQ(std::vector<uint16_t>(ix.begin(), ix.begin() + 6), first);
    // Without the sort flags the order stays.
    c->puffs.data[0].position.z = -5.0f;
    v = Draw(c, 0, view, &ix);
    EXPECT_EQ(v[0].p[2], -5.0f);
}

TEST_F(GrCloudTest, FlatQuadsTurnWithTheVariantAndTrianglesOversize) {
    GrCloud *c = Make(10.0f, 10.0f, GR_CLOUD_FLAT);
    ArrayPush(&c->puffs, GrCloudPuff{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, 0.0f, 10.0f, 4});
    std::vector<uint16_t> ix;
    std::vector<GrFxVertex> v = Draw(c, 0, FxIdentity(), &ix);
    // Variant 4: 90 degrees, C[4] = (0, -0.5), times size 0.5.
    EXPECT_NEAR(v[0].p[0], 0.0f, 1e-6);
    EXPECT_NEAR(v[0].p[1], -0.25f, 1e-6);
    // The next corner is four table entries further on, a quarter turn out of 16 steps.
    EXPECT_NEAR(v[1].p[0], -0.25f, 1e-6);  // C[8]

    GrCloud *t = Make(10.0f, 10.0f, 0);
    ArrayPush(&t->puffs, GrCloudPuff{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, 0.0f, 10.0f, 0});
    EXPECT_EQ(t->GetVertexCount(), 3u);
    // Triangles are drawn from three vertices each without indices, so the index list stays empty.
    EXPECT_EQ(t->GetIndexCount(), 0u);
    v = Draw(t, 0, FxIdentity(), &ix);
    // The triangle reaches 1.5 puff sizes up and one puff size to the side, and its texture
    // coordinates run past the 0 to 1 range to match.
    EXPECT_FLOAT_EQ(v[0].p[1], 0.75f);
    EXPECT_FLOAT_EQ(v[1].p[0], 0.5f);
    EXPECT_EQ(v[0].u, 0.5f);
    EXPECT_EQ(v[0].v, -1.0f);
}

TEST_F(GrCloudTest, TextureFramesPickCellsByAge) {
    GrCloud *c = Make(10.0f, 10.0f, 0);
    GrCloudSetTextureFrames(h, 4, 2, 0, 8, 10.0f);
    // The cloud was made as triangles; choosing frames from a sheet switches it to quads.
    EXPECT_TRUE(c->flags & GR_CLOUD_QUADS);
    // An age of 0.5 at 10 frames per second selects frame 5.
    ArrayPush(&c->puffs, GrCloudPuff{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, 0.5f, 10.0f, 0});
    std::vector<uint16_t> ix;
    std::vector<GrFxVertex> v = Draw(c, 0, FxIdentity(), &ix);
    // Frame 5: column 1, row 1 of a 4 x 2 sheet.
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[2].u, 0.5f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
}

}  // namespace
