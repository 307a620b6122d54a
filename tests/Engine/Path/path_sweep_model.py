#!/usr/bin/env python3
"""The obstacle sweep by brute force: for each ray (start, direction, agent
radius) the first contact with any circle ahead of the start, over every
circle at once in numpy's double precision, against the grid walk's answer.

  path_sweep_model.py check CASES   prints "ok N" or the faults

CASES: the first line "n" and n circles "x y r"; then one ray a line:
"sx sy dx dy a factor cx cy cr" (factor "inf" and cx "inf" when none).
"""
import sys

import numpy as np


def first_contact(circles, s, d, a):
    c, r = circles[:, :2], circles[:, 2]
    o = s - c
    t0 = o @ d
    ahead = t0 < 0
    reach = a + r
    f = np.sum(o * o, axis=1) - reach * reach
    e = d @ d
    disc = t0 * t0 - e * f
    with np.errstate(invalid="ignore"):
        factor = np.where(f < 0, 0.0, (-t0 - np.sqrt(np.maximum(disc, 0))) / e)
    hit = ahead & ((f < 0) | ((disc > 0) & (factor >= 0)))
    if not hit.any():
        return np.inf, None
    i = np.flatnonzero(hit)[np.argmin(factor[hit])]
    return factor[i], i


def main(argv):
    if len(argv) != 3 or argv[1] != "check":
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2]) as f:
        lines = f.read().split("\n")
    n = int(lines[0])
    circles = np.array([[float(v) for v in line.split()] for line in lines[1:1 + n]])
    faults, rays, hits = [], 0, 0
    for line in lines[1 + n:]:
        if not line.strip():
            continue
        sx, sy, dx, dy, a, factor, cx, cy, cr = (float(v) for v in line.split())
        want, i = first_contact(circles, np.array([sx, sy]), np.array([dx, dy]), a)
        rays += 1
        if i is None:
            if factor != np.inf:
                faults.append("%s: none expected" % line)
            continue
        hits += 1
        if abs(factor - want) > 1e-3 * max(1.0, want):
            faults.append("%s: factor %r expected" % (line, want))
        elif abs(want - first_contact(circles[[j for j in range(n) if circles[j][0] == cx and circles[j][1] == cy]],
                                      np.array([sx, sy]), np.array([dx, dy]), a)[0]) > 1e-3 * max(1.0, want):
            faults.append("%s: the contact reported is not the circle touched" % line)
    if faults:
        print("\n".join(faults[:20]))
        return 1
    print("ok %d %d" % (rays, hits))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
