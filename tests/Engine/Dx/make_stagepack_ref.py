#!/usr/bin/python3
"""Writes data/stagepack_cases.txt for DxStagePackVisualTest: layer stacks of
solid textures composited in numpy from the frame-buffer blend equation of
each layer's op, one layer at a time over what lies below it.

Layer colours are exact 5:6:5 values (and exact alpha), so the DXT blocks the
test's textures are made of decode to them without rounding.

Line format: ops (comma separated) | layer colours (ARGB hex, comma
separated) | expected RGB of every pixel of the 32x32 target (hex RRGGBB).
"""
import os
import numpy as np

SIZE = 32
CLEAR = np.array([0x20, 0x30, 0x40], dtype=np.float64) / 255.0


def rgb565(r5, g6, b5, alpha=255):
    r = (r5 << 3) | (r5 >> 2)
    g = (g6 << 2) | (g6 >> 4)
    b = (b5 << 3) | (b5 >> 2)
    return (alpha << 24) | (r << 16) | (g << 8) | b


def unpack(argb):
    a = ((argb >> 24) & 0xFF) / 255.0
    rgb = np.array([(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF], dtype=np.float64) / 255.0
    return rgb, a


# dst' = src * S + dst * D, clamped: (S, D) as functions of (src rgb, src a, dst rgb).
ONE = lambda s, a, d: np.ones(3)
ZERO = lambda s, a, d: np.zeros(3)
SRC_ALPHA = lambda s, a, d: np.full(3, a)
INV_SRC_ALPHA = lambda s, a, d: np.full(3, 1.0 - a)
DEST_COLOUR = lambda s, a, d: d
BLEND = {
    0: (ONE, ZERO),               # opaque
    3: (ONE, ONE),                # additive
    7: (SRC_ALPHA, INV_SRC_ALPHA),  # alpha blend
    13: (DEST_COLOUR, ZERO),      # multiply
}


def composite(ops, colours):
    frame = np.tile(CLEAR, (SIZE, SIZE, 1))
    for op, colour in zip(ops, colours):
        src, a = unpack(colour)
        s_factor, d_factor = BLEND[op]
        src_img = np.tile(src, (SIZE, SIZE, 1))
        frame = np.clip(src_img * s_factor(src, a, frame) + frame * d_factor(src, a, frame), 0.0, 1.0)
    return np.rint(frame * 255.0).astype(np.uint32)


BASE = rgb565(12, 24, 6)
ADD = rgb565(8, 40, 20)
MUL = rgb565(24, 48, 16)
OVER = rgb565(28, 8, 30, alpha=0x60)
STACKS = [
    ([0, 3], [BASE, ADD]),
    ([0, 13], [BASE, MUL]),
    ([0, 3, 13], [BASE, ADD, MUL]),
    ([0, 7], [BASE, OVER]),
]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "stagepack_cases.txt")
with open(out, "w") as f:
    for ops, colours in STACKS:
        image = composite(ops, colours)
        pixels = " ".join("%02X%02X%02X" % tuple(p) for p in image.reshape(-1, 3))
        f.write("%s|%s|%s\n" % (",".join(map(str, ops)), ",".join("%08X" % c for c in colours), pixels))
