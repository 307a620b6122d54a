#!/usr/bin/env python3
"""Writes the seed corpus of the terrain payload readers (fuzz/corpus/
TrnData) from the generator's Terrain chunks: each compact payload behind
an even selector byte (the expansion) and each full form behind an odd one
(the import), with the rectangle bytes that match their sizes. Run with a
python that has numpy (/usr/bin/python3)."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import chunks_terrain as ct  # noqa: E402


def put(name, data):
    folder = os.path.join(here, "corpus", "TrnData")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    shapes = {
        "plain": ct.TerrainShape(width=32, height=32, seed=11),
        "wide": ct.TerrainShape(width=64, height=32, seed=12, textures=0, shadows=False, detail=False,
                               angle_code=254, ambient_code=0),
        "steep": ct.TerrainShape(width=32, height=64, seed=13, relief=5000, angle_code=3),
    }
    for name, shape in shapes.items():
        chunk = ct.terrain_chunk(shape)
        sizes = bytes([shape.width // 32 - 1, shape.height // 32 - 1])
        put("bloat-" + name, b"\x00" + sizes + b"\x00" + chunk.stripped)
        put("import-" + name, b"\x01" + sizes + b"\x08" + chunk.bloated)
    # A header that promises 8192 x 8192 samples and little else.
    shape = shapes["plain"]
    stripped = ct.join(ct.compact_records(shape), wg.FORM_STRIPPED)
    put("bloat-huge-header", b"\x00\xff\xff\x00" + stripped[:11] + b"\xff\xff" + stripped[13:200])


if __name__ == "__main__":
    main()
