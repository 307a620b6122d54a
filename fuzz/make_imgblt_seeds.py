#!/usr/bin/env python3
"""Writes the seed corpus of the converter target (fuzz/corpus/ImgBlt): one
seed per kind of converter body, each the key bytes (destination, source,
flags as format numbers 0..22 and flags 0..5), the area and padding bytes,
then block or pixel bytes assembled here: uniform and mixed alpha halves,
both DXT1 colour modes, partial blocks and padded rows."""
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "ImgBlt")
os.makedirs(out, exist_ok=True)

ARGB, XRGB, A4444, A1555, RGB888, RGB565, RGB555, R32F = range(8)
AL88, AL44, AL8, L8, A8, P8, VU88 = range(8, 15)
DXT1, DXT2, DXT3, DXT4, DXT5, DXTA, DXTL, DXTN = range(15, 23)


def head(d, s, flags, w, h, src_pad=0, dst_pad=0):
    return bytes([d, s, flags, (w - 1) | (h - 1) << 4, src_pad | dst_pad << 5])


def colour(c0, c1, indices):
    return struct.pack("<HHI", c0, c1, indices)


def interp(a0, a1, code):
    bits = 0
    for i in range(16):
        bits |= code << (3 * i)
    return bytes([a0, a1]) + bits.to_bytes(6, "little")


four = colour(0xF800, 0x001F, 0x1B1B1B1B)
three = colour(0x001F, 0xF800, 0xC0000003)
clear1 = colour(0x0000, 0x0001, 0xFFFFFFFF)
seeds = {
    "copy-rgb888-padded": head(RGB888, RGB888, 0, 5, 3, 3, 2) + bytes(range(60)),
    "blend-argb-mixed": head(ARGB, ARGB, 1, 7, 2, 1, 1) + struct.pack("<8I", *[0x80FF0000, 0x08FFFFFF, 0xFF123456, 0, 0xF7010203, 0x09FF0000, 0x40404040, 0xFFFFFFFF]),
    "blend-p8": head(P8, P8, 1, 4, 4) + bytes(range(0, 256, 8)),
    "over-p8": head(P8, ARGB, 1, 3, 3, 2, 1) + bytes(range(48)),
    "dxt1-to-rgb565-partial": head(RGB565, DXT1, 0, 3, 3) + four + three,
    "dxt1-to-dxt5": head(DXT5, DXT1, 0, 8, 4) + four + three + clear1,
    "dxt3-to-dxt1": head(DXT1, DXT3, 0, 12, 4) + struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF) + four + bytes(8) + four + struct.pack("<II", 0xF0F0F0F0, 0x77777777) + four,
    "dxtl-to-dxt1": head(DXT1, DXTL, 0, 12, 4) + interp(0, 9, 0) + four + interp(255, 3, 0) + three + interp(200, 10, 3) + four,
    "dxt1-alpha-merge": head(DXT1, DXT1, 4, 8, 4) + three + clear1 + four + three,
    "dxt5-over-dxt5": head(DXT5, DXT5, 1, 8, 4) + interp(255, 17, 0) + four + interp(77, 0, 1) + four + interp(200, 50, 2) + three,
    "dxt5-keep-colour": head(DXT5, DXT5, 5, 4, 4) + interp(120, 30, 4) + four,
    "dxt2-over-dxt1": head(DXT1, DXT2, 1, 4, 4) + struct.pack("<II", 0x87, 0) + four + three,
    "argb-over-dxta": head(DXTA, ARGB, 1, 6, 6, 4) + bytes(range(0, 256, 2)),
    "argb-over-dxtl-keep": head(DXTL, ARGB, 3, 5, 5) + bytes(range(100, 200)),
    "argb4444-to-dxt5": head(DXT5, A4444, 0, 2, 2) + struct.pack("<4H", 0xF800, 0x80F0, 0x400F, 0xFFFF),
    "dxta-to-dxt3-keep": head(DXT3, DXTA, 4, 8, 4) + interp(200, 10, 5) + interp(9, 8, 1),
    "r32f-copy": head(R32F, R32F, 0, 2, 2) + struct.pack("<4f", 0.5, float("nan"), -3.0, 7.0),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
