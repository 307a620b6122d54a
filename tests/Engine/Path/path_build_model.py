#!/usr/bin/env python3
"""Shapely's geometry against the path-map build.

  path_build_model.py noding-cases FILE        writes the segment sets
  path_build_model.py noding-check CASES OUT   prints "ok N" or the faults
  path_build_model.py map-cases FILE           writes the walled areas
  path_build_model.py map-check CASES OUT      prints "ok N" or the faults

Noding: each set's pieces (the splitting's output) must cover exactly the
input's linework, meet one another only at their ends, and have every node
of shapely's noding (ends, crossings, T-junctions, corners) among the vertex
table's positions cut to hundredths; the table holds exactly the pieces'
rounded ends.

Maps: the trapezoids kept for an area (rooms, corridors, holes; walls in
random order, some walls doubled in part; rooms no seed lies in, which
must go; random walls crossing inside a box, where the seed's face of the
arrangement is the area) must tile the seeded area exactly once
(area sum and union within 0.01 of shapely's), and every query point away
from the walls must be located in a trapezoid containing it when it lies
inside and in none when outside.

Case files: "set NAME N" or "case NAME NSEG NSEED NQUERY" heads, then
"s x0 y0 x1 y1 portal", "p x y", "q x y" lines. Outputs: "set NAME NP NV"
with NP "s x0 y0 x1 y1" and NV "v x y"; "case NAME OK NT" with NT
"t hy ly hlx hrx llx lrx" and one "q x y index" per query (-1: none).
"""
import json
import numbers
import math
import random
import sys
import warnings

import shapely.wkt
from shapely.geometry import LineString, MultiLineString, Point, Polygon, box
from shapely.ops import polygonize, unary_union
from shapely.strtree import STRtree
from shapely import affinity


def cut(c):
    return math.trunc(c * 100) * 0.01 + 0.0


def fmt(v):
    return repr(float(v))


# ---------------------------------------------------------------------------
# Noding.
# ---------------------------------------------------------------------------
def noding_sets():
    rng = random.Random(92)
    sets = {}
    for k in range(6):  # crossings anywhere
        sets[f"cross{k}"] = [tuple(rng.uniform(0, 100) for _ in range(4)) for _ in range(30)]
    for k in range(6):  # ends on earlier and later segments' insides
        segs = [tuple(rng.uniform(0, 100) for _ in range(4)) for _ in range(8)]
        for _ in range(16):
            a = rng.choice(segs)
            t = rng.uniform(0.1, 0.9)
            p = (a[0] + t * (a[2] - a[0]), a[1] + t * (a[3] - a[1]))
            q = (rng.uniform(0, 100), rng.uniform(0, 100))
            s = p + q if rng.random() < 0.5 else q + p
            segs.insert(rng.randrange(len(segs) + 1), s)
        sets[f"tee{k}"] = segs
    for k in range(6):  # collinear overlaps on grid lines, exact in f64
        segs = []
        for _ in range(24):
            line = rng.randrange(4)
            a, b = sorted(rng.sample(range(0, 40), 2))
            c = rng.randrange(0, 40)
            if line == 0:
                segs.append((a, c, b, c))
            elif line == 1:
                segs.append((c, a, c, b))
            elif line == 2:
                segs.append((a, a, b, b))
            else:
                segs.append((a, 40 - a, b, 40 - b))
        segs += [segs[0], segs[3][2:] + segs[3][:2]]  # a copy, a reversed copy
        sets[f"overlap{k}"] = [tuple(float(v) for v in s) for s in segs]
    return sets


def noding_check(cases, out):
    faults = []
    got = read_blocks(out, "set")
    for name, segs in cases.items():
        if name not in got:
            faults.append(f"{name}: no output")
            continue
        pieces, verts = got[name]
        lines = [LineString([(s[0], s[1]), (s[2], s[3])]) for s in segs]
        ours = [LineString([(p[0], p[1]), (p[2], p[3])]) for p in pieces]
        # Cut points off a segment by a rounding error: compare within 1e-7,
        # and compare lengths to see that nothing is covered twice.
        given, made = unary_union(lines), unary_union(ours)
        missing = given.difference(made.buffer(1e-7, 1)).length
        extra = made.difference(given.buffer(1e-7, 1)).length
        if missing > 1e-6 or extra > 1e-6:
            faults.append(f"{name}: pieces cover other linework (missing {missing}, extra {extra})")
        total = sum(p.length for p in ours)
        if abs(total - given.length) > 1e-6:
            faults.append(f"{name}: pieces' length {total} != the linework's {given.length}")
        tree = STRtree(ours)
        index = {id(p): i for i, p in enumerate(ours)}
        for i, a in enumerate(ours):
            for hit in tree.query(a):
                # shapely 2 answers indices, earlier versions geometries
                j = int(hit) if isinstance(hit, numbers.Integral) else index[id(hit)]
                if j <= i:
                    continue
                b = ours[j]
                inter = a.intersection(b)
                if inter.is_empty:
                    continue
                if inter.length > 1e-6:
                    faults.append(f"{name}: pieces {i} and {j} overlap")
                    continue
                ends = [Point(c) for c in list(a.coords) + list(b.coords)]
                for pt in getattr(inter, "geoms", [inter]):
                    if min(pt.distance(e) for e in ends) > 1e-6:
                        faults.append(f"{name}: pieces {i} and {j} cross at {pt.wkt}")
        table = set(verts)  # already cut: cutting twice need not give the same
        ends = {(cut(c[0]), cut(c[1])) for p in pieces for c in ((p[0], p[1]), (p[2], p[3]))}
        if table != ends or len(table) != len(verts):
            faults.append(f"{name}: vertex table {len(verts)} != piece ends {len(ends)}")
        # Shapely's nodes, but for those inside straight runs (degree 2,
        # collinear): overlaps merge walls there.
        noded = list(unary_union(MultiLineString(lines)).geoms)
        degree, direction = {}, {}
        for p in noded:
            for c, o in ((p.coords[0], p.coords[-1]), (p.coords[-1], p.coords[0])):
                degree[c] = degree.get(c, 0) + 1
                direction.setdefault(c, []).append(math.atan2(o[1] - c[1], o[0] - c[0]))
        for c, d in degree.items():
            if d == 2:
                a0, a1 = direction[c]
                if abs(abs(a0 - a1) - math.pi) < 1e-9:
                    continue
            if not any(abs(cut(c[0]) - v[0]) <= 0.0101 and abs(cut(c[1]) - v[1]) <= 0.0101 for v in table):
                faults.append(f"{name}: node {c} missing from the vertex table")
    return faults


# ---------------------------------------------------------------------------
# Walled areas.
# ---------------------------------------------------------------------------
def star(rng, cx, cy, r, n):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    return Polygon([(cx + r * rng.uniform(0.5, 1) * math.cos(a), cy + r * rng.uniform(0.5, 1) * math.sin(a))
                    for a in angles])


def areas():
    rng = random.Random(1092)
    out = {}
    out["square"] = box(0, 0, 10, 10)
    for k in range(3):
        out[f"room{k}"] = star(rng, 50, 50, 40, 12)
    for k in range(3):  # rooms joined by corridors: straight walls, collinear runs
        a = box(0, 0, 40, 30)
        b = box(70, rng.randrange(0, 20), 110, 60)
        c = box(30, 10 + k, 80, 18 + k)
        d = box(rng.randrange(5, 25), 25, rng.randrange(28, 36), 90)
        out[f"corridor{k}"] = unary_union([a, b, c, d])
    for k in range(3):  # halls with pillars and a triangle
        hall = box(0, 0, 120, 80)
        holes = [box(20 + 30 * i, 20, 28 + 30 * i, 28 + 10 * k) for i in range(3)]
        holes.append(Polygon([(40, 50), (70, 52), (55, 70)]))
        out[f"holes{k}"] = hall.difference(unary_union(holes))
    for k in range(3):  # the same areas turned: no wall is level
        base = [out["corridor0"], out["holes1"], out["room0"]][k]
        out[f"turned{k}"] = affinity.rotate(base, rng.uniform(5, 85), origin=(0, 0))
    return out


def walls(area, rng, doubled):
    rings = []
    for poly in getattr(area, "geoms", [area]):
        rings.append(list(poly.exterior.coords))
        rings += [list(r.coords) for r in poly.interiors]
    segs = []
    for ring in rings:
        for a, b in zip(ring, ring[1:]):
            segs.append((a[0], a[1], b[0], b[1]))
    if doubled:  # parts of walls again: the splitting drops them
        for s in rng.sample(segs, min(4, len(segs))):
            segs.append(s if rng.random() < 0.5 else (s[2], s[3], s[0], s[1]))
    rng.shuffle(segs)
    return segs


def seeded():
    """Walls around more than the seeds reach: (walls, kept area, seeds)."""
    rng = random.Random(3092)
    out = {}
    hall = box(0, 0, 100, 60).difference(box(30, 15, 70, 45))
    island = star(rng, 50, 30, 12, 9)
    out["island"] = (unary_union([hall, island]), hall, [(10, 10)])
    a, b = star(rng, 30, 30, 25, 10), box(70, 0, 120, 40)
    out["two-rooms-one-seed"] = (unary_union([a, b]), b, [(95, 20)])
    out["two-rooms-two-seeds"] = (unary_union([a, b]), unary_union([a, b]),
                                  [(95, 20), a.representative_point().coords[0]])
    return out


def soups():
    """Walls crossing, touching and overlapping at random inside a box; the
    kept area is the face of the arrangement around the seed."""
    rng = random.Random(4092)
    out = {}
    for k in range(40):
        segs = [(0, 0, 40, 0), (40, 0, 40, 40), (40, 40, 0, 40), (0, 40, 0, 0)]
        for _ in range(5):
            if k % 2:
                s = tuple(float(rng.randrange(0, 41, 4)) for _ in range(4))
            else:
                s = tuple(rng.uniform(0, 40) for _ in range(4))
            if s[:2] != s[2:]:
                segs.append(s)
        lines = unary_union([LineString([s[:2], s[2:]]) for s in segs])
        seed = Point(rng.uniform(1, 39), rng.uniform(1, 39))
        faces = [f for f in polygonize(lines) if f.contains(seed) and f.boundary.distance(seed) > 0.05]
        if faces:
            out[f"soup{k}"] = (segs, faces[0], [seed.coords[0]])
    return out


def map_cases():
    rng = random.Random(2092)
    cases = {}
    shapes = {name: (area, area, [area.representative_point().coords[0]]) for name, area in areas().items()}
    shapes.update(seeded())
    r2 = random.Random(77)
    for k in range(24):  # many vertices at one height, level walls
        pts = []
        n = r2.randrange(5, 14)
        angles = sorted(r2.uniform(0, 2 * math.pi) for _ in range(n))
        for a in angles:
            rr = 40 * r2.uniform(0.4, 1)
            pts.append((round(50 + rr * math.cos(a)), 5 * round((50 + rr * math.sin(a)) / 5)))
        poly = Polygon(pts).buffer(0)
        if poly.geom_type != "Polygon" or poly.area < 10:
            continue
        shapes[f"level{k}"] = (poly, poly, [poly.representative_point().coords[0]])
    for name, (walled, area, seeds) in shapes.items():
        straight = not name.startswith("turned")
        segs = walls(walled, rng, straight)
        cases[name] = (segs, area, seeds)
    for name, (segs, area, seeds) in soups().items():
        cases[name] = (segs, area, seeds)
    for name, (segs, area, seeds) in list(cases.items()):
        minx, miny, maxx, maxy = area.bounds
        queries = [(rng.uniform(minx - 5, maxx + 5), rng.uniform(miny - 5, maxy + 5)) for _ in range(300)]
        cases[name] = {"segs": segs, "seeds": seeds, "queries": queries, "wkt": area.wkt}
    return cases


def map_check(cases, out):
    faults = []
    got = read_blocks(out, "case")
    for name, case in cases.items():
        if name not in got:
            faults.append(f"{name}: no output")
            continue
        ok, traps, answers = got[name]
        if not ok:
            faults.append(f"{name}: build failed")
            continue
        area = shapely.wkt.loads(case["wkt"])
        if not all(math.isfinite(v) for t in traps for v in t):
            faults.append(f"{name}: unbounded trapezoid kept")
            continue
        polys = [Polygon([(t[2], t[0]), (t[3], t[0]), (t[5], t[1]), (t[4], t[1])]) for t in traps]
        total = sum(p.area for p in polys)
        if abs(total - area.area) > 0.01:
            faults.append(f"{name}: trapezoid areas {total} != {area.area}")
        union = unary_union([p.buffer(0) for p in polys])
        if union.symmetric_difference(area).area > 0.01:
            faults.append(f"{name}: trapezoids differ from the area by {union.symmetric_difference(area).area}")
        boundary = area.boundary
        for x, y, index in answers:
            pt = Point(x, y)
            if boundary.distance(pt) < 0.02:
                continue
            inside = area.contains(pt)
            if not inside and index != -1:
                faults.append(f"{name}: ({x}, {y}) outside located in {index}")
            elif inside and (index < 0 or polys[index].distance(pt) > 1e-6):
                faults.append(f"{name}: ({x}, {y}) inside located in {index}")
    return faults


# ---------------------------------------------------------------------------
# Files.
# ---------------------------------------------------------------------------
def read_blocks(path, head):
    blocks = {}
    with open(path) as f:
        rows = [line.split() for line in f if line.strip()]
    i = 0
    while i < len(rows):
        r = rows[i]
        assert r[0] == head, r
        if head == "set":
            n, m = int(r[2]), int(r[3])
            pieces = [tuple(map(float, x[1:])) for x in rows[i + 1:i + 1 + n]]
            verts = [tuple(map(float, x[1:])) for x in rows[i + 1 + n:i + 1 + n + m]]
            blocks[r[1]] = (pieces, verts)
            i += 1 + n + m
        else:
            ok, n = int(r[2]), int(r[3])
            traps = [tuple(map(float, x[1:])) for x in rows[i + 1:i + 1 + n]]
            i += 1 + n
            answers = []
            while i < len(rows) and rows[i][0] == "q":
                answers.append((float(rows[i][1]), float(rows[i][2]), int(rows[i][3])))
                i += 1
            blocks[r[1]] = (ok, traps, answers)
    return blocks


def main():
    warnings.filterwarnings("ignore")
    command = sys.argv[1]
    if command == "noding-cases":
        sets = noding_sets()
        with open(sys.argv[2], "w") as f:
            for name, segs in sets.items():
                f.write(f"set {name} {len(segs)}\n")
                for s in segs:
                    f.write("s " + " ".join(fmt(v) for v in s) + " 0\n")
        with open(sys.argv[2] + ".json", "w") as f:
            json.dump(sets, f)
    elif command == "map-cases":
        cases = map_cases()
        with open(sys.argv[2], "w") as f:
            for name, c in cases.items():
                f.write(f"case {name} {len(c['segs'])} {len(c['seeds'])} {len(c['queries'])}\n")
                for s in c["segs"]:
                    f.write("s " + " ".join(fmt(v) for v in s) + " 0\n")
                for p in c["seeds"]:
                    f.write(f"p {fmt(p[0])} {fmt(p[1])}\n")
                for q in c["queries"]:
                    f.write(f"q {fmt(q[0])} {fmt(q[1])}\n")
        with open(sys.argv[2] + ".json", "w") as f:
            json.dump(cases, f)
    else:
        with open(sys.argv[2] + ".json") as f:
            cases = json.load(f)
        check = noding_check if command == "noding-check" else map_check
        faults = check(cases, sys.argv[3])
        if faults:
            print("\n".join(faults[:40]))
            sys.exit(1)
        print("ok", len(cases))


if __name__ == "__main__":
    main()
