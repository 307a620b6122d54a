// One cloth step of a 400-particle cape (1,200 constraints, 3 colliders, 8
// iterations) beside the same step written plainly with exact square roots
// and divisions; update and output of a 2,000-puff cloud per puff.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

// Times a cloth step through the engine and through a hand-written loop, then a cloud's update and
// vertex output. MakeCape gives both cloth benchmarks the same grid, constraint order and rest
// lengths, and both repeat the same collider numbers, time step and acceleration, so a change on
// one side has to be copied to the other. Each cloth benchmark carries its particles from one
// iteration into the next: what is timed is a run of successive steps from the flat cape, with
// setup outside the loop.
constexpr int kSide = 20;
constexpr uint32_t kIterations = 8;

struct Cape {
    std::vector<float> vertices;  // {x, y, z, u, v}
    // Constraint k joins pairs[2k] and pairs[2k + 1] at rest length lengths[k], so pairs is always
    // twice as long as lengths.
    std::vector<uint16_t> indices, pairs;
    std::vector<float> lengths;
};

Cape MakeCape() {
    Cape c;
    auto at = [](int r, int k) { return uint16_t(r * kSide + k); };
    for (int r = 0; r < kSide; ++r)
        for (int k = 0; k < kSide; ++k)
            c.vertices.insert(c.vertices.end(), {k * 0.1f, 0.0f, -r * 0.1f, k / 19.0f, r / 19.0f});
    for (int r = 0; r + 1 < kSide; ++r)
        for (int k = 0; k + 1 < kSide; ++k)
            c.indices.insert(c.indices.end(),
                             {at(r, k), at(r + 1, k), at(r, k + 1), at(r, k + 1), at(r + 1, k), at(r + 1, k + 1)});
    auto add = [&c](uint16_t a, uint16_t b, float l) {
        c.pairs.insert(c.pairs.end(), {a, b});
        c.lengths.push_back(l);
    };
    for (int r = 0; r < kSide; ++r)
        for (int k = 0; k < kSide; ++k) {
            if (k + 1 < kSide)
                add(at(r, k), at(r, k + 1), 0.1f);
            if (r + 1 < kSide)
                add(at(r, k), at(r + 1, k), 0.1f);
            // One diagonal per quad, 0.1 times the square root of 2 long. It crosses the edge that
            // the quad's two triangles share, which has no constraint.
            if (r + 1 < kSide && k + 1 < kSide)
                add(at(r, k), at(r + 1, k + 1), 0.14142136f);
        }
    // The loops above give 380 + 380 + 361 = 1,121 constraints, so this adds 79. Taking i modulo
    // 18 keeps the partner two columns on within the same row; the last one, i = 78, joins columns
    // 6 and 8 of row 4.
    for (int i = 0; c.lengths.size() < 1200; ++i)  // bending springs up to 1,200
        add(at(i / 18, i % 18), at(i / 18, i % 18 + 2), 0.2f);
    return c;
}

// Ignores the index and returns the context, so each lookup made with &root yields the identity
// matrix.
const GrTransform *Fixed(void *context, uint32_t) {
    return static_cast<const GrTransform *>(context);
}

void BM_ClothStep(benchmark::State &state) {
    GrIdResetForTest();
    Cape cape = MakeCape();
    HGrCloth h = GrClothCreate(1, kSide * kSide, cape.vertices.data(), uint32_t(cape.indices.size()),
                               cape.indices.data(), kSide, nullptr, 0, nullptr, 0, nullptr, GR_CLOTH_NORMALISE);
    GrClothSetConstraints(h, 0, uint32_t(cape.lengths.size()), cape.pairs.data(), cape.lengths.data());
    const float sphere[3] = {1, 0.3f, -1}, axis0[3] = {0.5f, 0.5f, 0}, axis[3] = {0, 0, -1}, plane[3] = {0, 0, -2.5f},
                up[3] = {0, 0, 1}, none[3] = {0, 0, 0};
    GrClothAddCollider(h, GR_CLOTH_SPHERE, 0, sphere, none, 0.4f);
    GrClothAddCollider(h, GR_CLOTH_CYLINDER, 0, axis0, axis, 0.2f);
    GrClothAddCollider(h, GR_CLOTH_PLANE, 0, plane, up, 0.0f);
    GrCloth *c = GrClothFromHandle(h);
    GrTransform root;
    GrMatrixIdentity(&root);
    for (auto _ : state)
        GrClothAdvanceWith(c, kIterations, 1.0f / 30.0f, 0, &root, 1, Fixed, &root, {0.3f, 0.2f, -9.8f}, 1.0f);
    benchmark::DoNotOptimize(c->states[0].current.data[399]);
    HandleClose(HandleOf(h));
}
BENCHMARK(BM_ClothStep);

// The same step in the plain way: exact lengths and divisions throughout.
void BM_ClothStepPlain(benchmark::State &state) {
    Cape cape = MakeCape();
    const uint32_t n = kSide * kSide;
    std::vector<Vec3> p(n), q(n), rest(kSide), normals(n);
    // Equal current (p) and previous (q) positions mean the cape starts at rest.
    for (uint32_t i = 0; i < n; ++i)
        p[i] = q[i] = {cape.vertices[5 * i], cape.vertices[5 * i + 1], cape.vertices[5 * i + 2]};
    for (int i = 0; i < kSide; ++i)
        rest[i] = p[i];
    const Vec3 sphere{1, 0.3f, -1}, axis0{0.5f, 0.5f, 0}, axis{0, 0, -1}, planePoint{0, 0, -2.5f}, up{0, 0, 1};
    const Vec3 a{0.3f, 0.2f, -9.8f};
    const float dt = 1.0f / 30.0f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; ++i) {
            // Verlet step: velocity is implied by p - q. With p = 1.0 and q = 0.9 the new position
            // is 1.1 plus a * dt * dt; it is written over q, and the swap then leaves p = 1.1 and
            // q = 1.0 without a third array.
            q[i] = Vec3Add(Vec3Sub(Vec3MulScalar(p[i], 2.0f), q[i]), Vec3MulScalar(a, dt * dt));
            std::swap(p[i], q[i]);
        }
        for (uint32_t it = 0; it < kIterations; ++it) {
            for (size_t k = 0; k < cape.lengths.size(); ++k) {
                Vec3 &x = p[cape.pairs[2 * k]], &y = p[cape.pairs[2 * k + 1]];
                const Vec3 d = Vec3Sub(y, x);
                const float len = std::sqrt(Vec3LengthSq(d));
                // Each end takes half the error. At length 0.12 and rest length 0.1, f is 0.0833
                // and each end moves 0.01. Both are changed in place, so later constraints see the
                // move and their order affects the result.
                const float f = 0.5f * (len - cape.lengths[k]) / len;
                Vec3AddAssign(&x, Vec3MulScalar(d, f));
                Vec3SubAssign(&y, Vec3MulScalar(d, f));
            }
            for (uint32_t i = kSide; i < n; ++i) {
                Vec3 v = Vec3Sub(p[i], sphere);
                float l = std::sqrt(Vec3LengthSq(v));
                if (l < 0.4f)
                    p[i] = Vec3Add(sphere, Vec3MulScalar(v, 0.4f / l));
                // Taken again from p[i], because the sphere may just have moved the particle.
                v = Vec3Sub(p[i], axis0);
                const float o = Vec3Dot(v, axis);
                // The axis has unit length, so o is the distance along it. Particles behind axis0
                // are left alone, and there is no far end.
                if (o >= 0.0f) {
                    const Vec3 w = Vec3Sub(v, Vec3MulScalar(axis, o));
                    l = std::sqrt(Vec3LengthSq(w));
                    if (l < 0.2f)
                        p[i] = Vec3Add(Vec3Add(axis0, Vec3MulScalar(axis, o)), Vec3MulScalar(w, 0.2f / l));
                }
                const float h = Vec3Dot(p[i], up), b = Vec3Dot(planePoint, up);
                if (h < b)
                    Vec3AddAssign(&p[i], Vec3MulScalar(up, b - h));
            }
            // Row 0 is integrated and pulled by constraints like the others, so it is put back
            // after each pass to keep the cape hanging from it.
            for (int i = 0; i < kSide; ++i)
                p[i] = rest[i];
        }
        Vec3 lo = p[0], hi = p[0];
        for (const Vec3 &x : p) {
            lo = {std::fmin(lo.x, x.x), std::fmin(lo.y, x.y), std::fmin(lo.z, x.z)};
            hi = {std::fmax(hi.x, x.x), std::fmax(hi.y, x.y), std::fmax(hi.z, x.z)};
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        for (Vec3 &x : normals)
            x = {0, 0, 0};
        for (size_t k = 0; k + 2 < cape.indices.size(); k += 3) {
            const uint16_t i0 = cape.indices[k], i1 = cape.indices[k + 1], i2 = cape.indices[k + 2];
            // Left unnormalised, the cross product is twice the triangle's area long, so larger
            // triangles weigh more in the vertex normals.
            const Vec3 nn = Vec3Cross(Vec3Sub(p[i1], p[i0]), Vec3Sub(p[i2], p[i0]));
            Vec3AddAssign(&normals[i0], nn);
            Vec3AddAssign(&normals[i1], nn);
            Vec3AddAssign(&normals[i2], nn);
        }
        for (Vec3 &x : normals)
            x = Vec3MulScalar(x, 1.0f / std::sqrt(Vec3LengthSq(x)));
    }
    benchmark::DoNotOptimize(p[399]);
}
BENCHMARK(BM_ClothStepPlain);

void BM_CloudUpdateAndOutput(benchmark::State &state) {
    GrIdResetForTest();
    constexpr uint32_t kPuffs = 2000;
    // A life of 1e9 against steps of 1/60 keeps puffs from ageing out, so the count stays at
    // kPuffs.
    const float force[3] = {0, 0, 1}, accel[3] = {0, 0, -0.5f}, life[2] = {1e9f, 1e9f};
    HGrCloud h = GrCloudCreate(0, force, 0.5f, accel, 0.1f, life, 0.0f, nullptr, GR_CLOUD_QUADS);
    GrCloud *c = GrCloudFromHandle(h);
    const float times[2] = {0, 1e9f};
    const uint32_t colours[2] = {0xFFFFFFFFu, 0x00FF8000u};
    GrCloudSetColours(h, 2, times, colours);
    GrRandSeedForTest(3);
    for (uint32_t i = 0; i < kPuffs; ++i)
        ArrayPush(&c->puffs, GrCloudPuff{GrRandomInShape(0.0f, 5.0f), GrRandomInShape(0.0f, 1.0f), {0, 0, 0.5f},
                                         1.0f, 0.0f, 1e9f, i & 15});
    // Four vertices and six indices per puff; the highest vertex number, 7,999, fits the 16-bit
    // indices.
    std::vector<GrFxVertex> vertices(4 * kPuffs);
    std::vector<uint16_t> indices(6 * kPuffs);
    GrTransform m, view;
    GrMatrixIdentity(&m);
    GrMatrixIdentity(&view);
    uint32_t transformed = 0;
    for (auto _ : state) {
        GrCloudUpdate(h, nullptr, 1.0f / 60.0f, 0, nullptr);
        c->OutputVertices(4 * kPuffs, vertices.data(), kGrFxVertexFormat, 6 * kPuffs, indices.data(), &m, &view,
                          &transformed, 0x20000);
        benchmark::DoNotOptimize(vertices.data());
    }
    // The rate flag divides by elapsed seconds and kInvert flips the result. For 1,000 iterations
    // in 0.02 s: 0.002 / 0.02 = 0.1, inverted to 10 ns per puff.
    state.counters["ns_per_puff"] = benchmark::Counter(double(state.iterations()) * kPuffs * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    HandleClose(HandleOf(h));
}
BENCHMARK(BM_CloudUpdateAndOutput);

}  // namespace

BENCHMARK_MAIN();
