#!/usr/bin/env python3
"""Writes the seed corpora of the Sight chunk's load and expansion
(fuzz/corpus/SightLoad, SightBloat). Load seeds: the map generator's full
chunk, a small tree of three nodes over two placed models sharing a cube
hull set (one with an id, one hull blocking only in state 1), and spoiled
copies of it. Expansion seeds: the first byte chooses the generated props
(count and shapes), the rest is a compact chunk."""
import hashlib
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import chunks_sight as cs  # noqa: E402


def write(target, data):
    out = os.path.join(here, "corpus", target)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


def node(child0, child1, split, indices):
    return struct.pack("<IIfI", child0, child1, split, len(indices)) + b"".join(wg.u32(i) for i in indices)


def small_chunk():
    root = node(0, 0, 0.0, [])
    left = node(0, 0, 0.0, [0])
    right = node(0, 0, 0.0, [1, 0])
    tree = bytearray(root + right + left)
    struct.pack_into("<II", tree, 0, len(root) + len(right), len(root))
    planes = [(1, 0, 0, -5), (-1, 0, 0, -5), (0, 1, 0, -5), (0, -1, 0, -5), (0, 0, 1, -5), (0, 0, -1, -5)]
    hull = lambda flags: wg.u32(flags) + wg.u32(6) + b"".join(struct.pack("<4f", *p) for p in planes)
    hulls = wg.u32(2) + wg.u32(12) + wg.u32(12 + 8 + 96) + hull(12) + hull(13)

    def model(x, y, ident):
        rows = (1, 0, 0, -x, 0, 1, 0, -y, 0, 0, 1, 0)
        return wg.u32(0) + struct.pack("<12f", *rows) + wg.u32(ident)
    models = model(-300.0, 10.0, 0xFFFFFFFF) + model(300.0, 10.0, 5)
    return cs.sight(tree=bytes(tree), models=models, hulls=hulls).bloated


full = small_chunk()
for data in [cs.sight().bloated, cs.sight(split=12.5).bloated, full, full[:-5], full[:40],
             full[:8] + b"\x00" + wg.u32(0) + full[8 + 5 + struct.unpack_from("<I", full, 9)[0]:]]:
    write("SightLoad", data)
# A child offset naming the root's own child again (a node reached twice).
spoiled = bytearray(full)
struct.pack_into("<I", spoiled, 13, struct.unpack_from("<I", spoiled, 17)[0])
write("SightLoad", bytes(spoiled))

compact = cs.sight().stripped
for first in [0, 1, 7, 40, 63, 0x80 | 20, 0xFF]:
    write("SightBloat", bytes([first]) + compact)
write("SightBloat", bytes([9]) + compact[:8])
write("SightBloat", bytes([9]) + compact[:4] + wg.u32(1) + b"\xff")
