#!/usr/bin/env python3
"""The status bar's quads, written from the bar's description: four quads
(left cap, filled run, right cap, empty rest) of a 27 x 3 bar in the plane
x = 0, each with two texture coordinate pairs into a 256 x 128 texture of
32-pixel rows.

Usage: av_status_bar_model.py F S [F S ...]
Prints, per pair, 16 lines of 7 numbers: x y z u0 v0 u1 v1 for the corners
top left, top right, bottom right, bottom left of each quad.
"""
import sys

import numpy as np


def quads(f, s):
    f = np.float64(f)
    w = 0.015873 if f >= 0.031746 else f / 2
    rows = [(0.0, 0.0, w, 2), (w, w, f - 2 * w, 2), (f - w, 1 - w, w, 2), (f, f, 1 - f, 3)]
    out = []
    for a, b, c, part in rows:
        y0 = a * 27 - 13.5
        y1 = y0 + c * 27
        u0 = (b * 252 + 2) / 256
        u1 = (a * 252 + 2) / 256
        du = c * 252 / 256
        v0 = (part * 32 + 2) / 128
        v1 = (s * 32 + 2) / 128
        for right, bottom in ((0, 0), (1, 0), (1, 1), (0, 1)):
            out.append([0.0, y1 if right else y0, -1.5 if bottom else 1.5,
                        u0 + right * du, v0 + bottom * 0.21875,
                        u1 + right * du, v1 + bottom * 0.21875])
    return np.array(out)


def main(args):
    for i in range(0, len(args), 2):
        for row in quads(float(args[i]), int(args[i + 1])):
            print(" ".join("%.9g" % v for v in row))


if __name__ == "__main__":
    main(sys.argv[1:])
