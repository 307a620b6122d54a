// Vertex and index space of the Direct3D 9 draws. Small geometry shares
// 256 KB buffers so that binding changes stay rare; static geosets are
// uploaded once and kept until the core releases them or their buffer is
// compacted or ages out; dynamic space (dynasets, sorted index lists,
// vertices skinned on the processor) lives for one frame in buffers locked
// with discard on their first lock of a frame and without overwriting after
// it, so the driver never waits for the processor.
#include <cstring>
#include <exception>

#include "Base/rtl/ExeBase.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Gr/GrGeo.h"

namespace {

// The compatibility flag that has every blended set skinned on the processor.
constexpr uint32_t kCompatProcessorSkinning = 0x20000;

// Allocates, fills, binds and frees buffer space for a device's draws, with the records kept by a
// manager this function makes on first use. The prepare and fill calls allocate space, lock it,
// write under a guard and unlock it; geosets are first looked up in the device's two caches. The
// set calls then bind the space, and Dx9BufferFrameEnd releases what was deferred. A device that
// has not allocated yet has no manager, so the frame end and Dx9BufferDestroyAll test for null,
// and an allocation after the latter starts a new one.
Dx9BufferMgr *ManagerOf(Dx9Device *device) {
    if (!device->bufferMgr) {
        device->bufferMgr = new Dx9BufferMgr;
        device->bufferMgr->device = device;
    }
    return device->bufferMgr;
}

// Clears the device's record of the binding before the buffer goes. The set functions skip the
// driver call when the pointers match, so a new buffer at the same address would otherwise pass
// for one already bound.
void DestroyBuffer(Dx9Device *device, Dx9BufferMgr *m, Dx9BufferObject *buffer) {
    Dx9BufferBinding &bound = device->bufferBinding;
    if (buffer->vertexBuffer && bound.vertices == buffer->vertexBuffer)
        bound.vertices = nullptr;
    if (buffer->indexBuffer && bound.indices == buffer->indexBuffer)
        bound.indices = nullptr;
    DxBufferDestroyBlock(m, buffer);
}

// The shared block code gets its way of destroying a block as a callback, so that path also goes
// through DestroyBuffer and keeps the binding record right. Callers take null as failure.
Dx9BufferObject *CreateBuffer(Dx9Device *device, Dx9BufferMgr *m, uint32_t vertex, uint32_t size,
                              uint32_t dynamic) {
    return DxBufferNewBlock(
        m, device->d3dDevice, vertex, size, dynamic, device->softwareVertexProcessing,
        [&](Dx9BufferObject *buffer) { DestroyBuffer(device, m, buffer); }, [&] { Dx9DeviceSetDriverError(device); },
        "Dx9Buffer", 470);
}

// A fault while writing into locked space is logged once in the run.
void LogFault(const char *space, const char *what, const char *part, const void *address, uint32_t size) {
    // One flag serves every kind of space, so a first fault in index space also silences a later
    // one in vertex space.
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    DxBufferLogFault(space, what, part, address, size);
}

// Runs a write into locked space under the guard; false when it faulted.
template <typename Write>
bool Guarded(Write write, const char *space, const char *what, const char *part, const void *address,
             uint32_t size) {
    // Turning the exception into false lets the caller go on to its unlock. The space may then be
    // partly written, so callers must not cache it.
    try {
        write();
        return true;
    } catch (const std::exception &) {
        LogFault(space, what, part, address, size);
        return false;
    }
}

// The scratch depths of the sort, kept for the whole run.
CArray<float> &Depths() {
    static CArray<float> depths(64);
    return depths;
}

// Grows the cache to reach the id: id 9 in a cache of 4 entries makes it 10 long. Growth can move
// the entries, so a reference taken earlier from the same cache must not be used after another
// call.
template <typename Entry>
Entry &CacheEntry(CArray<Entry> &cache, uint32_t id) {
    if (cache.count < id + 1)
        ArraySetCount(&cache, id + 1, 1);
    return cache.data[id];
}

// The vertex format the draw needs of a set's format.
uint32_t TargetFormat(uint32_t format, uint32_t requirements) {
    uint32_t target = format;
    // This requirement adds a normal just for formats without a diffuse colour; the next one adds
    // it regardless.
    if ((requirements & 0x80000) && !(format & GR_FVF_DIFFUSE))
        target |= GR_FVF_NORMAL;
    if (requirements & 0x100000)
        target |= GR_FVF_NORMAL;
    if (requirements & 0x200000) {
        constexpr uint32_t frame = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BINORMAL;
        // The test looks at the set's own format, not at what was added above. With requirements
        // 0x300000, a format that has the packed basis and no separate vectors keeps it and gains
        // a normal; a format without the packed basis loses that added normal again and gets the
        // packed basis instead.
        const bool keep = (format & GR_FVF_PACKED_BASIS) && (format & frame) != frame;
        if (!keep)
            target = (target & ~frame) | GR_FVF_PACKED_BASIS;
    }
    return target;
}

}  // namespace

Dx9BufferAlloc *Dx9BufferAllocate(Dx9Device *device, uint32_t vertex, uint32_t stride, uint32_t count,
                                  uint32_t dynamic) {
    Dx9BufferMgr *m = ManagerOf(device);
    // The product is taken in 64 bits because 32 would wrap: stride 64 times 0x4000000 vertices is
    // 0x100000000, which would come out as size 0.
    const uint64_t wanted = uint64_t(stride) * count;
    if (!stride || wanted > 0xFFFFFFFFu)
        return nullptr;  // no buffer holds it
    const uint32_t size = uint32_t(wanted);
    // No constructor runs on the pool's record here, so each link and field is set by hand, the
    // links before the record enters a list.
    auto *a = static_cast<Dx9BufferAlloc *>(m->pool.Alloc());
    ListLinkInit(&a->blockLink);
    ListLinkInit(&a->freeLink);
    ListLinkInit(&a->allLink);
    a->block = nullptr;
    a->fvf = 0;
    a->check = kDxBufferLive;
    a->start = a->alignedSize = 0;
    a->stride = stride;
    a->size = size;
    // Dynamic space is on the deferred-free list from the start; only space
    // that outlives its frame needs the list of all allocations.
    if (dynamic)
        ListPushFront(&m->freeLater, a);
    else
        ListPushFront(&m->allocs, a);
    const uint32_t shared = vertex ? kDx9SharedVertices : kDx9SharedIndices;
    const uint32_t dedicated = vertex ? kDx9DedicatedVertices : kDx9DedicatedIndices;
    // Large requests get a buffer of their own. If its creation fails, the request fails too; it
    // does not fall back to the shared buffers.
    if (size >= kDx9BufferDedicatedSize) {
        if (Dx9BufferObject *b = CreateBuffer(device, m, vertex, size, dynamic)) {
            ListPushFront(&m->kinds[dedicated], b);
            DxBufferPlace(b, a, 0, false);
            return a;
        }
    } else {
        CList<Dx9BufferObject> &list = m->kinds[shared];
        uint32_t pad = 0;
        // The pad moves the start up to a multiple of the stride, which Dx9BufferGetRange asserts.
        // With 100 bytes taken and stride 32, a pad of 28 puts the start at 128, which is vertex
        // 4.
        if (Dx9BufferObject *b = DxBufferFindRoom(list, dynamic, size, stride, &pad)) {
            DxBufferPlace(b, a, pad, false);
            return a;
        }
        if (Dx9BufferObject *b = CreateBuffer(device, m, vertex, kDx9BufferSharedSize, dynamic)) {
            ListPushBack(&list, b);
            DxBufferPlace(b, a, 0, false);
            return a;
        }
    }
    // The record was listed before any buffer was found, so a failure has to take it back.
    DxBufferForget(m, a);
    return nullptr;
}

Dx9BufferAlloc *Dx9BufferAllocIndices(Dx9Device *device, uint32_t count, uint32_t dynamic) {
    // Indices are 16 bits wide, hence stride 2. The allocation's fvf stays 0, which is how the
    // geoset cache checks tell index space from vertex space.
    return Dx9BufferAllocate(device, 0, 2, count, dynamic);
}

// Storing the format code marks the space as holding vertices, so the code must not be 0 for space
// that will be cached. The code is handed back even when the allocation fails.
Dx9BufferAlloc *Dx9BufferAllocVertices(Dx9Device *device, uint32_t code, uint32_t stride, uint32_t count,
                                       uint32_t *outCode, uint32_t dynamic) {
    Dx9BufferAlloc *a = Dx9BufferAllocate(device, 1, stride, count, dynamic);
    if (a)
        a->fvf = code;
    if (outCode)
        *outCode = code;
    return a;
}

// The allocation must still have its block; one whose buffer was destroyed cannot be locked. The
// manager's frame number goes along so that a buffer's first lock in a frame can be told from
// later ones. Callers handle null and unlock just what they locked.
void *Dx9BufferLock(Dx9Device *device, Dx9BufferAlloc *alloc) {
    DX_ASSERT(alloc && alloc->check == kDxBufferLive, "Dx9Buffer", 703, "lock of an allocation that is not live");
    DX_ASSERT(alloc->block, "Dx9Buffer", 705, "lock of an orphaned allocation");
    return DxBufferLockRange(alloc, device->bufferMgr->frame, (device->adapter.compatFlags & kDxCompatPlainLocks) != 0,
                             [&] { Dx9DeviceSetDriverError(device); });
}

void Dx9BufferUnlock(Dx9BufferAlloc *alloc) {
    DxBufferUnlockRange(alloc);
}

namespace {

Dx9BufferObject *Touch(Dx9Device *device, Dx9BufferAlloc *alloc) {
    DX_ASSERT(alloc && alloc->check == kDxBufferLive, "Dx9Buffer", 1155, "binding of an allocation not live");
    DX_ASSERT(device->bufferMgr, "Dx9Buffer", 1156, "binding without a buffer manager");
    Dx9BufferObject *b = alloc->block;
    DX_ASSERT(b, "Dx9Buffer", 1157, "binding of an orphaned allocation");
    DxBufferTouchBlock(device->bufferMgr, b);
    return b;
}

}  // namespace

void Dx9BufferSetIndices(Dx9Device *device, Dx9BufferBinding *binding, Dx9BufferAlloc *alloc) {
    // The touch comes before the early return, so a buffer that stays bound from draw to draw
    // still counts as used and does not age out.
    Dx9BufferObject *b = Touch(device, alloc);
    DX_ASSERT(b->indexBuffer, "Dx9Buffer", 1160, "index binding of vertex space");
    if (binding->indices == b->indexBuffer)
        return;
    Dx9CheckResult(device->d3dDevice->SetIndices(b->indexBuffer), "Dx9Buffer", 1166);
    binding->indices = b->indexBuffer;
}

void Dx9BufferSetStream(Dx9Device *device, Dx9BufferBinding *binding, Dx9BufferAlloc *alloc) {
    Dx9BufferObject *b = Touch(device, alloc);
    DX_ASSERT(b->vertexBuffer, "Dx9Buffer", 1180, "stream binding of index space");
    // The stride is compared as well because allocations of different strides can share a buffer:
    // going from 24-byte to 32-byte vertices in one buffer needs a new call though the pointer
    // matches.
    if (binding->vertices == b->vertexBuffer && binding->stride == alloc->stride)
        return;
    // The stream offset stays 0; an allocation's place in the buffer reaches the draw as the first
    // vertex from Dx9BufferGetRange. That is why switching between allocations of equal stride in
    // one buffer needs no driver call.
    Dx9CheckResult(device->d3dDevice->SetStreamSource(0, b->vertexBuffer, 0, alloc->stride), "Dx9Buffer", 1187);
    binding->vertices = b->vertexBuffer;
    binding->stride = alloc->stride;
}

// Turns bytes into elements for the draw: start 128 and size 320 at stride 32 give first 4 and
// count 10.
void Dx9BufferGetRange(const Dx9BufferAlloc *alloc, uint32_t *first, uint32_t *count) {
    DX_ASSERT(alloc->check == kDxBufferLive, "Dx9Buffer", 1226, "range of an allocation not live");
    DX_ASSERT(alloc->start % alloc->stride == 0, "Dx9Buffer", 1227, "offset off its stride");
    DX_ASSERT(alloc->size % alloc->stride == 0, "Dx9Buffer", 1228, "size off its stride");
    *first = alloc->start / alloc->stride;
    *count = alloc->size / alloc->stride;
}

void Dx9BufferFree(Dx9BufferMgr *m, Dx9BufferAlloc *alloc) {
    DX_ASSERT(alloc && alloc->check == kDxBufferLive, "Dx9Buffer", 666, "free of an allocation not live");
    // An allocation whose buffer is already gone has no block, and just its record is left to
    // forget.
    if (Dx9BufferObject *b = alloc->block) {
        if (!b->dynamic)
            ListUnlink(&b->allocs, alloc);
        // The record lets go of its block before the block can be destroyed, so the destruction
        // does not meet it again.
        alloc->block = nullptr;
        // An allocation that fills the whole buffer takes the buffer with it. Otherwise the buffer
        // stays and its live byte count drops: 5000 live bytes less an aligned size of 1200 leave
        // 3800.
        if (alloc->alignedSize == b->size)
            DestroyBuffer(m->device, m, b);
        else
            b->live -= alloc->alignedSize;
    }
    DxBufferForget(m, alloc);
}

// For static space that a draw of this frame may still use: it moves to the list freed by
// Dx9BufferFrameEnd. Dynamic space is on that list from its allocation and needs no such call.
void Dx9BufferDeferFree(Dx9BufferMgr *m, Dx9BufferAlloc *alloc) {
    DX_ASSERT(alloc && alloc->check == kDxBufferLive, "Dx9Buffer", 680, "deferred free of an allocation not live");
    ListPushFront(&m->freeLater, alloc);
}

void Dx9BufferFrameEnd(Dx9Device *device) {
    Dx9BufferMgr *m = device->bufferMgr;
    if (!m)
        return;
    // Both callbacks lead to this file's own functions, so space freed at the frame's end also
    // updates the live counts and the binding record.
    DxBufferFrameEnd(
        m, [&](Dx9BufferAlloc *a) { Dx9BufferFree(m, a); },
        [&](Dx9BufferObject *b) { DestroyBuffer(device, m, b); });
}

void Dx9BufferDestroyAll(Dx9Device *device) {
    DX_ASSERT(!device->inDrawBatch, "Dx9Buffer", 785, "buffers destroyed inside a draw batch");
    if (Dx9BufferMgr *m = device->bufferMgr) {
        // Blocks go first and the allocation records after them. Each pass takes the list's first
        // element again, because the call in the loop removes it.
        while (Dx9BufferObject *b = ListFirst(&m->blocks))
            DestroyBuffer(device, m, b);
        while (Dx9BufferAlloc *a = ListFirst(&m->allocs))
            DxBufferForget(m, a);
        while (Dx9BufferAlloc *a = ListFirst(&m->freeLater))
            DxBufferForget(m, a);
        delete m;
        device->bufferMgr = nullptr;
    }
    // The cache slots point at records that were just forgotten, so they must go too; a later
    // geoset draw would otherwise read them.
    ArrayDestroy(&device->indexSets);
    ArrayDestroy(&device->vertexSets);
    device->bufferBinding.vertices = nullptr;
    device->bufferBinding.stride = 0;
    device->bufferBinding.fvfCode = 0;
}

// ---------------------------------------------------------------------------
// The draws' space
// ---------------------------------------------------------------------------
void Dx9BufferPrepareGeoset(Dx9Device *device, uint32_t requirements, const DdiCmdDraw *draw, uint32_t *skinned,
                            uint32_t *code, Dx9BufferAlloc **vertices, Dx9BufferAlloc **indices,
                            uint32_t *vertexCount) {
    *skinned = *code = *vertexCount = 0;
    *vertices = *indices = nullptr;
    Dx9BufferMgr *m = ManagerOf(device);
    const DdiCallbacks &cb = Dx9Global().callbacks;
    const uint32_t indexSetId = draw->geometryId;
    const uint32_t vertexSetId = draw->vertexDataId;
    CacheEntry(device->indexSets, indexSetId);
    Dx9VertexSetSlot &ve = CacheEntry(device->vertexSets, vertexSetId);
    // The index cache was already grown above, so this reference is taken after the last growth of
    // its array.
    Dx9IndexSetSlot &ie = device->indexSets.data[indexSetId];
    const bool sorted = (draw->drawFlags & kDx9SortMask) != 0;

    if (ve.alloc) {
        DX_ASSERT(ve.alloc->check == kDxBufferLive, "Dx9Buffer", 909, "cached vertex space not live");
        DX_ASSERT(ve.alloc->fvf, "Dx9Buffer", 910, "cached vertex space holds indices");
        // A record can outlive its buffer. Its slot is then emptied, and the upload below runs as
        // if the set had not been cached.
        if (ve.alloc->block) {
            *vertices = ve.alloc;
            *code = ve.code;
            *skinned = ve.skinned;
        } else {
            Dx9BufferDeferFree(m, ve.alloc);
            ve = {};
        }
    }
    if (ie.alloc) {
        DX_ASSERT(ie.alloc->check == kDxBufferLive, "Dx9Buffer", 935, "cached index space not live");
        DX_ASSERT(!ie.alloc->fvf, "Dx9Buffer", 936, "cached index space holds vertices");
        // A sorted draw needs an order made for its own view, so it cannot use the cached list. It
        // also drops that list, and the next unsorted draw uploads it again.
        if (ie.alloc->block && !sorted) {
            *indices = ie.alloc;
            *vertexCount = ie.vertexCount;
        } else {
            Dx9BufferDeferFree(m, ie.alloc);
            ie = {};
        }
    }
    uint32_t indexCount = 0, referenced = 0;
    const uint16_t *indexData = nullptr;
    // The index data is fetched even when just the vertices are missing, since the referenced
    // count limits how many are skinned. Cached indices are still kept, as the upload below tests
    // the output pointer.
    if (!*vertices || !*indices) {
        cb.geosetIndexData(indexSetId, &indexCount, &indexData, &referenced);
        *vertexCount = referenced;
    }

    if (!*vertices) {
        uint32_t setCount = 0, format = 0;
        const void *source = nullptr;
        cb.geosetVertexData(vertexSetId, &setCount, &source, &format);
        uint32_t target = TargetFormat(format, requirements);
        uint32_t count = setCount, dynamic = 0;
        const GrTransform *bones = nullptr;
        if (target & GR_FVF_MATRIX_INDEX) {
            uint32_t last = 0;
            // The matrix index of the last vertex stands for the whole set in the test below. With
            // 100 vertices of stride 40 it is read at byte 99 * 40 + 12 = 3972; an empty set
            // leaves it 0.
            if (setCount)
                memcpy(&last,
                       static_cast<const uint8_t *>(source) + size_t(setCount - 1) * GrFvfGetStride(format) + 12, 4);
            // An index equal to maxBones is already one too many: with maxBones 50, a last index
            // of 49 keeps the matrix indices and 50 does not. Skinning here bakes the current
            // transforms into the vertices, so the result is dynamic and is not cached.
            if ((device->adapter.compatFlags & kCompatProcessorSkinning) || last >= device->maxBones) {
                target &= ~uint32_t(GR_FVF_MATRIX_INDEX);
                dynamic = 1;
                cb.modelGetTransforms(draw->modelId, draw->partIndex, &bones);
                // Only the vertices the indices reach are skinned, never
                // more than the set holds.
                count = referenced < setCount ? referenced : setCount;
            }
        }
        // Code and stride come from the final target, since dropping the matrix index above
        // changes the layout. The source is still read in its own format.
        const uint32_t vcode = Dx9FvfFromFlags(target);
        const uint32_t stride = GrFvfGetStride(target);
        Dx9BufferAlloc *a = Dx9BufferAllocVertices(device, vcode, stride, count, code, dynamic);
        void *p = a ? Dx9BufferLock(device, a) : nullptr;
        bool written = false;
        if (p) {
            written = Guarded(
                [&] {
                    cb.fvfConvertVertices(p, target, source, format, count, reinterpret_cast<const float *>(bones));
                },
                dynamic ? "dynamic" : "static", "geoset", "vertices", p, a->size);
            Dx9BufferUnlock(a);
        }
        *skinned = (format & GR_FVF_MATRIX_INDEX) && !(target & GR_FVF_MATRIX_INDEX);
        // Just fully written static space enters the cache, and the core is told through
        // idCreated, with 5 for vertex sets and 4 for index sets. Dynamic space would be freed at
        // the frame's end and leave the slot pointing at a dead record.
        if (a && written && !dynamic) {
            DX_ASSERT(!ve.alloc, "Dx9Buffer", 1074, "vertex set cached twice");
            cb.idCreated(device->deviceId, 5, vertexSetId);
            ve = {a, vcode, *skinned};
        } else {
            DX_ASSERT(!ve.alloc, "Dx9Buffer", 1079, "vertex set cache kept after a failed upload");
            if (a && !dynamic)
                Dx9BufferDeferFree(m, a);  // drawn this frame only
        }
        *vertices = p ? a : nullptr;
    }

    if (!*indices && indexCount) {
        // The sort works in place on the array the callback returned and must come before the
        // copy, so that the buffer receives the finished order.
        if (sorted)
            Dx9BufferSortTriangles(device, draw, indexCount, const_cast<uint16_t *>(indexData), referenced);
        Dx9BufferAlloc *a = Dx9BufferAllocIndices(device, indexCount, sorted ? 1 : 0);
        void *p = a ? Dx9BufferLock(device, a) : nullptr;
        bool written = false;
        if (p) {
            written = Guarded([&] { memcpy(p, indexData, size_t(indexCount) * 2); }, sorted ? "dynamic" : "static",
                              "geoset", "indices", p, a->size);
            Dx9BufferUnlock(a);
        }
        // The slot keeps the referenced count beside the space, so a later hit can give the vertex
        // count without asking the core.
        if (a && written && !sorted) {
            cb.idCreated(device->deviceId, 4, indexSetId);
            ie = {a, referenced};
        } else if (a && !sorted) {
            Dx9BufferDeferFree(m, a);
        }
        *indices = p ? a : nullptr;
    }
    // Counts the vertices of the space handed out, cached or new, under separate counters for
    // skinned and unskinned sets.
    if (*vertices)
        cb.perfAddCounter(*skinned ? 15 : 14, (*vertices)->size / (*vertices)->stride);
}

void Dx9BufferFillDynaset(Dx9Device *device, const DdiCmdDraw *draw, uint32_t *entryFlags, uint32_t *code,
                          Dx9BufferAlloc **vertices, Dx9BufferAlloc **indices, uint32_t *vertexCount) {
    *vertices = *indices = nullptr;
    const DdiCallbacks &cb = Dx9Global().callbacks;
    const uint32_t id = draw->geometryId;
    const uint32_t format = cb.dynGetVertexFormat(id);
    *vertexCount = cb.dynGetVertexCount(id);
    const uint32_t indexCount = cb.dynGetIndexCount(id);
    Dx9BufferAlloc *va =
        Dx9BufferAllocVertices(device, Dx9FvfFromFlags(format), GrFvfGetStride(format), *vertexCount, code, 1);
    // A dynaset may come without indices; the index output then stays null though the draw is
    // valid.
    Dx9BufferAlloc *ia = indexCount ? Dx9BufferAllocIndices(device, indexCount, 1) : nullptr;
    void *vp = va ? Dx9BufferLock(device, va) : nullptr;
    void *ip = ia ? Dx9BufferLock(device, ia) : nullptr;
    const GrTransform *bones = nullptr;
    cb.modelGetTransforms(draw->modelId, draw->partIndex, &bones);
    bool written = false;
    // One callback writes vertices and indices together, so it runs just when all the space it
    // needs is locked.
    if (vp && (!indexCount || ip))
        written = Guarded(
            [&] {
                cb.dynOutput(*vertexCount, vp, format, indexCount, static_cast<uint16_t *>(ip), id, draw->viewId,
                             reinterpret_cast<const float *>(bones), entryFlags, draw->drawFlags);
            },
            "dynamic", "dynaset", "vertices", vp, va->size);
    // Either lock can succeed without the other, so each is undone by its own pointer, also after
    // a fault.
    if (vp)
        Dx9BufferUnlock(va);
    if (ip)
        Dx9BufferUnlock(ia);
    // Space that was not written is not drawn; it goes at the frame's end.
    if (written) {
        *vertices = va;
        *indices = ia;
    }
}

// ---------------------------------------------------------------------------
// The triangle sort
// ---------------------------------------------------------------------------
void Dx9BufferSortTriangles(Dx9Device *, const DdiCmdDraw *draw, uint32_t indexCount, uint16_t *indices,
                            uint32_t vertexCount) {
    // Fewer than two triangles have no order to change: 5 indices make one whole triangle and
    // return here, 6 make two and go on.
    if (indexCount / 3 < 2)
        return;
    const DdiCallbacks &cb = Dx9Global().callbacks;
    uint32_t setCount = 0, format = 0;
    const void *source = nullptr;
    cb.geosetVertexData(draw->vertexDataId, &setCount, &source, &format);
    // The smaller count bounds both the check and the depths. With 80 referenced vertices in a set
    // of 100, an index of 80 leaves the whole list unsorted.
    const uint32_t n = vertexCount < setCount ? vertexCount : setCount;
    // An index past the vertices would read depths that were never written.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= n)
            return;
    const float(*plane)[4] = nullptr;
    cb.modelGetDepthRows(draw->viewId, draw->modelId, draw->partIndex, &plane);
    CArray<float> &depths = Depths();
    // The array grows and is not cut back, so entries from n on may hold depths of an earlier
    // draw; the index check above keeps the sort away from them.
    if (depths.count < n)
        ArraySetCount(&depths, n, 0);
    // Depths come from the core's source vertices, not from buffer space, so the sort does not
    // depend on whether the vertices were uploaded or cached.
    cb.fvfComputePlaneDistances(depths.data, source, format, n, reinterpret_cast<const DdiVec4 *>(plane));
    DxBufferSortIndices(indices, indexCount, depths.data, draw->drawFlags);
}
