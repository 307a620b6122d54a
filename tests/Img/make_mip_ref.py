#!/usr/bin/python3
"""Rebuilds data/mip_ref.zlib: Pillow's Image.reduce(2) and reduce((2, 1)) of
RGB and L images drawn here (gradients, rings, noise with a fixed seed and a
hard-edged sprite), the reference of the plain box filters. Records: u8
channels (3 or 1), u8 operation (0 both sides, 1 width only), u16 width, u16
height of the source, the source bytes, then Pillow's result; the whole is
zlib-compressed. Needs Debian's python3-pil (run with the system python);
the tests do not. Made with Pillow 9.4.0."""
import os
import random
import struct
import zlib

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(29)


def pixel(x, y, w, h, kind):
    if kind == 0:
        return (255 * x // (w - 1), 255 * y // (h - 1), (x * y) % 256)
    if kind == 1:
        d = ((x - w / 2) ** 2 + (y - h / 2) ** 2) ** 0.5
        return (int(d * 9) % 256, int(d * 5) % 256, int(d * 3) % 256)
    if kind == 2:
        return (rng.randrange(256), rng.randrange(256), rng.randrange(256))
    inside = w / 4 <= x < 3 * w / 4 and h / 4 <= y < 3 * h / 4
    return (250, 20, 90) if inside else (3, 200, 140)


out = bytearray()
for kind, (w, h) in enumerate([(64, 32), (32, 64), (48, 16), (16, 16)]):
    rgb = Image.new("RGB", (w, h))
    rgb.putdata([pixel(x, y, w, h, kind) for y in range(h) for x in range(w)])
    for image, channels in ((rgb, 3), (rgb.convert("L"), 1)):
        for op, factor in ((0, 2), (1, (2, 1))):
            out += struct.pack("<BBHH", channels, op, w, h) + image.tobytes() + image.reduce(factor).tobytes()

with open(os.path.join(here, "data", "mip_ref.zlib"), "wb") as f:
    f.write(zlib.compress(bytes(out), 9))
