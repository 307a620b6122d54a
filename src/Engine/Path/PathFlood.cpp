// The ground flood: slope classes over the height samples, protected cells,
// the breadth-first flood from the seeds, boundary tracing, simplification
// and the ground's segments; and the coarse walkability grid of a finished
// ground map.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Engine/Path/PathFloodInt.h"
#include "Engine/Path/PathInt.h"
#include "Engine/Services/GridWalker.h"

namespace {

// Slope limits by terrain mode: soft (steep above), hard (blocked above),
// step (a steep triangle is entered only from one within this much).
struct FloodLimits {
    float soft, hard, step;
};

// The limits are angles in radians. Modes 0 and 1 get 30, 35 and 15 degrees; any other mode gets
// 40, 45 and 10.
FloodLimits FloodLimitsOf(uint32_t mode) {
    if (mode < 2)
        return {0.5235988f, 0.6108652f, 0.2617994f};
    return {0.6981317f, 0.7853982f, 0.1745329f};
}

// A quarter turn, above the hard limit of either terrain mode.
constexpr float kFloodBorderSlope = 1.5707964f;
constexpr float kFloodWaterHeight = 40.0f;  // all three corners deeper: blocked
// A bound on the flood's memory (about ten bytes a triangle): a terrain of
// 4096 x 4096 samples fits twice over.
constexpr uint64_t kFloodMaxTriangles = uint64_t(1) << 26;

// Simplification limits.
constexpr double kShortcutDistSq = 18496.0;  // 136 units from the chord
// This bounds the sum over all the points one chord cuts away: two points at 110 units each pass,
// three make 330 and do not.
constexpr double kShortcutDistSum = 300.0;
// Rejections are counted in a row; an accepted chord resets the count, so the search can look past
// a short notch in the boundary.
constexpr uint32_t kShortcutRejections = 7;
// Squared cosines of the turn between two edges: 0.75 is 30 degrees and the next is a hair under
// 0.5, so that an exact 45-degree grid corner still passes the strict comparison. The length limit
// is 136 units, squared.
constexpr double kEaseSharpCos2 = 0.75;
constexpr double kEaseCos2 = 0.49999997;
constexpr double kEaseLongSq = 18496.0;

// The tracing tables (rows: the current edge kind). Kinds: 0 top of an
// upper-left triangle, 1 bottom of a lower-right one, 2 left of an
// upper-left one, 3 right of a lower-right one, 4 diagonal of a lower-right
// one, 5 diagonal of an upper-left one; the reached triangle lies on the
// right of the edge as it runs.
constexpr uint8_t kTraceNextKind[6][5] = {{5, 3, 0, 4, 2}, {4, 2, 1, 5, 3}, {0, 4, 2, 1, 5},
                                          {1, 5, 3, 0, 4}, {3, 0, 4, 2, 1}, {2, 1, 5, 3, 0}};
// How far the walk's end vertex moves when column i of the row is chosen. For kind 0, which ends
// at the cell's top right, column 0 leads to the diagonal of the same triangle and so to the
// bottom left: one left, one down.
constexpr int8_t kTraceStepX[6][5] = {{-1, 0, 1, 1, 0},  {1, 0, -1, -1, 0}, {1, 1, 0, -1, -1},
                                      {-1, -1, 0, 1, 1}, {0, 1, 1, 0, -1},  {0, -1, -1, 0, 1}};
constexpr int8_t kTraceStepY[6][5] = {{1, 1, 0, -1, -1}, {-1, -1, 0, 1, 1}, {0, -1, -1, 0, 1},
                                      {0, 1, 1, 0, -1},  {1, 0, -1, -1, 0}, {-1, 0, 1, 1, 0}};

// Triangle offsets o0..o5 of each kind: {constant, multiple of the row
// width}.
struct TraceOffset {
    int8_t k, w;
};
// The six triangles of a row are the ones around the edge's end vertex, in turning order. o0 is
// the edge's own triangle and o5 the one across the edge, which is not reached as long as the edge
// is a boundary. All three tables share this order and must change together.
constexpr TraceOffset kTraceOffsets[6][6] = {
    {{0, 0}, {1, 0}, {2, 0}, {3, -1}, {2, -1}, {1, -1}},     {{0, 0}, {-1, 0}, {-2, 0}, {-3, 1}, {-2, 1}, {-1, 1}},
    {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {-2, 0}, {-1, 0}},  {{0, 0}, {-1, 1}, {0, 1}, {1, 1}, {2, 0}, {1, 0}},
    {{0, 0}, {1, 0}, {2, -1}, {1, -1}, {0, -1}, {-1, 0}},    {{0, 0}, {-1, 0}, {-2, 1}, {-1, 1}, {0, 1}, {1, 0}},
};

// Signed and 64 bits wide, because offsets into the row above are negative.
int64_t TraceOffsetOf(uint32_t kind, uint32_t i, uint32_t width) {
    return int64_t(kTraceOffsets[kind][i].k) + int64_t(kTraceOffsets[kind][i].w) * int64_t(width);
}

uint32_t RowWidth(const PathFloodGrid &g) {
    return 2 * g.columns;
}

uint32_t CellTriangle(const PathFloodGrid &g, uint32_t column, uint32_t row) {
    return row * RowWidth(g) + 2 * column;
}

// Replaces both triangles' flags outright, so any protection marks on the cell are lost too.
void SetCell(PathFloodGrid *g, uint32_t column, uint32_t row, float slope, uint8_t flags) {
    const uint32_t t = CellTriangle(*g, column, row);
    g->slope[t] = g->slope[t + 1] = slope;
    g->flags[t] = g->flags[t + 1] = flags;
}

void CopyCell(PathFloodGrid *g, uint32_t column, uint32_t row, uint32_t fromColumn, uint32_t fromRow) {
    const uint32_t t = CellTriangle(*g, column, row);
    const uint32_t f = CellTriangle(*g, fromColumn, fromRow);
    for (uint32_t i = 0; i < 2; ++i) {
        g->slope[t + i] = g->slope[f + i];
        g->flags[t + i] = g->flags[f + i];
    }
}

struct Corner {
    double x, y, z;
};

// The slope of triangle (p0, p1, p2): the angle of its normal
// (p2 - p1) x (p0 - p1) from straight up (-z).
float TriangleSlope(const Corner &p0, const Corner &p1, const Corner &p2) {
    // The corners are passed so that a level triangle gives a normal of (0, 0, -k*k) and an angle
    // of 0; reversing their order would give pi. For the triangles Classify builds, nz is -k*k
    // whatever the heights are, so the length cannot be zero. A height change of 96 across one
    // 96-unit cell gives 45 degrees.
    const double ux = p2.x - p1.x, uy = p2.y - p1.y, uz = p2.z - p1.z;
    const double vx = p0.x - p1.x, vy = p0.y - p1.y, vz = p0.z - p1.z;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    return float(std::acos(-nz / length));
}

uint8_t TriangleClass(const FloodLimits &limits, uint32_t flag, float slope, double h0, double h1, double h2) {
    // Only the first corner passed decides here: the top-left one for an upper triangle, the
    // top-right one for a lower. The test comes first, so it overrules both depth and slope.
    if (flag && h0 >= 0)
        return 0;
    // Heights grow downward, so a greater value lies deeper. Comparisons are strict: a slope
    // exactly at a limit stays in the milder class.
    if ((h0 > kFloodWaterHeight && h1 > kFloodWaterHeight && h2 > kFloodWaterHeight) || slope > limits.hard)
        return kFloodBlocked;
    if (slope > limits.soft)
        return kFloodSteep;
    return 0;
}

// The samples cover the map's cells but the last column and row (their
// right and bottom corners lie beyond the samples): those copy the cells
// before them.
void Classify(const PathFloodInput &in, PathFloodGrid *g) {
    const FloodLimits limits = FloodLimitsOf(in.mode);
    const uint32_t sc = in.sampleColumns;
    auto height = [&](uint32_t c, uint32_t r) { return double(in.heights[size_t(r) * sc + c]); };
    const double k = kFloodCell;
    // Written as r + 3 <= rows so that the unsigned arithmetic cannot wrap. With two sample rows
    // the grid has four rows: row 1 is computed, row 2 copied from it, and rows 0 and 3 are the
    // border, which Protect fills.
    for (uint32_t r = 1; r + 3 <= g->rows; ++r) {
        for (uint32_t c = 1; c + 3 <= g->columns; ++c) {
            const double ha = height(c - 1, r - 1), hb = height(c, r - 1);
            const double hc = height(c - 1, r), hd = height(c, r);
            const Corner a{0, 0, ha}, b{k, 0, hb}, cc{0, -k, hc}, d{k, -k, hd};
            const uint32_t t = CellTriangle(*g, c, r);
            const float upper = TriangleSlope(a, b, cc);
            const float lower = TriangleSlope(b, d, cc);
            g->slope[t] = upper;
            g->flags[t] = TriangleClass(limits, in.flag, upper, ha, hb, hc);
            g->slope[t + 1] = lower;
            g->flags[t + 1] = TriangleClass(limits, in.flag, lower, hb, hd, hc);
        }
        CopyCell(g, g->columns - 2, r, g->columns - 3, r);
    }
    // Runs after the column copies, so the bottom-right cell copies one that is already filled.
    for (uint32_t c = 1; c + 1 < g->columns; ++c)
        CopyCell(g, c, g->rows - 2, c, g->rows - 3);
}

// Marks the 5 x 5 block around the cell as near, cut off at the grid's edges, and the cell itself
// as protected. The neighbours keep their slope class.
void ProtectCell(PathFloodGrid *g, uint32_t column, uint32_t row) {
    const uint32_t c0 = column >= 2 ? column - 2 : 0, r0 = row >= 2 ? row - 2 : 0;
    const uint32_t c1 = std::min(column + 2, g->columns - 1), r1 = std::min(row + 2, g->rows - 1);
    for (uint32_t r = r0; r <= r1; ++r)
        for (uint32_t c = c0; c <= c1; ++c) {
            const uint32_t t = CellTriangle(*g, c, r);
            g->flags[t] |= kFloodNearProtected;
            g->flags[t + 1] |= kFloodNearProtected;
        }
    const uint32_t t = CellTriangle(*g, column, row);
    // A plain assignment, not an OR: it clears blocked and steep, which opens the cell to the
    // flood whatever the terrain is. The slope value stays and still counts when the flood steps
    // from here onto a steep triangle.
    g->flags[t] = g->flags[t + 1] = kFloodProtected | kFloodNearProtected;
}

void InitWalker(const PathFloodGrid &g, CGridWalker *walker) {
    const float rect[4] = {float(g.x0), float(g.y1 - double(g.rows) * kFloodCell),
                           float(g.x0 + double(g.columns) * kFloodCell), float(g.y1)};
    const uint32_t counts[2] = {g.columns, g.rows};
    GridWalkerInit(walker, rect, counts);
}

uint32_t ClampCell(double f, uint32_t count) {
    // Written negated so that NaN also ends up at 0 and never reaches the integer conversion. With
    // a count of 10, -0.5 gives 0 and 12.3 gives 9.
    if (!(f >= 0))
        return 0;
    return f >= double(count) ? count - 1 : uint32_t(f);
}

// Must run after Classify, which assigns the flags and would wipe the marks. Both the cells under
// the protected segments and each seed's own cell are opened.
void Protect(const PathFloodInput &in, PathFloodGrid *g) {
    CGridWalker walker;
    InitWalker(*g, &walker);
    for (uint32_t i = 0; i + 1 < in.protectedCount; i += 2) {
        if (!GridWalkerBeginSegment(&walker, in.protectedPoints[i], in.protectedPoints[i + 1]))
            continue;
        do
            ProtectCell(g, walker.column, walker.row);
        while (GridWalkerStep(&walker));
    }
    for (uint32_t i = 0; i < in.seedCount; ++i) {
        const PathSeed &s = in.seeds[i];
        ProtectCell(g, ClampCell((double(s.x) - g->x0) / kFloodCell, g->columns),
                    ClampCell((g->y1 - double(s.y)) / kFloodCell, g->rows));
    }
    // The border comes last because protection may have opened cells in it. The flood and the
    // tracing read neighbours without range checks and rely on this ring never being reached.
    for (uint32_t c = 0; c < g->columns; ++c) {
        SetCell(g, c, 0, kFloodBorderSlope, kFloodBlocked);
        SetCell(g, c, g->rows - 1, kFloodBorderSlope, kFloodBlocked);
    }
    for (uint32_t r = 0; r < g->rows; ++r) {
        SetCell(g, 0, r, kFloodBorderSlope, kFloodBlocked);
        SetCell(g, g->columns - 1, r, kFloodBorderSlope, kFloodBlocked);
    }
}

// Marks everything reachable from one seed. Reached marks from earlier seeds stay, so a seed
// inside an area already flooded adds nothing.
void Flood(const FloodLimits &limits, const PathSeed &seed, PathFloodGrid *g, CArray<uint32_t> *queue) {
    const double fx = (double(seed.x) - g->x0) / kFloodCell;
    const double fy = (g->y1 - double(seed.y)) / kFloodCell;
    // Seeds outside the grid, or with NaN coordinates, are ignored here, although Protect has
    // clamped them to an edge cell.
    if (!(fx >= 0 && fy >= 0 && fx < double(g->columns) && fy < double(g->rows)))
        return;
    const double column = std::floor(fx), row = std::floor(fy);
    const uint32_t width = RowWidth(*g);
    // The fractions tell the side of the diagonal. At fx = 3.7 and fy = 2.6 they add up to 1.3, so
    // the start is the lower-right triangle of cell (3, 2); a sum of exactly 1 goes to the
    // upper-left one.
    const uint32_t start = uint32_t(row) * width + 2 * uint32_t(column) + ((fx - column) + (fy - row) > 1 ? 1 : 0);
    // Protect has cleared the class of every seed's cell, so this is true only for a seed in the
    // border.
    if (g->flags[start] & kFloodBlocked)
        return;
    // A triangle waiting in the queue is marked so that it waits there only
    // once (the reached area does not depend on the order).
    queue->count = 0;
    ArrayPush(queue, start);
    g->flags[start] |= kFloodQueued;
    // The queue is read by index and never shortened, so afterwards it lists every triangle whose
    // queued mark has to be cleared.
    for (uint32_t head = 0; head < queue->count; ++head) {
        const uint32_t t = (*queue)[head];
        if (g->flags[t] & kFloodReached)
            continue;
        g->flags[t] |= kFloodReached;
        // The neighbour over the horizontal edge: the lower-right triangle of the cell above for
        // an upper one, the upper-left triangle of the cell below for a lower one. The other two
        // neighbours are simply t - 1 and t + 1.
        const uint32_t across = (t & 1) ? t + width - 1 : t - width + 1;
        for (uint32_t n : {t - 1, t + 1, across}) {
            const uint8_t f = g->flags[n];
            if (f & (kFloodBlocked | kFloodReached | kFloodQueued))
                continue;
            // In mode 0 a steep triangle of 33 degrees is entered from one of 25 (8 apart, limit
            // 15) but not from one of 10. A refused triangle is left unmarked, so another
            // neighbour may still let the flood in.
            if (!(f & kFloodSteep) || std::fabs(g->slope[n] - g->slope[t]) < limits.step) {
                ArrayPush(queue, n);
                g->flags[n] |= kFloodQueued;
            }
        }
    }
    for (uint32_t t : *queue)
        g->flags[t] &= uint8_t(~kFloodQueued);
}

// ---------------------------------------------------------------------------
// Tracing.
// ---------------------------------------------------------------------------
bool Reached(const PathFloodGrid &g, int64_t t) {
    return g.flags[uint32_t(t)] & kFloodReached;
}

// The boundary edges of the reached triangles: bit k of edges[t] is the edge
// of kind k of triangle t.
void CollectEdges(const PathFloodGrid &g, CArray<uint8_t> *edges) {
    const uint32_t width = RowWidth(g);
    ArrayResize(edges, g.flags.count, g.flags.count);
    std::fill(edges->begin(), edges->end(), uint8_t(0));
    // The border is left out: it is never reached, and skipping it keeps every neighbour index
    // inside the arrays.
    for (uint32_t r = 1; r + 1 < g.rows; ++r)
        for (uint32_t i = 2; i + 2 < width; ++i) {
            const uint32_t t = r * width + i;
            if (!Reached(g, t))
                continue;
            const bool upper = !(i & 1);
            const uint32_t across = upper ? t - width + 1 : t + width - 1;
            uint8_t bits = 0;
            if (!Reached(g, t - 1))
                bits |= upper ? 1u << 2 : 1u << 4;
            if (!Reached(g, t + 1))
                bits |= upper ? 1u << 5 : 1u << 3;
            if (!Reached(g, across))
                bits |= upper ? 1u << 0 : 1u << 1;
            (*edges)[t] = bits;
        }
}

// The end vertex of an edge.
void EdgeEnd(uint32_t width, uint32_t t, uint32_t kind, int64_t *x, int64_t *y) {
    const int64_t c = (t % width) / 2, r = t / width;
    static constexpr int8_t dx[6] = {1, 0, 0, 1, 1, 0};
    static constexpr int8_t dy[6] = {0, 1, 0, 1, 0, 1};
    *x = c + dx[kind];
    *y = r + dy[kind];
}

// Grid rows run downward while world y runs upward, hence the subtraction.
PathFloodPoint WorldPoint(const PathFloodGrid &g, int64_t x, int64_t y, uint32_t flags) {
    return {float(g.x0 + double(x) * kFloodCell), float(g.y1 - double(y) * kFloodCell), flags};
}

// Walks the loop that starts with the edge (t, kind), removing its edges,
// and appends its points closed (the first repeated at the end).
void TraceLoop(const PathFloodGrid &g, CArray<uint8_t> *edges, uint32_t t, uint32_t kind,
               CArray<PathFloodPoint> *loop) {
    const uint32_t width = RowWidth(g);
    const uint32_t firstT = t, firstKind = kind;
    (*edges)[t] &= uint8_t(~(1u << kind));
    int64_t vx = 0, vy = 0;
    // Only the first vertex is computed from its edge; later ones are found by adding the table
    // steps, so the tables and EdgeEnd have to agree.
    EdgeEnd(width, t, kind, &vx, &vy);
    loop->count = 0;
    ArrayPush(loop, WorldPoint(g, vx, vy, g.flags[t]));
    for (;;) {
        // Turns around the end vertex through adjoining reached triangles and stops at the last
        // one before a gap. Its edge on the gap is the next boundary edge. Areas that touch only
        // at a corner are therefore not joined into one loop there.
        uint32_t i = 0;
        while (i < 5 && Reached(g, int64_t(t) + TraceOffsetOf(kind, i + 1, width)))
            ++i;
        // Running through all of them would mean that the triangle across a boundary edge is
        // reached, which contradicts CollectEdges.
        ASSERTMSG(i < 5, "No adjacent edge");
        const uint32_t nextT = uint32_t(int64_t(t) + TraceOffsetOf(kind, i, width));
        const uint32_t nextKind = kTraceNextKind[kind][i];
        vx += kTraceStepX[kind][i];
        vy += kTraceStepY[kind][i];
        // Back at the starting edge the vertex is the first point again, so it is not added here;
        // the copy after the loop closes the list.
        if (nextT == firstT && nextKind == firstKind)
            break;
        // Each boundary edge belongs to exactly one loop, so it must still be unused when the walk
        // gets to it.
        ASSERT((*edges)[nextT] & (1u << nextKind));
        (*edges)[nextT] &= uint8_t(~(1u << nextKind));
        t = nextT;
        kind = nextKind;
        ArrayPush(loop, WorldPoint(g, vx, vy, g.flags[t]));
    }
    ArrayPush(loop, (*loop)[0]);
}

// ---------------------------------------------------------------------------
// Simplification.
// ---------------------------------------------------------------------------
double Cross(const PathFloodPoint &a, const PathFloodPoint &b, const PathFloodPoint &p) {
    // Twice the signed area of (a, b, p): positive when p lies left of the direction from a to b,
    // zero when the three are in line.
    return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
}

bool SameSpot(const PathFloodPoint &a, const PathFloodPoint &b) {
    return a.x == b.x && a.y == b.y;
}

// True when the segment passes through a protected cell.
bool CrossesProtected(const PathFloodGrid &g, const PathFloodPoint &a, const PathFloodPoint &b) {
    CGridWalker walker;
    InitWalker(g, &walker);
    if (!GridWalkerBeginSegment(&walker, Vec2{a.x, a.y}, Vec2{b.x, b.y}))
        return false;
    do {
        // The protected mark is set and cleared on both triangles of a cell together, so looking
        // at the first one is enough.
        if (g.flags[CellTriangle(g, walker.column, walker.row)] & kFloodProtected)
            return true;
    } while (GridWalkerStep(&walker));
    return false;
}

// The chord from p[a] to p[j] may replace the points between them.
bool ChordKeeps(const PathFloodGrid &g, const PathFloodPoint *p, uint32_t a, uint32_t j) {
    const double dx = double(p[j].x) - p[a].x, dy = double(p[j].y) - p[a].y;
    const double lengthSq = dx * dx + dy * dy;
    // This happens when the chord runs from the loop's first point to its closing repeat; it also
    // guards the division below.
    if (lengthSq == 0)
        return false;
    double sum = 0;
    bool nearProtected = false;
    for (uint32_t k = a + 1; k < j; ++k) {
        const double cross = Cross(p[a], p[j], p[k]);
        // The reached ground is on the right of the loop. Accepting only points on the chord or
        // left of it keeps the chord on the ground's side, so a shortcut does not take in terrain
        // beyond the points it cuts.
        if (cross < 0)
            return false;
        // Squared distance from the chord's line. For a chord from (0, 0) to (96, 0) and a point
        // at (48, 48) the cross product is 4608 and the distance 48.
        const double distSq = cross * cross / lengthSq;
        if (distSq > kShortcutDistSq)
            return false;
        sum += std::sqrt(distSq);
        if (sum > kShortcutDistSum)
            return false;
        nearProtected |= (p[k].flags & kFloodNearProtected) != 0;
    }
    // The walk over the grid is made only if some cut point lies near a protected cell, which
    // spares most of the cost.
    return !nearProtected || !CrossesProtected(g, p[a], p[j]);
}

// Moves a point of a gentle bend along its longer edge by the shorter edge's
// share, to the nearest whole unit.
void EaseCorner(const PathFloodPoint &prev, PathFloodPoint *point, const PathFloodPoint &next) {
    const double ax = double(point->x) - prev.x, ay = double(point->y) - prev.y;
    const double bx = double(next.x) - point->x, by = double(next.y) - point->y;
    const double dot = ax * bx + ay * by;
    // Turns of 90 degrees or more stay as they are. A positive product also means that neither
    // edge has zero length, so the divisions below are sound.
    if (!(dot > 0))
        return;
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
    const double cos2 = dot * dot / (la * lb);
    // Turns under 30 degrees are always eased, those up to 45 only if at least one of the edges is
    // no longer than 136 units.
    if (!(cos2 > kEaseSharpCos2 || (cos2 > kEaseCos2 && !(la > kEaseLongSq && lb > kEaseLongSq))))
        return;
    double x = point->x, y = point->y;
    // The shift is the shorter edge's projection onto the longer one, so before rounding the point
    // stays on that edge. With prev (0, 0), point (192, 0) and next (288, 96) the share is 0.5 and
    // the point moves to (96, 0).
    if (la >= lb) {
        x -= ax * (dot / la);
        y -= ay * (dot / la);
    } else {
        x += bx * (dot / lb);
        y += by * (dot / lb);
    }
    point->x = float(std::floor(x + 0.5));
    point->y = float(std::floor(y + 0.5));
}

}  // namespace

int PathFloodSimplify(const PathFloodGrid &grid, const PathFloodPoint *loop, uint32_t count,
                      CArray<PathFloodPoint> *kept) {
    kept->count = 0;
    if (count <= 3)  // two distinct points or fewer, the closing repeat included
        return 1;
    ArrayPush(kept, loop[0]);
    // Greedy: from each anchor the farthest acceptable point becomes the next anchor. The direct
    // neighbour is the fallback, so the loop always advances, and the first and the closing point
    // are both kept.
    for (uint32_t anchor = 0; anchor + 1 < count;) {
        uint32_t best = anchor + 1, rejections = 0;
        for (uint32_t j = anchor + 2; j < count; ++j) {
            if (ChordKeeps(grid, loop, anchor, j)) {
                best = j;
                rejections = 0;
            } else if (++rejections == kShortcutRejections) {
                break;
            }
        }
        const PathFloodPoint &p = loop[best];
        // A point in line with the last two kept replaces the later one, which merges straight
        // runs that the chord search had to split.
        if (kept->count >= 2 && Cross((*kept)[kept->count - 2], (*kept)[kept->count - 1], p) == 0)
            (*kept)[kept->count - 1] = p;
        else
            ArrayPush(kept, p);
        // Two points are always kept by now. They coincide when the merge above has brought the
        // line back to where it started, and the whole loop is then refused.
        if (SameSpot((*kept)[kept->count - 2], (*kept)[kept->count - 1])) {
            LogPrintf(2, "Path: the ground's boundary doubles back on itself at (%g, %g)", double(p.x),
                      double(p.y));
            kept->count = 0;
            return 0;
        }
        anchor = best;
    }
    // Fewer than three distinct corners enclose nothing. The loop is dropped, but that is no
    // failure, so the caller goes on with the next one.
    if (kept->count <= 3) {
        kept->count = 0;
        return 1;
    }
    // The end points are not moved, which keeps the loop closed. Each step uses the already eased
    // previous point, so the direction of the pass matters.
    for (uint32_t i = 1; i + 1 < kept->count; ++i)
        EaseCorner((*kept)[i - 1], &(*kept)[i], (*kept)[i + 1]);
    // Rounding can put neighbours on one spot. They are squeezed out in place; n never runs ahead
    // of i, so no unread point is overwritten.
    uint32_t n = 1;
    for (uint32_t i = 1; i < kept->count; ++i)
        if (!SameSpot((*kept)[i], (*kept)[n - 1]))
            (*kept)[n++] = (*kept)[i];
    kept->count = n < 4 ? 0 : n;
    return 1;
}

namespace {

// Appends the segments between consecutive points of a kept loop.
bool AppendLoopSegments(const CArray<PathFloodPoint> &kept, CArray<PathSegment> *segments) {
    for (uint32_t i = 0; i + 1 < kept.count; ++i) {
        const PathFloodPoint &p = kept[i], &q = kept[i + 1];
        if (SameSpot(p, q)) {
            LogPrintf(2, "Path: zero-length ground segment at (%g, %g)", double(p.x), double(p.y));
            return false;
        }
        const PathSegment s = PathSegmentBetween(p.x, p.y, q.x, q.y, 0, kPathNoPortal);
        ArrayPush(segments, s);
    }
    return true;
}

// Traces every loop of the reached triangles, simplifies each and appends
// its points and segments.
bool TraceAll(const PathFloodGrid &g, CArray<PathFloodPoint> *points, CArray<PathSegment> *segments) {
    CArray<uint8_t> edges;
    CollectEdges(g, &edges);
    CArray<PathFloodPoint> loop{256}, kept{64};
    for (uint32_t t = 0; t < edges.count; ++t) {
        // One triangle can have up to three boundary edges, possibly in different loops. TraceLoop
        // clears at least the edge it starts with, so this ends.
        while (edges[t]) {
            static constexpr uint8_t kUpperOrder[3] = {2, 5, 0}, kLowerOrder[3] = {4, 3, 1};
            const uint8_t *order = (t & 1) ? kLowerOrder : kUpperOrder;
            uint32_t kind = 0;
            for (uint32_t i = 0; i < 3; ++i)
                if (edges[t] & (1u << order[i])) {
                    kind = order[i];
                    break;
                }
            TraceLoop(g, &edges, t, kind, &loop);
            if (!PathFloodSimplify(g, loop.data, loop.count, &kept))
                return false;
            if (!kept.count)
                continue;
            // A dropped loop leaves neither points nor a separator.
            if (points) {
                for (const PathFloodPoint &p : kept)
                    ArrayPush(points, p);
                ArrayPush(points, PathFloodPoint{0, 0, kFloodLoopEnd});
            }
            if (!AppendLoopSegments(kept, segments))
                return false;
        }
    }
    return true;
}

}  // namespace

int PathFloodRun(const PathFloodInput &in, PathFloodGrid *g, CArray<PathFloodPoint> *points,
                 CArray<PathSegment> *segments) {
    ASSERT(g && segments && in.protectedCount % 2 == 0);
    ASSERT(in.heights || !in.sampleColumns || !in.sampleRows);
    // One extra cell on each side; the shift of x0 and y1 below puts sample (0, 0) at vertex (1,
    // 1).
    g->columns = in.sampleColumns + 2;
    g->rows = in.sampleRows + 2;
    // With fewer than two samples a side there is no full cell for the edge copies to use. The
    // product is formed in 64 bits so that it cannot wrap before the comparison.
    if (in.sampleColumns < 2 || in.sampleRows < 2 ||
        uint64_t(g->columns) * g->rows * 2 > kFloodMaxTriangles) {
        LogPrintf(2, "Path: a height grid of %u x %u samples cannot be flooded", in.sampleColumns, in.sampleRows);
        return 0;
    }
    g->x0 = double(in.topLeft.x) - kFloodCell;
    g->y1 = double(in.topLeft.y) + kFloodCell;
    const uint32_t triangles = g->columns * g->rows * 2;
    ArrayResize(&g->slope, triangles, triangles);
    ArrayResize(&g->flags, triangles, triangles);
    std::fill(g->slope.begin(), g->slope.end(), 0.0f);
    std::fill(g->flags.begin(), g->flags.end(), uint8_t(0));
    Classify(in, g);
    Protect(in, g);

    const FloodLimits limits = FloodLimitsOf(in.mode);
    // The caller's list may already hold segments; those before this index are left in place.
    const uint32_t first = segments->count;
    CArray<uint32_t> queue{1024};
    for (uint32_t i = 0; i < in.seedCount; ++i) {
        Flood(limits, in.seeds[i], g, &queue);
        if (!TraceAll(*g, points, segments))
            return 0;
    }

    // The order of the segments is stirred so that the trapezoid build does
    // not meet a long boundary in its walking order.
    const uint32_t n = segments->count - first;
    // The fixed seed makes the shuffled order the same on every run with the same input.
    CRandom random;
    RandomSeed(&random, 0);
    // Taken only after all segments are appended, since growing the array may move its storage.
    PathSegment *s = segments->data + first;
    for (uint32_t i = n; i-- > 0;)
        std::swap(s[i], s[RandomNext(&random) % n]);
    return 1;
}

int PathFloodGround(uint32_t mode, const uint32_t sampleSize[2], const float *heights, const Vec2 &topLeft,
                    uint32_t flag, uint32_t seedCount, const PathSeed *seeds, uint32_t protectedCount,
                    const Vec2 *protectedPoints, CArray<PathSegment> *segments) {
    // Filled by position, so the order must match the fields of PathFloodInput.
    const PathFloodInput in{mode,      sampleSize[0], sampleSize[1], heights,        topLeft,
                            flag,      seedCount,     seeds,         protectedCount, protectedPoints};
    PathFloodGrid grid;
    return PathFloodRun(in, &grid, nullptr, segments);
}

// ---------------------------------------------------------------------------
// The coarse walkability grid.
// ---------------------------------------------------------------------------
int PathRasterize(const PathContext *context, uint32_t size[2], CArray<uint8_t> *out) {
    ASSERT(context && size && out);
    const PathMapSet *set = context->set;
    if (!set || !set->maps.count)
        return 0;
    const MapRect &rect = context->rect;
    const double columnsF = std::nearbyint((double(rect.maxX) - rect.minX) / kFloodCell);
    const double rowsF = std::nearbyint((double(rect.maxY) - rect.minY) / kFloodCell);
    // Rejects negative and NaN extents, and bounds the product so that columns * rows fits in 32
    // bits.
    if (!(columnsF >= 0 && rowsF >= 0 && columnsF * rowsF <= double(kFloodMaxTriangles)))
        return 0;
    const uint32_t columns = uint32_t(columnsF), rows = uint32_t(rowsF);
    size[0] = columns;
    size[1] = rows;
    ArrayResize(out, columns * rows, columns * rows);
    std::fill(out->begin(), out->end(), uint8_t(1));
    const PathMap &ground = set->maps[0];
    const double cell = kFloodCell;
    for (uint32_t i = 0; i < ground.trapezoidCount; ++i) {
        const PathTrapezoid &z = ground.trapezoids[i];
        const double height = double(z.yHigh) - z.yLow;
        // A flat or non-finite trapezoid would spoil the slopes and could keep the row loop below
        // from ending.
        if (!(height > 0) || !std::isfinite(height) || !std::isfinite(z.xHighLeft) ||
            !std::isfinite(z.xHighRight) || !std::isfinite(z.xLowLeft) || !std::isfinite(z.xLowRight))
            continue;
        // The change of x per unit of descent; adding it once per row walks both sides down from
        // the top edge.
        const double slopeLeft = (double(z.xLowLeft) - z.xHighLeft) / height;
        const double slopeRight = (double(z.xLowRight) - z.xHighRight) / height;
        const double bottom = double(rect.maxY) - z.yLow;
        double t = double(rect.maxY) - z.yHigh;
        double left = double(z.xHighLeft) - rect.minX, right = double(z.xHighRight) - rect.minX;
        // Rows above the map are stepped over at once; rows and columns
        // beyond it (data that reaches outside its rectangle) are left alone.
        if (t < -cell) {
            // Stops short of the map so that the loop still makes the last steps. From t = -250
            // one row is skipped, giving -154; the rows are then -2, -1 and 0, and only row 0 is
            // drawn.
            const double skip = std::floor(-t / cell) - 1;
            if (!(bottom > t + skip * cell + cell))
                continue;
            left += slopeLeft * cell * skip;
            right += slopeRight * cell * skip;
            t += cell * skip;
        }
        for (;;) {
            const double row = std::floor(t / cell);
            if (row >= rowsF)
                break;
            double column = std::floor(left / cell);
            double w = right - left;
            if (column < 0) {
                w += column * cell;
                column = 0;
            }
            // The number of cells follows from the width alone: left = 100 and right = 300 start
            // in column 1 with w = 200, then 104, then 8, and fill columns 1 to 3. A width of zero
            // still marks one cell.
            for (; w >= 0 && column < columnsF; w -= cell, column += 1)
                if (row >= 0)
                    (*out)[uint32_t(row) * columns + uint32_t(column)] = 0;
            const double before = t;
            left += slopeLeft * cell;
            right += slopeRight * cell;
            t += cell;
            // Goes on only if the next sampling line is still above the lower edge. The first line
            // is the top edge itself, so a trapezoid lower than one cell is drawn too.
            if (!(bottom > before + cell))
                break;
        }
    }
    return 1;
}

// The bytes belong to the context's own raster array, which the next call refills; the pointer
// must not be kept beyond that. A null context or a failed raster gives size 0 and a null pointer.
void PathRenderMapBytes(const PathContext *path, uint32_t *size, const uint8_t **bytes) {
    uint32_t dims[2] = {0, 0};
    if (!path || !PathRasterize(path, dims, &path->raster)) {
        *size = 0;
        *bytes = nullptr;
        return;
    }
    *size = dims[0] * dims[1];
    *bytes = path->raster.data;
}
