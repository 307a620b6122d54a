#!/usr/bin/env python3
"""Prints the colours that ConstColorTest expects of ConstDyeToRgb, from
Python's own HLS conversion: {d2, d3, d4, blue, green, red} for records whose
hue is d2 / 255, saturation min(1, d3 / 64) and lightness d4 / 510 + 0.25."""
import colorsys

CASES = [(0, 64, 128), (0, 0, 128), (85, 64, 128), (170, 64, 128), (43, 32, 200), (128, 255, 0),
         (200, 48, 255), (255, 64, 64), (12, 20, 90), (230, 100, 180), (60, 63, 127), (150, 5, 30)]

for d2, d3, d4 in CASES:
    r, g, b = colorsys.hls_to_rgb(d2 / 255, d4 / 510 + 0.25, min(1.0, d3 / 64))
    print("{%d, %d, %d, %d, %d, %d}," % (d2, d3, d4, round(b * 255), round(g * 255), round(r * 255)))
