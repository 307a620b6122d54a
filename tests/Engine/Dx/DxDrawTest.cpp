// Draw batches of the Direct3D 8 back end over the software device: the
// drawing order by group and vertex buffer, a draw without vertex data
// skipped, the texture factor and its shader constant, and the records that
// only exist inside a batch (runs drawn pass by pass, the depth rules and
// driver errors that stop a batch run over both back ends in
// DxDrawFacesTest.cpp). Passes come from the core's default pass,
// repeated for the passes a test asks for.
#include <cstring>
#include <map>

#include "Engine/Dx/DxBatchTestSupport.h"
#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Dx/DxDraw.h"
#include "Engine/Dx/DxTestSupport.h"

namespace {

class DxDraw : public DxTest, public DxBatchWriter {
  protected:
    void SetUp() override {
        DxTest::SetUp();
        d = MakeWindowed();
        x = Dx(d);
        ASSERT_TRUE(x && x->d3dDevice);
        saved = DxGlobal().callbacks;
        FakeCore(DxGlobal().callbacks);
    }
    void TearDown() override {
        DxGlobal().callbacks = saved;
        for (GrGeoset *g : geosets)
            g->Release();
        DxTest::TearDown();
    }
    // A triangle of a geoset of n position-only vertices; more than 43,690
    // of them fill a vertex buffer of their own.
    GrGeoset *Geoset(uint32_t n = 3) {
        std::vector<float> v(size_t(n) * 3, 0.0f);
        const uint16_t indices[3] = {0, 1, 2};
        GrGeoset *g = GrGeosetNew(n, 0x1, v.data(), 3, indices, 0);
        geosets.push_back(g);
        return g;
    }
    uint32_t Run() { return DxDrawBatch(x, Batch()); }
    // The base vertex of each drawn item (the geoset's place in its buffer),
    // in drawing order.
    static std::vector<uint64_t> DrawnBases() { return Dx8Face::DrawnBases(); }
    uint32_t Base(const GrGeoset *g) { return DxBaseVertex<Dx8Face>(x, g); }
    IDirect3DVertexBuffer8 *Buffer(const GrGeoset *g) { return DxVertexBuffer<Dx8Face>(x, g); }
    DWORD State(D3DRENDERSTATETYPE s) { return DxRenderState<Dx8Face>(x, s); }

    HGrDevice d = nullptr;
    DxDevice *x = nullptr;
    DdiCallbacks saved{};
    std::vector<GrGeoset *> geosets;
};

TEST_F(DxDraw, ItemsOfAGroupSharingAVertexBufferAreDrawnTogetherAndGroupsKeepTheirOrder) {
    GrGeoset *a = Geoset(44000), *b = Geoset(44000), *c = Geoset(44000), *e = Geoset(44000);
    GrGeoset *a2 = Geoset(3);  // a small one: it shares no buffer with the big ones
    struct Case {
        std::vector<uint32_t> groups;
        std::vector<uint32_t> order;  // command indices in drawing order
    } cases[] = {
        {{0, 0, 0, 0, 0}, {0, 4, 1, 2, 3}},
        {{0, 0, 0, 1, 1}, {0, 1, 2, 3, 4}},
    };
    for (const Case &k : cases) {
        Begin();
        Material(1);
        const GrGeoset *draws[5] = {a, b, c, e, a};
        for (uint32_t i = 0; i < 5; ++i)
            Draw(draws[i], k.groups[i]);
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        EXPECT_EQ(Run(), kDdiOk);
        PlatD3dRecordStop();
        ASSERT_NE(Buffer(a), Buffer(b));
        ASSERT_NE(Buffer(b), Buffer(c));
        ASSERT_NE(Buffer(c), Buffer(e));
        std::vector<uint32_t> order;
        for (int32_t i = DxDrawFirstItemForTest(); i != -1; i = DxDrawItemsForTest().data[i].next)
            order.push_back(uint32_t(i));
        EXPECT_EQ(order, k.order);
        EXPECT_EQ(DrawnBases().size(), 5u);
        // Each buffer is bound once when its items are together.
        EXPECT_EQ(Calls("SetStreamSource").size(), k.groups[3] ? 6u : 5u) << "four buffers and the unbinding";
    }
    (void)a2;
}

TEST_F(DxDraw, ADrawWhoseVertexAllocationFailedIsSkipped) {
    GrGeoset *big = Geoset(44000), *small = Geoset();
    for (uint32_t i = 1; i <= 3; ++i)
        PlatD3dInject("CreateVertexBuffer", i, E_FAIL);
    Begin();
    Material(1);
    Draw(big);
    Draw(small);
    PlatD3dRecordStart();
    EXPECT_EQ(Run(), kDdiOk);
    PlatD3dRecordStop();
    PlatD3dInjectClear();
    ASSERT_EQ(DxDrawItemsForTest().count, 2u);
    EXPECT_EQ(DxDrawItemsForTest().data[0].vertices, nullptr);
    EXPECT_EQ(DrawnBases(), std::vector<uint64_t>{Base(small)});
    EXPECT_EQ(x->driverError, 0u);
}

TEST_F(DxDraw, TheDrawColourBecomesTheTextureFactorAndConstant70) {
    GrGeoset *g = Geoset();
    Begin();
    Material(4, 0x20000);
    Draw(g, 0, 0, 0x80FF0000u);
    EXPECT_EQ(Run(), kDdiOk);
    EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), 0x80FF0000u);
    ASSERT_GT(x->shaderShadow.count, 70u);
    const float *c70 = x->shaderShadow.data[70].v;
    EXPECT_FLOAT_EQ(c70[0], 1.0f);
    EXPECT_FLOAT_EQ(c70[1], 0.0f);
    EXPECT_FLOAT_EQ(c70[2], 0.0f);
    EXPECT_NEAR(c70[3], 0.50196f, 1e-5f);

    // Flag 0x40000 forces a factor of 0 (and zeros in c70).
    Begin();
    Material(5, 0x40000 | 0x20000);
    Draw(g, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Run(), kDdiOk);
    EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), 0u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(x->shaderShadow.data[70].v[i], 0.0f);
}

TEST_F(DxDraw, AnEmptyBatchSetsOnlyAChangedAmbientAndDrawCommandsOutsideABatchAssert) {
    Begin(0xFF102030u);
    PlatD3dRecordStart();
    EXPECT_EQ(Run(), kDdiOk);
    EXPECT_EQ(Run(), kDdiOk);
    PlatD3dRecordStop();
    const auto states = Calls("SetRenderState");
    ASSERT_EQ(states.size(), 1u) << "once: the second batch finds it set";
    EXPECT_EQ(states[0].args[0], uint64_t(D3DRS_AMBIENT));
    EXPECT_EQ(states[0].args[1], 0xFF102030u);
    EXPECT_TRUE(Calls("SetStreamSource").empty());

    GrGeoset *g = Geoset();
    for (uint32_t code : {DDI_CMD_DRAW_TEXTURE_SET, DDI_CMD_DRAW_DYNASET, DDI_CMD_DRAW_GEOSET}) {
        DdiCmdDraw c{};
        GrGeosetGetIds(g, &c.geometryId, &c.vertexDataId);
        EXPECT_ASSERTS(Send(x->id, c, code)) << code;
    }
    // Without a Direct3D device there is nothing to draw with.
    IDirect3DDevice8 *saved3d = x->d3dDevice;
    x->d3dDevice = nullptr;
    EXPECT_EQ(Run(), kDdiNoDevice);
    x->d3dDevice = saved3d;
}

TEST_F(DxDraw, FixedFunctionLightsFollowTheMaskHighestBitFirstAndOnlyWhenLit) {
    GrGeoset *g = Geoset();
    const auto drawWith = [&](uint32_t implFlags, uint32_t mask) {
        Begin();
        Material(2, implFlags);
        Draw(g);
        reinterpret_cast<DdiCmdDraw *>(bytes.data() + bytes.size() - sizeof(DdiCmdDraw))->lightMask = mask;
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        EXPECT_EQ(Run(), kDdiOk);
        PlatD3dRecordStop();
        std::vector<std::pair<uint64_t, uint64_t>> enables;
        for (const PlatD3dCall &c : Calls("LightEnable"))
            enables.push_back({c.args[0], c.args[1]});
        return enables;
    };
    using E = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(drawWith(0x80000, 0x15), (E{{4, 1}, {2, 1}, {0, 1}}));
    EXPECT_EQ(State(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(drawWith(0x80000, 0x15), E{}) << "unchanged";
    EXPECT_EQ(drawWith(0x80000, 0x24), (E{{5, 1}, {4, 0}, {0, 0}}));
    EXPECT_EQ(drawWith(0, 0x3), E{}) << "unlit: the lights stay as they are";
    EXPECT_EQ(State(D3DRS_LIGHTING), 0u);
}

TEST_F(DxDraw, ShaderLightsFillTheirRegistersUpToEightOfAKind) {
    for (uint32_t i = 0; i < 10; ++i) {
        D3DLIGHT8 &l = x->lights[i];
        l = {};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Direction = {0.0f, float(i), 1.0f};
        l.Diffuse = {0.1f * float(i), 0.5f, 0.25f, 1.0f};
    }
    D3DLIGHT8 &p = x->lights[10];
    p = {};
    p.Type = D3DLIGHT_POINT;
    p.Position = {1.0f, 2.0f, 3.0f};
    p.Attenuation1 = 0.25f;
    p.Range = 40.0f;
    p.Diffuse = {0.5f, 0.75f, 1.0f, 1.0f};
    x->lights[11] = p;
    x->lights[11].Type = D3DLIGHT_SPOT;  // not a kind the shaders take
    x->drawState.dirLightCount = x->drawState.pointLightCount = 0;
    for (uint32_t i = 0; i < 12; ++i)
        DxDrawAddShaderLight(x, i);
    EXPECT_EQ(x->drawState.dirLightCount, 8u) << "two directional lights too many";
    EXPECT_EQ(x->drawState.pointLightCount, 1u);
    const auto reg = [&](uint32_t r) {
        const float *v = x->shaderShadow.data[r].v;
        return std::vector<float>(v, v + 4);
    };
    EXPECT_EQ(reg(18), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(reg(25), (std::vector<float>{0.0f, 7.0f, 1.0f, 0.0f}));
    EXPECT_EQ(reg(26 + 3), (std::vector<float>{0.3f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(reg(34), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(reg(42), (std::vector<float>{0.5f, 0.75f, 1.0f, 40.0f}));
    EXPECT_EQ(reg(35), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f})) << "the spot light stored nothing";
}

TEST_F(DxDraw, OnADeviceWithoutClipPlanesTheOnePlaneBecomesTheProjectionsNearPlane) {
    DxGlobal().callbacks.viewGetMatrices = [](uint32_t, float *view, float *projection, float *eye) {
        memcpy(view, kIdentity, 64);
        const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(projection, scale, 64);
        eye[0] = eye[1] = eye[2] = 0.0f;
    };
    x->record.compatFlags |= kDxCompatNoClipPlanes;
    const DdiVec4 plane{{1.0f, 2.0f, 3.0f, 4.0f}};
    ArraySetCount(&x->clipPlanes, 1, 0);
    x->clipPlanes.data[0] = plane;
    x->clipPlaneCount = 1;
    GrGeoset *g = Geoset();
    Begin();
    Material(1);
    Draw(g);
    EXPECT_EQ(Run(), kDdiOk);
    D3DMATRIX p{};
    x->d3dDevice->GetTransform(D3DTS_PROJECTION, &p);
    // The plane in clip space is (0.5, 1, 3, 4) (the inverse transpose of the
    // scale); the projection times the matrix holding it in its third column.
    const float expected[4][4] = {{2, 0, 1, 0}, {0, 2, 2, 0}, {0, 0, 3, 0}, {0, 0, 4, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(p.m[r][c], expected[r][c]) << r << "," << c;
    // Two planes cannot both become the near plane.
    ArraySetCount(&x->clipPlanes, 2, 1);
    x->clipPlaneCount = 2;
    EXPECT_ASSERTS(Run());
    x->drawState.viewId = -1;
    x->drawBatchInProgress = 0;
}

}  // namespace
