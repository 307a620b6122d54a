// Planar polygon tests of the map services: whether a point lies inside a
// polygon (by winding number), and a polygon's centre and bounding radius.
// A polygon is its vertices without a repeated closing vertex, in either
// winding order.
//
// Thread rules: none; pure functions.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"

// 1 when the point lies inside the polygon, else 0. An edge's side value is
// truncated toward zero before its sign is read, so a point within one unit
// (in side value) of an edge's line does not cross that edge; a point on a
// lower edge's line counts as inside, one on an upper edge's line does not.
// REQUIRES: at least one vertex.
uint32_t PolygonContainsPoint(const Vec2 &point, const CArray<Vec2> &polygon);
// The mean of the vertices and the largest squared distance from it to a
// vertex. REQUIRES: at least one vertex.
void PolygonCentre(const CArray<Vec2> &polygon, Vec2 *centre, float *radiusSq);
