"""The frame system's content-model geometry, written from the rules alone:
the half-texel textured quad and the nine-grid with its crossing insets.

Reads the cases FrModelTest writes, one a line:
  grid x0 y0 x1 y1 left bottom right top W H | 16 x (x y s t) | 54 indices
  tex x0 y0 x1 y1 px py pw ph W H | 4 x (x y s t) | 6 indices
(floats as float32 bit patterns in hex), recomputes every vertex in float32
and prints "ok <cases>" when all agree bit for bit, else each difference.
"""
import sys

import numpy as np

F = np.float32


def f32(word):
    return np.frombuffer(int(word, 16).to_bytes(4, "little"), dtype=np.float32)[0]


def bits(x):
    return "%08x" % int(np.frombuffer(F(x).tobytes(), dtype=np.uint32)[0])


def axis(lo, hi, near, far, size, downward):
    """Four lines from the low coordinate end and their texture coordinates.
    downward: the texture coordinate runs against the axis (t against y)."""
    half = F(0.5) / size
    span = F(1) - F(2) * half
    upright = lo <= hi
    a = lo + near if upright else lo - near
    b = hi - far if upright else hi + far
    if not downward:
        ta = half + span * near / size
        tb = half + span * (F(1) - far / size)
    else:
        ta = half + span * (F(1) - far / size)
        tb = half + span * near / size
    crossed = a > b if upright else a < b
    if crossed:
        m = lo + near / (near + far) * (hi - lo)
        a = b = m
        if not downward:
            ta = abs(m - lo) / size
            tb = F(1) - abs(hi - m) / size
        else:
            ta = F(1) - abs(hi - m) / size
            tb = abs(m - lo) / size
    edge_lo, edge_hi = (F(1) - half, half) if downward else (half, F(1) - half)
    return [lo, a, b, hi], [edge_lo, ta, tb, edge_hi]


GRID_LINES = [(0, 0), (1, 0), (1, 1), (0, 1), (2, 0), (3, 0), (3, 1), (2, 1),
              (2, 2), (3, 2), (3, 3), (2, 3), (0, 2), (1, 2), (1, 3), (0, 3)]
GRID_INDICES = [0, 2, 1, 0, 3, 2, 1, 7, 4, 1, 2, 7, 2, 8, 7, 2, 13, 8,
                3, 13, 2, 3, 12, 13, 4, 6, 5, 4, 7, 6, 7, 9, 6, 7, 8, 9,
                8, 10, 9, 8, 11, 10, 12, 14, 13, 12, 15, 14, 13, 11, 8, 13, 14, 11]


def grid(args):
    x0, y0, x1, y1, left, bottom, right, top, w, h = args
    xs, ss = axis(x0, x1, left, right, w, False)
    ys, ts = axis(y0, y1, bottom, top, h, True)
    return [(xs[i], ys[j], ss[i], ts[j]) for i, j in GRID_LINES], GRID_INDICES


def tex(args):
    x0, y0, x1, y1, px, py, pw, ph, w, h = args
    s0 = (px + F(0.5)) / w
    t0 = (py + F(0.5)) / h
    s1 = (px + pw - F(0.5)) / w
    t1 = (py + ph - F(0.5)) / h
    return [(x0, y0, s0, t1), (x1, y0, s1, t1), (x1, y1, s1, t0), (x0, y1, s0, t0)], [0, 2, 1, 0, 3, 2]


def main():
    cases = 0
    bad = []
    with open(sys.argv[1]) as f:
        for n, line in enumerate(f, 1):
            head, got, got_indices = line.split("|")
            words = head.split()
            kind, args = words[0], [f32(w) for w in words[1:]]
            vertices, indices = (grid if kind == "grid" else tex)(args)
            want = [bits(c) for v in vertices for c in v]
            if got.split() != want:
                bad.append("line %d %s: got %s want %s" % (n, kind, got.split(), want))
            if [int(i) for i in got_indices.split()] != indices:
                bad.append("line %d %s: indices %s" % (n, kind, got_indices.split()))
            cases += 1
    if bad:
        print("\n".join(bad[:10]))
        return 1
    print("ok %d" % cases)
    return 0


if __name__ == "__main__":
    sys.exit(main())
