// Segment splitting for the path-map build: every new segment is tested
// against the earlier segments of its map that share a grid cell with it,
// to find where it must be cut and which parts of it earlier collinear
// segments already cover; and the vertex table of the pieces' end points,
// keyed by their positions cut to hundredths.
#include <algorithm>
#include <cmath>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathBuildInt.h"

double PathRoundCoord(double c) {
    // + 0.0 turns -0.0 into 0.0: the table hashes the bytes, and both must
    // find the one vertex at 0.
    return std::trunc(c * 100.0) * 0.01 + 0.0;
}

// ---------------------------------------------------------------------------
// Vertex table.
// ---------------------------------------------------------------------------
namespace {

uint32_t VertexHash(double x, double y) {
    const double key[2] = {x, y};
    return HashBytes(key, sizeof(key));
}

}  // namespace

IPath::CVertex *PathVertexFind(const PathVertexTable *table, double x, double y) {
    const double rx = PathRoundCoord(x), ry = PathRoundCoord(y);
    return HashFind(&table->table, VertexHash(rx, ry),
                    [&](const IPath::CVertex *v) { return v->x == rx && v->y == ry; });
}

IPath::CVertex *PathVertexAdd(PathVertexTable *table, double x, double y) {
    if (IPath::CVertex *found = PathVertexFind(table, x, y))
        return found;
    auto *v = new (table->pool.Alloc()) IPath::CVertex{};
    ListPairInit(&v->link);
    v->x = PathRoundCoord(x);
    v->y = PathRoundCoord(y);
    HashInsert(&table->table, v, VertexHash(v->x, v->y));
    return v;
}

// ---------------------------------------------------------------------------
// Splitting.
// ---------------------------------------------------------------------------
namespace {

// Joins [t0, t1] into the sorted, disjoint ranges (touching ones merge).
void AddRange(CArray<IPath::RangeEntry> *ranges, double t0, double t1) {
    uint32_t i = 0;
    while (i < ranges->count && (*ranges)[i].end < t0)
        ++i;
    uint32_t j = i;
    while (j < ranges->count && (*ranges)[j].start <= t1) {
        t0 = std::min(t0, (*ranges)[j].start);
        t1 = std::max(t1, (*ranges)[j].end);
        ++j;
    }
    if (j > i) {
        (*ranges)[i] = {t0, t1};
        ArrayMoveElements(ranges, i + 1, j, ranges->count - j);
        ArrayTruncate(ranges, ranges->count - (j - i - 1));
        return;
    }
    ArrayPush(ranges, IPath::RangeEntry{t0, t1});
    ArrayMoveElements(ranges, i + 1, i, ranges->count - 1 - i);
    (*ranges)[i] = {t0, t1};
}

void PushCut(PathSplitter *sp, double t, double x, double y, uint32_t isNew) {
    ArrayPush(&sp->splits, PathSplit{t, isNew, x, y, 0});
}

// Of cuts that fall on one vertex, the point kept: an earlier segment's end
// (shared exactly with that segment), else the segment's own end, else a
// computed crossing, which may lie a rounding error off both.
int CutRank(const PathSplit &cut) {
    return !cut.isNew ? 2 : (cut.t == 0.0 || cut.t == 1.0 ? 1 : 0);
}

// The cell index along one axis; outside the grid the border cells take the
// rest of the plane, so the index never decreases as v grows (NaN: 0).
uint32_t CellOf(double v, double origin, double size, uint32_t count) {
    const double c = std::floor((v - origin) / size);
    if (!(c >= 0.0))
        return 0;
    return c >= double(count) ? count - 1 : uint32_t(c);
}

// Calls visit(cell) for every cell within a small margin of the segment,
// row by row, and adds the cells to the splitter's steps. Two segments that
// share a point (up to rounding) share the cell that holds it.
template <typename Visit>
void ForEachCell(PathSplitter *sp, const PathSegment &s, Visit &&visit) {
    const double size = sp->cellSize;
    const double reach =
        std::max({std::fabs(s.x0), std::fabs(s.y0), std::fabs(s.x1), std::fabs(s.y1), std::fabs(sp->originX),
                  std::fabs(sp->originY)});
    const double margin = 1e-6 * (1.0 + reach);
    const double xlo = std::min(s.x0, s.x1) - margin, xhi = std::max(s.x0, s.x1) + margin;
    const double ylo = std::min(s.y0, s.y1) - margin, yhi = std::max(s.y0, s.y1) + margin;
    const uint32_t r0 = CellOf(ylo, sp->originY, size, sp->rows), r1 = CellOf(yhi, sp->originY, size, sp->rows);
    const double ydy = s.y1 - s.y0;
    for (uint32_t r = r0; r <= r1; ++r) {
        double a = xlo, b = xhi;
        if (r0 != r1 && ydy != 0.0) {
            // The segment's x over the row's band (widened by the margin,
            // inside the segment's own extent): x runs monotonically with y.
            const double bandLo = r == r0 ? ylo : std::max(ylo, sp->originY + double(r) * size - margin);
            const double bandHi = r == r1 ? yhi : std::min(yhi, sp->originY + double(r + 1) * size + margin);
            const double xa = s.x0 + (bandLo - s.y0) / ydy * (s.x1 - s.x0);
            const double xb = s.x0 + (bandHi - s.y0) / ydy * (s.x1 - s.x0);
            a = std::clamp(std::min(xa, xb) - margin, xlo, xhi);
            b = std::clamp(std::max(xa, xb) + margin, xlo, xhi);
        }
        const uint32_t c0 = CellOf(a, sp->originX, size, sp->columns), c1 = CellOf(b, sp->originX, size, sp->columns);
        sp->work += c1 - c0 + 1;
        for (uint32_t c = c0; c <= c1; ++c)
            visit(r * sp->columns + c);
    }
}

// Tests the segment s (direction along y when alongY) against the earlier
// segment n: its cuts go to the splitter's cut list, the part n covers to
// its ranges.
void TestAgainst(PathSplitter *sp, const PathSegment &s, bool alongY, const PathSegment &n) {
    CArray<PathSplit> &cuts = sp->splits;
    const double c = n.dy * s.dx - n.dx * s.dy;
    if (c != 0.0) {
        const double ex = s.x0 - n.x0, ey = s.y0 - n.y0;
        const double t = (n.dx * ey - n.dy * ex) / c;
        const double u = (s.dx * ey - s.dy * ex) / c;
        const bool atEnd = u == 0.0 || u == 1.0;
        // At an end of the other segment the cut takes that end exactly.
        const double ax = u == 0.0 ? n.x0 : n.x1, ay = u == 0.0 ? n.y0 : n.y1;
        if (t == 0.0 && atEnd)
            cuts[0].isNew = 0;
        else if (t == 1.0 && atEnd)
            cuts[1].isNew = 0;
        if (t > 0.0 && t < 1.0) {
            if (u > 0.0 && u < 1.0)
                PushCut(sp, t, s.x0 + t * s.dx, s.y0 + t * s.dy, 1);
            else if (atEnd)
                PushCut(sp, t, ax, ay, 0);
        }
        return;
    }
    if ((n.x1 - s.x0) * s.dy != (n.y1 - s.y0) * s.dx)
        return;  // parallel, apart
    if ((s.x0 == n.x0 && s.y0 == n.y0) || (s.x0 == n.x1 && s.y0 == n.y1))
        cuts[0].isNew = 0;
    if ((s.x1 == n.x0 && s.y1 == n.y0) || (s.x1 == n.x1 && s.y1 == n.y1))
        cuts[1].isNew = 0;
    double ta = alongY ? (n.y0 - s.y0) / s.dy : (n.x0 - s.x0) / s.dx;
    double tb = alongY ? (n.y1 - s.y0) / s.dy : (n.x1 - s.x0) / s.dx;
    if (ta > 0.0 && ta < 1.0)
        PushCut(sp, ta, n.x0, n.y0, 0);
    if (tb > 0.0 && tb < 1.0)
        PushCut(sp, tb, n.x1, n.y1, 0);
    if (ta > tb)
        std::swap(ta, tb);
    if (tb > 0.0 && ta < 1.0)
        AddRange(&sp->ranges, ta, tb);
}

}  // namespace

PathSplitter *PathSplitterCreate(uint32_t map, uint32_t count, const PathSegment *segments) {
    auto *sp = new PathSplitter;
    sp->map = map;
    sp->workLimit = uint64_t(kPathSplitWorkPerSegment) * (uint64_t(count) + 16);
    // About one cell per segment over the segments' extent, never more than
    // 3n + 1 cells (see the header); a degenerate extent takes one cell.
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        const PathSegment &s = segments[i];
        for (const double *p : {&s.x0, &s.x1}) {
            const double x = p[0], y = p[1];
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            minX = any ? std::min(minX, x) : x;
            maxX = any ? std::max(maxX, x) : x;
            minY = any ? std::min(minY, y) : y;
            maxY = any ? std::max(maxY, y) : y;
            any = true;
        }
    }
    const double width = maxX - minX, height = maxY - minY, n = double(std::max(count, 1u));
    const double size = std::max(std::sqrt(width * height / n), std::max(width, height) / n);
    if (any && std::isfinite(size) && size > 0.0) {
        const double columns = std::floor(width / size) + 1.0, rows = std::floor(height / size) + 1.0;
        if (columns * rows <= 3.0 * n + 1.0) {
            sp->originX = minX;
            sp->originY = minY;
            sp->cellSize = size;
            sp->columns = uint32_t(columns);
            sp->rows = uint32_t(rows);
        }
    }
    ArraySetCount(&sp->cells, sp->columns * sp->rows, 1);
    return sp;
}

void PathSplitterDestroy(PathSplitter *splitter) {
    delete splitter;
}

bool PathSplitterInsert(PathSplitter *sp, const PathSegment &s, PathSegment *trimmed, CArray<PathSplit> *out) {
    CArray<PathSplit> &cuts = sp->splits;
    ArrayTruncate(&cuts, 0);
    ArrayTruncate(&sp->ranges, 0);
    ArrayTruncate(&sp->candidates, 0);
    PushCut(sp, 0.0, s.x0, s.y0, 1);
    PushCut(sp, 1.0, s.x1, s.y1, 1);
    const bool alongY = std::fabs(s.dy) >= std::fabs(s.dx);

    // The earlier segments sharing a cell with this one, each once, tested
    // in the order they went in.
    const uint32_t stamp = ++sp->insertion;
    ForEachCell(sp, s, [&](uint32_t cell) {
        for (uint32_t e = sp->cells[cell]; e; e = sp->entries[e - 1].next) {
            const uint32_t k = sp->entries[e - 1].segment;
            ++sp->work;
            if (sp->tested[k] != stamp) {
                sp->tested[k] = stamp;
                ArrayPush(&sp->candidates, k);
            }
        }
    });
    if (sp->work > sp->workLimit)
        return false;
    std::sort(sp->candidates.begin(), sp->candidates.end());
    for (uint32_t k : sp->candidates)
        TestAgainst(sp, s, alongY, sp->kept[k]);

    for (const IPath::RangeEntry &r : sp->ranges)
        if (r.start <= 0.0 && r.end >= 1.0)
            return true;

    // Equal t keep their order of discovery: the first of them stays.
    std::stable_sort(cuts.begin(), cuts.end(), [](const PathSplit &a, const PathSplit &b) { return a.t < b.t; });
    // Keep the cuts outside the covered ranges. Cuts that fall on one vertex
    // (equal t, or positions equal once cut to hundredths) are one: the
    // first stays, new only when all were new, at the most exact of their
    // points (see CutRank).
    const uint32_t first = out->count;
    for (const PathSplit &cut : cuts) {
        bool covered = false;
        for (const IPath::RangeEntry &r : sp->ranges)
            covered = covered || (cut.t > r.start && cut.t < r.end);
        if (covered)
            continue;
        if (out->count > first) {
            PathSplit &last = ArrayBack(out);
            if (cut.t == last.t ||
                (PathRoundCoord(cut.x) == PathRoundCoord(last.x) && PathRoundCoord(cut.y) == PathRoundCoord(last.y))) {
                if (CutRank(cut) > CutRank(last)) {
                    last.x = cut.x;
                    last.y = cut.y;
                }
                last.isNew = last.isNew && cut.isNew;
                continue;
            }
        }
        ArrayPush(out, cut);
    }
    // A segment shorter than a vertex cell gives no piece.
    if (out->count - first < 2) {
        ArrayTruncate(out, first);
        return true;
    }
    for (uint32_t i = first; i + 1 < out->count; ++i) {
        const double mid = 0.5 * ((*out)[i].t + (*out)[i + 1].t);
        for (const IPath::RangeEntry &r : sp->ranges)
            if (mid > r.start && mid < r.end)
                (*out)[i].coveredAfter = 1;
    }
    const PathSplit &a = (*out)[first];
    const PathSplit &b = ArrayBack(out);
    *trimmed = s;
    trimmed->x0 = a.x;
    trimmed->y0 = a.y;
    trimmed->x1 = b.x;
    trimmed->y1 = b.y;
    trimmed->dx = b.x - a.x;
    trimmed->dy = b.y - a.y;
    const uint32_t index = ArrayPush(&sp->kept, *trimmed) - 1;
    ArrayPush(&sp->tested, stamp);
    ForEachCell(sp, *trimmed, [&](uint32_t cell) {
        sp->cells[cell] = ArrayPush(&sp->entries, PathSplitEntry{index, sp->cells[cell]});
    });
    return true;
}
