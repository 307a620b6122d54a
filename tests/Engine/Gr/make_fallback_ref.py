#!/usr/bin/python3
"""Rebuilds data/fallback_ref.txt: the replacement formats of every format
0..22 by the five steps of the rule, written here on their own as the
reference of the texture tests.

One line per format: the format number, then its replacements in order
(indices 1, 2, ...) up to the first 23.
Input: the image library's format flags as it reports them, kept to the
bits the rule reads (0x4 luminance kind, 0x20 alpha, 0x80 multi-bit alpha,
0x400 signed bump kind)."""
import os

FLAGS = [0xa0, 0x0, 0xa0, 0x20, 0x0, 0x0, 0x0, 0x0, 0xa4, 0xa4, 0xa4, 0x4, 0xa0, 0x20, 0x400, 0x20, 0xa0,
         0xa0, 0xa0, 0xa0, 0xa0, 0x0, 0x0]
ARGB8888, XRGB8888, ARGB4444, ARGB1555, RGB888, RGB565, RGB555 = 0, 1, 2, 3, 4, 5, 6
AL88, DXT1, DXT3, DXT5, DXTA, NONE = 8, 15, 17, 19, 20, 23
OWN_FIRST = {RGB888: ARGB8888, RGB555: ARGB1555, DXTA: DXT5, DXT1: DXT3}


def replacement(f, index):
    if index == 0:
        return f
    flags = FLAGS[f]
    if flags & 0x400:  # step 1
        return NONE
    if flags & 0x4:  # step 2
        if index == 1:
            return AL88
        a = index - 2
    else:
        a = index - 1
        if f in OWN_FIRST:  # step 3
            if a == 0:
                return OWN_FIRST[f]
            a -= 1
    alpha, multi = flags & 0x20, flags & 0x80
    candidates = [  # step 4
        (RGB565, not alpha), (RGB555, not alpha), (ARGB1555, not multi and f != RGB555), (ARGB4444, True),
        (RGB888, not alpha), (XRGB8888, not alpha), (ARGB8888, f != RGB888)]
    counting = []
    for fmt, ok in candidates:
        if fmt == XRGB8888 and f == RGB888:
            break
        if fmt != f and ok:
            counting.append(fmt)
    return counting[a] if a < len(counting) else NONE  # step 5


with open(os.path.join(os.path.dirname(__file__), "data", "fallback_ref.txt"), "w") as out:
    for f in range(23):
        row = [f]
        i = 1
        while True:
            r = replacement(f, i)
            row.append(r)
            if r == NONE:
                break
            i += 1
        out.write(" ".join(str(v) for v in row) + "\n")
