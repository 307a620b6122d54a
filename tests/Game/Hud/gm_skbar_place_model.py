#!/usr/bin/env python3
"""Placing a skill from the skills window into a bar slot, as an
independent model.

A skill table (id, flags, kind) first, one "skill" line each; then cases:
"case" slot skill owned, the 8 slots as skill:copy, "->" the 8 slots after,
"!" and the slots whose 0x80000 skill was removed (announced).

Rules: scan slots 7 down to 0 for the skill, mask of their copies, remember
copy 0's slot; k the lowest clear bit. When k reaches the owned copies,
copy 0 moves here. Else every conflicting slot empties (lowest first), and
(skill, k) goes here. Conflicts over i = 7 down to 0 with skill t: t equal
to s without flag 0x10; both flag 0x4 and i not the drop slot; both flag
0x80000, i not the drop slot and the third or later such slot met; kinds 5
and 6 either way.
"""
import random

ELITE, REPEAT, RESTRICTED = 0x4, 0x10, 0x80000


def table(rng):
    t = {0: (0, 48)}
    for sid in range(1, 25):
        flags = 0
        if rng.random() < 0.2:
            flags |= ELITE
        if rng.random() < 0.2:
            flags |= REPEAT
        if rng.random() < 0.35:
            flags |= RESTRICTED
        kind = rng.choice([48, 48, 48, 5, 6, 7])
        t[sid] = (flags, kind)
    return t


def conflicts(t, s, b, bar):
    sf, sk = t[s]
    mask, restricted = 0, 0
    for i in range(7, -1, -1):
        tf, tk = t[bar[i][0]]
        if bar[i][0] == s and not (sf & REPEAT):
            mask |= 1 << i
            continue
        if (sf & ELITE) and (tf & ELITE) and i != b:
            mask |= 1 << i
            continue
        if (sf & RESTRICTED) and (tf & RESTRICTED) and i != b:
            restricted += 1
            if restricted >= 3:
                mask |= 1 << i
                continue
        if (sk, tk) in ((5, 6), (6, 5)):
            mask |= 1 << i
    return mask


def place(t, bar, b, s, owned):
    bar = list(bar)
    copies, zero = 0, None
    for i in range(7, -1, -1):
        if bar[i][0] == s:
            copies |= 1 << bar[i][1]
            if bar[i][1] == 0:
                zero = i
    k = 0
    while copies & (1 << k):
        k += 1
    announced = []
    if k >= owned and zero is not None:
        bar[zero] = (0, 0)
        bar[b] = (s, 0)
        return bar, announced
    mask = conflicts(t, s, b, bar)
    for i in range(8):
        if mask & (1 << i):
            if t[bar[i][0]][0] & RESTRICTED and bar[i][0]:
                announced.append(i)
            bar[i] = (0, 0)
    bar[b] = (s, k)
    return bar, announced


def main():
    rng = random.Random(4521)
    t = table(rng)
    for sid in sorted(t):
        if sid:
            print("skill", sid, t[sid][0], t[sid][1])
    for _ in range(600):
        bar = []
        used = {}
        for _ in range(8):
            if rng.random() < 0.25:
                bar.append((0, 0))
                continue
            sid = rng.randint(1, 24)
            c = used.get(sid, 0)
            used[sid] = c + 1
            bar.append((sid, c))
        b = rng.randint(0, 7)
        s = rng.randint(1, 24)
        if bar[b][0] == s:
            continue
        owned = rng.choice([1, 1, 2, 3])
        after, announced = place(t, bar, b, s, owned)
        print("case", b, s, owned, " ".join("%d:%d" % p for p in bar), "->",
              " ".join("%d:%d" % p for p in after), "!", " ".join(map(str, announced)))


main()
