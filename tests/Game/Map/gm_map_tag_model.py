#!/usr/bin/env python3
"""The location tag's layer rules written from their description. Prints
one line per case: "case map world type flags a b alt compact hover side fb"
followed by "|" and the layers "kind sheet cell pulse", ";"-separated. The
cases are every special map, then N random ones (seeded)."""
import random
import sys


def choose(m, world, t, flags, a, b, alt, compact, hover, side, fb):
    out = []
    S = lambda n: out.append((3, n, hover, 0))
    F = lambda n: out.append((3, n, 0, 0))
    P = lambda n: out.append((3, n, 0, 1))
    box = lambda: out.append((2, 0, hover, 0))

    def overlay():
        out.append((0, 58, hover, 0))
        out.append((1, 58, hover, 0))

    pair = 2 * a + b
    marked = {0: t == 5 and not a, 2: t in (5, 6) and pair == 0, 4: t == 5 and pair == 0,
              5: t == 5 and pair == 0}.get(world, False)

    def standard():
        if flags & 0x10000:
            S(4 if compact else 3)
            return
        if compact:
            ranges = {1: (10, 5), 12: (10, 5), 15: (10, 5), 4: (15, 1), 5: (0, 5), 6: (0, 5), 7: (0, 5), 9: (0, 5),
                      13: (5, 5), 19: (5, 5)}
            if t in ranges:
                first, n = ranges[t]
                out.append((3, 1, first + m % n, 0))
                if marked:
                    out.append((3, 2, first + m % n, 1))
            return
        if t in (1, 12, 15):
            S(11)
        elif t == 2:
            if alt:
                out.append((3, 49, 0 if fb else 1, 0))
        elif t == 4:
            S(0)
        elif t == 5:
            if b:
                F(53 if alt else 10)
            if a:
                F(52 if alt else 9)
            S((55 if a and b else 50) if alt else 7)
            if marked:
                P(51 if alt else 8)
        elif t in (10, 11, 13, 19):
            S({10: 12, 11: 5, 13: 13, 19: 6}[t])
        elif t == 17:
            out.append((3, 56 if alt else 47, a, 0))
        elif t == 18:
            out.append((3, 57 if alt else 48, a, 0))
        else:
            box()

    def two_sided(first, fixed, marker):
        if not alt:
            S(first)
        if world == 2 and side != 4:
            overlay()
        for k in range(3):
            if pair > k:
                F(52 + k if alt else fixed[k])
        if marked:
            P(51 if alt else marker)
        if alt:
            S(50 if pair < 3 else 55)

    if flags & 0x8000000:
        if m in (374, 383):
            F(27 if compact else 25)
            S(28 if compact else 26)
        elif m in (756, 757, 758):
            S(46 if compact else 45)
        else:
            box()
    elif world > 5:
        box()
    elif world in (2, 4, 5) and not compact and not flags & 0x10000:
        if world == 2:
            if t in (1, 12, 15):
                S(21)
            elif t in (2, 18):
                standard()
            elif t in (5, 6):
                two_sided(16, (18, 19, 20), 17)
            elif t in (7, 9, 10, 13):
                S({7: 15, 9: 15, 10: 22, 13: 23}[t])
                if side != 4:
                    overlay()
            else:
                box()
        else:
            four = world == 4
            own = {1: 34, 9: 29, 10: 35, 13: 36} if four else {8: 37, 9: 38, 10: 43, 13: 44}
            if t == 2 or (four and t == 18):
                standard()
            elif t == 5:
                two_sided(30 if four else 39, (31, 32, 33) if four else (40, 41, 42), 24)
            elif t in own:
                S(own[t])
            else:
                box()
    else:
        standard()
    return out


def main():
    rng = random.Random(19)
    types = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19]
    cases = []
    for m in (374, 383, 756, 757, 758, 100):
        for compact in (0, 1):
            cases.append((m, 0, 5, 0x8000000, 0, 0, 0, compact, 1, 4, 0))
    for _ in range(int(sys.argv[1])):
        cases.append((rng.randrange(0, 877), rng.randrange(0, 7), rng.choice(types),
                      rng.choice([0, 0, 0, 0x10000, 0x8000000, 0x10000000]), rng.randrange(2), rng.randrange(2),
                      rng.randrange(2), rng.choice([0, 0, 1]), rng.randrange(2), rng.choice([0, 1, 4, 4]),
                      rng.randrange(2)))
    for c in cases:
        layers = choose(*c)
        print("case", *c, "|", "; ".join("%d %d %d %d" % l for l in layers))


main()
