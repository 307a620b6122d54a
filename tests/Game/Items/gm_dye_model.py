#!/usr/bin/env python3
"""The dye colours: each colour's RGB bytes two ways, and random mixes.

Lines:
  colour <n> <colorsys r g b> <float32 r g b> <thirds>
    colorsys.hls_to_rgb on the colour's record (hue, saturation, lightness
    of variant 0 scaled as the window scales them), and a float32 model of
    the window's steps with its float thirds 0x3EAAAA9F and 0x3F2AAA9F;
    <thirds> is 1 where exact thirds would change a byte of that model.
  mix <word> <argb>
    a random word of one to four colours 1..13 and its subtractive mix.
"""
import colorsys
import random
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(b):
    return struct.unpack('<f', struct.pack('<I', b))[0]


# Variant 0 (hue, saturation, lightness) of colours 0..13.
RECORDS = [(0, 64, 128), (0, 64, 128), (146, 34, 74), (94, 31, 67), (201, 22, 109), (0, 47, 71),
           (37, 128, 64), (15, 16, 80), (27, 65, 89), (148, 5, 157), (0, 0, 30), (18, 2, 109),
           (27, 0, 255), (250, 80, 210)]
THIRD, TWO_THIRDS = bits(0x3EAAAA9F), bits(0x3F2AAA9F)


def hsl(record):
    hue, sat, light = record
    s = min(f32(sat * 0.015625), 1.0)
    l = f32(f32(light * f32(0.0019607844)) + 0.25)
    h = f32(hue * f32(0.003921569))
    return h, s, l


def channel(p, q, t, two_thirds):
    if t < 0:
        t = f32(t + 1)
    elif t > 1:
        t = f32(t - 1)
    if f32(6 * t) < 1:
        v = f32(p + f32(f32(f32(q - p) * 6) * t))
    elif 2 * t < 1:
        v = q
    elif f32(3 * t) < 2:
        v = f32(p + f32(f32(f32(q - p) * f32(two_thirds - t)) * 6))
    else:
        v = p
    return min(max(v, 0.0), 1.0)


def model(record, third=THIRD, two_thirds=TWO_THIRDS):
    h, s, l = hsl(record)
    if s == 0:
        rgb = (l, l, l)
    else:
        q = f32(l * f32(s + 1)) if l < 0.5 else f32(f32(l + s) - f32(l * s))
        p = f32(f32(2 * l) - q)
        rgb = (channel(p, q, f32(h + third), two_thirds), channel(p, q, h, two_thirds),
               channel(p, q, f32(h - third), two_thirds))
    return [min(max(round(f32(c * 255)), 0), 255) for c in rgb]


def reference(record):
    h, s, l = hsl(record)
    return [min(max(round(c * 255), 0), 255) for c in colorsys.hls_to_rgb(h, l, s)]


def mix(colours):
    rgbs = [model(RECORDS[c]) for c in colours]
    k = len(rgbs)
    out = [255 - sum(255 - rgb[i] for rgb in rgbs) // k for i in range(3)]
    return 0xFF000000 | out[0] << 16 | out[1] << 8 | out[2]


def main():
    for n in range(1, 14):
        exact = model(RECORDS[n], f32(1 / 3), f32(2 / 3))
        m = model(RECORDS[n])
        print('colour', n, *reference(RECORDS[n]), *m, 1 if exact != m else 0)
    rng = random.Random(166)
    for _ in range(300):
        colours = [rng.randint(1, 13) for _ in range(rng.randint(1, 4))]
        word = 0
        for c in reversed(colours):
            word = word << 4 | c
        print('mix', word, mix(colours))


main()
