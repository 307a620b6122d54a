/*
 * Builds and clears away the window, Direct3D objects and log that device tests share, and
 * supplies helpers that make textures, draw and read pixels back. D3dTargetTest adds its own
 * target on top of D3dTest and keeps a scene open on it for the length of a test. D3dDrawStage
 * turns a D3dStageDraw into device states, draws into a new target and returns what D3dReadSurface
 * copies out. Textures and surfaces the helpers create belong to the caller, directly or through
 * the held list, and must be released before the base TearDown counts live objects.
 */
#include "PlatD3dTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Platform/PlatWindow.h"

namespace {
void Sink(void *context, const char *line) { static_cast<std::vector<std::string> *>(context)->push_back(line); }
}  // namespace

// Profile and log hook are in place before Direct3DCreate8, so the objects are made under that
// profile and lines logged during creation reach m_log.
void D3dTest::SetUp() {
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
    PlatD3dSetProfile(profile);
    PlatD3dSetLogHook(&Sink, &m_log);
    m_window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                PlatRect{0, 0, 640, 480});
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
}

// Also runs after a SetUp that stopped halfway, hence the null checks. The device goes before the
// interface and window it was made with. The hook is removed because it points at m_log, which
// dies with the fixture, and the count comes last so that an object a test forgot to release fails
// it.
void D3dTest::TearDown() {
    PlatD3dInjectClear();
    PlatD3dRecordStop();
    PlatD3dRecordClear();
    if (m_device)
        m_device->Release();
    if (m_d3d)
        m_d3d->Release();
    if (m_window)
        PlatWindowDestroy(m_window);
    PlatD3dSetLogHook(nullptr, nullptr);
    EXPECT_EQ(PlatD3dLiveObjects(), 0);
}

D3DPRESENT_PARAMETERS D3dTest::WindowedParams() const {
    D3DPRESENT_PARAMETERS p{};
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

// Expects instead of asserting, since a gtest ASSERT cannot stand in a function that returns a
// value; on failure the caller gets null. The result is not stored in m_device, so the caller must
// keep or release it.
IDirect3DDevice8 *D3dTest::MakeDevice(DWORD behaviour) {
    D3DPRESENT_PARAMETERS p = WindowedParams();
    IDirect3DDevice8 *device = nullptr;
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, behaviour, &p, &device), D3D_OK);
    return device;
}

// The swap leaves m_log empty, so a later LogHas, which takes nothing out, searches newer lines
// alone.
std::vector<std::string> D3dTest::TakeLog() {
    std::vector<std::string> lines;
    lines.swap(m_log);
    return lines;
}

bool D3dTest::LogHas(const char *fragment) {
    for (const std::string &line : m_log)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

std::vector<D3dTv> D3dQuadList(float x0, float y0, float x1, float y1, D3DCOLOR c, float z, float u0, float v0,
                               float u1, float v1) {
    return {{x0, y0, z, 1, c, u0, v0}, {x1, y0, z, 1, c, u1, v0}, {x1, y1, z, 1, c, u1, v1},
            {x0, y0, z, 1, c, u0, v0}, {x1, y1, z, 1, c, u1, v1}, {x0, y1, z, 1, c, u0, v1}};
}

// Seven vertices make 2 list triangles, 3 lines, 7 points, 6 strip segments, or 5 triangles as a
// strip or fan. The divisions drop leftover vertices, and the guards keep the unsigned
// subtractions from wrapping on an empty input.
UINT D3dPrimitiveCount(D3DPRIMITIVETYPE type, size_t vertices) {
    switch (type) {
    case D3DPT_TRIANGLELIST:
        return UINT(vertices / 3);
    case D3DPT_LINELIST:
        return UINT(vertices / 2);
    case D3DPT_POINTLIST:
        return UINT(vertices);
    case D3DPT_LINESTRIP:
        return vertices < 1 ? 0 : UINT(vertices - 1);
    default:
        return vertices < 2 ? 0 : UINT(vertices - 2);
    }
}

// Copies Width * 4 bytes a row, so the format must have four bytes a texel. Rows go one by one
// because the pitch may be larger than that.
std::vector<uint32_t> D3dReadSurface(IDirect3DSurface8 *surface) {
    D3DSURFACE_DESC d;
    surface->GetDesc(&d);
    std::vector<uint32_t> out(size_t(d.Width) * d.Height);
    D3DLOCKED_RECT r;
    EXPECT_EQ(surface->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < d.Height; ++y)
        memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t *>(r.pBits) + y * r.Pitch, d.Width * 4);
    surface->UnlockRect();
    return out;
}

IDirect3DTexture8 *D3dFilledTexture(IDirect3DDevice8 *device, UINT size, UINT levels, D3DPOOL pool,
                                    const std::function<uint32_t(UINT level, UINT x, UINT y)> &texel) {
    IDirect3DTexture8 *t = nullptr;
    EXPECT_EQ(device->CreateTexture(size, size, levels, 0, D3DFMT_A8R8G8B8, pool, &t), D3D_OK);
    if (!t)
        return nullptr;
    // Asks the texture for its level count, because levels may be 0 for a full chain: size 4 then
    // gives levels of 4, 2 and 1.
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(l, &r, nullptr, 0), D3D_OK);
        UINT n = std::max(1u, size >> l);
        for (UINT y = 0; y < n; ++y)
            for (UINT x = 0; x < n; ++x)
                static_cast<uint32_t *>(r.pBits)[y * UINT(r.Pitch) / 4 + x] = texel(l, x, y);
        t->UnlockRect(l);
    }
    return t;
}

// Objects go into held as soon as they exist and none is released here; on return the device still
// has the target, depth buffer and stage 0 texture bound. States are set again on each call, since
// those of the last draw would otherwise carry over. The result is empty if the target cannot be
// made.
std::vector<uint32_t> D3dDrawStage(IDirect3DDevice8 *device, const D3dStageDraw &s, UINT w, UINT h, D3DCOLOR clear,
                                   uint32_t seed, const D3dTv *tris, UINT count, std::vector<IUnknown *> *held) {
    IDirect3DSurface8 *rt = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(w, h, s.target, D3DMULTISAMPLE_NONE, 1, &rt), D3D_OK);
    if (!rt)
        return {};
    held->push_back(rt);
    IDirect3DSurface8 *ds = nullptr;
    if (s.depth != D3DFMT_UNKNOWN) {
        EXPECT_EQ(device->CreateDepthStencilSurface(w, h, s.depth, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
        if (ds)
            held->push_back(ds);
    }
    const bool stencil = s.depth == D3DFMT_D24S8;
    device->SetRenderTarget(rt, ds);
    // The depth and stencil flags are added just when the buffer has those parts, as D3D8 refuses
    // to clear a part that is not there.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | (ds ? D3DCLEAR_ZBUFFER : 0u) | (stencil ? D3DCLEAR_STENCIL : 0u),
                  clear, s.clearZ, 0x5A);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, ds != nullptr);
    device->SetRenderState(D3DRS_ZFUNC, s.zFunc);
    device->SetRenderState(D3DRS_ZWRITEENABLE, s.zWrite);
    device->SetRenderState(D3DRS_ZBIAS, s.zBias);
    // Stencil is off for the triangles, so their depth writes must leave the 0x5A stored beside
    // the 24-bit depth alone. The quad at the end shows where it changed.
    device->SetRenderState(D3DRS_STENCILENABLE, 0);
    device->SetVertexShader(kD3dTvFvf);
    auto texture = [&](D3DFORMAT format, UINT width, UINT height, UINT levels, uint32_t seed) {
        IDirect3DTexture8 *t = nullptr;
        if (format == D3DFMT_UNKNOWN)
            return t;
        EXPECT_EQ(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        for (UINT level = 0; t && level < levels; ++level) {
            D3DLOCKED_RECT r;
            EXPECT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
            // Halves per level but stays at least 1: height 4 gives 4, 2, 1, 1. The level also
            // enters mark, so sampling the wrong level shows up in the pixels.
            const UINT rows = std::max(height >> level, 1u), mark = seed + level * 7919;
            bool blocks = format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
                          format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
            // In block formats the pitch spans a whole row of 4x4 blocks, so texel rows are
            // rounded up to block rows: 5 rows take (5 + 3) / 4 = 2.
            if (blocks) {
                // Hashed bytes: end points in both orders, so both colour
                // (and alpha) modes of the blocks appear.
                for (UINT y = 0; y < (rows + 3) / 4; ++y)
                    for (UINT x = 0; x < UINT(r.Pitch); ++x)
                        static_cast<uint8_t *>(r.pBits)[y * UINT(r.Pitch) + x] =
                            uint8_t((x * 2654435761u ^ (y + 1) * 40503u ^ mark * 97u) * 2246822519u >> 24);
            } else {
                // x counts bytes, not texels, and the sum is cut to 8 bits. With x = 1, y = 2 and
                // mark 0 the byte is 37 + 182 = 219.
                for (UINT y = 0; y < rows; ++y)
                    for (UINT x = 0; x < UINT(r.Pitch); ++x)
                        static_cast<uint8_t *>(r.pBits)[y * UINT(r.Pitch) + x] =
                            uint8_t(x * 37 + y * 91 + mark * 13 + (x * y >> 3));
            }
            t->UnlockRect(level);
        }
        if (t)
            held->push_back(t);
        return t;
    };
    IDirect3DTexture8 *t = texture(s.texture, s.width, s.height, s.levels, seed);
    device->SetTexture(0, t);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, s.filter);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, s.magFilter ? s.magFilter : s.filter);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, s.mipFilter);
    // The state takes the float's bits in a DWORD. A cast would turn a bias of 0.5 into 0; the
    // copy passes 0x3F000000.
    DWORD bias;
    memcpy(&bias, &s.lodBias, 4);
    device->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, bias);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, s.addressU);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, s.addressV);
    device->SetTextureStageState(0, D3DTSS_COLOROP, s.colorOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, s.alphaOp);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, s.arg1);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, s.arg2);
    // Alpha takes the colour arguments in swapped order, so SELECTARG1 in both operations picks
    // arg1 for colour and arg2 for alpha.
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, s.arg2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, s.arg1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, s.colorOp1);
    // Stage 1 swaps the U and V address modes of stage 0 and reads coordinate set 0, the one set
    // the vertices have. Its texture gets a seed of its own: 2 becomes 2 * 31 + 5 = 67.
    if (s.colorOp1 != D3DTOP_DISABLE) {
        device->SetTexture(1, texture(s.texture1, s.width1, s.height1, s.levels1, seed * 31 + 5));
        device->SetTextureStageState(1, D3DTSS_MINFILTER, s.filter);
        device->SetTextureStageState(1, D3DTSS_MAGFILTER, s.filter);
        device->SetTextureStageState(1, D3DTSS_MIPFILTER, s.mipFilter);
        device->SetTextureStageState(1, D3DTSS_MIPMAPLODBIAS, bias);
        device->SetTextureStageState(1, D3DTSS_ADDRESSU, s.addressV);
        device->SetTextureStageState(1, D3DTSS_ADDRESSV, s.addressU);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, s.alphaOp1);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, s.arg1_1);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, s.arg2_1);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG1, s.arg2_1);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG2, s.arg1_1);
    }
    device->SetRenderState(D3DRS_TEXTUREFACTOR, s.factor);
    // A nonzero srcBlend turns blending on even when blend is 0, and overrides its source factor;
    // destBlend alone does not turn it on. BOTHSRCALPHA sets both factors in D3D8, so the
    // destination factor below is then ignored.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, s.blend != 0 || s.srcBlend != 0);
    device->SetRenderState(D3DRS_SRCBLEND, s.srcBlend     ? s.srcBlend
                                           : s.blend == 2 ? D3DBLEND_BOTHSRCALPHA
                                                          : D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, s.destBlend ? s.destBlend : D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, s.alphaTest);
    device->SetRenderState(D3DRS_ALPHAFUNC, s.alphaFunc);
    device->SetRenderState(D3DRS_ALPHAREF, s.alphaRef);
    device->BeginScene();
    if (s.fog) {
        struct FogTv {
            float x, y, z, rhw;
            D3DCOLOR colour, specular;
            float u, v;
        };
        std::vector<FogTv> fogged;
        for (UINT i = 0; i < 3 * count; ++i) {
            const D3dTv &t = tris[i];
            // Every fourth vertex fully fogged or clear, the rest between.
            const uint32_t mix = t.colour * 2654435761u;
            // If the hash's two low bits are zero, bit 8 chooses 0 or 255; otherwise the top byte
            // is used. Colour 0 hashes to 0 and gets alpha 0, which is full fog, as 255 means
            // none. Vertices of equal colour get equal fog.
            const uint32_t alpha = mix % 4 == 0 ? (mix >> 8 & 1) * 255 : mix >> 24;
            fogged.push_back({t.x, t.y, t.z, t.rhw, t.colour, alpha << 24 | (mix >> 8 & 0xFFFFFF), t.u, t.v});
        }
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
        device->SetRenderState(D3DRS_FOGENABLE, 1);
        device->SetRenderState(D3DRS_FOGCOLOR, s.fogColour);
        // With both modes off, D3D takes each vertex's fog factor from its specular alpha.
        device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, fogged.data(), sizeof(FogTv)), D3D_OK);
        device->SetRenderState(D3DRS_FOGENABLE, 0);
        device->SetVertexShader(kD3dTvFvf);
    } else {
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, tris, sizeof(D3dTv)), D3D_OK);
    }
    // NOTEQUAL against 0x5A lets the green quad through just where the stencil byte has changed.
    // Depth test, blending and alpha test are opened so that they cannot hide such a pixel, and
    // depth writes are off so that the quad leaves the depth values as drawn.
    if (stencil) {
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device->SetRenderState(D3DRS_STENCILENABLE, 1);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
        device->SetRenderState(D3DRS_STENCILREF, 0x5A);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        const std::vector<D3dTv> all = D3dQuadList(0, 0, float(w), float(h), 0xFF00FF00u);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, all.data(), sizeof(D3dTv)), D3D_OK);
        device->SetRenderState(D3DRS_STENCILENABLE, 0);
    }
    device->EndScene();
    if (s.colorOp1 != D3DTOP_DISABLE) {
        device->SetTexture(1, nullptr);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
    std::vector<uint32_t> pixels = D3dReadSurface(rt);
    // Depth values come after the w * h colours, one per element: in an 8 x 8 target the depth at
    // x = 3, y = 2 is element 64 + 2 * 8 + 3 = 83.
    if (ds && s.depth == D3DFMT_D16_LOCKABLE) {
        D3DLOCKED_RECT r;
        EXPECT_EQ(ds->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                uint16_t v;
                memcpy(&v, static_cast<const uint8_t *>(r.pBits) + y * UINT(r.Pitch) + x * 2, 2);
                pixels.push_back(v);
            }
        ds->UnlockRect();
    }
    return pixels;
}

void D3dTextureOnly(IDirect3DDevice8 *device) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// The scene is left open so that tests can draw at once. m_edge is read here, so a test class that
// wants another size has to set it before this runs.
void D3dTargetTest::SetUp() {
    D3dTest::SetUp();
    m_device = MakeDevice();
    ASSERT_NE(m_device, nullptr);
    ASSERT_EQ(m_device->CreateRenderTarget(m_edge, m_edge, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 1, &m_rt), D3D_OK);
    ASSERT_EQ(m_device->CreateDepthStencilSurface(m_edge, m_edge, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &m_ds), D3D_OK);
    ASSERT_EQ(m_device->SetRenderTarget(m_rt, m_ds), D3D_OK);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Colour from the vertices alone unless a test binds a texture.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(m_device->SetVertexShader(kD3dTvFvf), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
}

// Textures are unbound from all eight stages so that the device drops its references to them.
// EndScene's result is ignored, which lets a test end the scene itself. The base TearDown comes
// last because it releases the device and counts what is left.
void D3dTargetTest::TearDown() {
    if (m_device) {
        m_device->EndScene();
        for (DWORD s = 0; s < 8; ++s)
            m_device->SetTexture(s, nullptr);
    }
    if (m_rt)
        m_rt->Release();
    if (m_ds)
        m_ds->Release();
    D3dTest::TearDown();
}

IDirect3DBaseTexture8 *D3dTableTexture(IDirect3DDevice8 *device, uint32_t kind, const uint32_t texels[16]) {
    if (kind == 1)
        return D3dFilledTexture(device, 4, 1, D3DPOOL_MANAGED, [&](UINT, UINT x, UINT y) { return texels[y * 4 + x]; });
    if (kind == 2) {
        IDirect3DTexture8 *tex = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &tex), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(tex->LockRect(0, &r, nullptr, 0), D3D_OK);
        // Keeps the low half of each texel: 0x12345678 is stored as 0x5678, with U in the low byte
        // and V in the high one.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                uint16_t v = uint16_t(texels[y * 4 + x]);
                memcpy(static_cast<uint8_t *>(r.pBits) + y * r.Pitch + x * 2, &v, 2);
            }
        tex->UnlockRect(0);
        return tex;
    }
    if (kind == 3) {
        IDirect3DCubeTexture8 *cube = nullptr;
        EXPECT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
        // A face is a single texel, so the pitch plays no part, and texels 6 to 15 go unused.
        for (int f = 0; f < 6; ++f) {
            D3DLOCKED_RECT r;
            EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &r, nullptr, 0), D3D_OK);
            memcpy(r.pBits, &texels[f], 4);
            cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
        }
        return cube;
    }
    return nullptr;
}
