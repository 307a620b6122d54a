#!/usr/bin/env python3
"""The world map's frontier written from its rules with numpy, for the
frontier's test: each source's influence (1 / (k d + 1) inside the inner
radius, falling linearly to 0 at the outer one), a side's field (its own
influence against every other side's), the zero line traced by marching
squares over a grid of corners that starts outerRadius beyond the sources,
crossings joined into chains of one direction, and the band of vertex pairs
along each chain.

Usage: gm_map_frontier_model.py <seed> <sources> <cell>
Output lines:
  settings <k> <inner> <outer> <offset> <cell> <alphaLow> <alphaHigh> <uScale>
  source <map> <side> <x> <y>
  side <side> <vertex count> <index count>
  v <x> <y> <colour> <u> <v>
  i <index> ...
"""
import math
import sys

import numpy as np

NONE = -1
seed, count, cell = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
rng = np.random.default_rng(seed)
k, inner, outer, offset = 1.0 / 20.0, 500.0, 1000.0, 0.0
# A lower opacity range than the layer's (0.17 to 0.18), so that most of
# the border draws and its fades show.
alpha_low, alpha_high, u_scale = 0.01, 0.03, 0.5
inner_value = 1.0 / (inner * k + 1.0)
slope = inner_value / (outer - inner)
slope_base = outer * slope

sources = []
for m in range(count):
    side = int(m % 2)
    # Each side's locations gathered on its own half, with strays.
    cx = -900.0 if side == 0 else 900.0
    x = float(np.float32(cx + rng.normal(0, 700)))
    y = float(np.float32(rng.normal(0, 900)))
    sources.append((m + 1, side, x, y))


def field(side, px, py):
    """Value, gradient and weight at arrays of points."""
    own = np.zeros_like(px)
    other = np.zeros_like(px)
    gox, goy = np.zeros_like(px), np.zeros_like(px)
    gtx, gty = np.zeros_like(px), np.zeros_like(px)
    for _, s, sx, sy in sources:
        dx, dy = px - sx, py - sy
        d2 = dx * dx + dy * dy
        near = d2 < outer * outer
        d = np.sqrt(d2)
        inside = d < inner
        q = k * d + 1.0
        g = np.where(inside, 1.0 / q, slope_base - d * slope)
        with np.errstate(divide="ignore", invalid="ignore"):
            scale = np.where(inside, k / (q * q * d), slope / d)
        scale = np.where(d > 0, scale, 0.0)
        g = np.where(near, g, 0.0)
        scale = np.where(near, scale, 0.0)
        if s == side:
            own += g
            gox += dx * scale
            goy += dy * scale
        else:
            other += g
            gtx += dx * scale
            gty += dy * scale
    value = (1 - 1 / (own + 1)) - (1 - 1 / (other + 1)) - offset
    return value, gox / (own + 1) - gtx / (other + 1), goy / (own + 1) - gty / (other + 1), other


def alpha(w):
    if w <= alpha_low:
        return 0
    if w >= alpha_high:
        return 255
    return int(math.floor((w - alpha_low) / (alpha_high - alpha_low) * 255.0))


def strip(side):
    xs = [s[2] for s in sources]
    ys = [s[3] for s in sources]
    x0, y0 = min(xs) - outer, min(ys) - outer
    x1, y1 = max(xs) + outer, max(ys) + outer
    cols = int(math.ceil((x1 - x0) / cell))
    rows = int(math.ceil((y1 - y0) / cell))
    gx = x0 + np.arange(cols + 1) * cell
    gy = y0 + np.arange(rows + 1) * cell
    PX, PY = np.meshgrid(gx, gy)  # [j][i]
    V, GX, GY, W = field(side, PX, PY)
    V[0, :] = 0
    V[:, 0] = 0
    GX[0, :] = GX[:, 0] = 0
    GY[0, :] = GY[:, 0] = 0
    W[0, :] = W[:, 0] = 0

    nodes = []  # [x, y, gx, gy, w, link0, link1]

    def corner(i, j):
        return (gx[i], gy[j], V[j, i], GX[j, i], GY[j, i], W[j, i])

    def crossing(a, b):
        if not (a[2] * b[2] < 0):
            return NONE
        t = -a[2] / (b[2] - a[2])
        nodes.append([a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[3] + t * (b[3] - a[3]),
                      a[4] + t * (b[4] - a[4]), a[5] + t * (b[5] - a[5]), NONE, NONE])
        return len(nodes) - 1

    def reverse(n):
        at = n
        while nodes[at][5] != NONE and nodes[at][5] != n:
            at = nodes[at][5]
        first = at
        while True:
            nodes[at][5], nodes[at][6] = nodes[at][6], nodes[at][5]
            at = nodes[at][5]
            if at == NONE or at == first:
                break

    def join(a, b):
        if nodes[a][6] != NONE:
            reverse(a)
        if nodes[b][5] != NONE:
            reverse(b)
        if nodes[a][6] != NONE or nodes[b][5] != NONE:
            return
        nodes[a][6] = b
        nodes[b][5] = a

    def head(n):
        at, lowest = n, n
        while nodes[at][5] != NONE:
            at = nodes[at][5]
            if at == n:
                return lowest
            lowest = min(lowest, at)
        return at

    col_cross = [NONE] * (cols + 1)
    row_cross = [NONE] * (cols + 1)
    starts = []
    for j in range(1, rows + 1):
        prev_col = NONE  # column 0's
        for i in range(1, cols + 1):
            here = corner(i, j)
            a = crossing(corner(i, j - 1), here)
            b = crossing(corner(i - 1, j), here)
            old_row = row_cross[i]
            old_col = col_cross[i - 1] if i > 1 else NONE
            both_new = a != NONE and b != NONE
            if old_row != NONE and old_col != NONE:
                join(old_row, old_col)
            elif (old_row != NONE or old_col != NONE) and not both_new:
                old = old_row if old_row != NONE else old_col
                if a != NONE:
                    join(old, a)
                elif b != NONE:
                    join(old, b)
            if both_new:
                join(a, b)
            if a != NONE or b != NONE:
                starts.append(b if b != NONE else a)
            col_cross[i] = a
            row_cross[i] = b
        col_cross[0] = NONE
    starts = sorted(set(head(s) for s in starts))

    verts, idx = [], []

    def off(n):
        length = math.hypot(n[2], n[3])
        if length == 0:
            return (0.0, 0.0)
        return (-32.0 * n[2] / length, -32.0 * n[3] / length)

    def pair(n, o, u):
        colour = alpha(n[4]) << 24 | 0xFFFFFF
        verts.append((n[0] + o[0], n[1] + o[1], colour, u, 1.0))
        verts.append((n[0], n[1], colour, u, 0.0))

    for start in starts:
        new_piece, u, at = True, 0.0, start
        while True:
            nxt = nodes[at][6]
            if nxt == NONE:
                break
            n1, n2 = nodes[at], nodes[nxt]
            o1, o2 = off(n1), off(n2)
            if u > 1000:
                u -= 1000
                new_piece = True
            elif u < -1000:
                u += 1000
                new_piece = True
            m1 = (n1[0] + o1[0] / 2, n1[1] + o1[1] / 2)
            m2 = (n2[0] + o2[0] / 2, n2[1] + o2[1] / 2)
            across = math.hypot(o1[0] + o2[0], o1[1] + o2[1]) / 2
            along = math.hypot(m2[0] - m1[0], m2[1] - m1[1])
            u1 = u
            u += along / across * u_scale if across > 0 else 0.0
            if alpha(n1[4]) or alpha(n2[4]):
                if new_piece:
                    pair(n1, o1, u1)
                    new_piece = False
                pair(n2, o2, u)
                n = len(verts)
                idx += [n - 4, n - 3, n - 2, n - 2, n - 3, n - 1]
            else:
                new_piece = True
            at = nxt
            if at == start:
                break
    return verts, idx


print("settings", k, inner, outer, offset, cell, alpha_low, alpha_high, u_scale)
for m, s, x, y in sources:
    print("source", m, s, repr(x), repr(y))
for side in (0, 1):
    verts, idx = strip(side)
    print("side", side, len(verts), len(idx))
    for v in verts:
        print("v", repr(v[0]), repr(v[1]), v[2], repr(v[3]), repr(v[4]))
    print("i", " ".join(str(i) for i in idx))
