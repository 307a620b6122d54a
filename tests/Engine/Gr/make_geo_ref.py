#!/usr/bin/env python3
"""Writes the vertex-format reference data under data/:

- fvf_pack.txt: the packed byte of a unit-vector component by the
  single-precision bit rule (bits 15..22 of float32(c) * float32(0.49999952)
  + float32(1.5)), for a million components c_i = -1 + i * step in float32,
  folded into one FNV-1a 32-bit hash; the ends -1, 0, +1 also by the floor
  formula floor((c * 0.49999952 + 0.5) * 256).

Run: python3 make_geo_ref.py (needs numpy). No randomness: the output is stable.
"""
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
F32 = np.float32
K = F32(0.4999995231628418)
N = 1000001


def main():
    step = F32(2.0) / F32(N - 1)
    c = F32(-1.0) + np.arange(N, dtype=F32) * step
    v = c * K + F32(1.5)
    b = ((v.view(np.uint32) >> 15) & 0xFF).astype(np.uint8)
    h = 0x811C9DC5
    for x in b.tobytes():
        h = ((h ^ x) * 0x01000193) & 0xFFFFFFFF
    ends = []
    for e in (-1.0, 0.0, 1.0):
        bit = int((np.array([F32(e) * K + F32(1.5)], dtype=F32).view(np.uint32)[0] >> 15) & 0xFF)
        floor = math.floor((e * float(K) + 0.5) * 256)
        assert bit == floor, (e, bit, floor)
        ends.append(bit)
    with open(os.path.join(HERE, "data", "fvf_pack.txt"), "w") as f:
        f.write("%d %08x %08x\n" % (N, int(step.view(np.uint32)), h))
        f.write("%d %d %d\n" % tuple(ends))


if __name__ == "__main__":
    main()
