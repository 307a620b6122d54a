#!/usr/bin/env python3
"""The camera mode each of the 2^11 request sets picks, one a line, from the
fixed priority: fly, observe auto, observe, cinematic, dead, pair view, walk
fixed, walk swing, walk face; otherwise follow. The mouse and instance-type
requests never choose a mode."""

PRIORITY = [(2, 3), (8, 8), (7, 7), (0, 1), (1, 2), (10, 9), (6, 6), (3, 4), (4, 5)]

for bits in range(1 << 11):
    mode = next((m for r, m in PRIORITY if bits >> r & 1), 0)
    print(mode)
