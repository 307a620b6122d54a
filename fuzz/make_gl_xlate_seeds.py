#!/usr/bin/env python3
"""Writes the seed corpus of the GlShaderXlate fuzz target (fuzz/corpus/GlShaderXlate).

The seeds are the device tests' shader table (tests/Platform/D3d/golden/
shader_cases.inc): every vs_1_1 and ps_1_1 program, the pixel ones also with
a cube mask over every stage. Each seed: a selector byte (bit 0 pixel
program, bits 4-7 cube mask), then the tokens, u32 little-endian.
"""
import hashlib
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "GlShaderXlate")
TABLE = os.path.join(HERE, "..", "tests", "Platform", "D3d", "golden", "shader_cases.inc")


def main():
    text = open(TABLE).read()
    body = text[text.index("kShaderTokens[] = {"):]
    body = body[:body.index("};")]
    tokens = [int(t, 16) for t in re.findall(r"0x([0-9A-Fa-f]+)u", body)]
    seeds = []
    for kind, pixel in (("VsGolden", 0), ("PsGolden", 1)):
        table = text[text.index("constexpr %s k%s[] = {" % (kind, kind)):]
        table = table[:table.index("\n};")]
        for first, count in re.findall(r'^\s*\{"[^"]*", (\d+), (\d+),', table, re.M):
            program = tokens[int(first):int(first) + int(count)]
            for selector in ((0,) if not pixel else (1, 0xF1)):
                seeds.append(bytes([selector]) + struct.pack("<%dI" % len(program), *program))
    os.makedirs(OUT, exist_ok=True)
    for seed in seeds:
        with open(os.path.join(OUT, hashlib.sha1(seed).hexdigest()), "wb") as f:
            f.write(seed)
    print("%d seeds in %s" % (len(seeds), OUT))


if __name__ == "__main__":
    main()
