#!/usr/bin/env python3
"""Writes data/imglist_ref.txt: where the cells of frame image lists lie and
the texture coordinates that draw them, from a model of the addressing rules
written in float32 (every operation rounded to float32 through struct).

Rules modelled:
- a list made from a cell size has pages of each cell side raised to the next
  power of two (a power of two stays), at least 4 (the smallest texture side)
  and at most 512; a grid list's page is its image;
- cells per row r = page width // cell width, cells per page
  n = r * (page height // cell height); cell i lies in page i // n at
  x = (i % n) % r * cell width, y = (i % n) // r * cell height;
- a page's coordinates: size ((cw - 1) / pw, (ch - 1) / ph), origin
  ((x + 0.5) / pw, (y + 0.5) / ph);
- a cell's own texture has the cell sides raised to powers of two (at least
  4): size ((cw - 1) / tw, (ch - 1) / th), origin (0.5 / tw, 0.5 / th).

Each float is the hex of its float32 bits. Lines:
  L <kind 0 made, 1 grid> <cw> <ch> <image w> <image h> <cells present>
  c <cell> <page> <x> <y> <size x> <size y> <origin x> <origin y>
    <texture w> <texture h> <tsize x> <tsize y> <torigin x> <torigin y>
"""
import os
import random

import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(v):
    return '%08x' % struct.unpack('<I', struct.pack('<f', v))[0]


def pow2_at_least(v):
    p = 1
    while p < v:
        p *= 2
    return max(p, 4)


def page_size(kind, cw, ch, iw, ih):
    if kind == 1:
        return iw, ih
    return min(pow2_at_least(cw), 512), min(pow2_at_least(ch), 512)


def main():
    rng = random.Random(6528)
    out = []
    # The named cases first: 56x56 cells (cell 5 alone in page 5), a 256x128
    # grid of 32x32 cells (cell 9 at 32, 32 of page 0), cells under the
    # smallest texture side, and the largest cells.
    cases = [(0, 56, 56, 0, 0, 8), (1, 32, 32, 256, 128, 96), (0, 3, 2, 0, 0, 4), (0, 512, 300, 0, 0, 3)]
    named = {0: [5], 1: [9]}
    for _ in range(40):
        if rng.random() < 0.5:
            cases.append((0, rng.randint(1, 200), rng.randint(1, 200), 0, 0, rng.randint(1, 40)))
        else:
            cw, ch = rng.randint(1, 96), rng.randint(1, 96)
            iw = rng.choice([128, 256])
            ih = rng.choice([128, 256, 512])
            per_page = (iw // cw) * (ih // ch)
            cases.append((1, cw, ch, iw, ih, per_page * rng.randint(1, 3)))
    for number, (kind, cw, ch, iw, ih, present) in enumerate(cases):
        pw, ph = page_size(kind, cw, ch, iw, ih)
        r = pw // cw
        n = r * (ph // ch)
        tw, th = pow2_at_least(cw), pow2_at_least(ch)
        out.append('L %d %d %d %d %d %d' % (kind, cw, ch, iw, ih, present))
        picks = sorted(set([0, present - 1] + named.get(number, []) + [rng.randrange(present) for _ in range(6)]))
        for i in picks:
            page, k = i // n, i % n
            x, y = k % r * cw, k // r * ch
            size = (f32((cw - 1) / pw), f32((ch - 1) / ph))
            origin = (f32(f32(x + 0.5) / pw), f32(f32(y + 0.5) / ph))
            tsize = (f32((cw - 1) / tw), f32((ch - 1) / th))
            torigin = (f32(0.5 / tw), f32(0.5 / th))
            out.append('c %d %d %d %d %s %s %s %s %d %d %s %s %s %s' % (
                i, page, x, y, bits(size[0]), bits(size[1]), bits(origin[0]), bits(origin[1]), tw, th,
                bits(tsize[0]), bits(tsize[1]), bits(torigin[0]), bits(torigin[1])))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'data', 'imglist_ref.txt'), 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
