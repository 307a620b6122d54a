#!/usr/bin/env python3
"""Writes the seed corpus of the glyph-range fuzz target (fuzz/corpus/GlyphRange):
the built-in font's block and parts of it, random glyphs of the test fixture,
and damaged blocks (cut, a bad mode, a run past the pixels, more glyphs than
the range holds, an empty file), each behind the four input bytes: cell height,
first code, text flags, automatic levels.

Run from the repository root: python3 fuzz/make_glyph_seeds.py
"""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "Engine", "Gr"))
import fnt_decode as fnt  # noqa: E402

out = os.path.join(root, "fuzz", "corpus", "GlyphRange")
os.makedirs(out, exist_ok=True)

source = open(os.path.join(root, "src/Engine/Gr/GrFontBuiltIn.cpp")).read()
body = source[source.index("kGrFontBuiltInBlock[] = {"):]
builtin = bytes(int(x, 16) for x in re.findall(r"0x([0-9A-F]{2})", body))
random_glyphs = open(os.path.join(root, "tests/Engine/Gr/data/fnt_random.bin"), "rb").read()


def glyph_ends(block):
    ends, pos = [], 0
    while pos < len(block):
        pos = fnt.decode(block, pos)[4]
        ends.append(pos)
    return ends


b_ends = glyph_ends(builtin)
r_ends = glyph_ends(random_glyphs)


def seed(name, cell, first, flags, auto, block):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([cell, first, flags & 0xFF, auto]) + block)


seed("builtin", 20, 0, 0, 0, builtin)
seed("builtin-auto-bold", 20, 0, 0x01, 1, builtin[:b_ends[40]])
seed("builtin-hotkey-shadow", 20, 0, 0x12, 0, builtin[:b_ends[70]])
seed("builtin-glow", 20, 0, 0x08, 0, builtin[:b_ends[20]])
seed("builtin-softglow-small-cell", 7, 0, 0x40, 1, builtin[:b_ends[30]])
seed("random-large", 47, 30, 0x04, 0, random_glyphs[:r_ends[5]])
seed("random-mixed", 30, 3, 0x20, 1, random_glyphs[r_ends[10]:r_ends[30]])
seed("cut", 20, 0, 0, 0, builtin[:b_ends[10] - 1])
bad_mode = bytearray(builtin[:b_ends[3]])
bad_mode[1] = (bad_mode[1] & 0x0F) | 0x50
seed("bad-mode", 20, 0, 0, 0, bytes(bad_mode))
seed("run-past-pixels", 20, 0, 0, 0, bytes([0x00, 0x00, 0x0F]))
seed("too-many-glyphs", 20, 0, 0, 0, builtin + builtin[:b_ends[5]])
seed("empty", 20, 0, 0, 0, b"")
