// Segment splitting for the path-map build: a binary space partition of the
// segments already inserted into one map, through which every new segment
// is pushed to find where it must be cut and which parts of it earlier
// collinear segments already cover; and the vertex table of the pieces' end
// points, keyed by their positions cut to hundredths.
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
// Splitting tree.
// ---------------------------------------------------------------------------
namespace {

using IPath::BspNode;

BspNode *BspNewNode(PathBsp *bsp, const PathSegment &s) {
    auto *n = new (bsp->pool.Alloc()) BspNode{};
    n->x0 = s.x0;
    n->y0 = s.y0;
    n->x1 = s.x1;
    n->y1 = s.y1;
    n->dx = s.dx;
    n->dy = s.dy;
    n->portal = s.portal != kPathNoPortal ? 1 : 0;
    return n;
}

// Joins [t0, t1] into the sorted, disjoint ranges (touching ones merge).
void BspAddRange(CArray<IPath::RangeEntry> *ranges, double t0, double t1) {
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

void BspPushCut(PathBsp *bsp, double t, double x, double y, uint32_t isNew) {
    ArrayPush(&bsp->splits, PathSplit{t, isNew, x, y, 0});
}

// Of cuts that fall on one vertex, the point kept: an earlier segment's end
// (shared exactly with that segment), else the segment's own end, else a
// computed crossing, which may lie a rounding error off both.
int BspCutRank(const PathSplit &cut) {
    return !cut.isNew ? 2 : (cut.t == 0.0 || cut.t == 1.0 ? 1 : 0);
}

// Queues the child, or records its empty place.
void BspVisit(PathBsp *bsp, BspNode **child) {
    if (*child)
        ArrayPush(&bsp->stack, *child);
    else
        ArrayPush(&bsp->slots, child);
}

}  // namespace

PathBsp *PathBspCreate(uint32_t map) {
    auto *bsp = new PathBsp;
    bsp->map = map;
    return bsp;
}

void PathBspDestroy(PathBsp *bsp) {
    // The nodes are plain records: the pool frees them as a whole.
    delete bsp;
}

void PathBspInsert(PathBsp *bsp, const PathSegment &s, PathSegment *trimmed, CArray<PathSplit> *out) {
    CArray<PathSplit> &cuts = bsp->splits;
    ArrayTruncate(&cuts, 0);
    ArrayTruncate(&bsp->ranges, 0);
    ArrayTruncate(&bsp->slots, 0);
    ArrayTruncate(&bsp->stack, 0);
    BspPushCut(bsp, 0.0, s.x0, s.y0, 1);
    BspPushCut(bsp, 1.0, s.x1, s.y1, 1);
    if (bsp->root)
        ArrayPush(&bsp->stack, bsp->root);
    else
        ArrayPush(&bsp->slots, &bsp->root);
    const bool alongY = std::fabs(s.dy) >= std::fabs(s.dx);

    while (bsp->stack.count) {
        BspNode *n = ArrayPop(&bsp->stack);
        const double c = n->dy * s.dx - n->dx * s.dy;
        bool both = false;
        if (c != 0.0) {
            const double ex = s.x0 - n->x0, ey = s.y0 - n->y0;
            const double t = (n->dx * ey - n->dy * ex) / c;
            const double u = (s.dx * ey - s.dy * ex) / c;
            const bool atEnd = u == 0.0 || u == 1.0;
            // At an end of the other segment the cut takes that end exactly.
            const double ax = u == 0.0 ? n->x0 : n->x1, ay = u == 0.0 ? n->y0 : n->y1;
            if (t == 0.0 && atEnd)
                cuts[0].isNew = 0;
            else if (t == 1.0 && atEnd)
                cuts[1].isNew = 0;
            if (t > 0.0 && t < 1.0) {
                if (u > 0.0 && u < 1.0)
                    BspPushCut(bsp, t, s.x0 + t * s.dx, s.y0 + t * s.dy, 1);
                else if (atEnd)
                    BspPushCut(bsp, t, ax, ay, 0);
                both = true;
            }
        } else if ((n->x1 - s.x0) * s.dy == (n->y1 - s.y0) * s.dx) {
            if ((s.x0 == n->x0 && s.y0 == n->y0) || (s.x0 == n->x1 && s.y0 == n->y1))
                cuts[0].isNew = 0;
            if ((s.x1 == n->x0 && s.y1 == n->y0) || (s.x1 == n->x1 && s.y1 == n->y1))
                cuts[1].isNew = 0;
            double ta = alongY ? (n->y0 - s.y0) / s.dy : (n->x0 - s.x0) / s.dx;
            double tb = alongY ? (n->y1 - s.y0) / s.dy : (n->x1 - s.x0) / s.dx;
            if (ta > 0.0 && ta < 1.0)
                BspPushCut(bsp, ta, n->x0, n->y0, 0);
            if (tb > 0.0 && tb < 1.0)
                BspPushCut(bsp, tb, n->x1, n->y1, 0);
            if (ta > tb)
                std::swap(ta, tb);
            if (tb > 0.0 && ta < 1.0)
                BspAddRange(&bsp->ranges, ta, tb);
        }
        if (!both) {
            const double f0 = (s.x0 - n->x0) * n->dy - (s.y0 - n->y0) * n->dx;
            const double f1 = (s.x1 - n->x0) * n->dy - (s.y1 - n->y0) * n->dx;
            if (f0 > 0.0 && f1 > 0.0) {
                BspVisit(bsp, &n->positive);
                continue;
            }
            if (f0 < 0.0 && f1 < 0.0) {
                BspVisit(bsp, &n->negative);
                continue;
            }
        }
        BspVisit(bsp, &n->negative);
        BspVisit(bsp, &n->positive);
    }

    for (const IPath::RangeEntry &r : bsp->ranges)
        if (r.start <= 0.0 && r.end >= 1.0)
            return;

    // Equal t keep their order of discovery: the first of them stays.
    std::stable_sort(cuts.begin(), cuts.end(), [](const PathSplit &a, const PathSplit &b) { return a.t < b.t; });
    // Keep the cuts outside the covered ranges. Cuts that fall on one vertex
    // (equal t, or positions equal once cut to hundredths) are one: the
    // first stays, new only when all were new, at the most exact of their
    // points (see BspCutRank).
    const uint32_t first = out->count;
    for (const PathSplit &cut : cuts) {
        bool covered = false;
        for (const IPath::RangeEntry &r : bsp->ranges)
            covered = covered || (cut.t > r.start && cut.t < r.end);
        if (covered)
            continue;
        if (out->count > first) {
            PathSplit &last = ArrayBack(out);
            if (cut.t == last.t ||
                (PathRoundCoord(cut.x) == PathRoundCoord(last.x) && PathRoundCoord(cut.y) == PathRoundCoord(last.y))) {
                if (BspCutRank(cut) > BspCutRank(last)) {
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
        return;
    }
    for (uint32_t i = first; i + 1 < out->count; ++i) {
        const double mid = 0.5 * ((*out)[i].t + (*out)[i + 1].t);
        for (const IPath::RangeEntry &r : bsp->ranges)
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
    for (BspNode **slot : bsp->slots)
        *slot = BspNewNode(bsp, *trimmed);
}
