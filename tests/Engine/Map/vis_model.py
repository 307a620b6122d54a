#!/usr/bin/env python3
"""The map's visibility sweep, written from its description (not from the
C++): the window of 400 x 400 entries around the eye, the height grid of
{low, high} entries from the terrain's samples, the sweep of sight rays over
the window's border with its skip rule, ceiling and water flag, and the five
levels of both bit sets (coarser levels as ORs of 2 x 2 groups in numpy).
No frustum: every column of every row counts.

Usage: vis_model.py FOLDER. Every FOLDER/case*.bin holds, little-endian:
u32 cells x, u32 cells y, f32 map min x, f32 map max y, f32 eye x, y, z,
f32 water threshold, f32 margin, then (cells y + 1) rows of (cells x + 1)
f32 height samples from the north. Writes case*.out: for set 0 and 1, for
level 0..4, (400 >> level) rows of (400 >> level) bytes 0/1.
"""
import glob
import math
import struct
import sys

import numpy as np

SIDE = 400
ROW = 416
OUTSIDE = np.float32(-3.4028235e38)
NEG_INF = np.float32(-np.inf)


def build_grid(samples, cells_x, cells_y, margin, origin_x, origin_y, far_x, far_y):
    """low and high arrays of 400 x 416 entries and the window's top."""
    low = np.full((SIDE, ROW), OUTSIDE, dtype=np.float32)
    high = np.full((SIDE, ROW), OUTSIDE, dtype=np.float32)
    clipped = np.minimum(samples, np.float32(0.0))  # samples above 0 count as 0
    top = math.inf
    for by in range(origin_y // 32, (far_y + 31) // 32):
        for bx in range(origin_x // 32, (far_x + 31) // 32):
            block_top = math.inf
            for ey in range(16):
                for ex in range(16):
                    cx, cy = 32 * bx + 2 * ex, 32 * by + 2 * ey
                    row, col = (cy - origin_y) // 2, (cx - origin_x) // 2
                    if cx >= cells_x or cy >= cells_y or row >= SIDE or col >= SIDE:
                        continue
                    patch = clipped[cy:min(cy + 3, cells_y + 1), cx:min(cx + 3, cells_x + 1)]
                    lo = np.float32(patch.min()) - np.float32(margin)
                    hi = np.float32(patch.max())
                    low[row, col], high[row, col] = lo, hi
                    block_top = min(block_top, float(lo))
            # Only blocks whose entries start inside the window belong to it.
            top = min(top, block_top)
    low[0, :] = high[0, :] = NEG_INF
    low[SIDE - 1, :] = high[SIDE - 1, :] = NEG_INF
    low[:, 0] = high[:, 0] = NEG_INF
    low[:, SIDE - 1:] = high[:, SIDE - 1:] = NEG_INF
    return low, high, top


OFFSETS = [  # (condition, first x-major, first y-major, second)
    (lambda sx, sy: sx > 0 and sy >= 0, (-1, 0), (0, -1), (-1, 0)),
    (lambda sx, sy: sx <= 0 and sy > 0, (0, 0), (-1, -1), (-1, -1)),
    (lambda sx, sy: sx >= 0 and sy < 0, (-1, -1), (0, 0), (0, 0)),
    (lambda sx, sy: sx < 0 and sy <= 0, (0, -1), (-1, 0), (0, -1)),
]


def sign(v):
    return (v > 0) - (v < 0)


class Sweep:
    def __init__(self, low, high, sweep_height, ceiling, threshold):
        self.low, self.high = low.tolist(), high.tolist()
        self.h = np.float32(sweep_height)
        self.ceiling = np.float32(ceiling)
        self.threshold = np.float32(threshold)
        self.sets = [np.zeros((SIDE, ROW), dtype=np.uint8), np.zeros((SIDE, ROW), dtype=np.uint8)]

    def march(self, x, y, tx, ty):
        """Returns the smallest remembered step count (None: none)."""
        sx, sy = sign(tx - x), sign(ty - y)
        dx, dy = abs(tx - x), abs(ty - y)
        assert dx or dy
        x_major = dx >= dy
        for cond, fx, fy, second in OFFSETS:
            if cond(sx, sy):
                first = fx if x_major else fy
                break
        f32 = np.float32
        sight, slope, steps, water, nearest, acc = self.h, f32(np.inf), 0, False, None, 0
        major, minor = (dx, dy) if x_major else (dy, dx)

        def examine(ix, iy):
            nonlocal sight, slope, water, nearest
            assert 0 <= ix < SIDE and 0 <= iy < SIDE, "ray left the window"
            lo, hi = f32(self.low[iy][ix]), f32(self.high[iy][ix])
            if sight <= lo:
                if nearest is None or steps < nearest:
                    nearest = steps
                return True
            if sight > hi:
                assert steps != 0
                sight = hi
                if not sight > self.ceiling:
                    return False
                slope = f32((hi - self.h) / f32(steps))
            self.sets[0][iy, ix] = 1
            if sight >= self.threshold:
                water = True
            if water:
                self.sets[1][iy, ix] = 1
            return True

        with np.errstate(over="ignore", invalid="ignore"):
            while True:
                if x_major:
                    x += sx
                else:
                    y += sy
                sight = f32(sight + slope)
                steps += 1
                if not sight > self.ceiling:
                    break
                if not examine(x + first[0], y + first[1]):
                    break
                acc += minor
                if acc >= major:
                    acc -= major
                    if x_major:
                        y += sy
                    else:
                        x += sx
                    if not examine(x + second[0], y + second[1]):
                        break
        return nearest

    def run(self, ex, ey):
        last = SIDE - 1
        border = [(last, y) for y in range(ey, SIDE)] + [(x, last) for x in range(last - 1, -1, -1)]
        border += [(0, y) for y in range(last - 1, -1, -1)] + [(x, 0) for x in range(1, SIDE)]
        border += [(last, y) for y in range(1, ey)]
        assert len(border) == 4 * last
        previous_far = True
        for bx, by in border:
            a = int(bx > ex or (bx == ex and by < ey))
            b = int(by < ey or (by == ey and bx < ex))
            nearest = self.march(ex + 1 - b, ey + 1 - a, bx + b, by + a)
            far = nearest is None or nearest >= 10
            if not (far and previous_far):
                self.march(ex + b, ey + a, bx + 1 - b, by + 1 - a)
            previous_far = far


def levels(bits):
    out = [bits[:, :SIDE]]
    for _ in range(4):
        g = out[-1]
        n = g.shape[0] // 2
        out.append(g[:2 * n:2, :2 * n:2] | g[1:2 * n:2, :2 * n:2] | g[:2 * n:2, 1:2 * n:2] | g[1:2 * n:2, 1:2 * n:2])
    return out


def run_case(path):
    data = open(path, "rb").read()
    cells_x, cells_y = struct.unpack_from("<II", data, 0)
    min_x, max_y, eye_x, eye_y, eye_z, threshold, margin = struct.unpack_from("<7f", data, 8)
    samples = np.frombuffer(data, dtype="<f4", offset=36).reshape(cells_y + 1, cells_x + 1)
    max_x = min_x + 96.0 * cells_x
    min_y = max_y - 96.0 * cells_y
    f32 = np.float32
    x = min(max(f32(eye_x), f32(min_x)), f32(max_x))
    y = min(max(f32(eye_y), f32(min_y)), f32(max_y))
    # An eye on the eastern or southern edge stands in the last cell (the
    # one past it lies outside the map and would stop every ray).
    cell_x = min(int(math.floor(f32(x - f32(min_x)) / f32(96.0))), cells_x - 1)
    cell_y = min(int(math.floor(f32(f32(max_y) - y) / f32(96.0))), cells_y - 1)
    origin_x = max(0, (cell_x // 32 - 12) * 32)
    origin_y = max(0, (cell_y // 32 - 12) * 32)
    far_x = min(cells_x, origin_x + 800)
    far_y = min(cells_y, origin_y + 800)
    low, high, top = build_grid(samples, cells_x, cells_y, margin, origin_x, origin_y, far_x, far_y)
    ex = min(max((cell_x - origin_x) // 2, 1), SIDE - 2)
    ey = min(max((cell_y - origin_y) // 2, 1), SIDE - 2)
    sweep_height = f32(f32(eye_z) - f32(50.0))
    ceiling = min(sweep_height, f32(f32(top) - f32(1.0)))
    s = Sweep(low, high, sweep_height, ceiling, threshold)
    s.run(ex, ey)
    out = b""
    for bits in s.sets:
        for level in levels(bits):
            out += level.astype(np.uint8).tobytes()
    with open(path[:-4] + ".out", "wb") as f:
        f.write(out)


def main():
    for path in sorted(glob.glob(sys.argv[1] + "/case*.bin")):
        run_case(path)


if __name__ == "__main__":
    main()
