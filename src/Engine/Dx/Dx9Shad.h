// Inside the Direct3D 9 back end: the vertex shaders it writes for feature
// keys, the per-device cache that owns every shader object of a device, the
// precompiled programs that material programs register, and the constant
// maps that tell the draw code which registers to fill.
//
// Thread rules: the render thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Platform/D3d/PlatD3d9.h"

struct Dx9Device;

// ---------------------------------------------------------------------------
// Built-in shader constants: fixed ids 0..53. Id 54 + n in a constant map is
// the material's named shader constant n.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kDx9ConstProjection = 0,
    kDx9ConstView = 1,
    kDx9ConstViewProj = 2,
    kDx9ConstWorld = 3,
    kDx9ConstWorldView = 4,
    kDx9ConstWorldViewProj = 5,
    kDx9ConstLightAmbient = 6,
    kDx9ConstLightDirDiffuse0 = 7,  // .. 14
    kDx9ConstLightDirDir0 = 15,     // .. 22
    kDx9ConstLightPtDiffuse0 = 23,  // .. 30
    kDx9ConstLightPtPos0 = 31,      // .. 38
    kDx9ConstTexTrans0 = 39,        // .. 46
    kDx9ConstCameraPosition = 47,
    kDx9ConstModelColor = 48,
    kDx9ConstTime = 49,
    kDx9ConstHazeColor = 50,
    kDx9ConstHazeHeight = 51,
    kDx9ConstHazeParams = 52,
    kDx9ConstBones = 53,
    kDx9ConstBuiltInCount = 54,  // also: "not a built-in name"
};
// The register of the first bone row; bone i takes three rows from here,
// addressed relative to a0.x.
inline constexpr uint32_t kDx9BoneRegister = 53;

// The built-in id of a constant name, or kDx9ConstBuiltInCount when the name
// is not one of them (the render-state module keeps the sorted table).
uint32_t Dx9ConstantId(const char *name);

// ---------------------------------------------------------------------------
// Feature key word of a draw's vertex shader.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kDx9KeyDirMask = 0x7,      // directional lights 0..7
    kDx9KeyPointShift = 3,
    kDx9KeyPointMask = 0x38,   // point lights 0..7
    kDx9KeyFogShift = 6,
    kDx9KeyFogMask = 0xC0,     // 0 depth fog, 1 depth and height fog, 2 none
    kDx9KeyFogNone = 2,
    kDx9KeyColour0 = 0x100,    // oD0 wanted
    kDx9KeyColour1 = 0x200,    // oD1 wanted (two-colour lighting)
    kDx9KeyNdotV = 0x400,      // light terms times N.V instead of clamped
    kDx9KeyWrap = 0x800,       // directional terms wrapped
    kDx9KeyHalve = 0x1000,     // colour outputs halved
};

// Stage words: how a texture stage gets its coordinates.
enum : uint32_t {
    kDx9StageZero = 0xFFFFFFFFu,  // coordinates (0, 0)
    kDx9StageVectorMask = 0xF,    // 0-7 coordinate set; 8 eye, 9 half, 10 light 0, 11 normal, 12 position, 13 depth
    kDx9StageSpaceShift = 4,
    kDx9StageSpaceMask = 0xF0,    // 0 object, 1 tangent, 2 view, 3 world
    kDx9StageFour = 0x100,
    kDx9StageThree = 0x200,
    kDx9StageSphere = 0x400,
    kDx9StageReflect = 0x2000,
    kDx9StageTransform2 = 0x8000,   // transform of (x, y, 1, 1)
    kDx9StageTransform3 = 0x10000,  // transform of (x, y, z, 1)
    kDx9StageColour = 0x20000,      // into the next colour output, 0..1
    kDx9StageColourWyzx = 0x40000,
};
inline constexpr uint32_t kDx9ShadStages = 7;          // stage words a key holds at most
inline constexpr uint32_t kDx9ShadGenerated = 0xFFFFFFFFu;  // program index of a generated shader

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
// What a vertex shader is known by. Only the first stageCount stage words
// are significant.
struct Dx9ShaderKey {
    uint32_t keyWord;
    uint32_t fvfCode;       // vertex format code with its private bits
    uint32_t programIndex;  // kDx9ShadGenerated for a generated shader
    uint32_t stageCount;    // at most kDx9ShadStages
    uint32_t stageWords[8];
};

// A precompiled shader program as material files carry it. Every offset is
// relative to the address of its own field, so a byte copy of the record
// (8 + length bytes) stays usable. The file reader checks the offsets.
struct Dx9ShaderRecord {
    uint32_t reserved;
    uint32_t length;         // bytes after this field
    uint32_t tokenCount;
    int32_t tokens;          // -> u32 tokens[tokenCount]
    uint32_t constantCount;
    int32_t constantWords;   // -> u32 {first register | register count << 16}
    int32_t names;           // -> int32 offsets to zero-terminated names
};
const uint32_t *Dx9ShaderRecordTokens(const Dx9ShaderRecord *record);
const uint32_t *Dx9ShaderRecordConstants(const Dx9ShaderRecord *record);
const char *Dx9ShaderRecordName(const Dx9ShaderRecord *record, uint32_t constant);

// A constant map: pairs {constant id, first register | register count << 16}.
using Dx9ConstantMap = CArray<uint32_t>;

struct Dx9ShaderVariant {
    Dx9ShaderKey key;  // as it was asked for, also after a reduction
    Dx9ConstantMap constantMap{64};
    IDirect3DVertexShader9 *shader;  // null: creation failed for good
    CListLink programLink;           // on the owning program's variants
    CHashLink hashLink;
};

struct Dx9ShaderProgram {
    uint32_t refCount;
    Dx9ShaderRecord *record;  // private copy
    uint32_t index;
    uint32_t pixel;
    CHashLink hashLink;  // hash of the content
    // A vertex program: the variants made from it.
    CList<Dx9ShaderVariant> variants{offsetof(Dx9ShaderVariant, programLink)};
    // A pixel program: made on first use.
    Dx9ConstantMap constantMap{64};
    IDirect3DPixelShader9 *pixelShader;
    uint32_t pixelMade;
};

struct Dx9ShaderCache {
    CArray<uint32_t> tokens{64};  // the generator's output, shared by all generations
    IDirect3DDevice9 *d3dDevice;
    CHashTable<Dx9ShaderVariant> variants;
    CArray<Dx9ShaderProgram *> programs{64};  // by program index; null: free
    CArray<uint32_t> freeIndices{64};         // most recently freed last
    CHashTable<Dx9ShaderProgram> pixelPrograms;
    CHashTable<Dx9ShaderProgram> vertexPrograms;
};

// ---------------------------------------------------------------------------
// The cache (Dx9ShaderCache.cpp)
// ---------------------------------------------------------------------------
Dx9ShaderCache *Dx9ShaderCacheCreate(Dx9Device *device);
// Every variant (its shader released), every program and the arrays.
void Dx9ShaderCacheDestroy(Dx9ShaderCache *cache);
// The vertex shader of a key and its constant map (*constantMap is always
// set); null when no shader could be made for the key even reduced.
// programIndex kDx9ShadGenerated asks for a generated shader.
IDirect3DVertexShader9 *Dx9ShaderCacheGet(Dx9ShaderCache *cache, const Dx9ConstantMap **constantMap,
                                          uint32_t programIndex, uint32_t keyWord, uint32_t fvfCode,
                                          uint32_t stageCount, const uint32_t *stageWords, uint32_t boneLimit);
// Registers a precompiled program (stored once by content); its index.
uint32_t Dx9ShaderProgramAdd(Dx9ShaderCache *cache, const Dx9ShaderRecord *record);
void Dx9ShaderProgramRelease(Dx9ShaderCache *cache, uint32_t index);
// The pixel shader of a pixel program (made on first use) and its map.
IDirect3DPixelShader9 *Dx9ShaderProgramGetPixel(Dx9ShaderCache *cache, const Dx9ConstantMap **constantMap,
                                               uint32_t index);

// ---------------------------------------------------------------------------
// The generator (Dx9ShaderGen.cpp)
// ---------------------------------------------------------------------------
// Writes the vs_1_1 program of a key into cache->tokens and appends its
// constant pairs to *constantMap. 0 when the program's named constants do
// not fit below the bone register: the cache then reduces the key as for a
// shader the device refused.
uint32_t Dx9ShaderGenCreate(Dx9ShaderCache *cache, Dx9ConstantMap *constantMap, uint32_t keyWord, uint32_t fvfCode,
                            uint32_t stageCount, const uint32_t *stageWords, uint32_t boneLimit);
