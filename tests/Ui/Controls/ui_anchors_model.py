#!/usr/bin/env python3
"""The anchor rule of the placement controls, written from its statement alone.

Prints one line per random rectangle in a random container:
"x y w h W H noCentre anchors" (anchors: 2 left, 8 right, 4 bottom, 16 top;
none on an axis that stays centred)."""
import random

LEFT, BOTTOM, RIGHT, TOP = 2, 4, 8, 16


def axis(at, extent, whole, no_centre, near, far):
    near_gap = abs(at)
    far_gap = abs(at + extent - whole)
    if not no_centre and abs(at + extent / 2 - whole / 2) < min(near_gap, far_gap):
        return 0
    return near if far_gap >= near_gap else far


def anchors(x, y, w, h, cw, ch, no_centre):
    return axis(x, w, cw, no_centre, LEFT, RIGHT) | axis(y, h, ch, no_centre, BOTTOM, TOP)


def main():
    rng = random.Random(137)
    for _ in range(4000):
        cw, ch = rng.randint(1, 2000), rng.randint(1, 1500)
        # Mostly inside, some reaching out, some exactly centred or touching.
        w, h = rng.randint(0, cw + 50), rng.randint(0, ch + 50)
        kind = rng.random()
        if kind < 0.1:
            x, y = (cw - w) / 2, (ch - h) / 2
        elif kind < 0.2:
            x, y = 0, ch - h
        else:
            x, y = rng.randint(-100, cw + 100), rng.randint(-100, ch + 100)
        no_centre = rng.randint(0, 1)
        print(x, y, w, h, cw, ch, no_centre, anchors(x, y, w, h, cw, ch, no_centre))


if __name__ == "__main__":
    main()
