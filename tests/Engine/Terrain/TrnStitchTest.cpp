#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"
#include "TrnTestSupport.h"

namespace {

// A map of n x n chunks with a height map, every chunk record built and
// linked to its neighbours; selections are set directly through quad bits.
struct TrnStitch : testing::Test {
    uint32_t n = 0;
    std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
    CArray<TrnChunkCoord> rebuild;
    CArray<TrnEdgeWork> work;

    void Make(uint32_t chunks) {
        n = chunks;
        const uint32_t side = 32 * n;
        terrain->width = terrain->height = side;
        terrain->chunksX = terrain->chunksY = n;
        terrain->rect[0] = -500.0f;
        terrain->rect[1] = -500.0f - 96.0f * float(side);
        terrain->rect[2] = -500.0f + 96.0f * float(side);
        terrain->rect[3] = -500.0f;
        TrnMapInit(&terrain->maps, side, side);
        for (uint32_t r = 0; r <= side; ++r)
            for (uint32_t c = 0; c <= side; ++c)
                *TrnTiledMapAt(&terrain->maps.heights, c, r) = 40.0f * std::sin(0.11f * float(c)) * std::cos(0.07f * float(r));
        TrnChunkTableInit(&terrain->chunks, n, n);
        for (uint32_t cy = 0; cy < n; ++cy)
            for (uint32_t cx = 0; cx < n; ++cx) {
                TrnChunk *c = TrnChunkTableGetOrCreate(&terrain->chunks, cx, cy);
                TrnChunkSetPosition(c, cx, cy, terrain->rect);
                c->flags |= kTrnChunkBuilt;
            }
        for (uint32_t cy = 0; cy < n; ++cy)
            for (uint32_t cx = 0; cx < n; ++cx) {
                TrnChunk *c = At(cx, cy);
                c->neighbours[kTrnWest] = cx ? At(cx - 1, cy) : nullptr;
                c->neighbours[kTrnEast] = cx + 1 < n ? At(cx + 1, cy) : nullptr;
                c->neighbours[kTrnNorth] = cy ? At(cx, cy - 1) : nullptr;
                c->neighbours[kTrnSouth] = cy + 1 < n ? At(cx, cy + 1) : nullptr;
            }
    }
    void TearDown() override {
        if (n) {
            TrnChunkTableDestroy(&terrain->chunks);
            TrnMapDestroy(&terrain->maps);
        }
        ArrayDestroy(&rebuild);
        ArrayDestroy(&work);
        TrnChunkStitchShutdown();
    }
    TrnChunk *At(uint32_t cx, uint32_t cy) { return TrnChunkTableGet(&terrain->chunks, cx, cy); }

    // Splits node and its ancestors as needed so that node is present and split.
    void SplitTo(TrnChunk *c, uint32_t node) {
        if (node && !TrnChunkBoxHas(&c->selection, node))
            SplitTo(c, (node - 1) / 4);
        if (!TrnChunkBoxHas(&c->selection, 4 * node + 1))
            TrnChunkBoxSplit(&c->selection, node);
    }
    void Queue(TrnChunk *c) {
        c->flags |= kTrnChunkRetriangulate;
        ArrayPush(&rebuild, TrnChunkCoord{c->cx, c->cy});
    }
    // One re-triangulation pass over the queued chunks, as the terrain update
    // runs it, then the index lists of every chunk.
    void Pass() {
        for (uint32_t i = 0; i < rebuild.count; ++i) {
            TrnChunk *c = At(rebuild[i].cx, rebuild[i].cy);
            TrnChunkStitch(c, n, n, &rebuild, &work);
            TrnChunkScheduleEdgeRequests(c, &work);
        }
        for (uint32_t i = 0; i < work.count; ++i) {
            const TrnEdgeWork w = work[i];
            TrnChunk *c = At(w.cx, w.cy);
            TrnChunkApplyEdgeRequests(c, n, n, c->neighbours[w.side], w.side, &work);
        }
        ArrayTruncate(&rebuild, 0);
        ArrayTruncate(&work, 0);
        for (uint32_t cy = 0; cy < n; ++cy)
            for (uint32_t cx = 0; cx < n; ++cx) {
                TrnChunk *c = At(cx, cy);
                ArrayTruncate(&c->indices, 0);
                c->flags |= kTrnChunkBuildIndices;
                TrnChunkBuildIndexList(c);
            }
    }
    void QueueAllAndPass() {
        for (uint32_t cy = 0; cy < n; ++cy)
            for (uint32_t cx = 0; cx < n; ++cx)
                Queue(At(cx, cy));
        Pass();
    }
    // Runs the crack checker over every chunk's index list and vertex
    // positions.
    CommandRun RunCrackChecker() {
        TempDir dir;
        const std::string path = dir.Path() + "/chunks.bin";
        std::string out;
        auto put = [&](const void *p, size_t size) { out.append(static_cast<const char *>(p), size); };
        const uint32_t count = n * n;
        put(&count, 4);
        auto cache = std::make_unique<TrnVertexCache>();
        for (uint32_t cy = 0; cy < n; ++cy)
            for (uint32_t cx = 0; cx < n; ++cx) {
                TrnChunk *c = At(cx, cy);
                const uint32_t head[3] = {cx, cy, c->indices.count};
                put(head, sizeof head);
                put(c->indices.data, 2 * c->indices.count);
                const TrnVertex *v = TrnChunkBuildVertexArray(cache.get(), terrain.get(), cx, cy);
                for (uint32_t i = 0; i < kTrnVertices; ++i)
                    put(&v[i].position, 12);
            }
        FILE *file = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(file && std::fwrite(out.data(), 1, out.size(), file) == out.size());
        if (file)
            std::fclose(file);
        return RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Terrain/terrain_crack_check.py") + " " + path);
    }
    // Fails the test on any fault the checker finds.
    void CheckCracks() {
        const CommandRun run = RunCrackChecker();
        EXPECT_EQ(run.status, 0) << run.output;
    }
};

struct Rng {
    uint32_t s;
    uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

}  // namespace

TEST_F(TrnStitch, RootWithUnsplitNeighboursGivesTwoTriangles) {
    Make(3);
    QueueAllAndPass();
    TrnChunk *c = At(1, 1);
    EXPECT_EQ(c->indexCount, 6u);
    ASSERT_EQ(c->indices.count, 6u);
    // Two triangles over the chunk's four corners, cut along one diagonal.
    const TrnTable &t = TrnTables();
    uint32_t corners = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        const TrnCell cell = t.vertexCoords[c->indices[i]];
        corners += (cell.x == 0 || cell.x == 32) && (cell.y == 0 || cell.y == 32);
    }
    EXPECT_EQ(corners, 6u);
    EXPECT_EQ(c->indexLimit, 1 + *std::max_element(c->indices.data, c->indices.data + 6));
    EXPECT_EQ(c->flags & (kTrnChunkRetriangulate | kTrnChunkBuildIndices), 0u);
    CheckCracks();
}

TEST_F(TrnStitch, SizeTwoLeavesBesideASplitLeafAreCutOnlyAlongThatSide) {
    Make(1);
    TrnChunk *c = At(0, 0);
    for (uint32_t node = 0; node < 85; ++node)
        SplitTo(c, node);  // every leaf of size 2
    // An inner size-2 square (cells 10..11 x 10..11) split into cells.
    uint32_t q = 0;
    for (uint32_t node = 85; node < kTrnQuadSplittable; ++node)
        if (TrnTables().nodeOrigin[node].x == 10 && TrnTables().nodeOrigin[node].y == 10)
            q = node;
    ASSERT_NE(q, 0u);
    SplitTo(c, q);
    QueueAllAndPass();
    // 255 leaves of two triangles, four cells of two, and each of the four
    // squares around gains three along its facing side.
    EXPECT_EQ(c->indices.count, 3u * (255 * 2 + 8 + 4 * 3));
    CheckCracks();
}

TEST_F(TrnStitch, NoRequestsAcrossTheMapBorder) {
    Make(2);
    TrnChunk *corner = At(0, 0);
    // Stray links past the map border that must never be followed, to a
    // chunk split deeply along the sides that would face the corner chunk
    // there (its own map-border sides).
    for (uint32_t node = 0; node < kTrnQuadSplittable; ++node) {
        const TrnCell o = TrnTables().nodeOrigin[node];
        const uint32_t s = TrnTables().nodeSize[node];
        if (o.x + s == 32 || o.y + s == 32)
            SplitTo(At(1, 1), node);
    }
    corner->neighbours[kTrnWest] = At(1, 1);
    corner->neighbours[kTrnNorth] = At(1, 1);
    QueueAllAndPass();
    EXPECT_EQ(corner->indices.count, 6u);
    for (uint32_t side : {kTrnWest, kTrnNorth})
        EXPECT_EQ(At(1, 1)->edgeRequests[side].count + corner->edgeRequests[side].count, 0u);
    corner->neighbours[kTrnWest] = corner->neighbours[kTrnNorth] = nullptr;
    CheckCracks();
}

TEST_F(TrnStitch, RandomSelectionsAtMixedDetailHaveNoCracks) {
    Rng rng{12345};
    for (uint32_t round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (n)
            TearDown();
        Make(4);
        const float eyeX = float(rng.Next() % 128), eyeY = float(rng.Next() % 128);
        for (uint32_t cy = 0; cy < n; ++cy)
            for (uint32_t cx = 0; cx < n; ++cx) {
                TrnChunk *c = At(cx, cy);
                for (uint32_t node = 0; node < kTrnQuadSplittable; ++node) {
                    if (!TrnChunkBoxHas(&c->selection, node))
                        continue;
                    const TrnCell o = TrnTables().nodeOrigin[node];
                    const float s = TrnTables().nodeSize[node];
                    const float dx = float(32 * cx + o.x) + s / 2 - eyeX, dy = float(32 * cy + o.y) + s / 2 - eyeY;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    // Finer near the eye, with random extra splits so that
                    // neighbours differ by several levels.
                    if (d < 3.0f * s || rng.Next() % 100 < (round % 3) * 12)
                        TrnChunkBoxSplit(&c->selection, node);
                }
            }
        QueueAllAndPass();
        CheckCracks();
        // The same selections stitched again in another order agree.
        for (uint32_t cy = n; cy-- > 0;)
            for (uint32_t cx = n; cx-- > 0;)
                Queue(At(cx, cy));
        Pass();
        CheckCracks();
    }
}

TEST_F(TrnStitch, NearDetailChunkKeepsItsFixedIndexCount) {
    Make(1);
    TrnChunk *c = At(0, 0);
    c->flags |= kTrnChunkNear | kTrnChunkBuildIndices;
    TrnChunkBuildIndexList(c);
    EXPECT_EQ(c->indexCount, 4096u);
    EXPECT_EQ(c->indices.count, 0u);
}

TEST_F(TrnStitch, CheckerFindsTheCrackOfAnUnstitchedLeaf) {
    Make(2);
    SplitTo(At(1, 0), 0);
    SplitTo(At(1, 0), 1);  // the west neighbour's facing side is finer
    QueueAllAndPass();
    TrnChunk *c = At(0, 0);
    EXPECT_GT(c->indices.count, 6u);
    CheckCracks();
    // Forget the stitch: the bare root meets the finer side with a crack.
    std::memset(c->selection.bintreeBits, 0, kTrnBintreeBitsBytes);
    c->selection.bintreeBits[0] = 3;
    ArrayTruncate(&c->indices, 0);
    c->flags |= kTrnChunkBuildIndices;
    TrnChunkBuildIndexList(c);
    ASSERT_EQ(c->indices.count, 6u);
    const CommandRun run = RunCrackChecker();
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("inside edge"), std::string::npos) << run.output;
}

TEST_F(TrnStitch, NeighbourIsQueuedAgainOnlyWhenARequestWasDropped) {
    Make(2);
    // Chunk (0, 1) ends up with requests for its north neighbour when its
    // east neighbour is split finely along their shared side.
    TrnChunk *a = At(0, 1), *east = At(1, 1), *north = At(0, 0);
    auto splitWestSide = [&] {
        for (uint32_t node = 0; node < kTrnQuadSplittable; ++node)
            if (TrnTables().nodeOrigin[node].x == 0)
                SplitTo(east, node);
    };
    SplitTo(a, 0);
    splitWestSide();
    QueueAllAndPass();
    ASSERT_GT(a->edgeRequests[kTrnNorth].count, 0u) << "the fixture no longer makes a request across the border";
    EXPECT_TRUE(north->edgesRequested & (1u << kTrnSouth));
    CheckCracks();

    // The east neighbour drops its splits: restitching a drops its requests
    // and queues the north neighbour so that its extra splits are undone.
    TrnChunkBoxReset(&east->selection, &terrain->chunks.pool);
    Queue(a);
    TrnChunkStitch(a, n, n, &rebuild, &work);
    EXPECT_EQ(a->edgeRequests[kTrnNorth].count, 0u);
    EXPECT_TRUE(north->flags & kTrnChunkRetriangulate);
    ASSERT_EQ(rebuild.count, 2u);
    EXPECT_EQ(rebuild[1].cx, 0u);
    EXPECT_EQ(rebuild[1].cy, 0u);
    ArrayTruncate(&rebuild, 0);
    ArrayTruncate(&work, 0);
    for (TrnChunk *c : {a, east, north})
        c->flags &= ~kTrnChunkRetriangulate;
    QueueAllAndPass();

    // Gaining requests does not queue the neighbour: the requests reach it
    // through its requested bits.
    splitWestSide();
    Queue(a);
    TrnChunkStitch(a, n, n, &rebuild, &work);
    EXPECT_GT(a->edgeRequests[kTrnNorth].count, 0u);
    EXPECT_FALSE(north->flags & kTrnChunkRetriangulate);
    EXPECT_EQ(rebuild.count, 1u);
    EXPECT_TRUE(north->edgesRequested & (1u << kTrnSouth));
    bool northWork = false;
    for (uint32_t i = 0; i < work.count; ++i)
        northWork |= work[i].cx == 0 && work[i].cy == 1 && work[i].side == kTrnNorth;
    EXPECT_TRUE(northWork);
}

namespace {

// The stitch fixture with a graphics device on the recording back end.
struct TrnChunkModel : TrnStitch {
    GrRecorder backEnd;
    HGrDevice device = nullptr;
    std::vector<HHandle> held;

    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
    }
    void TearDown() override {
        if (n)
            for (uint32_t cy = 0; cy < n; ++cy)
                for (uint32_t cx = 0; cx < n; ++cx)
                    TrnChunkRelease(At(cx, cy));
        for (HHandle h : held)
            HandleClose(h);
        TrnStitch::TearDown();
        GrRecordedDeviceClose(device);
    }
    // A geoset over the chunk's 1089 grid points with a placeholder list.
    HGrGeoset Geoset() {
        std::vector<float> v(3 * kTrnVertices, 0.0f);
        for (uint32_t i = 0; i < kTrnVertices; ++i)
            v[3 * i] = float(i);
        const uint16_t placeholder[3] = {0, 1, 2};
        const HGrGeoset g = GrGeosetCreate(kTrnVertices, GR_FVF_POSITION, v.data(), 3, placeholder, 0);
        held.push_back(HandleOf(g));
        return g;
    }
    HGrMaterial Material() {
        const HGrMaterial m = GrBuildColorMaterial(0xFF808080u, 0, 0);
        held.push_back(HandleOf(m));
        return m;
    }
    // Stitches every chunk and leaves chunk (0, 0)'s index list pending.
    TrnChunk *Pending() {
        Make(1);
        QueueAllAndPass();
        return At(0, 0);
    }
};

}  // namespace

TEST_F(TrnChunkModel, CommitMakesTheModelAndUploadsTheIndexList) {
    TrnChunk *c = Pending();
    ASSERT_EQ(c->indices.count, 6u);
    const std::vector<uint16_t> indices(c->indices.data, c->indices.data + 6);
    const HGrGeoset g = Geoset();
    const HGrMaterial m = Material();
    TrnChunkSetPendingGeoset(c, g);
    TrnChunkSetPendingMaterial(c, m);
    c->flags |= kTrnChunkNearEntered | kTrnChunkInRefresh;
    TrnChunkCommitGeometry(c, terrain.get());
    ASSERT_TRUE(c->model);
    EXPECT_FALSE(c->pendingGeoset);
    EXPECT_FALSE(c->pendingMaterial);
    EXPECT_EQ(GrGeosetFromHandle(c->geoset), GrGeosetFromHandle(g));
    EXPECT_EQ(c->triangleCount, 2u);
    EXPECT_EQ(c->indices.count, 0u);
    const GrGeoset *set = GrGeosetFromHandle(c->geoset);
    EXPECT_EQ(std::vector<uint16_t>(set->indices.data, set->indices.data + set->indices.count), indices);
    EXPECT_EQ(set->vertexCount, c->indexLimit);
    EXPECT_EQ(GrModelFromHandle(c->model)->renderClass, 5u);
    EXPECT_EQ(c->flags & (kTrnChunkNearEntered | kTrnChunkInRefresh | kTrnChunkNearParts), 0u);

    // A later geoset of the same kind goes into the same model and the
    // border ribbons are dropped for rebuilding.
    terrain->chunkBorders = 1;
    TrnChunkBuildBorderModel(c, terrain.get());
    ASSERT_TRUE(c->borderModel);
    const CGrModel *model = GrModelFromHandle(c->model);
    const HGrGeoset next = Geoset();
    TrnChunkSetPendingGeoset(c, next);
    TrnChunkCommitGeometry(c, terrain.get());
    EXPECT_EQ(GrModelFromHandle(c->model), model);
    EXPECT_EQ(GrGeosetFromHandle(c->geoset), GrGeosetFromHandle(next));
    EXPECT_FALSE(c->borderModel);
}

TEST_F(TrnChunkModel, NearDetailModelFreesTheIndexListInsteadOfUploading) {
    TrnChunk *c = Pending();
    c->flags |= kTrnChunkNear;
    const HGrGeoset g = Geoset();
    TrnChunkSetPendingGeoset(c, g);
    TrnChunkSetPendingMaterial(c, Material());
    EXPECT_TRUE(c->flags & kTrnChunkNearGeoset);
    c->flags &= ~kTrnChunkNear;  // the chunk left near detail before the commit
    TrnChunkCommitGeometry(c, terrain.get());
    ASSERT_TRUE(c->model);
    EXPECT_TRUE(c->flags & kTrnChunkNearParts);
    EXPECT_EQ(c->indices.count, 0u);
    EXPECT_EQ(GrGeosetFromHandle(c->geoset)->indices.count, 3u) << "the fixed list was replaced";
    EXPECT_EQ(c->triangleCount, 0u);

    // An ordinary geoset does not fit the near-detail model: it waits for a
    // material of its kind, then both make a new model.
    const CGrModel *nearModel = GrModelFromHandle(c->model);
    TrnChunkSetPendingGeoset(c, Geoset());
    TrnChunkCommitGeometry(c, terrain.get());
    EXPECT_TRUE(c->pendingGeoset);
    EXPECT_EQ(GrModelFromHandle(c->model), nearModel);
    TrnChunkSetPendingMaterial(c, Material());
    TrnChunkCommitGeometry(c, terrain.get());
    EXPECT_FALSE(c->pendingGeoset);
    EXPECT_FALSE(c->pendingMaterial);
    EXPECT_FALSE(c->flags & kTrnChunkNearParts);
}

TEST_F(TrnChunkModel, BorderRibbonsFollowTheSwitchAndMarkChunksNextToTheMapBorder) {
    Make(4);
    struct Case {
        uint32_t cx, cy, parts, markSegments;
    };
    // Chunks (1, 1) and (2, 2) sit one inside the border on both axes.
    for (const Case k : {Case{0, 0, 1, 0}, Case{1, 0, 1, 0}, Case{1, 1, 2, 64}, Case{2, 1, 2, 64},
                         Case{1, 2, 2, 64}, Case{2, 2, 2, 64}}) {
        SCOPED_TRACE(testing::Message() << k.cx << "," << k.cy);
        TrnChunk *c = At(k.cx, k.cy);
        terrain->chunkBorders = 1;
        TrnChunkBuildBorderModel(c, terrain.get());
        ASSERT_TRUE(c->borderModel);
        const CGrModel *model = GrModelFromHandle(c->borderModel);
        ASSERT_EQ(model->partCount, k.parts);
        const GrGeoset *main = static_cast<const GrGeoset *>(model->parts[0].geoset);
        EXPECT_EQ(main->indices.count, 64u * 4 * 3);  // two sides of 32 segments
        EXPECT_EQ(main->vertexCount, 64u * 6);
        if (k.parts == 2) {
            EXPECT_EQ(static_cast<const GrGeoset *>(model->parts[1].geoset)->indices.count, k.markSegments * 4 * 3);
        }
        TrnChunkBuildBorderModel(c, terrain.get());
        EXPECT_EQ(GrModelFromHandle(c->borderModel), model) << "an existing model is kept";
        terrain->chunkBorders = 0;
        TrnChunkBuildBorderModel(c, terrain.get());
        EXPECT_FALSE(c->borderModel);
    }
}

TEST_F(TrnStitch, FinestChunkKeepsEveryCellAndItsNeighboursFollow) {
    Make(3);
    TrnChunk *c = At(1, 1);
    TrnChunkBoxSetFull(&c->selection);
    c->flags |= kTrnChunkFinest;
    QueueAllAndPass();
    EXPECT_EQ(c->indices.count, 3u * 2048);
    EXPECT_EQ(c->indexLimit, kTrnVertices);
    EXPECT_GT(At(0, 1)->indices.count, 6u);
    CheckCracks();
}

TEST_F(TrnStitch, EdgeWorkTowardsAChunkWithoutARecordOnlyClearsItsQueuedBit) {
    Make(2);
    TrnChunk *a = At(0, 1), *east = At(1, 1);
    for (uint32_t node = 0; node < kTrnQuadSplittable; ++node)
        if (TrnTables().nodeOrigin[node].x == 0)
            SplitTo(east, node);
    SplitTo(a, 0);
    a->neighbours[kTrnNorth] = nullptr;  // inside the map, but not loaded
    Queue(a);
    TrnChunkStitch(a, n, n, &rebuild, &work);
    ASSERT_GT(a->edgeRequests[kTrnNorth].count, 0u);
    ASSERT_TRUE(a->edgesQueued & (1u << kTrnNorth));
    TrnChunkApplyEdgeRequests(a, n, n, nullptr, kTrnNorth, &work);
    EXPECT_FALSE(a->edgesQueued & (1u << kTrnNorth));
    EXPECT_GT(a->edgeRequests[kTrnNorth].count, 0u) << "kept for comparison at the next stitch";
    a->neighbours[kTrnNorth] = At(0, 0);
}

TEST(TrnBintree, SplitSetsChildrenAncestorsAndCountsBorderChildren) {
    uint8_t bits[kTrnBintreeBitsBytes] = {};
    const TrnBintreeView view{bits, 0, 4 * 32 * 32 - 2};
    auto has = [&](uint32_t t) { return (bits[t / 8] >> (t % 8)) & 1; };
    bits[0] = 3;  // the roots
    struct Case {
        uint32_t t, borderChildren, edgeChild, ancestor;
    };
    // Root 0's halves each hold one side; node 2's quarters both lie on the
    // west side; node 6 has one child on it; node 8 is absent until its
    // parent 3 is split first.
    for (const Case k : {Case{0, 2, 3, 0}, Case{2, 2, 7, 0}, Case{6, 1, 14, 0}, Case{8, 1, 18, 1}}) {
        SCOPED_TRACE(k.t);
        uint32_t first = 0, edge = 0, ancestor = 9;
        EXPECT_EQ(TrnBintreeSplit(view, k.t, &first, &edge, &ancestor), k.borderChildren);
        EXPECT_EQ(first, 2 * k.t + 2);
        EXPECT_EQ(edge, k.edgeChild);
        EXPECT_EQ(ancestor, k.ancestor);
        EXPECT_TRUE(has(k.t) && has(2 * k.t + 2) && has(2 * k.t + 3));
    }
    EXPECT_TRUE(has(9)) << "the ancestor split sets both children of node 3";
}

TEST_F(TrnStitch, LevelOfDetailSelectionsOverGeneratedTerrainsHaveNoCracks) {
    Rng rng{777};
    uint32_t mixed = 0;  // passes whose chunks differ in detail
    for (const char *style : {"rough", "plateaus"}) {
        SCOPED_TRACE(style);
        const TrnRecords records = RunTerrainModel("terrain_build_model.py", std::string(style) + " 3");
        const std::vector<float> heights = RecordAs<float>(records, "heights");
        ASSERT_EQ(heights.size(), 65u * 65u);
        if (n)
            TearDown();
        Make(2);
        for (uint32_t r = 0; r <= 64; ++r)
            for (uint32_t c = 0; c <= 64; ++c)
                *TrnTiledMapAt(&terrain->maps.heights, c, r) = heights[r * 65 + c];
        for (uint32_t cy = 0; cy < 2; ++cy)
            for (uint32_t cx = 0; cx < 2; ++cx) {
                TrnChunk *c = At(cx, cy);
                TrnChunkComputeNodeError(terrain.get(), c);
                TrnChunkComputeNodeLowest(terrain.get(), c);
                const float corners[4] = {heights[32 * cy * 65 + 32 * cx], heights[32 * cy * 65 + 32 * cx + 32],
                                          heights[(32 * cy + 32) * 65 + 32 * cx],
                                          heights[(32 * cy + 32) * 65 + 32 * cx + 32]};
                TrnChunkSetCornerHeights(c, corners);
                c->flags &= ~kTrnChunkNotShown;
            }
        for (uint32_t k = 0; k < 4; ++k) {
            // Eyes over and beside the map, low and high.
            const float ex = terrain->rect[0] + float(rng.Next() % 12000) - 3000.0f;
            const float ey = terrain->rect[3] - float(rng.Next() % 12000) + 3000.0f;
            const Vec3 eye{ex, ey, float(rng.Next() % 4000)};
            for (uint32_t cy = 0; cy < 2; ++cy)
                for (uint32_t cx = 0; cx < 2; ++cx)
                    TrnChunkLodUpdate(At(cx, cy), eye, &rebuild);
            ArrayTruncate(&rebuild, 0);
            QueueAllAndPass();
            CheckCracks();
            uint32_t least = ~0u, most = 0;
            for (uint32_t cy = 0; cy < 2; ++cy)
                for (uint32_t cx = 0; cx < 2; ++cx) {
                    least = std::min(least, At(cx, cy)->selection.leafCount + 0u);
                    most = std::max(most, At(cx, cy)->selection.leafCount + 0u);
                }
            mixed += least != most;
        }
    }
    EXPECT_GE(mixed, 4u) << "the eyes no longer give neighbours of different detail";
}

// Only the chunks that the updates queue are rebuilt here: the queueing of
// neighbours whose shared edge changed must be enough.
TEST_F(TrnStitch, RebuildingOnlyWhatTheUpdatesQueueLeavesNoCracksAfterAMove) {
    Rng rng{4242};
    const float factors[] = {0.3f, 1.0f, 10.0f};
    uint32_t mixed = 0;  // passes whose chunks differ in detail
    for (uint32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (n)
            TearDown();
        Make(4);
        // Rough enough that the roughness bytes keep some families split.
        for (uint32_t r = 0; r <= 32 * n; ++r)
            for (uint32_t c = 0; c <= 32 * n; ++c)
                *TrnTiledMapAt(&terrain->maps.heights, c, r) +=
                    -150.0f * std::sin(0.21f * float(c + round)) * std::cos(0.17f * float(r)) - 8.0f * std::sin(float(c * r));
        for (uint32_t cy = 0; cy < n; ++cy)
            for (uint32_t cx = 0; cx < n; ++cx) {
                TrnChunk *c = At(cx, cy);
                float corners[4];
                for (uint32_t i = 0; i < 4; ++i)
                    corners[i] = *TrnTiledMapAt(&terrain->maps.heights, 32 * cx + 32 * (i & 1), 32 * cy + 16 * (i & 2));
                TrnChunkSetCornerHeights(c, corners);
                TrnChunkComputeNodeError(terrain.get(), c);
            }
        TrnSetLodDistanceFactor(nullptr, factors[round]);
        Vec3 eye{terrain->rect[0] + 96.0f * float(rng.Next() % 128), terrain->rect[3] - 96.0f * float(rng.Next() % 128),
                 -float(rng.Next() % 3000)};
        for (uint32_t move = 0; move < 2; ++move) {  // the first selection, then a half-chunk move
            uint32_t least = ~0u, most = 0;
            for (uint32_t cy = 0; cy < n; ++cy)
                for (uint32_t cx = 0; cx < n; ++cx) {
                    TrnChunkLodUpdate(At(cx, cy), eye, &rebuild);
                    least = std::min(least, At(cx, cy)->selection.stamp);
                    most = std::max(most, At(cx, cy)->selection.stamp);
                }
            mixed += least != most;
            Pass();
            CheckCracks();
            eye.x += 1536.0f;
        }
    }
    EXPECT_GT(mixed, 3u);
    TrnSetLodDistanceFactor(nullptr, 1.0f);
}
