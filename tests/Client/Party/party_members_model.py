#!/usr/bin/env python3
"""A party's flat member list and its two sorted indexes, by brute force.

Writes random add/remove scripts and, after every step, the member list
(players each followed by the henchmen they own, then heroes, then
minions) and both indexes sorted by (key, position). Keys are small so
duplicates and owners that are not listed occur often.

Lines: "p N", "h A", "c A OWNER", "m A" add a player, hero, henchman,
minion; "rp N", "rh A", "rc A", "rm A" remove the first entry with that
key (nothing when absent); then "=" followed by "M kind id ...",
"A key pos ...", "P key pos ...".
"""
import random
import sys


def members(players, heroes, henchmen, minions):
    out = []
    for p in players:
        out.append((0, p))
        out.extend((1, a) for a, owner in henchmen if owner == p)
    out.extend((1, a) for a in heroes)
    out.extend((1, a) for a in minions)
    return out


def step(rng, players, heroes, henchmen, minions):
    op = rng.choice(["p", "p", "h", "c", "c", "m", "rp", "rh", "rc", "rm"])
    key = rng.randint(1, 8)
    if op == "p":
        players.append(key)  # no duplicate test
        return f"p {key}"
    if op == "h":
        if key not in heroes:  # a listed hero is ignored
            heroes.append(key)
        return f"h {key}"
    if op == "c":
        owner = rng.randint(1, 8)
        henchmen.append((key, owner))
        return f"c {key} {owner}"
    if op == "m":
        if key not in minions:
            minions.append(key)
        return f"m {key}"
    lists = {"rp": players, "rh": heroes, "rm": minions}
    if op == "rc":
        for i, (a, _) in enumerate(henchmen):
            if a == key:
                del henchmen[i]
                break
    elif key in lists[op]:
        lists[op].remove(key)
    return f"{op} {key}"


def main():
    rng = random.Random(107)
    with open(sys.argv[1], "w") as out:
        for _ in range(40):
            players, heroes, henchmen, minions = [], [], [], []
            out.write("new\n")
            for _ in range(rng.randint(5, 60)):
                out.write(step(rng, players, heroes, henchmen, minions) + "\n")
                if rng.random() < 0.4:
                    continue  # several changes between look-ups
                m = members(players, heroes, henchmen, minions)
                agents = sorted((i, pos) for pos, (k, i) in enumerate(m) if k == 1)
                people = sorted((i, pos) for pos, (k, i) in enumerate(m) if k == 0)
                out.write("= M " + " ".join(f"{k} {i}" for k, i in m) + "\n")
                out.write("= A " + " ".join(f"{a} {b}" for a, b in agents) + "\n")
                out.write("= P " + " ".join(f"{a} {b}" for a, b in people) + "\n")


if __name__ == "__main__":
    main()
