// Mesh reduction: quadric-error edge collapses over an indexed triangle
// list. Vertices are never moved or created; each collapse merges one vertex
// into the other end of an edge and the result is a new index list over the
// same vertices. Seams and open boundaries are held by penalty planes,
// co-located copies collapse together, texture coordinates are kept from
// stretching and locked vertices are never removed.
//
// Equal costs leave the queue by ascending edge key, so every run gives the
// same result; the state lives in the call, so calls are independent.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <vector>

#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kBoundary = 2, kSeam = 4;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Quadric {
    float q[10] = {};  // aa ab ac ad bb bc bd cc cd dd
    float weight = 0;

    void AddPlane(const float n[3], float d, float w) {
        const float p[4] = {n[0], n[1], n[2], d};
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                q[k++] += p[i] * p[j] * w;
    }
    void Add(const Quadric &o) {
        for (int k = 0; k < 10; ++k)
            q[k] += o.q[k];
        weight += o.weight;
    }
    // sqrt(|pQp| / weight); a quadric of no area (zero-area triangles only)
    // has no error.
    float Error(const float p[3]) const {
        if (weight <= 0.0f)
            return 0.0f;
        const float x = p[0], y = p[1], z = p[2];
        const float v = q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
                        2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
        return std::sqrt(std::fabs(v) / weight);
    }
};

// What the collapse checks read of a vertex, kept apart from the sums so
// that the checks walk a compact array.
struct Point {
    float position[3];
    float uv[2];
};

struct Vertex {
    float acc[4] = {};  // w, w u, w v, w (u^2 + v^2)
    Quadric quadric;
    bool locked = false;
    uint32_t weldSet = kNone;
};

struct Face {
    uint32_t v[3];
    bool alive = true;
    float area = 0;
};

// Vertex indices are 16-bit (at most 0x10000 vertices), so an edge packs
// into 16 bytes.
struct Edge {
    uint16_t a, b;  // a < b
    float cost = 0;
    uint32_t version = 0;
    uint16_t removes = 0;
    uint8_t flags = 0;
};

uint32_t EdgeKey(uint32_t a, uint32_t b) {
    return a < b ? (a << 16 | b) : (b << 16 | a);
}

// The edges by key, open-addressed with linear probing; a removal shifts
// the entries after it back, so look-ups never pass tombstones. Keys are
// never all ones (the smaller end is below 0xFFFF).
class EdgeTable {
public:
    void Reset(uint64_t most) {
        uint64_t size = 16;
        while (size < most * 2)
            size *= 2;
        m_keys.assign(size, kEmpty);
        m_edges.resize(size);
        m_mask = size - 1;
        m_count = 0;
    }
    Edge *Find(uint32_t key) {
        const uint64_t at = Slot(key);
        return m_keys[at] == key ? &m_edges[at] : nullptr;
    }
    const Edge *Find(uint32_t key) const { return const_cast<EdgeTable *>(this)->Find(key); }
    bool Contains(uint32_t key) const { return Find(key) != nullptr; }
    // A new edge starts with no flags, cost or version.
    Edge &FindOrAdd(uint32_t a, uint32_t b) {
        const uint32_t key = EdgeKey(a, b);
        uint64_t at = Slot(key);
        if (m_keys[at] == key)
            return m_edges[at];
        if ((m_count + 1) * 2 > m_keys.size()) {
            Grow();
            at = Slot(key);
        }
        m_keys[at] = key;
        m_edges[at] = Edge{uint16_t(std::min(a, b)), uint16_t(std::max(a, b))};
        ++m_count;
        return m_edges[at];
    }
    void Erase(uint32_t key) {
        uint64_t hole = Slot(key);
        if (m_keys[hole] != key)
            return;
        --m_count;
        for (uint64_t at = (hole + 1) & m_mask; m_keys[at] != kEmpty; at = (at + 1) & m_mask) {
            const uint64_t home = Home(m_keys[at]);
            // Entries whose home lies cyclically in (hole, at] stay.
            const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
            if (stays)
                continue;
            m_keys[hole] = m_keys[at];
            m_edges[hole] = m_edges[at];
            hole = at;
        }
        m_keys[hole] = kEmpty;
    }
    template <typename Visit>
    void ForEachKey(Visit visit) const {
        for (uint32_t key : m_keys) {
            if (key != kEmpty)
                visit(key);
        }
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    uint64_t Home(uint32_t key) const { return (uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 29 & m_mask; }
    uint64_t Slot(uint32_t key) const {
        uint64_t at = Home(key);
        while (m_keys[at] != kEmpty && m_keys[at] != key)
            at = (at + 1) & m_mask;
        return at;
    }
    void Grow() {
        std::vector<uint32_t> keys;
        std::vector<Edge> edges;
        keys.swap(m_keys);
        edges.swap(m_edges);
        Reset(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == kEmpty)
                continue;
            const uint64_t at = Slot(keys[i]);
            m_keys[at] = keys[i];
            m_edges[at] = edges[i];
            ++m_count;
        }
    }
    std::vector<uint32_t> m_keys;
    std::vector<Edge> m_edges;
    uint64_t m_mask = 0;
    uint64_t m_count = 0;
};

// A queued collapse; equal costs leave by key, then version.
struct QueueItem {
    float cost;
    uint32_t key, version;
    // Lexicographic, and false both ways when a cost is not a number.
    bool operator>(const QueueItem &o) const {
        if (cost != o.cost)
            return cost > o.cost;
        if (key != o.key)
            return key > o.key;
        return version > o.version;
    }
};

[[gnu::always_inline]] inline void Cross(const float *a, const float *b, const float *c, float out[3]) {
    const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = e[1] * f[2] - e[2] * f[1];
    out[1] = e[2] * f[0] - e[0] * f[2];
    out[2] = e[0] * f[1] - e[1] * f[0];
}
[[gnu::always_inline]] inline float Length(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
[[gnu::always_inline]] inline float Dot(const float *a, const float *b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

struct Reducer {
    std::vector<Vertex> vertices;
    std::vector<Point> points;
    std::vector<std::vector<uint32_t>> incident;  // by vertex: the live faces using it
    std::vector<std::vector<uint32_t>> weldSets;
    std::vector<Face> faces;
    std::vector<uint32_t> self;  // self[v] == v: the members of a vertex in no weld set
    EdgeTable edges;
    std::vector<QueueItem> queue;  // a binary heap, cheapest first
    // Every push of a run takes the next number as the edge's version, so an
    // entry left behind by an edge that was released is never taken for the
    // edge recreated later between the same vertices.
    uint32_t pushes = 0;
    bool textured = false;
    // Working lists, kept to spare allocations.
    std::vector<uint32_t> before, after, around, keys, spare;

    // keys ascending: a radix sort, 11 bits a pass.
    void SortKeys() {
        spare.resize(keys.size());
        for (uint32_t shift = 0; shift < 32; shift += 11) {
            uint32_t count[2049] = {};
            for (uint32_t key : keys)
                ++count[(key >> shift & 0x7FF) + 1];
            for (uint32_t i = 1; i < 2049; ++i)
                count[i] += count[i - 1];
            for (uint32_t key : keys)
                spare[count[key >> shift & 0x7FF]++] = key;
            keys.swap(spare);
        }
    }

    // Whether a live face uses the three distinct vertices v.
    bool FaceExists(const uint32_t v[3]) const {
        for (uint32_t f : incident[v[0]]) {
            const uint32_t *w = faces[f].v;
            if ((w[0] == v[1] || w[1] == v[1] || w[2] == v[1]) && (w[0] == v[2] || w[1] == v[2] || w[2] == v[2]))
                return true;
        }
        return false;
    }

    struct Span {
        const uint32_t *first, *last;
        const uint32_t *begin() const { return first; }
        const uint32_t *end() const { return last; }
    };
    Span Members(uint32_t v) const {
        if (vertices[v].weldSet == kNone)
            return {&self[v], &self[v] + 1};
        const std::vector<uint32_t> &set = weldSets[vertices[v].weldSet];
        return {set.data(), set.data() + set.size()};
    }

    float TextureTerm(const Point &kept, const float t[4]) const {
        if (!textured || t[0] <= 0.0f)
            return 0.0f;
        const float u = kept.uv[0], v = kept.uv[1];
        const float inner = std::max(0.0f, ((u * u + v * v) * t[0] - 2 * (u * t[1] + v * t[2]) + t[3]) / t[0]);
        return std::sqrt(std::sqrt(inner) * t[0] * 1.4142135f * 0.15915494f) * t[0];
    }

    // Collapse check of X into K.
    bool CollapseOk(uint32_t x, uint32_t k) const {
        float oldSum = 0, uvBefore = 0, uvAfter = 0;
        for (uint32_t f : incident[x]) {
            const Face &face = faces[f];
            float n0[3];
            const float *p[3], *q[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = points[face.v[c]].position;
                q[c] = face.v[c] == x ? points[k].position : p[c];
            }
            Cross(p[0], p[1], p[2], n0);
            oldSum += Length(n0);
            auto uvArea = [&](bool after) {
                const float *t[3];
                for (int c = 0; c < 3; ++c)
                    t[c] = points[after && face.v[c] == x ? k : face.v[c]].uv;
                return 0.5f * std::fabs((t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) -
                                        (t[2][0] - t[0][0]) * (t[1][1] - t[0][1]));
            };
            if (textured)
                uvBefore += uvArea(false);
            if (face.v[0] == k || face.v[1] == k || face.v[2] == k)
                continue;  // loses a vertex: counts in the sums only
            if (textured)
                uvAfter += uvArea(true);
            float n1[3];
            Cross(q[0], q[1], q[2], n1);
            if ((oldSum >= 0.001f && Length(n1) < 0.001f) || Dot(n0, n1) < 0.001f)
                return false;
        }
        return !(textured && uvBefore * 0.6f > uvAfter);
    }

    void Cost(Edge *e) {
        const Vertex &A = vertices[e->a], &B = vertices[e->b];
        Quadric q = A.quadric;
        q.Add(B.quadric);
        float t[4];
        for (int i = 0; i < 4; ++i)
            t[i] = A.acc[i] + B.acc[i];
        const float W = q.weight, V = t[0];
        const float removeA = A.locked ? kInfinity : q.Error(points[e->b].position) * W;
        const float removeB = B.locked ? kInfinity : q.Error(points[e->a].position) * W;
        const float sum = V + W > 0.0f ? V + W : 1.0f;
        const float costA = (TextureTerm(points[e->b], t) + removeA) / sum;
        const float costB = (TextureTerm(points[e->a], t) + removeB) / sum;
        uint32_t removed = costA < costB ? e->a : e->b, kept = removed == e->a ? e->b : e->a;
        float cost = std::min(costA, costB);
        bool ok = CollapseOk(removed, kept);
        if (ok && vertices[removed].weldSet != kNone) {
            for (uint32_t m : weldSets[vertices[removed].weldSet])
                ok = ok && (m == removed || CollapseOk(m, kept));
        }
        e->cost = ok ? cost : cost * 4.0f;
        e->removes = uint16_t(removed);
    }

    void Push(const QueueItem &item) {
        queue.push_back(item);
        std::push_heap(queue.begin(), queue.end(), std::greater<QueueItem>());
    }
    void Pop() {
        std::pop_heap(queue.begin(), queue.end(), std::greater<QueueItem>());
        queue.pop_back();
    }

    void Queue(uint32_t key) {
        Edge &e = *edges.Find(key);
        Cost(&e);
        e.version = ++pushes;
        Push({e.cost, key, e.version});
    }

    bool EdgeLive(uint32_t a, uint32_t b) const {
        for (uint32_t f : incident[a]) {
            const Face &face = faces[f];
            if (face.v[0] == b || face.v[1] == b || face.v[2] == b)
                return true;
        }
        return false;
    }

    void DropFace(uint32_t f) {
        Face &face = faces[f];
        face.alive = false;
        for (uint32_t c = 0; c < 3; ++c) {
            auto &list = incident[face.v[c]];
            list.erase(std::remove(list.begin(), list.end(), f), list.end());
        }
    }

    void Neighbours(uint32_t v, std::vector<uint32_t> &out) const {
        out.clear();
        // Kept sorted and unique as it grows: the lists are short.
        for (uint32_t f : incident[v]) {
            for (uint32_t c : faces[f].v) {
                const auto at = std::lower_bound(out.begin(), out.end(), c);
                if (c != v && (at == out.end() || *at != c))
                    out.insert(at, c);
            }
        }
    }

    // X into K: faces and edges of X are found again with K.
    void Merge(uint32_t x, uint32_t k) {
        Neighbours(x, before);
        around = incident[x];
        for (uint32_t f : around) {
            Face &face = faces[f];
            if (!face.alive)
                continue;
            DropFace(f);
            uint32_t v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = face.v[c] == x ? k : face.v[c];
            if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2] || FaceExists(v))
                continue;  // degenerate, or now the same as an existing face
            memcpy(face.v, v, sizeof v);
            face.alive = true;
            for (int c = 0; c < 3; ++c)
                incident[v[c]].push_back(f);
        }
        // Edges of x move to k, keeping their flags.
        for (uint32_t other : before) {
            const Edge *e = edges.Find(EdgeKey(x, other));
            if (!e)
                continue;
            const uint32_t flags = e->flags;
            edges.Erase(EdgeKey(x, other));
            if (other != k)
                edges.FindOrAdd(other, k).flags |= flags;
        }
        edges.Erase(EdgeKey(x, k));
        vertices[k].quadric.Add(vertices[x].quadric);
        for (int i = 0; i < 4; ++i)
            vertices[k].acc[i] += vertices[x].acc[i];
        Neighbours(k, after);
        for (uint32_t other : before) {
            if (other != k && !std::binary_search(after.begin(), after.end(), other))
                edges.Erase(EdgeKey(other, k));
        }
        for (uint32_t other : after) {
            const uint32_t key = EdgeKey(other, k);
            if (edges.Contains(key))
                Queue(key);
        }
    }

    float UvDistance(uint32_t a, uint32_t b) const {
        const float du = points[a].uv[0] - points[b].uv[0], dv = points[a].uv[1] - points[b].uv[1];
        return du * du + dv * dv;
    }

    // One edge taken from the queue: false when it went back (a twin costs
    // more) and nothing collapsed.
    bool Collapse(uint32_t key) {
        const Edge edge = *edges.Find(key);
        const uint32_t removed = edge.removes, kept = removed == edge.a ? edge.b : edge.a;
        struct Twin {
            uint32_t removed, kept;
        };
        std::vector<Twin> twins;
        for (uint32_t r : Members(removed)) {
            for (uint32_t k : Members(kept)) {
                const Edge *twin = edges.Find(EdgeKey(r, k));
                if (r == k || !twin || !EdgeLive(r, k))
                    continue;
                if (vertices[r].locked) {
                    // A locked copy of the removed end cannot go with it,
                    // so the edge cannot collapse at all.
                    Edge &e = *edges.Find(key);
                    e.cost = kInfinity;
                    e.version = ++pushes;
                    Push({e.cost, key, e.version});
                    return false;
                }
                if (twin->cost > edge.cost) {
                    Edge &e = *edges.Find(key);
                    e.cost = twin->cost;
                    e.version = ++pushes;
                    Push({e.cost, key, e.version});
                    return false;
                }
                twins.push_back({r, k});
            }
        }
        for (const Twin &t : twins) {
            ASSERT(!vertices[t.removed].locked);
            around = incident[t.removed];
            for (uint32_t f : around) {
                const Face &face = faces[f];
                if (face.v[0] == t.kept || face.v[1] == t.kept || face.v[2] == t.kept)
                    DropFace(f);
            }
            Merge(t.removed, t.kept);
        }
        const Span keptSet = Members(kept);
        for (uint32_t m : Members(removed)) {
            uint32_t target = kept;
            for (uint32_t c : keptSet) {
                if (UvDistance(m, c) < UvDistance(m, target))
                    target = c;
            }
            if (target != m && incident[m].empty()) {
                // Already merged: its corners are gone, its sums go again.
                vertices[target].quadric.Add(vertices[m].quadric);
                for (int i = 0; i < 4; ++i)
                    vertices[target].acc[i] += vertices[m].acc[i];
            } else if (target != m) {
                Merge(m, target);
            }
        }
        return true;
    }

    void Build(const MeshReduceInput &in) {
        const uint8_t *data = static_cast<const uint8_t *>(in.vertices);
        const uint32_t stride = GrFvfStrideOf(in.format);
        textured = in.format & GR_FVF_TEX0;
        const uint32_t uvOffset = GrFvfStrideOf(in.format & 0xFF);
        // The storage of earlier calls is kept (see Reduction): the face
        // lists keep their capacity.
        vertices.assign(in.vertexCount, Vertex{});
        incident.resize(in.vertexCount);
        for (std::vector<uint32_t> &list : incident)
            list.clear();
        weldSets.clear();
        faces.clear();
        queue.clear();
        pushes = 0;
        points.assign(in.vertexCount, Point{});
        self.resize(in.vertexCount);
        for (uint32_t v = 0; v < in.vertexCount; ++v)
            self[v] = v;
        edges.Reset(in.indexCount / 2 + 1);
        for (uint32_t v = 0; v < in.vertexCount; ++v) {
            memcpy(points[v].position, data + uint64_t(v) * stride, 12);
            if (textured)
                memcpy(points[v].uv, data + uint64_t(v) * stride + uvOffset, 8);
        }
        const MeshAdjacency &adj = *in.adjacency;
        for (uint32_t at = 0; at < adj.weldSets.count; at += 1 + adj.weldSets.data[at]) {
            std::vector<uint32_t> set;
            for (uint32_t m = 1; m <= adj.weldSets.data[at] && at + m < adj.weldSets.count; ++m) {
                const uint32_t v = adj.weldSets.data[at + m];
                ASSERT(v < in.vertexCount && vertices[v].weldSet == kNone);
                vertices[v].weldSet = uint32_t(weldSets.size());
                set.push_back(v);
            }
            weldSets.push_back(std::move(set));
        }
        std::vector<float> normals;  // unit face normals by face
        for (uint32_t t = 0; t < in.indexCount / 3; ++t) {
            uint32_t v[3];
            for (int c = 0; c < 3; ++c) {
                v[c] = in.indices[3 * t + c];
                ASSERT(v[c] < in.vertexCount);
            }
            for (uint32_t c = 0; c < 3; ++c) {
                if (v[c] == v[(c + 1) % 3])
                    continue;  // a repeated corner is no edge
                Edge &e = edges.FindOrAdd(v[c], v[(c + 1) % 3]);
                const int32_t across = adj.positional.data[3 * t + c];
                if (across == -1)
                    e.flags |= kBoundary;
                if (across != adj.attribute.data[3 * t + c])
                    e.flags |= kSeam;
            }
            float n[3];
            Cross(points[v[0]].position, points[v[1]].position, points[v[2]].position, n);
            const float length = Length(n), area = 0.5f * length;
            if (length > 0.0f)
                for (float &c : n)
                    c /= length;
            const float d = -Dot(n, points[v[0]].position);
            for (uint32_t c : v) {
                vertices[c].quadric.AddPlane(n, d, area);
                vertices[c].quadric.weight += area;
            }
            if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2] || FaceExists(v))
                continue;  // identical triangles share one face
            const uint32_t f = uint32_t(faces.size());
            faces.push_back(Face{{v[0], v[1], v[2]}, true, area});
            normals.insert(normals.end(), n, n + 3);
            for (uint32_t c : v)
                incident[c].push_back(f);
        }
        if (textured) {
            for (uint32_t i = 0; i < in.vertexCount; ++i) {
                Vertex &v = vertices[i];
                const float *uv = points[i].uv;
                const float w = v.quadric.weight;
                v.acc[0] = w;
                v.acc[1] = w * uv[0];
                v.acc[2] = w * uv[1];
                v.acc[3] = w * (uv[0] * uv[0] + uv[1] * uv[1]);
            }
        }
        // Penalty planes along boundaries and seams, perpendicular to each
        // face that uses the edge.
        keys.clear();
        edges.ForEachKey([&](uint32_t key) { keys.push_back(key); });
        SortKeys();
        for (uint32_t key : keys) {
            const Edge &e = *edges.Find(key);
            if (!(e.flags & (kBoundary | kSeam)))
                continue;
            const float scale = ((e.flags & kBoundary) ? in.boundaryWeight : 0.0f) + ((e.flags & kSeam) ? in.seamWeight : 0.0f);
            for (uint32_t f : incident[e.a]) {
                const Face &face = faces[f];
                if (face.v[0] != e.b && face.v[1] != e.b && face.v[2] != e.b)
                    continue;
                const float *p = points[e.a].position, *q = points[e.b].position, *n = &normals[3 * f];
                const float dir[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
                float m[3] = {dir[1] * n[2] - dir[2] * n[1], dir[2] * n[0] - dir[0] * n[2], dir[0] * n[1] - dir[1] * n[0]};
                const float length = Length(m);
                if (length > 0.0f)
                    for (float &c : m)
                        c /= length;
                Quadric plane;
                plane.AddPlane(m, -Dot(m, p), face.area * scale);
                plane.weight = face.area;
                vertices[e.a].quadric.Add(plane);
                vertices[e.b].quadric.Add(plane);
            }
        }
        for (const std::vector<uint32_t> &set : weldSets) {
            Quadric q;
            float acc[4] = {};
            for (uint32_t m : set) {
                q.Add(vertices[m].quadric);
                for (int i = 0; i < 4; ++i)
                    acc[i] += vertices[m].acc[i];
            }
            for (uint32_t m : set) {
                vertices[m].quadric = q;
                memcpy(vertices[m].acc, acc, sizeof acc);
            }
        }
        for (uint32_t i = 0; i < in.lockedCount; ++i) {
            if (in.locked[i] < in.vertexCount)
                vertices[in.locked[i]].locked = true;
        }
        for (uint32_t key : keys)
            Queue(key);
    }

    // Takes edges until stop says so (checked on the cheapest edge) or the
    // collapses run out.
    template <typename Stop>
    void Run(Stop stop, uint64_t collapses) {
        while (!queue.empty() && collapses) {
            const auto [cost, key, version] = queue.front();
            const Edge *e = edges.Find(key);
            if (!e || e->version != version) {
                Pop();
                continue;
            }
            if (cost == kInfinity || stop(cost))
                break;
            Pop();
            if (Collapse(key))
                --collapses;
        }
    }

    void Output(CArray<uint16_t> *out) const {
        for (const Face &f : faces) {
            if (!f.alive)
                continue;
            for (uint32_t v : f.v)
                ArrayPush(out, uint16_t(v));
        }
    }
};

// One reducer per thread, its storage kept between calls: a call's
// tables are megabytes, and fresh pages cost more than the work in them.
Reducer &Reduction() {
    thread_local Reducer reducer;
    return reducer;
}

}  // namespace

void MeshReduceToError(const MeshReduceInput &input, float threshold, CArray<uint16_t> *out) {
    Reducer &r = Reduction();
    r.Build(input);
    r.Run([&](float cost) { return !(threshold > cost); }, UINT64_MAX);
    r.Output(out);
}

void MeshReduceCount(const MeshReduceInput &input, uint32_t targetTriangles, CArray<uint16_t> *out) {
    Reducer &r = Reduction();
    r.Build(input);
    // Each interior collapse removes two triangles; a target at or above the
    // triangle count asks for none.
    const uint32_t triangles = input.indexCount / 3;
    r.Run([](float) { return false; }, triangles > targetTriangles ? (triangles - targetTriangles) / 2 : 0);
    r.Output(out);
}
