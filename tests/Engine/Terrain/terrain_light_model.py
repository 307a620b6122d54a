"""A model (numpy) of a chunk's light values and light texture: the
intensities of the cell corners interpolated on the cell's two triangles,
darkened by the shadow bits under each value, then DXT5 blocks of the
inverted values on every level, each level the 2 x 2 averages of the one
above.

usage: terrain_light_model.py OUT SEED
Records:
  "intensity": 33 x 33 bytes (the chunk's corner samples, row-major);
  "shadow": 272 rows of 34 bytes; "cells": the 128-byte cell block;
  "color": u32 shadow colour (RGB 565 in both halves);
  "values0".."values3": the light values at texture level 0..3;
  "image0".."image3": the light texture's levels, back to back.
"""
import random
import struct
import sys

import numpy as np

ALPHA_INDEX = [0, 2, 3, 4, 5, 6, 7, 1]


def tile_encode(tile, color):
    """tile: 4 x 4 ints. One DXT5 block and the 2 x 2 averages."""
    lo, hi = int(tile.min()), int(tile.max())
    r = 458752 // (hi - lo) if hi > lo else 0
    idx = 0
    for i in range(16):
        k = ((int(tile[i // 4, i % 4]) - lo) * r + 0x8000) >> 16
        idx |= ALPHA_INDEX[k] << (3 * i)
    block = bytes([255 - lo, 255 - hi]) + idx.to_bytes(6, "little") + struct.pack("<I", color) + b"\0" * 4
    half = (tile[0::2, 0::2].astype(int) + tile[0::2, 1::2] + tile[1::2, 0::2] + tile[1::2, 1::2]) >> 2
    return block, half


def light_values(intensity, bits, cells, level):
    n = 8 >> level
    out = np.zeros((32 * n, 32 * n), dtype=np.int64)
    span = 1 << level
    for r in range(32):
        for c in range(32):
            if cells[r * 4 + c // 8] >> (7 - c % 8) & 1:
                continue
            c00, c10 = int(intensity[r, c]), int(intensity[r, c + 1])
            c01, c11 = int(intensity[r + 1, c]), int(intensity[r + 1, c + 1])
            for j in range(n):
                for i in range(n):
                    if i + j < n:
                        s = c00 * n + i * (c10 - c00) + j * (c01 - c00)
                    else:
                        s = c11 * n + (n - i) * (c01 - c11) + (n - j) * (c10 - c11)
                    v = (s + n // 2) // n
                    x0, y0 = 8 + 8 * c + span * i, 8 + 8 * r + span * j
                    if level == 0:
                        w = np.outer([1, 2, 1], [1, 2, 1])
                        e = int((bits[y0 - 1:y0 + 2, x0 - 1:x0 + 2] * w).sum())
                        shift = 4
                    elif level == 1:
                        w = np.outer([1, 1, 2, 2, 1, 1], [1, 1, 2, 2, 1, 1])
                        e = int((bits[y0 - 2:y0 + 4, x0 - 2:x0 + 4] * w).sum())
                        shift = 6
                    else:
                        e = int(bits[y0:y0 + span, x0:x0 + span].sum())
                        shift = 2 * level
                    out[r * n + j, c * n + i] = (v * ((1 << shift) - e)) >> shift
    return out


def light_image(values, color):
    data = bytearray()
    side = values.shape[0]
    while True:
        blocks = max(1, side // 4)
        padded = values
        if side < 4:
            ix = np.minimum(np.arange(4), side - 1)
            padded = values[np.ix_(ix, ix)]
        nxt = np.zeros((max(1, side // 2), max(1, side // 2)), dtype=np.int64)
        for by in range(blocks):
            for bx in range(blocks):
                block, half = tile_encode(padded[4 * by:4 * by + 4, 4 * bx:4 * bx + 4], color)
                data += block
                h = max(1, side // 2)
                for y in range(2):
                    for x in range(2):
                        if 2 * by + y < h and 2 * bx + x < h:
                            nxt[2 * by + y, 2 * bx + x] = half[y, x]
        if side == 1:
            return bytes(data)
        values, side = nxt, max(1, side // 2)


def main():
    out, seed = sys.argv[1], int(sys.argv[2])
    rng = random.Random(seed)
    intensity = np.array([[rng.randrange(256) for _ in range(33)] for _ in range(33)], dtype=np.int64)
    # Shadow bits in blobs, so that partial weights occur.
    bits = np.zeros((272, 272), dtype=np.int64)
    for _ in range(60):
        x, y, s = rng.randrange(272), rng.randrange(272), rng.randrange(1, 20)
        bits[y:y + s, x:x + s] = 1
    cells = bytes(rng.choice([0, 0, 0, 0x81, 0x10]) for _ in range(128))
    color = 0x2945 | 0x2945 << 16
    packed = np.packbits(bits.astype(np.uint8), axis=1)
    records = {"intensity": bytes(intensity.astype(np.uint8).ravel()), "shadow": packed.tobytes(),
               "cells": cells, "color": struct.pack("<I", color)}
    for level in range(4):
        values = light_values(intensity, bits, cells, level)
        records["values%d" % level] = bytes(values.astype(np.uint8).ravel())
        records["image%d" % level] = light_image(values, color)
    with open(out, "wb") as f:
        for name, data in records.items():
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


if __name__ == "__main__":
    main()
