#!/usr/bin/python3
"""Model of the observer's group ranking, written from its rules.

Every active player agent's group gets an entry. Every active scored agent
adds to its group's score: 100 when it is the watched agent or the selected
target; else by its squared distance (float32) to the focus point: 1 up to
1250 units (1562500), 0.5 up to 2000 units (4000000), 0.25 beyond.

  observer_rank_model.py SEED CASES

Prints per case: "case N FX FY WATCHED TARGET", N lines "agent X Y KEY
ACTIVE" (agent ids 1..N, coordinates as float32 bit patterns in hex), then
"expect M" and M lines "KEY SCORE" sorted by key.
"""
import random
import sys

import numpy as np


def main():
    rng = random.Random(int(sys.argv[1]))
    out = []
    for case in range(int(sys.argv[2])):
        n = rng.randint(1, 60)
        edges = case % 2 == 0 and n >= 5
        fx, fy = np.float32(rng.uniform(-8000, 8000)), np.float32(rng.uniform(-8000, 8000))
        if edges:
            fx, fy = np.float32(round(fx)), np.float32(round(fy))
        keys = [rng.choice([0, 1, 7, 0x80000000, 0xFFFFFFFF, rng.getrandbits(32)]) for _ in range(6)]
        xs, ys, ks, act = [], [], [], []
        for i in range(n):
            if edges and i < 5:
                # The ring edges exactly and just beyond them; the fifth
                # agent stands on the focus point.
                r = np.float32([1250.0, 1250.125, 2000.0, 2000.125, 0.0][i])
                x, y = np.float32(fx + r), fy
            else:
                x = np.float32(fx + np.float32(rng.uniform(-3000, 3000)))
                y = np.float32(fy + np.float32(rng.uniform(-3000, 3000)))
            xs.append(x)
            ys.append(y)
            ks.append(rng.choice(keys))
            act.append(rng.random() < 0.9 or (edges and i < 5))
        watched = 5 if edges else rng.choice([0] + list(range(1, n + 1)))
        target = rng.choice([0, 0] + [i for i in range(1, n + 1) if not edges or i > 5])
        if watched and not act[watched - 1]:
            watched = 0
        if watched:
            fx, fy = xs[watched - 1], ys[watched - 1]
        scores = {}
        for i in range(n):
            if act[i]:
                scores[ks[i]] = np.float32(0)
        for i in range(n):
            if not act[i]:
                continue
            aid = i + 1
            if aid == watched or aid == target:
                s = np.float32(100)
            else:
                dx = np.float32(xs[i] - fx)
                dy = np.float32(ys[i] - fy)
                sq = np.float32(np.float32(dx * dx) + np.float32(dy * dy))
                s = np.float32(1 if sq <= np.float32(1562500) else 0.5 if sq <= np.float32(4000000) else 0.25)
            scores[ks[i]] = np.float32(scores[ks[i]] + s)
        bits = lambda v: '%08x' % np.float32(v).view(np.uint32)
        out.append('case %d %s %s %d %d' % (n, bits(fx), bits(fy), watched, target))
        for i in range(n):
            out.append('agent %s %s %u %d' % (bits(xs[i]), bits(ys[i]), ks[i], act[i]))
        out.append('expect %d' % len(scores))
        for k in sorted(scores):
            out.append('%u %r' % (k, float(scores[k])))
    print('\n'.join(out))


main()
