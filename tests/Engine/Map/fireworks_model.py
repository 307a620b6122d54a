#!/usr/bin/env python3
"""A model of the fireworks show, in single precision, over the same
process-wide 15-bit generator (state x 214013 + 2531011, value bits 16..30):
spawning with its three timers, flash and rocket emitters (rise, trail,
sphere and ring bursts from the palette), particle motion and removal, the
brightness of the fade-in and hold, and the one light.

  fireworks_model.py OUT SEED PALETTE VX VY VZ DT...

runs one frame per DT with view direction (VX, VY, VZ) and writes OUT:
"emitters n", "light taken", "light r g b a intensity", then per list
"list i n" and a line per particle "x y z size brightness b g r a owns".
A uniform U is rand / 32768; a range lo + (hi - lo) U; a direction three
values rand x 2 / 32767 - 1 (up, (0, 0, -1), when their squared length is
below 0.01). A rocket bursts once its rise timer reaches the rise time."""
import math
import sys

import numpy as np

F = np.float32
PI = F(3.14159265358979)
SKY = F(14036.0)
PALETTES = [
    [(255, 247, 16, 255), (233, 150, 0, 255), (255, 211, 0, 255), (0, 69, 238, 255), (0, 41, 200, 255),
     (0, 158, 247, 255)],
    [(90, 135, 33, 255), (230, 255, 7, 255), (63, 200, 76, 255), (6, 137, 41, 255), (131, 185, 44, 255),
     (144, 105, 163, 255)],
]
KINDS = [(F(5.0), F(1.0)), (F(3.0), F(0.25)), (F(3.0), F(0.5))]
WHITE = (255, 255, 255, 255)


class Rand:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def unit(self):
        return F(F(self.next()) / F(32768))

    def range(self, lo, hi):
        lo, hi = F(lo), F(hi)
        return F(lo + F(F(hi - lo) * self.unit()))

    def direction(self):
        v = [F(F(F(self.next()) * F(2)) / F(32767)) - F(1) for _ in range(3)]
        if F(F(F(v[0] * v[0]) + F(v[1] * v[1])) + F(v[2] * v[2])) < F(0.01):
            return [F(0), F(0), F(-1)]
        return v

    def sky(self):
        theta = self.range(-PI, 0)
        phi = self.range(F(PI / F(16)), F(F(F(2) * PI) / F(5)))
        return [F(SKY * F(np.cos(theta))), F(SKY * F(np.sin(theta))), F(F(-SKY) * F(np.sin(phi)))]


def unit(v):
    length = F(math.sqrt(float(F(F(F(v[0] * v[0]) + F(v[1] * v[1])) + F(v[2] * v[2])))))
    if not length > 0:
        return [F(0), F(0), F(0)]
    return [F(c / length) for c in v]


def particle(pos, life, start, end, color, fade, hold):
    return {"pos": list(pos), "vel": [F(0)] * 3, "acc": [F(0)] * 3, "age": F(0), "life": F(life),
            "start": F(start), "end": F(end), "color": color, "owns": 0, "fade": F(fade), "hold": F(hold)}


class Show:
    def __init__(self, rnd, palette):
        self.rnd = rnd
        self.palette = palette
        self.lists = [[], [], [], []]
        self.emitters = []
        self.timers = [F(0)] * 3
        self.taken = 0
        self.light = ((0, 0, 0, 0), F(0))

    def add(self, li, p, light):
        p["owns"] = 0
        if light and not self.taken:
            p["owns"], self.taken = 1, 1
        self.lists[li].append(p)

    def brightness(self, p, f):
        if p["fade"] != 0 and f < p["fade"]:
            return F(f / p["fade"])
        s = F(p["fade"] + p["hold"])
        if f < s:
            return F(1)
        return F(F(1) - F(F(f - s) / F(F(1) - s))) if s < 1 else F(0)

    def update(self, t, view):
        t = F(t)
        for kind in range(3):
            self.timers[kind] = F(self.timers[kind] - t)
            if self.timers[kind] > 0:
                continue
            u1, u2 = self.rnd.unit(), self.rnd.unit()
            a, b = KINDS[kind]
            self.timers[kind] = F(u2 * F(a + F(F(b - a) * u1)))
            e = {"kind": kind}
            if kind:
                e["target"] = self.rnd.sky()
                e["start"] = [e["target"][0], e["target"][1], F(0)]
                e["rise"], e["trail"] = F(0), F(0)
            if len(self.emitters) + 1 < 20:
                self.emitters.append(e)
        for li in self.lists:
            for i in range(len(li) - 1, -1, -1):
                p = li[i]
                p["age"] = F(p["age"] + t)
                if p["age"] > p["life"]:
                    if p["owns"]:
                        self.light = ((0, 0, 0, 0), F(0))
                        self.taken = 0
                    li[i] = li[-1]
                    li.pop()
                    continue
                p["pos"] = [F(p["pos"][k] + F(t * F(p["vel"][k] + F(F(F(0.5) * p["acc"][k]) * t))))
                            for k in range(3)]
                p["vel"] = [F(p["vel"][k] + F(p["acc"][k] * t)) for k in range(3)]
        alive = []
        for e in self.emitters:
            if self.emitter(e, t):
                alive.append(e)
        self.emitters = alive
        for li in self.lists:
            for p in li:
                if p["owns"]:
                    f = F(min(max(F(p["age"] / p["life"]), F(0)), F(1)))
                    self.light = (p["color"], F(self.brightness(p, f) * F(2)))

    def emitter(self, e, t):
        if e["kind"] == 0:
            self.add(0, particle(self.rnd.sky(), 0.6, 250, 5000, WHITE, 0.1, 0), True)
            return False
        e["rise"] = F(e["rise"] + t)
        k = min(F(e["rise"] / F(1)), F(1))
        pos = [F(e["start"][i] + F(F(e["target"][i] - e["start"][i]) * k)) for i in range(3)]
        e["trail"] = F(e["trail"] + t)
        if e["trail"] > F(F(1) / F(40)):
            e["trail"] = F(0)
            self.add(2, particle(pos, 2.0, 100, 2000, (255, 255, 255, 48), 0.1, 0.4), False)
        if e["rise"] < F(1):
            return True
        color = PALETTES[self.palette][self.rnd.next() % 6]
        target = e["target"]
        if e["kind"] == 2:
            for _ in range(99):
                p = particle(target, 2.0, 100, 1000, color, 0.1, 0.3)
                d = unit(self.rnd.direction())
                p["vel"] = [F(c * F(2000)) for c in d]
                self.add(1, p, False)
            self.add(1, particle(target, 2.0, 0, 0, color, 0.1, 0.3), True)
            return False
        u = self.rnd.unit()
        speed = F(F(1200) + F(F(1300) * u))
        n = unit(self.rnd.direction())
        fade = self.rnd.range(0.05, 0.15)
        hold = self.rnd.range(0.0, 0.6)
        self.add(0, particle(target, 0.6, 250, F(F(5000) * F(F(0.8) + F(F(0.7) * u))), WHITE, fade, hold), False)
        for _ in range(59):
            d = self.rnd.direction()
            dn = F(F(F(d[0] * n[0]) + F(d[1] * n[1])) + F(d[2] * n[2]))
            if dn >= F(0.95):
                d = self.rnd.direction()
                dn = F(F(F(d[0] * n[0]) + F(d[1] * n[1])) + F(d[2] * n[2]))
            across = unit([F(d[i] - F(dn * n[i])) for i in range(3)])
            p = particle(target, 2.0, 100, 500, color, 0.1, 0.3)
            p["vel"] = [F(c * speed) for c in across]
            self.add(0, p, False)
        self.add(0, particle(target, 2.0, 0, 0, color, 0.1, 0.3), True)
        return False


def main(argv):
    out, seed, palette = argv[1], int(argv[2]), int(argv[3])
    view = [F(float(v)) for v in argv[4:7]]
    show = Show(Rand(seed), palette)
    for dt in argv[7:]:
        show.update(float(dt), view)
    lines = ["emitters %d" % len(show.emitters), "light %d" % show.taken]
    color, intensity = show.light
    lines.append("color %d %d %d %d %r" % (color[0], color[1], color[2], color[3], float(intensity)))
    for i, li in enumerate(show.lists):
        lines.append("list %d %d" % (i, len(li)))
        for p in li:
            f = F(min(max(F(p["age"] / p["life"]), F(0)), F(1)))
            size = F(p["start"] + F(F(p["end"] - p["start"]) * f))
            lines.append("%r %r %r %r %r %d %d %d %d %d" % (
                float(p["pos"][0]), float(p["pos"][1]), float(p["pos"][2]), float(size),
                float(show.brightness(p, f)), p["color"][0], p["color"][1], p["color"][2], p["color"][3], p["owns"]))
    with open(out, "w") as f:
        f.write("".join(s + "\n" for s in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
