// The programs the back ends hand the device as they are written (the
// post-processing passes, the ground cover's pixel program, and the
// Direct3D 8 back end's generated vertex programs; the water's programs and
// the ground cover's vertex program are sources of that generator, with its
// macros and constants by name), through the OpenGL device's
// translator: each translates, compiles and runs on a headless context
// (Mesa's llvmpipe); the vertex programs agree with the software
// interpreter over seeded inputs and constants within 1e-4 (relative,
// absolute below 1: these programs chain a dozen steps of single-precision
// rounding and llvmpipe's exp2 and log2), and the pixel programs leave
// finite results within -1..1 as the range rules require. Skipped where no
// OpenGL 3.3 context opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Engine/Dx/DxInt.h"
#include "Engine/Map/ZnCoverInt.h"
#include "Engine/Mdl/PostProcInt.h"
#include "Platform/D3d/PlatD3dCore.h"
#include "Platform/Gl/GlShaderXlate.h"
#include "Platform/Gl/GlXlateProbe.h"

namespace {

struct Program {
    std::string name;
    bool pixel;
    std::vector<uint32_t> tokens;
};

std::vector<Program> EnginePrograms() {
    std::vector<Program> list;
    for (uint32_t pass = 0; pass < kPostProcPassCount; ++pass)
        for (uint32_t pixel = 0; pixel < 2; ++pixel) {
            uint32_t count = 0;
            const uint32_t *t = PostProcPassTokensForTest(pass, pixel, &count);
            list.push_back({"post-processing pass " + std::to_string(pass), pixel != 0, {t, t + count}});
        }
    uint32_t count = 0;
    const uint32_t *t = ZnClusterPixelProgram(&count);
    list.push_back({"ground cover pixel program", true, {t, t + count}});
    // The Direct3D 8 back end's programs in place of the fixed pipeline:
    // lights of both kinds, haze forms, coordinate routing, skinning by
    // bone rows read relative to the address register.
    struct KeyRow {
        uint32_t fvf, dirs, points, haze, caps, farPlane;
    };
    const KeyRow keys[] = {{0x112, 1, 0, 2, 0, 0}, {0x152, 2, 2, 1, 0, 0},        {0x102, 0, 0, 0, 0, 1},
                           {0x6, 0, 0, 2, 0, 0},   {0x6, 0, 0, 2, kDxCapsUbyte4, 0}, {0x1D6, 1, 1, 3, kDxCapsUbyte4, 0}};
    for (const KeyRow &row : keys) {
        DxShaderKey k{};
        k.fvf = row.fvf;
        k.dirLights = row.dirs;
        k.pointLights = row.points;
        k.hazeMode = row.haze;
        k.farPlane = row.farPlane;
        for (uint32_t s = 0; s < kDxShadStages; ++s)
            k.texCoordIndex[s] = s;
        k.vertexProgramId = -1;
        CArray<uint32_t> tokens, map;
        uint32_t flags = 0;
        DxShaderGenCreate(row.caps, &k, 1, &tokens, &map, &flags);
        char name[64];
        snprintf(name, sizeof name, "generated program of vertex format 0x%X", row.fvf);
        list.push_back({name, false, {tokens.begin(), tokens.end()}});
    }
    return list;
}

// A Direct3D 9 vertex program keeps its tokens after dcl and def are
// taken out, its def constants laid over the device's.
std::vector<uint32_t> Plain(const std::vector<uint32_t> &tokens, float (*constants)[4]) {
    std::vector<DWORD> plain;
    std::vector<IPlatD3d::VsBinding> inputs;
    std::vector<std::pair<uint32_t, std::array<float, 4>>> defs;
    std::string why;
    if (!IPlatD3d::SplitVertexShader9(tokens.data(), tokens.size(), &plain, &inputs, &defs, &why))
        return tokens;
    for (const auto &[reg, value] : defs)
        std::copy(value.begin(), value.end(), constants[reg]);
    return plain;
}

}  // namespace

TEST(GlXlateEnginePrograms, TranslateAndRunAsTheSoftwareDeviceRunsThem) {
    std::string why;
    if (!IPlatGl::GlProbeOpenForTest(&why))
        GTEST_SKIP() << why;
    std::mt19937 rng(135);
    std::uniform_real_distribution<float> wide(-2.0f, 2.0f), unit(0.0f, 1.0f), range(-1.0f, 1.0f);
    std::vector<Program> programs = EnginePrograms();
    ASSERT_GE(programs.size(), 4u);
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name);
        ASSERT_FALSE(p.tokens.empty());
        IPlatGl::XlateResult x;
        if (!p.pixel) {
            float constants[96][4];
            for (auto &c : constants)
                for (float &v : c)
                    v = wide(rng);
            std::vector<uint32_t> plain = Plain(p.tokens, constants);
            ASSERT_TRUE(IPlatGl::XlateVertexProgram(plain.data(), plain.size(), &x, &why)) << why;
            constexpr size_t kVertices = 8;
            float inputs[kVertices][16][4];
            for (auto &vertex : inputs)
                for (auto &r : vertex)
                    for (float &v : r)
                        v = wide(rng);
            IPlatGl::GlProbeVertex got[kVertices];
            ASSERT_TRUE(IPlatGl::GlProbeRunVertexForTest(x, constants, inputs, kVertices, got, &why)) << why;
            for (size_t n = 0; n < kVertices; ++n) {
                // Registers the program reads are set; the rest read (0, 0, 0, 1)
                // on both sides.
                float in[16][4];
                for (uint32_t r = 0; r < 16; ++r)
                    for (int k = 0; k < 4; ++k)
                        in[r][k] = (x.inputMask >> r & 1) ? inputs[n][r][k] : k == 3 ? 1.0f : 0.0f;
                IPlatD3d::VsOutput want;
                IPlatD3d::RunVertexShader(plain.data(), plain.size(), constants, 96, in, &want);
                float w[44], h[44];
                memcpy(w, want.position, 16);
                memcpy(w + 4, want.colour, 32);
                memcpy(w + 12, want.tex, 128);
                memcpy(h, got[n].pos, 16);
                memcpy(h + 4, got[n].d0, 16);
                memcpy(h + 8, got[n].d1, 16);
                memcpy(h + 12, got[n].t, 128);
                for (int i = 0; i < 44; ++i)
                    EXPECT_LE(std::fabs(h[i] - w[i]), 1e-4f * std::max(1.0f, std::fabs(w[i])))
                        << "vertex " << n << " output " << i << " got " << h[i] << " want " << w[i];
            }
            continue;
        }
        ASSERT_TRUE(IPlatGl::XlatePixelProgram(p.tokens.data(), p.tokens.size(), 0, &x, &why)) << why;
        float constants[8][4];
        for (auto &c : constants)
            for (float &v : c)
                v = range(rng);
        IPlatGl::GlProbeStage stages[4] = {};
        for (auto &s : stages) {
            s.kind = 1;
            for (uint32_t &texel : s.texels)
                texel = uint32_t(rng());
        }
        constexpr size_t kPixels = 16;
        std::vector<IPlatGl::GlProbePixel> in(kPixels);
        for (auto &pixel : in) {
            for (int k = 0; k < 4; ++k) {
                pixel.v0[k] = unit(rng);
                pixel.v1[k] = unit(rng);
            }
            for (auto &c : pixel.tc)
                for (float &v : c)
                    v = unit(rng);
        }
        float out[kPixels][4];
        bool killed[kPixels];
        ASSERT_TRUE(IPlatGl::GlProbeRunPixelForTest(x, constants, stages, in.data(), kPixels, out, killed, &why))
            << why;
        for (size_t n = 0; n < kPixels; ++n) {
            EXPECT_FALSE(killed[n]) << n;
            for (float v : out[n])
                EXPECT_TRUE(std::isfinite(v) && v >= -1.0f && v <= 1.0f) << "pixel " << n << ": " << v;
        }
    }
}
