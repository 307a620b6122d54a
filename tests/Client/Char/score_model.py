#!/usr/bin/env python3
"""A model of the score table: whole-table and one-row messages consuming
value words by column mask, lowest column first, three words a cell.

Prints, for each run, the operations and after each one the expected state:
  op A <rowCount> <mask> <n> <words...>      whole table
  op R <row> <mask> <n> <words...>           one row
  st <ret> <rows> <k> then k times: <column> <cells> <words...>
A message whose stream length (or row) is wrong leaves the table as it was
and returns 0. The state lists the columns that hold cells, column 0 left
out (its number is the one that ends an enumeration).
"""
import random
import sys


def mask_of(rng):
    kind = rng.random()
    if kind < 0.1:
        return 0
    if kind < 0.2:
        return rng.getrandbits(32)
    bits = rng.sample(range(0, 10), rng.randint(1, 4))
    if rng.random() < 0.15:
        bits.append(31)
    m = 0
    for b in bits:
        m |= 1 << b
    return m


def columns_of(mask):
    return [c for c in range(32) if mask >> c & 1]


def main():
    seed, runs = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(runs):
        table = {}  # column -> list of cells (tuples)
        rows = 0
        print("run")
        for _ in range(rng.randint(3, 10)):
            whole = rng.random() < 0.35
            mask = mask_of(rng)
            cols = columns_of(mask)
            if whole:
                a = rng.randint(0, 5) if len(cols) < 20 else rng.randint(0, 1)
                needed = len(cols) * a * 3
            else:
                a = rows if rng.random() < 0.8 else rng.choice([rows + 1, max(rows - 1, 0) + (rows == 0) * 2])
                needed = len(cols) * 3
            n = needed
            if rng.random() < 0.15:
                n = max(0, needed + rng.choice([-3, -1, 1, 3]))
            words = [rng.getrandbits(32) for _ in range(n)]
            print("op", "A" if whole else "R", a, mask, n, *words)
            ret = 0
            if whole and n == needed:
                table = {}
                it = iter(words)
                for c in cols:
                    table[c] = [(next(it), next(it), next(it)) for _ in range(a)]
                rows = a
                ret = 1
            elif not whole and n == needed and a == rows:
                it = iter(words)
                for c in cols:
                    cells = table.setdefault(c, [])
                    while len(cells) < a:
                        cells.append((0, 0, 0))
                    cells.append((next(it), next(it), next(it)))
                rows = a + 1
                ret = rows
            shown = [c for c in sorted(table) if c and table[c]]
            out = ["st", ret, rows, len(shown)]
            for c in shown:
                out += [c, len(table[c])]
                for cell in table[c]:
                    out += list(cell)
            print(*out)


if __name__ == "__main__":
    main()
