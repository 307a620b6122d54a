// The vertex and pixel program interpreters and the fixed-function vertex
// stage against an independent numpy model of the published instruction and
// lighting definitions (golden/make_shader_goldens.py; its programs, inputs
// and outputs are committed in golden/shader_cases.inc, so this test needs
// neither python nor numpy).
//
// Vertex programs run in the interpreter for their exact outputs, and are
// drawn as points to show the draw path places and colours them.
//
// Tolerances: vertex program arithmetic within 1e-5 of the value (relative,
// absolute below 1), as single-precision results of the same operations
// may differ in the order of a rounding; the reduced-precision results of
// expp and logp (z) within 2^-10 relative, the precision they promise.
// Pixel outputs within one step per channel after the target's rounding,
// which a model value on a rounding edge may take either way; a killed
// pixel keeps the target exactly. Fixed-function results are read as
// pixels too: colours and fog within one step, texture coordinates within
// one texel of a 256x256 ramp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3dCore.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kFltMax = std::numeric_limits<float>::max();

#include "golden/shader_cases.inc"

DWORD Bits(float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

constexpr DWORD TexCoordSize4(DWORD set) { return 2u << (16 + 2 * set); }

// A declaration of v0..v15, each FLOAT4, from stream 0.
std::vector<DWORD> AllInputs() {
    std::vector<DWORD> decl{D3DVSD_STREAM(0)};
    for (DWORD r = 0; r < 16; ++r)
        decl.push_back(D3DVSD_REG(r, D3DVSDT_FLOAT4));
    decl.push_back(D3DVSD_END);
    return decl;
}

int Channel(uint32_t argb, int shift) { return int(argb >> shift & 255); }

// Channels of two A8R8G8B8 values (those in `mask`: bit 0 blue .. bit 3
// alpha) at most `tolerance` apart.
bool Near(uint32_t got, uint32_t want, int tolerance, uint32_t mask = 0xF) {
    for (int c = 0; c < 4; ++c)
        if ((mask >> c & 1) && std::abs(Channel(got, 8 * c) - Channel(want, 8 * c)) > tolerance)
            return false;
    return true;
}

}  // namespace

class D3dShaderGolden : public D3dTargetTest {
  protected:
    void TearDown() override {
        ReleaseAll();
        D3dTargetTest::TearDown();
    }
    void ReleaseAll() {
        for (DWORD s = 0; s < 8 && m_device; ++s)
            m_device->SetTexture(s, nullptr);
        for (IUnknown *o : m_held)
            o->Release();
        m_held.clear();
    }
    // A 4x4 A8R8G8B8 or V8U8 texture, or a cube of 1x1 faces, from the table.
    IDirect3DBaseTexture8 *Texture(const PsTexture &t) {
        IDirect3DBaseTexture8 *texture = D3dTableTexture(m_device, t.kind, t.texels);
        if (texture)
            m_held.push_back(texture);
        return texture;
    }
    void PointSampling(DWORD stages) {
        for (DWORD s = 0; s < stages; ++s) {
            m_device->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_POINT);
            m_device->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_POINT);
            m_device->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        }
    }

    std::vector<IUnknown *> m_held;
};

TEST_F(D3dShaderGolden, VertexProgramsMatchTheModel) {
    // Every program is accepted by the device with v0..v15 declared.
    std::vector<DWORD> decl = AllInputs();
    const char *outputs[] = {"oPos", "oFog", "oD0", "oD1", "oT0", "oT1", "oT2", "oT3", "oT4", "oT5", "oT6", "oT7"};
    for (const VsGolden &g : kVsGolden) {
        SCOPED_TRACE(g.name);
        const DWORD *tokens = kShaderTokens + g.first;
        DWORD handle = 0;
        ASSERT_EQ(m_device->CreateVertexShader(decl.data(), tokens, &handle, 0), D3D_OK);
        EXPECT_EQ(m_device->DeleteVertexShader(handle), D3D_OK);
        float constants[96][4] = {};
        memcpy(constants, g.c, sizeof g.c);
        IPlatD3d::VsOutput out;
        IPlatD3d::RunVertexShader(tokens, g.count, constants, 96, g.v, &out);
        float got[48];
        memcpy(got, out.position, 16);
        memcpy(got + 4, out.fog, 16);
        memcpy(got + 8, out.colour, 32);
        memcpy(got + 16, out.tex, 128);
        for (int i = 0; i < 48; ++i) {
            if (!(g.written >> i & 1))
                continue;
            float want = g.want[i];
            std::string where = std::string(outputs[i / 4]) + "." + "xyzw"[i % 4];
            if (!std::isfinite(want) || std::fabs(want) == kFltMax) {
                EXPECT_EQ(got[i], want) << where;
                continue;
            }
            float relative = (g.partial >> i & 1) ? 1.0f / 1024.0f : 1e-5f;
            EXPECT_LE(std::fabs(got[i] - want), relative * std::max(1.0f, std::fabs(want)))
                << where << " got " << got[i] << " want " << want;
        }
    }
}

TEST_F(D3dShaderGolden, PixelProgramsMatchTheModel) {
    // Each case fills its own 4x4 cell with a quad of constant inputs; a
    // killed cell keeps the clear colour.
    struct V {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
        float t[4][4];
    };
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | 4u << D3DFVF_TEXCOUNT_SHIFT |
                      TexCoordSize4(0) | TexCoordSize4(1) | TexCoordSize4(2) | TexCoordSize4(3);
    const D3DCOLOR kClear = 0x5A3C1E7F;
    constexpr size_t kCases = sizeof kPsGolden / sizeof kPsGolden[0];
    static_assert(kCases <= 256, "one 4x4 cell per case on the 64x64 target");
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    ASSERT_EQ(m_device->SetVertexShader(fvf), D3D_OK);
    PointSampling(4);
    for (size_t n = 0; n < kCases; ++n) {
        const PsGolden &g = kPsGolden[n];
        SCOPED_TRACE(g.name);
        DWORD handle = 0;
        ASSERT_EQ(m_device->CreatePixelShader(kShaderTokens + g.first, &handle), D3D_OK);
        ASSERT_EQ(m_device->SetPixelShader(handle), D3D_OK);
        ASSERT_EQ(m_device->SetPixelShaderConstant(0, g.constants, 8), D3D_OK);
        for (DWORD s = 0; s < 4; ++s) {
            m_device->SetTexture(s, Texture(g.textures[s]));
            const D3DTEXTURESTAGESTATETYPE bump[6] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01,
                                                      D3DTSS_BUMPENVMAT10, D3DTSS_BUMPENVMAT11,
                                                      D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET};
            for (int k = 0; k < 6; ++k)
                m_device->SetTextureStageState(s, bump[k], Bits(g.bump[s][k]));
        }
        float x = float(n % 16 * 4), y = float(n / 16 * 4);
        V v{x, y, 0.5f, 1, g.diffuse, g.specular, {}};
        memcpy(v.t, g.coords, sizeof v.t);
        std::vector<V> quad(6, v);
        quad[1].x = quad[2].x = quad[4].x = x + 4;
        quad[2].y = quad[4].y = quad[5].y = y + 4;
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(V)), D3D_OK);
        m_device->SetPixelShader(0);
        EXPECT_EQ(m_device->DeletePixelShader(handle), D3D_OK);
    }
    std::vector<uint32_t> pixels = D3dReadSurface(m_rt);
    for (size_t n = 0; n < kCases; ++n) {
        const PsGolden &g = kPsGolden[n];
        SCOPED_TRACE(g.name);
        int bad = 0;
        uint32_t first = 0;
        for (size_t p = 0; p < 16; ++p) {
            uint32_t got = pixels[(n / 16 * 4 + p / 4) * m_edge + n % 16 * 4 + p % 4];
            bool ok = g.killed ? got == kClear : Near(got, g.want, 1);
            if (!ok && bad++ == 0)
                first = got;
        }
        EXPECT_EQ(bad, 0) << std::hex << "got " << first << " want " << (g.killed ? kClear : g.want);
    }
}

TEST_F(D3dShaderGolden, FixedFunctionLightingFogAndCoordinatesMatchTheModel) {
    struct V {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse, specular;
        float u, v;
    };
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1),
              D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetRenderState(D3DRS_POINTSIZE, Bits(1.0f));
    m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0);
    D3DVIEWPORT8 viewport{0, 0, m_edge, m_edge, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    PointSampling(1);
    // Texel (x, y) of the ramp holds red x and green y.
    IDirect3DTexture8 *ramp = D3dFilledTexture(m_device, 256, 1, D3DPOOL_MANAGED,
                                               [](UINT, UINT x, UINT y) { return 0xFF000000u | x << 16 | y << 8; });
    ASSERT_NE(ramp, nullptr);
    m_held.push_back(ramp);
    auto matrix = [](const float m[4][4]) {
        D3DMATRIX out;
        memcpy(out.m, m, sizeof out.m);
        return out;
    };
    auto colour = [](const float c[4]) { return D3DCOLORVALUE{c[0], c[1], c[2], c[3]}; };
    enum Pass { kDiffuse, kSpecular, kFog, kCoordinates };
    const char *passes[] = {"diffuse", "specular", "fog", "coordinates"};
    for (const FfGolden &g : kFfGolden) {
        SCOPED_TRACE(g.name);
        D3DMATRIX world = matrix(g.world), view = matrix(g.view), projection = matrix(g.projection),
                  texture = matrix(g.texMatrix);
        m_device->SetTransform(D3DTS_WORLD, &world);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        m_device->SetTransform(D3DTS_TEXTURE0, &texture);
        D3DMATERIAL8 material{colour(g.material[0]), colour(g.material[1]), colour(g.material[2]),
                              colour(g.material[3]), g.power};
        ASSERT_EQ(m_device->SetMaterial(&material), D3D_OK);
        m_device->SetRenderState(D3DRS_AMBIENT, g.ambient);
        for (DWORD i = 0; i < 3; ++i) {
            if (i >= g.lightCount) {
                m_device->LightEnable(i, 0);
                continue;
            }
            const FfLight &f = g.lights[i];
            D3DLIGHT8 l{};
            l.Type = D3DLIGHTTYPE(f.type);
            l.Diffuse = colour(f.diffuse);
            l.Specular = colour(f.specular);
            l.Ambient = colour(f.ambient);
            l.Position = {f.position[0], f.position[1], f.position[2]};
            l.Direction = {f.direction[0], f.direction[1], f.direction[2]};
            l.Range = f.range;
            l.Attenuation0 = f.attenuation[0];
            l.Attenuation1 = f.attenuation[1];
            l.Attenuation2 = f.attenuation[2];
            ASSERT_EQ(m_device->SetLight(i, &l), D3D_OK);
            ASSERT_EQ(m_device->LightEnable(i, 1), D3D_OK);
        }
        m_device->SetRenderState(D3DRS_LOCALVIEWER, g.localViewer);
        m_device->SetRenderState(D3DRS_NORMALIZENORMALS, g.normalize);
        m_device->SetRenderState(D3DRS_COLORVERTEX, g.colourVertex);
        m_device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, g.sources[0]);
        m_device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, g.sources[1]);
        m_device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, g.sources[2]);
        m_device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, g.sources[3]);
        m_device->SetRenderState(D3DRS_FOGSTART, Bits(g.fogStart));
        m_device->SetRenderState(D3DRS_FOGEND, Bits(g.fogEnd));
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, g.texIndex);
        m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, g.texFlags);
        std::vector<V> points;
        for (const FfVertex &f : g.vertices)
            points.push_back({f.position[0], f.position[1], f.position[2], f.normal[0], f.normal[1], f.normal[2],
                              f.diffuse, f.specular, f.uv[0], f.uv[1]});
        for (int pass = kDiffuse; pass <= kCoordinates; ++pass) {
            SCOPED_TRACE(passes[pass]);
            // Diffuse alone; specular added to a black stage; the fog factor
            // blending white with black; the coordinates through the ramp.
            m_device->SetRenderState(D3DRS_LIGHTING, pass <= kSpecular);
            m_device->SetRenderState(D3DRS_SPECULARENABLE, pass == kSpecular);
            m_device->SetRenderState(D3DRS_FOGENABLE, pass == kFog);
            m_device->SetRenderState(D3DRS_TEXTUREFACTOR, pass == kFog ? 0xFFFFFFFFu : 0u);
            DWORD arg = pass == kDiffuse ? D3DTA_DIFFUSE : pass == kCoordinates ? D3DTA_TEXTURE : D3DTA_TFACTOR;
            m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, arg);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, arg);
            m_device->SetTexture(0, pass == kCoordinates ? ramp : nullptr);
            ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(points.size()), points.data(), sizeof(V)),
                      D3D_OK);
            std::vector<uint32_t> pixels = D3dReadSurface(m_rt);
            for (size_t i = 0; i < points.size(); ++i) {
                const FfVertex &f = g.vertices[i];
                uint32_t got = pixels[size_t(f.py) * m_edge + size_t(f.px)];
                SCOPED_TRACE(testing::Message() << "vertex " << i << " at " << f.px << "," << f.py << std::hex
                                                << " got " << got);
                if (pass == kDiffuse)
                    EXPECT_TRUE(Near(got, f.wantDiffuse, 1)) << "want " << f.wantDiffuse;
                else if (pass == kSpecular)
                    EXPECT_TRUE(Near(got, f.wantSpecular, 1, 0x7)) << "want " << f.wantSpecular;
                else if (pass == kFog)
                    EXPECT_TRUE(Near(got, f.wantFog * 0x010101u, 1, 0x7)) << "want " << f.wantFog;
                else {
                    // One texel either way, around the ramp's wrap.
                    auto ring = [](int a, int b) { return std::min((a - b + 256) % 256, (b - a + 256) % 256); };
                    EXPECT_LE(ring(Channel(got, 16), int(f.wantU)), 1) << "want u texel " << f.wantU;
                    EXPECT_LE(ring(Channel(got, 8), int(f.wantV)), 1) << "want v texel " << f.wantV;
                }
            }
        }
    }
}

TEST_F(D3dShaderGolden, VertexProgramsDrawWhereAndInTheColourTheyWrite) {
    // Drawn as one-pixel points: the model's inputs put case n on the
    // centre of pixel (4 (n % 16) + 1, 4 (n / 16) + 1), and the point shows
    // oD0 where the program writes all of it.
    const D3DCOLOR kClear = 0x5A3C1E7F;
    constexpr size_t kCases = sizeof kVsGolden / sizeof kVsGolden[0];
    static_assert(kCases <= 256, "one cell per case on the 64x64 target");
    std::vector<DWORD> decl = AllInputs();
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    m_device->SetRenderState(D3DRS_POINTSIZE, Bits(1.0f));
    for (const VsGolden &g : kVsGolden) {
        SCOPED_TRACE(g.name);
        DWORD handle = 0;
        ASSERT_EQ(m_device->CreateVertexShader(decl.data(), kShaderTokens + g.first, &handle, 0), D3D_OK);
        ASSERT_EQ(m_device->SetVertexShader(handle), D3D_OK);
        ASSERT_EQ(m_device->SetVertexShaderConstant(0, g.c, 16), D3D_OK);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, g.v, sizeof g.v), D3D_OK);
        m_device->SetVertexShader(kD3dTvFvf);
        EXPECT_EQ(m_device->DeleteVertexShader(handle), D3D_OK);
    }
    std::vector<uint32_t> pixels = D3dReadSurface(m_rt);
    for (size_t n = 0; n < kCases; ++n) {
        const VsGolden &g = kVsGolden[n];
        SCOPED_TRACE(g.name);
        size_t x = n % 16 * 4 + 1, y = n / 16 * 4 + 1;
        uint32_t got = pixels[y * m_edge + x];
        // Its cell holds nothing else.
        for (size_t p = 0; p < 16; ++p) {
            size_t px = n % 16 * 4 + p % 4, py = n / 16 * 4 + p / 4;
            if (px != x || py != y) {
                EXPECT_EQ(pixels[py * m_edge + px], kClear) << px << "," << py;
            }
        }
        // A vertex with an output that is not finite may be culled.
        bool finite = true;
        for (int i = 0; i < 48; ++i)
            finite &= !(g.written >> i & 1) || std::isfinite(g.want[i]);
        if ((g.written >> 8 & 0xF) != 0xF) {
            if (finite) {
                EXPECT_NE(got, kClear) << "the point is drawn";
            }
            continue;
        }
        uint32_t want = 0;
        const int shifts[4] = {16, 8, 0, 24};  // oD0 is r, g, b, a
        for (int c = 0; c < 4; ++c)
            want |= uint32_t(std::lround(std::clamp(g.want[8 + c], 0.0f, 1.0f) * 255.0f)) << shifts[c];
        EXPECT_TRUE(Near(got, want, 1)) << std::hex << "got " << got << " want " << want;
    }
}
