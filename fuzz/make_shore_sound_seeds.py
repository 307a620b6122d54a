#!/usr/bin/env python3
"""Writes the seed corpora of the Shore and Sound loads (fuzz/corpus/
ShoreLoad, MapSoundLoad) from the map generator's writers
(tests/worldgen/chunks_shore_sound.py). The fuzz target hands every chunk
four dependency names."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import chunks_shore_sound as ss  # noqa: E402


def write(target, data):
    out = os.path.join(here, "corpus", target)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


square = [(0.0, 0.0), (900.0, 0.0), (900.0, 900.0), (0.0, 900.0)]
for chunk in [ss.shore(), ss.shore([]),
              ss.shore([{"points": square, "closed": 1, "texture": 2},
                        {"points": [(3000.0, 10.0), (3100.0, 10.0), (3200.0, 10.0)], "opacity": 0.0}]),
              ss.shore([{"points": [(float(i * 97 % 4000), float(i * 61 % 4000)) for i in range(40)],
                         "frequency": 0.0}]),
              ss.shore([{"points": [(5.0, 5.0), (5.0, 5.0), (80.0, 5.0)]}]),
              ss.shore(version=2), ss.shore(end=False), ss.shore(cut=30),
              ss.shore([{"points": [(0.0, 0.0)]}]), ss.shore([{"points": square, "opacity": 1.5}])]:
    write("ShoreLoad", chunk.stripped)

for chunk in [ss.sound(), ss.sound(defaults=(ss.NO_NAME, ss.NO_NAME), sources=[]),
              ss.sound(sources=[(i % 3, (i + 1) % 3, i * 150 - 600, -i * 100, 100, 500 + i, 300)
                                for i in range(9)]),
              ss.sound(sources=[(0, 1, 0, 0, 100, 100, 100), (2, ss.NO_NAME, 0, 0, 0, 10, 5),
                                (1, 2, 300, 0, 50, 20, 30)]),
              ss.sound(version=1), ss.sound(cut=20), ss.sound(defaults=(7, 0))]:
    write("MapSoundLoad", chunk.stripped)
