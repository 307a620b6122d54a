// The GLSL the OpenGL device generates for the fixed-function pipeline, per
// state key, and the main() functions it wraps around translated programs.
// Pure text: no GL calls (internal to src/Platform/Gl).
//
// Conventions shared by every generated pair of stages:
//   - vertex attribute location R is the Direct3D input register R (the
//     fixed function's: 0 position, 1 blend weights, 3 normal, 5 diffuse,
//     6 specular, 7 + n coordinate set n);
//   - varyings vd_D0, vd_D1 (colours), vd_T[8] (coordinates per stage),
//     vd_Fog (vertex fog factor), vd_W (eye depth for pixel fog);
//   - user clip planes (uniform vd_clip[6]) are in world space for the
//     fixed function and in clip space for programs, as on the software
//     device;
//   - rows are kept in Direct3D's order (the framebuffer's row r is the
//     target's row r), so clip-space y is negated and Direct3D's pixel
//     centres (integers) move half a pixel onto GL's (half integers).
#pragma once

#include <cstdint>
#include <string>

namespace IPlatGl {

// Everything the generated vertex stage depends on, zero-filled and compared
// as bytes.
struct VertexKey {
    uint8_t mode = 0;         // 0 fixed, 1 pretransformed, 2 program text, 3 processed on the processor
    uint8_t lighting = 0;     // lights in use (0..8)
    uint8_t has = 0;          // bits: 1 normal, 2 diffuse, 4 specular, 8 weights
    uint8_t blend = 0;        // blend weights (0..3)
    uint8_t sources = 0;      // material sources, 2 bits each: diffuse, ambient, specular, emissive
    uint8_t flags = 0;        // 1 specular, 2 local viewer, 4 normalize, 8 linear vertex fog, 16 flat, 32 lit
    uint8_t texSets = 0;      // bit per coordinate set present
    uint8_t clip = 0;         // bit per user clip plane in use (never for pretransformed vertices)
    uint8_t setSize[8] = {};  // components of each coordinate set
    uint8_t stageGen[8] = {};       // per stage: 0 set, 1 normal, 2 position, 3 reflection
    uint8_t stageSet[8] = {};       // per stage: the coordinate set (or program output) it takes
    uint8_t stageTransform[8] = {}; // per stage: 1 when the texture matrix applies
    uint8_t stageOut = 0xFF;        // bit per stage whose coordinates the pixel stage reads (only those are made)
};

struct PixelKey {
    uint8_t program = 0;      // 1: a translated pixel program supplies the colour
    uint8_t stages = 0;       // fixed-function stages in use
    uint8_t flags = 0;        // 1 specular add, 2 fog, 16 flat
    uint8_t fogTable = 0;     // D3DFOG_* of the table mode
    uint8_t alphaFunc = 0;    // D3DCMP_* of the alpha test, 0 off
    uint8_t pad[3] = {};
    struct Stage {
        uint8_t colorOp, alphaOp, texture, projected;  // texture: 0 none, 1 2D, 2 cube; projected: divisor component + 1
        uint8_t colorArg[3], alphaArg[3];              // arg1, arg2, arg0
        uint8_t result, pad;
    } stage[8] = {};
};

// Passes over the same vertices drawn as one: the first opaque and writing
// depth, each later one testing EQUAL against it and blended over the one
// before. Each pass's colour is rounded to the target's 8 bits where the
// target would hold it between passes, so the one draw leaves what the
// passes would. Every pass's vertex stage is a translated program.
constexpr int kFusedPasses = 4;
struct FusedKey {
    uint8_t passes = 0;
    uint8_t targetAlpha = 0;  // 1: the target keeps alpha (else it reads 1)
    uint8_t pad[2] = {};
    struct Pass {
        VertexKey vk;
        PixelKey pk;
        uint8_t unit = 0;       // the texture unit of its stage 0
        uint8_t srcBlend = 0;   // D3DBLEND_* (BOTH* resolved); 0: the pass replaces the colour
        uint8_t destBlend = 0;
        uint8_t pad = 0;
    } pass[kFusedPasses] = {};
};
// texts[k]: the translator's text of pass k's vertex program.
std::string FusedVertexSource(const FusedKey &key, const std::string *const texts[kFusedPasses]);
std::string FusedPixelSource(const FusedKey &key);

std::string FixedVertexSource(const VertexKey &key);
// programText: the translator's declarations and vd_vertex_program().
std::string ProgramVertexSource(const VertexKey &key, const std::string &programText);
std::string FixedPixelSource(const PixelKey &key);
// programText: the translator's declarations and vd_pixel_program().
std::string ProgramPixelSource(const PixelKey &key, const std::string &programText);

}  // namespace IPlatGl
