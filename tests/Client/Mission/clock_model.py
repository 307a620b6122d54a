#!/usr/bin/env python3
"""A model of the mission clock and progress bars on a millisecond tick.

  clock_model.py clock <seed> <steps> <startTick>
    one line an operation, then what the clock shows after it:
      <op> <a> <b> <c> | <has> <ms> <changed> <removed>
    ops: start text-less 0x186 (a elapsed, b limit, c flags), adv (a ms),
    stop 0x187 (a), sync 0x185 (a), end 0x184, text 0x188 (a flag).
    changed/removed: the UI messages the operation posts.
  clock_model.py bars <seed> <bars> <ticks>
    per bar: "bar <level bits> <rate bits>", then per tick
    "tick <delta bits> <level bits...>", all float32 (numpy).
"""
import sys

import numpy as np

M = 1 << 32


def i32(v):
    v %= M
    return v - M if v >= 1 << 31 else v


def clock(seed, steps, start):
    rng = np.random.default_rng(seed)
    now = start % M
    c = None  # [limit, time, flags]
    for _ in range(steps):
        kind = rng.choice(["start", "adv", "adv", "adv", "stop", "sync", "sync", "end", "text"],
                          p=[.12, .15, .15, .15, .1, .13, .1, .05, .05])
        a = b = f = 0
        changed = removed = 0
        if kind == "start":
            a = int(rng.integers(0, 20000))
            b = int(rng.choice([0, int(rng.integers(1000, 60000))]))
            f = int(rng.integers(0, 4))
            if c is not None:
                removed = 1
            c = [b, (now - a) % M, f | 4]
            changed = 1
        elif kind == "adv":
            a = int(rng.integers(0, 15000))
            now = (now + a) % M
        elif kind in ("stop", "sync"):
            shown = None
            if c is not None:
                el = i32(now - c[1]) if c[2] & 4 else i32(c[1])
                shown = max(el, 0)
            # Around what the clock shows, or exactly it.
            a = int(rng.integers(0, 30000)) if shown is None or rng.random() < 0.4 else \
                max(0, shown + int(rng.choice([-2000, -1, 0, 0, 1, 2000])))
            if c is not None:
                if kind == "stop":
                    c[1] = a
                    c[2] &= ~4
                elif c[2] & 4:
                    t = (now - a) % M
                    if t > c[1]:
                        c[1] = t
                        changed = 1
                elif i32(a) != i32(c[1]):
                    c[1] = a
                    changed = 1
        elif kind == "end":
            if c is not None:
                c = None
                removed = 1
        elif kind == "text":
            a = int(rng.integers(0, 2))
            if c is not None:
                c[2] = (c[2] & ~1) | a
                changed = 1
        if c is None:
            has, ms = 0, 0
        else:
            el = max(i32(now - c[1]) if c[2] & 4 else i32(c[1]), 0)
            has = 1
            ms = el if c[0] == 0 else (c[0] - el if el < c[0] else 0)
        print(kind, a, b, f, "|", has, ms, changed, removed)


def bits(x):
    return int(np.float32(x).view(np.uint32))


def bars(seed, count, ticks):
    rng = np.random.default_rng(seed)
    level = rng.uniform(-0.2, 1.2, count).astype(np.float32)
    rate = rng.uniform(-2, 2, count).astype(np.float32)
    level[0] = np.float32(0.9)
    rate[0] = np.float32(0.5)
    if count > 1:
        level[1] = np.float32(0.3)
        rate[1] = np.float32(-1)
    if count > 2:
        rate[2] = np.float32(np.inf)
    for i in range(count):
        print("bar", bits(level[i]), bits(rate[i]))
    with np.errstate(invalid="ignore", over="ignore"):
        for t in range(ticks):
            delta = np.float32(0.2) if t == 0 else np.float32(rng.uniform(-0.5, 1.0)) if t % 5 else np.float32(0)
            level = (level + rate * delta).astype(np.float32)
            level = np.where(level >= 0, level, np.float32(0)).astype(np.float32)
            level = np.minimum(level, np.float32(1))
            print("tick", bits(delta), *[bits(v) for v in level])


if __name__ == "__main__":
    if sys.argv[1] == "clock":
        clock(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    else:
        bars(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
