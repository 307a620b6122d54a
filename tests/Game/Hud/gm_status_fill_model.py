#!/usr/bin/env python3
"""A status bar's fill, as an independent model.

f = min(fraction, cap). With numbers: the number is 0 for a dead record
(flag 0x10), else floor(max(maximum * f, minimum) + 0.001); pips =
round(maximum * rate / divisor) (halves away from zero). Without numbers:
number and pips 0. With a scale above 0: value round(scale * f * 2048),
reach round(scale * 2048); else value round(f * 2048), reach round(cap *
2048). All in single precision, as the panel computes.

Prints one case a line: fraction maximum rate cap flags divisor minimum
scale numbers, then number pips value reach.
"""
import math
import random
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def rnd(x):
    return int(math.copysign(math.floor(abs(x) + 0.5), x))


def fill(fraction, maximum, rate, cap, flags, divisor, minimum, scale, numbers):
    f = min(fraction, cap)
    number = pips = 0
    if numbers:
        number = 0 if flags & 0x10 else math.floor(f32(max(f32(maximum * f), float(minimum)) + f32(0.001)))
        pips = rnd(f32(f32(maximum * rate) / divisor))
    if scale > 0:
        value, reach = rnd(f32(f32(scale * f) * 2048)), rnd(f32(scale * 2048))
    else:
        value, reach = rnd(f32(f * 2048)), rnd(f32(cap * 2048))
    return number, pips, value, max(reach, value)


def main():
    rng = random.Random(77)
    named = [
        (0.0, 480, 0.0, 1.0, 0x10, 2.0, 1, -1.0, 1),        # dead: 0 and empty
        (0.4 / 480, 480, 0.0, 1.0, 0, 2.0, 1, -1.0, 1),      # 0.4 health points: 1
        (0.4 / 30, 30, 0.0, 1.0, 0, 0.33, 0, -1.0, 1),       # 0.4 energy: 0
        (1.0, 480, 1 / 120, 1.0, 0, 2.0, 1, -1.0, 1),        # 2 pips
        (1.0, 30, 1 / 120, 1.0, 0, 0.33, 0, -1.0, 1),        # 1 pip
        (0.5, 480, -1 / 60, 1.0, 0, 2.0, 1, -1.0, 1),        # negative pips
        (1.0, 480, 0.0, 1.0, 0x20, 2.0, 1, 0.8, 1),          # capped at 80 %
    ]
    cases = list(named)
    for _ in range(500):
        cap = rng.choice([1.0, rng.uniform(0, 1)])
        cases.append((rng.uniform(0, 1), rng.randint(0, 2000), rng.uniform(-0.05, 0.05), cap,
                      rng.choice([0, 0, 0x10, 0x20]), rng.choice([2.0, 0.33]), rng.choice([0, 1]),
                      rng.choice([-1.0, 0.8]), rng.choice([0, 1])))
    for c in cases:
        c = tuple(f32(v) if isinstance(v, float) else v for v in c)
        out = fill(*c)
        print(" ".join("%.9g" % v if isinstance(v, float) else str(v) for v in c), *out)


main()
