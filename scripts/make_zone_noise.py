#!/usr/bin/env python3
"""Writes src/Engine/Map/ZnNoise.inc: the zone population's 16 x 16 noise
table, the same on every client. The first five values are fixed; the other
251 are drawn once from a Park-Miller generator (multiplier 48271, modulus
2^31 - 1) seeded with 20261216, scaled into [0, 0.989] and rounded to four
decimals. The test tests/Engine/Map/zone_population_model.py reads the same
file, so the table has one source. Run from the repository's root:
    python3 scripts/make_zone_noise.py > src/Engine/Map/ZnNoise.inc
"""

FIRST = [0.0607, 0.5044, 0.0287, 0.6449, 0.9366]
SEED = 20261216
MODULUS = 2**31 - 1


def values():
    out = list(FIRST)
    state = SEED
    while len(out) < 256:
        state = state * 48271 % MODULUS
        out.append(round(state / (MODULUS - 1) * 0.989, 4))
    assert all(0.0 <= v <= 0.989 for v in out)
    return out


def main():
    v = values()
    print("// Written by scripts/make_zone_noise.py; do not edit.")
    print("// 16 rows of 16 values, indexed [row][column].")
    for row in range(16):
        print("    " + " ".join("%.4ff," % x for x in v[row * 16:row * 16 + 16]))


if __name__ == "__main__":
    main()
