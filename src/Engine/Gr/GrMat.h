// Materials: how the parts of a render model are drawn. A material pairs a
// shared texture set with a shared implementation (texture-op layers,
// explicit stages, material programs or a material file's data) and adds the
// caller's flags and sort order. Equal texture sets, implementations,
// materials and programs exist once and are handed out again with one more
// reference. The back end never sees layers: it asks for pass after pass of
// stage records (GrStageRecord) that fit its stage budget.
//
// Failed preconditions are assertions after which a creation form returns
// null. Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"

VD_DECLARE_HANDLE(HGrTexture);
VD_DECLARE_HANDLE(HGrMaterial);
VD_DECLARE_HANDLE(HGrMaterialProgram);

// One stage of a pass as the back end reads it; a pass is a run of these
// ending with a pass-end record (alphaOp 24).
struct GrStageRecord {
    uint32_t colourArgs;  // argument bits (kGrArg*)
    uint32_t colourOp;    // 0..24, 16 disabled; the frame-buffer blend op on a pass end
    uint32_t alphaOp;     // 0..24, 16 disabled; 24 on a pass end
    uint32_t stageFlags;  // kGrStage*
    uint32_t textureSlot;  // index into the texture set, or kGrNoSlot
    uint32_t texArray;    // 0..7, or -1..-3 generated; 0x7FFFFFFF without texture
    uint32_t transform;   // texture-transform index or 0xFFFFFFFF
    uint32_t programId;   // the pass's program on a program material's pass end, else 0xFFFFFFFF
    uint32_t fallbackProgramId;
};
static_assert(sizeof(GrStageRecord) == 36, "nine words");

inline constexpr uint32_t kGrNoSlot = 0xFFFFFFFFu;
inline constexpr uint32_t kGrNoTexArray = 0x7FFFFFFFu;
inline constexpr uint32_t kGrOpNone = 24;         // no operation: end of pass
inline constexpr uint32_t kGrOpBumpEnv = 23;      // a stage using the bump-environment matrices
inline constexpr uint32_t kGrOpDisabled = 16;     // channel off for the stage

// Colour argument bits.
enum : uint32_t {
    kGrArgTexColour = 0x1,
    kGrArgTexAlpha = 0x2,
    kGrArgDrawColour = 0x4,
    kGrArgDrawAlpha = 0x8,
    kGrArgLitColour = 0x10,
    kGrArgLitAlpha = 0x20,
    kGrArg2DrawColour = 0x100,
    kGrArg2DrawAlpha = 0x200,
    kGrArg2LitColour = 0x400,
    kGrArg2LitAlpha = 0x800,
};

// Stage flags of a layer or record.
enum : uint32_t {
    kGrStageCombineAdd = 0x1,       // texture with the chosen colour through op 3
    kGrStageCombineMul = 0x2,       // ... op 13
    kGrStageCombineOp14 = 0x4,      // ... op 14
    kGrStageCombineMask = 0x7,
    kGrStageDrawColour = 0x8,
    kGrStageDrawAlpha = 0x10,
    kGrStageLitColour = 0x20,
    kGrStageLitAlpha = 0x40,
    kGrStageSourceMask = 0x78,
    kGrStageClampU = 0x80,
    kGrStageClampV = 0x100,
    kGrStageTransform = 0x800,
    kGrStageProjected = 0x1000,
    kGrStageOpaqueLayer = 0x40000,  // the layer does not make the material translucent
    kGrStageDepthEqual = 0x80000,   // per-pass mark
    kGrStageBlendDraw = 0x100000,   // texture with the draw colour through op 7
    kGrStageNoTexStage = 0x200000,  // no plain texture stage of its own
    kGrStageWireframe = 0x400000,   // per-pass mark; starts a layer group
    kGrStageBumpEnv = 0x800000,
    kGrStageGenerated = 0x1000000,
};

// Public flags of the creation forms.
enum : uint32_t {
    kGrMatAlphaTest = 0x1,
    kGrMatWaitReady = 0x2,
    kGrMatDepthEqual = 0x4,
    kGrMatNoColourWrite = 0x8,
    kGrMatAlphaOnly = 0x10,
    kGrMatNoDepthTest = 0x20,
    kGrMatNoDepthWrite = 0x40,
    kGrMatTwoSided = 0x80,
    kGrMatNoFog = 0x100,
    kGrMatNoMultiSample = 0x200,
    kGrMatDualLight = 0x400,
    kGrMatHalfColour = 0x2000,
    kGrMatSortMask = 0xE0000,        // triangle sorting of translucent parts
    kGrMatStencilInc = 0x100000,
    kGrMatStencilDec = 0x200000,
    kGrMatStencilLess = 0x400000,
    kGrMatUseDrawColour = 0x800000,  // program materials
    kGrMatUseLighting = 0x1000000,   // program materials
};

// Implementation flags, the word the back end tests.
enum : uint32_t {
    kGrImplAlphaTest = 0x2,
    kGrImplCullCcw = 0x4,
    kGrImplCullCw = 0x8,
    kGrImplCullNone = 0x10,
    kGrImplSortOrder1 = 0x2000,
    kGrImplBumpEnv = 0x4000,
    kGrImplDrawColour = 0x20000,
    kGrImplBlendDraw = 0x40000,
    kGrImplLighting = 0x80000,
    kGrImplGenerated = 0x100000,
    kGrImplMixedBlend = 0x400000,  // translucent passes that cannot share one blend op
    kGrImplTranslucent = 0x4000000,
    kGrImplNotOpaque = 0x8000000,
    kGrImplProgram = 0x10000000,
    kGrImplFallbacks = 0x20000000,
    kGrImplWireframe = 0x40000000,
    kGrImplEqualityMask = 0x3381B9FE,  // the bits that take part in sharing
};

// Whether count layers' stage flags keep the layer rules GrMaterialCreate
// requires (a combine with a source, no draw and lit source together, no
// blend with the draw colour beside a draw-colour source): a caller holding
// flags from a file checks them here first.
bool GrMaterialStageFlagsValid(uint32_t count, const uint32_t *stageFlags);
// count layers, index 0 the bottom; the layers below the highest op-0 layer
// are dropped. ops 0..15; stageFlags, texArrays, transforms may be null (all
// zero); sortOrder 0 (default) .. 16.
HGrMaterial GrMaterialCreate(uint32_t count, const HGrTexture *textures, const uint32_t *ops,
                             const uint32_t *stageFlags, const int32_t *texArrays, const int32_t *transforms,
                             uint32_t flags, uint32_t sortOrder);
// Material file bytes held by the caller (resolved at once) or a material
// file opened by name (read asynchronously, resolved on the first query).
// transforms: the caller's texture-transform index map.
HGrMaterial GrMaterialCreateFromMemory(uint32_t size, const void *data, uint32_t textureCount,
                                       const HGrTexture *textures, uint32_t transformCount,
                                       const uint32_t *transforms, uint32_t flags);
HGrMaterial GrMaterialCreateFromFile(const char16_t *name, uint32_t textureCount, const HGrTexture *textures,
                                     uint32_t transformCount, const uint32_t *transforms, uint32_t flags);
// Explicit stages: stagesPerPass[j] stages of pass j, then its pass end.
// textures may hold null entries (stages without texture).
HGrMaterial GrMaterialCreateFromStages(uint32_t passCount, const uint32_t *passEndOps, const uint32_t *stagesPerPass,
                                       uint32_t stageCount, const uint32_t *colourArgs, const HGrTexture *textures,
                                       const uint32_t *colourOps, const uint32_t *alphaOps,
                                       const uint32_t *stageFlags, const int32_t *texArrays,
                                       const int32_t *transforms, uint32_t flags, uint32_t sortOrder);
// A compiled shader (kind 0 or 1) and the named constants it reads.
HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void *data, uint32_t nameCount,
                                           const char *const *names);
// One program per pass (fallbacks may be null or hold null entries);
// textureCounts[i] textures of pass i, all passes' textures in one array.
HGrMaterial GrMaterialCreateFromPrograms(uint32_t passCount, const HGrMaterialProgram *programs,
                                         const HGrMaterialProgram *fallbacks, const uint32_t *textureCounts,
                                         const HGrTexture *textures, const uint32_t *stageFlags,
                                         const int32_t *texArrays, const int32_t *transforms,
                                         const uint32_t *passEndOps, uint32_t flags, uint32_t sortOrder);

// 1 when the material is valid and, with kGrMatWaitReady, resolved with all
// its textures loaded.
uint32_t GrMaterialIsReady(HGrMaterial material);
// Per frame, from the device's frame end: polls the material files loading.
void GrMaterialFrameUpdate();
