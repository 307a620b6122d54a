// The chunk materials of the terrain (docs/terrain-materials.md): the built-in
// material programs and material descriptions, and the builders that try the
// program, stage and description forms in turn and always end with a
// material.
//
// Every form computes the same ground: the three atlas layers blended by
// their alpha (or the chunk's colour texture), then the light texture laid
// over that by its alpha, which moves the ground towards the shadow colour
// by its darkness. The shiny forms add the environment cube's reflection.
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"

namespace {

// Device capabilities the material paths look at.
constexpr uint32_t kCapShaders = 0x200;
constexpr uint32_t kCapPixelPrograms = 0x8000;
constexpr uint32_t kCapVertexPrograms = 0x400000;
constexpr uint32_t kCapVertexShaders = 0x800000;

constexpr uint32_t kTryUntried = 1, kTryValidated = 2;

// The light texture is sampled clamped: its edge texels belong to this
// chunk's edge, not to the opposite one.
constexpr uint32_t kLightFlags = kGrStageClampU | kGrStageClampV;

uint32_t g_capsCleared = 0;

uint32_t Caps() {
    return GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamCaps) & ~g_capsCleared : 0;
}

// A path guarded by a flag word validates itself on its first use; a
// material the device refuses switches the path off for this context.
HGrMaterial Validated(uint32_t *word, HGrMaterial material) {
    if (!material) {
        *word = 0;
        return nullptr;
    }
    if (*word & kTryUntried) {
        *word &= ~kTryUntried;
        if (GrDevicePrepareMaterial(nullptr, material)) {
            *word |= kTryValidated;
        } else {
            HandleClose(HandleOf(material));
            *word = 0;
            return nullptr;
        }
    }
    return material;
}

// ---------------------------------------------------------------------------
// Built-in programs: ps.1.1 token streams.
// ---------------------------------------------------------------------------
constexpr uint32_t kPs11 = 0xFFFF0101u, kEnd = 0x0000FFFFu;
constexpr uint32_t kOpTex = 66, kOpLrp = 18;
// Registers: r0 (temporary) and t<n> (texture), full write mask; sources
// with the identity swizzle or the alpha replicated.
constexpr uint32_t R0() { return 0x800F0000u; }
constexpr uint32_t T(uint32_t n) { return 0x800F0000u | 3u << 28 | n; }
constexpr uint32_t SrcR0() { return 0x80E40000u; }
constexpr uint32_t SrcT(uint32_t n) { return 0x80E40000u | 3u << 28 | n; }
constexpr uint32_t SrcTAlpha(uint32_t n) { return 0x80FF0000u | 3u << 28 | n; }

// The atlas: t0..t2 the layers, t3 the light texture.
// r0 = lerp(t0, t1, t1.a); r0 = lerp(r0, t2, t2.a); r0 = lerp(r0, t3, t3.a).
constexpr uint32_t kAtlasProgram[] = {
    kPs11,
    kOpTex, T(0), kOpTex, T(1), kOpTex, T(2), kOpTex, T(3),
    kOpLrp, R0(), SrcTAlpha(1), SrcT(1), SrcT(0),
    kOpLrp, R0(), SrcTAlpha(2), SrcT(2), SrcR0(),
    kOpLrp, R0(), SrcTAlpha(3), SrcT(3), SrcR0(),
    kEnd,
};

// The composite: t0 the colour texture, t1 the light texture.
constexpr uint32_t kCompositeProgram[] = {
    kPs11, kOpTex, T(0), kOpTex, T(1), kOpLrp, R0(), SrcTAlpha(1), SrcT(1), SrcT(0), kEnd,
};

// The reflection pass of the shiny materials: t0 the shiny texture, its
// colour a normal (x, y from red and green, up from blue); the coordinates
// of t1, t2 and t3 the rows of the matrix that turns it into a world normal,
// with the eye ray in their fourth components (t1 and t2 are bound to the
// shiny texture again and not sampled); t3 the environment cube, sampled at
// the eye ray reflected about that normal; the reflection weighted by v0.
constexpr uint32_t kOpMul = 5, kOpTexM3x3Pad = 73, kOpTexM3x3VSpec = 77;
constexpr uint32_t kSrcBx2 = 4u << 24;
constexpr uint32_t SrcV0() { return 0x80E40000u | 1u << 28; }
constexpr uint32_t kReflectProgram[] = {
    kPs11,
    kOpTex, T(0),
    kOpTexM3x3Pad, T(1), SrcT(0) | kSrcBx2,
    kOpTexM3x3Pad, T(2), SrcT(0) | kSrcBx2,
    kOpTexM3x3VSpec, T(3), SrcT(0) | kSrcBx2,
    kOpMul, R0(), SrcT(3), SrcV0(),
    kEnd,
};

// The reflection pass without a shiny texture: t0 the environment cube,
// sampled at the reflected eye ray the vertex program computes.
constexpr uint32_t kFlatReflectProgram[] = {
    kPs11, kOpTex, T(0), kOpMul, R0(), SrcT(0), SrcV0(), kEnd,
};

// vs.1.1 operands. Constants are named by their index in kProgramNames.
constexpr uint32_t kVs11 = 0xFFFE0101u;
constexpr uint32_t kOpMov = 1, kOpAdd = 2, kOpMad = 4, kOpDp4 = 9, kOpMin = 10, kOpMax = 11, kOpDcl = 31;
constexpr uint32_t kX = 1, kY = 2, kZ = 4, kW = 8, kXY = 3, kXYZ = 7, kAll = 15;
constexpr uint32_t kSwId = 0xE4, kSwX = 0x00, kSwY = 0x55, kSwZ = 0xAA, kSwW = 0xFF;
constexpr uint32_t kSrcNeg = 1u << 24;
constexpr uint32_t Dst(uint32_t type, uint32_t num, uint32_t mask) { return 0x80000000u | type << 28 | mask << 16 | num; }
constexpr uint32_t Src(uint32_t type, uint32_t num, uint32_t swizzle) {
    return 0x80000000u | type << 28 | swizzle << 16 | num;
}
constexpr uint32_t Tmp(uint32_t n, uint32_t mask) { return Dst(0, n, mask); }
constexpr uint32_t OPos(uint32_t mask) { return Dst(4, 0, mask); }
constexpr uint32_t OFog() { return Dst(4, 1, kX); }
constexpr uint32_t OD0() { return Dst(5, 0, kAll); }
constexpr uint32_t OT(uint32_t n, uint32_t mask) { return Dst(6, n, mask); }
constexpr uint32_t STmp(uint32_t n, uint32_t sw = kSwId) { return Src(0, n, sw); }
constexpr uint32_t SPos() { return Src(1, 0, kSwId); }
constexpr uint32_t SC(uint32_t name, uint32_t sw = kSwId) { return Src(2, name, sw); }
// The names' indices, which are also the registers of the Direct3D 9
// programs (kDx9Constants).
constexpr uint32_t cWvp = 0, cWorld = 4, cShinyHeight = 7, cShinyStep = 8, cShinyStrength = 10, cCamera = 11,
                   cShinyScale = 12, cConst0 = 13, cNScale = 14;
// Direct3D 9 programs compute their own fog from these.
constexpr uint32_t cWorldView = 15, cHazeParams = 18, cView = 19;
constexpr uint32_t kMacroFog = 0xF000;

// The vertex program of a reflection pass:
// - the position through the world, view and projection;
// - the world position w and the eye ray e = camera - w;
// - perturbed (over the shiny texture): the shiny texture's coordinates
//   w.xy / scale, and the rows of the normal matrix (nScale, 0, 0),
//   (0, nScale, 0), (0, 0, -1) (a flat shiny normal points up, towards -z)
//   with the eye ray in their fourth components;
// - flat: the eye ray reflected about the up normal, (-e.x, -e.y, e.z);
// - the weight strength x (1 - smooth step of the height): f = w.z x
//   trnShinyHeight.x (the altitude over twice the shiny height), s = f
//   over [0.472, 0.528] clamped to [0, 1], s^2 (3 - 2 s); full below the
//   shiny height, none above it;
// - the fog: the Direct3D 8 device's own (macro 0xF000), or on Direct3D 9
//   the linear fog of the view depth, which the device's generated programs
//   also write.
void ReflectVertexProgram(bool perturbed, bool dx9, CArray<uint32_t> *out) {
    ArrayTruncate(out, 0);
    auto put = [out](std::initializer_list<uint32_t> tokens) {
        for (uint32_t t : tokens)
            ArrayPush(out, t);
    };
    put({kVs11});
    if (dx9)
        put({kOpDcl, 0x80000000u, Dst(1, 0, kAll)});  // dcl_position v0
    put({kOpDp4, OPos(kX), SPos(), SC(cWvp + 0), kOpDp4, OPos(kY), SPos(), SC(cWvp + 1),
         kOpDp4, OPos(kZ), SPos(), SC(cWvp + 2), kOpDp4, OPos(kW), SPos(), SC(cWvp + 3),
         kOpDp4, Tmp(0, kX), SPos(), SC(cWorld + 0), kOpDp4, Tmp(0, kY), SPos(), SC(cWorld + 1),
         kOpDp4, Tmp(0, kZ), SPos(), SC(cWorld + 2)});
    if (dx9) {
        // That back end hands its programs the origin as the camera, so the
        // eye comes from the view's rows (rotation rows r_i, translations
        // t_i): camera = -(t0 r0 + t1 r1 + t2 r2).
        put({kOpMov, Tmp(6, kAll), SC(cView + 0), kOpMul, Tmp(5, kXYZ), STmp(6), STmp(6, kSwW),
             kOpMov, Tmp(6, kAll), SC(cView + 1), kOpMad, Tmp(5, kXYZ), STmp(6), STmp(6, kSwW), STmp(5),
             kOpMov, Tmp(6, kAll), SC(cView + 2), kOpMad, Tmp(5, kXYZ), STmp(6), STmp(6, kSwW), STmp(5),
             kOpAdd, Tmp(1, kXYZ), STmp(5) | kSrcNeg, STmp(0) | kSrcNeg});
    } else {
        put({kOpAdd, Tmp(1, kXYZ), SC(cCamera), STmp(0) | kSrcNeg});
    }
    if (perturbed) {
        put({kOpMul, OT(0, kXY), STmp(0), SC(cShinyScale),
             kOpMov, OT(1, kX), SC(cNScale, kSwX), kOpMov, OT(1, kY | kZ), SC(cConst0, kSwY),
             kOpMov, OT(1, kW), STmp(1, kSwX),
             kOpMov, OT(2, kX | kZ), SC(cConst0, kSwY), kOpMov, OT(2, kY), SC(cNScale, kSwX),
             kOpMov, OT(2, kW), STmp(1, kSwY),
             kOpMov, OT(3, kXY), SC(cConst0, kSwY), kOpMov, OT(3, kZ), SC(cConst0, kSwX) | kSrcNeg,
             kOpMov, OT(3, kW), STmp(1, kSwZ)});
    } else {
        put({kOpMov, OT(0, kXY), STmp(1) | kSrcNeg, kOpMov, OT(0, kZ), STmp(1, kSwZ)});
    }
    put({kOpMul, Tmp(2, kX), STmp(0, kSwZ), SC(cShinyHeight, kSwX),
         kOpAdd, Tmp(2, kX), STmp(2, kSwX), SC(cShinyStep, kSwX),
         kOpMul, Tmp(2, kX), STmp(2, kSwX), SC(cShinyStep, kSwY),
         kOpMax, Tmp(2, kX), STmp(2, kSwX), SC(cConst0, kSwY),
         kOpMin, Tmp(2, kX), STmp(2, kSwX), SC(cConst0, kSwX),
         kOpMul, Tmp(3, kX), STmp(2, kSwX), SC(cShinyStep, kSwZ),
         kOpAdd, Tmp(3, kX), STmp(3, kSwX), SC(cShinyStep, kSwW),
         kOpMul, Tmp(3, kX), STmp(3, kSwX), STmp(2, kSwX),
         kOpMul, Tmp(3, kX), STmp(3, kSwX), STmp(2, kSwX),
         kOpMul, Tmp(3, kAll), STmp(3, kSwX), SC(cShinyStrength),
         kOpAdd, OD0(), SC(cShinyStrength), STmp(3) | kSrcNeg});
    if (dx9)
        put({kOpDp4, Tmp(4, kZ), SPos(), SC(cWorldView + 2),
             kOpMad, OFog(), STmp(4, kSwZ) | kSrcNeg, SC(cHazeParams, kSwZ), SC(cHazeParams, kSwW)});
    else
        put({kMacroFog, 0xF, OFog()});
    put({kEnd});
}

// The named constants the programs may read, in this order.
const char *const kProgramNames[15] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "grWorldT0",
    "grWorldT1",         "grWorldT2",         "trnShinyHeight",    "trnShinyStep",      "grZhot",
    "trnShinyStrength",  "grCamera",          "trnShinyScale",     "trnConst0",         "trnNScale",
};

HGrMaterial ProgramMaterial(const uint32_t *program, uint32_t bytes, uint32_t count, const HGrTexture *textures,
                            const uint32_t *flags, const int32_t *sets) {
    HGrMaterialProgram p = GrMaterialProgramCreate(0, bytes, program, 15, kProgramNames);
    if (!p)
        return nullptr;
    const uint32_t passEnd = 0;
    HGrMaterial m = GrMaterialCreateFromPrograms(1, &p, nullptr, &count, textures, flags, sets, nullptr, &passEnd, 0, 0);
    HandleClose(HandleOf(p));
    return m;
}

// ---------------------------------------------------------------------------
// Built-in descriptions: material files ("QMAT" version 4, a GRMT and a
// GRSN chunk) of texture layers, for devices without shader support.
// ---------------------------------------------------------------------------
// File ops and stage flags (the file numbering).
constexpr uint32_t kFileOpReplace = 0, kFileOpBlend = 6;  // ops 0 and 7
constexpr uint32_t kFileCombineMul = 0x2, kFileLitColour = 0x10, kFileLitAlpha = 0x20;
constexpr uint32_t kFileClampU = 0x40, kFileClampV = 0x80, kFileAnisotropic = 0x1000;
constexpr uint16_t kGrmtLighting = 0x2;
constexpr uint8_t kSortCodeOpaque = 1;  // sort order 2

struct FileLayer {
    uint32_t op, flags;
    int32_t set;
    uint32_t slot;
};

uint32_t FileFlags(uint32_t stageFlags) {
    return (stageFlags & kGrStageClampU ? kFileClampU : 0) | (stageFlags & kGrStageClampV ? kFileClampV : 0) |
           (stageFlags & 0x2000 ? kFileAnisotropic : 0);
}

void PutTag(CArray<uint8_t> *out, const char *tag) {
    ArrayAppendBytes(out, reinterpret_cast<const uint8_t *>(tag), 4);
}

// textureTypes: bit i for a cube texture in slot i.
void Description(const FileLayer *layers, uint32_t n, uint32_t textures, uint16_t grmtFlags, uint16_t textureTypes,
                 CArray<uint8_t> *out) {
    uint8_t arrays = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (layers[i].set >= 0 && uint8_t(layers[i].set + 1) > arrays)
            arrays = uint8_t(layers[i].set + 1);
    // No texture transforms.
    const uint8_t grmt[8] = {arrays, uint8_t(textures), 0, kSortCodeOpaque, uint8_t(grmtFlags), uint8_t(grmtFlags >> 8),
                             uint8_t(textureTypes), uint8_t(textureTypes >> 8)};
    GrMatFileWrite(out, grmt, textures, n, [&](uint32_t i) {
        const FileLayer &l = layers[i];
        return GrMatFileLayer{l.op, uint32_t(l.set), 0xFFFFFFFFu, l.flags, l.slot};
    });
}

HGrMaterial DescriptionMaterial(const FileLayer *layers, uint32_t n, uint32_t textureCount, const HGrTexture *textures,
                                uint16_t grmtFlags) {
    CArray<uint8_t> bytes;
    Description(layers, n, textureCount, grmtFlags, 0, &bytes);
    HGrMaterial m = GrMaterialCreateFromMemory(bytes.count, bytes.data, textureCount, textures, 0, nullptr, 0);
    ArrayDestroy(&bytes);
    return m;
}

// Descriptions 1 (atlas: A, A, A, L) and 4 (composite: C, L). The second set
// (`altMaterials`) also lights the ground layers by the vertex lighting.
uint32_t PlainLayers(bool atlas, bool alt, FileLayer *out) {
    const uint32_t q = FileFlags(TrnTexFlags()) | (alt ? kFileCombineMul | kFileLitColour | kFileLitAlpha : 0);
    const uint32_t ground = atlas ? 3 : 1;
    for (uint32_t i = 0; i < ground; ++i)
        out[i] = FileLayer{i ? kFileOpBlend : kFileOpReplace, q, int32_t(i), i};
    out[ground] = FileLayer{kFileOpBlend, FileFlags(kLightFlags), atlas ? 3 : 0, ground};
    return ground + 1;
}

// ---------------------------------------------------------------------------
// Shiny descriptions 2, 3, 5 and 6: the plain ground's layers, which a back
// end that reads no programs from material files draws, and a "DX9S" chunk
// (docs/formats/dx9s.md) of one technique in two passes for the Direct3D 9
// back end: the ground's pixel program over the device's generated vertex
// program, then the reflection added over it by the reflection programs.
// ---------------------------------------------------------------------------
// Sampler and render states by their device numbers.
constexpr uint32_t kSampAddressU = 1, kSampAddressV = 2, kSampMag = 5, kSampMin = 6, kSampMip = 7,
                   kSampMaxAnisotropy = 10;
constexpr uint32_t kAddressWrap = 1, kAddressClamp = 3;
constexpr uint32_t kFilterPoint = 1, kFilterLinear = 2, kFilterAnisotropic = 3;
constexpr uint32_t kRsSrcBlend = 19, kRsDestBlend = 20, kRsBlendEnable = 27;
constexpr uint32_t kBlendZero = 1, kBlendOne = 2;
constexpr uint32_t kPassFogBlack = 0x80;
constexpr uint32_t kNoBinding = 0xFFFFFFFFu;

// The named constants of the Direct3D 9 reflection programs: the device's
// own matrices under its names, on the registers the token streams read.
struct NamedRegisters {
    const char *name;
    uint32_t first, count;
};
constexpr NamedRegisters kDx9Constants[] = {
    {"grWorldViewProj", cWvp, 4},         {"grWorld", cWorld, 3},         {"trnShinyHeight", cShinyHeight, 1},
    {"trnShinyStep", cShinyStep, 1},      {"trnShinyStrength", cShinyStrength, 1},
    {"trnShinyScale", cShinyScale, 1},    {"trnConst0", cConst0, 1},      {"trnNScale", cNScale, 1},
    {"grWorldView", cWorldView, 3},       {"grHazeParams", cHazeParams, 1}, {"grView", cView, 3},
};

struct SamplerSetup {
    uint32_t slot;
    uint32_t address;
    bool anisotropic;
};

struct PassSetup {
    const uint32_t *pixel;
    uint32_t pixelWords;
    const CArray<uint32_t> *vertex;  // null: the device's generated program
    uint32_t stageCount;
    SamplerSetup samplers[4];
    uint32_t coordStages;  // coordinate sets of the generated program
    uint32_t stageWords[4];
    bool additive;
};

// Offsets in the chunk count from their own field.
struct ChunkWriter {
    CArray<uint8_t> *out;

    uint32_t U32(uint32_t v) {
        const uint32_t at = out->count;
        ByteWriteU32(out, v);
        return at;
    }
    void Set(uint32_t at, uint32_t v) {
        for (uint32_t i = 0; i < 4; ++i)
            out->data[at + i] = uint8_t(v >> (8 * i));
    }
    void Point(uint32_t field) { Set(field, out->count - field); }
    void Str(const char *text) { ArrayAppendBytes(out, reinterpret_cast<const uint8_t *>(text), strlen(text) + 1); }
    void Align() {
        while (out->count % 4)
            ArrayPush(out, uint8_t(0));
    }
    // A shader record: its tokens, constant words and names.
    void Shader(uint32_t tableField, const uint32_t *tokens, uint32_t tokenCount, bool named) {
        Point(tableField);
        const uint32_t start = U32(0);
        const uint32_t length = U32(0);
        U32(tokenCount);
        const uint32_t tokensAt = U32(0);
        const uint32_t constants = named ? uint32_t(sizeof kDx9Constants / sizeof kDx9Constants[0]) : 0;
        U32(constants);
        const uint32_t wordsAt = U32(0), namesAt = U32(0);
        Point(tokensAt);
        for (uint32_t i = 0; i < tokenCount; ++i)
            U32(tokens[i]);
        Point(wordsAt);
        for (uint32_t i = 0; i < constants; ++i)
            U32(kDx9Constants[i].first | kDx9Constants[i].count << 16);
        Point(namesAt);
        const uint32_t nameFields = out->count;
        for (uint32_t i = 0; i < constants; ++i)
            U32(0);
        for (uint32_t i = 0; i < constants; ++i) {
            Point(nameFields + 4 * i);
            Str(kDx9Constants[i].name);
        }
        Align();
        Set(length, out->count - start - 8);
    }
    void Sampler(uint32_t tableField, const SamplerSetup &s) {
        Point(tableField);
        U32(s.slot);
        U32(s.anisotropic ? 6 : 5);
        const uint32_t block = U32(0);
        Point(block);
        // Mip levels by the nearest level, as the device's stage set-up
        // samples the plain ground.
        if (s.anisotropic) {
            U32(1u << kSampAddressU | 1u << kSampAddressV | 1u << kSampMag | 1u << kSampMin | 1u << kSampMip |
                1u << kSampMaxAnisotropy);
            for (uint32_t v : {s.address, s.address, kFilterLinear, kFilterAnisotropic, kFilterPoint, 16u})
                U32(v);
        } else {
            U32(1u << kSampAddressU | 1u << kSampAddressV | 1u << kSampMag | 1u << kSampMin | 1u << kSampMip);
            for (uint32_t v : {s.address, s.address, kFilterLinear, kFilterLinear, kFilterPoint})
                U32(v);
        }
    }
};

// The chunk of one technique ("low": taken at every shader quality) of the
// passes, each reading shader model 1.1.
void Dx9sChunk(const PassSetup *passes, uint32_t passCount, CArray<uint8_t> *out) {
    ASSERTMSG(passCount <= 2, "a shiny technique has two passes");
    ChunkWriter o{out};
    const uint32_t base = out->count;
    PutTag(out, "DX9S");
    const uint32_t length = o.U32(0);
    uint32_t stateCount = 0, shaderCount = 0;
    for (uint32_t p = 0; p < passCount; ++p) {
        stateCount += passes[p].stageCount;
        shaderCount += passes[p].vertex ? 2 : 1;
    }
    o.U32(stateCount);
    const uint32_t stateTable = o.U32(0);
    o.U32(shaderCount);
    const uint32_t shaderTable = o.U32(0);
    o.U32(1);
    const uint32_t techTable = o.U32(0);
    o.Point(stateTable);
    const uint32_t stateFields = out->count;
    for (uint32_t i = 0; i < stateCount; ++i)
        o.U32(0);
    o.Point(shaderTable);
    const uint32_t shaderFields = out->count;
    for (uint32_t i = 0; i < shaderCount; ++i)
        o.U32(0);
    o.Point(techTable);
    const uint32_t techField = o.U32(0);
    uint32_t state = 0, shader = 0;
    uint32_t firstState[2] = {}, pixelIndex[2] = {}, vertexIndex[2] = {};
    for (uint32_t p = 0; p < passCount; ++p) {
        const PassSetup &s = passes[p];
        firstState[p] = state;
        for (uint32_t k = 0; k < s.stageCount; ++k, ++state)
            o.Sampler(stateFields + 4 * state, s.samplers[k]);
        pixelIndex[p] = shader;
        o.Shader(shaderFields + 4 * shader++, s.pixel, s.pixelWords, false);
        vertexIndex[p] = shaderCount;  // none: generated
        if (s.vertex) {
            vertexIndex[p] = shader;
            o.Shader(shaderFields + 4 * shader++, s.vertex->data, s.vertex->count, true);
        }
    }
    o.Point(techField);
    PutTag(out, "TECH");
    o.U32(0);
    const uint32_t nameField = o.U32(0);
    o.U32(0);
    o.U32(passCount);
    const uint32_t passTable = o.U32(0);
    o.U32(0x0101u | 0x0101u << 16);  // ps 1.1, vs 1.1
    o.Point(nameField);
    o.Str("low");
    o.Align();
    o.Point(passTable);
    const uint32_t passFields = out->count;
    for (uint32_t p = 0; p < passCount; ++p)
        o.U32(0);
    for (uint32_t p = 0; p < passCount; ++p) {
        const PassSetup &s = passes[p];
        o.Point(passFields + 4 * p);
        PutTag(out, "PASS");
        o.U32(0);
        o.U32(2 + 3);
        const uint32_t renderAt = o.U32(0);
        o.U32(s.stageCount);
        const uint32_t stagesAt = o.U32(0);
        o.U32(pixelIndex[p]);
        o.U32(vertexIndex[p]);
        o.U32(s.coordStages);
        const uint32_t wordsAt = o.U32(0), bindingsAt = o.U32(0);
        o.U32(0);                              // key flags
        o.U32(s.additive ? kPassFogBlack : 0);  // no culling; fog adds nothing to the reflection
        o.Point(renderAt);
        o.U32(1u << kRsSrcBlend | 1u << kRsDestBlend | 1u << kRsBlendEnable);
        o.U32(0);
        for (uint32_t v : {kBlendOne, s.additive ? kBlendOne : kBlendZero, s.additive ? 1u : 0u})
            o.U32(v);
        o.Point(stagesAt);
        for (uint32_t k = 0; k < s.stageCount; ++k)
            o.U32(firstState[p] + k);
        o.Point(wordsAt);
        for (uint32_t k = 0; k < s.coordStages; ++k)
            o.U32(s.stageWords[k]);
        o.Point(bindingsAt);
        for (uint32_t k = 0; k < s.coordStages; ++k)
            o.U32(kNoBinding);
    }
    o.Set(length, out->count - base - 8);
}

// ---------------------------------------------------------------------------
// The builders.
// ---------------------------------------------------------------------------
// The three atlas layers blended by their alpha, then the light texture
// laid over them by its alpha (the darkness), on the chunk's own coordinate
// set and clamped at the chunk's edges, so the ground goes towards the
// shadow colour as the light falls. The light texture already holds the
// sun's light and the shadows, so the stages read no vertex lighting: a
// stage that multiplied by the lit colour would draw the ground black
// wherever no light is bound and would lose the chunk's shadows.
HGrMaterial AtlasStages(HGrTexture atlas, HGrTexture light) {
    const uint32_t q = TrnTexFlags();
    const uint32_t passEnd = 0, stages = 4;
    const uint32_t args[4] = {kGrArgTexColour | kGrArgTexAlpha, kGrArgTexColour | kGrArgTexAlpha,
                              kGrArgTexColour | kGrArgTexAlpha, kGrArgTexColour | kGrArgTexAlpha};
    const HGrTexture textures[4] = {atlas, atlas, atlas, light};
    const uint32_t colourOps[4] = {0, 7, 7, 7};
    const uint32_t alphaOps[4] = {kGrOpDisabled, kGrOpDisabled, kGrOpDisabled, kGrOpDisabled};
    const uint32_t flags[4] = {q, q, q, kLightFlags};
    const int32_t sets[4] = {0, 1, 2, 3};
    return GrMaterialCreateFromStages(1, &passEnd, &stages, 4, args, textures, colourOps, alphaOps, flags, sets,
                                      nullptr, 0, 0);
}

HGrMaterial Layers(uint32_t count, const HGrTexture *textures, const uint32_t *ops, const uint32_t *flags,
                   const int32_t *sets) {
    return GrMaterialCreate(count, textures, ops, flags, sets, nullptr, 0, 0);
}

bool ProgramsUsable(uint32_t caps) {
    return (caps & kCapPixelPrograms) && (caps & kCapVertexPrograms);
}

HGrMaterial PlainAtlas(TrnTex *tex, HGrTexture light) {
    const HGrTexture a = tex->atlas.texture;
    const uint32_t q = TrnTexFlags();
    const uint32_t caps = Caps();
    HGrMaterial m = nullptr;
    if (!(caps & kCapShaders) && light) {
        const HGrTexture textures[4] = {a, a, a, light};
        FileLayer layers[4];
        const uint32_t n = PlainLayers(true, tex->altMaterials != 0, layers);
        m = DescriptionMaterial(layers, n, 4, textures, tex->altMaterials ? kGrmtLighting : 0);
    }
    if (!m && (caps & kCapShaders) && light && tex->tryAtlasProgram && ProgramsUsable(caps)) {
        const HGrTexture textures[4] = {a, a, a, light};
        const uint32_t flags[4] = {q, q, q, kLightFlags};
        const int32_t sets[4] = {0, 1, 2, 3};
        m = Validated(&tex->tryAtlasProgram,
                      ProgramMaterial(kAtlasProgram, sizeof kAtlasProgram, 4, textures, flags, sets));
    }
    if (!m && (caps & kCapShaders) && tex->tryAtlasStages && light)
        m = Validated(&tex->tryAtlasStages, AtlasStages(a, light));
    if (!m) {
        // The layers, then the light texture blended over them by its alpha.
        // The light texture already holds the sun's light, so the layers
        // take the vertex lighting only when there is no light texture.
        const HGrTexture textures[4] = {a, a, a, light};
        const uint32_t ops[4] = {0, 7, 7, 7};
        const uint32_t lit = light ? q : q | 0x62;
        const uint32_t flags[4] = {lit, lit, lit, kLightFlags};
        const int32_t sets[4] = {0, 1, 2, 3};
        m = Layers(light ? 4 : 3, textures, ops, flags, sets);
    }
    return m;
}

HGrMaterial PlainComposite(TrnTex *tex, HGrTexture colour, HGrTexture light) {
    const uint32_t q = TrnTexFlags();
    const uint32_t caps = Caps();
    const HGrTexture textures[2] = {colour, light};
    HGrMaterial m = nullptr;
    if (!(caps & kCapShaders) && light) {
        FileLayer layers[2];
        const uint32_t n = PlainLayers(false, tex->altMaterials != 0, layers);
        m = DescriptionMaterial(layers, n, 2, textures, tex->altMaterials ? kGrmtLighting : 0);
    }
    if (!m && (caps & kCapShaders) && light && tex->tryCompositeProgram && ProgramsUsable(caps)) {
        const uint32_t flags[2] = {q, kLightFlags};
        const int32_t sets[2] = {0, 0};
        m = Validated(&tex->tryCompositeProgram,
                      ProgramMaterial(kCompositeProgram, sizeof kCompositeProgram, 2, textures, flags, sets));
    }
    if (!m) {
        const uint32_t ops[2] = {0, 7};
        // Lit by the vertex lighting only without a light texture, as above.
        const uint32_t flags[2] = {light ? q : q | 0x62, kLightFlags};
        const int32_t sets[2] = {0, 0};
        m = Layers(light ? 2 : 1, textures, ops, flags, sets);
    }
    return m;
}

HGrMaterial Overlay(TrnTex *tex, HGrTexture colour, bool atlas) {
    ASSERTMSG(tex->overlayTexture, "terrain overlay mode without an overlay texture");
    const uint32_t q = TrnTexFlags();
    if (atlas) {
        const HGrTexture a = tex->atlas.texture;
        const HGrTexture textures[4] = {a, a, a, tex->overlayTexture};
        const uint32_t ops[4] = {0, 7, 7, 3};
        const uint32_t flags[4] = {q, q, q, 0x980};
        const int32_t sets[4] = {0, 1, 2, 3};
        return Layers(4, textures, ops, flags, sets);
    }
    const HGrTexture textures[2] = {colour, tex->overlayTexture};
    const uint32_t ops[2] = {0, 3};
    const uint32_t flags[2] = {q, 0x980};
    return Layers(2, textures, ops, flags, nullptr);
}

bool Shiny(const TrnTex *tex, const TrnChunk *chunk) {
    return tex->shinyStrength != 0.0f && -chunk->maxHeight <= tex->shinyHeight;
}

TrnCubeSource g_cubeSource = nullptr;

// The environment cube at the chunk's origin and height; without a source,
// a grey cube made once.
HGrTexture Cube(TrnTex *tex, const TrnChunk *chunk) {
    HGrTextureCube cube = g_cubeSource ? g_cubeSource(Vec3{chunk->originX, chunk->originY, chunk->maxHeight}) : nullptr;
    if (!cube) {
        if (!tex->greyCube)
            tex->greyCube = GrBuildColorTextureCube(0xFF808080u, 0);
        cube = tex->greyCube;
    }
    return HandleAs<HGrTexture>(HandleOf(cube));
}

// The shiny texture, made on first need as a solid colour (colour bytes
// blue, green, red, alpha) when the map named none.
HGrTexture ShinyTexture(TrnTex *tex, uint32_t colour) {
    if (!tex->shinyTexture)
        tex->shinyTexture = GrBuildColorTexture(colour);
    return tex->shinyTexture;
}

// What a shiny material lays its reflection over: the plain ground's
// textures, flags, coordinate sets and pixel program.
struct Ground {
    bool atlas;
    uint32_t count;
    HGrTexture textures[4];
    uint32_t flags[4];
    int32_t sets[4];
    const uint32_t *program;
    uint32_t programBytes;
    uint32_t shinyColour;  // of the shiny texture made when the map named none
};

uint32_t g_shinyFormsSkipped = 0;

// A device that cannot draw the material gives none.
HGrMaterial Prepared(HGrMaterial m) {
    if (m && !GrDevicePrepareMaterial(nullptr, m)) {
        HandleClose(HandleOf(m));
        m = nullptr;
    }
    return m;
}

// With material programs: the ground program, then the additive reflection
// pass over the shiny texture three times and the cube (perturbed) or over
// the cube alone.
HGrMaterial ShinyProgram(TrnTex *tex, const TrnChunk *chunk, const Ground &g, bool perturbed) {
    const HGrTexture n = ShinyTexture(tex, g.shinyColour);
    CArray<uint32_t> vs;
    ReflectVertexProgram(perturbed, false, &vs);
    const uint32_t *ps = perturbed ? kReflectProgram : kFlatReflectProgram;
    const uint32_t psBytes = perturbed ? sizeof kReflectProgram : sizeof kFlatReflectProgram;
    HGrMaterialProgram programs[2] = {GrMaterialProgramCreate(0, g.programBytes, g.program, 15, kProgramNames),
                                      GrMaterialProgramCreate(0, psBytes, ps, 15, kProgramNames)};
    HGrMaterialProgram vertex[2] = {nullptr, GrMaterialProgramCreate(1, vs.count * 4, vs.data, 15, kProgramNames)};
    ArrayDestroy(&vs);
    HGrMaterial m = nullptr;
    if (programs[0] && programs[1] && vertex[1] && n) {
        HGrTexture textures[8];
        uint32_t flags[8] = {};
        int32_t sets[8] = {};
        for (uint32_t i = 0; i < g.count; ++i) {
            textures[i] = g.textures[i];
            flags[i] = g.flags[i];
            sets[i] = g.sets[i];
        }
        const HGrTexture cube = Cube(tex, chunk);
        const uint32_t reflected = perturbed ? 4 : 1;
        for (uint32_t i = 0; i < reflected; ++i)
            textures[g.count + i] = i + 1 < reflected ? n : cube;
        const uint32_t counts[2] = {g.count, reflected};
        const uint32_t passEnds[2] = {0, 3};
        m = GrMaterialCreateFromPrograms(2, programs, vertex, counts, textures, flags, sets, nullptr, passEnds, 0, 0);
    }
    for (HGrMaterialProgram p : {programs[0], programs[1], vertex[1]})
        if (p)
            HandleClose(HandleOf(p));
    return m;
}

// Without material programs: descriptions 2 and 5 (perturbed, textures
// ground, N, S) or 3 and 6 (ground, S).
HGrMaterial ShinyDescription(TrnTex *tex, const TrnChunk *chunk, const Ground &g, bool perturbed) {
    const HGrTexture n = ShinyTexture(tex, g.shinyColour);
    if (!n)
        return nullptr;
    HGrTexture textures[6];
    for (uint32_t i = 0; i < g.count; ++i)
        textures[i] = g.textures[i];
    const uint32_t nSlot = g.count, sSlot = g.count + (perturbed ? 1 : 0), total = sSlot + 1;
    textures[nSlot] = n;
    textures[sSlot] = Cube(tex, chunk);
    FileLayer layers[4];
    const uint32_t layerCount = PlainLayers(g.atlas, false, layers);
    CArray<uint8_t> bytes;
    Description(layers, layerCount, total, 0, uint16_t(1u << sSlot), &bytes);

    PassSetup passes[2] = {};
    PassSetup &ground = passes[0];
    ground.pixel = g.program;
    ground.pixelWords = g.programBytes / 4;
    ground.stageCount = ground.coordStages = g.count;
    for (uint32_t i = 0; i < g.count; ++i) {
        ground.samplers[i] = SamplerSetup{i, g.flags[i] & kGrStageClampU ? kAddressClamp : kAddressWrap,
                                         (g.flags[i] & 0x2000) != 0};
        ground.stageWords[i] = uint32_t(g.sets[i]);
    }
    CArray<uint32_t> vs;
    ReflectVertexProgram(perturbed, true, &vs);
    PassSetup &reflect = passes[1];
    reflect.pixel = perturbed ? kReflectProgram : kFlatReflectProgram;
    reflect.pixelWords = perturbed ? sizeof kReflectProgram / 4 : sizeof kFlatReflectProgram / 4;
    reflect.vertex = &vs;
    reflect.stageCount = perturbed ? 4 : 1;
    for (uint32_t k = 0; k + 1 < reflect.stageCount; ++k)
        reflect.samplers[k] = SamplerSetup{nSlot, kAddressWrap, false};
    reflect.samplers[reflect.stageCount - 1] = SamplerSetup{sSlot, kAddressClamp, false};
    reflect.additive = true;
    Dx9sChunk(passes, 2, &bytes);
    ArrayDestroy(&vs);
    HGrMaterial m = GrMaterialCreateFromMemory(bytes.count, bytes.data, total, textures, 0, nullptr, 0);
    ArrayDestroy(&bytes);
    return m;
}

// Shiny chunks at texture quality 3 and up on devices with pixel and vertex
// programs: the perturbed reflection, else the flat one, each through the
// material programs with capability 0x200 and through the descriptions
// without; null when the device draws neither (the plain material then).
HGrMaterial ShinyMaterial(TrnTex *tex, const TrnChunk *chunk, const Ground &g) {
    const uint32_t caps = Caps();
    if (tex->quality < 3 || !g.textures[g.count - 1] || !(caps & kCapPixelPrograms) || !(caps & kCapVertexShaders))
        return nullptr;
    for (const bool perturbed : {true, false}) {
        if (g_shinyFormsSkipped & (perturbed ? 1u : 2u))
            continue;
        HGrMaterial m = Prepared((caps & kCapShaders) ? ShinyProgram(tex, chunk, g, perturbed)
                                                      : ShinyDescription(tex, chunk, g, perturbed));
        if (m)
            return m;
    }
    return nullptr;
}

HGrMaterial ShinyAtlas(TrnTex *tex, const TrnChunk *chunk, HGrTexture light) {
    const HGrTexture a = tex->atlas.texture;
    const uint32_t q = TrnTexFlags();
    const Ground g{true, 4, {a, a, a, light}, {q, q, q, kLightFlags}, {0, 1, 2, 3}, kAtlasProgram,
                   sizeof kAtlasProgram, 0xFF0000FFu};
    const HGrMaterial m = ShinyMaterial(tex, chunk, g);
    return m ? m : PlainAtlas(tex, light);
}

HGrMaterial ShinyComposite(TrnTex *tex, const TrnChunk *chunk, HGrTexture colour, HGrTexture light) {
    const Ground g{false, 2, {colour, light}, {TrnTexFlags(), kLightFlags}, {0, 0}, kCompositeProgram,
                   sizeof kCompositeProgram, 0xFF8080FFu};
    const HGrMaterial m = ShinyMaterial(tex, chunk, g);
    return m ? m : PlainComposite(tex, colour, light);
}

}  // namespace

HGrMaterial TrnTexChunkMaterial(TrnTex *tex, const TrnChunk *chunk, HGrTexture colour, HGrTexture light, bool atlas) {
    ASSERTMSG(tex->mode <= 1, "terrain texture mode 0 or 1");
    if (tex->mode == 1)
        return Overlay(tex, colour, atlas);
    if (Shiny(tex, chunk))
        return atlas ? ShinyAtlas(tex, chunk, light) : ShinyComposite(tex, chunk, colour, light);
    return atlas ? PlainAtlas(tex, light) : PlainComposite(tex, colour, light);
}

void TrnTexSetCubeSource(TrnCubeSource source) {
    g_cubeSource = source;
}

#if VD_TEST_BUILD
void TrnTexClearCapsForTest(uint32_t cleared) {
    g_capsCleared = cleared;
}

void TrnTexSkipShinyFormsForTest(uint32_t forms) {
    g_shinyFormsSkipped = forms;
}
#endif
