#!/usr/bin/env python3
"""The animated selection's band, written from its description.

Prints the ten vertices (x y u v, one a line) of geoset 0 and then geoset 1
for the wide band (t = 10/77), then the same for the narrow one (t = 4/77).
Each geoset is one ring over the unit square: five vertices around the
outer edge from the lower-left corner anticlockwise with the first repeated,
then the five of the edge inset by t; u runs 0, 0.25, 0.5, 0.75, 1 at the
corners, v runs across the band, 0.5 (outer) to 1 (inner) in geoset 0 and
0 to 0.5 in geoset 1. Computed in float32 as the control computes it.
"""
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def ring(t, geoset):
    t = f32(t)
    one_minus = f32(1.0 - t)
    outer = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0), (0.0, 0.0)]
    inner = [(t, t), (one_minus, t), (one_minus, one_minus), (t, one_minus), (t, t)]
    v_outer, v_inner = (0.0, 0.5) if geoset else (0.5, 1.0)
    rows = [(x, y, 0.25 * i, v_outer) for i, (x, y) in enumerate(outer)]
    rows += [(x, y, 0.25 * i, v_inner) for i, (x, y) in enumerate(inner)]
    return rows


def main():
    for t in (10.0 / 77, 4.0 / 77):
        for geoset in (0, 1):
            for row in ring(t, geoset):
                print(" ".join(repr(f32(c)) for c in row))


if __name__ == "__main__":
    main()
