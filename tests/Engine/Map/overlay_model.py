#!/usr/bin/env python3
"""Map overlay stage animation, written from the overlay description in
float64: the alpha of an alpha pulse and the stage's texture transform
(scale with offset 0.5, the turn, the move to the overlay's centre).

overlay_model.py CASES
Each line of CASES: flags p0..p6 alpha sx sy dx dy x y minx miny maxx maxy t
then the client's alpha and its twelve transform values (three rows of four).
Prints "compared N" and exits 1 at the first difference beyond the
tolerance (1e-4 relative to the value's size)."""
import math
import sys

import numpy as np

TWO_PI = 6.2831855


def model(flags, p, alpha, sx, sy, dx, dy, x, y, minx, miny, maxx, maxy, t):
    a = raw = alpha
    if flags & 1:
        wave = math.cos((p[1] + t) * p[2] * TWO_PI)
        raw = (1.0 - (wave + 1.0) * p[0] * 0.5) * alpha
        a = math.floor(raw + 0.5)
    if flags & 16:
        c, s = math.cos(p[6] * t), math.sin(p[6] * t)
    else:
        c, s = dx, dy
    if flags & 4:
        k = 2.0 / (2.0 - (math.cos((p[4] + t) * p[5] * TWO_PI) + 1.0) * p[3])
        sx, sy = sx * k, sy * k
    scale = np.array([[sx, 0, 0, 0.5], [0, sy, 0, 0.5], [0, 0, 1, 0], [0, 0, 0, 1]])
    turn = np.array([[s, -c, 0, 0], [c, s, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]])
    move = np.eye(4)
    move[0, 3] = -x - minx - (maxx - minx) / 2
    move[1, 3] = -y - miny - (maxy - miny) / 2
    return a, raw, (scale @ turn @ move)[:3, :]


def main():
    compared = 0
    for line in open(sys.argv[1]):
        v = [float(w) for w in line.split()]
        if not v:
            continue
        flags = int(v[0])
        want_a, raw, want_m = model(flags, v[1:8], *v[8:20])
        got_a, got_m = v[20], np.array(v[21:33]).reshape(3, 4)
        # A value within a hair of .5 may round either way in single steps.
        tie = abs(raw - math.floor(raw) - 0.5) < 1e-3
        if got_a != want_a and not (tie and abs(got_a - want_a) == 1):
            print("alpha", line.strip(), want_a)
            return 1
        err = np.abs(got_m - want_m) / np.maximum(1.0, np.abs(want_m))
        if err.max() > 1e-4:
            print("transform", line.strip(), want_m.tolist())
            return 1
        compared += 1
    print("compared", compared)
    return 0


if __name__ == "__main__":
    sys.exit(main())
