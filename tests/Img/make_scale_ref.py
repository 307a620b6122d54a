#!/usr/bin/python3
"""Rebuilds data/scale_ref.bin: Pillow's resampling of seeded random opaque
pictures, the reference of the bicubic scaler's tests.

Records, one after another, each: u32 width, u32 height, then width x height
RGBA pixels:
  1. a 20 x 15 source with channels in 64..191;  2. Pillow's resize of it to 47 x 33 with BICUBIC
     (Keys' kernel with a = -0.5, the scaler's sharpness 0.5);
  3. a 32 x 32 source;  4. Pillow's reduce(2) of it (2 x 2 box average).
Needs Debian's python3-pil (run with the system python); the tests do not.
Made with Pillow 9.4.0."""
import os
import random
import struct
from PIL import Image

rnd = random.Random(31)


def opaque(w, h, low=0, high=255):
    # Channels within low..high: Pillow clamps to 0..255 between its two
    # passes, so the upscale's source keeps away from the ends, where the
    # kernel's overshoot would be cut there and not here.
    px = bytearray()
    for y in range(h):
        for x in range(w):
            px += bytes((rnd.randint(low, high), rnd.randint(low, high), rnd.randint(low, high), 255))
    return Image.frombytes("RGBA", (w, h), bytes(px))


def record(img):
    return struct.pack("<II", img.width, img.height) + img.tobytes()


a = opaque(20, 15, 64, 191)
b = a.resize((47, 33), Image.BICUBIC)
c = opaque(32, 32)
d = c.reduce(2)
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "scale_ref.bin")
with open(out, "wb") as f:
    f.write(record(a) + record(b) + record(c) + record(d))
