#!/usr/bin/env python3
"""The water's generated textures, disc and bobbing, written from the
description with numpy, for WaterTest.cpp.

  water_model.py textures DIR   fresnel.bin, spot.bin, bump.bin: every level,
                                top first, row-major (bump: u, v signed bytes)
  water_model.py disc RADIUS    385 lines "x y z", then the indices
  water_model.py bob AMPLITUDE LEVEL T1 T2 ...   the surface z after each step
  water_model.py shade R G B  WR WG WB WA  PR PG PB PA  NR NG NB  F COS  S SR SG SB
      a pixel of techniques 3 and 4 (docs/water.md): reflection, water colour
      (alpha adjusted), pattern colour, named colour, fresnel value, the
      view's cosine to the vertical, the spot texel and the specular colour
      bytes (sun x strength / 255, each within 0..255); prints "r g b"
"""
import sys

import numpy as np


def levels(width, height):
    out = []
    while True:
        out.append((width, height))
        if width == 1 and height == 1:
            return out
        width, height = max(width // 2, 1), max(height // 2, 1)


def fresnel(n, m):
    x = np.arange(n, dtype=np.float64)
    row = np.floor(255.0 / (x / n + 1.0) ** 8).astype(np.uint8)
    return np.tile(row, (m, 1))


def spot(n, m):
    y, x = np.mgrid[0:m, 0:n].astype(np.float64)
    r = np.sqrt((x / n - 0.5) ** 2 + (y / m - 0.5) ** 2)
    v = np.clip((1.0 - r * 1.6666666) ** 8 * 255.0, 0.0, 255.0)
    return np.floor(v).astype(np.uint8)


def nearest(v):
    return (np.sign(v) * np.floor(np.abs(v) + 0.5)).astype(np.int8)


def bump(columns, rows, amplitude):
    i, j = np.mgrid[0:rows, 0:columns].astype(np.float64)
    d, e = i / rows - 0.5, j / columns - 0.5
    a1, a2, a3, a4 = (0.85 * e - d) * 150, (0.85 * d - e) * 80, (d + e) * 140, (d + e) * 55
    u = amplitude * (24 * np.cos(a3) + 32 * np.cos(a2) + 24 * np.cos(a1) + 32 * np.cos(a4))
    v = amplitude * (24 * np.sin(a3) + 32 * np.sin(a2) + 24 * np.sin(a1) + 32 * np.sin(a4))
    return np.stack([nearest(u), nearest(v)], axis=-1)


def textures(out_dir):
    with open(out_dir + "/fresnel.bin", "wb") as f:
        for n, m in levels(256, 4):
            f.write(fresnel(n, m).tobytes())
    with open(out_dir + "/spot.bin", "wb") as f:
        for n, m in levels(256, 256):
            f.write(spot(n, m).tobytes())
    with open(out_dir + "/bump.bin", "wb") as f:
        for k, (n, m) in enumerate(levels(256, 256)):
            f.write(bump(n, m, 0.75 ** k).tobytes())


def disc(radius):
    points = [(0.0, 0.0, 0.0)]
    for i in range(16):
        r = (i / 15.0) ** 2 * radius
        for j in range(24):
            a = j * 2 * np.pi / 23
            points.append((r * np.cos(a), r * np.sin(a), 0.0))
    for p in points:
        print("%.6f %.6f %.6f" % p)
    # The centre's fan over ring 0, then each ring joined to the next.
    tris = [(0, 2 + j, 1 + j) for j in range(23)]
    for k in range(15):
        for j in range(23):
            a = 1 + 24 * k + j
            b = a + 24
            tris += [(a, a + 1, b + 1), (a, b + 1, b)]
    print(" ".join(str(v) for t in tris for v in t))


def bob(amplitude, level, steps):
    periods = np.array([21.96, 6.73, 2.7, 1.37])
    weights = np.array([0.75, 0.5, 0.25, 0.0])
    phases = np.zeros(4)
    for t in steps:
        phases = np.mod(phases + t * 2 * np.pi / periods, 2 * np.pi)
        print("%.9g" % (np.dot(weights, np.sin(phases)) * amplitude * 2 - level))


def shade(v):
    refl, water, pattern, named = v[0:3] / 255, v[3:7] / 255, v[7:11] / 255, v[11:14] / 255
    f, cosine, spot_texel, specular = v[14], v[15], v[16] / 255, v[17:20] / 255
    ramp = fresnel(256, 4)[0]
    k = ramp[min(int(cosine * 256), 255)] / 255 * min(f, 1.0)
    body = water[3] * water[:3] + (1 - water[3]) * refl
    x = k * refl + (1 - k) * body
    out = pattern[3] * (named * pattern[:3]) + (1 - pattern[3]) * x
    out = np.minimum(out + spot_texel * specular, 1.0)
    print("%.6f %.6f %.6f" % tuple(out * 255))


def main():
    cmd = sys.argv[1]
    if cmd == "shade":
        shade(np.array([float(a) for a in sys.argv[2:22]]))
    elif cmd == "textures":
        textures(sys.argv[2])
    elif cmd == "disc":
        disc(float(sys.argv[2]))
    elif cmd == "bob":
        bob(float(sys.argv[2]), float(sys.argv[3]), [float(v) for v in sys.argv[4:]])


if __name__ == "__main__":
    main()
