// The device's drawing against images made by an independent numpy/Pillow
// model of the published rules (golden/make_goldens.py; its outputs and
// versions are committed, so this test needs neither). Exact where a value
// is constant over the primitive; one step per channel where it is
// interpolated or filtered.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PlatD3dTestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

#include "golden/cases.inc"

// Edge in pixels of the images the checks read unless they pass their own size. Rgba takes the
// surface's row length from m_edge, so an image may be smaller than the target but not larger.
constexpr int kSize = 64;

using TV = D3dTv;

// The texel pattern the model uses (uint32 arithmetic on both sides).
uint32_t TexelHash(uint32_t x, uint32_t y) { return ((x * 73856093u) ^ (y * 19349663u)) * 2654435761u; }

// SetRenderState takes a DWORD, so a float state travels as its bit pattern: 1.0f goes in as
// 0x3F800000, where a plain conversion would give 1.
DWORD PlatD3dGoldenBits(float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

// Reads exactly `bytes` bytes from the golden directory. A missing or short file records a failure
// and gives an empty vector, so callers have to test for empty before they index the result.
std::vector<uint8_t> ReadGolden(const std::string &name, size_t bytes) {
    std::string path = std::string(VdSourceDir()) + "/tests/Platform/D3d/golden/" + name;
    std::vector<uint8_t> out(bytes);
    FILE *f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    // EXPECT_NE only records the failure and carries on, so the null handle still has to be turned
    // away here.
    if (!f)
        return {};
    size_t got = fread(out.data(), 1, bytes, f);
    fclose(f);
    EXPECT_EQ(got, bytes) << path;
    return got == bytes ? out : std::vector<uint8_t>{};
}

}  // namespace

// Fixture that draws into the base's render target, reads the surface back and compares the bytes
// with a committed image. It owns at most one texture, m_texture, bound to stage 0.
class D3dGolden : public D3dTargetTest {
  protected:
    void SetUp() override {
        D3dTargetTest::SetUp();
        // The shapes share one depth and Clear resets the colour target alone, so a depth test
        // would let old contents decide which shapes appear. With it off, a later shape lands on
        // top of an earlier one.
        m_device->SetRenderState(D3DRS_ZENABLE, 0);
    }
    void TearDown() override {
        if (m_texture)
            m_texture->Release();
        D3dTargetTest::TearDown();
    }
    // A fatal assertion in a helper leaves the helper, not the test that called it; the test goes
    // on and is marked as failed.
    void Clear(D3DCOLOR c) { ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0), D3D_OK); }
    // `count` is in primitives, and `v` must hold enough vertices for them: three per triangle in
    // a list, count + 2 for a strip, two per line.
    void Draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<TV> &v) {
        ASSERT_EQ(m_device->DrawPrimitiveUP(type, count, v.data(), sizeof(TV)), D3D_OK);
    }
    // `p` holds x0, y0, x1, y1, x2, y2 in target pixels. All three corners carry the same colour,
    // so nothing is interpolated and the result can be compared with tolerance 0.
    void Triangle(const float p[6], D3DCOLOR c) {
        Draw(D3DPT_TRIANGLELIST, 1, {{p[0], p[1], 0.5f, 1, c, 0, 0}, {p[2], p[3], 0.5f, 1, c, 0, 0},
                                     {p[4], p[5], 0.5f, 1, c, 0, 0}});
    }
    // Corners go top left, top right, bottom left, bottom right, as a strip needs. Pixel centres
    // lie on whole coordinates and right and bottom edges are excluded, so x from 2 to 6 covers
    // pixels 2 to 5, and -0.5 to 63.5 covers 0 to 63.
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR c, float u1 = 1, float v1 = 1) {
        Draw(D3DPT_TRIANGLESTRIP, 2, {{x0, y0, 0.5f, 1, c, 0, 0}, {x1, y0, 0.5f, 1, c, u1, 0},
                                      {x0, y1, 0.5f, 1, c, 0, v1}, {x1, y1, 0.5f, 1, c, u1, v1}});
    }
    // The top-left w x h pixels as R, G, B, A bytes.
    std::vector<uint8_t> Rgba(int w = kSize, int h = kSize) {
        std::vector<uint32_t> pixels = D3dReadSurface(m_rt);
        std::vector<uint8_t> out(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The source row is m_edge pixels long while the output row is w. Using w for both
                // would shear the image whenever a test reads just a corner, such as the 16x16
                // block formats.
                uint32_t p = pixels[size_t(y) * m_edge + x];
                uint8_t *o = &out[(size_t(y) * w + x) * 4];
                // Unpacks A8R8G8B8 into the byte order of the golden files: 0x12345678 becomes 34
                // 56 78 12.
                o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p), o[3] = uint8_t(p >> 24);
            }
        return out;
    }
    // Compares the target with a golden image; reports the first mismatches.
    void ExpectGolden(const std::string &name, int tolerance, int w = kSize, int h = kSize) {
        // Tolerance is the largest difference allowed in each of the four channels, alpha
        // included; one channel beyond it makes the whole pixel bad.
        SCOPED_TRACE(name);
        std::vector<uint8_t> want = ReadGolden(name + ".rgba", size_t(w) * h * 4);
        // ReadGolden has already recorded the failure, so a second report would add nothing.
        if (want.empty())
            return;
        std::vector<uint8_t> got = Rgba(w, h);
        int bad = 0;
        std::string first;
        for (size_t i = 0; i < want.size(); i += 4) {
            bool differs = false;
            for (int c = 0; c < 4; ++c)
                differs |= std::abs(int(got[i + c]) - int(want[i + c])) > tolerance;
            // The increment runs for differing pixels only, because && stops early. Every bad
            // pixel is counted, but just the first four are written out.
            if (differs && bad++ < 4) {
                char line[128];
                // i steps through bytes, so i / 4 is the pixel number. At width 64, i = 520 is
                // pixel 130, which is reported as (2,2).
                snprintf(line, sizeof line, " (%d,%d) got %02x%02x%02x%02x want %02x%02x%02x%02x", int(i / 4) % w,
                         int(i / 4) / w, got[i], got[i + 1], got[i + 2], got[i + 3], want[i], want[i + 1],
                         want[i + 2], want[i + 3]);
                first += line;
            }
        }
        EXPECT_EQ(bad, 0) << "pixels beyond " << tolerance << " per channel:" << first;
    }
    // A texture of `levels` levels filled by fill(level, x, y) -> A8R8G8B8.
    template <typename Fill>
    void BindTexture(UINT edge, UINT levels, Fill fill) {
        // This overwrites m_texture without releasing it, so a test that binds a second texture
        // must call DropTexture first.
        m_texture = D3dFilledTexture(m_device, edge, levels, D3DPOOL_MANAGED, fill);
        ASSERT_NE(m_texture, nullptr);
        m_device->SetTexture(0, m_texture);
        D3dTextureOnly(m_device);
    }
    // Minification and magnification get the same filter, so a sample is filtered alike whichever
    // side of one texel per pixel it falls on.
    void Filters(DWORD minMag, DWORD mip) {
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, minMag);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, minMag);
        m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
    }
    // Unbinds before releasing, then clears the pointer so that TearDown does not release the same
    // texture again.
    void DropTexture() {
        m_device->SetTexture(0, nullptr);
        if (m_texture)
            m_texture->Release();
        m_texture = nullptr;
    }

    // The fixture's own reference. Null means there is nothing to release, which lets TearDown run
    // after a test without textures or one that stopped half way.
    IDirect3DTexture8 *m_texture = nullptr;
};

TEST_F(D3dGolden, TrianglesCoverCentresInsideAndOnTopLeftEdgesOnce) {
    Clear(0);
    // The triangles accumulate in one target and a single image checks them all, so their order
    // matters wherever two overlap.
    for (const auto &t : kTriEdges)
        Triangle(t, 0xFFFFFFFF);
    ExpectGolden("tri_edges", 0);

    Clear(0xFF000000);
    // Passing &t.x0 hands over the six coordinates as one run of floats, so GoldenTri has to keep
    // them adjacent and in x, y order.
    for (const GoldenTri &t : kTriRandom)
        Triangle(&t.x0, t.colour);
    ExpectGolden("tri_random", 0);

    // Additive: a pixel covered twice would read 0x80.
    Clear(0);
    // Blending is switched on only for this third part; the two images above rely on plain
    // overwriting. With ONE and ONE a pixel covered once reads 0x40 and a gap between neighbours
    // stays 0.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    for (const auto &t : kTriShared)
        Triangle(t, 0x40404040);
    ExpectGolden("tri_shared", 0);
}

TEST_F(D3dGolden, PointAndBilinearSamplesMatchTheModel) {
    // 8x8 magnified eightfold: point samples are exact, bilinear (WRAP at
    // the borders) within one step.
    BindTexture(8, 1, [](UINT, UINT x, UINT y) { return TexelHash(x, y); });
    Filters(D3DTEXF_POINT, D3DTEXF_NONE);
    Clear(0);
    // The half-pixel shift puts pixel x at u = (x + 0.5) / 64. Over eight texels, pixel 7 falls at
    // 0.9375 in texel 0 and pixel 8 at 1.0625 in texel 1, so every texel fills exactly eight
    // pixels.
    Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFF);
    ExpectGolden("tex_point", 0);
    Filters(D3DTEXF_LINEAR, D3DTEXF_NONE);
    Clear(0);
    Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFF);
    // At pixel 0 the sample lies 0.4375 texel left of the first centre, so WRAP brings in texel 7
    // with weight 0.4375 beside texel 0 with 0.5625.
    ExpectGolden("tex_bilinear", 1);
    DropTexture();
    // One texel per pixel: every bilinear sample falls on a texel centre.
    BindTexture(64, 1, [](UINT, UINT x, UINT y) { return TexelHash(x, y); });
    Filters(D3DTEXF_LINEAR, D3DTEXF_NONE);
    Clear(0);
    Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFF);
    ExpectGolden("tex_bilinear_centres", 1);
}

TEST_F(D3dGolden, MipLevelsFollowTheFootprintOfAMinifiedChecker) {
    // Static storage lets the fill lambda below use the table without capturing it. Entry 0 is a
    // placeholder, since level 0 gets the checker; the other levels are flat colours that reveal
    // which level was sampled.
    static const uint32_t colours[9] = {0,          0xFFC03020, 0xFF20C040, 0xFF3050E0, 0xFFE0E020,
                                        0xFF20E0E0, 0xFFE020E0, 0xFF808080, 0xFF404040};
    // Nine levels take a 256 edge down to 1.
    BindTexture(256, 9, [](UINT level, UINT x, UINT y) -> uint32_t {
        return level ? colours[level] : (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
    });
    // The footprint is the number of level 0 texels that one pixel steps over, the same in both
    // directions.
    struct Strip {
        float footprint;
        DWORD mip;
    };
    auto draw = [&](std::vector<Strip> strips) {
        Clear(0);
        for (size_t s = 0; s < strips.size(); ++s) {
            Filters(D3DTEXF_POINT, strips[s].mip);
            float y0 = float(8 * s) - 0.5f, f = strips[s].footprint;
            // 64 pixels at footprint f span 64 * f of the 256 texels, and 8 rows span 8 * f.
            // Footprint 4 thus gives u1 = 1 and v1 = 0.125; the ratio must match on both axes or
            // the level would depend on the axis.
            Quad(-0.5f, y0, 63.5f, y0 + 8, 0xFFFFFFFF, 64 * f / 256, 8 * f / 256);
        }
    };
    // The level is log2 of the footprint, rounded to the nearest: 1, 2, 4, 8 and 16 give levels 0
    // to 4, 2.46 (1.30) gives 1 and 6.5 (2.70) gives 3. Footprint 0.5 magnifies and stays on level
    // 0.
    draw({{1, D3DTEXF_POINT}, {2, D3DTEXF_POINT}, {4, D3DTEXF_POINT}, {8, D3DTEXF_POINT},
          {2.46f, D3DTEXF_POINT}, {6.5f, D3DTEXF_POINT}, {16, D3DTEXF_POINT}, {0.5f, D3DTEXF_POINT}});
    ExpectGolden("tex_mip_point", 0);
    // These footprints are 2 to the power 1.5 and 2.25. The first strip is an even mix of levels 1
    // and 2, about 0x707830 in RGB; the second takes three quarters of level 2 and one quarter of
    // level 3.
    draw({{2.8284271247461903f, D3DTEXF_LINEAR}, {4.756828460010884f, D3DTEXF_LINEAR}});
    ExpectGolden("tex_mip_linear", 1);
}

TEST_F(D3dGolden, EveryBlendFactorPairOverAKnownDestination) {
    Clear(0x9040A070);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    for (DWORD s = 1; s <= 11; ++s)
        for (DWORD d = 1; d <= 11; ++d) {
            m_device->SetRenderState(D3DRS_SRCBLEND, s);
            m_device->SetRenderState(D3DRS_DESTBLEND, d);
            // Cells are 4 pixels wide on a pitch of 5, so none overlap and each factor pair blends
            // with the cleared colour, not with an earlier result. The last cell starts at 52 and
            // ends before the row at 57 used below.
            float x = float(2 + 5 * (s - 1)), y = float(2 + 5 * (d - 1));
            // Source ONE with destination ZERO (s = 2, d = 1) must leave this colour unchanged, in
            // the cell at (7, 2).
            Quad(x, y, x + 4, y + 4, 0x64C83096);
        }
    // The source factors that set both; the destination factor is ignored.
    const DWORD both[2] = {D3DBLEND_BOTHSRCALPHA, D3DBLEND_BOTHINVSRCALPHA};
    for (int i = 0; i < 2; ++i) {
        m_device->SetRenderState(D3DRS_SRCBLEND, both[i]);
        // ZERO differs from the factor that the source setting implies, so a device that still
        // heeded it would lose the background's share and miss the golden.
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        Quad(float(2 + 5 * i), 57, float(6 + 5 * i), 61, 0x64C83096);
    }
    ExpectGolden("blend", 0);
}

TEST_F(D3dGolden, AlphaTestAtTheReferenceAndOneEitherSideForEachFunction) {
    Clear(0xFF102030);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    // Each row is a reference and the alpha drawn against it. 0x7F against 0x80 passes LESS,
    // LESSEQUAL, NOTEQUAL and ALWAYS; the rows with 0 and 0xFF test the ends of the range.
    const DWORD rows[7][2] = {{0x80, 0x7F}, {0x80, 0x80}, {0x80, 0x81}, {0, 0}, {0, 1}, {0xFF, 0xFE}, {0xFF, 0xFF}};
    for (int row = 0; row < 7; ++row)
        for (DWORD cmp = D3DCMP_NEVER; cmp <= D3DCMP_ALWAYS; ++cmp) {
            m_device->SetRenderState(D3DRS_ALPHAREF, rows[row][0]);
            m_device->SetRenderState(D3DRS_ALPHAFUNC, cmp);
            float x = float(1 + 8 * (cmp - 1)), y = float(1 + 8 * row);
            // The shift binds tighter than the OR, so the row's alpha becomes the top byte: 0x7F
            // gives 0x7FF0E0D0. Cells are 6 pixels on a pitch of 8, leaving background between
            // them.
            Quad(x, y, x + 6, y + 6, rows[row][1] << 24 | 0xF0E0D0);
        }
    ExpectGolden("alpha_test", 0);
}

TEST_F(D3dGolden, LinearVertexFogRampsOnEyeDepth) {
    struct V {
        float x, y, z;
        D3DCOLOR colour;
    };
    // With three identity matrices the vertices are already in clip space, and their z is the eye
    // depth that the fog uses.
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1;
    m_device->SetTransform(D3DTS_WORLD, &identity);
    m_device->SetTransform(D3DTS_VIEW, &identity);
    m_device->SetTransform(D3DTS_PROJECTION, &identity);
    m_device->SetRenderState(D3DRS_FOGENABLE, 1);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFF2040C0);
    m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // With start 0 and end 1 the factor is 1 - z, that is 0.75 at the left edge and 0.25 at the
    // right.
    m_device->SetRenderState(D3DRS_FOGSTART, PlatD3dGoldenBits(0.0f));
    m_device->SetRenderState(D3DRS_FOGEND, PlatD3dGoldenBits(1.0f));
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    const D3DCOLOR c = 0xC0E0A020;
    // Red runs from 0.75 * 0xE0 + 0.25 * 0x20 = 0xB0 at the left edge to 0x50 at the right. Fog
    // leaves alpha alone, so 0xC0 stays.
    const V quad[4] = {{-1, 1, 0.25f, c}, {1, 1, 0.75f, c}, {-1, -1, 0.25f, c}, {1, -1, 0.75f, c}};
    Clear(0);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    ExpectGolden("fog_linear", 1);
}

TEST_F(D3dGolden, StencilOperationsSaturateOrWrapAtBothEnds) {
    Clear(0);
    const DWORD starts[4] = {0, 1, 254, 255};
    for (int32_t col = 0; col < 4; ++col) {
        // Four columns 16 pixels wide each get their own starting stencil value; the rows below
        // then apply one operation each across all four.
        D3DRECT r{16 * col, 0, 16 * col + 16, kSize};
        ASSERT_EQ(m_device->Clear(1, &r, D3DCLEAR_STENCIL, 0, 1.0f, starts[col]), D3D_OK);
    }
    const DWORD ops[8] = {D3DSTENCILOP_INCRSAT, D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR,
                          D3DSTENCILOP_INVERT,  D3DSTENCILOP_REPLACE, D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP};
    m_device->SetRenderState(D3DRS_STENCILENABLE, 1);
    // ALWAYS, with the depth test off, sends every covered pixel to the PASS operation, so the
    // fail operations need no setting.
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRS_STENCILREF, 0x5A);
    for (int row = 0; row < 8; ++row) {
        // Each operation runs twice to get past the end of the range. From 254, INCRSAT goes 255,
        // 255 while INCR goes 255, 0; from 1, DECR goes 0, 255. INVERT comes back to its start.
        m_device->SetRenderState(D3DRS_STENCILPASS, ops[row]);
        for (int twice = 0; twice < 2; ++twice)
            Quad(0, float(8 * row), kSize, float(8 * row + 8), 0xFF000000);
    }
    // Show each value by an EQUAL pass of its own colour.
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // Each pixel matches exactly one k, so its colour names its stencil value: 0x5A shows as
    // 0xFF5AA50F. KEEP, set above, stops these 256 passes from altering what they read.
    for (DWORD k = 0; k < 256; ++k) {
        m_device->SetRenderState(D3DRS_STENCILREF, k);
        Quad(0, 0, kSize, kSize, 0xFF000000 | k << 16 | (255 - k) << 8 | (k ^ 0x55));
    }
    ExpectGolden("stencil", 0);
}

TEST_F(D3dGolden, AliasedLinesLightThePixelsWhoseDiamondsTheyLeave) {
    Clear(0);
    // Without the last pixel a line does not light the one holding its end point, so only diamonds
    // that the line leaves count.
    m_device->SetRenderState(D3DRS_LASTPIXEL, 0);
    // The lines reuse the triangle record and read its first two points; the third is ignored.
    for (const GoldenTri &l : kLines)
        Draw(D3DPT_LINELIST, 1, {{l.x0, l.y0, 0.5f, 1, l.colour, 0, 0}, {l.x1, l.y1, 0.5f, 1, l.colour, 0, 0}});
    ExpectGolden("lines", 0);
}

TEST_F(D3dGolden, BlockFormatsPointSampleAsPillowDecodesThem) {
    // A 16x16 image is 16 blocks of 4x4 texels. DXT1 takes 8 bytes a block, 128 in all; DXT3 and
    // DXT5 take 16, so 256 each.
    std::vector<uint8_t> blocks = ReadGolden("dxt_blocks.bin", 128 + 256 + 256);
    ASSERT_FALSE(blocks.empty());
    struct Format {
        D3DFORMAT format;
        const char *golden;
        size_t offset, bytes;
    } formats[] = {{D3DFMT_DXT1, "dxt1", 0, 128}, {D3DFMT_DXT3, "dxt3", 128, 256}, {D3DFMT_DXT5, "dxt5", 384, 256}};
    Filters(D3DTEXF_POINT, D3DTEXF_NONE);
    for (const Format &f : formats) {
        SCOPED_TRACE(f.golden);
        ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, f.format, D3DPOOL_MANAGED, &m_texture), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(m_texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // One row of four blocks is 32 bytes for DXT1 and 64 for the others. Rows are copied one
        // at a time because Pitch, here the step between block rows, may exceed that.
        const size_t row = f.bytes / 4;  // four rows of blocks
        for (size_t r = 0; r < 4; ++r)
            memcpy(static_cast<uint8_t *>(locked.pBits) + r * locked.Pitch, &blocks[f.offset + r * row], row);
        m_texture->UnlockRect(0);
        m_device->SetTexture(0, m_texture);
        // Colour and alpha both come from the texture alone, so the quad's white diffuse does not
        // enter the result.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        // A non-zero background, alpha included, tells a transparent texel that was written as
        // zero from a pixel that was never drawn.
        Clear(0x12345678);
        Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFF);
        ExpectGolden(f.golden, 1, 16, 16);
        if (f.format == D3DFMT_DXT1) {
            // The three-colour mode's index 3 is transparent black, exactly.
            std::vector<uint8_t> want = ReadGolden("dxt1.rgba", 16 * 16 * 4), got = Rgba(16, 16);
            int transparent = 0;
            // The golden's alpha picks the texels to check, so this second look is exact where
            // ExpectGolden allowed one step.
            for (size_t i = 0; i < want.size(); i += 4)
                if (want[i + 3] == 0) {
                    ++transparent;
                    EXPECT_EQ(memcmp(&got[i], "\0\0\0\0", 4), 0) << "texel " << i / 4;
                }
            // Without this, an image with no transparent texel would pass the loop above without
            // checking anything.
            EXPECT_GT(transparent, 0);
        }
        DropTexture();
    }
}

// Coverage beside Mesa's llvmpipe: bench/gl/GlRef.cpp drew seeded meshes with
// the half-pixel shift onto GL's centres and wrote which triangle (1..255)
// covers each pixel of a 128x128 target (golden/gl/). The two may differ
// only on edge pixels (where the GL mask changes between neighbours), where
// sub-pixel arithmetic can place a centre on the other side; at most 0.5 %
// of them.
class D3dGlCoverage : public D3dGolden {
  protected:
    static constexpr int kEdge = 128;
    void SetUp() override {
        // The edge has to be set before the base set-up runs, so that the target is made with 128
        // pixels a side. Rgba uses the same value as the row length.
        m_edge = kEdge;
        D3dGolden::SetUp();
    }
    // The triangle number in each pixel's red channel.
    std::vector<uint8_t> DrawMesh(const float *tris, uint32_t count) {
        // Zero is left to mean uncovered, so triangle t is drawn as t + 1. That number has to fit
        // the 8-bit red channel, which limits a mesh to 255 triangles.
        Clear(0);
        for (uint32_t t = 0; t < count; ++t)
            Triangle(tris + size_t(t) * 6, 0xFF000000u | (t + 1) << 16);
        std::vector<uint8_t> rgba = Rgba(kEdge, kEdge), out(kEdge * kEdge);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = rgba[i * 4];
        return out;
    }
};

TEST_F(D3dGlCoverage, CoverageAgreesWithLlvmpipeExceptOnFewEdgePixels) {
    const std::string dir = std::string(VdSourceDir()) + "/tests/Platform/D3d/golden/gl/";
    std::vector<uint8_t> meshes;
    {
        FILE *f = fopen((dir + "meshes.bin").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        uint8_t buf[4096];
        // The file's length is not known beforehand, so it is read in chunks until fread returns
        // 0.
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            meshes.insert(meshes.end(), buf, buf + n);
        fclose(f);
    }
    int edges = 0, differ = 0, meshCount = 0;
    for (size_t off = 0; off < meshes.size(); ++meshCount) {
        SCOPED_TRACE("mesh " + std::to_string(meshCount));
        uint32_t count;
        // A mesh is a 4-byte count followed by 24 bytes per triangle, six floats. The lengths are
        // checked before each copy so that a cut-off file fails the test instead of reading past
        // the vector.
        ASSERT_LE(off + 4, meshes.size());
        memcpy(&count, &meshes[off], 4);
        ASSERT_LE(count, 255u);
        ASSERT_LE(off + 4 + size_t(count) * 24, meshes.size());
        std::vector<float> tris(size_t(count) * 6);
        memcpy(tris.data(), &meshes[off + 4], tris.size() * 4);
        // Moves to the next record; a mesh of 10 triangles takes 4 + 240 = 244 bytes.
        off += 4 + tris.size() * 4;
        std::vector<uint8_t> gl = ReadGolden("gl/mask" + std::to_string(meshCount) + ".bin", kEdge * kEdge);
        ASSERT_FALSE(gl.empty());
        std::vector<uint8_t> got = DrawMesh(tris.data(), count);
        int inner = 0;
        for (int y = 0; y < kEdge; ++y)
            for (int x = 0; x < kEdge; ++x) {
                uint8_t g = gl[size_t(y) * kEdge + x];
                // Edges are found in the GL mask alone, from the four direct neighbours. The
                // comparisons with 0 and kEdge keep the lookups inside the image, and the image
                // border does not count as an edge by itself.
                bool edge = (x > 0 && gl[size_t(y) * kEdge + x - 1] != g) ||
                            (x + 1 < kEdge && gl[size_t(y) * kEdge + x + 1] != g) ||
                            (y > 0 && gl[size_t(y - 1) * kEdge + x] != g) ||
                            (y + 1 < kEdge && gl[size_t(y + 1) * kEdge + x] != g);
                bool d = got[size_t(y) * kEdge + x] != g;
                edges += edge;
                // A difference on an edge pixel goes into the share tested at the end, summed over
                // all meshes; one anywhere else fails its own mesh at once.
                differ += d && edge;
                inner += d && !edge;
            }
        EXPECT_EQ(inner, 0) << "pixels away from every edge differ";
    }
    EXPECT_EQ(meshCount, 5);
    // Guards the division below, and a run with no edge pixels would prove nothing.
    ASSERT_GT(edges, 0);
    const double share = double(differ) / double(edges);
    RecordProperty("edge_pixels", edges);
    RecordProperty("differing_edge_pixels", differ);
    printf("coverage beside llvmpipe: %d of %d edge pixels differ (%.4f %%)\n", differ, edges, share * 100.0);
    // Of 2000 edge pixels, for instance, up to 10 may differ.
    EXPECT_LE(share, 0.005);
}
