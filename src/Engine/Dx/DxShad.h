// The Direct3D 8 back end's material passes and shaders: the encoded pass
// state of every material implementation, the vertex shaders generated per
// key, the shadow of shader constants, and the drawing state the draw loop
// shares with them.
//
// Thread rules: the render thread only, like the rest of the back end.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Engine/Gr/GrDdi.h"

struct DxDevice;
struct DxBufferBlock;
struct DxShaderEntry;

inline constexpr uint32_t kDxShadStages = 7;       // texture stages a pass can use
inline constexpr uint32_t kDxShadMaxPasses = 8;
inline constexpr uint32_t kDxShadShadowRegisters = 96;
inline constexpr uint32_t kDxShadBoneRegister = 75;  // bone rows start here, unmapped
inline constexpr uint32_t kDxShadNamedBase = 96;     // source 96 + i: named constant i

// Constant flags of a vertex shader: the matrices the draw uploads for it.
enum : uint32_t {
    kDxShadEye = 0x1,             // c69
    kDxShadView = 0x2,            // c7..c9
    kDxShadViewProj = 0x4,        // c13..c16
    kDxShadWorld = 0x8,           // c4..c6
    kDxShadWorldView = 0x10,      // c10..c12
    kDxShadWorldViewProj = 0x20,  // c0..c3
};

// The state bits a pass may set (all others are invalid in its masks), and
// the cached value of a state the device may hold anything in.
inline constexpr uint32_t kDxShadTssInvalid = 0xFED09781u;
inline constexpr uint32_t kDxShadRs0Invalid = 0xF4A77EFFu;
inline constexpr uint32_t kDxShadRs1Invalid = 0xFE7F7FFFu;
inline constexpr uint32_t kDxShadUnknown = 0xFFFFFFFEu;

// Pass header flag: at least one stage samples a texture.
inline constexpr uint32_t kDxPassTextured = 0x800;

// The drawing state the draw loop caches in the device; reset to its
// starting values with the device.
struct DxDrawState {
    uint32_t indexedBlend;
    float eye[4];
    const DdiCmdDrawTextureSet *textureSet;
    uint32_t colorWrite;
    uint32_t textureFactor;
    uint32_t zFunc;
    uint32_t zWrite;
    uint32_t zEnable;
    int32_t viewId;          // -1 none
    uint32_t vertexShader;   // handle or vertex format set last, 0 none
    const DdiCmdDraw *draw;
    uint32_t dirLightCount;  // shader lights in c18.. / c26..
    uint32_t lighting;
    uint32_t pointLightCount;  // shader lights in c34.. / c42..
    uint32_t lightMask;        // fixed-function lights enabled
    uint32_t shaderLightMask;  // lights uploaded as shader constants
    uint32_t drawFlagBits;     // fog off and multisample off bits
    float projection[16];
    float view[16];
    uint32_t texturePass;
    const DdiCmdDrawMaterial *material;
    uint32_t stageCount;  // of the current pass, its pass-end entry included
    const uint32_t *texCoordIndex;
    const uint32_t *texTransformFlags;
    uint32_t vertexShaderPath;
    DxBufferBlock *streamBlock;
    DxShaderEntry *entry;  // the vertex shader entry selected last
    uint32_t streamStride;
    uint32_t worldSet;
};

// One material implementation's passes in their encoded form.
struct DxProgramRecord {
    uint32_t passCount;  // 0: not built
    uint32_t stageCount[kDxShadMaxPasses];
    uint32_t offset[kDxShadMaxPasses];
    uint32_t builtCount;  // passes encoded so far, while passCount is 0
    CArray<uint32_t> data{64};
};

// The 84 bytes a generated vertex shader is known by.
struct DxShaderKey {
    uint32_t dualLight;
    uint32_t fvf;
    uint32_t hazeMode;  // 0 fog, 1 haze, 2 none
    uint32_t dirLights;
    uint32_t pointLights;
    uint32_t farPlane;
    uint32_t texCoordIndex[kDxShadStages];
    uint32_t texTransformFlags[kDxShadStages];
    int32_t vertexProgramId;  // -1 the built-in program
};
static_assert(sizeof(DxShaderKey) == 84, "21 words");

struct DxShaderEntry {
    CArray<uint32_t> constantMap{16};  // {source, register} pairs by register
    uint32_t constantFlags;
    uint32_t handle;
    CHashLink keyLink;
    DxShaderKey key;
    CHashLink programLink;
    CArray<uint32_t> tokens{64};
};

// A pixel program relinked to this device's constant registers.
struct DxPixelShader {
    uint32_t handle;
    CArray<uint32_t> constantMap{16};  // {source, register} pairs by register
};

// What the device keeps for passes and shaders.
struct DxShadDevice {
    CArray<DxProgramRecord *> records;  // by implementation id
    // The texture-stage and render states applied last.
    uint32_t stageMask[kDxShadStages];
    uint32_t stageValue[kDxShadStages][32];
    uint32_t rsMask[2];
    uint32_t rsValue[64];
    uint32_t pixelShader;  // current handle, 0 none
    CArray<DxPixelShader *> pixelShaders;  // by pixel program id
    uint32_t fogColorSet;  // the fog colour the passes set last
    uint32_t fogColorValid;
    CHashTable<DxShaderEntry> keyTable;
    CHashTable<DxShaderEntry> programTable;
    // Frees what is left when the device object goes (the Direct3D objects
    // went with the Direct3D device).
    ~DxShadDevice();
};

// The pass as the draw loop uses it.
struct DxPassInfo {
    uint32_t stageCount;  // n: n - 1 texture stages and the pass-end entry
    const uint32_t *textureSlots;
    const uint32_t *stageFlags;
    const uint32_t *transformIds;
    uint32_t textured;
    int32_t vertexProgramId;  // -1 none
    uint32_t lastPass;
};

// ---------------------------------------------------------------------------
// Passes (DxShadPass.cpp)
// ---------------------------------------------------------------------------
// Builds the pass on first use and applies it; 0 when it cannot be drawn
// (the record is then emptied).
uint32_t DxShadGetPass(DxDevice *device, uint32_t implementationId, uint32_t pass, uint32_t vertexShaderPath,
                       DxPassInfo *out);
uint32_t DxShadGetPassLastStageFlags(DxDevice *device, uint32_t implementationId, uint32_t pass);
void DxShadGetPassTexCoords(DxDevice *device, uint32_t implementationId, uint32_t pass, uint32_t stageCount,
                            const uint32_t **texCoordIndex, const uint32_t **texTransformFlags);
uint32_t DxShadBuildPass(DxDevice *device, uint32_t implementationId, uint32_t pass);
// Applies a pass's encoded data (header, arrays and state stream) of
// stageCount entries; 0 when the stream is malformed or a pixel shader
// cannot be made.
uint32_t DxShadApplyState(DxDevice *device, const uint32_t *passData, uint32_t stageCount, uint32_t words,
                          uint32_t vertexShaderPath);
DdiResult DxShadPrepareProgram(DxDevice *device, const DdiCmdPrepareProgram *cmd);
void DxShadApplyDefaultState(DxDevice *device);
void DxShadSetPixelConstants(DxDevice *device, uint32_t implementationId, uint32_t implementationFlags,
                             uint32_t pass, const DdiShaderConstEntry *list, uint32_t count);
// Releases of id kinds 8 and 9.
void DxShadClearProgram(DxDevice *device, uint32_t implementationId);
void DxShadReleasePixelShader(DxDevice *device, uint32_t programId);

// ---------------------------------------------------------------------------
// Vertex shaders and constants (DxShadVertex.cpp)
// ---------------------------------------------------------------------------
// Selects (or makes) the shader for the key these give and sets it; returns
// its constant flags.
uint32_t DxShadGetVertexShader(DxDevice *device, DxDrawState *state, uint32_t fvf, uint32_t implementationFlags,
                               uint32_t materialPresent, int32_t vertexProgramId);
void DxShadBuildDeclaration(DxDevice *device, uint32_t fvf, CArray<uint32_t> *tokens);
void DxShadSetConstant(DxDevice *device, uint32_t reg, const float value[4]);
// count consecutive registers from reg (the three- and four-register forms).
void DxShadSetConstants(DxDevice *device, uint32_t reg, uint32_t count, const float *values);
void DxShadReset(DxDevice *device);
// Uploads the selected entry's constant map, named constants from the draw's
// list (sorted by id) or the device's table.
void DxShadSetVertexConstants(DxDevice *device, const DxDrawState *state, const DdiShaderConstEntry *list,
                              uint32_t count);
void DxShadLookupConstant(uint32_t source, const float (*shadow)[4], const DdiShaderConstEntry *list,
                          uint32_t count, uint32_t deviceCount, const DdiVec4 *deviceTable, float out[4]);
// Release of id kind 10.
void DxShadReleaseProgramShaders(DxDevice *device, uint32_t programId);
// Every vertex and pixel shader and every built pass (default-pool release).
void DxShadReleaseAll(DxDevice *device);

// ---------------------------------------------------------------------------
// The token generator (DxShadGen.cpp)
// ---------------------------------------------------------------------------
void DxShaderGenCreate(uint32_t capabilities, const DxShaderKey *key, uint32_t materialPresent,
                       CArray<uint32_t> *tokens, CArray<uint32_t> *constantMap, uint32_t *constantFlags);
// The source number of a constant name: the built-in "gr" names' fixed
// numbers, else 96 + the named constant's id.
uint32_t DxShaderConstantNumber(const char *name);
uint32_t DxShadAsmRelinkPixel(uint32_t size, const uint32_t *program, uint32_t nameCount, const char *const *names,
                              CArray<uint32_t> *tokens, CArray<uint32_t> *constantMap);
uint32_t DxShadAsmRelink(uint32_t size, const uint32_t *program, uint32_t nameCount, const char *const *names,
                         uint32_t version, CArray<uint32_t> *tokens, CArray<uint32_t> *constantMap);
