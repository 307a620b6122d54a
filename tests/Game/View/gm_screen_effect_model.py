#!/usr/bin/env python3
"""The screen effect presets as the game view's rules state them, in float32:
for each preset 0..9 and strength 0, 0.5, 1 one line
'preset strength fade|ignored|set pair0 pair1 colour amount t0 t1 t2'."""
import numpy as np

f = np.float32
PRESETS = [
    (0.6, 1.01, 0.015, 3.4, 2.0, 0.75), (0.8, 1.02, 0.04, 0.75757, 1.0, 0.0),
    (0.6, 1.01, 0.01, 2.5757, 0.5, 1.0), (0.6, 1.01, 0.01, 1.7575, 0.5, 1.0),
    (0.8, 1.02, 0.04, 1.2, 2.0, 1.0), (0.9, 1.04, 0.04, 0.75757, 1.0, 0.0),
    (0.7, 1.04, 0.02, 1.6, 1.0, 0.75), (0.6, 1.01, 0.01, 0.75757, 0.5, 1.0),
    (0.6, 1.01, 0.01, 0.75757, 0.5, 1.0),
]
# three bytes each in the colour word's byte order, alpha 255 above them
COLOURS = [(0, 92, 255), (255, 255, 255), (67, 149, 0), (120, 120, 252), (28, 240, 248),
           (255, 255, 255), (18, 95, 237), (67, 149, 0), (120, 120, 252)]

for preset in range(10):
    for strength in (0.0, 0.5, 1.0):
        if preset >= len(PRESETS):
            print(preset, strength, "ignored")
            continue
        if strength == 0.0:
            print(preset, strength, "fade")
            continue
        p = [f(v) for v in PRESETS[preset]]
        s = f(strength)
        if preset != 0:
            s = f(s * s)
        b = COLOURS[preset]
        colour = 0xFF000000 | b[2] << 16 | b[1] << 8 | b[0]
        vals = [f(s * p[0]), f(f(s * f(p[1] - f(1))) + f(1)), f(s * p[5]), f(s * p[2]), p[3], p[4]]
        print(preset, strength, "set", *("%.9g" % v for v in vals[:2]), colour, *("%.9g" % v for v in vals[2:]))
