#!/usr/bin/env python3
"""Writes detail tile pictures as a tile's archive file holds them: 512 x 512
DXT1 DDS files of random blocks, one level. Usage: OUTDIR NAME...; each
NAME becomes OUTDIR/NAME.dds."""
import struct
import sys

import numpy as np


def dds_dxt1(width, height, rng):
    blocks = rng.integers(0, 2**32, size=(height // 4) * (width // 4) * 2, dtype=np.uint64).astype("<u4")
    header = struct.pack("<4s7I44x2I4s5I2I12x", b"DDS ", 124, 0x81007, height, width, width * height // 2, 0, 0,
                         32, 0x4, b"DXT1", 0, 0, 0, 0, 0, 0x1000, 0)
    assert len(header) == 128
    return header + blocks.tobytes()


def main():
    out = sys.argv[1]
    rng = np.random.default_rng(5)
    for name in sys.argv[2:]:
        with open("%s/%s.dds" % (out, name), "wb") as f:
            f.write(dds_dxt1(512, 512, rng))


main()
