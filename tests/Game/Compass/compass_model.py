#!/usr/bin/env python3
"""Independent models of the compass's geometry, its stroke ribbons and its
flag buttons' hit test, in numpy's float32.

  geometry N: N random cases of the disc mapping. Each line:
    "g" w y0 cx cy vx vy wx wy r  px py inside  qx qy  bx by
  the world point (wx, wy) drawn about the centre (cx, cy) turned by (vx,
  vy) in a disc of side w whose bottom lies at y0, pulled onto radius r when
  outside (px, py, inside); the frame point (qx, qy) taken back to the world
  about base (bx, by) by the same direction gives the world point (wx, wy)
  again.
  ribbon N: N random strokes. Each line: "r" n colour w, n points (x y
  alpha), then the vertices (x y colour u v) and the indices.
  cells w y0 x y ...: the drawing message's words of the frame points
    (x, y) of a disc of side w at y0 taken to the world without a player
    agent (base (0, 0), direction (1, 0)): the 96-unit cells, packed as
    (cy << 16) | (cx & 0xFFFF), one a line.
  buttons: the flag buttons' hit test over a grid of points for every
  placed and available state. Each line: "b" placed available x y
  button clear refused.
"""
import math
import random
import sys

import numpy as np

f = np.float32
K = f(0.40625) / f(4500.0)
WPU = f(11076.923)


def to_disc(w, c, v, p, r):
    ex = (p[0] - c[0]) * K
    ey = (p[1] - c[1]) * K
    dx = w * (ex * v[1] - ey * v[0] + f(0.5))
    dy = w * (ex * v[0] + ey * v[1] + f(0.5))
    inside = ex * ex + ey * ey <= r * r
    if not inside:
        rx, ry = dx / w - f(0.5), dy / w - f(0.5)
        ln = np.sqrt(rx * rx + ry * ry)
        dx, dy = (rx / ln * r + f(0.5)) * w, (ry / ln * r + f(0.5)) * w
    return dx, dy, inside


def geometry(n):
    rng = random.Random(41)
    for _ in range(n):
        w = f(rng.uniform(100, 300))
        y0 = f(rng.uniform(0, 40))
        c = (f(rng.uniform(-20000, 20000)), f(rng.uniform(-20000, 20000)))
        a = rng.uniform(0, 2 * math.pi)
        v = (f(math.cos(a)), f(math.sin(a)))
        d = rng.uniform(0, 6000)
        b = rng.uniform(0, 2 * math.pi)
        p = (f(c[0] + d * math.cos(b)), f(c[1] + d * math.sin(b)))
        r = f(rng.choice([0.375, 0.40625]))
        px, py, inside = to_disc(w, c, v, p, r)
        # A frame point inside the disc, taken back to the world.
        qx = f(rng.uniform(0.2, 0.8)) * w
        qy = f(rng.uniform(0.2, 0.8)) * w + y0
        e = (qy - y0) / w - f(0.5)
        g = qx / w - f(0.5)
        bx = (e * v[0] + g * v[1]) * WPU + c[0]
        by = (e * v[1] - g * v[0]) * WPU + c[1]
        print("g", w, y0, c[0], c[1], v[0], v[1], p[0], p[1], r, px, py, int(inside), qx, qy, bx, by)


def unit(t):
    ln = np.sqrt(t[0] * t[0] + t[1] * t[1])
    return (t[0] / ln, t[1] / ln)


def ribbon(count):
    rng = random.Random(7)
    for _ in range(count):
        n = rng.randint(2, 9)
        w = f(rng.uniform(100, 300))
        colour = rng.choice([0xFFFFFFFF, 0xFFFFFF20])
        pts = [(f(rng.uniform(0.1, 0.9)) * w, f(rng.uniform(0.1, 0.9)) * w) for _ in range(n)]
        alphas = [f(rng.uniform(0, 1)) for _ in range(n)]
        centre = (w * f(0.5), w * f(0.5))
        limit = f(0.375) * w
        verts, idx = [], []
        prev = [None]

        def clamp(q):
            dx, dy = q[0] - centre[0], q[1] - centre[1]
            d = np.sqrt(dx * dx + dy * dy)
            if d > limit:
                return (centre[0] + dx / d * limit, centre[1] + dy / d * limit)
            return q

        def pair(at, tan, alpha, v):
            t = unit(tan)
            if prev[0] is not None and t[0] * prev[0][0] + t[1] * prev[0][1] < 0:
                t = (-t[0], -t[1])
            prev[0] = t
            at = clamp(at)
            nx, ny = -t[1] * f(1.92), t[0] * f(1.92)
            col = (colour & 0xFFFFFF) | (int(math.floor(float(alpha) * 255.0)) << 24)
            l = len(verts)
            verts.append((at[0] - nx, at[1] - ny, col, 0.0, v))
            verts.append((at[0] + nx, at[1] + ny, col, 0.5, v))
            if l:
                k = l - 2
                idx.extend([k, k + 2, k + 1, k + 1, k + 2, k + 3])

        P = [np.array(q, dtype=f) for q in pts]
        for i in range(n - 1):
            P0, P1, P2 = P[max(i - 1, 0)], P[i], P[i + 1]
            P3 = P[i + 2] if i + 2 < n else P[i + 1]
            a1 = f(0.5) * (P2 - P0)
            a2 = f(0.5) * (f(2) * P0 - f(5) * P1 + f(4) * P2 - P3)
            a3 = f(0.5) * (-P0 + f(3) * P1 - f(3) * P2 + P3)
            for t in (f(0), f(0.25), f(0.5), f(0.75)):
                at = P1 + t * (a1 + t * (a2 + t * a3))
                tan = a1 + t * (f(2) * a2 + f(3) * t * a3)
                pair(at, tan, alphas[i], 0.0 if (i == 0 and t == 0) else 0.25)
            if i + 2 == n:
                pair(P2, a1 + f(2) * a2 + f(3) * a3, alphas[i + 1], 0.5)
        out = ["r", n, colour, w]
        for q, a in zip(pts, alphas):
            out += [q[0], q[1], a]
        for v in verts:
            out += [v[0], v[1], v[2], v[3], v[4]]
        out += idx
        print(*out)


BOUNDS = [f(-0.520667), f(-0.251113), f(0.052823), f(0.337979), f(0.619561)]


def hit(w, placed, available, x, y):
    ex, ey = f(x) / w - f(0.5), f(y) / w - f(0.5)
    r2 = ex * ex + ey * ey
    if r2 <= f(0.129150390625) or r2 >= f(0.234619140625) or ey >= 0:
        return 8, 0, 0
    c = ex / np.sqrt(r2)
    for i in range(4):
        if BOUNDS[i] < c < BOUNDS[i + 1]:
            return i, 0, 0 if available >> i & 1 else 1
    if BOUNDS[4] < c < f(0.887481) and placed:
        return 8, 1, 0
    return 8, 0, 0


def buttons():
    w = f(200)
    states = [(0, 0), (0, 1), (0, 0xFF), (1 << 5, 0x3F), (1, 0x3), (0xFF, 0xFF), (1 << 2, 0x7)]
    for placed, available in states:
        for gx in range(41):
            for gy in range(41):
                x, y = f(gx * 5.0), f(gy * 5.0)
                b, c, r = hit(w, placed, available, x, y)
                print("b", placed, available, x, y, b, c, r)


def cells(w, y0, pts):
    for x, y in pts:
        e = (y - y0) / w - f(0.5)
        g = x / w - f(0.5)
        wx = (e * f(1) + g * f(0)) * WPU
        wy = (e * f(0) - g * f(1)) * WPU
        cx, cy = int(round(float(wx / f(96)))), int(round(float(wy / f(96))))
        print(((cy << 16) | (cx & 0xFFFF)) & 0xFFFFFFFF)


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "cells":
        v = [f(a) for a in sys.argv[2:]]
        cells(v[0], v[1], list(zip(v[2::2], v[3::2])))
    elif what == "geometry":
        geometry(int(sys.argv[2]))
    elif what == "ribbon":
        ribbon(int(sys.argv[2]))
    else:
        buttons()
