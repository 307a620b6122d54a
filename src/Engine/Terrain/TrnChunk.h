// Chunk records, the chunk table, selection boxes and leaf chains.
//
// Only chunks near the viewer have a record. The table maps (cx, cy) to
// records, recycles released ones through a free list, and owns the pool of
// chain links in which a box keeps the leaves beyond its first four.
//
// Thread rules: the terrain's thread; the scratch slots are process-wide and
// used by that thread only. All misuse is a failed assertion.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Terrain/TrnTable.h"

inline constexpr uint32_t kTrnChainIds = 16;
inline constexpr uint32_t kTrnChainMaxLinks = 65534;
inline constexpr uint32_t kTrnQuadBitsBytes = 172;
inline constexpr uint32_t kTrnBintreeBitsBytes = 512;
inline constexpr uint32_t kTrnBoxDataBytes = kTrnQuadBitsBytes + kTrnBintreeBitsBytes;
inline constexpr uint32_t kTrnNodeBlockBytes = 1023;  // u16[341] lowest vertices, u8[341] errors
inline constexpr uint32_t kTrnScratchSlots = 4;
inline constexpr uint32_t kTrnScratchBytes = 16376;

// Chunk flags.
inline constexpr uint32_t kTrnChunkNearEntered = 0x1;
inline constexpr uint32_t kTrnChunkRetriangulate = 0x2;
inline constexpr uint32_t kTrnChunkBuildIndices = 0x4;
inline constexpr uint32_t kTrnChunkInRefresh = 0x8;
inline constexpr uint32_t kTrnChunkBuilt = 0x10;
inline constexpr uint32_t kTrnChunkBuildHalf = 0x20;
inline constexpr uint32_t kTrnChunkLighting = 0x40;
inline constexpr uint32_t kTrnChunkTexturing = 0x80;
inline constexpr uint32_t kTrnChunkFree = 0x100;
inline constexpr uint32_t kTrnChunkNodeTables = 0x200;
inline constexpr uint32_t kTrnChunkNearParts = 0x400;
inline constexpr uint32_t kTrnChunkNotShown = 0x800;
inline constexpr uint32_t kTrnChunkSelectionChanged = 0x1000;
inline constexpr uint32_t kTrnChunkNear = 0x2000;
inline constexpr uint32_t kTrnChunkFinest = 0x4000;
inline constexpr uint32_t kTrnChunkNearGeoset = 0x8000;
inline constexpr uint32_t kTrnChunkNearMaterial = 0x10000;
inline constexpr uint32_t kTrnChunkBuildQueued = 0x20000;
inline constexpr uint32_t kTrnChunkLightQueued = 0x40000;
inline constexpr uint32_t kTrnChunkDecimateQueued = 0x80000;
inline constexpr uint32_t kTrnChunkTextureQueued = 0x100000;
inline constexpr uint32_t kTrnChunkResetFlags = kTrnChunkNotShown | kTrnChunkNodeTables;

struct TrnChain {
    uint16_t next;  // 0 = end
    uint16_t ids[kTrnChainIds];
};

// Link 0 is never handed out: 0 means "no link".
struct TrnChainPool {
    CArray<TrnChain> links{65536};
    uint16_t freeHead = 0;
};

struct TrnChunkBox {
    uint32_t stamp;  // 1 after reset, +3 a split, 1024 when full
    TrnChainPool *pool;
    uint16_t inlineLeaves[4];
    uint16_t chainHead;
    uint16_t fillCursor;
    uint16_t leafCount;
    uint16_t leavesFilled;
    // quadBits (172 bytes: byte 0 = 0xFF, node k >= 1 at bit (k-1) of the
    // bytes from byte 1) then bintreeBits (512 bytes).
    uint8_t *data;
    uint32_t signature;  // 0 after reset, ~0 when full
    uint8_t *bintreeBits;
};

struct TrnChunk {
    uint32_t cx, cy;
    float originX, originY;
    TrnChunk *neighbours[4];  // cx-1, cx+1, cy-1, cy+1
    float viewDistance;
    float cornerHeights[4];
    uint8_t *nodeError;  // u8[341] inside nodeLowest's block
    CArray<uint16_t> indices;  // pending until committed
    uint32_t indexCount;
    uint32_t indexLimit;  // largest index + 1
    uint8_t *nodeLowest;  // the 1023-byte node block, kept while recycled
    float maxHeight, minHeight;
    TrnChunkBox selection, previousSelection;
    TrnChunkBox *activeSelection;
    uint32_t flags;
    int32_t viewLevel, textureLevel;
    uint32_t triangleCount;
    CArray<uint32_t> edgeRequests[4];
    uint8_t edgesRequested, edgesQueued;
    HGrGeoset geoset, pendingGeoset;
    HGrMaterial material, pendingMaterial;
    HGrModel model;
    HGrTexture lightTexture;
    HGrModel borderModel;
    TrnChunk *nextFree;
};

struct TrnChunkTable {
    TrnChainPool pool;
    CArray<TrnChunk *> slots;  // cx + cy * chunksX
    uint32_t chunksX = 0, chunksY = 0;
    TrnChunk *freeList = nullptr;
};

// ---------------------------------------------------------------------------
// Chunk records.
// ---------------------------------------------------------------------------
void TrnChunkReset(TrnChunk *chunk, TrnChunkTable *table);
// rect {x0, y0, x1, y1}: the terrain's rectangle.
void TrnChunkSetPosition(TrnChunk *chunk, uint32_t cx, uint32_t cy, const float rect[4]);
void TrnChunkSetCornerHeights(TrnChunk *chunk, const float heights[4]);
// Each keeps its own duplicate of the handle and closes the one it held.
void TrnChunkSetPendingGeoset(TrnChunk *chunk, HGrGeoset geoset);
void TrnChunkSetPendingMaterial(TrnChunk *chunk, HGrMaterial material);
void TrnChunkSetLightTexture(TrnChunk *chunk, HGrTexture texture);
void TrnChunkRelease(TrnChunk *chunk);
void TrnChunkDestroy(TrnChunk *chunk);

// ---------------------------------------------------------------------------
// The table.
// ---------------------------------------------------------------------------
void TrnChunkTableInit(TrnChunkTable *table, uint32_t chunksX, uint32_t chunksY);
TrnChunk *TrnChunkTableGet(TrnChunkTable *table, uint32_t cx, uint32_t cy);
TrnChunk *TrnChunkTableGetOrCreate(TrnChunkTable *table, uint32_t cx, uint32_t cy);
void TrnChunkTableRelease(TrnChunkTable *table, uint32_t cx, uint32_t cy);
void TrnChunkTableDestroy(TrnChunkTable *table);
// Calls visit for every slot of chunk columns [x0, x1) and rows [y0, y1),
// row by row (the record may be null).
template <typename Visit>
void TrnChunkTableWalk(TrnChunkTable *table, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Visit visit) {
    ASSERTMSG(x0 <= x1 && y0 <= y1 && x1 <= table->chunksX && y1 <= table->chunksY, "TrnChunk");
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            visit(x, y, table->slots[x + y * table->chunksX]);
}

// ---------------------------------------------------------------------------
// Selection boxes.
// ---------------------------------------------------------------------------
void TrnChunkBoxInit(TrnChunkBox *box, TrnChainPool *pool);
void TrnChunkBoxReset(TrnChunkBox *box, TrnChainPool *pool);
void TrnChunkBoxDestroy(TrnChunkBox *box);
uint32_t TrnChunkBoxHas(const TrnChunkBox *box, uint32_t node);
void TrnChunkBoxSplit(TrnChunkBox *box, uint32_t node);
void TrnChunkBoxSetFull(TrnChunkBox *box);
uint32_t TrnChunkBoxFindLeaf(const TrnChunkBox *box, uint32_t node);
void TrnChunkBoxMove(TrnChunkBox *to, TrnChunkBox *from);
void TrnChunkBoxTakeChain(TrnChunkBox *to, TrnChunkBox *from);
void TrnChunkBoxBuildLeafList(TrnChunkBox *box);
// Leaf i (< leafCount) of the last built list.
uint32_t TrnChunkBoxLeaf(const TrnChunkBox *box, uint32_t i);

// Chains: the head of a new chain for n ids (0 for none), and its release.
uint16_t TrnChainAlloc(TrnChainPool *pool, uint32_t n);
void TrnChainFree(TrnChainPool *pool, uint16_t head);
uint32_t TrnChainPoolLinks(const TrnChainPool *pool);  // links ever made, link 0 included

// ---------------------------------------------------------------------------
// Scratch slots 0..3: one 16,376-byte block each.
// ---------------------------------------------------------------------------
void *TrnScratchAcquire(uint32_t slot);
void *TrnScratchGet(uint32_t slot);
void TrnScratchRelease(uint32_t slot);
bool TrnScratchHeld(uint32_t slot);

// The slots a query takes on first need and gives back together when it
// ends: a query over chunks that are not built never touches the block
// cache and its lock.
struct TrnScratchUse {
    uint32_t held = 0;  // a bit per slot taken here
    void *Need(uint32_t slot) {
        if (!(held & (1u << slot))) {
            TrnScratchAcquire(slot);
            held |= 1u << slot;
        }
        return TrnScratchGet(slot);
    }
    ~TrnScratchUse() {
        for (uint32_t slot = kTrnScratchSlots; slot-- > 0;)
            if (held & (1u << slot))
                TrnScratchRelease(slot);
    }
};
