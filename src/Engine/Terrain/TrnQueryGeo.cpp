// The terrain under map overlays and the ground's normals.
//
// An overlay (a disc or a four-cornered area lying on the ground) copies the
// triangles under it into a geometry set: the drawn triangles where a chunk
// is built, the full-resolution cells elsewhere, only within the update's
// window of chunks. The set is built again only when those triangles
// changed, told by a hash of them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/os/Space.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// Three vertices a triangle, in world units; program-wide, emptied by every
// collecting query.
CArray<Vec3> g_soup{21};
// 16-bit indices: at most 16,383 vertices a set.
constexpr uint32_t kTrnSoupTriangles = 5461;

// The shape being collected: its tests for a quad-tree node's square and for
// a triangle, and the point its nearest triangles are kept around.
struct Shape {
    // Tells which of circle and quad is filled; the other stays zeroed and must not be read.
    bool disc;
    Circle circle;
    Vec2 quad[4];
    Vec2 centre;
};

// True when the point lies to the right of each edge, so the corners must run clockwise with y up;
// in the other order no point is inside. For (0,0), (0,1), (1,1), (1,0) and the point (0.5, 0.5),
// the first edge gives -0.5. A point on an edge gives 0 and is outside.
bool InsideQuadStrict(const Vec2 quad[4], float x, float y) {
    for (uint32_t k = 0; k < 4; ++k) {
        const Vec2 &p = quad[k], &q = quad[(k + 1) & 3];
        if (!((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x) < 0.0f))
            return false;
    }
    return true;
}

// Segment p -> p + d against the closed square [x0, x1] x [y0, y1].
bool SegmentMeetsSquare(const Vec2 &p, const Vec2 &d, float x0, float y0, float x1, float y1) {
    // lo to hi is the part of the segment still inside the bounds tested so far. Starting at x = 0
    // with d.x = 4, the span 1 to 2 leaves 0.25 to 0.5; the y axis then narrows that, and an empty
    // range is a miss. A single shared point still counts.
    float lo = 0.0f, hi = 1.0f;
    const float starts[2] = {p.x, p.y}, deltas[2] = {d.x, d.y}, mins[2] = {x0, y0}, maxs[2] = {x1, y1};
    for (uint32_t axis = 0; axis < 2; ++axis) {
        // A segment parallel to this axis cannot be divided by its delta: it lies between the
        // bounds for its whole length or misses.
        if (deltas[axis] == 0.0f) {
            if (starts[axis] < mins[axis] || starts[axis] > maxs[axis])
                return false;
            continue;
        }
        float a = (mins[axis] - starts[axis]) / deltas[axis], b = (maxs[axis] - starts[axis]) / deltas[axis];
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
        if (lo > hi)
            return false;
    }
    return true;
}

// A square {left, bottom, right, top} in world units.
bool SquarePasses(const Shape &s, float left, float bottom, float right, float top) {
    // The disc is tested by its bounding square, so a square near a corner of that can pass
    // without touching the circle. Squares that only share a border with it fail.
    if (s.disc) {
        const float r = s.circle.radius;
        const float l = left - s.circle.x, rt = right - s.circle.x, b = bottom - s.circle.y, t = top - s.circle.y;
        return std::min(rt, r) > std::max(l, -r) && std::min(t, r) > std::max(b, -r);
    }
    for (uint32_t k = 0; k < 4; ++k) {
        const Vec2 &p = s.quad[k], &q = s.quad[(k + 1) & 3];
        if (SegmentMeetsSquare(p, Vec2{q.x - p.x, q.y - p.y}, left, bottom, right, top))
            return true;
    }
    // With no edge meeting the square, it lies wholly inside or wholly outside the quad, so one
    // corner decides. A quad lying wholly inside the square was already caught by its edges.
    return InsideQuadStrict(s.quad, right, top);
}

// The square of a quad-tree node (origin and side in cells) of the chunk
// whose north-west corner is (ox, oy).
bool NodePasses(const Shape &s, float ox, float oy, TrnCell origin, uint32_t cells) {
    const float size = kTrnSampleStep * cells;
    const float left = ox + kTrnSampleStep * origin.x, top = oy - kTrnSampleStep * origin.y;
    return SquarePasses(s, left, top - size, left + size, top);
}

bool InsideTriangle(const Vec3 p[3], float x, float y) {
    float s[3];
    for (uint32_t k = 0; k < 3; ++k) {
        const Vec3 &a = p[k], &b = p[(k + 1) % 3];
        s[k] = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    }
    return (s[0] <= 0 && s[1] <= 0 && s[2] <= 0) || (s[0] >= 0 && s[1] >= 0 && s[2] >= 0);
}

// Works in plan only, ignoring heights. For a quad, crossing edges are looked for first; without
// one, the shapes are apart or one contains the other, and then one corner of each is enough to
// tell.
bool TrianglePasses(const Shape &s, const Vec3 p[3]) {
    if (s.disc) {
        const Vec3 a{p[0].x - s.circle.x, p[0].y - s.circle.y, 0.0f};
        const Vec3 b{p[1].x - s.circle.x, p[1].y - s.circle.y, 0.0f};
        const Vec3 c{p[2].x - s.circle.x, p[2].y - s.circle.y, 0.0f};
        // TrnDiscTriangle wants an accumulator, but with neither altitude nor normal asked for
        // only its return value matters.
        TrnDiscAcc acc{0.0, 0.0, 0.0, 0.0, false};
        return TrnDiscTriangle(a, b, c, s.circle.radius, false, &acc) != 0;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        const Vec2 &q0 = s.quad[k], &q1 = s.quad[(k + 1) & 3];
        for (uint32_t e = 0; e < 3; ++e) {
            const Vec3 &a = p[e], &b = p[(e + 1) % 3];
            if (MathSegmentsIntersect2d(q0, Vec2{q1.x - q0.x, q1.y - q0.y}, Vec2{a.x, a.y}, Vec2{b.x - a.x, b.y - a.y}))
                return true;
        }
    }
    return InsideTriangle(p, s.quad[0].x, s.quad[0].y) || InsideQuadStrict(s.quad, p[0].x, p[0].y);
}

// Every cell of chunk (cx, cy) whose size-1 square passes, through the
// quad tree of squares: both its triangles, (NW, NE, SW) and (SE, NE, SW).
void CollectCells(const CTerrain *terrain, uint32_t cx, uint32_t cy, const Shape &s) {
    const TrnTable &table = TrnTables();
    const float ox = terrain->rect[0] + kTrnChunkSide * cx, oy = terrain->rect[3] - kTrnChunkSide * cy;
    // Splitting pops one entry and pushes four, so the stack grows by three a level: 4, 7, 10 and
    // so on. 24 entries therefore hold six levels of splitting below the first four nodes.
    uint32_t stack[4 * 6];
    uint32_t depth = 0;
    // Pushed in reverse so that child 1 is popped first. The fixed visiting order matters because
    // the soup's hash depends on the order of its vertices.
    for (uint32_t k = 4; k >= 1; --k)
        stack[depth++] = k;
    while (depth) {
        const uint32_t e = stack[--depth];
        const TrnCell o = table.nodeOrigin[e];
        if (!NodePasses(s, ox, oy, o, table.nodeSize[e]))
            continue;
        if (table.nodeSize[e] >= 2) {
            for (uint32_t k = 4; k >= 1; --k)
                stack[depth++] = 4 * e + k;
            continue;
        }
        const Vec3 nw = TrnChunkPoint(terrain, cx, cy, o.x, o.y), ne = TrnChunkPoint(terrain, cx, cy, o.x + 1, o.y);
        const Vec3 sw = TrnChunkPoint(terrain, cx, cy, o.x, o.y + 1);
        const Vec3 se = TrnChunkPoint(terrain, cx, cy, o.x + 1, o.y + 1);
        // Cells are copied whole, with no TrianglePasses test as in CollectDrawn, so an overlay
        // reaches a little past its shape over chunks that are not built.
        for (const Vec3 &v : {nw, ne, sw, se, ne, sw})
            ArrayPush(&g_soup, v);
    }
}

// The drawn triangles of a built chunk under the shape.
void CollectDrawn(const CTerrain *terrain, const TrnChunk *chunk, const Shape &s) {
    const TrnTable &table = TrnTables();
    auto *leaves = static_cast<uint16_t *>(SpaceAlloc(5460, 0));
    // One stack serves both walks in turn: first the choice of leaves, then each leaf's triangles.
    // Only the leaves array has to outlive the first walk.
    auto *stack = static_cast<uint32_t *>(SpaceAlloc(kTrnScratchBytes, 0));
    constexpr uint32_t kMost = kTrnScratchBytes / 4;
    const uint32_t leafCount = TrnSelectionLeaves(chunk->activeSelection, stack, kMost, leaves, 5460 / 2, [&](uint32_t e) {
        return NodePasses(s, chunk->originX, chunk->originY, table.nodeOrigin[e], table.nodeSize[e]);
    });
    for (uint32_t i = 0; i < leafCount; ++i) {
        // A triangle with drawn children is tested only to decide whether to look further; one
        // without is copied. Parent and child thus never both reach the soup.
        TrnLeafTriangles(terrain, chunk, leaves[i], stack, kMost, [&](uint32_t, const Vec3 *p, bool children) {
            if (!TrianglePasses(s, p))
                return false;
            if (!children)
                for (uint32_t k = 0; k < 3; ++k)
                    ArrayPush(&g_soup, p[k]);
            return true;
        });
    }
    SpaceFree(stack);
    SpaceFree(leaves);
}

// Keeps the soup's kTrnSoupTriangles triangles nearest the shape's centre
// (by their centroids; ties in collection order).
void CapSoup(const Vec2 &centre) {
    // Call only with more than kTrnSoupTriangles triangles: resize would otherwise pad the order
    // with entries for triangle 0.
    const uint32_t count = g_soup.count / 3;
    std::vector<std::pair<float, uint32_t>> order(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 *v = &g_soup.data[3 * i];
        const float x = (v[0].x + v[1].x + v[2].x) / 3 - centre.x, y = (v[0].y + v[1].y + v[2].y) / 3 - centre.y;
        order[i] = {x * x + y * y, i};
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    order.resize(kTrnSoupTriangles);
    // Back to collection order after choosing by distance, so that the same set of kept triangles
    // gives the same bytes, and so the same hash, even if their distance ranking changed.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    std::vector<Vec3> kept;
    kept.reserve(3 * kTrnSoupTriangles);
    for (const auto &o : order)
        kept.insert(kept.end(), &g_soup.data[3 * o.second], &g_soup.data[3 * o.second] + 3);
    ArrayTruncate(&g_soup, uint32_t(kept.size()));
    ArrayCopy(g_soup.data, kept.data(), uint32_t(kept.size()));
}

// Reports a change even when there was no set before, so a caller over empty ground sees changed =
// 1 on each query.
void NoGeometry(HGrGeoset *geoset, uint32_t *hash, uint32_t *changed) {
    *hash = 0;
    if (*geoset)
        HandleClose(HandleOf(*geoset));
    *geoset = nullptr;
    *changed = 1;
}

// The caller keeps geoset and hash between queries and passes both back. Heights are part of the
// hashed vertices, so a changed height or level of detail under the overlay leads to a new set.
void BuildSoupGeoset(HGrGeoset *geoset, uint32_t *hash, uint32_t *changed) {
    const uint32_t n = g_soup.count;
    ASSERTMSG(n >= 1 && n <= 3 * kTrnSoupTriangles, "a triangle soup beyond 16-bit indices");
    const uint32_t h = HashBytes(g_soup.data, size_t(n) * sizeof(Vec3)) ^ n;
    // The hash alone is not enough: without a set there is nothing to keep, whatever the hash
    // says.
    if (h == *hash && *geoset) {
        *changed = 0;
        return;
    }
    *hash = h;
    if (*geoset)
        HandleClose(HandleOf(*geoset));
    // The soup shares no vertices, so the indices just count up; their number is rounded up to
    // even, 3 taking room for 4. The block passes to the set through GR_GEOSET_ADOPT_INDICES,
    // which is why it is not freed here.
    auto *indices = static_cast<uint16_t *>(MemAlloc(sizeof(uint16_t) * ((n + 1) & ~1u), 0, "TrnQueryGeo", __LINE__));
    for (uint32_t i = 0; i < n; ++i)
        indices[i] = uint16_t(i);
    *geoset = GrGeosetCreate(n, GR_FVF_POSITION, g_soup.data, n, indices, GR_GEOSET_ADOPT_INDICES);
    *changed = 1;
}

// The soup of the shape's bounding rectangle {left, bottom, right, top};
// the number of triangles dropped by the cap.
uint32_t CollectShape(CTerrain *terrain, const Shape &s, float left, float bottom, float right, float top) {
    // Emptied before the early return, so that a shape off the terrain leaves no triangles of an
    // earlier query behind.
    ArrayTruncate(&g_soup, 0);
    const float *rect = terrain->rect;
    left = std::fmax(left, rect[0]);
    right = std::fmin(right, rect[2]);
    bottom = std::fmax(bottom, rect[1]);
    top = std::fmin(top, rect[3]);
    if (!(right > left) || !(top > bottom))
        return 0;
    const float k = 1.0f / kTrnChunkSide;
    const TrnChunkRect &window = terrain->update.window;
    // Rows count down from the north edge, and the upper ends are exclusive: a shape from 1.2 to
    // 2.5 chunks gives 1 up to 3, that is chunks 1 and 2. Where this misses the window the start
    // is not below the end, and the loops do nothing.
    const uint32_t x0 = std::max(MathFloorToUint((left - rect[0]) * k), window.x0);
    const uint32_t x1 = std::min({MathCeilToUint((right - rect[0]) * k), window.x1, terrain->chunksX});
    const uint32_t y0 = std::max(MathFloorToUint((rect[3] - top) * k), window.y0);
    const uint32_t y1 = std::min({MathCeilToUint((rect[3] - bottom) * k), window.y1, terrain->chunksY});
    for (uint32_t cy = y0; cy < y1; ++cy) {
        for (uint32_t cx = x0; cx < x1; ++cx) {
            const TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, cx, cy);
            if (chunk && (chunk->flags & kTrnChunkBuilt)) {
                TrnTerrainWaitChunk(terrain, cx, cy, 3);
                // Looked up and tested again, so that nothing read before the wait is relied on
                // after it.
                chunk = TrnChunkTableGet(&terrain->chunks, cx, cy);
            }
            if (chunk && (chunk->flags & kTrnChunkBuilt))
                CollectDrawn(terrain, chunk, s);
            else
                CollectCells(terrain, cx, cy, s);
        }
    }
    const uint32_t triangles = g_soup.count / 3;
    if (triangles <= kTrnSoupTriangles)
        return 0;
    CapSoup(s.centre);
    // For 6,000 collected triangles, 5,461 stay and 539 is returned.
    return triangles - kTrnSoupTriangles;
}

void Geometry(CTerrain *terrain, const Shape &s, const float bounds[4], HGrGeoset *geoset, uint32_t *hash,
              uint32_t *changed) {
    ASSERT(terrain && geoset && hash && changed);
    ASSERTMSG(terrain->reserved == 0, "a terrain in use");
    const uint32_t dropped = CollectShape(terrain, s, bounds[0], bounds[1], bounds[2], bounds[3]);
    if (!g_soup.count) {
        NoGeometry(geoset, hash, changed);
        return;
    }
    BuildSoupGeoset(geoset, hash, changed);
    // Logged only when the set was rebuilt, so an unchanged overlay does not repeat the message at
    // each query.
    if (dropped && *changed)
        LogPrintf(1, "Terrain: an overlay over %u triangles keeps the %u nearest its centre",
                  dropped + kTrnSoupTriangles, kTrnSoupTriangles);
}

// The point clamped onto the terrain's rectangle.
Vec2 OntoTerrain(const CTerrain *terrain, const Vec2 &p) {
    const float *r = terrain->rect;
    return {std::fmin(std::fmax(p.x, r[0]), r[2]), std::fmin(std::fmax(p.y, r[1]), r[3])};
}

// The vector must not be zero. The callers see to that with a constant negative z, or by testing
// the sum first.
Vec3 Normalised(double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    return {float(x / len), float(y / len), float(z / len)};
}

}  // namespace

void TrnQueryDiscGeometry(CTerrain *terrain, const Circle &disc, HGrGeoset *geoset, uint32_t *hash,
                          uint32_t *changed) {
    ASSERT(terrain && geoset && hash && changed);
    // Also true for a NaN radius. Unlike the altitude queries, which raise a small radius to 1, a
    // disc without extent has no geometry here.
    if (!(disc.radius > 0.0f)) {
        ArrayTruncate(&g_soup, 0);
        NoGeometry(geoset, hash, changed);
        return;
    }
    Shape s{true, disc, {}, {disc.x, disc.y}};
    const float bounds[4] = {disc.x - disc.radius, disc.y - disc.radius, disc.x + disc.radius, disc.y + disc.radius};
    Geometry(terrain, s, bounds, geoset, hash, changed);
}

void TrnQueryQuadGeometry(CTerrain *terrain, const Vec2 quad[4], HGrGeoset *geoset, uint32_t *hash,
                          uint32_t *changed) {
    ASSERT(terrain && quad && geoset && hash && changed);
    Shape s{false, {}, {quad[0], quad[1], quad[2], quad[3]}, {}};
    float bounds[4] = {quad[0].x, quad[0].y, quad[0].x, quad[0].y};
    for (uint32_t k = 0; k < 4; ++k) {
        bounds[0] = std::fmin(bounds[0], quad[k].x);
        bounds[1] = std::fmin(bounds[1], quad[k].y);
        bounds[2] = std::fmax(bounds[2], quad[k].x);
        bounds[3] = std::fmax(bounds[3], quad[k].y);
        // The mean of the corners; it matters only when CapSoup has to choose the nearest
        // triangles.
        s.centre.x += quad[k].x / 4;
        s.centre.y += quad[k].y / 4;
    }
    Geometry(terrain, s, bounds, geoset, hash, changed);
}

void TrnQueryNormal(const CTerrain *terrain, const Vec2 &point, Vec3 *normal) {
    ASSERT(terrain && normal);
    // Footprints may stand outside the rectangle (the world reaches past
    // it): they take the normal of the nearest point on it.
    const Vec2 p = OntoTerrain(terrain, point);
    const float *rect = terrain->rect;
    // A point on the east or south edge would fall into a chunk past the last one, so it is held
    // in the last; the cell is held the same way below.
    const uint32_t column = std::min(MathFloorToUint((p.x - rect[0]) / kTrnChunkSide), terrain->chunksX - 1);
    const uint32_t row = std::min(MathFloorToUint((rect[3] - p.y) / kTrnChunkSide), terrain->chunksY - 1);
    // Rounding can put the chunk's corner just past the point. Taking the point itself then keeps
    // the differences below from going negative before they are converted to unsigned.
    const float left = std::fmin(rect[0] + kTrnChunkSide * column, p.x);
    const float top = std::fmax(rect[3] - kTrnChunkSide * row, p.y);
    const uint32_t cr = std::min(MathFloorToUint((top - p.y) / kTrnSampleStep), kTrnChunkCells - 1);
    const uint32_t cc = std::min(MathFloorToUint((p.x - left) / kTrnSampleStep), kTrnChunkCells - 1);
    const float dx = p.x - (left + kTrnSampleStep * cc), dy = (top - kTrnSampleStep * cr) - p.y;
    const uint32_t c = kTrnChunkCells * column + cc, r = kTrnChunkCells * row + cr;
    const double hNW = TrnSampleHeight(terrain, c, r), hNE = TrnSampleHeight(terrain, c + 1, r);
    const double hSW = TrnSampleHeight(terrain, c, r + 1), hSE = TrnSampleHeight(terrain, c + 1, r + 1);
    const double step = kTrnSampleStep;
    // dx and dy run from the cell's north-west corner, so dx + dy equals one step on the diagonal
    // from NE to SW; beyond it lies the SE triangle. Up is -z: where the ground rises by one step
    // towards the east and is level northwards, the normal is about (-0.71, 0, -0.71).
    if (dx + dy > kTrnSampleStep)
        *normal = Normalised(step * (hSE - hSW), step * (hNE - hSE), -step * step);
    else
        *normal = Normalised(step * (hNE - hNW), step * (hNW - hSW), -step * step);
}

void TrnQuerySmoothNormal(const CTerrain *terrain, const Circle &disc, Vec3 *normal) {
    ASSERT(terrain && normal);
    ASSERTMSG(disc.radius >= 0.0f, "a disc of negative radius");
    const Vec2 centre = OntoTerrain(terrain, Vec2{disc.x, disc.y});
    // A disc this small can miss every sample, so the normal of the triangle under its centre
    // answers.
    if (disc.radius < kTrnSampleStep) {
        TrnQueryNormal(terrain, centre, normal);
        return;
    }
    const float *rect = terrain->rect;
    const float r = disc.radius;
    const float left = std::fmax(centre.x - r, rect[0]), right = std::fmin(centre.x + r, rect[2]);
    const float bottom = std::fmax(centre.y - r, rect[1]), top = std::fmin(centre.y + r, rect[3]);
    const float step = kTrnSampleStep;
    // Every sample summed has its four neighbours on the terrain.
    uint32_t c0 = MathFloorToUint((left - rect[0]) / step), c1 = MathCeilToUint((right - rect[0]) / step);
    uint32_t r0 = MathFloorToUint((rect[3] - top) / step), r1 = MathCeilToUint((rect[3] - bottom) / step);
    c0 = std::max(c0, 1u);
    r0 = std::max(r0, 1u);
    // These ends are exclusive too. On a narrow terrain they can fall to the start or below;
    // nothing is summed then, and the fallback after the loops answers.
    c1 = std::min(c1, terrain->width - 1);
    r1 = std::min(r1, terrain->height - 1);
    double sx = 0.0, sy = 0.0, sz = 0.0;
    const double r2 = double(r) * r;
    for (uint32_t row = r0; row < r1; ++row) {
        const double y = double(rect[3]) - step * row - centre.y;
        for (uint32_t col = c0; col < c1; ++col) {
            const double x = double(rect[0]) + step * col - centre.x;
            // The weight falls from 1 at the centre to 0 on the rim: with r of two steps, a sample
            // one step away gets 1 - 1/4 = 0.75. Samples in the corners of the bounding square
            // come out negative and are skipped.
            const double w = 1.0 - (x * x + y * y) / r2;
            if (w < 0.0)
                continue;
            const double hW = TrnSampleHeight(terrain, col - 1, row), hE = TrnSampleHeight(terrain, col + 1, row);
            const double hN = TrnSampleHeight(terrain, col, row - 1), hS = TrnSampleHeight(terrain, col, row + 1);
            // The neighbours are two steps apart, so the slope (hE - hW) / (2 * step) and the z of
            // -1 are both scaled by 4 * step * step, which avoids dividing. Each normal has length
            // 1 before weighting, so steep ground counts no more than flat.
            const Vec3 n = Normalised(2 * step * (hE - hW), 2 * step * (hN - hS), -4.0 * step * step);
            sx += w * n.x;
            sy += w * n.y;
            sz += w * n.z;
        }
    }
    // Written as a negation so that a NaN sum takes this path as well as an empty one.
    if (!(sx * sx + sy * sy + sz * sz > 0.0)) {
        TrnQueryNormal(terrain, centre, normal);
        return;
    }
    *normal = Normalised(sx, sy, sz);
}

// Shuts down the line queries too, so one call ends both.
void TrnQueryGeoShutdown() {
    ArrayDestroy(&g_soup);
    TrnQueryLineShutdown();
}

#if VD_TEST_BUILD
// A reference to the live array: the next overlay query changes what it shows.
const CArray<Vec3> &TrnQuerySoupForTest() {
    return g_soup;
}
#endif
