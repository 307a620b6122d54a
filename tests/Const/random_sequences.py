#!/usr/bin/env python3
"""Prints the first states of the two generators for the seeds the tests use.

"base": the standard step (a negative signed step adds 2^31 - 1).
"deck": the sealed-deck deal's step (a negative signed step adds 2^31).
Both replace a seed of 0 and a state of 0 by 123459876. Seed 44488 makes the
signed step negative at once, so the two sequences part at the first state.
"""

def step(x, negative_add):
    q = x // 44488
    y = (x * 48271 - q * 2147483647) % 2**32
    if y >= 2**31:
        y = (y + negative_add) % 2**32
    return y or 123459876

def sequence(seed, negative_add, n):
    x = seed or 123459876
    out = []
    for _ in range(n):
        x = step(x, negative_add)
        out.append(x)
    return out

for seed in (0, 1, 44488):
    print(seed, "base", sequence(seed, 2**31 - 1, 6))
    print(seed, "deck", sequence(seed, 2**31, 6))
