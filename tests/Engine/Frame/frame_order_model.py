#!/usr/bin/env python3
"""Model of the render cache's draw order, written from the description of
the walk: which frames are drawn and at which draw level.

Input, one block per case:
    case <switch on: 1 or 0>
    f <handle> <parent, 0 for none> <style> <order key> <stamp> <hidden> <cache flag>
    ...
    end
The stamp orders children of equal keys: a child whose key was set later
comes after the others of its key. Popups (style 0x20) have layers in the
order they were created; overlays (0x400) are walked by ascending key,
equal keys in creation order.

Output, one line per case: "handle:level" for every drawn frame, in draw
order (ascending level, frames of one level in walk order).
"""
import sys

POPUP = 0x20
OVERLAY = 0x400


class Frame:
    def __init__(self, words):
        self.handle, self.parent, self.style, self.key, self.stamp, self.hidden, self.flag = map(int, words)
        self.children = []


def run(frames, switch_on):
    by_handle = {f.handle: f for f in frames}
    for f in frames:
        if f.parent:
            by_handle[f.parent].children.append(f)
    for f in frames:
        f.children.sort(key=lambda c: (c.key, c.stamp))
    order = []

    def shown(f):
        while f:
            if f.hidden:
                return False
            f = by_handle.get(f.parent)
        return True

    def walk(f, level, deepest):
        if f.hidden:
            return deepest
        if switch_on or not f.flag:
            order.append((f.handle, level))
        child_level = level + 1
        m = level
        previous = None
        for c in f.children:
            if previous is not None and c.key != previous.key:
                child_level = m + 1
            previous = c
            if c.style & (POPUP | OVERLAY):
                continue
            m = walk(c, child_level, m)
        return max(deepest, m)

    root = frames[0]
    deepest = walk(root, 0, 0)
    created = sorted(frames, key=lambda f: f.handle)
    for p in [f for f in created if f.style & POPUP]:
        if shown(p):
            deepest = walk(p, deepest + 1, deepest)
    overlays = sorted([f for f in created if f.style & OVERLAY], key=lambda f: f.key)
    for o in overlays:
        if shown(o):
            deepest = walk(o, deepest + 1, deepest)
    order.sort(key=lambda e: e[1])
    return " ".join("%d:%d" % e for e in order)


def main():
    frames = []
    switch_on = 1
    out = []
    with open(sys.argv[1]) as cases:
        for line in cases:
            words = line.split()
            if not words:
                continue
            if words[0] == "case":
                frames = []
                switch_on = int(words[1])
            elif words[0] == "f":
                frames.append(Frame(words[1:]))
            elif words[0] == "end":
                out.append(run(frames, switch_on))
    print("\n".join(out))


main()
