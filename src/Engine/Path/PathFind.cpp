// The path search: A* over the trapezoids of the pathing maps, through the
// shared horizontal edges and the open portals, from crossing point to
// crossing point; the found chain is pulled tight by the smoothing. An
// unreachable goal is approached as near as the reached area allows, or
// walked towards in a straight line.
#include <cmath>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathFindInt.h"

namespace {

// The upper bound is applied last, so if lo exceeds hi the result is hi.
float FindClamp(float value, float lo, float hi) {
    value = value < lo ? lo : value;
    return value > hi ? hi : value;
}

float FindDistance(float ax, float ay, float bx, float by) {
    return std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
}

// Stored in context->searchFree next to the untyped search pointer. The cast back to PathSearch is
// what makes delete run the right destructor.
void FreeSearch(void *search) {
    delete static_cast<PathSearch *>(search);
}

// One search run over the context's shared tables. The tables must be empty when it starts and its
// destructor empties them again, so only one may live per context at a time.
class FindSearch {
  public:
    FindSearch(PathContext *context, const AgentPosition &end, float costLimit)
        : context_(context), search_(PathSearchOf(context)), end_(end), costLimit_(costLimit) {}
    ~FindSearch();

    void Open(PathSearchNode *parent, PathTrapezoid *trapezoid, const AgentPosition &at, float g, float f);
    void Expand(PathSearchNode *node);
    // The queue must not be empty. A popped node leaves the queue but stays in byTrapezoid with
    // closed set, which is how Reachable later refuses its trapezoid.
    PathSearchNode *Pop() {
        PathSearchNode *node = PriQPop(&search_->open);
        node->closed = 1;
        return node;
    }
    bool Empty() const { return search_->open.Count() == 0; }
    PathSearchNode *NodeOf(const PathTrapezoid *t) const { return search_->byTrapezoid.data[t->id]; }

  private:
    // True for a trapezoid not seen yet or still queued. A closed one is never entered again, so
    // its entry point and parent are final.
    bool Reachable(const PathTrapezoid *t) const {
        const PathSearchNode *node = NodeOf(t);
        return !node || !node->closed;
    }
    void ExpandEdge(PathSearchNode *node, PathTrapezoid *n, bool high);
    void ExpandPortal(PathSearchNode *node, uint16_t index, bool left);
    void Try(PathSearchNode *from, PathTrapezoid *n, const AgentPosition &at);

    PathContext *context_;
    PathSearch *search_;
    AgentPosition end_;
    float costLimit_;
};

// Runs on every way out of PathFind once the search exists. The queue is cleared first because its
// links lie inside the nodes freed below; used lists each node once, so only the touched table
// slots need resetting.
FindSearch::~FindSearch() {
    PriQClear(&search_->open);
    for (PathSearchNode *node : search_->used) {
        search_->byTrapezoid.data[node->trapezoid->id] = nullptr;
        node->~PathSearchNode();
        search_->pool.Free(node);
    }
    ArrayTruncate(&search_->used, 0);
}

// Opens the trapezoid unless it already has a node of smaller g + h; equal
// priorities replace the node.
void FindSearch::Open(PathSearchNode *parent, PathTrapezoid *trapezoid, const AgentPosition &at, float g, float f) {
    PathSearchNode *node = NodeOf(trapezoid);
    if (node) {
        // Here the node is still queued, since Try is reached only for trapezoids that are not
        // closed. With a queued priority of 12, a new f of 13 is dropped, while 12 or 11 replaces
        // the entry point, g and parent.
        if (node->link.priority < f)
            return;
        // The node must leave the queue before its priority changes, as the queue is ordered by
        // that field. It is pushed again below.
        PriQRemove(&search_->open, node);
    } else {
        node = new (search_->pool.Alloc()) PathSearchNode{};
        search_->byTrapezoid.data[trapezoid->id] = node;
        ArrayPush(&search_->used, node);
    }
    node->closed = 0;
    node->g = g;
    node->link.priority = f;
    node->position = at;
    node->trapezoid = trapezoid;
    node->parent = parent;
    PriQPush(&search_->open, node);
}

// The distance from the goal to the nearer horizontal edge of the
// trapezoid, a little less when the goal lies between the edges' heights.
float FindHeuristic(const AgentPosition &goal, const PathTrapezoid &t) {
    // With the goal at (5, 3) and a trapezoid from y 0 to 10 whose edges both span x 0 to 10, low
    // is 3 and high is 7, so h is 3 and then 2.99. The small deduction favours trapezoids at the
    // goal's height when distances tie.
    const float low = FindDistance(goal.x, goal.y, FindClamp(goal.x, t.xLowLeft, t.xLowRight), t.yLow);
    const float high = FindDistance(goal.x, goal.y, FindClamp(goal.x, t.xHighLeft, t.xHighRight), t.yHigh);
    float h = low < high ? low : high;
    if (t.yLow <= goal.y && goal.y <= t.yHigh)
        h -= 0.01f;
    return h;
}

void FindSearch::Try(PathSearchNode *from, PathTrapezoid *n, const AgentPosition &at) {
    // g grows by the straight leg between the two entry points. The leg from the last entry to the
    // goal itself is not part of it.
    const float g = from->g + FindDistance(from->position.x, from->position.y, at.x, at.y);
    // A route of exactly costLimit is already refused.
    if (g >= costLimit_)
        return;
    Open(from, n, at, g, g + FindHeuristic(end_, *n));
}

// The crossing point on an edge: where the line towards the goal meets it,
// else a point near the entry's side of the edge.
float FindGatePoint(const AgentPosition &p, const AgentPosition &goal, float lo, float hi, float edgeY) {
    // A line at constant y never meets a horizontal edge, and the test also avoids dividing by
    // zero.
    if (p.y != goal.y) {
        // t is the fraction of the way to the goal at which edgeY is met. A negative t means the
        // edge lies away from the goal. From (0, 0) to (10, 20) with edgeY 5, t is 0.25 and x is
        // 2.5, which an edge from 6 to 10 clamps to 6.
        const float t = (edgeY - p.y) / (goal.y - p.y);
        if (t >= 0.0f)
            return FindClamp(p.x + t * (goal.x - p.x), lo, hi);
    }
    // With p.x 2, goal.x 20 and an edge from 0 to 10 this gives 1.8 + 1.0 = 2.8.
    return 0.9f * FindClamp(p.x, lo, hi) + 0.100000024f * FindClamp(goal.x, lo, hi);
}

void FindSearch::ExpandEdge(PathSearchNode *node, PathTrapezoid *n, bool high) {
    if (!n || !Reachable(n))
        return;
    const PathTrapezoid &t = *node->trapezoid;
    // Only the stretch shared by both edges can be crossed: a high edge from 0 to 10 under a low
    // edge from 6 to 14 leaves 6 to 10.
    const float lo = std::fmax(high ? t.xHighLeft : t.xLowLeft, high ? n->xLowLeft : n->xHighLeft);
    const float hi = std::fmin(high ? t.xHighRight : t.xLowRight, high ? n->xLowRight : n->xHighRight);
    const float edgeY = high ? n->yLow : n->yHigh;
    // Crossing an edge keeps the plane; only a portal changes it.
    const AgentPosition at{FindGatePoint(node->position, end_, lo, hi, edgeY), edgeY, node->position.plane,
                           PathTrapezoidRef(n)};
    Try(node, n, at);
}

// The crossing point on the portal opening from top to bottom.
Vec2 FindPortalPoint(const AgentPosition &p, const AgentPosition &goal, const Vec2 &top, const Vec2 &bottom) {
    const float sx = bottom.x - top.x, sy = bottom.y - top.y;
    const float rx = goal.x - p.x, ry = goal.y - p.y;
    // The cross product of the goal line and the opening; zero means they are parallel, or one of
    // them has no length.
    const float denominator = rx * sy - ry * sx;
    if (denominator != 0.0f) {
        const float wx = top.x - p.x, wy = top.y - p.y;
        // t is the position along the opening, 0 at top and 1 at bottom. For p (0, 4), goal (10,
        // 4), top (5, 10) and bottom (5, 0) it is -60 / -100 = 0.6, giving (5, 4). Above 1 it is
        // held at bottom; below 0 the weighted point further down is used instead.
        const float t = (wx * ry - wy * rx) / denominator;
        if (t >= 0.0f) {
            const float f = t < 1.0f ? t : 1.0f;
            return Vec2{top.x + f * sx, top.y + f * sy};
        }
    }
    const float lengthSq = sx * sx + sy * sy;
    // Projects a point onto the opening as a fraction from 0 to 1. An opening of no length yields
    // 0, so the result is top.
    const auto along = [&](float x, float y) {
        return lengthSq > 0.0f ? FindClamp(((x - top.x) * sx + (y - top.y) * sy) / lengthSq, 0.0f, 1.0f) : 0.0f;
    };
    const float w = 0.9f * along(p.x, p.y) + 0.100000024f * along(goal.x, goal.y);
    return Vec2{top.x + w * sx, top.y + w * sy};
}

void FindSearch::ExpandPortal(PathSearchNode *node, uint16_t index, bool left) {
    if (index == kPathNoPortal)
        return;
    const PathTrapezoid &t = *node->trapezoid;
    const PathMap &map = context_->set->maps.data[t.map];
    if (index >= map.portalCount)
        return;
    const PathPortal &portal = map.portals[index];
    // A portal is passable only if it is open, has a peer, and its target map has a flags entry
    // that is not disabled.
    if ((portal.flags & kPathPortalClosed) || !portal.peer || portal.target >= context_->mapFlags.count ||
        (context_->mapFlags.data[portal.target] & kPathMapDisabled))
        return;
    const PathPortal &peer = *portal.peer;
    // The peer lists all trapezoids along its side, so each is tested for an opening towards t.
    for (uint32_t i = 0; i < peer.trapezoidCount; ++i) {
        PathTrapezoid *n = peer.trapezoids[i];
        if (!Reachable(n))
            continue;
        Vec2 top, bottom;
        PathPortalOpening(t, *n, !left, &top, &bottom);
        // The two sides share no height. Equal heights still pass, as an opening of a single
        // point.
        if (top.y < bottom.y)
            continue;
        const Vec2 x = FindPortalPoint(node->position, end_, top, bottom);
        Try(node, n, AgentPosition{x.x, x.y, peer.map, PathTrapezoidRef(n)});
    }
}

void FindSearch::Expand(PathSearchNode *node) {
    PathTrapezoid *t = node->trapezoid;
    ExpandEdge(node, t->high[0], true);
    ExpandEdge(node, t->high[1], true);
    ExpandEdge(node, t->low[0], false);
    ExpandEdge(node, t->low[1], false);
    ExpandPortal(node, t->leftPortal, true);
    ExpandPortal(node, t->rightPortal, false);
}

// Turns the chain ending at node round: every node then refers to the next
// one towards node. Returns the chain's first node.
PathSearchNode *FindReverse(PathSearchNode *node) {
    // For a chain C to B to A, with A the start, this returns A with A referring to B, B to C and
    // C to null. Afterwards the parents no longer lead back to the start, so the search must not
    // continue.
    PathSearchNode *previous = nullptr;
    while (node) {
        PathSearchNode *next = node->parent;
        node->parent = previous;
        previous = node;
        node = next;
    }
    return previous;
}

}  // namespace

void PathPortalOpening(const PathTrapezoid &t, const PathTrapezoid &n, bool right, Vec2 *high, Vec2 *low) {
    // The opening runs from the lower of the two tops to the higher of the two bottoms. With t
    // from 0 to 10 and n from 4 to 14, high is t's corner at 10 and low is n's at 4. Sides that do
    // not overlap give a high end below the low end, which ExpandPortal checks for.
    const bool highFromN = t.yHigh >= n.yHigh, lowFromT = t.yLow > n.yLow;
    if (right) {
        *high = highFromN ? Vec2{n.xHighLeft, n.yHigh} : Vec2{t.xHighRight, t.yHigh};
        *low = lowFromT ? Vec2{t.xLowRight, t.yLow} : Vec2{n.xLowLeft, n.yLow};
    } else {
        *high = highFromN ? Vec2{n.xHighRight, n.yHigh} : Vec2{t.xHighLeft, t.yHigh};
        *low = lowFromT ? Vec2{t.xLowLeft, t.yLow} : Vec2{n.xLowRight, n.yLow};
    }
}

PathSearch *PathSearchOf(PathContext *context) {
    if (!context->search) {
        context->search = new PathSearch;
        context->searchFree = FreeSearch;
    }
    auto *search = static_cast<PathSearch *>(context->search);
    // The table is indexed by trapezoid id, so it must cover the whole set. It only grows here; a
    // smaller set keeps the longer table.
    const uint32_t total = context->set ? context->set->trapezoidTotal : 0;
    if (search->byTrapezoid.count < total)
        ArraySetCount(&search->byTrapezoid, total, 1);
    return search;
}

void PathFind(PathContext *context, const AgentPosition &start, const AgentPosition &goal, float costLimit,
              uint32_t maxCount, uint32_t *count, AgentPosition *points) {
    ASSERTMSG(maxCount != 0, "path search without room for a point");
    ASSERTMSG(count && points, "path search without outputs");
    *count = 0;
    PathTrapezoid *startTrapezoid = FindBufferTrapezoid(context, start);
    if (!startTrapezoid)
        return;
    const AgentPosition from{start.x, start.y, start.plane, PathTrapezoidRef(startTrapezoid)};
    AgentPosition end{};
    PathTrapezoid *endTrapezoid = PathLocateTrapezoid(context, goal, &end);
    // No gate lies between two points of one trapezoid, so the goal is the only route point and no
    // search is needed.
    if (endTrapezoid == startTrapezoid) {
        points[0] = end;
        *count = 1;
        return;
    }
    // Must outlive the PathSmooth calls below, which look up nodes through byTrapezoid.
    FindSearch search(context, end, costLimit);
    search.Open(nullptr, startTrapezoid, from, 0.0f, 0.0f);
    PathTrapezoid *fallback = nullptr;
    uint32_t fallbackMap = 0;
    float fallbackDist = INFINITY;
    while (!search.Empty()) {
        PathSearchNode *node = search.Pop();
        // If no goal trapezoid was located nothing matches, and the loop runs until the reachable
        // area within costLimit is used up.
        if (node->trapezoid == endTrapezoid) {
            *count = PathSmooth(context, FindReverse(node), node, from, end, maxCount, points);
            return;
        }
        // Squared distance is enough for comparing. On a tie the trapezoid popped first stays the
        // fallback.
        const float d = PathTrapezoidDistSq(Vec2{end.x, end.y}, *node->trapezoid);
        if (d < fallbackDist) {
            fallbackDist = d;
            fallback = node->trapezoid;
            fallbackMap = node->position.plane;
        }
        search.Expand(node);
    }
    // Being nearest is not enough: the fallback must contain the goal's x and y, otherwise the
    // straight walk below takes over.
    if (fallback && PathTrapezoidContains(Vec2{end.x, end.y}, *fallback)) {
        // The goal's x and y on another map of the reached area.
        PathSearchNode *node = search.NodeOf(fallback);
        const AgentPosition near{end.x, end.y, fallbackMap, PathTrapezoidRef(fallback)};
        *count = PathSmooth(context, FindReverse(node), node, from, near, maxCount, points);
        return;
    }
    const float dx = goal.x - start.x, dy = goal.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A start equal to the goal would divide by zero, so it gets a zero direction. An offset of
    // (30, 40) has length 50 and becomes (0.6, 0.8).
    const Vec2 direction = length > 0.0f ? Vec2{dx / length, dy / length} : Vec2{0.0f, 0.0f};
    PathDirWalk(context, start, direction, costLimit, kPathWalkStraight, maxCount, count, points);
}

void PathFindPath(PathContext *context, const AgentPosition &start, const AgentPosition &goal, float costLimit,
                  uint32_t maxCount, uint32_t *count, AgentPosition *points) {
    ASSERTMSG(count && points, "path search without outputs");
    PathFind(context, start, goal, costLimit, maxCount, count, points);
}

// The map module's search: no cost limit of its own.
void PathFind(PathContext *context, const MapPoint &from, const MapPoint &to, uint32_t, uint32_t maxPoints,
              uint32_t *count, MapPathPoint *points) {
    ASSERTMSG(count && points, "path search without outputs");
    // PathFind writes AgentPosition records, so they are collected here and converted to the
    // caller's point type afterwards.
    CArray<AgentPosition> out;
    ArraySetCount(&out, maxPoints ? maxPoints : 1, 0);
    // With an infinite limit, no finite g is refused in Try.
    PathFindPath(context, PathPositionOf(from), PathPositionOf(to), INFINITY, maxPoints, count, out.data);
    for (uint32_t i = 0; i < *count; ++i)
        points[i] = PathPointOf(out.data[i]);
}
