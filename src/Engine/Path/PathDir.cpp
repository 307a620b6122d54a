// The directional walk: a position moved a distance along a direction
// through the trapezoids of the pathing maps and their open portals,
// stopping at walls (straight mode) or sliding along them and around their
// corners (slide mode).
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathFindInt.h"

namespace {

// One boundary segment of the current trapezoid: start point and vector.
// Edge 0 the high edge (left to right), 1 the right side (high to low), 2 the
// low edge (right to left), 3 the left side (low to high): the inside lies
// to the right of each.
struct DirEdge {
    float px, py, vx, vy;
};

// The wall being slid along, in its edge's orientation.
struct DirWall {
    float x0, y0, x1, y1;
    uint32_t edge;
    PathTrapezoid *trapezoid;
    uint32_t map;
};

enum class DirEnd { Done, Wall, Leave, Failed };

uint32_t Opposite(uint32_t edge) {
    return (edge + 2) & 3;
}

// The walk's limit failure is logged once a run.
bool g_dirLimitLogged = false;

class DirWalker {
  public:
    DirWalker(PathContext *context, const AgentPosition &start, const Vec2 &direction, uint32_t maxCount,
              AgentPosition *points)
        : context_(context), start_(start), direction_(direction), out_(points), max_(maxCount) {}

    uint32_t Walk(float distance, uint32_t mode);

  private:
    void LoadEdges();
    void Emit();
    bool Step(uint32_t limit, uint32_t *counter);
    void LogLine(bool withLimit, uint32_t limit);
    int ChooseExit(float *exitX, float *exitY, float *distance) const;
    DirEnd Cross(uint32_t edge);
    DirEnd CrossHorizontal(uint32_t edge);
    DirEnd CrossSide(uint32_t edge);
    const PathPortal *OpenPortal(const PathTrapezoid *trapezoid, uint32_t edge, bool *bad) const;
    DirEnd Run();
    DirEnd Slide();
    DirEnd NextWall(bool towardsEnd, DirWall *next);
    bool InsideGrownRect() const;

    PathContext *context_;
    AgentPosition start_;
    Vec2 direction_;
    AgentPosition *out_;
    uint32_t max_;
    uint32_t count_ = 0;

    float remaining_ = 0;
    float dx_ = 0, dy_ = 0;
    float x_ = 0, y_ = 0;
    uint32_t map_ = 0;
    PathTrapezoid *trapezoid_ = nullptr;
    DirEdge edges_[4] = {};
    uint32_t entry_ = 4;
    DirWall wall_ = {};
    bool wallAgainst_ = false;
    uint32_t steps_ = 0;
};

void DirWalker::LoadEdges() {
    const PathTrapezoid &t = *trapezoid_;
    edges_[0] = {t.xHighLeft, t.yHigh, t.xHighRight - t.xHighLeft, 0.0f};
    edges_[1] = {t.xHighRight, t.yHigh, t.xLowRight - t.xHighRight, t.yLow - t.yHigh};
    edges_[2] = {t.xLowRight, t.yLow, t.xLowLeft - t.xLowRight, 0.0f};
    edges_[3] = {t.xLowLeft, t.yLow, t.xHighLeft - t.xLowLeft, t.yHigh - t.yLow};
}

// A point at the previous one's place replaces it when the map changed and
// is dropped otherwise.
void DirWalker::Emit() {
    if (count_ >= max_)
        return;
    const AgentPosition p{x_, y_, map_, PathTrapezoidRef(trapezoid_)};
    if (count_ > 0 && out_[count_ - 1].x == x_ && out_[count_ - 1].y == y_) {
        if (out_[count_ - 1].plane != map_)
            out_[count_ - 1] = p;
        return;
    }
    out_[count_++] = p;
}

void DirWalker::LogLine(bool withLimit, uint32_t limit) {
    const int32_t mapId = static_cast<int32_t>(PathCurrentMapId());
    const uint32_t sx = PathFloatBits(start_.x), sy = PathFloatBits(start_.y);
    const uint32_t ddx = PathFloatBits(direction_.x), ddy = PathFloatBits(direction_.y);
    const int32_t startMap = static_cast<int32_t>(start_.plane);
    if (withLimit)
        LogPrintf(1, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)  value < %d", mapId, sx, sy, startMap, ddx, ddy,
                  static_cast<int32_t>(limit));
    else
        LogPrintf(1, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)", mapId, sx, sy, startMap, ddx, ddy);
}

// Counts one step; false when the count reaches the limit (logged once a
// run).
bool DirWalker::Step(uint32_t limit, uint32_t *counter) {
    if (++*counter < limit)
        return true;
    if (!g_dirLimitLogged) {
        g_dirLimitLogged = true;
        LogLine(true, limit);
    }
    return false;
}

bool DirWalker::InsideGrownRect() const {
    const MapRect &r = context_->rect;
    return x_ >= r.minX - 1024.0f && x_ < r.maxX + 1024.0f && y_ >= r.minY - 1024.0f && y_ < r.maxY + 1024.0f;
}

// The edge the ray leaves the current trapezoid through (-1: none) and the
// exit point with its distance.
int DirWalker::ChooseExit(float *exitX, float *exitY, float *distance) const {
    const uint32_t candidates[3] = {dy_ > 0.0f ? 0u : 2u, 3u, 1u};
    int best = -1, tied[3] = {}, tiedCount = 0, nearest = -1;
    float bestT = 0.0f, nearestT = 0.0f, nearestOff = INFINITY;
    float ts[4] = {};
    for (const uint32_t c : candidates) {
        // The edge the walk came in through is never left through.
        if (c == entry_)
            continue;
        const DirEdge &e = edges_[c];
        const float denominator = dx_ * e.vy - dy_ * e.vx;
        if (denominator == 0.0f)
            continue;
        const float wx = e.px - x_, wy = e.py - y_;
        const float t = (wx * e.vy - wy * e.vx) / denominator;
        const float u = (wx * dy_ - wy * dx_) / denominator;
        ts[c] = t;
        if (u >= -0.001f && u <= 1.001f) {
            if (best < 0 || t > bestT + 0.01f) {
                best = static_cast<int>(c);
                bestT = t;
                tied[0] = best;
                tiedCount = 1;
            } else if (t >= bestT - 0.01f) {
                tied[tiedCount++] = static_cast<int>(c);
            }
        } else {
            const float off = u < 0.0f ? -u : u - 1.0f;
            if (off < nearestOff) {
                nearestOff = off;
                nearest = static_cast<int>(c);
                nearestT = t;
            }
        }
    }
    if (best < 0) {
        if (nearest < 0)
            return -1;
        best = nearest;
        bestT = nearestT;
    } else if (tiedCount > 1) {
        // Through a corner: the edge leading away from the corner nearest to
        // the point most along the walk.
        const PathTrapezoid &t = *trapezoid_;
        const bool highLevel = std::fabs(y_ - t.yHigh) <= std::fabs(y_ - t.yLow);
        const float cy = highLevel ? t.yHigh : t.yLow;
        const float left = highLevel ? t.xHighLeft : t.xLowLeft, right = highLevel ? t.xHighRight : t.xLowRight;
        const float cx = std::fabs(x_ - left) <= std::fabs(x_ - right) ? left : right;
        float bestDot = -INFINITY;
        for (int i = 0; i < tiedCount; ++i) {
            const int c = tied[i];
            if ((c == 1 || c == 3) && t.yHigh == t.yLow)
                continue;
            const DirEdge &e = edges_[c];
            const float length = std::sqrt(e.vx * e.vx + e.vy * e.vy);
            if (length == 0.0f)
                continue;
            const bool fromCorner = std::fabs(e.px - cx) <= 0.01f && std::fabs(e.py - cy) <= 0.01f;
            const float sign = fromCorner ? 1.0f : -1.0f;
            const float dot = sign * (e.vx * dx_ + e.vy * dy_) / length;
            if (dot > bestDot) {
                bestDot = dot;
                best = c;
            }
        }
        bestT = ts[best];
    }
    const PathTrapezoid &t = *trapezoid_;
    const float tt = bestT < 0.0f ? 0.0f : bestT;
    float px = x_ + tt * dx_, py = y_ + tt * dy_;
    bool clamped = false;
    if (best == 0 || best == 2) {
        const float left = best == 0 ? t.xHighLeft : t.xLowLeft, right = best == 0 ? t.xHighRight : t.xLowRight;
        const float cx = std::fmin(std::fmax(px, left), right);
        clamped = cx != px;
        px = cx;
        py = best == 0 ? t.yHigh : t.yLow;
    } else if (py > t.yHigh || py < t.yLow) {
        const bool high = py > t.yHigh;
        px = best == 1 ? (high ? t.xHighRight : t.xLowRight) : (high ? t.xHighLeft : t.xLowLeft);
        py = high ? t.yHigh : t.yLow;
        clamped = true;
    }
    *exitX = px;
    *exitY = py;
    *distance = clamped ? std::sqrt((px - x_) * (px - x_) + (py - y_) * (py - y_)) : tt;
    return best;
}

// The portal of a trapezoid side that the walk may pass (null for a wall, a
// disabled target or an unpaired portal); *bad for an index beyond the
// map's portals.
const PathPortal *DirWalker::OpenPortal(const PathTrapezoid *trapezoid, uint32_t edge, bool *bad) const {
    *bad = false;
    const uint16_t index = edge == 1 ? trapezoid->rightPortal : trapezoid->leftPortal;
    if (index == kPathNoPortal)
        return nullptr;
    const PathMap &map = context_->set->maps.data[trapezoid->map];
    if (index >= map.portalCount) {
        *bad = true;
        return nullptr;
    }
    const PathPortal *portal = &map.portals[index];
    if (!portal->peer || portal->target >= context_->mapFlags.count ||
        (context_->mapFlags.data[portal->target] & kPathMapDisabled))
        return nullptr;
    return portal;
}

DirEnd DirWalker::CrossHorizontal(uint32_t edge) {
    const PathTrapezoid &t = *trapezoid_;
    const bool high = edge == 0;
    PathTrapezoid *const *neighbours = high ? t.high : t.low;
    const float edgeY = high ? t.yHigh : t.yLow;
    const float edgeLeft = high ? t.xHighLeft : t.xLowLeft, edgeRight = high ? t.xHighRight : t.xLowRight;
    PathTrapezoid *inside[2] = {};
    float wallLeft = edgeLeft, wallRight = edgeRight;
    for (int i = 0; i < 2; ++i) {
        PathTrapezoid *n = neighbours[i];
        if (!n)
            continue;
        const float lo = std::fmax(edgeLeft, high ? n->xLowLeft : n->xHighLeft);
        const float hi = std::fmin(edgeRight, high ? n->xLowRight : n->xHighRight);
        if (std::fabs(edgeY - (high ? n->yLow : n->yHigh)) >= 0.01f)
            LogLine(false, 0);
        if (x_ >= lo && x_ <= hi)
            inside[i] = n;
        else if (hi < x_)
            wallLeft = std::fmax(wallLeft, hi);
        else
            wallRight = std::fmin(wallRight, lo);
    }
    PathTrapezoid *next = inside[0] && inside[1] ? (dx_ > 0.0f ? inside[1] : inside[0])
                                                 : (inside[0] ? inside[0] : inside[1]);
    if (next) {
        trapezoid_ = next;
        return DirEnd::Leave;
    }
    wall_ = high ? DirWall{wallLeft, edgeY, wallRight, edgeY, edge, trapezoid_, map_}
                 : DirWall{wallRight, edgeY, wallLeft, edgeY, edge, trapezoid_, map_};
    return DirEnd::Wall;
}

DirEnd DirWalker::CrossSide(uint32_t edge) {
    const PathTrapezoid &t = *trapezoid_;
    bool bad = false;
    if (const PathPortal *portal = OpenPortal(trapezoid_, edge, &bad)) {
        const PathPortal *peer = portal->peer;
        for (uint32_t i = 0; i < peer->trapezoidCount; ++i) {
            PathTrapezoid *p = peer->trapezoids[i];
            // Through the right side the walk meets the peers' left sides.
            const float ax = edge == 1 ? p->xLowLeft : p->xHighRight, ay = edge == 1 ? p->yLow : p->yHigh;
            const float bx = edge == 1 ? p->xHighLeft : p->xLowRight, by = edge == 1 ? p->yHigh : p->yLow;
            const float lengthSq = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
            const float f = lengthSq > 0.0f ? ((x_ - ax) * (bx - ax) + (y_ - ay) * (by - ay)) / lengthSq : 0.0f;
            if (f >= -0.01f && f <= 1.01f) {
                trapezoid_ = p;
                map_ = peer->map;
                Emit();
                return DirEnd::Leave;
            }
        }
    } else if (bad) {
        LogLine(false, 0);
        return DirEnd::Failed;
    }
    wall_ = edge == 1 ? DirWall{t.xHighRight, t.yHigh, t.xLowRight, t.yLow, edge, trapezoid_, map_}
                      : DirWall{t.xLowLeft, t.yLow, t.xHighLeft, t.yHigh, edge, trapezoid_, map_};
    return DirEnd::Wall;
}

// Leave: moved into the next trapezoid; Wall: blocked (the wall state set).
DirEnd DirWalker::Cross(uint32_t edge) {
    if (!trapezoid_) {
        LogLine(false, 0);
        return DirEnd::Failed;
    }
    return edge == 0 || edge == 2 ? CrossHorizontal(edge) : CrossSide(edge);
}

// A straight run: Done when the distance is used up, Wall at a wall.
DirEnd DirWalker::Run() {
    for (;;) {
        float ex = 0, ey = 0, d = 0;
        const int exit = ChooseExit(&ex, &ey, &d);
        if (exit < 0) {
            // Only a broken trapezoid has no way out.
            LogLine(false, 0);
            return DirEnd::Failed;
        }
        if (remaining_ >= d) {
            x_ = ex;
            y_ = ey;
            remaining_ -= d;
        } else {
            x_ += dx_ * remaining_;
            y_ += dy_ * remaining_;
            remaining_ = 0.0f;
        }
        if (remaining_ <= 0.0f) {
            remaining_ = 0.0f;
            if (InsideGrownRect())
                Emit();
            return DirEnd::Done;
        }
        const DirEnd crossed = Cross(static_cast<uint32_t>(exit));
        if (crossed == DirEnd::Failed)
            return crossed;
        if (crossed == DirEnd::Wall) {
            Emit();
            return DirEnd::Wall;
        }
        LoadEdges();
        entry_ = Opposite(static_cast<uint32_t>(exit));
        if (!Step(kPathWalkStepLimit, &steps_))
            return DirEnd::Failed;
    }
}

// The edge after `edge` around the trapezoid in the slide's sense.
uint32_t NextEdge(const PathTrapezoid &t, uint32_t edge, bool towardsEnd) {
    const bool lowPoint = t.xLowRight == t.xLowLeft;
    const bool bareHighPoint = t.xHighRight == t.xHighLeft && !t.high[0] && !t.high[1];
    switch (edge) {
    case 0:
        return towardsEnd ? 1 : 3;
    case 2:
        return towardsEnd ? 3 : 1;
    case 1:
        return towardsEnd ? (lowPoint ? 3 : 2) : (bareHighPoint ? 3 : 0);
    default:
        return towardsEnd ? (bareHighPoint ? 1 : 0) : (lowPoint ? 1 : 2);
    }
}

// Follows the boundary from the current point (the end of the wall reached)
// to the next wall segment. Done: no trapezoid to move into.
DirEnd DirWalker::NextWall(bool towardsEnd, DirWall *next) {
    PathTrapezoid *t = wall_.trapezoid;
    uint32_t e = wall_.edge, map = wall_.map, corners = 0;
    for (;;) {
        const uint32_t ne = NextEdge(*t, e, towardsEnd);
        // In the neighbour the boundary goes on from the edge before (or
        // after) the one crossed.
        const uint32_t turned = (Opposite(ne) + (towardsEnd ? 3 : 1)) & 3;
        PathTrapezoid *into = nullptr;
        if (ne == 0 || ne == 2) {
            const bool high = ne == 0;
            // Along the high edge the slide towards its end runs to +x, along
            // the low edge to -x.
            const bool up = high == towardsEnd;
            const float edgeY = high ? t->yHigh : t->yLow;
            const float edgeLeft = high ? t->xHighLeft : t->xLowLeft, edgeRight = high ? t->xHighRight : t->xLowRight;
            float a = up ? x_ : edgeLeft, b = up ? edgeRight : x_;
            for (PathTrapezoid *n : high ? t->high : t->low) {
                if (!n)
                    continue;
                const float lo = std::fmax(edgeLeft, high ? n->xLowLeft : n->xHighLeft);
                const float hi = std::fmin(edgeRight, high ? n->xLowRight : n->xHighRight);
                // The part that goes on from the point in the slide's sense;
                // at a border the neighbour listed first.
                if (up ? (lo <= x_ && x_ < hi) : (lo < x_ && x_ <= hi)) {
                    into = n;
                    break;
                }
                if (up && lo > x_)
                    b = std::fmin(b, lo);
                if (!up && hi < x_)
                    a = std::fmax(a, hi);
            }
            if (!into) {
                *next = high ? DirWall{a, edgeY, b, edgeY, ne, t, map} : DirWall{b, edgeY, a, edgeY, ne, t, map};
                return DirEnd::Wall;
            }
        } else {
            bool bad = false;
            if (const PathPortal *portal = OpenPortal(t, ne, &bad)) {
                const PathPortal *peer = portal->peer;
                for (uint32_t i = 0; i < peer->trapezoidCount && !into; ++i) {
                    PathTrapezoid *p = peer->trapezoids[i];
                    if (p->yLow < y_ || (!towardsEnd && p->yLow == y_))
                        into = p;
                }
                if (!into)
                    return DirEnd::Done;
                map = peer->map;
            } else if (bad) {
                LogLine(false, 0);
                return DirEnd::Failed;
            } else {
                *next = ne == 1 ? DirWall{t->xHighRight, t->yHigh, t->xLowRight, t->yLow, ne, t, map}
                                : DirWall{t->xLowLeft, t->yLow, t->xHighLeft, t->yHigh, ne, t, map};
                return DirEnd::Wall;
            }
        }
        t = into;
        e = turned;
        if (!Step(kPathWalkCornerLimit, &corners))
            return DirEnd::Failed;
    }
}

// Slides along the wall the run stopped at: Done when the distance is used
// up or the walk stops, Leave when the direction leads away from the wall.
DirEnd DirWalker::Slide() {
    // The slide keeps the sense it starts in: towards the wall's end when
    // the wall runs with the walk.
    {
        const float vx = wall_.x1 - wall_.x0, vy = wall_.y1 - wall_.y0;
        const float length = std::sqrt(vx * vx + vy * vy);
        wallAgainst_ = length == 0.0f || (vx * dx_ + vy * dy_) / length <= 0.0f;
    }
    const bool towardsEnd = !wallAgainst_;
    for (;;) {
        map_ = wall_.map;
        trapezoid_ = wall_.trapezoid;
        const float ex = towardsEnd ? wall_.x1 : wall_.x0, ey = towardsEnd ? wall_.y1 : wall_.y0;
        if (wall_.edge == 0 || wall_.edge == 2) {
            const float d = std::fabs(ex - x_);
            if (remaining_ >= d) {
                x_ = ex;
                remaining_ -= d;
            } else {
                x_ += ex > x_ ? remaining_ : -remaining_;
                remaining_ = 0.0f;
            }
        } else {
            const float d = std::sqrt((ex - x_) * (ex - x_) + (ey - y_) * (ey - y_));
            if (remaining_ >= d) {
                x_ = ex;
                y_ = ey;
                remaining_ -= d;
            } else {
                const float f = remaining_ / d;
                x_ += (ex - x_) * f;
                y_ += (ey - y_) * f;
                remaining_ = 0.0f;
            }
        }
        if (remaining_ <= 0.0f) {
            remaining_ = 0.0f;
            Emit();
            return DirEnd::Done;
        }
        DirWall next{};
        const DirEnd found = NextWall(towardsEnd, &next);
        if (found == DirEnd::Failed)
            return found;
        if (found == DirEnd::Done) {
            remaining_ = 0.0f;
            Emit();
            return DirEnd::Done;
        }
        const float nvx = next.x1 - next.x0, nvy = next.y1 - next.y0;
        const float lengthSq = nvx * nvx + nvy * nvy;
        bool slide = true;
        if (lengthSq >= 0.0001f) {
            const float length = std::sqrt(lengthSq);
            const float nx = nvx / length, ny = nvy / length;
            if (nx * dy_ - ny * dx_ < 0.0f) {
                slide = false;
            } else {
                const float s = wallAgainst_ ? -(nx * dx_ + ny * dy_) : nx * dx_ + ny * dy_;
                if (s < 0.0f) {
                    remaining_ = 0.0f;
                    Emit();
                    return DirEnd::Done;
                }
                slide = next.map == map_;
            }
        }
        if (!slide) {
            map_ = next.map;
            trapezoid_ = next.trapezoid;
            Emit();
            LoadEdges();
            entry_ = next.edge;
            return DirEnd::Leave;
        }
        const float cvx = wall_.x1 - wall_.x0, cvy = wall_.y1 - wall_.y0;
        wall_ = next;
        if (cvx * nvy - cvy * nvx != 0.0f) {
            map_ = next.map;
            trapezoid_ = next.trapezoid;
            Emit();
        }
        if (!Step(kPathWalkStepLimit, &steps_))
            return DirEnd::Failed;
    }
}

uint32_t DirWalker::Walk(float distance, uint32_t mode) {
    AgentPosition located{};
    trapezoid_ = PathLocateTrapezoid(context_, start_, &located);
    dx_ = direction_.x;
    dy_ = direction_.y;
    // Never along a horizontal edge: the ray is turned off the x axis.
    if (std::fabs(dy_) < 0.001f) {
        dx_ = dx_ > 0.0f ? 0.999999f : -0.999999f;
        dy_ = 0.001f;
    } else if (std::fabs(dx_) < 0.001f) {
        dx_ = 0.001f;
        dy_ = dy_ > 0.0f ? 0.999999f : -0.999999f;
    }
    if (!trapezoid_)
        return 0;
    x_ = located.x;
    y_ = located.y;
    map_ = located.plane;
    remaining_ = distance;
    LoadEdges();
    entry_ = 4;
    const PathTrapezoid *lastWall = nullptr;
    for (;;) {
        if (!Step(kPathWalkStepLimit, &steps_))
            return 0;
        const DirEnd run = Run();
        if (run == DirEnd::Failed)
            return 0;
        if (run == DirEnd::Done || mode == kPathWalkStraight)
            break;
        // A second stop at a wall of the same trapezoid ends the walk.
        if (wall_.trapezoid == lastWall)
            break;
        lastWall = wall_.trapezoid;
        const DirEnd slide = Slide();
        if (slide == DirEnd::Failed)
            return 0;
        if (slide == DirEnd::Done)
            break;
    }
    return count_;
}

}  // namespace

uint32_t PathFloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void PathDirWalk(PathContext *context, const AgentPosition &start, const Vec2 &direction, float distance,
                 uint32_t mode, uint32_t maxCount, uint32_t *count, AgentPosition *points) {
    ASSERTMSG(count && points, "path walk without outputs");
    ASSERT(context);
    DirWalker walker(context, start, direction, maxCount, points);
    *count = walker.Walk(distance, mode);
}

void PathWalk(PathContext *context, const AgentPosition &start, const Vec2 &direction, float distance, uint32_t mode,
              uint32_t maxCount, uint32_t *count, AgentPosition *points) {
    PathDirWalk(context, start, direction, distance, mode, maxCount, count, points);
}

void PathWalk(PathContext *context, const MapPoint &from, const Vec2 &direction, float length, uint32_t mode,
              uint32_t maxPoints, uint32_t *count, MapPathPoint *points) {
    ASSERTMSG(count && points, "path walk without outputs");
    CArray<AgentPosition> out;
    ArraySetCount(&out, maxPoints ? maxPoints : 1, 0);
    PathDirWalk(context, PathPositionOf(from), direction, length, mode, maxPoints, count, out.data);
    for (uint32_t i = 0; i < *count; ++i)
        points[i] = PathPointOf(out.data[i]);
}
