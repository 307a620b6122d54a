#!/usr/bin/env python3
"""Writes the seed corpus of the cinematic script decoder and interpreter
(fuzz/corpus/CiCliScript): random scripts of tests/worldgen/cinematic.py,
with and without group bytes, and its camera cases."""
import contextlib
import io
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import cinematic  # noqa: E402

out = os.path.join(here, "corpus", "CiCliScript")
os.makedirs(out, exist_ok=True)
with contextlib.redirect_stdout(io.StringIO()):
    for n, header in enumerate([0, 1, 0, 0x80, 0, 3, 0, 1]):
        path = os.path.join(out, "script%02d" % n)
        cinematic.write_script(path, 700 + n, header, 40)
        os.remove(path + ".json")
        os.rename(path + ".bin", path + ".cin")
    for name in ["turn-short", "turn-negative", "yaw-wrap", "fov-wide", "random:1", "random:2"]:
        path = os.path.join(out, "camera-" + name.replace(":", ""))
        cinematic.write_camera(name, path)
        os.rename(path + ".bin", path + ".cin")
# Repeats of one group at time 0, several of them, at the highest count: the
# event track must stay bounded.
w = cinematic.Writer(1)
for _ in range(3):
    w.command(90, 0, 1, 0, {'A': 255})
w.command(34, 0, 1, 0, {'A': 'again', 'B': 1})
w.command(11, 0, 1, 0, {'A': 10})
with open(os.path.join(out, "repeat-storm.cin"), "wb") as f:
    f.write(w.out)
