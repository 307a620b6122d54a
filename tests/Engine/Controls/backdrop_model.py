"""Black laid over a screen colour at an alpha byte, the standard way.

Usage: backdrop_model.py SCREEN_ARGB_HEX ALPHA_BYTE
Prints the blended colour's red, green and blue on one line.
"""
import sys

import numpy as np

screen = int(sys.argv[1], 16)
alpha = np.float64(int(sys.argv[2])) / 255.0
rgb = np.array([(screen >> 16) & 0xFF, (screen >> 8) & 0xFF, screen & 0xFF], dtype=np.float64)
black = np.zeros(3)
out = black * alpha + rgb * (1.0 - alpha)
print(" ".join(str(int(v)) for v in np.rint(out)))
