// Mesh reduction: a flat grid keeps its outline, area and winding however far
// it is reduced; locked vertices stay; the stop rules and shared triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Engine/Mdl/MdlInt.h"

namespace {

struct Grid {
    std::vector<float> vertices;  // position, then u and v
    std::vector<uint16_t> indices;
    int side;
};

// side x side vertices one unit apart on z = 0, coordinates from position.
Grid MakeGrid(int side) {
    Grid g{{}, {}, side};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            g.vertices.insert(g.vertices.end(), {float(x), float(y), 0.0f, x / float(side), y / float(side)});
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            const uint16_t a = uint16_t(y * side + x);
            g.indices.insert(g.indices.end(), {a, uint16_t(a + 1), uint16_t(a + side + 1)});
            g.indices.insert(g.indices.end(), {a, uint16_t(a + side + 1), uint16_t(a + side)});
        }
    }
    return g;
}

struct Result {
    std::vector<uint16_t> indices;
};

Result Reduce(const Grid &g, bool byCount, float threshold, uint32_t target, std::vector<uint16_t> locked = {}) {
    MeshAdjacency adjacency;
    const uint32_t count = uint32_t(g.vertices.size() / 5);
    MeshAdjacencyBuild(20, count, MeshAdjacencyInput{g.vertices.data(), uint32_t(g.indices.size()), g.indices.data(),
                                                     0.1f, &adjacency});
    const MeshReduceInput input{GR_FVF_POSITION | GR_FVF_TEX0, count, g.vertices.data(), uint32_t(g.indices.size()),
                                g.indices.data(), uint32_t(locked.size()), locked.data(), &adjacency, 100.0f, 100.0f};
    CArray<uint16_t> out;
    if (byCount)
        MeshReduceCount(input, target, &out);
    else
        MeshReduceToError(input, threshold, &out);
    return Result{std::vector<uint16_t>(out.data, out.data + out.count)};
}

// Signed area in the plane of each triangle (counter-clockwise positive).
std::vector<double> Areas(const Grid &g, const std::vector<uint16_t> &indices) {
    std::vector<double> out;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const float *a = &g.vertices[5 * indices[t]], *b = &g.vertices[5 * indices[t + 1]],
                    *c = &g.vertices[5 * indices[t + 2]];
        out.push_back(0.5 * ((b[0] - a[0]) * double(c[1] - a[1]) - (c[0] - a[0]) * double(b[1] - a[1])));
    }
    return out;
}

TEST(MeshReduce, AFlatGridKeepsItsOutlineAreaAndWindingAtEveryStop) {
    const Grid g = MakeGrid(12);
    const uint32_t triangles = uint32_t(g.indices.size() / 3);
    const struct Case {
        const char *what;
        bool byCount;
        float threshold;
        uint32_t target;
    } cases[] = {{"to an error", false, 0.5f, 0}, {"to half the triangles", true, 0, triangles / 2},
                 {"to a quarter", true, 0, triangles / 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Reduce(g, c.byCount, c.threshold, c.target, {uint16_t(5 * 12 + 5)});
        ASSERT_EQ(r.indices.size() % 3, 0u);
        const uint32_t left = uint32_t(r.indices.size() / 3);
        EXPECT_LT(left, triangles);
        if (c.byCount) {
            EXPECT_GE(left, c.target);  // at most (triangles - target) / 2 collapses
        }
        double total = 0;
        for (double a : Areas(g, r.indices)) {
            // Nothing flipped; a collapse that leaves a sliver costs four
            // times as much, which on a plane is still nothing, so slivers
            // of no area may stay.
            EXPECT_GE(a, 0.0);
            total += a;
        }
        EXPECT_NEAR(total, 121.0, 1e-3);
        const std::set<uint16_t> used(r.indices.begin(), r.indices.end());
        for (uint16_t corner : {0, 11, 132, 143, 65})  // the corners and the locked vertex
            EXPECT_EQ(used.count(corner), 1u) << corner;
    }
}

TEST(MeshReduce, NothingCollapsesAtThresholdZeroOrWhenEveryVertexIsLocked) {
    const Grid g = MakeGrid(5);
    EXPECT_EQ(Reduce(g, false, 0.0f, 0).indices, g.indices);
    std::vector<uint16_t> all;
    for (uint16_t v = 0; v < 25; ++v)
        all.push_back(v);
    EXPECT_EQ(Reduce(g, false, 1e9f, 0, all).indices, g.indices);
    EXPECT_EQ(Reduce(g, true, 0, 1000, {}).indices, g.indices);  // a target above the count
}

TEST(MeshReduce, IdenticalTrianglesShareOneFace) {
    Grid g = MakeGrid(3);
    const std::vector<uint16_t> first(g.indices.begin(), g.indices.begin() + 3);
    g.indices.insert(g.indices.end(), {first[1], first[2], first[0]});  // the same three vertices
    const Result r = Reduce(g, false, 0.0f, 0);
    EXPECT_EQ(r.indices.size(), g.indices.size() - 3);
}

}  // namespace
