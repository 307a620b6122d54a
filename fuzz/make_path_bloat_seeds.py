#!/usr/bin/env python3
"""Writes the seed corpus of the Path chunk's expansion (fuzz/corpus/PathBloat):
inputs in PathBloatFuzz.cpp's layout: flat and hilly ground, a collision
square, a prop deck joined to the ground by a portal, and pathing points
that break the rules (a zero-length segment, a jump in map index)."""
import hashlib
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))

SEED, BREAK, PORTAL = 0x01, 0x02, 0x04


def head(mode=0, flags=0, slope=(0, 0), bump=(0, 0), bump_height=0, seeds=((0.0, 0.0),)):
    out = struct.pack("<BBbbbbh", mode, flags, slope[0], slope[1], bump[0], bump[1], bump_height)
    out += struct.pack("<B", len(seeds)) + b"".join(struct.pack("<hh", int(x * 16), int(y * 16)) for x, y in seeds)
    return out


def point(x, y, plane=0, flags=0, pid=0, target=0):
    return struct.pack("<hhBBBB", int(x * 16), int(y * 16), plane, flags, pid, target)


def loop(corners, plane, portal_first=None):
    """A closed polyline; portal_first = (id, target) makes its first edge a portal."""
    out = b""
    for i, (x, y) in enumerate(corners):
        flags, pid, target = 0, 0, 0
        if i == 0 and portal_first:
            flags, (pid, target) = PORTAL | 0x08, portal_first
        out += point(x, y, plane, flags, pid, target)
    return out + point(*corners[0], plane, BREAK)


DECK = [(400, -200), (400, 200), (800, 200), (800, -200)]
INPUTS = [
    head(),
    head(mode=2, slope=(3, -2), bump=(40, -30), bump_height=-2500, seeds=((0, 0), (-900, 700))),
    head() + loop([(-300, -300), (-300, -100), (-100, -100), (-100, -300)], 0),
    head() + loop(DECK, 0, (1, 1)) + loop(DECK, 1, (1, 0)) + point(600, 0, 1, SEED),
    head() + point(10, 10, 0) + point(10, 10, 0, BREAK) + point(0, 0, 1) + point(50, 0, 1, BREAK)
    + point(0, 0, 3) + point(0, 60, 3, BREAK),
]

out_dir = os.path.join(here, "corpus", "PathBloat")
os.makedirs(out_dir, exist_ok=True)
for data in INPUTS:
    with open(os.path.join(out_dir, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)
