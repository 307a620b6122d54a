#!/usr/bin/env python3
"""Writes data/tick_ref.txt: the frame system's smoothed tick time from a
model in numpy float32 written from the rules alone.

Smoothing keeps a running average (starting at 0.03 s) and a carried
remainder (starting at 0). A step of 0.25 s or more passes at once with the
remainder added, and the remainder becomes 0. A shorter step dt moves the
average an eighth of the way to dt; the result is the average plus an eighth
of the remainder, and the remainder grows by dt less the result. Every step
is one float32 operation.

Each sequence starts with a line "reset"; then one line per tick: the elapsed
milliseconds (decimal) and the hex bits of the float32 result. The raw time
is milliseconds x 0.001 in float32, as the tick handler computes it.
"""
import os
import numpy as np

f32 = np.float32


def smooth(state, dt):
    if dt >= f32(0.25):
        result = f32(dt + state["r"])
        state["r"] = f32(0)
        return result
    state["a"] = f32(state["a"] + f32(f32(dt - state["a"]) * f32(0.125)))
    result = f32(state["a"] + f32(state["r"] * f32(0.125)))
    state["r"] = f32(f32(state["r"] + dt) - result)
    return result


def bits(x):
    return "%08x" % int(np.array([x], dtype=np.float32).view(np.uint32)[0])


def main():
    rng = np.random.default_rng(65)
    lines = []
    sequences = [[16], [300], [0] * 12, [16, 17] * 20 + [260] + [33] * 10]
    for _ in range(40):
        n = int(rng.integers(1, 60))
        kind = rng.random()
        if kind < 0.4:
            ms = rng.integers(0, 40, n)
        elif kind < 0.8:
            ms = rng.integers(0, 400, n)
        else:
            ms = rng.choice([0, 1, 16, 17, 33, 249, 250, 251, 1000, 5000], n)
        sequences.append([int(m) for m in ms])
    for seq in sequences:
        lines.append("reset")
        state = {"a": f32(0.03), "r": f32(0)}
        for m in seq:
            dt = f32(f32(m) * f32(0.001))
            lines.append("%d %s" % (m, bits(smooth(state, dt))))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "data", "tick_ref.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
