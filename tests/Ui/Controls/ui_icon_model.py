#!/usr/bin/env python3
"""The icon cache's least-recently-used rule, written from its description.

Prints one operation a line, "op key | keys held oldest first | made":
op g (get: a hit becomes the newest; a miss makes the picture, and a full
cache first drops its oldest), r (remove), c (clear, key 0); made is 1 when
the operation made a picture.
"""
import random
from collections import OrderedDict

CAPACITY = 54


def main():
    rng = random.Random(155)
    held = OrderedDict()
    for _ in range(6000):
        roll = rng.random()
        made = 0
        if roll < 0.001:
            op, key = "c", 0
            held.clear()
        elif roll < 0.1:
            op, key = "r", rng.randrange(1, 90)
            held.pop(key, None)
        else:
            op = "g"
            # Mostly keys near the recent end, sometimes a new one.
            key = rng.randrange(1, 90) if rng.random() < 0.5 else rng.choice(list(held) or [1])
            if key in held:
                held.move_to_end(key)
            else:
                made = 1
                if len(held) == CAPACITY:
                    held.popitem(last=False)
                held[key] = True
        print(f"{op} {key} | {' '.join(str(k) for k in held)} | {made}")


main()
