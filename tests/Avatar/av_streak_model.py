#!/usr/bin/env python3
"""A float32 model of a streak's updates, written from the streak rules:
each update fades the written quads (a quad whose two new-side alphas reach
0 is dead and gives its slot back, newest freed slot reused first), then
emits the quads owed by the elapsed time (segments x elapsed / duration,
at most the kind's segments), spread over d = 1/n .. 1 along the spline
through the previous edge, the current edge and the new sample.

Usage: av_streak_model.py OUT  -- writes scenarios, one record a line:
  SCENARIO kind segments fadeSeconds alpha duration
  STEP dt p1x p1y p1z p2x p2y p2z
  STATE finished slots emitted
  V slot i x y z alpha u v        (6 a slot, after every STATE)
"""
import math
import sys

import numpy as np

f32 = np.float32


class Streak:
    def __init__(self, segments, fade_seconds, alpha, duration, p1, p2):
        self.segments = segments
        self.alpha = alpha
        self.rate = f32(segments) / f32(duration)
        self.fade_rate = f32(alpha) / f32(fade_seconds)
        self.elapsed = f32(0)
        self.emitted = 0
        self.last = -1
        self.slots = []  # each: 6 vertices [x, y, z, alpha, u, v]
        edge = ([f32(c) for c in p2], [f32(c) for c in p1])  # side 0, side 1
        self.previous = edge
        self.current = edge

    def update(self, dt, p1, p2):
        dt = f32(dt)
        finished = 1
        free = []
        if self.slots:
            fade = int(np.rint(min(dt * self.fade_rate, f32(255))))
            for s, q in enumerate(self.slots):
                for v in q:
                    v[3] = max(v[3] - fade, 0)
                if q[2][3] == 0 and q[5][3] == 0:
                    free.append(s)
                    if self.last == s:
                        self.last = -1
                else:
                    finished = 0
        if self.emitted == 0:
            finished = 0
        self.elapsed = f32(self.elapsed + dt)
        target = int(math.floor(min(self.rate * self.elapsed, f32(self.segments))))
        if self.emitted < target:
            finished = 0
            fresh = ([f32(c) for c in p2], [f32(c) for c in p1])
            n = target - self.emitted
            step = f32(1) / f32(n)
            for k in range(1, n + 1):
                d = f32(1) if k == n else f32(k) * step
                if free:
                    slot = free.pop()
                else:
                    slot = len(self.slots)
                    self.slots.append([[f32(0)] * 3 + [0, f32(0), f32(0)] for _ in range(6)])
                if self.last >= 0:
                    q = self.slots[self.last]
                    old = ([q[5][0], q[5][1], q[5][2]], [q[2][0], q[2][1], q[2][2]])
                    old_alpha = (q[5][3], q[2][3])
                else:
                    old = self.current
                    old_alpha = (self.alpha, self.alpha)
                if d < f32(1):
                    d2 = d * d
                    d3 = d2 * d
                    w1 = f32(0.5) * d + f32(0.75) * d2 - f32(0.25) * d3
                    w2 = f32(1) - f32(1.5) * d2 + f32(0.5) * d3
                    w3 = f32(-0.5) * d + f32(0.75) * d2 - f32(0.25) * d3
                    new = tuple([fresh[s][c] * w1 + self.current[s][c] * w2 + self.previous[s][c] * w3
                                 for c in range(3)] for s in range(2))
                    new_alpha = tuple(int(np.rint(d * f32(self.alpha - old_alpha[s]) + f32(old_alpha[s])))
                                      for s in range(2))
                else:
                    new = fresh
                    new_alpha = (self.alpha, self.alpha)
                u0 = f32(self.emitted) * f32(0.1)
                u1 = u0 + f32(0.1)

                def vert(p, a, u, v):
                    return [p[0], p[1], p[2], a, u, f32(v)]
                q = [vert(old[0], old_alpha[0], u0, 0), vert(old[1], old_alpha[1], u0, 1),
                     vert(new[1], new_alpha[1], u1, 1)]
                q += [list(q[0]), list(q[2]), vert(new[0], new_alpha[0], u1, 0)]
                self.slots[slot] = q
                self.last = slot
                self.emitted += 1
            self.previous = self.current
            self.current = fresh
        return finished


def path(t):
    """The two link points of a swinging blade at time t."""
    a = 2.5 * t
    hilt = (100.0 + 20.0 * math.cos(a), 50.0 + 20.0 * math.sin(a), -80.0 + 5.0 * t)
    tip = (100.0 + 90.0 * math.cos(a), 50.0 + 90.0 * math.sin(a), -95.0 + 5.0 * t)
    return hilt, tip


def scenario(out, kind, segments, fade_seconds, alpha, duration, steps):
    out.write("SCENARIO %d %d %.9g %d %.9g\n" % (kind, segments, fade_seconds, alpha, duration))
    t = 0.0
    p1, p2 = path(t)
    s = Streak(segments, fade_seconds, alpha, duration, p1, p2)
    out.write("START %r %r %r %r %r %r\n" % (*map(float, map(f32, p1)), *map(float, map(f32, p2))))
    for dt in steps:
        t += dt
        p1, p2 = path(t)
        p1 = tuple(float(f32(c)) for c in p1)
        p2 = tuple(float(f32(c)) for c in p2)
        finished = s.update(dt, p1, p2)
        out.write("STEP %r %r %r %r %r %r %r\n" % (float(f32(dt)), *p1, *p2))
        out.write("STATE %d %d %d\n" % (finished, len(s.slots), s.emitted))
        for slot, q in enumerate(s.slots):
            for i, v in enumerate(q):
                out.write("V %d %d %r %r %r %d %r %r\n" % (slot, i, float(v[0]), float(v[1]), float(v[2]), v[3],
                                                          float(v[4]), float(v[5])))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "w") as out:
        # Kind 3 (128 quads, 0.3 s fade, alpha 128) over 1 s: a few frames,
        # then one long step that passes the whole duration (every quad of
        # the old ones dead, the rest spread over d = 1/n .. 1), then fades.
        scenario(out, 3, 128, 0.3, 128, 1.0, [0.016, 0.016, 0.02, 2.0, 0.1, 0.1, 0.2])
        # Kind 1 (0.1 s fade, alpha 32): quads die while the streak still
        # emits, and their slots are taken again.
        scenario(out, 1, 128, 0.1, 32, 0.5, [0.05] * 14)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
