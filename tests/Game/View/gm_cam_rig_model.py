#!/usr/bin/env python3
"""A float32 model of the game camera's follow mode without terrain, written
from the camera's rules alone: the rig's setters with their wraps and clamps,
the automatic pitch, the orbit solver's smoothing, the trackers with their
500-unit snap (the reverse eye's too), the field-of-view tracker, the first-person zoom and the view
output's vertical guard.

Reads the operations file (argument 1), prints one line per operation: the
last view written (eye, look-at, field of view) and the rig's yaw, pitch,
distance, target yaw, target pitch, target distance and first-person flag.
"""
import math
import sys

import numpy as np

f = np.float32
INF = f(np.inf)
PI = f(3.14159265)
TWO_PI = f(6.28318531)
SCALE = f(-0.0013962634)
np.seterr(all="ignore")


def clamp(v, lo, hi):
    return lo if v < lo else (hi if v > hi else v)


def clamp01(v):
    return clamp(f(v), f(0), f(1))


def cround(x):
    # Half away from zero, as the C library rounds.
    return f(math.floor(abs(float(x)) + 0.5)) * (f(1) if x >= 0 else f(-1))


def wrap(a):
    a = f(a)
    if a > f(3) * PI or a < -f(3) * PI:
        a = f(np.fmod(a, TWO_PI))
    if a > PI:
        a = f(a - TWO_PI)
    elif a < -PI:
        a = f(a + TWO_PI)
    return a


def within_pi(cur, tgt):
    if not (np.isfinite(cur) and np.isfinite(tgt)):
        return cur
    d = f(cur - tgt)
    if d > PI or d < -PI:
        cur = f(cur - TWO_PI * cround(f(d / TWO_PI)))
    return cur


def vec(*c):
    return np.array(c, dtype=np.float32)


class Tracker:
    def __init__(self):
        self.cur = vec(INF, INF, INF)
        self.tgt = vec(INF, INF, INF)

    def follow(self, dt, target, rate=f(10)):
        d = (target - self.tgt).astype(np.float32)
        sq = f(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
        if not (sq < f(250000)):
            self.cur = target.copy()
            self.tgt = target.copy()
            return
        self.tgt = target.copy()
        k = clamp01(f(rate * dt))
        self.cur = (self.cur + (self.tgt - self.cur) * k).astype(np.float32)


class Rig:
    def __init__(self, kind):
        self.kind = kind
        self.upper, self.lower, self.far, self.near = f(0.5235988), f(-0.3926991), f(900), f(25)
        self.yaw, self.pitch, self.dist, self.height = INF, f(0), f(400), f(0)
        self.saved_view = True  # the follow mode restored the saved view
        self.saved_yaw, self.saved_pitch, self.saved_dist = INF, f(0.224), f(400)
        self.rate = f(6)
        self.tyaw, self.tpitch, self.tdist = INF, f(0.224), f(400)
        self.maxd, self.mind, self.theight = f(900), f(25), f(0)
        self.eye, self.rev, self.look = Tracker(), Tracker(), Tracker()
        self.fov_cur = self.fov_tgt = f(1.3089969)

    def set_yaw(self, y, snap):
        self.tyaw = f(y)
        if self.saved_view:
            self.saved_yaw = self.tyaw
        self.yaw = self.tyaw if snap else within_pi(self.yaw, self.tyaw)

    def add_yaw(self, delta, snap):
        y = f(self.tyaw + delta)
        if y > PI:
            y = f(y - TWO_PI)
        elif y < -PI:
            y = f(y + TWO_PI)
        self.set_yaw(y, snap)

    def add_pitch(self, delta, snap):
        self.kind = 1
        self.tpitch = clamp(f(self.tpitch + delta), f(-0.9424779), f(0.9424779))
        if self.saved_view:
            self.saved_pitch = self.tpitch
        if snap:
            self.pitch = self.tpitch

    def add_distance(self, delta, snap):
        self.tdist = clamp(f(self.tdist + delta), self.mind, self.maxd)
        if self.saved_view:
            self.saved_dist = self.tdist
        if snap:
            self.dist = self.tdist

    def auto_pitch(self, d):
        def e(x):
            return f(np.power(max(f(x + f(1) - self.near), f(0)), f(0.35)))

        ed, ef = e(d), e(self.far)
        if ed <= f(1):
            t = f(0)
        elif ed >= ef:
            t = f(1)
        else:
            t = f((ed - f(1)) / (ef - f(1)))
        return f(self.lower + t * (self.upper - self.lower))

    def update(self, dt, wanted_rate, pivot, facing, fov):
        if not np.isfinite(self.tyaw):
            self.tyaw = f(math.atan2(facing[1], facing[0]))
        if not np.isfinite(self.yaw):
            self.yaw = self.tyaw
        if not np.isfinite(self.saved_yaw):
            self.saved_yaw = self.tyaw
        if wanted_rate == f(6):
            self.rate = f(self.rate + (f(6) - self.rate) * clamp01(dt))
        else:
            self.rate = f(wanted_rate)
        k = clamp01(f(self.rate * dt))
        self.tdist = clamp(self.tdist, self.mind, self.maxd)
        if self.kind == 0:
            self.tpitch = self.auto_pitch(self.tdist)
        cy, ty = wrap(self.yaw), wrap(self.tyaw)
        self.yaw = f(cy + wrap(f(ty - cy)) * k)
        cp, tp = wrap(self.pitch), wrap(self.tpitch)
        self.pitch = f(cp + wrap(f(tp - cp)) * k)
        self.dist = f(self.dist + (self.tdist - self.dist) * k)
        self.height = f(self.height + (self.theight - self.height) * k)
        if self.kind == 1 and self.pitch < 0:
            self.dist = max(self.mind, min(self.dist, f(f(60) / max(f(-np.sin(self.pitch)), f(0.001)))))
        p = vec(pivot[0], pivot[1], f(pivot[2] + self.height))
        if p[2] > f(-20):
            p[2] = f(-20)
        ux, uy = f(np.cos(self.yaw)), f(np.sin(self.yaw))
        cpe, spe = f(np.cos(self.pitch)), f(np.sin(self.pitch))
        d = self.dist
        e = vec(p[0] - cpe * ux * d, p[1] - cpe * uy * d, p[2] - spe * d)
        r = vec(p[0] + cpe * ux * d, p[1] + cpe * uy * d, p[2] - spe * d)
        shift = f(0)
        if e[2] > f(-20):
            shift = f(f(-20) - e[2])
        if r[2] > f(-20) and f(f(-20) - r[2]) <= shift:
            shift = f(f(-20) - r[2])
        if shift != 0:
            e[2] += shift
            r[2] += shift
            p[2] += shift
        self.eye.follow(dt, e)
        self.rev.follow(dt, r)
        self.look.follow(dt, p)
        self.fov_tgt = f(fov)
        self.fov_cur = f(self.fov_cur + (self.fov_tgt - self.fov_cur) * clamp01(f(f(10) * dt)))


def main():
    ops = [line.split() for line in open(sys.argv[1])]
    head = ops.pop(0)
    rig = Rig(int(head[1]))
    pos, facing, height = vec(100, 200, -50), vec(1, 0), f(100)
    sens, fov_default, invert, rate, reverse = f(1), f(1.3089969), False, (f(0), f(0)), False
    first_person, fp_out = 0, f(0)
    good_eye, good_look = vec(1, 1, 1), vec(0, 0, 0)
    view = (vec(0, 0, 0), vec(0, 0, 0), f(0))

    def limits():
        if first_person:
            rig.mind, rig.maxd = f(1), f(2)
        else:
            rig.maxd, rig.mind = f(900), f(25)

    def base_input(flags, dx, dy):
        if flags & 4:
            if dx != 0:
                rig.add_yaw(f(f(sens * dx) * SCALE), True)
            if dy != 0:
                rig.add_pitch(f(f(sens * dy) * SCALE), True)
        elif flags & 2 and dy != 0:
            factor = f(1) if dy < 0 else clamp(f((rig.tdist - f(25)) * f(0.0026666666)), f(0.2), f(1))
            rig.add_distance(f(f(factor * dy) * f(-750)), True)

    def wheel(n):
        nonlocal first_person, fp_out
        if not first_person:
            if n != 0:
                rig.add_distance(f(f(-n) * f(93.75)), True)
            if rig.tdist == f(25):
                first_person = 1
        elif n < 0:
            fp_out = f(fp_out + f(-n))

    for op in ops:
        kind, args = op[0], [f(a) for a in op[1:]]
        if kind == "update":
            dt = args[0]
            if rate[0] != 0 or rate[1] != 0:
                base_input(4, f(f(rate[0] * dt) * f(1600)), f(f(rate[1] * dt) * f(1600)))
            if first_person:
                if fp_out > f(2):
                    fp_out = f(0)
                    first_person = 0
                    wheel(-1)
                elif fp_out > 0:
                    fp_out = max(f(0), f(fp_out - f(0.5) * dt))
            pivot = vec(pos[0], pos[1], f(pos[2] - f(0.92) * height))
            limits()
            rig.update(dt, f(6), pivot, facing, fov_default)
            e, a = (rig.rev.cur if reverse else rig.eye.cur).copy(), rig.look.cur.copy()
            if e[0] == a[0] and e[1] == a[1]:
                e, a = good_eye.copy(), good_look.copy()
            else:
                good_eye, good_look = e.copy(), a.copy()
            view = (e, a, rig.fov_cur)
        elif kind == "input":
            flags, dx, dy = int(op[1]), args[1], args[2]
            if invert:
                dy = -dy
            base_input(flags, dx, dy)
        elif kind == "wheel":
            wheel(int(op[1]))
        elif kind == "move":
            pos = vec(args[0], args[1], args[2])
        elif kind == "face":
            facing = vec(args[0], args[1])
        elif kind == "fov":
            fov_default = f(args[0] * f(0.017453292))
        elif kind == "sens":
            sens = max(args[0], f(0.001)) if args[0] >= f(0.001) else f(0.001)
        elif kind == "rate":
            rate = (args[0], -args[1] if invert else args[1])
        elif kind == "invert":
            invert = int(op[1]) != 0
        elif kind == "reverse":
            reverse = int(op[1]) != 0
        elif kind == "height":
            height = args[0]
        e, a, fv = view
        row = list(e) + list(a) + [fv, rig.yaw, rig.pitch, rig.dist, rig.tyaw, rig.tpitch, rig.tdist,
                                   f(first_person)]
        print(" ".join("%.9g" % float(v) for v in row))


main()
