// vs_1_0/1_1 and ps_1_0..1_4 programs as GLSL 3.30 core text for the OpenGL
// device. A pure function: validated tokens in, text and what the text binds
// out; no GL calls, no state. The device wraps the text in its own main(),
// which feeds the program its inputs and applies what follows the program
// in the Direct3D pipeline (clip-space fix-up, colour clamps, fog, alpha
// test), so fixed-function stages and programs mix freely.
//
// Vertex programs. The text holds, and only holds:
//   - `layout(location = R) in vec4 vd_v<R>;` for every input register R
//     the program reads (the device binds stream data with the Direct3D fill
//     of absent components: 0, 0, 0, 1);
//   - `uniform vec4 vd_c[96];` the device's constants, with the program's own
//     def constants already laid over them by the device;
//   - the function
//       void vd_vertex_program(out vec4 pos, out vec4 d0, out vec4 d1,
//                              out vec4 t[8], out float fog);
//     which starts every output as the software interpreter does (all zero,
//     fog 1) and leaves pos in Direct3D clip space (z from 0 to w, y up,
//     pixel centres on integers); colours are clamped by the device.
//   The address register takes floor(x), as the interpreter sets it; an
//   out-of-range relative constant reads zero.
//
// Pixel programs. The text holds, and only holds:
//   - `uniform sampler2D vd_s<N>;` or `uniform samplerCube vd_s<N>;` (by
//     the cube mask) for each stage N the program samples;
//   - `uniform vec4 vd_pc[8];` the pixel constants (def constants become
//     literals in the text);
//   - only when the program uses them, per stage 0..3: `uniform vec4
//     vd_bump[4];` (BUMPENVMAT00, 01, 10, 11), `uniform vec2 vd_lum[4];`
//     (BUMPENVLSCALE, BUMPENVLOFFSET) and `uniform int vd_texProj[4];` (the
//     component whose value divides x and y of a projected 2-D read, counted
//     from 1; 0: none), set as the software device's sampling does;
//   - stages the program samples without a texture read (0, 0, 0, 0): the
//     device binds a transparent black texture there; V8U8 reads
//     (du, dv, 1, 1);
//   - the function
//       vec4 vd_pixel_program(vec4 v0, vec4 v1, vec4 t[8]);
//     returning r0 unclamped; v0/v1 are the diffuse and specular colours,
//     t[N] the texture coordinates of stage N as the vertex stage left them.
//   The program may discard (texkill); names of its own start with vdx_.
//   Texture coordinates index the texture as Direct3D does (v = 0 is the
//   first row in memory; the device uploads rows so that holds). Register
//   ranges, modifiers and saturation follow the software interpreter.
//
// Both return false with a one-line reason (and no text) for anything the
// translator does not carry; the device then refuses the draw's program
// the way the software device refuses an invalid one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace IPlatGl {

struct XlateResult {
    std::string glsl;           // declarations and the function, no #version line
    uint32_t inputMask = 0;     // vertex: bit per input register read
    uint32_t samplerMask = 0;   // pixel: bit per stage sampled
    uint32_t constantCount = 0; // highest constant register read + 1 (96 when read relatively)
};

// tokens: the version token first, up to and including the end token
// (Direct3D 9 vs_1_1 after its dcl/def instructions are split out, as the
// software device keeps it).
bool XlateVertexProgram(const uint32_t *tokens, size_t count, XlateResult *out, std::string *why);
// cubeMask: bit N set when stage N's bound texture is a cube texture.
bool XlatePixelProgram(const uint32_t *tokens, size_t count, uint32_t cubeMask, XlateResult *out,
                       std::string *why);

}  // namespace IPlatGl
