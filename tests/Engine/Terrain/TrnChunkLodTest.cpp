/*
 * Checks how a terrain chunk picks its level of detail for an eye position: the target size of
 * each node, the selected leaves, the view level, and which chunks are queued for a rebuild. The
 * fixture puts one chunk in the middle of a 3 x 3 table and links neighbours as a test asks. One
 * test replays random-looking cases from a Python model over several steps, the others work on
 * flat chunks with chosen roughness bytes. Selections and flags carry over from one update to the
 * next, so the order of updates within a test is part of what it checks, and Rebuilt stands in for
 * the rebuild that would come between them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TrnTestSupport.h"

namespace {

// Stands in place of a flags value, so a neighbour cannot really have all 32 flags set.
constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

// Chunk (1, 1) of a 3 x 3 table and its four neighbours.
struct TrnLod : testing::Test {
    TrnChunkTable table{};
    CTerrain terrain{};
    // Points to a record of the table, so it is stale once TearDown has destroyed the table; SetUp
    // fetches it again.
    TrnChunk *chunk = nullptr;

    void SetUp() override {
        // The distance factor can be set without a terrain, so it lives outside the fixture and
        // would otherwise leak from one test into the next.
        TrnResetForTest();
        TrnChunkTableInit(&table, 3, 3);
        chunk = TrnChunkTableGetOrCreate(&table, 1, 1);
        chunk->cx = chunk->cy = 1;
        chunk->flags |= kTrnChunkBuilt;
    }
    void TearDown() override {
        TrnChunkTableDestroy(&table);
        TrnChunkLodShutdown();
        TrnResetForTest();
    }
    // neighbourFlags[side]: the neighbour's flags, or kNoNeighbour.
    void Link(const uint32_t neighbourFlags[4]) {
        // Column and row by side: west, east, north, south.
        static const uint32_t at[4][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
        for (uint32_t side = 0; side < 4; ++side) {
            chunk->neighbours[side] = nullptr;
            if (neighbourFlags[side] == kNoNeighbour)
                continue;
            TrnChunk *n = TrnChunkTableGetOrCreate(&table, at[side][0], at[side][1]);
            n->cx = at[side][0];
            n->cy = at[side][1];
            // Assigned, not merged, so a neighbour linked before keeps none of its earlier flags.
            n->flags = neighbourFlags[side];
            chunk->neighbours[side] = n;
        }
    }
    // What a rebuild does to the queued chunks.
    void Rebuilt() {
        // With kTrnChunkRetriangulate left set, a chunk counts as still queued and the next update
        // would not append it again.
        chunk->flags &= ~(kTrnChunkRetriangulate | kTrnChunkNotShown);
        chunk->activeSelection = &chunk->selection;
        for (TrnChunk *n : chunk->neighbours)
            if (n)
                n->flags &= ~kTrnChunkRetriangulate;
    }
    uint32_t Update(const Vec3 &eye, CArray<TrnChunkCoord> *rebuild) {
        // The list is not emptied between calls, so the difference is what this call alone
        // appended. The caller destroys the list.
        const uint32_t before = rebuild->count;
        TrnChunkLodUpdate(chunk, eye, rebuild);
        return rebuild->count - before;
    }
    // A chunk at the origin, flat at 0, whose roughness bytes are all `byte`.
    void Flat(uint8_t byte) {
        chunk->originX = 0.0f;
        chunk->originY = 0.0f;
        std::memset(chunk->cornerHeights, 0, sizeof chunk->cornerHeights);
        std::memset(chunk->nodeError, byte, kTrnQuadSplittable);
    }
};

// Reads the next value of a record and moves on. Past the end it gives a zero value but still
// advances *p, so a later check of the position notices a record that is too short.
template <typename T>
T Take(const std::vector<uint8_t> &bytes, size_t *p) {
    T v{};
    if (*p + sizeof(T) <= bytes.size())
        std::memcpy(&v, bytes.data() + *p, sizeof(T));
    *p += sizeof(T);
    return v;
}

}  // namespace

TEST_F(TrnLod, SelectionsViewLevelsAndQueueingEqualTheModel) {
    constexpr uint32_t kCases = 100, kSteps = 4;
    const TrnRecords records = RunTerrainModel("terrain_lod_model.py", "11 " + std::to_string(kCases) + " " +
                                                                           std::to_string(kSteps));
    for (uint32_t k = 0; k < kCases; ++k) {
        SCOPED_TRACE("case " + std::to_string(k));
        const auto in = records.find("in" + std::to_string(k));
        ASSERT_NE(in, records.end());
        const std::vector<uint8_t> &bytes = in->second;
        // Six floats (origin and corner heights) make 24 bytes, then come 341 roughness bytes, 3
        // of padding, four neighbour flags and 20 bytes a step: 464 bytes for four steps.
        ASSERT_EQ(bytes.size(), 24 + 341 + 3 + 16 + kSteps * 20);
        // Gives each case a new chunk and a reset factor. The steps inside a case deliberately
        // share their state.
        TearDown();
        SetUp();
        size_t p = 0;
        chunk->originX = Take<float>(bytes, &p);
        chunk->originY = Take<float>(bytes, &p);
        for (float &h : chunk->cornerHeights)
            h = Take<float>(bytes, &p);
        std::memcpy(chunk->nodeError, bytes.data() + p, kTrnQuadSplittable);
        p += kTrnQuadSplittable + 3;
        uint32_t neighbourFlags[4];
        for (uint32_t &f : neighbourFlags)
            f = Take<uint32_t>(bytes, &p);
        Link(neighbourFlags);
        for (uint32_t s = 0; s < kSteps; ++s) {
            SCOPED_TRACE("step " + std::to_string(s));
            Vec3 eye;
            eye.x = Take<float>(bytes, &p);
            eye.y = Take<float>(bytes, &p);
            eye.z = Take<float>(bytes, &p);
            const float factor = Take<float>(bytes, &p);
            terrain.tex.quality = Take<uint32_t>(bytes, &p);
            TrnSetLodDistanceFactor(nullptr, factor);
            // 99 is none of the results the tests expect, so a call that left result unwritten
            // would show.
            uint32_t result = 99;
            // Has to come before the selection update: it sets kTrnChunkFinest, which makes that
            // update select single cells throughout.
            TrnChunkUpdateViewLevel(chunk, &terrain, eye, &result);
            CArray<TrnChunkCoord> rebuild;
            TrnChunkLodUpdate(chunk, eye, &rebuild);

            const auto out = records.find("out" + std::to_string(k) + "_" + std::to_string(s));
            ASSERT_NE(out, records.end());
            const std::vector<uint8_t> &want = out->second;
            size_t q = 0;
            float metrics[4];
            TrnLodCornerMetrics(chunk, eye, metrics);
            for (float m : metrics)
                EXPECT_EQ(m, Take<float>(want, &q));
            EXPECT_EQ(chunk->viewDistance, Take<float>(want, &q));
            EXPECT_EQ(uint32_t(chunk->viewLevel), Take<uint32_t>(want, &q));
            EXPECT_EQ(result, Take<uint32_t>(want, &q));
            EXPECT_EQ(chunk->flags, Take<uint32_t>(want, &q));
            EXPECT_EQ(chunk->selection.stamp, Take<uint32_t>(want, &q));
            EXPECT_EQ(chunk->selection.signature, Take<uint32_t>(want, &q));
            EXPECT_EQ(uint32_t(chunk->activeSelection == &chunk->previousSelection), Take<uint32_t>(want, &q));
            // Checked before the raw comparison below, which reads the selection bits straight
            // from the record; the 4 is the count after them.
            ASSERT_LE(q + kTrnQuadBitsBytes + 4, want.size());
            EXPECT_EQ(0, std::memcmp(chunk->selection.data, want.data() + q, kTrnQuadBitsBytes));
            q += kTrnQuadBitsBytes;
            const uint32_t count = Take<uint32_t>(want, &q);
            // An assertion that stops the test, since the loop would otherwise index rebuild
            // beyond its end.
            ASSERT_EQ(rebuild.count, count);
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_EQ(rebuild[i].cx, Take<uint32_t>(want, &q));
                EXPECT_EQ(rebuild[i].cy, Take<uint32_t>(want, &q));
            }
            ArrayDestroy(&rebuild);
            // Without this the next step would find the chunks still queued and append none of
            // them.
            Rebuilt();
        }
    }
}

TEST_F(TrnLod, TargetSizesFollowTheMetricAndFarEyesGetTheCoarsest) {
    // The target is the smallest power of two above floor(metric / 1.5), but at most the node's
    // size: 6.0 gives 4 and so 8, 23.9 gives 15 and so 16, and 48.0 gives 32 and so 64, cut to 8.
    // Infinity and NaN give the node's own size.
    struct Case {
        float metric;
        uint32_t size, want;
    } cases[] = {
        {0.0f, 32, 1},       {1.4999f, 32, 1},         {1.5f, 32, 2},  // floor(1.0) is 1: size 2, not 1
        {2.9999f, 32, 2},    {3.0f, 32, 4},            {5.9999f, 32, 4}, {6.0f, 32, 8},
        {23.9f, 32, 16},     {24.0f, 32, 32},          {48.0f, 8, 8},
        {4194303.0f, 32, 32}, {1e12f, 32, 32},          {1e30f, 2, 2},
        {__builtin_inff(), 32, 32}, {__builtin_nanf(""), 16, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.metric);
        EXPECT_EQ(TrnLodMetricAt(c.metric, c.size), c.want);
    }
}

TEST_F(TrnLod, ABlendedMetricUsesTheNodesTopLeftCell) {
    // In the order north-west, north-east, south-west, south-east. For node 4 the north edge gives
    // a = (1 + 3) / 2 = 2, the south edge b = (5 + 11) / 2 = 8, and halfway between them is 5.
    const float corners[4] = {1.0f, 3.0f, 5.0f, 11.0f};
    EXPECT_EQ(TrnLodMetric(corners, 0), 1.0f);
    EXPECT_EQ(TrnLodMetric(corners, 2), 2.0f);   // (16, 0): halfway along the north edge
    EXPECT_EQ(TrnLodMetric(corners, 3), 3.0f);   // (0, 16)
    EXPECT_EQ(TrnLodMetric(corners, 4), 5.0f);   // (16, 16): a = 2, b = 8
}

TEST_F(TrnLod, RoughnessAbove40SplitsALeafOnceMore) {
    const uint32_t none[4] = {kNoNeighbour, kNoNeighbour, kNoNeighbour, kNoNeighbour};
    Link(none);
    const Vec3 far{1e6f, 1e6f, 0.0f};  // every node's target is its own size
    for (uint8_t byte : {uint8_t(40), uint8_t(41)}) {
        SCOPED_TRACE(int(byte));
        Flat(0);
        // Only the root is rough; its children keep 0, so the extra split stops after one level.
        chunk->nodeError[0] = byte;
        uint32_t edges = 0, changed = 0;
        TrnChunkLodSelect(chunk, far, &edges, &changed);
        // The stamp equals the number of selected leaves here: 1 for the whole chunk, 4 for its
        // quarters.
        EXPECT_EQ(chunk->selection.stamp, byte == 41 ? 4u : 1u);
        EXPECT_EQ(TrnChunkBoxHas(&chunk->selection, 1), byte == 41 ? 1u : 0u);
        EXPECT_EQ(changed, byte == 41 ? 1u : 0u);
        // 15 sets four bits, one a side: splitting the root puts a new midpoint on each of the
        // chunk's edges.
        EXPECT_EQ(edges, byte == 41 ? 15u : 0u);
    }
}

TEST_F(TrnLod, SmoothFamiliesMergeUpToTheNodeAndARougherChildStopsThem) {
    const Vec3 corner{0.0f, 0.0f, 0.0f};  // metric near 0 at node 0: target size 1
    Flat(5);  // every family within 6 of its parent
    uint32_t edges = 0, changed = 0;
    TrnChunkLodSelect(chunk, corner, &edges, &changed);
    EXPECT_EQ(chunk->selection.stamp, 1u);  // merged all the way up to the chunk

    // Merging compares parent minus child. 5 - 6 wraps around to 4294967295, far above the limit
    // of 6, so the root stays split, while node 2 itself passes with 6 - 5 = 1.
    chunk->nodeError[2] = 6;  // one child rougher than the root: a huge unsigned difference
    TrnChunkLodSelect(chunk, corner, &edges, &changed);
    EXPECT_EQ(chunk->selection.stamp, 4u);  // the root splits; its children merge their own families
    EXPECT_EQ(chunk->selection.signature, (0u ^ 4u) | 0u);

    Flat(7);  // a size-2 node's byte above 6 keeps its single cells
    TrnChunkLodSelect(chunk, corner, &edges, &changed);
    // 341 = 4 * 85 + 1, a single cell. Single cells have no roughness byte, so node 85's own 7 is
    // what is held against the limit.
    EXPECT_TRUE(TrnChunkBoxHas(&chunk->selection, 341));  // node 85's first cell, at the eye
}

TEST_F(TrnLod, AnEyeInsideTheChunkIsLevel0WhateverItsHeight) {
    Flat(0);
    for (uint32_t quality : {0u, 2u}) {
        for (float z : {-100000.0f, 0.0f, 50000.0f}) {
            terrain.tex.quality = quality;
            uint32_t result = 0;
            // The chunk covers x from 0 to 3072 and y from -3072 to 0, so this eye is inside it.
            // Height does not enter the view distance, which stays 0.
            TrnChunkUpdateViewLevel(chunk, &terrain, Vec3{1000.0f, -2000.0f, z}, &result);
            EXPECT_EQ(chunk->viewDistance, 0.0f);
            EXPECT_EQ(chunk->viewLevel, 0);
            EXPECT_TRUE(chunk->flags & kTrnChunkFinest);
            // Being at level 0 is not enough for near detail; the texture quality has to be at
            // least 2.
            EXPECT_EQ((chunk->flags & kTrnChunkNear) != 0, quality >= 2);
        }
    }
}

TEST_F(TrnLod, ViewLevelsStepEveryChunkBeyondTheThreshold) {
    Flat(0);
    terrain.tex.quality = 2;
    // One level per 3072 units, capped at 3: 6000 is level 1, 6200 is past 6144 and level 2. The
    // cases run in order on one chunk, as result tells of change: 0 when the level stays, 1 when
    // level 0 is entered or left, 2 between the coarser levels.
    struct Case {
        float east;  // distance east of the chunk
        int32_t level;
        uint32_t result, near;
    } cases[] = {
        {1.0f, 0, 1, 1},        {3071.0f, 0, 0, 1},  {3100.0f, 1, 1, 0},  {6000.0f, 1, 0, 0},
        {6200.0f, 2, 2, 0},     {9300.0f, 3, 2, 0},  {1e12f, 3, 0, 0},    {10.0f, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.east);
        // Taken before the update, since kTrnChunkNearEntered is expected only on the step that
        // turns near detail on.
        const uint32_t wasNear = chunk->flags & kTrnChunkNear;
        chunk->flags &= ~kTrnChunkNearEntered;  // the commit clears it
        uint32_t result = 99;
        // Halfway down the chunk's east side, so the distance is exactly c.east.
        TrnChunkUpdateViewLevel(chunk, &terrain, Vec3{3072.0f + c.east, -1536.0f, 0.0f}, &result);
        EXPECT_EQ(chunk->viewLevel, c.level);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ((chunk->flags & kTrnChunkNear) != 0, c.near != 0);
        EXPECT_EQ((chunk->flags & kTrnChunkNearEntered) != 0, c.near && !wasNear);
    }
}

TEST_F(TrnLod, AFactorBelowATenthCountsAsATenthAndAsksForARerate) {
    Flat(0);
    TrnSetLodDistanceFactor(&terrain, 0.05f);
    const float inv = TrnGetLodInvFactor();
    // Equality, not a bit test: the terrain started zeroed, so no other update flag may have been
    // raised.
    EXPECT_EQ(terrain.updateFlags, kTrnUpdateRerate);
    TrnSetLodDistanceFactor(nullptr, 0.1f);
    EXPECT_EQ(TrnGetLodInvFactor(), inv);
    EXPECT_NEAR(inv, 10.0f, 0.03f);
    float metrics[4];
    TrnLodCornerMetrics(chunk, Vec3{-3000.0f, 0.0f, 0.0f}, metrics);
    // The eye is 3000 units west of corner 0. 3000 to the fourth power is 81e12, times 1e-13 is
    // 8.1, and 3008.1 / 50000 is about 0.0602.
    EXPECT_NEAR(metrics[0], (3000.0f + 81e12f * 1e-13f) / 50000.0f, 0.002f);

    TrnSetLodDistance(nullptr, 10.0f);  // the map's high-detail preference
    EXPECT_NEAR(TrnGetLodInvFactor(), 0.1f, 0.0003f);
}

TEST_F(TrnLod, RepeatedUpdatesWithTheSameEyeQueueNothing) {
    const uint32_t built[4] = {kTrnChunkBuilt, kTrnChunkBuilt, kNoNeighbour, kTrnChunkBuilt};
    Link(built);
    Flat(7);  // single cells kept at the eye
    CArray<TrnChunkCoord> rebuild;
    const Vec3 eye{100.0f, -100.0f, -50.0f};
    // The first update after a reset counts every edge as changed: the
    // chunk and its three built neighbours.
    EXPECT_EQ(Update(eye, &rebuild), 4u);
    // Until the rebuild has happened the chunk goes on using its old selection; Rebuilt then
    // switches it to the new one.
    EXPECT_EQ(chunk->activeSelection, &chunk->previousSelection);
    Rebuilt();
    EXPECT_EQ(Update(eye, &rebuild), 0u);
    EXPECT_EQ(chunk->activeSelection, &chunk->selection);

    // The finest selection twice: only the first reports a change.
    chunk->flags |= kTrnChunkFinest;
    // The finest selection differs from the one before on all sides, so the three neighbours are
    // queued again. Its 1024 leaves are the 32 x 32 single cells.
    EXPECT_EQ(Update(eye, &rebuild), 4u);
    EXPECT_EQ(chunk->selection.stamp, 1024u);
    Rebuilt();
    EXPECT_EQ(Update(eye, &rebuild), 0u);

    // A forced change queues the chunk alone, once.
    chunk->flags |= kTrnChunkSelectionChanged;
    // No edge has changed, so no neighbour has to follow. Rebuilt is left out after this call on
    // purpose, which leaves the chunk queued for the last one.
    EXPECT_EQ(Update(eye, &rebuild), 1u);
    EXPECT_FALSE(chunk->flags & kTrnChunkSelectionChanged);
    EXPECT_EQ(Update(eye, &rebuild), 0u);  // still queued: not appended again
    ArrayDestroy(&rebuild);
}

TEST_F(TrnLod, ChunkBordersToggle) {
    // Any non-zero value is stored as 1, so that a toggle leads to 0 and back.
    TrnSetChunkBorders(&terrain, 7);
    EXPECT_EQ(terrain.chunkBorders, 1u);
    TrnToggleChunkBorders(&terrain);
    EXPECT_EQ(terrain.chunkBorders, 0u);
    TrnToggleChunkBorders(&terrain);
    EXPECT_EQ(terrain.chunkBorders, 1u);
}
