#!/usr/bin/env python3
"""Writes the seed corpora of the Light, VisData and Occluders loads
(fuzz/corpus/MapLight, MapVisData, MapOccluders) from the map generator's
writers (tests/worldgen/chunks_light.py). A VisData seed starts with the
map's block columns and rows (minus 1), as the target reads them."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import chunks_light as cl  # noqa: E402


def write(target, data):
    out = os.path.join(here, "corpus", target)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


for chunk in [cl.light(cl.FRAME_LIGHTS), cl.light(), cl.light(cl.FRAME_LIGHTS, count=5),
              cl.light(cl.FRAME_LIGHTS, version=3), cl.light(cl.FRAME_LIGHTS, cut=20)]:
    write("MapLight", chunk.stripped)

codes = [(i * 11) % 7 for i in range(256)]
for columns, rows, chunk in [
        (2, 2, cl.visdata(2, 2, cl.FRAME_VIS_BLOCKS, cl.FRAME_VIS_MARGIN)),
        (3, 1, cl.visdata(3, 1, {(0, 0): (1.0, 0.0, codes), (2, 0): (-2.0, 5.0, [4] * 256)})),
        (1, 1, cl.visdata(1, 1, {(0, 0): (1.0, 0.0, None)}, streams={(0, 0): bytes([5, 5, 3, 0, 0, 249])})),
        (1, 1, cl.visdata(1, 1, {(0, 0): (1.0, 0.0, None)}, streams={(0, 0): bytes([9, 9, 255])})),
        (2, 2, cl.visdata(2, 2, {}, zero=1))]:
    write("MapVisData", bytes([columns - 1, rows - 1]) + chunk.stripped)

for chunk in [cl.occluders(cl.FRAME_OCCLUDERS), cl.occluders(),
              cl.occluders([(i, cl.quad(i * 700.0, (i * 37) % 11 * 900.0, -20.0)) for i in range(40)]),
              cl.occluders(cl.FRAME_OCCLUDERS, version=2), cl.occluders(cl.FRAME_OCCLUDERS, end=False)]:
    write("MapOccluders", chunk.stripped)
