#!/usr/bin/python3
"""Rebuilds data/dxt_ref.zlib: Pillow's DDS reader decoding random DXT1, DXT3
and DXT5 blocks (a fixed seed; a third of the colour blocks in three-colour
mode, a third of the alpha blocks in six-value mode), an independent decoder
for the tests. Records: u8 kind (1, 3 or 5), u16 width, u16 height, the
blocks, then Pillow's RGBA pixels; the whole is zlib-compressed. Needs
Debian's python3-pil (run with the system python); the tests do not. Made
with Pillow 9.4.0."""
import io
import os
import random
import struct
import zlib

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(121)
W, H = 128, 32


def dds(fourcc, w, h, data):
    pf = struct.pack("<II4s5I", 32, 0x4, fourcc, 0, 0, 0, 0, 0)
    header = struct.pack("<7I44x", 124, 0x81007, h, w, len(data), 0, 0) + pf + struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    return b"DDS " + header + data


def colour_block():
    c0, c1 = rng.randrange(65536), rng.randrange(65536)
    if rng.randrange(3) == 0:
        c0, c1 = min(c0, c1), max(c0, c1)  # three-colour
    elif c0 < c1:
        c0, c1 = c1, c0
    return struct.pack("<HHI", c0, c1, rng.getrandbits(32))


def interp_block():
    a0, a1 = rng.randrange(256), rng.randrange(256)
    if rng.randrange(3) == 0:
        a0, a1 = min(a0, a1), max(a0, a1)
    return bytes([a0, a1]) + rng.getrandbits(48).to_bytes(6, "little")


out = bytearray()
blocks = (W // 4) * (H // 4)
for kind in (1, 3, 5):
    data = b""
    for _ in range(blocks):
        if kind == 1:
            data += colour_block()
        elif kind == 3:
            data += rng.getrandbits(64).to_bytes(8, "little") + colour_block()
        else:
            data += interp_block() + colour_block()
    image = Image.open(io.BytesIO(dds(b"DXT%d" % kind, W, H, data))).convert("RGBA")
    out += struct.pack("<BHH", kind, W, H) + data + image.tobytes()

with open(os.path.join(here, "data", "dxt_ref.zlib"), "wb") as f:
    f.write(zlib.compress(bytes(out), 9))
