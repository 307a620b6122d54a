// Cloth: creation checks, the fixed-step advance with its reset, jumps,
// scale and drag, constraints and colliders, and the drawn vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTransInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// Runs the cloth simulation on a small sheet whose positions are easy to work out by hand. Make
// creates the cloth with its top row pinned and unit-length constraints between neighbours,
// Advance steps it against the fixture's root and collider transforms, and P reads a particle of
// the selected state. The first advance also performs the pending reset, so tests that need a
// placed cloth begin with an advance of zero time. Several tests then change the root, the timer
// or the particle arrays directly before they step again. The global enable switch is shared by
// the tests and is set again around each one.
struct V1 {  // one texture set
    // The vertices are handed over as one raw block, so the order and size matter: 12 bytes of
    // position, then 8 bytes for each texture set.
    float p[3];
    float uv[2];
};

// A 3 x 3 sheet hanging in the x-z plane from its top row (pinned, the
// first three vertices), one unit apart.
std::vector<V1> Sheet() {
    // Vertex row * 3 + col lies at (col, 0, -row). Vertex 8, the free corner that many checks
    // follow, is at (2, 0, -2) with texture coordinates (1, 1).
    std::vector<V1> v;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            v.push_back({{float(col), 0.0f, -float(row)}, {col * 0.5f, row * 0.5f}});
    return v;
}
// Two triangles for each of the four cells, 24 indices in all.
const std::vector<uint16_t> kSheetIndices = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5,
                                             3, 6, 4, 4, 6, 7, 4, 7, 5, 5, 7, 8};

GrTransform Identity() {
    GrTransform t;
    GrMatrixIdentity(&t);
    return t;
}

// Keeps the handle of every cloth a test creates in order to close them at the end; the cloth
// member holds the one Make created last.
class GrClothTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrIdResetForTest();
        GrClothEnable(1);
        root = Identity();
    }
    void TearDown() override {
        for (HHandle h : handles)
            HandleClose(h);
        // The double-sided test switches cloth off, and without this the setting would reach the
        // tests that follow.
        GrClothEnable(1);
        GrIdResetForTest();
    }
    GrCloth *Make(uint32_t flags = 0, uint32_t pinned = 3) {
        std::vector<V1> v = Sheet();
        const uint32_t pins[9] = {};
        HGrCloth h = GrClothCreate(1, uint32_t(v.size()), v.data(), uint32_t(kSheetIndices.size()),
                                   kSheetIndices.data(), pinned, pins, 0, nullptr, 0, nullptr, flags);
        EXPECT_TRUE(h);
        handles.push_back(HandleOf(h));
        cloth = h;
        // Horizontal and vertical neighbours.
        std::vector<uint16_t> pairs;
        std::vector<float> lengths;
        for (uint16_t r = 0; r < 3; ++r)
            for (uint16_t c = 0; c < 3; ++c) {
                // Vertex 0 yields the pairs (1, 0) and (0, 3). The last column has no right
                // neighbour and the last row none below, which leaves 6 + 6 = 12 constraints.
                const uint16_t i = uint16_t(r * 3 + c);
                if (c < 2) {
                    pairs.insert(pairs.end(), {uint16_t(i + 1), i});
                    lengths.push_back(1.0f);
                }
                if (r < 2) {
                    pairs.insert(pairs.end(), {i, uint16_t(i + 3)});
                    lengths.push_back(1.0f);
                }
            }
        GrClothSetConstraints(h, 0, uint32_t(lengths.size()), pairs.data(), lengths.data());
        return GrClothFromHandle(h);
    }
    // The context is the transform itself and the index is ignored, so all colliders of a test
    // share colliderSpace.
    static const GrTransform *ColliderTransform(void *context, uint32_t) {
        return static_cast<const GrTransform *>(context);
    }
    // The defaults give a usual step: eight iterations, gravity along -z and some drag. The fixed
    // 77 is found again in userValue.
    void Advance(GrCloth *c, float dt, uint32_t iterations = 8, Vec3 gravity = {0, 0, -10}, float drag = 1.0f) {
        GrClothAdvanceWith(c, iterations, dt, 77, &root, 1, ColliderTransform, &colliderSpace, gravity, drag);
    }
    // Refers to the live array, so a test that compares positions across an advance has to copy
    // the value first.
    const Vec3 &P(GrCloth *c, uint32_t i) { return c->states[c->current].current.data[i]; }

    std::vector<HHandle> handles;
    HGrCloth cloth{};
    GrTransform root{};
    GrTransform colliderSpace = Identity();
};

TEST_F(GrClothTest, RefusesTextureSetCountsNoWriterCanDraw) {
    // Room for nine vertices with a 12-byte position and up to five texture sets of 8 bytes.
    std::vector<uint8_t> bytes(9 * (12 + 8 * 5));
    for (uint32_t n : {0u, 5u, 9u})
        EXPECT_EQ(GrClothCreate(n, 9, bytes.data(), uint32_t(kSheetIndices.size()), kSheetIndices.data(), 0,
                                nullptr, 0, nullptr, 0, nullptr, 0),
                  nullptr)
            << n;
    for (uint32_t n = 1; n <= 4; ++n) {
        HGrCloth h = GrClothCreate(n, 9, bytes.data(), uint32_t(kSheetIndices.size()), kSheetIndices.data(), 0,
                                   nullptr, 0, nullptr, 0, nullptr, 0);
        ASSERT_TRUE(h) << n;
        handles.push_back(HandleOf(h));
        GrCloth *c = GrClothFromHandle(h);
        // One bit for each texture set, from bit 8 upwards. Three sets give 0x5 | 0x700 = 0x705
        // and a stride of 24 + 24 = 48 bytes; one set gives 32 bytes, the 8 floats per vertex used
        // by the drawing tests.
        EXPECT_EQ(c->GetVertexFormat(), 0x5u | (((1u << n) - 1) << 8));
        EXPECT_EQ(c->stride, 24 + 8 * n);
    }
}

TEST_F(GrClothTest, ConstraintsAreSortedByParticlePair) {
    GrCloth *c = Make();
    const CArray<GrClothConstraint> &k = c->states[0].constraints;
    ASSERT_EQ(k.count, 12u);
    // The order must be strict, so the same pair occurring twice would fail as well.
    for (uint32_t i = 1; i < k.count; ++i)
        EXPECT_TRUE(k.data[i - 1].first < k.data[i].first ||
                    (k.data[i - 1].first == k.data[i].first && k.data[i - 1].second < k.data[i].second));
    // Index 9 is one past the last of the nine vertices and must be refused.
    const uint16_t bad[2] = {0, 9};
    const float one = 1.0f;
    EXPECT_ASSERTS(GrClothSetConstraints(cloth, 0, 1, bad, &one));
}

TEST_F(GrClothTest, FirstAdvancePlacesTheMeshOnTheRootEvenWithoutTime) {
    GrCloth *c = Make();
    // The last column of the matrix is the translation, so this puts the root at x = 5.
    root.m[0][3] = 5.0f;
    Advance(c, 0.0f);
    EXPECT_EQ(c->resetPending, 0u);
    EXPECT_EQ(c->userValue, 77u);
    // Placed on the root and at rest: gravity acted for one step only.
    EXPECT_FLOAT_EQ(P(c, 0).x, 5.0f);
    // Local x 2 plus the root's 5. The vertex is free and may already have moved a little, hence
    // the tolerance.
    EXPECT_NEAR(P(c, 8).x, 7.0f, 0.05f);
    // Equal previous and current positions mean that the particles carry no speed into the next
    // step.
    EXPECT_EQ(std::memcmp(c->states[0].previous.data, c->states[0].current.data, 9 * sizeof(Vec3)), 0);
    // Normals and bounds (in the root's space) computed.
    EXPECT_GT(Vec3LengthSq(c->normals.data[4]), 0.0f);
    // The left edge is at 0 and not at 5, because the bounds are measured relative to the root.
    // The sheet is 2 wide, so its centre is at 1.
    EXPECT_NEAR(c->bounds.sphere.center.x - c->bounds.half.x, 0.0f, 0.05f);
    EXPECT_NEAR(c->bounds.sphere.center.x, 1.0f, 0.05f);
    // A second call without time does nothing.
    const Vec3 before = P(c, 8);
    Advance(c, 0.0f);
    EXPECT_EQ(P(c, 8).x, before.x);
    EXPECT_EQ(P(c, 8).z, before.z);
}

TEST_F(GrClothTest, StepsRunOnlyWhenTheTimerRunsOut) {
    GrCloth *c = Make();
    Advance(c, 0.0f);  // reset step, timer 1/30
    struct Step {
        float dt;
        bool steps;
    } steps[] = {{0.01f, false}, {0.01f, false}, {1.0f / 30.0f - 0.02f, true}, {0.5f, true}, {0.0334f, true}};
    for (const Step &s : steps) {
        const float before = P(c, 8).z;
        Advance(c, s.dt);
        EXPECT_EQ(P(c, 8).z != before, s.steps) << s.dt;
        EXPECT_GE(c->timer, 0.0f);
        // Even after the half-second frame the timer is back within one period, so no large debt
        // is carried over.
        EXPECT_LE(c->timer, 1.0f / 30.0f);
    }
}

TEST_F(GrClothTest, JumpsOverFortyUnitsMoveRigidly) {
    struct Case {
        float jump;
        bool rigid;
    } cases[] = {{41.0f, true}, {39.0f, false}};
    for (const Case &k : cases) {
        // Each case starts from an identity root and a new cloth, otherwise the first jump would
        // be part of the second.
        root = Identity();
        GrCloth *c = Make();
        // Without iterations or gravity neither constraints nor falling can hide how the jump
        // itself is handled.
        Advance(c, 0.0f, 0, {0, 0, 0});
        const Vec3 before = P(c, 8);
        root.m[0][3] = k.jump;
        Advance(c, 1.0f / 30.0f, 0, {0, 0, 0});
        if (k.rigid) {
            EXPECT_FLOAT_EQ(P(c, 8).x, before.x + k.jump);
            // A rigid move shifts both position arrays alike, so the jump does not turn into
            // speed.
            EXPECT_EQ(std::memcmp(c->states[0].previous.data, c->states[0].current.data, 9 * sizeof(Vec3)), 0);
        } else {
            // Drag pulls the free particle against the move; nothing carries it.
            EXPECT_LT(P(c, 8).x, before.x);
        }
    }
}

TEST_F(GrClothTest, RestLengthsFollowTheRootScale) {
    GrCloth *c = Make();
    Advance(c, 0.0f);
    root.m[0][0] = root.m[1][1] = root.m[2][2] = 2.0f;
    // The flag goes together with the scaled diagonal, so that the transform is known to carry a
    // scale.
    root.flags = GR_TRANSFORM_SCALED;
    Advance(c, 1.0f / 30.0f);
    // By the root's reported scale (a fast estimate of 2).
    const float scale = GrMatrixGetMaxScale(&root);
    EXPECT_NEAR(scale, 2.0f, 0.02f);
    // The constraints were created with length 1, so the scaled rest length is exactly the scale
    // and can be compared without a tolerance.
    for (const GrClothConstraint &k : c->states[0].constraints)
        EXPECT_EQ(k.rest, scale);
}

TEST_F(GrClothTest, ZeroIterationsOnlyIntegrate) {
    GrCloth *c = Make();
    const float sphereAt[3] = {1, 0, -2}, none[3] = {0, 0, 0};
    GrClothAddCollider(cloth, GR_CLOTH_SPHERE, 0, sphereAt, none, 0.5f);
    Advance(c, 0.0f, 0);
    Advance(c, 1.0f / 30.0f, 0);
    // The pinned row fell with the rest: nothing restored it.
    EXPECT_LT(P(c, 0).z, 0.0f);
    // A single iteration is enough to put the pinned row back at its height of 0.
    Advance(c, 1.0f / 30.0f, 1);
    EXPECT_EQ(P(c, 0).z, 0.0f);
}

TEST_F(GrClothTest, CollidersPushFreeParticlesOut) {
    GrCloth *c = Make();
    Advance(c, 0.0f, 0, {0, 0, 0});
    // State 0 is the selected one, so edits made through this reference are what the next advance
    // works on.
    GrClothState &s = c->states[0];
    struct Case {
        uint32_t type;
        Vec3 point, direction;
        float radius;
        Vec3 particle;
        bool moves;
    } cases[] = {
        {GR_CLOTH_SPHERE, {1, 0, -2}, {0, 0, 0}, 0.5f, {1.5f, 0, -2}, false},  // exactly on the surface
        {GR_CLOTH_SPHERE, {1, 0, -2}, {0, 0, 0}, 0.5f, {1.2f, 0, -2}, true},
        {GR_CLOTH_CYLINDER, {1, 0, -1}, {0, 0, -1}, 0.5f, {1.1f, 0, -0.5f}, false},  // behind the start
        {GR_CLOTH_CYLINDER, {1, 0, -1}, {0, 0, -1}, 0.5f, {1.1f, 0, -2}, true},
        {GR_CLOTH_PLANE, {0, 0, -1.5f}, {0, 0, 2}, 0.0f, {1, 0, -2}, true},
        {GR_CLOTH_PLANE, {0, 0, -2.5f}, {0, 0, 2}, 0.0f, {1, 0, -2}, false},
    };
    for (const Case &k : cases) {
        // Clearing the earlier colliders and all constraints leaves the new collider as the only
        // thing that can move the particle.
        ArrayTruncate(&c->colliders, 0);
        ArrayTruncate(&s.constraints, 0);
        const float p[3] = {k.point.x, k.point.y, k.point.z}, d[3] = {k.direction.x, k.direction.y, k.direction.z};
        GrClothAddCollider(cloth, k.type, 0, p, d, k.radius);
        for (uint32_t i = 0; i < 9; ++i)
            s.previous.data[i] = s.current.data[i];
        s.current.data[7] = s.previous.data[7] = k.particle;
        // An expired timer makes sure that the next advance really takes a step.
        c->timer = 0.0f;
        Advance(c, 1.0f / 30.0f, 1, {0, 0, 0});
        const Vec3 q = s.current.data[7];
        EXPECT_EQ(q.x != k.particle.x || q.z != k.particle.z, k.moves) << k.type << " " << k.particle.x;
        if (k.moves && k.type == GR_CLOTH_SPHERE) {
            // One Newton step from the radius: v x r / ((|v|^2 + r^2) / 2r).
            const float v = k.particle.x - k.point.x;
            // For the particle at 1.2, v is 0.2 and the result is 0.2 x 0.5 / 0.29, about 0.345.
            // One iteration therefore moves it outwards but not yet to the radius of 0.5.
            EXPECT_NEAR(std::sqrt(Vec3LengthSq(Vec3Sub(q, k.point))), v * 0.5f / ((v * v + 0.25f) / 1.0f), 1e-5);
        }
        if (k.moves && k.type == GR_CLOTH_PLANE) {
            // The plane's direction has length 2, yet the particle ends on the plane at -1.5. The
            // direction need not be given as a unit vector.
            EXPECT_NEAR(q.z, -1.5f, 0.01f);
        }
    }
}

TEST_F(GrClothTest, DoubleSidedClothDrawsBackFacesWithNegatedNormals) {
    GrCloth *c = Make(GR_CLOTH_DOUBLE_SIDED);
    // Both counts double: 9 vertices become 18 and 24 indices become 48.
    EXPECT_EQ(c->GetVertexCount(), 18u);
    EXPECT_EQ(c->GetIndexCount(), 48u);
    // (a, b, c) -> (c + N, b + N, a + N)
    EXPECT_EQ(c->states[0].indices.data[24], 1 + 9);
    EXPECT_EQ(c->states[0].indices.data[25], 3 + 9);
    EXPECT_EQ(c->states[0].indices.data[26], 0 + 9);
    Advance(c, 0.0f);
    std::vector<float> out(18 * 8);
    std::vector<uint16_t> ix(48);
    GrTransform m = root, view = Identity();
    uint32_t transformed = 0;
    c->OutputVertices(18, out.data(), c->format, 48, ix.data(), &m, &view, &transformed, 0);
    EXPECT_EQ(transformed, 1u);
    for (uint32_t i = 0; i < 9; ++i)
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(out[(9 + i) * 8 + k], k >= 3 && k < 6 ? -out[i * 8 + k] : out[i * 8 + k]);
    EXPECT_EQ(std::memcmp(ix.data(), c->states[0].indices.data, 96), 0);
    GrClothEnable(0);
    // With cloth switched off an existing object reports nothing to draw.
    EXPECT_EQ(c->GetVertexCount(), 0u);
    EXPECT_EQ(c->GetIndexCount(), 0u);
}

TEST_F(GrClothTest, PinnedVerticesAreDrawnWhereTheCurrentTransformsPutThem) {
    GrCloth *c = Make();
    Advance(c, 0.0f);
    GrTransform moved = root;
    moved.m[1][3] = 3.0f;  // the model moved since the step
    std::vector<float> out(9 * 8);
    std::vector<uint16_t> ix(kSheetIndices.size());
    GrTransform view = Identity();
    uint32_t transformed = 0;
    c->OutputVertices(9, out.data(), c->format, uint32_t(ix.size()), ix.data(), &moved, &view, &transformed, 0);
    // The simulated position still has y = 0, so the 3 can only come from the transform passed to
    // the draw call.
    EXPECT_EQ(out[0 * 8 + 1], 3.0f);
    EXPECT_EQ(out[2 * 8 + 0], 2.0f);
    // Free vertices follow through the root's move as well.
    EXPECT_NEAR(out[8 * 8 + 1], 3.0f, 1e-5);
    EXPECT_EQ(out[8 * 8 + 6], 1.0f);  // texture coordinates kept
    EXPECT_EQ(out[8 * 8 + 7], 1.0f);
}

TEST_F(GrClothTest, ReducedStateMapsBackOntoTheFullMesh) {
    GrCloth *c = Make();
    const uint16_t tri[3] = {0, 3, 1};
    // The reduced state has four vertices, which leaves 9 - 4 = 5 to be rebuilt, each from up to
    // three weighted source vertices. Here each is half of vertex 1 plus half of vertex 3, and the
    // third weight is zero.
    std::vector<float> w(5 * 3, 0.0f);
    std::vector<uint16_t> map(5 * 3, 0);
    for (uint32_t i = 0; i < 5; ++i) {
        w[3 * i] = 0.5f;
        w[3 * i + 1] = 0.5f;
        map[3 * i] = 1;
        map[3 * i + 1] = 3;
    }
    GrClothAddState(cloth, 4, 3, tri, w.data(), map.data());
    EXPECT_EQ(c->stateCount, 2u);
    Advance(c, 0.0f);
    GrClothSelectState(cloth, 5);  // clamped to 1
    EXPECT_EQ(c->current, 1u);
    // Selecting a state also ends the timer, so the next advance with time steps at once instead
    // of waiting out the old period.
    EXPECT_EQ(c->timer, 0.0f);
    EXPECT_EQ(c->GetVertexCount(), 4u);
    // Going back to the full mesh computes the remaining vertices from the reduced ones, so vertex
    // 6 must now lie midway between vertices 1 and 3.
    GrClothSelectState(cloth, 0);
    const Vec3 expect = Vec3MulScalar(Vec3Add(P(c, 1), P(c, 3)), 0.5f);
    EXPECT_FLOAT_EQ(P(c, 6).x, expect.x);
    EXPECT_FLOAT_EQ(P(c, 6).z, expect.z);
}

}  // namespace
