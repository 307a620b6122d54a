#!/usr/bin/env python3
"""The mission and level progress panels' rules, as an independent model.

Smoothing (tick dt, T = 0.5): omega = 2 / T; x = omega dt;
k = 1 / (1 + x + x^2 / 2 + x^3 / 6); c = shown - target;
t = (velocity + omega c) dt; shown = target + (c + t) k;
velocity = (velocity - omega t) k; the bar shows round(max(shown, 0) 2048).

Mission arrange (w, h, lower, left, sizes): vertical when w <= h: side by
side 2 apart, from the left edge rightward when left else from the right
edge leftward, at y 0 when lower else at h - entry height; horizontal:
stacked 3 apart, from y 0 upward when lower else from the top downward, at
x 0 when left else at w - entry width.

Level button (w, h, bw, bh, lower, right): horizontal (w >= h) and narrower
than the panel: widened to w; x centred when vertical, else w - bw when
right, else 0; y = h + 1 when lower, else -bh - 1.

Prints one case a line, each led by its kind:
  glide dt value...            (the bar after each tick from 0.2 to 0.8)
  arrange w h lower left n (ew eh)... (x y)...
  button w h bw bh lower right x y bw' bh'
"""
import random


def glide(dt, steps):
    omega = 2 / 0.5
    shown, target, velocity = 0.2, 0.8, 0.0
    out = []
    for _ in range(steps):
        x = omega * dt
        k = 1 / (1 + x + x * x / 2 + x * x * x / 6)
        c = shown - target
        t = (velocity + omega * c) * dt
        shown = target + (c + t) * k
        velocity = (velocity - omega * t) * k
        out.append(int(round(max(shown, 0) * 2048)))
    return out


def arrange(w, h, lower, left, sizes):
    vertical = w <= h
    run, at = 0.0, []
    for ew, eh in sizes:
        if vertical:
            at.append((run if left else w - run - ew, 0.0 if lower else h - eh))
            run += ew + 2
        else:
            at.append((0.0 if left else w - ew, run if lower else h - run - eh))
            run += eh + 3
    return at


def button(w, h, bw, bh, lower, right):
    vertical = w < h
    if not vertical and bw < w:
        bw = w
    x = (w - bw) / 2 if vertical else (w - bw if right else 0.0)
    y = h + 1 if lower else -bh - 1
    return x, y, bw, bh


def main():
    rng = random.Random(1351)
    print("glide 0.25 " + " ".join(str(v) for v in glide(0.25, 12)))
    for _ in range(200):
        w, h = rng.uniform(10, 600), rng.uniform(10, 600)
        lower, left = rng.random() < 0.5, rng.random() < 0.5
        sizes = [(rng.uniform(16, 200), rng.uniform(16, 60)) for _ in range(rng.randint(1, 5))]
        out = ["arrange", "%.9g" % w, "%.9g" % h, str(int(lower)), str(int(left)), str(len(sizes))]
        for ew, eh in sizes:
            out += ["%.9g" % ew, "%.9g" % eh]
        for x, y in arrange(w, h, lower, left, sizes):
            out += ["%.9g" % x, "%.9g" % y]
        print(" ".join(out))
    for _ in range(200):
        w, h = rng.uniform(4, 600), rng.uniform(4, 600)
        bw, bh = rng.uniform(20, 300), rng.uniform(10, 40)
        lower, right = rng.random() < 0.5, rng.random() < 0.5
        x, y, nw, nh = button(w, h, bw, bh, lower, right)
        print("button %.9g %.9g %.9g %.9g %d %d %.9g %.9g %.9g %.9g" % (w, h, bw, bh, lower, right, x, y, nw, nh))


main()
