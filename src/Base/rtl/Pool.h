// Node pools and id managers.
//
// CNodePool hands out fixed-size nodes from large blocks, so modules that
// create and drop many small records neither fragment the heap nor pay for an
// allocation per record. Every block goes to the allocator tagged with the
// element type's name, so an allocation report names the type.
//
// The id managers are in PoolIdMgr.h. Thread rules: none inside; each pool
// belongs to one owner, which serialises its use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// ---------------------------------------------------------------------------
// Node pools
// ---------------------------------------------------------------------------
struct CNodePool {
    void *freeHead;          // first free node; null when none
    void *blockHead;         // newest block; each block links to the one before
    uint32_t nodesPerBlock;  // nodes in the last block allocated, 0 before the first
};

// Nodes start this far into a block: the header holds the link to the
// previous block.
inline constexpr size_t kPoolBlockHeader = sizeof(void *);

// A node holds at least the free-list link and keeps every node of a block
// aligned for pointers: the size used is the requested size rounded up to a
// multiple of the pointer size.
constexpr size_t PoolNodeSize(size_t requested) {
    const size_t a = alignof(void *);
    return requested < a ? a : (requested + a - 1) / a * a;
}

// The number of nodes of the next block of a pool whose last block held
// `last` nodes (0 before the first).
uint32_t PoolNextBlockNodes(uint32_t last, size_t nodeSize);

void PoolInit(CNodePool *pool);
// A node of nodeSize bytes (content undefined). The pool grows by one block
// when its free list is empty; the block goes to the allocator tagged with
// `tag`, line 0. Node size and tag are not stored: give the same on every call.
void *PoolAlloc(CNodePool *pool, size_t nodeSize, const char *tag);
// The node becomes the next one handed out.
void PoolFree(CNodePool *pool, void *node);
// Frees every block, newest first; nodes still in use become invalid.
void PoolFreeAll(CNodePool *pool);

// The element type's name as the compiler spells it ("IPath::PathNode"),
// usable as a pool tag for the whole run.
template <class T>
const char *PoolTypeName() {
    constexpr std::string_view pretty = __PRETTY_FUNCTION__;
    constexpr std::string_view key = "T = ";
    constexpr size_t begin = pretty.find(key) + key.size();
    constexpr size_t end = pretty.find_first_of(";]", begin);
    struct Text {
        char c[end - begin + 1];
    };
    static constexpr Text text = [&] {
        Text t{};
        for (size_t i = 0; i < end - begin; ++i)
            t.c[i] = pretty[begin + i];
        return t;
    }();
    return text.c;
}

// A pool of T, tagged with T's name. Nodes are raw storage: the caller
// constructs and destroys objects in them.
template <class T>
class TNodePool {
public:
    TNodePool() { PoolInit(&m_pool); }
    ~TNodePool() { PoolFreeAll(&m_pool); }
    TNodePool(const TNodePool &) = delete;
    TNodePool &operator=(const TNodePool &) = delete;

    void *Alloc() { return PoolAlloc(&m_pool, sizeof(T), PoolTypeName<T>()); }
    void Free(void *node) { PoolFree(&m_pool, node); }
    void FreeAll() { PoolFreeAll(&m_pool); }
    CNodePool *Raw() { return &m_pool; }

private:
    CNodePool m_pool;
};
