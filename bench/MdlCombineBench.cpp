// Mesh combining, side by side: MdlCombineMeshes of eight part meshes of
// 2,000 vertices each (one geoset apiece over a 24-bone skeleton, four
// materials, runs of 50 vertices per bone group, 40 seam vertices a part
// shared with the next part), against concatenating the same parts' vertex
// and index arrays into fresh arrays. Goal: within 5x of the concatenation.
// Each combine starts from a fresh skeleton clone and an empty mesh (made and
// freed outside the timing); the graphics geosets it makes are timed.
// Figures (Release, medians of 5, one pinned core, 2026-12-16, load 16 to 18
// from other builds): combine 347 us CPU against the concatenation's 34.9 us,
// 9.9x: goal missed. It was 9.4 ms while the merged arrays grew piece by
// piece (fresh pages every time) and every combine checked each part's
// indices again; the mesh's block is now laid out first and the check kept on
// the part record. What is left: the index lists remapped through the vertex
// tables (about 40 %, the three levels' 168,000 indices against the
// reference's plain copy), the graphics geosets' own copies and bounds
// (about 12 %), the runs and seams walk (about 15 %) and the allocator.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "BenchMdlFile.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kParts = 8, kVertices = 2000, kBones = 24, kSeams = 40, kRun = 50;
constexpr uint32_t kSignature = 0x5EC0, kVisibility = 0x77A1;
constexpr uint32_t kVertexSize = 36;  // position, group, normal, one coordinate pair

std::vector<uint8_t> PartChunk(uint32_t part) {
    std::vector<uint8_t> c(84, 0);
    c[0] = 38;
    c[8] = 0x8;  // geosets
    MdlSetU32(&c, 12, kSignature);
    MdlSetU32(&c, 16, kVisibility);
    MdlSetU32(&c, 36, 0x100000 * (part + 1));
    c[24] = 1;  // one material of one stage
    c[28] = 1;
    MdlSetU32(&c, 68, 1);
    const uint8_t material[8] = {0, 2, 0, 0, 0, 0, 0, 1};
    MdlPut(&c, material, 8);
    MdlPutU16(&c, 0x1);  // stage flags, slot, track, operation, name
    c.push_back(0);
    MdlPutU32(&c, 0);
    c.push_back(1);
    c.push_back(0);
    // Triangles: a strip over vertex pairs; levels 1 and 2 its halves.
    std::vector<uint16_t> strip;
    for (uint32_t k = 0; k + 3 < kVertices; k += 2) {
        const uint16_t a = uint16_t(k);
        for (uint16_t i : {a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2)})
            strip.push_back(i);
    }
    const uint32_t levels[3] = {uint32_t(strip.size()), uint32_t(strip.size() / 6 * 3),
                                uint32_t(strip.size() / 12 * 3)};
    const uint32_t groups = kVertices / kRun;
    MdlPutU16(&c, 0);
    MdlPutU16(&c, 0);
    for (uint32_t l : levels)
        MdlPutU32(&c, l);
    MdlPutU32(&c, kVertices);
    MdlPutU32(&c, 0x17);
    MdlPutU32(&c, groups);
    MdlPutU32(&c, groups * 2);
    MdlPutU32(&c, kSeams);
    for (uint32_t l = 0; l < 3; ++l) {
        for (uint32_t i = 0; i < levels[l]; ++i)
            MdlPutU16(&c, strip[i]);
    }
    for (uint32_t v = 0; v < kVertices; ++v) {
        // Seam vertices: the first twenty meet the previous part's last twenty.
        const bool seam = v < kSeams / 2 || v >= kVertices - kSeams / 2;
        const uint32_t key = v < kSeams / 2 ? part * 100 + v : (part + 1) % kParts * 100 + (v - (kVertices - kSeams / 2));
        const float x = seam ? float(key) : float(part * kVertices + v), y = float(v % 7), z = float(v % 11);
        for (float f : {x, y, z})
            BenchPutF(&c, f);
        MdlPutU32(&c, v / kRun);
        for (float f : {0.0f, 0.0f, 1.0f, seam ? float(key) * 0.001f : float(v) * 0.0005f, 0.5f})
            BenchPutF(&c, f);
    }
    for (uint32_t g = 0; g < groups; ++g)
        MdlPutU32(&c, 2);
    for (uint32_t g = 0; g < groups; ++g) {
        MdlPutU32(&c, (part * 3 + g) % kBones);
        MdlPutU32(&c, (part * 3 + g + 1) % kBones);
    }
    for (uint32_t v = 0; v < kVertices; ++v) {
        if (v < kSeams / 2 || v >= kVertices - kSeams / 2) {
            const uint32_t key =
                v < kSeams / 2 ? part * 100 + v : (part + 1) % kParts * 100 + (v - (kVertices - kSeams / 2));
            MdlPutU32(&c, v);
            MdlPutU32(&c, 1);
            MdlPutU32(&c, key);
        }
    }
    return c;
}

std::vector<uint8_t> SkeletonChunk() {
    std::vector<uint8_t> s(88, 0);
    s[0] = 38;
    s[8] = 0x10;
    MdlSetU32(&s, 12, kSignature);
    MdlSetU32(&s, 16, kVisibility);
    s[24] = 1;
    s[28] = 1;
    MdlSetU32(&s, 44, kBones);
    for (uint32_t j = 0; j < kBones; ++j) {
        for (float f : {float(j), 0.0f, 0.0f})
            BenchPutF(&s, f);
        MdlPutU32(&s, j == 0 ? 0 : (j - 1) / 2 + 1);  // a binary tree by 1-based parent numbers
    }
    for (uint32_t j = 0; j < kBones; ++j) {
        for (int k = 0; k < 3; ++k)
            MdlPutU16(&s, 0);
    }
    s.push_back(0);
    MdlPutU32(&s, 1);
    MdlPutU32(&s, 0);
    MdlPutU32(&s, 1000);
    s.push_back(0);
    s.push_back(0);
    MdlPutU32(&s, 0);
    MdlPutU32(&s, 0);
    return s;
}

struct Parts {
    std::vector<MdlMeshRecord *> meshes;
    MdlSkelRecord *skeleton = nullptr;
    bool ok = true;

    Parts() {
        std::vector<uint8_t> names;
        MdlPutU32(&names, 1);
        for (char16_t ch : std::u16string(u"part.dds"))
            MdlPutU16(&names, ch);
        MdlPutU16(&names, 0);
        for (uint32_t p = 0; p < kParts; ++p) {
            MdlMeshRecord *m = MdlMeshCreateEmpty(u"");
            // Two parts share each texture: four materials.
            names[8] = uint8_t(u'a' + p / 2);
            MdlReadNameList(&m->textureNames, names.data(), uint32_t(names.size()));
            const std::vector<uint8_t> chunk = PartChunk(p);
            ok = ok && MdlParseMesh(m, chunk.data(), uint32_t(chunk.size())) == kMdlOk;
            MdlRecordUse(m);
            meshes.push_back(m);
        }
        skeleton = new MdlSkelRecord{};
        skeleton->kind = kMdlKindSkeleton;
        const std::vector<uint8_t> chunk = SkeletonChunk();
        ok = ok && MdlParseSkeleton(skeleton, chunk.data(), uint32_t(chunk.size())) == kMdlOk;
        MdlRecordUse(skeleton);
    }
    ~Parts() {
        for (MdlMeshRecord *m : meshes)
            MdlRecordRelease(m);
        MdlRecordRelease(skeleton);
    }
};

void BM_MdlCombineMeshes(benchmark::State &state) {
    Parts parts;
    const HGrTexture slots[6] = {};
    uint32_t results[kParts];
    uint64_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MdlMeshRecord *m = MdlMeshCreateEmpty(u"");
        MdlSkelRecord *s = MdlSkelClone(parts.skeleton);
        MdlRecordUse(m);
        MdlRecordUse(s);
        state.ResumeTiming();
        MdlCombineMeshes(m, kParts, parts.meshes.data(), s, slots, results);
        state.PauseTiming();
        if (!parts.ok || m->geosets.size() != 4 || !results[kParts - 1])
            state.SkipWithError("the parts do not combine");
        vertices = 0;
        for (const MdlGeosetView &g : m->geosets)
            vertices += g.vertexCount;
        MdlRecordRelease(m);
        MdlRecordRelease(s);
        state.ResumeTiming();
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_MdlCombineMeshes)->Unit(benchmark::kMicrosecond);

void BM_ConcatenationOfThePartsArrays(benchmark::State &state) {
    Parts parts;
    for (auto _ : state) {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices[3];
        for (const MdlMeshRecord *m : parts.meshes) {
            const MdlGeosetView &g = m->geosets[0];
            vertices.insert(vertices.end(), g.vertices, g.vertices + size_t(g.vertexCount) * g.vertexSize);
            for (uint32_t l = 0; l < 3; ++l) {
                const size_t at = indices[l].size();
                indices[l].resize(at + g.indexCount[l]);
                memcpy(indices[l].data() + at, g.indices[l], size_t(g.indexCount[l]) * 2);
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices[2].data());
    }
}
BENCHMARK(BM_ConcatenationOfThePartsArrays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
