#!/usr/bin/env python3
"""Writes the seed corpus of the Environment chunk's import
(fuzz/corpus/EnvImport): one selector byte (bits 0..3 pick the names of the
list: "sky.tga", "cloud.tga", "CLOUD.TGA", "water.tga"; bit 4: no list),
then a chunk from the map generator's Environment writer
(tests/worldgen/environment.py), written from the chunk's description."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import environment as env  # noqa: E402

NO = env.NO_NAME
TABLES = [
    [(0, 0, 0, 0, 0, NO), (128, 64, 2400, 16, 200, 1)],
    [(0, 0, 0, (0, 0, 0)), (10, 200, 30, (1, 2, 3))],
    [((1, 2, 3), 100, 200, -5, 7), ((50, 60, 70), 2000, 9000, -1500, 2500)],
    [((10, 20, 30), 40, (50, 60, 70), 80)],
    [(NO,), (3,)],
    [(0, 0, NO, NO, NO, 0, 0, 0, 0, 0), (255, 0, 1, 2, NO, 128, 0xFFFF, 0x4000, 64, 200)],
    [(1, 7, (0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.5, 0.0, 0.5), (1, 2, 3, 4), (5, 6, 7, 8), 3, NO)],
    [(0, 0, 0, 0), (64, 65, 128, 255)],
]
REGIONS = [((0, 0, 1, 0, 0, 0, 0, 0), 100, -200, 10, 900), ((1, 1, 1, 0, 1, 1, 0, 1), -3, 4, 0, 5),
           ((1, 0, 0, 0, 0, 1, 0, 0), 0, 0, 300, 300)]
TAGS = [(7, 0, 1), (9, 0xFFFF, 0), (12, 2, 0)]
POLYGONS = [(1, [(0.0, 0.0), (100.0, 0.0), (100.0, 50.0)]), (2, []), (1, [(0.0, 50.0)])]


def write(selector, chunk):
    out = os.path.join(here, "corpus", "EnvImport")
    os.makedirs(out, exist_ok=True)
    data = bytes([selector]) + chunk
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


write(0x0F, env.environment_chunk(TABLES, ((1, 1, 1, 0, 1, 1, 0, 1), 32), REGIONS, TAGS, POLYGONS))
write(0x0F, env.environment_chunk(TABLES, ((1, 1, 1, 0, 1, 1, 0, 1), 32), REGIONS, TAGS, None, wide_sky=True))
write(0x0F, env.environment_chunk(TABLES, ((0, 0, 0, 0, 0, 0, 0, 0), 255), [], [], []))
write(0x03, env.environment_chunk(TABLES, ((1, 1, 1, 0, 1, 1, 0, 1), 32), REGIONS, TAGS, POLYGONS))
write(0x10, env.environment_chunk(TABLES, ((0, 0, 0, 0, 0, 0, 0, 0), 0), REGIONS[:1], [], None))
write(0x0F, env.environment_chunk(TABLES, ((1, 1, 1, 0, 1, 1, 0, 1), 32), REGIONS, TAGS, POLYGONS)[:60])
write(0x0F, env.environment_chunk(TABLES, ((1, 1, 1, 0, 1, 1, 0, 1), 32), REGIONS, [(1, 5, 1)], None))
