/*
 * Tests the node pool and the id manager through the free functions that work on their structs.
 * The pool tests check the block-size rule on its own, then the order of addresses inside real
 * blocks, then that live nodes stay distinct over rounds of allocating and freeing. The id tests
 * cover numbering, reuse order, calls that must fail an assertion, and growth to a thousand ids.
 * CNodePool and CIdMgr get their Init call before use, and each test builds its own, so no state
 * passes between tests.
 */
#include <cstring>
#include <set>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/PoolIdMgr.h"
#include "TestSupport/TestSupport.h"

namespace IPath {
// Made of chars, so the type itself asks for no alignment; the pointer alignment checked below has
// to come from the pool.
struct PathNode {
    char bytes[24];
};
}  // namespace IPath

TEST(NodePool, BlockSizesDoubleFromAbout256BytesUpToTheBound) {
    struct Row {
        size_t nodeSize;
        std::vector<uint32_t> blocks;
    };
    // The first entry fits 256 divided by the node size, but at least one node: 256 / 24 gives 10,
    // 256 / 300 gives 1. Doubling ends at 32768 / 24 = 1365 for the small nodes, while sizes 100
    // and 300 end at 512 nodes.
    const Row rows[] = {
        {24, {10, 20, 40, 80, 160, 320, 640, 1280, 1365, 1365}},
        {100, {2, 4, 8, 16, 32, 64, 128, 256, 512, 512}},
        {300, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512}},
        {4, {32, 64, 128, 256, 512, 1024, 2048, 4096, 4096}},  // rounded up to a pointer
    };
    for (const Row &row : rows) {
        uint32_t last = 0;
        for (size_t i = 0; i < row.blocks.size(); ++i) {
            // The previous result is fed back in; 0 stands for a pool that has no block yet.
            last = PoolNextBlockNodes(last, row.nodeSize);
            EXPECT_EQ(last, row.blocks[i]) << "node size " << row.nodeSize << ", block " << i;
        }
    }
}

TEST(NodePool, FirstBlockHandsOutItsLastNodeFirstAndFreedNodesComeBackFirst) {
    CNodePool pool;
    PoolInit(&pool);
    std::vector<char *> nodes;
    for (int i = 0; i < 10; ++i)
        nodes.push_back(static_cast<char *>(PoolAlloc(&pool, 24, "Test")));
    EXPECT_EQ(pool.nodesPerBlock, 10u);
    // One block of 10 nodes: the last node first, then down by 24 bytes.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(nodes[i - 1] - nodes[i], 24) << i;
    // The tenth node is the lowest in the block, so the header sits directly before it.
    char *blockStart = nodes[9] - kPoolBlockHeader;
    EXPECT_EQ(blockStart, pool.blockHead);
    EXPECT_GE(MemSize(blockStart), 248u);

    // The eleventh node comes from a second block of 20.
    char *eleventh = static_cast<char *>(PoolAlloc(&pool, 24, "Test"));
    EXPECT_EQ(pool.nodesPerBlock, 20u);
    EXPECT_EQ(eleventh, static_cast<char *>(pool.blockHead) + kPoolBlockHeader + 19 * 24);

    PoolFree(&pool, nodes[4]);
    EXPECT_EQ(PoolAlloc(&pool, 24, "Test"), nodes[4]);

    // Every node is distinct and writable across its whole size.
    std::set<char *> seen(nodes.begin(), nodes.end());
    seen.insert(eleventh);
    EXPECT_EQ(seen.size(), 11u);
    for (char *n : seen)
        memset(n, 0xAB, 24);

    PoolFreeAll(&pool);
    EXPECT_EQ(pool.freeHead, nullptr);
    EXPECT_EQ(pool.blockHead, nullptr);
    EXPECT_EQ(pool.nodesPerBlock, 0u);
}

TEST(NodePool, ManyAllocationsStayDistinctAndAligned) {
    TNodePool<IPath::PathNode> pool;
    std::set<void *> live;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5000; ++i) {
            void *n = pool.Alloc();
            ASSERT_EQ(reinterpret_cast<uintptr_t>(n) % alignof(void *), 0u);
            // insert reports false if the pool hands out a node that is still live.
            ASSERT_TRUE(live.insert(n).second);
        }
        int k = 0;
        for (auto it = live.begin(); it != live.end();) {
            // Frees every other node in address order, so holes lie between live nodes when the
            // next round allocates. The live count goes 5000, 2500, 7500, 3750, 8750, 4375.
            if (++k % 2) {
                pool.Free(*it);
                it = live.erase(it);
            } else {
                ++it;
            }
        }
    }
}

TEST(NodePool, TagIsTheElementTypeName) {
    EXPECT_STREQ(PoolTypeName<IPath::PathNode>(), "IPath::PathNode");
    EXPECT_STREQ(PoolTypeName<unsigned int>(), "unsigned int");
}

TEST(IdMgr, IdsStartAtOneAndComeBackLastInFirstOut) {
    CIdMgr ids;
    IdMgrInit(&ids);
    int a, b, c, d, e;
    EXPECT_EQ(IdMgrAdd(&ids, &a), 1u);
    EXPECT_EQ(IdMgrAdd(&ids, &b), 2u);
    EXPECT_EQ(IdMgrAdd(&ids, &c), 3u);
    IdMgrRemove(&ids, 2);
    IdMgrRemove(&ids, 1);
    EXPECT_EQ(IdMgrAdd(&ids, &d), 1u) << "the id freed last is reused first";
    EXPECT_EQ(IdMgrAdd(&ids, &e), 2u);
    EXPECT_EQ(IdMgrGet(&ids, 1), &d);
    EXPECT_EQ(IdMgrGet(&ids, 2), &e);
    EXPECT_EQ(IdMgrGet(&ids, 3), &c);
    EXPECT_EQ(IdMgrGet(&ids, 0), nullptr) << "id 0 reads null without asserting";
    EXPECT_EQ(IdMgrIsValid(&ids, 0), 0u);
    EXPECT_EQ(IdMgrIsValid(&ids, 3), 1u);
    EXPECT_EQ(IdMgrIsValid(&ids, 4), 0u);
    IdMgrDestroy(&ids);
}

TEST(IdMgr, NullObjectsAndIdsOutOfRangeOrNotInUseAreFailedAssertions) {
    CIdMgr ids;
    IdMgrInit(&ids);
    int a;
    const uint32_t id = IdMgrAdd(&ids, &a);
    EXPECT_ASSERTS(IdMgrAdd(&ids, nullptr));
    EXPECT_ASSERTS(IdMgrGet(&ids, id + 1));
    EXPECT_ASSERTS(IdMgrRemove(&ids, 0));
    EXPECT_ASSERTS(IdMgrRemove(&ids, id + 1));
    IdMgrRemove(&ids, id);
    EXPECT_ASSERTS(IdMgrGet(&ids, id)) << "a cleared slot";
    EXPECT_ASSERTS(IdMgrRemove(&ids, id)) << "removed twice";
    IdMgrDestroy(&ids);
}

TEST(IdMgr, ManyIdsGrowTheTablesAndStayDense) {
    CIdMgr ids;
    IdMgrInit(&ids);
    std::vector<int> objects(1000);
    for (uint32_t i = 0; i < objects.size(); ++i)
        ASSERT_EQ(IdMgrAdd(&ids, &objects[i]), i + 1);
    for (uint32_t i = 1; i <= 1000; i += 2)
        IdMgrRemove(&ids, i);
    std::set<uint32_t> reused;
    // The same object may be registered many times; each add gets its own id.
    for (int i = 0; i < 500; ++i)
        reused.insert(IdMgrAdd(&ids, &objects[0]));
    EXPECT_EQ(reused.size(), 500u);
    // The freed ids are the odd ones up to 999. A fresh id would be 1001 or more, so this maximum
    // shows that the free ids were used up first.
    EXPECT_EQ(*reused.rbegin(), 999u) << "only freed ids were handed out";
    EXPECT_EQ(IdMgrAdd(&ids, &objects[0]), 1001u);
    IdMgrDestroy(&ids);
}
