// The Direct3D 9 face: the same scenes drawn through both faces give the
// same bytes (the Direct3D 8 face is the oracle), vertex inputs bound by
// usage, def constants kept to their shader, and the calls only Direct3D 9
// has.
#include <cstring>
#include <functional>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3d9.h"
#include "PlatD3dTokens.h"

namespace {

// Small enough to compare whole images, and apart from the 640 x 480 back buffer, which the
// drawing tests never read.
constexpr UINT kEdge = 48;

// Builds the usage token that follows a dcl opcode: bit 31 set, the usage index from bit 16 up and
// the usage in the low bits. Usage(5, 1) is 0x80010005.
constexpr DWORD Usage(DWORD usage, DWORD index = 0) { return 0x80000000u | index << 16 | usage; }
// Direct3D passes float states and def values as DWORDs holding the same bits. memcpy keeps the
// pattern; a cast would convert the number instead.
DWORD Bits(float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

// A textured, coloured scene's vertices: two overlapping quads and a
// triangle whose corners differ in colour.
std::vector<D3dTv> SceneVertices() {
    std::vector<D3dTv> v = D3dQuadList(2, 3, 40, 30, 0xFF80C040, 0.5f, 0, 0, 1, 1);
    std::vector<D3dTv> b = D3dQuadList(10, 12, 46, 45, 0x80FF2010, 0.25f, -0.5f, 0.25f, 1.5f, 2);
    v.insert(v.end(), b.begin(), b.end());
    // The triangle comes last at depth 0.75, so with the depth test on it shows only where nothing
    // nearer was drawn. Draw order and depth both affect the image.
    v.push_back({5, 44, 0.75f, 1, 0xFFFF0000, 0.1f, 0.9f});
    v.push_back({24, 1, 0.75f, 1, 0xFF00FF00, 0.5f, 0.0f});
    v.push_back({47, 40, 0.75f, 1, 0xFF0000FF, 0.9f, 0.7f});
    return v;
}

// For an 8 x 8 texture, red can exceed a byte: at (7, 7) it is 336, or 0x150. The extra bit lands
// in alpha, which is already 0xFF, and red keeps 0x50. Green and blue stay below 256.
uint32_t Texel(UINT, UINT x, UINT y) { return 0xFF000000u | (x * 37 + y * 11) << 16 | (x * y * 5) << 8 | (x ^ y) * 29; }

// Serves the surfaces of both faces, as LockRect and UnlockRect take the same arguments in each.
// The surface must be lockable and w and h must not exceed its size.
template <class Surface>
std::vector<uint32_t> Read(Surface *surface, UINT w, UINT h) {
    std::vector<uint32_t> out(size_t(w) * h);
    D3DLOCKED_RECT r;
    EXPECT_EQ(surface->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows are copied one at a time because Pitch may be larger than w * 4; the result is packed
    // without that padding, so images compare directly.
    for (UINT y = 0; y < h; ++y)
        memcpy(&out[size_t(y) * w], static_cast<uint8_t *>(r.pBits) + y * r.Pitch, w * 4);
    surface->UnlockRect();
    return out;
}

// Guards against two blank images passing as equal: a target that holds only its clear colour is
// uniform. An empty vector also counts as uniform, since pixels[0] is read only inside the loop.
bool Uniform(const std::vector<uint32_t> &pixels) {
    for (uint32_t p : pixels)
        if (p != pixels[0])
            return false;
    return true;
}

// Adds a Direct3D 9 interface to the Direct3D 8 fixture, so a test can draw with both. Objects
// given to Hold are released at teardown, then the device, then the interface that made it.
class D3d9Test : public D3dTest {
  protected:
    void SetUp() override {
        D3dTest::SetUp();
        m_d3d9 = Direct3DCreate9(D3D9_SDK_VERSION);
        ASSERT_NE(m_d3d9, nullptr);
    }
    void TearDown() override {
        // Each entry stands for exactly one reference. A test that releases held objects itself
        // must clear the list, or they are released twice here.
        for (IUnknown *u : m_held)
            u->Release();
        if (m_device9)
            m_device9->Release();
        if (m_d3d9)
            m_d3d9->Release();
        D3dTest::TearDown();
    }
    D3DPRESENT_PARAMETERS9 Params9() const {
        D3DPRESENT_PARAMETERS9 p{};
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = m_window;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        return p;
    }
    // The caller owns the device returned: either it is stored in m_device9 for TearDown or the
    // test releases it. A failed creation is reported but does not stop the test, so null can come
    // back.
    IDirect3DDevice9 *MakeDevice9() {
        D3DPRESENT_PARAMETERS9 p = Params9();
        IDirect3DDevice9 *device = nullptr;
        EXPECT_EQ(m_d3d9->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
        return device;
    }
    // A lockable kEdge x kEdge target with depth, bound, cleared, in a scene.
    template <class Device, class Surface>
    Surface *Target(Device *device) {
        Surface *rt = nullptr, *ds = nullptr;
        // The two faces take different arguments for the same job. Only if constexpr lets both
        // branches stand in one template, since the branch not taken is never compiled for that
        // device.
        if constexpr (std::is_same_v<Device, IDirect3DDevice8>) {
            EXPECT_EQ(device->CreateRenderTarget(kEdge, kEdge, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 1, &rt), D3D_OK);
            EXPECT_EQ(device->CreateDepthStencilSurface(kEdge, kEdge, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
            EXPECT_EQ(device->SetRenderTarget(rt, ds), D3D_OK);
        } else {
            // Direct3D 9 puts a multisample quality, here 0, before the lockable flag. The flag of
            // 1 is what allows Read to lock the target.
            EXPECT_EQ(device->CreateRenderTarget(kEdge, kEdge, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &rt,
                                                 nullptr),
                      D3D_OK);
            EXPECT_EQ(device->CreateDepthStencilSurface(kEdge, kEdge, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &ds,
                                                        nullptr),
                      D3D_OK);
            // Direct3D 8 binds colour and depth in one call; here they are two separate bindings,
            // and both are needed for the depth test to match.
            EXPECT_EQ(device->SetRenderTarget(0, rt), D3D_OK) << (m_log.empty() ? "" : m_log.back());
            EXPECT_EQ(device->SetDepthStencilSurface(ds), D3D_OK);
        }
        Hold(rt);
        Hold(ds);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0), D3D_OK);
        // The scene is left open for the caller to draw in, and the caller must end it before
        // reading the target.
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        return rt;
    }
    template <class T>
    void Hold(T *object) {
        // Takes over the caller's reference without adding one. Null is skipped, so a failed
        // creation does not crash the teardown.
        if (object)
            m_held.push_back(object);
    }
    // The stage and sampler states of the textured scene; the sampling
    // ones through each face's own call.
    void SceneStates(IDirect3DDevice8 *d, IDirect3DTexture8 *t) {
        CommonStates(d);
        d->SetTexture(0, t);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
        // The counterpart of the DEPTHBIAS in the Direct3D 9 overload; change both together or the
        // images may differ.
        d->SetRenderState(D3DRS_ZBIAS, 3);
    }
    void SceneStates(IDirect3DDevice9 *d, IDirect3DTexture9 *t) {
        CommonStates(d);
        d->SetTexture(0, t);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
        // One ZBIAS step is matched by 1/65536 of depth. The sign is negative because a higher
        // ZBIAS pulls pixels nearer, while this bias is added to the depth.
        d->SetRenderState(D3DRS_DEPTHBIAS, Bits(-3.0f / 65536.0f));
    }
    template <class Device>
    void CommonStates(Device *d) {
        d->SetRenderState(D3DRS_LIGHTING, 0);
        // Without culling, the winding order of the test triangles does not matter.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_ZENABLE, 1);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // Blending makes the existing target colour part of the result: a vertex alpha of 0x80
        // weighs the new colour by about 0.502 and the old one by about 0.498.
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Alpha comes from the vertex colour alone, so the texture changes the colour but not the
        // blend weight.
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    IDirect3DTexture9 *Texture9(IDirect3DDevice9 *d) {
        IDirect3DTexture9 *t = nullptr;
        EXPECT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        // Pitch counts bytes, so it is divided by 4 to step in texels. The formula is the same
        // Texel that fills the Direct3D 8 texture, which keeps both sources alike.
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x)
                static_cast<uint32_t *>(r.pBits)[y * UINT(r.Pitch) / 4 + x] = Texel(0, x, y);
        t->UnlockRect(0);
        Hold(t);
        return t;
    }
    // The scene through the Direct3D 8 face: the oracle.
    std::vector<uint32_t> Oracle() {
        m_device = MakeDevice();
        IDirect3DSurface8 *rt = Target<IDirect3DDevice8, IDirect3DSurface8>(m_device);
        IDirect3DTexture8 *t = D3dFilledTexture(m_device, 8, 1, D3DPOOL_MANAGED, Texel);
        Hold(t);
        SceneStates(m_device, t);
        std::vector<D3dTv> v = SceneVertices();
        // In Direct3D 8 an FVF code is passed through SetVertexShader; the Direct3D 9 tests use
        // SetFVF for it.
        EXPECT_EQ(m_device->SetVertexShader(kD3dTvFvf), D3D_OK);
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(D3dTv)), D3D_OK);
        EXPECT_EQ(m_device->EndScene(), D3D_OK);
        return Read(rt, kEdge, kEdge);
    }

    IDirect3D9 *m_d3d9 = nullptr;
    // Used by tests with a single Direct3D 9 device. It stays null where a test makes and releases
    // its own devices, and TearDown then skips it.
    IDirect3DDevice9 *m_device9 = nullptr;
    std::vector<IUnknown *> m_held;
};

TEST_F(D3d9Test, SameScenesThroughBothFacesGiveTheSameBytes) {
    const std::vector<uint32_t> oracle = Oracle();
    ASSERT_FALSE(Uniform(oracle)) << "the scene drew";
    const std::vector<D3dTv> v = SceneVertices();
    // Describes D3dTv by hand: 16 bytes of position with w, 4 of colour at 16, and 8 of texture
    // coordinates at 20. It must follow that struct's layout.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    // The same vertices through the FVF, a declaration over a buffer at an
    // offset, and indices with a base vertex index.
    enum Way { kFvfUser, kDeclarationBuffer, kIndexedBase };
    // Each way gets a new device, so no state, stream or declaration of an earlier way can help a
    // later one succeed.
    for (Way way : {kFvfUser, kDeclarationBuffer, kIndexedBase}) {
        SCOPED_TRACE(int(way));
        IDirect3DDevice9 *d = MakeDevice9();
        ASSERT_NE(d, nullptr);
        IDirect3DSurface9 *rt = Target<IDirect3DDevice9, IDirect3DSurface9>(d);
        SceneStates(d, Texture9(d));
        const UINT lead = 5;  // vertices before the scene's in the buffer
        if (way == kFvfUser) {
            ASSERT_EQ(d->SetFVF(kD3dTvFvf), D3D_OK);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(D3dTv)), D3D_OK);
        } else {
            IDirect3DVertexDeclaration9 *decl = nullptr;
            ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), D3D_OK);
            Hold(decl);
            ASSERT_EQ(d->SetVertexDeclaration(decl), D3D_OK);
            IDirect3DVertexBuffer9 *vb = nullptr;
            const UINT bytes = UINT((v.size() + lead + 3) * sizeof(D3dTv));
            ASSERT_EQ(d->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
            Hold(vb);
            void *p = nullptr;
            ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
            memset(p, 0xFF, bytes);  // what the draw must not read: NaN positions
            // Scene vertex i lies in slot i + 8: three slots are skipped by the stream offset and
            // five by the draw call. An offset that is ignored or applied twice hits the NaN fill
            // or the wrong vertices.
            memcpy(static_cast<uint8_t *>(p) + (lead + 3) * sizeof(D3dTv), v.data(), v.size() * sizeof(D3dTv));
            vb->Unlock();
            // The stream starts three vertices in; the rest of the lead is
            // skipped by the first vertex or the base vertex index.
            ASSERT_EQ(d->SetStreamSource(0, vb, 3 * sizeof(D3dTv), sizeof(D3dTv)), D3D_OK);
            if (way == kDeclarationBuffer) {
                EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, lead, UINT(v.size() / 3)), D3D_OK);
            } else {
                IDirect3DIndexBuffer9 *ib = nullptr;
                ASSERT_EQ(d->CreateIndexBuffer(UINT(v.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
                          D3D_OK);
                Hold(ib);
                ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
                for (size_t i = 0; i < v.size(); ++i)
                    static_cast<uint16_t *>(p)[i] = uint16_t(i + 2);  // base lead - 2 makes it lead + i
                ib->Unlock();
                ASSERT_EQ(d->SetIndices(ib), D3D_OK);
                // The base is 5 - 2 = 3, so index i + 2 fetches vertex i + 5 of the stream. The
                // smallest index, 2, is passed as the start of the range.
                EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(lead) - 2, 2, UINT(v.size()), 0,
                                                  UINT(v.size() / 3)),
                          D3D_OK);
                // A base vertex index that puts the range before the buffer
                // is refused.
                EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -3, 2, UINT(v.size()), 0, UINT(v.size() / 3)),
                          D3DERR_INVALIDCALL);
                // Base -3 plus smallest index 2 gives vertex -1. The expected message is then
                // taken from the log, so that the check for an empty log at the end still holds.
                EXPECT_TRUE(LogHas("before the buffer"));
                TakeLog();
            }
        }
        EXPECT_EQ(d->EndScene(), D3D_OK);
        EXPECT_EQ(Read(rt, kEdge, kEdge), oracle);
        // Held objects go before the device that made them, and the list is cleared because
        // TearDown walks it again.
        for (IUnknown *u : m_held)
            u->Release();
        m_held.clear();
        d->Release();
    }
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

TEST_F(D3d9Test, VertexProgramsBindInputsByUsageAndKeepDefsToThemselves) {
    // 16 bytes: the position at offset 0 and the colour at 12, which both the Direct3D 8 and the
    // Direct3D 9 declarations below rely on.
    struct V {
        float x, y, z;
        D3DCOLOR colour;
    };
    // The second triangle lies at depth 0.2, in front of the first at 0.5, so the programs' depth
    // output is compared as well as their colours.
    const V v[] = {{-0.9f, -0.8f, 0.5f, 0xFF4080C0}, {0.1f, 0.9f, 0.5f, 0xFF20F040}, {0.8f, -0.7f, 0.5f, 0xFFC02010},
                   {-0.5f, 0.6f, 0.2f, 0xFF0000FF}, {0.9f, 0.8f, 0.2f, 0xFFFFFF00}, {0.2f, -0.1f, 0.2f, 0x80FF00FF}};
    // Row vectors times a matrix whose columns are the constants c0..c3.
    const float matrix[16] = {0.9f, 0.1f, 0, 0, -0.1f, 1.1f, 0, 0.05f, 0, 0, 1, 0, 0.05f, 0, 0, 1};
    const float tint[4] = {0.25f, -0.125f, 0.5f, 0};
    // Registers 99 and 98 are placeholders for position and colour. program() replaces them, so
    // both faces run the same instructions on different input registers.
    const DWORD body[] = {
        20, Dst(kRastOut, 0), Src(kInput, 99), Src(kConst, 0),  // m4x4 oPos, position, c0
        2, Dst(kAttrOut, 0), Src(kInput, 98), Src(kConst, 10),  // add oD0, colour, c10
        1, Dst(kTexOut, 0), Src(kInput, 98),                    // mov oT0, colour
    };
    // Puts head, which holds any dcl and def tokens, between the version and the body. The
    // Direct3D 8 program passes an empty head with v0 and v5, the Direct3D 9 one uses v3 and v1.
    auto program = [&](DWORD position, DWORD colour, std::vector<DWORD> head) {
        std::vector<DWORD> t = {D3DVS_VERSION(1, 1)};
        t.insert(t.end(), head.begin(), head.end());
        for (DWORD w : body)
            t.push_back(w == Src(kInput, 99) ? Src(kInput, position) : w == Src(kInput, 98) ? Src(kInput, colour) : w);
        t.push_back(kEnd);
        return t;
    };

    // Direct3D 8: the declaration loads v0 and v5; c10 set by the program.
    m_device = MakeDevice();
    IDirect3DSurface8 *rt8 = Target<IDirect3DDevice8, IDirect3DSurface8>(m_device);
    CommonStates(m_device);
    const DWORD decl8[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                           D3DVSD_END};
    const std::vector<DWORD> tokens8 = program(0, 5, {});
    DWORD handle = 0;
    ASSERT_EQ(m_device->CreateVertexShader(decl8, tokens8.data(), &handle, 0), D3D_OK);
    ASSERT_EQ(m_device->SetVertexShader(handle), D3D_OK);
    // Four constants of four floats each fill c0 to c3, which m4x4 reads although its token names
    // only c0.
    m_device->SetVertexShaderConstant(0, matrix, 4);
    m_device->SetVertexShaderConstant(10, tint, 1);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(V)), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    const std::vector<uint32_t> oracle = Read(rt8, kEdge, kEdge);
    // A blank oracle would let an equally blank Direct3D 9 image pass.
    ASSERT_FALSE(Uniform(oracle));

    // Direct3D 9: other registers bound by usage, the colour declared first,
    // c10 from a def.
    m_device9 = MakeDevice9();
    IDirect3DSurface9 *rt9 = Target<IDirect3DDevice9, IDirect3DSurface9>(m_device9);
    CommonStates(m_device9);
    const std::vector<DWORD> tokens9 =
        program(3, 1,
                {D3DSIO_DCL, Usage(D3DDECLUSAGE_COLOR), Dst(kInput, 1), D3DSIO_DCL, Usage(D3DDECLUSAGE_POSITION),
                 Dst(kInput, 3), D3DSIO_DEF, Dst(kConst, 10), Bits(tint[0]), Bits(tint[1]), Bits(tint[2]),
                 Bits(tint[3])});
    IDirect3DVertexShader9 *shader = nullptr;
    ASSERT_EQ(m_device9->CreateVertexShader(tokens9.data(), &shader), D3D_OK);
    Hold(shader);
    UINT size = 0;
    // With a null buffer, GetFunction only reports the size in bytes. There are 25 tokens here: 1
    // version, 12 of dcl and def, 11 of body and 1 end, which makes 100 bytes.
    ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, tokens9.size() * 4) << "the tokens as given, dcl and def included";
    // The colour is listed first although it lies second in memory. Binding by list order or by
    // register number would swap the inputs; only matching by usage gives the oracle's image.
    const D3DVERTEXELEMENT9 elements[] = {{0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9 *decl = nullptr;
    ASSERT_EQ(m_device9->CreateVertexDeclaration(elements, &decl), D3D_OK);
    Hold(decl);
    ASSERT_EQ(m_device9->SetVertexDeclaration(decl), D3D_OK);
    ASSERT_EQ(m_device9->SetVertexShader(shader), D3D_OK);
    // Only the matrix is set. The tint in c10 has to come from the def, or the colours would
    // differ from the oracle.
    m_device9->SetVertexShaderConstantF(0, matrix, 4);
    EXPECT_EQ(m_device9->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(V)), D3D_OK);
    EXPECT_EQ(m_device9->EndScene(), D3D_OK);
    EXPECT_EQ(Read(rt9, kEdge, kEdge), oracle);
    // Filled with 9 so that a call that writes nothing is noticed. The expected 0 is the device's
    // own c10, not the 0.25 of the def.
    float after[4] = {9, 9, 9, 9};
    ASSERT_EQ(m_device9->GetVertexShaderConstantF(10, after, 1), D3D_OK);
    EXPECT_EQ(after[0], 0.0f) << "a def does not change the device's constant";
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

TEST_F(D3d9Test, ShaderTokensOfOtherVersionsOrBrokenDclFailCreation) {
    m_device9 = MakeDevice9();
    ASSERT_NE(m_device9, nullptr);
    // The shared body is the m4x4 to oPos, reading v0 and the constants from c0. It stays the same
    // in each case, so the version or the head decides the outcome.
    const DWORD mov[] = {20, Dst(kRastOut, 0), Src(kInput, 0), Src(kConst, 0)};
    auto with = [&](DWORD version, std::vector<DWORD> head) {
        std::vector<DWORD> t = {version};
        t.insert(t.end(), head.begin(), head.end());
        t.insert(t.end(), std::begin(mov), std::end(mov));
        t.push_back(kEnd);
        return t;
    };
    // Usage(0) is the position. Usage 14 lies just past the last one defined, and c96 just past
    // the 96 constants that are numbered from 0.
    struct Case {
        const char *what;
        std::vector<DWORD> tokens;
        bool ok;
    } cases[] = {
        {"vs_1_1 with a dcl", with(D3DVS_VERSION(1, 1), {D3DSIO_DCL, Usage(0), Dst(kInput, 0)}), true},
        {"vs_1_0", with(D3DVS_VERSION(1, 0), {}), false},
        {"vs_2_0", with(D3DVS_VERSION(2, 0), {}), false},
        {"dcl of a temporary", with(D3DVS_VERSION(1, 1), {D3DSIO_DCL, Usage(0), Dst(kTemp, 0)}), false},
        {"one usage twice",
         with(D3DVS_VERSION(1, 1), {D3DSIO_DCL, Usage(0), Dst(kInput, 0), D3DSIO_DCL, Usage(0), Dst(kInput, 1)}),
         false},
        {"unknown usage", with(D3DVS_VERSION(1, 1), {D3DSIO_DCL, Usage(14), Dst(kInput, 0)}), false},
        {"def beyond c95", with(D3DVS_VERSION(1, 1), {D3DSIO_DEF, Dst(kConst, 96), 0, 0, 0, 0}), false},
    };
    for (const Case &c : cases) {
        IDirect3DVertexShader9 *s = nullptr;
        EXPECT_EQ(m_device9->CreateVertexShader(c.tokens.data(), &s), c.ok ? D3D_OK : D3DERR_INVALIDCALL) << c.what;
        if (s)
            s->Release();
        // Fed token by token, a shader cut short anywhere fails and reads
        // nothing past what it was given.
        for (size_t n = 0; n + 1 < c.tokens.size(); ++n) {
            // Takes the first n tokens into a vector of exactly that length, with n from 0 up to
            // two less than the whole. For the six tokens of the vs_1_0 case that is 0 to 4.
            std::vector<DWORD> cut(c.tokens.begin(), c.tokens.begin() + long(n));
            EXPECT_EQ(PlatD3dCreateVertexShader9Sized(m_device9, cut.data(), cut.size(), &s), D3DERR_INVALIDCALL)
                << c.what << " cut at " << n;
        }
    }
    const DWORD ps10[] = {D3DPS_VERSION(1, 0), 1, Dst(kTemp, 0), Src(3, 0) & ~0x30000000u, kEnd};
    IDirect3DPixelShader9 *ps = nullptr;
    EXPECT_EQ(m_device9->CreatePixelShader(ps10, &ps), D3DERR_INVALIDCALL);
    // The refusals above leave messages in the log; they are dropped here because this test checks
    // only the results.
    TakeLog();
}

TEST_F(D3d9Test, DeclarationsAreChecked) {
    m_device9 = MakeDevice9();
    ASSERT_NE(m_device9, nullptr);
    // Each refused row differs from the plain one in a single field, so a wrong result points to
    // one check. Streams run from 0 to 15, and offset 2 is not a multiple of 4.
    struct Case {
        const char *what;
        D3DVERTEXELEMENT9 element;
        bool ok;
    } cases[] = {
        {"plain", {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, true},
        {"stream 16", {16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, false},
        {"UBYTE4N (not offered)", {0, 0, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_POSITION, 0}, false},
        {"method", {0, 0, D3DDECLTYPE_FLOAT3, 1, D3DDECLUSAGE_POSITION, 0}, false},
        {"usage 14", {0, 0, D3DDECLTYPE_FLOAT3, 0, 14, 0}, false},
        {"odd offset", {0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, false},
    };
    for (const Case &c : cases) {
        D3DVERTEXELEMENT9 list[] = {c.element, D3DDECL_END()};
        IDirect3DVertexDeclaration9 *d = nullptr;
        EXPECT_EQ(m_device9->CreateVertexDeclaration(list, &d), c.ok ? D3D_OK : D3DERR_INVALIDCALL) << c.what;
        if (d) {
            // Room for one element and the end marker. The count n includes that marker, which is
            // recognised by its stream number 0xFF.
            D3DVERTEXELEMENT9 back[2];
            UINT n = 0;
            ASSERT_EQ(d->GetDeclaration(back, &n), D3D_OK);
            EXPECT_EQ(n, 2u);
            EXPECT_EQ(back[1].Stream, 0xFF);
            d->Release();
        }
    }
    // Two elements with usage TEXCOORD and index 1. Their offsets and types are valid, so only the
    // repeated pair of usage and index can cause the refusal.
    const D3DVERTEXELEMENT9 twice[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                       {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1}, D3DDECL_END()};
    IDirect3DVertexDeclaration9 *d = nullptr;
    EXPECT_EQ(m_device9->CreateVertexDeclaration(twice, &d), D3DERR_INVALIDCALL);
    // SetFVF makes a declaration the device hands back; GetFVF reads the code.
    ASSERT_EQ(m_device9->SetFVF(kD3dTvFvf), D3D_OK);
    DWORD fvf = 0;
    ASSERT_EQ(m_device9->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, kD3dTvFvf);
    ASSERT_EQ(m_device9->GetVertexDeclaration(&d), D3D_OK);
    ASSERT_NE(d, nullptr);
    // The FVF gives position, colour and one texture coordinate set, which with the end marker
    // makes four. The third offset is 16 + 4 = 20.
    D3DVERTEXELEMENT9 made[4];
    UINT n = 0;
    ASSERT_EQ(d->GetDeclaration(made, &n), D3D_OK);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(made[0].Usage, D3DDECLUSAGE_POSITIONT);
    EXPECT_EQ(made[1].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(made[2].Offset, 20);
    // GetVertexDeclaration handed out a reference of its own, so it is released here and not by
    // the device.
    d->Release();
    TakeLog();
}

TEST_F(D3d9Test, StatesTheOtherFaceLacksAreRefused) {
    m_device = MakeDevice();
    m_device9 = MakeDevice9();
    ASSERT_TRUE(m_device && m_device9);
    IDirect3DDevice8 *d8 = m_device;
    IDirect3DDevice9 *d9 = m_device9;
    // The calls are wrapped in lambdas so that each runs inside the loop, with its own log check.
    // Run while the table was built, their messages would all mix together.
    struct Case {
        const char *what;
        std::function<HRESULT()> call;
    } cases[] = {
        {"9: sampling stage state", [&] { return d9->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR); }},
        {"9: ZBIAS", [&] { return d9->SetRenderState(D3DRS_ZBIAS, 1); }},
        {"8: DEPTHBIAS", [&] { return d8->SetRenderState(D3DRS_DEPTHBIAS, 0); }},
        {"9: sampler 8", [&] { return d9->SetSamplerState(8, D3DSAMP_MINFILTER, D3DTEXF_LINEAR); }},
        {"9: render target 1", [&] { return d9->SetRenderTarget(1, nullptr); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), D3DERR_INVALIDCALL) << c.what;
        // Taking the log empties it, so every refused call must add exactly one message of its
        // own.
        EXPECT_EQ(TakeLog().size(), 1u) << c.what;
    }
    // Sampler states read back as set, and Direct3D 8 still reads its stage
    // states (the same store underneath).
    ASSERT_EQ(m_device9->SetSamplerState(3, D3DSAMP_MAXANISOTROPY, 7), D3D_OK);
    DWORD value = 0;
    ASSERT_EQ(m_device9->GetSamplerState(3, D3DSAMP_MAXANISOTROPY, &value), D3D_OK);
    EXPECT_EQ(value, 7u);
    // The float travels as raw bits and must come back with the same bits, not rounded or
    // converted to an integer.
    ASSERT_EQ(m_device9->SetRenderState(D3DRS_DEPTHBIAS, Bits(0.5f)), D3D_OK);
    ASSERT_EQ(m_device9->GetRenderState(D3DRS_DEPTHBIAS, &value), D3D_OK);
    EXPECT_EQ(value, Bits(0.5f));
}

TEST_F(D3d9Test, RecorderAndInjectionCoverTheNewCalls) {
    m_device9 = MakeDevice9();
    ASSERT_NE(m_device9, nullptr);
    PlatD3dRecordStart();
    ASSERT_EQ(m_device9->SetSamplerState(2, D3DSAMP_MIPFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(m_device9->SetFVF(kD3dTvFvf), D3D_OK);
    PlatD3dRecordStop();
    // Only the calls between start and stop are listed. The arguments are stored without the
    // device itself, so args[0] is the sampler number.
    const std::vector<PlatD3dCall> &calls = PlatD3dRecords();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_STREQ(calls[0].name, "SetSamplerState");
    EXPECT_EQ(calls[0].args[0], 2u);
    EXPECT_EQ(calls[0].args[1], uint64_t(D3DSAMP_MIPFILTER));
    EXPECT_STREQ(calls[1].name, "SetFVF");
    EXPECT_EQ(calls[1].args[0], kD3dTvFvf);

    // An injected result reaches the caller and changes nothing.
    ASSERT_TRUE(PlatD3dInject("SetSamplerState", 1, D3DERR_DRIVERINTERNALERROR));
    EXPECT_EQ(m_device9->SetSamplerState(2, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR), D3DERR_DRIVERINTERNALERROR);
    DWORD value = 0;
    ASSERT_EQ(m_device9->GetSamplerState(2, D3DSAMP_MIPFILTER, &value), D3D_OK);
    // POINT was set before the injection and the failing call asked for LINEAR, so reading POINT
    // shows that the state was not touched.
    EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    ASSERT_TRUE(PlatD3dInject("CreateVertexDeclaration", 1, D3DERR_OUTOFVIDEOMEMORY));
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9 *decl = nullptr;
    EXPECT_EQ(m_device9->CreateVertexDeclaration(elements, &decl), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(decl, nullptr);
    ASSERT_TRUE(PlatD3dInjectThrow("DrawPrimitive", 1));
    EXPECT_THROW(m_device9->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), PlatD3dInjectedFault);
    // Clears the injections so that none of them can reach a later call or test.
    PlatD3dInjectClear();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

TEST_F(D3d9Test, CreationVersionCapsAndAdapters) {
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    EXPECT_EQ(Direct3DCreate9(120), nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(m_d3d9->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 1));
    EXPECT_EQ(caps.MaxVertexShaderConst, 96u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 4u);
    EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION, D3DDEVCAPS_HWRASTERIZATION);
    EXPECT_EQ(m_d3d9->GetAdapterCount(), 1u);
    // With one adapter the only valid index is 0, so index 1 is the first that must fail.
    EXPECT_EQ(m_d3d9->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    TakeLog();

    // Modes by format: the headless list has each size in both formats.
    const UINT x8 = m_d3d9->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    EXPECT_EQ(x8, 12u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(m_d3d9->EnumAdapterModes(0, D3DFMT_X8R8G8B8, x8 - 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(mode.Width, 1920u);
    // Valid indices run from 0 to x8 - 1. With 12 modes, 11 is the last and 12 must be refused.
    EXPECT_EQ(m_d3d9->EnumAdapterModes(0, D3DFMT_X8R8G8B8, x8, &mode), D3DERR_INVALIDCALL);
    TakeLog();

    // Named profiles.
    struct Case {
        const char *profile;
        UINT adapters;
        DWORD textures;
        // The number of quality levels expected from the check, where 0 means that the sample type
        // is not available.
        DWORD nonmaskable;
        bool fourSamples;
    } cases[] = {{"twotextures", 1, 2, 0, false}, {"msaa", 1, 4, 3, true}, {"twoadapters", 2, 4, 0, false}};
    for (const Case &c : cases) {
        PlatD3dProfile p;
        ASSERT_TRUE(PlatD3dProfileByName(c.profile, &p));
        // The profile must be set before Direct3DCreate9, so each case makes its own interface
        // instead of using the fixture's.
        PlatD3dSetProfile(p);
        IDirect3D9 *d3d = Direct3DCreate9(D3D9_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        EXPECT_EQ(d3d->GetAdapterCount(), c.adapters) << c.profile;
        ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
        EXPECT_EQ(caps.MaxSimultaneousTextures, c.textures) << c.profile;
        // The odd start value shows that the call writes the number even when it answers
        // NOTAVAILABLE, where 0 is expected.
        DWORD quality = 99;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DMULTISAMPLE_NONMASKABLE,
                                                  &quality),
                  c.nonmaskable ? D3D_OK : D3DERR_NOTAVAILABLE);
        EXPECT_EQ(quality, c.nonmaskable) << c.profile;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DMULTISAMPLE_4_SAMPLES,
                                                  nullptr) == D3D_OK,
                  c.fourSamples);
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DMULTISAMPLE_3_SAMPLES,
                                                  nullptr),
                  D3DERR_NOTAVAILABLE);
        // Only the profile with two adapters can be asked for adapter 1. The two must differ in
        // both ids, so that they can be told apart.
        if (c.adapters == 2) {
            D3DADAPTER_IDENTIFIER9 a{}, b{};
            ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &a), D3D_OK);
            ASSERT_EQ(d3d->GetAdapterIdentifier(1, 0, &b), D3D_OK);
            EXPECT_NE(a.VendorId, b.VendorId);
            EXPECT_NE(a.DeviceId, b.DeviceId);
        }
        d3d->Release();
    }
}

TEST_F(D3d9Test, MultisampledTargetsResolveThroughStretchRectOnly) {
    PlatD3dProfile p;
    ASSERT_TRUE(PlatD3dProfileByName("msaa", &p));
    PlatD3dSetProfile(p);
    // SetUp made its interface before this profile was set, so it is replaced here. The new one is
    // stored in the same field and is released by TearDown.
    m_d3d9->Release();
    m_d3d9 = Direct3DCreate9(D3D9_SDK_VERSION);
    m_device9 = MakeDevice9();
    ASSERT_NE(m_device9, nullptr);
    IDirect3DSurface9 *ms = nullptr, *plain = nullptr, *sys = nullptr;
    // Three quality levels are numbered 0 to 2, so 2 is the highest that works. The target is made
    // without the lockable flag, and its pixels are reached only through a copy.
    ASSERT_EQ(m_device9->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 2, 0, &ms, nullptr),
              D3D_OK);
    Hold(ms);
    EXPECT_EQ(m_device9->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 3, 0, &plain, nullptr),
              D3DERR_INVALIDCALL)
        << "quality 3 is beyond the three levels";
    ASSERT_EQ(m_device9->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &plain, nullptr),
              D3D_OK);
    Hold(plain);
    // GetRenderTargetData copies into system memory, which the test can then lock and read.
    ASSERT_EQ(m_device9->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr),
              D3D_OK);
    Hold(sys);
    D3DSURFACE_DESC9 desc{};
    ASSERT_EQ(ms->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
    EXPECT_EQ(desc.MultiSampleQuality, 2u);

    ASSERT_EQ(m_device9->SetRenderTarget(0, ms), D3D_OK);
    // Covers columns 0 to 7. The second clear is limited to it, leaving the left half 0xFFA0B0C0
    // and the right half 0xFF102030.
    const D3DRECT left{0, 0, 8, 16};
    ASSERT_EQ(m_device9->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1, 0), D3D_OK);
    ASSERT_EQ(m_device9->Clear(1, &left, D3DCLEAR_TARGET, 0xFFA0B0C0, 1, 0), D3D_OK);
    EXPECT_EQ(m_device9->GetRenderTargetData(ms, sys), D3DERR_INVALIDCALL);
    EXPECT_TRUE(LogHas("multisampled"));
    TakeLog();
    // Both surfaces are 16 x 16 and whole, so this resolves the samples without scaling. The plain
    // target can then be copied to system memory.
    ASSERT_EQ(m_device9->StretchRect(ms, nullptr, plain, nullptr, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(m_device9->GetRenderTargetData(plain, sys), D3D_OK);
    const std::vector<uint32_t> pixels = Read(sys, 16, 16);
    EXPECT_EQ(pixels[0], 0xFFA0B0C0u);
    EXPECT_EQ(pixels[15 * 16 + 15], 0xFF102030u);
    // Stretching (not resolving) a multisampled source is refused; a plain
    // one is stretched by the nearest pixel.
    const RECT half{0, 0, 8, 8};
    EXPECT_EQ(m_device9->StretchRect(ms, nullptr, plain, &half, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    TakeLog();
    IDirect3DSurface9 *small = nullptr;
    ASSERT_EQ(m_device9->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &small, nullptr), D3D_OK);
    Hold(small);
    // Going from 16 to 8 columns, column 3 comes from source column 6 or 7 and column 4 from 8 or
    // 9. Point filtering never mixes them, so the edge between the two colours stays sharp.
    ASSERT_EQ(m_device9->StretchRect(plain, nullptr, small, nullptr, D3DTEXF_POINT), D3D_OK);
    const std::vector<uint32_t> shrunk = Read(small, 8, 8);
    EXPECT_EQ(shrunk[0], 0xFFA0B0C0u);
    EXPECT_EQ(shrunk[3], 0xFFA0B0C0u);
    EXPECT_EQ(shrunk[4], 0xFF102030u);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

}  // namespace
