// The drawn ground under a straight line: a polyline over the triangles the
// chunks draw now, with a point wherever the line crosses a triangle's edge.
// The walk goes chunk by chunk along the line and, inside a built chunk,
// triangle by triangle: from the triangle under the current position to the
// edge the line leaves it by, then one unit further into the next one.
#include <algorithm>
#include <cmath>

#include "Engine/Services/GridWalker.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// The raw profile, program-wide; emptied by every query.
CArray<Vec3> g_profile{21};

constexpr uint32_t kTrnLineMostSteps = 1000;

struct LineState {
    const CTerrain *terrain;
    const TrnChunk *chunk;
    const TrnChunkBox *box;
    float x0, y0, x1, y1;  // the chunk's rectangle
    Vec2 p;                // the current position
    Vec2 r;                // from there to the line's end
    uint32_t leaf, tri;
    uint32_t *stack;       // scratch slot 0
};

Vec2 Local(const LineState &s, const Vec2 &p) {
    return {std::clamp(p.x - s.x0, 0.0f, kTrnChunkSide), std::clamp(s.y1 - p.y, 0.0f, kTrnChunkSide)};
}

constexpr uint32_t kNoLeaf = ~0u;

// The leaf under a chunk-local point, of the children 4e + 4 down to 4e + 1
// the first whose closed square holds it, from nodes 4..1 down. The squares'
// corners are whole multiples of 96 inside the chunk, so these float tests
// are exact: a node's children cover it, the descent never backs out, and a
// point on a shared edge goes to the child tried first. A point strictly
// inside the last leaf's square lies on no other node's square, so the
// descent would end at that leaf again: the walk's next triangle inside a
// leaf skips it.
uint32_t FindLeaf(const LineState &s, const Vec2 &local, uint32_t last) {
    if (!TrnSelectionSplit(s.box, 0))
        return 0;
    const TrnTable &table = TrnTables();
    auto offset = [&](uint32_t e, float *ox, float *oy) {
        const TrnCell o = table.nodeOrigin[e];
        *ox = local.x - kTrnSampleStep * o.x;
        *oy = local.y - kTrnSampleStep * o.y;
        return kTrnSampleStep * table.nodeSize[e];
    };
    float ox, oy;
    if (last != kNoLeaf) {
        const float size = offset(last, &ox, &oy);
        if (ox > 0.0f && ox < size && oy > 0.0f && oy < size)
            return last;
    }
    uint32_t first = 1;
    for (;;) {
        uint32_t e = 0;
        for (uint32_t k = 4; k >= 1 && !e; --k) {
            const float size = offset(first + k - 1, &ox, &oy);
            if (ox >= 0.0f && ox <= size && oy >= 0.0f && oy <= size)
                e = first + k - 1;
        }
        ASSERTMSG(e, "no leaf under a point of the chunk");
        if (!e || table.nodeSize[e] == 1 || !TrnSelectionSplit(s.box, e))
            return e;
        first = 4 * e + 1;
    }
}

// Triangle t of the leaf holds the chunk-local point (edges included).
bool Contains(uint32_t leaf, uint32_t t, const Vec2 &local) {
    float side[3];
    TrnCell c[3];
    for (uint32_t k = 0; k < 3; ++k)
        c[k] = TrnLeafCorner(leaf, t, k);
    for (uint32_t k = 0; k < 3; ++k) {
        const float ax = kTrnSampleStep * c[k].x, ay = kTrnSampleStep * c[k].y;
        const float bx = kTrnSampleStep * c[(k + 1) % 3].x, by = kTrnSampleStep * c[(k + 1) % 3].y;
        side[k] = (bx - ax) * (local.y - ay) - (by - ay) * (local.x - ax);
    }
    return (side[0] <= 0 && side[1] <= 0 && side[2] <= 0) || (side[0] >= 0 && side[1] >= 0 && side[2] >= 0);
}

uint32_t FindTriangle(const LineState &s, uint32_t leaf, const Vec2 &local) {
    uint32_t depth = 0;
    s.stack[depth++] = 0;
    s.stack[depth++] = 1;
    while (depth) {
        const uint32_t t = s.stack[--depth];
        if (!Contains(leaf, t, local))
            continue;
        if (!TrnDrawnHasChildren(s.box, leaf, t))
            return t;
        s.stack[depth++] = 2 * t + 3;
        s.stack[depth++] = 2 * t + 2;
    }
    ASSERTMSG(false, "no triangle under a point of the leaf");
    return 0;
}

// Edge v -> v + e against the remaining segment p -> p + r in the
// horizontal plane: the fractions along the edge and along the segment.
struct Cross {
    bool hit;
    float eLo, eHi, uLo, uHi;
};

Cross LineCross(const Vec3 &v, const Vec3 &e, const Vec2 &p, const Vec2 &r) {
    const float d = e.x * r.y - e.y * r.x;
    if (d != 0.0f) {
        const float ef = (r.x * (v.y - p.y) - r.y * (v.x - p.x)) / d;
        const float uf = (e.x * (v.y - p.y) - (v.x - p.x) * e.y) / d;
        if (ef >= 0.0f && ef <= 1.0f && uf >= 0.0f && uf <= 1.0f)
            return {true, ef, ef, uf, uf};
        return {false, 0, 0, 0, 0};
    }
    // Parallel: along the axis the edge moves on, when p lies on its line.
    const bool useX = e.x != 0.0f;
    ASSERTMSG(useX || e.y != 0.0f, "an edge of no length");
    float g, ea, ra;
    if (useX) {
        const float lineY = v.y + (p.x - v.x) * e.y / e.x;
        if (std::fabs(lineY - p.y) > 0.0001f)
            return {false, 0, 0, 0, 0};
        g = p.x - v.x, ea = e.x, ra = r.x;
    } else {
        const float lineX = v.x + (p.y - v.y) * e.x / e.y;
        if (std::fabs(lineX - p.x) > 0.0001f)
            return {false, 0, 0, 0, 0};
        g = p.y - v.y, ea = e.y, ra = r.y;
    }
    if (ra == 0.0f)
        return {false, 0, 0, 0, 0};
    float e0 = g / ea, e1 = (g + ra) / ea, u0 = -g / ra, u1 = (ea - g) / ra;
    if (e0 > e1)
        std::swap(e0, e1);
    if (u0 > u1)
        std::swap(u0, u1);
    auto unit = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    return {true, unit(e0), unit(e1), unit(u0), unit(u1)};
}

// One triangle of the walk; false when the chunk's part of the line ends.
bool LineStep(LineState *s) {
    Vec3 v[3];
    for (uint32_t k = 0; k < 3; ++k) {
        const TrnCell c = TrnLeafCorner(s->leaf, s->tri, k);
        v[k] = TrnChunkPoint(s->terrain, s->chunk->cx, s->chunk->cy, c.x, c.y);
    }
    const Vec3 e[3] = {Vec3Sub(v[1], v[0]), Vec3Sub(v[2], v[1]), Vec3Sub(v[0], v[2])};
    Cross cross[3];
    int a = -1, b = -1;
    for (int k = 2; k >= 0; --k) {
        cross[k] = LineCross(v[k], e[k], s->p, s->r);
        if (!cross[k].hit)
            continue;
        if (a < 0 || cross[k].uLo < cross[a].uLo)
            a = k;
        if (b < 0 || cross[k].uHi > cross[b].uHi)
            b = k;
    }
    if (a < 0) {
        // The line ends inside this triangle: its end on the plane.
        const Vec3 n = Vec3Cross(e[0], e[1]);
        const Vec2 end{s->p.x + s->r.x, s->p.y + s->r.y};
        const float z = n.z != 0.0f ? (Vec3Dot(n, v[0]) - n.x * end.x - n.y * end.y) / n.z : v[0].z;
        ArrayPush(&g_profile, Vec3{end.x, end.y, z});
        s->p = end;
        s->r = {0.0f, 0.0f};
        return false;
    }
    ArrayPush(&g_profile, Vec3Add(v[a], Vec3MulScalar(e[a], cross[a].eLo)));
    // From a position one unit inside a triangle only its exit lies ahead,
    // so the point above is that exit. A chunk's walk starts on the chunk's
    // edge, though: there the entry is the start itself, and the exit of
    // that first triangle is a crossing of its own.
    if (b != a)
        ArrayPush(&g_profile, Vec3Add(v[b], Vec3MulScalar(e[b], cross[b].eHi)));
    const float uMax = cross[b].uHi;
    s->p = {v[b].x + cross[b].eHi * e[b].x, v[b].y + cross[b].eHi * e[b].y};
    s->r = {s->r.x * (1.0f - uMax), s->r.y * (1.0f - uMax)};
    // One unit across the edge, into the next triangle.
    const float len = std::sqrt(s->r.x * s->r.x + s->r.y * s->r.y);
    if (len > 0.0f) {
        const Vec2 u{s->r.x / len, s->r.y / len};
        s->p = {s->p.x + u.x, s->p.y + u.y};
        s->r = {s->r.x - u.x, s->r.y - u.y};
    }
    if (s->p.x > s->x1 || s->p.x < s->x0 || s->p.y > s->y1 || s->p.y < s->y0)
        return false;  // the next chunk goes on
    const Vec2 local = Local(*s, s->p);
    const uint32_t leaf = FindLeaf(*s, local, s->leaf);
    const uint32_t tri = FindTriangle(*s, leaf, local);
    if (uMax >= 0.0f && (leaf != s->leaf || tri != s->tri)) {
        s->leaf = leaf;
        s->tri = tri;
        return true;
    }
    s->p = {s->p.x + s->r.x, s->p.y + s->r.y};
    s->r = {0.0f, 0.0f};
    return true;
}

void ChunkWalk(CTerrain *terrain, uint32_t cx, uint32_t cy, const CGridWalker &walk, uint32_t *stack) {
    TrnTerrainWaitChunk(terrain, cx, cy, 3);
    const TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, cx, cy);
    if (!chunk || !(chunk->flags & kTrnChunkBuilt))
        return;
    LineState s{terrain, chunk, chunk->activeSelection, chunk->originX, chunk->originY - kTrnChunkSide,
                chunk->originX + kTrnChunkSide, chunk->originY, GridWalkerPoint(&walk), {}, 0, 0, stack};
    const float remaining = GridWalkerRemaining(&walk);
    s.r = {walk.direction.x * remaining, walk.direction.y * remaining};
    const Vec2 local = Local(s, s.p);
    s.leaf = FindLeaf(s, local, kNoLeaf);
    s.tri = FindTriangle(s, s.leaf, local);
    for (uint32_t step = 0;; ++step) {
        ASSERTMSG(step < kTrnLineMostSteps, "a line walk that does not end");
        if (!LineStep(&s) || s.r.x * s.r.x + s.r.y * s.r.y < 10.0f)
            return;
    }
}

// startKept: the caller's output already holds a point, so a profile of the
// start alone is kept rather than replaced by the line's two ends.
int LineRaw(CTerrain *terrain, const Vec2 &from, const Vec2 &to, bool startKept) {
    CGridWalker walk;
    const uint32_t counts[2] = {terrain->chunksX, terrain->chunksY};
    GridWalkerInit(&walk, terrain->rect, counts);
    if (!GridWalkerBeginSegment(&walk, from, to))
        return 0;
    ASSERTMSG(!TrnScratchHeld(0) && !TrnScratchHeld(1), "terrain scratch slot in use");
    // The start's altitude and the chunk walks share the slots, taken at the
    // first built chunk.
    TrnScratchUse scratch;
    const Vec2 start = GridWalkerPoint(&walk);
    const Circle at{start.x, start.y, 0.0f};
    ArrayPush(&g_profile, Vec3{start.x, start.y, 0.0f});
    auto startAltitude = [&] {
        float z = 0.0f;
        TrnDiscAltitudeLod(terrain, at, &z, &scratch);
        g_profile[0].z = z;
    };
    // Where no chunk under the start is built its altitude reads only the
    // height samples and changes nothing, so it can wait for the first
    // built chunk of the walk (before that chunk's wait runs any task): a
    // line over chunks none of which is built ends as its two flat ends and
    // never needs it.
    bool pending = !TrnDiscOverBuilt(terrain, at);
    if (!pending)
        startAltitude();
    do {
        const TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, walk.column, walk.row);
        if (chunk && (chunk->flags & kTrnChunkBuilt)) {
            if (pending) {
                startAltitude();
                pending = false;
            }
            ChunkWalk(terrain, walk.column, walk.row, walk, static_cast<uint32_t *>(scratch.Need(0)));
        }
    } while (GridWalkerStep(&walk));
    if (pending && startKept)
        startAltitude();
    return 1;
}

}  // namespace

int TrnQueryLineProfile(CTerrain *terrain, const Vec2 &from, const Vec2 &to, CArray<Vec3> *out) {
    ASSERT(terrain && out);
    ASSERTMSG(terrain->reserved == 0, "a terrain in use");
    ArrayTruncate(&g_profile, 0);
    const int entered = LineRaw(terrain, from, to, out->count > 0);
    const uint32_t n = g_profile.count;
    for (uint32_t i = 0; i < n; ++i) {
        const Vec3 &p = g_profile[i];
        if (n > 2 && i + 1 < n) {
            const Vec3 &q = g_profile[i + 1];
            if (!(std::fabs(p.x - q.x) > 0.1f || std::fabs(p.y - q.y) > 0.1f || std::fabs(p.z - q.z) > 0.1f))
                continue;
        }
        ArrayPush(out, p);
    }
    if (out->count < 2) {
        ArrayTruncate(out, 0);
        ArrayPush(out, Vec3{from.x, from.y, 0.0f});
        ArrayPush(out, Vec3{to.x, to.y, 0.0f});
    }
    return entered;
}

void TrnQueryLineShutdown() {
    ArrayDestroy(&g_profile);
}
