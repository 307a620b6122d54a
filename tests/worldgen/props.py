#!/usr/bin/env python3
"""The Props chunk of a map in its compact ("Stripped") and full
("Bloated") forms, and a model of the expansion between them: the angle and
scale codes decoded in IEEE single (numpy float32), the compact path points
made absolute, and the props' pathing outlines placed in the world (turned
by the forward vector, scaled, moved, snapped to whole units, thinned within
2 units, planes and links numbered over the whole map).

Written from the chunk's description only, never from the C++ reader.

For other generators:
  Prop(name, position, angles=(0, 0, 0), scale=128, flags=0, points=())
      one placement: name is an index into the chunk's dependency list,
      angles the three angle codes (0..255), scale the scale code, points
      the compact path points {dx, dy} (signed 16-bit offsets).
  props_chunk_compact(props, ids=(), textures=None, version=17) -> bytes
      the compact chunk: ids a list of (id, ordinal), textures None (no
      texture record) or a list of (ordinal, name index).
  props_chunk_full(props, ids=(), textures=None, version=17, names=(),
                   shapes=None) -> bytes
      the full chunk the expansion makes of the same props (version 17
      whatever version is asked of the compact one): shapes maps a model
      name (compared without case) to (shape points, extent records) as
      collision_stream takes them; a name without shape gives radius 0.
  props_chunk(props=(), ids=(), textures=None, deps=None, shapes=None)
      -> worldgen.Chunk with both forms (registered for chunk type 4).
  collision_stream(points, extents) -> bytes
      a model's collision stream (container type 2) with the path shape
      chunk 4004 (points: (plane, flags, link, target plane, x, y, z)) and
      the extents chunk 4007 (extents: (kind, radius, top, bottom)).

Usage: props.py OUT_DIR   writes the expansion cases the C++ tests compare
  with: caseN.compact, caseN.full, caseN.names (one dependency name a line;
  the names are files written beside them) and the collision files.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import worldgen as wg  # noqa: E402
from worldgen import u8, u16, u32, f32  # noqa: E402

MAGIC = 0x39583392
VERSION = 17
F = np.float32
END_TAG = 0xFF
SHAPE_CHUNK, EXTENT_CHUNK = 4004, 4007


class Prop:
    def __init__(self, name, position, angles=(0, 0, 0), scale=128, flags=0, points=()):
        self.name = name
        self.position = tuple(F(v) for v in position)
        self.angles = tuple(angles)
        self.scale = scale
        self.flags = flags
        self.points = list(points)


# ---------------------------------------------------------------------------
# Decoding, in IEEE single.
# ---------------------------------------------------------------------------
ANGLE_STEP = F(6.2831855) / F(256)
SCALE_MIN = F(0.0078125)
SCALE_STEP = (F(2.0) - SCALE_MIN) / F(256)


def decode_scale(code):
    return F(F(code) * SCALE_STEP + SCALE_MIN)


def _sin(a):
    return F(np.sin(np.float64(a)))


def _cos(a):
    return F(np.cos(np.float64(a)))


def decode_angles(codes):
    """(up, forward) of the three angle codes."""
    a, b, c = (F(F(k) * ANGLE_STEP) for k in codes)
    ca, sa, cb, sb, cc, sc = _cos(a), _sin(a), _cos(b), _sin(b), _cos(c), _sin(c)
    up = (F(-ca * sb), F(-sa), F(-ca * cb))
    forward = (F(sc * cb - F(sa * sb) * cc), F(ca * cc), F(F(-sb) * sc - F(sa * cb) * cc))
    return up, forward


# ---------------------------------------------------------------------------
# The compact form.
# ---------------------------------------------------------------------------
def _pairs(pairs):
    return u16(len(pairs)) + b"".join(u16(a) + u16(b) for a, b in pairs)


def props_chunk_compact(props, ids=(), textures=None, version=VERSION):
    out = bytearray(u32(MAGIC) + u8(version))
    body = bytearray(u16(len(props)))
    for p in props:
        body += u16(p.name) + b"".join(f32(float(v)) for v in p.position)
        body += bytes(p.angles) + u8(p.scale) + u8(p.flags) + u8(len(p.points))
        body += b"".join(struct.pack("<hh", dx, dy) for dx, dy in p.points)
    out += wg.tag(wg.FORM_STRIPPED, 0, bytes(body))
    out += wg.tag(wg.FORM_STRIPPED, 4, _pairs(ids))
    if textures is not None:
        out += wg.tag(wg.FORM_STRIPPED, 6, u8(0) + _pairs(textures))
    out += wg.tag(wg.FORM_STRIPPED, END_TAG, b"")
    return bytes(out)


# ---------------------------------------------------------------------------
# The pathing build.
# ---------------------------------------------------------------------------
def _rsqrt_table():
    def top(j):
        m = 1.0 + ((j % 128) + 1) / 128.0
        return m if j >= 128 else 2.0 * m
    t = []
    for j in range(256):
        bits = struct.unpack("<I", struct.pack("<f", 1.0 / (top(j) ** 0.5)))[0]
        t.append((bits - (0x3F000000 if j >= 128 else 0x3E800000)) & 0xFFFFFFFF)
    return t


RSQRT = _rsqrt_table()


def fast_rsqrt(x):
    """The table approximation of 1 / sqrt(x) the build thins with."""
    a = struct.unpack("<I", struct.pack("<f", float(x)))[0]
    r = (RSQRT[(a >> 16) & 0xFF] - ((a >> 24) << 23) + 0x5E800000) & 0xFFFFFFFF
    return F(struct.unpack("<f", struct.pack("<I", r))[0])


def round_int(x):
    """Whole-unit rounding: the nearest integer, ties to even, in single."""
    biased = F(F(x) + F(14680064.0))
    return (struct.unpack("<I", struct.pack("<f", float(biased)))[0] & 0x3FFFFF) - 0x200000


ROUND_LIMIT = 2097151.0


def thin(points):
    """Runs of points with equal attributes whose dropped points lie within
    2 units of the line from the run's first point to the point after."""
    out, i, n = [], 0, len(points)
    while i < n:
        a = points[i]
        i += 1
        out.append(a)
        if a[1] & 3:
            continue
        while i + 1 < n:
            p, s = points[i], points[i + 1]
            if p[1] & 2 or p[1] != a[1] or p[0] != a[0] or p[2] != a[2]:
                break
            dx, dy = F(s[4] - a[4]), F(s[5] - a[5])
            inv = fast_rsqrt(F(F(dx * dx) + F(dy * dy)))
            nx, ny = F(-dy * inv), F(dx * inv)
            d = abs(F(F(F(p[4] - a[4]) * nx) + F(F(p[5] - a[5]) * ny)))
            if not d < F(2.0):
                break
            i += 1
    return out


class PathBuild:
    """The build state over one chunk; points are (x, y, z, plane, flags,
    link, target plane)."""

    def __init__(self):
        self.plane_base = 0
        self.link_base = 0
        self.owners = []
        self.ground = []
        self.planes = []

    def place_shape(self, shape, position, forward, s, ordinal):
        fx, fy = forward[0], forward[1]
        px, py, pz = position
        last = (float("inf"), float("inf"), float("inf"), 255, 0)
        high_link = high_plane = 0
        for plane, flags, link, target, lx, ly, lz in thin(shape):
            lx, ly, lz = F(lx), F(ly), F(lz)
            wx = F(F(F(F(lx * fy) + F(ly * fx)) * s) + px)
            wy = F(F(F(F(ly * fy) - F(lx * fx)) * s) + py)
            if not (abs(wx) <= ROUND_LIMIT and abs(wy) <= ROUND_LIMIT):
                raise ValueError("placement beyond whole units")
            x, y, z = F(round_int(wx)), F(round_int(wy)), F(F(s * lz) + pz)
            if (x, y, z, plane) == last[:4] and not last[4] & 2:
                continue
            rec = [x, y, z, plane + self.plane_base if plane else 0, flags, 0, 0]
            if link:
                rec[5] = (link + self.link_base) & 0xFFFF
                rec[6] = (target + self.plane_base) & 0xFFFF if target else 0
                rec[4] |= 4
            (self.planes if plane else self.ground).append(tuple(rec))
            last = (x, y, z, plane, rec[4])
            high_link, high_plane = max(high_link, link), max(high_plane, plane)
        self.link_base = (self.link_base + high_link) & 0xFFFF
        if high_plane:
            last_plane = self.plane_base + high_plane
            self.owners += [0] * (last_plane + 1 - len(self.owners))
            for p in range(self.plane_base + 1, last_plane + 1):
                self.owners[p] = ordinal & 0xFFFF
            self.plane_base = last_plane

    def links(self):
        out = []
        for k, p in enumerate(self.ground):
            if p[4] & 4 and k + 1 < len(self.ground):
                out += [(p[0], p[1]), (self.ground[k + 1][0], self.ground[k + 1][1])]
        return out


def shape_radius(extents):
    for kind, radius, _, _ in extents:
        if kind == 0:
            return F(radius)
    return F(extents[-1][1]) if extents else F(0)


def expand(props, names=(), shapes=None):
    """The full records (dicts) and the build of the props, as the
    expansion makes them."""
    shapes = {k.lower(): v for k, v in (shapes or {}).items()}
    build = PathBuild()
    records = []
    for ordinal, p in enumerate(props):
        up, forward = decode_angles(p.angles)
        scale = decode_scale(p.scale)
        pts = [(F(p.position[0] + F(dx)), F(p.position[1] + F(dy))) for dx, dy in p.points]
        shape, extents = shapes.get(names[p.name].lower(), ((), ())) if p.name < len(names) else ((), ())
        for k, (x, y) in enumerate(pts):
            build.ground.append((x, y, F(0), 0, 2 if k + 1 == len(pts) else 0, 0, 0))
        radius = F(shape_radius(extents) * scale)
        if shape and not p.flags & 1:
            build.place_shape(shape, p.position, forward, scale, ordinal)
        records.append(dict(name=p.name, position=p.position, up=up, forward=forward, scale=scale,
                            radius=radius, flags=p.flags, points=pts))
    return records, build


def props_chunk_full(props, ids=(), textures=None, version=VERSION, names=(), shapes=None):
    del version  # the expansion always writes 17
    records, build = expand(props, names, shapes)
    T = wg.FORM_BLOATED
    out = bytearray(u32(MAGIC) + u8(VERSION))
    body = bytearray(u16(len(records)))
    for r in records:
        body += u16(r["name"]) + b"".join(f32(float(v)) for v in r["position"] + r["up"] + r["forward"])
        body += f32(float(r["scale"])) + f32(float(r["radius"])) + u8(r["flags"]) + u8(len(r["points"]))
        body += b"".join(f32(float(x)) + f32(float(y)) for x, y in r["points"])
    out += wg.tag(T, 0, bytes(body))
    pts = build.ground + build.planes
    out += wg.tag(T, 1, u32(len(pts)) + b"".join(
        f32(float(x)) + f32(float(y)) + f32(float(z)) + u32(pl) + u32(fl) + u16(li) + u16(tp)
        for x, y, z, pl, fl, li, tp in pts))
    out += wg.tag(T, 2, u32(len(build.owners)) + b"".join(u16(o) for o in build.owners))
    links = build.links()
    out += wg.tag(T, 3, u32(len(links)) + b"".join(f32(float(x)) + f32(float(y)) for x, y in links))
    out += wg.tag(T, 4, _pairs(ids))
    if textures is not None:
        out += wg.tag(T, 6, u8(0) + _pairs(textures))
    out += wg.tag(T, END_TAG, b"")
    return bytes(out)


def props_chunk(props=(), ids=(), textures=None, deps=None, shapes=None):
    props = list(props)
    return wg.Chunk(wg.PROPS, props_chunk_compact(props, ids, textures),
                    props_chunk_full(props, ids, textures, names=deps or (), shapes=shapes), deps=deps)


if wg.PROPS not in wg.WRITERS:
    wg.register_chunk(wg.PROPS, props_chunk)


# ---------------------------------------------------------------------------
# Model collision streams.
# ---------------------------------------------------------------------------
def collision_stream(points, extents):
    shape = u32(2) + u32(len(points)) + b"".join(
        bytes((pl, fl, li, tp)) + f32(x) + f32(y) + f32(z) for pl, fl, li, tp, x, y, z in points)
    ext = u32(1) + u32(len(extents)) + b"".join(u32(k) + f32(r) + f32(t) + f32(b) for k, r, t, b in extents)
    return wg.riff(2, [(SHAPE_CHUNK, shape), (EXTENT_CHUNK, ext if extents else b"")])


# ---------------------------------------------------------------------------
# The expansion cases.
# ---------------------------------------------------------------------------
def _cases():
    # A bridge: a ground run with a nearly straight middle, then planes 1 and
    # 3 with a link from the ground to plane 1.
    bridge = [(0, 0, 0, 0, -40.0, 0.0, 0.0), (0, 0, 0, 0, -20.0, 1.2, 0.0), (0, 0, 0, 0, 0.0, -0.7, 0.0),
              (0, 0, 0, 0, 20.0, 5.0, 0.0), (0, 2, 0, 0, 40.0, 0.0, 0.0),
              (1, 0, 1, 3, -30.0, 10.25, -12.0), (1, 2, 0, 0, 30.0, 10.75, -12.0),
              (3, 0, 0, 0, 0.0, 30.0, -20.0), (3, 2, 0, 0, 10.0, 30.0, -20.0),
              (0, 4, 2, 1, -50.0, -50.0, 0.0), (0, 2, 0, 0, -60.0, -50.0, 0.0)]
    bridge_ext = [(1, 99.0, 0.0, 0.0), (0, 48.5, 60.0, -2.0)]
    # A wall with runs that must not collapse (off the line by 2 or more)
    # and repeated points that are emitted once.
    wall = [(0, 0, 0, 0, 0.0, 0.0, 0.0), (0, 0, 0, 0, 10.0, 2.5, 0.0), (0, 0, 0, 0, 20.0, 0.0, 0.0),
            (0, 0, 0, 0, 20.0, 0.0, 0.0), (0, 1, 0, 0, 30.0, 0.3, 0.0), (0, 1, 0, 0, 30.0, 0.3, 0.0),
            (0, 2, 0, 0, 40.0, 0.0, 0.0)]
    wall_ext = [(2, 7.0, 1.0, 0.0)]
    # A deck: plane 1 a closed square with a seed in it, the ground walled
    # round its footprint, both east sides the link between them.
    square = [(60.0, -60.0), (60.0, 60.0), (-60.0, 60.0), (-60.0, -60.0), (60.0, -60.0)]
    deck = []
    for plane, target in ((0, 1), (1, 0)):
        for i, (x, y) in enumerate(square):
            first, last = i == 0, i == len(square) - 1
            deck.append((plane, 8 if first else (2 if last else 0), 1 if first else 0, target if first else 0, x, y,
                         -20.0 * plane))
    deck.append((1, 3, 0, 0, 0.0, 0.0, -20.0))
    deck_ext = [(1, 85.0, 0.0, 0.0)]
    files = {"Bridge.col": (bridge, bridge_ext), "wall.col": (wall, wall_ext), "bare.col": ([], []),
             "deck.col": (deck, deck_ext)}
    names = ["Bridge.col", "wall.col", "bare.col", "nothing_here.col", "deck.col"]
    cases = []
    # The documented cases: codes 0 and 255, angles (0, 0, 0), the path
    # point (-3, 5) at (100.5, 200.25).
    cases.append(([Prop(2, (100.5, 200.25, -7.0), (0, 0, 0), 0, 0, [(-3, 5)]),
                   Prop(2, (0.0, 0.0, 0.0), (255, 255, 255), 255, 0x80, [])], [(3, 1)], None, 17))
    # Shapes turned, scaled and shared by two props; version 18 in; ids and
    # textures; flag 0x01 keeps only the own points.
    cases.append(([Prop(0, (1000.0, -500.0, -30.0), (0, 0, 0), 128, 0, [(10, 10), (-10, 10)]),
                   Prop(0, (-700.0, 320.5, 0.0), (0, 0, 32), 192, 0x10, []),
                   Prop(1, (20.0, 40.0, 0.0), (0, 0, 64), 64, 0, []),
                   Prop(1, (250.0, 250.0, -5.0), (0, 0, 96), 128, 0x01, [(1, 2), (3, 4)]),
                   Prop(3, (-50.0, -60.0, 0.0), (3, 7, 200), 100, 0x02, [])],
                  [(7, 1), (9, 4), (7, 3)], [(0, 2), (4, 9)], 18))
    # Many props over the codes, all sharing the two shapes.
    many = [Prop(i % 4, (float(i * 37 % 2000) - 1000.0, float(i * 91 % 1800) - 900.0, float(-(i % 50))),
                 ((i * 5) % 256, (i * 11) % 256, (i * 29) % 256), (i * 13) % 256, (i * 3) & 0x29,
                 [(i % 7 - 3, i % 5 - 2)] * (i % 3)) for i in range(60)]
    cases.append((many, [(100 + i, i) for i in range(0, 60, 7)], [], 17))
    # One deck where the generated client map's ground is walkable, east of
    # its Path chunk's seed.
    cases.append(([Prop(4, (-2890.0, 2480.0, 0.0))], [], [], 17))
    return files, names, cases


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    files, names, cases = _cases()
    for name, (points, extents) in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(collision_stream(points, extents))
    shapes = {n: files[n] for n in names if n in files}
    for i, (props, ids, textures, version) in enumerate(cases):
        with open(os.path.join(out, "case%d.compact" % i), "wb") as f:
            f.write(props_chunk_compact(props, ids, textures, version))
        with open(os.path.join(out, "case%d.full" % i), "wb") as f:
            f.write(props_chunk_full(props, ids, textures, version, names, shapes))
        with open(os.path.join(out, "case%d.names" % i), "w") as f:
            f.write("".join(n + "\n" for n in names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
