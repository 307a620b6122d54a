#!/usr/bin/env python3
"""Writes the seed corpus of the own compressed texture reader
(fuzz/corpus/Qtex): files assembled here with struct, independently of the
program's writer: one raw record, each scheme's bit stream, the terrain frame
flag, short and oversized records, and a chain longer than the image."""
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "Qtex")
os.makedirs(out, exist_ok=True)


def header(magic, fourcc, w, h):
    return magic + fourcc + struct.pack("<HH", w, h)


def record(flags, *words, size=None):
    body = b"".join(struct.pack("<I", w) for w in words)
    return struct.pack("<II", 8 + len(body) if size is None else size, flags) + body


seeds = {
    "dxt1-1x1-raw": header(b"QTEX", b"DXT1", 1, 1) + record(0, 0x001FF800, 0x1B1B1B1B),
    # 37 transparent blocks: runs of 18, 18, 1.
    "dxt1-transparent": header(b"QTEX", b"DXT1", 148, 4) + record(1, 0x6F000000),
    # Four all-zero alpha halves, then raw colour halves.
    "dxt3-alpha4": header(b"QTEX", b"DXT3", 16, 4) + record(2, 0x03600000, *([0x001FF800] * 4), *([0x1B1B1B1B] * 4)),
    "dxt5-alpha8": header(b"QTEX", b"DXT5", 8, 8) + record(4, 0x40C00000, 0, 0),
    "dxt5-colour-and-alpha": header(b"QTEX", b"DXT5", 4, 4) + record(0xC, 0x40336699, 0x80000000),
    "dxta-chain": header(b"QTEX", b"DXTA", 8, 2) + record(4, 0x7F800000) + record(0, 0x1234, 0) + record(0, 0, 0)
    + record(0, 0, 0),
    "dxtl-short-words": header(b"QTEX", b"DXTL", 4, 4) + record(0xF, size=9) + b"\x01",
    "qttx-border": header(b"QTTX", b"DXT3", 256, 256) + record(0x10, 0x5A5A5A5A, 0x11111111, 0xF800001F),
    "qttx-dxt2-all-flags": header(b"QTTX", b"DXT2", 256, 256) + record(0x1F, 0xFFFFFFFF),
    "dxtn-levels": header(b"QTEX", b"DXTN", 2, 8) + record(0, 1, 2, 3, 4) + record(8, 0) + record(0, 9, 9, 9, 9)
    + record(0, 7, 7, 7, 7) + b"trailing",
    "zero-width": header(b"QTEX", b"DXT1", 0, 4) + record(0, 0, 0),
    "huge": header(b"QTEX", b"DXT5", 0xFFFF, 0xFFFF) + record(0, size=9) + b"\x00",
    "flags-32": header(b"QTEX", b"DXT1", 1, 1) + record(32, 0, 0),
    "record-past-end": header(b"QTEX", b"DXT1", 2, 2) + record(0, 0, 0, size=0xFFFFFFF8),
    "half-record-header": header(b"QTEX", b"DXT1", 2, 2) + record(0, 0, 0) + b"\x0c\x00\x00\x00\x00",
}

for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
