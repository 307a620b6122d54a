#!/usr/bin/env python3
"""Writes the seed corpus of the small map chunks' readers
(fuzz/corpus/MapChunks): one selector byte (0 settings, 1 mission, 2
collision, 3 locations' full form, 4 locations' compact form to expand, 5
cube maps), then a chunk from the map generator's writers
(tests/worldgen/chunks_small.py), written from the chunk descriptions."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import chunks_small as cs  # noqa: E402

out = os.path.join(here, "corpus", "MapChunks")
os.makedirs(out, exist_ok=True)

seeds = [
    (0, cs.params().stripped),
    (0, cs.params(level=0, guid=(1, 2, 3, 4), extra=b"tail").stripped),
    (0, cs.params(rect=(-97920.0, 0.0, 97920.0, 195840.0)).stripped),
    (1, cs.mission().stripped),
    (1, cs.mission(placed0=[(1, 2, -127, 3)], placed1=[(4, 5, 127, 6)], points=[(7.5, 8.5)]).stripped),
    (2, cs.collision(world=True).stripped),
    (2, cs.collision([[(0, 0, 1), (5, 0, 2)], [(9, 9, 3)]]).stripped),
    (3, cs.locations(world=True).bloated),
    (4, cs.locations(world=True).stripped),
    (4, cs.locations([(1, []), (0, [(1.0, 2.0, 3, 4)])]).stripped),
    (5, cs.cubemap(world=True).stripped),
    (5, cs.cubemap([(1.0, 2.0, 3.0, 1, b"junk"), (0.0, 0.0, 0.0, 0, cs.dds_cube(4, [0xFF00FF00] * 6))]).stripped),
]
for selector, chunk in seeds:
    data = bytes([selector]) + chunk
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)
