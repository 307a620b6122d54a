#!/usr/bin/env python3
"""The card-select path and curve written from their rules alone, in
float32 (numpy).

Reads cases from the file named on the command line, one a line:
  "path A width height depthEnds depthMid slots t"
and prints for each: the path width, the field of view, the curve's
position and tangent at t over the path's points, then the path positions
of 1..(2 slots) cards at scroll 0. Numbers as %.9g.
"""
import sys

import numpy as np

f = np.float32
PI = f(3.14159265358979)


def layout(A, width, height, ends, mid, slots):
    b = f(1.2) * height
    if A * b < f(2):
        pw, fov = f(2), f(1.3089969)
    else:
        pw = A * b
        fov = f(2) * np.arctan(A * b * f(0.38366350))
    count = slots - 1
    r = (width + pw) / f(2)
    pts = []
    for i in range(count):
        a = PI * f(i) / f(count - 1) if count > 1 else f(0)
        pts.append(np.array([-r * np.cos(a), f(0), ends + r * (mid - ends) * np.sin(a)], dtype=f))
    return pw, fov, pts


def curve(pts, t):
    m = len(pts)
    d = t * f(m - 1)
    i0, i1 = int(np.floor(d)), int(np.ceil(d))
    fr = d - f(i0)
    P0, P1, P2 = pts[max(i0 - 1, 0)], pts[i0], pts[i1]
    P3 = pts[i1 + 1] if i1 + 1 < m else pts[i1]
    a = (-P0 + f(3) * P1 - f(3) * P2 + P3) / f(2)
    b = P0 - f(2.5) * P1 + f(2) * P2 - f(0.5) * P3
    c = (P2 - P0) / f(2)
    return P1 + fr * (c + fr * (b + fr * a)), c + fr * (f(2) * b + f(3) * fr * a)


def positions(n, slots):
    span = f(slots - 1)
    return [f(0.5) - f(n - 1) / (f(2) * span) + f(i) / span for i in range(n)]


def main():
    for line in open(sys.argv[1]):
        w = line.split()
        if not w:
            continue
        A, width, height, ends, mid = (f(x) for x in w[1:6])
        slots = int(w[6])
        t = f(w[7])
        pw, fov, pts = layout(A, width, height, ends, mid, slots)
        pos, tan = curve(pts, t)
        out = [pw, fov] + list(pos) + list(tan)
        for n in range(1, 2 * slots + 1):
            out += positions(n, slots)
        print(" ".join("%.9g" % float(x) for x in out))


if __name__ == "__main__":
    main()
