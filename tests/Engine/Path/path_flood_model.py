#!/usr/bin/env python3
"""Reference flood of the ground: slope classes, protected cells, the flood
from the seeds, the traced boundary loops, their simplification and the
shuffled ground segments, in float64 with numpy.

The classes are computed for the whole grid at once from the triangles'
normals; loops are followed geometrically (directed boundary edges with the
reached triangle on their right, taking the sharpest right turn at a shared
vertex), not by the tracing tables.

Usage: path_flood_model.py INPUT
INPUT is whitespace-separated:
  MODE COLUMNS ROWS X0 Y1 FLAG      (height samples; the map's left x, top y)
  SEEDS N x y ...
  PROTECTED N x y ...               (N points, two a segment)
  HEIGHTS  COLUMNS*ROWS values, row 0 at the top
Prints:
  flags HEX                         (two digits a triangle, row by row)
  points N, then "x y flags" lines  (the kept loops, each ended by 0 0 64)
  segments M, then "x0 y0 x1 y1"    (after the shuffle)
Protected cells are found by an exact walk over the grid; the model refuses
a protected segment through a cell corner, and a shortcut that runs along a
protected cell's side (the chord walk's corner rule is not modelled).
"""
import collections
import math
import sys

import numpy as np

CELL = 96.0
BLOCKED, STEEP, REACHED, PROTECTED, NEAR = 0x01, 0x02, 0x04, 0x10, 0x20


def limits(mode):
    f = np.float32
    if mode < 2:
        return f(0.5235988), f(0.6108652), f(0.2617994)
    return f(0.6981317), f(0.7853982), f(0.1745329)


def slopes(p0, p1, p2):
    u = p2 - p1
    v = p0 - p1
    n = np.cross(u, v)
    length = np.sqrt(n[..., 0] * n[..., 0] + n[..., 1] * n[..., 1] + n[..., 2] * n[..., 2])
    return np.arccos(-n[..., 2] / length).astype(np.float32)


def classify(mode, h, flag, cols, rows):
    soft, hard, _ = limits(mode)
    sr, sc = h.shape
    slope = np.zeros((rows, cols, 2), np.float32)
    flags = np.zeros((rows, cols, 2), np.uint8)
    a = h[:-1, :-1]
    b = h[:-1, 1:]
    c = h[1:, :-1]
    d = h[1:, 1:]
    shape = a.shape

    def corner(x, y, z):
        return np.stack([np.full(shape, x), np.full(shape, y), z], axis=-1)

    A, B, C, D = corner(0.0, 0.0, a), corner(CELL, 0.0, b), corner(0.0, -CELL, c), corner(CELL, -CELL, d)
    for tri, (p0, p1, p2, z0, z1, z2) in enumerate(((A, B, C, a, b, c), (B, D, C, b, d, c))):
        s = slopes(p0, p1, p2)
        cls = np.where(((z0 > 40) & (z1 > 40) & (z2 > 40)) | (s > hard), BLOCKED, np.where(s > soft, STEEP, 0))
        if flag:
            cls = np.where(z0 >= 0, 0, cls)
        slope[1:sr, 1:sc, tri] = s
        flags[1:sr, 1:sc, tri] = cls
    slope[1:sr, sc] = slope[1:sr, sc - 1]
    flags[1:sr, sc] = flags[1:sr, sc - 1]
    slope[sr, 1:sc + 1] = slope[sr - 1, 1:sc + 1]
    flags[sr, 1:sc + 1] = flags[sr - 1, 1:sc + 1]
    return slope, flags


def crossed_cells(x0, y1, cols, rows, p, q):
    """Cells of the grid the segment p-q passes through (exact)."""
    ax, ay = (p[0] - x0) / CELL, (y1 - p[1]) / CELL
    bx, by = (q[0] - x0) / CELL, (y1 - q[1]) / CELL
    ts = {0.0, 1.0}
    for k in range(-1, max(cols, rows) + 2):
        if bx != ax:
            ts.add((k - ax) / (bx - ax))
        if by != ay:
            ts.add((k - ay) / (by - ay))
    ts = sorted(t for t in ts if 0.0 <= t <= 1.0)
    for t in ts[1:-1]:
        x, y = ax + t * (bx - ax), ay + t * (by - ay)
        assert abs(x - round(x)) > 1e-6 or abs(y - round(y)) > 1e-6, "segment through a corner"
    cells = []
    for t0, t1 in zip(ts, ts[1:] + [ts[-1]]):
        t = (t0 + t1) / 2
        c = math.floor(ax + t * (bx - ax))
        r = math.floor(ay + t * (by - ay))
        if 0 <= c < cols and 0 <= r < rows and (c, r) not in cells:
            cells.append((c, r))
    return cells


def protect(flags, c, r):
    rows, cols, _ = flags.shape
    flags[max(r - 2, 0):min(r + 2, rows - 1) + 1, max(c - 2, 0):min(c + 2, cols - 1) + 1] |= NEAR
    flags[r, c] = PROTECTED | NEAR


def flood(flags, slope, mode, seed, x0, y1):
    rows, cols, _ = flags.shape
    _, _, step = limits(mode)
    fx, fy = (seed[0] - x0) / CELL, (y1 - seed[1]) / CELL
    if not (0 <= fx < cols and 0 <= fy < rows):
        return
    c, r = math.floor(fx), math.floor(fy)
    start = (r, c, 1 if (fx - c) + (fy - r) > 1 else 0)
    if flags[start] & BLOCKED:
        return
    queue = collections.deque([start])
    while queue:
        t = queue.popleft()
        if flags[t] & REACHED:
            continue
        flags[t] |= REACHED
        r, c, k = t
        if k == 0:
            around = [(r, c - 1, 1), (r, c, 1), (r - 1, c, 1)]
        else:
            around = [(r, c, 0), (r, c + 1, 0), (r + 1, c, 0)]
        for n in around:
            f = flags[n]
            if f & (BLOCKED | REACHED):
                continue
            if not (f & STEEP) or abs(slope[n] - slope[t]) < step:
                queue.append(n)


def triangle_corners(r, c, k):
    # grid vertices (column, row)
    if k == 0:
        return [(c, r), (c + 1, r), (c, r + 1)]
    return [(c + 1, r), (c + 1, r + 1), (c, r + 1)]


def boundary_edges(flags):
    """Directed edges (start, end, triangle) in creation order, the reached
    triangle on the right (world y up: grid rows grow downward)."""
    rows, cols, _ = flags.shape
    edges = []
    for r in range(1, rows - 1):
        for c in range(cols):
            for k in (0, 1):
                if not flags[r, c, k] & REACHED:
                    continue
                if k == 0:
                    around = [((r, c - 1, 1), ((c, r + 1), (c, r))), ((r, c, 1), ((c + 1, r), (c, r + 1))),
                              ((r - 1, c, 1), ((c, r), (c + 1, r)))]
                else:
                    around = [((r, c, 0), ((c, r + 1), (c + 1, r))), ((r, c + 1, 0), ((c + 1, r), (c + 1, r + 1))),
                              ((r + 1, c, 0), ((c + 1, r + 1), (c, r + 1)))]
                for n, (p, q) in around:
                    if flags[n] & REACHED:
                        continue
                    # orient with the triangle's centroid on the right (world)
                    g = triangle_corners(r, c, k)
                    cx, cy = sum(v[0] for v in g) / 3, -sum(v[1] for v in g) / 3
                    cross = (q[0] - p[0]) * (cy + p[1]) - (-q[1] + p[1]) * (cx - p[0])
                    if cross > 0:
                        p, q = q, p
                    edges.append((p, q, (r, c, k)))
    return edges


def turn(d_in, d_out):
    # world directions (grid y flipped); negative: a right turn
    ax, ay = d_in[0], -d_in[1]
    bx, by = d_out[0], -d_out[1]
    return math.atan2(ax * by - ay * bx, ax * bx + ay * by)


def trace(flags, x0, y1):
    edges = boundary_edges(flags)
    by_start = collections.defaultdict(list)
    for i, e in enumerate(edges):
        by_start[e[0]].append(i)
    used = [False] * len(edges)
    loops = []
    for first in range(len(edges)):
        if used[first]:
            continue
        loop = []
        i = first
        while True:
            used[i] = True
            p, q, tri = edges[i]
            loop.append((np.float32(x0 + q[0] * CELL), np.float32(y1 - q[1] * CELL), int(flags[tri])))
            d_in = (q[0] - p[0], q[1] - p[1])
            out = [j for j in by_start[q]]
            j = min(out, key=lambda j: turn(d_in, (edges[j][1][0] - q[0], edges[j][1][1] - q[1])))
            if j == first:
                break
            assert not used[j]
            i = j
        loop.append(loop[0])
        loops.append(loop)
    return loops


def cross(a, b, p):
    return (float(b[0]) - float(a[0])) * (float(p[1]) - float(a[1])) - \
           (float(b[1]) - float(a[1])) * (float(p[0]) - float(a[0]))


def simplify(loop, crosses_protected):
    n = len(loop)
    if n <= 3:
        return []

    def chord_ok(a, j):
        dx, dy = float(loop[j][0]) - float(loop[a][0]), float(loop[j][1]) - float(loop[a][1])
        length_sq = dx * dx + dy * dy
        if length_sq == 0:
            return False
        total = 0.0
        near = False
        for k in range(a + 1, j):
            cr = cross(loop[a], loop[j], loop[k])
            if cr < 0:
                return False
            dist_sq = cr * cr / length_sq
            if dist_sq > 18496.0:
                return False
            total += math.sqrt(dist_sq)
            if total > 300.0:
                return False
            near |= bool(loop[k][2] & NEAR)
        return not near or not crosses_protected(loop[a], loop[j])

    kept = [loop[0]]
    anchor = 0
    while anchor < n - 1:
        best, rejections = anchor + 1, 0
        for j in range(anchor + 2, n):
            if chord_ok(anchor, j):
                best, rejections = j, 0
            else:
                rejections += 1
                if rejections == 7:
                    break
        p = loop[best]
        if len(kept) >= 2 and cross(kept[-2], kept[-1], p) == 0:
            kept[-1] = p
        else:
            kept.append(p)
        assert (kept[-1][0], kept[-1][1]) != (kept[-2][0], kept[-2][1]), "doubled point"
        anchor = best
    if len(kept) <= 3:
        return []
    pts = [[float(p[0]), float(p[1]), p[2]] for p in kept]
    for i in range(1, len(pts) - 1):
        prev, pt, nxt = pts[i - 1], pts[i], pts[i + 1]
        a = (pt[0] - prev[0], pt[1] - prev[1])
        b = (nxt[0] - pt[0], nxt[1] - pt[1])
        dot = a[0] * b[0] + a[1] * b[1]
        if not dot > 0:
            continue
        la, lb = a[0] * a[0] + a[1] * a[1], b[0] * b[0] + b[1] * b[1]
        cos2 = dot * dot / (la * lb)
        if cos2 > 0.75 or (cos2 > 0.49999997 and not (la > 18496.0 and lb > 18496.0)):
            if la >= lb:
                x, y = pt[0] - a[0] * (dot / la), pt[1] - a[1] * (dot / la)
            else:
                x, y = pt[0] + b[0] * (dot / lb), pt[1] + b[1] * (dot / lb)
            pt[0], pt[1] = math.floor(x + 0.5), math.floor(y + 0.5)
    out = [pts[0]]
    for p in pts[1:]:
        if (p[0], p[1]) != (out[-1][0], out[-1][1]):
            out.append(p)
    return out if len(out) >= 4 else []


def minstd(seed):
    state = seed or 0x075BD924
    while True:
        state = state * 48271 % 2147483647
        yield state


def main():
    words = open(sys.argv[1]).read().split()
    pos = 0

    def take(n):
        nonlocal pos
        out = words[pos:pos + n]
        pos += n
        return out

    mode, sc, sr = (int(w) for w in take(3))
    x0m, y1m = (float(w) for w in take(2))
    flag = int(take(1)[0])
    assert take(1) == ["SEEDS"]
    seeds = np.array(take(2 * int(take(1)[0])), np.float32).reshape(-1, 2)
    assert take(1) == ["PROTECTED"]
    prot = np.array(take(2 * int(take(1)[0])), np.float32).reshape(-1, 2)
    assert take(1) == ["HEIGHTS"]
    h = np.array(take(sc * sr), np.float32).astype(np.float64).reshape(sr, sc)

    cols, rows = sc + 2, sr + 2
    x0, y1 = x0m - CELL, y1m + CELL
    slope, flags = classify(mode, h, flag, cols, rows)
    for i in range(0, len(prot) - 1, 2):
        for c, r in crossed_cells(x0, y1, cols, rows, prot[i].astype(float), prot[i + 1].astype(float)):
            protect(flags, c, r)
    for s in seeds:
        c = min(max(math.floor((float(s[0]) - x0) / CELL), 0), cols - 1)
        r = min(max(math.floor((y1 - float(s[1])) / CELL), 0), rows - 1)
        protect(flags, c, r)
    for edge in (flags[0], flags[-1], flags[:, 0], flags[:, -1]):
        edge[...] = BLOCKED
    for edge in (slope[0], slope[-1], slope[:, 0], slope[:, -1]):
        edge[...] = np.float32(1.5707964)

    protected_cells = [(c, r) for r in range(rows) for c in range(cols) if flags[r, c, 0] & PROTECTED]

    def clips(p, q, box):
        """True when the segment p-q meets the box {x0, y0, x1, y1}."""
        t0, t1 = 0.0, 1.0
        d = (q[0] - p[0], q[1] - p[1])
        for axis, lo, hi in ((0, box[0], box[2]), (1, box[1], box[3])):
            if d[axis] == 0:
                if not lo <= p[axis] <= hi:
                    return False
                continue
            a, b = (lo - p[axis]) / d[axis], (hi - p[axis]) / d[axis]
            t0, t1 = max(t0, min(a, b)), min(t1, max(a, b))
        return t0 <= t1

    def crosses_protected(p, q):
        p, q = (float(p[0]), float(p[1])), (float(q[0]), float(q[1]))
        for c, r in protected_cells:
            cx0, cy1 = x0 + c * CELL, y1 - r * CELL
            if clips(p, q, (cx0 + 1, cy1 - CELL + 1, cx0 + CELL - 1, cy1 - 1)):
                return True
            assert not clips(p, q, (cx0 - 1, cy1 - CELL - 1, cx0 + CELL + 1, cy1 + 1)), \
                "a shortcut along a protected cell's side"
        return False

    points, segments = [], []
    for s in seeds:
        flood(flags, slope, mode, (float(s[0]), float(s[1])), x0, y1)
        for loop in trace(flags, x0, y1):
            kept = simplify(loop, crosses_protected)
            if not kept:
                continue
            points.extend(kept)
            points.append([0.0, 0.0, 0x40])
            for p, q in zip(kept, kept[1:]):
                first = q if (q[1] > p[1] or (q[1] == p[1] and q[0] >= p[0])) else p
                second = p if first is q else q
                segments.append((first[0], first[1], second[0], second[1]))
    rand = minstd(0)
    n = len(segments)
    for i in range(n - 1, -1, -1):
        j = next(rand) % n
        segments[i], segments[j] = segments[j], segments[i]

    print("flags", "".join("%02x" % f for f in flags.reshape(-1)))
    print("points", len(points))
    for p in points:
        print(repr(float(p[0])), repr(float(p[1])), p[2])
    print("segments", len(segments))
    for s in segments:
        print(*(repr(float(v)) for v in s))


main()
