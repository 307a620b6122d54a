#!/usr/bin/env python3
"""An independent model of the score graph's band, in numpy float32.

Prints, per case, a header "case offset width height count nv ni values" and
then the vertices "x y scale" one per line (scale: a mitred joint's longer segment
over the sine of its angle, else 0).  Arguments: seed cases.
"""
import sys

import numpy as np

STEP = np.float32(32.0) / np.float32(15.0)
HALF = np.float32(1.5)


def budget(width, count, first):
    if first + 1 >= count:
        return 0, 0
    c = min(3 * int(np.floor(width)) - 2, 3 * (count - first) - 2)
    if c < 4:
        return max(c, 0), 0
    return c, 3 * c - 6


def normal(d):
    n = np.array([-d[1], d[0]], dtype=np.float64)
    return n / np.linalg.norm(n)


def corner(prev, p, nxt, s, mitre):
    din, dout = p - prev, nxt - p
    nin, nout = normal(din), normal(dout)
    if not mitre:
        return p + nout * s * 1.5
    a, b = prev + nin * s * 1.5, p + nout * s * 1.5
    m = np.array([din, -dout]).T
    if abs(np.linalg.det(m)) < 1e-12:
        return a + din
    t = np.linalg.solve(m, b - a)[0]
    return a + din * t


def band(values, offset, width, height):
    offset &= ~1
    first = offset // 2
    nv, ni = budget(width, len(values), first)
    if nv < 4:
        return [], 0

    def at(k):
        x = offset + (k - (first + 1)) * (32.0 / 15.0)
        return np.array([x, 12.0 + min(values[k], 255) * (height - 12.0) / 255.0])

    out = []
    prev, p = at(first), at(first + 1)
    n0 = normal(p - prev)
    out += [(p + n0 * 1.5, 0.0), (p - n0 * 1.5, 0.0)]
    k = first + 1
    tris = 0
    while k < len(values) and len(out) + 2 <= nv:
        last = k + 1 >= len(values)
        nxt = p + np.array([32.0 / 15.0, 0.0]) if last else at(k + 1)
        mitre = abs((p[1] - prev[1]) - (nxt[1] - p[1])) >= 32.0 / 15.0
        # A mitre's edges meet by a float32 intersection that loses digits
        # with the segments' length over the sine of their angle: the reader
        # widens its tolerance by it.
        scale = 0.0
        if mitre:
            din, dout = p - prev, nxt - p
            sine = abs(din[0] * dout[1] - din[1] * dout[0]) / (np.linalg.norm(din) * np.linalg.norm(dout))
            scale = max(np.linalg.norm(din), np.linalg.norm(dout)) / max(sine, 1e-6)
        out += [(corner(prev, p, nxt, 1, mitre), scale), (corner(prev, p, nxt, -1, mitre), scale)]
        tris += 2
        if len(out) + 1 < nv:
            out.append((p.copy(), 0.0))
            tris += 1
        prev, p = p, nxt
        k += 1
    return out, tris * 3


def main():
    rng = np.random.default_rng(int(sys.argv[1]))
    cases = int(sys.argv[2])
    for case in range(cases):
        count = int(rng.integers(0, 60))
        values = [int(v) for v in rng.integers(0, 300, count)]
        if case % 3 == 0:  # runs of plateaus and ramps give the gentle joints
            values = [int(v) for v in np.clip(np.cumsum(rng.integers(-1, 2, count)) + 100, 0, 255)]
        offset = int(rng.integers(0, 70))
        width = float(rng.choice([0.5, 3.0, 10.7, 40.0, 512.0]))
        height = float(rng.choice([256.0, 100.0, 40.5]))
        verts, ni = band(values, offset, width, height)
        print("case", offset, width, height, count, len(verts), ni, " ".join(str(v) for v in values))
        for v, scale in verts:
            print(f"{v[0]:.7f} {v[1]:.7f} {scale:.3f}")


if __name__ == "__main__":
    main()
