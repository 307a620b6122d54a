// Drawing: coverage by the fill rule at 8 bits of sub-pixel precision,
// shared edges, culling, clipping, depth, interpolation, sampling, the stage
// cascade and the pixel pipeline. Expectations are computed here from the
// published rules (pixel centres at integers, top-left rule, texel centres at
// (i + 0.5) / size), never taken from the device's own output.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3dRaster.h"

namespace {

using TV = D3dTv;
constexpr int kPlatD3dRasterSize = 64;

std::vector<TV> Quad(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f) {
    return D3dQuadList(x0, y0, x1, y1, c, z);
}

}  // namespace

class D3dRaster : public D3dTargetTest {
  protected:
    void SetUp() override {
        D3dTargetTest::SetUp();
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0),
                  D3D_OK);
    }
    void Draw(const std::vector<TV> &v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        ASSERT_EQ(m_device->DrawPrimitiveUP(type, D3dPrimitiveCount(type, v.size()), v.data(), sizeof(TV)), D3D_OK);
    }
    std::vector<uint32_t> Pixels() { return D3dReadSurface(m_rt); }
    uint32_t Pixel(int x, int y) { return Pixels()[size_t(y) * kPlatD3dRasterSize + x]; }
    // The covered pixels as a set of "x,y" marks in row order.
    std::vector<std::pair<int, int>> Covered() {
        std::vector<std::pair<int, int>> out;
        std::vector<uint32_t> p = Pixels();
        for (int y = 0; y < kPlatD3dRasterSize; ++y)
            for (int x = 0; x < kPlatD3dRasterSize; ++x)
                if (p[size_t(y) * kPlatD3dRasterSize + x] != 0)
                    out.emplace_back(x, y);
        return out;
    }
    void ClearTarget(D3DCOLOR c = 0) { m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0); }
    // Binds the vs 1.1 program "m4x4 oPos, v0, c0; mov out, vN" over the
    // position (a float3 in v0) and input N of the given type, with c0..c3
    // the rows; returns its handle.
    DWORD UseProgram(DWORD input, DWORD type, DWORD out, const float (*rows)[4]) {
        const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(input, type), D3DVSD_END};
        const DWORD function[] = {D3DVS_VERSION(1, 1), 20, 0xC00F0000u, 0x90E40000u, 0xA0E40000u,
                                  1,                   out, 0x90E40000u | input, 0x0000FFFFu};
        DWORD handle = 0;
        EXPECT_EQ(m_device->CreateVertexShader(decl, function, &handle, 0), D3D_OK);
        EXPECT_EQ(m_device->SetVertexShader(handle), D3D_OK);
        EXPECT_EQ(m_device->SetVertexShaderConstant(0, rows, 4), D3D_OK);
        return handle;
    }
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

// A clear of depth alone keeps each texel's stencil, one of stencil alone
// keeps its depth, and both stay inside the rectangle cleared; shown by
// quads that pass only where depth and stencil are what the clears left.
TEST_F(D3dRaster, ClearsOfDepthOrStencilAloneKeepTheOtherPart) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0x5A),
              D3D_OK);
    const D3DRECT left{0, 0, 8, 8}, right{8, 0, 16, 8};
    ASSERT_EQ(m_device->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.25f, 0x11), D3D_OK);
    ASSERT_EQ(m_device->Clear(1, &right, D3DCLEAR_STENCIL, 0, 0.25f, 0x33), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, 1);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    m_device->SetRenderState(D3DRS_STENCILENABLE, 1);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // (reference, depth of the quad, colour): each pixel shows the quads
    // that passed there.
    struct Probe {
        DWORD ref;
        float z;
        D3DCOLOR colour;
    };
    const Probe probes[] = {{0x5A, 0.5f, 0xFF0000FFu}, {0x5A, 0.1f, 0xFF00FF00u}, {0x33, 0.5f, 0xFFFF0000u}};
    for (const Probe &p : probes) {
        m_device->SetRenderState(D3DRS_STENCILREF, p.ref);
        Draw(Quad(0, 0, 24, 8, p.colour, p.z));
    }
    // Left: depth 0.25, stencil kept (0x5A): only the nearer 0x5A quad.
    // Right: stencil 0x33, depth kept (1.0): the 0x33 quad. Beyond: the
    // first clear's depth 1.0 and stencil 0x5A: both 0x5A quads, the last on top.
    const struct {
        int x;
        uint32_t colour;
    } cases[] = {{3, 0xFF00FF00u}, {12, 0xFFFF0000u}, {20, 0xFF00FF00u}};
    for (const auto &c : cases)
        EXPECT_EQ(Pixel(c.x, 4), c.colour) << c.x;
    m_device->SetRenderState(D3DRS_STENCILREF, 0x5A);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    Draw(Quad(0, 0, 24, 8, 0xFFFFFFFFu, 0.5f));  // only where depth is 0.25 and stencil 0x5A
    EXPECT_EQ(Pixel(3, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(20, 4), 0xFF00FF00u);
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
    for (int x = 0; x < kPlatD3dRasterSize; x += 7) {
        double t = x / 64.0;
        double expected = (t * 255.0 / 4.0) / (t / 4.0 + (1.0 - t));
        for (int y : {5, 40}) {
            int red = int(p[size_t(y) * kPlatD3dRasterSize + x] >> 16 & 255);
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
        for (int x = 0; x < kPlatD3dRasterSize; ++x)
            EXPECT_EQ(p[size_t(y) * kPlatD3dRasterSize + x] != 0, x >= 16 && x < 48) << x << "," << y;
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

// Texturing -----------------------------------------------------------------------
namespace {
uint32_t Argb(int a, int r, int g, int b) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
int Channel(uint32_t c, int shift) { return int(c >> shift & 255); }
}  // namespace

class D3dTexture : public D3dRaster {
  protected:
    IDirect3DTexture8 *Make(UINT size, UINT levels, const std::function<uint32_t(UINT level, UINT x, UINT y)> &texel) {
        IDirect3DTexture8 *t = D3dFilledTexture(m_device, size, levels, D3DPOOL_MANAGED, texel);
        m_device->SetTexture(0, t);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        return t;
    }
    // A quad over pixels x0..x0+n-1 whose corners carry uv 0..1 scaled.
    void Textured(float x0, float y0, float n, float u0, float u1) {
        Draw({{x0, y0, 0.5f, 1, ~0u, u0, u0}, {x0 + n, y0, 0.5f, 1, ~0u, u1, u0}, {x0 + n, y0 + n, 0.5f, 1, ~0u, u1, u1},
              {x0, y0, 0.5f, 1, ~0u, u0, u0}, {x0 + n, y0 + n, 0.5f, 1, ~0u, u1, u1}, {x0, y0 + n, 0.5f, 1, ~0u, u0, u1}});
    }
};

TEST_F(D3dTexture, PointAndLinearSamplesAtTexelCentresReadTheTexel) {
    auto texel = [](UINT, UINT x, UINT y) { return Argb(255 - int(x), int(x) * 60, int(y) * 60, 7); };
    IDirect3DTexture8 *t = Make(4, 1, texel);
    // Corners half a pixel outside the centres: pixel i samples u = (i + 0.5) / 4.
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
        ClearTarget();
        Textured(-0.5f, -0.5f, 4, 0, 1);
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 4; ++x)
                EXPECT_EQ(Pixel(int(x), int(y)), texel(0, x, y)) << filter << ": " << x << "," << y;
    }
    // Whole-pixel corners put centres on texel boundaries: linear averages
    // neighbours, wrapping at the left edge.
    ClearTarget();
    Textured(0, 0, 4, 0, 1);
    for (int x = 0; x < 4; ++x) {
        int left = (x + 3) % 4;
        EXPECT_NEAR(Channel(Pixel(x, 1), 16), (left * 60 + x * 60) / 2.0, 1.0) << x;
        EXPECT_NEAR(Channel(Pixel(x, 1), 8), 30, 1.0) << x;  // v = 1/4 lies between rows 0 and 1
    }
    t->Release();
}

TEST_F(D3dTexture, AddressModesFoldCoordinatesOutsideTheTexture) {
    auto texel = [](UINT, UINT x, UINT) { return Argb(255, int(x) * 60 + 10, 0, 0); };
    IDirect3DTexture8 *t = Make(4, 1, texel);
    // 12 pixels over u -1 .. 2: pixel i samples u = (i + 0.5) / 4 - 1, texel floor(i) - 4.
    struct Case {
        DWORD mode;
        int expected[12];
    } cases[] = {
        {D3DTADDRESS_WRAP, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
        {D3DTADDRESS_MIRROR, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
        {D3DTADDRESS_CLAMP, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
    };
    for (const Case &c : cases) {
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
        ClearTarget();
        Textured(-0.5f, -0.5f, 12, -1, 2);
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(Channel(Pixel(x, 0), 16), c.expected[x] * 60 + 10) << c.mode << ": " << x;
    }
    t->Release();
}

TEST_F(D3dTexture, MipLevelFollowsTheQuadFootprint) {
    // Each level of a 16x16 texture is one colour; a 4x4-pixel quad over
    // the whole texture has 4 texels per pixel: level of detail 2.
    auto level = [](UINT l, UINT, UINT) { return Argb(255, int(l) * 50, 0, 0); };
    IDirect3DTexture8 *t = Make(16, 5, level);
    struct Case {
        DWORD mip;
        float bias;
        DWORD maxLevel;
        double red;
    } cases[] = {
        {D3DTEXF_NONE, 0, 0, 0},         {D3DTEXF_POINT, 0, 0, 100},    {D3DTEXF_POINT, 1, 0, 150},
        {D3DTEXF_POINT, 0, 3, 150},      {D3DTEXF_POINT, 5, 0, 200},    {D3DTEXF_LINEAR, 0.5f, 0, 125},
        {D3DTEXF_LINEAR, -0.25f, 0, 87.5},
    };
    for (const Case &c : cases) {
        m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mip);
        DWORD bias;
        memcpy(&bias, &c.bias, 4);
        m_device->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, bias);
        m_device->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, c.maxLevel);
        ClearTarget();
        Textured(8, 8, 4, 0, 1);
        EXPECT_NEAR(Channel(Pixel(9, 9), 16), c.red, 1.0) << c.mip << " bias " << c.bias << " max " << c.maxLevel;
    }
    t->Release();
}

TEST(D3dBlocks, BlockTexelsFollowThePublishedPalettes) {
    using namespace IPlatD3d;
    auto image = [](D3DFORMAT f, std::vector<uint8_t> bytes) {
        Image i;
        i.format = FindFormat(f);
        i.layout = Layout(*i.format, 4, 4);
        i.bytes = std::move(bytes);
        return i;
    };
    auto texel = [](const Image &i, uint32_t x, uint32_t y) {
        float c[4];
        ReadTexel(i, x, y, c);
        return std::vector<int>{int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
                                int(std::lround(c[2] * 255)), int(std::lround(c[3] * 255))};
    };
    // Red 0xF800 over blue 0x001F: four colours; indices 0,1,2,3 in row 0.
    Image four = image(D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});
    EXPECT_EQ(texel(four, 0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(texel(four, 1, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(texel(four, 2, 0), (std::vector<int>{170, 0, 85, 255}));
    EXPECT_EQ(texel(four, 3, 0), (std::vector<int>{85, 0, 170, 255}));
    EXPECT_EQ(texel(four, 0, 1), (std::vector<int>{255, 0, 0, 255}));  // row 1 is all index 0
    // Blue first (c0 <= c1): three colours and transparent black.
    Image three = image(D3DFMT_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0});
    EXPECT_EQ(texel(three, 2, 0), (std::vector<int>{127, 0, 127, 255}));
    EXPECT_EQ(texel(three, 3, 0), (std::vector<int>{0, 0, 0, 0}));
    // Explicit alpha: nibble n of the first 8 bytes, times 17.
    std::vector<uint8_t> dxt3(16, 0);
    dxt3[0] = 0xA5;  // texel 0: 5, texel 1: 10
    dxt3[8] = 0xFF;
    dxt3[9] = 0xFF;  // white
    Image explicitAlpha = image(D3DFMT_DXT3, dxt3);
    EXPECT_EQ(texel(explicitAlpha, 0, 0), (std::vector<int>{255, 255, 255, 85}));
    EXPECT_EQ(texel(explicitAlpha, 1, 0), (std::vector<int>{255, 255, 255, 170}));
    // Interpolated alpha: 200 over 100 gives eight values; codes 0,1,2,7 in row 0.
    std::vector<uint8_t> dxt5(16, 0);
    dxt5[0] = 200;
    dxt5[1] = 100;
    uint64_t codes = 0 | 1u << 3 | 2u << 6 | 7u << 9;
    for (int i = 0; i < 6; ++i)
        dxt5[2 + i] = uint8_t(codes >> (8 * i));
    Image interpolated = image(D3DFMT_DXT5, dxt5);
    EXPECT_EQ(texel(interpolated, 0, 0)[3], 200);
    EXPECT_EQ(texel(interpolated, 1, 0)[3], 100);
    EXPECT_EQ(texel(interpolated, 2, 0)[3], (6 * 200 + 1 * 100) / 7);
    EXPECT_EQ(texel(interpolated, 3, 0)[3], (1 * 200 + 6 * 100) / 7);
    dxt5[0] = 100;
    dxt5[1] = 200;  // six-value mode: codes 6 and 7 are 0 and 255
    codes = 6u | 7u << 3 | 2u << 6;
    for (int i = 0; i < 6; ++i)
        dxt5[2 + i] = uint8_t(codes >> (8 * i));
    Image sixValues = image(D3DFMT_DXT5, dxt5);
    EXPECT_EQ(texel(sixValues, 0, 0)[3], 0);
    EXPECT_EQ(texel(sixValues, 1, 0)[3], 255);
    EXPECT_EQ(texel(sixValues, 2, 0)[3], (4 * 100 + 1 * 200) / 5);
}

// Reads keep the last block's texels: a block rewritten where it lies, or
// the same bytes read as another format, must read anew.
TEST(D3dBlocks, ReadsFollowBlockBytesChangedInPlaceAndTheFormat) {
    using namespace IPlatD3d;
    Image image;
    image.format = FindFormat(D3DFMT_DXT1);
    image.layout = Layout(*image.format, 4, 4);
    image.bytes = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};  // all red
    float c[4];
    ReadTexel(image, 1, 1, c);
    EXPECT_EQ(c[0], 1.0f);
    image.bytes[1] = 0x00;
    image.bytes[0] = 0x1F;  // c0 now blue, c1 still red: index 0 reads blue
    ReadTexel(image, 1, 1, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[2], 1.0f);
    // The same sixteen bytes: DXT3 reads texel 0's alpha from the low
    // nibble of byte 0 (1, times 17), DXT5 takes byte 0 as its first end
    // point, which code 0 selects.
    std::vector<uint8_t> bytes(16, 0);
    bytes[0] = 0xF1;
    Image explicitAlpha = image, interpolated = image;
    explicitAlpha.format = FindFormat(D3DFMT_DXT3);
    interpolated.format = FindFormat(D3DFMT_DXT5);
    explicitAlpha.layout = interpolated.layout = Layout(*explicitAlpha.format, 4, 4);
    explicitAlpha.bytes = interpolated.bytes = bytes;
    ReadTexel(explicitAlpha, 0, 0, c);
    EXPECT_EQ(c[3], 17.0f / 255.0f);
    ReadTexel(interpolated, 0, 0, c);
    EXPECT_EQ(c[3], 241.0f / 255.0f);
}

// A whole level decoded at once (the OpenGL device's upload on a processor
// rasteriser) gives the texels the software device reads, up to the level's
// edges where the last blocks hang over (sizes not a multiple of 4).
TEST(D3dBlocks, ALevelDecodedWholeReadsAsTheDeviceReadsEachTexel) {
    using namespace IPlatD3d;
    uint32_t seed = 12345;
    for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{6, 5}, {8, 4}, {2, 2}, {1, 1}, {13, 9}}) {
            Image image;
            image.format = FindFormat(f);
            image.layout = Layout(*image.format, w, h);
            image.bytes.resize(image.layout.bytes);
            for (uint8_t &b : image.bytes)
                b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
            std::vector<uint32_t> texels(size_t(w) * h + 1, 0xDEADBEEFu);  // one past the end: untouched
            DecodeBlockLevel(image.bytes.data(), f, w, h, image.layout.pitch, texels.data());
            EXPECT_EQ(texels.back(), 0xDEADBEEFu) << image.format->name << " " << w << "x" << h;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    float c[4];
                    ReadTexel(image, x, y, c);
                    const uint32_t t = texels[size_t(y) * w + x];
                    const uint32_t want = uint32_t(std::lround(c[3] * 255)) << 24 |
                                          uint32_t(std::lround(c[0] * 255)) << 16 |
                                          uint32_t(std::lround(c[1] * 255)) << 8 | uint32_t(std::lround(c[2] * 255));
                    ASSERT_EQ(t, want) << image.format->name << " " << w << "x" << h << " at " << x << "," << y;
                }
        }
    }
}

// The pixel pipeline -------------------------------------------------------------------
TEST_F(D3dRaster, StageOperationsFollowTheirEquations) {
    const uint32_t diffuse = Argb(204, 51, 102, 153), factor = Argb(128, 128, 64, 230);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    auto f = [](uint32_t c, int ch) { return double(c >> ch & 255) / 255.0; };
    struct Case {
        DWORD op;
        double (*colour)(double t, double d, double ta, double da);
    } cases[] = {
        {D3DTOP_SELECTARG1, [](double t, double, double, double) { return t; }},
        {D3DTOP_MODULATE, [](double t, double d, double, double) { return t * d; }},
        {D3DTOP_MODULATE2X, [](double t, double d, double, double) { return 2 * t * d; }},
        {D3DTOP_MODULATE4X, [](double t, double d, double, double) { return 4 * t * d; }},
        {D3DTOP_ADD, [](double t, double d, double, double) { return t + d; }},
        {D3DTOP_ADDSIGNED, [](double t, double d, double, double) { return t + d - 0.5; }},
        {D3DTOP_ADDSIGNED2X, [](double t, double d, double, double) { return 2 * (t + d - 0.5); }},
        {D3DTOP_SUBTRACT, [](double t, double d, double, double) { return t - d; }},
        {D3DTOP_ADDSMOOTH, [](double t, double d, double, double) { return t + d - t * d; }},
        {D3DTOP_BLENDDIFFUSEALPHA, [](double t, double d, double, double da) { return t * da + d * (1 - da); }},
        {D3DTOP_BLENDFACTORALPHA, [](double t, double d, double ta, double) { return t * ta + d * (1 - ta); }},
        {D3DTOP_BLENDCURRENTALPHA, [](double t, double d, double, double da) { return t * da + d * (1 - da); }},
        {D3DTOP_MODULATEALPHA_ADDCOLOR, [](double t, double d, double ta, double) { return t + ta * d; }},
        {D3DTOP_MODULATECOLOR_ADDALPHA, [](double t, double d, double ta, double) { return t * d + ta; }},
        {D3DTOP_MODULATEINVALPHA_ADDCOLOR, [](double t, double d, double ta, double) { return (1 - ta) * d + t; }},
        {D3DTOP_MODULATEINVCOLOR_ADDALPHA, [](double t, double d, double ta, double) { return (1 - t) * d + ta; }},
    };
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    for (const Case &c : cases) {
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        ClearTarget();
        Draw(Quad(0, 0, 4, 4, diffuse));
        uint32_t p = Pixel(1, 1);
        for (int ch : {16, 8, 0}) {
            double v = c.colour(f(factor, ch), f(diffuse, ch), f(factor, 24), f(diffuse, 24));
            EXPECT_NEAR(Channel(p, ch), std::clamp(v, 0.0, 1.0) * 255, 1.0) << "op " << c.op << " channel " << ch;
        }
    }
    // Modifiers: the complement of the factor, its alpha replicated.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
    Draw(Quad(0, 0, 4, 4, diffuse));
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, ~factor & 0xFFFFFF);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE);
    Draw(Quad(0, 0, 4, 4, diffuse));
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0x808080u);
    // A second stage sees the first one's result as CURRENT.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    Draw(Quad(0, 0, 4, 4, diffuse));
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0xFF80FFu);  // 128+128 clamps, 64+64, 230+230 clamps
}

TEST_F(D3dRaster, AlphaTestComparesWithTheReferenceOnTheByteScale) {
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    const int alpha = 0x80;
    struct Case {
        DWORD func;
        bool (*pass)(int a, int ref);
    } cases[] = {
        {D3DCMP_NEVER, [](int, int) { return false; }},       {D3DCMP_LESS, [](int a, int r) { return a < r; }},
        {D3DCMP_EQUAL, [](int a, int r) { return a == r; }},  {D3DCMP_LESSEQUAL, [](int a, int r) { return a <= r; }},
        {D3DCMP_GREATER, [](int a, int r) { return a > r; }}, {D3DCMP_NOTEQUAL, [](int a, int r) { return a != r; }},
        {D3DCMP_GREATEREQUAL, [](int a, int r) { return a >= r; }}, {D3DCMP_ALWAYS, [](int, int) { return true; }},
    };
    for (const Case &c : cases)
        for (int ref : {alpha - 1, alpha, alpha + 1}) {
            m_device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
            m_device->SetRenderState(D3DRS_ALPHAREF, DWORD(ref));
            ClearTarget();
            Draw(Quad(0, 0, 4, 4, Argb(alpha, 255, 255, 255)));
            EXPECT_EQ(Pixel(1, 1) != 0, c.pass(alpha, ref)) << "func " << c.func << " ref " << ref;
        }
}

TEST_F(D3dRaster, BlendFactorsCombineSourceAndDestination) {
    const uint32_t dst = Argb(0x40, 0x80, 0x40, 0x20), src = Argb(0xC0, 0xFF, 0x80, 0x10);
    auto f = [](uint32_t c, int ch) { return double(c >> ch & 255) / 255.0; };
    // factor(channel of source, destination): the published table.
    auto factor = [&](DWORD b, int ch) -> double {
        switch (b) {
        case D3DBLEND_ZERO: return 0;
        case D3DBLEND_ONE: return 1;
        case D3DBLEND_SRCCOLOR: return f(src, ch);
        case D3DBLEND_INVSRCCOLOR: return 1 - f(src, ch);
        case D3DBLEND_SRCALPHA: return f(src, 24);
        case D3DBLEND_INVSRCALPHA: return 1 - f(src, 24);
        case D3DBLEND_DESTALPHA: return f(dst, 24);
        case D3DBLEND_INVDESTALPHA: return 1 - f(dst, 24);
        case D3DBLEND_DESTCOLOR: return f(dst, ch);
        case D3DBLEND_INVDESTCOLOR: return 1 - f(dst, ch);
        default: return ch == 24 ? 1 : std::min(f(src, 24), 1 - f(dst, 24));  // SRCALPHASAT
        }
    };
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    for (DWORD s = D3DBLEND_ZERO; s <= D3DBLEND_SRCALPHASAT; ++s)
        for (DWORD d = D3DBLEND_ZERO; d <= D3DBLEND_INVDESTCOLOR; ++d) {
            m_device->SetRenderState(D3DRS_SRCBLEND, s);
            m_device->SetRenderState(D3DRS_DESTBLEND, d);
            ClearTarget(dst);
            Draw(Quad(0, 0, 4, 4, src));
            uint32_t p = Pixel(1, 1);
            for (int ch : {24, 16, 8, 0}) {
                double v = f(src, ch) * factor(s, ch) + f(dst, ch) * factor(d, ch);
                EXPECT_NEAR(Channel(p, ch), std::clamp(v, 0.0, 1.0) * 255, 1.0) << s << "/" << d << " ch " << ch;
            }
        }
    // BOTHINVSRCALPHA: source times 1 - As, destination times As.
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA);
    ClearTarget(dst);
    Draw(Quad(0, 0, 4, 4, src));
    double as = f(src, 24);
    EXPECT_NEAR(Channel(Pixel(1, 1), 16), (f(src, 16) * (1 - as) + f(dst, 16) * as) * 255, 1.0);
    // The write mask keeps the channels it leaves out.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    ClearTarget(dst);
    Draw(Quad(0, 0, 4, 4, src));
    EXPECT_EQ(Pixel(1, 1), Argb(0xC0, 0xFF, 0x40, 0x20));
}

TEST_F(D3dRaster, StencilOperationsSaturateOrWrap) {
    m_device->SetRenderState(D3DRS_STENCILENABLE, 1);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    auto stencilAfter = [&](DWORD clearValue, DWORD op, int draws) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0, 1.0f, clearValue);
        m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        m_device->SetRenderState(D3DRS_STENCILPASS, op);
        m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        for (int i = 0; i < draws; ++i)
            Draw(Quad(0, 0, 4, 4, ~0u));
        // Read the value back: only an EQUAL test with the right reference draws.
        m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
        for (int v = 0; v < 256; ++v) {
            m_device->SetRenderState(D3DRS_STENCILREF, DWORD(v));
            Draw(Quad(0, 0, 1, 1, ~0u));
            if (Pixel(0, 0) != 0)
                return v;
        }
        return -1;
    };
    EXPECT_EQ(stencilAfter(254, D3DSTENCILOP_INCRSAT, 3), 255);
    EXPECT_EQ(stencilAfter(1, D3DSTENCILOP_DECRSAT, 3), 0);
    EXPECT_EQ(stencilAfter(255, D3DSTENCILOP_INCR, 1), 0);
    EXPECT_EQ(stencilAfter(0, D3DSTENCILOP_DECR, 1), 255);
    EXPECT_EQ(stencilAfter(0x0F, D3DSTENCILOP_INVERT, 1), 0xF0);
    m_device->SetRenderState(D3DRS_STENCILREF, 77);
    EXPECT_EQ(stencilAfter(3, D3DSTENCILOP_REPLACE, 1), 77);
    EXPECT_EQ(stencilAfter(3, D3DSTENCILOP_ZERO, 1), 0);
}

TEST_F(D3dRaster, FogBlendsTowardsTheFogColour) {
    m_device->SetRenderState(D3DRS_FOGENABLE, 1);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0x00FF0000);
    // Screen-space vertices carry the fog factor in specular alpha: a ramp
    // from 0 (all fog) at x = 0 to 1 at x = 64.
    struct V {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    const D3DCOLOR blue = 0xFF0000FF;
    std::vector<V> v{{0, 0, 0.5f, 1, blue, 0x00000000}, {64, 0, 0.5f, 1, blue, 0xFF000000},
                     {64, 4, 0.5f, 1, blue, 0xFF000000}, {0, 0, 0.5f, 1, blue, 0x00000000},
                     {64, 4, 0.5f, 1, blue, 0xFF000000}, {0, 4, 0.5f, 1, blue, 0x00000000}};
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(V)), D3D_OK);
    for (int x = 0; x < 64; x += 9) {
        double fog = x / 64.0;
        uint32_t p = Pixel(x, 1);
        EXPECT_NEAR(Channel(p, 0), fog * 255, 1.0) << x;
        EXPECT_NEAR(Channel(p, 16), (1 - fog) * 255, 1.0) << x;
    }
    // Linear vertex fog on view depth: z = 5 between start 0 and end 10 is half fog.
    struct W {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    float start = 0, end = 10;
    DWORD bits;
    memcpy(&bits, &start, 4);
    m_device->SetRenderState(D3DRS_FOGSTART, bits);
    memcpy(&bits, &end, 4);
    m_device->SetRenderState(D3DRS_FOGEND, bits);
    m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    D3DMATRIX projection{};  // keeps x, y and w = 1; z scaled into 0..1
    projection.m[0][0] = projection.m[1][1] = projection.m[3][3] = 1.0f;
    projection.m[2][2] = 0.1f;
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    std::vector<W> w{{-1, 1, 5, blue}, {1, 1, 5, blue}, {1, -1, 5, blue}};
    ClearTarget();
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, w.data(), sizeof(W)), D3D_OK);
    uint32_t p = Pixel(60, 2);
    EXPECT_NEAR(Channel(p, 0), 127.5, 1.0);
    EXPECT_NEAR(Channel(p, 16), 127.5, 1.0);
}

TEST(D3dTargets, ColoursStoreToEveryTargetFormatByRounding) {
    using namespace IPlatD3d;
    const float c[4] = {1.0f, 0.5f, 0.2f, 0.6f};
    struct Case {
        D3DFORMAT format;
        uint32_t expected;
    } cases[] = {
        // 0.5 * 31 = 15.5 rounds to 16; 0.2 * 31 = 6.2 to 6; 0.6 * 15 = 9.
        {D3DFMT_A8R8G8B8, 0x99FF8033u}, {D3DFMT_X8R8G8B8, 0xFFFF8033u}, {D3DFMT_R5G6B5, 31u << 11 | 32u << 5 | 6u},
        {D3DFMT_A1R5G5B5, 1u << 15 | 31u << 10 | 16u << 5 | 6u},         {D3DFMT_X1R5G5B5, 1u << 15 | 31u << 10 | 16u << 5 | 6u},
        {D3DFMT_A4R4G4B4, 9u << 12 | 15u << 8 | 8u << 4 | 3u},           {D3DFMT_X4R4G4B4, 15u << 12 | 15u << 8 | 8u << 4 | 3u},
    };
    for (const Case &k : cases) {
        Image i;
        i.format = FindFormat(k.format);
        i.layout = Layout(*i.format, 1, 1);
        i.bytes.assign(i.layout.bytes, 0);
        WriteTarget(i, 0, 0, c, 15);
        uint32_t v = 0;
        memcpy(&v, i.bytes.data(), i.format->bytes);
        EXPECT_EQ(v, k.expected) << i.format->name;
    }
}

// Fixed-function lighting and coordinates ----------------------------------------------
class D3dLighting : public D3dRaster {
  protected:
    struct V {
        float x, y, z, nx, ny, nz;
    };
    void SetUp() override {
        D3dRaster::SetUp();
        m_device->SetRenderState(D3DRS_LIGHTING, 1);
        m_device->SetRenderState(D3DRS_AMBIENT, 0x00404040);
        D3DMATERIAL8 m{};
        m.Diffuse = {1.0f, 0.5f, 0.25f, 0.75f};
        m.Ambient = {0.2f, 0.4f, 0.6f, 1.0f};
        m.Emissive = {0.05f, 0.0f, 0.0f, 0.0f};
        ASSERT_EQ(m_device->SetMaterial(&m), D3D_OK);
        ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    }
    // The whole view at depth 0.5 with one normal: identity transforms.
    uint32_t Lit(float nx, float ny, float nz) {
        std::vector<V> v{{-1, 1, 0.5f, nx, ny, nz}, {1, 1, 0.5f, nx, ny, nz},  {1, -1, 0.5f, nx, ny, nz},
                         {-1, 1, 0.5f, nx, ny, nz}, {1, -1, 0.5f, nx, ny, nz}, {-1, -1, 0.5f, nx, ny, nz}};
        ClearTarget();
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(V)), D3D_OK);
        return Pixel(32, 32);
    }
    void Expect(uint32_t pixel, const double rgb[3], double alpha) {
        EXPECT_NEAR(Channel(pixel, 16), std::clamp(rgb[0], 0.0, 1.0) * 255, 1.0);
        EXPECT_NEAR(Channel(pixel, 8), std::clamp(rgb[1], 0.0, 1.0) * 255, 1.0);
        EXPECT_NEAR(Channel(pixel, 0), std::clamp(rgb[2], 0.0, 1.0) * 255, 1.0);
        EXPECT_NEAR(Channel(pixel, 24), alpha * 255, 1.0);
    }
};

TEST_F(D3dLighting, DirectionalAndPointLightsFollowTheLightingEquation) {
    const double md[3] = {1.0, 0.5, 0.25}, ma[3] = {0.2, 0.4, 0.6}, me[3] = {0.05, 0, 0};
    const double global = 0x40 / 255.0;
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Ambient = {0.1f, 0.1f, 0.1f, 1};
    l.Direction = {0, 0.6f, 0.8f};
    l.Range = 100;
    ASSERT_EQ(m_device->SetLight(0, &l), D3D_OK);
    ASSERT_EQ(m_device->LightEnable(0, 1), D3D_OK);
    // Facing the viewer: N = (0, 0, -1), L = -direction, N.L = 0.8.
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = me[i] + ma[i] * (global + 0.1) + md[i] * 0.8;
    Expect(Lit(0, 0, -1), rgb, 0.75);
    // Facing away: only emissive and ambient.
    for (int i = 0; i < 3; ++i)
        rgb[i] = me[i] + ma[i] * (global + 0.1);
    Expect(Lit(0, 0, 1), rgb, 0.75);

    // A point light at (0, 0, -2): every corner (x, y = +-1, z = 0.5) lies
    // at d = sqrt(8.25) with N.L = 2.5 / d.
    l.Type = D3DLIGHT_POINT;
    l.Position = {0, 0, -2};
    l.Ambient = {0, 0, 0, 0};
    struct Case {
        float a0, a1, a2, range;
        double atten;  // attenuation at d, 0 when out of range
    } cases[] = {
        {1, 0, 0, 100, 1.0},
        {0, 1, 0, 100, 1.0 / std::sqrt(8.25)},
        {0, 0, 1, 100, 1.0 / 8.25},
        {0, 1, 0, 2.5f, 0.0},  // beyond the range: no light
    };
    for (const Case &c : cases) {
        l.Attenuation0 = c.a0;
        l.Attenuation1 = c.a1;
        l.Attenuation2 = c.a2;
        l.Range = c.range;
        ASSERT_EQ(m_device->SetLight(0, &l), D3D_OK);
        double nl = 2.5 / std::sqrt(8.25);
        for (int i = 0; i < 3; ++i)
            rgb[i] = me[i] + ma[i] * global + md[i] * nl * c.atten;
        SCOPED_TRACE(c.atten);
        Expect(Lit(0, 0, -1), rgb, 0.75);
    }
    // Lighting off: vertex colour, here none, so white.
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    EXPECT_EQ(Lit(0, 0, -1), 0xFFFFFFFFu);
}

namespace {
// A 4x4 texture whose texel (x, y) is red 60 x, green 60 y.
IDirect3DTexture8 *RasterRampTexture(IDirect3DDevice8 *device) {
    IDirect3DTexture8 *t = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<uint32_t *>(r.pBits)[y * r.Pitch / 4 + x] = Argb(255, x * 60, y * 60, 0);
    t->UnlockRect(0);
    return t;
}
}  // namespace

TEST_F(D3dLighting, GeneratedAndTransformedCoordinatesChooseTexels) {
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
    IDirect3DTexture8 *t = RasterRampTexture(m_device);
    ASSERT_NE(t, nullptr);
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The eye-space normal (0.3, 0.8) as coordinates: texel (1, 3).
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    EXPECT_EQ(Lit(0.3f, 0.8f, -1) & 0xFFFFFF, Argb(0, 60, 180, 0));
    // The eye-space position: at pixel (52, 12) x = y = 0.625, texel (2, 2).
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    Lit(0, 0, -1);
    EXPECT_EQ(Pixel(52, 12) & 0xFFFFFF, Argb(0, 120, 120, 0));
    // A texture matrix (COUNT2) on a 2-D set: translation sits in the third row.
    struct W {
        float x, y, z, u, v;
    };
    std::vector<W> w{{-1, 1, 0.5f, 0.125f, 0.125f}, {1, 1, 0.5f, 0.125f, 0.125f}, {1, -1, 0.5f, 0.125f, 0.125f}};
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    m.m[2][0] = 0.5f;
    m.m[2][1] = 0.25f;
    m_device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0), &m);
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1), D3D_OK);
    ClearTarget();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, w.data(), sizeof(W)), D3D_OK);
    EXPECT_EQ(Pixel(60, 2) & 0xFFFFFF, Argb(0, 120, 60, 0));  // u 0.625, v 0.375
    // Projected: COUNT3 divides by the third component (here 1 + 1 = 2).
    m.m[2][0] = m.m[2][1] = 0.0f;
    m.m[2][2] = 2.0f;  // the padded 1 becomes 2
    m_device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0), &m);
    std::vector<W> p{{-1, 1, 0.5f, 1.25f, 0.75f}, {1, 1, 0.5f, 1.25f, 0.75f}, {1, -1, 0.5f, 1.25f, 0.75f}};
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    ClearTarget();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, p.data(), sizeof(W)), D3D_OK);
    EXPECT_EQ(Pixel(60, 2) & 0xFFFFFF, Argb(0, 120, 60, 0));  // u 0.625, v 0.375
    m_device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(D3dRaster, VertexProgramsPlaceAndColourVertices) {
    // Rows: x' = x / 2 + 0.5 moves the quad to the right half; the colour
    // (v5) goes to oD0.
    const float c[4][4] = {{0.5f, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const DWORD handle = UseProgram(5, D3DVSDT_D3DCOLOR, 0xD00F0000u, c);
    struct V {
        float x, y, z;
        D3DCOLOR colour;
    };
    const D3DCOLOR green = 0xFF00FF00;
    std::vector<V> v{{-1, 1, 0.5f, green}, {1, 1, 0.5f, green}, {1, -1, 0.5f, green},
                     {-1, 1, 0.5f, green}, {1, -1, 0.5f, green}, {-1, -1, 0.5f, green}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(V)), D3D_OK);
    std::vector<uint32_t> p = Pixels();
    for (int x = 0; x < kPlatD3dRasterSize; ++x)
        EXPECT_EQ(p[size_t(20) * kPlatD3dRasterSize + x], x >= 32 ? green : 0u) << x;  // clip x 0..1: screen 32..64
    m_device->SetVertexShader(kD3dTvFvf);
    m_device->DeleteVertexShader(handle);
}

// A program writes whole texture registers: the projected flag alone divides
// them by their fourth component (the water's reflection looks up its target
// so). Each vertex carries (u q, v q, 0, q) for one (u, v) and its own q.
TEST_F(D3dRaster, ProjectedTextureCoordinatesOfAVertexProgramDivideByTheFourth) {
    IDirect3DTexture8 *t = RasterRampTexture(m_device);
    ASSERT_NE(t, nullptr);
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
    // The coordinates (v7) go to oT0 whole.
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const DWORD handle = UseProgram(7, D3DVSDT_FLOAT4, 0xE00F0000u, identity);
    struct V {
        float x, y, z, s, t, r, q;
    };
    // (0.625, 0.375) is texel (2, 1); undivided, the coordinates wrap onto
    // other texels across the quad.
    auto at = [](float x, float y, float q) { return V{x, y, 0.5f, 0.625f * q, 0.375f * q, 0.0f, q}; };
    const std::vector<V> v{at(-1, 1, 2.0f), at(1, 1, 3.5f), at(1, -1, 5.0f),
                           at(-1, 1, 2.0f), at(1, -1, 5.0f), at(-1, -1, 2.5f)};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(V)), D3D_OK);
    const std::vector<uint32_t> p = Pixels();
    const size_t right = size_t(std::count_if(p.begin(), p.end(), [](uint32_t c) { return (c & 0xFFFFFF) == 0x783C00u; }));
    EXPECT_EQ(right, p.size());
    m_device->SetVertexShader(kD3dTvFvf);
    m_device->DeleteVertexShader(handle);
    m_device->SetTexture(0, nullptr);
    t->Release();
}

// Pixel programs ---------------------------------------------------------------
namespace {
constexpr DWORD kPsR = 0, kPsV = 1, kPsC = 2, kPsT = 3;
DWORD PDst(DWORD type, DWORD num, DWORD mask = 0xF, DWORD shift = 0, bool sat = false) {
    return 0x80000000u | type << 28 | shift << 24 | (sat ? 1u : 0u) << 20 | mask << 16 | num;
}
DWORD PSrc(DWORD type, DWORD num, DWORD mod = 0, DWORD swizzle = 0xE4) {
    return 0x80000000u | type << 28 | mod << 24 | swizzle << 16 | num;
}
DWORD PlatD3dRasterBits(float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}
}  // namespace

TEST_F(D3dRaster, PixelProgramsComputeEachInstructionAndModifier) {
    struct V {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    // v0 = (0.8, 0.4, 0.2, 0.6), v1 = (0.2, 0.6, 1.0, 0.4) (bytes 204, 102, 51, 153 ...).
    const D3DCOLOR d = Argb(153, 204, 102, 51), sp = Argb(102, 51, 153, 255);
    auto f = [](D3DCOLOR c, int i) { return double(c >> (i == 3 ? 24 : 16 - 8 * i) & 255) / 255.0; };
    const float k[4] = {0.5f, -0.25f, 1.0f, 0.75f};  // c0
    auto cv = [&](int i) { return double(k[i]); };
    auto v0 = [&](int i) { return f(d, i); };
    auto v1 = [&](int i) { return f(sp, i); };
    using Fn = std::function<double(int)>;
    struct Case {
        const char *name;
        std::vector<DWORD> body;  // after the version and def
        Fn expected;              // per channel r, g, b, a, before the final clamp to 0..1
    } cases[] = {
        {"mov", {1, PDst(kPsR, 0), PSrc(kPsV, 0)}, v0},
        {"add", {2, PDst(kPsR, 0), PSrc(kPsV, 0), PSrc(kPsV, 1)}, [&](int i) { return v0(i) + v1(i); }},
        {"sub", {3, PDst(kPsR, 0), PSrc(kPsV, 0), PSrc(kPsV, 1)}, [&](int i) { return v0(i) - v1(i); }},
        {"mul", {5, PDst(kPsR, 0), PSrc(kPsV, 0), PSrc(kPsC, 0)}, [&](int i) { return v0(i) * cv(i); }},
        {"mad", {4, PDst(kPsR, 0), PSrc(kPsV, 0), PSrc(kPsC, 0), PSrc(kPsV, 1)},
         [&](int i) { return v0(i) * cv(i) + v1(i); }},
        {"lrp", {18, PDst(kPsR, 0), PSrc(kPsV, 0), PSrc(kPsV, 1), PSrc(kPsC, 0)},
         [&](int i) { return v0(i) * v1(i) + (1 - v0(i)) * cv(i); }},
        {"dp3", {8, PDst(kPsR, 0), PSrc(kPsV, 0), PSrc(kPsV, 1)},
         [&](int) { return v0(0) * v1(0) + v0(1) * v1(1) + v0(2) * v1(2); }},
        // cnd picks by r0.a > 0.5: r0 = v0 (alpha 0.6) first.
        {"cnd", {1, PDst(kPsR, 0), PSrc(kPsV, 0), 80, PDst(kPsR, 1), PSrc(kPsR, 0, 0, 0xFF), PSrc(kPsV, 1),
                 PSrc(kPsC, 0), 1, PDst(kPsR, 0), PSrc(kPsR, 1)},
         v1},
        {"_x2", {1, PDst(kPsR, 0, 0xF, 1), PSrc(kPsV, 0)}, [&](int i) { return 2 * v0(i); }},
        {"_x4", {1, PDst(kPsR, 0, 0xF, 2), PSrc(kPsV, 1)}, [&](int i) { return 4 * v1(i); }},
        {"_d2", {1, PDst(kPsR, 0, 0xF, 0xF), PSrc(kPsV, 0)}, [&](int i) { return v0(i) / 2; }},
        {"_sat", {2, PDst(kPsR, 0, 0xF, 0, true), PSrc(kPsV, 0), PSrc(kPsV, 1)},
         [&](int i) { return std::min(1.0, v0(i) + v1(i)); }},
        {"bias", {1, PDst(kPsR, 0), PSrc(kPsV, 0, 2)}, [&](int i) { return v0(i) - 0.5; }},
        {"bx2 in mad", {4, PDst(kPsR, 0), PSrc(kPsV, 0, 4), PSrc(kPsV, 1), PSrc(kPsV, 1)},
         [&](int i) { return 2 * (v0(i) - 0.5) * v1(i) + v1(i); }},
        {"invert", {1, PDst(kPsR, 0), PSrc(kPsV, 0, 6)}, [&](int i) { return 1 - v0(i); }},
        {"negate", {2, PDst(kPsR, 0), PSrc(kPsV, 1), PSrc(kPsV, 0, 1)}, [&](int i) { return v1(i) - v0(i); }},
        {"alpha replicate", {1, PDst(kPsR, 0), PSrc(kPsV, 0, 0, 0xFF)}, [&](int) { return v0(3); }},
        // ±1 range: 4 * 0.8 stays 1 inside, then halves to 0.5, not 1.6.
        {"range", {1, PDst(kPsR, 1, 0xF, 2), PSrc(kPsV, 0), 1, PDst(kPsR, 0, 0xF, 0xF), PSrc(kPsR, 1)},
         [&](int i) { return std::min(1.0, 4 * v0(i)) / 2; }},
        // Co-issue: the alpha half reads r0 as it was before the colour half.
        {"co-issue", {1, PDst(kPsR, 0), PSrc(kPsV, 0), 1, PDst(kPsR, 0, 0x7), PSrc(kPsV, 1), 0x40000000u | 2,
                      PDst(kPsR, 0, 0x8), PSrc(kPsR, 0, 0, 0x00), PSrc(kPsR, 0, 0, 0x00)},
         [&](int i) { return i < 3 ? v1(i) : 2 * v0(0); }},
        {"nop", {0, 1, PDst(kPsR, 0), PSrc(kPsC, 0)}, cv},
    };
    std::vector<V> quad{{0, 0, 0.5f, 1, d, sp}, {4, 0, 0.5f, 1, d, sp}, {4, 4, 0.5f, 1, d, sp},
                        {0, 0, 0.5f, 1, d, sp}, {4, 4, 0.5f, 1, d, sp}, {0, 4, 0.5f, 1, d, sp}};
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
    for (const Case &c : cases) {
        std::vector<DWORD> t{D3DPS_VERSION(1, 1), 81, PDst(kPsC, 0), PlatD3dRasterBits(k[0]), PlatD3dRasterBits(k[1]), PlatD3dRasterBits(k[2]), PlatD3dRasterBits(k[3])};
        t.insert(t.end(), c.body.begin(), c.body.end());
        t.push_back(0x0000FFFF);
        DWORD handle = 0;
        ASSERT_EQ(m_device->CreatePixelShader(t.data(), &handle), D3D_OK) << c.name << ": " << LogHas("");
        ASSERT_EQ(m_device->SetPixelShader(handle), D3D_OK);
        ClearTarget();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(V)), D3D_OK);
        uint32_t p = Pixel(1, 1);
        const int shifts[4] = {16, 8, 0, 24};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(Channel(p, shifts[i]), std::clamp(c.expected(i), 0.0, 1.0) * 255, 1.0)
                << c.name << " channel " << i;
        m_device->SetPixelShader(0);
        m_device->DeletePixelShader(handle);
    }
}

TEST_F(D3dRaster, PixelProgramsSampleAndKill) {
    IDirect3DTexture8 *t = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int i = 0; i < 4; ++i)
        static_cast<uint32_t *>(r.pBits)[(i / 2) * r.Pitch / 4 + i % 2] = Argb(255, 40 + i * 50, 0, 0);
    t->UnlockRect(0);
    m_device->SetTexture(0, t);
    // tex t0; texkill t1 (u negative left of x = 2); mul r0, t0, v0
    const DWORD program[] = {D3DPS_VERSION(1, 1), 66, PDst(kPsT, 0), 65, PDst(kPsT, 1),
                             5, PDst(kPsR, 0), PSrc(kPsT, 0), PSrc(kPsV, 0), 0x0000FFFF};
    DWORD handle = 0;
    ASSERT_EQ(m_device->CreatePixelShader(program, &handle), D3D_OK);
    ASSERT_EQ(m_device->SetPixelShader(handle), D3D_OK);
    struct V {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u0, v0, u1, v1;
    };
    const D3DCOLOR white = 0xFFFFFFFF;
    // 8x8 pixels over the 2x2 texture; the kill coordinate runs -0.25 .. 0.75.
    std::vector<V> q{{0, 0, 0.5f, 1, white, 0, 0, -0.25f, 0}, {8, 0, 0.5f, 1, white, 1, 0, 0.75f, 0},
                     {8, 8, 0.5f, 1, white, 1, 1, 0.75f, 0},  {0, 0, 0.5f, 1, white, 0, 0, -0.25f, 0},
                     {8, 8, 0.5f, 1, white, 1, 1, 0.75f, 0},  {0, 8, 0.5f, 1, white, 0, 1, -0.25f, 0}};
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q.data(), sizeof(V)), D3D_OK);
    // Pixel x samples u = x / 8: kill coordinate x / 8 - 0.25 < 0 for x < 2.
    EXPECT_EQ(Pixel(1, 1), 0u);
    EXPECT_EQ(Pixel(2, 1), Argb(255, 40, 0, 0));  // texel (0, 0)
    EXPECT_EQ(Pixel(5, 1), Argb(255, 90, 0, 0));  // texel (1, 0)
    EXPECT_EQ(Pixel(5, 6), Argb(255, 190, 0, 0));  // texel (1, 1)
    m_device->SetPixelShader(0);
    m_device->DeletePixelShader(handle);
    m_device->SetTexture(0, nullptr);
    t->Release();
}

// Dependent reads: coordinates computed from other texture registers. The
// read texture is 4x4 with texel (x, y) = (60x, 60y, 0), point sampled, so
// each case names the texel its published equation lands in.
TEST_F(D3dRaster, PixelProgramsReadTexturesAtComputedCoordinates) {
    auto make = [&](UINT size, D3DFORMAT format, const std::function<uint32_t(UINT, UINT)> &texel) {
        IDirect3DTexture8 *t = nullptr;
        EXPECT_EQ(m_device->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x) {
                uint8_t *row = static_cast<uint8_t *>(r.pBits) + y * UINT(r.Pitch);
                if (format == D3DFMT_V8U8) {
                    uint16_t v = uint16_t(texel(x, y));
                    memcpy(row + x * 2, &v, 2);
                } else {
                    uint32_t v = texel(x, y);
                    memcpy(row + x * 4, &v, 4);
                }
            }
        t->UnlockRect(0);
        return t;
    };
    IDirect3DTexture8 *grid = make(4, D3DFMT_A8R8G8B8, [](UINT x, UINT y) { return Argb(255, int(x) * 60, int(y) * 60, 0); });
    // (a, r, g, b) = (96, 224, 32, 160): ar reads (0.376, 0.878), gb (0.125, 0.627).
    IDirect3DTexture8 *source = make(1, D3DFMT_A8R8G8B8, [](UINT, UINT) { return Argb(96, 224, 32, 160); });
    // du = 64 / 127, dv = -32 / 127.
    IDirect3DTexture8 *bump = make(1, D3DFMT_V8U8, [](UINT, UINT) { return uint32_t(uint8_t(-32)) << 8 | 64u; });
    // bx2 of (255, 255, 0): the row vector (1, 1, -1).
    IDirect3DTexture8 *normal = make(1, D3DFMT_A8R8G8B8, [](UINT, UINT) { return Argb(255, 255, 255, 0); });
    // The bump matrix of stage 1: u += 0.5 du - 0.5 dv, v += 0.25 dv (the
    // transposed reading would land in another texel).
    const float mat[4] = {0.5f, 0.0f, -0.5f, 0.25f};  // 00, 01, 10, 11
    const D3DTEXTURESTAGESTATETYPE matStates[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                                   D3DTSS_BUMPENVMAT11};
    for (int i = 0; i < 4; ++i)
        m_device->SetTextureStageState(1, matStates[i], PlatD3dRasterBits(mat[i]));
    m_device->SetTextureStageState(1, D3DTSS_BUMPENVLSCALE, PlatD3dRasterBits(0.5f));
    m_device->SetTextureStageState(1, D3DTSS_BUMPENVLOFFSET, PlatD3dRasterBits(0.25f));
    // Coordinates: set 1 (0.25, 0.125, 0, 0), set 2 (0.5, 0.5, 0.375, 0),
    // set 3 (0.5, 0.5, 0, 1); texbem reads set 1 as (0.125, 0.625).
    const float sets[4][4] = {{0, 0, 0, 0}, {0.25f, 0.125f, 0, 0}, {0.5f, 0.5f, 0.375f, 0}, {0.5f, 0.5f, 0, 1}};
    const float bemSet[4] = {0.125f, 0.625f, 0, 0};
    // texm3x3spec and vspec: N = (0.375, 0.625, 1), eye E = (0, 0, 1),
    // R = 2 (N.E) / (N.N) N - E.
    const double n[3] = {0.375, 0.625, 1.0}, nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const double rx = 2 * n[2] / nn * n[0], ry = 2 * n[2] / nn * n[1];
    const int reflX = int(rx * 4), reflY = int(ry * 4);
    const double du = 64.0 / 127, dv = -32.0 / 127;
    const int bemX = int((0.125 + 0.5 * du - 0.5 * dv) * 4), bemY = int((0.625 + 0.25 * dv) * 4);
    struct Case {
        const char *name;
        IDirect3DTexture8 *stage0;
        bool bemCoords;
        std::vector<DWORD> body;  // after tex t0; the result register is the last t written
        uint32_t result;          // the read texture register
        int x, y;
        double scale;  // luminance
    } cases[] = {
        {"texreg2ar", source, false, {69, PDst(kPsT, 1), PSrc(kPsT, 0)}, 1, 1, 3, 1},
        {"texreg2gb", source, false, {70, PDst(kPsT, 1), PSrc(kPsT, 0)}, 1, 0, 2, 1},
        {"texbem", bump, true, {67, PDst(kPsT, 1), PSrc(kPsT, 0)}, 1, bemX, bemY, 1},
        // V8U8 has no luminance channel: it reads 1, so L = 0.5 + 0.25.
        {"texbeml", bump, true, {68, PDst(kPsT, 1), PSrc(kPsT, 0)}, 1, bemX, bemY, 0.75},
        {"texm3x2tex", normal, false, {71, PDst(kPsT, 1), PSrc(kPsT, 0, 4), 72, PDst(kPsT, 2), PSrc(kPsT, 0, 4)},
         2, 1, 2, 1},
        {"texm3x3tex", normal, false,
         {73, PDst(kPsT, 1), PSrc(kPsT, 0, 4), 73, PDst(kPsT, 2), PSrc(kPsT, 0, 4), 74, PDst(kPsT, 3),
          PSrc(kPsT, 0, 4)},
         3, 1, 2, 1},
        {"texm3x3spec", normal, false,
         {81, PDst(kPsC, 0), PlatD3dRasterBits(0), PlatD3dRasterBits(0), PlatD3dRasterBits(1), PlatD3dRasterBits(0), 73, PDst(kPsT, 1), PSrc(kPsT, 0, 4), 73,
          PDst(kPsT, 2), PSrc(kPsT, 0, 4), 76, PDst(kPsT, 3), PSrc(kPsT, 0, 4), PSrc(kPsC, 0)},
         3, reflX, reflY, 1},
        {"texm3x3vspec", normal, false,
         {73, PDst(kPsT, 1), PSrc(kPsT, 0, 4), 73, PDst(kPsT, 2), PSrc(kPsT, 0, 4), 77, PDst(kPsT, 3),
          PSrc(kPsT, 0, 4)},
         3, reflX, reflY, 1},
    };
    struct V {
        float x, y, z, rhw;
        float t[4][4];
    };
    const DWORD fvf = D3DFVF_XYZRHW | 4 * D3DFVF_TEX1 | 2u << 16 | 2u << 18 | 2u << 20 | 2u << 22;
    ASSERT_EQ(m_device->SetVertexShader(fvf), D3D_OK);
    for (const Case &c : cases) {
        std::vector<V> quad(6);
        const float corners[6][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {4, 4}, {0, 4}};
        for (int i = 0; i < 6; ++i) {
            quad[i] = V{corners[i][0], corners[i][1], 0.5f, 1, {}};
            memcpy(quad[i].t, sets, sizeof sets);
            if (c.bemCoords)
                memcpy(quad[i].t[1], bemSet, sizeof bemSet);
        }
        std::vector<DWORD> t{D3DPS_VERSION(1, 1), 66, PDst(kPsT, 0)};
        t.insert(t.end(), c.body.begin(), c.body.end());
        t.insert(t.end(), {1, PDst(kPsR, 0), PSrc(kPsT, c.result), 0x0000FFFF});
        DWORD handle = 0;
        ASSERT_EQ(m_device->CreatePixelShader(t.data(), &handle), D3D_OK) << c.name;
        ASSERT_EQ(m_device->SetPixelShader(handle), D3D_OK);
        m_device->SetTexture(0, c.stage0);
        m_device->SetTexture(c.result, grid);
        ClearTarget();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(V)), D3D_OK);
        uint32_t expected = Argb(255, int(c.x * 60 * c.scale + 0.5), int(c.y * 60 * c.scale + 0.5), 0);
        EXPECT_EQ(Pixel(1, 1), expected) << c.name;
        m_device->SetPixelShader(0);
        m_device->DeletePixelShader(handle);
        for (DWORD s = 0; s < 4; ++s)
            m_device->SetTexture(s, nullptr);
    }
    for (IDirect3DTexture8 *tex : {grid, source, bump, normal})
        tex->Release();
}

TEST_F(D3dRaster, LinesLightPixelsWhoseDiamondTheyLeave) {
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const D3DCOLOR c = 0x40404040;
    auto at = [&](float x, float y) { return TV{x, y, 0.5f, 1, c, 0, 0}; };
    struct Case {
        const char *what;
        D3DPRIMITIVETYPE type;
        std::vector<TV> v;
        Marks lit;
    } cases[] = {
        // Centre to centre: the start's diamond is left, the end's never is.
        {"rightwards", D3DPT_LINELIST, {at(1, 2), at(5, 2)}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"leftwards", D3DPT_LINELIST, {at(5, 2), at(1, 2)}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        // Corners between diamonds: column centres 1..4, rows round(0.5 + t / 2).
        {"diagonal", D3DPT_LINELIST, {at(0.5f, 0.5f), at(4.5f, 2.5f)}, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // A strip's joint is drawn once, by the segment that leaves it.
        {"strip", D3DPT_LINESTRIP, {at(1, 1), at(5, 1), at(5, 5)},
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}, {5, 4}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ClearTarget();
        UINT n = k.type == D3DPT_LINELIST ? UINT(k.v.size() / 2) : UINT(k.v.size() - 1);
        ASSERT_EQ(m_device->DrawPrimitiveUP(k.type, n, k.v.data(), sizeof(TV)), D3D_OK);
        Marks lit = Covered();
        std::sort(lit.begin(), lit.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        Marks expected = k.lit;
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(lit, expected);
        for (auto [x, y] : lit)
            EXPECT_EQ(Pixel(x, y), 0x40404040u) << x << "," << y;
    }
    // Wireframe draws a triangle's edges with the same rule.
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    ClearTarget();
    Draw({at(1, 1), at(9, 1), at(1, 9)});
    EXPECT_NE(Pixel(4, 1), 0u);
    EXPECT_NE(Pixel(1, 4), 0u);
    EXPECT_EQ(Pixel(3, 3), 0u);  // the inside stays empty
}

TEST_F(D3dRaster, PointsFillTheirSquareByTheTriangleRules) {
    // A point of size n covers the pixels whose centres lie in the square of
    // side n around it, top and left edges included, whatever the cull and
    // fill modes; a vertex outside the depth range drops the point.
    struct Case {
        const char *name;
        float size, x, y, z;
        DWORD cull, fill;
        Marks covered;
    } cases[] = {
        {"centre", 1, 10, 10, 0.5f, D3DCULL_CCW, D3DFILL_SOLID, {{10, 10}}},
        {"corner on a centre", 1, 10.5f, 10.5f, 0.5f, D3DCULL_CW, D3DFILL_SOLID, {{10, 10}}},
        {"three", 3, 20, 20, 0.5f, D3DCULL_CW, D3DFILL_WIREFRAME,
         {{19, 19}, {20, 19}, {21, 19}, {19, 20}, {20, 20}, {21, 20}, {19, 21}, {20, 21}, {21, 21}}},
        {"two", 2, 5, 5, 0.5f, D3DCULL_NONE, D3DFILL_SOLID, {{4, 4}, {5, 4}, {4, 5}, {5, 5}}},
        {"edge of the target", 3, 0, 0, 0.5f, D3DCULL_NONE, D3DFILL_SOLID, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"behind the far plane", 1, 10, 10, 1.5f, D3DCULL_NONE, D3DFILL_SOLID, {}},
    };
    for (const Case &c : cases) {
        ClearTarget();
        m_device->SetRenderState(D3DRS_POINTSIZE, PlatD3dRasterBits(c.size));
        m_device->SetRenderState(D3DRS_CULLMODE, c.cull);
        m_device->SetRenderState(D3DRS_FILLMODE, c.fill);
        const TV point{c.x, c.y, c.z, 1, 0xFF30A050, 0, 0};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(TV)), D3D_OK);
        EXPECT_EQ(Covered(), c.covered) << c.name;
        if (!c.covered.empty()) {
            EXPECT_EQ(Pixel(c.covered[0].first, c.covered[0].second), 0xFF30A050u) << c.name;
        }
    }
    // POINTSIZE_MAX bounds the size.
    ClearTarget();
    m_device->SetRenderState(D3DRS_POINTSIZE, PlatD3dRasterBits(9));
    m_device->SetRenderState(D3DRS_POINTSIZE_MAX, PlatD3dRasterBits(1));
    const TV points[2] = {{30, 30, 0.5f, 1, ~0u, 0, 0}, {40, 40, 0.5f, 1, ~0u, 0, 0}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(TV)), D3D_OK);
    EXPECT_EQ(Covered(), (Marks{{30, 30}, {40, 40}}));
}

TEST_F(D3dRaster, VertexBlendingWeighsTheWorldMatrices) {
    // Identity view and projection on the 64x64 viewport: screen x = 32 +
    // 32 x, y = 32 - 32 y. Each world matrix is a translation; the blended
    // position is the weighted sum, the last weight 1 minus the others.
    auto translate = [&](D3DTRANSFORMSTATETYPE which, float x, float y) {
        D3DMATRIX m{};
        for (int i = 0; i < 4; ++i)
            m.m[i][i] = 1.0f;
        m.m[3][0] = x;
        m.m[3][1] = y;
        m_device->SetTransform(which, &m);
    };
    translate(D3DTS_WORLDMATRIX(0), 0.5f, 0);
    translate(D3DTS_WORLDMATRIX(1), -0.25f, 0);
    translate(D3DTS_WORLDMATRIX(2), 0, 0.25f);
    translate(D3DTS_WORLDMATRIX(3), 0.5f, 0);
    translate(D3DTS_WORLDMATRIX(7), -0.25f, 0);
    const DWORD xyzb1 = 0x6, xyzb2 = 0x8, xyzb3 = 0xA;
    struct Case {
        const char *name;
        DWORD blend, fvf;
        bool indexed;
        std::vector<float> weights;
        uint32_t indices;
        std::pair<int, int> pixel;
    } cases[] = {
        // 0.25 (0.5) + 0.75 (-0.25) = -0.0625
        {"one weight", 1, xyzb1, false, {0.25f}, 0, {30, 32}},
        // x 0.5 (0.5) + 0.25 (-0.25) = 0.1875, y 0.25 (0.25) = 0.0625
        {"two weights", 2, xyzb2, false, {0.5f, 0.25f}, 0, {38, 30}},
        // indices 3 and 7 name the same translations as matrices 0 and 1
        {"indexed", 1, xyzb2 | D3DFVF_LASTBETA_UBYTE4, true, {0.25f}, 7u << 8 | 3u, {30, 32}},
        {"indexed two", 2, xyzb3 | D3DFVF_LASTBETA_UBYTE4, true, {0.5f, 0.25f}, 2u << 16 | 7u << 8 | 3u, {38, 30}},
    };
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    for (const Case &c : cases) {
        std::vector<uint8_t> vertex(12 + c.weights.size() * 4 + (c.indexed ? 4 : 0));
        const float position[3] = {0, 0, 0.5f};
        memcpy(vertex.data(), position, 12);
        memcpy(vertex.data() + 12, c.weights.data(), c.weights.size() * 4);
        if (c.indexed)
            memcpy(vertex.data() + 12 + c.weights.size() * 4, &c.indices, 4);
        m_device->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
        m_device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, c.indexed);
        ASSERT_EQ(m_device->SetVertexShader(c.fvf), D3D_OK) << c.name;
        ClearTarget();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, vertex.data(), UINT(vertex.size())), D3D_OK);
        EXPECT_EQ(Covered(), Marks{c.pixel}) << c.name;
    }
    m_device->SetRenderState(D3DRS_VERTEXBLEND, 0);
    m_device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
}

TEST_F(D3dRaster, UserPlanesClipInWorldSpaceForFixedFunction) {
    // World moves the quad right by 0.5; the plane -x >= 0 keeps world
    // x <= 0, which is screen x 16 .. 32 (object space would give 16 .. 48).
    D3DMATRIX world{};
    for (int i = 0; i < 4; ++i)
        world.m[i][i] = 1.0f;
    world.m[3][0] = 0.5f;
    m_device->SetTransform(D3DTS_WORLD, &world);
    const float plane[4] = {-1, 0, 0, 0};
    ASSERT_EQ(m_device->SetClipPlane(0, plane), D3D_OK);
    m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    std::vector<V> v{{-1, 1, 0.5f, ~0u}, {1, 1, 0.5f, ~0u}, {1, -1, 0.5f, ~0u},
                     {-1, 1, 0.5f, ~0u}, {1, -1, 0.5f, ~0u}, {-1, -1, 0.5f, ~0u}};
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(V)), D3D_OK);
    std::vector<uint32_t> p = Pixels();
    for (int x = 0; x < kPlatD3dRasterSize; ++x)
        EXPECT_EQ(p[size_t(30) * kPlatD3dRasterSize + x] != 0, x >= 16 && x < 32) << x;
}

TEST_F(D3dTexture, CubeFacesFollowThePublishedOrientation) {
    IDirect3DCubeTexture8 *cube = nullptr;
    ASSERT_EQ(m_device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT r;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &r, nullptr, 0), D3D_OK);
        for (int i = 0; i < 4; ++i)
            static_cast<uint32_t *>(r.pBits)[(i / 2) * r.Pitch / 4 + i % 2] = Argb(255, f * 40, i * 60, 0);
        cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
    }
    m_device->SetTexture(0, cube);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
        float s, t, r;
    };
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | (1u << 16)), D3D_OK);
    // Direction -> face and texel: s = sc / |ma|, t = tc / |ma| mapped to 0..1.
    struct Case {
        float d[3];
        int face, texel;  // texel index y * 2 + x
    } cases[] = {
        {{1, -0.5f, -0.5f}, 0, 3},  // +X: sc = -z, tc = -y
        {{-1, -0.5f, 0.5f}, 1, 3},  // -X: sc = z, tc = -y
        {{0.5f, 1, 0.5f}, 2, 3},    // +Y: sc = x, tc = z
        {{0.5f, -1, -0.5f}, 3, 3},  // -Y: sc = x, tc = -z
        {{0.5f, -0.5f, 1}, 4, 3},   // +Z: sc = x, tc = -y
        {{-0.5f, 0.5f, -1}, 5, 1},  // -Z: sc = -x (0.5), tc = -y (-0.5)
    };
    for (const Case &c : cases) {
        std::vector<V> q;
        for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {4, 4}, {0, 0}, {4, 4}, {0, 4}})
            q.push_back({float(x), float(y), 0.5f, 1, ~0u, c.d[0], c.d[1], c.d[2]});
        ClearTarget();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q.data(), sizeof(V)), D3D_OK);
        EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, Argb(0, c.face * 40, c.texel * 60, 0)) << "face " << c.face;
    }
    m_device->SetTexture(0, nullptr);
    cube->Release();
}

TEST_F(D3dTexture, BumpMappingMovesTheNextStagesCoordinates) {
    // Stage 1: four texels across; stage 0: V8U8 du = 127/127 = 1.
    IDirect3DTexture8 *colour = nullptr, *bump = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &colour), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(colour->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<uint32_t *>(r.pBits)[y * r.Pitch / 4 + x] = Argb(255, x * 60, 0, 0);
    colour->UnlockRect(0);
    ASSERT_EQ(bump->LockRect(0, &r, nullptr, 0), D3D_OK);
    static_cast<uint16_t *>(r.pBits)[0] = 127;  // du = 1, dv = 0
    bump->UnlockRect(0);
    m_device->SetTexture(0, bump);
    m_device->SetTexture(1, colour);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    float m00 = 0.5f;  // u moves by half the texture: two texels
    DWORD bits;
    memcpy(&bits, &m00, 4);
    m_device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, bits);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    ClearTarget();
    Textured(-0.5f, -0.5f, 4, 0, 1);  // pixel x samples texel x + 2 (wrapping)
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Channel(Pixel(x, 1), 16), ((x + 2) % 4) * 60) << x;
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, nullptr);
    colour->Release();
    bump->Release();
}

TEST_F(D3dTexture, BumpLuminanceScalesTheNextStagesColour) {
    // L = clamp(luminance * LSCALE + LOFFSET, 0, 1); V8U8 reads luminance 1.
    IDirect3DTexture8 *colour = nullptr, *bump = nullptr;
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &colour), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(colour->LockRect(0, &r, nullptr, 0), D3D_OK);
    static_cast<uint32_t *>(r.pBits)[0] = Argb(200, 200, 100, 40);
    colour->UnlockRect(0);
    ASSERT_EQ(bump->LockRect(0, &r, nullptr, 0), D3D_OK);
    static_cast<uint16_t *>(r.pBits)[0] = 0;
    bump->UnlockRect(0);
    m_device->SetTexture(0, bump);
    m_device->SetTexture(1, colour);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    const struct {
        float scale, offset;
        double l;
    } cases[] = {{0.5f, 0.25f, 0.75}, {2.0f, 0.0f, 1.0}, {0.5f, -1.0f, 0.0}};
    for (const auto &c : cases) {
        float values[2] = {c.scale, c.offset};
        DWORD bits[2];
        memcpy(bits, values, sizeof bits);
        m_device->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, bits[0]);
        m_device->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, bits[1]);
        ClearTarget();
        Textured(-0.5f, -0.5f, 4, 0, 1);
        auto scaled = [&](int v) { return int(std::lround(v * c.l)); };
        EXPECT_EQ(Pixel(1, 1), Argb(200, scaled(200), scaled(100), scaled(40))) << c.scale << " " << c.offset;
    }
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, nullptr);
    colour->Release();
    bump->Release();
}

TEST_F(D3dRaster, RandomStatesAndExtremeVerticesNeverReachOutsideMemory) {
    // A seeded stand-in for the fuzz target: every draw succeeds and the
    // sanitizers see no access outside a resource.
    IDirect3DTexture8 *textures[3] = {};
    ASSERT_EQ(m_device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &textures[0]), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(5, 3, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &textures[1]), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(16, 16, 0, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &textures[2]), D3D_OK);
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const float extremes[] = {0.0f, 1.0f, -1.0f, 1e30f, -1e30f, 1e-30f, std::nanf(""), INFINITY, -INFINITY, 63.99f};
    auto value = [&](float scale) {
        return next() % 4 == 0 ? extremes[next() % 10] : float(int(next() % 2000) - 1000) / 1000.0f * scale;
    };
    for (int round = 0; round < 300; ++round) {
        m_device->SetRenderState(D3DRS_CULLMODE, 1 + next() % 3);
        m_device->SetRenderState(D3DRS_FILLMODE, 2 + next() % 2);
        m_device->SetRenderState(D3DRS_ZENABLE, next() % 2);
        m_device->SetRenderState(D3DRS_ZFUNC, 1 + next() % 8);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, next() % 2);
        m_device->SetRenderState(D3DRS_SRCBLEND, 1 + next() % 13);
        m_device->SetRenderState(D3DRS_DESTBLEND, 1 + next() % 13);
        m_device->SetRenderState(D3DRS_STENCILENABLE, next() % 2);
        m_device->SetRenderState(D3DRS_STENCILPASS, 1 + next() % 8);
        m_device->SetRenderState(D3DRS_FOGENABLE, next() % 2);
        m_device->SetRenderState(D3DRS_FOGTABLEMODE, next() % 4);
        m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, next() % 4);
        m_device->SetRenderState(D3DRS_LIGHTING, next() % 2);
        for (DWORD stage = 0; stage < 2; ++stage) {
            m_device->SetTexture(stage, next() % 4 ? textures[next() % 3] : nullptr);
            m_device->SetTextureStageState(stage, D3DTSS_COLOROP, 1 + next() % 26);
            m_device->SetTextureStageState(stage, D3DTSS_COLORARG1, next() % 6 | (next() % 4) << 4);
            m_device->SetTextureStageState(stage, D3DTSS_ADDRESSU, 1 + next() % 5);
            m_device->SetTextureStageState(stage, D3DTSS_MINFILTER, next() % 4);
            m_device->SetTextureStageState(stage, D3DTSS_MIPFILTER, next() % 3);
            DWORD bias = next();
            m_device->SetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, bias);
            m_device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, next() % 2 ? 0 : 3 | D3DTTFF_PROJECTED);
        }
        std::vector<TV> v(6);
        for (TV &t : v)
            t = {value(80), value(80), value(1), value(2), next(), value(4), value(4)};
        static const D3DPRIMITIVETYPE kTypes[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                                  D3DPT_LINELIST, D3DPT_LINESTRIP};
        D3DPRIMITIVETYPE type = kTypes[next() % 5];
        UINT n = type == D3DPT_TRIANGLELIST ? 2 : type == D3DPT_LINELIST ? 3 : type == D3DPT_LINESTRIP ? 5 : 4;
        ASSERT_EQ(m_device->SetVertexShader(next() % 2 ? kD3dTvFvf : D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 | 0x40000),
                  D3D_OK);
        ASSERT_EQ(m_device->DrawPrimitiveUP(type, n, v.data(), sizeof(TV)), D3D_OK) << round;
    }
    for (DWORD stage = 0; stage < 2; ++stage)
        m_device->SetTexture(stage, nullptr);
    for (IDirect3DTexture8 *t : textures)
        t->Release();
}

TEST_F(D3dRaster, ViewportDepthRangeAndBiasMoveDepth) {
    m_device->SetRenderState(D3DRS_ZENABLE, 1);
    // Clip z 0.5 through MinZ 0.5 .. MaxZ 1 lands at 0.75.
    D3DVIEWPORT8 vp{0, 0, kPlatD3dRasterSize, kPlatD3dRasterSize, 0.5f, 1.0f};
    m_device->SetViewport(&vp);
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    std::vector<V> v{{-1, 1, 0.5f, ~0u}, {1, 1, 0.5f, ~0u}, {1, -1, 0.5f, ~0u}};
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v.data(), sizeof(V)), D3D_OK);
    ASSERT_EQ(m_device->SetVertexShader(kD3dTvFvf), D3D_OK);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    Draw(Quad(60, 0, 64, 4, 0xFF00FF00, 0.76f));  // behind 0.75
    EXPECT_EQ(Pixel(62, 2), 0xFFFFFFFFu);
    Draw(Quad(60, 0, 64, 4, 0xFF0000FF, 0.74f));  // in front
    EXPECT_EQ(Pixel(62, 2), 0xFF0000FFu);
    // Equal depth fails LESS; ZBIAS 1 pulls it in front.
    Draw(Quad(60, 0, 64, 4, 0xFFFF0000, 0.74f));
    EXPECT_EQ(Pixel(62, 2), 0xFF0000FFu);
    m_device->SetRenderState(D3DRS_ZBIAS, 1);
    Draw(Quad(60, 0, 64, 4, 0xFFFF0000, 0.74f));
    EXPECT_EQ(Pixel(62, 2), 0xFFFF0000u);
}

TEST_F(D3dTexture, DrawingIntoATextureThenSamplingItSeesTheDrawing) {
    IDirect3DTexture8 *target = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8 *level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(m_device->SetRenderTarget(level, nullptr), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    Draw(Quad(2, 0, 4, 4, 0xFFC0C0C0));  // the right half
    ASSERT_EQ(m_device->SetRenderTarget(m_rt, m_ds), D3D_OK);
    m_device->SetTexture(0, target);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ClearTarget();
    Textured(-0.5f, -0.5f, 4, 0, 1);
    EXPECT_EQ(Pixel(1, 1), 0xFF102030u);
    EXPECT_EQ(Pixel(2, 1), 0xFFC0C0C0u);
    m_device->SetTexture(0, nullptr);
    level->Release();
    target->Release();
}

TEST_F(D3dTexture, AnisotropicTapsKeepTheDetailOfTheShorterAxis) {
    // Level colours as in the mip test; a 4x16-pixel quad over the 16x16
    // texture is minified 4x across and 1x down.
    auto level = [](UINT l, UINT, UINT) { return Argb(255, int(l) * 50, 0, 0); };
    IDirect3DTexture8 *t = Make(16, 5, level);
    m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    auto drawn = [&]() {
        ClearTarget();
        Draw({{8, 8, 0.5f, 1, ~0u, 0, 0}, {12, 8, 0.5f, 1, ~0u, 1, 0}, {12, 24, 0.5f, 1, ~0u, 1, 1},
              {8, 8, 0.5f, 1, ~0u, 0, 0}, {12, 24, 0.5f, 1, ~0u, 1, 1}, {8, 24, 0.5f, 1, ~0u, 0, 1}});
        return Channel(Pixel(9, 12), 16);
    };
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    EXPECT_EQ(drawn(), 100);  // isotropic: the longer axis, level 2
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
    m_device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 4);
    EXPECT_EQ(drawn(), 0);  // four taps: level 0
    m_device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 2);
    EXPECT_EQ(drawn(), 50);  // two taps: level 1
    t->Release();
}
