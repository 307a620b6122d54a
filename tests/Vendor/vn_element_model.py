#!/usr/bin/env python3
"""An outside model of the vendor element cache: per material kind a list
of stacks kept stably sorted by quantity (a new stack after those of equal
quantity), the kind's total, and the entry slots: slot 0 never used, a new
stack takes the last released slot, else a new one at the end.

Usage: vn_element_model.py SEED OPS CARRIED

Prints:
  I id type kind quantity flag4    an item carried before the cache is made
                                   (CARRIED of them, materials and others)
  C                                the cache is made from the carried items
  = STATE                          the state after it
then one pair of lines per operation:
  A id type kind quantity flag4    a new item carried, then added
  U id quantity                    an item's quantity changes, then updated
  R id                             an item removed, then taken out
  = result STATE                   the call's answer and the state after it
STATE: "E entries" then for each kind with stacks "kind:total:id@cursor,..."
where cursor is what the cursor holds after that stack was given (-1 after
the last). Types: 11 is a material; kinds above 40 are not counted.
"""
import random
import sys

MATERIAL = 11


class Cache:
    def __init__(self):
        self.kinds = {}      # kind -> [(id, quantity, slot)] in order
        self.free = []
        self.entries = 1

    def slot(self):
        if self.free:
            return self.free.pop()
        self.entries += 1
        return self.entries - 1

    def insert(self, kind, item, quantity, slot):
        stacks = self.kinds.setdefault(kind, [])
        at = len(stacks)
        for i, (_, q, _) in enumerate(stacks):
            if q > quantity:
                at = i
                break
        stacks.insert(at, (item, quantity, slot))

    def find(self, kind, item):
        for i, s in enumerate(self.kinds.get(kind, [])):
            if s[0] == item:
                return i
        return -1

    def state(self):
        parts = ["E %d" % self.entries]
        for kind in sorted(self.kinds):
            stacks = self.kinds[kind]
            if not stacks:
                continue
            total = sum(q for _, q, _ in stacks)
            walk = []
            for i, (item, _, _) in enumerate(stacks):
                cursor = stacks[i + 1][2] if i + 1 < len(stacks) else -1
                walk.append("%d@%d" % (item, cursor))
            parts.append("%d:%d:%s" % (kind, total, ",".join(walk)))
        return " ".join(parts)


def counted(items, item):
    t, kind, _, _ = items[item]
    return t == MATERIAL and kind <= 40


def main():
    seed, ops, carried = (int(a) for a in sys.argv[1:4])
    rng = random.Random(seed)
    items = {}  # id -> [type, kind, quantity, flag4]
    next_id = [1]

    def make():
        item = next_id[0]
        next_id[0] += 1
        t = MATERIAL if rng.random() < 0.8 else rng.choice([0, 3, 12])
        kind = rng.randrange(0, 6) if rng.random() < 0.9 else rng.choice([40, 41, 45])
        # Few distinct quantities, so that equal ones meet often.
        items[item] = [t, kind, rng.choice([1, 2, 3, 5, 5, 8, 250]), rng.randrange(2)]
        return item

    cache = Cache()
    for _ in range(carried):
        item = make()
        print("I %d %d %d %d %d" % ((item,) + tuple(items[item])))
        if counted(items, item):
            cache.insert(items[item][1], item, items[item][2], cache.slot())
    print("C")
    print("= " + cache.state())
    for _ in range(ops):
        roll = rng.random()
        if roll < 0.4 or not items:
            item = make()
            print("A %d %d %d %d %d" % ((item,) + tuple(items[item])))
            result = 0
            if counted(items, item):
                cache.insert(items[item][1], item, items[item][2], cache.slot())
                result = 1
        elif roll < 0.7:
            item = rng.choice(sorted(items))
            quantity = rng.choice([1, 2, 3, 5, 8, 13, items[item][2]])
            print("U %d %d" % (item, quantity))
            items[item][2] = quantity
            result = 0
            if counted(items, item) and items[item][3]:
                kind = items[item][1]
                i = cache.find(kind, item)
                if i >= 0 and cache.kinds[kind][i][1] != quantity:
                    slot = cache.kinds[kind].pop(i)[2]
                    cache.insert(kind, item, quantity, slot)
                    result = 1
        else:
            item = rng.choice(sorted(items))
            print("R %d" % item)
            result = 0
            if counted(items, item):
                kind = items[item][1]
                i = cache.find(kind, item)
                if i >= 0:
                    cache.free.append(cache.kinds[kind].pop(i)[2])
                    result = 1
            del items[item]
        print("= %d %s" % (result, cache.state()))


if __name__ == "__main__":
    main()
