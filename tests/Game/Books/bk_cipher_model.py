#!/usr/bin/env python3
"""An independent model of the cipher device's page spring, its reopening
and the geometry it lays out, in numpy's float32.

  steps W H token ...: the device starts open (openness 1, target 1,
  velocity 0); the token "close" is an insert or removal (target 0, not
  open); each dt:agree steps the spring by dt seconds with agree 1 when the
  item already matches what the device shows. Each line, after a step:
    open openness velocity side_shown side_w holder_x holder_w holder_off close_x
  for a device of measured size W x H.
"""
import sys

import numpy as np

f = np.float32


def step(state, dt, agree):
    openness, target, velocity, is_open = state
    w = f(2.0) / f(1.0)
    x = w * dt
    k = f(1.0) / (f(1.0) + x + x * x / f(2.0) + x * x * x / f(6.0))
    d = openness - target
    t = dt * (w * d + velocity)
    openness = target + k * (d + t)
    velocity = k * (velocity - w * t)
    if not is_open and openness < f(0.1) and agree:
        target, openness, is_open = f(1.0), f(0.1), True
    return openness, target, velocity, is_open


def geometry(openness, width, height):
    side = max(f(0.0), (openness - f(0.75)) * f(4.0))
    side_w = side * width / f(4.0)
    a = f(1.0) if openness > f(0.75) else openness * f(4.0) / f(3.0)
    holder_x = width / f(4.0) + side * width / f(4.0) - f(0.5)
    holder_w = a * f(0.75) * width
    holder_off = -(f(1.0) - a) * f(0.75) * width
    close_x = holder_x + holder_w - f(139.0)
    return side >= f(0.1), side_w, holder_x, holder_w, holder_off, close_x


def main(argv):
    if len(argv) < 4 or argv[1] != "steps":
        print(__doc__)
        return 2
    width, height = f(argv[2]), f(argv[3])
    state = (f(1.0), f(1.0), f(0.0), True)
    for item in argv[4:]:
        if item == "close":
            state = (state[0], f(0.0), state[2], False)
            continue
        dt, agree = item.split(":")
        state = step(state, f(dt), agree == "1")
        openness, _, velocity, is_open = state
        shown, side_w, hx, hw, hoff, cx = geometry(openness, width, height)
        print(int(is_open), repr(float(openness)), repr(float(velocity)), int(shown), repr(float(side_w)),
              repr(float(hx)), repr(float(hw)), repr(float(hoff)), repr(float(cx)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
