#!/usr/bin/env python3
"""Model of the agent object's movement and of its clock, written from the
description of the movement and timer rules, in numpy float32 step by step.

Usage: agent_motion_model.py TRACE
TRACE holds the order script the C++ test played on display agents (one
order a line) interleaved with what the agents reported ("ev" and "obs"
lines). The model replays the orders, produces its own reports and compares
them line by line. Prints "ok N" (N reports compared) or the first
difference, exit status 1.
"""
import ctypes
import math
import sys

import numpy as np

# The float forms of the C library's trigonometry, which the agents call too:
# the model checks the movement rules, not the last bit of a sine.
_LIBM = ctypes.CDLL('libm.so.6')
for _name in ('atan2f', 'cosf', 'sinf'):
    getattr(_LIBM, _name).restype = ctypes.c_float
_LIBM.atan2f.argtypes = (ctypes.c_float, ctypes.c_float)
_LIBM.cosf.argtypes = (ctypes.c_float,)
_LIBM.sinf.argtypes = (ctypes.c_float,)

F = np.float32
INF = F(np.inf)
PI = F(3.14159265)
TWO_PI = F(6.28318531)
FAR = 0x1FFFFFFF
MILLI = F(0.001)
BOUNDS = (F(-1024.0), F(-1024.0), F(11024.0), F(11024.0))  # world 0..10000 grown by 1024
BIT_ROTATE_MOVING = 1 << 2
NO_PLANE = 0xFFFFFFFF


def u32(x):
    return x & 0xFFFFFFFF


def i32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def nz(t):
    t = u32(t)
    return t if t else 1


def at_or_after(t, when):
    return i32(t - when) >= 0


def wrap(a):
    if a > PI:
        a = F(a - TWO_PI)
    elif a < -PI:
        a = F(a + TWO_PI)
    return a


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def fmt(v):
    return '%.9g' % float(v)


class Agent:
    def __init__(self, ident, x, y, fx, fy, mode, speed, flags):
        self.id = ident
        self.flags = flags
        self.start = (F(x), F(y))
        self.motion_start = 0
        self.velocity = (F(0), F(0))
        self.move_end = 0
        self.destination = None
        self.goal = None
        self.heading = INF
        self.facing = (F(fx), F(fy))
        self.mode = mode
        self.rate = F(0)
        self.target = F(0)
        self.rot_end = 0
        self.base = F(speed)
        self.mod = F(1)
        self.move_tag = 0
        self.rot_tag = 0
        self.due = None


class World:
    def __init__(self):
        self.now = 0
        self.agents = {}
        self.reports = []

    def post(self, kind, a, value):
        self.reports.append('ev %d %d %d %d' % (kind, a.id, value, self.now))

    # -- positions and headings ------------------------------------------
    def extrapolate(self, a, t):
        assert a.move_end == 0 or at_or_after(a.move_end, t)
        dt = F(i32(t - a.motion_start))
        x = F(a.start[0] + F(F(a.velocity[0] * MILLI) * dt))
        y = F(a.start[1] + F(F(a.velocity[1] * MILLI) * dt))
        return (clamp(x, BOUNDS[0], BOUNDS[2]), clamp(y, BOUNDS[1], BOUNDS[3]))

    def position_at(self, a, t):
        if a.move_end and at_or_after(t, a.move_end):
            return a.destination
        return self.extrapolate(a, t)

    def heading_raw(self, a, t):
        if a.heading == INF:
            a.heading = F(_LIBM.atan2f(float(a.facing[1]), float(a.facing[0])))
        if not a.rot_end:
            return a.heading
        delta = wrap(F(a.target - a.heading))
        rate = -a.rate if delta < 0 else a.rate
        dt = F(i32(t - a.motion_start))
        turned = F(a.heading + F(F(dt * MILLI) * rate))
        return wrap(F(np.fmod(turned, TWO_PI)))

    def heading_at(self, a, t):
        if a.rot_end and at_or_after(t, a.rot_end):
            t = a.rot_end
        return self.heading_raw(a, t)

    def set_heading(self, a, h):
        a.heading = h
        a.facing = (F(_LIBM.cosf(float(h))), F(_LIBM.sinf(float(h))))

    def commit(self, a):
        if a.move_end:
            a.start = self.extrapolate(a, self.now)
        if a.rot_end:
            self.set_heading(a, self.heading_raw(a, self.now))
        a.motion_start = self.now

    # -- orders -----------------------------------------------------------
    def face(self, a, v, kind):
        a.heading = INF
        x, y = v
        if kind == 1:
            a.facing = (x, y)
        elif kind == 4:
            a.facing = (F(-x), F(-y))
        elif kind == 7:
            a.facing = (y, F(-x))
        elif kind == 8:
            a.facing = (F(-y), x)
        else:
            assert kind == 0 or kind >= 9, 'normalised kinds are checked elsewhere'

    def clear_rotation(self, a):
        a.rot_end = 0
        a.rate = F(0)
        a.target = F(0)

    def start_move(self, a, target, face):
        self.commit(a)
        if not a.flags & BIT_ROTATE_MOVING:
            self.clear_rotation(a)
        dx = F(target[0] - a.start[0])
        dy = F(target[1] - a.start[1])
        dist_sq = F(F(dx * dx) + F(dy * dy))
        a.destination = target
        if dist_sq <= F(1):
            a.start = target
            a.velocity = (F(0), F(0))
            a.move_end = nz(self.now + 1)
        else:
            dist = F(np.sqrt(dist_sq))
            speed = F(a.base * a.mod)
            direction = (F(dx / dist), F(dy / dist))
            ms = F(np.floor(F(F(dist * F(1000)) / speed))) if speed > 0 else F(FAR)
            duration = int(ms) if ms < F(FAR) else FAR
            a.move_end = nz(self.now + duration)
            a.velocity = (F(direction[0] * speed), F(direction[1] * speed))
            if face:
                self.face(a, direction, a.mode)

    def reschedule(self, a):
        times = [t for t in (a.move_end, a.rot_end) if t]
        if not times:
            a.due = None
            return
        delays = [min(max(i32(t - self.now), 0), FAR) for t in times]
        a.due = u32(self.now + min(delays))

    def move_to(self, a, goal):
        a.goal = goal
        a.destination = goal
        self.start_move(a, goal, True)
        self.reschedule(a)

    def place_still(self, a, position):
        self.commit(a)
        a.start = position
        a.velocity = (F(0), F(0))
        a.destination = None
        a.goal = None
        a.move_end = 0

    def stop(self, a):
        self.post(4, a, a.move_tag)
        a.move_tag = 0
        self.commit(a)
        self.place_still(a, a.start)
        self.reschedule(a)

    def set_speed(self, a, speed):
        self.commit(a)
        a.base = speed
        if a.goal is not None:
            self.move_to(a, a.goal)

    def rotate_to(self, a, target, rate):
        if a.move_end and not a.flags & BIT_ROTATE_MOVING:
            return
        self.commit(a)
        heading = self.heading_raw(a, self.now)
        a.target = target
        a.rate = rate
        if math.isfinite(target):
            delta = F(abs(wrap(F(target - heading))))
            ms = F(np.floor(F(F(delta * F(1000)) / rate)))
            end = self.now + (int(ms) if ms < F(FAR) else FAR)
        else:
            end = self.now + FAR
        a.rot_end = nz(end)
        self.reschedule(a)

    def stop_rotation(self, a):
        self.post(6, a, a.rot_tag)
        a.rot_tag = 0
        self.commit(a)
        self.clear_rotation(a)
        self.reschedule(a)

    def rotation_done(self, a, t):
        to_target = math.isfinite(a.target) and a.rate > 0
        heading = a.target if to_target else self.heading_raw(a, t)
        self.commit(a)
        self.set_heading(a, heading)
        self.clear_rotation(a)
        self.post(7, a, a.rot_tag)
        a.rot_tag = 0

    def arrive(self, a, t):
        a.start = a.destination
        a.velocity = (F(0), F(0))
        a.move_end = 0
        if a.rot_end:
            self.set_heading(a, self.heading_raw(a, t))
        a.motion_start = t
        self.place_still(a, a.goal)
        self.post(5, a, a.move_tag)
        a.move_tag = 0

    def on_timer(self, a):
        t = self.now
        if a.move_end and at_or_after(t, a.move_end):
            self.arrive(a, t)
        if a.rot_end and at_or_after(t, a.rot_end):
            self.rotation_done(a, t)
        self.reschedule(a)

    # -- the clock ---------------------------------------------------------
    def advance(self, ms):
        remaining = ms
        while True:
            queued = [a for a in self.agents.values() if a.due is not None]
            if not queued:
                break
            a = min(queued, key=lambda b: (i32(b.due - self.now), b.id))
            delay = i32(a.due - self.now)
            assert delay >= 0
            if delay > remaining:
                break
            self.now = a.due
            remaining -= delay
            a.due = None
            self.on_timer(a)
        self.now = u32(self.now + remaining)

    def observe(self):
        for ident in sorted(self.agents):
            a = self.agents[ident]
            p = self.position_at(a, self.now)
            h = self.heading_at(a, self.now)
            self.reports.append('obs %d %d %s %s %s %d %d' % (ident, self.now, fmt(p[0]), fmt(p[1]), fmt(h),
                                                               a.move_end, a.rot_end))


def main():
    world = World()
    expected = []
    for line in open(sys.argv[1]):
        w = line.split()
        if not w:
            continue
        op = w[0]
        if op in ('ev', 'obs'):
            expected.append(' '.join(w))
            continue
        a = world.agents.get(int(w[1])) if len(w) > 1 and op != 'adv' else None
        if op == 'spawn':
            ident = int(w[1])
            a = Agent(ident, float(w[2]), float(w[3]), float(w[4]), float(w[5]), int(w[6]), float(w[7]), int(w[8]))
            world.agents[ident] = a
        elif op == 'adv':
            world.advance(int(w[1]))
        elif op == 'move':
            a.move_tag = int(w[4])
            a.flags_modifier = False
            world.move_to(a, (F(float(w[2])), F(float(w[3]))))
        elif op == 'mod':
            a.mod = F(float(w[2]))
            a.mode = int(w[3])
        elif op == 'stop':
            a.move_tag = int(w[2])
            world.stop(a)
        elif op == 'speed':
            world.set_speed(a, F(float(w[2])))
        elif op == 'rot':
            a.rot_tag = int(w[4])
            world.rotate_to(a, F(float(w[2])), F(float(w[3])))
        elif op == 'stoprot':
            a.rot_tag = int(w[2])
            world.stop_rotation(a)
        elif op == 'face':
            world.face(a, (F(float(w[2])), F(float(w[3]))), int(w[4]))
        elif op == 'obs':
            pass
        elif op == 'sample':
            world.observe()
        else:
            print('unknown order', line.strip())
            return 1
    got = world.reports
    for i, (e, g) in enumerate(zip(expected, got)):
        if e != g:
            print('report %d differs: agents %s, model %s' % (i, e, g))
            return 1
    if len(expected) != len(got):
        print('agents reported %d lines, the model %d' % (len(expected), len(got)))
        return 1
    print('ok %d' % len(got))
    return 0


if __name__ == '__main__':
    sys.exit(main())
