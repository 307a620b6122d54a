// Expansion of the cloth block of the compact mesh chunk: every compact
// cloth record becomes the record the cloth runtime reads, with the locked
// vertices first, the constraint edges and their rest lengths, optional
// bending edges, a reduced level with its own edges, and the binding of every
// vertex the reduced level leaves out to its nearest reduced triangle.
//
// Cloth records are downloaded data: every count is checked against the
// block before an array is read, and a record that the expansion cannot
// make sense of (indices outside the vertices, a free vertex no triangle
// uses, an edge of no length, a lock weight on a locked vertex) fails the
// whole block, so the mesh chunk is reported and left out rather than
// written with a cloth the simulation would tear apart.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kCompactHead = 31;
constexpr float kShortestEdge = 0.001f;

// The compact record, its arrays pointing into the block.
struct CompactCloth {
    const uint8_t *head;
    uint32_t a0, a1, flags, bending, sets, vertexCount, indexCount, lockedCount, records36, weightCount;
    uint32_t stride, wordCount;
    const uint8_t *words0, *words1, *vertexWords, *vertices, *indices, *extra, *weights;
};

// False when the record's head or arrays run past the reader.
bool ReadCompact(ByteReader *in, CompactCloth *c) {
    const uint8_t *h = in->Take(kCompactHead);
    if (!h)
        return false;
    c->head = h;
    c->a0 = LeU32(h);
    c->a1 = LeU32(h + 4);
    c->flags = h[12];
    c->bending = h[18];
    c->sets = h[19];
    c->vertexCount = LeU16(h + 20);
    c->indexCount = LeU32(h + 22);
    c->lockedCount = LeU16(h + 26);
    c->records36 = h[28];
    c->weightCount = LeU16(h + 29);
    c->stride = 12 + 8 * c->sets;
    c->wordCount = (c->flags & kMdlClothEveryVertexWord) ? c->vertexCount : c->lockedCount;
    c->words0 = in->Take(4 * uint64_t(c->a0));
    c->words1 = c->words0 ? in->Take(4 * uint64_t(c->a1)) : nullptr;
    c->vertexWords = c->words1 ? in->Take(4 * uint64_t(c->wordCount)) : nullptr;
    c->vertices = c->vertexWords ? in->Take(uint64_t(c->vertexCount) * c->stride) : nullptr;
    c->indices = c->vertices ? in->Take(2 * uint64_t(c->indexCount)) : nullptr;
    c->extra = c->indices ? in->Take(36 * uint64_t(c->records36)) : nullptr;
    c->weights = c->extra ? in->Take(3 * uint64_t(c->weightCount)) : nullptr;
    return c->weights != nullptr;
}

struct Position {
    float v[3];
};

Position PositionOf(const Bytes &vertices, uint32_t stride, uint32_t vertex) {
    Position p;
    memcpy(p.v, vertices.data() + uint64_t(vertex) * stride, 12);
    return p;
}

// Constraint edges of a triangle list in the order they first appear: each
// triangle's three edges, then (bending) the pairs of opposite vertices
// across each edge that has a neighbour by vertex indices.
struct EdgeList {
    std::vector<uint16_t> pairs;  // two a stored edge
    std::vector<float> lengths;
};

// False when an edge that needs a constraint has a length of 0.001 or less
// (or none at all).
bool BuildEdges(const Bytes &vertices, uint32_t stride, uint32_t vertexCount, const std::vector<uint16_t> &indices,
                uint32_t lockedCount, bool bending, EdgeList *out) {
    MeshAdjacency adjacency;
    MeshAdjacencyBuild(stride, vertexCount,
                       MeshAdjacencyInput{vertices.data(), uint32_t(indices.size()), indices.data(), 0.1f, &adjacency});
    std::unordered_map<uint32_t, uint32_t> seen;
    std::vector<uint32_t> order;
    auto add = [&](uint32_t a, uint32_t b) {
        const uint32_t key = std::min(a, b) << 16 | std::max(a, b);
        if (seen.emplace(key, uint32_t(order.size())).second)
            order.push_back(key);
    };
    const uint32_t triangles = uint32_t(indices.size() / 3);
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint16_t *v = &indices[3 * uint64_t(t)];
        for (uint32_t k = 0; k < 3; ++k)
            add(v[k], v[(k + 1) % 3]);
        if (!bending)
            continue;
        for (uint32_t k = 0; k < 3; ++k) {
            const int32_t n = adjacency.attribute.data[3 * t + k];
            if (n < 0)
                continue;
            const uint32_t a = v[k], b = v[(k + 1) % 3];
            const uint16_t *w = &indices[3 * uint64_t(n)];
            const bool holds = std::count(w, w + 3, a) && std::count(w, w + 3, b);
            const uint16_t *other = std::find_if(w, w + 3, [a, b](uint16_t x) { return x != a && x != b; });
            if (!holds || other == w + 3 || *other == v[(k + 2) % 3])
                continue;
            add(v[(k + 2) % 3], *other);
        }
    }
    for (uint32_t key : order) {
        const uint32_t a = key >> 16, b = key & 0xFFFF;
        if (b < lockedCount)
            continue;  // both ends locked: the model moves them, nothing to hold
        const Position p = PositionOf(vertices, stride, a), q = PositionOf(vertices, stride, b);
        double squared = 0.0;
        for (int i = 0; i < 3; ++i)
            squared += (double(q.v[i]) - p.v[i]) * (double(q.v[i]) - p.v[i]);
        const float length = float(std::sqrt(squared));
        if (!(length > kShortestEdge) || !std::isfinite(length))
            return false;
        out->pairs.push_back(uint16_t(a));
        out->pairs.push_back(uint16_t(b));
        out->lengths.push_back(length);
    }
    return out->lengths.size() <= 0xFFFF;
}

double TriangleArea(const double *p, const double *a, const double *b) {
    const double u[3] = {a[0] - p[0], a[1] - p[1], a[2] - p[2]}, w[3] = {b[0] - p[0], b[1] - p[1], b[2] - p[2]};
    const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// Binds vertex to the reduced triangle whose barycentric reconstruction
// (corner weights from the areas opposite each corner) lies nearest, the
// first one on ties.
void Bind(const Bytes &vertices, uint32_t stride, uint32_t vertex, const std::vector<uint16_t> &reduced,
          float weights[3], uint16_t corners[3]) {
    auto load = [&](uint32_t v, double *out) {
        const Position p = PositionOf(vertices, stride, v);
        for (int i = 0; i < 3; ++i)
            out[i] = p.v[i];
    };
    double p[3];
    load(vertex, p);
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    for (size_t t = 0; t + 3 <= reduced.size(); t += 3) {
        double c[3][3];
        for (int k = 0; k < 3; ++k)
            load(reduced[t + k], c[k]);
        const double area[3] = {TriangleArea(p, c[1], c[2]), TriangleArea(p, c[2], c[0]), TriangleArea(p, c[0], c[1])};
        const double sum = area[0] + area[1] + area[2];
        double w[3] = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};  // a point on a triangle of no size
        if (sum > 0.0) {
            for (int k = 0; k < 3; ++k)
                w[k] = area[k] / sum;
        }
        double squared = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double r = w[0] * c[0][i] + w[1] * c[1][i] + w[2] * c[2][i];
            squared += (r - p[i]) * (r - p[i]);
        }
        if (!found || squared < best) {
            found = true;
            best = squared;
            for (int k = 0; k < 3; ++k) {
                weights[k] = float(w[k]);
                corners[k] = reduced[t + k];
            }
        }
    }
}

// One compact record into its bloated form, appended to out.
bool ExpandRecord(const CompactCloth &c, Bytes *out) {
    const uint32_t V = c.vertexCount, I = c.indexCount, L = c.lockedCount;
    // The reducer's and the vertex format's limits: eight coordinate sets.
    if (!V || !I || I % 3 || L > V || c.sets > 8)
        return false;
    std::vector<uint16_t> indices(I);
    for (uint32_t i = 0; i < I; ++i) {
        indices[i] = LeU16(c.indices + 2 * uint64_t(i));
        if (indices[i] >= V)
            return false;
    }
    const bool reducedWanted = !(c.flags & kMdlClothNoReduced) && V != L;
    if (reducedWanted && L == 0)
        return false;  // nothing would hold the reduced level
    const GrFvf format = GR_FVF_POSITION | (((1u << c.sets) - 1) << 8);
    const Bytes original(c.vertices, c.vertices + uint64_t(V) * c.stride);

    // The new vertex order: without a reduced level the file's; with one the
    // locked vertices first, then in order of first use by the reduced
    // triangles, then by the full ones.
    std::vector<uint16_t> reduced;
    std::vector<uint32_t> newOf(V);
    for (uint32_t v = 0; v < V; ++v)
        newOf[v] = v < L || !reducedWanted ? v : 0xFFFFFFFFu;
    if (reducedWanted) {
        // A position that is not finite has no place in a simulated cloth:
        // refused before the reducer, whose costs it would poison.
        for (uint32_t v = 0; v < V; ++v) {
            const Position p = PositionOf(original, c.stride, v);
            if (!std::isfinite(p.v[0]) || !std::isfinite(p.v[1]) || !std::isfinite(p.v[2]))
                return false;
        }
        MeshAdjacency adjacency;
        MeshAdjacencyBuild(c.stride, V, MeshAdjacencyInput{original.data(), I, indices.data(), 0.1f, &adjacency});
        std::vector<uint16_t> locked(L);
        for (uint32_t v = 0; v < L; ++v)
            locked[v] = uint16_t(v);
        const MeshReduceInput input{format, V, original.data(), I, indices.data(), L, locked.data(), &adjacency,
                                    100.0f, 100.0f};
        CArray<uint16_t> list;
        MeshReduceCount(input, I / 6, &list);
        reduced.assign(list.data, list.data + list.count);
        if (reduced.empty())
            return false;  // nothing left of the triangles to hold a level
    }
    uint32_t next = reducedWanted ? L : V;
    for (const std::vector<uint16_t> *list : {&reduced, &indices}) {
        for (uint16_t v : *list) {
            if (newOf[v] == 0xFFFFFFFFu)
                newOf[v] = next++;
        }
    }
    if (next != V)
        return false;  // a free vertex that no triangle uses: nothing would move it
    std::vector<uint32_t> oldOf(V);
    for (uint32_t v = 0; v < V; ++v)
        oldOf[newOf[v]] = v;
    Bytes vertices(original.size());
    for (uint32_t v = 0; v < V; ++v)
        memcpy(vertices.data() + uint64_t(v) * c.stride, original.data() + uint64_t(oldOf[v]) * c.stride, c.stride);
    for (uint16_t &v : indices)
        v = uint16_t(newOf[v]);
    uint32_t R = 0;
    for (uint16_t &v : reduced) {
        v = uint16_t(newOf[v]);
        R = std::max<uint32_t>(R, v + 1u);
    }

    // Lock weights of the free vertices, by their new numbers.
    std::vector<float> weights(c.weightCount ? V - L : 0, 0.0f);
    for (uint32_t w = 0; w < c.weightCount; ++w) {
        const uint8_t *e = c.weights + 3 * uint64_t(w);
        const uint32_t vertex = LeU16(e);
        if (vertex >= V || newOf[vertex] < L)
            return false;  // no such vertex, or a locked one
        weights[newOf[vertex] - L] = e[2] / 255.0f;
    }

    EdgeList edges, reducedEdges;
    if (!BuildEdges(vertices, c.stride, V, indices, L, c.bending != 0, &edges))
        return false;
    bool hasReduced = reducedWanted;
    if (hasReduced && !BuildEdges(vertices, c.stride, V, reduced, L, c.bending != 0, &reducedEdges))
        return false;
    if (hasReduced && !MdlClothValidate(R, uint32_t(reduced.size()), reduced.data(), L)) {
        hasReduced = false;
        reducedEdges = EdgeList{};
        reduced.clear();
    }
    const uint32_t bindings = hasReduced ? V - R : 0;
    std::vector<float> bindingWeights(3 * uint64_t(bindings));
    std::vector<uint16_t> bindingCorners(3 * uint64_t(bindings));
    for (uint32_t b = 0; b < bindings; ++b)
        Bind(vertices, c.stride, R + b, reduced, &bindingWeights[3 * b], &bindingCorners[3 * b]);

    const uint8_t *h = c.head;
    MdlPut(out, h, 12);
    out->push_back(uint8_t(hasReduced ? c.flags : c.flags | kMdlClothNoReduced));
    MdlPut(out, h + 13, 7);  // carried word and byte, bending flag, coordinate sets
    MdlPutU16(out, uint16_t(V));
    MdlPutU32(out, I);
    MdlPutU32(out, L);
    MdlPutU32(out, c.records36);
    MdlPutU16(out, uint16_t(weights.size()));
    MdlPutU16(out, uint16_t(edges.lengths.size()));
    MdlPutU16(out, uint16_t(reducedEdges.lengths.size()));
    MdlPutU16(out, uint16_t(reducedWanted ? R : 0));
    MdlPutU32(out, uint32_t(reduced.size()));
    MdlPut(out, c.words0, 4 * uint64_t(c.a0));
    MdlPut(out, c.words1, 4 * uint64_t(c.a1));
    for (uint32_t w = 0; w < c.wordCount; ++w)
        MdlPut(out, c.vertexWords + 4 * uint64_t(c.wordCount == V ? oldOf[w] : w), 4);
    MdlPut(out, vertices.data(), vertices.size());
    for (uint16_t v : indices)
        MdlPutU16(out, v);
    MdlPut(out, c.extra, 36 * uint64_t(c.records36));
    auto putFloats = [out](const std::vector<float> &values) {
        for (float f : values) {
            uint32_t bits;
            memcpy(&bits, &f, 4);
            MdlPutU32(out, bits);
        }
    };
    putFloats(weights);
    for (const EdgeList *e : {&edges, &reducedEdges}) {
        for (uint16_t v : e->pairs)
            MdlPutU16(out, v);
        putFloats(e->lengths);
    }
    for (uint16_t v : reduced)
        MdlPutU16(out, v);
    putFloats(bindingWeights);
    for (uint16_t v : bindingCorners)
        MdlPutU16(out, v);
    return true;
}

}  // namespace

uint32_t MdlClothValidate(uint32_t vertexCount, uint32_t indexCount, const uint16_t *indices, uint32_t lockedCount) {
    ASSERTMSG(indexCount && indexCount % 3 == 0, "MdlClothValidate: index count not a nonzero multiple of 3");
    ASSERTMSG(indices, "MdlClothValidate: no indices");
    ASSERTMSG(lockedCount, "MdlClothValidate: no locked vertex");
    if (!indexCount || indexCount % 3 || !indices || !lockedCount)
        return 0;
    for (uint32_t i = 0; i < indexCount; ++i) {
        ASSERTMSG(indices[i] < vertexCount, "MdlClothValidate: index beyond the vertices");
        if (indices[i] >= vertexCount)
            return 0;
    }
    // Every locked vertex must take part.
    std::vector<uint8_t> used(vertexCount, 0);
    for (uint32_t i = 0; i < indexCount; ++i)
        used[indices[i]] = 1;
    for (uint32_t v = 0; v < lockedCount; ++v) {
        if (v >= vertexCount || !used[v])
            return 0;
    }
    // The edges in order of first appearance, and each vertex's edges.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::unordered_map<uint32_t, uint32_t> seen;
    std::vector<std::vector<uint32_t>> edgesOf(vertexCount);
    for (uint32_t t = 0; t < indexCount; t += 3) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t a = std::min(indices[t + k], indices[t + (k + 1) % 3]);
            const uint32_t b = std::max(indices[t + k], indices[t + (k + 1) % 3]);
            if (!seen.emplace(a << 16 | b, uint32_t(edges.size())).second)
                continue;
            edgesOf[a].push_back(uint32_t(edges.size()));
            if (b != a)
                edgesOf[b].push_back(uint32_t(edges.size()));
            edges.push_back({a, b});
        }
    }
    // Everything reachable from a locked vertex (a stack, not recursion: a
    // long strip would be as deep as it is long).
    std::vector<uint8_t> vertexMarked(vertexCount, 0), edgeMarked(edges.size(), 0);
    std::vector<uint32_t> stack;
    for (uint32_t v = 0; v < lockedCount; ++v) {
        if (vertexMarked[v])
            continue;
        vertexMarked[v] = 1;
        stack.push_back(v);
        while (!stack.empty()) {
            const uint32_t at = stack.back();
            stack.pop_back();
            for (uint32_t e : edgesOf[at]) {
                edgeMarked[e] = 1;
                const uint32_t other = edges[e].first == at ? edges[e].second : edges[e].first;
                if (!vertexMarked[other]) {
                    vertexMarked[other] = 1;
                    stack.push_back(other);
                }
            }
        }
    }
    for (size_t e = 0; e < edges.size(); ++e) {
        if (!edgeMarked[e]) {
            LogPrintf(2, "Cloth edge (%u, %u) is not connected to a locked vertex.", edges[e].first, edges[e].second);
            return 0;
        }
    }
    return 1;
}

bool MdlDecompCloth(const uint8_t *head, const uint8_t *records, std::vector<uint8_t> *out) {
    const uint32_t size = LeU32(head), count = LeU32(head + 4);
    if (!count)
        return false;
    ByteReader in(records, size);
    for (uint32_t r = 0; r < count; ++r) {
        CompactCloth c;
        if (!ReadCompact(&in, &c) || !ExpandRecord(c, out))
            return false;
    }
    // The records must fill the block exactly.
    return in.Left() == 0;
}
