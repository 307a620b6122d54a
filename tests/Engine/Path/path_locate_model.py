#!/usr/bin/env python3
"""Point location by brute force over every trapezoid of a world written by
tests/worldgen/pathing.py: the reference the path module's graph search and
its 50-unit buffer are checked against.

  path_locate_model.py queries WORLD.json OUT   query points, one "map x y" a line
  path_locate_model.py check WORLD.json RESULTS prints "ok N" or the first faults
  path_locate_model.py walls WORLD.json         the ground's wall length (the display's walls)

RESULTS lines: "map x y found located lx ly", found and located the
trapezoid's index within its map or -1.

Query points: random ones over the world's extent, every trapezoid's corners,
the middles of its sides and edges, every vertex node's point, and points
49 and 51 units beyond the walls.
"""
import json
import math
import random
import sys

import numpy as np

BUFFER = 50.0


def f32(v):
    return float(np.float32(v))


def seg_dist(px, py, ax, ay, bx, by):
    ex, ey = bx - ax, by - ay
    n = ex * ex + ey * ey
    t = 0.0 if n == 0 else max(0.0, min(1.0, ((px - ax) * ex + (py - ay) * ey) / n))
    return math.hypot(ax + t * ex - px, ay + t * ey - py)


def dist(t, px, py):
    x0, y0, x1, y1 = t[:4]
    if x0 <= px <= x1 and y0 < py < y1:
        return 0.0
    return min(seg_dist(px, py, x0, y1, x1, y1), seg_dist(px, py, x1, y1, x1, y0),
               seg_dist(px, py, x1, y0, x0, y0), seg_dist(px, py, x0, y0, x0, y1))


def queries(world):
    rng = random.Random(91)
    out = []
    for m, pm in enumerate(world["maps"]):
        traps = pm["traps"]
        xs = [t[0] for t in traps] + [t[2] for t in traps]
        ys = [t[1] for t in traps] + [t[3] for t in traps]
        lo_x, hi_x, lo_y, hi_y = min(xs) - 120, max(xs) + 120, min(ys) - 120, max(ys) + 120
        for _ in range(400 if len(traps) > 4 else 60):
            out.append((m, f32(rng.uniform(lo_x, hi_x)), f32(rng.uniform(lo_y, hi_y))))
        for x0, y0, x1, y1 in (t[:4] for t in traps):
            mx, my = (x0 + x1) / 2, (y0 + y1) / 2
            out += [(m, x0, y0), (m, x1, y1), (m, x0, my), (m, x1, my), (m, mx, y0), (m, mx, y1)]
            for d in (49.0, 51.0):
                out += [(m, x0 - d, my), (m, x1 + d, my), (m, mx, y0 - d), (m, mx, y1 + d)]
        out += [(m, x, y) for x, y in pm["vertex_nodes"]]
    return out


def check(world, lines):
    faults = []
    for line in lines:
        m, x, y, found, located, lx, ly = line.split()
        m, found, located = int(m), int(found), int(located)
        x, y, lx, ly = f32(float(x)), f32(float(y)), f32(float(lx)), f32(float(ly))
        traps = world["maps"][m]["traps"]
        closed = [i for i, t in enumerate(traps) if t[0] <= x <= t[2] and t[1] <= y <= t[3]]
        interior = [i for i in closed if traps[i][0] < x < traps[i][2] and traps[i][1] < y < traps[i][3]]
        where = "map %d (%r, %r)" % (m, x, y)
        if interior and found != interior[0]:
            faults.append("%s lies inside %d, found %d" % (where, interior[0], found))
        if not interior and found != -1 and found not in closed:
            faults.append("%s found %d, which does not hold it" % (where, found))
        if found != -1:
            if located != found or (lx, ly) != (x, y):
                faults.append("%s located %d at (%r, %r) after finding %d" % (where, located, lx, ly, found))
            continue
        near = min(dist(t, x, y) for t in traps)
        if near > BUFFER + 1e-3:
            if located != -1 or (lx, ly) != (x, y):
                faults.append("%s is %.3f away but located %d" % (where, near, located))
        elif near < BUFFER - 1e-3:
            if located == -1:
                faults.append("%s is %.3f away and not located" % (where, near))
                continue
            t = traps[located]
            if abs(dist(t, x, y) - near) > 1e-3:
                faults.append("%s located in %d, not the nearest" % (where, located))
            moved = math.hypot(lx - x, ly - y)
            if abs(moved - near) > 0.02:
                faults.append("%s moved %.4f, the nearest boundary is %.4f away" % (where, moved, near))
            if not (t[0] - 1e-3 <= lx <= t[2] + 1e-3 and t[1] - 1e-3 <= ly <= t[3] + 1e-3):
                faults.append("%s moved to (%r, %r) outside %d" % (where, lx, ly, located))
    return faults


def main(argv):
    if len(argv) != 4 or argv[1] not in ("queries", "check"):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2]) as f:
        world = json.load(f)
    if argv[1] == "queries":
        with open(argv[3], "w") as f:
            for m, x, y in queries(world):
                f.write("%d %r %r\n" % (m, f32(x), f32(y)))
        return 0
    with open(argv[3]) as f:
        lines = [line for line in f if line.strip()]
    faults = check(world, lines)
    if faults:
        print("%d faults in %d points:\n%s" % (len(faults), len(lines), "\n".join(faults[:20])))
        return 1
    print("ok %d" % len(lines))
    return 0




def wall_length(world):
    """The ground's boundary by rasterising its trapezoids on a unit grid
    (the worlds' corners are whole units): every cell side between a
    walkable and an unwalkable cell, less the portals' openings."""
    traps = world["maps"][0]["traps"]
    x0 = int(min(t[0] for t in traps)) - 1
    y0 = int(min(t[1] for t in traps)) - 1
    x1 = int(max(t[2] for t in traps)) + 1
    y1 = int(max(t[3] for t in traps)) + 1
    grid = np.zeros((y1 - y0, x1 - x0), dtype=bool)
    for t in traps:
        grid[int(t[1]) - y0:int(t[3]) - y0, int(t[0]) - x0:int(t[2]) - x0] = True
    edges = np.count_nonzero(grid[1:, :] != grid[:-1, :]) + np.count_nonzero(grid[:, 1:] != grid[:, :-1])
    openings = sum(traps[i][3] - traps[i][1] for p in world["maps"][0]["portals"] for i in p[3])
    return edges - openings


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "walls":
        with open(sys.argv[2]) as f:
            print(int(wall_length(json.load(f))))
        sys.exit(0)
    sys.exit(main(sys.argv))
