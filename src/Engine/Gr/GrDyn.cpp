// The dynamic geometry base, dynamic vertex sets and the back end's slots
// for every dynamic geometry object.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrTransInt.h"

// ---------------------------------------------------------------------------
// The base
// ---------------------------------------------------------------------------
namespace {

// The count is the highest index plus one, not the number of entries, so indices {0, 3, 1} give 4.
// An empty array gives 1.
void SetTransformCount(GrDynObject *o) {
    uint32_t largest = 0;
    for (uint32_t v : o->transformIndices)
        largest = v > largest ? v : largest;
    o->transformCount = largest + 1;
}

}  // namespace

// Builds the plain case: one group whose single blend entry names one transform. Truncating before
// pushing leaves exactly one element in each array, even when the object was constructed before.
void GrDynObjectConstruct(GrDynObject *object, uint32_t transformIndex) {
    GrBoundClear(&object->bounds);
    object->groupCount = 1;
    ArrayTruncate(&object->blendCounts, 0);
    ArrayPush(&object->blendCounts, 1u);
    ArrayTruncate(&object->transformIndices, 0);
    ArrayPush(&object->transformIndices, transformIndex);
    // The same result SetTransformCount gives for a single index: index 5 needs 6 transforms.
    object->transformCount = transformIndex + 1;
}

// Builds an object with several groups. A null blendCounts gives each group a count of 1.
void GrDynObjectConstructBlend(GrDynObject *object, uint32_t groupCount, const uint32_t *blendCounts,
                               uint32_t indexCount, const uint32_t *transformIndices) {
    if (groupCount == 0)
        groupCount = 1;
    if (blendCounts)
        for (uint32_t i = 0; i < groupCount; ++i)
            ASSERT(blendCounts[i] != 0);
    object->groupCount = groupCount;
    ArrayTruncate(&object->blendCounts, 0);
    for (uint32_t i = 0; i < groupCount; ++i)
        ArrayPush(&object->blendCounts, blendCounts ? blendCounts[i] : 1u);
    // There is at least one index slot per group: 3 groups with 2 indices passed in get 3 slots,
    // of which the copy below fills the first 2.
    const uint32_t n = indexCount > groupCount ? indexCount : groupCount;
    ArrayTruncate(&object->transformIndices, 0);
    ArraySetCount(&object->transformIndices, n, 1);
    if (transformIndices)
        memcpy(object->transformIndices.data, transformIndices, size_t(indexCount) * 4);
    // Has to follow the copy because it scans the stored indices.
    SetTransformCount(object);
    const Vec3 origin{0.0f, 0.0f, 0.0f};
    GrBoundFromBox(&object->bounds, origin, origin);
}

void GrDynObjectDestroy(GrDynObject *object) {
    ArrayDestroy(&object->blendCounts);
    ArrayDestroy(&object->transformIndices);
}

GrDynObject::~GrDynObject() {
    GrDynObjectDestroy(this);
}

// The object keeps one bound for all its groups, so the same value is written groupCount times and
// out must have room for that many.
void GrDynObjectCopyBounds(const GrDynObject *object, GrBound *out) {
    for (uint32_t i = 0; i < object->groupCount; ++i)
        out[i] = object->bounds;
}

// Lends pointers into the object's own arrays. They hold only until the object is constructed
// again or destroyed, and the caller must not free them.
void GrDynObjectGetBlendInfo(const GrDynObject *object, const uint32_t **blendCounts,
                             const uint32_t **transformIndices) {
    *blendCounts = object->blendCounts.data;
    *transformIndices = object->transformIndices.data;
}

void GrDynObjectSetBounds(GrDynObject *object, const Vec3 &min, const Vec3 &max) {
    constexpr float kLimit = 1000000.0f;
    // Only min is tested against the lower limit and only max against the upper one. One
    // coordinate outside, say max.y = 2000000, clears the whole bound, and so does a NaN because
    // its comparison is false.
    if (min.x >= -kLimit && min.y >= -kLimit && min.z >= -kLimit && max.x <= kLimit && max.y <= kLimit &&
        max.z <= kLimit)
        GrBoundFromBox(&object->bounds, min, max);
    else
        GrBoundClear(&object->bounds);
}

void GrDynObjectClearBounds(GrDynObject *object) {
    GrBoundClear(&object->bounds);
}

// ---------------------------------------------------------------------------
// Dynamic vertex sets
// ---------------------------------------------------------------------------
namespace {

using DynasetKind = THandleKind<HGrDynaset, GrDynaset, kGrTagGeometry>;

}  // namespace

GrDynaset *GrDynasetFromHandle(HGrDynaset dynaset) {
    return static_cast<GrDynaset *>(GrIdObjectDeref(kGrIdDynamic, HandleOf(dynaset)));
}

HGrDynaset GrDynasetCreate(GrFvf format, uint32_t transformIndex) {
    ASSERT(PropIsInteractive());
    auto *d = new GrDynaset;
    GrDynObjectConstruct(d, transformIndex);
    d->format = format;
    // The stride must stay in step with the format: locking sizes the buffer by it and
    // OutputVertices sizes its copy by it.
    d->stride = GrFvfGetStride(format);
    return DynasetKind::Create(d, "HGrDynaset");
}

void *GrDynasetLockVertices(HGrDynaset dynaset, uint32_t count) {
    // The change is marked before the handle is looked up, so it is noted even when the result is
    // null.
    GrMarkChanged();
    GrDynaset *d = GrDynasetFromHandle(dynaset);
    if (!d)
        return nullptr;
    ASSERTMSG(!d->vertexLock, "vertices already locked");
    d->vertexLock = 1;
    // The new count holds from the lock on, before the caller has written a vertex.
    d->vertexCount = count;
    // The array holds raw bytes, so 4 vertices of stride 20 ask for 80.
    const uint32_t bytes = count * d->stride;
    ArrayGrow(&d->vertexBytes, bytes, bytes);
    return d->vertexBytes.data;
}

// Ends the lock and takes the bounds from the caller. The vertices are not scanned, so min and max
// must enclose what was written.
void GrDynasetUnlockVertices(HGrDynaset dynaset, const Vec3 &min, const Vec3 &max) {
    GrDynaset *d = GrDynasetFromHandle(dynaset);
    if (!d)
        return;
    ASSERTMSG(d->vertexLock, "vertices not locked");
    d->vertexLock = 0;
    GrDynObjectSetBounds(d, min, max);
}

// Indices have a lock flag of their own, so vertices and indices may be locked at the same time.
uint16_t *GrDynasetLockIndices(HGrDynaset dynaset, uint32_t count) {
    GrMarkChanged();
    GrDynaset *d = GrDynasetFromHandle(dynaset);
    if (!d)
        return nullptr;
    ASSERTMSG(!d->indexLock, "indices already locked");
    d->indexLock = 1;
    ArrayGrow(&d->indices, count, count);
    return d->indices.data;
}

void GrDynasetUnlockIndices(HGrDynaset dynaset) {
    GrDynaset *d = GrDynasetFromHandle(dynaset);
    if (!d)
        return;
    ASSERTMSG(d->indexLock, "indices not locked");
    d->indexLock = 0;
}

void GrDynasetSetIndices(HGrDynaset dynaset, uint32_t count, const uint16_t *indices) {
    GrMarkChanged();
    GrDynaset *d = GrDynasetFromHandle(dynaset);
    if (!d)
        return;
    // An empty list gives the storage back and returns before the copy, so indices may be null
    // when count is 0.
    if (count == 0) {
        ArrayDestroy(&d->indices);
        return;
    }
    ArrayGrow(&d->indices, count, count);
    memcpy(d->indices.data, indices, size_t(count) * 2);
}

// Writes the set into buffers the caller has sized; format and both counts must equal what the set
// holds. The view transform, the draw flags and, for a plain copy, the matrices play no part.
void GrDynaset::OutputVertices(uint32_t count, void *vertices, GrFvf destinationFormat, uint32_t indexCount,
                               uint16_t *indexDestination, const GrTransform *matrices, const GrTransform *,
                               uint32_t *transformed, uint32_t) {
    ASSERT(destinationFormat == format);
    ASSERT(indexCount == indices.count);
    ASSERT(count == vertexCount);
    if (destinationFormat == format) {
        // A plain copy leaves the vertices as they were written, so transformed is reported as 0.
        if (vertexCount)
            memcpy(vertices, vertexBytes.data, size_t(vertexCount) * stride);
        *transformed = 0;
    } else {
        GrDebugTrace(__FILE__, __LINE__, "OutputVertices(): Dynaset converting from %x to %x");
        ConvertFvf(vertices, 0, destinationFormat, vertexBytes.data, format, vertexCount, matrices, false);
        *transformed = (format & GR_FVF_MATRIX_INDEX) && !(destinationFormat & GR_FVF_MATRIX_INDEX) ? 1 : 0;
    }
    if (indexCount)
        memcpy(indexDestination, indices.data, size_t(indexCount) * 2);
}

// ---------------------------------------------------------------------------
// Slots 10..13
// ---------------------------------------------------------------------------
namespace {

// The back end names objects by id rather than by handle. An id that finds nothing gives null,
// which the query slots below turn into 0.
GrDynObject *DynFromId(uint32_t dynId) {
    return static_cast<GrDynObject *>(GrIdLookup(kGrIdDynamic, dynId));
}

}  // namespace

uint32_t DdiDynGetVertexFormat(uint32_t dynId) {
    GrDynObject *o = DynFromId(dynId);
    return o ? o->GetVertexFormat() : 0;
}

uint32_t DdiDynGetIndexCount(uint32_t dynId) {
    GrDynObject *o = DynFromId(dynId);
    return o ? o->GetIndexCount() : 0;
}

uint32_t DdiDynGetVertexCount(uint32_t dynId) {
    GrDynObject *o = DynFromId(dynId);
    return o ? o->GetVertexCount() : 0;
}

void DdiDynOutput(uint32_t vertexCount, void *vertices, uint32_t format, uint32_t indexCount, uint16_t *indices,
                  uint32_t dynId, uint32_t viewId, const float *matrices, uint32_t *transformed,
                  uint32_t drawFlags) {
    GrDynObject *o = DynFromId(dynId);
    const auto *view = static_cast<const GrFrustum *>(GrIdLookup(kGrIdView, viewId));
    // When either id finds nothing, no output is written, transformed included, so the caller
    // cannot rely on its value then.
    if (!o || !view)
        return;
    o->OutputVertices(vertexCount, vertices, format, indexCount, indices,
                      reinterpret_cast<const GrTransform *>(matrices), &view->view, transformed, drawFlags);
}
