#!/usr/bin/env python3
"""Writes the seed corpus of the diagnostic overlays (fuzz/corpus/MdlOverlay):
the collision containers of fuzz/corpus/MdlCollision and the hull model of
tests/Engine/Mdl/mdl_diag_model.py (convex shapes and a path shape), and a
container of hostile values: planes and points that are no numbers or lie
far out, a plane without a normal."""
import os
import shutil
import subprocess
import sys
import struct
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(here, "corpus", "MdlOverlay")
os.makedirs(folder, exist_ok=True)
source = os.path.join(here, "corpus", "MdlCollision")
for name in sorted(os.listdir(source)):
    shutil.copy(os.path.join(source, name), os.path.join(folder, "collision_" + name))
with tempfile.TemporaryDirectory() as tmp:
    subprocess.check_call([sys.executable, os.path.join(here, "..", "tests", "Engine", "Mdl", "mdl_diag_model.py"),
                           "hull", tmp])
    shutil.copy(os.path.join(tmp, "hull.mdl"), os.path.join(folder, "hull"))

nan, far = float("nan"), 1e30
planes = [(nan, 0.0, 1.0, 0.0), (1.0, 0.0, 0.0, -far), (0.0, 1.0, 0.0, 3e38), (0.0, 0.0, 0.0, 1.0),
          (0.0, 0.0, -1.0, -5.0)]
shapes = struct.pack("<III", 1, 2, 0) + struct.pack("<I", len(planes)) + b"".join(struct.pack("<4f", *p) for p in planes)
shapes += struct.pack("<II", 3, 1) + struct.pack("<4f", 0.0, 0.0, 1.0, 0.0)
points = [(0, 0, nan, 0.0, 0.0), (0, 2, 1.0, 2.0, 3.0), (0, 0, far, 0.0, 0.0), (1, 2, 0.0, far, 0.0),
          (0, 0, 5.0, 5.0, 5.0), (0, 2, 5.0, 5.0, 5.0)]
path = struct.pack("<II", 2, len(points)) + b"".join(bytes((p, f, 0, 0)) + struct.pack("<3f", x, y, z)
                                                    for p, f, x, y, z in points)
body = b"ffvr" + bytes([2])
for cid, data in ((4011, shapes), (4004, path)):
    body += struct.pack("<II", cid, len(data)) + data
with open(os.path.join(folder, "hostile"), "wb") as f:
    f.write(body)
