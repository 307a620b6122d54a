// Model file loading, side by side on one bloated model of 20,000 vertices,
// 60 bone tracks and 40 sequences (built here from the file layout):
//   - the mesh and skeleton chunks parsed into fresh records (each keeps a
//     private copy of its chunk), against a memcpy of the same chunk bytes;
//     goal: within 3x of the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Engine/Mdl/MdlInt.h"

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
    for (uint32_t i = 0; i < kVertices * 32; ++i)
        c.push_back(uint8_t(i * 7));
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

}  // namespace

BENCHMARK_MAIN();
