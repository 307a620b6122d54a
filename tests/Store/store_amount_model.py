#!/usr/bin/env python3
"""Reference texts of store amounts and the exact path of a critically
damped spring, for the store's tests.

  store_amount_model.py amounts SEED N
      N lines "bits text": a random single-precision amount (its bits) and
      Python's "%.2f" of it (the same correctly rounded conversion).
  store_amount_model.py spring T DT SECONDS
      lines "t value velocity": the exact path from value 0, velocity 0 to
      target 1 with w = 2 / T (x'' = -w^2 (x - 1) - 2 w x'), every DT.
"""
import math
import random
import struct
import sys


def amounts(seed, n):
    rnd = random.Random(seed)
    for i in range(n):
        kind = i % 4
        if kind == 0:
            x = rnd.randrange(0, 100000) / 100.0  # cents
        elif kind == 1:
            x = rnd.randrange(0, 2000000) / 1000.0 + 0.005  # ties of the third decimal
        elif kind == 2:
            x = rnd.uniform(0, 1e6)
        else:
            x = rnd.uniform(0, 10)
        bits = struct.unpack("<I", struct.pack("<f", x))[0]
        value = struct.unpack("<f", struct.pack("<I", bits))[0]
        print(bits, "%.2f" % value)


def spring(T, dt, seconds):
    w = 2.0 / T
    steps = int(round(seconds / dt))
    for i in range(steps + 1):
        t = i * dt
        # d(t) = (d0 + (v0 + w d0) t) e^{-w t} with d0 = -1, v0 = 0.
        d = (-1.0 - w * t) * math.exp(-w * t)
        v = (-w - (-1.0 - w * t) * w) * math.exp(-w * t)
        print("%.9g %.9g %.9g" % (t, 1.0 + d, v))


if __name__ == "__main__":
    if sys.argv[1] == "amounts":
        amounts(int(sys.argv[2]), int(sys.argv[3]))
    else:
        spring(float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]))
