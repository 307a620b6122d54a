#!/usr/bin/env python3
"""Writes the seed corpus of the expansion dispatch (fuzz/corpus/DnBloat):
compact textures small and oversized, terrain textures, a chunk-file header of
every type byte, and bytes of no known kind; assembled here with struct."""
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "DnBloat")
os.makedirs(out, exist_ok=True)


def texture(magic, fourcc, w, h, *records):
    return magic + fourcc + struct.pack("<HH", w, h) + b"".join(records)


def record(flags, *words, size=None):
    body = b"".join(struct.pack("<I", w) for w in words)
    return struct.pack("<II", 8 + len(body) if size is None else size, flags) + body


seeds = {
    "qtex-dxt1-8x8": texture(b"QTEX", b"DXT1", 8, 8, record(0, *([0x001FF800] * 4), *([0x1B1B1B1B] * 4))),
    "qtex-dxt5-solid": texture(b"QTEX", b"DXT5", 64, 32, record(0xC, 0x40336699, 0x80000000, 0xFFFFFFFF)),
    "qtex-two-levels": texture(b"QTEX", b"DXT3", 8, 4, record(0, *([7] * 8)), record(0, *([9] * 4))),
    # A few bytes announcing what would take gigabytes to build.
    "qtex-bomb-16384": texture(b"QTEX", b"DXT5", 16384, 16384, record(0, 0, 0)),
    "qtex-bomb-5632": texture(b"QTEX", b"DXT1", 5632, 5632, record(0, 0, 0)),
    "qtex-side-4100": texture(b"QTEX", b"DXT1", 4100, 4, record(0, *([0] * 2050))),
    "qtex-header-only": texture(b"QTEX", b"DXTN", 8, 8),
    "qttx-terrain": texture(b"QTTX", b"DXT3", 256, 256, record(0x10, 0x5A5A5A5A, 0x11111111)),
    "plain-bytes": b"nothing to expand here",
    "empty": b"",
}
for kind in range(0, 12):
    seeds["chunks-type-%d" % kind] = b"ffvr" + bytes([kind]) + struct.pack("<II", 0x41424344, 4) + b"data"

for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
