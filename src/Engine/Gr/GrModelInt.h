// Render models inside the graphics core: the model object and its parts,
// the transform set and its combiner, the render queue, and the reads of the
// back end. For the folder only.
//
// Thread rules: the rendering thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

class CGrMaterial;
class CGrLightZone;

// A part's own shader constant value (the draw record's entries).
using GrModelConstant = DdiShaderConstEntry;

// The render list reads these fields and copies them into draw records.
struct GrModelPart {
    uint32_t modelId;
    uint32_t partIndex;
    uint32_t dynId;        // kind 2 id, or -1
    uint32_t indexDataId;  // the geoset's id (kind 4), or -1
    uint32_t vertexDataId; // the geoset's vertex store id (kind 5), or -1
    uint32_t sortOrder;    // render bucket 0..16
    float depth;           // written when queued
    uint32_t implId;
    uint32_t implFlags;    // 0x4000 bump transforms, 0x4000000 translucent
    uint32_t textureSetId;
    uint32_t publicFlags;
    uint32_t viewId;       // of the view when last queued; -1 at creation
    uint32_t color;        // ARGB
    CGrLightZone *lightZone;  // the model's, copied when queued
    GrBound bounds;        // world bounds, kept by the transform set
    uint32_t lightMask;    // written by the render list
    CArray<GrModelConstant> constants{12};  // sorted by constant id
    GrDynObject *dyn;      // referenced, or null
    GrGeoset *geoset;      // referenced, or null; exactly one of the two
    CGrMaterial *material; // referenced
    uint32_t enabled;
};

// The bounds record of a dynamic part's first blend group.
struct GrModelDynPart {
    GrDynObject *object;
    uint32_t group;  // the group whose bounds follow the object
};

struct GrModelTransformSet {
    CArray<GrModelDynPart> dynParts;
    CArray<GrBound> groupBounds;  // per blend group, in the group's space
    uint32_t dirty = 0;
    CArray<uint32_t> ranges;        // part count + 1: first group of each part, then G
    CArray<GrTransform> transforms; // S slots: G groups, then the extra slots
    CArray<GrSphere> spheres;       // per group, carried through its slot
    CArray<uint32_t> instructions;  // the combiner words
    CArray<uint32_t> slotMap;       // per transform index: the slot it is written to
};

class CGrModel : public GrIdObject {
public:
    CGrModel() : GrIdObject(kGrIdModel) {}
    ~CGrModel() override;

    uint32_t cacheCount = 0;
    GrModelTransformSet set;
    uint32_t userValue = 0;
    GrFrustum *view = nullptr;        // referenced
    CGrLightZone *lightZone = nullptr; // referenced
    uint32_t renderClass = 0;
    CArray<GrTransform> bumpTransforms{4};
    uint32_t queueCount = 0;
    GrModelPart *parts = nullptr;
    uint32_t partCount = 0;
    CArray<GrTransform> textureTransforms{4};
};

inline constexpr uint32_t kGrCombinerEnd = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
// GrModelCreate on objects: one reference for the caller, no handle.
// geometry: geosets (type 4) or dynamic geometry (type 2).
CGrModel *GrModelNew(uint32_t count, GrIdObject *const *geometry, CGrMaterial *const *materials,
                     const uint32_t *enabled, const uint32_t *colors);
CGrModel *GrModelFromHandle(HGrModel model);
void GrModelObjectSetRenderClass(CGrModel *model, uint32_t renderClass);
// Identity at the index; marks the set dirty.
void GrModelResetTransform(CGrModel *model, uint32_t index);
GrTransform *GrModelGetTransform(CGrModel *model, uint32_t index);
uint32_t GrModelGetUserValue(const CGrModel *model);
GrIdObject *GrModelGetPartGeometry(const CGrModel *model, uint32_t part);

// ---------------------------------------------------------------------------
// Transform sets and the combiner
// ---------------------------------------------------------------------------
void GrModelCompileCombiner(GrModelTransformSet *set, uint32_t partCount, const GrModelPart *parts);
void GrModelRefresh(GrModelTransformSet *set, uint32_t partCount, GrModelPart *parts, uint32_t userValue);
// Runs the words once over the slots: 1 when they ran clean, else 0 with
// *bad the position of the first bad record.
uint32_t GrCombinerRun(GrModelTransformSet *set, uint32_t *bad);
void GrCombinerReportInvalid(GrModelTransformSet *set, uint32_t partCount, const GrModelPart *parts,
                             uint32_t position, uint32_t userValue);
void GrModelSaveTransforms(const GrModelTransformSet *set, CArray<GrTransform> *scratch);
void GrModelRestoreTransforms(GrModelTransformSet *set, uint32_t count, const GrTransform *saved);
// The part's group slots after a refresh when dirty.
void GrModelGetTransforms(CGrModel *model, uint32_t part, uint32_t *count, const GrTransform **transforms);
// The group spheres after a refresh when dirty or dynamic.
void GrModelGetSpheres(CGrModel *model, uint32_t *count, const GrSphere **spheres);
// Refreshes when the set is dirty or the model has dynamic parts.
void GrModelRefreshIfNeeded(CGrModel *model);

// ---------------------------------------------------------------------------
// The render queue
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGrRenderBuckets = 17;
using GrRenderBucket = CArray<GrModelPart *>;
void GrModelQueue(uint32_t deviceId, CGrModel *model, uint32_t classMask, uint32_t flags, GrRenderBucket *buckets);
void GrModelQueueParts(CGrModel *model, uint32_t deviceId, uint32_t classMask, uint32_t flags,
                       GrRenderBucket *buckets);
// Scene end and device destruction.
void GrModelQueueEnd(uint32_t deviceId);

// ---------------------------------------------------------------------------
// The back end's reads (slots 19, 38..43, and the direct row read)
// ---------------------------------------------------------------------------
void GrTransformToDeviceMatrix(const GrTransform *t, float out[16]);
void GrTransformToTextureMatrix(const GrTransform *t, float out[16]);
void GrTransformToBumpMatrix(const GrTransform *t, float out[4]);
uint32_t DdiModelGetUserValue(uint32_t modelId);
void DdiViewGetMatrices(uint32_t viewId, float *view, float *projection, float *eye);
void DdiModelGetDepthRows(uint32_t viewId, uint32_t modelId, uint32_t part, const float (**rows)[4]);
void DdiModelGetTransforms(uint32_t modelId, uint32_t part, const GrTransform **first);
void DdiModelGetMatrices(uint32_t modelId, uint32_t part, uint32_t *count, const float (**matrices)[16]);
void DdiModelGetBumpMatrices(uint32_t modelId, uint32_t count, const uint32_t *indices, const float (**out)[4]);
void DdiModelGetTextureMatrices(uint32_t modelId, uint32_t count, const uint32_t *indices, const uint32_t *full,
                                const float (**out)[16]);
void DdiModelGetTransformRows(uint32_t modelId, uint32_t part, uint32_t *count, const float (**rows)[12]);

#if VD_TEST_BUILD
// Test seams: the bad-transform report count of the run; the queue of a device.
void GrModelResetBadTransformCountForTest();
// Empties the render list's group depth tables (their storage stays).
void GrRenderListResetForTest();
uint32_t GrModelQueuedCountForTest(uint32_t deviceId);
#endif
