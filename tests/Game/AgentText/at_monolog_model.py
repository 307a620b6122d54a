#!/usr/bin/env python3
"""A model of the speech bubble's text filter and mesh, written from their
description.

Filter: links [name;code] become [name] until the scan stops (no ";" after
the "[", no "]" after the ";", a ";" right after the "[" or a "]" right
after the ";"), then each "<p>" is removed until a "<" not followed by "p>",
then (with the cut) a text over 31 characters keeps 28 and "...". The word
filter has no words at level 0.

Mesh: columns x0, x0 + 4, tx, tx + 8, x1 - 4, x1 (u 0, 1/16, 7/16, 9/16,
15/16, 1), rows y1, y1 - 4, y0 + 10, y0 (v 0, 1/16, 27/32, 1), the tail's
left edge tx = x0 + max(min(b - 4, w - 12), 4) with b = min(box width,
anchor - left) and never below 0.

Prints tab-separated lines:
  F <cut> <text> <filtered>
  M <x0> <y0> <x1> <y1> <box width> <anchor> (<x> <y> <u> <v>)*24
"""
import random
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def filt(s, cut):
    o = s.find('[')
    while o != -1:
        semi = s.find(';', o + 1)
        if semi == -1:
            break
        close = s.find(']', semi + 1)
        if close == -1 or semi == o + 1 or close == semi + 1:
            break
        s = s[:semi] + s[close:]
        o = s.find('[', semi)
    lt = s.find('<')
    while lt != -1:
        if s[lt:lt + 3] != '<p>':
            break
        s = s[:lt] + s[lt + 3:]
        lt = s.find('<', lt)
    if cut and len(s) > 31:
        s = s[:28] + '...'
    return s


def mesh(x0, y0, x1, y1, box, anchor):
    b = max(0.0, min(box, anchor))
    d = min(f32(b - 4), f32(f32(x1 - x0) - 12))
    tx = f32(x0 + max(d, 4.0))
    xs = [x0, f32(x0 + 4), tx, f32(tx + 8), f32(x1 - 4), x1]
    us = [0, 0.0625, 0.4375, 0.5625, 0.9375, 1]
    ys = [y1, f32(y1 - 4), f32(y0 + 10), y0]
    vs = [0, 0.0625, 0.84375, 1]
    out = []
    for r in range(4):
        for c in range(6):
            out += [xs[c], ys[r], us[c], vs[r]]
    return out


def main():
    rng = random.Random(156127)
    named = ['[a;b] and [c;d]', '[;b]', 'no brackets here', '<p>Hello<p>', '<b>x<p>',
             'x' * 31, 'x' * 32, 'y' * 40, '[a;]b]', '[a;b', 'a<p']
    for s in named:
        for cut in (0, 1):
            print('\t'.join(['F', str(cut), s, filt(s, cut)]))
    for _ in range(400):
        s = ''.join(rng.choice('[;]<p>ab') for _ in range(rng.randint(0, 40)))
        cut = rng.randint(0, 1)
        print('\t'.join(['F', str(cut), s, filt(s, cut)]))
    # Anchors left of, inside and right of the bubble, and a narrow one.
    for x0, y0, x1, y1, box, anchor in [(0, 0, 120, 40, 120, -30), (0, 0, 120, 40, 120, 50),
                                        (0, 0, 120, 40, 120, 400), (0, 0, 120, 40, 120, 6),
                                        (0, 0, 30, 20, 30, 15), (0, 0, 200, 60, 190, 195.5)]:
        vals = [x0, y0, x1, y1, box, anchor] + mesh(f32(x0), f32(y0), f32(x1), f32(y1), f32(box), f32(anchor))
        print('\t'.join(['M'] + [repr(float(v)) for v in vals]))


if __name__ == '__main__':
    main()
