#include "Base/os/Space.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/PriQ.h"

namespace {

struct SpaceBlock {
    void *data = nullptr;
    CPriQLinkSize link;  // priority: the block's size
    uint32_t size = 0;
    CHashLink hashLink;  // keyed by the hash of the data pointer
};

struct SpaceCache {
    OsCritSect crit;
    CPriQueue<SpaceBlock, PriQSizeOrder> waiting{offsetof(SpaceBlock, link), 64};
    CHashTable<SpaceBlock> blocks{offsetof(SpaceBlock, hashLink), 8};

    SpaceCache() { OsCritInit(&crit); }
};

// Built on first use and never destroyed: code running in static teardown may
// still free into it.
SpaceCache *Cache() {
    static SpaceCache *cache = new (MEM_ALLOC(sizeof(SpaceCache), 0)) SpaceCache;
    return cache;
}

// The whole pointer is hashed: on 64-bit the low four bytes alone would put
// blocks of different mappings into the same chains.
uint32_t HashOf(const void *data) {
    return HashBytes(&data, sizeof(data));
}

SpaceBlock *Find(SpaceCache *c, const void *data) {
    return HashFind(&c->blocks, HashOf(data), [&](const SpaceBlock *b) { return b->data == data; });
}

void DestroyBlock(SpaceCache *c, SpaceBlock *block) {
    HashRemove(&c->blocks, block);
    MemFree(block->data);
    block->~SpaceBlock();
    MemFree(block);
}

}  // namespace

void *SpaceAlloc(uint32_t size, uint32_t zeroFill) {
    ASSERTMSG(size > 0, "SpaceAlloc of zero bytes");
    SpaceCache *c = Cache();
    void *data;
    {
        OsCritLock lock(&c->crit);
        SpaceBlock *block = nullptr;
        if (size <= kSpaceCachedMax && c->waiting.Count() != 0) {
            block = PriQPop(&c->waiting);
            if (block->size < size) {
                // Grown blocks move in the table: their pointer may change.
                HashRemove(&c->blocks, block);
                void *grown = MEM_REALLOC(block->data, size, kMemInPlace);
                if (!grown) {
                    // The old contents are scratch: no need to copy them.
                    MemFree(block->data);
                    grown = MEM_ALLOC(size, 0);
                }
                block->data = grown;
                block->size = size;
                block->link.priority = size;
                HashInsert(&c->blocks, block, HashOf(grown));
            }
        } else {
            block = new (MEM_ALLOC(sizeof(SpaceBlock), 0)) SpaceBlock;
            block->data = MEM_ALLOC(size, 0);
            block->size = size;
            block->link.priority = size;
            HashInsert(&c->blocks, block, HashOf(block->data));
        }
        data = block->data;
    }
    if (zeroFill)
        std::memset(data, 0, size);
    return data;
}

void SpaceFree(void *data) {
    SpaceCache *c = Cache();
    OsCritLock lock(&c->crit);
    SpaceBlock *block = Find(c, data);
    ASSERTMSG(block, "SpaceFree of a pointer the block cache did not hand out");
    ASSERTMSG(block->link.queue == nullptr, "SpaceFree of a block that is already free");
    if (block->size <= kSpaceCachedMax) {
        block->link.priority = block->size;
        PriQPush(&c->waiting, block);
    } else {
        DestroyBlock(c, block);
    }
}

void SpaceShutdown() {
    SpaceCache *c = Cache();
    OsCritLock lock(&c->crit);
    for (SpaceBlock *b = ListFirst(&c->blocks.all); b; b = ListNext(&c->blocks.all, b))
        ASSERTMSG(b->link.queue != nullptr, "a scratch block is still in use at shutdown");
    while (c->waiting.Count() != 0)
        DestroyBlock(c, PriQPop(&c->waiting));
}

SpaceCounts SpaceGetCounts() {
    SpaceCache *c = Cache();
    OsCritLock lock(&c->crit);
    uint32_t blocks = 0;
    for (SpaceBlock *b = ListFirst(&c->blocks.all); b; b = ListNext(&c->blocks.all, b))
        ++blocks;
    return SpaceCounts{blocks, c->waiting.Count()};
}
