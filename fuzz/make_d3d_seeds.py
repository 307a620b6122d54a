#!/usr/bin/env python3
"""Writes the seed corpus of the D3dShader fuzz target (fuzz/corpus/D3dShader).

Each seed: a selector byte (bit 0 pixel shader, bit 1 software vertex
processing), the declaration length in tokens (u16 little-endian), the
declaration tokens, then the function tokens; all tokens u32 little-endian.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "D3dShader")

VS11, PS11, END = 0xFFFE0101, 0xFFFF0101, 0xFFFF
TEMP, INPUT, CONST, TEX, RAST, ATTR, TEXOUT = range(7)


def dst(t, n, mask=0xF):
    return 0x80000000 | t << 28 | mask << 16 | n


def src(t, n):
    return 0x80000000 | t << 28 | 0xE4 << 16 | n


def stream(s):
    return 0x20000000 | s


def reg(r, t):
    return 0x40000000 | t << 16 | r


DECL = [stream(0), reg(0, 2), reg(3, 2), reg(5, 4), reg(7, 1), 0xFFFFFFFF]
POSITION = [20, dst(RAST, 0), src(INPUT, 0), src(CONST, 0)]


def element(stream, offset, kind, usage, index=0):
    return [stream | offset << 16, kind | usage << 16 | index << 24]


def seed(name, selector, decl, function):
    data = struct.pack("<BH", selector, len(decl))
    data += b"".join(struct.pack("<I", t) for t in decl + function)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    movs = lambda n: [1, dst(TEMP, 0), src(INPUT, 0)] * n
    seed("vs-position", 0, DECL, [VS11] + POSITION + [END])
    seed("vs-128-slots", 0, DECL, [VS11] + POSITION + movs(124) + [END])
    seed("vs-129-slots", 0, DECL, [VS11] + POSITION + movs(125) + [END])
    seed("vs-two-constants", 0, DECL, [VS11] + POSITION + [2, dst(TEMP, 0), src(CONST, 1), src(CONST, 2), END])
    seed("vs-lit", 2, DECL, [VS11] + POSITION +
         [8, dst(TEMP, 1), src(INPUT, 3), src(CONST, 18), 11, dst(TEMP, 1), src(TEMP, 1), src(CONST, 16),
          4, dst(ATTR, 0), src(TEMP, 1), src(CONST, 26), src(CONST, 26) , 1, dst(TEXOUT, 0, 3), src(INPUT, 7), END])
    seed("vs-comment", 0, DECL, [VS11, 0xFFFE | 2 << 16, 0xFFFF, 0x1234] + POSITION + [END])
    seed("vs-cut", 0, DECL, [VS11] + POSITION[:3])
    seed("vs-decl-only", 0, DECL, [])
    seed("vs-decl-consts", 0, [0x80000000 | 1 << 25 | 4, 0x3F800000, 0, 0, 0x3F800000] + DECL, [VS11] + POSITION + [END])
    seed("vs-decl-ubyte4", 0, [stream(0), reg(0, 2), reg(2, 5), 0xFFFFFFFF], [VS11] + POSITION + [END])
    seed("vs-decl-twice", 0, [stream(0), reg(0, 2), reg(0, 1), 0xFFFFFFFF], [VS11] + POSITION + [END])
    seed("ps-tex-mov", 1, [], [PS11, 66, dst(TEX, 0), 1, dst(TEMP, 0), src(TEX, 0), END])
    seed("ps-def", 1, [], [PS11, 81, dst(CONST, 0), 0, 0, 0, 0x3F800000, 5, dst(TEMP, 0), src(CONST, 0), src(INPUT, 0), END])
    seed("ps-unwritten", 1, [], [PS11, 1, dst(TEMP, 0), src(TEMP, 1), END])
    seed("ps-nine", 1, [], [PS11, 66, dst(TEX, 0)] + [1, dst(TEMP, 0), src(TEX, 0)] * 9 + [END])
    # Direct3D 9: elements {stream, offset, type, method, usage, index} as two
    # tokens each; vs_1_1 with dcl (31) and def (81).
    elements = element(0, 0, 2, 0) + element(0, 12, 4, 10) + element(0, 16, 1, 5)
    dcl = lambda usage, r: [31, 0x80000000 | usage, dst(INPUT, r)]
    seed("nine-dcl-def", 4, elements, [VS11] + dcl(0, 3) + dcl(10, 1) +
         [81, dst(CONST, 10), 0x3F800000, 0, 0, 0, 20, dst(RAST, 0), src(INPUT, 3), src(CONST, 0),
          2, dst(ATTR, 0), src(INPUT, 1), src(CONST, 10), END])
    seed("nine-dcl-twice", 4, elements, [VS11] + dcl(0, 3) + dcl(0, 1) + POSITION + [END])
    seed("nine-def-cut", 4, elements[:2], [VS11, 81, dst(CONST, 10), 0x3F800000])


if __name__ == "__main__":
    main()
