#!/usr/bin/env python3
"""The pre-game camera written from its rules alone, in float32 (numpy).

Reads operations from the file named on the command line, one a line:
  "mode m"           the mode's targets (0..3)
  "tick t"           the automatic turn of mode 0, then the five steps
  "move dx dy held"  relative motion with held-button bits (1 left, 4 right)
  "wheel d"
  "focus a b full"   the measured heights
  "frame v"          the look-offset target for view height v
and prints, after each, the state: pitch, look (x, y), distance, fov, yaw
(current, target, velocity each), the mode, the three focus heights, then
the current pose's eye and target and the target pose's eye and target
around the stand (10, -20, 5). Numbers as %.9g.
"""
import sys

import numpy as np

f = np.float32
PI, TWO_PI = f(3.14159265358979), f(6.28318530717959)
STAND = (f(10), f(-20), f(5))
RULES = {0: (False, False, False), 1: (False, True, False), 2: (True, True, True), 3: (True, True, True)}


class Value:
    def __init__(self, n, start):
        self.cur = np.array(start, dtype=f).reshape(n)
        self.tgt = self.cur.copy()
        self.vel = np.zeros(n, dtype=f)

    def step(self, t):
        w = f(2) / f(1)
        x = w * t
        k = f(1) / (f(1) + x + x * x / f(2) + x * x * x / f(6))
        c = self.cur - self.tgt
        s = (self.vel + w * c) * t
        self.vel = (self.vel - w * s) * k
        self.cur = self.tgt + (c + s) * k

    def both(self, v):
        self.cur[0] = self.tgt[0] = f(v)


class Camera:
    def __init__(self):
        self.pitch = Value(1, 0)
        self.look = Value(2, (-50, 75))
        self.dist = Value(1, 100)
        self.fov = Value(1, 1.3089969)
        self.yaw = Value(1, 0)
        self.mode = 0
        self.focus = [f(70), f(70), f(70)]

    def set_mode(self, m):
        if m == 0:
            self.pitch.tgt[0], self.dist.tgt[0], self.fov.tgt[0] = f(0), f(100), f(1.3089969)
        elif m == 1:
            self.pitch.tgt[0], self.dist.tgt[0], self.fov.tgt[0] = f(0.0190058), f(120.00001), f(1.3089969)
        elif m == 2:
            self.pitch.tgt[0], self.dist.tgt[0], self.fov.tgt[0] = f(0.0190058), f(85), f(0.87266463)
            self.yaw.tgt[0] = f(0)
        else:
            self.fov.tgt[0] = f(1.3089969)
            if self.mode == 0:
                self.pitch.tgt[0], self.dist.tgt[0], self.yaw.tgt[0] = f(0.0190058), f(100), f(0)
        self.mode = m

    def tick(self, t):
        if self.mode == 0:
            y = self.yaw.cur[0] + f(0.01) * t
            if y > PI:
                y = y - TWO_PI
            self.yaw.both(y)
        for v in (self.pitch, self.look, self.dist, self.fov, self.yaw):
            v.step(t)

    def zoom(self, z):
        if not RULES[self.mode][2]:
            return
        d = self.dist.cur[0] + f(z)
        self.dist.both(min(max(d, f(85)), f(250)))

    def move(self, dx, dy, held):
        pitch, yaw, _ = RULES[self.mode]
        if held & 1:
            if dx != 0 and yaw:
                y = self.yaw.cur[0] + f(0.0013962634) * dx
                if y > PI:
                    y = y - TWO_PI
                elif y < -PI:
                    y = y + TWO_PI
                self.yaw.both(y)
            if dy != 0 and pitch:
                p = self.pitch.cur[0] - f(0.0013962634) * dy
                self.pitch.both(min(max(p, f(-0.24504423)), f(0.9424779)))
        elif held & 4:
            if dy != 0:
                self.zoom(f(-750) * dy)

    def wheel(self, d):
        if d != 0 and self.mode != 0:
            self.zoom(f(-0.114583336) * d)

    def set_focus(self, a, b, full):
        self.focus = [f(70)] * 3 if a == 0 and b == 0 else [full, a, b]

    def frame(self, v):
        full, _, b = self.focus
        if self.mode == 0:
            self.look.tgt[:] = (f(-50), f(75))
            return
        if self.mode == 1:
            m = f(0.5) * b if f(0.8) * v >= b else b - f(0.4) * v
        else:
            m = full - f(0.5) * v if full > v else f(0.5) * full
        self.look.tgt[:] = (f(0), m)

    def pose(self, target):
        pick = (lambda v: v.tgt) if target else (lambda v: v.cur)
        y, p, d = pick(self.yaw)[0], pick(self.pitch)[0], pick(self.dist)[0]
        g, h = pick(self.look)
        sy, cy, sp, cp = np.sin(y), np.cos(y), np.sin(p), np.cos(p)
        t = (STAND[0] + g * sy, STAND[1] + g * cy, STAND[2] - h)
        e = (t[0] + d * sy * cp, t[1] + d * cy * cp, t[2] - d * sp)
        return e, t


def main():
    cam = Camera()
    for line in open(sys.argv[1]):
        w = line.split()
        if not w:
            continue
        a = [f(x) for x in w[1:]]
        if w[0] == "mode":
            cam.set_mode(int(w[1]))
        elif w[0] == "tick":
            cam.tick(a[0])
        elif w[0] == "move":
            cam.move(a[0], a[1], int(w[3]))
        elif w[0] == "wheel":
            cam.wheel(a[0])
        elif w[0] == "focus":
            cam.set_focus(a[0], a[1], a[2])
        elif w[0] == "frame":
            cam.frame(a[0])
        out = []
        for v in (cam.pitch, cam.look, cam.dist, cam.fov, cam.yaw):
            out += list(v.cur) + list(v.tgt) + list(v.vel)
        out += [cam.mode] + cam.focus
        for target in (False, True):
            e, t = cam.pose(target)
            out += list(e) + list(t)
        print(" ".join("%.9g" % float(x) for x in out))


if __name__ == "__main__":
    main()
