#!/usr/bin/env python3
"""The Zones chunk of a map in its compact ("Stripped") and full ("Bloated")
forms, and a model of the expansion between them: each zone's tree of its
edges (the edges shuffled by a Park-Miller generator seeded with 0), the
segment clipping against the tree and the coverage mask of 2 bits per
192-unit cell, all in IEEE single (numpy float32) in the order the steps are
described.

Written from the chunk's description only, never from the C++ reader.

For other generators:
  Definition(id, entries, name="")
      one zone definition: entries a list of Entry records; name the compact
      form's name (the full form has none).
  Entry(size, models, fade_class=1, clearance=0.0, density=1.0,
        scale_variation=0.0, noise=0)
      one population of a definition: models a list of (choice, flags, name)
      with choice values ascending; name is a model file name (level 1..4,
      size >= 9.6) or a ground-cover texture name (level 0).
  Zone(def_id, vertices, seed=0, q=32768)
      one zone: vertices [(x, y), ...] with the inside on the positive side
      (clockwise seen with y up); q the compact height code (height q *
      0.762939453125 - 25000).
  zones_chunk_compact(defs, zones, textures=()) -> bytes
  zones_chunk_full(defs, zones, textures=(), rect=DEFAULT_RECT) -> bytes
      textures: (name index, size code) pairs of the ground-cover record; the
      name index counts over all model names of the definitions in order.
  zones_chunk(defs=(), zones=(), textures=(), rect=DEFAULT_RECT) -> Chunk
      both forms with the dependency list of the definitions' model names
      (registered for chunk type 3).
  build_tree(vertices) -> nodes [(sx, sy, dx, dy, front, back)]
  contains_point(nodes, p), contains_circle(nodes, centre, radius),
  clip_segment(nodes, start, vector) -> (touches, entire)
  zone_mask(vertices, rect) -> ((x0, y0, x1, y1), mask bytes)
  cell_coverage(box, bits, level, x, y) -> 0, 1 or 3

Usage: zones.py OUT_DIR   writes the expansion cases the C++ tests compare
  with: caseN.compact, caseN.full, caseN.rect (the map rectangle) and
  caseN.names (the dependency list, one name a line).
"""
import struct

import numpy as np

import worldgen as wg
from worldgen import u8, u16, u32, i32, f32

MAGIC = 0x59220320
VERSION = 10
DEFAULT_RECT = (-3072.0, -3072.0, 3072.0, 3072.0)
MASK_CELL = 192.0
MAX_VERTICES = 100

F = np.float32


class Entry:
    def __init__(self, size, models, fade_class=1, clearance=0.0, density=1.0, scale_variation=0.0, noise=0):
        self.size = size
        self.models = list(models)
        self.fade_class = fade_class
        self.clearance = clearance
        self.density = density
        self.scale_variation = scale_variation
        self.noise = noise


class Definition:
    def __init__(self, def_id, entries, name=""):
        self.id = def_id
        self.entries = list(entries)
        self.name = name


class Zone:
    def __init__(self, def_id, vertices, seed=0, q=32768):
        self.def_id = def_id
        self.vertices = [(float(x), float(y)) for x, y in vertices]
        self.seed = seed
        self.q = q

    def height(self):
        """The full form's height: q steps above -25000, rounded once to a
        float."""
        return float(F(q_height(self.q)))


def q_height(q):
    return q * 0.762939453125 - 25000.0


# ---------------------------------------------------------------------------
# Definitions.
# ---------------------------------------------------------------------------
def _definition_arrays(d):
    e = d.entries
    out = b"".join(u32(x.fade_class) for x in e)
    out += b"".join(f32(x.size) for x in e)
    out += b"".join(f32(x.clearance) for x in e)
    out += b"".join(f32(x.density) for x in e)
    out += b"".join(f32(x.scale_variation) for x in e)
    out += bytes(x.noise for x in e)
    out += b"".join(u32(len(x.models)) for x in e)
    out += b"".join(f32(m[0]) for x in e for m in x.models)
    out += b"".join(u32(m[1]) for x in e for m in x.models)
    return out


def _model_count(d):
    return sum(len(x.models) for x in d.entries)


def model_names(defs):
    """The dependency list: every model name of the definitions in order."""
    return [m[2] for d in defs for x in d.entries for m in x.models]


def _textures_record(textures):
    if not textures:
        return u8(0)
    out = u8(len(textures)) + b"".join(u32(index) for index, _ in textures)
    codes = [code for _, code in textures] + [0]
    out += bytes(codes[i] | codes[i + 1] << 4 for i in range(0, len(textures), 2))
    return out


# ---------------------------------------------------------------------------
# The zone tree and the coverage mask (float32 throughout).
# ---------------------------------------------------------------------------
def park_miller(seed):
    state = seed if seed else 123459876
    while True:
        state = state * 48271 % 2147483647
        if state == 0:
            state = 123459876
        yield state


def _side(node, p):
    return F(F(p[0] - node[0]) * node[3]) - F(F(p[1] - node[1]) * node[2])


def _cross(ax, ay, bx, by):
    return F(ax * by) - F(ay * bx)


def _split(start, vector, t):
    at = (F(start[0] + F(vector[0] * t)), F(start[1] + F(vector[1] * t)))
    end = (F(start[0] + vector[0]), F(start[1] + vector[1]))
    first = (start, (F(at[0] - start[0]), F(at[1] - start[1])))
    rest = (at, (F(end[0] - at[0]), F(end[1] - at[1])))
    return first, rest


def build_tree(vertices):
    """The zone's nodes [sx, sy, dx, dy, front, back]; the root is node 0."""
    v = [(F(x), F(y)) for x, y in vertices]
    n = len(v)
    assert n >= 3

    def edge(i):
        a, b = v[i], v[(i + 1) % n]
        return (a, (F(b[0] - a[0]), F(b[1] - a[1])))

    order = list(range(n - 1))
    gen = park_miller(0)
    for p in range(n - 1):
        j = next(gen) % (n - 1)
        order[p], order[j] = order[j], order[p]
    nodes = []

    def append(seg):
        nodes.append([seg[0][0], seg[0][1], seg[1][0], seg[1][1], -1, -1])
        return len(nodes) - 1

    def send(k, front, piece, stack):
        slot = 4 if front else 5
        child = nodes[k][slot]
        if child >= 0:
            stack.append((child, piece))
        else:
            nodes[k][slot] = append(piece)

    def insert(seg):
        stack = [(0, seg)]
        while stack:
            k, s = stack.pop()
            while True:
                node = nodes[k]
                det = _cross(s[1][0], s[1][1], node[2], node[3])
                if det != 0:
                    wx, wy = F(node[0] - s[0][0]), F(node[1] - s[0][1])
                    t = F(_cross(wx, wy, node[2], node[3]) / det)
                    if F(0.0001) < t < F(0.9999):
                        first, rest = _split(s[0], s[1], t)
                        first_front = _side(node, s[0]) >= 0
                        send(k, True, first if first_front else rest, stack)
                        send(k, False, rest if first_front else first, stack)
                        break
                mid = (F(s[0][0] + F(s[1][0] * F(0.5))), F(s[0][1] + F(s[1][1] * F(0.5))))
                front = _side(node, mid) > 0
                child = node[4] if front else node[5]
                if child < 0:
                    send(k, front, s, stack)
                    break
                k = child

    append(edge(order[0]))
    for k in order[1:]:
        insert(edge(k))
    insert(edge(n - 1))
    return nodes


def contains_point(nodes, p):
    p = (F(p[0]), F(p[1]))
    k = 0
    while True:
        node = nodes[k]
        if _side(node, p) > 0:
            if node[4] < 0:
                return 1
            k = node[4]
        else:
            if node[5] < 0:
                return 0
            k = node[5]


def contains_circle(nodes, center, radius):
    """1 when the circle passes the tree's test: a circle crossing a node's
    line fails where either side is a leaf and is followed down both
    subtrees otherwise (never passing a circle that reaches outside)."""
    c = (F(center[0]), F(center[1]))
    r2 = F(F(radius) * F(radius))
    stack = [0]
    while stack:
        k = stack.pop()
        while k >= 0:
            node = nodes[k]
            side = _side(node, c)
            length2 = F(F(node[2] * node[2]) + F(node[3] * node[3]))
            if F(side * side) < F(r2 * length2):
                if node[4] < 0 or node[5] < 0:
                    return 0
                stack.append(node[4])
                k = node[5]
            elif side > 0:
                k = node[4]
            else:
                if node[5] < 0:
                    return 0
                k = node[5]
    return 1


def clip_segment(nodes, start, vector):
    """(touches, entire) of the segment against the tree."""
    touches, entire = 0, 1
    stack = [(0, ((F(start[0]), F(start[1])), (F(vector[0]), F(vector[1]))))]
    while stack:
        k, s = stack.pop()
        while k >= 0:
            node = nodes[k]
            a = _side(node, s[0])
            b = _side(node, (F(s[0][0] + s[1][0]), F(s[0][1] + s[1][1])))
            if (a < 0 and b > 0) or (b < 0 and a > 0):
                first, rest = _split(s[0], s[1], F(a / F(a - b)))
                front, back = (first, rest) if a > 0 else (rest, first)
                if node[4] < 0:
                    touches = 1
                else:
                    stack.append((node[4], front))
                if node[5] < 0:
                    entire = 0
                else:
                    stack.append((node[5], back))
                break
            if a > 0 and b >= 0:
                if node[4] < 0:
                    touches = 1
                    break
                k = node[4]
            else:
                if node[5] < 0:
                    entire = 0
                    break
                k = node[5]
    return touches, entire


def classify_cell(nodes, x, y):
    """0 outside, 1 crossed by the border, 3 inside: the mask cell with lower
    corner (x, y) in world units."""
    s = F(MASK_CELL)
    x, y = F(x), F(y)
    borders = [((x, y), (s, F(0))), ((x, F(y + s)), (s, F(0))), ((x, F(y + s)), (F(0), -s)),
               ((F(x + s), F(y + s)), (F(0), -s))]
    all_inside = 1
    for start, vector in borders:
        touches, entire = clip_segment(nodes, start, vector)
        if touches and not entire:
            return 1
        all_inside &= entire
    if all_inside:
        return 3
    return 1 if contains_point(nodes, (F(x + s), F(y + s))) else 0


def zone_mask(vertices, rect=DEFAULT_RECT):
    """The mask rectangle {x0, y0, x1, y1} (x1 - x0 widened to a multiple of
    4) and the mask bytes, rows from y0 upward, four cells a byte from bit 7
    down."""
    v = np.array(vertices, dtype=np.float32)
    b = [max(F(v[:, 0].min()), F(rect[0])), max(F(v[:, 1].min()), F(rect[1])),
         min(F(v[:, 0].max()), F(rect[2])), min(F(v[:, 1].max()), F(rect[3]))]
    cell = F(MASK_CELL)
    x0, y0 = int(np.floor(F(b[0] / cell))), int(np.floor(F(b[1] / cell)))
    x1, y1 = int(np.ceil(F(b[2] / cell))), int(np.ceil(F(b[3] / cell)))
    x1, y1 = max(x1, x0), max(y1, y0)
    x1 = x0 + 4 * ((x1 - x0 + 3) // 4)
    nodes = build_tree(vertices)
    out = bytearray((y1 - y0) * (x1 - x0) // 4)
    row = (x1 - x0) // 4
    for y in range(y0, y1):
        for x in range(x0, x1):
            value = classify_cell(nodes, F(cell * F(x)), F(cell * F(y)))
            c = x - x0
            out[(y - y0) * row + c // 4] |= value << (6 - 2 * (c % 4))
    return (x0, y0, x1, y1), bytes(out)


# ---------------------------------------------------------------------------
# The two forms.
# ---------------------------------------------------------------------------
def _vertices(z):
    return b"".join(f32(x) + f32(y) for x, y in z.vertices)


def zones_chunk_compact(defs, zones, textures=()):
    out = u32(MAGIC) + u8(VERSION)
    out += u8(1) + u32(0) + u32(len(defs))
    for d in defs:
        out += u32(d.id) + wg.wide(d.name) + u32(len(d.entries)) + u32(_model_count(d)) + _definition_arrays(d)
    out += wg.tag(wg.FORM_BLOATED, 2, _textures_record(textures))
    out += u8(3) + u32(0) + u32(len(zones))
    for z in zones:
        out += u32(z.def_id) + u8(z.seed) + u16(z.q) + u32(len(z.vertices)) + _vertices(z)
    out += wg.tag(wg.FORM_BLOATED, 0xFF, b"")
    return out


def zones_chunk_full(defs, zones, textures=(), rect=DEFAULT_RECT, masks=None):
    """masks: None to compute each zone's mask from the model, else a list of
    ((x0, y0, x1, y1), bytes) per zone (a zone of more than 100 vertices
    gets an empty one)."""
    out = u32(MAGIC) + u32(VERSION)
    body = u32(len(defs))
    for d in defs:
        body += u32(d.id) + u32(len(d.entries)) + u32(_model_count(d)) + _definition_arrays(d)
    out += wg.tag(wg.FORM_BLOATED, 1, body)
    out += wg.tag(wg.FORM_BLOATED, 2, _textures_record(textures))
    body = u32(len(zones))
    mask_bytes = b""
    for i, z in enumerate(zones):
        if masks is not None:
            box, bits = masks[i]
        elif len(z.vertices) > MAX_VERTICES:
            box, bits = (0, 0, 0, 0), b""
        else:
            box, bits = zone_mask(z.vertices, rect)
        body += u32(z.def_id) + u8(z.seed) + f32(z.height()) + u32(len(z.vertices)) + _vertices(z)
        body += u32(len(mask_bytes)) + b"".join(i32(c) for c in box)
        mask_bytes += bits
    out += wg.tag(wg.FORM_BLOATED, 3, body)
    out += wg.tag(wg.FORM_BLOATED, 4, mask_bytes)
    out += wg.tag(wg.FORM_BLOATED, 0xFF, b"")
    return out


def zones_chunk(defs=(), zones=(), textures=(), rect=DEFAULT_RECT):
    names = model_names(defs)
    return wg.Chunk(wg.ZONES, zones_chunk_compact(defs, zones, textures),
                    zones_chunk_full(defs, zones, textures, rect), deps=names or None)


wg.register_chunk(wg.ZONES, zones_chunk)


def mask_cell(box, bits, x, y):
    """The 2-bit value of mask cell (x, y), 0 outside the rectangle."""
    x0, y0, x1, y1 = box
    if not (x0 <= x < x1 and y0 <= y < y1):
        return 0
    c = x - x0
    return (bits[(y - y0) * ((x1 - x0) // 4) + c // 4] >> (6 - 2 * (c % 4))) & 3


def cell_coverage(box, bits, level, x, y):
    """0, 1 or 3: how the cell (x, y) of 96 x 2^level units meets the zone,
    from its mask (floor division: cell -1 of level 0 lies in mask cell
    -1)."""
    if level == 0:
        cx0, cy0, cx1, cy1 = x // 2, y // 2, x // 2 + 1, y // 2 + 1
    else:
        d = 1 << (level - 1)
        cx0, cy0, cx1, cy1 = d * x, d * y, d * x + d, d * y + d
    ix0, iy0, ix1, iy1 = max(cx0, box[0]), max(cy0, box[1]), min(cx1, box[2]), min(cy1, box[3])
    if ix0 >= ix1 or iy0 >= iy1:
        return 0
    inside = False
    for j in range(iy0, iy1):
        for i in range(ix0, ix1):
            value = mask_cell(box, bits, i, j)
            if value == 1:
                return 1
            inside |= value == 3
    if not inside:
        return 0
    return 3 if (ix0, iy0, ix1, iy1) == (cx0, cy0, cx1, cy1) else 1


# ---------------------------------------------------------------------------
# The expansion cases the C++ tests compare with.
# ---------------------------------------------------------------------------
def _star(rng, cx, cy, n, r0, r1):
    import math
    angles = sorted((rng.uniform(0, 2 * math.pi) for _ in range(n)), reverse=True)
    return [(round(cx + rng.uniform(r0, r1) * math.cos(a), 3), round(cy + rng.uniform(r0, r1) * math.sin(a), 3))
            for a in angles]


def expansion_cases():
    """[(defs, zones, textures, rect)]: an empty chunk; every kind of entry
    with named and unnamed definitions, an odd number of ground textures, a
    zone without a definition, the three height codes of note and a zone of
    101 vertices (copied with an empty mask); zones reaching past the map;
    random zones."""
    import random
    rng = random.Random(83)
    cases = [([], [], [], DEFAULT_RECT)]
    defs = [
        Definition(1, [Entry(4.0, [(0.5, 0, "grass_a.tga"), (1.0, 0, "grass_b.tga")], noise=1),
                       Entry(30.0, [(1.0, 0x804, "bush.mdl")], fade_class=0, clearance=40.0, density=0.7,
                             scale_variation=0.5, noise=2)], name="meadow"),
        Definition(0, [Entry(200.0, [(0.3, 0x1, "rock.mdl"), (0.6, 0x40, "tree.mdl"), (1.0, 0x200, "tree2.mdl")],
                             fade_class=2, noise=4)], name=""),
        Definition(7, [], name="empty"),
    ]
    square = [(100.0, 100.0), (100.0, 900.0), (900.0, 900.0), (900.0, 100.0)]
    zs = [Zone(1, square, seed=5, q=0), Zone(2, _star(rng, -1500, 800, 12, 200, 900), seed=255, q=32768),
          Zone(0, _star(rng, 1200, -1400, 7, 300, 600), q=65535),
          Zone(1, _star(rng, 0, 0, 101, 500, 520), q=40000),
          Zone(7, [(-3500.0, -3500.0), (-3500.0, -2000.0), (-2000.0, -2000.0), (-2000.0, -3500.0)], q=1)]
    cases.append((defs, zs, [(0, 6), (1, 2), (1, 15)], DEFAULT_RECT))
    cases.append(([], [Zone(0, [(2900.0, -100.0), (2900.0, 4000.0), (4000.0, 4000.0), (4000.0, -100.0)])], [],
                  (-3072.0, -3072.0, 3072.0, 3072.0)))
    rand_defs = [Definition(i + 1, [Entry(rng.uniform(1, 180), [(1.0, rng.randrange(0, 0xFFF), "m%d_%d.mdl" % (i, k))
                                                                for k in range(rng.randrange(1, 4))])
                                    for _ in range(rng.randrange(0, 4))], name="d%d" % i)
                 for i in range(5)]
    rand_zones = [Zone(rng.randrange(0, 6), _star(rng, rng.uniform(-2500, 2500), rng.uniform(-2500, 2500),
                                                  rng.randrange(3, 30), 50, 1200), seed=rng.randrange(256),
                       q=rng.randrange(65536)) for _ in range(25)]
    cases.append((rand_defs, rand_zones, [(2, 3), (0, 0)], DEFAULT_RECT))
    return cases


def main(out_dir):
    import os
    os.makedirs(out_dir, exist_ok=True)
    for n, (defs, zs, textures, rect) in enumerate(expansion_cases()):
        base = os.path.join(out_dir, "case%d" % n)
        with open(base + ".compact", "wb") as f:
            f.write(zones_chunk_compact(defs, zs, textures))
        with open(base + ".full", "wb") as f:
            f.write(zones_chunk_full(defs, zs, textures, rect))
        with open(base + ".rect", "w") as f:
            f.write(" ".join(repr(v) for v in rect) + "\n")
        with open(base + ".names", "w") as f:
            f.write("".join(name + "\n" for name in model_names(defs)))


if __name__ == "__main__":
    import os
    import sys
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.modules.setdefault("zones", sys.modules[__name__])
    main(sys.argv[1])
