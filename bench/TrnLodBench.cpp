// One level-of-detail update of a terrain chunk whose eye moved half a chunk,
// with the re-triangulation it queues (the chunk and the neighbours whose
// shared edge changed) and their index lists: microseconds per update. The
// eye alternates between two points 1536 units apart north of a hilly 3 x 3
// chunk terrain, so every iteration changes the selection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr uint32_t kChunks = 3;
constexpr uint32_t kSide = kChunks * kTrnChunkCells;

struct Scene {
    std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
    TrnChunkTable table{};

    Scene() {
        CTerrain *t = terrain.get();
        t->width = t->height = kSide;
        t->chunksX = t->chunksY = kChunks;
        t->rect[0] = 0;
        t->rect[2] = t->rect[3] = kTrnSampleStep * float(kSide);
        TrnMapInit(&t->maps, kSide, kSide);
        for (uint32_t r = 0; r <= kSide; ++r)
            for (uint32_t c = 0; c <= kSide; ++c)
                *TrnTiledMapAt(&t->maps.heights, c, r) =
                    -150.0f * std::sin(float(c) * 0.21f) * std::cos(float(r) * 0.17f) - 8.0f * std::sin(float(c * r));
        TrnChunkTableInit(&table, kChunks, kChunks);
        for (uint32_t cy = 0; cy < kChunks; ++cy)
            for (uint32_t cx = 0; cx < kChunks; ++cx) {
                TrnChunk *c = TrnChunkTableGetOrCreate(&table, cx, cy);
                TrnChunkSetPosition(c, cx, cy, t->rect);
                const float corners[4] = {*TrnTiledMapAt(&t->maps.heights, 32 * cx, 32 * cy),
                                          *TrnTiledMapAt(&t->maps.heights, 32 * cx + 32, 32 * cy),
                                          *TrnTiledMapAt(&t->maps.heights, 32 * cx, 32 * cy + 32),
                                          *TrnTiledMapAt(&t->maps.heights, 32 * cx + 32, 32 * cy + 32)};
                TrnChunkSetCornerHeights(c, corners);
                TrnChunkComputeNodeError(t, c);
                TrnChunkComputeNodeLowest(t, c);
                c->flags |= kTrnChunkBuilt;
            }
        for (uint32_t cy = 0; cy < kChunks; ++cy)
            for (uint32_t cx = 0; cx < kChunks; ++cx) {
                TrnChunk *c = TrnChunkTableGet(&table, cx, cy);
                c->neighbours[kTrnWest] = cx ? TrnChunkTableGet(&table, cx - 1, cy) : nullptr;
                c->neighbours[kTrnEast] = cx + 1 < kChunks ? TrnChunkTableGet(&table, cx + 1, cy) : nullptr;
                c->neighbours[kTrnNorth] = cy ? TrnChunkTableGet(&table, cx, cy - 1) : nullptr;
                c->neighbours[kTrnSouth] = cy + 1 < kChunks ? TrnChunkTableGet(&table, cx, cy + 1) : nullptr;
            }
    }
    ~Scene() {
        TrnChunkTableDestroy(&table);
        TrnMapDestroy(&terrain->maps);
        TrnChunkLodShutdown();
    }

    // The update's re-triangulation pass over what the selection queued;
    // the triangles written.
    uint32_t Rebuild(CArray<TrnChunkPos> *rebuild, CArray<TrnEdgeWork> *work) {
        const TrnChunkCounts counts{kChunks, kChunks};
        for (uint32_t i = 0; i < rebuild->count; ++i) {
            TrnChunk *c = TrnChunkTableGet(&table, (*rebuild)[i].cx, (*rebuild)[i].cy);
            TrnChunkStitch(c, counts, rebuild, work);
            TrnChunkScheduleEdgeRequests(c, work);
            c->flags |= kTrnChunkBuildIndices;
        }
        for (uint32_t i = 0; i < work->count; ++i) {
            TrnChunk *c = TrnChunkTableGet(&table, (*work)[i].cx, (*work)[i].cy);
            TrnChunk *n = c->neighbours[(*work)[i].side];
            TrnChunkApplyEdgeRequests(c, counts, n, (*work)[i].side, work);
            n->flags |= kTrnChunkBuildIndices;
        }
        uint32_t triangles = 0;
        for (TrnChunk *c : table.slots)
            if (c->flags & kTrnChunkBuildIndices) {
                ArrayDestroy(&c->indices);  // the commit would hand it to the geoset
                TrnChunkBuildIndexList(c);
                triangles += c->indices.count / 3;
            }
        ArrayTruncate(rebuild, 0);
        ArrayTruncate(work, 0);
        return triangles;
    }
};

void BM_TrnChunkLodUpdateHalfChunkMove(benchmark::State &state) {
    Scene scene;
    TrnChunk *centre = TrnChunkTableGet(&scene.table, 1, 1);
    const float x = centre->originX + 1536.0f, y = centre->originY - 1536.0f;
    // Two chunks north of the centre chunk, where its squares range over
    // several sizes.
    const Vec3 eyes[2] = {{x - 768.0f, y + 6144.0f, -1500.0f}, {x + 768.0f, y + 6144.0f, -1500.0f}};
    CArray<TrnChunkPos> rebuild;
    CArray<TrnEdgeWork> work;
    // Every chunk's first selection and triangles, outside the timing.
    for (TrnChunk *c : scene.table.slots)
        TrnChunkLodUpdate(c, eyes[0], &rebuild);
    scene.Rebuild(&rebuild, &work);
    uint64_t updates = 0, queued = 0, triangles = 0;
    for (auto _ : state) {
        const Vec3 &eye = eyes[++updates & 1];
        TrnChunkLodUpdate(centre, eye, &rebuild);
        queued += rebuild.count;
        triangles += scene.Rebuild(&rebuild, &work);
    }
    state.counters["chunks_rebuilt"] = double(queued) / double(updates ? updates : 1);
    state.counters["triangles"] = double(triangles) / double(updates ? updates : 1);
    if (!queued)
        state.SkipWithError("the move changed no selection");
    ArrayDestroy(&rebuild);
    ArrayDestroy(&work);
}
BENCHMARK(BM_TrnChunkLodUpdateHalfChunkMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
