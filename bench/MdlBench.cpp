// Model files and instances, side by side on one bloated model of 20,000
// vertices, 60 bone tracks and 40 sequences (built here from the file
// layout):
//   - the mesh and skeleton chunks parsed into fresh records (each keeps a
//     private copy of its chunk), against a memcpy of the same chunk bytes;
//     goal: within 3x of the copy.
//   - an instance of the cached model created and closed, against creating
//     and releasing a graphics model of the same part and material;
//     goal: within 1.5x.
// And the expansion's mesh work on a jittered grid of 20,000 triangles:
//   - MeshAdjacencyBuild against a std::unordered_map matcher of the
//     directed edges alone; goal: within 1.5x.
//   - MeshReduceCount to half the triangles, against meshoptimizer's
//     simplifier to the same count (Debian's libmeshoptimizer-dev, a
//     benchmark-only reference; without it the own figure still runs);
//     goal: within 3x.
//   - MdlBloat of a compact model of that grid with both level targets
//     (milliseconds, reported).
// Figures (Release, medians of 3, one pinned core, 2026-12-15, load 3 to 8
// from other builds): adjacency 2.51 ms against the matcher's 2.31 ms, 1.09x
// (was 13.7 ms, 6.3x, while every build took fresh megabytes of tables and
// a heap list per weld set: page faults and clearing were half its time).
// Reduction 21.9 ms (was 44.1 ms with node-based edge and triangle maps)
// against meshoptimizer's 3.25 ms, 6.7x: goal missed. The yardstick's own
// figure depends on the allocator: run alone (or after a reducer that keeps
// its storage, as this one now does) it takes 5.7 ms, 3.8x, because its
// large blocks are then fresh mappings each run; the old reducer's frees
// had raised glibc's mapping threshold. What is left is the collapse checks
// and costs (about 30 %, square roots), the lazy queue's pops and pushes
// (about 19 %: every re-costed edge pushes again, stale entries are skipped
// on top) and the merges. MdlBloat 64.5 ms (107 ms with the old reducer,
// same run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchArchive.h"
#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

#if VD_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

void Put32(std::vector<uint8_t> *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t> *out, uint16_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

constexpr uint32_t kVertices = 20000, kIndices = 60000, kBones = 60, kSequences = 40, kKeys = 80;

std::vector<uint8_t> MeshChunk() {
    std::vector<uint8_t> c(84, 0);
    c[0] = 38;
    c[8] = 0x8;  // geosets
    c[24] = 1;   // one material without stages
    c[68] = 1;   // one geoset
    c.insert(c.end(), 8, 0);
    Put16(&c, 0);
    Put16(&c, 0);
    for (uint32_t n : {kIndices, kIndices, kIndices, kVertices, 0x15u, 1u, 1u, 0u})
        Put32(&c, n);
    for (uint32_t i = 0; i < kIndices; ++i)
        Put16(&c, uint16_t(i % kVertices));
    // Positions, then a normal and one coordinate pair of byte patterns.
    for (uint32_t v = 0; v < kVertices; ++v) {
        for (float x : {float(v % 100), float(v / 100), float(v % 7)}) {
            uint32_t bits;
            memcpy(&bits, &x, 4);
            Put32(&c, bits);
        }
        for (uint32_t i = 0; i < 20; ++i)
            c.push_back(uint8_t((v * 20 + i) * 7) & 0x3F);
    }
    Put32(&c, 1);
    Put32(&c, 0);
    return c;
}

std::vector<uint8_t> SkeletonChunk() {
    std::vector<uint8_t> c(88, 0);
    c[0] = 38;
    c[8] = 0x10;
    c[9] = 0x1;  // marker keys (0x100)
    c[20] = 1;
    c[24] = kSequences;
    c[44] = kBones;
    c[60] = kKeys;
    Put32(&c, 0);
    for (int i = 0; i < 3; ++i)
        Put32(&c, 0x42000000);
    c.insert(c.end(), 16 * kBones, 0);
    for (uint32_t b = 0; b < kBones; ++b) {
        for (int k = 0; k < 3; ++k)
            Put16(&c, 10);
        c.insert(c.end(), 10 * 16 + 10 * 20 + 10 * 16, 0);
    }
    for (uint32_t k = 0; k < kKeys; ++k)
        Put32(&c, k * 1000);
    c.insert(c.end(), kKeys, 1);
    for (uint32_t s = 0; s < kSequences; ++s) {
        c.push_back(0);
        Put32(&c, s);
        Put32(&c, s * 1000);
        Put32(&c, s * 1000 + 999);
        c.push_back(uint8_t(2 * s));
        c.push_back(uint8_t(2 * s + 2));
        Put32(&c, 0);
        Put32(&c, 0);
    }
    return c;
}

void BM_MdlParseMeshAndSkeleton(benchmark::State &state) {
    const std::vector<uint8_t> mesh = MeshChunk(), skeleton = SkeletonChunk();
    for (auto _ : state) {
        MdlMeshRecord m{};
        MdlSkelRecord s{};
        if (MdlParseMesh(&m, mesh.data(), uint32_t(mesh.size())) != kMdlOk ||
            MdlParseSkeleton(&s, skeleton.data(), uint32_t(skeleton.size())) != kMdlOk)
            state.SkipWithError("the benchmark model does not load");
        benchmark::DoNotOptimize(m.geosets.data());
        benchmark::DoNotOptimize(s.sequences.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(mesh.size() + skeleton.size()));
}
BENCHMARK(BM_MdlParseMeshAndSkeleton);

void BM_MemcpyOfTheSameChunks(benchmark::State &state) {
    const std::vector<uint8_t> mesh = MeshChunk(), skeleton = SkeletonChunk();
    // Preallocated targets: the copy alone, the strictest yardstick.
    std::vector<uint8_t> a(mesh.size()), b(skeleton.size());
    for (auto _ : state) {
        memcpy(a.data(), mesh.data(), mesh.size());
        memcpy(b.data(), skeleton.data(), skeleton.size());
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(mesh.size() + skeleton.size()));
}
BENCHMARK(BM_MemcpyOfTheSameChunks);

// The two chunks as a model file beside the working folder; its path.
std::u16string WriteModelFile() {
    HRiff riff = RiffCreate(2);
    for (auto [id, chunk] : {std::pair{kMdlChunkMesh, MeshChunk()}, std::pair{kMdlChunkSkeleton, SkeletonChunk()}}) {
        CArray<uint8_t> *out = RiffChunkBegin(riff, id);
        ArrayAppendBytes(out, chunk.data(), uint32_t(chunk.size()));
        RiffChunkEnd(riff, id);
    }
    CArray<uint8_t> image;
    RiffWrite(riff, &image);
    HandleClose(HandleOf(riff));
    const char *path = "MdlBench.mdl";
    FILE *f = fopen(path, "wb");
    if (f) {
        fwrite(image.data, 1, image.count, f);
        fclose(f);
    }
    return std::u16string(path, path + strlen(path));
}

struct InteractiveScope {
    CPropContext *context = PropContextCreate(kPropInteractive);
    InteractiveScope() { PropSetContext(context); }
    ~InteractiveScope() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
};

void BM_ModelCreateAndCloseOfACachedModel(benchmark::State &state) {
    InteractiveScope scope;
    const std::u16string name = WriteModelFile();
    ModelSetKeepCaches(1);
    HModel warm = ModelCreate(name.c_str(), Vec3{}, 0, nullptr);  // loads and builds the shared data once
    if (!ModelIsLoaded(warm))
        state.SkipWithError("the benchmark model does not load");
    for (auto _ : state) {
        HModel model = ModelCreate(name.c_str(), Vec3{}, 0, nullptr);
        HandleClose(HandleOf(model));
    }
    HandleClose(HandleOf(warm));
    ModelFlushCaches();
    remove("MdlBench.mdl");
}
BENCHMARK(BM_ModelCreateAndCloseOfACachedModel)->Iterations(10000);

void BM_GrModelCreateAndReleaseOfTheSameParts(benchmark::State &state) {
    InteractiveScope scope;
    const std::u16string name = WriteModelFile();
    ModelSetKeepCaches(1);
    HModel source = ModelCreate(name.c_str(), Vec3{}, 0, nullptr);
    const MdlInstance *I = MdlInstanceOf(source);
    if (!ModelIsLoaded(source) || I->mesh->built.empty())
        state.SkipWithError("the benchmark model does not load");
    const HHandle geometry[1] = {HandleOf(I->mesh->built[0])};
    const HGrMaterial materials[1] = {I->opaque->materials[I->mesh->geosets[0].material]};
    for (auto _ : state) {
        HGrModel model = GrModelCreate(1, geometry, materials, nullptr, nullptr);
        HandleClose(HandleOf(model));
    }
    HandleClose(HandleOf(source));
    ModelFlushCaches();
    remove("MdlBench.mdl");
}
BENCHMARK(BM_GrModelCreateAndReleaseOfTheSameParts)->Iterations(10000);

}  // namespace

namespace {

// 101 x 101 vertices, 20,000 triangles, positions jittered a little.
struct JitteredGrid {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    JitteredGrid() {
        const int side = 101;
        uint32_t seed = 78;
        auto jitter = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1 << 24) * 0.2f - 0.1f;
        };
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                positions.insert(positions.end(), {x + jitter(), y + jitter(), jitter()});
        }
        for (int y = 0; y + 1 < side; ++y) {
            for (int x = 0; x + 1 < side; ++x) {
                const uint16_t a = uint16_t(y * side + x);
                indices.insert(indices.end(), {a, uint16_t(a + 1), uint16_t(a + side + 1)});
                indices.insert(indices.end(), {a, uint16_t(a + side + 1), uint16_t(a + side)});
            }
        }
    }
    uint32_t VertexCount() const { return uint32_t(positions.size() / 3); }
};

const JitteredGrid &Grid() {
    static JitteredGrid grid;
    return grid;
}

void BM_MeshAdjacencyBuild(benchmark::State &state) {
    const JitteredGrid &g = Grid();
    for (auto _ : state) {
        MeshAdjacency adjacency;
        benchmark::DoNotOptimize(MeshAdjacencyBuild(
            12, g.VertexCount(),
            MeshAdjacencyInput{g.positions.data(), uint32_t(g.indices.size()), g.indices.data(), 0.1f, &adjacency}));
    }
}
BENCHMARK(BM_MeshAdjacencyBuild)->Unit(benchmark::kMillisecond);

// The reference: directed edges into a std::unordered_map, each edge's
// reverse looked up, no welding.
void BM_UnorderedMapEdgeMatcher(benchmark::State &state) {
    const JitteredGrid &g = Grid();
    for (auto _ : state) {
        std::unordered_map<uint32_t, int32_t> edges;
        edges.reserve(g.indices.size());
        const uint32_t triangles = uint32_t(g.indices.size() / 3);
        for (uint32_t t = 0; t < triangles; ++t) {
            for (uint32_t c = 0; c < 3; ++c)
                edges.emplace(uint32_t(g.indices[3 * t + c]) << 16 | g.indices[3 * t + (c + 1) % 3], int32_t(t));
        }
        std::vector<int32_t> across(g.indices.size());
        for (uint32_t t = 0; t < triangles; ++t) {
            for (uint32_t c = 0; c < 3; ++c) {
                const auto it = edges.find(uint32_t(g.indices[3 * t + (c + 1) % 3]) << 16 | g.indices[3 * t + c]);
                across[3 * t + c] = it == edges.end() ? -1 : it->second;
            }
        }
        benchmark::DoNotOptimize(across.data());
    }
}
BENCHMARK(BM_UnorderedMapEdgeMatcher)->Unit(benchmark::kMillisecond);

void BM_MeshReduceCountToHalf(benchmark::State &state) {
    const JitteredGrid &g = Grid();
    MeshAdjacency adjacency;
    MeshAdjacencyBuild(12, g.VertexCount(),
                       MeshAdjacencyInput{g.positions.data(), uint32_t(g.indices.size()), g.indices.data(), 0.1f,
                                          &adjacency});
    const MeshReduceInput input{GR_FVF_POSITION, g.VertexCount(), g.positions.data(), uint32_t(g.indices.size()),
                                g.indices.data(), 0, nullptr, &adjacency, 100.0f, 100.0f};
    uint32_t kept = 0;
    for (auto _ : state) {
        CArray<uint16_t> out;
        MeshReduceCount(input, uint32_t(g.indices.size() / 6), &out);
        benchmark::DoNotOptimize(out.data);
        kept = out.count;
    }
    state.counters["triangles"] = double(kept / 3);
}
BENCHMARK(BM_MeshReduceCountToHalf)->Unit(benchmark::kMillisecond);

#if VD_HAVE_MESHOPTIMIZER
// The outside simplifier to the same index count, with no error bound (the
// reducer has none either), so both stop at the count.
void BM_MeshoptSimplifyToHalf(benchmark::State &state) {
    const JitteredGrid &g = Grid();
    const std::vector<uint32_t> indices(g.indices.begin(), g.indices.end());
    std::vector<uint32_t> out(indices.size());
    size_t kept = 0;
    for (auto _ : state) {
        kept = meshopt_simplify(out.data(), indices.data(), indices.size(), g.positions.data(), g.VertexCount(),
                                3 * sizeof(float), indices.size() / 2, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = double(kept / 3);
}
BENCHMARK(BM_MeshoptSimplifyToHalf)->Unit(benchmark::kMillisecond);
#endif

// The jittered grid (10,201 vertices, 20,000 triangles) as a
// compact model file: one material, one geoset with one coordinate set and
// one group, both level targets.
std::vector<uint8_t> CompactGridModel() {
    const JitteredGrid &g = Grid();
    const uint32_t v = g.VertexCount();
    std::vector<uint8_t> mesh(48, 0);
    const uint32_t words[] = {38, 0, 0x8, 1, 2};
    memcpy(mesh.data(), words, sizeof words);
    mesh[24] = 1;
    mesh[28] = 1;
    const float targets[2] = {0.05f, 0.5f};
    memcpy(mesh.data() + 40, targets, 8);
    const uint8_t material[] = {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0};
    mesh.insert(mesh.end(), material, material + sizeof material);
    Put32(&mesh, 1);
    for (uint32_t w : {0u, 0u, uint32_t(g.indices.size()), v, 1u, 1u, 1u, 0u})
        Put32(&mesh, w);
    for (uint16_t i : g.indices)
        Put16(&mesh, i);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(g.positions.data());
    mesh.insert(mesh.end(), p, p + g.positions.size() * 4);
    for (uint32_t i = 0; i < v; ++i) {
        Put16(&mesh, 32767);
        Put16(&mesh, 16383);  // normals of x about 0, y about 0, z up
    }
    Put16(&mesh, 1);
    Put16(&mesh, 1);
    Put16(&mesh, uint16_t(v));
    Put16(&mesh, uint16_t(v));
    Put16(&mesh, 0);
    Put16(&mesh, 0);
    for (uint32_t i = 0; i < v; ++i) {
        Put16(&mesh, uint16_t(i * 37));
        Put16(&mesh, uint16_t(i * 91));
    }
    Put16(&mesh, uint16_t(v));
    mesh.push_back(1);
    mesh.push_back(0);
    HRiff riff = RiffCreate(2);
    CArray<uint8_t> *chunk = RiffChunkBegin(riff, 3000);
    ArrayAppendBytes(chunk, mesh.data(), uint32_t(mesh.size()));
    RiffChunkEnd(riff, 3000);
    CArray<uint8_t> out;
    RiffWrite(riff, &out);
    HandleClose(HandleOf(riff));
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

void BM_MdlBloatOfA20000TriangleModelWithBothLevels(benchmark::State &state) {
    const std::vector<uint8_t> model = CompactGridModel();
    const std::string path = "/tmp/vd_bench_mdl_bloat.dat";
    HArchive archive = bench_archive::OpenScratch(path);
    if (!archive) {
        state.SkipWithError("no archive");
        return;
    }
    FileSetDefaultArchive(archive);
    int result = 0;
    for (auto _ : state)
        result = MdlBloat(0x5000, uint32_t(model.size()), model.data(), nullptr);
    if (result != 1)
        state.SkipWithError("the expansion failed");
    FileSetDefaultArchive(nullptr);
    HandleClose(HandleOf(archive));
    remove(path.c_str());
}
BENCHMARK(BM_MdlBloatOfA20000TriangleModelWithBothLevels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
