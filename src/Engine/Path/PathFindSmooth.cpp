// Smoothing of a found route: a funnel pulled through the gates between
// consecutive trapezoids of the chain; every bend of the funnel is a route
// point, and so is every place where the route crosses a portal into
// another pathing map (with the new map's index), so that the walker knows
// the surface of each leg.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathFindInt.h"

namespace {

// The cross product of a and b with a dead zone: nearly parallel rays count
// as aligned, so gates of no width keep the funnel valid.
float SmoothCross(const Vec2 &a, const Vec2 &b) {
    if ((a.x == 0.0f && a.y == 0.0f) || (b.x == 0.0f && b.y == 0.0f))
        return 0.0f;
    const float product = a.x * b.y - a.y * b.x;
    if (product > -0.01f && product < 0.01f)
        return 0.0f;
    if (product > -1.0f && product < 1.0f) {
        const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
        const float normalised = (a.x / la) * (b.y / lb) - (a.y / la) * (b.x / lb);
        if (normalised > -0.01f && normalised < 0.01f)
            return 0.0f;
    }
    return product;
}

bool IsZero(const Vec2 &v) {
    return v.x == 0.0f && v.y == 0.0f;
}

// A side of the funnel: its point and how many crossings were recorded when
// it was set.
struct FunnelSide {
    AgentPosition position;
    PathTrapezoid *trapezoid;
    uint32_t crossings;
};

class Funnel {
  public:
    Funnel(PathContext *context, PathSearchNode *startNode, PathSearchNode *endNode, const AgentPosition &start,
           const AgentPosition &end, uint32_t maxCount, AgentPosition *points);
    uint32_t Run();

  private:
    void AddGate(const Vec2 &first, const Vec2 &second, PathTrapezoid *n);
    void Collapse(const FunnelSide &newLeft, const FunnelSide &newRight);
    void MoveApex(const FunnelSide &side);
    bool Cross(const PathTrapezoid &t, PathTrapezoid *n, uint16_t index, bool right);
    bool EndStep();
    void EmitUpTo(const AgentPosition &p);
    void EmitOne(float x, float y, uint32_t map, uint32_t trapezoid);
    Vec2 From(const AgentPosition &p) const { return Vec2{p.x - apex_.x, p.y - apex_.y}; }

    PathContext *context_;
    PathSearch *search_;
    AgentPosition apex_;
    FunnelSide left_, right_;
    Vec2 leftVector_{0.0f, 0.0f}, rightVector_{0.0f, 0.0f};
    uint32_t map_;
    float lastX_ = INFINITY, lastY_ = INFINITY;
    uint32_t lastMap_ = 0xFFFFFFFF;
    AgentPosition start_, end_;
    AgentPosition *out_;
    uint32_t count_ = 0;
    uint32_t max_;
    PathSearchNode *current_;
    PathSearchNode *endNode_;
};

Funnel::Funnel(PathContext *context, PathSearchNode *startNode, PathSearchNode *endNode, const AgentPosition &start,
               const AgentPosition &end, uint32_t maxCount, AgentPosition *points)
    : context_(context),
      search_(PathSearchOf(context)),
      apex_(start),
      left_{start, startNode->trapezoid, 0},
      right_{start, startNode->trapezoid, 0},
      map_(start.plane),
      start_(start),
      end_(end),
      out_(points),
      max_(maxCount),
      current_(startNode),
      endNode_(endNode) {
    ArrayTruncate(&search_->crossings, 0);
}

void Funnel::EmitOne(float x, float y, uint32_t map, uint32_t trapezoid) {
    if (x == lastX_ && y == lastY_ && map == lastMap_)
        return;
    lastX_ = x;
    lastY_ = y;
    lastMap_ = map;
    if (count_ >= max_)
        return;
    const AgentPosition p{x, y, map, trapezoid};
    // A change of map at the same spot replaces the point written there.
    if (count_ > 0 && out_[count_ - 1].x == x && out_[count_ - 1].y == y)
        out_[count_ - 1] = p;
    else
        out_[count_++] = p;
}

// The crossings since the apex, where the leg from the apex to p passes
// them, then p itself.
void Funnel::EmitUpTo(const AgentPosition &p) {
    if (count_ < max_) {
        const Vec2 r = From(p);
        for (const PathCrossing &c : search_->crossings) {
            float x = c.point.x, y = c.point.y;
            if (!IsZero(c.direction)) {
                const float denominator = r.x * c.direction.y - r.y * c.direction.x;
                const float wx = c.point.x - apex_.x, wy = c.point.y - apex_.y;
                const float u = denominator != 0.0f ? (wx * r.y - wy * r.x) / denominator : 0.0f;
                if (u > 1.01f) {
                    x += c.direction.x;
                    y += c.direction.y;
                } else if (u >= -0.01f) {
                    x += u * c.direction.x;
                    y += u * c.direction.y;
                }
            }
            EmitOne(x, y, c.map, PathTrapezoidRef(c.trapezoid));
        }
        EmitOne(p.x, p.y, p.plane, p.trapezoid);
    }
    ArrayTruncate(&search_->crossings, 0);
}

// The apex moves to a side point: the crossings recorded after that side was
// set are dropped, the route is emitted up to it, and the funnel reopens.
void Funnel::MoveApex(const FunnelSide &side) {
    if (side.crossings < search_->crossings.count)
        ArrayTruncate(&search_->crossings, side.crossings);
    EmitUpTo(side.position);
    apex_ = side.position;
    map_ = side.position.plane;
    left_ = right_ = side;
    leftVector_ = rightVector_ = Vec2{0.0f, 0.0f};
}

void Funnel::Collapse(const FunnelSide &newLeft, const FunnelSide &newRight) {
    const auto same = [](const FunnelSide &a, const FunnelSide &b) {
        return a.position.x == b.position.x && a.position.y == b.position.y;
    };
    FunnelSide apex;
    if (same(newLeft, left_)) {
        apex = left_;
        current_ = search_->byTrapezoid.data[apex.trapezoid->id];
    } else if (same(newRight, right_)) {
        apex = right_;
        current_ = search_->byTrapezoid.data[apex.trapezoid->id];
    } else {
        const Vec2 l = From(newLeft.position), r = From(newRight.position);
        apex = r.x * r.x + r.y * r.y <= l.x * l.x + l.y * l.y ? right_ : left_;
    }
    MoveApex(apex);
}

void Funnel::AddGate(const Vec2 &first, const Vec2 &second, PathTrapezoid *n) {
    const Vec2 vf{first.x - apex_.x, first.y - apex_.y}, vs{second.x - apex_.x, second.y - apex_.y};
    const uint32_t crossings = search_->crossings.count;
    const uint32_t ref = PathTrapezoidRef(n);
    FunnelSide newLeft = left_, newRight = right_;
    Vec2 leftVector = leftVector_, rightVector = rightVector_;
    if (SmoothCross(vf, leftVector_) >= 0.0f) {
        newLeft = FunnelSide{AgentPosition{first.x, first.y, map_, ref}, n, crossings};
        leftVector = vf;
    }
    if (!(SmoothCross(vs, rightVector_) > 0.0f)) {
        newRight = FunnelSide{AgentPosition{second.x, second.y, map_, ref}, n, crossings};
        rightVector = vs;
    }
    if (!IsZero(leftVector_) && SmoothCross(leftVector, rightVector) > 0.0f) {
        Collapse(newLeft, newRight);
        return;
    }
    left_ = newLeft;
    right_ = newRight;
    leftVector_ = leftVector;
    rightVector_ = rightVector;
    current_ = current_->parent;
}

// A gate through T's right (or left) portal into n: false when n is not in
// that portal's list.
bool Funnel::Cross(const PathTrapezoid &t, PathTrapezoid *n, uint16_t index, bool right) {
    if (index == kPathNoPortal)
        return false;
    const PathMap &map = context_->set->maps.data[t.map];
    if (index >= map.portalCount)
        return false;
    const PathPortal &portal = map.portals[index];
    if (!portal.peer)
        return false;
    bool listed = false;
    for (uint32_t i = 0; i < portal.peer->trapezoidCount && !listed; ++i)
        listed = portal.peer->trapezoids[i] == n;
    if (!listed)
        return false;
    Vec2 high, low;
    PathPortalOpening(t, *n, right, &high, &low);
    map_ = portal.target;
    ArrayPush(&search_->crossings, PathCrossing{high, Vec2{low.x - high.x, low.y - high.y}, map_, n});
    if (right)
        AddGate(high, low, n);
    else
        AddGate(low, high, n);
    return true;
}

// true when the route is complete.
bool Funnel::EndStep() {
    const Vec2 ve = From(end_);
    const bool insideLeft = SmoothCross(ve, leftVector_) >= 0.0f;
    if (insideLeft && !(SmoothCross(ve, rightVector_) > 0.0f)) {
        EmitUpTo(end_);
        return true;
    }
    // The end lies outside the right side (or the left one): that side's
    // point is a corner.
    const FunnelSide apex = insideLeft ? right_ : left_;
    current_ = search_->byTrapezoid.data[apex.trapezoid->id];
    MoveApex(apex);
    return false;
}

uint32_t Funnel::Run() {
    for (uint32_t step = 0;; ++step) {
        if (step >= kPathSmoothStepLimit) {
            LogPrintf(1, "PathFind: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x,%d)", static_cast<int32_t>(PathCurrentMapId()),
                      PathFloatBits(start_.x), PathFloatBits(start_.y), static_cast<int32_t>(start_.plane),
                      PathFloatBits(end_.x), PathFloatBits(end_.y), static_cast<int32_t>(end_.plane));
            break;  // the route ends with the points written so far
        }
        if (!current_)
            break;
        PathSearchNode *c = current_;
        if (c->parent && c != endNode_) {
            const PathTrapezoid &t = *c->trapezoid;
            PathTrapezoid *n = c->parent->trapezoid;
            if (n == t.high[0] || n == t.high[1]) {
                AddGate(Vec2{std::fmax(t.xHighLeft, n->xLowLeft), t.yHigh},
                        Vec2{std::fmin(t.xHighRight, n->xLowRight), t.yHigh}, n);
            } else if (n == t.low[0] || n == t.low[1]) {
                AddGate(Vec2{std::fmin(t.xLowRight, n->xHighRight), t.yLow},
                        Vec2{std::fmax(t.xLowLeft, n->xHighLeft), t.yLow}, n);
            } else if (!Cross(t, n, t.rightPortal, true) && !Cross(t, n, t.leftPortal, false)) {
                LogPrintf(1, "Next pathing trapezoid not found");
                break;
            }
        } else if (EndStep()) {
            break;
        }
    }
    return count_;
}

}  // namespace

uint32_t PathSmooth(PathContext *context, PathSearchNode *startNode, PathSearchNode *endNode,
                    const AgentPosition &start, const AgentPosition &end, uint32_t maxCount, AgentPosition *points) {
    ASSERT(context && startNode && endNode && points);
    Funnel funnel(context, startNode, endNode, start, end, maxCount, points);
    return funnel.Run();
}
