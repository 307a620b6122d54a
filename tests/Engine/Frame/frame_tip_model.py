#!/usr/bin/env python3
"""Where a tool tip goes, as a model in float32 for the tip oracle test.

Each line: anchor alignment  l b r t  w h  ox oy | x y  (flags in hex,
floats as 8 hex digits of their bits). The anchor picks a point of the
owner's rectangle (x: 2 left, 4 right, else centre; y: 1 bottom, 8 top,
else centre); the alignment says which point of the tip sits there (x: 2
its left edge, 4 its right edge, else centre; y: 1 its lower edge, 8 its
upper edge, else centre); the offsets are added. x y is the tip's
lower-left corner. Prints "ok N" or the mismatches and exits 1.
"""
import struct
import sys

import numpy as np

F = np.float32


def f(h):
    return np.frombuffer(struct.pack('<I', int(h, 16)), dtype=np.float32)[0]


def bits(v):
    return struct.unpack('<I', np.float32(v).tobytes())[0]


def corner(anchor, align, l, b, r, t, w, h, ox, oy):
    two = F(2)
    if anchor & 2:
        ax = l
    elif anchor & 4:
        ax = r
    else:
        ax = (l + r) / two
    if anchor & 1:
        ay = b
    elif anchor & 8:
        ay = t
    else:
        ay = (b + t) / two
    if align & 2:
        x = ax
    elif align & 4:
        x = ax - w
    else:
        x = ax - w / two
    if align & 1:
        y = ay
    elif align & 8:
        y = ay - h
    else:
        y = ay - h / two
    return F(x + ox), F(y + oy)


def main():
    bad = []
    n = 0
    with open(sys.argv[1]) as cases:
        for line in cases:
            given, got = line.split('|')
            p = given.split()
            anchor, align = int(p[0], 16), int(p[1], 16)
            vals = [f(v) for v in p[2:]]
            want = corner(anchor, align, *vals)
            have = [int(v, 16) for v in got.split()]
            n += 1
            if [bits(want[0]), bits(want[1])] != have:
                bad.append("%s-> want %r got %s" % (line.strip(), want, got.strip()))
    if bad:
        print("\n".join(bad[:5]))
        sys.exit(1)
    print("ok %d" % n)


if __name__ == '__main__':
    main()
