#!/usr/bin/env python3
"""The salvage decision as the game view's rules state it: over random data
flag words (drawn from the bits the rule reads, and others), extra ids
(1498 and others) and kit kinds (3 and others), one line
'flags extra kit refuse|now|confirm98|confirm99|window'."""
import random

rng = random.Random(1709)
BITS = [0x100, 0x1000, 0x10000, 0x100000, 0x4000000, 0x800000, 0x20000, 0x400000, 0x1, 0x80000000]


def decide(f, x, k):
    material = not (x == 1498 or f & 0x1100)
    if not material and not f & 0x4110000:
        return "refuse"
    if k == 3:
        return "now" if not f & 0x420000 else "confirm98"
    if not material or f & (0x4110000 | 0x800000 | 0x420000):
        return "window" if not f & 0x800000 else "confirm99"
    return "now"


for _ in range(2000):
    f = 0
    for b in BITS:
        if rng.random() < 0.3:
            f |= b
    x = rng.choice([1498, 0, 7, 1497, 1499, rng.randrange(1 << 16)])
    k = rng.choice([3, 10, 0, 2, 4])
    print(f, x, k, decide(f, x, k))
