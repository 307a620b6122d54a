#!/usr/bin/env python3
"""Writes the seed corpus of the Path chunk's import (fuzz/corpus/PathImport):
the full forms of the payload writer's worlds (tests/worldgen/pathing.py) and
a few of its corrupt ones."""
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import pathing  # noqa: E402


def write(data):
    out = os.path.join(here, "corpus", "PathImport")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


for make in pathing.WORLDS:
    for expected in (None, 0x12345678):
        write(make().payloads(expected)[1])
faults = pathing.faults(pathing.rooms_world().payloads()[1])
for name in ("portal_peer_paired", "obstacle_cell_past_entries", "counts_unfittable", "root_kind_unknown"):
    write(faults[name])
