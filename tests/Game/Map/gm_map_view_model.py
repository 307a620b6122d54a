#!/usr/bin/env python3
"""The world map view's numbers written from their description.

grid x0 y0 x1 y1 cols rows tw th f: a line "x y u v" for each corner of
each cell's quad, cells in row order.
fade ix0 iy0 ix1 iy1 ox0 oy0 ox1 oy1 w: the fade's 16 vertices, "x y v".
prints seed: a trail grid and its points: first "w h ax0 ay1", then h lines
of w cell values, then a line "x y" for each footprint point.
angles n seed: n cases "ax0 ay0 ax1 ay1 px py tx ty angle" of the
direction marker's angle.
dds path w h: a DXT1 DDS file of w x h texels, one level, block k holding
k as its eight bytes (little-endian).
damp n seed: n steps of the map window's smoothed centre from (0, 0)
towards (300, -120), smooth time 1, the target moving now and then: each
line "dt tx ty cx cy vx vy" after the step.
camera n seed: n cases of the world map screen's camera over random row
bounds and frame sizes, a point set as the target with snap: each line
"bx0 by0 bx1 by1 w h px py", then for blends 0, 0.5 and 1 the visible
rectangle "x0 y0 x1 y1" and the marker scale.
"""
import math
import random
import sys


def grid(x0, y0, x1, y1, cols, rows, tw, th, f):
    s = (x1 - x0) / (cols * tw)
    w, h = (tw - f) * s, (th - f) * s
    u0, v0, u1, v1 = 0.5 / tw, 0.5 / th, 1 - 0.5 / tw, 1 - 0.5 / th
    for j in range(rows):
        for i in range(cols):
            left, top = x0 + i * w, y1 - j * h
            for x, y, u, v in ((left, top, u0, v0), (left + w, top, u1, v0), (left, top - h, u0, v1),
                               (left + w, top - h, u1, v1)):
                print("%.4f %.4f %.6f %.6f" % (x, y, u, v))


def fade(ix0, iy0, ix1, iy1, ox0, oy0, ox1, oy1, w):
    edge, inside = 0.5 / 32, 31.5 / 32
    points = [(ox0, oy0, edge), (ox1, oy0, edge), (ox1, oy1, edge), (ox0, oy1, edge),
              (ix0, iy0, edge), (ix1, iy0, edge), (ix1, iy1, edge), (ix0, iy1, edge)]
    # w inside each of I's four edges, at both ends of the edge
    points += [(ix0, iy0 + w, inside), (ix1, iy0 + w, inside), (ix0, iy1 - w, inside), (ix1, iy1 - w, inside),
               (ix0 + w, iy0, inside), (ix0 + w, iy1, inside), (ix1 - w, iy0, inside), (ix1 - w, iy1, inside)]
    for p in points:
        print("%.4f %.4f %.6f" % p)


def prints(seed):
    rng = random.Random(seed)
    w, h = rng.randrange(3, 9), rng.randrange(3, 9)
    ax0, ay1 = rng.randrange(0, 4000), rng.randrange(1000, 5000)
    cells = [[0] * w for _ in range(h)]
    for j in range(h):
        for i in range(w):
            if rng.random() < 0.4:
                cells[j][i] = 0x8000 | rng.randrange(64) << 6 | rng.randrange(64)
    print(w, h, ax0, ay1)
    for row in cells:
        print(" ".join(str(c) for c in row))
    step = 1152 / 96
    for j in range(h):
        for i in range(w):
            v = cells[j][i]
            if v:
                print("%.4f %.4f" % (ax0 + (i + (v & 63) / 63) * step, ay1 - (j + ((v >> 6) & 63) / 63) * step))


def angles(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        ax0, ay0 = rng.randrange(0, 8000), rng.randrange(0, 8000)
        ax1, ay1 = ax0 + rng.randrange(10, 900), ay0 + rng.randrange(10, 900)
        px, py = rng.uniform(ax0, ax1), rng.uniform(ay0, ay1)
        tx, ty = rng.uniform(0, 9000), rng.uniform(0, 9000)
        cx, cy = (ax0 + ax1) / 2, (ay0 + ay1) / 2
        u = (tx - cx, ty - cy)
        v = (tx - px, ty - py)
        d = v if u[0] * v[0] + u[1] * v[1] < 0 else u
        print("%d %d %d %d %.3f %.3f %.3f %.3f %.6f" % (ax0, ay0, ax1, ay1, px, py, tx, ty,
                                                      math.atan2(-d[1], d[0])))


def damp(n, seed):
    rng = random.Random(seed)
    cur, vel, tgt = [0.0, 0.0], [0.0, 0.0], [300.0, -120.0]
    for _ in range(n):
        dt = rng.choice([0.0, 0.016, 0.033, 0.1, 0.5])
        if rng.random() < 0.1:
            tgt = [rng.uniform(-500, 500), rng.uniform(-500, 500)]
        omega = 2.0 / 1.0
        x = omega * dt
        e = 1.0 / (1.0 + x + x * x / 2 + x * x * x / 6)
        for k in range(2):
            change = cur[k] - tgt[k]
            temp = (vel[k] + omega * change) * dt
            vel[k] = (vel[k] - omega * temp) * e
            cur[k] = tgt[k] + (change + temp) * e
        print("%.3f %.4f %.4f %.5f %.5f %.5f %.5f" % (dt, tgt[0], tgt[1], cur[0], cur[1], vel[0], vel[1]))


def dds(path, w, h):
    import struct
    bw, bh = (w + 3) // 4, (h + 3) // 4
    header = struct.pack("<4s7I44x2I4s5I2I12x", b"DDS ", 124, 0x81007, h, w, bw * bh * 8, 0, 0,
                         32, 0x4, b"DXT1", 0, 0, 0, 0, 0, 0x1000, 0)
    with open(path, "wb") as f:
        f.write(header + b"".join(struct.pack("<Q", k) for k in range(bw * bh)))


def camera(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        bx0, by0 = rng.randrange(0, 3000), rng.randrange(0, 3000)
        bx1, by1 = bx0 + rng.randrange(500, 9000), by0 + rng.randrange(500, 9000)
        w, h = rng.choice([(1000, 700), (700, 1000), (640, 480), (3000, 4000), (800, 800)])
        px, py = rng.uniform(bx0 - 500, bx1 + 500), rng.uniform(by0 - 500, by1 + 500)
        # the clamp: inside the bounds by half the close view, else the middle
        tx = min(max(px, bx0 + w / 2), bx1 - w / 2) if bx1 - bx0 > w else (bx0 + bx1) / 2
        ty = min(max(py, by0 + h / 2), by1 - h / 2) if by1 - by0 > h else (by0 + by1) / 2
        out = [bx0, by0, bx1, by1, w, h, px, py]
        for b in (0.0, 0.5, 1.0):
            s = (bx1 - bx0) / w if h > w else (by1 - by0) / h
            cx = (1 - b) * (bx0 + bx1) / 2 + b * tx
            cy = (1 - b) * (by0 + by1) / 2 + b * ty
            hx, hy = ((1 - b) * w * s + b * w) / 2, ((1 - b) * h * s + b * h) / 2
            out += [cx - hx, cy - hy, cx + hx, cy + hy, min(1.0, 2 * hx / w)]
        print(" ".join("%.5f" % v for v in out))


what, args = sys.argv[1], sys.argv[2:]
if what == "grid":
    grid(*[float(a) for a in args[:4]], *[int(a) for a in args[4:]])
elif what == "fade":
    fade(*[float(a) for a in args])
elif what == "prints":
    prints(int(args[0]))
elif what == "dds":
    dds(args[0], int(args[1]), int(args[2]))
elif what == "damp":
    damp(int(args[0]), int(args[1]))
elif what == "camera":
    camera(int(args[0]), int(args[1]))
else:
    angles(int(args[0]), int(args[1]))
