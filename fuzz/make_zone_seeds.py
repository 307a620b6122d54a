#!/usr/bin/env python3
"""Writes the seed corpora of the Zones chunk's readers (fuzz/corpus/ZnImport,
fuzz/corpus/ZnBloat): one selector byte (bits 0..3 the number of generated
model names, bit 4: no list at all), then a chunk from the map generator's
Zones writer (tests/worldgen/zones.py), written from the chunk's
description."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import zones as zn  # noqa: E402


def write(folder, selector, chunk):
    out = os.path.join(here, "corpus", folder)
    os.makedirs(out, exist_ok=True)
    data = bytes([selector]) + chunk
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


square = [(100.0, 100.0), (100.0, 900.0), (900.0, 900.0), (900.0, 100.0)]
notch = [(-800.0, -800.0), (-800.0, 0.0), (-400.0, -300.0), (0.0, 0.0), (0.0, -800.0)]
defs = [zn.Definition(1, [zn.Entry(4.0, [(0.5, 0, "a"), (1.0, 0, "b")], noise=1),
                          zn.Entry(40.0, [(1.0, 0x804, "c")], scale_variation=0.5, noise=4)]),
        zn.Definition(0, [zn.Entry(200.0, [(1.0, 0x40, "d")], fade_class=2)], name="rocks")]
zones = [zn.Zone(1, square, seed=3, q=0), zn.Zone(2, notch, q=65535), zn.Zone(0, square[::-1])]
cases = [
    (0x04, [], [], []),
    (0x04, defs, zones, [(0, 6), (1, 2), (3, 15)]),
    (0x11, [zn.Definition(1, [])], [zn.Zone(1, notch)], []),
    (0x00, [], [zn.Zone(0, [(float(i % 7) * 50.0, float(i // 7) * 50.0) for i in range(101)])], []),
]
for selector, d, z, t in cases:
    write("ZnBloat", selector, zn.zones_chunk_compact(d, z, t))
    write("ZnImport", selector, zn.zones_chunk_full(d, z, t, (-6144.0, -6144.0, 6144.0, 6144.0)))
