#!/usr/bin/env python3
"""A model of the agent doll's display flags, written from its description:
0 unless the doll shows the controlled character; instance type 0 takes
bits 1, 3, 5, 7 of the player's flag word (each bit clear sets the flag),
instance type 1 bits 0, 2, 4, 6 and, on a map with flag 0x40000 without
0x40000000, forces flags 2 and 3 (0x4, 0x8); other types nothing; an
emblem override clears flag bit 0 and sets 0x4 and 0x8.

Prints: <controlled> <player flags> <instance type> <map flags> <override> <flags>
"""
import random


def flags(controlled, p, t, m, override):
    f = 0
    if controlled:
        bits = {0: (1, 3, 5, 7), 1: (0, 2, 4, 6)}.get(t)
        if bits:
            for i, b in enumerate(bits):
                if not (p >> b) & 1:
                    f |= 1 << i
            if t == 1 and m & 0x40000 and not m & 0x40000000:
                f |= 0xC
    if override:
        f = (f & ~1) | 0xC
    return f


rng = random.Random(152)
for _ in range(300):
    c = rng.random() < 0.8
    p = rng.getrandbits(8)
    t = rng.choice([0, 1, 2, 7])
    m = rng.choice([0, 0x40000, 0x40040000, 0x40000000, rng.getrandbits(32)])
    o = rng.random() < 0.25
    print(int(c), p, t, m, int(o), flags(c, p, t, m, o))
