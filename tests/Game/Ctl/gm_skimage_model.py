#!/usr/bin/env python3
"""The skill image's geometry and colours, written from the control's
description alone, for the C++ test to compare against.

Lines:
  fan <elapsed/duration> <x y> ...   the clock's fan on {0, 0, 1, 1}
  border <index> <u0 v0 u1 v1 ...>   texture set 1 of the border's 4 vertices
  icon <u v> x4                      texture set 0 (the same for every border)
  blend normal|greyed <icon argb> <border argb> -> <rgb>
  shade <rgb> -> <rgb>               the clock's black at alpha 160 over it
"""
import math
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


TURN = 6.2831855
# The limits and the swept angle in float32, as the control computes them.
SECTORS = [(f32(0.78539819), 1, 3), (f32(2.3561945), -1, 2), (f32(3.9269910), 1, 1), (f32(5.4977875), -1, 0),
           (f32(6.2831855), 0, 3)]


def edge_point(rect, edge, g):
    left, top, right, bottom = rect
    d, e = (right - left) / 2, (bottom - top) / 2
    cx = left + d
    if edge == 0:
        return (left, top + e - d / g)
    if edge == 1:
        return (cx - e * g, top)
    if edge == 2:
        return (right, top + e + d / g)
    if edge == 3:
        return (cx + e * g, bottom)
    raise ValueError(edge)


def fan(rect, angle):
    first = next((i for i, s in enumerate(SECTORS) if s[0] > angle), None)
    if first is None:
        return []
    left, top, right, bottom = rect
    c = ((left + right) / 2, (top + bottom) / 2)
    sweep = edge_point(rect, SECTORS[first][2], math.tan(angle))
    corner = edge_point(rect, SECTORS[first][2], SECTORS[first][1])
    points = [c, sweep, corner]
    for s in SECTORS[first + 1:]:
        nxt = edge_point(rect, s[2], s[1])
        points += [c, corner, nxt]
        corner = nxt
    return points


CELLS = [4, 5, 6, 7, 8, 9, 2, 3, 0, 1, 10, 11]


def border(i):
    k = CELLS[i]
    x, y = 56 * (k % 4), 56 * (k // 4)
    u0, u1 = x / 256 + 0.5 / 256, (x + 56) / 256 - 0.5 / 256
    v0, v1 = y / 256 + 0.5 / 256, (y + 56) / 256 - 0.5 / 256
    return [(u0, v1), (u1, v1), (u0, v0), (u1, v0)]


def channels(argb):
    return [(argb >> 16) & 255, (argb >> 8) & 255, argb & 255], ((argb >> 24) & 255) / 255


def lerp(a, b, t):
    return [x + (y - x) * t for x, y in zip(a, b)]


def blend(kind, icon, edge):
    c, _ = channels(icon)
    b, ba = channels(edge)
    if kind == "greyed":
        # The fixed-function form: the grey texture (64, alpha 192) over the
        # icon by its alpha.
        c = lerp(c, [64, 64, 64], 192 / 255)
    return lerp(c, b, ba)


def main():
    for f in (0, 0.125, 0.5, 0.875, 1):
        pts = fan((0, 0, 1, 1), f32(f32(f) * f32(TURN)))
        print("fan", f, " ".join("%.6f %.6f" % p for p in pts))
    for i in range(12):
        print("border", i, " ".join("%.8f %.8f" % p for p in border(i)))
    print("icon", " ".join("%.4f %.4f" % p for p in [(0.0625, 0.9375), (0.9375, 0.9375), (0.0625, 0.0625), (0.9375, 0.0625)]))
    for kind in ("normal", "greyed"):
        for icon, edge in ((0xFFFF0000, 0x800000FF), (0xFF00FF00, 0x800000FF)):
            rgb = blend(kind, icon, edge)
            print("blend", kind, "%08X" % icon, "%08X" % edge, " ".join(str(round(v)) for v in rgb))
            shaded = lerp(rgb, [0, 0, 0], 160 / 255)
            print("shade", kind, "%08X" % icon, "%08X" % edge, " ".join(str(round(v)) for v in shaded))


main()
