#!/usr/bin/env python3
"""The trade cart's rows and notifications over random operations.

Prints runs of lines:
  run
  op <kind> <value> [<quantity>]     kinds: add (the trade window's item),
                                     remove (the player's removal of a slot),
                                     last (the server refused the last),
                                     clear, freeze (0 or 1)
  rows <item>:<quantity> ... (seven rows, 0:0 empty)
  notes <code>:<item>:<quantity> ... (the notifications of that op)
The cart holds at most seven items, packed into rows 0 .. count - 1; an
addition to a full cart is ignored; the player's removal tells code 7 and
moves the later rows up; the refused last item leaves without telling;
clearing removes rows 6 down to 0, each telling; while frozen nothing
leaves.
"""
import random

CAP = 7


class Cart:
    def __init__(self):
        self.rows = [None] * CAP
        self.frozen = False

    def count(self):
        return sum(1 for r in self.rows if r)

    def add(self, item, q):
        n = self.count()
        if n >= CAP:
            return []
        self.rows[n] = (item, q)
        return []

    def remove(self, i, notify):
        if self.frozen or not self.rows[i]:
            return []
        item, q = self.rows[i]
        self.rows[i] = None
        return [(7, item, q)] if notify else []

    def remove_compact(self, i):
        if self.frozen:
            return []
        notes = self.remove(i, True)
        for j in range(i, CAP - 1):
            if not self.rows[j + 1]:
                break
            self.rows[j] = self.rows[j + 1]
            self.rows[j + 1] = None
        return notes

    def clear(self):
        notes = []
        for i in range(CAP - 1, -1, -1):
            notes += self.remove(i, True)
        return notes


def main():
    rng = random.Random(138)
    for _ in range(30):
        print("run")
        cart = Cart()
        items = list(range(601, 616))
        for _ in range(rng.randint(5, 25)):
            r = rng.random()
            held = [row[0] for row in cart.rows if row]
            if r < 0.5:
                free = [i for i in items if i not in held]
                item = rng.choice(free)
                q = rng.randint(1, 250)
                print("op add", item, q)
                notes = cart.add(item, q)
            elif r < 0.75:
                i = rng.randrange(CAP)
                print("op remove", i)
                notes = cart.remove_compact(i)
            elif r < 0.85:
                print("op last 0")
                n = cart.count()
                notes = cart.remove(n - 1, False) if n else []
            elif r < 0.93:
                print("op clear 0")
                notes = cart.clear()
            else:
                cart.frozen = not cart.frozen
                print("op freeze", 1 if cart.frozen else 0)
                notes = []
            print("rows", *["%d:%d" % (row if row else (0, 0)) for row in cart.rows])
            print("notes", *["%d:%d:%d" % n for n in notes])


if __name__ == "__main__":
    main()
