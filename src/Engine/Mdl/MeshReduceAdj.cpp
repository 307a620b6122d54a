// Mesh adjacency and vertex welding: which vertices share a position within
// a tolerance, and for every triangle edge the triangle across it, once by
// vertex indices and once by welded positions.
//
// The cell size and tolerance are state of each build (not program-wide),
// so builds give the same results and need not run one at a time.
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Engine/Mdl/MdlInt.h"

namespace {

struct WeldEntry {
    int32_t key;
    float position[3];
    std::vector<uint16_t> members;  // in arrival order; the set lists the newest first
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

uint64_t EdgeKey(uint32_t from, uint32_t to) {
    return uint64_t(from) << 32 | to;
}

}  // namespace

uint32_t MeshAdjacencyBuild(uint32_t vertexSize, uint32_t vertexCount, const MeshAdjacencyInput &input) {
    ASSERT(vertexSize >= 12 && vertexCount && input.indexCount && input.indexCount % 3 == 0);
    ASSERT(input.vertices && input.indices && input.adjacency);
    MeshAdjacency *out = input.adjacency;
    const float cell = input.tolerance * 10.0f;
    const float squared = input.tolerance * input.tolerance;

    std::vector<WeldEntry> entries;
    std::unordered_multimap<int32_t, uint32_t> byKey;  // key -> entries, found in creation order below
    std::vector<uint32_t> entryOf(vertexCount);
    const uint8_t *vertices = static_cast<const uint8_t *>(input.vertices);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        memcpy(p, vertices + uint64_t(v) * vertexSize, 12);
        const int32_t k = CellKey(p, cell);
        uint32_t taken = UINT32_MAX;
        for (int64_t probe = k; probe <= int64_t(k) + 2 && taken == UINT32_MAX; ++probe) {
            auto range = byKey.equal_range(int32_t(probe));
            for (auto it = range.first; it != range.second; ++it) {
                const WeldEntry &e = entries[it->second];
                const float dx = e.position[0] - p[0], dy = e.position[1] - p[1], dz = e.position[2] - p[2];
                if (dx * dx + dy * dy + dz * dz <= squared && it->second < taken)
                    taken = it->second;  // the earliest entry of the key
            }
        }
        if (taken == UINT32_MAX) {
            taken = uint32_t(entries.size());
            entries.push_back(WeldEntry{k, {p[0], p[1], p[2]}, {}});
            byKey.emplace(k, taken);
        }
        entries[taken].members.push_back(uint16_t(v));
        entryOf[v] = taken;
    }

    const uint32_t triangles = input.indexCount / 3;
    std::unordered_map<uint64_t, int32_t> positional, attribute;
    positional.reserve(input.indexCount);
    attribute.reserve(input.indexCount);
    uint32_t repeated = 0;
    auto corner = [&](uint32_t t, uint32_t c) {
        const uint32_t index = input.indices[3 * t + c];
        ASSERT(index < vertexCount);
        return index;
    };
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t a = corner(t, c), b = corner(t, (c + 1) % 3);
            if (!positional.emplace(EdgeKey(entryOf[a], entryOf[b]), int32_t(t)).second)
                repeated = 1;
            attribute.emplace(EdgeKey(a, b), int32_t(t));
        }
    }
    ArrayResize(&out->attribute, input.indexCount, input.indexCount);
    ArrayResize(&out->positional, input.indexCount, input.indexCount);
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t a = corner(t, c), b = corner(t, (c + 1) % 3);
            const auto p = positional.find(EdgeKey(entryOf[b], entryOf[a]));
            const auto q = attribute.find(EdgeKey(b, a));
            out->positional.data[3 * t + c] = p == positional.end() ? -1 : p->second;
            out->attribute.data[3 * t + c] = q == attribute.end() ? -1 : q->second;
        }
    }
    out->weldSets.count = 0;
    for (const WeldEntry &e : entries) {
        if (e.members.size() < 2)
            continue;
        ArrayPush(&out->weldSets, uint16_t(e.members.size()));
        for (auto it = e.members.rbegin(); it != e.members.rend(); ++it)
            ArrayPush(&out->weldSets, *it);
    }
    return repeated;
}
