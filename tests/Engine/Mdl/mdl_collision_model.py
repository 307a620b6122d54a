#!/usr/bin/env python3
"""Collision geosets of a model and a float64 brute force of the queries on
them.

  mdl_collision_model.py model DIR   writes DIR/collision.mdl (bloated, with
                                     the geosets below) and
                                     DIR/collision_shapes.col (a collision
                                     container, fuzz seed style)
  mdl_collision_model.py check FILE  checks the client's answers

The geosets: (1) a 16 x 16 height field, (2) 60 random triangles of both
windings above it, (3) a small grid far away. A result line starts with the
placement (the 3 x 4 model transform the client used, hex floats), then:
  alt x y z number | hit height
  ray ox oy oz dx dy dz limit | number distance
  foot x y z number width | n, then n world points (x y z)
The reference is Moeller-Trumbore in float64 over every triangle, keeping
the triangles that face the ray (the client's queries skip the others). Near
a triangle's edge single and double precision may disagree, so a hit is
checked against two brackets: the triangles met with barycentric margins of
+1e-5 (strict) and -1e-5 (loose); the client's distance must lie between the
nearest loose and the nearest strict hit (within 1e-3, and for the 12000
unit vertical rays four single-precision steps of their length more), and a
miss needs no strict hit. Footprints (a cylinder of the given width) must hold
every triangle that a dense vertical sampling of the disk meets, and only
triangles that face the ray and reach into the disk (within 1e-3). Prints "ok N".
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
import model  # noqa: E402

TOLERANCE = 1e-3
ABOVE = 12000.0


def geosets():
    rng = np.random.RandomState(7)
    out = []
    # (1) height field, triangles wound to face up (-z).
    n = 16
    xs = np.linspace(-30.0, 30.0, n)
    pos = [(x, y, float(-5.0 * np.sin(0.2 * x) * np.cos(0.15 * y) - 0.1 * x)) for y in xs for x in xs]
    idx = []
    for j in range(n - 1):
        for i in range(n - 1):
            a = j * n + i
            idx += [a, a + n + 1, a + 1, a, a + n, a + n + 1]
    out.append((idx, pos))
    # (2) random triangles of both windings above the field.
    pos, idx = [], []
    for t in range(60):
        c = rng.uniform([-25, -25, -40], [25, 25, -10])
        corners = c + rng.uniform(-4, 4, size=(3, 3))
        pos += [tuple(float(v) for v in p) for p in corners]
        idx += [3 * t, 3 * t + 1, 3 * t + 2]
    out.append((idx, pos))
    # (3) far away.
    pos = [(500.0 + x, 500.0 + y, -2.0) for y in (0.0, 4.0) for x in (0.0, 4.0)]
    out.append(([0, 3, 1, 0, 2, 3], pos))
    # Positions as the client holds them: IEEE single.
    return [(i, [tuple(float(np.float32(v)) for v in p) for p in q]) for i, q in out]


def write_model(directory):
    d_mesh, d_skel = {}, {}
    m, _ = model.mesh(d_mesh, collision=geosets())
    s, _ = model.skeleton(d_skel, extents=[(0, 30.0, 40.0, 0.0)], sequences=[(0, 1, 0, 0, 0, 0, 0, 0)])
    model.write_model(directory, "collision.mdl", m, s)
    # A collision container: flags, path points, extents and shapes.
    u32 = model.u32
    f32 = model.f32
    flags = u32(1) + u32(0x1000) + u32(0x4)
    path = u32(2) + u32(2) + b"".join(bytes([k, 1, 2, 3]) + f32(k) + f32(2 * k) + f32(-k) for k in (1, 2))
    extents = u32(1) + u32(2) + u32(0) + f32(3.0) + f32(4.0) + f32(0.0) + u32(1) + f32(5.0) + f32(6.0) + f32(1.0)
    shapes = u32(1) + u32(3)
    for t, k in ((0, 1), (7, 2), (4, 2)):
        shapes += u32(t) + u32(k) + b"".join(f32(v) for _ in range(k) for v in (0.0, 0.0, -1.0, float(t)))
    with open(os.path.join(directory, "collision_shapes.col"), "wb") as f:
        f.write(model.riff(2, [(4012, flags), (4004, path), (4007, extents), (4011, shapes)]))


def hexfloats(words):
    return [struct.unpack(">f", bytes.fromhex(w))[0] for w in words]


def world_triangles(transform):
    m = np.array(transform, dtype=np.float64).reshape(3, 4)
    out = []
    for idx, pos in geosets():
        p = np.array(pos, dtype=np.float64) @ m[:, :3].T + m[:, 3]
        out.append(p[np.array(idx, dtype=np.int64).reshape(-1, 3)])
    return out


def moeller_trumbore(tris, origin, direction, margin):
    """Distances (inf for none) of the ray against the triangles facing it,
    barycentric coordinates required to be at least margin."""
    o = np.asarray(origin, dtype=np.float64)
    d = np.asarray(direction, dtype=np.float64)
    p0, p1, p2 = tris[:, 0], tris[:, 1], tris[:, 2]
    e1, e2 = p1 - p0, p2 - p0
    facing = np.cross(e1, e2) @ d <= 0.0
    h = np.cross(d, e2)
    a = (e1 * h).sum(axis=1)
    ok = facing & (np.abs(a) > 1e-12)
    f = np.where(ok, 1.0 / np.where(ok, a, 1.0), 0.0)
    s = o - p0
    u = f * (s * h).sum(axis=1)
    q = np.cross(s, e1)
    v = f * (q @ d)
    t = f * (e2 * q).sum(axis=1)
    hit = ok & (u >= margin) & (v >= margin) & (u + v <= 1.0 - margin) & (t >= 0.0)
    return np.where(hit, t, np.inf)


def bracket(tris, origin, direction):
    return (moeller_trumbore(tris, origin, direction, 1e-5).min(),
            moeller_trumbore(tris, origin, direction, -1e-5).min())


def check_altitude(tris, args, result, tol):
    x, y, z, number = float(args[0]), float(args[1]), float(args[2]), int(args[3])
    hit, height = int(result[0]), float(result[1])
    oz = float(np.float32(np.float32(z) - np.float32(ABOVE)))
    if number > len(tris):
        return None if hit == 0 else "a geoset past the count answered"
    strict, loose = bracket(tris[number - 1], (x, y, oz), (0.0, 0.0, 1.0))
    if not hit:
        return None if strict == np.inf else "missed, want %.4f" % (oz + strict)
    if loose == np.inf:
        return "hit %.4f where nothing lies" % height
    if not (oz + loose - tol <= height <= oz + strict + tol):
        return "height %.5f, want %.5f (..%.5f)" % (height, oz + loose, oz + strict)
    return None


def check_ray(tris, args, result, tol):
    o = [float(v) for v in args[0:3]]
    d = [float(v) for v in args[3:6]]
    limit = float(args[6])
    number, distance = int(result[0]), float(result[1])
    for k, g in enumerate(tris):
        strict, loose = bracket(g, o, d)
        if k + 1 == number:
            if not (loose - tol <= distance <= min(strict, limit) + tol):
                return "geoset %d at %.5f, want %.5f (..%.5f)" % (number, distance, loose, strict)
            return None
        if strict < limit - tol:
            return "geoset %d hit at %.5f was passed over (got %d)" % (k + 1, strict, number)
    return None if number == 0 else "number %d" % number


def disk_distance(corners, c):
    """The distance in the plane from c to the triangle of three (x, y)
    corners (0 inside)."""
    signs = []
    for i in range(3):
        a, b = corners[i], corners[(i + 1) % 3]
        signs.append((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]))
    if all(v >= 0 for v in signs) or all(v <= 0 for v in signs):
        return 0.0
    best = np.inf
    for i in range(3):
        a, b = corners[i], corners[(i + 1) % 3]
        e = b - a
        t = np.clip(np.dot(c - a, e) / max(np.dot(e, e), 1e-30), 0.0, 1.0)
        best = min(best, float(np.linalg.norm(a + t * e - c)))
    return best


def check_footprint(tris, args, result):
    x, y, z, number, width = float(args[0]), float(args[1]), float(args[2]), int(args[3]), float(args[4])
    count = int(result[0])
    pts = np.array([float(v) for v in result[1:]], dtype=np.float64).reshape(-1, 3)
    if count != len(pts) or count % 3:
        return "point count %d" % count
    if number > len(tris):
        return None if count == 0 else "a geoset past the count gave points"
    g = tris[number - 1]
    # The client's triangles by their corners.
    got = set()
    for t in range(count // 3):
        corners = pts[3 * t:3 * t + 3]
        dist = np.abs(g - corners[None]).max(axis=(1, 2))
        k = int(dist.argmin())
        if dist[k] > 1e-3:
            return "footprint triangle %d is none of the geoset's" % t
        got.add(k)
    # Dense vertical sampling of the disk.
    step = max(width / 40.0, 1e-3)
    offs = np.arange(-width, width + step / 2, step) if width > 0 else np.array([0.0])
    met = set()
    for dx in offs:
        for dy in offs:
            if dx * dx + dy * dy > width * width:
                continue
            t = moeller_trumbore(g, (x + dx, y + dy, z - ABOVE), (0.0, 0.0, 1.0), 1e-5)
            met.update(int(k) for k in np.nonzero(t < np.inf)[0])
    missing = met - got
    if missing:
        return "sampling meets triangles %s the footprint lacks" % sorted(missing)[:5]
    facing = np.cross(g[:, 1] - g[:, 0], g[:, 2] - g[:, 0])[:, 2] <= 0.0
    for k in got:
        if not facing[k]:
            return "footprint holds triangle %d facing away" % k
        if width == 0 and moeller_trumbore(g[k:k + 1], (x, y, z - ABOVE), (0, 0, 1), -1e-5)[0] == np.inf:
            return "footprint holds triangle %d the ray misses" % k
        if width > 0 and disk_distance(g[k][:, :2], np.array([x, y])) > width + 1e-3:
            return "footprint holds triangle %d outside the cylinder" % k
    return None


def check(path):
    errors, n = [], 0
    for line in open(path):
        parts = line.split("|")
        if len(parts) != 3:
            continue
        placement, query, result = parts[0].split(), parts[1].split(), parts[2].split()
        tris = world_triangles(hexfloats(placement))
        kind = query[0]
        if kind == "alt":
            # The vertical ray is 12000 units long: single precision spaces
            # its distances about 1e-3 apart, so a few of those steps more.
            e = check_altitude(tris, query[1:], result, TOLERANCE + 4 * float(np.spacing(np.float32(ABOVE))))
        elif kind == "ray":
            e = check_ray(tris, query[1:], result, TOLERANCE)
        else:
            e = check_footprint(tris, query[1:], result)
        if e:
            errors.append("line %d (%s): %s" % (n + 1, kind, e))
        n += 1
    if errors:
        print("\n".join(errors[:20]))
        return 1
    print("ok %d" % n)
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "model":
        write_model(sys.argv[2])
        sys.exit(0)
    sys.exit(check(sys.argv[2]))
