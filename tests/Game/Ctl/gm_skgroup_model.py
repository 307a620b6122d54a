#!/usr/bin/env python3
"""The skill list's eight group-key rules and their order values, written
out from the list's description, over generated skill rows and two agents
(none, and one of primary profession 3 and secondary 5).

First the rows: "skill id campaign type flags attackBits attackKind
profession attribute title energyCode adrenaline activationMs recharge";
then "key method agent skill key order"."""
import random

STAT = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 25, 40, 60, 90, 135, 200, -1]
PRIMARY, SECONDARY = 3, 5
U32 = 0xFFFFFFFF

rng = random.Random(164)
rows = []
for sid in range(1, 501):
    r = dict(id=sid, campaign=rng.randrange(6), type=rng.choice([1, 4, 6, 8, 14, 16, 22, 26, 29]),
             flags=rng.choice([0, 4, 1 << 23, 4 | (1 << 23)]), attackBits=rng.choice([0, 1, 8, 185]),
             attackKind=rng.randrange(4), profession=rng.randrange(11), energyCode=rng.randrange(19),
             adrenaline=rng.choice([0, 0, 25, 50, 75, 100, 130]),
             activation=rng.choice([0, 250, 750, 1000, 2000, 3000]),
             recharge=rng.choice([0, 4, 8, 20, 45, 0x7FFFFFFF]))
    kind = rng.randrange(3)
    r['attribute'] = rng.randrange(51) if kind == 0 else 51
    r['title'] = rng.randrange(48) if kind == 1 else 48
    if rng.random() < 0.3:
        r['energyCode'] = 0
    rows.append(r)


def key(method, r, agent):
    if method == 0:
        if r['attribute'] < 51:
            return r['attribute'], 0
        if r['title'] < 48:
            return r['title'] + 52, 1
        return 51, 2
    if method == 1:
        return r['campaign'], r['campaign']
    if method == 2:
        e = STAT[r['energyCode']]
        if e:
            k = (0x20000 + e) & U32
            return k, k
        if r['adrenaline']:
            k = 0x10000 + -(-r['adrenaline'] // 25)
            return k, k
        return 0, 0
    if method == 3:
        k = 0 if r['flags'] & 4 else 1
        return k, k
    if method == 4:
        p = r['profession']
        if p == 0:
            return p, 0
        if not agent:
            return p, 4
        return p, 1 if p == PRIMARY else 2 if p == SECONDARY else 3
    if method == 5:
        return r['recharge'], r['recharge']
    if method == 6:
        t = 10 if r['type'] == 16 else r['type']
        d, e, c = 4, 0, 11
        if r['type'] == 6:
            e = 1 if r['flags'] & (1 << 23) else 0
        if r['type'] == 14:
            e, d = r['attackBits'], r['attackKind']
        if r['type'] == 22:
            c = r['profession']
        return ((d << 28) + (e << 16) + (t << 8) + c) & U32, 0
    k = r['activation']  # milliseconds already: round(x * 1000)
    return k, k


for r in rows:
    print("skill", r['id'], r['campaign'], r['type'], r['flags'], r['attackBits'], r['attackKind'], r['profession'],
          r['attribute'], r['title'], r['energyCode'], r['adrenaline'], r['activation'], r['recharge'])
for method in range(8):
    for agent in (0, 1):
        for r in rows:
            k, o = key(method, r, agent)
            print("key", method, agent, r['id'], k, o)
