#!/usr/bin/env python3
"""A brute-force model of the vendor inventory list's selection: which item
is selected after the list is built and after each change, by searching
every group from scratch instead of stepping through rows.

Usage: vn_inventory_model.py SEED RUNS

Item ids decide an item's nature: id % 10 == 6 is an item of type 6 (never
listed), id % 10 in (3, 8) is hidden by the page's filter.

Each run:
  R shown21 shown0 .. shown4     which groups the selector shows at first
  I group id                     an item the inventory holds at first (in
                                 the order the list is filled)
  = selected                     the selected item once built (0 none)
then per step:
  O add group id | O rm group id | O hide group | O show group
  = selected
"""
import random
import sys

GROUPS = [21, 0, 1, 2, 3, 4]


def listed(i):
    return i % 10 != 6


def visible(i):
    return i % 10 not in (3, 8)


class Model:
    def __init__(self, shown):
        self.shown = dict(zip(GROUPS, shown))
        self.items = {g: [] for g in GROUPS}
        self.sel = None  # (group, item)

    def entries(self, g):
        return [i for i in self.items[g] if visible(i)]

    def select(self, g, i):
        self.sel = (g, i) if i else None

    def reselect(self):
        # Every visible entry of the shown groups in section order.
        order = [(g, i) for g in GROUPS if self.shown[g] for i in self.entries(g)]
        if self.sel is None:
            self.select(*(order[0] if order else (None, 0)))
            return
        sg, si = self.sel
        gi = GROUPS.index(sg)
        pos = self.items[sg].index(si)
        # Forward: later entries of the selected group, then later groups.
        fwd = []
        if self.shown[sg]:
            fwd += [(sg, i) for i in self.items[sg][pos + 1:] if visible(i)]
        for g in GROUPS[gi + 1:]:
            if self.shown[g]:
                fwd += [(g, i) for i in self.entries(g)]
        if fwd:
            self.select(*fwd[0])
            return
        # Backward: earlier entries of the group, then earlier groups
        # around to the selected one (excluded).
        back = []
        if self.shown[sg]:
            back += [(sg, i) for i in reversed(self.items[sg][:pos]) if visible(i)]
        for k in range(1, len(GROUPS)):
            g = GROUPS[(gi - k) % len(GROUPS)]
            if self.shown[g]:
                back += [(g, i) for i in reversed(self.entries(g))]
        self.select(*(back[0] if back else (None, 0)))

    def add(self, g, i):
        if not listed(i):
            return
        if i in self.items[g]:
            self.items[g].remove(i)
        self.items[g].append(i)
        if self.sel is None and self.shown[g] and visible(i):
            self.select(g, i)

    def remove(self, g, i):
        if i not in self.items[g]:
            return
        if self.sel == (g, i):
            self.reselect()
            if self.sel == (g, i):
                self.sel = None
        self.items[g].remove(i)

    def show(self, g, on):
        self.shown[g] = on
        if on:
            if self.sel is None:
                self.reselect()
        elif self.sel and self.sel[0] == g:
            self.reselect()

    def selected(self):
        return self.sel[1] if self.sel else 0


def main():
    rnd = random.Random(int(sys.argv[1]))
    runs = int(sys.argv[2])
    for _ in range(runs):
        shown = [rnd.random() < 0.7 for _ in GROUPS]
        m = Model(shown)
        ids = rnd.sample(range(1, 400), 60)
        pool = iter(ids)
        held = []
        equipped = [0]

        def group():
            # Seven equipment slots: the hands' two are left empty, as the
            # item client tells the other hand again when one changes.
            g = rnd.choice(GROUPS)
            if g == 21:
                equipped[0] += 1
                if equipped[0] > 7:
                    g = 0
            return g

        print("R", *(int(s) for s in shown))
        for _ in range(rnd.randint(0, 14)):
            g = group()
            i = next(pool)
            held.append((g, i))
            print("I", g, i)
        # The list is filled with the equipped items first, then bag by bag.
        for g in GROUPS:
            for hg, i in held:
                if hg == g:
                    m.add(g, i)
        print("=", m.selected())
        for _ in range(rnd.randint(4, 12)):
            r = rnd.random()
            if r < 0.35 and held:
                # The selected item half the time: its removal reselects.
                g, i = m.sel if m.sel in held and rnd.random() < 0.5 else rnd.choice(held)
                held.remove((g, i))
                m.remove(g, i)
                print("O rm", g, i)
            elif r < 0.55:
                g = group()
                i = next(pool)
                held.append((g, i))
                m.add(g, i)
                print("O add", g, i)
            else:
                g = rnd.choice(GROUPS)
                on = not m.shown[g]
                m.show(g, on)
                print("O", "show" if on else "hide", g)
            print("=", m.selected())


if __name__ == "__main__":
    main()
