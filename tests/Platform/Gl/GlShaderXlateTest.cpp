// The program translator against the software device: every program of the
// device's shader tables (golden/shader_cases.inc beside the device tests:
// each vs_1_1 instruction with its special values, relative addressing and
// outputs; each ps_1_1 instruction, modifier, range rule, co-issue and
// texture instruction) is translated, compiled and run on a headless
// OpenGL context (Mesa's llvmpipe), and its results held against the
// interpreter's: vertex programs on their inputs and on derived inputs
// that reach the special values, pixel programs against the software
// device drawing the same inputs into an 8-bit target (the tex cases also
// with projected coordinates).
//
// Tolerances: vertex arithmetic within 1e-5 of the interpreter's value
// (relative, absolute below 1): single-precision results of the same
// operations in another order; exp2 and log2 within 2^-20 relative, the
// error llvmpipe's approximations leave, and lit's power within 2^-15 (a
// power up to 128 multiplies log2's error). Non-finite results and the
// most negative float match exactly. Pixels within one step a channel (a
// value on a rounding edge may take either way).
//
// Without an OpenGL context the run tests skip; the translation and refusal
// tests run anywhere.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3dCore.h"
#include "Platform/Gl/GlShaderXlate.h"
#include "Platform/Gl/GlXlateProbe.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kFltMax = std::numeric_limits<float>::max();

#include "../D3d/golden/shader_cases.inc"

using IPlatGl::XlateResult;

std::string NoContext() {
    std::string why;
    return IPlatGl::GlProbeOpenForTest(&why) ? std::string() : why;
}

uint32_t CubeMask(const PsGolden &g) {
    uint32_t mask = 0;
    for (uint32_t s = 0; s < 4; ++s)
        if (g.textures[s].kind == 3)
            mask |= 1u << s;
    return mask;
}

// The relative tolerance of a vertex case by its instruction.
float Tolerance(const char *name) {
    if (strncmp(name, "lit", 3) == 0)
        return 1.0f / (1 << 15);
    return strncmp(name, "exp", 3) == 0 || strncmp(name, "log", 3) == 0 ? 1.0f / (1 << 20) : 1e-5f;
}

}  // namespace

TEST(GlShaderXlate, VertexProgramsRunAsTheInterpreterRunsThem) {
    std::string why = NoContext();
    if (!why.empty())
        GTEST_SKIP() << why;
    const char *outputs[] = {"oPos", "oD0", "oD1", "oT0", "oT1", "oT2", "oT3", "oT4", "oT5", "oT6", "oT7"};
    for (const VsGolden &g : kVsGolden) {
        SCOPED_TRACE(g.name);
        const DWORD *tokens = kShaderTokens + g.first;
        XlateResult x;
        ASSERT_TRUE(IPlatGl::XlateVertexProgram(tokens, g.count, &x, &why)) << why;
        float constants[96][4] = {};
        memcpy(constants, g.c, sizeof g.c);
        // The table's input, all zeros (rcp, rsq, log and logp of zero), and
        // the input scaled past the ranges lit and the address register
        // clamp or leave.
        float inputs[3][16][4];
        memcpy(inputs[0], g.v, sizeof g.v);
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 4; ++k) {
                inputs[1][r][k] = 0.0f;
                inputs[2][r][k] = g.v[r][k] * -37.5f;
            }
        IPlatGl::GlProbeVertex got[3];
        ASSERT_TRUE(IPlatGl::GlProbeRunVertexForTest(x, constants, inputs, 3, got, &why)) << why;
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n == 0 ? "table input" : n == 1 ? "zero input" : "scaled input");
            IPlatD3d::VsOutput want;
            IPlatD3d::RunVertexShader(tokens, g.count, constants, 96, inputs[n], &want);
            float w[44], h[44];
            memcpy(w, want.position, 16);
            memcpy(w + 4, want.colour, 32);
            memcpy(w + 12, want.tex, 128);
            memcpy(h, got[n].pos, 16);
            memcpy(h + 4, got[n].d0, 16);
            memcpy(h + 8, got[n].d1, 16);
            memcpy(h + 12, got[n].t, 128);
            float relative = Tolerance(g.name);
            for (int i = 0; i < 44; ++i) {
                std::string where = std::string(outputs[i / 4]) + "." + "xyzw"[i % 4];
                if (std::isnan(w[i])) {
                    EXPECT_TRUE(std::isnan(h[i])) << where << " got " << h[i];
                } else if (!std::isfinite(w[i]) || std::fabs(w[i]) == kFltMax) {
                    EXPECT_EQ(h[i], w[i]) << where;
                } else {
                    EXPECT_LE(std::fabs(h[i] - w[i]), relative * std::max(1.0f, std::fabs(w[i])))
                        << where << " got " << h[i] << " want " << w[i];
                }
            }
            if (std::isfinite(want.fog[0]))
                EXPECT_LE(std::fabs(got[n].fog - want.fog[0]), 1e-5f * std::max(1.0f, std::fabs(want.fog[0])));
            else
                EXPECT_EQ(got[n].fog, want.fog[0]);
        }
    }
}

// The software device with the device tests' target (64 x 64 A8R8G8B8):
// each case fills a 4x4 cell with a quad of constant inputs, as the device
// tests draw the table.
class GlXlateOnDevice : public D3dTargetTest {
  protected:
    void TearDown() override {
        for (DWORD s = 0; s < 8 && m_device; ++s)
            m_device->SetTexture(s, nullptr);
        for (IUnknown *o : m_held)
            o->Release();
        m_held.clear();
        D3dTargetTest::TearDown();
    }
    // Draws case g into cell n with each stage's tex projected by
    // `projected` (0 none, else the D3DTTFF count).
    void Draw(const PsGolden &g, size_t n, DWORD projected) {
        struct V {
            float x, y, z, rhw;
            D3DCOLOR diffuse, specular;
            float t[4][4];
        };
        const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | 4u << D3DFVF_TEXCOUNT_SHIFT |
                          2u << 16 | 2u << 18 | 2u << 20 | 2u << 22;  // four sets of four
        ASSERT_EQ(m_device->SetVertexShader(fvf), D3D_OK);
        DWORD handle = 0;
        ASSERT_EQ(m_device->CreatePixelShader(kShaderTokens + g.first, &handle), D3D_OK);
        ASSERT_EQ(m_device->SetPixelShader(handle), D3D_OK);
        ASSERT_EQ(m_device->SetPixelShaderConstant(0, g.constants, 8), D3D_OK);
        for (DWORD s = 0; s < 4; ++s) {
            IDirect3DBaseTexture8 *texture = D3dTableTexture(m_device, g.textures[s].kind, g.textures[s].texels);
            if (texture)
                m_held.push_back(texture);
            m_device->SetTexture(s, texture);
            m_device->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_POINT);
            m_device->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_POINT);
            m_device->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_NONE);
            m_device->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, projected ? D3DTTFF_PROJECTED | projected : 0);
            const D3DTEXTURESTAGESTATETYPE bump[6] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                                      D3DTSS_BUMPENVMAT11, D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET};
            for (int k = 0; k < 6; ++k) {
                DWORD bits;
                memcpy(&bits, &g.bump[s][k], 4);
                m_device->SetTextureStageState(s, bump[k], bits);
            }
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

    std::vector<IUnknown *> m_held;
};

TEST_F(GlXlateOnDevice, PixelProgramsDrawAsTheSoftwareDeviceDrawsThem) {
    std::string why = NoContext();
    if (!why.empty())
        GTEST_SKIP() << why;
    // Every case of the table; then the tex cases again with each stage's
    // coordinates projected by their third component (kept away from zero,
    // so that both wrap the same moderate coordinates).
    struct Run {
        const PsGolden *g;
        DWORD projected;
    };
    std::vector<Run> runs;
    for (const PsGolden &g : kPsGolden)
        runs.push_back({&g, 0});
    for (const PsGolden &g : kPsGolden)
        if (strncmp(g.name, "tex ", 4) == 0 && std::fabs(g.coords[0][2]) > 0.5f && std::fabs(g.coords[1][2]) > 0.5f)
            runs.push_back({&g, D3DTTFF_COUNT3});
    ASSERT_LE(runs.size(), 256u) << "one 4x4 cell per case on the 64x64 target";
    ASSERT_GT(runs.size(), std::size(kPsGolden)) << "projected cases";
    const D3DCOLOR kClear = 0x5A3C1E7F;
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    for (size_t n = 0; n < runs.size(); ++n) {
        SCOPED_TRACE(runs[n].g->name);
        Draw(*runs[n].g, n, runs[n].projected);
    }
    std::vector<uint32_t> pixels = D3dReadSurface(m_rt);
    const int shifts[4] = {16, 8, 0, 24};  // r0 is r, g, b, a
    for (size_t n = 0; n < runs.size(); ++n) {
        const PsGolden &g = *runs[n].g;
        SCOPED_TRACE(std::string(g.name) + (runs[n].projected ? " projected" : ""));
        XlateResult x;
        ASSERT_TRUE(IPlatGl::XlatePixelProgram(kShaderTokens + g.first, g.count, CubeMask(g), &x, &why)) << why;
        IPlatGl::GlProbeStage stages[4] = {};
        for (int s = 0; s < 4; ++s) {
            stages[s].kind = g.textures[s].kind;
            memcpy(stages[s].texels, g.textures[s].texels, sizeof stages[s].texels);
            memcpy(stages[s].bump, g.bump[s], sizeof stages[s].bump);
            stages[s].lumScale = g.bump[s][4];
            stages[s].lumOffset = g.bump[s][5];
            stages[s].projected = int(runs[n].projected);
        }
        // The colours as the device interpolates them, from D3DCOLOR.
        IPlatGl::GlProbePixel in{};
        for (int c = 0; c < 4; ++c) {
            in.v0[c] = float(g.diffuse >> shifts[c] & 255) / 255.0f;
            in.v1[c] = float(g.specular >> shifts[c] & 255) / 255.0f;
        }
        memcpy(in.tc, g.coords, sizeof g.coords);
        float got[1][4];
        bool killed = false;
        ASSERT_TRUE(IPlatGl::GlProbeRunPixelForTest(x, g.constants, stages, &in, 1, got, &killed, &why)) << why;
        // The cell's centre pixel; every pixel of the cell has the same inputs.
        uint32_t device = pixels[(n / 16 * 4 + 1) * m_edge + n % 16 * 4 + 1];
        ASSERT_EQ(killed, device == kClear) << std::hex << device;
        if (killed)
            continue;
        for (int c = 0; c < 4; ++c) {
            int have = int(std::lround(std::clamp(got[0][c], 0.0f, 1.0f) * 255.0f));
            int want = int(device >> shifts[c] & 255);
            EXPECT_LE(std::abs(have - want), 1) << "rgba"[c] << " got " << got[0][c] << " device " << want;
        }
    }
}

TEST(GlShaderXlate, TextNamesWhatTheDeviceBinds) {
    std::string why;
    // The table's programs: the inputs, constants and stages each reads.
    for (const VsGolden &g : kVsGolden) {
        XlateResult x;
        ASSERT_TRUE(IPlatGl::XlateVertexProgram(kShaderTokens + g.first, g.count, &x, &why)) << g.name << why;
        IPlatD3d::ShaderInfo info;
        ASSERT_TRUE(IPlatD3d::ValidateVertexShader(kShaderTokens + g.first, g.count, 96, &info, &why));
        EXPECT_EQ(x.inputMask & info.inputsRead, info.inputsRead) << g.name;
        for (uint32_t r = 0; r < 16; ++r)
            EXPECT_EQ(x.glsl.find("in vec4 vd_v" + std::to_string(r) + ";") != std::string::npos,
                      (x.inputMask >> r & 1) != 0)
                << g.name << " v" << r;
        if (strncmp(g.name, "relative", 8) == 0) {
            EXPECT_EQ(x.constantCount, 96u) << g.name;
        }
    }
    // A cube stage samples through a cube sampler; a def constant is text.
    const DWORD cube[] = {D3DPS_VERSION(1, 1), 66, 0x800F0000u | 3u << 28 | 1, 1, 0x800F0000u,
                          0x80E40000u | 3u << 28 | 1, 0x0000FFFF};
    XlateResult x;
    ASSERT_TRUE(IPlatGl::XlatePixelProgram(cube, std::size(cube), 0x2, &x, &why)) << why;
    EXPECT_NE(x.glsl.find("uniform samplerCube vd_s1;"), std::string::npos) << x.glsl;
    EXPECT_EQ(x.samplerMask, 0x2u);
    ASSERT_TRUE(IPlatGl::XlatePixelProgram(cube, std::size(cube), 0, &x, &why)) << why;
    EXPECT_NE(x.glsl.find("uniform sampler2D vd_s1;"), std::string::npos) << x.glsl;
    const float half = 0.5f, two = 2.0f;
    DWORD h, t;
    memcpy(&h, &half, 4);
    memcpy(&t, &two, 4);
    const DWORD def[] = {D3DPS_VERSION(1, 1), 81, 0x800F0000u | 2u << 28 | 3, h, t, h, h,
                         1, 0x800F0000u, 0x80E40000u | 2u << 28 | 3, 0x0000FFFF};
    ASSERT_TRUE(IPlatGl::XlatePixelProgram(def, std::size(def), 0, &x, &why)) << why;
    EXPECT_NE(x.glsl.find("vec4(0.5, 1.0, 0.5, 0.5)"), std::string::npos) << "def within -1..1\n" << x.glsl;
    EXPECT_EQ(x.constantCount, 0u);
}

TEST(GlShaderXlate, RefusesWhatTheSoftwareDeviceRefusesAndNeverReadsPastTheCount) {
    const DWORD movPos[] = {D3DVS_VERSION(1, 1), 1, 0x800F0000u | 4u << 28, 0x80E40000u | 1u << 28, 0x0000FFFF};
    const DWORD movR0[] = {D3DPS_VERSION(1, 1), 1, 0x800F0000u, 0x80E40000u | 1u << 28, 0x0000FFFF};
    struct Case {
        const char *name;
        bool pixel;
        std::vector<DWORD> tokens;
        const char *reason;  // a fragment of the reason
    };
    const Case cases[] = {
        {"empty vertex program", false, {}, "empty"},
        {"empty pixel program", true, {}, "empty"},
        {"vs_2_0", false, {D3DVS_VERSION(2, 0), 0x0000FFFF}, "version"},
        {"ps_1_4", true, {D3DPS_VERSION(1, 4), 0x0000FFFF}, "ps_1_2 to ps_1_4"},
        {"ps_1_2", true, {D3DPS_VERSION(1, 2), 0x0000FFFF}, "ps_1_2 to ps_1_4"},
        {"ps_2_0", true, {D3DPS_VERSION(2, 0), 0x0000FFFF}, "version"},
        {"no end token", false, {movPos[0], movPos[1], movPos[2], movPos[3]}, "end"},
        {"operands cut short", false, {movPos[0], movPos[1], movPos[2]}, "past the end"},
        {"comment past the end", false, {movPos[0], 0x7FFFFFFE}, "comment"},
        {"pixel instruction in a vertex program", false, {movPos[0], 66, 0x800F0000u | 3u << 28, 0x0000FFFF},
         "instruction"},
        {"vertex instruction in a pixel program", true, {movR0[0], 6, 0x800F0000u, 0x80E40000u, 0x0000FFFF},
         "instruction"},
        {"oPos never written", false, {movPos[0], 1, 0x800F0000u, 0x80E40000u | 1u << 28, 0x0000FFFF}, "oPos"},
        {"r0 never written", true, {movR0[0], 1, 0x800F0001u, 0x80E40000u | 1u << 28, 0x0000FFFF}, "r0"},
        {"constant past c95", false,
         {movPos[0], 1, 0x800F0000u | 4u << 28, 0x80E40000u | 2u << 28 | 96, 0x0000FFFF}, "constant"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each stream is an exactly sized heap block, so a read past it is
        // an error under the address sanitizer.
        std::vector<DWORD> block(c.tokens);
        XlateResult x;
        x.glsl = "stale";
        std::string why;
        bool ok = c.pixel ? IPlatGl::XlatePixelProgram(block.empty() ? nullptr : block.data(), block.size(), 0, &x, &why)
                          : IPlatGl::XlateVertexProgram(block.empty() ? nullptr : block.data(), block.size(), &x, &why);
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(x.glsl.empty());
    }
    // Every program of the table cut at every length is refused, and whole
    // it translates.
    auto cut = [](const DWORD *tokens, uint32_t count, bool pixel) {
        for (uint32_t n = 0; n <= count; ++n) {
            std::vector<DWORD> block(tokens, tokens + n);
            XlateResult x;
            std::string why;
            bool ok = pixel ? IPlatGl::XlatePixelProgram(block.data(), n, 0, &x, &why)
                            : IPlatGl::XlateVertexProgram(block.data(), n, &x, &why);
            EXPECT_EQ(ok, n == count) << n << " of " << count << ": " << why;
        }
    };
    for (const VsGolden &g : kVsGolden)
        cut(kShaderTokens + g.first, g.count, false);
    for (const PsGolden &g : kPsGolden)
        cut(kShaderTokens + g.first, g.count, true);
}
