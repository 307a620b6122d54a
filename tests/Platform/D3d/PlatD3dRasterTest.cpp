// Drawing: coverage by the fill rule at 8 bits of sub-pixel precision,
// shared edges, culling, clipping, depth, interpolation, sampling, the stage
// cascade and the pixel pipeline. Expectations are computed here from the
// published rules (pixel centres at integers, top-left rule, texel centres at
// (i + 0.5) / size), never taken from the device's own output.
#include <cmath>
#include <cstring>
#include <vector>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3dRaster.h"

namespace {

struct TV {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kTvFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int kSize = 64;

// A quad as two triangles sharing the diagonal from (x0,y0) to (x1,y1).
std::vector<TV> Quad(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f) {
    return {{x0, y0, z, 1, c, 0, 0}, {x1, y0, z, 1, c, 1, 0}, {x1, y1, z, 1, c, 1, 1},
            {x0, y0, z, 1, c, 0, 0}, {x1, y1, z, 1, c, 1, 1}, {x0, y1, z, 1, c, 0, 1}};
}

}  // namespace

class D3dRaster : public D3dTest {
  protected:
    void SetUp() override {
        D3dTest::SetUp();
        m_device = MakeDevice();
        ASSERT_NE(m_device, nullptr);
        ASSERT_EQ(m_device->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 1, &m_rt), D3D_OK);
        ASSERT_EQ(m_device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &m_ds),
                  D3D_OK);
        ASSERT_EQ(m_device->SetRenderTarget(m_rt, m_ds), D3D_OK);
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0),
                  D3D_OK);
        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Colour from the vertices alone unless a test binds a texture.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        ASSERT_EQ(m_device->SetVertexShader(kTvFvf), D3D_OK);
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        if (m_device)
            m_device->EndScene();
        if (m_rt)
            m_rt->Release();
        if (m_ds)
            m_ds->Release();
        D3dTest::TearDown();
    }
    void Draw(const std::vector<TV> &v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        UINT n = type == D3DPT_TRIANGLELIST ? UINT(v.size() / 3) : UINT(v.size() - 2);
        ASSERT_EQ(m_device->DrawPrimitiveUP(type, n, v.data(), sizeof(TV)), D3D_OK);
    }
    std::vector<uint32_t> Pixels() {
        D3DLOCKED_RECT locked;
        std::vector<uint32_t> out(kSize * kSize);
        EXPECT_EQ(m_rt->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < kSize; ++y)
            memcpy(&out[size_t(y) * kSize], static_cast<uint8_t *>(locked.pBits) + y * locked.Pitch, kSize * 4);
        m_rt->UnlockRect();
        return out;
    }
    uint32_t Pixel(int x, int y) { return Pixels()[size_t(y) * kSize + x]; }
    // The covered pixels as a set of "x,y" marks in row order.
    std::vector<std::pair<int, int>> Covered() {
        std::vector<std::pair<int, int>> out;
        std::vector<uint32_t> p = Pixels();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (p[size_t(y) * kSize + x] != 0)
                    out.emplace_back(x, y);
        return out;
    }
    void ClearTarget(D3DCOLOR c = 0) { m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0); }

    IDirect3DSurface8 *m_rt = nullptr;
    IDirect3DSurface8 *m_ds = nullptr;
};

using Marks = std::vector<std::pair<int, int>>;

TEST_F(D3dRaster, FillRuleCoversCentresInsideAndOnTopOrLeftEdges) {
    struct Case {
        const char *what;
        float x0, y0, x1, y1;
        int px0, py0, px1, py1;  // expected covered pixels, inclusive
    } cases[] = {
        // Centres 1..4 lie strictly inside 0.5..4.5.
        {"half-pixel square", 0.5f, 0.5f, 4.5f, 4.5f, 1, 1, 4, 4},
        // Integer edges: left and top include their centres, right and bottom not.
        {"integer square", 1, 1, 3, 3, 1, 1, 2, 2},
        // 1.001 snaps to 256/256 (exactly on the left edge, so included);
        // 1.003 snaps to 257/256 (right of the centre, so excluded).
        {"snapped onto the edge", 1.001f, 1.001f, 3, 3, 1, 1, 2, 2},
        {"snapped past the edge", 1.003f, 1.003f, 3, 3, 2, 2, 2, 2},
        // Right and bottom edges snapped onto a centre exclude it.
        {"snapped onto the right edge", 1, 1, 2.999f, 2.999f, 1, 1, 2, 2},
        {"snapped past the right edge", 1, 1, 3.003f, 3.003f, 1, 1, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClearTarget();
        Draw(Quad(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF));
        Marks expected;
        for (int y = c.py0; y <= c.py1; ++y)
            for (int x = c.px0; x <= c.px1; ++x)
                expected.emplace_back(x, y);
        EXPECT_EQ(Covered(), expected);
    }
}

TEST_F(D3dRaster, SharedEdgesCoverEachPixelOnce) {
    // Additive blending of 0x40 per covering: a pixel drawn twice reads 0x80.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const D3DCOLOR c = 0x40404040;
    // A fan of thin slivers around an off-grid centre, closing on itself.
    std::vector<TV> fan{{31.3f, 29.7f, 0.5f, 1, c, 0, 0}};
    for (int i = 0; i <= 24; ++i) {
        float a = float(i) * 6.2831853f / 24.0f;
        fan.push_back({31.3f + 25.0f * std::cos(a) * (i % 24 == 0 ? 1.0f : 0.9f + 0.01f * float(i % 7)),
                       29.7f + 25.0f * std::sin(a), 0.5f, 1, c, 0, 0});
    }
    fan.back() = fan[1];
    Draw(fan, D3DPT_TRIANGLEFAN);
    // A strip of slivers sharing vertices at non-integer positions.
    std::vector<TV> strip;
    for (int i = 0; i < 12; ++i)
        strip.push_back({2.37f + 5.13f * float(i / 2), i % 2 ? 63.0f : 57.31f, 0.5f, 1, c, 0, 0});
    Draw(strip, D3DPT_TRIANGLESTRIP);
    size_t covered = 0;
    for (uint32_t p : Pixels()) {
        ASSERT_TRUE(p == 0 || p == 0x40404040u) << std::hex << p;
        covered += p != 0;
    }
    EXPECT_GT(covered, 1500u);  // the fan's disc (about 1,800 pixels) is really drawn
}

TEST_F(D3dRaster, CullingFollowsScreenWinding) {
    // Clockwise on the screen: right, then down-left (y grows downwards).
    std::vector<TV> cw{{2, 2, 0.5f, 1, ~0u, 0, 0}, {10, 2, 0.5f, 1, ~0u, 0, 0}, {2, 10, 0.5f, 1, ~0u, 0, 0}};
    std::vector<TV> ccw{cw[0], cw[2], cw[1]};
    struct Case {
        DWORD mode;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case &c : cases) {
        m_device->SetRenderState(D3DRS_CULLMODE, c.mode);
        ClearTarget();
        Draw(cw);
        EXPECT_EQ(Pixel(3, 3) != 0, c.cwDrawn) << c.mode;
        ClearTarget();
        Draw(ccw);
        EXPECT_EQ(Pixel(3, 3) != 0, c.ccwDrawn) << c.mode;
    }
}

TEST_F(D3dRaster, DepthTestAndWriteFollowTheirStates) {
    m_device->SetRenderState(D3DRS_ZENABLE, 1);
    Draw(Quad(0, 0, 8, 8, 0xFF0000FF, 0.25f));
    Draw(Quad(0, 0, 8, 8, 0xFF00FF00, 0.5f));  // behind: LESSEQUAL fails
    EXPECT_EQ(Pixel(4, 4), 0xFF0000FFu);
    Draw(Quad(0, 0, 8, 8, 0xFFFF0000, 0.25f));  // equal passes LESSEQUAL
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    Draw(Quad(0, 0, 8, 8, 0xFF00FF00, 0.5f));  // passes, does not write depth
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    Draw(Quad(0, 0, 8, 8, 0xFF0000FF, 0.3f));  // 0.3 < 0.25 fails: depth is still 0.25
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);  // no test at all
    Draw(Quad(0, 0, 8, 8, 0xFF0000FF, 0.9f));
    EXPECT_EQ(Pixel(4, 4), 0xFF0000FFu);
}

TEST_F(D3dRaster, AttributesArePerspectiveCorrect) {
    // Red from 0 at x = 0 (w = 1) to 255 at x = 64 (w = 4). At a pixel centre
    // x the screen fraction is t = x / 64 and the value is
    // (t * 255 / 4) / (t / 4 + (1 - t)).
    std::vector<TV> v{{0, 0, 0.5f, 1.0f, 0xFF000000, 0, 0},     {64, 0, 0.5f, 0.25f, 0xFFFF0000, 0, 0},
                      {64, 64, 0.5f, 0.25f, 0xFFFF0000, 0, 0}, {0, 0, 0.5f, 1.0f, 0xFF000000, 0, 0},
                      {64, 64, 0.5f, 0.25f, 0xFFFF0000, 0, 0}, {0, 64, 0.5f, 1.0f, 0xFF000000, 0, 0}};
    Draw(v);
    std::vector<uint32_t> p = Pixels();
    for (int x = 0; x < kSize; x += 7) {
        double t = x / 64.0;
        double expected = (t * 255.0 / 4.0) / (t / 4.0 + (1.0 - t));
        for (int y : {5, 40}) {
            int red = int(p[size_t(y) * kSize + x] >> 16 & 255);
            EXPECT_NEAR(red, expected, 1.0) << x << "," << y;
        }
    }
}

TEST_F(D3dRaster, TransformedTrianglesClipToTheDepthRange) {
    // Identity transforms: clip space is the position. z = 0.5 + x, so
    // only -0.5 <= x <= 0.5 survives: screen x 16 .. 48 in a 64-wide view,
    // the centre at 48 on the (excluded) right edge.
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    const D3DCOLOR c = 0xFFFFFFFF;
    std::vector<V> v{{-1, 1, -0.5f, c}, {1, 1, 1.5f, c}, {1, -1, 1.5f, c},
                     {-1, 1, -0.5f, c}, {1, -1, 1.5f, c}, {-1, -1, -0.5f, c}};
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(V)), D3D_OK);
    std::vector<uint32_t> p = Pixels();
    for (int y : {0, 31, 63})
        for (int x = 0; x < kSize; ++x)
            EXPECT_EQ(p[size_t(y) * kSize + x] != 0, x >= 16 && x < 48) << x << "," << y;
}

TEST_F(D3dRaster, WorldViewProjectionAndViewportPlaceVertices) {
    // World scales by 2, view moves by (1, 0, 2), projection keeps x and y
    // and maps z 0..4 to 0..1; a viewport at (8, 8) of 32x32.
    D3DMATRIX world{}, view{}, projection{};
    for (int i = 0; i < 4; ++i)
        world.m[i][i] = view.m[i][i] = projection.m[i][i] = 1.0f;
    world.m[0][0] = world.m[1][1] = world.m[2][2] = 2.0f;
    view.m[3][0] = 1.0f;
    view.m[3][2] = 2.0f;
    projection.m[2][2] = 0.25f;
    m_device->SetTransform(D3DTS_WORLD, &world);
    m_device->SetTransform(D3DTS_VIEW, &view);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DVIEWPORT8 vp{8, 8, 32, 32, 0, 1};
    m_device->SetViewport(&vp);
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    // Object x -0.5..0 becomes clip x 0..1: screen x 24..40; y 0..0.25
    // becomes clip y 0..0.5: screen y 16..24.
    std::vector<V> v{{-0.5f, 0.25f, 0, ~0u}, {0, 0.25f, 0, ~0u}, {0, 0, 0, ~0u},
                     {-0.5f, 0.25f, 0, ~0u}, {0, 0, 0, ~0u}, {-0.5f, 0, 0, ~0u}};
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(V)), D3D_OK);
    Marks expected;
    for (int y = 16; y < 24; ++y)
        for (int x = 24; x < 40; ++x)
            expected.emplace_back(x, y);
    EXPECT_EQ(Covered(), expected);
}

TEST_F(D3dRaster, ViewportBoundsHugeTrianglesAndBadVerticesCull) {
    D3DVIEWPORT8 vp{4, 4, 8, 8, 0, 1};
    m_device->SetViewport(&vp);
    Draw({{-1e9f, -1e9f, 0.5f, 1, ~0u, 0, 0}, {1e9f, -1e9f, 0.5f, 1, ~0u, 0, 0}, {0, 1e9f, 0.5f, 1, ~0u, 0, 0}});
    Marks expected;
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            expected.emplace_back(x, y);
    EXPECT_EQ(Covered(), expected);
    ClearTarget();
    float nan = std::nanf("");
    Draw({{2, 2, 0.5f, 1, ~0u, 0, 0}, {10, 2, nan, 1, ~0u, 0, 0}, {2, 10, 0.5f, 1, ~0u, 0, 0}});
    Draw({{2, 2, 0.5f, 1, ~0u, 0, 0}, {10, 2, 0.5f, 0, ~0u, 0, 0}, {2, 10, 0.5f, 1, ~0u, 0, 0}});
    EXPECT_TRUE(Covered().empty());
}
