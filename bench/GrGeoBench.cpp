// Vertex conversion: the fast converters beside the generic routine on the
// same data, and equal formats beside memcpy. Geoset queries: thin rays and
// cylinders on a 10,000-triangle mesh beside a plain Moller-Trumbore loop
// over every triangle, for rays that miss most of the mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"

namespace {

// Measures vertex conversion and geoset queries against plain counterparts on identical input.
// Source builds the vertex bytes for the conversion benchmarks, while TheGrid and Directions
// supply one mesh and one set of rays to both the engine queries and the hand-written loop. Fixed
// random seeds make the data repeat from run to run, which keeps paired timings comparable. Input
// is built before each timed loop starts.
constexpr uint32_t kVertices = 4096;

std::vector<uint8_t> Source(uint32_t format) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const uint32_t stride = GrFvfGetStride(format);
    std::vector<uint8_t> bytes(size_t(stride) * kVertices);
    for (uint32_t i = 0; i < kVertices; ++i) {
        uint8_t *p = bytes.data() + size_t(i) * stride;
        // Fills the vertex with floats word by word, whatever the fields are, so the stride has to
        // be a multiple of 4.
        for (uint32_t o = 0; o < stride; o += 4) {
            const float x = u(rng);
            memcpy(p + o, &x, 4);
        }
        // The word at offset 12 would otherwise hold a random float's bits. Overwriting it with 0
        // to 3 keeps the matrix index within the four entries of kMatrices.
        if (format & GR_FVF_MATRIX_INDEX) {
            const uint32_t g = i % 4;
            memcpy(p + 12, &g, 4);
        }
    }
    return bytes;
}

const GrTransform kMatrices[4] = {
    {{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}}, 1}, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}}, 1},
    {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}, 2}, {{{1, 0, 0, 5}, {0, 1, 0, 5}, {0, 0, 1, 5}}, 0}};

// args: destination, source, transform, generic (1) or fast (0)
void BM_Convert(benchmark::State &state) {
    const uint32_t dst = uint32_t(state.range(0)), src = uint32_t(state.range(1));
    const bool transform = state.range(2) != 0, generic = state.range(3) != 0;
    const std::vector<uint8_t> in = Source(src);
    std::vector<uint8_t> out(size_t(GrFvfGetStride(dst)) * kVertices);
    // A destination without the matrix index can't carry it on, so the generic routine is told to
    // transform in that case even when the argument says no. ConvertFvf gets the unmodified flag.
    const bool effective = transform || ((src & GR_FVF_MATRIX_INDEX) && !(dst & GR_FVF_MATRIX_INDEX));
    for (auto _ : state) {
        if (generic)
            GrFvfConvertGenericForTest(out.data(), dst, in.data(), src, kVertices, kMatrices, effective);
        else
            ConvertFvf(out.data(), 0, dst, in.data(), src, kVertices, kMatrices, transform);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
// The rows come in pairs that differ only in the last argument, so each fast timing sits next to
// its generic one.
BENCHMARK(BM_Convert)
    ->ArgNames({"dst", "src", "xf", "generic"})
    ->Args({0x5, 0x107, 1, 0})
    ->Args({0x5, 0x107, 1, 1})
    ->Args({0x341, 0x337, 1, 0})
    ->Args({0x341, 0x337, 1, 1})
    ->Args({0x705, 0x105, 0, 0})
    ->Args({0x705, 0x105, 0, 1});

void BM_EqualFormats(benchmark::State &state) {
    const bool plain = state.range(0) != 0;
    const std::vector<uint8_t> in = Source(0x105);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        if (plain)
            memcpy(out.data(), in.data(), in.size());
        else
            ConvertFvf(out.data(), 0, 0x105, in.data(), 0x105, kVertices, nullptr, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_EqualFormats)->ArgName("memcpy")->Arg(0)->Arg(1);

// A 100 x 50 grid of quads (10,000 triangles) at z = 10 facing -z, spanning
// x, y in 0..100; rays start at x = -50 and mostly miss it.
struct Grid {
    std::vector<Vec3> v;
    std::vector<uint16_t> idx;
    GrGeoset *geoset = nullptr;
    Grid() {
        // 51 rows of 101 vertices make 5,151, within 16-bit indices. The x % 7 term ripples z
        // between 10.00 and 10.06, so the mesh isn't one flat plane.
        for (int y = 0; y <= 50; ++y)
            for (int x = 0; x <= 100; ++x)
                v.push_back({float(x), float(y) * 2.0f, 10.0f + 0.01f * float(x % 7)});
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint16_t a = uint16_t(y * 101 + x), b = uint16_t(a + 1), c = uint16_t(a + 101),
                               d = uint16_t(c + 1);
                // Quad 0 has a = 0, b = 1, c = 101, d = 102 and gives triangles 0, 101, 1 and 1,
                // 101, 102. Swapping two corners would turn the face to +z.
                for (uint16_t i : {a, c, b, b, c, d})
                    idx.push_back(i);
            }
        geoset = GrGeosetNew(uint32_t(v.size()), 0x1, v.data(), uint32_t(idx.size()), idx.data(), 0);
    }
};
Grid &TheGrid() {
    static Grid g;
    return g;
}

std::vector<Vec3> Directions() {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-0.3f, 0.3f);
    std::vector<Vec3> d;
    for (int i = 0; i < 64; ++i) {
        Vec3 v{u(rng), u(rng), 1.0f};
        Vec3Normalize(&v);
        d.push_back(v);
    }
    return d;
}

void BM_Query(benchmark::State &state) {
    Grid &g = TheGrid();
    const std::vector<Vec3> dirs = Directions();
    const GrTransform identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    // With x slopes of at most 0.3, a ray has drifted about 3 units when it reaches z = 10. It is
    // then near x = -47 at best, while the mesh begins at x = 0, so the timings are those of
    // misses.
    const Vec3 o{-50.0f, 20.0f, 0.0f};
    size_t i = 0;
    for (auto _ : state) {
        // Set afresh for each query because it is passed by address; the plain loop starts from
        // the same limit of 1000.
        float dist = 1000.0f;
        const Vec3 &d = dirs[i++ % dirs.size()];
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(GrGeosetIntersectRay(g.geoset, nullptr, &identity, o, d, &dist));
        else
            benchmark::DoNotOptimize(
                GrGeosetIntersectCylinder(g.geoset, nullptr, &identity, o, d, 0.5f, &dist));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Query)->ArgName("cylinder")->Arg(0)->Arg(1);

void BM_PlainMollerTrumbore(benchmark::State &state) {
    Grid &g = TheGrid();
    const std::vector<Vec3> dirs = Directions();
    const Vec3 o{-50.0f, 20.0f, 0.0f};
    size_t i = 0;
    for (auto _ : state) {
        const Vec3 &d = dirs[i++ % dirs.size()];
        float best = 1000.0f;
        for (size_t t = 0; t + 3 <= g.idx.size(); t += 3) {
            const Vec3 &a = g.v[g.idx[t]], &b = g.v[g.idx[t + 1]], &c = g.v[g.idx[t + 2]];
            const Vec3 e1 = Vec3Sub(b, a), e2 = Vec3Sub(c, a), p = Vec3Cross(d, e2);
            // Near zero when the ray runs parallel to the triangle or the triangle has no area,
            // which would spoil the division below. Testing the absolute value lets both faces
            // count as hits.
            const float det = Vec3Dot(e1, p);
            if (std::fabs(det) < 1e-12f)
                continue;
            const float inv = 1.0f / det;
            const Vec3 s = Vec3Sub(o, a);
            const float u = Vec3Dot(s, p) * inv;
            if (u < 0 || u > 1)
                continue;
            const Vec3 q = Vec3Cross(s, e1);
            const float v = Vec3Dot(d, q) * inv;
            // u and v are weights of b and c. With u = 0.7 and v = 0.5 the sum is 1.2, so the
            // point lies beyond the edge between b and c.
            if (v < 0 || u + v > 1)
                continue;
            const float dist = Vec3Dot(e2, q) * inv;
            // A negative distance is a hit behind the origin; otherwise the nearest one is kept.
            if (dist >= 0 && dist < best)
                best = dist;
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainMollerTrumbore);

}  // namespace

BENCHMARK_MAIN();
