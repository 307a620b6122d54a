// Node pools: blocks of fixed-size nodes threaded onto a free list.
//
// Invariants:
//   - every node on the free list lies in a block of the block list;
//   - a free node's first pointer-sized word links to the next free node;
//   - nodesPerBlock is 0 exactly when the block list is empty.
#include "Base/rtl/Pool.h"

#include <cstring>

#include "Base/rtl/ExeBase.h"

namespace {

void *LoadLink(const void *at) {
    void *link;
    memcpy(&link, at, sizeof link);
    return link;
}

void StoreLink(void *at, void *link) {
    memcpy(at, &link, sizeof link);
}

}  // namespace

uint32_t PoolNextBlockNodes(uint32_t last, size_t nodeSize) {
    const size_t s = PoolNodeSize(nodeSize);
    // About 256 bytes of nodes in the first block, doubling up to about
    // 32 KiB (at least 512 nodes for large ones).
    size_t lo = 256 / s;
    if (lo < 1)
        lo = 1;
    size_t hi = 32768 / s;
    if (hi < 512)
        hi = 512;
    size_t n = 2 * static_cast<size_t>(last);
    if (n < lo)
        n = lo;
    else if (n > hi)
        n = hi;
    return static_cast<uint32_t>(n);
}

void PoolInit(CNodePool *pool) {
    pool->freeHead = nullptr;
    pool->blockHead = nullptr;
    pool->nodesPerBlock = 0;
}

void *PoolAlloc(CNodePool *pool, size_t nodeSize, const char *tag) {
    if (!pool->freeHead) {
        const size_t s = PoolNodeSize(nodeSize);
        const uint32_t n = PoolNextBlockNodes(pool->nodesPerBlock, nodeSize);
        pool->nodesPerBlock = n;
        auto *block = static_cast<unsigned char *>(MemAlloc(s * n + kPoolBlockHeader, 0, tag, 0));
        StoreLink(block, pool->blockHead);
        pool->blockHead = block;
        // The first node links to the former head and each later node to the
        // one before it, so the block's last node is handed out first.
        unsigned char *node = block + kPoolBlockHeader;
        void *previous = pool->freeHead;
        for (uint32_t i = 0; i < n; ++i, node += s) {
            StoreLink(node, previous);
            previous = node;
        }
        pool->freeHead = previous;
    }
    void *node = pool->freeHead;
    pool->freeHead = LoadLink(node);
    return node;
}

void PoolFree(CNodePool *pool, void *node) {
    StoreLink(node, pool->freeHead);
    pool->freeHead = node;
}

void PoolFreeAll(CNodePool *pool) {
    for (void *block = pool->blockHead; block;) {
        void *previous = LoadLink(block);
        MemFree(block);
        block = previous;
    }
    PoolInit(pool);
}
