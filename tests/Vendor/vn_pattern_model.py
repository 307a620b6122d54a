#!/usr/bin/env python3
"""An outside model of the tabard pattern picker's four arrows: the large
arrows step the pattern (9, wrapping), the small ones the variant (32),
which carries into the pattern.

Usage: vn_pattern_model.py SEED COUNT
Lines: "S pattern variant" to start, then "P button pattern variant" per
press (buttons 2 left large, 3 left, 4 right, 5 right large).
"""
import random
import sys

PATTERNS, VARIANTS = 9, 32


def press(button, pattern, variant):
    index = pattern * VARIANTS + variant
    if button == 2:
        pattern = (pattern - 1) % PATTERNS
    elif button == 5:
        pattern = (pattern + 1) % PATTERNS
    else:
        index = (index + (1 if button == 4 else -1)) % (PATTERNS * VARIANTS)
        pattern, variant = divmod(index, VARIANTS)
    return pattern, variant


def main():
    rng = random.Random(int(sys.argv[1]))
    for run in range(int(sys.argv[2])):
        pattern = rng.choice([0, 8, rng.randrange(PATTERNS)])
        variant = rng.choice([0, 31, rng.randrange(VARIANTS)])
        print("S", pattern, variant)
        for _ in range(40):
            button = rng.choice([2, 3, 4, 5, 3, 4])
            pattern, variant = press(button, pattern, variant)
            print("P", button, pattern, variant)


if __name__ == "__main__":
    main()
