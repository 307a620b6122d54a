/*
 * Checks quadtree selection boxes, the link pool behind their leaf lists, the table of chunk
 * records and the scratch slots. A box is split or filled and its leaf list built afterwards; the
 * first four leaves sit in the box and the rest in links from a pool, which the fixture's two
 * boxes share. Table records carry such a box too, and go to a free list for reuse when released.
 * Misuse is expected to assert and to leave the structure fit for the checks that follow.
 */
#include "Base/rtl/Handle.h"
#include "Engine/Terrain/TrnChunk.h"
#include "TrnTestSupport.h"

namespace {

struct Counted : CHandleObject {};

// A chain pool with two boxes on it.
struct TrnBoxes : testing::Test {
    // The boxes hold 16-bit link indices into this pool, so they must be destroyed while it still
    // exists; TearDown runs before the members go.
    TrnChainPool pool;
    TrnChunkBox a{}, b{};
    void SetUp() override {
        TrnChunkBoxInit(&a, &pool);
        TrnChunkBoxInit(&b, &pool);
    }
    void TearDown() override {
        TrnChunkBoxDestroy(&a);
        TrnChunkBoxDestroy(&b);
    }
    std::vector<uint32_t> Leaves(const TrnChunkBox *box) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < box->leafCount; ++i)
            out.push_back(TrnChunkBoxLeaf(box, i));
        return out;
    }
    // Index 0 ends a chain, so a box whose leaves all fit inline counts 0 links.
    uint32_t Links(const TrnChunkBox *box) {
        uint32_t n = 0;
        for (uint16_t l = box->chainHead; l; l = pool.links[l].next)
            ++n;
        return n;
    }
};

}  // namespace

TEST_F(TrnBoxes, LeafListsFollowTheSplitsInCurveOrder) {
    TrnChunkBoxBuildLeafList(&a);
    EXPECT_EQ(Leaves(&a), std::vector<uint32_t>{0});
    EXPECT_EQ(a.chainHead, 0);
    EXPECT_EQ(a.stamp, 1u);

    // Splitting node n replaces it by nodes 4n + 1 to 4n + 4, and the rebuilt list orders them by
    // curve, not by number.
    TrnChunkBoxSplit(&a, 0);
    TrnChunkBoxBuildLeafList(&a);
    EXPECT_EQ(Leaves(&a), (std::vector<uint32_t>{1, 2, 4, 3}));
    EXPECT_EQ(a.chainHead, 0) << "four leaves stay inline";
    EXPECT_EQ(a.stamp, 4u);
    EXPECT_EQ(a.signature, (0u ^ 4u) | 0u);

    TrnChunkBoxSplit(&a, 1);
    TrnChunkBoxBuildLeafList(&a);
    EXPECT_EQ(Leaves(&a), (std::vector<uint32_t>{7, 5, 6, 8, 2, 4, 3}));
    EXPECT_EQ(Links(&a), 1u);
    // A split takes one leaf away and adds four, so the stamp goes 1, 4, 7 along with the leaf
    // count.
    EXPECT_EQ(a.stamp, 7u);
    // The second split adds to the 4 left by the first: (1 ^ 7) | 65536 = 65542, from node 1,
    // stamp 7 and level 1.
    EXPECT_EQ(a.signature, 4u + ((1u ^ 7u) | (1u << 16)));

    // A node below a leaf resolves to that leaf: 21 = 4 x 5 + 1 lies under 5, and 9 = 4 x 2 + 1
    // under 2.
    EXPECT_EQ(TrnChunkBoxFindLeaf(&a, 5), 5u);
    EXPECT_EQ(TrnChunkBoxFindLeaf(&a, 21), 5u);
    EXPECT_EQ(TrnChunkBoxFindLeaf(&a, 9), 2u);
    // Node 0 is split by now, so a result of 0 does not prove that node 0 is a leaf.
    EXPECT_EQ(TrnChunkBoxFindLeaf(&a, 0), 0u);
    EXPECT_ASSERTS(TrnChunkBoxSplit(&a, 9));    // not present
    EXPECT_ASSERTS(TrnChunkBoxSplit(&a, 341));  // a one-cell square
}

TEST_F(TrnBoxes, AFullBoxListsEveryCellIn64Links) {
    TrnChunkBoxSetFull(&a);
    EXPECT_EQ(a.stamp, 1024u);
    EXPECT_EQ(a.signature, 0xFFFFFFFFu);
    TrnChunkBoxBuildLeafList(&a);
    ASSERT_EQ(a.leafCount, 1024u);
    // Four leaves are inline and a link takes 16, so 1,020 leaves need 63 full links and one with
    // 12.
    EXPECT_EQ(Links(&a), 64u);
    // The links are filled from the head; the last one holds the last 12.
    uint16_t last = a.chainHead;
    while (pool.links[last].next)
        last = pool.links[last].next;
    EXPECT_EQ(pool.links[last].ids[11], TrnChunkBoxLeaf(&a, 1023));
    // One-cell squares are numbered from 1 + 4 + 16 + 64 + 256 = 341 to 341 + 1023 = 1364.
    for (uint32_t leaf : Leaves(&a))
        EXPECT_GE(leaf, 341u);
    // Rebuilding returns the old chain first: the pool does not grow.
    const uint32_t links = TrnChainPoolLinks(&pool);
    TrnChunkBoxBuildLeafList(&a);
    EXPECT_EQ(TrnChainPoolLinks(&pool), links);
    EXPECT_EQ(TrnChunkBoxFindLeaf(&a, 1364), 1364u);
}

TEST_F(TrnBoxes, MoveHandsOverTheChainAndCopiesTheSelection) {
    TrnChunkBoxSplit(&a, 0);
    TrnChunkBoxSplit(&a, 2);
    TrnChunkBoxBuildLeafList(&a);
    const std::vector<uint32_t> leaves = Leaves(&a);
    TrnChunkBoxSetFull(&b);
    TrnChunkBoxBuildLeafList(&b);
    // This counts the links the pool has ever made, free ones included, which is why reuse leaves
    // it unchanged.
    const uint32_t links = TrnChainPoolLinks(&pool);
    // The destination comes first. The source keeps its selection bytes, stamp and signature but
    // loses its leaf list, so it must be rebuilt before it is read again.
    TrnChunkBoxMove(&b, &a);
    EXPECT_EQ(Leaves(&b), leaves);
    EXPECT_EQ(b.stamp, a.stamp);
    EXPECT_EQ(b.signature, a.signature);
    EXPECT_EQ(std::memcmp(a.data, b.data, kTrnBoxDataBytes), 0);
    EXPECT_EQ(a.chainHead, 0);
    EXPECT_EQ(a.leafCount, 0);
    // b's own 64 links went back to the pool and are reused first.
    TrnChunkBoxSetFull(&a);
    TrnChunkBoxBuildLeafList(&a);
    EXPECT_EQ(TrnChainPoolLinks(&pool), links);
}

TEST(TrnChain, ThePoolHandsOutAtMost65534Links) {
    TrnChainPool pool;
    const uint16_t head = TrnChainAlloc(&pool, kTrnChainMaxLinks * kTrnChainIds);
    // The count is one above the usable links, because index 0 marks the end of a chain and cannot
    // be handed out.
    EXPECT_EQ(TrnChainPoolLinks(&pool), kTrnChainMaxLinks + 1);
    EXPECT_ASSERTS(TrnChainAlloc(&pool, 1));
    TrnChainFree(&pool, head);
    EXPECT_NE(TrnChainAlloc(&pool, 1), 0);
    EXPECT_ASSERTS(TrnChainFree(&pool, 0xFFFF));
}

TEST(TrnChunkTable, RecordsAreResetRecycledAndDestroyed) {
    TrnChunkTable table;
    TrnChunkTableInit(&table, 3, 2);
    EXPECT_EQ(TrnChunkTableGet(&table, 2, 1), nullptr);
    EXPECT_ASSERTS(TrnChunkTableGet(&table, 3, 0));

    TrnChunk *c = TrnChunkTableGetOrCreate(&table, 2, 1);
    EXPECT_EQ(TrnChunkTableGetOrCreate(&table, 2, 1), c);
    EXPECT_EQ(c->flags, 0xA00u);
    EXPECT_EQ(c->viewLevel, -1);
    EXPECT_EQ(c->textureLevel, -1);
    // The pointer refers into the record itself, so a plain copy of the record would still point
    // at the old one.
    EXPECT_EQ(c->activeSelection, &c->selection);
    // Both node arrays share one block, the second starting 682 bytes in.
    EXPECT_EQ(c->nodeError, c->nodeLowest + 682);
    const float rect[4] = {-1000, -5000, 8000, 7000};
    TrnChunkSetPosition(c, 2, 1, rect);
    // A chunk is 3072 units wide. Columns count up from the rectangle's x0 and rows down from its
    // y1.
    EXPECT_EQ(c->originX, -1000.0f + 6144.0f);
    EXPECT_EQ(c->originY, 7000.0f - 3072.0f);
    // Dirty the record, so that the checks after its reuse show a real reset.
    c->flags |= kTrnChunkBuilt;
    TrnChunkBoxSetFull(&c->selection);
    TrnChunkBoxBuildLeafList(&c->selection);

    // Released, the record keeps its node block and box buffers; the next
    // coordinate to be created reuses it, reset.
    uint8_t *block = c->nodeLowest, *data = c->selection.data;
    TrnChunkTableRelease(&table, 2, 1);
    EXPECT_EQ(c->flags & kTrnChunkFree, kTrnChunkFree);
    EXPECT_EQ(TrnChunkTableGet(&table, 2, 1), nullptr);
    EXPECT_ASSERTS(TrnChunkSetPosition(c, 0, 0, rect));
    EXPECT_ASSERTS(TrnChunkTableRelease(&table, 2, 1));
    TrnChunk *d = TrnChunkTableGetOrCreate(&table, 0, 0);
    EXPECT_EQ(d, c);
    EXPECT_EQ(d->nodeLowest, block);
    EXPECT_EQ(d->selection.data, data);
    EXPECT_EQ(d->flags, 0xA00u);
    EXPECT_EQ(d->selection.stamp, 1u);
    EXPECT_EQ(d->selection.data[0], 0xFF);
    EXPECT_EQ(d->selection.data[1], 0);
    // The free list is empty here, so this makes a second record, which the release then leaves on
    // the list for the destroy below.
    TrnChunkTableGetOrCreate(&table, 1, 1);
    TrnChunkTableRelease(&table, 1, 1);

    std::vector<std::pair<uint32_t, uint32_t>> walked;
    TrnChunkTableWalk(&table, 0, 0, 2, 2, [&](uint32_t x, uint32_t y, TrnChunk *chunk) {
        if (chunk)
            walked.push_back({x, y});
    });
    EXPECT_EQ(walked, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
    TrnChunkTableDestroy(&table);  // one record in a slot, one on the free list (ASan checks both)
}

TEST(TrnChunkTable, HandleSettersKeepTheirOwnDuplicates) {
    TrnChunkTable table;
    TrnChunkTableInit(&table, 1, 1);
    TrnChunk *c = TrnChunkTableGetOrCreate(&table, 0, 0);
    auto *object = new Counted;
    const HHandle h = HandleCreate(object, "HGrTexture", 0, nullptr, nullptr);
    TrnChunkSetLightTexture(c, HandleAs<HGrTexture>(h));
    EXPECT_EQ(object->RefCount(), 2u);
    // The old duplicate is closed when the new one is stored, so the count stays at 2 instead of
    // growing.
    TrnChunkSetLightTexture(c, HandleAs<HGrTexture>(h));  // the same one again
    EXPECT_EQ(object->RefCount(), 2u);
    HandleClose(h);
    EXPECT_EQ(object->RefCount(), 1u) << "the chunk's duplicate keeps the object";

    // The near-detail flags follow the chunk's near flag.
    const HHandle g = HandleCreate(new Counted, "HGrGeoset", 0, nullptr, nullptr);
    c->flags |= kTrnChunkNear;
    // The flag is worked out at the moment of the call; changing the near flag alone does not
    // update it until the setter runs again.
    TrnChunkSetPendingGeoset(c, HandleAs<HGrGeoset>(g));
    EXPECT_TRUE(c->flags & kTrnChunkNearGeoset);
    c->flags &= ~kTrnChunkNear;
    TrnChunkSetPendingGeoset(c, HandleAs<HGrGeoset>(g));
    EXPECT_FALSE(c->flags & kTrnChunkNearGeoset);
    TrnChunkSetPendingMaterial(c, nullptr);
    EXPECT_FALSE(c->flags & kTrnChunkNearMaterial);
    HandleClose(g);
    TrnChunkTableDestroy(&table);  // closes the chunk's handles; ASan reports a leaked object
}

TEST(TrnScratch, SlotsHoldOneBlockEach) {
    void *p = TrnScratchAcquire(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TrnScratchGet(2), p);
    static_cast<uint8_t *>(p)[kTrnScratchBytes - 1] = 1;  // the whole block is usable
    EXPECT_ASSERTS(TrnScratchAcquire(2));
    EXPECT_ASSERTS(TrnScratchGet(1));
    // Slot 4 was not acquired before, so it is its number that is refused, not a block already in
    // it.
    EXPECT_ASSERTS(TrnScratchAcquire(4));
    TrnScratchRelease(2);
    EXPECT_ASSERTS(TrnScratchRelease(2));
}
