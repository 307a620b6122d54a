// Mesh adjacency and welding: the welding rules on small cases, and the
// neighbour lists of larger meshes against a brute-force edge matcher over
// the same weld sets.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Engine/Mdl/MdlInt.h"

namespace {

// Builds adjacency for small and generated meshes and compares the weld sets and neighbour lists
// with expected values or with a slow matcher. A mesh goes in as bare positions and a triangle
// list. Out come the weld sets, stored as a member count followed by the members, and two
// neighbour lists with one slot per triangle edge: one matches edges by vertex index, the other by
// weld set, and -1 means no neighbour. Slot 3 * t + c belongs to the edge from corner c of
// triangle t to its next corner.
struct Mesh {
    std::vector<float> positions;  // 3 a vertex
    std::vector<uint16_t> indices;
};

// The stride of 12 bytes is three floats, matching the tightly packed positions. The returned
// number counts repeated triangles: 0 for the closed tetrahedron, 1 after one of its triangles is
// added again.
uint32_t Build(const Mesh &m, MeshAdjacency *adjacency, float tolerance = 0.1f) {
    return MeshAdjacencyBuild(12, uint32_t(m.positions.size() / 3),
                              MeshAdjacencyInput{m.positions.data(), uint32_t(m.indices.size()), m.indices.data(),
                                                 tolerance, adjacency});
}

std::vector<uint16_t> WeldSets(const MeshAdjacency &a) {
    return std::vector<uint16_t>(a.weldSets.data, a.weldSets.data + a.weldSets.count);
}

TEST(MeshAdjacency, VerticesWeldWithinTheToleranceAndOnlyFromTheirOwnCellOrTheTwoAbove) {
    // In {3, 3, 2, 0} the leading 3 is the count and 3, 2, 0 are the members; vertex 1 is alone
    // and not listed. The two one-cell cases are both 0.07 apart and differ only in vertex order,
    // so welding depends on that order. With 0, 0.09 and 0.18 the last vertex is near the second
    // but 0.18 from the first member, and stays out.
    const struct Case {
        const char *what;
        std::vector<float> positions;
        std::vector<uint16_t> sets;
    } cases[] = {
        {"0.05 apart", {0, 0, 0, 0.05f, 0, 0}, {2, 1, 0}},
        {"0.11 apart", {0, 0, 0, 0.11f, 0, 0}, {}},
        {"a later vertex one cell above", {0.95f, 0, 0, 1.02f, 0, 0}, {}},
        {"a later vertex one cell below", {1.02f, 0, 0, 0.95f, 0, 0}, {2, 1, 0}},
        {"three together, the newest first", {5, 5, 5, 9, 9, 9, 5.01f, 5, 5, 5, 5.02f, 5}, {3, 3, 2, 0}},
        {"the first member's position holds", {0, 0, 0, 0.09f, 0, 0, 0.18f, 0, 0}, {2, 1, 0}},
        {"huge coordinates keep their keys in range", {3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f}, {2, 1, 0}},
        {"huge negative coordinates", {-3e38f, -3e38f, -3e38f, -3e38f, -3e38f, -3e38f}, {2, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m{c.positions, {}};
        const uint16_t last = uint16_t(c.positions.size() / 3 - 1);
        // Two positions give the triangle {0, 1, 1}, four give {0, 1, 3}. Vertex 2 of the four is
        // in no triangle and still welds.
        m.indices = {0, uint16_t(last > 0 ? 1 : 0), last};
        MeshAdjacency a;
        Build(m, &a);
        EXPECT_EQ(WeldSets(a), c.sets);
    }
}

// A tetrahedron: closed, no seams.
TEST(MeshAdjacency, AClosedMeshHasEveryNeighbourAndADuplicatedTriangleIsReported) {
    Mesh m{{0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10}, {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2}};
    MeshAdjacency a;
    EXPECT_EQ(Build(m, &a), 0u);
    ASSERT_EQ(a.attribute.count, 12u);
    // Each edge is used by two triangles in opposite directions. Slot 2, for example, is edge 1 to
    // 0 of the first triangle and finds 0 to 1 in the second. With nothing welded both lists must
    // agree.
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_NE(a.attribute.data[i], -1) << i;
        EXPECT_EQ(a.attribute.data[i], a.positional.data[i]) << i;
    }
    m.indices.insert(m.indices.end(), {0, 2, 1});  // the first triangle again, same winding
    EXPECT_EQ(Build(m, &a), 1u);
}

// The brute-force matcher: the first triangle holding the reverse directed
// edge, by index and by weld set.
void ExpectBruteForce(const Mesh &m, const MeshAdjacency &a) {
    const uint32_t n = uint32_t(m.positions.size() / 3), triangles = uint32_t(m.indices.size() / 3);
    std::vector<uint32_t> set(n);
    // Lone vertices get numbers from n up, which cannot meet the set numbers counted from 0, so
    // two unwelded vertices never compare as equal.
    for (uint32_t v = 0; v < n; ++v)
        set[v] = n + v;  // alone
    // Each step skips a count and its members: {2, 1, 0} puts vertices 1 and 0 into set 0 and
    // moves on by three.
    for (uint32_t at = 0, s = 0; at < a.weldSets.count; at += 1 + a.weldSets.data[at], ++s) {
        for (uint32_t k = 1; k <= a.weldSets.data[at]; ++k)
            set[a.weldSets.data[at + k]] = s;
    }
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t from = m.indices[3 * t + c], to = m.indices[3 * t + (c + 1) % 3];
            int32_t byIndex = -1, byPosition = -1;
            // The search includes triangle t itself, as one with a repeated or welded corner can
            // hold its own reversed edge. Going upwards and keeping the first hit gives the lowest
            // triangle.
            for (uint32_t u = 0; u < triangles && (byIndex < 0 || byPosition < 0); ++u) {
                for (uint32_t d = 0; d < 3; ++d) {
                    const uint32_t a0 = m.indices[3 * u + d], b0 = m.indices[3 * u + (d + 1) % 3];
                    if (byIndex < 0 && a0 == to && b0 == from)
                        byIndex = int32_t(u);
                    if (byPosition < 0 && set[a0] == set[to] && set[b0] == set[from])
                        byPosition = int32_t(u);
                }
            }
            EXPECT_EQ(a.attribute.data[3 * t + c], byIndex) << t << " " << c;
            EXPECT_EQ(a.positional.data[3 * t + c], byPosition) << t << " " << c;
        }
    }
}

// A jittered grid whose middle column is split into two copies (a texture
// seam): the copies weld, and the seam's triangles are neighbours only by
// position.
TEST(MeshAdjacency, NeighboursMatchABruteForceMatcherOverTheWeldSets) {
    std::mt19937 rng(78);
    std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
    const int side = 12, seam = 6;
    Mesh m;
    std::vector<std::vector<uint16_t>> left(side, std::vector<uint16_t>(side)), right = left;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Vertices lie about 3 apart and move by at most 0.02 on each axis, far from the 0.1
            // tolerance, so only the exact seam copies weld.
            const float p[3] = {x * 3.0f + jitter(rng), y * 3.0f + jitter(rng), jitter(rng)};
            left[y][x] = right[y][x] = uint16_t(m.positions.size() / 3);
            m.positions.insert(m.positions.end(), p, p + 3);
            if (x == seam) {
                right[y][x] = uint16_t(m.positions.size() / 3);
                m.positions.insert(m.positions.end(), p, p + 3);
            }
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            // The quads left of the seam end on the left copy and those from the seam on start
            // with the right one, so no index is shared across it.
            const auto &g = x < seam ? left : right;
            m.indices.insert(m.indices.end(), {g[y][x], g[y][x + 1], g[y + 1][x + 1]});
            m.indices.insert(m.indices.end(), {g[y][x], g[y + 1][x + 1], g[y + 1][x]});
        }
    }
    MeshAdjacency a;
    EXPECT_EQ(Build(m, &a), 0u);
    // Each of the 12 rows stores a count and two members, 36 values in all.
    EXPECT_EQ(a.weldSets.count, uint32_t(3 * side));  // one pair per seam row
    ExpectBruteForce(m, a);
    uint32_t seamEdges = 0;
    for (uint32_t i = 0; i < a.attribute.count; ++i)
        seamEdges += a.attribute.data[i] == -1 && a.positional.data[i] != -1;
    EXPECT_EQ(seamEdges, 2u * (side - 1));  // both sides of every seam edge

    // Random triangles over few positions: shared, repeated and open edges.
    Mesh soup;
    for (int v = 0; v < 40; ++v) {
        // The pair (v % 7, v % 5) repeats after 35, so vertices 35 to 39 fall on 0 to 4 and weld
        // with them.
        const float p[3] = {float(v % 7), float(v % 5), 0.0f};
        soup.positions.insert(soup.positions.end(), p, p + 3);
    }
    std::uniform_int_distribution<int> pick(0, 39);
    for (int t = 0; t < 60; ++t) {
        // The three picks may coincide, which also brings in triangles with repeated corners; the
        // number of repeated triangles is left to chance, so the result of the build is not
        // checked.
        uint16_t a0 = uint16_t(pick(rng)), b0 = uint16_t(pick(rng)), c0 = uint16_t(pick(rng));
        soup.indices.insert(soup.indices.end(), {a0, b0, c0});
    }
    MeshAdjacency b;
    Build(soup, &b);
    ExpectBruteForce(soup, b);
}

}  // namespace
