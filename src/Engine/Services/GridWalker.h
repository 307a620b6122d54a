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
//
// A clipped walk leaves the walker bounded to its cell range until the next
// GridWalkerInit.
//
// Thread rules: none; walkers are their caller's stack objects.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"

struct GridWalkerEdge {
    Vec2 start;
    Vec2 vector;
};

struct CGridWalker {
    uint32_t bounded;
    uint32_t range[4];  // {column min, row min, column max, row max}, maxima exclusive
    float remaining;    // +infinity for an unbounded ray
    uint32_t columns, rows;
    float rect[4];  // {minX, minY, maxX, maxY}
    Vec2 point;
    Vec2 direction;  // unit, or (0, 0) for an empty segment
    uint32_t column, row;
    GridWalkerEdge edges[4];  // top, bottom, left, right of the current cell
    float cellWidth, cellHeight;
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
// cell, leaves, or has no direction.
uint32_t GridWalkerStep(CGridWalker *walker);
// The current cell's {x0, y0, x1, y1}.
void GridWalkerCellRect(const CGridWalker *walker, float out[4]);
