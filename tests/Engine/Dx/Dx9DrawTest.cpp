// Draw batches of the Direct3D 9 back end over the software device: the
// drawing order by sort key and vertex buffer, draws without vertex space,
// the lights of a draw's mask (at most seven of a kind, every ambient colour
// summed), the depth bias of a later pass, and a steady frame that sets
// nothing a second time (runs drawn pass by pass, the end of the list ending
// a run too, the depth rules of material and draw flags, and a driver error
// that stops the batch and the scene's later batches run over both back
// ends in DxDrawFacesTest.cpp). Also the light setter, the
// constant filters and the shared 4x4 inverse.
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <map>

#include "Dx9DevTestSupport.h"
#include "Engine/Dx/DxBatchTestSupport.h"
#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Dx/DxInt.h"

namespace {

// Checks batches from two sides: the Direct3D calls recorded while they run, and the state that x
// keeps of what it has set. A test writes records with Begin, Material and Draw, runs them through
// Run or Recorded, then reads Calls, State or Constant. SetUp opens a scene over replaced core
// callbacks; TearDown ends the frame before it restores them, so a test may install callbacks of
// its own. Lights and clip planes live in the device, not in the batch, and are set before the run
// that uses them.
class Dx9Draw : public Dx9DevTest, public DxBatchWriter {
protected:
    void SetUp() override {
        Dx9DevTest::SetUp();
        d = MakeWindowed();
        x = X(d);
        ASSERT_TRUE(x && x->d3dDevice);
        // The callback table is global and outlives this device, so it is copied before FakeCore
        // changes it.
        saved = Dx9Global().callbacks;
        FakeCore(Dx9Global().callbacks);
        // Opened by a direct call, so that the test's batches run inside a scene without a clear
        // or another record first.
        ASSERT_EQ(Dx9DeviceBeginScene(x), kDdiOk);
    }
    void TearDown() override {
        // A driver error left by the test is cleared first, so that the frame's end does not start
        // from it.
        x->driverError = 0;
        EndFrame(x, 16);
        // Restored after the end of frame, which still runs on the replaced callbacks, and before
        // the base fixture takes the device down.
        Dx9Global().callbacks = saved;
        // Drops the reference each geoset was created with, while the device still exists.
        for (GrGeoset *g : geosets)
            g->Release();
        Dx9DevTest::TearDown();
    }
    // A triangle of a geoset of n vertices with normals; more than 14,563
    // of them take a vertex buffer of their own.
    GrGeoset *Geoset(uint32_t n = 3) {
        // Six floats a vertex: position in 0 to 2, normal in 3 to 5. Every position stays at the
        // origin and index 5 makes the normal (0, 0, -1). The indices name vertices 0, 1 and 2, so
        // n must be at least 3.
        std::vector<float> v(size_t(n) * 6, 0.0f);
        for (uint32_t i = 0; i < n; ++i)
            v[6 * i + 5] = -1.0f;
        const uint16_t indices[3] = {0, 1, 2};
        GrGeoset *g = GrGeosetNew(n, GR_FVF_POSITION | GR_FVF_NORMAL, v.data(), 3, indices, 0);
        geosets.push_back(g);
        return g;
    }
    // The records stay in the writer until the next Begin, so one batch can be run several times,
    // as the steady-frame test does.
    DdiResult Run() { return Dx9DrawBatch(x, Batch()); }
    // Clears the record first, so that Calls afterwards returns this run's calls alone. Recording
    // stops before the result is checked, which keeps later set-up and frame ends out of it.
    DdiResult Recorded() {
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        const DdiResult r = Run();
        PlatD3dRecordStop();
        return r;
    }
    // The base vertex of each draw (the geoset's place in its buffer), in
    // drawing order.
    static std::vector<uint64_t> DrawnBases() { return Dx9Face::DrawnBases(); }
    uint64_t Base(const GrGeoset *g) { return DxBaseVertex<Dx9Face>(x, g); }
    IDirect3DVertexBuffer9 *Buffer(const GrGeoset *g) { return DxVertexBuffer<Dx9Face>(x, g); }
    DWORD State(D3DRENDERSTATETYPE s) { return DxRenderState<Dx9Face>(x, s); }
    // Colours go in as blue, green, red. The vector is a direction for type 0 and a position for
    // type 1. The ASSERT leaves this helper but not the calling test, which goes on after a
    // failure.
    void SetLight(uint32_t slot, uint32_t type, const float bgrDiffuse[3], const float bgrAmbient[3],
                  const float vector[3], float range) {
        DdiCmdSetLight l{};
        l.slot = slot;
        l.type = type;
        memcpy(l.diffuse, bgrDiffuse, 12);
        memcpy(l.ambient, bgrAmbient, 12);
        memcpy(l.vector, vector, 12);
        l.rangeEnd = range;
        ASSERT_EQ(Send(x, l, DDI_CMD_SET_LIGHT), kDdiOk);
    }
    // The vertex-shader registers of a built-in constant for the last draw.
    std::vector<float> Constant(uint32_t id) {
        // The low 16 bits of the map word are the first register, and all bits set means that the
        // shader does not take the constant. That case gives an empty vector, which tests can tell
        // from four zeros. The values come from the device's own copy, not from Direct3D.
        const uint32_t word = x->drawState.constantMap[id];
        if (word == 0xFFFFFFFFu)
            return {};
        const float *v = x->vsConstants[word & 0xFFFF];
        return std::vector<float>(v, v + 4);
    }

    HGrDevice d = nullptr;
    Dx9Device *x = nullptr;
    DdiCallbacks saved{};
    std::vector<GrGeoset *> geosets;
};

// With 16,000 vertices each geoset has a buffer of its own, so buffer and geoset mean the same
// here. In the first case a owns chain 0 and its second draw, record 4, moves up behind record 0.
// In the second, e and f share chain 3 and keep their recorded order 3, 4, 6. In the last, key 2
// is drawn before key 1: a change of key starts a new group, and keys are not sorted by value.
TEST_F(Dx9Draw, ThreeBuffersOfASortKeyTakeChainsZeroToTwoAndTheRestShareChainThree) {
    GrGeoset *a = Geoset(16000), *b = Geoset(16000), *c = Geoset(16000), *e = Geoset(16000), *f = Geoset(16000);
    struct Case {
        std::vector<GrGeoset *> draws;
        std::vector<uint32_t> keys;
        std::vector<int32_t> order;  // record indices in drawing order
    } cases[] = {
        {{a, b, c, e, a}, {0, 0, 0, 0, 0}, {0, 4, 1, 2, 3}},
        {{a, b, c, e, f, a, e}, {0, 0, 0, 0, 0, 0, 0}, {0, 5, 1, 2, 3, 4, 6}},
        {{a, b, c, e, a}, {0, 0, 0, 1, 1}, {0, 1, 2, 3, 4}},
        {{e, a, e}, {2, 2, 1}, {0, 1, 2}},
    };
    for (const Case &k : cases) {
        Begin();
        Material(1);
        for (size_t i = 0; i < k.draws.size(); ++i)
            Draw(k.draws[i], k.keys[i]);
        EXPECT_EQ(Recorded(), kDdiOk);
        std::vector<int32_t> order;
        // The items stay in record order in the array; the drawing order is the list through next,
        // ended by -1.
        for (int32_t i = Dx9DrawFirstItemForTest(); i != -1; i = Dx9DrawItemsForTest().data[i].next)
            order.push_back(i);
        EXPECT_EQ(order, k.order);
        std::vector<uint64_t> bases;
        for (int32_t i : k.order)
            bases.push_back(Base(k.draws[size_t(i)]));
        EXPECT_EQ(DrawnBases(), bases);
    }
    // The expected orders rest on these geosets not sharing a buffer.
    EXPECT_NE(Buffer(a), Buffer(b));
    EXPECT_NE(Buffer(e), Buffer(f));
}

TEST_F(Dx9Draw, ABatchWithoutVertexSpaceDrawsNothingButStillUnbindsStreamIndicesAndShaders) {
    GrGeoset *g = Geoset(16000), *h = Geoset(16000);
    // Creating the geosets makes no vertex buffer yet; that happens inside the batch, where this
    // failure meets it.
    PlatD3dInject("CreateVertexBuffer", 0, D3DERR_OUTOFVIDEOMEMORY);
    Begin();
    Material(1);
    Draw(g);
    Draw(h);
    EXPECT_EQ(Recorded(), kDdiOk);
    // Cleared before the first ASSERT, which could otherwise leave the test with the failure still
    // injected.
    PlatD3dInjectClear();
    ASSERT_EQ(Dx9DrawItemsForTest().count, 2u);
    // Both draws are still collected as items; the null vertices are what keeps them from being
    // drawn.
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(Dx9DrawItemsForTest().data[i].vertices, nullptr);
    EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
    EXPECT_TRUE(Calls("DrawPrimitive").empty());
    const auto streams = Calls("SetStreamSource");
    ASSERT_EQ(streams.size(), 1u);
    // Argument 0 is the stream number and argument 1 the buffer, so zero here means that the
    // stream is unbound.
    EXPECT_EQ(streams[0].args[1], 0u);
    ASSERT_EQ(Calls("SetIndices").size(), 1u);
    EXPECT_EQ(Calls("SetIndices")[0].args[0], 0u);
    ASSERT_EQ(Calls("SetVertexShader").size(), 1u);
    EXPECT_EQ(Calls("SetVertexShader")[0].args[0], 0u);
    ASSERT_EQ(Calls("SetPixelShader").size(), 1u);
    // Running out of vertex memory is not kept as a driver error, which would stop the scene's
    // later batches.
    EXPECT_EQ(x->driverError, 0u);
}

// Each light carries its index i in the z of its direction and in its red, so an uploaded register
// tells which slot it came from.
TEST_F(Dx9Draw, NineDirectionalLightsUploadSevenFromTheHighestSlotAndAddAllNineAmbientColours) {
    const float dir[3] = {0.0f, -1.0f, 0.0f};
    for (uint32_t i = 0; i < 9; ++i) {
        const float diffuse[3] = {0.0f, 0.0f, 0.1f * float(i + 1)};  // red 0.1 .. 0.9
        const float ambient[3] = {0.01f, 0.0f, 0.0f};                // blue 0.01 each
        const float v[3] = {dir[0], dir[1], float(i)};
        SetLight(20 + i, 0, diffuse, ambient, v, std::numeric_limits<float>::infinity());
    }
    const float pointColour[3] = {1.0f, 0.5f, 0.25f}, none[3] = {0, 0, 0}, at[3] = {1.0f, 2.0f, 3.0f};
    SetLight(3, 1, pointColour, none, at, 64.0f);
    GrGeoset *g = Geoset();
    Begin();
    Material(2, 0x80000);
    // The mask has one bit a slot: 0x1FF00000 is slots 20 to 28, the nine directional lights, and
    // 0x8 is slot 3, the point light. The point light does not use up one of the seven directional
    // places.
    Draw(g, 0, 0, 0, 0x1FF00000u | 0x8u);
    EXPECT_EQ(Recorded(), kDdiOk);
    // A reference, so the checks after the later runs below read the state those runs left.
    const Dx9DrawState &s = x->drawState;
    ASSERT_EQ(s.dirCount, 7u);
    ASSERT_EQ(s.pointCount, 1u);
    for (uint32_t i = 0; i < 7; ++i) {
        // Slots 28 down to 22 are taken; 21 and 20 find no place. Slot 28 was filled with i = 8,
        // so the first direction has z = 8 and the seventh z = 2.
        EXPECT_EQ(s.dirSlots[i], 28u - i) << "highest slot first";
        EXPECT_EQ(Constant(kDx9ConstLightDirDir0 + i), (std::vector<float>{0.0f, -1.0f, float(8 - i), 0.0f}));
        const std::vector<float> diffuse = Constant(kDx9ConstLightDirDiffuse0 + i);
        ASSERT_EQ(diffuse.size(), 4u);
        EXPECT_FLOAT_EQ(diffuse[0], 0.1f * float(9 - i)) << "red comes last in the record";
    }
    EXPECT_TRUE(Constant(kDx9ConstLightDirDir0 + 7).empty()) << "the shader reads seven";
    const std::vector<float> ambient = Constant(kDx9ConstLightAmbient);
    ASSERT_EQ(ambient.size(), 4u);
    // Nine times 0.01 of blue. The two lights without a place are in this sum, so it must be taken
    // over the whole mask and not over the uploaded seven. Blue is at index 2 because the
    // registers hold red first.
    EXPECT_FLOAT_EQ(ambient[2], 0.09f) << "all nine";
    EXPECT_EQ(ambient[0], 0.0f);
    EXPECT_EQ(Constant(kDx9ConstLightPtPos0), (std::vector<float>{1.0f, 2.0f, 3.0f, 2.0f}));
    // The colour is reversed from the record, and the fourth component carries the range of 64.
    EXPECT_EQ(Constant(kDx9ConstLightPtDiffuse0), (std::vector<float>{0.25f, 0.5f, 1.0f, 64.0f}));

    // Draw flag 0x1000 leaves the directional lights out (their ambient
    // colours still count), and an unlit material collects none.
    Begin();
    Material(2, 0x80000);
    Draw(g, 0, 0x1000, 0, 0x1FF00000u);
    EXPECT_EQ(Recorded(), kDdiOk);
    EXPECT_EQ(s.dirCount, 0u);
    EXPECT_FLOAT_EQ(s.lightSum[2], 0.09f);
    // Empty rather than zero: without directional lights the constant has no register in the
    // shader chosen.
    EXPECT_EQ(Constant(kDx9ConstLightDirDir0), std::vector<float>{}) << "the shader takes no light";
    Begin();
    Material(3, 0);
    Draw(g, 0, 0, 0, 0x1FF00000u);
    EXPECT_EQ(Recorded(), kDdiOk);
    EXPECT_EQ(s.dirCount + s.pointCount, 0u);
    // Unlike the draw with flag 0x1000 above, an unlit material drops the ambient colours too.
    EXPECT_EQ(s.lightSum[2], 0.0f);
}

// The factor is 32 divided by the range as sent, and the stored range is capped at 1e19. A range
// of 64 gives 0.5; 4e19 is stored as 1e19 but still divides as 4e19; infinity gives a factor of 0.
TEST_F(Dx9Draw, TheLightSetterReversesColoursAndCapsTheRangeButNotItsFactor) {
    struct Case {
        float range, stored, factor;
    } cases[] = {
        {64.0f, 64.0f, 0.5f},
        {4e19f, 1e19f, 32.0f / 4e19f},
        {std::numeric_limits<float>::infinity(), 1e19f, 0.0f},
    };
    const float diffuse[3] = {0.25f, 0.5f, 0.75f}, ambient[3] = {0.125f, 0.0f, 1.0f}, v[3] = {1, 2, 3};
    for (const Case &c : cases) {
        // Slot 31 is the last of the table, the top bit of a draw's light mask.
        SetLight(31, 1, diffuse, ambient, v, c.range);
        const Dx9Light &l = x->lights[31];
        EXPECT_EQ(l.type, 1u);
        EXPECT_EQ(std::vector<float>(l.diffuseColour, l.diffuseColour + 4),
                  (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
        EXPECT_EQ(std::vector<float>(l.ambientColour, l.ambientColour + 4),
                  (std::vector<float>{1.0f, 0.0f, 0.125f, 0.0f}));
        EXPECT_EQ(std::vector<float>(l.vector, l.vector + 3), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(l.range, c.stored) << c.range;
        EXPECT_FLOAT_EQ(l.rangeFactor, c.factor) << c.range;
    }
    // A NaN must end up at the cap although it compares false with every number. The factor comes
    // from the uncapped range and so stays NaN.
    SetLight(0, 0, diffuse, ambient, v, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(x->lights[0].range, 1e19f) << "a NaN range";
    EXPECT_TRUE(std::isnan(x->lights[0].rangeFactor));
    DdiCmdSetLight beyond{};
    beyond.slot = 32;
    EXPECT_ASSERTS(Send(x, beyond, DDI_CMD_SET_LIGHT)) << "a slot past the table";
}

TEST_F(Dx9Draw, ALaterPassOfABiasedMaterialKeepsLessEqualAndBiasesDepth) {
    // The depth rules of material and draw flags run over both back ends
    // in DxDrawFacesTest.cpp.
    GrGeoset *g = Geoset();
    // A later pass of a biased material: LESSEQUAL kept by the pass, and a
    // depth bias of -1/65,535 a pass.
    Begin();
    // Two passes, so that the draw has a later pass whose state can differ from the first.
    Material(31, 0x40000000, 2);
    Draw(g);
    EXPECT_EQ(Recorded(), kDdiOk);
    std::vector<uint64_t> bias;
    for (const PlatD3dCall &c : Calls("SetRenderState"))
        if (c.args[0] == D3DRS_DEPTHBIAS)
            bias.push_back(c.args[1]);
    // Direct3D takes this state as a DWORD holding the bits of a float, so the expected value is
    // compared as bits.
    const float step = -1.0f / 65535.0f;
    uint32_t stepBits = 0;
    memcpy(&stepBits, &step, 4);
    // One entry for two passes: the first makes no call for the bias, and the second sets one
    // step.
    EXPECT_EQ(bias, (std::vector<uint64_t>{stepBits}));
    EXPECT_EQ(State(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL)) << "the pass keeps LESSEQUAL";
}

// The first run may set whatever it needs. After it, the same records must cause draws and no
// state calls, which holds only while the device's copies of state and constants match what
// Direct3D was given.
TEST_F(Dx9Draw, ASteadyFrameSetsNoStateAndNoConstantASecondTime) {
    const float white[3] = {1, 1, 1}, grey[3] = {0.1f, 0.1f, 0.1f}, dir[3] = {0, 0, 1};
    SetLight(0, 0, white, grey, dir, 1e30f);
    GrGeoset *g[4] = {Geoset(), Geoset(), Geoset(), Geoset()};
    Begin(0xFF101010u);
    Material(1, 0x80000);
    for (GrGeoset *k : g)
        Draw(k, 0, 0, 0, 1);
    Material(2, 0x20000);
    for (GrGeoset *k : g)
        Draw(k, 1);
    EXPECT_EQ(Recorded(), kDdiOk);
    // Inside one batch: each of eight draws repeats nothing of the one
    // before it with the same material.
    for (const char *method : {"SetRenderState", "SetVertexShaderConstantF", "SetPixelShaderConstantF",
                               "SetTextureStageState", "SetSamplerState", "SetFVF"}) {
        const auto calls = Calls(method);
        // Two neighbouring calls with the same arguments mean that the second was redundant. The
        // same value may return later, after another one in between.
        for (size_t i = 1; i < calls.size(); ++i)
            EXPECT_FALSE(calls[i].argCount == calls[i - 1].argCount &&
                         !memcmp(calls[i].args, calls[i - 1].args, sizeof calls[i].args))
                << method << " twice in a row";
    }
    // The same batch again, in the same scene and in the next frame.
    for (const char *when : {"in the same frame", "in the next frame"}) {
        EXPECT_EQ(Recorded(), kDdiOk);
        // Four geosets under each of two materials. Without this count, a batch that was skipped
        // would pass the empty checks below.
        EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 8u);
        for (const char *method : {"SetRenderState", "SetVertexShaderConstantF", "SetPixelShaderConstantF",
                                   "SetTextureStageState", "SetSamplerState", "SetFVF", "SetTexture"})
            EXPECT_TRUE(Calls(method).empty()) << method << " " << when;
        // Ends the frame after the first round, so the second round runs in the next one. What the
        // device holds must survive that.
        EXPECT_EQ(EndFrame(x, 16), kDdiOk);
    }
}

// The packed word has the first register in its low half and the count in its high half, so 10 | 2
// << 16 means registers 10 and 11. The two filters compare differently: the vertex side by bits,
// so -0 over 0 is uploaded, and the pixel side by value, so it is not.
TEST_F(Dx9Draw, ConstantUploadsSkipWhatTheDeviceHolds) {
    const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float negZero[4] = {-0.0f, 0.0f, 0.0f, 0.0f}, zero[4] = {0, 0, 0, 0};
    // The steps form one sequence. Each count depends on what the earlier steps left in the
    // registers, so they cannot be reordered or run alone.
    struct Step {
        const char *what;
        std::function<void()> call;
        size_t vs, ps;  // calls made
    } steps[] = {
        {"a new value", [&] { Dx9SetVsConstant(x, 10, a); }, 1, 0},
        {"the same value", [&] { Dx9SetVsConstant(x, 10, a); }, 0, 0},
        {"two registers, the first held", [&] { Dx9SetVsConstants(x, 10 | 2 << 16, a); }, 1, 0},
        {"both held", [&] { Dx9SetVsConstants(x, 10 | 2 << 16, a); }, 0, 0},
        {"beyond register 52", [&] { Dx9SetVsConstants(x, 60 | 1 << 16, a); }, 1, 0},
        {"beyond register 52 again", [&] { Dx9SetVsConstants(x, 60 | 1 << 16, a); }, 1, 0},
        {"zero over zero", [&] { Dx9SetVsConstant(x, 20, zero); }, 0, 0},
        {"negative zero differs in its bits", [&] { Dx9SetVsConstant(x, 20, negZero); }, 1, 0},
        {"pixel: zero", [&] { Dx9SetPsConstant(x, 3, zero); }, 0, 0},
        {"pixel: negative zero equals zero", [&] { Dx9SetPsConstant(x, 3, negZero); }, 0, 0},
        {"pixel: a value", [&] { Dx9SetPsConstant(x, 3, a); }, 0, 1},
    };
    // A known start: the steps that write zero expect to find zero already held.
    memset(x->vsConstants, 0, sizeof x->vsConstants);
    memset(x->psConstants, 0, sizeof x->psConstants);
    for (const Step &s : steps) {
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        s.call();
        PlatD3dRecordStop();
        EXPECT_EQ(Calls("SetVertexShaderConstantF").size(), s.vs) << s.what;
        EXPECT_EQ(Calls("SetPixelShaderConstantF").size(), s.ps) << s.what;
    }
    // The step with two registers found the first one held and the second not, and the second must
    // have been stored as well.
    EXPECT_EQ(std::vector<float>(x->vsConstants[11], x->vsConstants[11] + 4), (std::vector<float>{5, 6, 7, 8}));
}

// Runs the same plane down both paths, first with the compatibility flag that rules out user clip
// planes, then without it.
TEST_F(Dx9Draw, OneClipPlaneBecomesTheNearPlaneWithoutUserClipPlanesElseThePlanesFollowTheTransform) {
    Dx9Global().callbacks.viewGetMatrices = [](uint32_t, float *view, float *projection, float *eye) {
        memcpy(view, kIdentity, 64);
        // Doubles x and y. A plane goes through the inverse transpose, so (1, 2, 3, 4) has its x
        // and y halved in clip space.
        const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(projection, scale, 64);
        eye[0] = eye[1] = eye[2] = 0.0f;
    };
    const DdiVec4 plane{{1.0f, 2.0f, 3.0f, 4.0f}};
    ArraySetCount(&x->clipPlanes, 1, 0);
    x->clipPlanes.data[0] = plane;
    x->clipPlaneCount = 1;
    GrGeoset *g = Geoset();
    x->adapter.compatFlags |= kDxCompatNoClipPlanes;
    Begin();
    Material(1);
    Draw(g);
    EXPECT_EQ(Run(), kDdiOk);
    // The plane in clip space is (0.5, 1, 3, 4) (the inverse transpose of the
    // scale), divided by its value 8.5 at the far corner (1, 1, 1, 1) in
    // front of it; the projection times the matrix holding it in its third
    // column.
    const float k = 1.0f / 8.5f;
    // The third column is the projection times k * (0.5, 1, 3, 4): row 0 gives 2 * 0.5k = k and
    // row 1 gives 2 * k. Clip z thereby becomes the scaled distance from the plane, and Direct3D
    // cuts where it falls below zero.
    const float expected[4][4] = {{2, 0, k, 0}, {0, 2, 2 * k, 0}, {0, 0, 3 * k, 0}, {0, 0, 4 * k, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(x->drawState.projection[r][c], expected[r][c]) << r << "," << c;
    ArraySetCount(&x->clipPlanes, 2, 1);
    x->clipPlaneCount = 2;
    EXPECT_ASSERTS(Run()) << "two planes cannot both become the near plane";
    // The run stopped at the assertion, so its marks are reset by hand: no transform counts as
    // set, and no batch as running.
    x->drawState.transformId = kDx9None;
    x->inDrawBatch = 0;

    // With user clip planes the plane goes to the device in clip space, once
    // for the transform id.
    x->adapter.compatFlags &= ~kDxCompatNoClipPlanes;
    ArrayTruncate(&x->clipPlanes, 1);
    x->clipPlaneCount = 1;
    EXPECT_EQ(Recorded(), kDdiOk);
    EXPECT_EQ(Dx9DeviceGetClipTransformId(x), 1u);
    const auto planes = Calls("SetClipPlane");
    ASSERT_EQ(planes.size(), 1u);
    float clip[4];
    // Read back from the device itself. This path hands over the plane as transformed, without the
    // division by 8.5 of the near-plane path.
    x->d3dDevice->GetClipPlane(0, clip);
    EXPECT_EQ(std::vector<float>(clip, clip + 4), (std::vector<float>{0.5f, 1.0f, 3.0f, 4.0f}));
    EXPECT_EQ(Recorded(), kDdiOk);
    EXPECT_TRUE(Calls("SetClipPlane").empty()) << "the same transform id";
}

// A program object of two passes whose outputs a test sets: pixel-shader
// constants, texture transforms and bump matrices from the model.
struct Scripted : Dx9MaterialProgram {
    Scripted(Dx9Device *device, uint32_t id) : Dx9MaterialProgram(device, id) {}
    // Gives the same outputs for either pass. The pointers lead into this object, so its arrays
    // must not change or go away while a batch uses them. The pixel list holds pairs of source and
    // register, hence half its size as the count.
    uint32_t ApplyPass(uint32_t, Dx9PassOutputs *out) override {
        out->pixelConstants = pixel.data();
        out->pixelConstantCount = uint32_t(pixel.size() / 2);
        out->stageCount = 0;
        out->textureIds = nullptr;
        out->coordStageCount = 2;
        out->stageWords = stageWords;
        out->transformWords = transformWords;
        out->passFlags = passFlags;
        return 1;
    }
    uint32_t PassCount() const override { return 2; }
    void VertexShaderInputs(uint32_t, uint32_t *programIndex, uint32_t *keyFlags, uint32_t *stageCount,
                            const uint32_t **words) const override {
        *programIndex = kDx9ShadGenerated;
        *keyFlags = 0;
        *stageCount = 0;
        *words = nullptr;
    }
    uint32_t IsValid() const override { return 1; }
    std::vector<uint32_t> pixel;
    // One word a stage in both arrays. Stage 0 is projected and has no matrix index; stage 1 has
    // index 3, with 0x100 marking a bump matrix.
    uint32_t stageWords[2] = {kDx9StageTransform3, 0};
    uint32_t transformWords[2] = {kDx9None, 3 | 0x100};
    uint32_t passFlags = 0;
};

// The callbacks are plain function pointers, so the lambdas cannot capture; they exchange data
// with the test through these variables.
std::vector<DdiVec4> g_deviceConstants;
std::vector<std::pair<uint32_t, uint32_t>> g_counters;
std::vector<uint32_t> g_textureFull;
const float kBump[2][4] = {{0, 0, 0, 0}, {0.5f, -0.25f, 1.0f, -1.0f}};

TEST_F(Dx9Draw, PassOutputsGivePixelConstantsBumpMatricesTextureTransformsAndTheCounters) {
    Dx9Global().callbacks.deviceGetShaderConstants = [](uint32_t, uint32_t *count, const DdiVec4 **values) {
        *count = uint32_t(g_deviceConstants.size());
        *values = g_deviceConstants.data();
    };
    Dx9Global().callbacks.perfAddCounter = [](uint32_t counter, uint32_t amount) -> uint32_t {
        if (counter == 2 || counter == 6 || counter == 7)  // the batch's
            g_counters.push_back({counter, amount});
        return 0;
    };
    Dx9Global().callbacks.modelGetBumpMatrices = [](uint32_t, uint32_t count, const uint32_t *indices,
                                                    const float (**out)[4]) {
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(indices[1], 3u | 0x100u);
        *out = kBump;
    };
    Dx9Global().callbacks.modelGetTextureMatrices = [](uint32_t, uint32_t count, const uint32_t *, const uint32_t *full,
                                                       const float (**out)[16]) {
        g_textureFull.assign(full, full + count);
        // Static because the caller reads the matrices through the pointer after the callback has
        // returned.
        static const float matrices[2][16] = {};
        *out = matrices;
    };
    // Three entries make the names 0, 1 and 2 known to the device, and leave name 9 unknown.
    g_deviceConstants.assign(3, DdiVec4{{7, 7, 7, 7}});
    g_counters.clear();
    // The material record below finds this program by its id, 40.
    auto *program = new Scripted(x, 40);
    // Pairs of source and register: 6 goes to register 0, 7 to register 1, and so on. From 54 up a
    // source is a named constant, so 54 + 1 is name 1.
    program->pixel = {6, 0, 7, 1, 15, 2, 48, 3, 50, 4, 54 + 1, 5, 54 + 2, 6, 54 + 9, 7};
    program->passFlags = kDx9PassBumpMatrices | kDx9PassTexTransforms;
    const float diffuse[3] = {0.25f, 0.5f, 1.0f}, ambient[3] = {0.0f, 0.0f, 0.5f}, dir[3] = {0.0f, 0.6f, 0.8f};
    SetLight(5, 0, diffuse, ambient, dir, 1e30f);
    x->fogColour[0] = 0.125f, x->fogColour[1] = 0.25f, x->fogColour[2] = 0.375f, x->fogColour[3] = 1.0f;
    GrGeoset *g[3] = {Geoset(), Geoset(), Geoset()};
    Begin();
    Material(40, 0x80000);
    for (GrGeoset *k : g)
        Draw(k, 0, 0, 0, 1u << 5);
    // The records keep a pointer to this array, so it must live until the batch has run.
    const DdiShaderConstEntry own[] = {{1, {1, 2, 3, 4}}};
    for (uint32_t i = 0; i < 3; ++i) {
        // Edits records already written. The three draws are the last in the buffer, so draw i
        // starts 3 - i records before its end; anything appended after them would shift this.
        auto *draw = reinterpret_cast<DdiCmdDraw *>(bytes.data() + bytes.size() - (3 - i) * sizeof(DdiCmdDraw));
        // Alpha, red, green, blue: 0x80, 0xFF, 0x40, 0x00, which register 3 shows as 1, 64/255, 0
        // and 128/255.
        draw->color = 0x80FF4000u;
        draw->constants = own;
        draw->constantCount = 1;
    }
    EXPECT_EQ(Recorded(), kDdiOk);
    const auto reg = [&](uint32_t r) { return std::vector<float>(x->psConstants[r], x->psConstants[r] + 4); };
    EXPECT_EQ(reg(0), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f})) << "6: the light sum, red first";
    EXPECT_EQ(reg(1), (std::vector<float>{1.0f, 0.5f, 0.25f, 0.0f})) << "7: the first directional diffuse";
    EXPECT_EQ(reg(2), (std::vector<float>{0.0f, 0.6f, 0.8f, 0.0f})) << "15: its direction";
    EXPECT_EQ(reg(3), (std::vector<float>{1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f})) << "48: the object colour";
    EXPECT_EQ(reg(4), (std::vector<float>{0.125f, 0.25f, 0.375f, 1.0f})) << "50: the fog colour";
    // The device has a name 1 too, holding sevens, so this also shows that the material's own
    // value goes first.
    EXPECT_EQ(reg(5), (std::vector<float>{1, 2, 3, 4})) << "the material's own named constant";
    EXPECT_EQ(reg(6), (std::vector<float>{7, 7, 7, 7})) << "the device's named constant";
    EXPECT_EQ(reg(7), (std::vector<float>{0, 0, 0, 0})) << "a name neither holds";
    // The bump matrix of stage 1 (its transform word has 0x100), as float bits.
    std::vector<float> bump;
    // The four bump states have consecutive numbers, so a range check picks them out. Their values
    // are float bits in a DWORD.
    for (const PlatD3dCall &c : Calls("SetTextureStageState"))
        if (c.args[0] == 1 && c.args[1] >= D3DTSS_BUMPENVMAT00 && c.args[1] <= D3DTSS_BUMPENVMAT11) {
            float f;
            const uint32_t bits = uint32_t(c.args[2]);
            memcpy(&f, &bits, 4);
            bump.push_back(f);
        }
    EXPECT_EQ(bump, (std::vector<float>{0.5f, -0.25f, 1.0f, -1.0f, 0.5f, -0.25f, 1.0f, -1.0f, 0.5f, -0.25f, 1.0f,
                                        -1.0f, 0.5f, -0.25f, 1.0f, -1.0f, 0.5f, -0.25f, 1.0f, -1.0f, 0.5f, -0.25f, 1.0f,
                                        -1.0f}))
        << "each of six draws";
    EXPECT_EQ(g_textureFull, (std::vector<uint32_t>{1, 0})) << "projected by stage word 0x10000";
    // Two passes over three draws: six draws, one texture set-up a pass.
    EXPECT_EQ(g_counters, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 6}, {6, 1}, {7, 2}}));
    // Deleted while the device it was constructed with still exists.
    delete program;
}

TEST(DxMatrix, TheInverseTimesTheMatrixIsTheIdentityAndASingularMatrixGivesTheIdentity) {
    const float cases[][4][4] = {
        {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {1, 2, 3, 1}},
        {{0.5f, 1, -2, 0}, {3, 0.25f, 1, 0}, {-1, 2, 0.75f, 0.5f}, {4, -3, 2, 1}},
        {{1.2f, 0, 0, 0}, {0, 1.6f, 0, 0}, {0, 0, 1.0001f, 1}, {0, 0, -0.1f, 0}},  // a perspective projection
    };
    for (const auto &m : cases) {
        float inv[4][4], product[4][4];
        DxMatrixInvert(inv, m);
        // Checks the product instead of listed inverses, so a tolerance has to cover the rounding.
        DxMatrixMultiply(product, m, inv);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
    }
    // The second row is twice the first, so the determinant is 0 and there is no inverse.
    const float singular[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float inv[4][4];
    DxMatrixInvert(inv, singular);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(inv[r][c], r == c ? 1.0f : 0.0f);
}

}  // namespace
