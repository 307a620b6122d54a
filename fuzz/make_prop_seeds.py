#!/usr/bin/env python3
"""Writes the seed corpora of the Props chunk's readers (fuzz/corpus/PrLoad,
fuzz/corpus/PrBloat): one selector byte (bits 0..3 pick the dependency
names: two model files with path shapes, a path of no file, an archive name
of no file; bit 4: no list at all; bit 5: the import keeps the path
tables), then a chunk from the map generator's Props writer
(tests/worldgen/props.py), written from the chunk's description."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import props as pr  # noqa: E402


def placed(count, names):
    return [pr.Prop(i % names, (float(i * 53 % 900) - 450.0, float(i * 31 % 700) - 350.0, -float(i % 9)),
                    ((i * 17) % 256, (i * 5) % 256, (i * 41) % 256), (i * 23) % 256, (i * 7) & 0xEB,
                    [(i - 4, 3 - i)] * (i % 3)) for i in range(count)]


def write(folder, selector, chunk):
    out = os.path.join(here, "corpus", folder)
    os.makedirs(out, exist_ok=True)
    data = bytes([selector]) + chunk
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


two = placed(12, 2)
three = placed(9, 3)
bloat = [
    (0x03, pr.props_chunk_compact(two, ids=[(5, 1), (6, 11)], textures=[(3, 0)])),
    (0x07, pr.props_chunk_compact(three, ids=[], version=18)),
    (0x08, pr.props_chunk_compact(placed(2, 1))),  # an archive name of no file
    (0x10, pr.props_chunk_compact([])),
    (0x01, pr.props_chunk_compact([pr.Prop(0, (3e6, 0.0, 0.0), (0, 0, 0), 128, 0, [])])),  # beyond whole units
]
for selector, chunk in bloat:
    write("PrBloat", selector, chunk)
load = [
    (0x23, pr.props_chunk_full(two, ids=[(5, 1), (6, 11)], textures=[(3, 0), (4, 9)], names=["a", "b"])),
    (0x03, pr.props_chunk_full(three, ids=[(1, 2)], names=["a", "b", "c"])),
    (0x10, pr.props_chunk_full([])),
]
for selector, chunk in load:
    write("PrLoad", selector, chunk)
