// Zones for the population and level-grid tests: compact chunks written
// from a few fields, expanded and imported, over a created map's terrain;
// and the live instances of the windows, read back cell by cell.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Map/ZnInt.h"
#include "Engine/Mdl/MdlApi.h"

namespace zntest {

struct Entry {
    float size = 30.0f;
    float clearance = 40.0f;
    float density = 1.0f;
    float scaleVariation = 0.0f;
    uint32_t noise = 4;
    uint32_t fadeClass = 1;
    std::vector<float> choices{1.0f};
    std::vector<uint32_t> flags{0};
};

struct Def {
    std::vector<Entry> entries;
};

struct Zone {
    uint32_t def = 1;  // 1-based; 0: none
    uint32_t seed = 7;
    uint32_t q = 32899;  // height 100
    std::vector<Vec2> vertices;
};

struct Writer {
    Bytes b;
    Writer &U8(uint32_t v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Writer &U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Writer &U32(uint32_t v) { return U16(v).U16(v >> 16); }
    Writer &F32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
};

// The model name of model k of entry e of definition d.
inline std::u16string ModelName(size_t d, size_t e, size_t k) {
    const std::string s = "ZnPop" + std::to_string(d) + "_" + std::to_string(e) + "_" + std::to_string(k) + ".mdl";
    return std::u16string(s.begin(), s.end());
}

// The compact chunk of the definitions (ids 1..n) and zones, and the
// dependency list of their model names.
inline Bytes CompactChunk(const std::vector<Def> &defs, const std::vector<Zone> &zones, std::u16string *deps) {
    Writer w;
    w.U32(kZnMagic).U8(kZnVersion).U8(kZnTagDefinitions).U32(0).U32(uint32_t(defs.size()));
    deps->clear();
    for (size_t d = 0; d < defs.size(); ++d) {
        const std::vector<Entry> &es = defs[d].entries;
        uint32_t m = 0;
        for (const Entry &e : es)
            m += uint32_t(e.choices.size());
        w.U32(uint32_t(d + 1)).U16(0).U32(uint32_t(es.size())).U32(m);
        for (const Entry &e : es)
            w.U32(e.fadeClass);
        for (const Entry &e : es)
            w.F32(e.size);
        for (const Entry &e : es)
            w.F32(e.clearance);
        for (const Entry &e : es)
            w.F32(e.density);
        for (const Entry &e : es)
            w.F32(e.scaleVariation);
        for (const Entry &e : es)
            w.U8(e.noise);
        for (const Entry &e : es)
            w.U32(uint32_t(e.choices.size()));
        for (const Entry &e : es)
            for (float c : e.choices)
                w.F32(c);
        for (size_t k = 0; k < es.size(); ++k)
            for (uint32_t f : es[k].flags)
                w.U32(f);
        for (size_t k = 0; k < es.size(); ++k)
            for (size_t i = 0; i < es[k].choices.size(); ++i) {
                *deps += ModelName(d, k, i);
                deps->push_back(0);
            }
    }
    deps->push_back(0);
    w.U8(kZnTagGroundTextures).U32(1).U8(0);
    w.U8(kZnTagZones).U32(0).U32(uint32_t(zones.size()));
    for (const Zone &z : zones) {
        w.U32(z.def).U8(z.seed).U16(z.q).U32(uint32_t(z.vertices.size()));
        for (const Vec2 &v : z.vertices)
            w.F32(v.x).F32(v.y);
    }
    return w.U8(kMsChunkEndTag).U32(0).b;
}

// Expanded and imported over rect; null when either refuses.
inline ZnZones *MakeZones(const MapRect &rect, const std::vector<Def> &defs, const std::vector<Zone> &zones) {
    std::u16string deps;
    const Bytes compact = CompactChunk(defs, zones, &deps);
    CArray<uint8_t> full;
    if (!ZnBloat(rect, 0, uint32_t(compact.size()), compact.data(), &full))
        return nullptr;
    return ZnImport(rect, 0, full.count, full.data, deps.c_str());
}

// A star-shaped polygon around c, clockwise (the inside on the positive
// side of every edge).
inline std::vector<Vec2> StarPolygon(std::mt19937 &rng, Vec2 c, float r0, float r1, uint32_t n) {
    std::uniform_real_distribution<float> radius(r0, r1);
    std::vector<Vec2> v;
    for (uint32_t i = 0; i < n; ++i) {
        const float a = -6.2831853f * (float(i) + 0.5f * std::uniform_real_distribution<float>(0.0f, 1.0f)(rng)) /
                        float(n);
        const float r = radius(rng);
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return v;
}

// An instance as the tests compare it.
struct Seen {
    uint32_t candidate;
    uint32_t modelIndex;
    Vec3 position, forward, up;
    float scale;
    bool operator==(const Seen &o) const {
        return candidate == o.candidate && modelIndex == o.modelIndex && !memcmp(&position, &o.position, 12) &&
               !memcmp(&forward, &o.forward, 12) && !memcmp(&up, &o.up, 12) && scale == o.scale;
    }
};
using Cells = std::map<std::tuple<uint32_t, int32_t, int32_t>, std::vector<Seen>>;

// Every live instance of the windows by level and cell.
inline Cells LiveInstances(const ZnZones *zones) {
    Cells out;
    for (uint32_t level = 0; level < kZnLevels; ++level) {
        const int32_t *w = zones->map.grids[level].window;
        for (int32_t y = w[1]; y < w[3]; ++y)
            for (int32_t x = w[0]; x < w[2]; ++x) {
                const IZones::Instance *block = nullptr;
                uint32_t used = 0;
                const uint32_t n = ZnGridCell(&zones->map, level, x, y, &block, &used);
                std::vector<Seen> seen;
                uint32_t k = 0;
                for (uint32_t i = 0; i < n; ++i, ++k) {
                    while (!((used >> k) & 1))
                        ++k;
                    const IZones::Instance &r = block[i];
                    seen.push_back({k, r.modelIndex, r.position, r.forward, r.up,
                                    level && r.model ? ModelGetScale(r.model) : 1.0f});
                }
                if (n)
                    out[{level, x, y}] = seen;
            }
    }
    return out;
}

}  // namespace zntest
