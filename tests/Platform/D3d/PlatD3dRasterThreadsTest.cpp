// Deferred drawing: pixel work runs in tiles on worker threads at a flush.
// The same scene gives the same bytes for every worker count, and each flush
// rule makes a later call see (or not disturb) what earlier draws do.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PlatD3dTestSupport.h"

namespace {

using TV = D3dTv;

std::vector<TV> Quad(float x0, float y0, float x1, float y1, D3DCOLOR c, float u0 = 0, float v0 = 0, float u1 = 1,
                     float v1 = 1) {
    return D3dQuadList(x0, y0, x1, y1, c, 0.5f, u0, v0, u1, v1);
}

// Sets VD_RASTER_THREADS for the devices made while it lives.
class ThreadsScope {
  public:
    explicit ThreadsScope(const char *value) {
        if (const char *old = getenv("VD_RASTER_THREADS"))
            m_old = old, m_had = true;
        setenv("VD_RASTER_THREADS", value, 1);
    }
    ~ThreadsScope() {
        if (m_had)
            setenv("VD_RASTER_THREADS", m_old.c_str(), 1);
        else
            unsetenv("VD_RASTER_THREADS");
    }

  private:
    std::string m_old;
    bool m_had = false;
};

}  // namespace

class D3dRasterThreads : public D3dTest {
  protected:
    void TearDown() override {
        Finish();
        D3dTest::TearDown();
    }
    // Lets go of the device and everything made on it.
    void Finish() {
        if (m_device)
            for (DWORD s = 0; s < 8; ++s)
                m_device->SetTexture(s, nullptr);
        for (IUnknown *o : m_held)
            o->Release();
        m_held.clear();
        if (m_device)
            m_device->Release();
        m_device = nullptr;
    }
    IDirect3DSurface8 *Target(UINT w, UINT h) {
        IDirect3DSurface8 *rt = nullptr;
        EXPECT_EQ(m_device->CreateRenderTarget(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 1, &rt), D3D_OK);
        m_held.push_back(rt);
        return rt;
    }
    IDirect3DTexture8 *Filled(UINT size, UINT levels, D3DPOOL pool, uint32_t (*texel)(UINT, UINT, UINT)) {
        IDirect3DTexture8 *t = D3dFilledTexture(m_device, size, levels, pool, texel);
        m_held.push_back(t);
        return t;
    }
    void Draw(const std::vector<TV> &v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        ASSERT_EQ(m_device->DrawPrimitiveUP(type, D3dPrimitiveCount(type, v.size()), v.data(), sizeof(TV)), D3D_OK);
    }
    static std::vector<uint32_t> Read(IDirect3DSurface8 *s) { return D3dReadSurface(s); }
    static uint32_t At(IDirect3DSurface8 *s, UINT x, UINT y) {
        D3DSURFACE_DESC d;
        s->GetDesc(&d);
        return Read(s)[size_t(y) * d.Width + x];
    }
    // The device with a fresh target, drawing XYZRHW vertices.
    IDirect3DSurface8 *Begin(UINT w, UINT h) {
        m_device = MakeDevice();
        IDirect3DSurface8 *rt = Target(w, h);
        IDirect3DSurface8 *ds = nullptr;
        EXPECT_EQ(m_device->CreateDepthStencilSurface(w, h, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
        m_held.push_back(ds);
        EXPECT_EQ(m_device->SetRenderTarget(rt, ds), D3D_OK);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetVertexShader(kD3dTvFvf);
        m_device->BeginScene();
        return rt;
    }
    // A scene over many tiles: random textured, blended, depth-tested and
    // stencilled triangles with mip-mapped bilinear sampling, lines, points
    // and a pixel program, in an odd viewport.
    std::vector<uint32_t> Scene() {
        IDirect3DSurface8 *rt = Begin(300, 200);
        IDirect3DTexture8 *t = Filled(64, 0, D3DPOOL_MANAGED, [](UINT l, UINT x, UINT y) {
            return 0x80000000u ^ (x * 0x050301u + y * 0x010507u + l * 0x404040u) ^ ((x ^ y) & 1 ? 0x7F000000u : 0u);
        });
        m_device->SetTexture(0, t);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        D3DVIEWPORT8 vp{3, 5, 290, 187, 0.0f, 1.0f};
        m_device->SetViewport(&vp);
        m_device->SetRenderState(D3DRS_ZENABLE, 1);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_device->SetRenderState(D3DRS_STENCILENABLE, 1);
        m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        uint32_t seed = 777;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        auto unit = [&] { return float(next() % 10000) / 10000.0f; };
        std::vector<TV> v;
        for (int i = 0; i < 360; ++i)
            v.push_back({unit() * 340 - 20, unit() * 240 - 20, unit(), 0.2f + unit(), next() | 0x40000000u,
                         unit() * 3 - 1, unit() * 3 - 1});
        Draw(v);
        m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESS);
        m_device->SetRenderState(D3DRS_STENCILREF, 1);
        Draw(std::vector<TV>(v.begin(), v.begin() + 60), D3DPT_LINELIST);
        m_device->SetRenderState(D3DRS_POINTSIZE, 0x40A00000u);  // 5.0f
        Draw(std::vector<TV>(v.begin() + 60, v.begin() + 120), D3DPT_POINTLIST);
        // tex t0; mul r0, t0, v0
        const DWORD ps[] = {0xFFFF0101, 66, 0x800F0000 | 3u << 28, 5, 0x800F0000, 0x80E40000 | 3u << 28,
                            0x80E40000 | 1u << 28, 0xFFFF};
        DWORD handle = 0;
        EXPECT_EQ(m_device->CreatePixelShader(ps, &handle), D3D_OK);
        m_device->SetPixelShader(handle);
        m_device->SetRenderState(D3DRS_STENCILENABLE, 0);
        Draw(std::vector<TV>(v.begin() + 120, v.begin() + 300));
        m_device->SetPixelShader(0);
        m_device->DeletePixelShader(handle);
        m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        Draw(std::vector<TV>(v.begin() + 300, v.begin() + 360));
        m_device->EndScene();
        std::vector<uint32_t> frame = Read(rt);
        Finish();
        return frame;
    }

    std::vector<IUnknown *> m_held;
};

TEST_F(D3dRasterThreads, OneTwoAndEightWorkersDrawIdenticalBytes) {
    std::vector<uint32_t> frames[3];
    const char *counts[3] = {"1", "2", "8"};
    for (int i = 0; i < 3; ++i) {
        ThreadsScope scope(counts[i]);
        frames[i] = Scene();
    }
    size_t drawn = 0;
    for (uint32_t p : frames[0])
        drawn += p != 0xFF000000u;
    EXPECT_GT(drawn, frames[0].size() / 2);  // the scene covers most of the target
    EXPECT_TRUE(frames[0] == frames[1]);
    EXPECT_TRUE(frames[0] == frames[2]);
}

// Each rule with 8 workers (and 1, where the order of tiles alone would hide
// a missing flush).
class D3dRasterFlush : public D3dRasterThreads, public ::testing::WithParamInterface<const char *> {};

TEST_P(D3dRasterFlush, LocksCopiesAndPresentSeeEarlierDraws) {
    ThreadsScope scope(GetParam());
    IDirect3DSurface8 *rt = Begin(130, 130);
    Draw(Quad(0, 0, 130, 130, 0xFF336699));
    EXPECT_EQ(At(rt, 129, 129), 0xFF336699u);  // lock after draw
    Draw(Quad(64, 64, 130, 130, 0xFF112233));
    IDirect3DSurface8 *copy = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(130, 130, D3DFMT_A8R8G8B8, &copy), D3D_OK);
    m_held.push_back(copy);
    ASSERT_EQ(m_device->CopyRects(rt, nullptr, 0, copy, nullptr), D3D_OK);  // copy after draw
    EXPECT_EQ(At(copy, 100, 100), 0xFF112233u);
    EXPECT_EQ(At(copy, 10, 10), 0xFF336699u);
    // Present after a draw into the back buffer.
    IDirect3DSurface8 *back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    m_held.push_back(back);
    ASSERT_EQ(m_device->SetRenderTarget(back, nullptr), D3D_OK);
    Draw(Quad(0, 0, 640, 480, 0xFF445566));
    m_device->EndScene();
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> frame;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(PlatD3dHeadlessFrame(m_window, &frame, &w, &h));
    ASSERT_EQ(frame.size(), size_t(640 * 480));
    EXPECT_EQ(frame[479 * 640 + 639], 0xFF445566u);
    // A draw, then device loss: the work is done before the device goes.
    m_device->BeginScene();
    ASSERT_EQ(m_device->SetRenderTarget(rt, nullptr), D3D_OK);
    Draw(Quad(0, 0, 130, 130, 0xFF778899));
    PlatD3dLoseDevice(m_device);
    EXPECT_EQ(At(rt, 129, 0), 0xFF778899u);
}

TEST_P(D3dRasterFlush, RenderToTextureThenSampleSeesTheDrawing) {
    ThreadsScope scope(GetParam());
    // The reading pixels lie in tiles after (and before) the written texels'
    // tile, so even one worker in tile order would show a missing flush.
    IDirect3DSurface8 *rt = Begin(192, 192);
    IDirect3DTexture8 *t = nullptr;
    ASSERT_EQ(m_device->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t),
              D3D_OK);
    m_held.push_back(t);
    IDirect3DSurface8 *level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
    m_held.push_back(level);
    ASSERT_EQ(m_device->SetRenderTarget(level, nullptr), D3D_OK);
    Draw(Quad(0, 0, 128, 128, 0xFF0000FF));
    Draw(Quad(64, 64, 128, 128, 0xFFFF0000));  // texels in another tile than the reader's pixels
    ASSERT_EQ(m_device->SetRenderTarget(rt, nullptr), D3D_OK);
    m_device->SetTexture(0, t);
    D3dTextureOnly(m_device);
    // Point sample of texel (100, 100) all over the target.
    const float c = 100.5f / 128.0f;
    Draw(Quad(0, 0, 64, 64, ~0u, c, c, c, c));
    EXPECT_EQ(At(rt, 5, 5), 0xFFFF0000u);
    // The other way: a draw samples the texture, then a draw writes it; the
    // first still reads what was there.
    Draw(Quad(128, 128, 192, 192, ~0u, c, c, c, c));
    m_device->SetTexture(0, nullptr);
    ASSERT_EQ(m_device->SetRenderTarget(level, nullptr), D3D_OK);
    Draw(Quad(64, 64, 128, 128, 0xFF00FF00));
    ASSERT_EQ(m_device->SetRenderTarget(rt, nullptr), D3D_OK);
    EXPECT_EQ(At(rt, 150, 150), 0xFFFF0000u);
}

TEST_P(D3dRasterFlush, UpdatesLocksAndReleasesWaitForDrawsThatSample) {
    ThreadsScope scope(GetParam());
    IDirect3DSurface8 *rt = Begin(128, 128);
    D3dTextureOnly(m_device);
    // UpdateTexture into a texture a pending draw samples.
    auto red = [](UINT, UINT, UINT) { return 0xFFFF0000u; };
    auto green = [](UINT, UINT, UINT) { return 0xFF00FF00u; };
    IDirect3DTexture8 *dst = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dst), D3D_OK);
    m_held.push_back(dst);
    IDirect3DTexture8 *first = Filled(8, 1, D3DPOOL_SYSTEMMEM, red);
    IDirect3DTexture8 *second = Filled(8, 1, D3DPOOL_SYSTEMMEM, green);
    ASSERT_EQ(m_device->UpdateTexture(first, dst), D3D_OK);
    m_device->SetTexture(0, dst);
    Draw(Quad(0, 0, 128, 64, ~0u));
    ASSERT_EQ(m_device->UpdateTexture(second, dst), D3D_OK);
    Draw(Quad(0, 64, 128, 128, ~0u));
    EXPECT_EQ(At(rt, 100, 10), 0xFFFF0000u);
    EXPECT_EQ(At(rt, 100, 100), 0xFF00FF00u);
    // A lock that rewrites a texture a pending draw samples.
    IDirect3DTexture8 *managed = Filled(8, 1, D3DPOOL_MANAGED, red);
    m_device->SetTexture(0, managed);
    Draw(Quad(0, 0, 128, 128, ~0u));
    D3DLOCKED_RECT r;
    ASSERT_EQ(managed->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int i = 0; i < 64; ++i)
        static_cast<uint32_t *>(r.pBits)[(i / 8) * (r.Pitch / 4) + i % 8] = 0xFF0000FFu;
    managed->UnlockRect(0);
    EXPECT_EQ(At(rt, 120, 120), 0xFFFF0000u);
    // The last release of a texture a pending draw samples (the sanitizers
    // see any read of freed memory).
    IDirect3DTexture8 *gone = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &gone), D3D_OK);
    ASSERT_EQ(gone->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int i = 0; i < 64; ++i)
        static_cast<uint32_t *>(r.pBits)[(i / 8) * (r.Pitch / 4) + i % 8] = 0xFF123456u;
    gone->UnlockRect(0);
    m_device->SetTexture(0, gone);
    Draw(Quad(0, 0, 128, 128, ~0u));
    m_device->SetTexture(0, nullptr);
    gone->Release();
    EXPECT_EQ(At(rt, 70, 70), 0xFF123456u);
}

TEST_P(D3dRasterFlush, StateChangedAfterADrawDoesNotReachIt) {
    ThreadsScope scope(GetParam());
    IDirect3DSurface8 *rt = Begin(64, 64);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF203040);
    // add r0, c0, c0 with c0 set at the draw
    const DWORD ps[] = {0xFFFF0101, 2, 0x800F0000, 0x80E40000 | 2u << 28, 0x80E40000 | 2u << 28, 0xFFFF};
    DWORD handle = 0;
    ASSERT_EQ(m_device->CreatePixelShader(ps, &handle), D3D_OK);
    Draw(Quad(0, 0, 32, 64, ~0u));
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    const float c0[4] = {0.25f, 0.125f, 0.0f, 0.5f};
    m_device->SetPixelShaderConstant(0, c0, 1);
    m_device->SetPixelShader(handle);
    Draw(Quad(32, 0, 64, 64, ~0u));
    const float other[4] = {0, 0, 0, 0};
    m_device->SetPixelShaderConstant(0, other, 1);
    m_device->SetPixelShader(0);
    m_device->DeletePixelShader(handle);
    std::vector<uint32_t> p = Read(rt);
    EXPECT_EQ(p[10 * 64 + 5], 0xFF203040u);
    EXPECT_EQ(p[10 * 64 + 40], 0xFF804000u);  // 0.5, 0.25, 0, 1.0
}

INSTANTIATE_TEST_SUITE_P(Workers, D3dRasterFlush, ::testing::Values("1", "8"));

// The specialised pixel loops against the general path: random states in
// and around what they cover, random triangles (coordinates far outside the
// texture, not-a-number ones, tiny and huge w), both ways, equal bytes.
TEST_F(D3dRasterThreads, SpecialisedLoopsGiveTheGeneralPathsBits) {
    uint32_t seed = 4242;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto unit = [&] { return float(next() % 100000) / 100000.0f; };
    struct Setup {
        D3DFORMAT target, texture;
        DWORD filter, address, colorOp, alphaOp, arg1, arg2, blend, alphaTest;
    };
    static const D3DFORMAT kTextures[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN};
    static const DWORD kOps[] = {D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_ADD};
    static const DWORD kArgs[] = {D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TFACTOR,
                                  D3DTA_TEXTURE | D3DTA_COMPLEMENT};
    std::vector<Setup> setups;
    for (int i = 0; i < 40; ++i)
        setups.push_back({next() % 2 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, kTextures[next() % 4],
                          next() % 2 ? D3DTEXF_POINT : D3DTEXF_LINEAR, 1 + next() % 3, kOps[next() % 4],
                          next() % 5 == 0 ? DWORD(D3DTOP_DISABLE) : kOps[next() % 3], kArgs[next() % 5],
                          kArgs[next() % 4], next() % 3, next() % 3 == 0});
    std::vector<TV> tris;
    for (int i = 0; i < 40 * 30; ++i) {
        float big = next() % 10 == 0 ? 200.0f : 3.0f;
        tris.push_back({unit() * 120 - 10, unit() * 90 - 10, unit(), next() % 20 == 0 ? 1e-6f : 0.1f + unit() * 4,
                        next(), (unit() - 0.3f) * big, next() % 50 == 0 ? std::nanf("") : (unit() - 0.3f) * big});
    }
    auto draw = [&](bool fast) {
        PlatD3dSetRasterFastPaths(fast);
        std::vector<uint32_t> all;
        m_device = MakeDevice();
        for (size_t k = 0; k < setups.size(); ++k) {
            const Setup &s = setups[k];
            const D3dStageDraw stage{s.target, s.texture, 16, 8, s.filter, s.address, 1 + (s.address % 3),
                                     s.colorOp, s.alphaOp, s.arg1, s.arg2, s.blend, s.alphaTest,
                                     DWORD(1 + k % 8), 0x60, 0x9060C030u + uint32_t(k)};
            std::vector<uint32_t> p = D3dDrawStage(m_device, stage, 100, 70, 0x80402010u * uint32_t(k + 1),
                                                   uint32_t(k), &tris[k * 30], 10, &m_held);
            all.insert(all.end(), p.begin(), p.end());
        }
        Finish();
        return all;
    };
    uint64_t before = PlatD3dRasterFastDraws(), stagesBefore = PlatD3dRasterStageTriangles();
    std::vector<uint32_t> fast = draw(true);
    uint64_t taken = PlatD3dRasterFastDraws() - before;
    const uint64_t staged = PlatD3dRasterStageTriangles() - stagesBefore;
    std::vector<uint32_t> general = draw(false);
    PlatD3dSetRasterFastPaths(true);
    EXPECT_EQ(PlatD3dRasterFastDraws() - before, taken);  // off means off
    EXPECT_GT(taken, setups.size() / 3);                   // most setups are covered
    // Complemented arguments and ADD lie beyond the one-stage loops: the
    // stage quads drew those triangles, the loops the rest.
    EXPECT_GT(staged, 0u);
    EXPECT_LT(staged, setups.size() * 10);
    ASSERT_EQ(fast.size(), general.size());
    size_t differ = 0;
    for (size_t i = 0; i < fast.size(); ++i)
        differ += fast[i] != general[i];
    EXPECT_EQ(differ, 0u);
}
