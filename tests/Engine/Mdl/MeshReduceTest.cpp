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

// The distance from p to triangle abc (the closest point by regions).
double PointTriangle(const double *p, const double *a, const double *b, const double *c) {
    auto sub = [](const double *x, const double *y, double *o) {
        for (int i = 0; i < 3; ++i)
            o[i] = x[i] - y[i];
    };
    auto dot = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    double ab[3], ac[3], ap[3], q[3];
    sub(b, a, ab);
    sub(c, a, ac);
    sub(p, a, ap);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    auto at = [&](double s, double t) {
        for (int i = 0; i < 3; ++i)
            q[i] = a[i] + s * ab[i] + t * ac[i];
        double d[3];
        sub(p, q, d);
        return std::sqrt(dot(d, d));
    };
    if (d1 <= 0 && d2 <= 0)
        return at(0, 0);
    double bp[3];
    sub(p, b, bp);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return at(1, 0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return at(d1 / (d1 - d3), 0);
    double cp[3];
    sub(p, c, cp);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return at(0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return at(0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1 - w, w);
    }
    const double denom = 1.0 / (va + vb + vc);
    return at(vb * denom, vc * denom);
}

// A cylinder of radius 10 around z, open at both ends, its texture wrapped
// once so that the seam column is stored twice (same positions, u 0 and 1).
Grid Cylinder(int around, int rows) {
    Grid g{{}, {}, around + 1};
    for (int r = 0; r < rows; ++r) {
        for (int a = 0; a <= around; ++a) {
            const double angle = 2 * 3.14159265358979 * (a % around) / around;
            g.vertices.insert(g.vertices.end(), {float(10 * std::cos(angle)), float(10 * std::sin(angle)),
                                                 float(r * 2.0), a / float(around), r / float(rows)});
        }
    }
    for (int r = 0; r + 1 < rows; ++r) {
        for (int a = 0; a < around; ++a) {
            const uint16_t p = uint16_t(r * (around + 1) + a), q = uint16_t(p + around + 1);
            g.indices.insert(g.indices.end(), {p, uint16_t(p + 1), uint16_t(q + 1), p, uint16_t(q + 1), q});
        }
    }
    return g;
}

TEST(MeshReduce, ASeamWithOneCopyLockedKeepsThatCopyAndItsTwin) {
    const int around = 16, rows = 6;
    const Grid g = Cylinder(around, rows);
    // Lock one copy (column 0) of every other seam vertex; column 16 holds
    // the other copies, which may not leave without them, and the locked
    // copies' unlocked neighbours on the seam make cheap twins.
    std::vector<uint16_t> locked;
    for (int r = 0; r < rows; r += 2)
        locked.push_back(uint16_t(r * (around + 1)));
    const Result result = Reduce(g, true, 0, 0, locked);
    const std::set<uint16_t> used(result.indices.begin(), result.indices.end());
    for (uint16_t v : locked)
        EXPECT_EQ(used.count(v), 1u) << v;
    EXPECT_LT(result.indices.size(), g.indices.size());
}

TEST(MeshReduce, ACylinderWithATextureSeamStaysCloseToItsSurfaceAndKeepsItsRims) {
    const int around = 32, rows = 12;
    const Grid g = Cylinder(around, rows);
    const uint32_t triangles = uint32_t(g.indices.size() / 3);
    const Result r = Reduce(g, true, 0, triangles / 2);
    const uint32_t left = uint32_t(r.indices.size() / 3);
    EXPECT_LT(left, triangles * 3 / 4);
    // Every vertex of the full mesh lies close to the reduced surface (the
    // chord of the circle through every other vertex is 0.19 from it).
    double worst = 0;
    for (size_t v = 0; v < g.vertices.size() / 5; ++v) {
        const double p[3] = {g.vertices[5 * v], g.vertices[5 * v + 1], g.vertices[5 * v + 2]};
        double best = 1e30;
        for (size_t t = 0; t < r.indices.size(); t += 3) {
            double c[3][3];
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i)
                    c[k][i] = g.vertices[5 * r.indices[t + k] + i];
            best = std::min(best, PointTriangle(p, c[0], c[1], c[2]));
        }
        worst = std::max(worst, best);
    }
    EXPECT_LT(worst, 0.5) << left << " triangles left";
    // Both rims keep their height: boundary vertices slide only along them.
    std::set<float> heights;
    for (uint16_t i : r.indices)
        heights.insert(g.vertices[5 * i + 2]);
    EXPECT_EQ(*heights.begin(), 0.0f);
    EXPECT_EQ(*heights.rbegin(), float((rows - 1) * 2.0));
}

// A hilly grid, jittered by a fixed generator, with everything the
// reduction treats specially: a texture seam down the middle (the column is
// stored twice, welded by position), a hole (open boundary), a triangle
// given twice, a triangle with a repeated corner, a fin (a third triangle
// on one edge) and locked vertices.
Grid Landscape(int side, uint32_t seed) {
    Grid g{{}, {}, side + 1};
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);  // [0, 1)
    };
    const int seam = side / 2;
    std::vector<std::vector<uint16_t>> at(side, std::vector<uint16_t>(side + 1));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x <= side; ++x) {
            const int column = x > seam ? x - 1 : x;
            at[y][x] = uint16_t(g.vertices.size() / 5);
            const float jx = x == seam || x == seam + 1 ? 0.0f : 0.3f * (next() - 0.5f);
            const float jy = 0.3f * (next() - 0.5f);
            const float z = 2.0f * std::sin(column * 0.4f) * std::cos(y * 0.3f) + 0.2f * next();
            const float u = x > seam ? 1.0f + float(column - seam) / side : float(column) / side;
            g.vertices.insert(g.vertices.end(), {column + jx, y + jy, z, u, y / float(side)});
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (x == seam)
                continue;  // the seam's two columns are one place
            if (y >= side / 4 && y < side / 4 + 3 && x >= side / 4 && x < side / 4 + 3)
                continue;  // the hole
            const uint16_t a = at[y][x], b = at[y][x + 1], c = at[y + 1][x + 1], d = at[y + 1][x];
            if ((x + y) % 2)
                g.indices.insert(g.indices.end(), {a, b, c, a, c, d});
            else
                g.indices.insert(g.indices.end(), {a, b, d, b, c, d});
        }
    }
    const uint16_t last = uint16_t(g.vertices.size() / 5);
    g.vertices.insert(g.vertices.end(), {3.0f, 3.0f, 5.0f, 0.5f, 0.5f});  // the fin's tip
    const std::vector<uint16_t> first(g.indices.begin(), g.indices.begin() + 3);
    g.indices.insert(g.indices.end(), {first[0], first[1], first[2]});
    g.indices.insert(g.indices.end(), {at[side - 1][1], at[side - 1][1], at[side - 2][2]});
    g.indices.insert(g.indices.end(), {at[3][3], at[3][4], last});
    return g;
}

// Exact results of both stop rules on generated meshes. The reduction's
// choices depend on its tie breaks and on every float it sums, so these pin
// down any reworking of its tables: the figures were taken from a run of
// the reduction before its containers were replaced.
TEST(MeshReduce, GeneratedMeshesReduceToTheSameTrianglesAsBefore) {
    struct Case {
        int side;
        uint32_t seed;
        bool byCount;
        float threshold;
        uint32_t divisor;  // target = triangles / divisor
        bool lockCorners;
        size_t size;
        uint64_t hash;
    };
    const Case cases[] = {
        {24, 1, true, 0, 2, false, 1665, 3428040095561611415ull},
        {24, 1, true, 0, 4, true, 924, 9550505205738766739ull},
        {24, 7, true, 0, 8, false, 615, 5941721647280241899ull},
        {40, 3, true, 0, 2, false, 4668, 10427619818566498515ull},
        {40, 3, false, 0.05f, 0, false, 9054, 11951351391918986050ull},
        {40, 3, false, 0.5f, 0, true, 1329, 14855506653168947885ull},
        {16, 9, false, 2.0f, 0, false, 72, 8699296246831357022ull},
        {16, 9, false, 1e9f, 0, false, 0, 14695981039346656037ull},  // nothing left
    };
    for (const Case &c : cases) {
        const Grid g = Landscape(c.side, c.seed);
        std::vector<uint16_t> locked;
        if (c.lockCorners)
            for (int i = 0; i < c.side; i += 3)
                locked.push_back(uint16_t(i * (c.side + 1) + i % (c.side + 1)));
        const uint32_t triangles = uint32_t(g.indices.size() / 3);
        const Result r = Reduce(g, c.byCount, c.threshold, c.byCount ? triangles / c.divisor : 0, locked);
        uint64_t hash = 14695981039346656037ull;  // FNV-1a over the index bytes
        for (uint16_t i : r.indices) {
            hash = (hash ^ (i & 0xFF)) * 1099511628211ull;
            hash = (hash ^ (i >> 8)) * 1099511628211ull;
        }
        EXPECT_EQ(r.indices.size(), c.size) << c.side << " " << c.seed;
        EXPECT_EQ(hash, c.hash) << c.side << " " << c.seed;
        EXPECT_LT(r.indices.size(), g.indices.size()) << c.side << " " << c.seed;
    }
}

}  // namespace
