#!/usr/bin/env python3
"""An outside model of the store's skill list: which skills each product
lists, grouped by profession, and the rows it shows once every name has
arrived.

Makes a random skill table and random names, then for each product the
rows in order. Usage: store_skill_model.py SEED

Lines:
  S id pack campaign profession flags    one per skill 1..3421
  N id name                              the skill's name (no spaces)
  P e core own rows                      a product: its counts and row count
  K key*                                 the order its names arrive in
  H p shown                              a heading row
  R name1 name2                          a skill row; '-' for no second skill
"""
import random
import sys

SKILLS = 3422
EXCLUDED = 0x80000 | 0x2000000
# product: (campaign, last profession, core skills first)
PACKS = {27: (1, 6, True), 28: (2, 8, True), 29: (3, 10, True),
         49: (0, 6, False), 50: (1, 6, False), 51: (2, 8, False), 52: (3, 10, False), 53: (4, 10, False)}
LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c9\u00e9\u00df\u03a9\u0416\u65e5"


def table(rng):
    rows = {}
    for s in range(1, SKILLS):
        pack = 1 if rng.random() < 0.6 else rng.choice([0, 2])
        campaign = rng.randrange(6)
        profession = rng.randrange(11)
        flags = 0
        if rng.random() < 0.1:
            flags |= 0x80000
        if rng.random() < 0.1:
            flags |= 0x2000000
        if rng.random() < 0.2:
            flags |= 0x4
        flags |= rng.choice([0, 0x1, 0x10, 0x400000])
        rows[s] = (pack, campaign, profession, flags)
    # Profession 9 of campaign 4 holds nothing a pack takes: product 53 shows
    # an empty group with its heading hidden.
    for s, (pack, campaign, profession, flags) in rows.items():
        if campaign == 4 and profession == 9:
            rows[s] = (0, campaign, profession, flags)
    return rows


def take(rows, campaign, profession):
    return [s for s in range(1, SKILLS)
            if rows[s][0] == 1 and rows[s][1] == campaign and rows[s][2] == profession and not rows[s][3] & EXCLUDED]


def main():
    rng = random.Random(int(sys.argv[1]))
    rows = table(rng)
    names = {}
    used = set()
    for s in range(1, SKILLS):
        while True:
            name = "".join(rng.choice(LETTERS) for _ in range(rng.randrange(1, 7)))
            if name not in used:
                break
        used.add(name)
        names[s] = name
    for s in range(1, SKILLS):
        print("S", s, *rows[s])
        print("N", s, names[s])
    for e in sorted(PACKS) + [30]:
        out = []
        keys = []
        core = own = 0
        if e in PACKS:
            c, last, with_core = PACKS[e]
            for p in range(last + 1):
                group = []
                if with_core:
                    taken = take(rows, 0, p)
                    core += len(taken)
                    group += taken
                taken = take(rows, c, p)
                own += len(taken)
                group += taken
                out.append("H %d %d" % (p, 1 if with_core or group else 0))
                keys += [(p + 256 * c) * 65536 + s for s in group]
                ordered = sorted(group, key=lambda s: names[s])
                for i in range(0, len(ordered), 2):
                    second = names[ordered[i + 1]] if i + 1 < len(ordered) else "-"
                    out.append("R %s %s" % (names[ordered[i]], second))
        rng.shuffle(keys)
        print("P", e, core, own, len(out))
        print("K", *keys)
        for line in out:
            print(line)


main()
