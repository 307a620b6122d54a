#include "Engine/Services/GridWalker.h"

#include <cmath>
#include <limits>

namespace {

struct Border {
    Vec2 start;
    Vec2 vector;
};

bool InRange(const CGridWalker *w) {
    return GridWalkerInRange(w) != 0;
}

// Moves a point outside the grid onto its nearest border along the ray.
bool Enter(CGridWalker *w) {
    const float *r = w->rect;
    const float width = r[2] - r[0], height = r[3] - r[1];
    // top, bottom, right, left; a later border wins a tie.
    const Border borders[4] = {{{r[0], r[3]}, {width, 0.0f}},
                                       {{r[2], r[1]}, {-width, 0.0f}},
                                       {{r[2], r[3]}, {0.0f, -height}},
                                       {{r[0], r[1]}, {0.0f, height}}};
    bool found = false;
    float best = 0.0f;
    for (const Border &edge : borders) {
        float s, along;
        if (!MathLineIntersect2d(w->point, w->direction, edge.start, edge.vector, &s, &along))
            continue;
        if (!(along >= 0.0f && along <= 1.0f && s >= 0.0f && s <= w->remaining))
            continue;
        if (!found || s <= best) {
            best = s;
            found = true;
        }
    }
    if (!found)
        return false;
    w->point = Vec2{w->point.x + best * w->direction.x, w->point.y + best * w->direction.y};
    w->remaining -= best;
    return true;
}

uint32_t Start(CGridWalker *w) {
    const float *r = w->rect;
    Vec2 &p = w->point;
    if (p.x < r[0] || p.y < r[1] || p.x >= r[2] || p.y >= r[3]) {
        if (w->direction.x == 0.0f && w->direction.y == 0.0f)
            return 0;
        if (!Enter(w))
            return 0;
    }
    p.x = std::fmin(std::fmax(p.x, r[0]), r[2]);
    p.y = std::fmin(std::fmax(p.y, r[1]), r[3]);
    const float cx = std::floor((p.x - r[0]) / w->cellWidth);
    const float cy = std::floor((r[3] - p.y) / w->cellHeight);
    // The clamp keeps both at 0 or more; the maximum border (and anything
    // not a number) falls into the last column or row.
    w->column = cx < float(w->columns - 1) ? uint32_t(cx) : w->columns - 1;
    w->row = cy < float(w->rows - 1) ? uint32_t(cy) : w->rows - 1;
    if (w->bounded && !InRange(w))
        return 0;
    w->origin = p;
    w->length = w->remaining;
    w->travelled = 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    const double dx = w->direction.x, dy = w->direction.y;
    const double x0 = double(r[0] + float(w->column) * w->cellWidth);
    const double y1 = double(r[3] - float(w->row) * w->cellHeight);
    w->deltaX = dx != 0.0 ? double(w->cellWidth) / std::fabs(dx) : inf;
    w->deltaY = dy != 0.0 ? double(w->cellHeight) / std::fabs(dy) : inf;
    w->nextX = dx > 0.0 ? (x0 + double(w->cellWidth) - p.x) / dx : dx < 0.0 ? (x0 - p.x) / dx : inf;
    w->nextY = dy > 0.0 ? (y1 - p.y) / dy : dy < 0.0 ? (y1 - double(w->cellHeight) - p.y) / dy : inf;
    if (dx == 0.0 && dy == 0.0)
        w->nextX = w->nextY = std::numeric_limits<double>::quiet_NaN();
    w->columnStep = dx > 0.0 ? 1u : uint32_t(-1);
    w->rowStep = dy > 0.0 ? uint32_t(-1) : 1u;
    return 1;
}

uint32_t ClampedCell(float v) {
    if (!(v > 0.0f))
        return 0;
    return v >= 4294967040.0f ? 0xFFFFFF00u : uint32_t(v);
}

}  // namespace

void GridWalkerInit(CGridWalker *walker, const float rect[4], const uint32_t counts[2]) {
    *walker = CGridWalker{};
    for (int i = 0; i < 4; ++i)
        walker->rect[i] = rect[i];
    walker->columns = counts[0];
    walker->rows = counts[1];
    walker->cellWidth = (rect[2] - rect[0]) / float(counts[0]);
    walker->cellHeight = (rect[3] - rect[1]) / float(counts[1]);
}

uint32_t GridWalkerBeginSegment(CGridWalker *walker, const Vec2 &p0, const Vec2 &p1) {
    const Vec2 d{p1.x - p0.x, p1.y - p0.y};
    if (d.x == 0.0f && d.y == 0.0f)
        return GridWalkerBeginRay(walker, p0, Vec2{0.0f, 0.0f}, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return GridWalkerBeginRay(walker, p0, Vec2{d.x / length, d.y / length}, length);
}

uint32_t GridWalkerBeginRay(CGridWalker *walker, const Vec2 &point, const Vec2 &direction, float length) {
    walker->point = point;
    walker->direction = direction;
    walker->remaining = length;
    return Start(walker);
}

uint32_t GridWalkerBeginClipped(CGridWalker *walker, const Vec2 &point, const Vec2 &direction, const float clip[4]) {
    const float *r = walker->rect;
    const float x0 = std::fmax(clip[0], r[0]), y0 = std::fmax(clip[1], r[1]);
    const float x1 = std::fmin(clip[2], r[2]), y1 = std::fmin(clip[3], r[3]);
    walker->bounded = 1;
    walker->range[0] = ClampedCell(std::floor((x0 - r[0]) / walker->cellWidth));
    walker->range[1] = ClampedCell(std::floor((r[3] - y1) / walker->cellHeight));
    walker->range[2] = ClampedCell(std::ceil((x1 - r[0]) / walker->cellWidth));
    walker->range[3] = ClampedCell(std::ceil((r[3] - y0) / walker->cellHeight));
    walker->point = point;
    walker->direction = direction;
    walker->remaining = std::numeric_limits<float>::infinity();
    return Start(walker);
}

Vec2 GridWalkerPoint(const CGridWalker *walker) {
    const float t = float(walker->travelled);
    return Vec2{walker->origin.x + t * walker->direction.x, walker->origin.y + t * walker->direction.y};
}

float GridWalkerRemaining(const CGridWalker *walker) {
    return walker->length - float(walker->travelled);
}

void GridWalkerCellRect(const CGridWalker *walker, float out[4]) {
    const float x0 = walker->rect[0] + float(walker->column) * walker->cellWidth;
    const float y1 = walker->rect[3] - float(walker->row) * walker->cellHeight;
    out[0] = x0;
    out[1] = y1 - walker->cellHeight;
    out[2] = x0 + walker->cellWidth;
    out[3] = y1;
}
