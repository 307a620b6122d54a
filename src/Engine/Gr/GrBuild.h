// Graphics core: built-in geometry and solid colours.
//
// Boxes, discs, closed cylinders and quads in vertex format 0x105 (position,
// normal, one set of texture coordinates) with u16 triangle lists, and
// one-colour textures, cube textures and materials. Each returns null after
// a failed assertion.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Img/ImgApi.h"

VD_DECLARE_HANDLE(HGrTexture);
VD_DECLARE_HANDLE(HGrTextureCube);

inline constexpr GrFvf kGrBuildFormat = 0x105;

struct GrBuildVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// 26 vertices, 48 indices. REQUIRES: max >= min on every axis.
HGrGeoset GrBuildBox(const Vec3 &min, const Vec3 &max);
// mapping 1: texture coordinates 0..1 over the disc, else the unit circle.
// REQUIRES: sides >= 3.
HGrModel GrBuildDisc(const Vec3 &center, uint32_t sides, float radius, uint32_t mapping, HGrMaterial material);
// 4 sides + 6 vertices, 12 sides indices. zRange {bottom, top}.
// REQUIRES: sides >= 3.
HGrGeoset GrBuildCylinder(const Vec2 &center, const float *zRange, float radius, uint32_t sides);
HGrModel GrBuildCylinderModel(const Vec2 &center, const float *zRange, float radius, uint32_t sides,
                              HGrMaterial material);
// rect {left, top, right, bottom}; mapping 1: 0..1, else -1..1.
HGrGeoset GrBuildQuad(const RectF &rect, uint32_t mapping, float z);
struct GrBuildQuadArgs {
    float z;
    HGrMaterial material;
};
HGrModel GrBuildQuadModel(const RectF &rect, uint32_t mapping, const GrBuildQuadArgs &args);
struct GrBuildIndexArgs {
    uint32_t indexCount;
    const uint16_t *indices;
    HGrMaterial material;
};
HGrModel GrBuildModelFromVertices(uint32_t vertexCount, const GrBuildVertex *vertices, const GrBuildIndexArgs &args);

// One 4x4 block of the colour (ARGB): DXT1 (8 bytes) for alpha 255, an
// all-0xFF DXT1 block for alpha 0, else DXT5 (16 bytes). Returns the format.
ImgFormat GrBuildColorBlock(uint32_t color, uint8_t *block);
// 4x4 textures of three levels, each the same block.
HGrTexture GrBuildColorTextureFlags(uint32_t color, uint32_t textureFlags);
HGrTexture GrBuildColorTexture(uint32_t color);
HGrTextureCube GrBuildColorTextureCube(uint32_t color, uint32_t textureFlags);
// One layer over the colour texture: op 0 when opaque, else op 7.
HGrMaterial GrBuildColorMaterial(uint32_t color, uint32_t publicFlags, uint32_t textureFlags);
HGrMaterial GrBuildColorMaterialDefault(uint32_t color);
