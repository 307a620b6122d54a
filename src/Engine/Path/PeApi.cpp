// The adapter's queries: altitude, path and walk through the outside
// library, in whole units.
#include <cmath>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Path/PeObject.h"

namespace {

struct PeWholePoint {
    int64_t x, y;
};

// To the nearest whole unit (halves away from zero). Values far outside any
// mesh are held at a bound that no look-up reaches, and NaN goes to 0.
int32_t PeWhole(double value) {
    constexpr double kFar = 1.0e9;
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::lround(std::fmax(-kFar, std::fmin(kFar, value))));
}

PlatPePosition PeNear(const PeHolder *holder, double x, double y) {
    return holder->mesh->PositionNear(PeWhole(x), PeWhole(y), kPeRange);
}

AgentPosition PeOutPoint(double x, double y) {
    AgentPosition p{};
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    return p;
}

// The library's side test of p against the edge a -> b: 1 beyond it (the
// right side, away from the walkable left), -1 on the walkable side, 0 on
// the line.
int PeSide(const PeWholePoint &a, const PeWholePoint &b, const PeWholePoint &p) {
    const int64_t cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return cross < 0 ? 1 : (cross > 0 ? -1 : 0);
}

// A point beyond the edge goes back one unit across the edge's steeper axis.
void PeStepBack(const PeWholePoint &a, const PeWholePoint &b, PeWholePoint *p) {
    if (PeSide(a, b, *p) != 1)
        return;
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    if ((dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy))
        p->x += dy <= 0 ? 1 : -1;
    else
        p->y += dx < 0 ? -1 : 1;
}

struct PeOutput {
    AgentPosition *points;
    uint32_t max;
    uint32_t count;
    void Write(double x, double y) {
        if (count < max)
            points[count++] = PeOutPoint(x, y);
    }
};

}  // namespace

int PeQueryAltitude(const PeHolder *holder, const AgentPosition &point, float *altitude) {
    ASSERT(PeIsLoaded(holder) && altitude);
    const PlatPePosition at = PeNear(holder, point.x, point.y);
    if (at.cell < 0) {
        *altitude = 0.0f;
        return 0;
    }
    // The library's height grows upward; the map's z grows downward.
    *altitude = -holder->mesh->HeightAt(at);
    return 1;
}

void PeFindPath(const PeHolder *holder, const AgentPosition &start, const AgentPosition &goal, uint32_t smooth,
                uint32_t maxCount, uint32_t *count, AgentPosition *points) {
    ASSERT(PeIsLoaded(holder) && count && points);
    *count = 0;
    const PlatPePosition from = PeNear(holder, start.x, start.y);
    const PlatPePosition to = PeNear(holder, goal.x, goal.y);
    if (from.cell < 0 || to.cell < 0)
        return;
    IPlatPePath *path = holder->mesh->FindShortestPath(holder->shape, nullptr, from, to);
    if (!path)
        return;
    if (smooth) {
        if (IPlatPePath *smoothed =
                holder->mesh->SmoothPath(holder->shape, path, nullptr, nullptr, nullptr, 20, 0.3f, 0.4f)) {
            path->Release();
            path = smoothed;
        }
    }
    PeOutput out{points, maxCount, 0};
    const PlatPePosition *positions = path->Positions();
    for (uint32_t i = 0; i < path->Size(); ++i)
        out.Write(positions[i].x, positions[i].y);
    path->Release();
    *count = out.count;
}

void PeWalk(const PeHolder *holder, const AgentPosition &start, const Vec2 &movement, uint32_t straight,
            uint32_t maxCount, uint32_t *count, AgentPosition *points) {
    ASSERT(PeIsLoaded(holder) && count && points);
    *count = 0;
    PlatPePosition at = PeNear(holder, start.x, start.y);
    if (at.cell < 0)
        return;
    PeOutput out{points, maxCount, 0};
    double moveX = movement.x, moveY = movement.y;
    for (int pass = 0; pass < 2; ++pass) {
        const PeWholePoint target{PeWhole(at.x + moveX), PeWhole(at.y + moveY)};
        int32_t reached = -1;
        IPlatPeCollision *collision = holder->mesh->FirstCollision(
            holder->shape, nullptr, at, static_cast<int32_t>(target.x), static_cast<int32_t>(target.y), &reached);
        if (!collision) {
            out.Write(static_cast<double>(target.x), static_cast<double>(target.y));
            break;
        }
        int32_t line[4];
        collision->CollidingLine(line);
        collision->Release();
        const PeWholePoint a{line[0], line[1]}, b{line[2], line[3]};
        // Where the movement's line meets the edge's line, cut to whole
        // units towards zero.
        const double mx = static_cast<double>(target.x - at.x), my = static_cast<double>(target.y - at.y);
        const double ex = static_cast<double>(b.x - a.x), ey = static_cast<double>(b.y - a.y);
        const double denominator = mx * ey - my * ex;
        PeWholePoint contact{at.x, at.y};
        if (denominator != 0.0) {
            const double s = ((a.x - at.x) * ey - (a.y - at.y) * ex) / denominator;
            contact = PeWholePoint{static_cast<int64_t>(std::trunc(std::fmax(-1.0e9, std::fmin(1.0e9, at.x + s * mx)))),
                                   static_cast<int64_t>(std::trunc(std::fmax(-1.0e9, std::fmin(1.0e9, at.y + s * my))))};
        }
        PeStepBack(a, b, &contact);
        out.Write(static_cast<double>(contact.x), static_cast<double>(contact.y));
        if (straight || pass == 1)
            break;
        at = PeNear(holder, static_cast<double>(contact.x), static_cast<double>(contact.y));
        if (at.cell < 0)
            break;
        // Slide: what is left of the movement, along the edge.
        const double restX = static_cast<double>(target.x - contact.x), restY = static_cast<double>(target.y - contact.y);
        const double edgeSq = ex * ex + ey * ey;
        const double along = edgeSq > 0.0 ? (restX * ex + restY * ey) / edgeSq : 0.0;
        PeWholePoint slid{PeWhole(contact.x + along * ex), PeWhole(contact.y + along * ey)};
        PeStepBack(a, b, &slid);
        moveX = static_cast<double>(slid.x - contact.x);
        moveY = static_cast<double>(slid.y - contact.y);
    }
    *count = out.count;
}

int PeQueryAltitude(const PeHolder *holder, const MapPoint &point, float *altitude) {
    return PeQueryAltitude(holder, PathPositionOf(point), altitude);
}

void PeFindPathTo(const PeHolder *holder, const MapPoint &from, const MapPoint &to, uint32_t, uint32_t smooth,
                  uint32_t maxPoints, uint32_t *count, MapPathPoint *points) {
    ASSERT(points);
    std::vector<AgentPosition> out(maxPoints ? maxPoints : 1);
    PeFindPath(holder, PathPositionOf(from), PathPositionOf(to), smooth, maxPoints, count, out.data());
    for (uint32_t i = 0; i < *count; ++i)
        points[i] = PathPointOf(out[i]);
}

void PeWalkDirection(const PeHolder *holder, const MapPoint &from, const Vec2 &movement, uint32_t mode,
                     uint32_t maxPoints, uint32_t *count, MapPathPoint *points) {
    ASSERT(points);
    std::vector<AgentPosition> out(maxPoints ? maxPoints : 1);
    PeWalk(holder, PathPositionOf(from), movement, mode, maxPoints, count, out.data());
    for (uint32_t i = 0; i < *count; ++i)
        points[i] = PathPointOf(out[i]);
}
