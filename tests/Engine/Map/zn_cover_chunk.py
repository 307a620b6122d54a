#!/usr/bin/env python3
"""A full Zones chunk whose one square zone (the map's middle 1536 x 1536)
grows one ground cover, written twice: cover.full with the ground-texture
record naming it (64 x 64), cover_missing.full without one; cover.names
holds the dependency list (the cover's model path), one name a line.

Usage: zn_cover_chunk.py OUT_DIR MODEL_NAME
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "worldgen"))
import worldgen  # noqa: E402,F401  (zones.py imports it by this name)
import zones as zn  # noqa: E402


def main(out, model):
    definition = zn.Definition(1, [zn.Entry(5.0, [(1.0, 0, model)], density=1.0)])
    h = 768.0
    # 40 steps above 0: the flat terrain lies more than 16 units below it.
    zone = zn.Zone(1, [(-h, -h), (-h, h), (h, h), (h, -h)], q=32768 + 40)
    with open(os.path.join(out, "cover.full"), "wb") as f:
        f.write(zn.zones_chunk_full([definition], [zone], textures=[(0, 6)]))
    with open(os.path.join(out, "cover_missing.full"), "wb") as f:
        f.write(zn.zones_chunk_full([definition], [zone], textures=()))
    with open(os.path.join(out, "cover.names"), "w") as f:
        f.write(model + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
