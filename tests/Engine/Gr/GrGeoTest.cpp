// Geometry sets, the dynamic geometry base and dynamic vertex sets, seen
// through their handles, the back end's slots and the recording back end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Gr/GrTransInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// Sixteen bytes with no padding: twelve of position, then the group number. Arrays of it can
// therefore be passed as raw format 0x3 vertices and compared with the store by memcmp.
struct PI {  // format 0x3: position and matrix index
    float p[3];
    uint32_t group;
};

// Opens one device on a recording back end. Tests drive geosets and dynasets through their
// handles, then look at the result through the callback slots or through the records that a send
// leaves in the recorder.
class GrGeoTest : public ::testing::Test {
protected:
    // Applying the settings may leave records behind, so the recorder is cleared before a test
    // begins. The slots are the callback table the back end holds once the device is open.
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        GrDeviceApplySettings(device);
        backEnd.Clear();
        slots = backEnd.callbacks;
        ASSERT_TRUE(slots);
    }
    // Closes the kept handles before the device, so the objects go away while their device still
    // exists.
    void TearDown() override {
        for (HHandle h : handles)
            HandleClose(h);
        GrRecordedDeviceClose(device);
    }
    // Hands the closing of a handle to TearDown and returns it unchanged. A test that closes a
    // handle itself must not keep it as well, or it would be closed twice.
    template <typename H>
    H Keep(H h) {
        handles.push_back(HandleOf(h));
        return h;
    }
    // Clears the recorder first, so the result is a copy of the records from this one send and
    // nothing earlier.
    std::vector<GrSeen> Send() {
        backEnd.Clear();
        GrDeviceSendBuffers(GrDeviceResolve(device));
        return backEnd.seen;
    }
    // Makes one vertex per listed group, with x counting up from 0. Braced lists are evaluated
    // left to right, so x++ takes effect before y and z: the first two vertices are (0, 2, -1) and
    // (1, 4, -2).
    static std::vector<PI> Grouped(std::initializer_list<uint32_t> groups) {
        std::vector<PI> v;
        float x = 0;
        for (uint32_t g : groups)
            v.push_back({{x++, 2 * x, -x}, g});
        return v;
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    const DdiCallbacks *slots = nullptr;
    std::vector<HHandle> handles;
};

TEST_F(GrGeoTest, CreationCountsGroupsAndTheSlotsAnswerActiveAndStoreCounts) {
    const std::vector<PI> v = Grouped({0, 0, 1, 1, 1});
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 4};
    // The transform count is the highest index in xf plus one, not the length of the list: {4, 1,
    // 2} has three entries but needs 4 + 1 = 5 transforms.
    const uint32_t blend[2] = {1, 2}, xf[3] = {4, 1, 2};
    HGrGeoset h = Keep(GrGeosetCreateEx(5, 0x3, v.data(), 6, idx, 2, blend, 3, xf, 0));
    GrGeoset *g = GrGeosetFromHandle(h);
    ASSERT_EQ(g->groupVertexCounts.count, 2u);
    EXPECT_EQ(g->groupVertexCounts[0], 2u);
    EXPECT_EQ(g->groupVertexCounts[1], 3u);
    EXPECT_EQ(g->transformIndices.count, 3u);
    EXPECT_EQ(GrGeosetGetTransformCount(g), 5u);
    EXPECT_EQ(g->stride, 16u);

    GrBound b[2];
    ASSERT_EQ(GrGeosetComputeBounds(g, b), 2u);
    EXPECT_FLOAT_EQ(b[0].half.x, 0.5f) << "group 0 holds x = 0, 1";
    EXPECT_FLOAT_EQ(b[1].half.x, 1.0f) << "group 1 holds x = 2..4";

    uint32_t indexId, vertexId;
    GrGeosetGetIds(g, &indexId, &vertexId);
    uint32_t n = 0, vc = 0, fmt = 0;
    const uint16_t *ip = nullptr;
    const void *vp = nullptr;
    // Lowers the active vertex count to 1 while the store keeps its five vertices, so the two
    // slots below must answer with different counts.
    GrGeosetSetIndices(h, 3, idx, 1, 0);
    slots->geosetIndexData(indexId, &n, &ip, &vc);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(vc, 1u) << "slot 16: the active count";
    slots->geosetVertexData(vertexId, &vc, &vp, &fmt);
    EXPECT_EQ(vc, 5u) << "slot 17: the store's count";
    EXPECT_EQ(fmt, 0x3u);
    EXPECT_EQ(memcmp(vp, v.data(), 5 * sizeof(PI)), 0);
    EXPECT_ASSERTS(slots->geosetIndexData(vertexId + 1000, &n, &ip, &vc));

    // Empty, and the construction rules.
    HGrGeoset empty = Keep(GrGeosetCreate(0, 0x101, nullptr, 0, nullptr, 0));
    // A geoset without vertices still has one group, whose vertex count is 0.
    EXPECT_EQ(GrGeosetFromHandle(empty)->groupVertexCounts[0], 0u);
    // The creations below each break one rule: a vertex naming group 1 when no groups are
    // described, two groups in a format without matrix indices, a format without the position bit,
    // and a group with a blend count of 0.
    const std::vector<PI> stray = Grouped({0, 1});
    EXPECT_ASSERTS(GrGeosetCreateEx(2, 0x3, stray.data(), 0, nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_ASSERTS(GrGeosetCreateEx(2, 0x1, stray.data(), 0, nullptr, 2, nullptr, 0, nullptr, 0));
    EXPECT_ASSERTS(GrGeosetCreate(1, 0x4, stray.data(), 0, nullptr, 0));
    const uint32_t zero[2] = {1, 0};
    EXPECT_ASSERTS(GrGeosetCreateEx(2, 0x3, stray.data(), 0, nullptr, 2, zero, 0, nullptr, 0));
}

TEST_F(GrGeoTest, AdoptedBlocksAreTakenOverAndCheckedAgainstTheirSize) {
    // The blocks come from MEM_ALLOC because the geoset takes them over; the test must not free
    // them after a successful creation. Four vertices of 12 bytes fill the vertex block exactly.
    auto *vb = static_cast<float *>(MEM_ALLOC(4 * 12, 0));
    auto *ib = static_cast<uint16_t *>(MEM_ALLOC(6 * 2, 0));
    for (int i = 0; i < 12; ++i)
        vb[i] = float(i);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    memcpy(ib, quad, sizeof quad);
    HGrGeoset h = Keep(GrGeosetCreate(4, 0x1, vb, 6, ib, GR_GEOSET_ADOPT_INDICES | GR_GEOSET_ADOPT_VERTICES));
    GrGeoset *g = GrGeosetFromHandle(h);
    EXPECT_EQ(static_cast<void *>(g->store->bytes.data), static_cast<void *>(vb));
    EXPECT_EQ(g->indices.data, ib);
    // Four bytes cannot hold the 48 that four vertices need. The refused creation leaves the block
    // with the caller, which is why the test frees it.
    auto *small = MEM_ALLOC(4, 0);
    EXPECT_ASSERTS(GrGeosetCreate(4, 0x1, small, 0, nullptr, GR_GEOSET_ADOPT_VERTICES));
    MemFree(small);
}

TEST_F(GrGeoTest, SetIndicesCountsActiveGroupsAndReleasesTheDeviceCopy) {
    std::vector<PI> v;
    for (uint32_t g = 0; g < 3; ++g)
        for (int i = 0; i < 10; ++i)
            v.push_back({{0, 0, 0}, g});
    HGrGeoset h = Keep(GrGeosetCreateEx(30, 0x3, v.data(), 0, nullptr, 3, nullptr, 0, nullptr, 0));
    GrGeoset *g = GrGeosetFromHandle(h);
    // Plays the back end reporting that it built an index buffer for this geoset. Releases go only
    // to devices with such a report, so without it the first send would carry none.
    slots->idCreated(GrDeviceResolve(device)->id, kGrIdGeosetIndex, g->id);
    // With ten vertices per group, the expected count includes the group in which vertex number
    // "active" lies, capped at three. So 9 gives 1 group, but 10 already gives 2 and 20 gives 3; 0
    // still gives 1, and 31 stays at 3.
    const struct {
        uint32_t active, groups;
    } cases[] = {{15, 2}, {20, 3}, {0, 1}, {31, 3}, {10, 2}, {9, 1}};
    const uint16_t idx[3] = {0, 1, 2};
    for (const auto &c : cases) {
        GrGeosetSetIndices(h, 3, idx, c.active, 0);
        EXPECT_EQ(g->groupCount, c.groups) << c.active;
        const std::vector<GrSeen> seen = Send();
        ASSERT_FALSE(seen.empty());
        ASSERT_EQ(seen[0].code, uint32_t(DDI_CMD_RELEASE));
        EXPECT_EQ(seen[0].As<DdiCmdRelease>().kind, uint32_t(kGrIdGeosetIndex));
        EXPECT_EQ(seen[0].As<DdiCmdRelease>().id, g->id);
        slots->idCreated(GrDeviceResolve(device)->id, kGrIdGeosetIndex, g->id);  // rebuilt on the next draw
    }
    GrGeosetSetIndices(h, 1, idx, 30, 0);
    EXPECT_EQ(g->indices.count, 1u) << "a shorter list replaces a longer one";
}

TEST_F(GrGeoTest, SharedGeosetsKeepTheStoreAndOutputOffsetsIndicesIn16Bits) {
    const float verts[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint16_t idx[3] = {0, 1, 2};
    // Not passed to Keep, because the test closes this handle itself to show that the shared
    // geoset keeps the vertices alive.
    HGrGeoset src = GrGeosetCreate(3, 0x1, verts, 3, idx, 0);
    const uint16_t other[3] = {2, 1, 0};
    HGrGeoset shared = Keep(GrGeosetCreateShared(src, 3, other, 0));
    HandleClose(HandleOf(src));
    GrGeoset *g = GrGeosetFromHandle(shared);
    uint32_t vc = 0, fmt = 0;
    const void *vp = nullptr;
    slots->geosetVertexData(GrGeosetGetVertexId(g), &vc, &vp, &fmt);
    EXPECT_EQ(vc, 3u);
    EXPECT_EQ(memcmp(vp, verts, sizeof verts), 0);

    // The offset counts whole vertices, so the buffer must reach vertex 70002 although only the
    // last three are written.
    std::vector<float> out(size_t(70003) * 3);
    uint16_t outIdx[5] = {7, 7, 0, 0, 0};
    uint32_t vOff = 70000, iOff = 2;
    EXPECT_EQ(GrGeosetOutputVertices(g, out.data(), 0x1, outIdx, &vOff, &iOff, nullptr, nullptr), 2u);
    // Indices are the geoset's own plus the vertex offset, cut to 16 bits: 70000 - 65536 = 4464,
    // so the list {2, 1, 0} becomes 4466, 4465, 4464. It starts at slot 2, the incoming index
    // offset.
    EXPECT_EQ(outIdx[2], 4466);
    EXPECT_EQ(outIdx[3], 4465);
    EXPECT_EQ(outIdx[4], 4464);
    EXPECT_EQ(vOff, 70003u);
    EXPECT_EQ(iOff, 5u);
    EXPECT_EQ(out[size_t(70002) * 3 + 2], 1.0f);
}

TEST_F(GrGeoTest, FillBuffersAndTextureSetWriters) {
    void *vp;
    GrFvf fmt;
    uint16_t *ip;
    GrGeoset *g = GrGeosetNewForFill(2, 1, 3, &vp, &fmt, &ip);
    EXPECT_EQ(fmt, 0x105u);
    ASSERT_TRUE(vp && ip);
    memset(vp, 0, 2 * 32);
    // Writing set 0 into a 0x305 buffer is skipped (the geoset's own set);
    // set 1 gets the value on every vertex.
    std::vector<float> dst(2 * 10, -1.0f);
    // A 0x305 vertex is 40 bytes, or ten floats: set 0 lies at floats 6 and 7, set 1 at 8 and 9.
    // The second vertex starts at float 10, so its set 1 is at 18 and 19. The -1 fill shows which
    // floats stay untouched.
    GrGeosetFillTexSet(g, dst.data(), 0x305, 40, 0.25f, 0.5f, 0);
    EXPECT_EQ(dst[6], -1.0f);
    GrGeosetFillTexSet(g, dst.data(), 0x305, 40, 0.25f, 0.5f, 1);
    EXPECT_EQ(dst[8], 0.25f);
    EXPECT_EQ(dst[19], 0.5f);
    GrGeosetClearTexSet(g, dst.data(), 0x305, 40, 1);
    EXPECT_EQ(dst[18], 0.0f);
    // Format 0x105 has no set 1 to clear.
    EXPECT_ASSERTS(GrGeosetClearTexSet(g, dst.data(), 0x105, 32, 1));
    // No handle was made for this geoset, so its reference is dropped directly.
    g->Release();
}

// The least a concrete dynamic object needs: it has no vertices and writes none. The user value
// and index count are not overridden, so the test sees the base class's answers.
class Fixed : public GrDynObject {
public:
    GrFvf GetVertexFormat() override { return 0x1; }
    void OutputVertices(uint32_t, void *, GrFvf, uint32_t, uint16_t *, const GrTransform *, const GrTransform *,
                        uint32_t *, uint32_t) override {}
    uint32_t GetVertexCount() override { return 0; }
};

TEST_F(GrGeoTest, DynamicBaseBlendDescriptionsAndBounds) {
    Fixed a;
    // Describing no groups gives one group with one blend count and one transform index, hence a
    // transform count of 1.
    GrDynObjectConstructBlend(&a, 0, nullptr, 0, nullptr);
    EXPECT_EQ(a.groupCount, 1u);
    EXPECT_EQ(a.blendCounts.count, 1u);
    EXPECT_EQ(a.transformIndices.count, 1u);
    EXPECT_EQ(a.transformCount, 1u);
    EXPECT_EQ(a.GetUserValue(), 0u);
    EXPECT_EQ(a.GetIndexCount(), 0u);
    // One transform index for three groups: the list is filled up with zeros to three entries, {6,
    // 0, 0}, and the transform count is 6 + 1 = 7.
    const uint32_t blend[3] = {2, 1, 3}, xf[1] = {6};
    GrDynObjectConstructBlend(&a, 3, blend, 1, xf);
    ASSERT_EQ(a.transformIndices.count, 3u);
    EXPECT_EQ(a.transformIndices[0], 6u);
    EXPECT_EQ(a.transformIndices[2], 0u);
    EXPECT_EQ(a.transformCount, 7u);
    const uint32_t bad[2] = {1, 0};
    EXPECT_ASSERTS(GrDynObjectConstructBlend(&a, 2, bad, 0, nullptr));

    // A coordinate of exactly one million is still accepted; anything larger empties the whole
    // box. The second call breaks the limit in y alone and checks x, whose own extent is valid.
    const struct {
        float edge;
        bool kept;
    } cases[] = {{1000000.0f, true}, {1000001.0f, false}};
    for (const auto &c : cases) {
        GrDynObjectSetBounds(&a, {-c.edge, 0, 0}, {1, 1, c.edge});
        EXPECT_EQ(a.bounds.half.z > 0, c.kept) << c.edge;
        GrDynObjectSetBounds(&a, {-1, -c.edge, 0}, {1, 1, 1});
        EXPECT_EQ(a.bounds.half.x > 0, c.kept) << c.edge;
    }
    // The bounds are copied once per group, so the array needs room for the three groups described
    // above.
    GrBound out[3];
    GrDynObjectCopyBounds(&a, out);
    EXPECT_EQ(memcmp(&out[2], &a.bounds, sizeof(GrBound)), 0);
}

TEST_F(GrGeoTest, DynasetLocksKeepBytesAndOutputThroughTheSlots) {
    HGrDynaset h = Keep(GrDynasetCreate(0x1, 0));
    GrDynaset *d = GrDynasetFromHandle(h);
    // A lock of zero vertices is a lock like any other: a second one fails until it is undone, and
    // it needs its own unlock.
    GrDynasetLockVertices(h, 0);
    EXPECT_EQ(slots->dynGetVertexCount(d->id), 0u);
    EXPECT_ASSERTS(GrDynasetLockVertices(h, 1));
    GrDynasetUnlockVertices(h, {0, 0, 0}, {1, 1, 1});
    EXPECT_ASSERTS(GrDynasetUnlockVertices(h, {0, 0, 0}, {1, 1, 1}));
    EXPECT_ASSERTS(GrDynasetUnlockIndices(h));

    auto *v = static_cast<float *>(GrDynasetLockVertices(h, 20));
    for (int i = 0; i < 60; ++i)
        v[i] = float(i);
    GrDynasetUnlockVertices(h, {0, 0, 0}, {59, 59, 59});
    // Shrinks from 20 vertices to 10. Float 29 is the z of vertex 9, the last one still inside.
    v = static_cast<float *>(GrDynasetLockVertices(h, 10));
    EXPECT_EQ(v[29], 29.0f) << "bytes below the new size keep their values";
    GrDynasetUnlockVertices(h, {0, 0, 0}, {2e6f, 1, 1});
    EXPECT_LT(d->bounds.sphere.radius, 0.0f + 1e-30f) << "beyond the limit: empty bounds";

    uint16_t *ix = GrDynasetLockIndices(h, 3);
    ix[0] = 0, ix[1] = 1, ix[2] = 2;
    EXPECT_ASSERTS(GrDynasetLockIndices(h, 3));
    GrDynasetUnlockIndices(h);
    EXPECT_EQ(slots->dynGetIndexCount(d->id), 3u);
    EXPECT_EQ(slots->dynGetVertexFormat(d->id), 0x1u);

    GrFrustum *view = GrTransGetFrustum();
    // Ten vertices take 30 floats; the 31st is a guard that must keep its -1. The fourth index
    // does the same for the three-entry list, and the flag starts at 7 so that a written 0 can be
    // told apart.
    std::vector<float> out(31, -1.0f);
    uint16_t oi[4] = {9, 9, 9, 9};
    uint32_t flag = 7;
    slots->dynOutput(10, out.data(), 0x1, 3, oi, d->id, view->id, nullptr, &flag, 0);
    EXPECT_EQ(flag, 0u);
    // The pointer from the last vertex lock still shows the dynaset's bytes, as no later lock has
    // resized them.
    EXPECT_EQ(memcmp(out.data(), v, 30 * 4), 0);
    EXPECT_EQ(out[30], -1.0f) << "vertex count x stride bytes, no more";
    EXPECT_EQ(oi[2], 2);
    EXPECT_EQ(oi[3], 9);
    // The caller's index count must equal the list's: 2 is refused while three indices are held.
    EXPECT_ASSERTS(slots->dynOutput(10, out.data(), 0x1, 2, oi, d->id, view->id, nullptr, &flag, 0));

    // Replaces the whole list without a lock; a count of 0 with a null pointer empties it, after
    // which output accepts a null index buffer.
    const uint16_t fixedList[2] = {5, 6};
    GrDynasetSetIndices(h, 2, fixedList);
    EXPECT_EQ(d->GetIndexCount(), 2u);
    GrDynasetSetIndices(h, 0, nullptr);
    EXPECT_EQ(slots->dynGetIndexCount(d->id), 0u);
    oi[0] = 9;
    slots->dynOutput(10, out.data(), 0x1, 0, nullptr, d->id, view->id, nullptr, &flag, 0);
    EXPECT_EQ(oi[0], 9);

    HGrGeoset geo = Keep(GrGeosetCreate(0, 0x1, nullptr, 0, nullptr, 0));
    EXPECT_ASSERTS(GrDynasetLockVertices(HandleAs<HGrDynaset>(HandleOf(geo)), 1)) << "a geoset behind the key";
}

}  // namespace
