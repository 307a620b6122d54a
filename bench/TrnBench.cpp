// Decoding of a map's compact heights: TrnHeightDecode on a generated
// 2048 x 2048 terrain beside zlib's inflate of the same heights compressed
// by zlib, run side by side; both report the bytes of f32 heights they
// produce, so the ratio of their rates is the figure to read.
//
// Building, selecting and triangulating the 25 x 25 chunks around an eye
// beside building a plain full-resolution mesh of the same window: time,
// triangles and the largest vertical distance from the samples.
//
// The terrain comes from tests/Engine/Terrain/terrain_cases.py (the python
// coder of tests/worldgen), written once per run into a temporary file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Terrain/TrnCodec.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnChunkLod.h"

namespace {

// The benchmarks' common input. The sizes are in samples, and heights holds the raw bytes of the
// f32 values that both decoders must produce. A non-empty error means that the other fields are
// not to be used, so each user tests it first.
struct Terrain {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> coded, heights, deflated;
    std::string error;
};

// The static is filled by the first caller, so the python generator runs once per process however
// many benchmarks ask for the terrain.
const Terrain &Generated() {
    static const Terrain terrain = [] {
        Terrain t;
        // mkstemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char path[] = "/tmp/vd_trn_bench_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            t.error = "no temporary file";
            return t;
        }
        const std::string command = std::string(VD_TERRAIN_PYTHON) + " " + VD_SOURCE_DIR +
                                    "/tests/Engine/Terrain/terrain_cases.py " + path + " bench 1";
        const int status = std::system(command.c_str());
        // The file is read and removed before the status is looked at, so a failed generator
        // leaves no file behind either.
        std::ifstream in(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path);
        if (status != 0) {
            t.error = "the python terrain generator failed (numpy?)";
            return t;
        }
        // The data is a row of records: one byte of name length, the name, a 32-bit size in host
        // byte order, then that many bytes. A "size" record holding just width and height takes 1
        // + 4 + 4 + 8 = 17 bytes. Records with other names are stepped over.
        for (size_t p = 0; p < data.size();) {
            const size_t nameLength = uint8_t(data[p++]);
            const std::string name = data.substr(p, nameLength);
            p += nameLength;
            uint32_t size;
            // Copied out rather than read through a cast pointer, since a record can start at an
            // odd offset.
            std::memcpy(&size, data.data() + p, 4);
            p += 4;
            const std::vector<uint8_t> bytes(data.begin() + p, data.begin() + p + size);
            p += size;
            if (name == "size") {
                std::memcpy(&t.width, bytes.data(), 4);
                std::memcpy(&t.height, bytes.data() + 4, 4);
            } else if (name == "coded") {
                t.coded = bytes;
            } else if (name == "expected") {
                t.heights = bytes;
            }
        }
        // compress2 needs room for the worst case and overwrites bound with the length it really
        // used; the second resize cuts the buffer to that length, which BM_ZlibInflateHeights
        // passes on as its input size.
        uLongf bound = compressBound(uLong(t.heights.size()));
        t.deflated.resize(bound);
        compress2(t.deflated.data(), &bound, t.heights.data(), uLong(t.heights.size()), Z_DEFAULT_COMPRESSION);
        t.deflated.resize(bound);
        return t;
    }();
    return terrain;
}

void BM_TrnHeightDecode(benchmark::State &state) {
    const Terrain &t = Generated();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    CArray<uint8_t> out;
    for (auto _ : state) {
        // Each pass starts with an empty array and a fresh cursor, which the decoder takes by
        // address. The comparison after the loop expects out to hold exactly one terrain.
        ArrayTruncate(&out, 0);
        const uint8_t *cursor = t.coded.data();
        if (!TrnHeightDecode(t.width, t.height, &cursor, t.coded.data() + t.coded.size(), &out)) {
            state.SkipWithError("the generated heights do not decode");
            return;
        }
        benchmark::DoNotOptimize(out.data);
    }
    // The count is compared first, so memcmp does not run past a shorter result. The check stands
    // outside the loop and adds nothing to the measured time.
    if (out.count != t.heights.size() || std::memcmp(out.data, t.heights.data(), t.heights.size()) != 0)
        state.SkipWithError("decoded heights differ from the generator's");
    // Counts the decoded bytes, not the coded ones, so that a better compression ratio does not
    // lower the reported rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.heights.size()));
    state.counters["coded_MiB"] = double(t.coded.size()) / (1 << 20);
}

void BM_ZlibInflateHeights(benchmark::State &state) {
    const Terrain &t = Generated();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    std::vector<uint8_t> out(t.heights.size());
    for (auto _ : state) {
        // uncompress reads the room available from size and writes back the length produced, so it
        // is set again for each pass.
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, t.deflated.data(), uLong(t.deflated.size())) != Z_OK) {
            state.SkipWithError("inflate failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.heights.size()));
    state.counters["coded_MiB"] = double(t.deflated.size()) / (1 << 20);
}


// ---------------------------------------------------------------------------
// Triangulated chunks around an eye beside a plain full-resolution mesh of
// the same window (two triangles per cell, one index list).
// ---------------------------------------------------------------------------
constexpr uint32_t kWindow = 25;  // chunks on a side

// A terrain with just enough filled in to build chunks without loading a map, and a window of
// kWindow by kWindow chunks in its middle. It owns the height map; users test error before
// touching anything else.
struct ChunkScene {
    std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
    uint32_t x0 = 0, y0 = 0;  // the window's first chunk
    float eyeX = 0, eyeY = 0;  // in samples
    std::string error;

    ChunkScene() {
        const Terrain &t = Generated();
        if (!t.error.empty()) {
            error = t.error;
            return;
        }
        CTerrain *tr = terrain.get();
        tr->width = t.width;
        tr->height = t.height;
        tr->chunksX = t.width / kTrnChunkCells;
        tr->chunksY = t.height / kTrnChunkCells;
        // World x grows with the column from rect[0], while y falls with the row from rect[3]: row
        // 0 lies at kTrnSampleStep * height and row height at 0.
        tr->rect[0] = 0;
        tr->rect[3] = kTrnSampleStep * float(t.height);
        TrnMapInit(&tr->maps, t.width, t.height);
        const float *h = reinterpret_cast<const float *>(t.heights.data());
        // The loops include one column and one row past the samples, because a chunk's far corners
        // lie on the next chunk's first samples. The clamp repeats the last sample there: with a
        // width of 2048, column 2048 takes the height of column 2047.
        for (uint32_t r = 0; r <= t.height; ++r)
            for (uint32_t c = 0; c <= t.width; ++c)
                *TrnTiledMapAt(&tr->maps.heights, c, r) =
                    h[std::min(r, t.height - 1) * t.width + std::min(c, t.width - 1)];
        // Centres the window. On a map 64 chunks across, x0 would be (64 - 25) / 2 = 19, the
        // window would cover chunks 19 to 43 and the eye would stand in chunk 31. The subtraction
        // is unsigned, so the map must be at least kWindow chunks wide and high.
        x0 = (tr->chunksX - kWindow) / 2;
        y0 = (tr->chunksY - kWindow) / 2;
        eyeX = float(kTrnChunkCells * (x0 + kWindow / 2)) + 7.5f;
        eyeY = float(kTrnChunkCells * (y0 + kWindow / 2)) + 11.25f;
    }
    ~ChunkScene() {
        // With an error set, the constructor returned before TrnMapInit, so there are no maps to
        // destroy.
        if (error.empty())
            TrnMapDestroy(&terrain->maps);
    }
    float Height(uint32_t c, uint32_t r) const { return *TrnTiledMapAt(&terrain->maps.heights, c, r); }
};

// Turns a position in samples into world coordinates, 300 above the ground. The height is that of
// the sample found by cutting off the fractions, not an interpolated one.
Vec3 EyeAt(const ChunkScene &scene, float eyeX, float eyeY) {
    const CTerrain *tr = scene.terrain.get();
    const uint32_t c = uint32_t(eyeX), r = uint32_t(eyeY);
    return Vec3{tr->rect[0] + kTrnSampleStep * eyeX, tr->rect[3] - kTrnSampleStep * eyeY, scene.Height(c, r) + 300.0f};
}

// Re-triangulates the rebuild list: stitches, then edge work, then the
// index lists of every chunk that was queued or received splits.
void StitchPass(CTerrain *tr, TrnChunkTable *table, CArray<TrnChunkCoord> *rebuild, CArray<TrnEdgeWork> *work) {
    // The count is read again on each turn because TrnChunkStitch receives the list and can queue
    // neighbours, which this same loop then handles. Entries are reached by index, since a growing
    // array may move. Each listed chunk must already be in the table.
    for (uint32_t i = 0; i < rebuild->count; ++i) {
        TrnChunk *c = TrnChunkTableGet(table, (*rebuild)[i].cx, (*rebuild)[i].cy);
        TrnChunkStitch(c, tr->chunksX, tr->chunksY, rebuild, work);
        TrnChunkScheduleEdgeRequests(c, work);
        c->flags |= kTrnChunkBuildIndices;
    }
    // An entry names a chunk and one of its sides; n is the chunk across that side, null at the
    // window's rim. This list can grow while it is worked through too.
    for (uint32_t i = 0; i < work->count; ++i) {
        TrnChunk *c = TrnChunkTableGet(table, (*work)[i].cx, (*work)[i].cy);
        TrnChunk *n = c->neighbours[(*work)[i].side];
        TrnChunkApplyEdgeRequests(c, tr->chunksX, tr->chunksY, n, (*work)[i].side, work);
        if (n)
            n->flags |= kTrnChunkBuildIndices;
    }
    // Runs after both loops above, since edge work late in the list can still change a chunk
    // handled earlier. It accepts null because the second caller passes on a neighbour that may
    // not exist.
    auto indexList = [](TrnChunk *c) {
        if (c && c->flags & kTrnChunkBuildIndices) {
            ArrayTruncate(&c->indices, 0);  // nothing commits in the benchmark
            TrnChunkBuildIndexList(c);
        }
    };
    for (uint32_t i = 0; i < rebuild->count; ++i)
        indexList(TrnChunkTableGet(table, (*rebuild)[i].cx, (*rebuild)[i].cy));
    for (uint32_t i = 0; i < work->count; ++i)
        indexList(TrnChunkTableGet(table, (*work)[i].cx, (*work)[i].cy)->neighbours[(*work)[i].side]);
    // Both lists are handed back empty, so a caller that keeps them, as
    // BM_TrnChunkReselectHalfChunk does, starts its next update without old entries.
    ArrayTruncate(rebuild, 0);
    ArrayTruncate(work, 0);
}

// Builds the window's chunks, selects each for the eye and stitches them.
void BuildWindow(const ChunkScene &scene, TrnChunkTable *table, TrnVertexCache *cache) {
    CTerrain *tr = scene.terrain.get();
    TrnChunkTableInit(table, tr->chunksX, tr->chunksY);
    // Null for anything outside the window, which makes the rim chunks end there. At column 0, cx
    // - 1 wraps to the largest uint32_t and is caught by the upper bound.
    auto get = [&](uint32_t cx, uint32_t cy) -> TrnChunk * {
        if (cx < scene.x0 || cy < scene.y0 || cx >= scene.x0 + kWindow || cy >= scene.y0 + kWindow)
            return nullptr;
        return TrnChunkTableGet(table, cx, cy);
    };
    for (uint32_t cy = scene.y0; cy < scene.y0 + kWindow; ++cy)
        for (uint32_t cx = scene.x0; cx < scene.x0 + kWindow; ++cx) {
            TrnChunk *c = TrnChunkTableGetOrCreate(table, cx, cy);
            TrnChunkSetPosition(c, cx, cy, tr->rect);
            const uint32_t c0 = kTrnChunkCells * cx, r0 = kTrnChunkCells * cy, e = kTrnChunkCells;
            // Corner order is north-west, north-east, south-west, south-east. The far corners are
            // shared with the neighbouring chunks, so adjoining chunks agree on their heights.
            const float corners[4] = {scene.Height(c0, r0), scene.Height(c0 + e, r0), scene.Height(c0, r0 + e),
                                      scene.Height(c0 + e, r0 + e)};
            TrnChunkSetCornerHeights(c, corners);
            benchmark::DoNotOptimize(TrnChunkBuildVertexArray(cache, tr, cx, cy));
            TrnChunkComputeNodeError(tr, c);
            TrnChunkComputeNodeLowest(tr, c);
            c->flags = (c->flags & ~kTrnChunkNotShown) | kTrnChunkBuilt;
        }
    // A loop of its own, because a chunk's east and south neighbours are created after it in the
    // loop above.
    for (uint32_t cy = scene.y0; cy < scene.y0 + kWindow; ++cy)
        for (uint32_t cx = scene.x0; cx < scene.x0 + kWindow; ++cx) {
            TrnChunk *c = get(cx, cy);
            c->neighbours[kTrnWest] = get(cx - 1, cy);
            c->neighbours[kTrnEast] = get(cx + 1, cy);
            c->neighbours[kTrnNorth] = get(cx, cy - 1);
            c->neighbours[kTrnSouth] = get(cx, cy + 1);
        }
    CArray<TrnChunkCoord> rebuild;
    CArray<TrnEdgeWork> work;
    const Vec3 eye = EyeAt(scene, scene.eyeX, scene.eyeY);
    // Detail is selected for the whole window before any stitching, because stitching works across
    // the borders between chunks.
    for (uint32_t cy = scene.y0; cy < scene.y0 + kWindow; ++cy)
        for (uint32_t cx = scene.x0; cx < scene.x0 + kWindow; ++cx) {
            TrnChunk *c = get(cx, cy);
            TrnChunkLodUpdate(c, eye, &rebuild);
            c->flags |= kTrnChunkRetriangulate;  // every chunk gets its first triangles
        }
    // What the updates queued is thrown away and each of the 25 * 25 = 625 chunks is listed once,
    // so the first pass neither misses a chunk nor starts with duplicates.
    ArrayTruncate(&rebuild, 0);
    for (uint32_t cy = scene.y0; cy < scene.y0 + kWindow; ++cy)
        for (uint32_t cx = scene.x0; cx < scene.x0 + kWindow; ++cx)
            ArrayPush(&rebuild, TrnChunkCoord{cx, cy});
    StitchPass(tr, table, &rebuild, &work);
    ArrayDestroy(&rebuild);
    ArrayDestroy(&work);
}

uint32_t WindowTriangles(const ChunkScene &scene, TrnChunkTable *table) {
    uint32_t triangles = 0;
    for (uint32_t cy = scene.y0; cy < scene.y0 + kWindow; ++cy)
        for (uint32_t cx = scene.x0; cx < scene.x0 + kWindow; ++cx)
            triangles += TrnChunkTableGet(table, cx, cy)->indices.count / 3;
    return triangles;
}

// The largest vertical distance between the triangulated surface and the
// samples of the window.
float LargestVerticalDistance(const ChunkScene &scene, TrnChunkTable *table) {
    const TrnTable &t = TrnTables();
    float worst = 0;
    for (uint32_t cy = scene.y0; cy < scene.y0 + kWindow; ++cy)
        for (uint32_t cx = scene.x0; cx < scene.x0 + kWindow; ++cx) {
            const TrnChunk *c = TrnChunkTableGet(table, cx, cy);
            for (uint32_t i = 0; i + 2 < c->indices.count; i += 3) {
                int32_t px[3], py[3];
                float pz[3];
                // Turns each vertex index into a column and row of the whole map. These stay
                // integers, so the inside test below has no rounding.
                for (uint32_t k = 0; k < 3; ++k) {
                    const TrnCell cell = t.vertexCoords[c->indices[i + k]];
                    px[k] = int32_t(kTrnChunkCells * cx + cell.x);
                    py[k] = int32_t(kTrnChunkCells * cy + cell.y);
                    pz[k] = scene.Height(uint32_t(px[k]), uint32_t(py[k]));
                }
                // Twice the signed area of the triangle; its sign tells the winding, which the
                // inside test has to follow.
                const int32_t area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
                for (int32_t y = *std::min_element(py, py + 3); y <= *std::max_element(py, py + 3); ++y)
                    for (int32_t x = *std::min_element(px, px + 3); x <= *std::max_element(px, px + 3); ++x) {
                        // w0, w1 and w2 weigh the three corners and add up to area. For corners
                        // (0,0), (4,0), (0,4) the area is 16, and the sample (1,1) gets 8, 4 and
                        // 4. With heights 10, 20 and 30 the surface there is (80 + 80 + 120) / 16
                        // = 17.5.
                        const int32_t w0 = (px[1] - x) * (py[2] - y) - (py[1] - y) * (px[2] - x);
                        const int32_t w1 = (px[2] - x) * (py[0] - y) - (py[2] - y) * (px[0] - x);
                        const int32_t w2 = area - w0 - w1;
                        // A weight of zero counts as inside, so a sample on a shared edge is
                        // measured against both triangles. In the example above, sample (3,3) has
                        // w0 = -8 and is skipped.
                        if ((area > 0 && (w0 < 0 || w1 < 0 || w2 < 0)) || (area < 0 && (w0 > 0 || w1 > 0 || w2 > 0)))
                            continue;
                        const float z = (float(w0) * pz[0] + float(w1) * pz[1] + float(w2) * pz[2]) / float(area);
                        worst = std::max(worst, std::fabs(z - scene.Height(uint32_t(x), uint32_t(y))));
                    }
            }
        }
    return worst;
}

void BM_TrnChunkWindowTriangulated(benchmark::State &state) {
    static const ChunkScene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    auto cache = std::make_unique<TrnVertexCache>();
    TrnChunkTable table;
    for (auto _ : state) {
        BuildWindow(scene, &table, cache.get());
        // BuildWindow sets up the table anew, so the old one must be destroyed on each pass; the
        // pause keeps that out of the measured time.
        state.PauseTiming();
        TrnChunkTableDestroy(&table);
        state.ResumeTiming();
    }
    // One more build outside the loop leaves a table whose triangles and error can be measured
    // without slowing the timed passes.
    BuildWindow(scene, &table, cache.get());
    state.counters["triangles"] = WindowTriangles(scene, &table);
    state.counters["largest_vertical"] = LargestVerticalDistance(scene, &table);
    TrnChunkTableDestroy(&table);
    TrnChunkStitchShutdown();
}

// One level-of-detail update and stitch of a chunk after the eye moved half
// a chunk (back and forth), with the neighbours it queues.
void BM_TrnChunkReselectHalfChunk(benchmark::State &state) {
    static const ChunkScene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    auto cache = std::make_unique<TrnVertexCache>();
    TrnChunkTable table;
    // Built once before the loop, so that the timed part holds updates of a finished window and
    // not its first triangulation.
    BuildWindow(scene, &table, cache.get());
    CTerrain *tr = scene.terrain.get();
    // A chunk two chunks east of the eye, where half a chunk changes its
    // selection.
    TrnChunk *chunk = TrnChunkTableGet(&table, uint32_t(scene.eyeX) / kTrnChunkCells + 2,
                                       uint32_t(scene.eyeY) / kTrnChunkCells);
    CArray<TrnChunkCoord> rebuild;
    CArray<TrnEdgeWork> work;
    uint32_t step = 0, rebuilt = 0;
    for (auto _ : state) {
        // Even steps put the eye half a chunk east and odd steps bring it back, so each pass is a
        // real move from the one before: +half, 0, +half, and so on.
        const float half = (step++ & 1) ? 0.0f : float(kTrnChunkCells / 2);
        TrnChunkLodUpdate(chunk, EyeAt(scene, scene.eyeX + half, scene.eyeY), &rebuild);
        // Taken before StitchPass, which empties the list. It counts what the update itself
        // queued; kAvgIterations below turns the sum into a mean per pass.
        rebuilt += rebuild.count;
        StitchPass(tr, &table, &rebuild, &work);
    }
    state.counters["chunks_restitched"] = benchmark::Counter(double(rebuilt), benchmark::Counter::kAvgIterations);
    ArrayDestroy(&rebuild);
    ArrayDestroy(&work);
    TrnChunkTableDestroy(&table);
    TrnChunkStitchShutdown();
}

void BM_PlainHeightfieldMesh(benchmark::State &state) {
    static const ChunkScene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // Cells need one more vertex than their number along each side.
    const uint32_t side = kWindow * kTrnChunkCells + 1;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    for (auto _ : state) {
        // After the first pass these resizes change nothing, so later passes time the filling and
        // not the allocation. The size_t casts make the products 64-bit.
        vertices.resize(size_t(side) * side);
        indices.resize(size_t(side - 1) * (side - 1) * 6);
        const uint32_t c0 = scene.x0 * kTrnChunkCells, r0 = scene.y0 * kTrnChunkCells;
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c)
                vertices[size_t(r) * side + c] = Vec3{kTrnSampleStep * float(c0 + c),
                                                      scene.terrain->rect[3] - kTrnSampleStep * float(r0 + r),
                                                      scene.Height(c0 + c, r0 + r)};
        size_t k = 0;
        for (uint32_t r = 0; r + 1 < side; ++r)
            for (uint32_t c = 0; c + 1 < side; ++c) {
                // v is the cell's north-west corner. Both triangles have the same winding: with
                // side = 3, the first cell gives 0 1 3 and 3 1 4.
                const uint32_t v = r * side + c;
                for (uint32_t i : {v, v + 1, v + side, v + side, v + 1, v + side + 1})
                    indices[k++] = i;
            }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["triangles"] = double(indices.size() / 3);
    // Zero by construction: each sample of the window is itself a vertex of this mesh.
    state.counters["largest_vertical"] = 0;
}

}  // namespace

BENCHMARK(BM_TrnHeightDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrnChunkWindowTriangulated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHeightfieldMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrnChunkReselectHalfChunk)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
