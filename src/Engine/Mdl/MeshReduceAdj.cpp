// Mesh adjacency and vertex welding: which vertices share a position within
// a tolerance, and for every triangle edge the triangle across it, once by
// vertex indices and once by welded positions.
//
// The cell size and tolerance are state of each build (not program-wide),
// so builds give the same results and need not run one at a time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Mdl/MdlInt.h"

namespace {

struct WeldEntry {
    int32_t key;
    float position[3];
    uint32_t nextInBucket;  // the next entry of the same search bucket
    uint32_t newestMember;  // members run newest first through MemberNext
    uint32_t members;
};

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// An open-addressed table of keys (never all ones) to 32-bit values; the
// first value stored for a key stays. Reset keeps the memory of earlier
// builds: a build's tables are megabytes, and fresh pages cost more than
// the look-ups themselves.
template <typename Key>
class FlatTable {
public:
    void Reset(uint64_t most) {
        uint64_t size = 16;
        while (size < most * 2)
            size *= 2;
        m_keys.assign(size, kEmpty);
        if (m_values.size() < size)
            m_values.resize(size);  // read only where a key was stored
        m_mask = size - 1;
    }
    // False when the key was present already.
    bool Insert(Key key, uint32_t value) {
        uint64_t at = Slot(key);
        if (m_keys[at] == key)
            return false;
        m_keys[at] = key;
        m_values[at] = value;
        return true;
    }
    uint32_t Find(Key key, uint32_t none) const {
        const uint64_t at = Slot(key);
        return m_keys[at] == key ? m_values[at] : none;
    }
    // The value of key, added as value when absent.
    uint32_t &At(Key key, uint32_t value) {
        const uint64_t at = Slot(key);
        if (m_keys[at] != key) {
            m_keys[at] = key;
            m_values[at] = value;
        }
        return m_values[at];
    }

private:
    static constexpr Key kEmpty = Key(~Key(0));
    uint64_t Slot(Key key) const {
        uint64_t at = (uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 29 & m_mask;
        while (m_keys[at] != kEmpty && m_keys[at] != key)
            at = (at + 1) & m_mask;
        return at;
    }
    std::vector<Key> m_keys;
    std::vector<uint32_t> m_values;
    uint64_t m_mask = 0;
};

// What one build works in, kept per thread between builds (see FlatTable).
struct Scratch {
    std::vector<WeldEntry> entries;
    std::vector<uint32_t> entryOf;     // per vertex: its weld entry
    std::vector<uint32_t> memberNext;  // per vertex: the member welded before it
    FlatTable<uint64_t> buckets, positional, attribute;
};

// The cell key of a coordinate sum (single precision, as the positions),
// truncated in double and clamped to the 32-bit range, so that huge
// coordinates cannot overflow the conversion.
int32_t CellKey(const float *p, float cell) {
    const float sum = p[0] + p[1] + p[2];
    const double k = std::trunc(double(sum / cell)) - 1.0;
    if (!(k > -2147483648.0))
        return INT32_MIN;
    if (k > 2147483645.0)
        return 2147483645;  // k + 2 still fits
    return int32_t(k);
}

uint64_t DirectedEdgeKey(uint32_t from, uint32_t to) {
    return uint64_t(from) << 32 | to;
}

}  // namespace

uint32_t MeshAdjacencyBuild(uint32_t vertexSize, uint32_t vertexCount, const MeshAdjacencyInput &input) {
    ASSERT(vertexSize >= 12 && vertexCount && vertexCount <= 0x10000 && input.indexCount &&
           input.indexCount % 3 == 0);
    ASSERT(input.vertices && input.indices && input.adjacency);
    MeshAdjacency *out = input.adjacency;
    const float cell = input.tolerance * 10.0f;
    const float squared = input.tolerance * input.tolerance;

    thread_local Scratch scratch;
    std::vector<WeldEntry> &entries = scratch.entries;
    entries.clear();
    // Entries are found through buckets of a grid of twice the tolerance in
    // x and y: every entry within the tolerance of a point lies in the nine
    // buckets around it. Bucket ids may collide (they are packed lossily);
    // the key and distance tests below still decide. Of the keys k, k + 1
    // and k + 2 the first with a matching entry wins, and of its entries the
    // earliest, as the rule asks.
    FlatTable<uint64_t> &buckets = scratch.buckets;
    buckets.Reset(vertexCount);
    const double grid = std::max(double(input.tolerance) * 2.0, 1e-30);
    auto gridCell = [&](float c) {
        const double g = std::floor(double(c) / grid);
        return g > -1e15 && g < 1e15 ? int64_t(g) : 0;  // NaN and huge values share a cell
    };
    auto bucketId = [](int64_t x, int64_t y) { return uint64_t(uint32_t(x)) << 31 | uint32_t(y); };
    std::vector<uint32_t> &entryOf = scratch.entryOf;
    std::vector<uint32_t> &memberNext = scratch.memberNext;
    entryOf.resize(vertexCount);
    memberNext.resize(vertexCount);
    const uint8_t *vertices = static_cast<const uint8_t *>(input.vertices);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        memcpy(p, vertices + uint64_t(v) * vertexSize, 12);
        const int32_t k = CellKey(p, cell);
        const int64_t cx = gridCell(p[0]), cy = gridCell(p[1]);
        uint32_t best[3] = {kNoEntry, kNoEntry, kNoEntry};  // per key k + i
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (uint32_t e = buckets.Find(bucketId(cx + dx, cy + dy), kNoEntry); e != kNoEntry;
                     e = entries[e].nextInBucket) {
                    const WeldEntry &w = entries[e];
                    const int64_t i = int64_t(w.key) - k;
                    if (i < 0 || i > 2 || e >= best[i])
                        continue;
                    const float ex = w.position[0] - p[0], ey = w.position[1] - p[1], ez = w.position[2] - p[2];
                    if (ex * ex + ey * ey + ez * ez <= squared)
                        best[i] = e;
                }
            }
        }
        uint32_t taken = best[0] != kNoEntry ? best[0] : best[1] != kNoEntry ? best[1] : best[2];
        if (taken == kNoEntry) {
            taken = uint32_t(entries.size());
            uint32_t &head = buckets.At(bucketId(cx, cy), kNoEntry);
            entries.push_back(WeldEntry{k, {p[0], p[1], p[2]}, head, kNoEntry, 0});
            head = taken;
        }
        WeldEntry &w = entries[taken];
        memberNext[v] = w.newestMember;
        w.newestMember = v;
        ++w.members;
        entryOf[v] = taken;
    }

    const uint32_t triangles = input.indexCount / 3;
    FlatTable<uint64_t> &positional = scratch.positional, &attribute = scratch.attribute;
    positional.Reset(input.indexCount);
    attribute.Reset(input.indexCount);
    uint32_t repeated = 0;
    auto corner = [&](uint32_t t, uint32_t c) {
        const uint32_t index = input.indices[3 * t + c];
        ASSERT(index < vertexCount);
        return index;
    };
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t a = corner(t, c), b = corner(t, (c + 1) % 3);
            if (!positional.Insert(DirectedEdgeKey(entryOf[a], entryOf[b]), t))
                repeated = 1;
            attribute.Insert(DirectedEdgeKey(a, b), t);
        }
    }
    ArrayResize(&out->attribute, input.indexCount, input.indexCount);
    ArrayResize(&out->positional, input.indexCount, input.indexCount);
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t a = corner(t, c), b = corner(t, (c + 1) % 3);
            out->positional.data[3 * t + c] = int32_t(positional.Find(DirectedEdgeKey(entryOf[b], entryOf[a]), kNoEntry));
            out->attribute.data[3 * t + c] = int32_t(attribute.Find(DirectedEdgeKey(b, a), kNoEntry));
        }
    }
    out->weldSets.count = 0;
    for (const WeldEntry &e : entries) {
        if (e.members < 2)
            continue;
        ArrayPush(&out->weldSets, uint16_t(e.members));
        for (uint32_t m = e.newestMember; m != kNoEntry; m = memberNext[m])
            ArrayPush(&out->weldSets, uint16_t(m));
    }
    return repeated;
}
