#!/usr/bin/env python3
"""Writes data/fx_ref.txt: an independent single-precision model of the
effect geometry, written from the update rules (not from the C++), driven by
the same generator (state = state * 214013 + 2531011 mod 2^32, value
(state >> 16) & 0x7FFF) and the same scripted frame times as GrFxModelTest.

Sections (one value list per line, "name v0 v1 ..."):
  streak: the samples of one trail after ten frames, oldest first;
  lightning: the living bolts after seven updates, in array order;
  cloud: the living puffs after twelve updates, in array order;
  cloth: the particles of a 5 x 5 sheet after 60 steps with exact
         reciprocals (the cloth itself uses table reciprocals).

Run: /usr/bin/python3 make_fx_ref.py (needs numpy). Deterministic.
"""
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
F = np.float32


class Rand:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 214013 + 2531011) & 0xFFFFFFFF
        return (self.s >> 16) & 0x7FFF

    def frac(self):
        return F(self.next()) / F(32767)

    def sign(self):
        return F(self.next()) * F(2) / F(32767) - F(1)

    def range(self, lo, span):
        return lo if span == F(0) else lo + self.frac() * span

    def ball(self, span):  # minimum 0 only: no table square root here
        if span == F(0):
            return v3(0, 0, 0)
        while True:
            x = self.frac() * F(2) * span - span
            y = self.frac() * F(2) * span - span
            z = self.frac() * F(2) * span - span
            if x * x + y * y + z * z <= span * span:
                return np.array([x, y, z], dtype=F)


def v3(x, y, z):
    return np.array([x, y, z], dtype=F)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


# ---------------------------------------------------------------------------
# Streak
# ---------------------------------------------------------------------------
def streak():
    life, interval, scale = F(0.5), F(0.05), F(1)
    cap = int(math.ceil(float(life / interval))) + 3
    samples = []  # dicts, oldest first
    timer = F(0)
    stamp_total = F(0)
    first = True
    A0 = B0 = A1 = B1 = None
    dts = [0, 0.016, 0.033, 0.05, 0.1, 0.02, 0.3, 0.07, 0.0, 0.045]
    V0, V1 = v3(0.1, 0, 0), v3(0, 0.1, 0)
    for i, dt in enumerate(dts):
        t = F(dt)
        C0 = v3(F(math.cos(i * 0.3) * 2), F(math.sin(i * 0.3) * 2), F(0.1 * i))
        C1 = C0 * F(0.5)
        if first:
            first = False
            A0 = B0 = C0.copy()
            A1 = B1 = C1.copy()
        if len(samples) > 1:
            samples.pop()
        step = t / life
        k = 0
        while k < len(samples):
            s = samples[k]
            if k + 1 == len(samples) or samples[k + 1]["life"] > step:
                s["life"] = s["life"] - step if s["life"] - step > F(0) else F(0)
                s["p0"] = s["p0"] + s["v0"] * t
                s["p1"] = s["p1"] + s["v1"] * t
                k += 1
            else:
                samples.pop(0)
                if k > 0:
                    k -= 1
        timer = timer + t
        if timer > life:
            timer = timer - F(round(float((timer - life) / interval))) * interval
        while timer >= interval:
            stamp_total = stamp_total + interval
            timer = timer - interval
            sv = (t - timer) / t
            q = F(0.5) * sv
            w = F(0.75) * sv * sv - F(0.25) * sv * sv * sv
            ka, kb, kc = w - q, F(1) - F(2) * w, q + w
            p0 = A0 * ka + B0 * kb + C0 * kc
            p1 = A1 * ka + B1 * kb + C1 * kc
            s = {"p0": p0 + V0 * timer, "p1": p1 + V1 * timer, "v0": V0, "v1": V1,
                 "stamp": stamp_total, "life": F(1) - timer / life}
            samples.append(s)
            assert len(samples) <= cap
        A0, A1 = B0, B1
        B0, B1 = C0, C1
        samples.append({"p0": C0, "p1": C1, "v0": V0, "v1": V1, "life": F(1),
                        "stamp": stamp_total + timer})
    out = []
    for s in samples:
        out.append(list(s["p0"]) + list(s["p1"]) + [s["life"], s["stamp"]])
    return out


# ---------------------------------------------------------------------------
# Lightning
# ---------------------------------------------------------------------------
def lightning():
    r = Rand(12345)
    segs = 4
    amp = F(0.2)
    lmin, lmax = F(0.2), F(0.5)
    flicker = F(10)
    targets = [(v3(10, 0, 0), 2, F(0), F(1)), (v3(0, 10, 0), 0, F(0.5), F(0.5))]
    src = {"pos": v3(0, 0, 0), "shape": 1, "min": F(0), "span": F(0.3), "period": F(0.1), "mask": 3}
    src["timer"] = r.frac() * src["period"]
    bolts = []
    flick_timer = F(1) / flicker

    def scatter(shape, lo, span, facing):
        if shape == 0:
            angle = r.frac() * F(6.28318530718)
            rad = r.range(lo, span)
            return v3(rad * F(math.cos(angle)), rad * F(math.sin(angle)), 0)
        p = r.ball(span)
        if shape == 1 and dot(p, facing) < F(0):
            p = p * F(-1)
        return p

    def displace(p, a, b):
        while b - a > 1:
            n = b - a
            m = a + n // 2
            k = amp * (F(n) / F(segs))
            y = r.sign()
            x = r.sign()
            p[m][0] = (p[a][0] + p[b][0]) * F(0.5) + k * x
            p[m][1] = (p[a][1] + p[b][1]) * F(0.5) + k * y
            displace(p, a, m)
            a = m

    def zigzag(b):
        b["pts"] = [[F(0), F(0)] for _ in range(segs + 2)]
        displace(b["pts"], 0, segs + 1)
        b["tex"] = r.frac()

    def fire(mask):
        cand = mask & src["mask"]
        if not cand:
            return
        k = r.next() % bin(cand).count("1")
        for _ in range(k):
            cand &= cand - 1
        ti = (cand & -cand).bit_length() - 1
        tpos, tshape, tmin, tspan = targets[ti]
        b = {"age": F(0), "target": ti}
        b["end"] = tpos + scatter(tshape, tmin, tspan, src["pos"] - tpos)
        b["life"] = lmin if lmin == lmax else lmin + r.frac() * (lmax - lmin)
        b["start"] = src["pos"] + scatter(src["shape"], src["min"], src["span"], tpos - src["pos"])
        zigzag(b)
        bolts.append(b)

    updates = [(0.05, 3), (0.07, 1), (0.1, 3), (0.033, 2), (0.2, 3), (0.15, 3), (0.04, 3)]
    for dt, tmask in updates:
        dt = F(min(dt, 1.0))
        i = 0
        while i < len(bolts):
            bolts[i]["age"] = bolts[i]["age"] + dt
            if bolts[i]["age"] > bolts[i]["life"]:
                bolts[i] = bolts[-1]
                bolts.pop()
                continue
            i += 1
        flick_timer = flick_timer - dt
        if flick_timer <= F(0) and flicker > F(0):
            r.sign()  # the flicker offset
            flick_timer = F(1) / flicker
            for b in bolts:
                zigzag(b)
        src["timer"] = src["timer"] + dt
        while src["timer"] > src["period"]:
            src["timer"] = src["timer"] - src["period"]
            fire(tmask)
    out = []
    for b in bolts:
        row = list(b["start"]) + list(b["end"]) + [b["age"], b["life"], b["tex"]]
        for p in b["pts"]:
            row += p
        out.append(row)
    return out


# ---------------------------------------------------------------------------
# Cloud
# ---------------------------------------------------------------------------
def cloud():
    r = Rand(777)
    life_min, life_span = F(0.5), F(0.5)
    maxlife = life_min + life_span
    accel, drag, force = v3(0, 0, -1), F(0.3), v3(0, 0, 2)
    interval = F(0.05)
    spawn_span = F(0.5)
    base = v3(0, 0, 1)
    inherit = (F(0.5), F(0.5))
    radial = (F(1), F(1))
    randvel_span = F(0.2)
    mass = (F(1), F(1))
    pn, pd, friction = v3(0, 0, 1), F(0.5), F(0.1)
    puffs = []

    def advance(start, t):
        i = len(puffs)
        while i > start:
            i -= 1
            p = puffs[i]
            p["age"] = p["age"] + t
            if p["age"] > p["life"]:
                puffs[i] = puffs[-1]
                puffs.pop()
                continue
            op, ov = p["pos"].copy(), p["vel"].copy()
            a = p["acc"] - p["vel"] * drag
            dv = a * t
            p["pos"] = p["pos"] + (p["vel"] + dv * F(0.5)) * t
            p["vel"] = p["vel"] + dv
            before = dot(pn, op) + pd
            after = dot(pn, p["pos"]) + pd
            if before > F(0) and not after > F(0):
                f = before / (before - after)
                p["pos"] = op * (F(1) - f) + p["pos"] * f
                p["vel"] = ov * (F(1) - f) + p["vel"] * f
                if dot(pn, p["pos"] + p["vel"]) + pd > F(0):
                    p["vel"] = p["vel"] - pn * dot(p["vel"], pn)
                    ov = ov - pn * dot(ov, pn)
                    p["acc"] = p["acc"] - pn * dot(p["acc"], pn)
                p["vel"] = p["vel"] - pn * (F(2) * dot(p["vel"], pn))
                ov = ov - pn * (F(2) * dot(ov, pn))
                p["vel"] = p["vel"] * (F(1) - friction)
                ov = ov * (F(1) - friction)
                p["pos"] = p["pos"] + p["vel"] * ((F(1) - f) * t)

    def where(i):
        return v3(F(i * 0.1), F(math.sin(i * 0.2)), 0)

    em = {"timer": interval, "prev": where(0), "prevv": v3(0, 0, 0)}
    dts = [0.016, 0.05, 0.1, 0.033, 0.25, 0.02, 0.07, 0.12, 0.04, 0.06, 0.3, 0.016]
    for i, dt in enumerate(dts):
        dt = F(dt)
        pos = where(i + 1)
        advance(0, dt)
        if em["timer"] + dt < interval:
            em["timer"] = em["timer"] + dt
            continue
        vel = (pos - em["prev"]) / dt
        p0, t0, t1 = em["prev"], em["prevv"] * dt, vel * dt
        c1 = t0
        c2 = (pos - p0) * F(3) - t0 * F(2) - t1
        c3 = (p0 - pos) * F(2) + t0 + t1
        em["timer"] = em["timer"] + dt
        if em["timer"] > maxlife:
            em["timer"] = em["timer"] - F(round(float((em["timer"] - maxlife) / interval))) * interval
        while em["timer"] >= interval:
            em["timer"] = em["timer"] - interval
            s = (dt - em["timer"]) / dt
            at = p0 + (c1 + (c2 + c3 * s) * s) * s
            slope = c1 + (c2 * F(2) + c3 * (F(3) * s)) * s
            off = r.ball(spawn_span)
            v = base.copy()
            v = v + (slope * r.range(*inherit)) / dt
            v = v + off * r.range(*radial)
            v = v + r.ball(randvel_span)
            inv = F(1) / r.range(*mass)
            lifetime = r.range(life_min, life_span)
            acc = force * inv + accel
            variant = r.next() & 15
            puffs.append({"pos": at + off, "vel": v, "acc": acc, "age": F(0), "life": lifetime,
                          "variant": variant})
            advance(len(puffs) - 1, em["timer"])
        em["prev"], em["prevv"] = pos, vel
    return [list(p["pos"]) + list(p["vel"]) + [p["age"], p["life"], F(p["variant"])] for p in puffs]


# ---------------------------------------------------------------------------
# Cloth
# ---------------------------------------------------------------------------
def cloth():
    n = 5
    pos = np.array([[F(c), F(0), F(-r)] for r in range(n) for c in range(n)], dtype=F)
    prev = pos.copy()
    pinned = n
    cons = []
    for r_ in range(n):
        for c in range(n):
            i = r_ * n + c
            if c < n - 1:
                cons.append((i, i + 1, F(1)))
            if r_ < n - 1:
                cons.append((i, i + n, F(1)))
            if c < n - 1 and r_ < n - 1:
                cons.append((i, i + n + 1, F(math.sqrt(2))))
    cons.sort(key=lambda k: (k[0], k[1]))
    rest = pos[:pinned].copy()
    centre, radius = v3(2, 2.5, -2), F(1)
    step = F(1) / F(30)
    g = v3(0, 0, -9.8)
    kick = g * (step * step)
    for stepIndex in range(60):
        new = pos * F(2) - prev + kick
        prev, pos = pos, new
        for _ in range(4):
            for p, q, L in cons:
                d = pos[q] - pos[p]
                S = dot(d, d) + L * L
                c = min(F(2) * L / S, F(1))
                f = F(0.5) * c * (S / (F(2) * L) - L)
                pos[p] = pos[p] + d * f
                pos[q] = pos[q] - d * f
            for i in range(pinned, n * n):
                v = pos[i] - centre
                vs = dot(v, v)
                if vs < radius * radius:
                    pos[i] = centre + v * (radius / ((vs + radius * radius) / (F(2) * radius) + F(1e-8)))
            pos[:pinned] = rest
        if stepIndex == 0:
            prev = pos.copy()  # the first step places the cloth and starts it at rest
    return [list(p) for p in pos]


def main():
    with open(os.path.join(HERE, "data", "fx_ref.txt"), "w") as f:
        for name, rows in (("streak", streak()), ("lightning", lightning()), ("cloud", cloud()),
                           ("cloth", cloth())):
            for row in rows:
                f.write(name + " " + " ".join(repr(float(x)) for x in row) + "\n")


if __name__ == "__main__":
    main()
