// Inside the Direct3D 9 back end: render, sampler and texture-stage states
// kept as sparse differences from fixed defaults and applied as masked
// blocks, the built-in shader constants, the program objects of material
// programs and the texture stage set-up that builds them (Dx9Shader.cpp,
// Dx9ShaderStage.cpp). Dx9Int.h includes this for the device record.
//
// Thread rules: the render thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Dx/Dx9Shad.h"
#include "Platform/D3d/PlatD3d9.h"

struct Dx9Device;

// ---------------------------------------------------------------------------
// State blocks
// ---------------------------------------------------------------------------
// A render-state block is {mask of states 0..31, mask of 32..63, one value
// per set bit, lowest bit first}; a sampler or stage block of one stage is
// {mask of types 0..31, values in bit order}. Only managed states may be
// named (the default tables); a block's length must match its masks.
inline constexpr uint32_t kDx9StateStages = 7;  // stages whose states are tracked
inline constexpr uint32_t kDx9Unmanaged = 0xFFFFFFFFu;

// What the device last set: per kind a mask of the states that differ from
// their defaults and the value of each.
struct Dx9StateTrack {
    uint32_t renderMask[2];
    uint32_t renderValue[64];
    uint32_t samplerMask[kDx9StateStages];
    uint32_t samplerValue[kDx9StateStages][32];
    uint32_t stageMask[kDx9StateStages];
    uint32_t stageValue[kDx9StateStages][32];
};

// The defaults (kDx9Unmanaged: a state the blocks do not manage).
uint32_t Dx9RenderStateDefault(uint32_t type);
uint32_t Dx9SamplerStateDefault(uint32_t type);
uint32_t Dx9StageStateDefault(uint32_t stage, uint32_t type);

// One render state 0..63: nothing when it already holds the value; else it
// is set, and marked unless the value is its default.
void Dx9SetRenderState(Dx9Device *device, uint32_t type, uint32_t value);
// Marked states the block leaves out go back to their defaults; the block's
// states are set unless marked with the same value already.
void Dx9ApplyRenderStates(Dx9Device *device, uint32_t length, const uint32_t *block);
void Dx9ApplySamplerStates(Dx9Device *device, uint32_t stage, uint32_t length, const uint32_t *block);
void Dx9ApplyStageStates(Dx9Device *device, uint32_t stage, uint32_t length, const uint32_t *block);

// ---------------------------------------------------------------------------
// Built-in shader constants
// ---------------------------------------------------------------------------
// The built-in constant ids and Dx9ConstantId: Dx9Shad.h.
// The built-in name of an id below 54.
const char *Dx9ConstantName(uint32_t id);

// ---------------------------------------------------------------------------
// Program objects of material programs
// ---------------------------------------------------------------------------
// Pass flags the draws read: 0x10 later passes test depth EQUAL, 0x20 no
// depth test, 0x40 no depth writes; those the set-up gives: 0x4 colour
// writes off, 0x8 alpha writes only, 0x400 the stages' bump matrices come
// from the model, 0x800 the stages' texture transforms come from the model.
enum : uint32_t {
    kDx9PassDepthEqual = 0x10,
    kDx9PassNoDepthTest = 0x20,
    kDx9PassNoDepthWrite = 0x40,
    kDx9PassNoColourWrite = 0x4,
    kDx9PassAlphaWriteOnly = 0x8,
    kDx9PassBumpMatrices = 0x400,
    kDx9PassTexTransforms = 0x800,
};

// What applying a pass hands the draw.
struct Dx9PassOutputs {
    const uint32_t *pixelConstants;  // {source id, register} pairs; null: none
    uint32_t pixelConstantCount;     // pairs
    uint32_t stageCount;             // texture stages
    const uint32_t *textureIds;      // per stage, kDx9None: none
    uint32_t coordStageCount;
    const uint32_t *stageWords;
    const uint32_t *transformWords;  // per stage, kDx9None: none
    uint32_t passFlags;
    uint32_t last;  // set by Dx9SetupPass: the program's last pass
};

class Dx9MaterialProgram;
// The place of a program on the device's list.
struct Dx9ProgramNode {
    CListLink link;
    Dx9MaterialProgram *program;
};

// The back end's object of one material program id, kept in the device's
// table at that id and in its list. Destroying it empties its entry.
class Dx9MaterialProgram {
  public:
    Dx9MaterialProgram(Dx9Device *device, uint32_t id);
    virtual ~Dx9MaterialProgram();
    Dx9MaterialProgram(const Dx9MaterialProgram &) = delete;
    Dx9MaterialProgram &operator=(const Dx9MaterialProgram &) = delete;
    // 0 when the pass is beyond the program's passes.
    virtual uint32_t ApplyPass(uint32_t pass, Dx9PassOutputs *out) = 0;
    virtual uint32_t PassCount() const = 0;
    // What the vertex shader of a pass is made from: a precompiled program
    // index (0xFFFFFFFF: generated), the key flags, the stages' words.
    virtual void VertexShaderInputs(uint32_t pass, uint32_t *programIndex, uint32_t *keyFlags,
                                    uint32_t *stageCount, const uint32_t **stageWords) const = 0;
    virtual uint32_t IsValid() const = 0;

    Dx9Device *device;
    uint32_t id;
    Dx9ProgramNode node;
};

// The texture stage set-up object of a program id (registers itself).
Dx9MaterialProgram *Dx9ShaderStageCreate(Dx9Device *device, uint32_t programId);
// The precompiled program object of a program id from its "DX9S" chunk
// (registers itself). It has no passes when the chunk is missing or refused
// or offers no technique the device can run; the caller then deletes it.
// Its pass outputs: stageCount sampler stages whose textureIds are the
// texture slots the state records name, coordStageCount stage words, and as
// transformWords the texture bindings (the material's transform id | 0x100
// for bump stages, or kDx9None); pixelConstants are the pixel program's
// {constant id, register} pairs.
Dx9MaterialProgram *Dx9ShaderBinaryCreate(Dx9Device *device, uint32_t programId);

// The program of an id, made on first use.
Dx9MaterialProgram *Dx9GetProgram(Dx9Device *device, uint32_t programId);
// Applies the pass; 0 when the program has no passes (out untouched). The
// pass index must be below the program's pass count.
uint32_t Dx9SetupPass(Dx9Device *device, uint32_t programId, uint32_t pass, Dx9PassOutputs *out);
DdiResult Dx9PrepareProgram(Dx9Device *device, const DdiCmdPrepareProgram *cmd);
// Deletes every program object and the shader cache.
void Dx9ReleaseShaderState(Dx9Device *device);
// Defaults on the device and in the tracking, constants uploaded.
void Dx9ResetStates(Dx9Device *device);
// The performance overlay's 2D states.
void Dx9OverlayStates(Dx9Device *device);
// Trilinear filtering from parameter 14 and the caps; programs made again.
void Dx9UpdateFiltering(Dx9Device *device);

// The feature key of a draw's vertex shader: light counts (at most 7 of
// each kind), the fog mode, the pass's key flags (with 8 for draw flag
// 0x800).
uint32_t Dx9FeatureKey(const Dx9Device *device, uint32_t drawFlags, uint32_t keyFlags, uint32_t dirCount,
                       uint32_t pointCount);
// Selects and sets the draw's vertex shader and vertex format, fills the
// constant map (54 words: register | count << 16, or 0xFFFFFFFF) and
// uploads the material's named constants it reads. False (and nothing set)
// when the program's stages make no vertex shader: the draw is skipped.
bool Dx9SelectVertexShader(Dx9Device *device, uint32_t programId, uint32_t drawFlags, uint32_t pass, uint32_t fvfCode,
                           uint32_t dirCount, uint32_t pointCount, const DdiShaderConstEntry *constants,
                           uint32_t constantCount, uint32_t *constantMap);

// The draws collect at most this many lights of each kind (the key holds
// 3 bits a count); further lights add only their ambient colour.
inline constexpr uint32_t kDx9LightsPerKind = 7;
