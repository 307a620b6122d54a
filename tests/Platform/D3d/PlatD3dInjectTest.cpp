// The call recorder and failure injection: the chosen result reaches the
// caller, and a failed call changes nothing.
#include <cstring>
#include <functional>

#include "PlatD3dTestSupport.h"

// Plants a result or an exception for a named call, makes that call, and checks what comes back
// and that the device is as it was before. The fixture owns one resource for each role the calls
// need, and Fingerprint flattens the readable state into a string that is compared around each
// injected call. Rules must be cleared before the state is read again, since Fingerprint itself
// uses calls that can be injected. A last test covers the recorder, which logs calls between its
// start and stop with their arguments and results.
class D3dInject : public D3dTest {
  protected:
    void SetUp() override {
        D3dTest::SetUp();
        m_device = MakeDevice();
        ASSERT_NE(m_device, nullptr);
        // The three pools serve different calls: the managed texture is bound and locked, the
        // system memory one is the source of UpdateTexture and the default pool one its
        // destination.
        ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture), D3D_OK);
        ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m_system), D3D_OK);
        ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_default), D3D_OK);
        // 36 bytes are three vertices of three floats, just enough for one triangle at the stride
        // of 12 used below. The index buffer's 6 bytes are its three 16-bit indices.
        ASSERT_EQ(m_device->CreateVertexBuffer(36, D3DUSAGE_DYNAMIC, 0, D3DPOOL_SYSTEMMEM, &m_vb), D3D_OK);
        ASSERT_EQ(m_device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &m_ib), D3D_OK);
        ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &m_image), D3D_OK);
        ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ), D3D_OK);
    }
    void TearDown() override {
        // Comes first, because a test that stopped at a fatal assertion may leave a rule behind
        // that would otherwise hit the clean-up calls.
        PlatD3dInjectClear();
        // Takes the resources off the device before the fixture gives up its own references to
        // them.
        m_device->SetStreamSource(0, nullptr, 0);
        m_device->SetIndices(nullptr, 0);
        m_device->SetTexture(0, nullptr);
        for (IUnknown *u : std::initializer_list<IUnknown *>{m_texture, m_system, m_default, m_vb, m_ib, m_image})
            u->Release();
        D3dTest::TearDown();
    }
    // Everything a failed call could have changed, in one string.
    std::string Fingerprint() {
        std::string s;
        // The comma keeps neighbouring values apart; without it 1 then 23 would read the same as
        // 12 then 3.
        auto add = [&](uint64_t v) { s += std::to_string(v) + ","; };
        DWORD v = 0;
        for (DWORD state : {D3DRS_LIGHTING, D3DRS_ZENABLE, D3DRS_FOGCOLOR}) {
            m_device->GetRenderState(D3DRENDERSTATETYPE(state), &v);
            add(v);
        }
        m_device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
        add(v);
        m_device->GetTextureStageState(0, D3DTSS_MINFILTER, &v);
        add(v);
        IDirect3DBaseTexture8 *t = nullptr;
        // A successful GetTexture adds a reference, so it is released once the address is noted.
        // Only the address is compared, not the contents. The vertex buffer and render target
        // below are treated the same way.
        m_device->GetTexture(0, &t);
        add(reinterpret_cast<uintptr_t>(t));
        if (t)
            t->Release();
        IDirect3DVertexBuffer8 *vb = nullptr;
        UINT stride = 0;
        m_device->GetStreamSource(0, &vb, &stride);
        add(reinterpret_cast<uintptr_t>(vb));
        add(stride);
        if (vb)
            vb->Release();
        D3DVIEWPORT8 view{};
        m_device->GetViewport(&view);
        add(view.Width);
        m_device->GetVertexShader(&v);
        add(v);
        m_device->GetPixelShader(&v);
        add(v);
        float c[4] = {};
        m_device->GetVertexShaderConstant(0, c, 1);
        // The cast drops any fraction, so the values that the tests set and look for here are
        // whole numbers: 1 for constants and planes, 3 for the material's power, 5 for the matrix.
        add(uint64_t(c[0]));
        D3DMATERIAL8 mat{};
        m_device->GetMaterial(&mat);
        add(uint64_t(mat.Power));
        float plane[4] = {};
        m_device->GetClipPlane(0, plane);
        add(uint64_t(plane[0]));
        m_device->GetPixelShaderConstant(0, c, 1);
        add(uint64_t(c[0]));
        D3DMATRIX m{};
        m_device->GetTransform(D3DTS_VIEW, &m);
        add(uint64_t(m.m[0][0]));
        BOOL on = 0;
        // Three outcomes are kept apart: 0 if the light does not exist, 1 if it exists but is off,
        // 2 if it is on. SetLight and LightEnable can therefore both be noticed.
        add(m_device->GetLightEnable(0, &on) == D3D_OK ? 1 + on : 0);
        // Memory use and the object count reveal a creation that failed for the caller but still
        // left something allocated.
        add(PlatD3dVideoMemoryUsed(m_device));
        add(uint64_t(PlatD3dLiveObjects()));
        IDirect3DSurface8 *target = nullptr;
        m_device->GetRenderTarget(&target);
        add(reinterpret_cast<uintptr_t>(target));
        target->Release();
        D3DLOCKED_RECT locked;
        // Reads the first pixel, which a CopyRects that went ahead could change. The lock is also
        // a probe: a surface left locked refuses it and 999 is noted instead.
        if (m_image->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            add(static_cast<uint32_t *>(locked.pBits)[0]);
            m_image->UnlockRect();
        } else {
            add(999);
        }
        add(m_device->TestCooperativeLevel() == D3D_OK);
        return s;
    }

    IDirect3DTexture8 *m_texture = nullptr, *m_system = nullptr, *m_default = nullptr;
    IDirect3DVertexBuffer8 *m_vb = nullptr;
    IDirect3DIndexBuffer8 *m_ib = nullptr;
    IDirect3DSurface8 *m_image = nullptr;
};

TEST_F(D3dInject, InjectedResultsReachTheCallerAndChangeNothing) {
    // The results are dealt out to the rows in turn. With seven of them, the eighth row,
    // LightEnable, starts again at D3DERR_DEVICELOST.
    const HRESULT results[] = {D3DERR_DEVICELOST,  D3DERR_DRIVERINTERNALERROR, D3DERR_OUTOFVIDEOMEMORY,
                               D3DERR_NOTAVAILABLE, D3DERR_INVALIDCALL,        E_OUTOFMEMORY, E_FAIL};
    float one[4] = {1, 1, 1, 1};
    D3DMATRIX m{};
    // The default view matrix has 1 in this place, so 5 would show up in the fingerprint if
    // SetTransform took effect.
    m.m[0][0] = 5;
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, 0, 1};
    D3DVIEWPORT8 view{0, 0, 10, 10, 0, 1};
    // The out pointers start as null and have to stay null through all the rows, since each
    // creating call is made to fail. Several rows share newSurface for that reason.
    IDirect3DTexture8 *newTexture = nullptr;
    IDirect3DCubeTexture8 *newCube = nullptr;
    IDirect3DVertexBuffer8 *newVb = nullptr;
    IDirect3DIndexBuffer8 *newIb = nullptr;
    IDirect3DSurface8 *newSurface = nullptr, *level = nullptr;
    IDirect3DDevice8 *newDevice = nullptr;
    D3DPRESENT_PARAMETERS params = WindowedParams();
    DWORD handle = 0, passes = 0;
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END};
    const DWORD ps[] = {D3DPS_VERSION(1, 1), 1, 0x800F0000, 0x90E40000, 0xFFFF};
    BYTE *data = nullptr;
    D3DLOCKED_RECT locked{};
    RECT rect{0, 0, 2, 2};
    D3DCAPS8 caps;
    float vertices[9] = {};
    uint16_t indices[3] = {0, 1, 2};
    // `method` is the name the rule is installed under and `call` must reach that method, or the
    // planted result would not come back.
    struct Row {
        const char *method;
        std::function<HRESULT()> call;
    };
    // Some rows would be refused even without a rule. EndScene has no open scene and would give
    // D3DERR_INVALIDCALL, but its row expects D3DERR_DRIVERINTERNALERROR, so the planted result
    // has to win over the device's own checks.
    const Row rows[] = {
        {"SetRenderState", [&] { return m_device->SetRenderState(D3DRS_LIGHTING, 0); }},
        {"SetTextureStageState", [&] { return m_device->SetTextureStageState(0, D3DTSS_MINFILTER, 2); }},
        {"SetTexture", [&] { return m_device->SetTexture(0, m_texture); }},
        {"SetStreamSource", [&] { return m_device->SetStreamSource(0, m_vb, 12); }},
        {"SetIndices", [&] { return m_device->SetIndices(m_ib, 0); }},
        {"SetTransform", [&] { return m_device->SetTransform(D3DTS_VIEW, &m); }},
        {"SetLight", [&] { return m_device->SetLight(0, &light); }},
        {"LightEnable", [&] { return m_device->LightEnable(0, 1); }},
        {"SetViewport", [&] { return m_device->SetViewport(&view); }},
        {"SetMaterial", [&] {
             // Fingerprint reads Power back, so a material that was stored despite the failure
             // would show as 3.
             D3DMATERIAL8 mat{};
             mat.Power = 3;
             return m_device->SetMaterial(&mat); }},
        {"SetClipPlane", [&] { return m_device->SetClipPlane(0, one); }},
        {"SetPixelShaderConstant", [&] { return m_device->SetPixelShaderConstant(0, one, 1); }},
        {"GetDisplayMode", [&] { D3DDISPLAYMODE mode; return m_device->GetDisplayMode(&mode); }},
        {"DrawPrimitive", [&] { return m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }},
        {"DrawIndexedPrimitive", [&] { return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1); }},
        {"EndScene", [&] { return m_device->EndScene(); }},
        {"SetPixelShader", [&] { return m_device->SetPixelShader(0); }},
        {"AddDirtyRect", [&] { return m_system->AddDirtyRect(nullptr); }},
        {"GetSurfaceLevel", [&] { return m_texture->GetSurfaceLevel(0, &newSurface); }},
        {"Unlock", [&] { return m_vb->Unlock(); }},
        {"SetVertexShader", [&] { return m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE); }},
        {"SetVertexShaderConstant", [&] { return m_device->SetVertexShaderConstant(0, one, 1); }},
        {"CreateVertexShader", [&] { return m_device->CreateVertexShader(decl, nullptr, &handle, 0); }},
        {"CreatePixelShader", [&] { return m_device->CreatePixelShader(ps, &handle); }},
        {"CreateTexture",
         [&] { return m_device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &newTexture); }},
        {"CreateCubeTexture",
         [&] { return m_device->CreateCubeTexture(4, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &newCube); }},
        {"CreateVertexBuffer",
         [&] { return m_device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &newVb); }},
        {"CreateIndexBuffer",
         [&] { return m_device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &newIb); }},
        {"CreateDepthStencilSurface", [&] {
             return m_device->CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, &newSurface); }},
        {"CreateImageSurface", [&] { return m_device->CreateImageSurface(4, 4, D3DFMT_R5G6B5, &newSurface); }},
        {"CreateRenderTarget", [&] {
             return m_device->CreateRenderTarget(4, 4, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, &newSurface); }},
        {"Clear", [&] { return m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0); }},
        {"CopyRects", [&] {
             // The rule names CopyRects only, so fetching the level goes through as usual. The
             // level is released before returning, so that the row itself leaves no extra
             // reference behind.
             m_texture->GetSurfaceLevel(0, &level);
             HRESULT hr = m_device->CopyRects(level, nullptr, 0, m_image, nullptr);
             level->Release();
             return hr; }},
        {"UpdateTexture", [&] { return m_device->UpdateTexture(m_system, m_default); }},
        {"BeginScene", [&] { return m_device->BeginScene(); }},
        {"Present", [&] { return m_device->Present(nullptr, nullptr, nullptr, nullptr); }},
        {"Reset", [&] { return m_device->Reset(&params); }},
        {"TestCooperativeLevel", [&] { return m_device->TestCooperativeLevel(); }},
        {"ValidateDevice", [&] { return m_device->ValidateDevice(&passes); }},
        {"ResourceManagerDiscardBytes", [&] { return m_device->ResourceManagerDiscardBytes(0); }},
        {"GetBackBuffer",
         [&] { return m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &newSurface); }},
        {"LockRect", [&] { return m_texture->LockRect(0, &locked, &rect, 0); }},
        {"Lock", [&] { return m_vb->Lock(0, 0, &data, D3DLOCK_DISCARD); }},
        {"GetDeviceCaps", [&] { return m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps); }},
        {"CheckDeviceFormat", [&] {
             return m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1); }},
        {"CreateDevice", [&] {
             // Aims at m_d3d rather than the existing device. Were a second device made after all,
             // newDevice or the count of live objects would tell.
             return m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                        &newDevice); }},
        {"DrawPrimitiveUP", [&] { return m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 12); }},
        {"DrawIndexedPrimitiveUP", [&] {
             return m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, vertices,
                                                     12); }},
    };
    size_t k = 0;
    for (const Row &row : rows) {
        // k moves on once per row and wraps at the end of the list, so neighbouring rows expect
        // different results.
        HRESULT want = results[k++ % std::size(results)];
        std::string before = Fingerprint();
        // The 1 asks for the first matching call after this point. The fingerprint is taken before
        // the rule goes in, so its own calls cannot use the rule up.
        ASSERT_TRUE(PlatD3dInject(row.method, 1, want));
        EXPECT_EQ(row.call(), want) << row.method;
        // Has to come before the second fingerprint. A rule that the call did not use up, for
        // LockRect or TestCooperativeLevel say, would otherwise strike inside Fingerprint.
        PlatD3dInjectClear();
        EXPECT_EQ(Fingerprint(), before) << row.method;
        // Checked after every row, so an object handed out despite the failure is reported next to
        // the call that made it.
        EXPECT_EQ(newTexture, nullptr);
        EXPECT_EQ(newCube, nullptr);
        EXPECT_EQ(newVb, nullptr);
        EXPECT_EQ(newIb, nullptr);
        EXPECT_EQ(newSurface, nullptr);
        EXPECT_EQ(newDevice, nullptr);
    }
    // The scene was never opened, the lock never taken.
    EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
    // Locks the whole level, which would be refused if the injected lock of the small rectangle
    // were still held.
    ASSERT_EQ(m_texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    m_texture->UnlockRect(0);
    ASSERT_EQ(m_vb->Lock(0, 0, &data, 0), D3D_OK);
    m_vb->Unlock();
}

TEST_F(D3dInject, RulesCountOccurrencesFromTheirInstallation) {
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    // Counting starts here: the call above is not included, so the next one succeeds, the second
    // fails, and the third succeeds because the rule names one occurrence only.
    ASSERT_TRUE(PlatD3dInject("SetRenderState", 2, E_FAIL));
    EXPECT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, 1), D3D_OK);
    EXPECT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, 0), E_FAIL);
    EXPECT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    PlatD3dInjectClear();
    // Occurrence 0 stands for each call until the rules are cleared, as the loop of three shows.
    ASSERT_TRUE(PlatD3dInject("Present", 0, D3DERR_DEVICELOST));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    PlatD3dInjectClear();
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A missing method name is refused with false and no rule is installed.
    EXPECT_FALSE(PlatD3dInject(nullptr, 1, E_FAIL));
}

TEST_F(D3dInject, ThrowingRulesReachTheExceptionGuards) {
    // Bound buffers and an open scene make the draws below complete, valid calls, so the planted
    // exception is the only thing that stops them.
    ASSERT_EQ(m_device->SetStreamSource(0, m_vb, 12), D3D_OK);
    ASSERT_EQ(m_device->SetIndices(m_ib, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    float vertices[9] = {};
    D3DPRESENT_PARAMETERS params = WindowedParams();
    IDirect3DDevice8 *device = nullptr;
    D3DLOCKED_RECT locked;
    BYTE *data = nullptr;
    struct Row {
        const char *method;
        std::function<void()> call;
    };
    const Row rows[] = {
        {"DrawPrimitive", [&] { m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }},
        {"DrawIndexedPrimitive", [&] { m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1); }},
        {"DrawPrimitiveUP", [&] { m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 12); }},
        {"CreateDevice", [&] {
             // The throw leaves before the out pointer is filled; after the loop, `device` is
             // checked to be null still.
             m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device); }},
        {"Direct3DCreate8", [&] { Direct3DCreate8(D3D_SDK_VERSION); }},
        {"LockRect", [&] { m_texture->LockRect(0, &locked, nullptr, 0); }},
        {"Lock", [&] { m_vb->Lock(0, 0, &data, 0); }},
    };
    for (const Row &row : rows) {
        ASSERT_TRUE(PlatD3dInjectThrow(row.method, 1)) << row.method;
        // The exception has to come out of the call itself as PlatD3dInjectedFault; one that was
        // swallowed or turned into a result would fail here.
        EXPECT_THROW(row.call(), PlatD3dInjectedFault) << row.method;
        // Clears the rule even if the call did not use it, so that it cannot fire in a later row
        // that uses the same method.
        PlatD3dInjectClear();
    }
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(m_texture->LockRect(0, &locked, nullptr, 0), D3D_OK);  // the thrown lock took nothing
    m_texture->UnlockRect(0);
    // Not every method can be made to throw. For these two the request is refused with false,
    // though both accept a planted result in the tests above.
    EXPECT_FALSE(PlatD3dInjectThrow("SetRenderState", 1));
    EXPECT_FALSE(PlatD3dInjectThrow("Present", 1));
    ASSERT_TRUE(PlatD3dInject("Direct3DCreate8", 1, E_FAIL));
    // Direct3DCreate8 returns a pointer and has no room for an HRESULT, so a planted failure
    // reaches the caller as null.
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
    // Closes the scene opened at the top, so the device is not torn down in the middle of one.
    m_device->EndScene();
}

TEST_F(D3dInject, TheRecorderKeepsCallsArgumentsAndResults) {
    m_device->SetRenderState(D3DRS_LIGHTING, 0);  // not recorded
    PlatD3dRecordStart();
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0x123456);
    m_device->SetTextureStageState(2, D3DTSS_ADDRESSU, 3);
    m_device->EndScene();  // refused: recorded with its result
    // A null data pointer makes the lock fail, so nothing stays locked and no Unlock is needed.
    // The refused call must still be recorded.
    m_vb->Lock(4, 8, nullptr, 0);
    m_texture->SetPriority(1);
    m_texture->PreLoad();
    m_texture->SetLOD(0);
    PlatD3dRecordStop();
    m_device->SetRenderState(D3DRS_LIGHTING, 1);  // not recorded
    // The records outlive PlatD3dRecordStop and are emptied only by PlatD3dRecordClear, so `calls`
    // is read before the clear at the end.
    const std::vector<PlatD3dCall> &calls = PlatD3dRecords();
    // Seven calls lie between start and stop. The SetRenderState before and the one after would
    // make nine if recording were not limited to that span.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_STREQ(calls[0].name, "SetRenderState");
    // Two arguments, the state and its value: for a device method the device itself is not in the
    // list.
    ASSERT_EQ(calls[0].argCount, 2u);
    EXPECT_EQ(calls[0].args[0], uint64_t(D3DRS_FOGCOLOR));
    EXPECT_EQ(calls[0].args[1], 0x123456u);
    EXPECT_EQ(calls[0].result, D3D_OK);
    EXPECT_STREQ(calls[1].name, "SetTextureStageState");
    // The stage is args[0] and the state args[1], so the value 3 is found at index 2.
    EXPECT_EQ(calls[1].args[2], 3u);
    EXPECT_STREQ(calls[2].name, "EndScene");
    EXPECT_EQ(calls[2].result, D3DERR_INVALIDCALL);
    EXPECT_STREQ(calls[3].name, "Lock");
    // A resource's method puts the resource first, which moves its own arguments up by one: the
    // offset 4 is args[1] here, not args[0].
    EXPECT_EQ(calls[3].args[0], reinterpret_cast<uintptr_t>(m_vb));
    EXPECT_EQ(calls[3].args[1], 4u);
    EXPECT_EQ(calls[3].result, D3DERR_INVALIDCALL);
    EXPECT_STREQ(calls[4].name, "SetPriority");
    EXPECT_STREQ(calls[5].name, "PreLoad");
    EXPECT_STREQ(calls[6].name, "SetLOD");
    PlatD3dRecordClear();
    EXPECT_TRUE(PlatD3dRecords().empty());
}
