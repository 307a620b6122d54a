#!/usr/bin/env python3
"""The frame system's placement rules as a model in float32, for the
placement oracle test.

Reads the cases the test wrote (one per line, floats as 8 hex digits of
their bits), recomputes each with numpy float32 arithmetic and compares the
results bit for bit. Prints "ok N" or the first mismatches, and exits 1 on
any mismatch.

Line kinds:
  anchor  W H flags ox oy w h | x1 y1 x2 y2 left bottom right top
  width   W H flags x1 y1 x2 y2 w h | x1 y1 x2 y2
  place   flags sflags sw sh mw mh  l b r t | x y w h  l b r t  p1 p2 p3 p4
  inset   flags l b r t amount | l b r t tx ty
"""
import struct
import sys

import numpy as np

F = np.float32


def f(h):
    return np.frombuffer(struct.pack('<I', int(h, 16)), dtype=np.float32)[0]


def bits(v):
    return '%08x' % struct.unpack('<I', struct.pack('<f', float(F(v))))[0]


def axis_values(flags, near, far, offset, size, extent):
    n, fa = bool(flags & near), bool(flags & far)
    half = F(extent / F(2))
    if n and fa:
        return offset, F(F(extent - offset) - size)
    if n:
        return offset, F(offset + size)
    if fa:
        return F(extent - offset), F(F(extent - offset) - size)
    return F(half - offset), F(F(offset + size) - half)


def axis_edges(flags, near, far, v1, v2, extent):
    n, fa = bool(flags & near), bool(flags & far)
    half = F(extent / F(2))
    if n and fa:
        other = F(extent - v2)
        return v1, (v1 if v1 > other else other)
    if n:
        return v1, v2
    if fa:
        return F(extent - v1), F(extent - v2)
    return F(half - v1), F(half + v2)


def placement_rect(flags, x1, y1, x2, y2, W, H):
    l, r = axis_edges(flags, 2, 8, x1, x2, W)
    b, t = axis_edges(flags, 4, 16, y1, y2, H)
    return min(l, r), min(b, t), r, t


def axis_set_size(flags, near, far, size, v1, v2):
    if size < 0:
        size = F(1)
    n, fa = bool(flags & near), bool(flags & far)
    if n and fa:
        return v1, v2
    if n:
        return v1, F(v1 + size)
    if fa:
        return F(v2 + size), v2
    e = F(F(v2 - v1) / F(2))
    half = F(size / F(2))
    return F(half - e), F(half + e)


def inset(flags, rect, amount):
    l, b, r, t = rect
    if flags & 1:
        nb = F(b + amount)
        b = nb if nb < t else t
    if flags & 4:
        nl = F(l + amount)
        l = nl if nl < r else r
    if flags & 8:
        nr = F(r - amount)
        r = nr if nr > l else l
    if flags & 16:
        nt = F(t - amount)
        t = nt if nt > b else b
    return [l, b, r, t]


def place(flags, s, sw, sh, mw, mh, rect):
    l, b, r, t = rect
    rw, rh = F(r - l), F(t - b)
    if flags & 0x20:
        w = rw
    elif s & 1:
        w = sw
    elif s & 2:
        w = sw if sw < mw else mw
    elif s & 4:
        w = sw if sw > mw else mw
    else:
        w = mw
    if flags & 0x40:
        h = rh
    elif s & 8:
        h = sh
    elif s & 0x10:
        h = sh if sh < mh else mh
    elif s & 0x20:
        h = sh if sh > mh else mh
    else:
        h = mh
    if flags & (4 | 0x20):
        x = l
    elif flags & 8:
        x = F(r - w)
    else:
        x = F(l + F(F(rw - w) / F(2)))
    if flags & (1 | 0x40):
        y = b
    elif flags & 0x10:
        y = F(t - h)
    else:
        y = F(b + F(F(rh - h) / F(2)))
    rect = [l, b, r, t]
    if flags & 0x80:
        if flags & 0x20:
            c = F(F(rect[0] + rect[2]) / F(2))
            rect[0] = rect[2] = c
        else:
            rect = inset(flags & 0xc, rect, w)
    if flags & 0x100:
        if flags & 0x40:
            c = F(F(rect[1] + rect[3]) / F(2))
            rect[1] = rect[3] = c
        else:
            rect = inset(flags & 0x11, rect, h)
    return [x, y, w, h], rect


def main():
    cases = 0
    bad = []
    for line in open(sys.argv[1]):
        kind, rest = line.split(None, 1)
        given, got = rest.split('|')
        g = given.split()
        got = got.split()
        if kind == 'anchor':
            W, H = f(g[0]), f(g[1])
            flags = int(g[2], 16)
            ox, oy, w, h = (f(v) for v in g[3:7])
            x1, x2 = axis_values(flags, 2, 8, ox, w, W)
            y1, y2 = axis_values(flags, 4, 16, oy, h, H)
            want = [x1, y1, x2, y2] + list(placement_rect(flags, x1, y1, x2, y2, W, H))
        elif kind == 'width':
            W, H = f(g[0]), f(g[1])
            flags = int(g[2], 16)
            x1, y1, x2, y2, w, h = (f(v) for v in g[3:9])
            x1, x2 = axis_set_size(flags, 2, 8, w, x1, x2)
            y1, y2 = axis_set_size(flags, 4, 16, h, y1, y2)
            want = [x1, y1, x2, y2]
        elif kind == 'place':
            flags, s = int(g[0], 16), int(g[1], 16)
            sw, sh, mw, mh = (f(v) for v in g[2:6])
            rect = [f(v) for v in g[6:10]]
            out, rect = place(flags, s, sw, sh, mw, mh, rect)
            x, y, w, h = out
            want = out + rect + [x, y, F(x + w), F(y + h)]
        elif kind == 'inset':
            flags = int(g[0], 16)
            rect = [f(v) for v in g[1:5]]
            amount = f(g[5])
            r2 = inset(flags, rect, amount)
            tx = F(F(rect[2] - rect[0]) - F(r2[2] - r2[0]))
            ty = F(F(rect[3] - rect[1]) - F(r2[3] - r2[1]))
            want = r2 + [tx, ty]
        else:
            raise SystemExit('unknown case ' + kind)
        cases += 1
        want = [bits(v) for v in want]
        if want != got:
            bad.append('%s: want %s got %s' % (line.strip(), ' '.join(want), ' '.join(got)))
    if bad:
        print('\n'.join(bad[:10]))
        sys.exit(1)
    print('ok %d' % cases)


if __name__ == '__main__':
    main()
