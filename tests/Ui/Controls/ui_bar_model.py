#!/usr/bin/env python3
"""Textured bars and their marks, written from their rules alone, in
float32 (each operation rounded to float32, as the bars compute).

Prints one case a line:
  "bar x0 x1 width L R u0 u1 value maximum | x0 x1 u0 u1 ; ..."
  "marks x0 x1 n h o | left ; left ..."
with every number printed as the float32 value's repr (%.9g).
"""
import math
import random
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def rnd(x):
    return f32(math.floor(f32(x + 0.5)))


def bar(x0, x1, width, L, R, u0, u1, value, maximum):
    f = f32(f32(value) / f32(maximum)) if maximum else 0.0
    d = f32(R - L)
    e = rnd(f32(x0 + f32(f * f32(f32(x1 - x0) - d))))
    g, q = (e, f32(e + d)) if d >= 0 else (f32(e + d), e)
    m, v = f32(g - L), f32(q + f32(width - R))
    span, du = f32(v - m), f32(u1 - u0)

    def u_at(x):
        return f32(u0 + f32(f32(f32(x - m) / span) * du)) if span > 0 else u0

    quads = []
    if m > x0:
        quads.append((x0, min(m, x1), u0, u0))
    a, b = max(m, x0), min(v, x1)
    if b > a:
        quads.append((a, b, u_at(a), u_at(b)))
    if v < x1:
        quads.append((max(v, x0), x1, u1, u1))
    return quads


def marks(x0, x1, n, h, o):
    g = f32(f32(h * 10.0) / 16.0)
    count = abs(n)
    run = f32(g * f32(count + 1))
    clear = f32(o + f32(2.0 * g)) if o > 0 else f32(3.0 * g)
    centre = f32(f32(x0 + x1) / 2.0)
    out = []
    if n > 0:
        start = min(f32(centre + f32(clear / 2.0)), f32(x1 - run))
        for i in range(count):
            left = f32(start + f32(i * g))
            if left < x0 or f32(left + g) > x1:
                break
            out.append(left)
    else:
        end = max(f32(centre - f32(clear / 2.0)), f32(x0 + run))
        for i in range(count):
            right = f32(end - f32(i * g))
            if f32(right - g) < x0 or right > x1:
                break
            out.append(f32(right - g))
    return out


def num(x):
    return "%.9g" % x


def main():
    rng = random.Random(156)
    cases = [
        # f = 1 puts the styled bar's 6-texel edge at x1 - 6
        (10.0, 300.0, 256, 180, 186, 0.0, 1.0, 7, 7),
        # a maximum of 0 is an empty bar
        (10.0, 300.0, 256, 180, 186, 0.0, 1.0, 7, 0),
        (0.0, 40.0, 16, 6, 5, 0.0, 1.0, 1, 2),
    ]
    for _ in range(2000):
        width = rng.choice((16, 256, 64))
        L = rng.randrange(0, width + 1)
        R = rng.randrange(0, width + 1)
        x0 = f32(rng.uniform(-50, 400))
        x1 = f32(x0 + rng.uniform(1, 600))
        maximum = rng.choice((0, 1, 3, 100, 4000000000))
        value = rng.randrange(0, maximum + 1) if maximum else rng.randrange(0, 5)
        u0 = f32(rng.choice((0.0, 0.125, 0.5)))
        u1 = f32(u0 + rng.choice((0.25, 0.5)))
        cases.append((x0, x1, width, L, R, u0, u1, value, maximum))
    for x0, x1, width, L, R, u0, u1, value, maximum in cases:
        quads = bar(x0, x1, width, L, R, u0, u1, value, maximum)
        print("bar " + " ".join(num(v) if isinstance(v, float) else str(v)
                                for v in (x0, x1, width, L, R, u0, u1, value, maximum)) + " | " +
              " ; ".join(" ".join(num(v) for v in qd) for qd in quads))
    mark_cases = [(0.0, 30.0, 3, 16.0, 0.0), (0.0, 400.0, 3, 16.0, 0.0), (0.0, 400.0, -3, 16.0, 50.0)]
    for _ in range(2000):
        x0 = f32(rng.uniform(-50, 400))
        x1 = f32(x0 + rng.uniform(1, 400))
        n = rng.choice((-1, 1)) * rng.randrange(1, 8)
        h = f32(rng.uniform(1, 24))
        o = f32(rng.choice((0.0, rng.uniform(0, 200))))
        mark_cases.append((x0, x1, n, h, o))
    for x0, x1, n, h, o in mark_cases:
        print("marks " + " ".join((num(x0), num(x1), str(n), num(h), num(o))) + " | " +
              " ; ".join(num(v) for v in marks(x0, x1, n, h, o)))


main()
