#!/usr/bin/env python3
"""Writes bench/data/noise.png, the near-incompressible member of the
compression benchmark's corpus: a 256 x 192 RGB picture of smooth gradients
with seeded noise, stored by python's zlib at level 9 (so what the
benchmark compresses is already deflate output, as image files are).
Deterministic: reruns write the same bytes."""
import os
import random
import struct
import zlib

W, H = 256, 192
rng = random.Random(20261214)
rows = bytearray()
for y in range(H):
    rows.append(0)  # no filter
    for x in range(W):
        for c in range(3):
            v = (x * (c + 1) + y * (3 - c)) // 2 + rng.randrange(-24, 25)
            rows.append(max(0, min(255, v)))


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'noise.png'), 'wb') as f:
    f.write(png)
