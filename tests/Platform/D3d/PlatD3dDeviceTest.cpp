// Device life, bindings and their references, state and its defaults, and
// the debug-runtime refusals.
#include <cstring>
#include <functional>
#include <thread>

#include "PlatD3dTestSupport.h"

// Gives each test a ready device in m_device, plus helpers for the two kinds of buffer. A test
// that releases the device itself sets the member to null or puts a new device there.
class D3dDevice : public D3dTest {
  protected:
    void SetUp() override {
        D3dTest::SetUp();
        m_device = MakeDevice();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use m_device
        // without checking it.
        ASSERT_NE(m_device, nullptr);
    }
    // The argument counts vertices, not triangles, at 12 bytes each for three floats: Triangles(3)
    // makes a 36-byte buffer. The contents are never written, since the tests care about ranges
    // and not about what is drawn. The caller owns the one reference.
    IDirect3DVertexBuffer8 *Triangles(UINT vertices, DWORD fvf = D3DFVF_XYZ) {
        IDirect3DVertexBuffer8 *vb = nullptr;
        EXPECT_EQ(m_device->CreateVertexBuffer(vertices * 12, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
        return vb;
    }
    // Unlike the vertices, the indices are really written, because indexed draws are checked
    // against the index values. Each takes two bytes, so six of them make a 12-byte buffer.
    IDirect3DIndexBuffer8 *Indices(std::initializer_list<uint16_t> values) {
        IDirect3DIndexBuffer8 *ib = nullptr;
        EXPECT_EQ(m_device->CreateIndexBuffer(UINT(values.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
                  D3D_OK);
        BYTE *data = nullptr;
        ib->Lock(0, 0, &data, 0);
        memcpy(data, values.begin(), values.size() * 2);
        ib->Unlock();
        return ib;
    }
};

// The count that AddRef and Release report covers the caller's references only. What the device
// has bound is held apart from it, and the object goes when both are gone.
TEST_F(D3dDevice, BoundObjectsOutliveTheirLastRelease) {
    IDirect3DTexture8 *t = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(2, t), D3D_OK);
    // Answers 2 and not 3: binding the texture to stage 2 did not add to the reported count.
    EXPECT_EQ(t->AddRef(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    EXPECT_EQ(t->Release(), 0u);  // only the device holds it now
    // Fetching a bound object hands out a new reference, so the count climbs from 0 back to 1 and
    // the Release below brings it to 0 again.
    IDirect3DBaseTexture8 *bound = nullptr;
    ASSERT_EQ(m_device->GetTexture(2, &bound), D3D_OK);
    ASSERT_EQ(bound, static_cast<IDirect3DBaseTexture8 *>(t));
    EXPECT_EQ(bound->GetLevelCount(), 1u);  // still alive
    EXPECT_EQ(bound->Release(), 0u);
    // A released object handed back is refused, not followed.
    EXPECT_EQ(m_device->SetTexture(3, t), D3DERR_INVALIDCALL);
    // The texture still exists, since stage 2 holds it, but the caller has no reference left, and
    // that alone is enough for the refusal to be logged.
    EXPECT_TRUE(LogHas("released or foreign"));
    EXPECT_EQ(m_device->SetTexture(2, nullptr), D3D_OK);  // now it goes
    EXPECT_EQ(PlatD3dLiveObjects(), 2);                    // back buffer and depth surface

    // The same rule for a vertex buffer: its last release returns 0, yet the stream still gives
    // back the same pointer.
    IDirect3DVertexBuffer8 *vb = Triangles(3);
    ASSERT_EQ(m_device->SetStreamSource(0, vb, 12), D3D_OK);
    EXPECT_EQ(vb->Release(), 0u);
    IDirect3DVertexBuffer8 *stream = nullptr;
    UINT stride = 0;
    ASSERT_EQ(m_device->GetStreamSource(0, &stream, &stride), D3D_OK);
    EXPECT_EQ(stream, vb);
    EXPECT_EQ(stride, 12u);
    stream->Release();
}

// An object may be used only with the device that created it. This holds for a surface taken from
// a texture as well as for the texture itself.
TEST_F(D3dDevice, ObjectsOfAnotherDeviceAreForeign) {
    IDirect3DDevice8 *other = MakeDevice();
    ASSERT_NE(other, nullptr);
    IDirect3DTexture8 *t = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    EXPECT_EQ(m_device->SetTexture(0, t), D3DERR_INVALIDCALL);
    IDirect3DSurface8 *s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    EXPECT_EQ(m_device->SetRenderTarget(s, nullptr), D3DERR_INVALIDCALL);
    s->Release();
    t->Release();
    other->Release();
}

// Holds one object of each of three kinds, the back buffer among them, which the test did not
// create but only asked for.
TEST_F(D3dDevice, DestroyingTheDeviceReportsEveryLiveObject) {
    IDirect3DTexture8 *t = nullptr;
    IDirect3DIndexBuffer8 *ib = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(m_device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    IDirect3DSurface8 *back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Empties the log, so the lines counted below come from the device's release alone.
    TakeLog();
    // Returns 0 although three objects are still held: they do not keep the device alive.
    EXPECT_EQ(m_device->Release(), 0u);
    m_device = nullptr;
    std::vector<std::string> log = TakeLog();
    // Three lines for three held objects. The depth surface is not reported, because nobody
    // outside the device holds it.
    ASSERT_EQ(log.size(), 3u);
    for (const char *what : {"texture", "index buffer", "surface"}) {
        bool found = false;
        for (const std::string &line : log)
            found = found || line.find(std::string("the ") + what + " at ") != std::string::npos;
        EXPECT_TRUE(found) << what;
    }
    // They live on without their device, refuse work, and go with their
    // last reference.
    D3DLOCKED_RECT locked;
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DDevice8 *device = nullptr;
    EXPECT_EQ(t->GetDevice(&device), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(back->Release(), 0u);
}

// Moves one state of each kind away from its default, loses the device, walks it back to life and
// checks that each kind is at its default again. Without the changes up front, the checks after
// Reset would prove nothing.
TEST_F(D3dDevice, LostThenNotResetThenResetRestoresDefaults) {
    IDirect3DTexture8 *t = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(m_device->SetTextureStageState(1, D3DTSS_MINFILTER, 2), D3D_OK);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, -1, 0};
    ASSERT_EQ(m_device->SetLight(0, &light), D3D_OK);
    D3DMATRIX m{};
    m.m[0][0] = 2;
    ASSERT_EQ(m_device->SetTransform(D3DTS_VIEW, &m), D3D_OK);
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ), D3D_OK);

    // The 2 is how many times TestCooperativeLevel answers "lost" before it moves on to "not
    // reset". The calls below use those up one by one, and neither Present nor the refused Reset
    // counts as one.
    PlatD3dLoseDevice(m_device, 2);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = WindowedParams();
    EXPECT_EQ(m_device->Reset(&p), D3DERR_DEVICELOST);  // not yet
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present keeps answering "lost" even now; only TestCooperativeLevel tells the two stages
    // apart, so a caller has to poll that one to know when Reset can work.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // While lost, scenes, draws and locks go on and change nothing visible.
    IDirect3DVertexBuffer8 *vb = Triangles(3);
    ASSERT_EQ(m_device->SetStreamSource(0, vb, 12), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    // Unbinding first means the release that follows really ends the buffer, as a bound one would
    // live on.
    m_device->SetStreamSource(0, nullptr, 0);
    vb->Release();

    // The parameters are the ones refused earlier; what has changed is that the device has reached
    // the "not reset" stage.
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DWORD v = 0;
    m_device->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, 1u);
    // Not touched above. 1 is the default for a device with an automatic depth surface.
    m_device->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, 1u);
    m_device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
    m_device->GetTextureStageState(1, D3DTSS_MINFILTER, &v);
    EXPECT_EQ(v, 1u);
    // The default of this state depends on the stage: each stage uses the coordinate set of its
    // own number, so stage 3 reads 3.
    m_device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    // The light is gone altogether and not set back to some default, so asking for it is an
    // invalid call.
    EXPECT_EQ(m_device->GetLight(0, &light), D3DERR_INVALIDCALL);
    m_device->GetTransform(D3DTS_VIEW, &m);
    EXPECT_EQ(m.m[0][0], 1.0f);
    m_device->GetVertexShader(&v);
    EXPECT_EQ(v, 0u);
    IDirect3DBaseTexture8 *bound = nullptr;
    // Reset dropped the binding but not the texture. It is a managed one and the test still owns
    // it, hence the release below.
    m_device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    t->Release();
}

// Each refusal is set up with just one object held and the previous one released, so every failure
// has a single cause.
TEST_F(D3dDevice, ResetRefusesWhileDefaultPoolObjectsOrImplicitSurfacesAreHeld) {
    D3DPRESENT_PARAMETERS p = WindowedParams();
    IDirect3DSurface8 *back = nullptr, *depth = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
    // The log names the surface that stands in the way, which tells a caller what it forgot to
    // release.
    EXPECT_TRUE(LogHas("back buffer"));
    back->Release();
    ASSERT_EQ(m_device->GetDepthStencilSurface(&depth), D3D_OK);
    EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
    depth->Release();
    IDirect3DVertexBuffer8 *vb = nullptr;
    // A buffer in the default pool blocks Reset even though it is not bound anywhere; being alive
    // is enough.
    ASSERT_EQ(m_device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
    EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
    vb->Release();
    IDirect3DTexture8 *managed = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    p.BackBufferWidth = 320;
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);  // managed resources survive
    // The earlier back buffer pointer was released before Reset, so the new one is fetched afresh
    // and has the new width.
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 320u);
    back->Release();
    D3DVIEWPORT8 view;
    // The viewport follows the new size without a SetViewport call.
    m_device->GetViewport(&view);
    EXPECT_EQ(view.Width, 320u);
    managed->Release();
}

// Ten of the stage states are about sampling. A caller must not notice that they are stored apart:
// they are set and read through the same two calls as the rest.
TEST_F(D3dDevice, StageStatesOfSamplingAreKeptApartButReadBackAsStageStates) {
    const D3DTEXTURESTAGESTATETYPE sampling[] = {D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_BORDERCOLOR,
                                                 D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER,
                                                 D3DTSS_MIPMAPLODBIAS, D3DTSS_MAXMIPLEVEL, D3DTSS_MAXANISOTROPY,
                                                 D3DTSS_ADDRESSW};
    // Matched to the list above by position: the sixth, D3DTSS_MIPFILTER, starts at 0 and the
    // last, D3DTSS_ADDRESSW, at 1. Adding a state means extending both arrays.
    const DWORD defaults[] = {1, 1, 0, 1, 1, 0, 0, 0, 1, 1};
    for (size_t i = 0; i < std::size(sampling); ++i) {
        DWORD v = 99;
        ASSERT_EQ(m_device->GetTextureStageState(5, sampling[i], &v), D3D_OK);
        EXPECT_EQ(v, defaults[i]) << sampling[i];
        // The values 100 to 109 all differ, so two states sharing one slot would show up in the
        // next loop. The setter stores them as given and does not check their meaning.
        ASSERT_EQ(m_device->SetTextureStageState(5, sampling[i], 100 + DWORD(i)), D3D_OK);
    }
    for (size_t i = 0; i < std::size(sampling); ++i) {
        DWORD v = 0;
        m_device->GetTextureStageState(5, sampling[i], &v);
        EXPECT_EQ(v, 100 + DWORD(i));
        // The neighbouring stage must still hold its defaults, which shows that each stage has its
        // own set.
        m_device->GetTextureStageState(4, sampling[i], &v);
        EXPECT_EQ(v, defaults[i]);
    }
    DWORD v = 0;
    // Stage 0 is the exception among the colour operations: it starts at MODULATE, whereas stage 1
    // in the reset test starts at DISABLE.
    m_device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
    m_device->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG1));
    // 0 and 29 lie outside the list of states, and 12 is a gap inside it. Both kinds are refused.
    for (DWORD bad : {0u, 12u, 29u})
        EXPECT_EQ(m_device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(bad), 1), D3DERR_INVALIDCALL) << bad;
    // Stages run from 0 to 7, so 8 is the first one past the end. Among the render states below,
    // 174 is a valid number in Direct3D 9, the scissor test, yet the Direct3D 8 device must refuse
    // it.
    EXPECT_EQ(m_device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    for (DWORD bad : {0u, 1u, 6u, 11u, 138u, 144u, 169u, 174u, 255u, 256u})
        EXPECT_EQ(m_device->SetRenderState(D3DRENDERSTATETYPE(bad), 1), D3DERR_INVALIDCALL) << bad;
}

TEST_F(D3dDevice, ValidateDeviceCountsEnabledStagesAgainstTheProfile) {
    // Turns on the first so many stages and explicitly disables the others, so nothing carries
    // over from an earlier call.
    auto enable = [&](IDirect3DDevice8 *device, UINT stages) {
        for (UINT s = 0; s < 8; ++s)
            device->SetTextureStageState(s, D3DTSS_COLOROP, s < stages ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    };
    DWORD passes = 0;
    enable(m_device, 3);
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // A new profile does not reach objects that already exist, so both the device and the Direct3D
    // object are released and made again after it is set.
    m_device->Release();
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("twostages", &profile));
    PlatD3dSetProfile(profile);
    m_d3d->Release();
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    m_device = MakeDevice();
    enable(m_device, 2);
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3D_OK);
    // Two stages pass and three are one too many for this profile. The same three passed on the
    // first device.
    enable(m_device, 3);
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3DERR_TOOMANYOPERATIONS);
    // Three stages are still enabled here, so the count is still too high, but the unknown
    // operation is what gets reported: it takes precedence over the number of stages.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, 99);
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
}

// Runs a list of bad calls and expects each to fail with the same code and to log exactly one
// line.
TEST_F(D3dDevice, RefusedCallsReturnInvalidCallWithOneLogLine) {
    IDirect3DVertexBuffer8 *vb = Triangles(3);
    // The last index is 5 on purpose, while the vertex buffer holds only vertices 0 to 2. Only
    // rows whose index range reaches the sixth entry come across it.
    IDirect3DIndexBuffer8 *ib = Indices({0, 1, 2, 0, 2, 5});
    IDirect3DSurface8 *smallDepth = nullptr, *back = nullptr;
    ASSERT_EQ(m_device->CreateDepthStencilSurface(320, 240, D3DFMT_D16, D3DMULTISAMPLE_NONE, &smallDepth), D3D_OK);
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ), D3D_OK);
    struct Row {
        const char *what;
        // The calls capture the locals by reference, so they see the buffers and surfaces as they
        // are when the row runs.
        std::function<HRESULT()> call;
    };
    // The order matters, because rows leave state behind for later ones. The first two need no
    // scene, and the third opens one that stays open. Streams and indices also stay set. Against
    // three vertices, a strip of 2 triangles needs 4, a base vertex of 1 reaches vertex 3, and
    // indices 3 to 5 hold the value 5 outside the range 0 to 2. Starting at index 4, a triangle
    // would need entries 4 to 6 of six.
    const Row rows[] = {
        {"draw outside a scene", [&] { return m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }},
        {"end without a scene", [&] { return m_device->EndScene(); }},
        {"nested scene", [&] { m_device->BeginScene(); return m_device->BeginScene(); }},
        {"draw without stream", [&] { return m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }},
        {"vertices beyond the buffer",
         [&] { m_device->SetStreamSource(0, vb, 12); return m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
        {"start beyond the buffer", [&] { return m_device->DrawPrimitive(D3DPT_POINTLIST, 3, 1); }},
        {"stride below the vertex size",
         [&] { m_device->SetStreamSource(0, vb, 8); return m_device->DrawPrimitive(D3DPT_POINTLIST, 0, 1); }},
        {"indexed without indices",
         [&] { m_device->SetStreamSource(0, vb, 12); return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1); }},
        {"index range beyond the index buffer",
         [&] { m_device->SetIndices(ib, 0); return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 4, 1); }},
        {"index value outside the named range",
         [&] { return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 1); }},
        {"vertex range beyond the buffer",
         [&] { return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 1); }},
        {"base vertex beyond the buffer",
         [&] { m_device->SetIndices(ib, 1); return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1); }},
        {"user draw stride too small",
         [&] { float v[9] = {}; return m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 4); }},
        {"depth smaller than the target", [&] { return m_device->SetRenderTarget(back, smallDepth); }},
        {"depth surface as target", [&] { return m_device->SetRenderTarget(smallDepth, nullptr); }},
        {"unknown transform",
         [&] { D3DMATRIX m{}; return m_device->SetTransform(D3DTRANSFORMSTATETYPE(4), &m); }},
        {"clip plane beyond six", [&] { float p[4] = {}; return m_device->SetClipPlane(6, p); }},
        {"viewport beyond the target",
         [&] { D3DVIEWPORT8 v{0, 0, 641, 480, 0, 1}; return m_device->SetViewport(&v); }},
        {"vertex constants beyond 96",
         [&] { float c[8] = {}; return m_device->SetVertexShaderConstant(95, c, 2); }},
        {"pixel constants beyond 8", [&] { float c[4] = {}; return m_device->SetPixelShaderConstant(8, c, 1); }},
        {"clear of stencil without depth", [&] {
             // A null target keeps the current one, while a null depth surface takes the depth
             // surface away. The clear below then asks for a buffer that is not there. The depth
             // surface stays off for the rows after this one.
             m_device->SetRenderTarget(nullptr, nullptr);
             return m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0); }},
        {"light without direction",
         [&] { D3DLIGHT8 l{}; l.Type = D3DLIGHT_DIRECTIONAL; return m_device->SetLight(0, &l); }},
        {"back buffer index beyond the count",
         [&] { IDirect3DSurface8 *s; return m_device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &s); }},
    };
    for (const Row &row : rows) {
        // Empties the log, so the count below belongs to this row alone. It also means that any
        // set-up call inside a row must succeed without logging.
        TakeLog();
        EXPECT_EQ(row.call(), D3DERR_INVALIDCALL) << row.what;
        EXPECT_EQ(m_log.size(), 1u) << row.what;
    }
    // Closes the scene that the nested-scene row opened.
    m_device->EndScene();
    // Stream and indices are still bound from the rows above; they are cleared so that the
    // releases below are final.
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    smallDepth->Release();
    back->Release();
}

// The counterpart to the refusals: draws that just fit the buffers must pass, which guards the
// range checks against being off by one.
TEST_F(D3dDevice, InRangeDrawsSucceedAndUserDrawsUnsetTheStream) {
    IDirect3DVertexBuffer8 *vb = Triangles(6);
    IDirect3DIndexBuffer8 *ib = Indices({0, 1, 2, 2, 1, 3});
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, vb, 12), D3D_OK);
    // A base vertex of 2 is added to each index, so the highest index, 3, reaches vertex 5, the
    // last of the six.
    ASSERT_EQ(m_device->SetIndices(ib, 2), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    // Starts at vertex 3 and uses 3 to 5. The strip below takes all six, since 4 triangles in a
    // strip need 4 + 2 vertices.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 4), D3D_OK);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);  // vertices 2..5
    float user[7][3] = {};  // the indexed draw below reads vertices 4..6
    // A draw from user memory takes the place of stream 0 and leaves it unset, so a caller has to
    // set its stream again before the next buffered draw.
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, user, 12), D3D_OK);
    IDirect3DVertexBuffer8 *stream = nullptr;
    UINT stride = 1;
    m_device->GetStreamSource(0, &stream, &stride);
    EXPECT_EQ(stream, nullptr);
    // The indices count from the start of the user array and not from the named minimum of 4, so
    // the array needs seven vertices to hold number 6.
    uint16_t indices[3] = {4, 5, 6};
    EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 3, 1, indices, D3DFMT_INDEX16, user, 12), D3D_OK);
    // Starts as a non-null value, so the null check proves that GetIndices wrote to it and that
    // the indexed user draw also unset the index buffer.
    IDirect3DIndexBuffer8 *bound = reinterpret_cast<IDirect3DIndexBuffer8 *>(1);
    UINT base = 9;
    m_device->GetIndices(&bound, &base);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    vb->Release();
    ib->Release();
}

TEST_F(D3dDevice, ClearWritesTheBackBufferAndDepthMemory) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00123456, 0.5f, 7),
              D3D_OK);
    // Covers pixels 10 to 29 both ways. The second clear names no rectangles and must stay inside
    // the viewport, so (15, 15) turns red and (30, 30), the first pixel beyond, keeps the first
    // colour.
    D3DVIEWPORT8 view{10, 10, 20, 20, 0, 1};
    ASSERT_EQ(m_device->SetViewport(&view), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1, 0), D3D_OK);
    IDirect3DSurface8 *back = nullptr, *image = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // The back buffer is read through a copy. The image surface has the same size and format,
    // because CopyRects does not convert between formats.
    ASSERT_EQ(m_device->CreateImageSurface(640, 480, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(m_device->CopyRects(back, nullptr, 0, image, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(image->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is in bytes and can be wider than the visible row, so it is divided by 4 to step
    // through 32-bit pixels.
    auto px = [&](int x, int y) { return static_cast<uint32_t *>(locked.pBits)[y * locked.Pitch / 4 + x]; };
    // The clear colour had 00 in its top byte, but this format has no alpha and the byte reads
    // back as FF.
    EXPECT_EQ(px(0, 0), 0xFF123456u);
    EXPECT_EQ(px(15, 15), 0xFFFF0000u);
    EXPECT_EQ(px(30, 30), 0xFF123456u);
    image->UnlockRect();
    image->Release();
    back->Release();
}

TEST_F(D3dDevice, ManagedOnlyCallsAndTheGammaRamp) {
    IDirect3DTexture8 *managed = nullptr, *system = nullptr;
    // A level count of 0 asks for the full chain: 64, 32, 16, 8, 4, 2, 1 makes seven levels,
    // numbered 0 to 6.
    ASSERT_EQ(m_device->CreateTexture(64, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &managed), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(64, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &system), D3D_OK);
    // SetLOD returns the previous value, not the new one: 0 here, then 2 on the next call, and the
    // 99 passed there is stored as 6.
    EXPECT_EQ(managed->SetLOD(2), 0u);
    EXPECT_EQ(managed->SetLOD(99), 2u);
    EXPECT_EQ(managed->GetLOD(), 6u);  // clamped to the last level
    // Outside the managed pool the call does nothing, so it returns 0 and the value is still 0
    // afterwards.
    EXPECT_EQ(system->SetLOD(2), 0u);
    EXPECT_EQ(system->GetLOD(), 0u);
    // Priority follows the same pattern: the old value comes back, and for the system memory
    // texture the answer is 0.
    EXPECT_EQ(managed->SetPriority(1), 0u);
    EXPECT_EQ(managed->GetPriority(), 1u);
    EXPECT_EQ(system->SetPriority(1), 0u);
    managed->PreLoad();
    EXPECT_EQ(m_device->ResourceManagerDiscardBytes(0), D3D_OK);
    managed->Release();
    system->Release();

    D3DGAMMARAMP ramp;
    m_device->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.green[255], 65535);
    // The default ramp is a straight line: multiplying by 257 spreads 0 to 255 over the full 16
    // bits, since 255 * 257 is 65535.
    EXPECT_EQ(ramp.blue[128], 128 * 257);
    // Changes one entry by a single bit, from 65535 to 65534, so the ramp read back can match only
    // if the device stored the new one.
    ramp.red[255] ^= 1;
    m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
    D3DGAMMARAMP back;
    m_device->GetGammaRamp(&back);
    EXPECT_EQ(memcmp(&back, &ramp, sizeof ramp), 0);
}

TEST_F(D3dDevice, CallsFromAnotherThreadAreRefused) {
    HRESULT hr = D3D_OK;
    std::thread other([&] { hr = m_device->SetRenderState(D3DRS_LIGHTING, 0); });
    // Joined before hr is read, so the result is complete and the two threads never touch it at
    // the same time.
    other.join();
    EXPECT_EQ(hr, D3DERR_INVALIDCALL);
    DWORD v = 0;
    // Asked from the thread that made the device, the state is still at its default of 1: the
    // refused call changed nothing.
    m_device->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, 1u);
}

// Every row starts from the same good parameters and changes what its label names, so the result
// can be put down to that change.
TEST_F(D3dDevice, CreateDeviceChecksItsParameters) {
    struct Row {
        const char *what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing and
        // work only on what they are handed.
        void (*change)(D3DPRESENT_PARAMETERS *, DWORD *, D3DDEVTYPE *);
        HRESULT result;
    };
    const Row rows[] = {
        {"reference device", [](D3DPRESENT_PARAMETERS *, DWORD *, D3DDEVTYPE *t) { *t = D3DDEVTYPE_REF; },
         D3DERR_NOTAVAILABLE},
        {"two vertex processings",
         [](D3DPRESENT_PARAMETERS *, DWORD *b, D3DDEVTYPE *) { *b |= D3DCREATE_SOFTWARE_VERTEXPROCESSING; },
         D3DERR_INVALIDCALL},
        {"pure software", [](D3DPRESENT_PARAMETERS *, DWORD *b, D3DDEVTYPE *) {
             *b = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE; }, D3DERR_INVALIDCALL},
        {"windowed format not the desktop's",
         [](D3DPRESENT_PARAMETERS *p, DWORD *, D3DDEVTYPE *) { p->BackBufferFormat = D3DFMT_R5G6B5; },
         D3DERR_INVALIDCALL},
        {"multisampling", [](D3DPRESENT_PARAMETERS *p, DWORD *, D3DDEVTYPE *) {
             p->MultiSampleType = D3DMULTISAMPLE_TYPE(2); }, D3DERR_INVALIDCALL},
        {"unknown depth", [](D3DPRESENT_PARAMETERS *p, DWORD *, D3DDEVTYPE *) {
             p->AutoDepthStencilFormat = D3DFMT_D32; }, D3DERR_INVALIDCALL},
        {"full screen mode not listed", [](D3DPRESENT_PARAMETERS *p, DWORD *, D3DDEVTYPE *) {
             p->Windowed = 0; p->BackBufferWidth = 700; }, D3DERR_INVALIDCALL},
        {"full screen 16-bit", [](D3DPRESENT_PARAMETERS *p, DWORD *, D3DDEVTYPE *) {
             // The same 16-bit format is refused in a window, where it has to match the desktop,
             // but is accepted full screen, where it has to match a listed mode.
             p->Windowed = 0; p->BackBufferFormat = D3DFMT_R5G6B5; p->AutoDepthStencilFormat = D3DFMT_D16;
             p->FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE; }, D3D_OK},
        {"pure hardware", [](D3DPRESENT_PARAMETERS *, DWORD *b, D3DDEVTYPE *) {
             *b = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE; }, D3D_OK},
    };
    for (const Row &row : rows) {
        D3DPRESENT_PARAMETERS p = WindowedParams();
        DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        D3DDEVTYPE type = D3DDEVTYPE_HAL;
        row.change(&p, &behaviour, &type);
        IDirect3DDevice8 *device = nullptr;
        EXPECT_EQ(m_d3d->CreateDevice(0, type, m_window, behaviour, &p, &device), row.result) << row.what;
        // Checks both directions: a success must give a device, and a failure must leave the
        // pointer null.
        EXPECT_EQ(device != nullptr, row.result == D3D_OK) << row.what;
        if (device)
            device->Release();
    }
    D3DPRESENT_PARAMETERS p = WindowedParams();
    p.BackBufferWidth = p.BackBufferHeight = 0;  // the window's client size
    IDirect3DDevice8 *device = nullptr;
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    // CreateDevice writes what it chose back into the caller's structure, so the zero sizes come
    // back as real ones.
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferCount, 1u);
    device->Release();
}

TEST_F(D3dDevice, StoredStateReadsBack) {
    D3DDISPLAYMODE mode;
    ASSERT_EQ(m_device->GetDisplayMode(&mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);  // windowed: the desktop's mode
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    D3DMATERIAL8 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Power = 8;
    ASSERT_EQ(m_device->SetMaterial(&material), D3D_OK);
    D3DMATERIAL8 back{};
    ASSERT_EQ(m_device->GetMaterial(&back), D3D_OK);
    EXPECT_EQ(back.Power, 8.0f);
    const float plane[4] = {0, 1, 0, -2};
    // Plane 5 is the last of the six; the list of refused calls above covers plane 6.
    ASSERT_EQ(m_device->SetClipPlane(5, plane), D3D_OK);
    float read[4] = {};
    ASSERT_EQ(m_device->GetClipPlane(5, read), D3D_OK);
    EXPECT_EQ(read[3], -2.0f);
    // A light enabled before it was set is the default directional light.
    ASSERT_EQ(m_device->LightEnable(7, 1), D3D_OK);
    // Zeroed first, so the direction of 1 along z can only have come from the device.
    D3DLIGHT8 light{};
    ASSERT_EQ(m_device->GetLight(7, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
    BOOL on = 0;
    ASSERT_EQ(m_device->GetLightEnable(7, &on), D3D_OK);
    EXPECT_EQ(on, 1);
    // The parent is the very object that made the device, handed out with a new reference that the
    // caller must release.
    IDirect3D8 *parent = nullptr;
    ASSERT_EQ(m_device->GetDirect3D(&parent), D3D_OK);
    EXPECT_EQ(parent, m_d3d);
    parent->Release();
    IDirect3DDevice8 *same = nullptr;
    // Asking the device for its own interface adds a reference to the same object, so one release
    // leaves 1, the reference m_device holds.
    ASSERT_EQ(m_device->QueryInterface(IID_IDirect3DDevice8, reinterpret_cast<void **>(&same)), S_OK);
    EXPECT_EQ(same->Release(), 1u);
    void *other = nullptr;
    EXPECT_EQ(m_device->QueryInterface(IID_IDirect3DTexture8, &other), E_NOINTERFACE);
}
