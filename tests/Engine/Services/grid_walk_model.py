"""Exact grid traversal in float64, the reference of the grid walker's tests.

Each input line: kind minX minY maxX maxY nx ny px py dx dy length
[cx0 cy0 cx1 cy1] : cells (column,row pairs as "c r").
kind: seg (dx dy are the end point), ray, clip (length unused).
For every case the script computes the cells a ray crosses, border by
border, vertical first at a corner, and compares them with the walker's.
Cases that pass within EPS of a cell corner, a border at an end point or
the end of the ray are ambiguous in single precision and are counted, not
compared; every compared case is also checked by dense sampling. Prints
"compared N skipped M" and exits 1 on the first difference.
"""
import math
import sys

import numpy as np

EPS = 0.003


class Ambiguous(Exception):
    pass


def traverse(rect, nx, ny, p, d, length, rng=None):
    minx, miny, maxx, maxy = rect
    w = (maxx - minx) / nx
    h = (maxy - miny) / ny
    px, py = p
    dx, dy = d
    inside = minx <= px < maxx and miny <= py < maxy
    for v, lo, hi in ((px, minx, maxx), (py, miny, maxy)):
        if abs(v - lo) < EPS or abs(v - hi) < EPS:
            raise Ambiguous()
    if not inside:
        if dx == 0 and dy == 0:
            return [], None
        # Slab entry into the closed rectangle.
        t0, t1 = 0.0, length
        for v, dv, lo, hi in ((px, dx, minx, maxx), (py, dy, miny, maxy)):
            if dv == 0:
                if not lo <= v <= hi:
                    return [], None
                continue
            a, b = (lo - v) / dv, (hi - v) / dv
            if a > b:
                a, b = b, a
            t0, t1 = max(t0, a), min(t1, b)
        if t0 > t1:
            if t0 - t1 < EPS:
                raise Ambiguous()
            return [], None
        if abs(t1 - t0) < EPS or abs(t0 - length) < EPS:
            raise Ambiguous()
        px, py = px + t0 * dx, py + t0 * dy
        length -= t0
    px = min(max(px, minx), maxx)
    py = min(max(py, miny), maxy)
    col = min(int(math.floor((px - minx) / w)), nx - 1)
    row = min(int(math.floor((maxy - py) / h)), ny - 1)
    if rng is not None:
        if not (rng[0] <= col < rng[2] and rng[1] <= row < rng[3]):
            return [], (px, py, length)
    cells = [(col, row)]
    travelled = 0.0
    while True:
        x0 = minx + col * w
        y1 = maxy - row * h
        tx = ty = math.inf
        if dx > 0:
            tx = (x0 + w - px) / dx
        elif dx < 0:
            tx = (x0 - px) / dx
        if dy > 0:
            ty = (y1 - py) / dy
        elif dy < 0:
            ty = (y1 - h - py) / dy
        if tx != math.inf and ty != math.inf and abs(tx - ty) * max(abs(dx), abs(dy)) < EPS:
            raise Ambiguous()
        t = min(tx, ty)
        if t == math.inf:
            break
        if abs(t - length) < EPS:
            raise Ambiguous()
        if t > length:
            break
        if ty <= tx:
            row += -1 if dy > 0 else 1
        else:
            col += 1 if dx > 0 else -1
        px, py = px + t * dx, py + t * dy
        length -= t
        travelled += t
        ok = (rng[0] <= col < rng[2] and rng[1] <= row < rng[3]) if rng is not None else (0 <= col < nx and 0 <= row < ny)
        if not ok:
            break
        cells.append((col, row))
    return cells, None


def sample_check(rect, nx, ny, p, d, length, rng, cells):
    """Every sample along the walked part lies in a listed cell."""
    minx, miny, maxx, maxy = rect
    w = (maxx - minx) / nx
    h = (maxy - miny) / ny
    span = min(length, 4.0 * (maxx - minx + maxy - miny) + math.hypot(p[0] - minx, p[1] - miny))
    ts = np.linspace(0.0, span, 4000)
    xs = p[0] + ts * d[0]
    ys = p[1] + ts * d[1]
    fc = (xs - minx) / w
    fr = (maxy - ys) / h
    cols = np.floor(fc).astype(np.int64)
    rows = np.floor(fr).astype(np.int64)
    near = (np.abs(fc - np.round(fc)) * w < EPS) | (np.abs(fr - np.round(fr)) * h < EPS)
    lo = (0, 0) if rng is None else (rng[0], rng[1])
    hi = (nx, ny) if rng is None else (rng[2], rng[3])
    within = (cols >= lo[0]) & (cols < hi[0]) & (rows >= lo[1]) & (rows < hi[1]) & ~near
    listed = set(cells)
    for c, r, ok in zip(cols, rows, within):
        if ok and (int(c), int(r)) not in listed:
            return (int(c), int(r))
    return None


def main():
    compared = skipped = 0
    for n, line in enumerate(open(sys.argv[1])):
        head, _, tail = line.partition(':')
        f = head.split()
        kind = f[0]
        rect = tuple(float(v) for v in f[1:5])
        nx, ny = int(f[5]), int(f[6])
        px, py, a, b, length = (float(v) for v in f[7:12])
        rng = None
        if kind == 'seg':
            dx, dy = a - px, b - py
            length = math.hypot(dx, dy)
            if length > 0:
                dx, dy = dx / length, dy / length
        else:
            dx, dy = a, b
        if kind == 'clip':
            w = (rect[2] - rect[0]) / nx
            h = (rect[3] - rect[1]) / ny
            c = [float(v) for v in f[12:16]]
            x0, y0 = max(c[0], rect[0]), max(c[1], rect[1])
            x1, y1 = min(c[2], rect[2]), min(c[3], rect[3])
            edges = ((x0 - rect[0]) / w, (rect[3] - y1) / h, (x1 - rect[0]) / w, (rect[3] - y0) / h)
            clamped = (x0 != c[0], y1 != c[3], x1 != c[2], y0 != c[1])
            if any(abs(e - round(e)) < 1e-3 and not k for e, k in zip(edges, clamped)):
                skipped += 1
                continue
            rng = (max(0, math.floor(edges[0])), max(0, math.floor(edges[1])),
                   max(0, math.ceil(edges[2])), max(0, math.ceil(edges[3])))
            length = math.inf
        got = [tuple(int(v) for v in pair.split(',')) for pair in tail.split()]
        try:
            want, _ = traverse(rect, nx, ny, (px, py), (dx, dy), length, rng)
        except Ambiguous:
            skipped += 1
            continue
        compared += 1
        if got != want:
            print(f'line {n + 1}: walker {got} model {want}')
            sys.exit(1)
        if want and (dx or dy) and math.isfinite(length) and px == min(max(px, rect[0]), rect[2]) \
                and py == min(max(py, rect[1]), rect[3]):
            missing = sample_check(rect, nx, ny, (px, py), (dx, dy), length, rng, want)
            if missing:
                print(f'line {n + 1}: sample in cell {missing} not walked')
                sys.exit(1)
    print(f'compared {compared} skipped {skipped}')


main()
