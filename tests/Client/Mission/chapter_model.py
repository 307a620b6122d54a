#!/usr/bin/env python3
"""Chapter masks from the account's two content sets, written from the
chapter table: five rows (chapter bits 1..5), one test per mask, each test a
list of (input, mask) terms over the reduced inputs; a mask that any row
sets also gets bit 0.

Writes one line a case to the file named by argv[1]:
    set1 set2 mask1 mask2 mask3 mask4     (decimal)
"""
import random
import sys

REDUCE = {"low1": 0x70003F, "high1": 0x700, "low2": 0x60000, "high2": 0x3}

# TABLE[bit] = tests for masks 1..4, each a list of (input, mask) terms.
TABLE = {
    1: [[("low1", 0x100000)], [("high1", 0x100)], [("low1", 0x1)], [("low1", 0x9)]],
    2: [[("low1", 0x200000)], [("high1", 0x200)], [("low1", 0x2)], [("low1", 0x12)]],
    3: [[("low1", 0x400000)], [("high1", 0x400)], [("low1", 0x4)], [("low1", 0x24)]],
    4: [[("low2", 0x40000)], [("low2", 0x40000)], [("low2", 0x20000)], [("low2", 0x20000), ("high2", 0x1)]],
    5: [[], [], [("high2", 0x2)], [("high2", 0x2)]],
}


def masks(set1, set2):
    words = {
        "low1": set1 & 0xFFFFFFFF,
        "high1": set1 >> 32,
        "low2": set2 & 0xFFFFFFFF,
        "high2": set2 >> 32,
    }
    reduced = {k: words[k] & REDUCE[k] for k in words}
    out = [0, 0, 0, 0]
    for bit, tests in TABLE.items():
        for i, terms in enumerate(tests):
            if any(reduced[name] & m for name, m in terms):
                out[i] |= 1 << bit
    return [m | 1 if m else 0 for m in out]


def cases():
    yield 0, 0
    yield 0x1, 0
    yield 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF
    interesting1 = [0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x100000, 0x200000, 0x400000, 0x800000, 0x40, 1 << 40,
                    1 << 41, 1 << 42, 1 << 43, 1 << 32]
    interesting2 = [0x20000, 0x40000, 0x10000, 0x80000, 1 << 32, 1 << 33, 1 << 34]
    for a in interesting1:
        yield a, 0
    for b in interesting2:
        yield 0, b
    rng = random.Random(102)
    for _ in range(400):
        a = 0
        for _ in range(rng.randint(0, 4)):
            a |= rng.choice(interesting1)
        b = 0
        for _ in range(rng.randint(0, 3)):
            b |= rng.choice(interesting2)
        if rng.random() < 0.2:
            a |= rng.getrandbits(64)
            b |= rng.getrandbits(64)
        yield a, b


def main():
    with open(sys.argv[1], "w") as f:
        for a, b in cases():
            f.write(" ".join(str(v) for v in [a, b] + masks(a, b)) + "\n")


if __name__ == "__main__":
    main()
