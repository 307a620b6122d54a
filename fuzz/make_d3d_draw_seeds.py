#!/usr/bin/env python3
"""Writes the seed corpus of the D3dDraw fuzz target (fuzz/corpus/D3dDraw).

Each seed: a selector byte, the counts of state records, vertex program
tokens, pixel program tokens and indices (one byte each), then the records
(kind u8, index u16, value u32), the tokens (u32), the indices (u16) and
the vertices; all little-endian (see fuzz/D3dDrawFuzz.cpp).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "D3dDraw")

POINTS, LINES, STRIP_L, TRIS, STRIP, FAN = 0, 1, 2, 3, 4, 5
VS_PROG, PS_PROG, RHW, SOFT, INDEXED = 8, 16, 32, 64, 128
RS, TSS, XFORM, VSC, PSC, LIGHT = range(6)

VS11, PS11, END = 0xFFFE0101, 0xFFFF0101, 0xFFFF
TEMP, INPUT, CONST, TEX, RAST, ATTR, TEXOUT = range(7)


def dst(t, n, mask=0xF):
    return 0x80000000 | t << 28 | mask << 16 | n


def src(t, n, swz=0xE4):
    return 0x80000000 | t << 28 | swz << 16 | n


def f32(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def rhw(x, y, z=0.5, w=1.0, diffuse=0xFF80FF40, specular=0xFF202020, t=(0, 0, 0, 0)):
    return struct.pack("<4fII4f", x, y, z, w, diffuse, specular, *t)


def xyz(x, y, z=0.5, n=(0, 0, -1), diffuse=0xFFFFFFFF, specular=0xFF000000, t=(0, 0, 0, 0)):
    return struct.pack("<3f3fII4f", x, y, z, *n, diffuse, specular, *t)


def seed(name, selector, records=(), vs=(), ps=(), indices=(), vertices=b""):
    data = struct.pack("<5B", selector, len(records), len(vs), len(ps), len(indices))
    data += b"".join(struct.pack("<BHI", k, i, v & 0xFFFFFFFF) for k, i, v in records)
    data += b"".join(struct.pack("<I", t) for t in list(vs) + list(ps))
    data += b"".join(struct.pack("<H", i) for i in indices)
    data += vertices
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    quad = rhw(1, 1, t=(0, 0, 0, 0)) + rhw(30, 2, t=(1, 0, 1, 0)) + rhw(2, 31, t=(0, 1, 0, 1))
    seed("rhw-triangle", TRIS | RHW, vertices=quad)
    seed("rhw-textured-blend", TRIS | RHW,
         [(RS, 27, 1), (RS, 19, 5), (RS, 20, 6), (TSS, 1, 4), (TSS, 2, 2), (TSS, 3, 0), (TSS, 16, 2),
          (TSS, 17, 2), (TSS, 18, 3), (RS, 15, 1), (RS, 24, 0x80), (RS, 25, 5)], vertices=quad)
    # Bump mapping: the V8U8 texture on stage 1 perturbs stage 2.
    seed("rhw-bumpenv", TRIS | RHW,
         [(TSS, 0x0101, 22), (TSS, 0x0107, f32(0.5)), (TSS, 0x0110, f32(0.5)), (TSS, 0x0201, 4),
          (TSS, 0x0202, 2), (TSS, 0x020B, 1)], vertices=quad)
    seed("rhw-nan-huge", STRIP | RHW, vertices=rhw(float("nan"), 3) + rhw(1e30, -1e30) + rhw(5, 5, w=0.0) +
         rhw(-4e9, 20, z=-3.0) + rhw(10, 10, t=(float("inf"), float("nan"), 1e38, -1e38)))
    seed("rhw-lines", STRIP_L | RHW, [(RS, 8, 2)], vertices=quad + rhw(1, 1))
    seed("rhw-points", POINTS | RHW, vertices=quad)
    seed("rhw-wireframe-fan", FAN | RHW, [(RS, 8, 2), (RS, 22, 2)], vertices=quad + rhw(31, 31))
    seed("rhw-indexed-outside", TRIS | RHW | INDEXED, indices=[0, 1, 2, 2, 1, 7, 60000, 0, 1], vertices=quad)
    seed("xyz-lit-fog", TRIS,
         [(RS, 137, 1), (RS, 139, 0xFF404040), (LIGHT, 0, 0x11), (LIGHT, 1, 0x21 | 0x100), (RS, 28, 1),
          (RS, 140, 3), (RS, 36, f32(0.2)), (RS, 37, f32(0.9)), (RS, 143, 1), (RS, 148, 1)],
         vertices=xyz(-1, -1, 0.2) + xyz(1, -1, 0.5) + xyz(-1, 1, 0.9, n=(0.3, 0.3, -0.9)))
    seed("xyz-clip-planes", STRIP,
         [(RS, 152, 0x3F), (XFORM, 0x2B, f32(1.0)), (XFORM, 0x20, f32(2.0)), (RS, 22, 3)],
         vertices=xyz(-3, -3, -1) + xyz(3, -3, 2) + xyz(-3, 3, 0.5) + xyz(3, 3, 0.5))
    seed("xyz-texgen-cube", TRIS,
         [(TSS, 0x000B, 0x30000), (TSS, 24, 0x103), (TSS, 0x0001, 2), (TSS, 0x0002, 2)],
         vertices=xyz(-1, -1) + xyz(1, -1) + xyz(-1, 1))
    seed("xyz-blend-indexed", TRIS, [(RS, 151, 256), (RS, 167, 1), (XFORM, 0x50, f32(0.5))],
         vertices=xyz(-1, -1) + xyz(1, -1) + xyz(-1, 1))
    position = [20, dst(RAST, 0), src(INPUT, 0), src(CONST, 0)]
    vs = [VS11, 1, dst(RAST, 0), src(INPUT, 0), 1, dst(ATTR, 0), src(INPUT, 5),
          1, dst(TEXOUT, 0, 3), src(INPUT, 7), 1, dst(TEX, 0, 1), src(INPUT, 3),  # a0.x
          1, dst(TEMP, 1), src(CONST, 0) | 0x2000, 16, dst(TEMP, 2), src(TEMP, 1), END]
    seed("vs-program", TRIS | VS_PROG, [(VSC, 0, f32(0.25)), (VSC, 95, f32(3.0))], vs=vs,
         vertices=xyz(-1, -1) + xyz(1, -1) + xyz(-1, 1))
    # a0.x far outside any integer (and NaN) before a relative constant read.
    far = [VS11, 1, dst(TEX, 0, 1), src(CONST, 1, 0x00), 1, dst(RAST, 0), src(CONST, 0) | 0x2000,
           1, dst(ATTR, 0), src(CONST, 2) | 0x2000, END]
    for name, value in (("vs-relative-huge", -2.1e38), ("vs-relative-nan", float("nan"))):
        seed(name, TRIS | VS_PROG, [(VSC, 1, f32(value))], vs=far,
             vertices=xyz(-1, -1) + xyz(1, -1) + xyz(-1, 1))
    seed("vs-m4x4", TRIS | VS_PROG | SOFT, [(VSC, 0x3000, f32(1.0))],
         vs=[VS11] + position + [END], vertices=xyz(-1, -1) + xyz(1, -1) + xyz(-1, 1))
    ps = [PS11, 66, dst(TEX, 0), 66, dst(TEX, 1), 4, dst(TEMP, 0), src(TEX, 0), src(INPUT, 0), src(CONST, 2),
          0x40000000 | 1, dst(TEMP, 0, 8), src(TEX, 1, 0xFF), END]
    seed("ps-program", TRIS | RHW | PS_PROG, [(PSC, 2, f32(0.5))], ps=ps, vertices=quad)
    ps_dep = [PS11, 66, dst(TEX, 0), 67, dst(TEX, 1), src(TEX, 0), 69, dst(TEX, 2), src(TEX, 1),
              1, dst(TEMP, 0), src(TEX, 2), END]
    seed("ps-dependent", TRIS | RHW | PS_PROG, [(TSS, 0x0107, f32(2.0))], ps=ps_dep, vertices=quad)
    ps_m3x3 = [PS11, 66, dst(TEX, 0), 73, dst(TEX, 1), src(TEX, 0), 73, dst(TEX, 2), src(TEX, 0),
               76, dst(TEX, 3), src(TEX, 0), src(CONST, 0), 1, dst(TEMP, 0), src(TEX, 3), END]
    seed("ps-m3x3", TRIS | RHW | PS_PROG, ps=ps_m3x3, vertices=quad)
    seed("ps-junk", TRIS | RHW | PS_PROG, ps=[PS11, 0x12345678, 3, END], vertices=quad)


if __name__ == "__main__":
    main()
