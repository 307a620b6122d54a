// Selection boxes: which quad-tree nodes of a chunk are present, and the
// list of their leaves in curve order, kept inline and in chain links.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnChunk.h"

// ---------------------------------------------------------------------------
// Chains.
// ---------------------------------------------------------------------------
namespace {

// Keeps the set of quad-tree nodes present in a chunk as bits, and derives from them an ordered
// list of leaves. TrnChunkBoxSplit and TrnChunkBoxSetFull change only the bits, stamp and
// signature, so the list is stale until TrnChunkBoxBuildLeafList runs. Leaves beyond the first
// four lie in links taken from a shared pool and named by index, since the link array can grow.
// Each chain has one owning box, and is freed or passed on as a whole.
void PoolEnsure(TrnChainPool *pool) {
    if (!pool->links.count)
        ArrayPush(&pool->links, TrnChain{});  // link 0 means "none"
}

uint16_t TakeLink(TrnChainPool *pool) {
    PoolEnsure(pool);
    if (pool->freeHead) {
        const uint16_t link = pool->freeHead;
        pool->freeHead = pool->links[link].next;
        return link;
    }
    // The new link's index equals the count before the push, so it is at most 65534 and fits 16
    // bits.
    ASSERTMSG(pool->links.count <= kTrnChainMaxLinks, "TrnChain");
    ArrayPush(&pool->links, TrnChain{});
    return static_cast<uint16_t>(pool->links.count - 1);
}

}  // namespace

// Takes one link per 16 ids, rounded up: 20 ids need two. The ids are left for the caller to fill,
// and the last link taken becomes the head.
uint16_t TrnChainAlloc(TrnChainPool *pool, uint32_t n) {
    uint16_t head = 0;
    for (uint32_t filled = 0; filled < n; filled += kTrnChainIds) {
        const uint16_t link = TakeLink(pool);
        pool->links[link].next = head;  // each new link points to the one before it
        head = link;
    }
    return head;
}

void TrnChainFree(TrnChainPool *pool, uint16_t head) {
    while (head) {
        ASSERTMSG(head < pool->links.count, "TrnChain");
        // Read before the link is rewired onto the free list.
        const uint16_t next = pool->links[head].next;
        pool->links[head].next = pool->freeHead;
        pool->freeHead = head;
        head = next;
    }
}

uint32_t TrnChainPoolLinks(const TrnChainPool *pool) {
    return pool->links.count;
}

// ---------------------------------------------------------------------------
// Boxes.
// ---------------------------------------------------------------------------
void TrnChunkBoxInit(TrnChunkBox *box, TrnChainPool *pool) {
    // A zero pool and chainHead tell TrnChunkBoxReset that there is no old chain to free.
    std::memset(box, 0, sizeof *box);
    box->data = new uint8_t[kTrnBoxDataBytes];
    box->bintreeBits = box->data + kTrnQuadBitsBytes;
    TrnChunkBoxReset(box, pool);
}

void TrnChunkBoxReset(TrnChunkBox *box, TrnChainPool *pool) {
    ASSERT(box->data);
    // The old chain must go back to its own pool before box->pool is replaced.
    if (box->pool && box->chainHead)
        TrnChainFree(box->pool, box->chainHead);
    box->pool = pool;
    box->stamp = 1;
    box->signature = 0;
    box->chainHead = box->fillCursor = box->leafCount = box->leavesFilled = 0;
    std::memset(box->inlineLeaves, 0, sizeof box->inlineLeaves);
    std::memset(box->data, 0, kTrnBoxDataBytes);
    box->data[0] = 0xFF;
}

void TrnChunkBoxDestroy(TrnChunkBox *box) {
    if (box->pool && box->chainHead)
        TrnChainFree(box->pool, box->chainHead);
    box->chainHead = 0;
    delete[] box->data;
    box->data = box->bintreeBits = nullptr;
}

uint32_t TrnChunkBoxHas(const TrnChunkBox *box, uint32_t node) {
    ASSERT(node < kTrnQuadNodes);
    if (!node)
        return 1;
    // The root has no bit of its own, so node 10 is bit 9 of the rest: byte 2, bit 1.
    return (box->data[1 + (node - 1) / 8] >> ((node - 1) % 8)) & 1;
}

// Adds all four children at once. Splitting the root sets data[1] to 0x0F and raises the stamp
// from 1 to 4. The stamp thus equals the number of leaves, provided no node is split twice.
void TrnChunkBoxSplit(TrnChunkBox *box, uint32_t node) {
    ASSERTMSG(node < kTrnQuadSplittable && TrnChunkBoxHas(box, node), "split of a node not present or a leaf");
    for (uint32_t c = 4 * node + 1; c <= 4 * node + 4; ++c)
        box->data[1 + (c - 1) / 8] |= uint8_t(1u << ((c - 1) % 8));
    box->stamp += 3;
    box->signature += (node ^ box->stamp) | (node << 16);
}

void TrnChunkBoxSetFull(TrnChunkBox *box) {
    std::memset(box->data, 0xFF, kTrnBoxDataBytes);
    // The same stamp as after splitting all 341 splittable nodes: 1 + 3 * 341.
    box->stamp = 1024;
    box->signature = 0xFFFFFFFFu;
}

// Climbs to the nearest present ancestor, for example from 7 to 1 to 0. It ends at the root at the
// latest, which counts as present. A node that is itself present is returned even if it has been
// split.
uint32_t TrnChunkBoxFindLeaf(const TrnChunkBox *box, uint32_t node) {
    while (node && !TrnChunkBoxHas(box, node))
        node = (node - 1) / 4;
    return node;
}

void TrnChunkBoxTakeChain(TrnChunkBox *to, TrnChunkBox *from) {
    ASSERTMSG(to != from && to->pool == from->pool, "boxes of one chain pool");
    if (to->chainHead)
        TrnChainFree(to->pool, to->chainHead);
    std::memcpy(to->inlineLeaves, from->inlineLeaves, sizeof to->inlineLeaves);
    to->chainHead = from->chainHead;
    to->fillCursor = from->fillCursor;
    to->leafCount = from->leafCount;
    to->leavesFilled = from->leavesFilled;
    // The source gives up the chain, so two boxes never free the same links. Its node bits stay.
    from->chainHead = from->fillCursor = from->leafCount = from->leavesFilled = 0;
}

// Copies field by field, because data and bintreeBits must keep pointing into each box's own
// block. The source keeps its bits and stamp but loses its leaf list.
void TrnChunkBoxMove(TrnChunkBox *to, TrnChunkBox *from) {
    TrnChunkBoxTakeChain(to, from);
    std::memcpy(to->data, from->data, kTrnBoxDataBytes);
    to->signature = from->signature;
    to->stamp = from->stamp;
}

void TrnChunkBoxBuildLeafList(TrnChunkBox *box) {
    const TrnTable &table = TrnTables();
    uint16_t leaves[1024];
    uint32_t n = 0;
    // Each of the five splittable levels adds at most three waiting nodes, so 16 entries are in
    // use at the peak.
    uint16_t stack[4 * 6];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t node = stack[--depth];
        if (node < kTrnQuadSplittable && (TrnChunkBoxHas(box, 4 * node + 1) || TrnChunkBoxHas(box, 4 * node + 2) ||
                                           TrnChunkBoxHas(box, 4 * node + 3) || TrnChunkBoxHas(box, 4 * node + 4))) {
            // Pushed in reverse so that the curve's first child is visited first.
            uint32_t order[4];
            // startChild is an offset among the four children, while nextChild maps a node number
            // to the next node number.
            order[0] = 4 * node + 1 + table.startChild[node];
            for (uint32_t i = 1; i < 4; ++i)
                order[i] = table.nextChild[order[i - 1]];
            for (uint32_t i = 4; i-- > 0;)
                stack[depth++] = static_cast<uint16_t>(order[i]);
            continue;
        }
        leaves[n++] = static_cast<uint16_t>(node);
    }
    if (box->chainHead)
        TrnChainFree(box->pool, box->chainHead);
    // A full box has 1024 leaves, so 1020 ids go into 64 links.
    box->chainHead = n > 4 ? TrnChainAlloc(box->pool, n - 4) : 0;
    box->leafCount = static_cast<uint16_t>(n);
    const uint32_t inlineCount = n < 4 ? n : 4;
    std::memcpy(box->inlineLeaves, leaves, inlineCount * sizeof(uint16_t));
    uint16_t link = box->chainHead;
    uint32_t i = 4;
    while (i < n) {
        TrnChain &chain = box->pool->links[link];
        const uint32_t take = n - i < kTrnChainIds ? n - i : kTrnChainIds;
        std::memcpy(chain.ids, leaves + i, take * sizeof(uint16_t));
        i += take;
        link = chain.next;
    }
    box->leavesFilled = static_cast<uint16_t>(n);
    // The chain was sized for exactly these leaves, so the cursor ends at 0.
    box->fillCursor = link;
}

// Walks the chain from its head, so the cost grows with i. Leaf 25 is id 21 of the chain, which is
// ids[5] of the second link.
uint32_t TrnChunkBoxLeaf(const TrnChunkBox *box, uint32_t i) {
    ASSERT(i < box->leafCount);
    if (i < 4)
        return box->inlineLeaves[i];
    uint16_t link = box->chainHead;
    for (i -= 4; i >= kTrnChainIds; i -= kTrnChainIds)
        link = box->pool->links[link].next;
    return box->pool->links[link].ids[i];
}
