// The transform stacks and the view test side by side with yardsticks, in
// one run:
// - a 60-bone skeleton walk (rewind to the parent, rotate, translate, read
//   the top) on the model stack, beside glm composing the same 4x4 matrices
//   in a stack of its own (when Debian's libglm-dev is installed);
// - GrBoundTestView on 100,000 random bounds against a view with two
//   occluder quads, beside a plain test of each sphere against six planes.
// Compare the items/s of each pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Engine/Gr/GrTrans.h"

#ifdef VD_HAVE_GLM
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#endif

namespace {

constexpr int kBones = 60;

struct Bone {
    uint32_t climb;  // 0 child of the previous bone, 1 its sibling, 2 its parent's sibling
    Vec3 axis;
    float angle;
    Vec3 offset;
};

// A skeleton of chains (spine, limbs, fingers) whose depth stays within the
// stack's levels.
const std::vector<Bone> &Skeleton() {
    static const std::vector<Bone> bones = [] {
        std::vector<Bone> b;
        std::mt19937 rng(60);
        std::uniform_real_distribution<float> u(-1, 1);
        uint32_t depth = 0;
        for (int j = 0; j < kBones; ++j) {
            uint32_t climb = j % 5 == 4 ? 2 : (j % 3 == 2 ? 1 : 0);
            if (climb > depth + 1)
                climb = 0;
            depth = depth + 1 - climb;
            if (depth >= 25) {
                climb = 2;
                depth -= 2;
            }
            Vec3 axis{u(rng), u(rng), u(rng) + 2};
            Vec3Normalize(&axis);
            b.push_back({climb, axis, u(rng), {u(rng) * 10, u(rng) * 10, u(rng) * 10}});
        }
        return b;
    }();
    return bones;
}

void BM_SkeletonWalk(benchmark::State &state) {
    const std::vector<Bone> &bones = Skeleton();
    float sink = 0;
    for (auto _ : state) {
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        uint32_t level = 0;
        for (const Bone &b : bones) {
            GrTransRewind(GR_TRANS_MODEL, b.climb);
            level = level + 1 - b.climb;
            GrTransRotate(GR_TRANS_MODEL, b.axis, b.angle);
            GrTransTranslate(GR_TRANS_MODEL, b.offset);
            sink += GrTransGetTop(GR_TRANS_MODEL)->m[0][3];
        }
        GrTransPop(GR_TRANS_MODEL, level + 1);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_SkeletonWalk);

#ifdef VD_HAVE_GLM
void BM_SkeletonWalkGlm(benchmark::State &state) {
    const std::vector<Bone> &bones = Skeleton();
    glm::mat4 saved[32];
    float sink = 0;
    for (auto _ : state) {
        glm::mat4 top(1.0f);
        saved[0] = top;
        uint32_t level = 0;
        for (const Bone &b : bones) {
            // Keep the top as a new level, then go back climb levels.
            saved[++level] = top;
            level -= b.climb;
            top = saved[level];
            top = glm::rotate(top, b.angle, glm::vec3(b.axis.x, b.axis.y, b.axis.z));
            top = glm::translate(top, glm::vec3(b.offset.x, b.offset.y, b.offset.z));
            sink += top[3][0];
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_SkeletonWalkGlm);
#endif

constexpr uint32_t kBounds = 100000;

struct ViewScene {
    Plane planes[5];
    float depth;
    std::vector<Plane> occluders;
    std::vector<GrBound> bounds;
};

// A view of 1000 units along +y from (0, -500, 100), two occluder quads
// standing in it, and bounds spread over a region four times its width.
const ViewScene &Scene() {
    static const ViewScene scene = [] {
        ViewScene s;
        const Vec3 eye{0, -500, 100};
        // The camera's x axis is up x forward (-x here), its y axis +z: the far
        // corners at (-1, -1), (1, -1), (1, 1), (-1, 1) of the view.
        const Vec3 c[5] = {eye, {600, 500, -300}, {-600, 500, -300}, {-600, 500, 500}, {600, 500, 500}};
        s.planes[0] = MathPlaneFromPoints(c[1], c[4], c[0]);
        s.planes[1] = MathPlaneFromPoints(c[2], c[1], c[0]);
        s.planes[2] = MathPlaneFromPoints(c[3], c[2], c[0]);
        s.planes[3] = MathPlaneFromPoints(c[4], c[3], c[0]);
        s.planes[4] = MathPlaneFromPoints(c[1], c[2], c[3]);
        s.depth = 1000;
        for (float x : {-150.0f, 200.0f}) {
            const Vec3 q[4] = {{x - 80, 0, 0}, {x + 80, 0, 0}, {x + 80, 0, 160}, {x - 80, 0, 160}};
            Plane face = MathPlaneFromPoints(q[0], q[1], q[2]);
            const bool flip = face.a * (eye.x - q[0].x) + face.b * (eye.y - q[0].y) + face.c * (eye.z - q[0].z) < 0;
            auto put = [&](Plane p) { s.occluders.push_back(flip ? Plane{-p.a, -p.b, -p.c, -p.d} : p); };
            put(face);
            for (int e = 0; e < 4; ++e)
                put(MathPlaneFromPoints(eye, q[e], q[(e + 1) % 4]));
        }
        std::mt19937 rng(100);
        std::uniform_real_distribution<float> x(-2400, 2400), y(-1500, 1500), z(-400, 600), h(1, 40);
        for (uint32_t k = 0; k < kBounds; ++k) {
            const Vec3 centre{x(rng), y(rng), z(rng)}, half{h(rng), h(rng), h(rng)};
            GrBound b;
            GrBoundFromBox(&b, Vec3Sub(centre, half), Vec3Add(centre, half));
            s.bounds.push_back(b);
        }
        return s;
    }();
    return scene;
}

void BM_BoundTestView(benchmark::State &state) {
    const ViewScene &s = Scene();
    uint32_t kept = 0;
    for (auto _ : state) {
        for (const GrBound &b : s.bounds) {
            float key;
            kept += GrBoundTestView(&b, s.planes, s.depth, uint32_t(s.occluders.size()), s.occluders.data(), &key);
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * kBounds);
    state.counters["kept"] = double(kept) / double(state.iterations());
}
BENCHMARK(BM_BoundTestView);

void BM_SixPlaneSphereTest(benchmark::State &state) {
    const ViewScene &s = Scene();
    // The five planes and the near one (the far plane moved by the depth, turned round).
    Plane six[6];
    for (int k = 0; k < 5; ++k)
        six[k] = s.planes[k];
    six[5] = {-s.planes[4].a, -s.planes[4].b, -s.planes[4].c, -s.planes[4].d - s.depth};
    uint32_t kept = 0;
    for (auto _ : state) {
        for (const GrBound &b : s.bounds) {
            const Vec3 &c = b.sphere.center;
            bool in = true;
            for (const Plane &p : six) {
                if (p.a * c.x + p.b * c.y + p.c * c.z + p.d > b.sphere.radius) {
                    in = false;
                    break;
                }
            }
            kept += in;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * kBounds);
    state.counters["kept"] = double(kept) / double(state.iterations());
}
BENCHMARK(BM_SixPlaneSphereTest);

}  // namespace

BENCHMARK_MAIN();
