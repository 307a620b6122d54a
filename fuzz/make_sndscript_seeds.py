#!/usr/bin/env python3
"""Writes the seed corpus of the sound-script interpreter (fuzz/corpus/SndScript):
random programs of the python script tool (tests/worldgen/sndscript.py) as
script files, and a few as bare byte code."""
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import sndscript  # noqa: E402

out = os.path.join(here, "corpus", "SndScript")
os.makedirs(out, exist_ok=True)
g = random.Random(94)
for n in range(24):
    code = sndscript.random_program(g)
    with open(os.path.join(out, "program%02d.vds" % n), "wb") as f:
        f.write(sndscript.container(code))
for n in range(6):
    with open(os.path.join(out, "code%02d.bin" % n), "wb") as f:
        f.write(sndscript.random_program(g))
loop = sndscript.assemble("top: push 1 push 2 add setr 0 jmp top".split())
with open(os.path.join(out, "loop.bin"), "wb") as f:
    f.write(loop)
with open(os.path.join(out, "nocode.vds"), "wb") as f:
    f.write(sndscript.container(b""))
