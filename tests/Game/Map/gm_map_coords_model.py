#!/usr/bin/env python3
"""The map coordinate rules written from their description: for N random
cases prints "minX minY maxX maxY x0 y0 x1 y1 gx gy mx my", the world map
point (mx, my) of game position (gx, gy) for the map rectangle and area."""
import random
import sys

rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 7)
for _ in range(int(sys.argv[1])):
    min_x = rng.uniform(-30000, 0)
    min_y = rng.uniform(-30000, 0)
    max_x = min_x + rng.uniform(100, 40000)
    max_y = min_y + rng.uniform(100, 40000)
    x0 = rng.randrange(0, 20000)
    y0 = rng.randrange(0, 20000)
    empty = rng.random() < 0.15
    x1 = x0 if empty else x0 + rng.randrange(1, 2000)
    y1 = y0 + rng.randrange(1, 2000)
    gx = rng.uniform(min_x, max_x)
    gy = rng.uniform(min_y, max_y)
    if x0 >= x1 or y0 >= y1:
        mx, my = float(x0), float(y0)
    else:
        mx = (gx - min_x) / 96.0 + x0
        my = (max_y - gy) / 96.0 + y0
    print("%.3f %.3f %.3f %.3f %d %d %d %d %.3f %.3f %.6f %.6f" % (min_x, min_y, max_x, max_y, x0, y0, x1, y1,
                                                                gx, gy, mx, my))
