#!/usr/bin/env python3
"""Which avatars hold silhouette shadows: the rows of the shadow level filled
in order with the shadows sorted by squared distance from the assignment
point (the player's shadow first of all), tall or wide models never counted.

Usage: av_shadow_model.py SEED CASES
Prints per case
  C level capable n player
  A i x y z giant        (n lines: the avatars, giant 1 = a permanent blob)
  R x y z k id...        (rounds: the point and the k silhouetted avatars, sorted)
"""
import sys

import numpy as np

ROWS = {0: [], 1: [], 2: [1], 3: [9], 4: [32]}


def silhouettes(points, giants, player, at, counts):
    keys = []
    for i, p in enumerate(points):
        if giants[i]:
            continue
        d = np.asarray(p, dtype=np.float32) - np.asarray(at, dtype=np.float32)
        key = 0.0 if i == player else float(np.float32(np.float32(d @ d) + np.float32(0.0001)))
        keys.append((key, i))
    keys.sort()
    return sorted(i for _, i in keys[:sum(counts)])


def main(argv):
    rng = np.random.default_rng(int(argv[1]))
    cases = int(argv[2])
    out = []
    for c in range(cases):
        level = c % 5
        capable = 0 if c % 7 == 6 else 1
        n = int(rng.integers(1, 60))
        player = int(rng.integers(0, n))
        spread = float(rng.choice([300.0, 1500.0, 6000.0]))
        points = [tuple(float(v) for v in np.float32(rng.uniform(-spread, spread, 3) * [1, 1, 0.05]))
                  for _ in range(n)]
        giants = [int(i != player and rng.random() < 0.1) for i in range(n)]
        counts = ROWS[level] if capable else []
        out.append(f"C {level} {capable} {n} {player}")
        for p, g in zip(points, giants):
            out.append(f"A {p[0]!r} {p[1]!r} {p[2]!r} {g}")
        # The first round is the player's own creation, around its position.
        rounds = [points[player]] + [tuple(float(v) for v in np.float32(rng.uniform(-spread, spread, 3) * [1, 1, 0]))
                                     for _ in range(3)]
        for at in rounds:
            ids = silhouettes(points, giants, player, at, counts)
            out.append(f"R {at[0]!r} {at[1]!r} {at[2]!r} {len(ids)} " + " ".join(map(str, ids)))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
