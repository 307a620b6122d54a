// The ground cover's inside shared by its table, atlas and clusters
// (ZnCover.cpp) and their materials (ZnCoverMat.cpp,
// docs/formats/ground-cover-materials.md).
//
// Thread rules: as ZnApi.h.
#pragma once

#include <cstdint>

#include "Engine/Map/ZnInt.h"

// Cluster flags.
inline constexpr uint8_t kZnClusterTranslucent = 0x1;
inline constexpr uint8_t kZnClusterLight = 0x2;  // drawn with the terrain light texture

// The names of every level-0 entry of every definition with users, each
// once (no case), in order of first appearance.
void ZnGroundCoverNames(const ZnDefTable *defs, CArray<const char16_t *> *names);
// A new reference on the light texture of the terrain chunk holding the
// point, or null (no terrain, outside it, not built yet).
HGrTexture ZnClusterLightTexture(ZnZones *zones, float x, float y);
// The material of a cluster over the atlas, with the light texture when
// the device can blend it in; *flags gets the cluster flags it implies.
// The first attempt at the programmable material decides, for the zone
// map's life, whether it is used (map->materialState). Null only when the
// graphics core refuses every form.
HGrMaterial ZnClusterMaterial(ZnZoneMap *map, HGrTexture light, HGrTexture atlas, uint32_t translucent, uint8_t *flags);
// The built-in two-texture material files ("QMAT"), by translucent variant
// and by bit 5 of the map flags (doubled light); *size their bytes.
const uint8_t *ZnClusterMaterialFile(uint32_t translucent, uint32_t doubled, uint32_t *size);
// The built-in programs (shader model 1.1 tokens): the pixel program, and
// the vertex program that sways the tufts, with their constant names.
const uint32_t *ZnClusterPixelProgram(uint32_t *tokens);
const uint32_t *ZnClusterVertexProgram(uint32_t *tokens);
// The four shader constants of the sway: znConst1..3 and znAfs.
inline constexpr float kZnConst1[4] = {6.2831855f, -3.1415927f, 1.0f, -0.5f};
inline constexpr float kZnConst2[4] = {-2.5239851e-7f, 2.4760900e-5f, -0.0013888397f, 0.041666642f};
inline constexpr float kZnConst3[4] = {0.15915494f, 0.25f, 0.001f, 0.0f};
