// The grid line walker: visits, in order, the cells of a uniform grid that a
// ray or a segment passes through. The walker only computes cells; its
// caller tests what each cell holds and decides whether to step on.
//
// Coordinates are world units; x grows east, y north. Cell rows count from
// the top, as in the partition grid (row 0 along the rectangle's maximum y).
// A walk that starts outside the grid enters through the nearest border,
// its remaining length shortened by the distance travelled; a point on the
// maximum x or y border is clamped into the last column or row. Each step
// crosses one border; through a cell corner the walk moves vertically first.
// Steps advance by the distances to the next column and row border, as a
// plain grid traversal does, so a long walk costs little more per cell.
//
// A clipped walk leaves the walker bounded to its cell range until the next
// GridWalkerInit.
//
// Thread rules: none; walkers are their caller's stack objects.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"

struct CGridWalker {
    uint32_t bounded;
    uint32_t range[4];  // {column min, row min, column max, row max}, maxima exclusive
    float remaining;    // at the start of the walk; +infinity for an unbounded ray
    uint32_t columns, rows;
    float rect[4];  // {minX, minY, maxX, maxY}
    Vec2 point;      // at the start of the walk (GridWalkerPoint: now)
    Vec2 direction;  // unit, or (0, 0) for an empty segment
    uint32_t column, row;
    float cellWidth, cellHeight;
    // The walk inside the grid, measured from where it entered: the length
    // left there, and the distances at which the ray meets the next column
    // and row border (+infinity along an axis it does not move on), kept in
    // double so that a long walk does not drift off the borders.
    Vec2 origin;
    float length;
    double nextX, nextY;
    double deltaX, deltaY;
    double travelled;  // from origin to the current cell's entry
    uint32_t columnStep, rowStep;  // 1 or -1 (wrapping) along the ray
};

// rect: {minX, minY, maxX, maxY}; counts: {columns, rows}.
void GridWalkerInit(CGridWalker *walker, const float rect[4], const uint32_t counts[2]);
// 1 when a first cell was found.
uint32_t GridWalkerBeginSegment(CGridWalker *walker, const Vec2 &p0, const Vec2 &p1);
uint32_t GridWalkerBeginRay(CGridWalker *walker, const Vec2 &point, const Vec2 &direction, float length);
// An unbounded ray limited to the cells of clip ({x0, y0, x1, y1}) inside
// the grid.
uint32_t GridWalkerBeginClipped(CGridWalker *walker, const Vec2 &point, const Vec2 &direction, const float clip[4]);
// 1 when the walk moved into the next cell and that cell lies in the grid
// (or in the range of a clipped walk); 0 when the ray ends in the current
// cell, leaves, or has no direction. Inline: it runs once per cell.
inline uint32_t GridWalkerInRange(const CGridWalker *w) {
    if (w->bounded)
        return w->column >= w->range[0] && w->row >= w->range[1] && w->column < w->range[2] &&
               w->row < w->range[3];
    return w->column < w->columns && w->row < w->rows;  // -1 wraps above both
}

// The next border the ray meets: a row border when it comes no later than
// the column border (so through a corner the walk moves vertically first),
// and only within the remaining length.
inline uint32_t GridWalkerStep(CGridWalker *w) {
    // An axis the ray does not move on has its next border at +infinity; a
    // ray without direction has both at NaN, so neither test passes.
    if (w->nextY <= w->nextX) {
        if (!(w->nextY <= double(w->length)))
            return 0;
        w->travelled = w->nextY;
        w->row += w->rowStep;
        w->nextY += w->deltaY;
    } else {
        if (!(w->nextX <= double(w->length)))
            return 0;
        w->travelled = w->nextX;
        w->column += w->columnStep;
        w->nextX += w->deltaX;
    }
    return GridWalkerInRange(w);
}
// The point where the ray entered the current cell (its start in the first
// cell) and the length left from there.
Vec2 GridWalkerPoint(const CGridWalker *walker);
float GridWalkerRemaining(const CGridWalker *walker);
// The current cell's {x0, y0, x1, y1}.
void GridWalkerCellRect(const CGridWalker *walker, float out[4]);
