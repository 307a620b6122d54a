// Graphics core: vertex formats, geometry sets, dynamic vertex sets and the
// ray, cone and cylinder queries on geometry sets.
//
// A vertex format word names the components of a vertex; they follow each
// other in ascending bit order without gaps. ConvertFvf is the one routine
// that moves vertices between formats.
//
// Thread rules: the rendering thread only; the converter registry and the
// query scratch arrays are process-wide and not re-entrant.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTrans.h"

VD_DECLARE_HANDLE(HGrGeoset);
VD_DECLARE_HANDLE(HGrDynaset);

// ---------------------------------------------------------------------------
// Vertex formats
// ---------------------------------------------------------------------------
using GrFvf = uint32_t;
enum : uint32_t {
    GR_FVF_POSITION = 0x1,      // 3 x f32
    GR_FVF_MATRIX_INDEX = 0x2,  // u32, the blend group in the low byte
    GR_FVF_NORMAL = 0x4,        // 3 x f32
    GR_FVF_DIFFUSE = 0x8,       // A8R8G8B8
    GR_FVF_TANGENT = 0x10,      // 3 x f32
    GR_FVF_BINORMAL = 0x20,     // 3 x f32
    GR_FVF_PACKED_BASIS = 0x40, // normal, tangent, binormal as X8R8G8B8 words
    GR_FVF_TEX0 = 0x100,        // set n: 0x100 << n, 2 x f32 each, contiguous from set 0
    GR_FVF_TEX_MASK = 0xFF00,
};

// The size by the three tables (bit 0x80 and bits 16..31 add nothing).
constexpr uint32_t GrFvfStrideOf(GrFvf f) {
    constexpr uint8_t s0[16] = {0, 12, 4, 16, 12, 24, 16, 28, 4, 16, 8, 20, 16, 28, 20, 32};
    constexpr uint8_t s1[8] = {0, 12, 12, 24, 12, 24, 24, 36};
    constexpr uint8_t s2[16] = {0, 8, 8, 16, 8, 16, 16, 24, 8, 16, 16, 24, 16, 24, 24, 32};
    return uint32_t(s0[f & 0xF]) + s1[(f >> 4) & 7] + s2[(f >> 8) & 0xF] + s2[(f >> 12) & 0xF];
}
uint32_t GrFvfGetStride(GrFvf format);
// (index of the highest texture bit) - 7, 0 without texture bits.
uint32_t GrFvfTexSetCount(GrFvf format);
// Position, n texture sets, a normal when asked, a matrix index for more
// than one blend group. REQUIRES: n <= 8.
GrFvf GrFvfMake(bool normal, uint32_t texSetCount, uint32_t groupCount, uint32_t *stride);
// A unit vector as an X8R8G8B8 word: red x, green y, blue z; -1 -> 0, 0 -> 128, 1 -> 255.
uint32_t GrFvfPack(float x, float y, float z);
// The 2-D part of a transform on texture set s of vertices first .. first +
// count - 1, in place: flags 0 translates, flags exactly 2 scales and
// translates, anything else applies the full 2x2 part. REQUIRES: s below the
// format's set count.
void GrFvfTransformTexCoords(void *vertices, uint32_t first, GrFvf format, uint32_t set, uint32_t count,
                             const GrTransform *transform);
// One a*x + b*y + c*z + d per vertex, with plane 0 or the plane the vertex's
// matrix index word names.
void GrFvfComputePlaneDistances(float *out, const void *vertices, GrFvf format, uint32_t count,
                                const Plane *planes);

// Writes count vertices of the destination format at destination + first *
// stride. Transforms by matrices[group] (or [0] without a matrix index) when
// transform is set or a matrix index is dropped. REQUIRES: matrices when it
// transforms; no matrix index in a transformed destination.
void ConvertFvf(void *destination, uint32_t first, GrFvf destinationFormat, const void *source, GrFvf sourceFormat,
                uint32_t count, const GrTransform *matrices, bool transform);
void GrFvfConvertVertices(void *destination, GrFvf destinationFormat, const void *source, GrFvf sourceFormat,
                          uint32_t count, const GrTransform *matrices);
// The start-up registration of the fast converters; later calls do nothing.
void GrFvfRegisterConverters();

// ---------------------------------------------------------------------------
// Geometry sets: static indexed triangle lists, optionally in blend groups.
// ---------------------------------------------------------------------------
// Ownership flags: the geoset adopts the caller's MemAlloc block instead of
// copying it.
enum : uint32_t {
    GR_GEOSET_ADOPT_INDICES = 1,
    GR_GEOSET_ADOPT_VERTICES = 2,
};
// REQUIRES: an interactive context, a position in the format, vertices
// stored by ascending blend group.
HGrGeoset GrGeosetCreate(uint32_t vertexCount, GrFvf format, const void *vertices, uint32_t indexCount,
                         const uint16_t *indices, uint32_t ownership);
// groupCount 0 acts as 1; blendCounts (groupCount entries, each nonzero) and
// transformIndices (transformIndexCount entries) may be null.
HGrGeoset GrGeosetCreateEx(uint32_t vertexCount, GrFvf format, const void *vertices, uint32_t indexCount,
                           const uint16_t *indices, uint32_t groupCount, const uint32_t *blendCounts,
                           uint32_t transformIndexCount, const uint32_t *transformIndices, uint32_t ownership);
// A new index list over the source's vertices (only the index adoption bit counts).
HGrGeoset GrGeosetCreateShared(HGrGeoset source, uint32_t indexCount, const uint16_t *indices, uint32_t ownership);
// Replaces the index list and the active vertex count; the devices drop
// their copy of the index data.
void GrGeosetSetIndices(HGrGeoset geoset, uint32_t indexCount, const uint16_t *indices, uint32_t activeVertexCount,
                        uint32_t ownership);

// The queries on a geoset under the top of the model stack. direction: unit
// length. distance: in/out; 1 when it was lowered. Slope or radius 0: a thin ray.
uint32_t GrGeosetHitCone(HGrGeoset geoset, const Vec3 &origin, const Vec3 &direction, float slope, float *distance);
uint32_t GrGeosetHitCylinder(HGrGeoset geoset, const Vec3 &origin, const Vec3 &direction, float radius,
                             float *distance);
// Appends three object-space positions for every triangle met at any distance.
template <typename T>
struct CArray;
void GrGeosetCollectHits(HGrGeoset geoset, const Vec3 &origin, const Vec3 &direction, float radius,
                         CArray<Vec3> *out);

// ---------------------------------------------------------------------------
// Dynamic vertex sets: geometry its owner rewrites by lock and unlock.
// ---------------------------------------------------------------------------
HGrDynaset GrDynasetCreate(GrFvf format, uint32_t transformIndex);
// n vertices of the set's format; bytes below the new size keep their values.
// REQUIRES: not locked.
void *GrDynasetLockVertices(HGrDynaset dynaset, uint32_t count);
// REQUIRES: locked. The bounds become the box, or empty beyond +-1,000,000.
void GrDynasetUnlockVertices(HGrDynaset dynaset, const Vec3 &min, const Vec3 &max);
uint16_t *GrDynasetLockIndices(HGrDynaset dynaset, uint32_t count);
void GrDynasetUnlockIndices(HGrDynaset dynaset);
// count 0 frees the list.
void GrDynasetSetIndices(HGrDynaset dynaset, uint32_t count, const uint16_t *indices);
