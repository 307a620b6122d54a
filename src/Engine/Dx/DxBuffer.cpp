// Vertex and index data of the draws, sub-allocated from large shared
// Direct3D buffers: geoset data stay in static blocks from frame to frame,
// dynamic data (dynasets, processor-skinned vertices, depth-sorted index
// lists) live for one frame in blocks that are rewritten with discard on
// their first lock of a frame and without overwriting afterwards, so the
// driver never waits for the card.
#include <cstring>
#include <exception>

#include "Base/rtl/Log.h"
#include "Base/rtl/Pool.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrGeo.h"

// The shared manager (DxInt.h); its allocations oldest first, dynamic space
// on both lists.
struct DxBufferManager : DxBufferManagerOf<DxBufferAlloc, DxBufferBlock> {};

namespace {

void DestroyBlock(DxBufferManager *manager, DxBufferBlock *block) {
    DxBufferDestroyBlock(manager, block);
}

// Returns null when no block could be made, which DxBufferAllocate checks for. The two callbacks
// hand the shared code this back end's way to destroy a block and to mark a driver error on the
// device.
DxBufferBlock *CreateBlock(DxBufferManager *manager, DxDevice *device, uint32_t vertex, uint32_t size,
                           uint32_t dynamic) {
    return DxBufferNewBlock(
        manager, device->d3dDevice, vertex, size, dynamic, device->softwareVp,
        [&](DxBufferBlock *block) { DestroyBlock(manager, block); }, [&] { DxDevMarkDriverError(device); }, "DxBuffer",
        451);
}

// Each kind of failure of a fill is logged once per process.
void LogException(const char *lifetime, const char *what, const char *part, const void *address, uint32_t size) {
    // First letters are enough to tell the words apart, so callers must keep to static or dynamic,
    // geoset or dynaset, vertices or indices. For example, "dynamic", "geoset", "indices" uses
    // logged[1][0][0].
    static bool logged[2][2][2];
    bool &once = logged[lifetime[0] == 'd'][what[0] == 'd'][part[0] == 'v'];
    if (once)
        return;
    once = true;
    DxBufferLogFault(lifetime, what, part, address, size);
}

// The manager is made by the first upload, so device->buffers stays null on a device that has
// drawn nothing and becomes null again after DxBufferReleaseAll. Code that does not come through
// here has to test for that.
DxBufferManager *ManagerOf(DxDevice *device) {
    if (!device->buffers)
        device->buffers = DxBufferManagerCreate();
    return device->buffers;
}

// An allocation record can outlive its block: it is still marked live, but its data are gone. The
// geoset upload asks this before it reuses stored data, and uploads again when the answer is no.
bool Owned(const DxBufferAlloc *a) {
    return a->block != nullptr;
}

// Back-end-wide depths of the vertices being sorted (grown, never shrunk).
CArray<float> &Depths() {
    // One array serves all devices, so the depths in it hold good only until the next sort
    // overwrites them.
    static CArray<float> depths(64);
    return depths;
}

}  // namespace

// The address is cut to its low 32 bits to match the %08x in the format.
void DxBufferLogFault(const char *space, const char *what, const char *part, const void *address, uint32_t size) {
    LogPrintf(2, "Exception while outputting %s %s %s to 0x%08x size %u.\n", space, what, part,
              uint32_t(reinterpret_cast<uintptr_t>(address)), size);
}

DxBufferManager *DxBufferManagerCreate() {
    return new DxBufferManager;
}

// Large requests get a block of their own; smaller ones go into a gap of a shared block, or into a
// new shared block when none has room. The result is null when no block could be created, and the
// record is then taken back, so a caller has nothing to free.
DxBufferAlloc *DxBufferAllocate(DxBufferManager *manager, DxDevice *device, uint32_t vertex, uint32_t stride,
                                uint32_t count, uint32_t dynamic) {
    // Sizes are in bytes: 100 vertices with a stride of 32 ask for 3200.
    const uint32_t size = stride * count;
    auto *a = static_cast<DxBufferAlloc *>(manager->pool.Alloc());
    *a = DxBufferAlloc{};
    a->check = kDxBufferLive;
    a->stride = stride;
    a->size = size;
    // The record joins the lists before it has any space. Dynamic ones also go straight onto
    // freeLater, so their users never free them: the end of the frame does. The failure path at
    // the end has to undo this through DxBufferForget.
    ListPushBack(&manager->allocs, a);
    if (dynamic)
        ListPushBack(&manager->freeLater, a);
    if (size >= kDxBufferDedicatedSize) {
        DxBufferBlock *block = CreateBlock(manager, device, vertex, size, dynamic);
        if (block) {
            ListPushBack(&manager->kinds[DxBufferKind(vertex, 1)], block);
            DxBufferPlace(block, a, 0, true);
            return a;
        }
    } else {
        uint32_t gap = 0;
        // The stride takes part in the search because the draws address data in whole elements:
        // DxBufferSetIndices and DxBufferGetRange both need the start to be an exact multiple of
        // it. The offset found comes back in gap.
        if (DxBufferBlock *b = DxBufferFindRoom(manager->kinds[DxBufferKind(vertex, 0)], dynamic, size, stride, &gap)) {
            DxBufferPlace(b, a, gap, true);
            return a;
        }
        DxBufferBlock *block = CreateBlock(manager, device, vertex, kDxBufferBlockSize, dynamic);
        if (block) {
            ListPushFront(&manager->kinds[DxBufferKind(vertex, 0)], block);
            DxBufferPlace(block, a, 0, true);
            return a;
        }
    }
    DxBufferForget(manager, a);
    return nullptr;
}

// The format is kept on the record, where a nonzero fvf marks vertex data. Index allocations leave
// it zero, and the assertions in the geoset upload and in DxBufferSetStream tell the two kinds
// apart by it.
DxBufferAlloc *DxBufferAllocVertex(DxBufferManager *manager, DxDevice *device, uint32_t fvf, uint32_t stride,
                                   uint32_t count, uint32_t dynamic) {
    DxBufferAlloc *a = DxBufferAllocate(manager, device, 1, stride, count, dynamic);
    if (a)
        a->fvf = fvf;
    return a;
}

// Indices are 16 bits wide, hence the fixed stride of 2.
DxBufferAlloc *DxBufferAllocIndex(DxBufferManager *manager, DxDevice *device, uint32_t count, uint32_t dynamic) {
    return DxBufferAllocate(manager, device, 0, 2, count, dynamic);
}

// The allocation must still have its block. The manager's frame number goes along so that the
// first lock of a frame can be told from later ones, and a compatibility flag of the adapter asks
// for plain locks instead. Callers treat null as a failed lock and unlock only after a success.
void *DxBufferLock(DxBufferManager *manager, DxDevice *device, DxBufferAlloc *alloc) {
    DX_ASSERT(alloc, "DxBuffer", 703, "lock without an allocation");
    DX_ASSERT(alloc->block, "DxBuffer", 705, "lock of an orphaned allocation");
    return DxBufferLockRange(alloc, manager->frame, (device->record.compatFlags & kDxCompatPlainLocks) != 0,
                             [&] { DxDevMarkDriverError(device); });
}

void DxBufferUnlock(DxBufferAlloc *alloc) {
    DxBufferUnlockRange(alloc);
}

void DxBufferUseBlock(DxBufferManager *manager, DxBufferAlloc *alloc) {
    DxBufferTouchBlock(manager, alloc->block);
}

// Gives the space back at once, so it must not be called for data that a draw of this frame still
// needs; DxBufferFreeLater is for those. An allocation that has already lost its block only gives
// up its record.
void DxBufferFree(DxBufferManager *manager, DxBufferAlloc *alloc) {
    DX_ASSERT(alloc->check == kDxBufferLive, "DxBuffer", 666, "free of an allocation that is not live");
    if (DxBufferBlock *block = alloc->block) {
        // An allocation as large as its block shares it with nothing, so the whole block goes.
        // Otherwise only the live byte count drops, for example from 9600 to 6400 when 3200
        // aligned bytes are freed, and the block stays for its other users.
        if (alloc->alignedSize == block->size) {
            DestroyBlock(manager, block);
        } else {
            block->live -= alloc->alignedSize;
            ListUnlink(&block->allocs, alloc);
        }
    }
    // The record goes last because the steps above still read its block and size.
    DxBufferForget(manager, alloc);
}

// Puts off the free until DxBufferEndFrame, so draws already set up from this data in the current
// frame keep a valid block.
void DxBufferFreeLater(DxBufferManager *manager, DxBufferAlloc *alloc) {
    ListPushBack(&manager->freeLater, alloc);
}

void DxBufferEndFrame(DxDevice *device) {
    DxBufferManager *m = device->buffers;
    if (!m)
        return;
    DxBufferFrameEnd(
        m, [&](DxBufferAlloc *a) { DxBufferFree(m, a); },
        [&](DxBufferBlock *b) {
            // The stream cache recognises a block by its address alone. If the entry stayed, a
            // later block created at the same address would look already bound, and
            // DxBufferSetStream would skip the call that binds it.
            if (device->streamCache.block == b)
                device->streamCache = {};
            DestroyBlock(m, b);
        });
}

// Must run outside a draw batch. Afterwards the device is as it was before its first upload, and
// the next upload makes a new manager.
void DxBufferReleaseAll(DxDevice *device) {
    DX_ASSERT(!device->drawBatchInProgress, "DxBuffer", 785, "buffers released inside a draw batch");
    if (DxBufferManager *m = device->buffers) {
        // Blocks go first, while their allocation records still exist. The records are then marked
        // dead and taken off both lists before the manager, which owns the pool they came from, is
        // deleted.
        while (DxBufferBlock *b = ListFirst(&m->blocks))
            DestroyBlock(m, b);
        while (DxBufferAlloc *a = ListFirst(&m->allocs)) {
            a->check = kDxBufferDead;
            ListUnlink(&m->allocs, a);
            ListUnlink(&m->freeLater, a);
        }
        delete m;
        device->buffers = nullptr;
    }
    // The slots hold pointers to records of the deleted pool, and the stream cache and
    // boundIndices refer to destroyed blocks and buffers, so all of them are dropped here as well.
    ArrayDestroy(&device->geosetIndexSlots);
    ArrayDestroy(&device->geosetVertexSlots);
    device->streamCache = {};
    device->boundIndices = nullptr;
}

// Dynaset data are written anew for each call and kept in no slot. The core's dynOutput fills
// vertices and indices in one go, straight into the locked buffers. A dynaset without indices
// leaves out->indices null and out->indexCount zero.
void DxBufferUploadDynaset(DxDevice *device, const DdiCmdDraw *cmd, DxBufferUpload *out) {
    *out = {};
    DxBufferManager *m = ManagerOf(device);
    const DdiCallbacks &cb = DxCallbacks();
    const uint32_t dynId = cmd->geometryId;
    const uint32_t format = cb.dynGetVertexFormat(dynId);
    const uint32_t vertexCount = cb.dynGetVertexCount(dynId);
    const uint32_t fvf = DxFvfFromGrFvf(format);
    const uint32_t stride = DxFvfStride(fvf);
    out->fvf = fvf;
    out->vertices = DxBufferAllocVertex(m, device, fvf, stride, vertexCount, 1);
    void *vertices = out->vertices ? DxBufferLock(m, device, out->vertices) : nullptr;
    const GrTransform *transforms = nullptr;
    cb.modelGetTransforms(cmd->modelId, cmd->partIndex, &transforms);
    const uint32_t indexCount = cb.dynGetIndexCount(dynId);
    void *indices = nullptr;
    if (indexCount) {
        out->indices = DxBufferAllocIndex(m, device, indexCount, 1);
        indices = out->indices ? DxBufferLock(m, device, out->indices) : nullptr;
        out->indexCount = indexCount;
    }
    // One call writes both parts, so it runs only if every part that is needed could be locked. An
    // index count of zero needs no index lock.
    if (vertices && (!indexCount || indices)) {
        try {
            uint32_t transformed = 0;
            cb.dynOutput(vertexCount, vertices, format, indexCount, static_cast<uint16_t *>(indices), dynId,
                         cmd->viewId, reinterpret_cast<const float *>(transforms), &transformed, cmd->drawFlags);
            out->cpuTransformed = transformed;
        } catch (const std::exception &) {
            LogException("dynamic", "dynaset", "vertices", vertices, vertexCount * stride);
        }
    }
    // The unlocks stand outside the try block, so a buffer that was locked is unlocked even when
    // the output was skipped or threw.
    if (vertices)
        DxBufferUnlock(out->vertices);
    if (indices)
        DxBufferUnlock(out->indices);
}

// Vertices and indices are looked up separately, by vertexDataId and by geometryId, so one may be
// reused while the other is uploaded. Data that stay the same between draws are kept in the slots;
// processor-skinned vertices and sorted indices are passed out for this frame only.
void DxBufferUploadGeoset(DxDevice *device, uint32_t materialFlags, const DdiCmdDraw *cmd, DxBufferUpload *out) {
    *out = {};
    DxBufferManager *m = ManagerOf(device);
    const DdiCallbacks &cb = DxCallbacks();
    const uint32_t geosetId = cmd->geometryId;
    const uint32_t setId = cmd->vertexDataId;
    // Slots are indexed directly by id, so id 9 needs a count of 10. Both arrays get their size
    // before the references below are taken, since growing an array can move its elements.
    if (device->geosetIndexSlots.count < geosetId + 1)
        ArraySetCount(&device->geosetIndexSlots, geosetId + 1, 1);
    if (device->geosetVertexSlots.count < setId + 1)
        ArraySetCount(&device->geosetVertexSlots, setId + 1, 1);
    DxGeosetVertexSlot &vs = device->geosetVertexSlots.data[setId];
    DxGeosetIndexSlot &is = device->geosetIndexSlots.data[geosetId];
    const bool sorted = (cmd->drawFlags & kDxSortMask) != 0;

    if (vs.alloc) {
        DX_ASSERT(vs.alloc->check == kDxBufferLive, "DxBuffer", 909, "stored vertex data not live");
        DX_ASSERT(vs.alloc->fvf, "DxBuffer", 910, "stored vertex data without a format");
        // Stored vertices are reused with the format and skinning results recorded when they were
        // made. If their block is gone, the slot is emptied and the upload further down fills it
        // again.
        if (Owned(vs.alloc)) {
            out->vertices = vs.alloc;
            out->fvf = vs.fvf;
            out->cpuTransformed = vs.cpuTransformed;
            out->shaderSkinned = vs.shaderSkinned;
        } else {
            DxBufferFreeLater(m, vs.alloc);
            vs = {};
        }
    }
    if (is.alloc) {
        DX_ASSERT(is.alloc->check == kDxBufferLive, "DxBuffer", 935, "stored index data not live");
        DX_ASSERT(!is.alloc->fvf, "DxBuffer", 936, "stored index data with a vertex format");
        // A sorted draw needs an order that depends on the view, so it cannot use the stored list.
        // That list is given up even if its block is intact, and the next unsorted draw stores a
        // new one.
        if (Owned(is.alloc) && !sorted) {
            out->indices = is.alloc;
            out->indexCount = is.indexCount;
        } else {
            DxBufferFreeLater(m, is.alloc);
            is = {};
        }
    }
    uint32_t indexCount = 0, geosetVertices = 0;
    const uint16_t *sourceIndices = nullptr;
    if (!out->vertices || !out->indices)
        cb.geosetIndexData(geosetId, &indexCount, &sourceIndices, &geosetVertices);

    if (!out->vertices) {
        uint32_t vertexCount = 0, format = 0;
        const void *source = nullptr;
        cb.geosetVertexData(setId, &vertexCount, &source, &format);
        // Tangent, binormal and packed basis are left out of the buffer's format. A normal is
        // added when material flag 0x100000 is set, or when 0x80000 is set and the source has no
        // diffuse colour.
        uint32_t outFormat = format & ~uint32_t(GR_FVF_TANGENT | GR_FVF_BINORMAL | GR_FVF_PACKED_BASIS);
        if (((materialFlags & 0x80000) && !(format & GR_FVF_DIFFUSE)) || (materialFlags & 0x100000))
            outFormat |= GR_FVF_NORMAL;
        uint32_t dynamic = 0, shaderSkinned = 0;
        const GrTransform *bones = nullptr;
        if (outFormat & GR_FVF_MATRIX_INDEX) {
            // Only the last vertex is examined: its four bytes at offset 12 must be below 7 for
            // the shader to do the skinning, so the choice relies on no earlier vertex having a
            // larger value. With no vertices the start value 0xFFFFFFFF fails the test.
            uint32_t lastGroup = 0xFFFFFFFFu;
            if (vertexCount) {
                const auto *last = static_cast<const uint8_t *>(source) + size_t(vertexCount - 1) * GrFvfGetStride(format);
                memcpy(&lastGroup, last + 12, 4);
            }
            if ((device->record.capsFlags & kDxCapsVertexShaders) &&
                !(device->record.compatFlags & kDxCompatNoShaderSkinning) && lastGroup < 7) {
                shaderSkinned = 1;
            } else {
                // Without the matrix index in the output, the conversion has to apply the bones
                // itself. The result fits only the current pose, so it goes into dynamic space.
                outFormat &= ~uint32_t(GR_FVF_MATRIX_INDEX);
                dynamic = 1;
            }
        }
        if (format & GR_FVF_MATRIX_INDEX) {
            cb.modelGetTransforms(cmd->modelId, cmd->partIndex, &bones);
            DX_ASSERT(bones, "DxBuffer", 1018, "skinned vertices without their bone transforms");
        }
        const uint32_t fvf = DxFvfFromGrFvf(outFormat);
        const uint32_t stride = DxFvfStride(fvf);
        DxBufferAlloc *a = DxBufferAllocVertex(m, device, fvf, stride, vertexCount, dynamic);
        void *p = a ? DxBufferLock(m, device, a) : nullptr;
        if (p) {
            try {
                cb.fvfConvertVertices(p, outFormat, source, format, vertexCount,
                                      reinterpret_cast<const float *>(bones));
            } catch (const std::exception &) {
                LogException(dynamic ? "dynamic" : "static", "geoset", "vertices", p, vertexCount * stride);
            }
            DxBufferUnlock(a);
        }
        // True when the source carried matrix indices and the output does not, which means that
        // the bones have already been applied to these vertices.
        const uint32_t cpuTransformed = (format & GR_FVF_MATRIX_INDEX) && !(outFormat & GR_FVF_MATRIX_INDEX);
        // Only static data that could be locked enter the slot, and the core is told of them under
        // kind 5; stored indices are reported under kind 4. Dynamic data are freed at the end of
        // the frame, so a slot must not keep them.
        if (a && p && !dynamic) {
            DX_ASSERT(!vs.alloc, "DxBuffer", 1074, "vertex data stored twice");
            cb.idCreated(device->id, 5, setId);
            vs = {a, fvf, cpuTransformed, shaderSkinned};
        }
        out->vertices = a;
        out->fvf = fvf;
        out->cpuTransformed = cpuTransformed;
        out->shaderSkinned = shaderSkinned;
    }

    // An empty geoset has an index count of zero and ends with out->indices null.
    if (!out->indices && indexCount) {
        DxBufferAlloc *a = DxBufferAllocIndex(m, device, indexCount, sorted ? 1 : 0);
        auto *p = a ? static_cast<uint16_t *>(DxBufferLock(m, device, a)) : nullptr;
        if (p) {
            try {
                // The core's list is constant, so the sort works in place on the copy. Sorted
                // lists go into dynamic space because another view needs another order.
                memcpy(p, sourceIndices, size_t(indexCount) * 2);
                if (sorted)
                    DxBufferSortTriangles(setId, cmd->viewId, cmd->modelId, cmd->partIndex, cmd->drawFlags,
                                          geosetVertices, indexCount, p);
            } catch (const std::exception &) {
                LogException(sorted ? "dynamic" : "static", "geoset", "indices", p, indexCount * 2);
            }
            DxBufferUnlock(a);
        }
        if (a && p && !sorted) {
            DX_ASSERT(!a->fvf, "DxBuffer", 1131, "index data with a vertex format");
            cb.idCreated(device->id, 4, geosetId);
            is = {a, indexCount};
        }
        out->indices = a;
        out->indexCount = indexCount;
    }
    // Dividing the size by the stride gives the vertices drawn, 100 for 3200 bytes at stride 32.
    // They are counted under 15 if the processor transformed them, otherwise under 14.
    if (out->vertices)
        cb.perfAddCounter(out->cpuTransformed ? 15 : 14, out->vertices->size / out->vertices->stride);
}

// ---------------------------------------------------------------------------
// Back-to-front order of triangles
// ---------------------------------------------------------------------------
namespace {

// The key of a triangle by the draw's flags: the smallest, the sum or the
// largest of its vertices' depths.
float TriangleKey(const uint16_t *t, const float *depths, uint32_t flags) {
    const float a = depths[t[0]], b = depths[t[1]], c = depths[t[2]];
    // The smallest depth wins if several flags are set, and the largest is used if neither of the
    // two tested here is. Depths 2, 5 and 3 give the keys 2, 10 and 5 for smallest, sum and
    // largest.
    if (flags & kDxSortMinDepth) {
        const float m = a < b ? a : b;
        return m < c ? m : c;
    }
    if (flags & kDxSortSumDepth)
        return a + b + c;
    const float m = a > b ? a : b;
    return m > c ? m : c;
}

// True when triangle x goes before y: the larger key first; equal keys and
// keys that do not compare by their indices, smallest first.
bool Before(const uint16_t *x, float kx, const uint16_t *y, float ky) {
    if (kx > ky)
        return true;
    if (ky > kx)
        return false;
    // The partitioning does not preserve the order of equal elements. Comparing the indices gives
    // triangles with equal keys a fixed order, so they do not trade places as other keys change.
    if (x[0] != y[0])
        return x[0] < y[0];
    if (x[1] != y[1])
        return x[1] < y[1];
    return x[2] < y[2];
}

// Swaps two triangles and their keys.
void SwapTriangles(uint16_t *t, float *keys, uint32_t a, uint32_t b) {
    for (int k = 0; k < 3; ++k) {
        const uint16_t v = t[3 * size_t(a) + k];
        t[3 * size_t(a) + k] = t[3 * size_t(b) + k];
        t[3 * size_t(b) + k] = v;
    }
    const float key = keys[a];
    keys[a] = keys[b];
    keys[b] = key;
}

// The keys of the triangles being sorted, kept for the whole run (grown,
// never shrunk), so that a sort allocates nothing once warm.
CArray<float> &Keys() {
    static CArray<float> keys(64);
    return keys;
}

}  // namespace

// Sorts whole triangles in place, with their keys moved alongside. Indices left over after the
// last full triangle stay where they are: 7 indices make 2 triangles and the seventh is not
// touched. Every index must be a valid position in depths, which DxBufferSortTriangles checks
// first.
void DxBufferSortIndices(uint16_t *indices, uint32_t indexCount, const float *depths, uint32_t drawFlags) {
    DX_ASSERT(drawFlags & kDxSortMask, "DxBuffer", 219, "depth sort without a key");
    const uint32_t n = indexCount / 3;
    // This also keeps n - 1 below from wrapping round when there is no triangle at all.
    if (n < 2)
        return;
    CArray<float> &keyArray = Keys();
    if (keyArray.count < n)
        ArraySetCount(&keyArray, n, 0);
    float *keys = keyArray.data;
    uint16_t *t = indices;
    for (uint32_t i = 0; i < n; ++i)
        keys[i] = TriangleKey(t + 3 * size_t(i), depths, drawFlags);
    // Hoare partitions around the middle triangle, the smaller side first,
    // so the stack never holds more than log2(n) ranges.
    struct Range {
        uint32_t lo, hi;  // inclusive
    };
    Range stack[64];
    uint32_t top = 0;
    stack[top++] = {0, n - 1};
    while (top) {
        const Range r = stack[--top];
        if (r.lo >= r.hi)
            continue;
        // The middle triangle moves to the front as the pivot. With keys 1 5 3 2 4 the range
        // becomes 3 5 1 2 4, the scans turn it into 3 5 4 2 1, and the last swap gives 4 5 3 2 1,
        // with the pivot in its final place at position 2.
        SwapTriangles(t, keys, r.lo, r.lo + (r.hi - r.lo) / 2);
        const uint16_t pivot[3] = {t[3 * size_t(r.lo)], t[3 * size_t(r.lo) + 1], t[3 * size_t(r.lo) + 2]};
        const float pk = keys[r.lo];
        uint32_t i = r.lo, j = r.hi + 1;
        for (;;) {
            // The upward scan needs its bound, since every triangle may go before the pivot. The
            // downward scan needs none: it stops at r.lo at the latest, because the pivot does not
            // go before itself.
            do {
                ++i;
            } while (i <= r.hi && Before(t + 3 * size_t(i), keys[i], pivot, pk));
            do {
                --j;
            } while (Before(pivot, pk, t + 3 * size_t(j), keys[j]));
            if (i >= j)
                break;
            SwapTriangles(t, keys, i, j);
        }
        // Position j is the last one that does not go after the pivot. The swap puts the pivot
        // there, and neither side includes it again.
        SwapTriangles(t, keys, r.lo, j);
        // When j is 0, j - 1 would wrap, so a 0 stands in and leftEmpty keeps that range off the
        // stack.
        const Range left{r.lo, j ? j - 1 : 0}, right{j + 1, r.hi};
        const bool leftEmpty = j == r.lo;
        const uint32_t leftSize = leftEmpty ? 0 : j - r.lo, rightSize = r.hi - j;
        // Pushed last is taken first: the smaller side.
        if (leftSize < rightSize) {
            stack[top++] = right;
            if (!leftEmpty)
                stack[top++] = left;
        } else {
            // The side taken next is at most half of its parent range, so the depth is bounded by
            // the bits of n, and 64 entries are enough for any 32-bit count.
            if (!leftEmpty)
                stack[top++] = left;
            if (rightSize)
                stack[top++] = right;
        }
    }
}

// Computes one depth per vertex from the view and model, then sorts by them. The list keeps its
// original order if an index lies outside the vertex set.
void DxBufferSortTriangles(uint32_t vertexSetId, uint32_t viewId, uint32_t modelId, uint32_t part,
                           uint32_t drawFlags, uint32_t vertexCount, uint32_t indexCount, uint16_t *indices) {
    const DdiCallbacks &cb = DxCallbacks();
    uint32_t count = 0, format = 0;
    const void *vertices = nullptr;
    cb.geosetVertexData(vertexSetId, &count, &vertices, &format);
    if (count < vertexCount)
        vertexCount = count;
    const float(*rows)[4] = nullptr;
    cb.modelGetDepthRows(viewId, modelId, part, &rows);
    CArray<float> &depths = Depths();
    if (depths.count < count)
        ArraySetCount(&depths, count, 0);
    cb.fvfComputePlaneDistances(depths.data, vertices, format, count, reinterpret_cast<const DdiVec4 *>(rows));
    // An index past the vertices would read outside the depths.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= count)
            return;
    DxBufferSortIndices(indices, indexCount, depths.data, drawFlags);
}

// ---------------------------------------------------------------------------
// Binding for the draws
// ---------------------------------------------------------------------------
void DxBufferSetIndices(DxDevice *device, DxBufferAlloc *indices, DxBufferAlloc *vertices) {
    // The indices count from the first vertex of their own allocation, so its position in the
    // shared block is passed as the base vertex. A start of 6400 at stride 32 gives base 200, and
    // index 5 then reads vertex 205. A start off the stride would shift every vertex.
    DX_ASSERT(indices && indices->check == kDxBufferLive, "DxBuffer", 1155, "index data not live");
    DX_ASSERT(vertices && vertices->check == kDxBufferLive, "DxBuffer", 1156, "vertex data not live");
    DX_ASSERT(vertices->start % vertices->stride == 0, "DxBuffer", 1157, "vertex data off its stride");
    DxBufferUseBlock(device->buffers, indices);
    const HRESULT hr = device->d3dDevice->SetIndices(indices->block->indexBuffer, vertices->start / vertices->stride);
    DxCheckResult(hr, "DxBuffer", 1166);
    device->boundIndices = indices->block->indexBuffer;
}

void DxBufferSetStream(DxDevice *device, DxStreamCache *cache, DxBufferAlloc *vertices) {
    DX_ASSERT(vertices && vertices->check == kDxBufferLive, "DxBuffer", 1175, "vertex data not live");
    // The block is marked as used before the cache test, so it counts as used even when the stream
    // is already bound and no device call follows.
    DxBufferUseBlock(device->buffers, vertices);
    DxBufferBlock *block = vertices->block;
    DX_ASSERT(block->vertexBuffer, "DxBuffer", 1180, "vertex data in an index block");
    DX_ASSERT(vertices->fvf, "DxBuffer", 1182, "vertex data without a format");
    // Block and stride are all that must match. Two allocations in one block with the same stride
    // share the binding, as their different starts are handled by the base vertex in
    // DxBufferSetIndices.
    if (cache->block == block && cache->stride == vertices->stride)
        return;
    DxCheckResult(device->d3dDevice->SetStreamSource(0, block->vertexBuffer, vertices->stride), "DxBuffer", 1187);
    cache->block = block;
    cache->stride = vertices->stride;
}

// Turns byte positions into elements of the allocation's stride. An index allocation at byte 600
// with 72 bytes and stride 2 gives first 300 and count 36, which is 12 triangles.
void DxBufferGetRange(const DxBufferAlloc *alloc, uint32_t *first, uint32_t *count) {
    DX_ASSERT(alloc->check == kDxBufferLive, "DxBuffer", 1226, "range of data not live");
    DX_ASSERT(alloc->start % alloc->stride == 0, "DxBuffer", 1227, "data start off its stride");
    DX_ASSERT(alloc->size % alloc->stride == 0, "DxBuffer", 1228, "data size off its stride");
    *first = alloc->start / alloc->stride;
    *count = alloc->size / alloc->stride;
}

namespace {

// Empties one geoset slot; its data go at the end of the frame.
template <typename Slot>
void ReleaseSlot(DxDevice *device, CArray<Slot> &slots, uint32_t index) {
    // An index past the array belongs to data that this device has not stored, so there is nothing
    // to release.
    if (index >= slots.count)
        return;
    Slot &slot = slots.data[index];
    if (slot.alloc && device->buffers)
        DxBufferFreeLater(device->buffers, slot.alloc);
    slot = {};
}

}  // namespace

// The next unsorted draw of this geoset finds the slot empty and uploads the indices again. The
// vertices have their own slot and are not affected.
void DxBufferReleaseIndexSlot(DxDevice *device, uint32_t geosetId) {
    ReleaseSlot(device, device->geosetIndexSlots, geosetId);
}

void DxBufferReleaseVertexSlot(DxDevice *device, uint32_t vertexSetId) {
    ReleaseSlot(device, device->geosetVertexSlots, vertexSetId);
}
