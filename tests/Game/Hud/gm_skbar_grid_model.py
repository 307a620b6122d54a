#!/usr/bin/env python3
"""The skill bar's grid and slot placement, as an independent model.

Available height 0: 8 columns, 1 row, size 0. The fixed style: 8 x 1 and
size min(ah, aw / 8). Else the c of 1, 2, 4, 8 nearest to aw / ah by
c * c / 8 (a later c only when strictly nearer), rows 8 / c, size
min(aw / c, ah / rows). Slot i at x = s * (i mod c), y = ah - s - s * (i div
c). All in single precision, as the bar computes.

Prints one case a line: fixed aw ah columns rows size, then the 8 slots'
x y, separated by spaces.
"""
import random
import struct


def f32(x):
    # Each operation on single-precision operands done in double and rounded
    # once gives the single-precision result.
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def grid(aw, ah, fixed):
    if ah == 0:
        return 8, 1, f32(0)
    if fixed:
        return 8, 1, min(ah, f32(aw / f32(8)))
    best, dist = 1, None
    for c in (1, 2, 4, 8):
        d = abs(f32(f32(aw / ah) - f32(c * c / 8)))
        if dist is None or d < dist:
            best, dist = c, d
    rows = 8 // best
    return best, rows, min(f32(aw / f32(best)), f32(ah / f32(rows)))


def main():
    rng = random.Random(1283)
    cases = [(100.0, 100.0, 0), (800.0, 100.0, 0), (300.0, 0.0, 0), (400.0, 50.0, 1), (50.0, 400.0, 0)]
    for _ in range(400):
        cases.append((rng.uniform(1, 1200), rng.uniform(1, 900) if rng.random() > 0.05 else 0.0, rng.random() < 0.2))
    for aw, ah, fixed in cases:
        aw, ah = f32(aw), f32(ah)
        c, rows, s = grid(aw, ah, fixed)
        out = [str(int(fixed)), "%.9g" % aw, "%.9g" % ah, str(c), str(rows), "%.9g" % s]
        for i in range(8):
            x = f32(s * f32(i % c))
            y = f32(f32(ah - s) - f32(s * f32(i // c)))
            out += ["%.9g" % x, "%.9g" % y]
        print(" ".join(out))


main()
