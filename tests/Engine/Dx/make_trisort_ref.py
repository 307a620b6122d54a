#!/usr/bin/python3
"""Writes data/trisort_cases.txt: triangle lists with per-vertex depths and
their order after the sort of sorted geoset draws, computed with Python's
sorted() by (-key, i0, i1, i2), the key being the smallest, the sum or the
largest of the three vertex depths (by the draw flag). Depths are multiples
of 1/4 below 8, so float32 sums are exact and ties are common.

Each case is four lines: "flags vertexCount triangleCount", the depths, the
index triples as given, the index triples sorted."""
import os
import random

rng = random.Random(62)
cases = []
for flags in (0x20000, 0x40000, 0x80000, 0x60000):
    for triangles in (2, 3, 7, 64, 500, 1500):
        vertices = rng.choice((3, 9, 40, 300))
        depths = [rng.randrange(0, 32) / 4 for _ in range(vertices)]
        tris = [tuple(rng.randrange(vertices) for _ in range(3)) for _ in range(triangles)]
        if triangles > 10:  # repeated triples: equal keys and equal indices
            tris[1] = tris[0]
        def key(t):
            d = [depths[i] for i in t]
            if flags & 0x20000:
                return min(d)
            if flags & 0x40000:
                return d[0] + d[1] + d[2]
            return max(d)
        out = sorted(tris, key=lambda t: (-key(t), t[0], t[1], t[2]))
        cases.append((flags, depths, tris, out))

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "trisort_cases.txt")
with open(path, "w") as f:
    for flags, depths, tris, out in cases:
        f.write("%d %d %d\n" % (flags, len(depths), len(tris)))
        f.write(" ".join(repr(d) for d in depths) + "\n")
        f.write(" ".join("%d %d %d" % t for t in tris) + "\n")
        f.write(" ".join("%d %d %d" % t for t in out) + "\n")
