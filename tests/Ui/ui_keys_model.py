#!/usr/bin/env python3
"""The key-binding tab's map and buttons, written from their statement
alone, over random runs of a user's steps.

Usage: ui_keys_model.py DEFAULTS OPENED, two files of 117 numbers each (the
default map and the map the tab opens with). Prints per run "run N", then
per step "STEP ARG | map M0 .. M116 | assign A remove R restore S undo U",
where R is "-" when the step leaves the key list's selection unknown.
Steps:
  select A   the action A chosen in the action list
  key K      the capture box reports key K (-1: cleared)
  pick K     the key K's row chosen in the key list (only keys shown there)
  assign, remove, restore, undo   the button pressed (only while enabled)
"""
import random
import sys

KEYS, NO_KEY, FIRST, LAST = 117, 116, 128, 297


class Tab:
    def __init__(self, defaults, opened):
        self.defaults = list(defaults)
        self.map = list(opened)
        self.undo_map = list(opened)
        self.captured = -1
        self.selected = FIRST
        self.remove = False
        self.restore_on = self.map != self.defaults
        self.undo_on = False
        self.show_captured(-1, False)

    def show_captured(self, k, changed):
        self.captured = k
        if changed:
            self.restore_on = self.map != self.defaults
            self.undo_on = self.map != self.undo_map
        self.assign = k != -1 and k != NO_KEY and self.map[k] != self.selected

    def keys_of(self, a):
        return [k for k in range(KEYS) if self.map[k] == a]

    def select(self, a):
        # Choosing the row already chosen changes nothing.
        if a == self.selected:
            return
        self.selected = a
        self.remove = False
        self.show_captured(self.captured, False)

    def do_assign(self):
        self.map[self.captured] = self.selected
        self.show_captured(-1, True)

    def do_remove(self, k):
        self.map[k] = k
        self.remove = None
        self.show_captured(self.captured, True)

    def replace(self, m):
        self.map = list(m)
        self.remove = False
        self.show_captured(self.captured, True)


def run(rng, defaults, opened, n):
    t = Tab(defaults, opened)
    print("run %d" % n)
    picked = None
    # Actions and keys that matter: a few, so that steps meet each other.
    actions = rng.sample(range(FIRST, LAST + 1), 4) + [FIRST]
    hot = rng.sample(range(KEYS - 1), 6) + [NO_KEY]
    for _ in range(rng.randint(30, 70)):
        choices = ["select", "key", "key", "key"]
        if t.assign:
            choices += ["assign", "assign"]
        if t.keys_of(t.selected):
            choices.append("pick")
        if t.remove and picked is not None:
            choices += ["remove", "remove"]
        if t.restore_on:
            choices.append("restore")
        if t.undo_on:
            choices.append("undo")
        step = rng.choice(choices)
        arg = ""
        if step == "select":
            a = rng.choice(actions)
            if a != t.selected:
                picked = None
            t.select(a)
            arg = str(a)
        elif step == "key":
            k = rng.choice(hot + [-1])
            t.show_captured(k, True)
            arg = str(k)
        elif step == "pick":
            picked = rng.choice(t.keys_of(t.selected))
            t.remove = True
            arg = str(picked)
        elif step == "assign":
            t.do_assign()
        elif step == "remove":
            t.do_remove(picked)
            picked = None
        elif step == "restore":
            t.replace(t.defaults)
            picked = None
        elif step == "undo":
            t.replace(t.undo_map)
            picked = None
        remove = "-" if t.remove is None else str(int(t.remove))
        print("%s %s | map %s | assign %d remove %s restore %d undo %d" % (
            step, arg or "0", " ".join(map(str, t.map)), t.assign, remove, t.restore_on, t.undo_on))


def main():
    defaults = [int(w) for w in open(sys.argv[1]).read().split()]
    opened = [int(w) for w in open(sys.argv[2]).read().split()]
    assert len(defaults) == KEYS and len(opened) == KEYS
    rng = random.Random(153)
    for n in range(25):
        run(rng, defaults, opened, n)


if __name__ == "__main__":
    main()
