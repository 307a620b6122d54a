// One team's band: three units wide along the line through its samples,
// mitred where the slope turns sharply. Vertices run: an opening pair at the
// first shown sample, then per sample the pair across the band and the
// sample itself, which closes the joint before the next segment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrGeo.h"
#include "Game/Score/ScoreApi.h"

namespace {

Vec2 Normal(const Vec2 &d) {
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(len > 0.0f))
        return Vec2{0.0f, 1.0f};
    const float inv = 1.0f / len;
    return Vec2{-d.y * inv, d.x * inv};
}

Vec2 Along(const Vec2 &p, const Vec2 &n, float s) {
    return Vec2{p.x + n.x * s, p.y + n.y * s};
}

// The two edges of the band at p (side +1 then -1), joining the segment
// din arriving with normal nin and the segment dout leaving with normal
// nout. Mitred: the intersections of the offset edges, whose factors along
// din share one determinant, 1 + s * h * cross(nout - nin, dout) / det
// (1 when the edges are parallel); else the sample offset along nout.
[[gnu::always_inline]] inline void Corners(const Vec2 &prev, const Vec2 &p, const Vec2 &din, const Vec2 &nin, const Vec2 &dout, const Vec2 &nout,
             bool mitre, Vec2 *left, Vec2 *right) {
    constexpr float h = kScoreLineHalfWidth;
    if (!mitre) {
        *left = Along(p, nout, h);
        *right = Along(p, nout, -h);
        return;
    }
    const float det = din.x * dout.y - din.y * dout.x;
    float k = 0.0f;
    if (det != 0.0f) {
        const Vec2 dn{nout.x - nin.x, nout.y - nin.y};
        k = h * (dn.x * dout.y - dn.y * dout.x) / det;
    }
    const Vec2 a = Along(prev, nin, h), b = Along(prev, nin, -h);
    *left = Vec2{a.x + din.x * (1.0f + k), a.y + din.y * (1.0f + k)};
    *right = Vec2{b.x + din.x * (1.0f - k), b.y + din.y * (1.0f - k)};
}

// The band's walk; put(index, point) stores a vertex. Every budget is
// 3m - 2 vertices, which the walk fills exactly (three vertices for each
// sample but the last, which has its pair only); its indices are the
// shared pattern's first 3 x vertices - 6.
template <class Put>
ScoreLineBudget Band(const uint32_t *values, uint32_t count, uint32_t offset, float height,
                     const ScoreLineBudget &budget, Put put) {
    const uint32_t first = offset / 2;
    // ScoreValueY with its division made once.
    const float scale = (height - kScoreAxisBand) / 255.0f;
    const auto at = [&](uint32_t k) {
        const float x = static_cast<float>(offset) + (static_cast<float>(k) - static_cast<float>(first + 1)) *
                                                         kScoreSampleStep;
        return Vec2{x, kScoreAxisBand + static_cast<float>(std::min(values[k], 255u)) * scale};
    };
    uint32_t v = 0;
    Vec2 prev = at(first), p = at(first + 1);
    Vec2 din{p.x - prev.x, p.y - prev.y};
    Vec2 nin = Normal(din);
    put(v++, Along(p, nin, kScoreLineHalfWidth));
    put(v++, Along(p, nin, -kScoreLineHalfWidth));
    for (uint32_t k = first + 1; k < count && v + 2 <= budget.vertices; ++k) {
        const bool last = k + 1 >= count;
        const Vec2 next = last ? Vec2{p.x + kScoreSampleStep, p.y} : at(k + 1);
        const Vec2 dout{next.x - p.x, next.y - p.y};
        const Vec2 nout = Normal(dout);
        const bool mitre = std::fabs(din.y - dout.y) >= kScoreSampleStep;
        Vec2 l, r;
        Corners(prev, p, din, nin, dout, nout, mitre, &l, &r);
        put(v++, l);
        put(v++, r);
        if (v + 1 < budget.vertices)
            put(v++, p);
        prev = p;
        p = next;
        din = dout;
        nin = nout;
    }
    return {v, v >= 4 ? 3 * v - 6 : 0};
}

// The index list of a band depends on its vertex count alone: per sample
// two triangles from the pair before (left) to its own pair, and one to its
// own sample vertex that starts the next segment; the last sample lacks that
// one, so a smaller band's list is the start of a larger one's. One list,
// made once for the largest band asked for so far, serves every band.
const uint16_t *IndexPattern(uint32_t indices) {
    static CArray<uint16_t> pattern{64};
    if (pattern.count < indices) {
        uint32_t n = 0, left = 0, pair = 2;
        ArrayResize(&pattern, indices + 9, indices + 9);
        while (n < indices) {
            for (uint32_t k : {left, left + 1, pair + 1, left, pair + 1, pair, pair, pair + 1, pair + 2})
                pattern[n++] = static_cast<uint16_t>(k);
            left = pair;
            pair += 3;
        }
        pattern.count = n;
    }
    return pattern.data;
}

}  // namespace

ScoreLineBudget ScoreLineGetBudget(float width, uint32_t count, uint32_t first) {
    if (!(width >= 0.0f) || first >= count || first + 1 >= count)
        return {0, 0};
    const int64_t byWidth = 3 * static_cast<int64_t>(std::min(std::floor(width), 30000.0f)) - 2;
    const int64_t byCount = 3 * (static_cast<int64_t>(count) - first) - 2;
    // The indices are 16-bit: a budget past them is cut at a whole sample.
    const int64_t c = std::min({byWidth, byCount, int64_t{65535 - 65535 % 3 - 2}});
    if (c < 4)
        return {c > 0 ? static_cast<uint32_t>(c) : 0u, 0};
    return {static_cast<uint32_t>(c), static_cast<uint32_t>(3 * c - 6)};
}

ScoreLineBudget ScoreLineBuild(const uint32_t *values, uint32_t count, uint32_t offset, float width, float height,
                               Vec2 *vertices, uint16_t *indices) {
    offset &= ~1u;
    const ScoreLineBudget budget = ScoreLineGetBudget(width, count, offset / 2);
    if (budget.vertices < 4)
        return {0, 0};
    const ScoreLineBudget filled =
        Band(values, count, offset, height, budget, [&](uint32_t k, const Vec2 &p) { vertices[k] = p; });
    std::memcpy(indices, IndexPattern(filled.indices), size_t(filled.indices) * sizeof(uint16_t));
    return filled;
}

ScoreLineBudget ScoreLineFill(HGrDynaset set, const uint32_t *values, uint32_t count, uint32_t offset, float width,
                              float height, float z) {
    if (!set)
        return {0, 0};
    offset &= ~1u;
    ScoreLineBudget b = ScoreLineGetBudget(width, count, offset / 2);
    if (b.vertices < 4)
        b = {0, 0};
    // Straight into the set's own vertex and index memory: the walk fills
    // its budget exactly (two vertices and six indices for the last
    // sample, three and nine for each before it), and the indices are the
    // shared pattern's start.
    auto *v = static_cast<float(*)[3]>(GrDynasetLockVertices(set, b.vertices));
    ScoreLineBudget filled{0, 0};
    if (v && b.vertices)
        filled = Band(
            values, count, offset, height, b,
            [&](uint32_t k, const Vec2 &p) {
                v[k][0] = p.x;
                v[k][1] = p.y;
                v[k][2] = z;
            });
    ASSERT(filled.vertices == b.vertices && filled.indices == b.indices);
    if (uint16_t *idx = filled.indices ? GrDynasetLockIndices(set, filled.indices) : nullptr) {
        std::memcpy(idx, IndexPattern(filled.indices), size_t(filled.indices) * sizeof(uint16_t));
        GrDynasetUnlockIndices(set);
    } else {
        GrDynasetSetIndices(set, 0, nullptr);
    }
    const float x0 = static_cast<float>(offset);
    GrDynasetUnlockVertices(set, Vec3{x0, 0, z}, Vec3{x0 + width, height, z});
    return filled;
}

uint32_t ScoreLabelText(uint32_t x, char *buf, uint32_t bufChars) {
    const uint32_t s = static_cast<uint32_t>(static_cast<uint64_t>(x) * 30 / 32);
    if (s < 3600)
        return StrPrintfA(buf, bufChars, "%02u:%02u", s / 60, s % 60);
    return StrPrintfA(buf, bufChars, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
}
