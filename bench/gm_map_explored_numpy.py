#!/usr/bin/env python3
"""The numpy reference of bench/GmMapExploredBench.cpp: one tile's explored
mesh values and the coarse alpha of eight 128 x 128-block textures over a
random 512 x 256 grid, vectorised; prints the median times of 5 runs."""
import time

import numpy as np

W, H = 512, 256
rng = np.random.default_rng(5)
grid = rng.integers(0, 2, size=(H, W), dtype=np.uint8)
padded = np.pad(grid, 1)
# corner shares of every cell: the four cells around each grid corner
cs = (padded[:-1, :-1].astype(np.float32) + padded[:-1, 1:] + padded[1:, :-1] + padded[1:, 1:]) / 4.0
mask_any = np.zeros((H, W), dtype=bool)
for dy in range(3):
    for dx in range(3):
        mask_any |= padded[dy:dy + H, dx:dx + W].astype(bool)


def mesh(col, row):
    ys, xs = np.mgrid[0:16, 0:16]
    cx, cy = col * 16 + xs, row * 16 + ys
    out = np.empty((16, 16, 4, 7), dtype=np.float32)
    for k in range(4):
        dx, dy = k & 1, k >> 1
        out[:, :, k, 0] = (cx + dx) * 32.0
        out[:, :, k, 1] = -(cy + dy) * 32.0
        out[:, :, k, 2] = 0
        out[:, :, k, 3] = (xs + dx) / 16.0
        out[:, :, k, 4] = (ys + dy) / 16.0
        a = cs[cy + dy, cx + dx]
        out[:, :, k, 5] = a
        out[:, :, k, 6] = a
    idx = (np.arange(256)[:, None] * 4 + np.array([0, 3, 2, 0, 1, 3])).astype(np.uint16)
    return out, idx


def coarse(tx, ty):
    sl = np.s_[ty * 128:(ty + 1) * 128, tx * 128:(tx + 1) * 128]
    c00, c10 = cs[:-1, :-1][sl], cs[:-1, 1:][sl]
    c01, c11 = cs[1:, :-1][sl], cs[1:, 1:][sl]
    w = np.arange(4, dtype=np.float32) / 4.0
    wy = w[None, None, :, None]
    wx = w[None, None, None, :]
    left = c00[..., None, None] * (1 - wy) + c01[..., None, None] * wy
    right = c10[..., None, None] * (1 - wy) + c11[..., None, None] * wy
    a = np.floor((left + (right - left) * wx) * 15.0).astype(np.uint8)
    a[~mask_any[sl]] = 0
    nib = a.reshape(128, 128, 16)
    alpha = nib[..., 0::2] | (nib[..., 1::2] << 4)
    blocks = np.zeros((128, 128, 16), dtype=np.uint8)
    blocks[..., :8] = alpha
    return blocks


def median(f, n=5):
    ts = []
    for _ in range(n):
        t = time.perf_counter()
        f()
        ts.append(time.perf_counter() - t)
    return sorted(ts)[n // 2]


print("mesh %.3f ms" % (median(lambda: mesh(3, 2)) * 1e3))
print("coarse row %.3f ms" % (median(lambda: [coarse(x, y) for y in range(2) for x in range(4)]) * 1e3))
