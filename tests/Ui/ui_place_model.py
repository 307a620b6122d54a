#!/usr/bin/env python3
"""Where the placement control puts its window after the frame system moved
or resized the control, written from the statement alone: the window
measured within the control's new size (a zero side takes the control's),
the edge opposite a dragged x0-side handle (4, 7, 11) or y0-side handle kept,
and the anchors of the nearest edges (none on an axis whose centre lies
nearer the parent's centre than both edges, unless the window's style asks
for no centring).

Prints one line per case:
"x y w h W H handle mw mh noCentre -> X Y TW TH anchors"."""
import random

LEFT, BOTTOM, RIGHT, TOP = 2, 4, 8, 16


def axis(at, extent, whole, no_centre, near, far):
    near_gap = abs(at)
    far_gap = abs(at + extent - whole)
    if not no_centre and abs(at + extent / 2 - whole / 2) < min(near_gap, far_gap):
        return 0
    return near if far_gap >= near_gap else far


def target(x, y, w, h, cw, ch, handle, mw, mh, no_centre):
    tw = mw if mw != 0 else w
    th = mh if mh != 0 else h
    tx = x + w - tw if handle in (4, 7, 11) else x
    ty = y if handle in (4, 5, 8) else y + h - th
    anchors = axis(tx, tw, cw, no_centre, LEFT, RIGHT) | axis(ty, th, ch, no_centre, BOTTOM, TOP)
    return tx, ty, tw, th, anchors


def main():
    rng = random.Random(163)
    for _ in range(3000):
        cw, ch = rng.choice([1000, 1280, 800]), rng.choice([700, 1024, 600])
        w, h = rng.randint(10, cw // 2), rng.randint(10, ch // 2)
        x, y = rng.randint(-20, cw - w + 20), rng.randint(-20, ch - h + 20)
        handle = rng.choice([4, 5, 6, 7, 8, 9, 10, 11, 12, 0])
        mw = rng.choice([0, rng.randint(1, w)])
        mh = rng.choice([0, rng.randint(1, h)])
        no_centre = rng.randint(0, 1)
        tx, ty, tw, th, a = target(x, y, w, h, cw, ch, handle, mw, mh, no_centre)
        print(x, y, w, h, cw, ch, handle, mw, mh, no_centre, "->", tx, ty, tw, th, a)


if __name__ == "__main__":
    main()
