#!/usr/bin/env python3
"""The match panel's cards: which team comes where on the circle and when.

For each case prints one line:
  case <count> <first numbers ...>
followed by one line per card in the order the panel makes them:
  card <key> <delay> <centre x> <centre y>
for a panel of 1000 x 700. Teams are sorted by their first number as an
unsigned value, a first number of 0 counting as the largest; the first card
shows after 2 s and, with more than two teams, each further one 0.2 s
later; the circle's radius is 100 for two teams, 200 for three or four and
240 from five; card i sits at angle 2 pi i / count, measured from straight
above towards the right.
"""
import math
import random

W, H = 1000.0, 700.0


def radius(count):
    return 240.0 if count > 4 else 200.0 if count > 2 else 100.0


def cards(keys, numbers):
    pairs = [(k, n if n else 0xFFFFFFFF) for k, n in zip(keys, numbers)]
    pairs.sort(key=lambda p: p[1])  # stable: equal numbers keep their order
    out = []
    for i, (k, _) in enumerate(pairs):
        delay = 2.0 + (0.2 * i if len(pairs) > 2 else 0.0)
        a = 2.0 * math.pi * i / len(pairs)
        out.append((k, delay, W / 2 + radius(len(pairs)) * math.sin(a), H / 2 + radius(len(pairs)) * math.cos(a)))
    return out


def main():
    rng = random.Random(1624)
    cases = [[7, 3], [0, 5, 9], [4, 1, 3, 2, 5]]
    for _ in range(12):
        count = rng.randint(2, 8)
        numbers = rng.sample(range(1, 3000), count)
        for i in range(count):
            if rng.random() < 0.2:
                numbers[i] = 0
        # Equal numbers have no defined order: keep them apart, except 0.
        cases.append(numbers)
    for numbers in cases:
        keys = [0x100 + i for i in range(len(numbers))]
        print("case", len(numbers), *numbers)
        zeros = sum(1 for n in numbers if n == 0)
        for k, d, x, y in cards(keys, numbers):
            # Two teams without a number have no defined order between them.
            print("card", k if zeros < 2 or numbers[k - 0x100] else -1, "%.4f" % d, "%.4f" % x, "%.4f" % y)


if __name__ == "__main__":
    main()
