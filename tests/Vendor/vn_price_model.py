#!/usr/bin/env python3
"""An outside model of a vendor good's unit price in float32 (numpy): the
item's value times the page's factor times 2, rounded half to even, and
whether the product can be rounded (0 <= x <= 4194303, finite).

Usage: vn_price_model.py SEED COUNT
Lines: value factor-bits price valid; the named cases first.
"""
import sys

import numpy as np


def price(value, factor):
    with np.errstate(all="ignore"):
        x = np.float32(value) * np.float32(factor) * np.float32(2)
    if not (np.isfinite(x) and 0 <= x <= 4194303):
        return 0, 0
    return int(np.rint(x)), 1


def main():
    rng = np.random.default_rng(int(sys.argv[1]))
    cases = [(100, 1.5), (150, 1.0), (0, 7.0), (1, 0.2), (1, 0.25), (1, 0.75), (2097151, 1.0), (2097152, 1.0),
             (3, -1.0), (5, float("nan")), (5, float("inf")), (4000000000, 0.001), (1, 1e-7)]
    for _ in range(int(sys.argv[2])):
        value = int(rng.choice([rng.integers(0, 1000), rng.integers(0, 3000000), rng.integers(0, 2**32)]))
        factor = float(np.float32(rng.choice([rng.uniform(0, 4), rng.uniform(-0.1, 0.1), rng.uniform(0.4, 0.6)])))
        cases.append((value, factor))
    for value, factor in cases:
        bits = int(np.float32(factor).view(np.uint32))
        p, valid = price(value, factor)
        print(value, bits, p, valid)


if __name__ == "__main__":
    main()
