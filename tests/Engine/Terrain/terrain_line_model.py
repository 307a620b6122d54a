"""A float64 walk of the terrain's line profile over the triangles drawn
now, written from the description of the walk, never from the C++ code.

usage: terrain_line_model.py OUT TRIANGLES LINES BUILT X0 Y0 X1 Y1
TRIANGLES holds every drawn triangle of the built chunks (f32 x 9 each, in
world units); LINES the lines (f32 from x, from y, to x, to y each); BUILT a
string of 0 and 1, one a chunk in rows from the north (1 built); X0 Y0 X1 Y1
the terrain's rectangle (3072-unit chunks, 96-unit samples).

The walk: the line is clipped to the rectangle (when it misses it the
profile is the two points (from, 0) and (to, 0)); its first point is where it
starts or enters, at the altitude of a radius-1 disc over the drawn
triangles (full-resolution cells of chunks not built count there too, so
this model takes the start in a built chunk). Each built chunk the line
crosses, in order, is walked from where the line enters it: in the triangle
under the position, the remaining segment's crossings with the three edges
(parallel edges by their overlap) give the entry (smallest segment
fraction) and the exit (largest); the entry point on its edge, z along the
edge, is a point of the profile, and so is the exit when it lies on another
edge (one unit inside a triangle only the exit lies ahead, so this adds the
first triangle's exit where a chunk's walk starts on its edge); the
position moves to the exit and one
unit further along the line, the remaining segment shrinks likewise, and
the walk continues in the triangle found there, until the position leaves
the chunk, the remaining length falls below sqrt(10) or the segment ends
inside a triangle (its end point, z on the triangle's plane, is the last
point). Points within 0.1 of the next on every axis are dropped, the last
kept.

Writes records (name length u8, name, byte count u32, bytes): "result" one
f64 a line (1 when it entered the terrain), and "line<i>" n x 3 f64.
"""
import math
import sys

import numpy as np

from terrain_query_model import disc_altitude, write

CHUNK = 3072.0


def contains(t, p):
    s = [(t[(k + 1) % 3][0] - t[k][0]) * (p[1] - t[k][1]) - (t[(k + 1) % 3][1] - t[k][1]) * (p[0] - t[k][0])
         for k in range(3)]
    return all(v <= 1e-9 for v in s) or all(v >= -1e-9 for v in s)


def cross(v, e, p, r):
    """The edge v + e against the segment p + r (2D): ((e0, e1), (u0, u1))
    or None."""
    d = e[0] * r[1] - e[1] * r[0]
    if d != 0:
        f = (r[0] * (v[1] - p[1]) - r[1] * (v[0] - p[0])) / d
        u = (e[0] * (v[1] - p[1]) - (v[0] - p[0]) * e[1]) / d
        # A position on the edge crosses it at u = 0, up to rounding.
        eps = 1e-9
        if -eps <= f <= 1 + eps and -eps <= u <= 1 + eps:
            f, u = min(1.0, max(0.0, f)), min(1.0, max(0.0, u))
            return (f, f), (u, u)
        return None
    axis = 0 if e[0] != 0 else 1
    other = 1 - axis
    # Off the edge's line: no crossing.
    along = (p[axis] - v[axis]) / e[axis]
    if abs(v[other] + along * e[other] - p[other]) > 1e-4:
        return None
    g = p[axis] - v[axis]
    if r[axis] == 0:
        return None
    edge = sorted((g / e[axis], (g + r[axis]) / e[axis]))
    seg = sorted((-g / r[axis], (e[axis] - g) / r[axis]))
    clamp = lambda a: tuple(min(1.0, max(0.0, v)) for v in a)  # noqa: E731
    return clamp(edge), clamp(seg)


def plane_z(t, x, y):
    n = np.cross(t[1] - t[0], t[2] - t[1])
    return (np.dot(n, t[0]) - n[0] * x - n[1] * y) / n[2]


def walk_chunk(tris, box, p, r, out):
    x0, y0, x1, y1 = box
    local = (min(max(p[0], x0), x1), min(max(p[1], y0), y1))
    cur = next((t for t in tris if contains(t, local)), None)
    assert cur is not None, "no drawn triangle under the position"
    for _ in range(1000):
        if r[0] * r[0] + r[1] * r[1] < 10:
            return
        crossings = []
        for k in range(3):
            v, e = cur[k], cur[(k + 1) % 3] - cur[k]
            c = cross(v[:2], e[:2], p, r)
            if c is not None:
                crossings.append((k, c))
        if not crossings:
            x, y = p[0] + r[0], p[1] + r[1]
            out.append((x, y, plane_z(cur, x, y)))
            return
        a = min(crossings, key=lambda c: c[1][1][0])
        b = max(crossings, key=lambda c: c[1][1][1])
        va, ea = cur[a[0]], cur[(a[0] + 1) % 3] - cur[a[0]]
        out.append(tuple(va + a[1][0][0] * ea))
        vb, eb = cur[b[0]], cur[(b[0] + 1) % 3] - cur[b[0]]
        if b[0] != a[0]:
            out.append(tuple(vb + b[1][0][1] * eb))
        u_max = b[1][1][1]
        p = (vb + b[1][0][1] * eb)[:2]
        r = (1 - u_max) * r
        length = math.hypot(r[0], r[1])
        if length > 0:
            unit = r / length
            p, r = p + unit, r - unit
        if p[0] > x1 or p[0] < x0 or p[1] > y1 or p[1] < y0:
            return
        nxt = next((t for t in tris if contains(t, p)), None)
        if nxt is not None and u_max >= 0 and nxt is not cur:
            cur = nxt
        else:
            p, r = p + r, np.zeros(2)
    raise AssertionError("more than 1000 steps in a chunk")


def clip(frm, to, rect):
    """The line's parameter interval inside the rectangle, or None."""
    lo, hi = 0.0, 1.0
    for axis, (a, b) in enumerate(((rect[0], rect[2]), (rect[1], rect[3]))):
        d = to[axis] - frm[axis]
        if d == 0:
            if not a <= frm[axis] <= b:
                return None
            continue
        t0, t1 = sorted(((a - frm[axis]) / d, (b - frm[axis]) / d))
        lo, hi = max(lo, t0), min(hi, t1)
    return (lo, hi) if lo < hi else None


def profile(tris, chunk_of, built, chunks_x, frm, to, rect):
    span = clip(frm, to, rect)
    if span is None:
        return 0, [(frm[0], frm[1], 0.0), (to[0], to[1], 0.0)]
    start = frm + span[0] * (to - frm)
    raw = [(start[0], start[1], disc_altitude(tris, start[0], start[1], 1.0, 0, rect)[1])]
    # The chunks the line crosses, in order along it.
    visits = []
    for index, ok in enumerate(built):
        cx, cy = index % chunks_x, index // chunks_x
        box = (rect[0] + CHUNK * cx, rect[3] - CHUNK * (cy + 1), rect[0] + CHUNK * (cx + 1), rect[3] - CHUNK * cy)
        inside = clip(frm, to, box)
        if inside is not None and inside[1] > span[0]:
            visits.append((max(inside[0], span[0]), ok, index, box))
    for t_in, ok, index, box in sorted(visits):
        if not ok:
            continue
        p = frm + t_in * (to - frm)
        walk_chunk(tris[chunk_of == index], box, p, to - p, raw)
    out = []
    for i, q in enumerate(raw):
        if i + 1 == len(raw) or any(abs(q[k] - raw[i + 1][k]) > 0.1 for k in range(3)):
            out.append(q)
    if len(out) < 2:
        out = [(frm[0], frm[1], 0.0), (to[0], to[1], 0.0)]
    return 1, out


def main():
    out, tris_file, lines_file, built = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    rect = tuple(float(v) for v in sys.argv[5:9])
    tris = np.fromfile(tris_file, dtype=np.float32).astype(np.float64).reshape(-1, 3, 3)
    lines = np.fromfile(lines_file, dtype=np.float32).astype(np.float64).reshape(-1, 4)
    chunks_x = int(round((rect[2] - rect[0]) / CHUNK))
    centre = tris.mean(axis=1)
    chunk_of = (np.floor((centre[:, 0] - rect[0]) / CHUNK) +
                chunks_x * np.floor((rect[3] - centre[:, 1]) / CHUNK)).astype(np.int64)
    records, results = [], []
    for i, line in enumerate(lines):
        result, points = profile(tris, chunk_of, [c == "1" for c in built], chunks_x, line[:2], line[2:], rect)
        results.append(result)
        records.append(("line%d" % i, np.array(points, dtype=np.float64).tobytes()))
    write(out, [("result", np.array(results, dtype=np.float64).tobytes())] + records)


if __name__ == "__main__":
    main()
