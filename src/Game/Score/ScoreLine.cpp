// One team's band: three units wide along the line through its samples,
// mitred where the slope turns sharply. Vertices run: an opening pair at the
// first shown sample, then per sample the pair across the band and the
// sample itself, which closes the joint before the next segment.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Base/rtl/Str.h"
#include "Game/Score/ScoreApi.h"

namespace {

Vec2 Normal(const Vec2 &d) {
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    return len > 0.0f ? Vec2{-d.y / len, d.x / len} : Vec2{0.0f, 1.0f};
}

Vec2 Along(const Vec2 &p, const Vec2 &n, float s) {
    return Vec2{p.x + n.x * s, p.y + n.y * s};
}

// The band's edge on side s (+1 left, -1 right) at p, joining the segment
// arriving from `prev` and the one leaving towards `next`.
Vec2 Corner(const Vec2 &prev, const Vec2 &p, const Vec2 &next, float s, bool mitre) {
    const Vec2 din{p.x - prev.x, p.y - prev.y}, dout{next.x - p.x, next.y - p.y};
    const Vec2 nout = Normal(dout);
    if (!mitre)
        return Along(p, nout, s * kScoreLineHalfWidth);
    const Vec2 a = Along(prev, Normal(din), s * kScoreLineHalfWidth);
    const Vec2 b = Along(p, nout, s * kScoreLineHalfWidth);
    float t = 1.0f, u = 0.0f;
    if (!MathLineIntersect2d(a, din, b, dout, &t, &u))
        t = 1.0f;
    return Vec2{a.x + din.x * t, a.y + din.y * t};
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
    const uint32_t first = offset / 2;
    const ScoreLineBudget budget = ScoreLineGetBudget(width, count, first);
    if (budget.vertices < 4)
        return {0, 0};
    const auto at = [&](uint32_t k) {
        const float x = static_cast<float>(offset) + (static_cast<float>(k) - static_cast<float>(first + 1)) *
                                                         kScoreSampleStep;
        return Vec2{x, ScoreValueY(std::min(values[k], 255u), height)};
    };
    uint32_t v = 0, i = 0;
    const auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        indices[i++] = static_cast<uint16_t>(a);
        indices[i++] = static_cast<uint16_t>(b);
        indices[i++] = static_cast<uint16_t>(c);
    };
    Vec2 prev = at(first), p = at(first + 1);
    const Vec2 n0 = Normal(Vec2{p.x - prev.x, p.y - prev.y});
    vertices[v++] = Along(p, n0, kScoreLineHalfWidth);
    vertices[v++] = Along(p, n0, -kScoreLineHalfWidth);
    uint32_t left = 0;  // the pair the next segment starts from
    for (uint32_t k = first + 1; k < count && v + 2 <= budget.vertices; ++k) {
        const bool last = k + 1 >= count;
        const Vec2 next = last ? Vec2{p.x + kScoreSampleStep, p.y} : at(k + 1);
        const bool mitre = std::fabs((p.y - prev.y) - (next.y - p.y)) >= kScoreSampleStep;
        const uint32_t pair = v;
        vertices[v++] = Corner(prev, p, next, 1.0f, mitre);
        vertices[v++] = Corner(prev, p, next, -1.0f, mitre);
        tri(left, left + 1, pair + 1);
        tri(left, pair + 1, pair);
        if (v + 1 < budget.vertices) {
            vertices[v++] = p;
            tri(pair, pair + 1, pair + 2);
        }
        left = pair;
        prev = p;
        p = next;
    }
    return {v, i};
}

uint32_t ScoreLabelText(uint32_t x, char *buf, uint32_t bufChars) {
    const uint32_t s = static_cast<uint32_t>(static_cast<uint64_t>(x) * 30 / 32);
    if (s < 3600)
        return StrPrintfA(buf, bufChars, "%02u:%02u", s / 60, s % 60);
    return StrPrintfA(buf, bufChars, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
}
