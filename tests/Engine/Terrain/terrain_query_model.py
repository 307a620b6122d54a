"""A float64 brute force of the terrain's disc altitude and of its ray and
segment hits over every full-resolution triangle, written from the
geometry, never from the C++ code.

usage: terrain_query_model.py OUT SEED FLOOR
   or: terrain_query_model.py OUT drawn TRIANGLES DISCS X0 Y0 X1 Y1
The terrain is 64 x 64 samples (2 x 2 chunks, the generated world's heights)
plus the extra column and row, which repeat the last ones; its rectangle
runs from x -3000 and up to y 2000. Every cell is cut from its north-east to
its south-west corner; z grows downward, so the highest ground is the
smallest z and the upper faces' normals point towards -z. FLOOR 1 adds the
plane z = 0 over the rectangle.

Altitude of a disc: over every triangle that meets the closed disc, the
smallest z of its part inside the disc (its corners inside, where its edges
cross the circle, the plane's highest point on the rim when that lies in the
triangle); the normal is the normalised sum of those triangles' unit
normals. Radii below 1 count as 1. With the floor, ground below z = 0 is
held at 0 with the normal (0, 0, -1).

Segment hit: the smallest fraction at which the segment meets an upper face
of a triangle (its point inside the triangle, edges included) or, with the
floor, the plane z = 0 from above inside the rectangle.

Writes records (name length u8, name, byte count u32, bytes) to OUT:
"heights" 65 x 65 f32 rows; "rect" 4 f32; "discs" n x 3 f32 (x, y, r);
"altitudes" n x 5 f64 (result, altitude, normal); "segments" m x 6 f32;
"hits" m x 2 f64 (hit, fraction).
The second form takes the triangles drawn now (TRIANGLES: f32 x 9 each, in
world units) and the discs (DISCS: f32 x 3 each) over a terrain of the given
rectangle and writes only "altitudes", the same brute force over those
triangles.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
from chunks_terrain import random_heights  # noqa: E402

SIDE = 64
STEP = 96.0
X0, Y1 = -3000.0, 2000.0
RECT = (X0, Y1 - STEP * SIDE, X0 + STEP * SIDE, Y1)


def triangles(h):
    """Every cell's two triangles (NW, NE, SW) and (NE, SE, SW): (n, 3, 3)."""
    out = []
    for r in range(SIDE):
        for c in range(SIDE):
            x, y = X0 + STEP * c, Y1 - STEP * r
            nw = (x, y, h[r, c])
            ne = (x + STEP, y, h[r, c + 1])
            sw = (x, y - STEP, h[r + 1, c])
            se = (x + STEP, y - STEP, h[r + 1, c + 1])
            out.append((nw, ne, sw))
            out.append((ne, se, sw))
    return np.array(out, dtype=np.float64)


def unit_normal(t):
    a, b, c = t
    n = np.cross(c - b, a - b)
    return n / np.linalg.norm(n)


def inside2d(t, p, eps=0.0):
    s = [np.cross(t[(k + 1) % 3][:2] - t[k][:2], p - t[k][:2]) for k in range(3)]
    return all(v <= eps for v in s) or all(v >= -eps for v in s)


def dist2d_point_segment(p, a, b):
    d = b - a
    t = np.clip(np.dot(p - a, d) / np.dot(d, d), 0.0, 1.0)
    return np.linalg.norm(a + t * d - p)


def disc_altitude(tris, cx, cy, r, floor, rect=RECT):
    r = max(r, 1.0)
    x0, y0, x1, y1 = rect
    if not (min(cx + r, x1) > max(cx - r, x0) and min(cy + r, y1) > max(cy - r, y0)):
        return 0, 0.0, (0.0, 0.0, 0.0)
    centre = np.array([cx, cy])
    best = np.inf
    nsum = np.zeros(3)
    touched = False
    lo, hi = tris[:, :, :2].min(axis=1), tris[:, :, :2].max(axis=1)
    near = np.all((lo <= centre + r) & (hi >= centre - r), axis=1)
    for t in tris[near]:
        if not inside2d(t, centre):
            if min(dist2d_point_segment(centre, t[k][:2], t[(k + 1) % 3][:2]) for k in range(3)) > r:
                continue
        touched = True
        n = unit_normal(t)
        nsum += n
        cands = [p[2] for p in t if np.hypot(p[0] - cx, p[1] - cy) <= r]
        for k in range(3):
            a, b = t[k], t[(k + 1) % 3]
            e = b - a
            qa = e[0] ** 2 + e[1] ** 2
            qb = 2 * ((a[0] - cx) * e[0] + (a[1] - cy) * e[1])
            qc = (a[0] - cx) ** 2 + (a[1] - cy) ** 2 - r * r
            disc = qb * qb - 4 * qa * qc
            if disc >= 0:
                for s in ((-qb - np.sqrt(disc)) / (2 * qa), (-qb + np.sqrt(disc)) / (2 * qa)):
                    if 0 <= s <= 1:
                        cands.append(a[2] + s * e[2])
        slope = np.hypot(n[0], n[1])
        if slope > 0:
            # The plane's gradient; against it the ground rises fastest.
            g = -n[:2] / n[2]
            p = centre - r * g / np.linalg.norm(g)
            if inside2d(t, p):
                zc = t[0][2] + g[0] * (cx - t[0][0]) + g[1] * (cy - t[0][1])
                cands.append(zc - r * np.linalg.norm(g))
        else:
            cands.append(t[0][2])
        best = min(best, min(cands))
    result = 1 if touched else 0
    normal = nsum / np.linalg.norm(nsum) if touched else np.zeros(3)
    if floor and best > 0:
        return 1, 0.0, (0.0, 0.0, -1.0)
    if not touched:
        return 0, 0.0, (0.0, 0.0, 0.0)
    return result, best, tuple(normal)


def segment_hit(tris, normals, frm, to, floor):
    d = to - frm
    best = np.inf
    denom = normals @ d
    with np.errstate(divide="ignore", invalid="ignore"):
        s = np.einsum("ij,ij->i", normals, tris[:, 0] - frm) / denom
    for k in np.nonzero((denom < 0) & (s >= 0) & (s <= 1))[0]:
        if s[k] < best and inside2d(tris[k], (frm + s[k] * d)[:2], 1e-9):
            best = s[k]
    if floor and d[2] > 0 and frm[2] <= 0 <= to[2]:
        f = -frm[2] / d[2]
        p = frm + f * d
        if RECT[0] <= p[0] < RECT[2] and RECT[1] <= p[1] < RECT[3]:
            best = min(best, f)
    return (1, best) if np.isfinite(best) else (0, 0.0)


def write(out, records):
    with open(out, "wb") as f:
        for name, data in records:
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


def drawn(out, triangles_file, discs_file, rect):
    tris = np.fromfile(triangles_file, dtype=np.float32).astype(np.float64).reshape(-1, 3, 3)
    discs = np.fromfile(discs_file, dtype=np.float32).reshape(-1, 3)
    alts = [(res, alt) + tuple(n) for res, alt, n in
            (disc_altitude(tris, float(x), float(y), float(r), 0, rect) for x, y, r in discs)]
    write(out, [("altitudes", np.array(alts, dtype=np.float64).tobytes())])


def main():
    if sys.argv[2] == "drawn":
        drawn(sys.argv[1], sys.argv[3], sys.argv[4], tuple(float(v) for v in sys.argv[5:9]))
        return
    out, seed, floor = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = np.random.default_rng(seed)
    rows = random_heights(SIDE, SIDE, rng, 600).astype(np.float32)
    h = np.zeros((SIDE + 1, SIDE + 1), dtype=np.float32)
    h[:SIDE, :SIDE] = rows
    h[SIDE, :SIDE] = rows[SIDE - 1]
    h[:, SIDE] = h[:, SIDE - 1]
    tris = triangles(h.astype(np.float64))
    normals = np.array([unit_normal(t) for t in tris])

    discs = []
    for _ in range(40):
        x = rng.uniform(RECT[0] - 200, RECT[2] + 200)
        y = rng.uniform(RECT[1] - 200, RECT[3] + 200)
        r = float(rng.choice([0.0, 0.5, rng.uniform(1, 60), rng.uniform(60, 400)]))
        discs.append((x, y, r))
    discs = np.array(discs, dtype=np.float32)
    alts = [(res, alt) + tuple(n) for res, alt, n in
            (disc_altitude(tris, float(x), float(y), float(r), floor) for x, y, r in discs)]

    segments = []
    for k in range(60):
        a = (rng.uniform(RECT[0] - 500, RECT[2] + 500), rng.uniform(RECT[1] - 500, RECT[3] + 500))
        b = (a[0] + rng.uniform(-4000, 4000), a[1] + rng.uniform(-4000, 4000))
        if k % 4 == 0:
            b = a  # straight down
        za, zb = rng.uniform(-2500, -800), rng.uniform(200, 2500)
        if k % 7 == 3:
            za, zb = zb, za  # upwards: only back faces
        segments.append((a[0], a[1], za, b[0], b[1], zb))
    segments = np.array(segments, dtype=np.float32)
    hits = [segment_hit(tris, normals, s[:3].astype(np.float64), s[3:].astype(np.float64), floor)
            for s in segments]

    records = [("heights", h.tobytes()), ("rect", np.array(RECT, dtype=np.float32).tobytes()),
               ("discs", discs.tobytes()), ("altitudes", np.array(alts, dtype=np.float64).tobytes()),
               ("segments", segments.tobytes()), ("hits", np.array(hits, dtype=np.float64).tobytes())]
    write(out, records)


if __name__ == "__main__":
    main()
