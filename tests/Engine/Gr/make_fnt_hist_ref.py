#!/usr/bin/env python3
"""Reference answers of the level-histogram percentile and peak, written from
their description: random histograms (some with totals past the large-total
guard, some sparse, one empty) and random intervals. Writes
data/fnt_hist_ref.txt: 'h' lines with 256 counts, then 'q first last percent
percentile peak' lines for that histogram.

Run from the repository root: python3 tests/Engine/Gr/make_fnt_hist_ref.py
"""
import random


def percentile(h, first, last, percent):
    total = sum(h[first:last + 1])
    if total == 0:
        return first
    target = percent * total // 100 if total < 42949672 else percent * (total // 100)
    for level in range(first, last + 1):
        if target < h[level]:
            return level
        target -= h[level]
    return last


def peak(h, first, last):
    best = first
    for level in range(first + 1, last + 1):
        if h[level] > h[best]:
            best = level
    return best


def main():
    rnd = random.Random(48)
    lines = []
    for case in range(40):
        kind = case % 4
        if kind == 0:
            h = [rnd.randrange(0, 1000) for _ in range(256)]
        elif kind == 1:
            h = [rnd.choice([0, 0, 0, rnd.randrange(1, 50)]) for _ in range(256)]
        elif kind == 2:
            h = [rnd.randrange(0, 16_000_000) for _ in range(256)]  # totals past the guard
        else:
            h = [0] * 256
            for _ in range(3):
                h[rnd.randrange(256)] = rnd.randrange(1, 5)
        lines.append("h " + " ".join(map(str, h)))
        for _ in range(12):
            first = rnd.randrange(256)
            last = rnd.randrange(first, 256)
            percent = rnd.choice([0, 1, 50, 90, 95, 99, 100])
            lines.append("q %d %d %d %d %d" % (first, last, percent, percentile(h, first, last, percent),
                                                peak(h, first, last)))
    open("tests/Engine/Gr/data/fnt_hist_ref.txt", "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
