// Geometry inside the graphics core: geometry sets and their shared vertex
// stores, the dynamic geometry base and dynamic vertex sets, the object-level
// queries and the back end's geometry slots. For the folder only.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrInt.h"

// ---------------------------------------------------------------------------
// Geometry sets
// ---------------------------------------------------------------------------
class GrGeosetVertexStore : public GrIdObject {
public:
    GrGeosetVertexStore() : GrIdObject(kGrIdGeosetVertex) {}
    GrFvf format = 0;
    CArray<uint8_t> bytes{256};
    uint32_t vertexCount = 0;
};

class GrGeoset : public GrIdObject {
public:
    GrGeoset() : GrIdObject(kGrIdGeosetIndex) {}
    ~GrGeoset() override;

    CArray<uint16_t> indices{128};
    uint32_t groupCount = 1;
    uint32_t vertexCount = 0;  // active vertices
    GrGeosetVertexStore *store = nullptr;  // one reference
    uint32_t stride = 0;
    CArray<uint32_t> groupVertexCounts;
    CArray<uint32_t> blendCounts;
    CArray<uint32_t> transformIndices;
    uint32_t transformCount = 1;
};

// One reference for the caller, no handle.
GrGeoset *GrGeosetNew(uint32_t vertexCount, GrFvf format, const void *vertices, uint32_t indexCount,
                      const uint16_t *indices, uint32_t ownership);
// Position, normal and n sets; the memory is allocated, not initialised.
GrGeoset *GrGeosetNewForFill(uint32_t vertexCount, uint32_t texSetCount, uint32_t indexCount, void **vertices,
                             GrFvf *format, uint16_t **indices);
// Appends the whole geoset to a combined buffer; returns the index offset
// before the call. Indices are offset and kept to their low 16 bits.
uint32_t GrGeosetOutputVertices(const GrGeoset *geoset, void *vertices, GrFvf format, uint16_t *indices,
                                uint32_t *vertexOffset, uint32_t *indexOffset, const GrTransform *matrices,
                                const GrTransform *texTransform);
void GrGeosetFillTexSet(const GrGeoset *geoset, void *vertices, GrFvf format, uint32_t stride, float u, float v,
                        uint32_t set);
void GrGeosetClearTexSet(const GrGeoset *geoset, void *vertices, GrFvf format, uint32_t stride, uint32_t set);
// One record per active group; returns the group count.
uint32_t GrGeosetComputeBounds(const GrGeoset *geoset, GrBound *out);
void GrGeosetGetBlendInfo(const GrGeoset *geoset, const uint32_t **blendCounts, const uint32_t **transformIndices);
void GrGeosetGetIds(const GrGeoset *geoset, uint32_t *indexId, uint32_t *vertexId);
uint32_t GrGeosetGetTransformCount(const GrGeoset *geoset);
uint32_t GrGeosetGetVertexId(const GrGeoset *geoset);
GrGeoset *GrGeosetFromHandle(HGrGeoset geoset);

// Slots 16 and 17.
void DdiGeosetIndexData(uint32_t id, uint32_t *indexCount, const uint16_t **indices, uint32_t *vertexCount);
void DdiGeosetVertexData(uint32_t id, uint32_t *vertexCount, const void **vertices, uint32_t *format);
// Slots 14 and 15 in the table's types.
void DdiFvfComputePlaneDistances(float *out, const void *vertices, uint32_t format, uint32_t count,
                                 const DdiVec4 *planes);
void DdiFvfConvertVertices(void *destination, uint32_t destinationFormat, const void *source, uint32_t sourceFormat,
                           uint32_t count, const float *matrices);

// ---------------------------------------------------------------------------
// Queries on a geoset object (1 when the distance was lowered)
// ---------------------------------------------------------------------------
// Active vertex positions in the ray frame (origin 0, direction +z), group
// by group under single (when given) or groupMatrices[i].
void GrGeosetToRaySpace(const GrGeoset *geoset, const GrTransform *groupMatrices, const GrTransform *single,
                        const Vec3 &origin, const Vec3 &direction, Vec3 *out);
uint32_t GrGeosetIntersectRay(const GrGeoset *geoset, const GrTransform *groupMatrices, const GrTransform *single,
                              const Vec3 &origin, const Vec3 &direction, float *distance);
uint32_t GrGeosetIntersectCone(const GrGeoset *geoset, const GrTransform *groupMatrices, const Vec3 &origin,
                               const Vec3 &direction, float slope, float *distance);
uint32_t GrGeosetIntersectCylinder(const GrGeoset *geoset, const GrTransform *groupMatrices,
                                   const GrTransform *single, const Vec3 &origin, const Vec3 &direction,
                                   float radius, float *distance);
void GrGeosetCollectRayHits(const GrGeoset *geoset, const GrTransform *groupMatrices, const GrTransform *single,
                            const Vec3 &origin, const Vec3 &direction, CArray<Vec3> *out);

// ---------------------------------------------------------------------------
// Dynamic geometry
// ---------------------------------------------------------------------------
class GrDynObject : public GrIdObject {
public:
    GrDynObject() : GrIdObject(kGrIdDynamic) {}
    ~GrDynObject() override;

    virtual uint32_t GetUserValue() { return 0; }
    virtual GrFvf GetVertexFormat() = 0;
    // transformed: set to 1 when the vertices already include the first
    // transform of matrices (world space), else 0.
    virtual void OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount,
                                uint16_t *indices, const GrTransform *matrices, const GrTransform *view,
                                uint32_t *transformed, uint32_t drawFlags) = 0;
    virtual uint32_t GetIndexCount() { return 0; }
    virtual uint32_t GetVertexCount() = 0;

    GrBound bounds{};
    CArray<uint32_t> blendCounts;
    CArray<uint32_t> transformIndices;
    uint32_t transformCount = 1;
    uint32_t groupCount = 1;
};

void GrDynObjectConstruct(GrDynObject *object, uint32_t transformIndex);
void GrDynObjectConstructBlend(GrDynObject *object, uint32_t groupCount, const uint32_t *blendCounts,
                               uint32_t indexCount, const uint32_t *transformIndices);
// The base's part of destruction (the destructor runs it).
void GrDynObjectDestroy(GrDynObject *object);
void GrDynObjectCopyBounds(const GrDynObject *object, GrBound *out);
void GrDynObjectGetBlendInfo(const GrDynObject *object, const uint32_t **blendCounts,
                             const uint32_t **transformIndices);
void GrDynObjectSetBounds(GrDynObject *object, const Vec3 &min, const Vec3 &max);
void GrDynObjectClearBounds(GrDynObject *object);

class GrDynaset : public GrDynObject {
public:
    uint32_t indexLock = 0;
    uint32_t vertexLock = 0;
    CArray<uint16_t> indices{128};
    CArray<uint8_t> vertexBytes{256};
    uint32_t vertexCount = 0;
    GrFvf format = 0;
    uint32_t stride = 0;

    GrFvf GetVertexFormat() override { return format; }
    void OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount, uint16_t *indices,
                        const GrTransform *matrices, const GrTransform *view, uint32_t *transformed,
                        uint32_t drawFlags) override;
    uint32_t GetIndexCount() override { return indices.count; }
    uint32_t GetVertexCount() override { return vertexCount; }
};

GrDynaset *GrDynasetFromHandle(HGrDynaset dynaset);

// Slots 10..13.
uint32_t DdiDynGetVertexFormat(uint32_t dynId);
uint32_t DdiDynGetIndexCount(uint32_t dynId);
uint32_t DdiDynGetVertexCount(uint32_t dynId);
void DdiDynOutput(uint32_t vertexCount, void *vertices, uint32_t format, uint32_t indexCount, uint16_t *indices,
                  uint32_t dynId, uint32_t viewId, const float *matrices, uint32_t *transformed,
                  uint32_t drawFlags);

#if VD_TEST_BUILD
// Test seams: the generic conversion routine on its own; the registered
// keys in table order (returns the count).
void GrFvfConvertGenericForTest(void *destination, GrFvf destinationFormat, const void *source, GrFvf sourceFormat,
                                uint32_t count, const GrTransform *matrices, bool transform);
uint32_t GrFvfConverterCountForTest(uint32_t index, uint32_t *destination, uint32_t *source, uint32_t *transform);
#endif
