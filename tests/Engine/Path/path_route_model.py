#!/usr/bin/env python3
"""Reference routes and walks in the walkable area of one pathing map of a
world of tests/worldgen/pathing.py, in float64, from the area alone (the
union of the map's rectangles), not from the trapezoid records' links.

Usage: path_route_model.py WORLD.json MAP QUERIES
QUERIES holds one query a line:
  route X0 Y0 X1 Y1     -> "LENGTH N X Y X Y ..." the shortest path's length
                           and its corners (the goal last), by a visibility
                           graph over the rectangles' corners and Dijkstra
  walk X Y DX DY D      -> "X Y": where a ray from (X, Y) along the unit
                           direction stops after D or at the first wall
"""
import heapq
import json
import math
import sys

EPS = 1e-9


def contains(rects, x, y):
    return any(x0 - EPS <= x <= x1 + EPS and y0 - EPS <= y <= y1 + EPS for x0, y0, x1, y1 in rects)


def crossings(rects, ax, ay, bx, by):
    """Parameters in [0, 1] where the segment meets a rectangle's boundary
    line."""
    ts = {0.0, 1.0}
    dx, dy = bx - ax, by - ay
    for x0, y0, x1, y1 in rects:
        if dx:
            ts.update((x - ax) / dx for x in (x0, x1))
        if dy:
            ts.update((y - ay) / dy for y in (y0, y1))
    return sorted(t for t in ts if 0.0 <= t <= 1.0)


def visible(rects, ax, ay, bx, by):
    ts = crossings(rects, ax, ay, bx, by)
    dx, dy = bx - ax, by - ay
    for t0, t1 in zip(ts, ts[1:]):
        for t in (t0, (t0 + t1) / 2):
            if not contains(rects, ax + t * dx, ay + t * dy):
                return False
    return contains(rects, bx, by)


def route(rects, corners, sx, sy, gx, gy):
    nodes = [(sx, sy), (gx, gy)] + corners
    dist = [math.inf] * len(nodes)
    back = [-1] * len(nodes)
    dist[0] = 0.0
    heap = [(0.0, 0)]
    done = [False] * len(nodes)
    while heap:
        d, i = heapq.heappop(heap)
        if done[i]:
            continue
        done[i] = True
        if i == 1:
            break
        for j in range(1, len(nodes)):
            if done[j]:
                continue
            nd = d + math.dist(nodes[i], nodes[j])
            if nd < dist[j] and visible(rects, *nodes[i], *nodes[j]):
                dist[j] = nd
                back[j] = i
                heapq.heappush(heap, (nd, j))
    path = []
    i = 1
    while i > 0:
        path.append(nodes[i])
        i = back[i]
    return dist[1], path[::-1]


def walk(rects, x, y, dx, dy, d):
    """The ray stops where it first leaves the area."""
    bx, by = x + dx * d, y + dy * d
    ts = crossings(rects, x, y, bx, by)
    last = 0.0
    for t0, t1 in zip(ts, ts[1:]):
        if not contains(rects, x + (t0 + t1) / 2 * (bx - x), y + (t0 + t1) / 2 * (by - y)):
            return x + t0 * (bx - x), y + t0 * (by - y)
        last = t1
    return x + last * (bx - x), y + last * (by - y)


def main(argv):
    world = json.load(open(argv[1]))
    rects = [(t[0], t[1], t[2], t[3]) for t in world["maps"][int(argv[2])]["traps"]]
    corners = sorted({(x, y) for x0, y0, x1, y1 in rects for x in (x0, x1) for y in (y0, y1)})
    # Shortest paths bend only at reflex corners: three of the four
    # quadrants around them are walkable.
    corners = [(x, y) for x, y in corners
               if sum(contains(rects, x + sx * 0.001, y + sy * 0.001) for sx in (-1, 1) for sy in (-1, 1)) == 3]
    out = []
    for line in open(argv[3]):
        words = line.split()
        if not words:
            continue
        v = [float(w) for w in words[1:]]
        if words[0] == "route":
            length, path = route(rects, corners, *v)
            out.append("%.9g %d %s" % (length, len(path), " ".join("%.9g %.9g" % p for p in path)))
        else:
            out.append("%.9g %.9g" % walk(rects, *v))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
