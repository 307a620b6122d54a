// The trapezoid map build of one pathing map: the incremental trapezoidal
// map of the map's boundary pieces with its point-location graph, in f64
// with a tolerance of 0.01 on equal heights, then the removal of zero-height
// trapezoids and the pruning of everything the seeds do not reach.
//
// Points are ordered by y, then x: a point lies on the high side of a vertex
// when its y is greater, or its y equal and its x greater or equal. Pieces
// run from their high end (x0, y0) to their low end (x1, y1).
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInt.h"

namespace {

using IPath::IBuild::Trapezoid;
using Node = IPath::IBuild::QueryNodeContainer;

// Stands for the open sides and edges of the starting trapezoid, which covers the whole plane.
// Comparisons against it need no special case, since every finite x lies between -kBuildInf and
// kBuildInf.
constexpr double kBuildInf = std::numeric_limits<double>::infinity();
constexpr double kEps = kPathBuildEps;

// ---------------------------------------------------------------------------
// Faults: the build stops, the map is not written.
// ---------------------------------------------------------------------------
void BuildFail(PathBuild *b, const char *what, double x, double y) {
    // Only the first failure is logged, because later ones tend to follow from it. Nothing unwinds
    // here: the flag is set and the caller goes on, so code after a call that may fail has to test
    // b->failed or return by itself.
    if (!b->failed)
        LogPrintf(2, "Failure: %s at (%f, %f) in path map %u", what, x, y, b->map);
    b->failed = 1;
}

// ---------------------------------------------------------------------------
// Records.
// ---------------------------------------------------------------------------
Node *NewNode(PathBuild *b, uint8_t kind) {
    // The record is value-initialised, so children, trapezoid and flags start null or 0. Ids are
    // handed out in sequence and not reused when a node is freed, which is why the per-id tables
    // of the graph walks are sized by nextNodeId and not by liveNodes.
    auto *n = new (b->nodePool.Alloc()) Node{};
    n->kind = kind;
    n->id = b->nextNodeId++;
    ++b->liveNodes;
    return n;
}

// Gives back the record only. Graph nodes that still point to it are not looked for, so the caller
// must have redirected or cleared them, or be about to free them too.
void FreeNode(PathBuild *b, Node *n) {
    b->nodePool.Free(n);
    --b->liveNodes;
}

// Makes a trapezoid together with its leaf, the two pointing at each other. Its sides, vertices
// and neighbours start null or zero; the caller fills them in and then calls SetSides. Ids start
// at 1.
Trapezoid *NewTrapezoid(PathBuild *b) {
    auto *t = new (b->trapezoidPool.Alloc()) Trapezoid{};
    t->id = ++b->nextTrapezoidId;
    t->leftPortal = t->rightPortal = kPathNoPortal;
    ListLinkInit(&t->link);
    ListPushBack(&b->trapezoids, t);
    Node *leaf = NewNode(b, IPath::IBuild::kQueryNodeLeaf);
    leaf->trapezoid = t;
    t->leaf = leaf;
    ++b->liveTrapezoids;
    return t;
}

// Leaves the leaf node alone on purpose: splitting and threading turn that leaf into an inner node
// in place. Where the leaf has to go as well, the caller frees it with FreeNode, and before this
// call if it reads t->leaf to do so.
void FreeTrapezoid(PathBuild *b, Trapezoid *t) {
    ListUnlink(&b->trapezoids, t);
    b->trapezoidPool.Free(t);
    --b->liveTrapezoids;
}

// In the pair (*first, *second) the references to from become to; two equal
// references collapse to one and a lone second moves to the first place.
void Refer(Trapezoid **first, Trapezoid **second, const Trapezoid *from, Trapezoid *to) {
    // With the pair (A, B), turning A into B gives (B, B) and then (B, null); turning A into null
    // gives (null, B) and then (B, null). So a filled second place implies a filled first, and the
    // searches may test high2 or low2 alone to learn whether there are two neighbours.
    if (*first == from)
        *first = to;
    if (*second == from)
        *second = to;
    if (*second == *first)
        *second = nullptr;
    if (!*first) {
        *first = *second;
        *second = nullptr;
    }
}

// Updates what t sees below it. A null t is allowed, so callers can pass neighbour fields without
// testing them.
void ReferLow(Trapezoid *t, const Trapezoid *from, Trapezoid *to) {
    if (t)
        Refer(&t->low1, &t->low2, from, to);
}

// The counterpart of ReferLow for what t sees above it.
void ReferHigh(Trapezoid *t, const Trapezoid *from, Trapezoid *to) {
    if (t)
        Refer(&t->high1, &t->high2, from, to);
}

// ---------------------------------------------------------------------------
// Geometry.
// ---------------------------------------------------------------------------
double PieceX(PathBuild *b, const PathBuildPiece &p, double y) {
    // At the piece's own ends the stored x is returned untouched, so trapezoids that meet at a
    // vertex get exactly the same corner and not one that is a rounding error off.
    if (y == p.y0)
        return p.x0;
    if (y == p.y1)
        return p.x1;
    // The division below needs a height. Callers filter level pieces out with Flat first; one that
    // still gets here fails the build and yields a finite x.
    if (p.dy == 0.0) {
        BuildFail(b, "Horizontal path piece asked for an x", p.x0, p.y0);
        return p.x0;
    }
    // For a piece from (10, 8) to (4, 2), y = 5 gives 10 + (-3 / -6) * -6 = 7.
    return p.x0 + (y - p.y0) / p.dy * p.dx;
}

// Pieces of almost no height count as level too, since dividing by a tiny dy would throw the x of
// PieceX far off.
bool Flat(const PathBuildPiece &p) {
    return std::fabs(p.dy) <= kEps;
}

// The x where a side meets an edge at height y. A missing side gives the unbounded value; a level
// side has no single x there, so the vertex of the edge stands in for it.
double SideX(PathBuild *b, const PathBuildPiece *p, double y, double edgeX, double unbounded) {
    if (!p)
        return unbounded;
    return Flat(*p) ? edgeX : PieceX(b, *p, y);
}

// Caches the four corners that the crossing and width tests read. Both sides and both vertices
// must be set before the call, and the corners go stale if one of them changes later.
void SetSides(PathBuild *b, Trapezoid *t) {
    t->highLeftX = SideX(b, t->left, t->high.y, t->high.x, -kBuildInf);
    t->highRightX = SideX(b, t->right, t->high.y, t->high.x, kBuildInf);
    t->lowLeftX = SideX(b, t->left, t->low.y, t->low.x, -kBuildInf);
    t->lowRightX = SideX(b, t->right, t->low.y, t->low.x, kBuildInf);
}

// > 0: the point lies right of the piece (side B of its segment node).
double Side(const PathBuildPiece &p, double x, double y) {
    // Pieces run downwards, so dy is 0 or negative. For (0, 10) to (0, 0) the point (3, 5) gives 0
    // - 3 * -10 = 30, the right. An exactly level piece runs towards smaller x, so its right side
    // is the area below it. 0 means on the piece's line.
    return (y - p.y0) * p.dx - (x - p.x0) * p.dy;
}

bool CrossesHighEdge(PathBuild *b, const PathBuildPiece &p, const Trapezoid *t) {
    if (!t || Flat(p))
        return false;
    const double yh = t->high.y;
    // At the edge's height the piece's low end decides, on either side of
    // the edge's vertex.
    if (!(std::fabs(p.y1 - yh) > kEps ? p.y0 >= yh : p.x1 < t->high.x))
        return false;
    if (!(std::fabs(p.y0 - yh) > kEps ? p.y1 <= yh : p.x1 > t->high.x))
        return false;
    // Being at the right height is not enough: the piece must also meet the edge between its
    // corners, with the tolerance added at both ends. An open side has an infinite corner and so
    // sets no bound.
    const double x = PieceX(b, p, yh);
    return x >= t->highLeftX - kEps && x <= t->highRightX + kEps;
}

// Tells whether the piece passes through the bottom edge of t. False for a missing trapezoid and
// for level pieces, which have no usable x at a given height.
bool CrossesLowEdge(PathBuild *b, const PathBuildPiece &p, const Trapezoid *t) {
    if (!t || Flat(p))
        return false;
    const double yl = t->low.y;
    // A high end level with the edge counts as above it only when it lies right of the edge's
    // vertex, following the (y, x) order. With the vertex at x = 5, a high end at x = 7 passes and
    // one at x = 3 does not.
    if (!(std::fabs(p.y0 - yl) > kEps ? p.y0 >= yl : p.x0 > t->low.x))
        return false;
    // The mirrored rule for the low end: level with the edge, it counts as below only when it lies
    // left of the vertex.
    if (!(std::fabs(p.y1 - yl) > kEps ? p.y1 <= yl : p.x1 < t->low.x))
        return false;
    const double x = PieceX(b, p, yl);
    return x >= t->lowLeftX - kEps && x <= t->lowRightX + kEps;
}

// Tests the piece's high end against t. The high edge is excluded and the low vertex included, so
// trapezoids stacked on each other do not both claim a point on their common edge. A point on a
// side has Side 0 and counts as inside, because pieces may start on an existing wall.
bool StartsInside(const PathBuildPiece &p, const Trapezoid *t) {
    if (!t || !(p.y0 < t->high.y))
        return false;
    if (!(std::fabs(p.y0 - t->low.y) > kEps ? p.y0 >= t->low.y : p.x0 >= t->low.x))
        return false;
    if (t->left && Side(*t->left, p.x0, p.y0) < 0.0)
        return false;
    return !(t->right && Side(*t->right, p.x0, p.y0) > 0.0);
}

// Used where there is a single neighbour and the only question is whether to go on; with two
// neighbours ChooseOfTwo decides.
bool PassesInto(PathBuild *b, const PathBuildPiece &p, const Trapezoid *t) {
    return CrossesHighEdge(b, p, t) || CrossesLowEdge(b, p, t) || StartsInside(p, t);
}

// Of two neighbours, the one the piece enters: tests in order, the first
// neighbour before the second in each.
using EntryTest = bool (*)(PathBuild *, const PathBuildPiece &, const Trapezoid *);

bool StartsInsideTest(PathBuild *, const PathBuildPiece &p, const Trapezoid *t) {
    return StartsInside(p, t);
}

Trapezoid *ChooseOfTwo(PathBuild *b, const PathBuildPiece &p, Trapezoid *n1, Trapezoid *n2, EntryTest first,
                       EntryTest second) {
    // The tests form the outer loop, so a stronger test that holds for n2 wins over a weaker one
    // that holds for n1. Null means the piece enters neither, and the caller's search ends there.
    for (EntryTest test : {first, second, EntryTest(StartsInsideTest)}) {
        if (test(b, p, n1))
            return n1;
        if (test(b, p, n2))
            return n2;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Point location and the end trapezoids of a piece.
// ---------------------------------------------------------------------------
// steps (may be null) counts the nodes passed.
Trapezoid *Locate(const Node *n, double x, double y, uint64_t *steps) {
    // Follows one path from n down to a leaf. A null child ends the search with null; such
    // children appear once zero-height or unreached trapezoids have been taken out.
    uint64_t passed = 0;
    for (; n; ++passed) {
        switch (n->kind) {
        case IPath::IBuild::kQueryNodeLeaf:
            if (steps)
                *steps += passed;
            return n->trapezoid;
        case IPath::IBuild::kQueryNodeVertex:
            // Equal heights are decided by x, with the vertex itself on the high side. Child a is
            // the high side and b the low one, the way PathBuildSplit fills them.
            n = (y > n->point.y || (y == n->point.y && x >= n->point.x)) ? n->a : n->b;
            break;
        case IPath::IBuild::kQueryNodeSegment:
            // A point exactly on the piece's line goes to a, the left side.
            n = Side(n->piece, x, y) > 0.0 ? n->b : n->a;
            break;
        default:
            ASSERT(!"unknown point-location node kind");
            return nullptr;
        }
    }
    return nullptr;
}

// Finds the trapezoid in which the piece's high end lies. The end itself may be a vertex shared by
// several trapezoids, so the search starts a tenth of the way down, at (0, 9) for a piece from (0,
// 10) to (0, 0), and climbs from there through the neighbours the piece passes.
Trapezoid *FindHighEnd(PathBuild *b, const PathBuildPiece &p) {
    Trapezoid *t = Locate(b->root, p.x0 + 0.1 * p.dx, p.y0 + 0.1 * p.dy, &b->work);
    // A walk that takes more steps than there are trapezoids must be going in circles, so the
    // count bounds it. The steps are also charged to the work budget that InsertPiece checks.
    for (uint32_t steps = 0; t && steps <= b->liveTrapezoids; ++steps, ++b->work) {
        Trapezoid *next = t->high2 ? ChooseOfTwo(b, p, t->high1, t->high2, CrossesLowEdge, CrossesHighEdge)
                                   : (PassesInto(b, p, t->high1) ? t->high1 : nullptr);
        if (!next)
            break;
        // Stops before a neighbour whose low edge is already above the high end. Heights within
        // the tolerance are decided by x, in keeping with the point order.
        const bool above = std::fabs(next->low.y - p.y0) > kEps ? next->low.y > p.y0 : next->low.x >= p.x0;
        if (above)
            break;
        t = next;
    }
    return t;
}

// The mirror of FindHighEnd: it starts a tenth of the way up from the low end, at (0, 1) for a
// piece from (0, 10) to (0, 0), and descends.
Trapezoid *FindLowEnd(PathBuild *b, const PathBuildPiece &p) {
    Trapezoid *t = Locate(b->root, p.x1 - 0.1 * p.dx, p.y1 - 0.1 * p.dy, &b->work);
    for (uint32_t steps = 0; t && steps <= b->liveTrapezoids; ++steps, ++b->work) {
        Trapezoid *next = t->low2 ? ChooseOfTwo(b, p, t->low1, t->low2, CrossesHighEdge, CrossesLowEdge)
                                  : (PassesInto(b, p, t->low1) ? t->low1 : nullptr);
        if (!next)
            break;
        // Goes on only while the neighbour's high edge is still above the low end. If that edge's
        // vertex is the low end itself, neither comparison holds and the walk stops, since the
        // piece already ends above the neighbour.
        const bool notBelow = std::fabs(next->high.y - p.y1) > kEps ? next->high.y >= p.y1 : next->high.x > p.x1;
        if (!notBelow)
            break;
        t = next;
    }
    return t;
}

// ---------------------------------------------------------------------------
// Threading a piece through the trapezoids it crosses.
// ---------------------------------------------------------------------------
bool HasWidth(double left, double right) {
    return !(std::fabs(right - left) <= kEps);
}

// The parts' neighbours across one end edge of the piece: high (the top
// edge of the topmost crossed trapezoid) or low (the bottom edge of the
// lowest).
void LinkEnd(Trapezoid *t, Trapezoid *l, Trapezoid *r, bool high, PathBuild *b) {
    Trapezoid *n1 = high ? t->high1 : t->low1;
    Trapezoid *n2 = high ? t->high2 : t->low2;
    // A part that meets the edge in a single point has no neighbour across it. Infinite corners
    // give an infinite difference and count as width.
    const bool wl = high ? HasWidth(l->highLeftX, l->highRightX) : HasWidth(l->lowLeftX, l->lowRightX);
    const bool wr = high ? HasWidth(r->highLeftX, r->highRightX) : HasWidth(r->lowLeftX, r->lowRightX);
    auto set = [&](Trapezoid *part, Trapezoid *first, Trapezoid *second) {
        (high ? part->high1 : part->low1) = first;
        (high ? part->high2 : part->low2) = second;
    };
    // The neighbour's reference to t, seen from across the edge.
    auto refer = [&](Trapezoid *n, Trapezoid *to) { high ? ReferLow(n, t, to) : ReferHigh(n, t, to); };
    // The edge has no width on either side of the piece, so nothing is reached through it, and the
    // neighbours must drop their references before t is freed.
    if (!wl && !wr) {
        refer(n1, nullptr);
        refer(n2, nullptr);
        return;
    }
    if (wl != wr) {
        Trapezoid *part = wl ? l : r;
        set(part, n1, n2);
        refer(n1, part);
        refer(n2, part);
        return;
    }
    // Pairs run from left to right. With two neighbours and width on both sides, the left part
    // takes the first and the right part the second.
    if (n2) {
        set(l, n1, nullptr);
        set(r, n2, nullptr);
        refer(n1, l);
        refer(n2, r);
        return;
    }
    set(l, n1, nullptr);
    set(r, n1, nullptr);
    // There may be nothing across the edge, and then no back reference needs to change.
    if (!n1)
        return;
    // One neighbour: the left part takes t's place in its pair, the right
    // part the next place.
    Trapezoid **first = high ? &n1->low1 : &n1->high1;
    Trapezoid **second = high ? &n1->low2 : &n1->high2;
    // A pair holds two references at most. If n1 already has another neighbour besides t, the two
    // parts would make three, so the build fails instead of losing one.
    if (*first == t && !*second) {
        *first = l;
        *second = r;
    } else {
        BuildFail(b, "Path trapezoid with three neighbours", t->high.x, t->high.y);
    }
}

// L takes M's high edge and high neighbours; M goes.
void Merge(PathBuild *b, Trapezoid *l, Trapezoid *m) {
    // M must lie directly above L between the same two sides. L keeps its own low edge and low
    // neighbours and simply grows upwards.
    l->high = m->high;
    l->highLeftX = m->highLeftX;
    l->highRightX = m->highRightX;
    l->high1 = m->high1;
    l->high2 = m->high2;
    // The trapezoids above still name m as their low neighbour and would be left with a dangling
    // pointer without this.
    ReferLow(m->high1, m, l);
    ReferLow(m->high2, m, l);
    // No graph node refers to m's leaf yet: Thread writes the segment node of a step only after
    // the merge of that step, and with the surviving part's leaf.
    FreeNode(b, m->leaf);
    FreeTrapezoid(b, m);
}

// Splits each trapezoid the piece passes into a left and a right part. It expects u to have the
// piece's low end as its low vertex, and the piece's high end to be a vertex already; InsertPiece
// sees to both.
void Thread(PathBuild *b, PathBuildPiece *p, Trapezoid *u) {
    CArray<Trapezoid *> crossed, lefts, rights;
    Trapezoid *t = u;
    for (;; ++b->work) {
        ArrayPush(&crossed, t);
        // The topmost trapezoid is the one whose high edge is at the piece's high end.
        if (std::fabs(p->y0 - t->high.y) <= kEps && p->x0 <= t->high.x)
            break;
        if (!t->high1) {
            BuildFail(b, "Missing high neighbour while threading a path piece", p->x0, p->y0);
            return;
        }
        Trapezoid *next = CrossesLowEdge(b, *p, t->high1) ? t->high1 : t->high2;
        if (!next || crossed.count > b->liveTrapezoids) {
            BuildFail(b, "Path piece leaves the trapezoids while threading", p->x0, p->y0);
            return;
        }
        t = next;
    }
    // The crossing tests can fail the build through PieceX without ending the loop above. Up to
    // here no trapezoid has been changed.
    if (b->failed)
        return;

    // The crossed trapezoids stay alive until the last loop, because their neighbour links are
    // still needed to connect the parts.
    for (Trapezoid *c : crossed) {
        Trapezoid *l = NewTrapezoid(b);
        Trapezoid *r = NewTrapezoid(b);
        l->left = c->left;
        // The trapezoids hold the piece by address, so it must stay where it is in b->pieces.
        l->right = p;
        r->left = p;
        r->right = c->right;
        l->high = r->high = c->high;
        l->low = r->low = c->low;
        SetSides(b, l);
        SetSides(b, r);
        ArrayPush(&lefts, l);
        ArrayPush(&rights, r);
    }

    const uint32_t n = crossed.count;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        Trapezoid *lo = crossed[i], *up = crossed[i + 1];
        Trapezoid *ll = lefts[i], *lr = rights[i], *ul = lefts[i + 1], *ur = rights[i + 1];
        // If lo has A and B above it and the piece goes on into A, the left part sees only A's
        // left part, while the right part sees A's right part and B. B's low reference then moves
        // from lo to that right part.
        if (up == lo->high1) {
            ll->high1 = ul;
            lr->high1 = ur;
            lr->high2 = lo->high2;
            ReferLow(lo->high2, lo, lr);
        } else if (up == lo->high2) {
            ll->high1 = lo->high1;
            ll->high2 = ul;
            ReferLow(lo->high1, lo, ll);
            lr->high1 = ur;
        } else {
            BuildFail(b, "Path trapezoids out of order while threading", p->x0, p->y0);
            return;
        }
        // The same connection seen from the upper trapezoid. It needs its own test, since up may
        // have a second neighbour below even where lo has only one above.
        if (lo == up->low1) {
            ul->low1 = ll;
            ur->low1 = lr;
            ur->low2 = up->low2;
            ReferHigh(up->low2, up, ur);
        } else if (lo == up->low2) {
            ul->low1 = up->low1;
            ul->low2 = ll;
            ReferHigh(up->low1, up, ul);
            ur->low1 = lr;
        } else {
            BuildFail(b, "Path trapezoids out of order while threading", p->x0, p->y0);
            return;
        }
    }
    // The loop above covers only the edges between crossed trapezoids; the outermost top and
    // bottom edges remain. With one crossed trapezoid both calls work on the same parts.
    LinkEnd(crossed[n - 1], lefts[n - 1], rights[n - 1], true, b);
    LinkEnd(crossed[0], lefts[0], rights[0], false, b);

    // Bottom-up, each crossed trapezoid's leaf becomes a segment node over
    // the parts current at its step; parts with the same two sides merge.
    Trapezoid *curL = nullptr, *curR = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        // The piece is the right side of all left parts, so the outer side decides. If three
        // crossed trapezoids share one left wall, their left parts become a single trapezoid whose
        // leaf is shared by three segment nodes. The graph is therefore not a tree, and walks over
        // it need visited marks.
        if (curL && lefts[i]->left == curL->left && lefts[i]->right == curL->right)
            Merge(b, curL, lefts[i]);
        else
            curL = lefts[i];
        if (curR && rights[i]->left == curR->left && rights[i]->right == curR->right)
            Merge(b, curR, rights[i]);
        else
            curR = rights[i];
        // Reusing the leaf in place keeps the nodes above it valid: what pointed to the trapezoid
        // now points to the choice between its parts.
        Node *node = crossed[i]->leaf;
        node->kind = IPath::IBuild::kQueryNodeSegment;
        node->trapezoid = nullptr;
        node->piece = *p;
        node->a = curL->leaf;
        node->b = curR->leaf;
        FreeTrapezoid(b, crossed[i]);
    }
    ArrayDestroy(&crossed);
    ArrayDestroy(&lefts);
    ArrayDestroy(&rights);
}

void InsertPiece(PathBuild *b, PathBuildPiece *p) {
    // Checked before each piece, so that input which makes the searches long or the graph large
    // ends in a failure and not in an endless build.
    if (b->work > b->workLimit || b->nextNodeId > b->nodeLimit) {
        BuildFail(b, "Path map too costly to build", p->x0, p->y0);
        return;
    }
    Trapezoid *t = FindHighEnd(b, *p);
    if (!t) {
        BuildFail(b, "No path trapezoid at a piece's high end", p->x0, p->y0);
        return;
    }
    // An exact comparison: if the high end is already the trapezoid's high vertex, no cut is
    // needed. Otherwise the trapezoid is cut at the height of the end, so that the piece starts on
    // an edge.
    if (!(t->high.x == p->x0 && t->high.y == p->y0)) {
        Trapezoid *upper, *lower;
        PathBuildSplit(b, t, {p->x0, p->y0}, &upper, &lower);
    }
    // Must come after the first split, which may have replaced the very trapezoid that holds the
    // low end.
    Trapezoid *u = FindLowEnd(b, *p);
    if (!u) {
        BuildFail(b, "No path trapezoid at a piece's low end", p->x1, p->y1);
        return;
    }
    if (!(u->low.x == p->x1 && u->low.y == p->y1)) {
        Trapezoid *upper, *lower;
        PathBuildSplit(b, u, {p->x1, p->y1}, &upper, &lower);
        // Threading climbs from the part above the cut, whose low vertex is now the piece's low
        // end.
        u = upper;
    }
    if (!b->failed)
        Thread(b, p, u);
}

// Orders the ends so that the first is the higher in (y, x).
void Orient(double *x0, double *y0, double *x1, double *y1) {
    // The points (0, 0) and (3, 0) are level, so the larger x comes first and they are swapped.
    // Side and the crossing tests rely on this direction.
    if (*y1 > *y0 || (*y1 == *y0 && *x1 > *x0)) {
        std::swap(*x0, *x1);
        std::swap(*y0, *y1);
    }
}

void InsertSegment(PathBuild *b, PathSegment s) {
    Orient(&s.x0, &s.y0, &s.x1, &s.y1);
    // Swapping the ends reverses the direction, so it is computed anew before the splitter uses
    // it.
    s.dx = s.x1 - s.x0;
    s.dy = s.y1 - s.y0;
    ArrayTruncate(&b->splits, 0);
    PathSegment trimmed;
    if (!PathSplitterInsert(b->splitter, s, &trimmed, &b->splits)) {
        BuildFail(b, "Path map too dense to split its segments", s.x0, s.y0);
        return;
    }
    ArrayTruncate(&b->piecePoints, 0);
    for (const PathSplit &cut : b->splits) {
        if (cut.isNew)
            PathVertexAdd(&b->vertices, cut.x, cut.y);
        ArrayPush(&b->piecePoints, PathBuildPoint{cut.x, cut.y});
    }
    // Consecutive cuts bound the pieces: cuts at t = 0, 0.4 and 1 give two. The loop also ends at
    // the first piece that fails.
    for (uint32_t i = 0; i + 1 < b->piecePoints.count && !b->failed; ++i) {
        // An earlier collinear segment already put a wall here.
        if (b->splits[i].coveredAfter)
            continue;
        if (b->piecesUsed == b->pieces.count) {
            BuildFail(b, "Path piece pool exhausted", s.x0, s.y0);
            return;
        }
        // The piece starts as a copy of the segment, which carries over its other fields such as
        // the portal; ends and direction are then replaced.
        PathBuildPiece *p = &b->pieces[b->piecesUsed++];
        *p = s;
        p->x0 = b->piecePoints[i].x;
        p->y0 = b->piecePoints[i].y;
        p->x1 = b->piecePoints[i + 1].x;
        p->y1 = b->piecePoints[i + 1].y;
        // Cut points can be taken from the ends of earlier segments, so the order of the ends is
        // settled again for the piece itself.
        Orient(&p->x0, &p->y0, &p->x1, &p->y1);
        p->dx = p->x1 - p->x0;
        p->dy = p->y1 - p->y0;
        InsertPiece(b, p);
    }
}

// ---------------------------------------------------------------------------
// Graph walks.
// ---------------------------------------------------------------------------
// A zero-height trapezoid is cut out by joining its high and low neighbour
// directly. Where it holds the free end of a level wall, its high and low
// edges differ and the part of the wider one beyond the narrower lies on
// the wall: the join must not reach over that part, else the wall opens.
// It stays then, as do those along portals.
bool Degenerate(const Trapezoid *t) {
    // Heights are compared exactly here, without the tolerance. With two neighbours on one edge
    // there is no single pair to join.
    if (t->high.y != t->low.y || t->high2 || t->low2)
        return false;
    if ((t->left && t->left->portal != kPathNoPortal) || (t->right && t->right->portal != kPathNoPortal))
        return false;
    const Trapezoid *h = t->high1, *l = t->low1;
    // Without a neighbour on one side nothing gets joined, so no wall can open.
    if (!h || !l)
        return true;
    // The join is the overlap of the two neighbours' facing edges, the pass the overlap of t's own
    // edges. With a join of 0 to 6 and a pass of 0 to 6 the trapezoid may go; with a join of 0 to
    // 10 it stays, since 6 to 10 would open.
    const double joinLeft = std::max(h->lowLeftX, l->highLeftX), joinRight = std::min(h->lowRightX, l->highRightX);
    const double passLeft = std::max(t->highLeftX, t->lowLeftX), passRight = std::min(t->highRightX, t->lowRightX);
    return joinLeft >= passLeft - kEps && joinRight <= passRight + kEps;
}

// Every inner node once, from the root (visited marks in a per-id table).
template <typename Visit>
void WalkInner(PathBuild *b, Visit &&visit) {
    // Leaves are not passed to visit. A graph that is only a leaf has no inner node, so the walk
    // does nothing.
    if (!b->root || b->root->kind == IPath::IBuild::kQueryNodeLeaf)
        return;
    CArray<uint8_t> seen;
    ArraySetCount(&seen, b->nextNodeId, 1);
    CArray<Node *> stack;
    ArrayPush(&stack, b->root);
    seen[b->root->id] = 1;
    while (stack.count) {
        Node *n = ArrayPop(&stack);
        ++b->work;
        // The children are read after the visit, so a visitor may redirect or clear them and the
        // walk follows the new ones. It must not free nodes, as they may still be on the stack.
        visit(n);
        for (Node *c : {n->a, n->b})
            if (c && c->kind != IPath::IBuild::kQueryNodeLeaf && !seen[c->id]) {
                seen[c->id] = 1;
                ArrayPush(&stack, c);
            }
    }
    ArrayDestroy(&seen);
    ArrayDestroy(&stack);
}

}  // namespace

// ---------------------------------------------------------------------------
// Interface.
// ---------------------------------------------------------------------------
PathBuild *PathBuildInit(uint32_t map, PathPortalLinks *links) {
    auto *b = new PathBuild;
    b->map = map;
    b->links = links;
    return b;
}

void PathBuildFree(PathBuild *build) {
    delete build;
}

// Steps are not counted here, as the build is const. Null where the graph has no trapezoid, such
// as in areas pruned after the flood.
Trapezoid *PathBuildLocate(const PathBuild *build, double x, double y) {
    return Locate(build->root, x, y, nullptr);
}

// Cuts t with a level edge through v into two trapezoids that keep its sides. v must lie in t. t
// is freed, so the caller's pointer to it is dead afterwards and must be replaced by *upper or
// *lower.
void PathBuildSplit(PathBuild *b, Trapezoid *t, const PathBuildPoint &v, Trapezoid **upper, Trapezoid **lower) {
    Trapezoid *up = NewTrapezoid(b);
    Trapezoid *lo = NewTrapezoid(b);
    up->left = lo->left = t->left;
    up->right = lo->right = t->right;
    up->high = t->high;
    up->low = v;
    lo->high = v;
    lo->low = t->low;
    SetSides(b, up);
    SetSides(b, lo);
    up->high1 = t->high1;
    up->high2 = t->high2;
    up->low1 = lo;
    lo->low1 = t->low1;
    lo->low2 = t->low2;
    lo->high1 = up;
    // The outer neighbours must see the half on their side before t is freed.
    ReferLow(t->high1, t, up);
    ReferLow(t->high2, t, up);
    ReferHigh(t->low1, t, lo);
    ReferHigh(t->low2, t, lo);
    // The leaf turns into the vertex node in place, so its parents in the graph need no change.
    Node *node = t->leaf;
    node->kind = IPath::IBuild::kQueryNodeVertex;
    node->trapezoid = nullptr;
    node->point = v;
    node->a = up->leaf;
    node->b = lo->leaf;
    FreeTrapezoid(b, t);
    *upper = up;
    *lower = lo;
}

void PathBuildInsertSegments(PathBuild *b, uint32_t segmentCount, const PathSegment *segments, MsProgress *progress) {
    b->nextNodeId = b->nextTrapezoidId = 0;
    // The build starts from one trapezoid without sides that covers the whole plane, its leaf
    // being the root. Point location thus has an answer everywhere from the first piece on.
    Trapezoid *all = NewTrapezoid(b);
    all->high = {kBuildInf, kBuildInf};
    all->low = {-kBuildInf, -kBuildInf};
    all->highLeftX = all->lowLeftX = -kBuildInf;
    all->highRightX = all->lowRightX = kBuildInf;
    b->root = all->leaf;
    // The piece pool takes segmentCount * 2 in 32 bits: 0x7FFFFFFF still fits as 0xFFFFFFFE, while
    // 0x80000000 would wrap to 0.
    if (segmentCount > 0x7FFFFFFFu) {
        BuildFail(b, "Too many path segments", 0, 0);
        return;
    }
    b->work = 0;
    // Both budgets grow linearly with the input and are computed in 64 bits; the added constant
    // leaves small inputs some room.
    b->workLimit = uint64_t(kPathBuildWorkPerSegment) * (uint64_t(segmentCount) + 4);
    b->nodeLimit = uint64_t(kPathBuildNodesPerSegment) * (uint64_t(segmentCount) + 32);
    for (uint32_t i = 0; i < segmentCount; ++i) {
        const PathSegment &s = segments[i];
        // An infinite or NaN coordinate would break the ordering and the division in PieceX. All
        // segments are checked before the first is inserted.
        if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1)) {
            BuildFail(b, "Path segment off the plane", s.x0, s.y0);
            return;
        }
    }
    PathSplitterDestroy(b->splitter);
    b->splitter = PathSplitterCreate(b->map, segmentCount, segments);
    // Allocated once at its full size, because trapezoids keep pointers into it. Growing it later
    // could move the pieces; InsertSegment fails the build when it runs out.
    ArrayResize(&b->pieces, segmentCount * 2, 0);
    b->pieces.count = segmentCount * 2;
    b->piecesUsed = 0;
    const MsProgressRange range = progress ? ArrayBack(&progress->ranges) : MsProgressRange{0, 0};
    for (uint32_t i = 0; i < segmentCount && !b->failed; ++i) {
        InsertSegment(b, segments[i]);
        if (progress) {
            // Progress stays within the caller's current range: in 0 to 0.8 with four segments,
            // the second one reports 0.8 * 2 / 4 = 0.4.
            progress->current = range.low + (range.high - range.low) * float(i + 1) / float(segmentCount);
            MsProgressReport(progress, 0);
        }
    }
    PathSplitterDestroy(b->splitter);
    // Cleared so that a later run does not destroy the same splitter again.
    b->splitter = nullptr;
}

uint32_t PathBuildRemoveDegenerate(PathBuild *b) {
    using namespace IPath::IBuild;
    // A pass takes no two neighbours: whether a cut is safe is judged with
    // the neighbours it will be joined to, so those must stay this pass.
    // Further passes take the rest.
    CArray<Trapezoid *> found;
    // The mark sits on the leaf, which is shared by all graph nodes that lead to the trapezoid, so
    // each of them sees it and the trapezoid is collected once.
    auto taken = [](const Trapezoid *t) { return t && (t->leaf->flags & kQueryDegenerateVisited); };
    WalkInner(b, [&](Node *n) {
        for (Node *c : {n->a, n->b}) {
            if (!c || c->kind != kQueryNodeLeaf || taken(c->trapezoid))
                continue;
            Trapezoid *t = c->trapezoid;
            if (Degenerate(t) && !taken(t->high1) && !taken(t->low1)) {
                t->leaf->flags |= kQueryDegenerateVisited;
                ArrayPush(&found, t);
            }
        }
    });
    // The graph's references to a cut trapezoid: a vertex node's high side
    // goes on below it, its low side above it; a segment node's is none.
    WalkInner(b, [&](Node *n) {
        for (int side = 0; side < 2; ++side) {
            Node **child = side == 0 ? &n->a : &n->b;
            if (!*child || (*child)->kind != kQueryNodeLeaf || !taken((*child)->trapezoid))
                continue;
            Trapezoid *t = (*child)->trapezoid;
            // The neighbour was not taken in this pass, so its leaf outlives the loop below. Where
            // there is no neighbour the child becomes null, and Locate then finds nothing there.
            Trapezoid *next = n->kind == kQueryNodeVertex ? (side == 0 ? t->low1 : t->high1) : nullptr;
            *child = next ? next->leaf : nullptr;
        }
    });
    // Runs after the graph has been redirected, since that step still reads the neighbours of the
    // cut trapezoids. The high and low neighbour now refer to each other directly, and if they
    // already did, Refer collapses the double entry.
    for (Trapezoid *t : found) {
        ReferLow(t->high1, t, t->low1);
        ReferHigh(t->low1, t, t->high1);
        FreeNode(b, t->leaf);
        FreeTrapezoid(b, t);
    }
    const uint32_t removed = found.count;
    ArrayDestroy(&found);
    // 1 asks for another pass, as a cut can make a trapezoid eligible that was held back by a
    // neighbour; 0 means that nothing is left to take.
    return removed ? 1 : 0;
}

// Marks all trapezoids that can be reached from a seed through high and low neighbours. Left and
// right sides are not crossed, portals included, so an area behind a portal has to be reached
// another way or from its own seed.
void PathBuildFlood(PathBuild *b) {
    CArray<Trapezoid *> queue;
    for (const PathBuildSeed &seed : b->seeds) {
        Trapezoid *t = Locate(b->root, seed.x, seed.y, nullptr);
        // A seed outside the remaining trapezoids adds nothing, and neither does a second seed in
        // an area already flooded.
        if (!t || (t->leaf->flags & IPath::IBuild::kQueryReached))
            continue;
        // The mark is set when a trapezoid is queued, not when it is taken out, so it enters the
        // queue only once.
        t->leaf->flags |= IPath::IBuild::kQueryReached;
        ArrayPush(&queue, t);
        while (queue.count) {
            Trapezoid *c = ArrayPop(&queue);
            for (Trapezoid *n : {c->high1, c->high2, c->low1, c->low2})
                if (n && !(n->leaf->flags & IPath::IBuild::kQueryReached)) {
                    n->leaf->flags |= IPath::IBuild::kQueryReached;
                    ArrayPush(&queue, n);
                }
        }
    }
    ArrayDestroy(&queue);
}

void PathBuildMarkUnreached(PathBuild *b) {
    using namespace IPath::IBuild;
    if (!b->root)
        return;
    // Post-order without recursion: the graph can be as deep as the map has
    // pieces. state: 0 new, 1 children pending, 2 done.
    CArray<uint8_t> state;
    ArraySetCount(&state, b->nextNodeId, 1);
    CArray<Node *> stack;
    ArrayPush(&stack, b->root);
    auto removable = [](const Node *c) { return !c || (c->flags & kQueryRemovable); };
    while (stack.count) {
        Node *n = ArrayBack(&stack);
        // A node with several parents can be on the stack more than once; the later copies find it
        // done and are dropped.
        if (state[n->id] == 2) {
            ArrayPop(&stack);
            continue;
        }
        if (n->kind == kQueryNodeLeaf) {
            // The flood must have run before this: a leaf without its mark counts as removable.
            if (!(n->flags & kQueryReached))
                n->flags |= kQueryRemovable;
            state[n->id] = 2;
            ArrayPop(&stack);
            continue;
        }
        if (state[n->id] == 0) {
            // The node stays on the stack below its children and is looked at again once they are
            // done.
            state[n->id] = 1;
            for (Node *c : {n->a, n->b})
                if (c && state[c->id] == 0)
                    ArrayPush(&stack, c);
            continue;
        }
        // A missing child counts as removable, so a node survives only if at least one reached
        // leaf lies below it.
        if (removable(n->a) && removable(n->b))
            n->flags |= kQueryRemovable;
        state[n->id] = 2;
        ArrayPop(&stack);
    }
    ArrayDestroy(&state);
    ArrayDestroy(&stack);
}

void PathBuildPrune(PathBuild *b) {
    using namespace IPath::IBuild;
    if (!b->root)
        return;
    CArray<Node *> gone;
    auto collect = [&](Node *n) {
        // A shared node can be found through several parents; the mark keeps it from being listed,
        // and later freed, twice.
        if (!(n->flags & kQueryPruneVisited)) {
            n->flags |= kQueryPruneVisited;
            ArrayPush(&gone, n);
        }
    };
    if (b->root->flags & kQueryRemovable) {
        // Nothing reached: every node goes.
        WalkInner(b, [&](Node *n) {
            collect(n);
            for (Node *c : {n->a, n->b})
                if (c)
                    collect(c);
        });
        collect(b->root);
        b->root = nullptr;
    } else {
        // A kept node loses its removable children, so it may be left with a null child, which
        // Locate reads as no trapezoid.
        WalkInner(b, [&](Node *n) {
            for (Node **child : {&n->a, &n->b})
                if (*child && ((*child)->flags & kQueryRemovable)) {
                    collect(*child);
                    *child = nullptr;
                }
        });
    }
    // A removable inner node's own children are removable too: walk them.
    for (uint32_t i = 0; i < gone.count; ++i) {
        // The list grows while it is walked, which brings in whole subgraphs without recursion.
        Node *n = gone[i];
        if (n->kind != kQueryNodeLeaf)
            for (Node *c : {n->a, n->b})
                if (c)
                    collect(c);
    }
    // Freeing waits until the list is complete, because collecting still reads children and flags.
    // No kept trapezoid refers to a freed one, as the flood marked the neighbours of every
    // trapezoid it reached.
    for (Node *n : gone) {
        if (n->kind == kQueryNodeLeaf)
            FreeTrapezoid(b, n->trapezoid);
        FreeNode(b, n);
    }
    ArrayDestroy(&gone);
}

int PathBuildTrapezoids(PathBuild *b, uint32_t segmentCount, const PathSegment *segments, uint32_t seedCount,
                        const PathBuildSeed *seeds, MsProgress *progress) {
    if (progress)
        MsProgressPush(progress, 0.8f);
    // Builds the complete map of the plane first; the seeds play no part until the flood.
    PathBuildInsertSegments(b, segmentCount, segments, progress);
    if (progress)
        MsProgressPop(progress);
    // After a failure the neighbour links may be half rewired, so the later steps must not walk
    // them.
    if (b->failed)
        return 0;
    if (progress)
        MsProgressPush(progress, 0.1f);
    ArrayTruncate(&b->seeds, 0);
    for (uint32_t i = 0; i < seedCount; ++i)
        ArrayPush(&b->seeds, seeds[i]);
    while (PathBuildRemoveDegenerate(b)) {
        // Each pass walks the graph twice and adds to the work count, so the budget bounds the
        // number of passes as well.
        if (b->work > b->workLimit) {
            BuildFail(b, "Path map too costly to build", 0, 0);
            return 0;
        }
    }
    // The three steps depend on this order: the flood marks leaves, the next step carries the
    // result up to the inner nodes, and the last one frees what is marked removable.
    PathBuildFlood(b);
    PathBuildMarkUnreached(b);
    PathBuildPrune(b);
    if (progress)
        MsProgressPop(progress);
    // The root is null when no seed landed in a trapezoid, which includes a call without seeds.
    // The first seed, or (0, 0) without one, is logged as the place.
    if (!b->root) {
        const double x = seedCount ? seeds[0].x : 0.0, y = seedCount ? seeds[0].y : 0.0;
        BuildFail(b, "No path trapezoid reached from the seeds", x, y);
    }
    return b->failed ? 0 : 1;
}
