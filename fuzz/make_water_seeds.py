#!/usr/bin/env python3
"""Writes the seed corpus of the Water chunk's load (fuzz/corpus/WaterLoad):
one selector byte (low six bits: how many frame names the list holds; bit 6:
no list), then a payload from the map generator's Water writer
(tests/worldgen/water.py), written from the chunk's description."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import water  # noqa: E402


def write(selector, payload):
    out = os.path.join(here, "corpus", "WaterLoad")
    os.makedirs(out, exist_ok=True)
    data = bytes([selector]) + payload
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


write(32, water.water_payload(high=True))
write(32, water.water_payload(high=False))
write(32, b"")  # empty: high quality
write(31, water.water_payload(high=True))  # too few names: grey frames
write(0x40, water.water_payload(high=True))
write(40, water.water_payload(high=True, extra=b"\x01\x02\x03"))
write(32, water.water_payload(high=True, cut=4))
write(32, water.water_payload(high=True, version=2))
