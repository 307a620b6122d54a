#!/usr/bin/env python3
"""Draws the downloader windows' built-in pictures, encodes them as DXT1
(BC1) blocks and writes src/Dlg/DnPictures.inc.

The pictures are the project's own: the logo (460 x 136, and 512 x 360 for
Traditional Chinese systems), the emblem (80 x 64), the small folder
(16 x 16) and the band (512 x 84) that shades the folder screen. Each is
stored as a compressed block made by the program's own compressor
(scripts/pack_block.cpp, built by this script against build/test).

Usage: scripts/make_dialog_pictures.py [--stored]   (--stored: no packing)
"""
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

T = None  # a transparent pixel


def blank(w, h, c):
    return [[c] * w for _ in range(h)]


def logo(w, h):
    img = blank(w, h, T)
    cx, cy = w / 2, h / 2
    for y in range(h):
        for x in range(w):
            # A rounded plate, grey, lighter towards its middle.
            dx, dy = abs(x - cx) / (w / 2 - 4), abs(y - cy) / (h / 2 - 4)
            if dx ** 4 + dy ** 4 <= 1:
                v = int(0x58 + 0x30 * (1 - dy))
                img[y][x] = (v, v, v)
    # Block letters "VD" in light grey.
    s = max(2, h // 20)
    glyphs = {"V": ["1...1", "1...1", "1...1", ".1.1.", "..1.."],
              "D": ["1111.", "1...1", "1...1", "1...1", "1111."]}
    text = "VD"
    gw = 5 * s * 2
    x0 = int(cx - (len(text) * (gw + s * 2)) / 2)
    y0 = int(cy - 5 * s)
    for i, ch in enumerate(text):
        for r, row in enumerate(glyphs[ch]):
            for c, bit in enumerate(row):
                if bit == "1":
                    for yy in range(2 * s):
                        for xx in range(2 * s):
                            px, py = x0 + i * (gw + 2 * s) + c * 2 * s + xx, y0 + r * 2 * s + yy
                            if 0 <= px < w and 0 <= py < h:
                                img[py][px] = (0xD8, 0xD8, 0xD0)
    return img


def emblem(w, h):
    img = blank(w, h, T)
    for y in range(h):
        for x in range(w):
            # A shield: straight top, pointed bottom.
            half = (w / 2 - 2) * (1 - max(0, (y - h * 0.45)) / (h * 0.58))
            if 2 <= y < h - 2 and abs(x + 0.5 - w / 2) <= half:
                v = 0x50 + (x * 0x20) // w
                img[y][x] = (v, v, v + 0x08)
    return img


def folder(w, h):
    img = blank(w, h, T)
    for y in range(3, 14):
        for x in range(1, 15):
            if y == 3 and x > 6:
                continue
            img[y][x] = (0xE8, 0xC8, 0x50) if y > 4 else (0xD0, 0xA8, 0x30)
    return img


def band(w, h):
    img = []
    for y in range(h):
        v = int(160 + 95 * math.sin(math.pi * y / (h - 1)))
        img.append([(v, v, v)] * w)
    return img


def rgb565(c):
    r, g, b = c
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def expand(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def encode_block(px):
    opaque = [p for p in px if p is not None]
    if not opaque:
        return bytes([0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF])
    lum = lambda p: p[0] * 3 + p[1] * 6 + p[2]
    lo, hi = min(opaque, key=lum), max(opaque, key=lum)
    a, b = rgb565(hi), rgb565(lo)
    transparent = len(opaque) != len(px)
    if transparent:
        a, b = min(a, b), max(a, b)  # a <= b: three colours and transparent
        ca, cb = expand(a), expand(b)
        pal = [ca, cb, tuple((x + y + 1) // 2 for x, y in zip(ca, cb))]
    else:
        if a == b:
            return bytes([a & 255, a >> 8, b & 255, b >> 8, 0, 0, 0, 0])
        if a < b:
            a, b = b, a
        ca, cb = expand(a), expand(b)
        pal = [ca, cb, tuple((2 * x + y + 1) // 3 for x, y in zip(ca, cb)),
               tuple((x + 2 * y + 1) // 3 for x, y in zip(ca, cb))]
    bits = 0
    for i, p in enumerate(px):
        if p is None:
            k = 3
        else:
            # Only the two end colours: decoders differ in how they round the
            # colours between them, and the pictures must decode alike in all.
            k = min(range(2), key=lambda j: sum((p[t] - pal[j][t]) ** 2 for t in range(3)))
        bits |= k << (2 * i)
    return bytes([a & 255, a >> 8, b & 255, b >> 8]) + bits.to_bytes(4, "little")


def encode(img):
    h, w = len(img), len(img[0])
    assert w % 4 == 0 and h % 4 == 0
    out = bytearray()
    for by in range(0, h, 4):
        for bx in range(0, w, 4):
            out += encode_block([img[by + y][bx + x] for y in range(4) for x in range(4)])
    return bytes(out)


def pack(data, stored):
    if stored:
        return data
    tool = os.path.join(tempfile.gettempdir(), "vd_pack_block")
    build = os.path.join(ROOT, "build/test/src")
    subprocess.check_call(["g++", "-std=c++20", "-O1", "-fsanitize=address,undefined", "-I" + os.path.join(ROOT, "src"),
                           os.path.join(HERE, "pack_block.cpp"), os.path.join(build, "libvd_base.a"),
                           os.path.join(build, "libvd_platform.a"), "-lpthread", "-ldl", "-o", tool])
    with tempfile.NamedTemporaryFile() as raw:
        raw.write(data)
        raw.flush()
        return subprocess.check_output([tool, raw.name])


PICTURES = [
    ("kDnPictureLogo", 460, 136, logo),
    ("kDnPictureLogoTall", 512, 360, logo),
    ("kDnPictureEmblem", 80, 64, emblem),
    ("kDnPictureFolder", 16, 16, folder),
    ("kDnPictureBand", 512, 84, band),
]


def main():
    stored = "--stored" in sys.argv
    lines = ["// Generated by scripts/make_dialog_pictures.py. Do not edit.",
             "// PICTURE(name, width, height, unpacked size, stored bytes...): DXT1",
             "// blocks row by row, as a compressed block."]
    for name, w, h, draw in PICTURES:
        raw = encode(draw(w, h))
        block = pack(raw, stored)
        body = ", ".join("0x%02X" % b for b in block)
        lines.append("PICTURE(%s, %d, %d, %d, %s)" % (name, w, h, len(raw), body))
        print("%s: %d -> %d bytes" % (name, len(raw), len(block)), file=sys.stderr)
    with open(os.path.join(ROOT, "src/Dlg/DnPictures.inc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
