#!/usr/bin/env python3
"""Random rotation tracks for the expansion test: writes OUT/rotations.compact
(a compact model whose skeleton holds the tracks, coded by the generator's
encoders) and OUT/rotations.txt (per key the quaternion x y z w that the
expansion must store), the rotations computed with numpy in float64 from
the angle and matrix rules: angle = code x 2 pi / 65535 - pi; the row-vector
matrix X(a) Y(b) Z(c); the quaternion by the trace method; the first key
with w >= 0 and every later key on the side of the previous one.

Usage: mdl_rotation_model.py OUT_DIR"""
import os
import sys

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "worldgen"))
from model import riff  # noqa: E402
from model_compact import skeleton_pair  # noqa: E402


def matrix(a, b, c):
    x = np.array([[1, 0, 0], [0, np.cos(a), np.sin(a)], [0, -np.sin(a), np.cos(a)]])
    y = np.array([[np.cos(b), 0, -np.sin(b)], [0, 1, 0], [np.sin(b), 0, np.cos(b)]])
    z = np.array([[np.cos(c), np.sin(c), 0], [-np.sin(c), np.cos(c), 0], [0, 0, 1]])
    return x @ y @ z


def quaternion(m):
    t = np.trace(m)
    if t > 0:
        s = np.sqrt(t + 1.0)
        return np.array([(m[1, 2] - m[2, 1]) / (2 * s), (m[2, 0] - m[0, 2]) / (2 * s),
                         (m[0, 1] - m[1, 0]) / (2 * s), s / 2])
    i = int(np.argmax(np.diag(m)))
    j, k = (i + 1) % 3, (i + 2) % 3
    s = np.sqrt(m[i, i] - m[j, j] - m[k, k] + 1.0)
    q = np.zeros(4)
    q[i] = s / 2
    q[3] = (m[j, k] - m[k, j]) / (2 * s)
    q[j] = (m[i, j] + m[j, i]) / (2 * s)
    q[k] = (m[i, k] + m[k, i]) / (2 * s)
    return q


def main(out):
    rng = np.random.default_rng(78)
    tracks, expected = [], []
    for n in range(12):
        count = int(rng.integers(1, 30))
        # Smooth tracks and jumpy ones (the sign continuity matters on both);
        # the first track starts at the all-zero codes (angles of -pi).
        start = rng.integers(0, 65536, 3) if n else np.zeros(3, dtype=np.int64)
        steps = rng.integers(-3000, 3000, (count, 3)) if n % 2 else rng.integers(0, 65536, (count, 3))
        codes = [tuple(int(v) for v in start)]
        for k in range(1, count):
            codes.append(tuple(int((c + s) % 65536) if n % 2 else int(s) for c, s in zip(codes[-1], steps[k])))
        rotations = [(10 * k, c) for k, c in enumerate(codes)]
        tracks.append(((0, 0, 0, 0), [], rotations, []))
        previous = None
        for c in codes:
            q = quaternion(matrix(*(np.array(c) * 2.0 * np.pi / 65535.0 - np.pi)))
            if (previous is None and q[3] < 0) or (previous is not None and np.dot(q, previous) < 0):
                q = -q
            expected.append(q)
            previous = q
    skel = skeleton_pair(extents=[(0, 1.0, 2.0, 0.0)], tracks=tracks, sequences=[(1, 0, 100, 0, 0, 0, 0)])
    with open(os.path.join(out, "rotations.compact"), "wb") as f:
        f.write(riff(2, [(3001, bytes(skel.c))]))
    with open(os.path.join(out, "rotations.txt"), "w") as f:
        for q in expected:
            f.write("%.17g %.17g %.17g %.17g\n" % tuple(q))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
