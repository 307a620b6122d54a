#!/usr/bin/env python3
"""An independent model of the frame system's text layout: the line breaker
(blanks, line feeds, ideographs and the no-break tables), the line capacity,
the alignments, the pen and the pixel snapping, in float32.

The font enters only as measured extents: for every start i and end j of a
case's text, the pixel extent of text[i:j] at the font's cell height, as the
graphics core measured it once. Fitting within a width follows the core's
rule: characters count while their extent stays within the width in pixels.

Input (argv[1]), per case:
  case <id> <h> <px> <cell> <x0> <y0> <x1> <y1> <align> <single> <pen> <penx> <peny>
  text <n> <code units, hex>
  ext <extents of text[i:i+1], text[i:i+2], ... text[i:n]>   (n lines, i = 0..n-1)
Floats are float32 bit patterns in hex.

Output per case:
  <id> lines <count> consumed <c> bounds <4 hex> pen <2 hex or ->
  line <start> <drawn> <consumed> <4 hex>
"""
import struct
import sys

import numpy as np

F = np.float32

NO_BREAK_BEFORE = {int(w, 16) for w in """
0021 0022 0025 0027 0029 002C 002E 003A 003B 003F 005D 007D 00B0 00B7 2013 2014 2019 201D 2022 2025
2026 2027 2032 2033 3001 3002 3009 300B 300D 300F 3011 3015 301E 3041 3043 3045 3047 3049 3063 3083
3085 3087 308E 30A1 30A3 30A5 30A7 30A9 30C3 30E3 30E5 30E7 30EE 30FB 30FC FF01 FF05 FF09 FF0C FF0E
FF1A FF1B FF1F FF3D FF5D FF61 FF64 FF70 FF9E FF9F FFE0""".split()}
NO_BREAK_AFTER = {int(w, 16) for w in """
0028 005B 005C 007B 00A5 2018 2019 201C 2035 3008 300A 300C 300E 3010 3014 301D FF04 FF08 FF3B FF5B
FFE1 FFE5 FFE6""".split()}
assert len(NO_BREAK_BEFORE) == 71 and len(NO_BREAK_AFTER) == 23
IDEOGRAPHIC = [(0x3000, 0x9FAF), (0xAC00, 0xD7A3), (0xF900, 0xFAFF), (0xFF00, 0xFFDC)]


def ideographic(c):
    return any(lo <= c <= hi for lo, hi in IDEOGRAPHIC)


def blank(c):
    return c <= 0x20


def can_break(text, at):
    """A break before text[at]."""
    c = text[at]
    if at == 0:
        return blank(c)
    p = text[at - 1]
    if not blank(c) and not ideographic(c) and not ideographic(p):
        return False
    return c not in NO_BREAK_BEFORE and p not in NO_BREAK_AFTER


def f32(bits):
    return F(struct.unpack("<f", struct.pack("<I", int(bits, 16)))[0])


def hexf(v):
    return "%08x" % struct.unpack("<I", struct.pack("<f", float(F(v))))[0]


class Font:
    def __init__(self, ext, h, cell):
        self.ext, self.h, self.cell = ext, h, cell

    def width(self, start, count):
        e = self.ext[start][count - 1] if count else 0
        return F(self.h * F(e)) / F(self.cell)

    def fit(self, start, remaining, max_width):
        """(count, width) of the characters that fit within max_width."""
        limit = (F(self.cell) * F(max_width) + self.h / F(2)) / self.h
        pixels = None if limit >= F(4294967296.0) else (int(limit) if limit > 0 else 0)
        n = 0
        while n < remaining and (pixels is None or self.ext[start][n] <= pixels):
            n += 1
        return n, self.width(start, n)


def break_line(font, text, start, remaining, width, offset, single):
    fit, fit_width = font.fit(start, remaining, F(width - offset))
    if single:
        return fit, fit, fit_width
    line = text[start:start + remaining]
    e = 0
    while e < fit and line[e] != 0x0A:
        e += 1
    if e == remaining:
        return e, e, fit_width
    at = e
    found = line[e] == 0x0A
    while not found:
        if (at > 0 or blank(line[0])) and can_break(text, start + at):
            found = True
        elif at == 0:
            break
        else:
            at -= 1
    if found:
        drawn = at
        while drawn > 0 and blank(line[drawn - 1]):
            drawn -= 1
        consumed = at + (1 if blank(line[at]) else 0)
        return drawn, consumed, fit_width if drawn == fit else font.width(start, drawn)
    if offset > 0:
        return 0, 0, F(0)
    return e, e, fit_width if e == fit else font.width(start, e)


def snap(v, px):
    return F(np.rint(F(v) / px)) * px


def layout(case, text, ext):
    h, px, cell = case["h"], case["px"], case["cell"]
    x0, y0, x1, y1 = case["rect"]
    align, single = case["align"], case["single"]
    pen = [case["penx"], case["peny"]] if case["pen"] else None
    if pen:
        y1 = max(y0, F(y1 + pen[1]))
    w, height = F(x1 - x0), F(y1 - y0)
    if w < 0 or height < 0:
        w = height = F(0)
    if single:
        capacity = 1
    elif height > F(4194303.0):
        capacity = 1000
    else:
        capacity = max(1, int(np.rint((height + F(2)) / (h + F(2)))))
    font = Font(ext, h, cell)
    lines, pos, total = [], 0, len(text)
    while len(lines) < capacity and pos < total:
        offset = pen[0] if (pen and not lines) else F(0)
        drawn, consumed, width = break_line(font, text, pos, total - pos, w, offset, single)
        lines.append((pos, drawn, consumed, width))
        pos += consumed
    bounds = [x1, y1, x0, y0]
    out = []
    if lines:
        step = F(F(2) * px) + h
        n = F(len(lines))
        if align & 0x08:
            y = F(y0 + F(n - F(1)) * F(h + F(2)))
        elif align & 0x04:
            y = F(F(F(F(h + F(2)) * n) - F(2)) + y0 + y1) / F(2) - h
        else:
            y = F(y1 - h)
        y = min(y, y1)
        centred = (align & 1) and not (align & 2)
        for i, (start, drawn, consumed, width) in enumerate(lines):
            if align & 2:
                x = F(x1 - width)
            elif centred:
                x = F(F(x0 + x1) / F(2)) - F(width / F(2))
            else:
                x = x0
            if pen:
                if i == 0:
                    bounds[0] = x
                    x = F(x + (F(pen[0] / F(2)) if centred else pen[0]))
                else:
                    pen[1] = F(pen[1] - step)
            X, Y = snap(x, px), snap(y, px)
            rect = [X, Y, F(X + width), F(Y + h)]
            bounds = [min(bounds[0], rect[0]), min(bounds[1], rect[1]), max(bounds[2], rect[2]),
                      max(bounds[3], rect[3])]
            if pen:
                pen[0] = F(F(x + width) - x0)
            out.append((start, drawn, consumed, rect))
            y = F(y - step)
    return out, pos, bounds, pen


def main():
    lines = open(sys.argv[1]).read().split("\n")
    i = 0
    while i < len(lines):
        parts = lines[i].split()
        i += 1
        if not parts or parts[0] != "case":
            continue
        case = {"h": f32(parts[2]), "px": f32(parts[3]), "cell": int(parts[4]),
                "rect": [f32(p) for p in parts[5:9]], "align": int(parts[9]), "single": int(parts[10]),
                "pen": int(parts[11]), "penx": f32(parts[12]), "peny": f32(parts[13])}
        tparts = lines[i].split()
        i += 1
        n = int(tparts[1])
        text = [int(t, 16) for t in tparts[2:2 + n]]
        ext = []
        for _ in range(n):
            ext.append([int(v) for v in lines[i].split()[1:]])
            i += 1
        got, consumed, bounds, pen = layout(case, text, ext)
        pen_text = " ".join(hexf(v) for v in pen) if pen else "-"
        print("%s lines %d consumed %d bounds %s pen %s" % (parts[1], len(got), consumed,
                                                            " ".join(hexf(b) for b in bounds), pen_text))
        for start, drawn, cons, rect in got:
            print("line %d %d %d %s" % (start, drawn, cons, " ".join(hexf(v) for v in rect)))


if __name__ == "__main__":
    main()
