// Test builds only: translated programs run on a headless OpenGL 3.3 core
// context (EGL's surfaceless platform; Mesa's llvmpipe here), so the tests
// can hold the translator's text against the software interpreter. Each
// call opens nothing new after the first: one context for the process, made
// current on the calling thread.
//
// REQUIRES: calls from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Gl/GlShaderXlate.h"

#if VD_TEST_BUILD
namespace IPlatGl {

// Whether the context opens; why names the step that failed.
bool GlProbeOpenForTest(std::string *why);

// A vertex program's outputs for one vertex, as the interpreter's VsOutput.
struct GlProbeVertex {
    float pos[4], d0[4], d1[4], t[8][4], fog;
};
// Runs a translated vertex program over n vertices of 16 input registers
// (registers the program does not read stay (0, 0, 0, 1) on both sides),
// with 96 constants.
bool GlProbeRunVertexForTest(const XlateResult &program, const float (*constants)[4], const float (*inputs)[16][4],
                             size_t n, GlProbeVertex *out, std::string *why);

// One stage's texture: 0 none (the device's stand-in of transparent black),
// 1 A8R8G8B8 4x4, 2 V8U8 4x4 (16-bit texels), 3 a cube of 1x1 A8R8G8B8
// faces (+X -X +Y -Y +Z -Z), point sampled, with the stage's bump matrix
// (M00 M01 M10 M11), luminance scale and offset, and the projection of
// its tex instruction (vd_texProj: 0 none, 2-4 the component that divides).
struct GlProbeStage {
    uint32_t kind;
    uint32_t texels[16];
    float bump[4], lumScale, lumOffset;
    int projected;
};
// One pixel's inputs.
struct GlProbePixel {
    float v0[4], v1[4], tc[8][4];
};
// Runs a translated pixel program once per pixel input; killed[i] is set
// where texkill dropped the pixel, else out[i] is r0.
bool GlProbeRunPixelForTest(const XlateResult &program, const float (*constants)[4], const GlProbeStage stages[4],
                            const GlProbePixel *in, size_t n, float (*out)[4], bool *killed, std::string *why);

}  // namespace IPlatGl
#endif
