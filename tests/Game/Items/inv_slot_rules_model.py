#!/usr/bin/env python3
"""The inventory slot's answers to drag queries over generated slots and items.

Prints one line a case:
  <kind> <slot flags> <accept mask> <fits> <held facts> <dragged facts> <code> <dragged over>
where facts are twelve numbers: id type flags typeClass usable equipped
bagIndex bagUsed upgradeKind kitKind extraId playerOwned. An empty place
has id 0, bag 21, upgrade kind 46 and extra id 1498, the rest 0.
"""
import random

NO_BAG, NO_UPGRADE, NO_EXTRA = 21, 46, 1498
FIELDS = ["id", "type", "flags", "typeClass", "usable", "equipped", "bagIndex", "bagUsed",
          "upgradeKind", "kitKind", "extraId", "playerOwned"]

ITEM_BITS = [0x100, 0x200, 0x1000, 0x10000, 0x20000, 0x100000, 0x400000, 0x800000,
             0x4000000, 0x8000000, 0x10000000]
SLOT_BITS = [0x1, 0x2, 0x4, 0x100, 0x200]


def empty():
    return dict(id=0, type=0, flags=0, typeClass=0, usable=0, equipped=0, bagIndex=NO_BAG, bagUsed=0,
                upgradeKind=NO_UPGRADE, kitKind=0, extraId=NO_EXTRA, playerOwned=0)


def some_item(rng, ident):
    f = empty()
    f["id"] = ident
    f["type"] = rng.choice([0, 2, 3, 8, 9, 10, 18, 21, 24, 29, 31])
    f["flags"] = sum(b for b in ITEM_BITS if rng.random() < 0.3)
    f["typeClass"] = rng.choice([0, 1, 2, 1 << 4, 1 << 6])
    f["usable"] = rng.randint(0, 1)
    f["equipped"] = rng.randint(0, 1)
    f["bagIndex"] = rng.choice([NO_BAG, NO_BAG, 1, 4])
    f["bagUsed"] = rng.choice([0, 3])
    f["upgradeKind"] = rng.choice([NO_UPGRADE, NO_UPGRADE, 2, 27])
    f["kitKind"] = rng.choice([0, 1, 2, 3, 6])
    f["extraId"] = rng.choice([NO_EXTRA, 7])
    f["playerOwned"] = rng.randint(0, 1)
    return f


def salvage(held, kit):
    """Part of the salvage kit's rule; None when refused."""
    if held["flags"] & 0x10000000 or held["type"] in (3, 9, 18, 29, 31) or held["upgradeKind"] != NO_UPGRADE:
        return None
    free = held["extraId"] != NO_EXTRA and kit["kitKind"] != 6 and not held["flags"] & (0x100 | 0x1000)
    salvageable = held["flags"] & 0x4110000
    if held["flags"] & 0x800000 and not free:
        return None
    if not salvageable and not free:
        return None
    if kit["kitKind"] == 3 or (free and not salvageable and not held["flags"] & 0x420000):
        return 12
    return 11


def answer(kind, flags, mask, fits, held, drag):
    if kind == 1:
        return (0 if held["id"] else 3), 0
    if kind not in (5, 6, 11, 12, 13, 14):
        return 0, 0
    code = 8 if held["id"] and held["bagIndex"] != NO_BAG else 0
    over = 0
    holds_other = held["id"] != 0 and held["id"] != drag["id"]
    bag_four_refuses = held["id"] != 0 and held["bagIndex"] == 4 and not drag["usable"]
    if kind == 5:
        if drag["typeClass"] & mask and drag["usable"] and not flags & 0x100:
            code = 6
        elif flags & 0x4:
            own = drag["id"] == held["id"]
            equipped_refused = held["id"] and flags & 0x200 and drag["equipped"]
            if not own and not equipped_refused:
                over = drag["id"]
                code = 0 if bag_four_refuses else 3
    elif kind == 6:
        if drag["id"] != held["id"]:
            if (flags & 0x1 and drag["bagUsed"] == 0) or (flags & 0x2 and drag["bagUsed"] != 0):
                over = drag["id"]
                code = 0 if bag_four_refuses else 3
    elif kind == 11:
        if holds_other and fits and (not drag["flags"] & 0x4000000 or held["flags"] & 0x8000000):
            code = 2
    elif kind == 12:
        if held["id"] and not held["flags"] & 0x200 and held["type"] != 10 and held["playerOwned"]:
            code = 7
    elif kind == 13:
        if holds_other:
            code = 13
    elif kind == 14:
        if holds_other:
            s = salvage(held, drag)
            if s:
                code = s
    return code, over


def main():
    rng = random.Random(126)
    for _ in range(6000):
        kind = rng.choice([0, 1, 2, 5, 5, 6, 6, 7, 11, 12, 13, 14, 14, 15])
        flags = sum(b for b in SLOT_BITS if rng.random() < 0.4)
        mask = rng.choice([0, 1, 1 << 4, 0x1FF])
        held = empty() if rng.random() < 0.25 else some_item(rng, 100)
        if kind == 1:
            drag = empty()
        elif held["id"] and rng.random() < 0.1:
            drag = dict(held)
        else:
            drag = some_item(rng, 200)
        fits = rng.randint(0, 1)
        code, over = answer(kind, flags, mask, fits, held, drag)
        words = [kind, flags, mask, fits] + [held[k] for k in FIELDS] + [drag[k] for k in FIELDS] + [code, over]
        print(" ".join(str(w) for w in words))


if __name__ == "__main__":
    main()
