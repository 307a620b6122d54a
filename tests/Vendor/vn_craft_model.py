#!/usr/bin/env python3
"""An outside model of what the crafter's page may make and what it hands
over: the maximum a formula allows by the carried gold, skill points and
materials (the gold and points limits without the multiplier), the cap by
the item's flags, and the stacks gathered smallest first per material.

Usage: vn_craft_model.py SEED RUNS

Each case (the fixed ones first, then RUNS random ones):
  K name formula multiplier flags gold points carriedGold carriedPoints q
  M kind quantity                 the formula's materials, in order
  S id kind quantity              the carried stacks, in the order carried
  = maximum limit gatheredGold ids  (ids comma-joined, "-" for none)
formula 1498 names none; a case's item id is 1000 + its number.
"""
import random
import sys

NONE = 1498
ONE, STACKABLE = 0x4, 0x80000


def solve(case):
    formula, mult, flags = case["formula"], case["mult"], case["flags"]
    gold, points, G, P, q = case["gold"], case["points"], case["G"], case["P"], case["q"]
    mats, stacks = case["mats"], case["stacks"]
    usable = formula != NONE and all(qty * mult for _, qty in mats)
    totals = {}
    for _, kind, qty in stacks:
        totals[kind] = totals.get(kind, 0) + qty
    m = 0
    if usable:
        m = 0xFFFFFFFF
        if gold:
            m = G // gold
        if points:
            m = min(m, P // points)
        for kind, qty in mats:
            m = min(m, totals.get(kind, 0) // (qty * mult))
    if not usable:
        limit = 0
    elif flags & ONE:
        limit = 1
    else:
        limit = min(m, 250 if flags & STACKABLE else 10)
    ids = []
    cost = 0
    if usable:
        cost = gold * q
        for kind, qty in mats:
            need = qty * mult * q
            if not need:
                continue
            # Stably sorted by quantity: equal stacks keep their carry order.
            have = 0
            for sid, k, sq in sorted((s for s in stacks if s[1] == kind), key=lambda s: s[2]):
                if have >= need:
                    break
                ids.append(sid)
                have += sq
    return m, limit, cost, ids


def emit(n, name, case):
    c = case
    print("K %s %d %d %d %d %d %d %d %d" % (name, c["formula"], c["mult"], c["flags"], c["gold"], c["points"],
                                            c["G"], c["P"], c["q"]))
    for kind, qty in c["mats"]:
        print("M %d %d" % (kind, qty))
    for sid, kind, qty in c["stacks"]:
        print("S %d %d %d" % (sid, kind, qty))
    m, limit, cost, ids = solve(c)
    print("= %d %d %d %s" % (m, limit, cost, ",".join(map(str, ids)) or "-"))


def case(formula=7, mult=1, flags=0, gold=0, points=0, G=0, P=0, q=1, mats=(), stacks=()):
    return dict(formula=formula, mult=mult, flags=flags, gold=gold, points=points, G=G, P=P, q=q,
                mats=list(mats), stacks=list(stacks))


def main():
    seed, runs = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    fixed = [
        ("gold-and-one-material", case(gold=10, G=250, mats=[(2, 3)], stacks=[(1, 2, 7)])),
        ("smallest-stacks-first", case(mats=[(4, 6)], stacks=[(2, 4, 9), (3, 4, 2), (4, 4, 5)], G=0)),
        ("points-ignore-multiplier", case(points=3, P=10, mult=2, mats=[(1, 1)], stacks=[(5, 1, 100)])),
        ("flag-one", case(flags=ONE, gold=100, G=5, mats=[(2, 3)])),
        ("stackable-cap", case(flags=STACKABLE, mats=[(2, 1)], stacks=[(6, 2, 600)])),
        ("no-formula", case(formula=NONE, flags=ONE)),
        ("multiplier-zero", case(mult=0, flags=ONE, mats=[(2, 3)], stacks=[(7, 2, 9)])),
        ("seventeen-stacks", case(q=17, mats=[(3, 1)], stacks=[(100 + i, 3, 1) for i in range(17)])),
    ]
    for n, (name, c) in enumerate(fixed):
        emit(n, name, c)
    next_id = 200
    for r in range(runs):
        mats = [(rng.randrange(0, 6), rng.randrange(1, 5)) for _ in range(rng.randrange(0, 5))]
        stacks = []
        for _ in range(rng.randrange(0, 9)):
            stacks.append((next_id, rng.randrange(0, 6), rng.choice([1, 2, 3, 5, 5, 10, 40])))
            next_id += 1
        c = case(mult=rng.randrange(1, 4), flags=rng.choice([0, 0, STACKABLE, ONE]),
                 gold=rng.choice([0, 0, 7, 100]), points=rng.choice([0, 0, 2]),
                 G=rng.randrange(0, 2000), P=rng.randrange(0, 30), q=rng.randrange(1, 4), mats=mats, stacks=stacks)
        emit(len(fixed) + r, "random-%d" % r, c)


if __name__ == "__main__":
    main()
