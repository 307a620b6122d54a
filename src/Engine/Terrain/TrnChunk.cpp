// Chunk records, the chunk table and the scratch slots.
#include <cstring>
#include <initializer_list>

#include "Base/os/Space.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Terrain/TrnChunk.h"

namespace {

// Creates, recycles and destroys chunk records, and hands out process-wide scratch blocks.
// TrnChunkTableGetOrCreate builds a record or takes one off the free list; both ways pass through
// TrnChunkReset, after which the setters place it and give it handles. TrnChunkTableRelease drops
// its handles, indices and leaf chains but keeps the node block and box data for reuse, and
// TrnChunkDestroy frees those too. kTrnChunkFree separates released records from live ones.
template <typename H>
void Keep(H *held, H handle) {
    // Duplicated before the old handle is closed, so passing in the handle already held cannot
    // lose the object in between. A null handle just empties the holder.
    H kept = handle ? HandleAs<H>(HandleDuplicate(HandleOf(handle))) : H{};
    if (*held)
        HandleClose(HandleOf(*held));
    *held = kept;
}

void AssertLive(const TrnChunk *chunk) {
    ASSERTMSG(!(chunk->flags & kTrnChunkFree), "TrnChunk: use of a released record");
}

TrnChunk *Construct(TrnChunkTable *table) {
    auto *chunk = new TrnChunk();  // plain fields zeroed, lists empty
    // Both boxes need their data block before TrnChunkReset, because TrnChunkBoxReset asserts it.
    TrnChunkBoxInit(&chunk->selection, &table->pool);
    TrnChunkBoxInit(&chunk->previousSelection, &table->pool);
    TrnChunkReset(chunk, table);
    return chunk;
}

// The chunk's drawing objects go (the current ones and those being built).
void CloseHandles(TrnChunk *chunk) {
    HandleCloseClear(&chunk->geoset);
    HandleCloseClear(&chunk->pendingGeoset);
    HandleCloseClear(&chunk->material);
    HandleCloseClear(&chunk->pendingMaterial);
    HandleCloseClear(&chunk->model);
    HandleCloseClear(&chunk->lightTexture);
    HandleCloseClear(&chunk->borderModel);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.
// ---------------------------------------------------------------------------
void TrnChunkReset(TrnChunk *chunk, TrnChunkTable *table) {
    chunk->cx = chunk->cy = 0;
    chunk->originX = chunk->originY = 0;
    std::memset(chunk->neighbours, 0, sizeof chunk->neighbours);
    chunk->viewDistance = 0;
    std::memset(chunk->cornerHeights, 0, sizeof chunk->cornerHeights);
    chunk->maxHeight = chunk->minHeight = 0;
    ArrayTruncate(&chunk->indices, 0);
    chunk->indexLimit = chunk->indexCount = 0;
    for (CArray<uint32_t> &list : chunk->edgeRequests)
        ArrayTruncate(&list, 0);
    CloseHandles(chunk);
    chunk->triangleCount = 0;
    chunk->edgesRequested = chunk->edgesQueued = 0;
    // The block survives recycling, so only a new record allocates and zeroes one; a recycled
    // record keeps the former bytes here. nodeError points inside it, behind the 341 two-byte
    // entries at byte 682, and must not be freed by itself.
    if (!chunk->nodeLowest) {
        ASSERTMSG(!chunk->nodeError, "TrnChunk: node errors without their block");
        chunk->nodeLowest = new uint8_t[kTrnNodeBlockBytes]();
        chunk->nodeError = chunk->nodeLowest + 2 * kTrnQuadSplittable;
    }
    TrnChunkBoxReset(&chunk->selection, &table->pool);
    TrnChunkBoxReset(&chunk->previousSelection, &table->pool);
    // TrnChunkLodUpdate may have left this on previousSelection.
    chunk->activeSelection = &chunk->selection;
    // Assigned, not or-ed, so it also clears kTrnChunkFree and makes the record live again.
    chunk->flags = kTrnChunkResetFlags;
    // TrnChunkUpdateViewLevel computes levels 0 to 3, so -1 makes its first level count as a
    // change.
    chunk->viewLevel = chunk->textureLevel = -1;
}

// x grows from rect[0] while y falls from rect[3], in steps of 96 * 32 = 3072. With rect {0, 0,
// 12288, 12288}, chunk (2, 1) gets the origin (6144, 9216).
void TrnChunkSetPosition(TrnChunk *chunk, uint32_t cx, uint32_t cy, const float rect[4]) {
    AssertLive(chunk);
    chunk->cx = cx;
    chunk->cy = cy;
    chunk->originX = rect[0] + 96.0f * 32.0f * float(cx);
    chunk->originY = rect[3] - 96.0f * 32.0f * float(cy);
}

// TrnLodCornerMetrics reads the corners in this order: the origin, one side along +x, one side
// along -y, then both.
void TrnChunkSetCornerHeights(TrnChunk *chunk, const float heights[4]) {
    std::memcpy(chunk->cornerHeights, heights, sizeof chunk->cornerHeights);
}

void TrnChunkSetPendingGeoset(TrnChunk *chunk, HGrGeoset geoset) {
    AssertLive(chunk);
    Keep(&chunk->pendingGeoset, geoset);
    // Copies the state of kTrnChunkNear at this moment, so the bit belongs to the geoset just
    // stored.
    chunk->flags = (chunk->flags & kTrnChunkNear) ? chunk->flags | kTrnChunkNearGeoset
                                                 : chunk->flags & ~kTrnChunkNearGeoset;
}

void TrnChunkSetPendingMaterial(TrnChunk *chunk, HGrMaterial material) {
    AssertLive(chunk);
    Keep(&chunk->pendingMaterial, material);
    chunk->flags = (chunk->flags & kTrnChunkNear) ? chunk->flags | kTrnChunkNearMaterial
                                                 : chunk->flags & ~kTrnChunkNearMaterial;
}

void TrnChunkSetLightTexture(TrnChunk *chunk, HGrTexture texture) {
    AssertLive(chunk);
    Keep(&chunk->lightTexture, texture);
}

// Runs a second time when TrnChunkDestroy takes a record off the free list, so each step here must
// bear repeating.
void TrnChunkRelease(TrnChunk *chunk) {
    CloseHandles(chunk);
    ArrayDestroy(&chunk->indices);
    chunk->indexLimit = chunk->indexCount = 0;
    for (TrnChunkBox *box : {&chunk->selection, &chunk->previousSelection})
        if (box->chainHead) {
            TrnChainFree(box->pool, box->chainHead);
            // Zeroed so that a later reset or destroy does not free the same chain again.
            box->chainHead = box->fillCursor = box->leafCount = box->leavesFilled = 0;
        }
    chunk->flags |= kTrnChunkFree;
}

void TrnChunkDestroy(TrnChunk *chunk) {
    TrnChunkRelease(chunk);
    ASSERTMSG(chunk->nodeLowest, "TrnChunk: a record without its node block");
    delete[] chunk->nodeLowest;
    chunk->nodeLowest = chunk->nodeError = nullptr;
    for (CArray<uint32_t> &list : chunk->edgeRequests)
        ArrayDestroy(&list);
    TrnChunkBoxDestroy(&chunk->selection);
    TrnChunkBoxDestroy(&chunk->previousSelection);
    delete chunk;
}

// ---------------------------------------------------------------------------
// The table.
// ---------------------------------------------------------------------------
void TrnChunkTableInit(TrnChunkTable *table, uint32_t chunksX, uint32_t chunksY) {
    table->chunksX = chunksX;
    table->chunksY = chunksY;
    table->freeList = nullptr;
    ArrayTruncate(&table->slots, 0);
    // Empty slots must read as null, which TrnChunkTableGetOrCreate takes to mean "no record yet".
    ArraySetCount(&table->slots, chunksX * chunksY, 1);
    ArrayTruncate(&table->pool.links, 0);
    ArrayPush(&table->pool.links, TrnChain{});
    table->pool.freeHead = 0;
}

// Returns null for a chunk without a record. With 8 columns, chunk (3, 2) is slot 3 + 2 * 8 = 19.
TrnChunk *TrnChunkTableGet(TrnChunkTable *table, uint32_t cx, uint32_t cy) {
    ASSERTMSG(cx < table->chunksX && cy < table->chunksY, "TrnChunk");
    return table->slots[cx + cy * table->chunksX];
}

TrnChunk *TrnChunkTableGetOrCreate(TrnChunkTable *table, uint32_t cx, uint32_t cy) {
    ASSERTMSG(cx < table->chunksX && cy < table->chunksY, "TrnChunk");
    // A reference, so that the assignment below fills the table itself.
    TrnChunk *&slot = table->slots[cx + cy * table->chunksX];
    if (slot)
        return slot;
    TrnChunk *chunk = table->freeList;
    if (chunk) {
        ASSERTMSG(chunk->flags & kTrnChunkFree, "TrnChunk: a live record on the free list");
        table->freeList = chunk->nextFree;
        chunk->nextFree = nullptr;
        // The reset waits until reuse; the position is zero afterwards, until TrnChunkSetPosition
        // is called.
        TrnChunkReset(chunk, table);
    } else {
        chunk = Construct(table);
    }
    slot = chunk;
    return chunk;
}

void TrnChunkTableRelease(TrnChunkTable *table, uint32_t cx, uint32_t cy) {
    ASSERTMSG(cx < table->chunksX && cy < table->chunksY, "TrnChunk");
    TrnChunk *&slot = table->slots[cx + cy * table->chunksX];
    ASSERTMSG(slot, "TrnChunk: release of an empty slot");
    TrnChunkRelease(slot);
    // The record is not deleted, so AssertLive can still catch a setter called on it until it is
    // reused.
    slot->nextFree = table->freeList;
    table->freeList = slot;
    slot = nullptr;
}

void TrnChunkTableDestroy(TrnChunkTable *table) {
    for (TrnChunk *&slot : table->slots)
        if (slot) {
            TrnChunkDestroy(slot);
            slot = nullptr;
        }
    while (TrnChunk *chunk = table->freeList) {
        // The link is read first, since the next call deletes the record.
        table->freeList = chunk->nextFree;
        TrnChunkDestroy(chunk);
    }
    ArrayDestroy(&table->slots);
    // The links go after the records, because destroying a record can hand its chains back to this
    // pool.
    ArrayDestroy(&table->pool.links);
    table->pool.freeHead = 0;
    table->chunksX = table->chunksY = 0;
}

// ---------------------------------------------------------------------------
// Scratch slots.
// ---------------------------------------------------------------------------
namespace {
// Null means the slot is not held.
void *g_scratch[kTrnScratchSlots];
}

void *TrnScratchAcquire(uint32_t slot) {
    ASSERTMSG(slot < kTrnScratchSlots && !g_scratch[slot], "terrain scratch slot in use");
    g_scratch[slot] = SpaceAlloc(kTrnScratchBytes, 0);
    return g_scratch[slot];
}

void *TrnScratchGet(uint32_t slot) {
    ASSERTMSG(slot < kTrnScratchSlots && g_scratch[slot], "terrain scratch slot not held");
    return g_scratch[slot];
}

bool TrnScratchHeld(uint32_t slot) {
    ASSERTMSG(slot < kTrnScratchSlots, "terrain scratch slot out of range");
    return g_scratch[slot] != nullptr;
}

void TrnScratchRelease(uint32_t slot) {
    ASSERTMSG(slot < kTrnScratchSlots && g_scratch[slot], "terrain scratch slot not held");
    SpaceFree(g_scratch[slot]);
    // Cleared so that the slot can be acquired again.
    g_scratch[slot] = nullptr;
}
