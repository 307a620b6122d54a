"""A model of the terrain's fixed chunk tables, built from their description
(quad-tree numbering, the triangle tree's level walk, long-side partners,
the Moore curve through the chunk's cells) by other means than the C++
builder where the description allows: the curve from the classic Hilbert
index-to-point walk, shapes and squares from the triangles' geometry.

Writes every table as little-endian arrays into the file named by argv[1]:
records of (name length u8, name, byte count u32, bytes).
"""
import struct
import sys

QUAD = 1365
SPLITTABLE = 341
TRI = 4094


def node_level(n):
    level, first = 0, 1
    while n >= first:
        level += 1
        first = 4 * first + 1
    return level


def tri_level(t):
    level = 0
    while t >= (4 << level) - 2:
        level += 1
    return level


def quad_tables():
    size, origin, offset = [0] * QUAD, [None] * QUAD, [0] * QUAD
    size[0], origin[0] = 32, (0, 0)
    for n in range(1, QUAD):
        p, slot = (n - 1) // 4, (n - 1) % 4
        w = size[p] // 2
        size[n] = w
        origin[n] = (origin[p][0] + (w if slot & 1 else 0), origin[p][1] + (w if slot & 2 else 0))
        offset[n] = offset[p] + 4 * slot * w * w
    by_place = {(node_level(n), origin[n]): n for n in range(QUAD)}
    edges, mirror = [0] * QUAD, [[0] * QUAD for _ in range(4)]
    for n in range(QUAD):
        (x, y), s, lv = origin[n], size[n], node_level(n)
        edges[n] = (x == 0) * 1 + (x + s == 32) * 2 + (y == 0) * 4 + (y + s == 32) * 8
        for side, (dx, dy) in enumerate([(-1, 0), (1, 0), (0, -1), (0, 1)]):
            mirror[side][n] = by_place[(lv, ((x + dx * s) % 32, (y + dy * s) % 32))]
    return size, origin, offset, edges, mirror


def hilbert_d2xy(n, d):
    """The classic Hilbert walk over an n x n grid from (0, 0) to (n - 1, 0)."""
    x = y = 0
    s, t = 1, d
    while s < n:
        rx = 1 & (t // 2)
        ry = 1 & (t ^ rx)
        if ry == 0:
            if rx == 1:
                x, y = s - 1 - x, s - 1 - y
            x, y = y, x
        x += s * rx
        y += s * ry
        t //= 4
        s *= 2
    return x, y


def moore_cells():
    """Four Hilbert walks of 16 x 16: top-left and top-right from their
    bottom-left to their bottom-right cell, bottom-right and bottom-left from
    their top-right to their top-left cell; each walk is the classic one
    turned or mirrored so that its ends fall on those cells."""
    walk = [hilbert_d2xy(16, d) for d in range(256)]
    symmetries = [lambda a, b: (a, b), lambda a, b: (15 - a, b), lambda a, b: (a, 15 - b),
                  lambda a, b: (15 - a, 15 - b), lambda a, b: (b, a), lambda a, b: (15 - b, a),
                  lambda a, b: (b, 15 - a), lambda a, b: (15 - b, 15 - a)]
    cells = []
    for qx, qy, entry, exit in [(0, 0, (0, 15), (15, 15)), (16, 0, (0, 15), (15, 15)),
                                (16, 16, (15, 0), (0, 0)), (0, 16, (15, 0), (0, 0))]:
        fit = [s for s in symmetries if s(*walk[0]) == entry and s(*walk[-1]) == exit]
        assert len(fit) == 1
        cells += [(qx + p[0], qy + p[1]) for p in (fit[0](*c) for c in walk)]
    return cells


def child_order(size, origin):
    cells = moore_cells()
    first_visit = {}
    for i, c in enumerate(cells):
        first_visit.setdefault(c, i)
    start, nxt = [0] * SPLITTABLE, [0] * QUAD
    for n in range(SPLITTABLE):
        kids = list(range(4 * n + 1, 4 * n + 5))

        def first(k):
            (x, y), s = origin[k], size[k]
            return min(first_visit[(x + i, y + j)] for i in range(s) for j in range(s))

        kids.sort(key=first)
        start[n] = kids[0] - (4 * n + 1)
        for i, k in enumerate(kids):
            nxt[k] = kids[(i + 1) % 4]
    return cells, start, nxt


def triangles():
    corner = [None] * TRI
    corner[0] = ((0, 0), (32, 0), (0, 32))
    corner[1] = ((32, 32), (0, 32), (32, 0))
    number = {}
    for p in [(0, 32), (0, 0), (32, 0), (32, 32), (16, 16)]:
        number[p] = len(number)
    for t in range(TRI):
        if 2 * t + 3 >= TRI:
            break
        a, l, r = corner[t]
        m = ((l[0] + r[0]) // 2, (l[1] + r[1]) // 2)
        number.setdefault(m, len(number))
        if tri_level(2 * t + 2) % 2:
            corner[2 * t + 2], corner[2 * t + 3] = (m, r, a), (m, a, l)
        else:
            corner[2 * t + 2], corner[2 * t + 3] = (m, a, l), (m, r, a)
    return corner, number


def partners(corner):
    out = [0] * TRI
    for level in range(11):
        lo, hi = (2 << level) - 2, (4 << level) - 3
        by_side = {}
        for t in range(lo, hi + 1):
            by_side.setdefault(frozenset(corner[t][1:]), []).append(t)
        for t in range(lo, hi + 1):
            side = frozenset(corner[t][1:])
            others = [u for u in by_side[side] if u != t]
            if not others:
                (x1, y1), (x2, y2) = corner[t][1:]
                if x1 == x2:
                    side = frozenset([(32 - x1, y1), (32 - x2, y2)])
                else:
                    side = frozenset([(x1, 32 - y1), (x2, 32 - y2)])
                others = by_side[side]
            assert len(others) == 1
            out[t] = others[0]
    return out


def on_edge(c):
    for i in range(3):
        (x1, y1), (x2, y2) = c[i], c[(i + 1) % 3]
        if (x1 == x2 and x1 in (0, 32)) or (y1 == y2 and y1 in (0, 32)):
            return 1
    return 0


def shape_of(c, square, m):
    conds = {
        0: lambda o, f: o + f <= m, 1: lambda o, f: o + f >= m, 2: lambda o, f: o <= f, 3: lambda o, f: o >= f,
        4: lambda o, f: o + f <= m and o <= f, 5: lambda o, f: o + f <= m and o >= f,
        6: lambda o, f: o + f >= m and o >= f, 7: lambda o, f: o + f >= m and o <= f,
    }
    pts = [(x - square[0], y - square[1]) for x, y in c]
    # A triangle of half a square has an area of m^2 / 2, a quarter m^2 / 4.
    (ax, ay), (bx, by), (cx, cy) = pts
    area2 = abs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay))
    kinds = range(0, 4) if area2 == m * m else range(4, 8)
    found = [k for k in kinds if all(conds[k](o, f) for o, f in pts)]
    assert len(found) == 1, (c, square, m, found)
    return found[0]


def main():
    size, origin, offset, edges, mirror = quad_tables()
    cells, start, nxt = child_order(size, origin)
    corner, number = triangles()
    assert len(number) == 33 * 33
    partner = partners(corner)
    extent = [32 >> (tri_level(t) // 2) for t in range(TRI)]
    square = []
    for t in range(TRI):
        e = extent[t]
        square.append((min(x for x, _ in corner[t]) // e * e, min(y for _, y in corner[t]) // e * e))
    shape = [shape_of(corner[t], square[t], extent[t]) for t in range(TRI)]
    edge_tri = []
    for n in range(QUAD):
        lv = 2 * node_level(n)
        lo, hi = (2 << lv) - 2, (4 << lv) - 3
        pair = [t for t in range(lo, hi + 1) if square[t] == origin[n] and extent[t] == size[n]]
        assert len(pair) == 2
        west = [t for t in pair if corner[t][0][0] == origin[n][0]]
        east = [t for t in pair if corner[t][0][0] == origin[n][0] + size[n]]
        edge_tri += [west[0], east[0]]
    vertex_index = [0] * (33 * 33)
    coords = [None] * (33 * 33)
    for (x, y), v in number.items():
        vertex_index[x + 33 * y] = v
        coords[v] = (x, y)

    records = {
        "nodeSize": struct.pack("<%dB" % QUAD, *size),
        "nodeOrigin": b"".join(struct.pack("<BB", *o) for o in origin),
        "nodeEdges": struct.pack("<%dB" % QUAD, *edges),
        "onBoundary": b"".join(struct.pack("<%dB" % QUAD, *[(e >> s) & 1 for e in edges]) for s in range(4)),
        "mirror": b"".join(struct.pack("<%dH" % QUAD, *m) for m in mirror),
        "bintreeOffset": struct.pack("<%dH" % QUAD, *offset),
        "edgeTriangles": struct.pack("<%dH" % (2 * QUAD), *edge_tri),
        "startChild": struct.pack("<%dB" % SPLITTABLE, *start),
        "nextChild": struct.pack("<%dH" % QUAD, *nxt),
        "bintreeCorners": b"".join(struct.pack("<3H", *[number[p] for p in c]) for c in corner),
        "vertexCoords": b"".join(struct.pack("<BB", *c) for c in coords),
        "vertexIndex": struct.pack("<%dH" % (33 * 33), *vertex_index),
        "bintreePartner": struct.pack("<%dH" % TRI, *partner),
        "bintreeOnEdge": struct.pack("<%dB" % TRI, *[on_edge(c) for c in corner]),
        "bintreeSquare": b"".join(struct.pack("<BB", *s) for s in square),
        "bintreeExtent": struct.pack("<%dB" % TRI, *extent),
        "bintreeShape": struct.pack("<%dB" % TRI, *shape),
        "curveCells": b"".join(struct.pack("<BB", *c) for c in cells),
    }
    with open(sys.argv[1], "wb") as f:
        for name, data in records.items():
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


if __name__ == "__main__":
    main()
