#!/usr/bin/env python3
"""The weapon set bar's rules, as an independent model.

Grid (aw, ah): ah 0 gives 4 columns, 1 row, size 0; else the c of 1, 2, 4
(the first on ties) nearest aw / ah by c * c / 4, rows 4 / c, size
min(aw / (c - (c - 1) / 4), ah / (rows - (rows - 1) / 4)); measure
(c s - (c - 1) s / 4, rows s - (rows - 1) s / 4); slot i at
x = (i mod c) 0.75 s, y = ah - 0.75 s (i div c) - s.

Glyph of key k: 49..57 -> k - 49, 96..104 -> k - 96, 32..43 -> k - 22, 48
and 95 -> 9, else 24.

Animation: scale moves 2 a second toward 1.0 (active) or 0.75; the drawn
square lies at ((1 - scale) w / 2, (1 - scale) h / 2) with side
scale * min(w, h); the highlight's alpha is round((scale - 0.75) * 4 * 255).

Prints one case a line, each led by its kind:
  grid aw ah columns rows size mw mh x0 y0 x1 y1 x2 y2 x3 y3
  glyph key cell
  pose scale w h x y side alpha
  step scale active dt next done
"""
import math
import random


def grid(aw, ah):
    if ah == 0:
        return 4, 1, 0.0
    best, dist = None, None
    for c in (1, 2, 4):
        d = abs(aw / ah - c * c / 4)
        if dist is None or d < dist:
            best, dist = c, d
    rows = 4 // best
    s = min(aw / (best - (best - 1) / 4), ah / (rows - (rows - 1) / 4))
    return best, rows, s


def glyph(k):
    if 49 <= k <= 57:
        return k - 49
    if 96 <= k <= 104:
        return k - 96
    if 32 <= k <= 43:
        return k - 22
    if k in (48, 95):
        return 9
    return 24


def main():
    rng = random.Random(1317)
    cases = [(400.0, 100.0), (100.0, 100.0), (100.0, 400.0), (300.0, 0.0), (50.0, 56.0)]
    for _ in range(300):
        cases.append((rng.uniform(1, 1200), rng.uniform(1, 900) if rng.random() > 0.05 else 0.0))
    for aw, ah in cases:
        c, rows, s = grid(aw, ah)
        out = ["grid", "%.9g" % aw, "%.9g" % ah, str(c), str(rows), "%.9g" % s,
               "%.9g" % (c * s - (c - 1) * s / 4), "%.9g" % (rows * s - (rows - 1) * s / 4)]
        for i in range(4):
            out += ["%.9g" % ((i % c) * 0.75 * s), "%.9g" % (ah - 0.75 * s * (i // c) - s)]
        print(" ".join(out))
    for k in range(117):
        print("glyph %d %d" % (k, glyph(k)))
    for _ in range(200):
        scale = rng.uniform(0.75, 1.0)
        w, h = rng.uniform(1, 200), rng.uniform(1, 200)
        alpha = int(math.floor((scale - 0.75) * 4 * 255 + 0.5))
        print("pose %.9g %.9g %.9g %.9g %.9g %.9g %d" % (scale, w, h, (1 - scale) * w / 2, (1 - scale) * h / 2,
                                                        scale * min(w, h), alpha))
    for _ in range(200):
        scale = rng.uniform(0.75, 1.0)
        active = rng.random() < 0.5
        dt = rng.uniform(0, 0.2)
        nxt = min(scale + 2 * dt, 1.0) if active else max(scale - 2 * dt, 0.75)
        done = nxt >= 1.0 if active else nxt <= 0.75
        print("step %.9g %d %.9g %.9g %d" % (scale, int(active), dt, nxt, int(done)))


main()
