#!/usr/bin/env python3
"""Prints the mixed dye records that ConstColorTest expects, from Python's own
HLS conversions: each dye's record becomes a colour, the colours are mixed
subtractively, and the mix becomes a record again. Fixture records below."""
import colorsys

RECORDS = {1: (140, 70, 20, 60, 120), 2: (100, 50, 170, 40, 150), 3: (128, 64, 85, 64, 100)}


def rgb(d):
    r, g, b = colorsys.hls_to_rgb(d[2] / 255, d[4] / 510 + 0.25, min(1.0, d[3] / 64))
    return [round(c * 255) for c in (r, g, b)]


def clamp(x):
    return max(0, min(255, round(x)))


def mix(dyes):
    colours = [rgb(RECORDS[d]) for d in dyes]
    n = len(dyes)
    m = [255 - sum(255 - c[i] for c in colours) // n for i in range(3)]
    h, l, s = colorsys.rgb_to_hls(*(x / 255 for x in m))
    d0 = sum(RECORDS[d][0] for d in dyes) // n
    d1 = (10 + sum(RECORDS[d][1] for d in dyes) // n) % 256
    return (d0, d1, clamp(h * 255), clamp((s + 0.1) * 63.75), clamp(l * 255))


for dyes in [(1,), (1, 2), (1, 2, 3), (2, 3)]:
    print("{{%s}, {%d, %d, %d, %d, %d}}," % ((", ".join(map(str, dyes)),) + mix(dyes)))
