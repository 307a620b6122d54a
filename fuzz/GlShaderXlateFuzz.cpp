// Program tokens into the OpenGL device's translator. The translator reads
// only the stated number of tokens (the array is an exactly sized heap
// block), decides the same way twice, accepts exactly what the software
// device's creation checks accept, and what it accepts is text holding the
// function the device calls.
//
// Input: byte 0 selects (bit 0 pixel program, bits 4-7 the cube mask of
// stages 0-3), then the tokens (a partial last token is dropped). Seeds:
// fuzz/make_gl_xlate_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/D3d/PlatD3dCore.h"
#include "Platform/Gl/GlShaderXlate.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    bool pixel = data[0] & 1;
    uint32_t cubeMask = data[0] >> 4;
    std::vector<uint32_t> tokens((size - 1) / 4);
    if (!tokens.empty())
        memcpy(tokens.data(), data + 1, tokens.size() * 4);
    const uint32_t *p = tokens.empty() ? nullptr : tokens.data();
    IPlatGl::XlateResult a, b;
    std::string whyA, whyB;
    bool ok = pixel ? IPlatGl::XlatePixelProgram(p, tokens.size(), cubeMask, &a, &whyA)
                    : IPlatGl::XlateVertexProgram(p, tokens.size(), &a, &whyA);
    bool again = pixel ? IPlatGl::XlatePixelProgram(p, tokens.size(), cubeMask, &b, &whyB)
                       : IPlatGl::XlateVertexProgram(p, tokens.size(), &b, &whyB);
    Check(ok == again && a.glsl == b.glsl && whyA == whyB);
    std::string why;
    bool valid = pixel ? IPlatD3d::ValidatePixelShader(p, tokens.size(), nullptr, &why)
                       : IPlatD3d::ValidateVertexShader(p, tokens.size(), 96, nullptr, &why);
    Check(ok == valid);
    if (ok) {
        Check(a.glsl.find(pixel ? "vec4 vd_pixel_program(" : "void vd_vertex_program(") != std::string::npos);
        Check(a.constantCount <= (pixel ? 8u : 96u));
        Check(pixel ? a.inputMask == 0 && (a.samplerMask & ~0xFu) == 0 : a.samplerMask == 0);
    } else {
        Check(a.glsl.empty() && !whyA.empty());
    }
    return 0;
}
