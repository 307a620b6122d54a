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

#include "Base/rtl/Array.h"
#include "Base/rtl/ByteReader.h"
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

// A layer's five words in a material file's GRSN chunk.
struct GrMatFileLayer {
    uint32_t op;
    uint32_t set;  // texture coordinate set
    uint32_t transform;
    uint32_t stageFlags;
    uint32_t slot;  // texture slot
};
// A material file ("QMAT" version 4: a GRMT and a GRSN chunk) of n texture
// layers, for back ends that take no material programs, in place of out's
// bytes. grmt: the GRMT chunk's first eight bytes; textures: the count every
// level's texture mask covers; layer(i): layer i's words.
template <class Layer>
void GrMatFileWrite(CArray<uint8_t> *out, const uint8_t (&grmt)[8], uint32_t textures, uint32_t n, Layer layer) {
    static constexpr uint32_t GrMatFileLayer::*kArrays[5] = {&GrMatFileLayer::op, &GrMatFileLayer::set,
                                                             &GrMatFileLayer::transform, &GrMatFileLayer::stageFlags,
                                                             &GrMatFileLayer::slot};
    ArrayTruncate(out, 0);
    ArrayAppendBytes(out, "QMAT", 4);
    ByteWriteU32(out, 4);
    ArrayAppendBytes(out, "GRMT", 4);
    ByteWriteU32(out, 24);
    ArrayAppendBytes(out, grmt, 8);
    for (int level = 0; level < 4; ++level)
        ByteWriteU32(out, (1u << textures) - 1);
    ArrayAppendBytes(out, "GRSN", 4);
    ByteWriteU32(out, 24 + 5 * 4 * n);
    ByteWriteU32(out, n);
    // Each array's offset counts from its own offset word.
    for (uint32_t k = 0; k < 5; ++k)
        ByteWriteU32(out, 24 + 4 * n * k - (4 + 4 * k));
    for (auto array : kArrays)
        for (uint32_t i = 0; i < n; ++i)
            ByteWriteU32(out, layer(i).*array);
}
