"""A float32 model of the chunk build's slope vectors, node roughness and
lowest points, written from their descriptions (the table square root,
reciprocal and reciprocal square root from the rules of their bit tricks),
never from the C++ code.

usage: terrain_build_model.py OUT STYLE SEED
STYLE: rough (random hills), steep (heights of a million and more, whose
roughness passes 255), plateaus (heights from few values, so that lowest
samples repeat). The terrain is 64 x 64 samples (2 x 2 chunks) plus the
extra column and row, which repeat the last ones.
Writes records (name length u8, name, byte count u32, bytes) to OUT:
"heights" 65 x 65 f32 rows; "slopes" 65 x 65 x 3 f32; "light" the
direction's x and z (f32) for 40 degrees and "intensity" 65 x 65 u8, every
neighbour outside the 65 x 65 samples being the sample itself; per chunk k
(row-major) "error<k>" 341 u8, "lowest<k>" 341 x 2 u8 (column, row of the
lowest sample in the chunk), "extremes<k>" 2 f32 (max, min); "vertices"
33 x 33 x 8 f32 (row, column: position, slope, u, v) of chunk (1, 1) of a
terrain whose rectangle starts at x -1000.5 and ends at y 777.25; "near"
the 4096 near-detail vertices (56 bytes each) of chunk (1, 0).
"""
import math
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
from terrain_light import fast_rsqrt, intensity_rows, light_direction  # noqa: E402

F = np.float32
SIDE = 64


def bits(v):
    return int(np.array([v], dtype=np.float32).view(np.uint32)[0])


def from_bits(b):
    return np.array([b & 0xFFFFFFFF], dtype=np.uint32).view(np.float32)[0]


RECIP = [(bits(1.0 / (1.0 + (i + 0.5) / 256.0)) - 0x3F000000) & 0xFFFFFFFF for i in range(256)]


def _sqrt_entry(j):
    m = 1.0 + ((j % 128) + 1) / 128.0
    if j < 128:
        m *= 2.0
    return (bits(math.sqrt(m)) - (0x3F000000 if j >= 128 else 0x3F800000)) & 0xFFFFFFFF


SQRT = [_sqrt_entry(j) for j in range(256)]


def fast_recip(x):
    a = bits(x)
    return from_bits(RECIP[(a >> 15) & 0xFF] - ((a & 0xFF800000) + 0x817FFFFF))


def fast_sqrt(x):
    a = bits(x)
    return from_bits(SQRT[(a >> 16) & 0xFF] + (((a >> 24) + 63) << 23))


def round_half_even(x):
    return int(np.rint(np.float32(x)))


def dot(a, b):
    return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]


def plane(p, a, b):
    e1 = (a[0] - p[0], a[1] - p[1], a[2] - p[2])
    e2 = (b[0] - p[0], b[1] - p[1], b[2] - p[2])
    n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
    r = fast_rsqrt(np.array([dot(n, n)], dtype=np.float32))[0]
    n = (n[0] * r, n[1] * r, n[2] * r)
    return n, F(-dot(n, p))


def nodes():
    """(size, column, row) of quad-tree nodes 0..340."""
    out = [(32, 0, 0)]
    for n in range(341):
        s, c, r = out[n]
        h = s // 2
        if len(out) < 341 and h >= 2:
            out += [(h, c, r), (h, c + h, r), (h, c, r + h), (h, c + h, r + h)]
    return out[:341]


def node_error(H, c0, r0, s, oc, orow):
    x = F(96.0) * F(s)
    z = F(0.0)
    c, r = c0 + oc, r0 + orow
    p00 = (z, z, H[r, c])
    p10 = (x, z, H[r, c + s])
    p01 = (z, -x, H[r + s, c])
    p11 = (x, -x, H[r + s, c + s])
    a, b = plane(p00, p10, p01), plane(p01, p10, p11)
    total = F(0.0)
    for j in range(s + 1):
        for i in range(s + 1):
            n, d = a if i + j <= s else b
            p = (F(96.0) * F(i), -(F(96.0) * F(j)), H[r + j, c + i])
            dist = F(dot(n, p) + d)
            total = F(total + dist * dist)
    if not total > 0:
        return 0
    e = F(F(4.0) * fast_sqrt(total)) * fast_recip(F((s + 1) * (s + 1)))
    return round_half_even(min(e, F(255.0)))


def chunk(H, cx, cy):
    c0, r0 = 32 * cx, 32 * cy
    table = nodes()
    err = bytes(node_error(H, c0, r0, *t) for t in table)
    low = [None] * 341
    hi, lo = -math.inf, math.inf
    for n in range(85, 341):
        _, oc, orow = table[n]
        best = None
        for row in range(orow, orow + 3):
            for col in range(oc, oc + 3):
                h = H[r0 + row, c0 + col]
                if best is None or h < best[0]:
                    best = (h, col, row)
                hi, lo = max(hi, h), min(lo, h)
        low[n] = best
    for n in range(84, -1, -1):
        best = low[4 * n + 1]
        for k in range(4 * n + 2, 4 * n + 5):
            if low[k][0] < best[0]:
                best = low[k]
        low[n] = best
    return err, bytes(v for t in low for v in (t[1], t[2])), struct.pack("<ff", hi, lo)


def slopes(H):
    out = np.zeros((SIDE + 1, SIDE + 1, 3), dtype=np.float32)
    for r in range(SIDE + 1):
        for c in range(SIDE + 1):
            h = H[r, c]
            right = H[r, c + 1] if c < SIDE else h
            up = H[r - 1, c] if r > 0 else h
            left = H[r, c - 1] if c > 0 else h
            down = H[r + 1, c] if r < SIDE else h
            out[r, c] = ((right - left) / F(96.0), (up - down) / F(96.0), F(-2.0))
    return out


X0, Y1 = F(-1000.5), F(777.25)  # the terrain rectangle's left and top edges


def vertices(H, cx, cy):
    """33 x 33 x 8 f32 (row, column): position, slope, u, v of chunk (cx, cy)."""
    t0, t32 = F(1.0) / F(2048.0), F(2047.0) / F(2048.0)
    uv = [t0] + [t0 + F(i) / F(32.0) * (t32 - t0) for i in range(1, 32)] + [t32]
    ox = X0 + F(96.0) * F(32.0) * F(cx)
    oy = Y1 - F(96.0) * F(32.0) * F(cy)
    sl = slopes(H)
    out = np.zeros((33, 33, 8), dtype=np.float32)
    for r in range(33):
        for c in range(33):
            s, h = sl[32 * cy + r, 32 * cx + c], H[32 * cy + r, 32 * cx + c]
            out[r, c] = (ox + F(96.0) * F(c), oy - F(96.0) * F(r), h, s[0], s[1], s[2], uv[c], uv[r])
    return out


def near_vertices(H, cx, cy):
    """4096 x 14 words of chunk (cx, cy)'s near-detail vertices: position,
    slope (f32), 24 zero bytes where the atlas layers go, u, v (f32)."""
    ox = X0 + F(96.0) * F(32.0) * F(cx)
    oy = Y1 - F(96.0) * F(32.0) * F(cy)
    sl = slopes(H)
    out = bytearray()
    for r in range(32):
        for c in range(32):
            x, y = ox + F(96.0) * F(c), oy - F(96.0) * F(r)
            for dr in (0, 1):
                for dc in (0, 1):
                    sc, sr = 32 * cx + c + dc, 32 * cy + r + dr
                    px = x + F(96.0) if dc else x
                    py = y - F(96.0) if dr else y
                    s = sl[sr, sc]
                    out += np.array([px, py, H[sr, sc], s[0], s[1], s[2]], dtype=np.float32).tobytes()
                    out += bytes(24)
                    out += np.array([F(c + dc) / F(32.0), F(r + dr) / F(32.0)], dtype=np.float32).tobytes()
    return bytes(out)


def main():
    out, style, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = np.random.default_rng(seed)
    if style == "rough":
        base = np.cumsum(np.cumsum(rng.normal(0, 8, (SIDE, SIDE)), 0), 1)
        H = (base + rng.normal(0, 30, (SIDE, SIDE))).astype(np.float32)
    elif style == "steep":
        H = (rng.random((SIDE, SIDE)) * 4.0e6 - 2.0e6).astype(np.float32)
    else:
        H = rng.choice(np.array([-50.0, 0.0, 12.5, 300.0], dtype=np.float32), (SIDE, SIDE))
    H = np.vstack([H, H[-1:]])
    H = np.hstack([H, H[:, -1:]]).astype(np.float32)
    angle = 0.6981317  # 40 degrees
    records = {"heights": H.tobytes(), "slopes": slopes(H).tobytes(),
               "light": struct.pack("<ff", *light_direction(angle)),
               "intensity": intensity_rows(H, angle).tobytes(),
               "vertices": vertices(H, 1, 1).tobytes(),
               "near": near_vertices(H, 1, 0)}
    for cy in range(2):
        for cx in range(2):
            k = 2 * cy + cx
            records["error%d" % k], records["lowest%d" % k], records["extremes%d" % k] = chunk(H, cx, cy)
    with open(out, "wb") as f:
        for name, data in records.items():
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


if __name__ == "__main__":
    main()
