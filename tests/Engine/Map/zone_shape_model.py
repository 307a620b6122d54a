#!/usr/bin/env python3
"""The zone shape cases the C++ tests compare with: random simple polygons
(star-shaped, so often concave, the inside on the positive side), each with
its tree, coverage mask and cell coverage from the model in
tests/worldgen/zones.py, and point, circle and segment queries answered by
shapely. Queries closer to the border than a small margin are left out: the
two sides round differently there.

Usage: zone_shape_model.py OUT_FILE
Lines: "polygon n convex x y ..." (hexadecimal floats), then for that polygon
"node sx sy dx dy front back", "mask x0 y0 x1 y1 HEX", "point x y inside",
"circle x y r model inside" (the tree's test and shapely: the test
never passes a circle that reaches outside, and on a convex polygon it is
exact), "segment x y dx dy touches entire",
"coverage level x y value".
"""
import math
import os
import sys

import numpy as np
from shapely.geometry import LineString, Point, Polygon

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "worldgen"))
import zones  # noqa: E402

F = np.float32
MARGIN = 0.05
RECT = (-6144.0, -6144.0, 6144.0, 6144.0)


def hx(v):
    return float(F(v)).hex()


def star_polygon(rng, n):
    """n vertices around a centre at decreasing angles (clockwise with y up:
    the inside on the positive side)."""
    cx, cy = rng.uniform(-2000, 2000, 2)
    angles = np.sort(rng.uniform(0, 2 * math.pi, n))[::-1]
    radii = rng.uniform(150, 1500, n)
    pts = [(float(F(cx + r * math.cos(a))), float(F(cy + r * math.sin(a)))) for a, r in zip(angles, radii)]
    return pts


def convex_polygon(rng, n):
    pts = rng.uniform(-2500, 2500, (n, 2))
    hull = list(Polygon([tuple(p) for p in pts]).convex_hull.exterior.coords)[:-1]
    if Polygon(hull).exterior.is_ccw:
        hull.reverse()
    return [(float(F(x)), float(F(y))) for x, y in hull]


def main(out_path):
    rng = np.random.default_rng(20261216)
    polys = [[(0.0, 0.0), (0.0, 1000.0), (1000.0, 1000.0), (1000.0, 0.0)],
             [(100.0, 100.0), (100.0, 900.0), (900.0, 900.0), (900.0, 100.0)],
             [(-600.0, 100.0), (-600.0, 900.0), (-10.0, 900.0), (-10.0, 100.0)]]
    while len(polys) < 30:
        p = star_polygon(rng, int(rng.integers(3, 40)))
        if Polygon(p).is_valid and Polygon(p).area > 1000:
            polys.append(p)
    while len(polys) < 40:
        p = convex_polygon(rng, int(rng.integers(3, 30)))
        if len(p) >= 3 and Polygon(p).is_valid and Polygon(p).area > 1000:
            polys.append(p)
    lines = []
    for p in polys:
        shape = Polygon(p)
        border = shape.exterior
        convex = abs(shape.convex_hull.area - shape.area) < 1e-6 * shape.area
        lines.append("polygon %d %d %s" % (len(p), convex, " ".join(hx(c) for xy in p for c in xy)))
        nodes = zones.build_tree(p)
        for node in nodes:
            lines.append("node %s %s %s %s %d %d" % (hx(node[0]), hx(node[1]), hx(node[2]), hx(node[3]),
                                                     node[4], node[5]))
        box, bits = zones.zone_mask(p, RECT)
        lines.append("mask %d %d %d %d %s" % (box + (bits.hex() or "-",)))
        minx, miny, maxx, maxy = shape.bounds
        for _ in range(60):
            x, y = F(rng.uniform(minx - 200, maxx + 200)), F(rng.uniform(miny - 200, maxy + 200))
            q = Point(float(x), float(y))
            if border.distance(q) < MARGIN:
                continue
            lines.append("point %s %s %d" % (hx(x), hx(y), shape.contains(q)))
            r = F(rng.uniform(5, 400))
            d = border.distance(q)
            if abs(d - float(r)) > MARGIN:
                lines.append("circle %s %s %s %d %d" % (hx(x), hx(y), hx(r), zones.contains_circle(nodes, (x, y), r),
                                                        shape.contains(q) and d > float(r)))
            dx, dy = F(rng.uniform(-900, 900)), F(rng.uniform(-900, 900))
            end = Point(float(x + dx), float(y + dy))
            seg = LineString([(float(x), float(y)), (float(x + dx), float(y + dy))])
            inside = seg.intersection(shape).length
            outside = seg.difference(shape).length
            if border.distance(end) < MARGIN or (0 < inside < MARGIN) or (0 < outside < MARGIN):
                continue
            lines.append("segment %s %s %s %s %d %d" % (hx(x), hx(y), hx(dx), hx(dy), inside > 0, outside == 0))
        for level in range(5):
            size = 96 << level
            for y in range(int(miny // size) - 1, int(maxy // size) + 2):
                for x in range(int(minx // size) - 1, int(maxx // size) + 2):
                    lines.append("coverage %d %d %d %d" % (level, x, y, zones.cell_coverage(box, bits, level, x, y)))
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
