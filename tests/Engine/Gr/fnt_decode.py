#!/usr/bin/env python3
"""An independent decoder of run-length glyph blocks, written from the format
description in docs/GlyphFormat.md. Decodes the built-in font's block (parsed
from src/Engine/Gr/GrFontBuiltIn.cpp) and the random encoder outputs in
data/fnt_random.bin, and writes each glyph's top, width, height and pixels
(one byte each) to data/fnt_builtin_ref.bin and data/fnt_random_ref.bin, which
the glyph tests compare with the program's reader.

Run from the repository root: python3 tests/Engine/Gr/fnt_decode.py
"""
import re
import sys

GREY = [0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255]


class Nibbles:
    def __init__(self, data, pos):
        self.data, self.nib = data, pos * 2

    def get(self):
        byte = self.data[self.nib // 2]
        n = (byte & 15) if self.nib % 2 == 0 else (byte >> 4)
        self.nib += 1
        return n

    def small(self):
        n = self.get()
        return n if n < 8 else (n & 7) | (self.get() << 3)

    def length(self):
        n = self.get()
        if n < 15:
            return n + 1
        total = 16
        while True:
            n = self.get()
            total += n
            if n != 15:
                return total

    def end(self):
        return (self.nib + 1) // 2


def decode(data, pos):
    r = Nibbles(data, pos)
    top, w, h, mode = r.small(), r.small() + 1, r.small() + 1, r.get()
    assert mode in (0, 1, 15), mode
    pixels, level = [], None
    while len(pixels) < w * h:
        if mode == 1:
            k = r.get()
            run = r.length() if k in (0, 15) else 1
            level = GREY[k]
        else:
            level = GREY[mode] if level is None else 255 - level
            run = r.length()
        assert len(pixels) + run <= w * h
        pixels += [level] * run
    return top, w, h, pixels, r.end()


def dump(data):
    out, pos, count = bytearray(), 0, 0
    while pos < len(data):
        top, w, h, pixels, pos = decode(data, pos)
        out += bytes([top, w, h]) + bytes(pixels)
        count += 1
    return out, count


def main():
    source = open("src/Engine/Gr/GrFontBuiltIn.cpp").read()
    body = source[source.index("kGrFontBuiltInBlock[] = {"):]
    block = bytes(int(x, 16) for x in re.findall(r"0x([0-9A-F]{2})", body))
    out, count = dump(block)
    assert count == 94, count
    open("tests/Engine/Gr/data/fnt_builtin_ref.bin", "wb").write(out)
    out, count = dump(open("tests/Engine/Gr/data/fnt_random.bin", "rb").read())
    open("tests/Engine/Gr/data/fnt_random_ref.bin", "wb").write(out)
    print("built-in block", len(block), "bytes; random glyphs", count)


if __name__ == "__main__":
    sys.exit(main())
