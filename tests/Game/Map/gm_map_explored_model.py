#!/usr/bin/env python3
"""The explored areas written from their description. For each of N random
grids prints "grid W H word..." (the bit words), then for the tile
(column, row) its 1,024 vertices "v x y u v a" and 1,536 indices "i ...",
and the DXT3 alpha blocks of a cell rectangle "blocks cx cy w h hex"."""
import math
import random
import sys


def explored(words, w, h, x, y):
    if x < 0 or y < 0 or x >= w or y >= h:
        return 0
    bit = y * w + x
    if bit // 32 >= len(words):
        return 0
    return (words[bit // 32] >> (bit % 32)) & 1


def mask(words, w, h, x, y):
    m = 0
    for r in range(3):
        for c in range(3):
            if explored(words, w, h, x - 1 + c, y - 1 + r):
                m |= 1 << (3 * r + c)
    return m


CORNERS = [(0, 1, 3, 4), (1, 2, 4, 5), (3, 4, 6, 7), (4, 5, 7, 8)]


def corners(words, w, h, x, y):
    if w == 0:
        return [1.0] * 4
    m = mask(words, w, h, x, y)
    return [sum((m >> b) & 1 for b in bits) / 4.0 for bits in CORNERS]


def blocks(words, w, h, cx, cy, bw, bh):
    out = bytearray()
    for by in range(bh):
        for bx in range(bw):
            block = bytearray(16)
            x, y = cx + bx, cy + by
            if w == 0:
                block[0:8] = b"\xff" * 8
            elif mask(words, w, h, x, y):
                c = corners(words, w, h, x, y)
                for q in range(4):
                    for p in range(4):
                        wx, wy = p / 4.0, q / 4.0
                        left = c[0] * (1 - wy) + c[2] * wy
                        right = c[1] * (1 - wy) + c[3] * wy
                        a = left + (right - left) * wx
                        n = int(math.floor(a * 15.0))
                        t = q * 4 + p
                        block[t // 2] |= n << ((t & 1) * 4)
            out += block
    return out.hex()


def main():
    rng = random.Random(11)
    for case in range(int(sys.argv[1])):
        w = [0, 32, 64, 96][case % 4]
        h = rng.randrange(16, 70) if w else 0
        density = rng.random()
        nbits = w * h
        words = [0] * ((nbits + 31) // 32)
        for b in range(nbits):
            if rng.random() < density:
                words[b // 32] |= 1 << (b % 32)
        if case % 5 == 3:
            words = words[: len(words) // 2]  # a set shorter than the grid
        col = rng.randrange(0, max(1, w // 16 + 1))
        row = rng.randrange(0, max(1, h // 16 + 1))
        print("grid", w, h, *words)
        print("tile", col, row)
        for j in range(16):
            for i in range(16):
                x, y = col * 16 + i, row * 16 + j
                a = corners(words, w, h, x, y)
                for k in range(4):
                    dx, dy = k & 1, k >> 1
                    print("v %.1f %.1f %.5f %.5f %.2f" % ((x + dx) * 32.0, -((y + dy) * 32.0), (i + dx) / 16.0,
                                                       (j + dy) / 16.0, a[k]))
        print("i", *[v + o for v in range(0, 1024, 4) for o in (0, 3, 2, 0, 1, 3)])
        cx, cy = rng.randrange(0, w + 4), rng.randrange(0, h + 4) if h else rng.randrange(0, 4)
        bw, bh = rng.choice([1, 2, 4, 8]), rng.choice([1, 2, 4])
        print("blocks", cx, cy, bw, bh, blocks(words, w, h, cx, cy, bw, bh))


main()
