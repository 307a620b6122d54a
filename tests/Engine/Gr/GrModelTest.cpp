// Render models, their transform sets and combiner, the render queue, the
// back end's transform reads and the extent of a set of models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDebugInt.h"
#include "Engine/Gr/GrModelScene.h"
#include "Engine/Gr/GrPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// The sink is a plain function with no object behind it, so it and the tests meet through this one
// list. Lines stay here after a ModelLog ends, until the next ModelLog clears them.
std::vector<std::string> &LoggedLines() {
    static std::vector<std::string> lines;
    return lines;
}
// Cuts each UTF-16 unit to its low byte, which is exact for the ASCII messages the tests compare.
// A unit above 0xFF would lose its high byte.
void Capture(uint32_t, const char16_t *text) {
    std::string s;
    for (const char16_t *p = text; *p; ++p)
        s.push_back(char(*p));
    LoggedLines().push_back(s);
}
// Collects log lines while it is in scope. A test declares it after the setup and just before the
// calls whose messages it counts. The destructor takes the sink out again, so tests that follow
// don't add to the list.
struct ModelLog {
    ModelLog() {
        LoggedLines().clear();
        LogAddSink(Capture);
    }
    ~ModelLog() { LogRemoveSink(Capture); }
};

// A geoset of groups, one vertex each (position, matrix index), with the
// blend counts and transform indices given.
struct Blend {
    std::vector<uint32_t> counts;
    std::vector<uint32_t> indices;
};

class GrModelTest : public GrModelScene {
protected:
    // Group g gets one vertex at (g, 1, 2) and one degenerate triangle (g, g, g), so the geoset is
    // valid input but has no area. The tests that use it look at transforms, not at the shape. The
    // indices of b run on from group to group: counts {2, 1} with indices {0, 1, 1} give group 0
    // the transforms 0 and 1, and group 1 the transform 1.
    HGrGeoset Blended(const Blend &b) {
        std::vector<float> v;
        std::vector<uint16_t> i;
        for (uint32_t g = 0; g < b.counts.size(); ++g) {
            const float p[3] = {float(g), 1.0f, 2.0f};
            v.insert(v.end(), p, p + 3);
            // The matrix index travels as raw bits in a float slot of the vertex. Group 1 must be
            // stored as the word 0x00000001; a numeric conversion to 1.0f would store 0x3F800000.
            uint32_t word = g;
            float f;
            memcpy(&f, &word, 4);
            v.push_back(f);
            i.insert(i.end(), {uint16_t(g), uint16_t(g), uint16_t(g)});
        }
        return Keep(GrGeosetCreateEx(uint32_t(b.counts.size()), GR_FVF_POSITION | GR_FVF_MATRIX_INDEX, v.data(),
                                     uint32_t(i.size()), i.data(), uint32_t(b.counts.size()), b.counts.data(),
                                     uint32_t(b.indices.size()), b.indices.data(), 0));
    }
    static std::vector<uint32_t> Words(HGrModel m) {
        const CGrModel *o = GrModelFromHandle(m);
        return std::vector<uint32_t>(o->set.instructions.begin(), o->set.instructions.end());
    }
    // Entry t is the slot in which the caller's transform t is kept. That need not be slot t,
    // because the first slots belong to the groups.
    static std::vector<uint32_t> SlotMap(HGrModel m) {
        const CGrModel *o = GrModelFromHandle(m);
        return std::vector<uint32_t>(o->set.slotMap.begin(), o->set.slotMap.end());
    }
};

// Closes a section of the combiner's word stream.
constexpr uint32_t E = 0xFFFFFFFFu;

// The matrices hold their translation in the last column, so a point is transformed as a column
// vector.
GrTransform Translation(float x, float y, float z) {
    GrTransform t;
    GrMatrixIdentity(&t);
    t.m[0][3] = x;
    t.m[1][3] = y;
    t.m[2][3] = z;
    return t;
}

}  // namespace

// A stream has four sections, for groups with four, three, two and one inputs in that order, each
// closed by E. An instruction is the destination slot followed by the source slots. In {E, E, 0,
// 0, 1, E, E} the two-input section says that slot 0 takes the average of slots 0 and 1. In {E, E,
// E, 0, 1, E} the one-input section copies slot 1 to slot 0, because both groups use the caller's
// transform 0 and it is kept in slot 1.
TEST_F(GrModelTest, CompilesTheCombinerWordStreams) {
    const HGrMaterial mat = Color(0xFFFFFFFF);
    struct Case {
        Blend blend;
        std::vector<uint32_t> words;
        std::vector<uint32_t> slotMap;
        uint32_t slots;
    } cases[] = {
        {{{1}, {0}}, {E, E, E, E}, {0}, 1},
        {{{1, 1}, {0, 0}}, {E, E, E, 0, 1, E}, {1}, 2},
        {{{2}, {0, 1}}, {E, E, 0, 0, 1, E, E}, {0, 1}, 2},
        {{{1}, {2}}, {E, E, E, E}, {2, 1, 0}, 3},  // unused indices 0 and 1 get extra slots
        // Index 2 would share group 1's slot with index 1: it gets slot 3.
        {{{4, 3, 1}, {0, 1, 2, 3, 1, 2, 3, 3}}, {0, 0, 1, 3, 2, E, 1, 1, 3, 2, E, E, E}, {0, 1, 3, 2}, 4},
    };
    for (const Case &c : cases) {
        const HGrModel m = Model({Blended(c.blend)}, {mat});
        const CGrModel *o = GrModelFromHandle(m);
        EXPECT_EQ(Words(m), c.words);
        EXPECT_EQ(SlotMap(m), c.slotMap);
        if (c.slots) {
            EXPECT_EQ(o->set.transforms.count, c.slots);
        }
        // b sums the inputs of the groups. e counts the one-input groups whose slot is itself the
        // home of the caller's transform, so they need no instruction.
        uint32_t b = 0, e = 0;
        for (uint32_t n : c.blend.counts)
            b += n;
        for (uint32_t t = 0; t < c.slotMap.size(); ++t)
            e += c.slotMap[t] < c.blend.counts.size() && c.blend.counts[c.slotMap[t]] == 1;
        // An instruction takes one word for the destination and one per input, which gives G + B.
        // A group counted in e would have cost two words, and the four section ends add 4. For
        // counts {4, 3, 1} with e = 1 that is 3 + 8 - 2 + 4 = 13.
        EXPECT_EQ(Words(m).size(), c.blend.counts.size() + b - 2 * e + 4) << "G + B - 2E + 4 words";
    }
}

// For random blend descriptions every refreshed group slot is the float
// average of the caller's transforms of its indices, in their order.
TEST_F(GrModelTest, RefreshAveragesEveryGroupsInputs) {
    const HGrMaterial mat = Color(0xFFFFFFFF);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(133);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (int round = 0; round < 60; ++round) {
        std::vector<Blend> parts(1 + rng() % 3);
        std::vector<HGrGeoset> geosets;
        // Indices are drawn from 0 to 6 with repeats, so a group may name one transform twice,
        // several parts may share one, and some may go unused. The parts index one common set of
        // transforms, which is why caller is sized by the whole model's slot map.
        for (Blend &b : parts) {
            const uint32_t groups = 1 + rng() % 5;
            for (uint32_t g = 0; g < groups; ++g) {
                const uint32_t n = 1 + rng() % 4;
                b.counts.push_back(n);
                for (uint32_t k = 0; k < n; ++k)
                    b.indices.push_back(uint32_t(rng() % 7));
            }
            geosets.push_back(Blended(b));
        }
        const HGrModel m = Model(geosets, std::vector<HGrMaterial>(parts.size(), mat));
        CGrModel *o = GrModelFromHandle(m);
        std::vector<GrTransform> caller(o->set.slotMap.count);
        for (uint32_t t = 0; t < caller.size(); ++t) {
            GrTransform &x = caller[t];
            for (auto &row : x.m)
                for (float &f : row)
                    f = value(rng);
            // One of the bits 1, 2 and 4, so that the union checked below shows which inputs went
            // into a slot.
            x.flags = 1u << (rng() % 3);
            *GrModelGetTransform(o, t) = x;
        }
        // The transforms were written through pointers into the set, so the test itself marks the
        // set as needing a refresh before it reads the slots.
        o->set.dirty = 1;
        for (uint32_t p = 0; p < parts.size(); ++p) {
            uint32_t count = 0;
            const GrTransform *slots = nullptr;
            GrModelGetTransforms(o, p, &count, &slots);
            ASSERT_EQ(count, parts[p].counts.size());
            const uint32_t *index = parts[p].indices.data();
            for (uint32_t g = 0; g < count; ++g) {
                const uint32_t n = parts[p].counts[g];
                // The comparison below is exact, so the expected value must round as the combiner
                // does: inputs are added in index order and the sum is multiplied by a rounded
                // reciprocal, not divided. A single input is taken unscaled. Entry 0 is there so
                // that n can be the subscript.
                const float scale[5] = {0, 1.0f, 0.5f, 0.33333334f, 0.25f};
                uint32_t flags = 0;
                for (uint32_t r = 0; r < 3; ++r)
                    for (uint32_t c = 0; c < 4; ++c) {
                        float sum = caller[index[0]].m[r][c];
                        for (uint32_t k = 1; k < n; ++k)
                            sum = sum + caller[index[k]].m[r][c];
                        const float want = n == 1 ? sum : sum * scale[n];
                        ASSERT_EQ(slots[g].m[r][c], want) << "round " << round << " part " << p << " group " << g;
                    }
                // A combined slot carries the union of its inputs' flags: inputs with flags 1 and
                // 4 give 5.
                for (uint32_t k = 0; k < n; ++k)
                    flags |= caller[index[k]].flags;
                EXPECT_EQ(slots[g].flags, flags);
                // The groups' index lists lie end to end, so this moves on to the first index of
                // the next group.
                index += n;
            }
        }
    }
}

// A word that names a slot outside the set must be caught before it is used. The combiner then
// logs the position and the whole stream, and builds the stream again from the geosets. The set
// stays dirty, so a later read still has the averaging to do.
TEST_F(GrModelTest, AnInvalidWordIsReportedAndRecompiled) {
    const HGrModel m = Model({Blended({{2}, {0, 1}})}, {Color(0xFFFFFFFF)});
    GrModelSetUserValue(m, 0x66726D65);
    CGrModel *o = GrModelFromHandle(m);
    // Word 2 is the destination of the single two-input instruction, after the two empty sections.
    // The model has slots 0 and 1.
    o->set.instructions[2] = 9;  // {9, 0, 1}: slot 9 does not exist
    o->set.dirty = 1;
    ModelLog log;
    uint32_t n;
    const GrSphere *s;
    GrModelGetSpheres(o, &n, &s);
    ASSERT_EQ(LoggedLines().size(), 2u);
    EXPECT_EQ(LoggedLines()[0], "GrCombiner: Invalid combine instruction at 2 of 7 for model 0x66726d65");
    EXPECT_EQ(LoggedLines()[1], "GrCombiner: All instructions: ffffffff ffffffff 00000009 00000000 00000001 "
                                "ffffffff ffffffff ");
    EXPECT_EQ(Words(m), (std::vector<uint32_t>{E, E, 0, 0, 1, E, E}));
    EXPECT_EQ(o->set.dirty, 1u);
}

// The new geoset changes the groups from {0}, {1} to {0, 1}, {1}, which compiles a different
// stream. The transforms set before the change must still be found under their indices, and group
// 0 then averages them: (1 + 2) / 2 = 1.5.
TEST_F(GrModelTest, KeepsTheCallersTransformsAcrossAGeometryChange) {
    const HGrMaterial mat = Color(0xFFFFFFFF);
    const HGrModel m = Model({Blended({{1, 1}, {0, 1}})}, {mat});
    CGrModel *o = GrModelFromHandle(m);
    *GrModelGetTransform(o, 0) = Translation(1, 0, 0);
    *GrModelGetTransform(o, 1) = Translation(2, 0, 0);
    const HHandle g = HandleOf(Blended({{2, 1}, {0, 1, 1}}));
    GrModelSetGeoset(m, 0, g);
    EXPECT_EQ(GrModelGetTransform(o, 0)->m[0][3], 1.0f);
    EXPECT_EQ(GrModelGetTransform(o, 1)->m[0][3], 2.0f);
    uint32_t n;
    const GrTransform *x;
    GrModelGetTransforms(o, 0, &n, &x);
    EXPECT_EQ(x[0].m[0][3], 1.5f);
}

TEST_F(GrModelTest, CreatesPartsAndSetsColoursAndConstants) {
    const HGrModel m = Model({Cube({0, 0, 10}, 1), Cube({0, 0, 20}, 1)}, {Color(0xFFFFFFFF), Color(0x80FF0000)});
    CGrModel *o = GrModelFromHandle(m);
    ASSERT_EQ(o->partCount, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(o->parts[i].enabled, 1u);
        EXPECT_EQ(o->parts[i].color, 0xFFFFFFFFu);
        EXPECT_EQ(o->parts[i].modelId, o->id);
        EXPECT_EQ(o->parts[i].viewId, kGrNoId);
    }
    // The sort order comes from the material: the opaque colour gives 2, and the colour with alpha
    // 0x80 gives 11.
    EXPECT_EQ(o->parts[0].sortOrder, 2u);
    EXPECT_EQ(o->parts[1].sortOrder, 11u) << "a translucent colour";
    // Only the top byte of the part colour changes; red, green and blue stay 0xFF.
    GrModelSetAlpha(m, 0x80);
    EXPECT_EQ(o->parts[0].color, 0x80FFFFFFu);
    const float v1[4] = {1, 1, 1, 1}, v2[4] = {2, 2, 2, 2};
    // The ids are given out of order to show that the array is kept sorted by id. Setting id 3 a
    // second time replaces its value, so the count stays 3.
    for (uint32_t id : {7u, 3u, 5u})
        GrModelSetPartConstant(m, 1, id, &v1);
    GrModelSetPartConstant(m, 1, 3, &v2);
    const CArray<GrModelConstant> &c = o->parts[1].constants;
    ASSERT_EQ(c.count, 3u);
    EXPECT_EQ(c[0].constantId, 3u);
    EXPECT_EQ(c[1].constantId, 5u);
    EXPECT_EQ(c[2].constantId, 7u);
    EXPECT_EQ(c[0].value[0], 2.0f);
    // The model has parts 0 and 1, so index 2 must fail the check. The pointer is just a
    // convenient address of a uint32_t; its value plays no part.
    EXPECT_ASSERTS(GrModelSetPartColor(m, 2, &c[0].constantId));
}

TEST_F(GrModelTest, ReplacesBadTransformsByTheIdentityLoggingTheFirstEight) {
    const HGrModel m = Model({Cube({0, 0, 10}, 1)}, {Color(0xFFFFFFFF)});
    GrModelSetUserValue(m, 0x1234);
    CGrModel *o = GrModelFromHandle(m);
    ModelLog log;
    // Even rounds move by -1000000 in z and odd rounds by 1000000 in x, so the limit is tried on
    // both signs and on two axes. A translation of that size is refused, and the one of 999999
    // below is kept.
    for (int i = 0; i < 9; ++i) {
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrTransTranslate(GR_TRANS_MODEL, Vec3{i % 2 ? 1000000.0f : 0.0f, 0, i % 2 ? 0.0f : -1000000.0f});
        GrModelSetTransform(m, 0);
        const GrTransform *t = GrModelGetTransform(o, 0);
        EXPECT_EQ(t->m[0][3], 0.0f);
        EXPECT_EQ(t->m[2][3], 0.0f);
        EXPECT_EQ(t->m[0][0], 1.0f);
    }
    // A report is four lines, and the ninth bad transform is still replaced but adds none. The
    // count starts from zero because the fixture's SetUp resets it.
    EXPECT_EQ(LoggedLines().size(), 8u * 4u) << "the ninth is silent";
    EXPECT_EQ(LoggedLines()[0], "Bad transform (index 0) set on model 0x1234. (1.000000, 1.000000, 1.000000)");
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vec3{999999.0f, 2, 3});
    GrModelSetTransform(m, 0);
    EXPECT_EQ(GrModelGetTransform(o, 0)->m[0][3], 999999.0f);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    // Copies the model's transform back to the top of the model stack. The stack was set to the
    // identity first, so 999999 can only have come from the model.
    GrModelLoadTransform(m, 0);
    EXPECT_EQ(GrTransGetTop(GR_TRANS_MODEL)->m[0][3], 999999.0f);
    EXPECT_ASSERTS(GrModelSetTransform(m, 1)) << "no such index";
}

TEST_F(GrModelTest, RayTestsSkipTranslucentPartsWhenAsked) {
    // A translucent quad in front of an opaque one, both facing the ray.
    const HGrModel m = Model({Cube({0, 0, 10}, 1), Cube({0, 0, 20}, 1)}, {Color(0x80FFFFFF), Color(0xFFFFFFFF)});
    for (uint32_t t = 0; t < 1; ++t)
        GrModelResetTransform(GrModelFromHandle(m), t);
    // The ray passes through (0.1, 0.2), inside both faces but off the diagonal x + y = 0 where a
    // face's two triangles meet, so the hit doesn't depend on how a shared edge is treated.
    const float origin[3] = {0.1f, 0.2f, 0}, dir[3] = {0, 0, 1};
    // d goes in as the farthest distance accepted and comes out as the distance of the hit. The
    // near faces lie at 10 - 1 = 9 and 20 - 1 = 19, so it is set again before each call.
    float d = 1000;
    EXPECT_NE(GrModelIntersectRay(m, origin, dir, 0, &d, 0), 0u);
    EXPECT_NEAR(d, 9, 1e-4);
    d = 1000;
    EXPECT_NE(GrModelIntersectRay(m, origin, dir, 0, &d, 1), 0u);
    EXPECT_NEAR(d, 19, 1e-4);
    d = 5;
    EXPECT_EQ(GrModelIntersectRay(m, origin, dir, 0, &d, 0), 0u) << "nothing nearer than 5";
    // The direction must have unit length; this one has length 2.
    const float bad[3] = {0, 0, 2};
    EXPECT_ASSERTS(GrModelIntersectRay(m, origin, bad, 0, &d, 0));
}

// The clone shares the dynaset but has its own id, parts and constants, so closing the source
// takes nothing from it.
TEST_F(GrModelTest, ACloneOutlivesItsSource) {
    HGrDynaset dyn = Keep(GrDynasetCreate(GR_FVF_POSITION, 0));
    float *v = static_cast<float *>(GrDynasetLockVertices(dyn, 3));
    for (int i = 0; i < 9; ++i)
        v[i] = float(i);
    GrDynasetUnlockVertices(dyn, Vec3{0, 0, 0}, Vec3{6, 7, 8});
    const HHandle g = HandleOf(dyn);
    const HGrMaterial mat = Color(0xFFFFFFFF);
    // Not passed to Keep, because the test closes it by hand and TearDown would close it again.
    HGrModel source = GrModelCreate(1, &g, &mat, nullptr, nullptr);
    const float k[4] = {1, 2, 3, 4};
    GrModelSetPartConstant(source, 0, 4, &k);
    HGrModel clone = Keep(GrModelClone(source));
    HandleClose(HandleOf(source));
    CGrModel *o = GrModelFromHandle(clone);
    GrModelResetTransform(o, 0);
    // The bounds change after the clone was made. The sphere must follow them: the new box is
    // centred at x = 1, while bounds remembered from before would give x = 3.
    GrDynasetLockVertices(dyn, 3);
    GrDynasetUnlockVertices(dyn, Vec3{0, 0, 0}, Vec3{2, 2, 2});  // new bounds
    uint32_t n;
    const GrSphere *s;
    GrModelGetSpheres(o, &n, &s);
    ASSERT_EQ(n, 1u);
    EXPECT_FLOAT_EQ(s[0].center.x, 1.0f);
    EXPECT_EQ(o->parts[0].modelId, o->id);
    EXPECT_EQ(o->parts[0].constants.count, 1u);
}

TEST_F(GrModelTest, MergesGeosetsWithPlacementsAndTextureSetOperations) {
    // Two geosets without texture coordinates, placed 100 apart.
    const HGrGeoset a = Cube({0, 0, 0}, 1), b = Cube({0, 0, 0}, 1);
    const HGrGeoset both[2] = {a, b};
    // r0, r1 and r2 are the three rows of each geoset's placement matrix, with the translation in
    // the fourth column. The first cube goes to (10, 20, 0) and the second to (110, 120, 0).
    const float r0[2][4] = {{1, 0, 0, 10}, {1, 0, 0, 110}};
    const float r1[2][4] = {{0, 1, 0, 20}, {0, 1, 0, 120}};
    const float r2[2][4] = {{0, 0, 1, 0}, {0, 0, 1, 0}};
    const float t0[2][3] = {{1, 0, 0}, {1, 0, 0}}, t1[2][3] = {{0, 1, 0}, {0, 1, 0}};
    const HGrModel m = Keep(GrModelCreateMerged(2, both, Color(0xFFFFFFFF), r0, r1, r2, t0, t1, 0x21));
    const CGrModel *o = GrModelFromHandle(m);
    ASSERT_EQ(o->partCount, 1u);
    const GrGeoset *g = o->parts[0].geoset;
    ASSERT_TRUE(g);
    EXPECT_EQ(g->vertexCount, 16u);
    EXPECT_EQ(g->indices.count, 24u);
    EXPECT_EQ(GrFvfTexSetCount(g->store->format), 2u);
    const uint32_t stride = g->stride;
    const auto *bytes = g->store->bytes.data;
    // Vertex 0 is the first cube's lowest corner and vertex 15 the second cube's highest, so p[0]
    // is 10 - 1 = 9 and 110 + 1 = 111.
    for (uint32_t vtx : {0u, 15u}) {
        float p[3], uv[4];
        memcpy(p, bytes + vtx * stride, 12);
        // Position and normal take 12 bytes each, and the 16 bytes after them are two sets of two
        // floats. The cubes have positions alone, so the merge made the rest.
        memcpy(uv, bytes + vtx * stride + 24, 16);  // after position and normal
        const float tx = vtx < 8 ? 10.0f : 110.0f, ty = vtx < 8 ? 20.0f : 120.0f;
        EXPECT_NEAR(p[0], tx + (vtx < 8 ? -1.0f : 1.0f), 1e-5);
        EXPECT_EQ(uv[0], tx) << "set 0 filled with the placement's translation";
        EXPECT_EQ(uv[1], ty);
        EXPECT_EQ(uv[2], 0.0f) << "set 1 cleared";
        EXPECT_EQ(uv[3], 0.0f);
    }
    // The first cube has 12 indices and 8 vertices. Entry 12 was index 0 of the second cube and
    // becomes 0 + 8.
    EXPECT_EQ(g->indices[12], 8u) << "the second geoset's indices follow its vertices";
}

TEST_F(GrModelTest, QueuedModelsRefuseChangesAndClosing) {
    const HGrModel m = Placed({Cube({0, 0, 100}, 1)}, {Color(0xFFFFFFFF)});
    GrModelSetUserValue(m, 0xBEEF);
    GrDeviceRenderModels(nullptr, 1, &m, 0);
    EXPECT_EQ(GrModelFromHandle(m)->queueCount, 1u);
    EXPECT_ASSERTS(GrModelSetGeoset(m, 0, HandleOf(Cube({0, 0, 0}, 1))));
    EXPECT_ASSERTS(GrModelSetMaterial(m, 0, Color(0xFF00FF00)));
    EXPECT_ASSERTS(GrModelSetView(m));
    EXPECT_ASSERTS(GrModelSetLightZone(1, &m, nullptr));
    // Destruction runs in a destructor, so the failed check ends the program.
    HGrModel extra = GrModelClone(m);
    GrModelSetUserValue(extra, 0xCAFE);
    GrModelSetView(extra);
    GrDeviceRenderModels(nullptr, 1, &extra, 0);
    // The statement runs in a child process, so in this process the model is still open. It is
    // closed once EndScene has taken it off the queue.
    EXPECT_DEATH(HandleClose(HandleOf(extra)), "Model closed while in render queue");
    EndScene();
    HandleClose(HandleOf(extra));
    EXPECT_EQ(GrModelFromHandle(m)->queueCount, 0u);
    GrModelSetMaterial(m, 0, Color(0xFF00FF00));
    // References of the cache must balance: one add allows one release, and the second release
    // fails the check.
    GrModelCacheAddRef(1, &m);
    GrModelCacheRelease(1, &m);
    EXPECT_ASSERTS(GrModelCacheRelease(1, &m));
}

TEST_F(GrModelTest, QueuesVisiblePartsByClassAndSortOrder) {
    // A dynamic part with no indices and 7 vertices counts 2 triangles.
    HGrDynaset dyn = Keep(GrDynasetCreate(GR_FVF_POSITION, 0));
    GrDynasetLockVertices(dyn, 7);
    GrDynasetUnlockVertices(dyn, Vec3{-1, -1, 50}, Vec3{1, 1, 52});
    const HHandle g = HandleOf(dyn);
    const HGrMaterial mat = Color(0xFFFFFFFF);
    HGrModel dm = Keep(GrModelCreate(1, &g, &mat, nullptr, nullptr));
    GrModelResetTransform(GrModelFromHandle(dm), 0);
    GrModelSetView(dm);
    GrRenderBucket buckets[kGrRenderBuckets];
    const uint32_t before = GrPerfGetCounter(12, kGrPerfCurrent);
    GrModelQueue(deviceId, GrModelFromHandle(dm), 0xFFFFFFFF, 0, buckets);
    // 7 / 3 rounds down to 2 whole triangles.
    EXPECT_EQ(GrPerfGetCounter(12, kGrPerfCurrent) - before, 2u);
    EXPECT_EQ(buckets[2].count, 1u);
    EXPECT_GT(buckets[2][0]->depth, 0.0f);

    // Render class 33 uses bit 1: a mask without it queues nothing, but the
    // model still counts as queued.
    const HGrModel m = Placed({Cube({0, 0, 100}, 1), Cube({0, 0, -100}, 1)}, {mat, mat});
    // The class is taken modulo 32 for the mask: 33 - 32 = 1, which is the bit of value 2.
    GrModelSetRenderClass(m, 33);
    // Queueing appends to the buckets, so the first model's part is cleared away by hand.
    for (GrRenderBucket &b : buckets)
        b.count = 0;
    GrModelQueue(deviceId, GrModelFromHandle(m), ~2u, 0, buckets);
    EXPECT_EQ(buckets[2].count, 0u);
    EXPECT_EQ(GrModelFromHandle(m)->queueCount, 1u);
    GrModelQueue(deviceId, GrModelFromHandle(m), 2u, 0, buckets);
    EXPECT_EQ(buckets[2].count, 1u) << "the part behind the eye is culled";
    GrModelQueue(deviceId, GrModelFromHandle(m), 2u, 0x2, buckets);
    EXPECT_EQ(buckets[2].count, 1u) << "flag 0x2 takes only sort order 16";
    // Each call counts, whether or not it added a part: one for dm and three for m.
    EXPECT_EQ(GrModelQueuedCountForTest(deviceId), 4u);
    GrModelQueueEnd(deviceId);
    EXPECT_EQ(GrModelFromHandle(m)->queueCount, 0u);
    EXPECT_EQ(GrModelQueuedCountForTest(deviceId), 0u);
}

TEST_F(GrModelTest, AnOccluderHidesPartsWhollyBehindIt) {
    // Seen from the origin, the quad of half width 10 at z = 100 covers half width 20 at z = 200.
    // The cube at x = 0 lies wholly inside that, and the one at x = 50 wholly outside.
    const HGrModel m = Model({Cube({0, 0, 200}, 1), Cube({50, 0, 200}, 1)},
                             {Color(0xFFFFFFFF), Color(0xFFFFFFFF)});
    GrModelResetTransform(GrModelFromHandle(m), 0);
    const Vec3 quad[4] = {{-10, -10, 100}, {10, -10, 100}, {10, 10, 100}, {-10, 10, 100}};
    GrTransAddOccluders(1, quad);
    GrModelSetView(m);
    GrRenderBucket buckets[kGrRenderBuckets];
    GrModelQueue(deviceId, GrModelFromHandle(m), 0xFFFFFFFF, 0, buckets);
    ASSERT_EQ(buckets[2].count, 1u);
    EXPECT_EQ(buckets[2][0]->partIndex, 1u);
}

TEST_F(GrModelTest, ExtentHoldsEveryGroupSphere) {
    const HGrModel a = Placed({Cube({3, 4, 10}, 1)}, {Color(0xFFFFFFFF)});
    const HGrModel b = Placed({Cube({-6, 0, -5}, 2)}, {Color(0xFFFFFFFF)});
    const HGrModel both[2] = {a, b};
    const float point[2] = {0, 0};
    float radius = 0, z[2] = {};
    GrModelsGetExtent(2, both, point, &radius, z);
    // A cube's sphere reaches its corners, so the radius is r times the root of 3: the root of 3
    // for r = 1 and of 12 for r = 2. Model b decides the extent across the axis, 6 + 3.46 against
    // 5 + 1.73, and the low end of z; model a decides the high end.
    const float ra = GrFastSqrt(3.0f), rb = GrFastSqrt(12.0f);
    EXPECT_FLOAT_EQ(radius, std::max(GrFastSqrt(25.0f) + ra, GrFastSqrt(36.0f) + rb));
    EXPECT_FLOAT_EQ(z[0], -5.0f - rb);
    EXPECT_FLOAT_EQ(z[1], 10.0f + ra);
}

TEST_F(GrModelTest, ReadsMatricesInTheDeviceForm) {
    // The identity projection: no division, the depth column scaled.
    GrTransform identity;
    GrMatrixIdentity(&identity);
    float p[16];
    GrTransformToDeviceProjection(&identity, p);
    // The device form scales depth by 1024/1023 and shifts it by -1/1023, so a depth of 1/1024
    // becomes 0 and a depth of 1 stays 1.
    EXPECT_EQ(p[10], 1.0009775f);
    EXPECT_NEAR(p[14], -0.0009775f, 1e-7f);

    // The scene's frustum: z = 1 maps to depth 0, z = 1024 to depth 1.
    GrFrustum *f = GrTransGetFrustum();
    float view[16], proj[16], eye[3];
    DdiViewGetMatrices(f->id, view, proj, eye);
    // Multiplies a row vector by the matrix, which is the device's order, and returns depth after
    // the division by w.
    auto depth = [&](float z) {
        const float x[4] = {z, z, z, 1};  // x = y = z maps to x/w = 1
        float out[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                out[c] += x[r] * proj[4 * r + c];
        EXPECT_NEAR(out[0] / out[3], 1.0f, 1e-5);
        return out[2] / out[3];
    };
    EXPECT_NEAR(depth(1.0f), 0.0f, 1e-5);
    EXPECT_NEAR(depth(1024.0f), 1.0f, 1e-5);

    // The eye of a look-at camera comes back.
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, Vec3{1, 2, 3}, Vec3{4, -2, 9}, Vec3{0, 1, 0});
    // The camera has changed, so the frustum must be fetched again; f still stands for the earlier
    // one.
    DdiViewGetMatrices(GrTransGetFrustum()->id, view, proj, eye);
    EXPECT_NEAR(eye[0], 1.0f, 1e-4);
    EXPECT_NEAR(eye[1], 2.0f, 1e-4);
    EXPECT_NEAR(eye[2], 3.0f, 1e-4);

    // Model matrices: the transpose with the translation in the last row.
    const HGrModel m = Model({Cube({0, 0, 0}, 1)}, {Color(0xFFFFFFFF)});
    CGrModel *o = GrModelFromHandle(m);
    *GrModelGetTransform(o, 0) = Translation(5, 6, 7);
    GrModelGetTransform(o, 0)->m[0][1] = 0.5f;
    o->set.dirty = 1;
    uint32_t n = 0;
    const float(*mats)[16] = nullptr;
    DdiModelGetMatrices(o->id, 0, &n, &mats);
    ASSERT_EQ(n, 1u);
    // Entry [0][1] of the engine's matrix moves to row 1, column 0 of the transpose, which is word
    // 4. The row form read below isn't transposed, so there it stays at word 1.
    EXPECT_EQ(mats[0][4], 0.5f);
    EXPECT_EQ(mats[0][1], 0.0f);
    EXPECT_EQ(mats[0][12], 5.0f);
    EXPECT_EQ(mats[0][14], 7.0f);
    EXPECT_EQ(mats[0][15], 1.0f);
    const float(*rows)[12] = nullptr;
    DdiModelGetTransformRows(o->id, 0, &n, &rows);
    EXPECT_EQ(rows[0][1], 0.5f);
    EXPECT_EQ(rows[0][3], 5.0f);

    // Texture matrices: 0xFFFFFFFF leaves an entry alone, 0x101 reads entry 1.
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    GrModelSetTextureTransform(m, 0);
    GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.25f, 0.5f, 0});
    GrModelSetTextureTransform(m, 1);
    const uint32_t index[2] = {0xFFFFFFFF, 0x101}, full[2] = {0, 0};
    const float(*tex)[16] = nullptr;
    DdiModelGetTextureMatrices(o->id, 2, index, full, &tex);
    // A texture matrix has its translation in the third row, words 8 and 9, where a 2D coordinate
    // extended by 1 picks it up.
    EXPECT_EQ(tex[1][8], 0.25f);
    EXPECT_EQ(tex[1][9], 0.5f);
    EXPECT_EQ(tex[1][10], 1.0f);
    const uint32_t beyond[1] = {2};
    EXPECT_ASSERTS(DdiModelGetTextureMatrices(o->id, 1, beyond, full, &tex));

    // Depth rows: a point's depth row value is its view-space w.
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
    const float(*depthRows)[4] = nullptr;
    DdiModelGetDepthRows(GrTransGetFrustum()->id, o->id, 0, &depthRows);
    // The projection's third row of a frustum of depth 1024 is z / 1024.
    EXPECT_FLOAT_EQ(depthRows[0][0] * 1 + depthRows[0][1] * 2 + depthRows[0][2] * 3 + depthRows[0][3], 10.0f / 1024)
        << "(1, 2, 3) moved by (5 + 0.5 * 2, 6, 7) lies at z = 10";
    EXPECT_EQ(DdiModelGetUserValue(o->id), 0u);
}

TEST_F(GrModelTest, GroupsShareOneRecordUntilTheirLastModelGoes) {
    const HGrModel a = Model({Cube({0, 0, 100}, 1)}, {Color(0xFFFFFFFF)});
    const HGrModel b = Model({Cube({0, 0, 100}, 1)}, {Color(0xFFFFFFFF)});
    const HGrModel c = Model({Cube({0, 0, 100}, 1)}, {Color(0xFFFFFFFF)});
    const HGrModel ab[2] = {a, b};
    // Grouped models hold one frustum record in common, and its reference count shows who still
    // needs it.
    GrModelGroup(2, ab);
    GrFrustum *group = GrModelFromHandle(a)->view;
    ASSERT_TRUE(group);
    EXPECT_EQ(GrModelFromHandle(b)->view, group);
    EXPECT_EQ(group->RefCount(), 3) << "two models and the cache";
    // Ungrouped under the same transforms: a record of its own, held only
    // by the model; the shared one is untouched.
    GrModelUngroup(c);
    GrFrustum *own = GrModelFromHandle(c)->view;
    EXPECT_NE(own, group);
    EXPECT_EQ(own->RefCount(), 1);
    EXPECT_EQ(group->RefCount(), 3);
    // A new camera: the group stays with its models, the cache lets it go.
    GrTransTranslate(GR_TRANS_VIEW, Vec3{5, 0, 0});
    EXPECT_EQ(group->RefCount(), 2);
    GrTransFlushFrustums();
    GrModelGroup(1, &c);
    EXPECT_EQ(GrTransPoolCountForTest(), 1u) << "c's own record returned";
    GrModelUngroup(a);
    EXPECT_EQ(group->RefCount(), 1) << "only b holds the first group";
    // Ungrouping may itself take a record from the pool, so the last check compares with a count
    // read here.
    const uint32_t pooled = GrTransPoolCountForTest();
    HandleClose(HandleOf(b));
    // The handle is closed already, and TearDown would close it a second time if it stayed in the
    // list.
    handles.erase(std::find(handles.begin(), handles.end(), HandleOf(b)));
    EXPECT_EQ(GrTransPoolCountForTest(), pooled + 1) << "the last model of the group gone";
}
