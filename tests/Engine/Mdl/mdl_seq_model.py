#!/usr/bin/env python3
"""A model of the sequence state machine of model instances, written from
the description of sequences, cross-fades, overlays, the seam blend of
loops and deformers, with every weight in IEEE single as the client
computes it.

It writes a random script of plays, overlays, deformer changes and frames
for the generated model "sequenced" (tests/worldgen/model.py), and after
every frame the state the instance must hold and the event windows it must
have fired:

  play INDEX FLAGS | byid ID FLAGS | overlay INDEX A D I O WBITS
  adddef ID WBITS FLAGS | remdef ID | phase ID FBITS | frame UNITS
  expect <state>        (after each frame)

Seconds are given as the bits of an IEEE single (A D I O, and the weight
and fraction), so both sides read the same number.

Usage: mdl_seq_model.py SEED OPERATIONS
"""
import os
import random
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
import model  # noqa: E402

f32 = np.float32
SEQ = model.SEQUENCED
PARTIALS = model.SEQUENCED_DEFORMERS
FALLBACKS = {15: 20, 25: 0xFFFFFFFF, 35: 99}
OVERLAY, DIRTY = 0x10000, 0x4000000


def bits(v):
    return struct.unpack("<I", struct.pack("<f", float(f32(v))))[0]


def units(seconds):
    u = float(f32(seconds)) * 100000.0
    if not u > 0:
        return 0
    return int(u) if u < 0x3FFFFFFF else 0x3FFFFFFF


def first_of(i):
    for n, q in enumerate(SEQ):
        if q[0] == i:
            return n
    return None


def find_by_id(i):
    n = first_of(i)
    if n is not None:
        return n
    fb = FALLBACKS.get(i)
    if fb is not None and fb != 0xFFFFFFFF:
        n = first_of(fb)
        if n is not None:
            return n
    return 0


def envelope(e, d, i, o):
    if e < i:
        return f32(1) - f32(i - e) / f32(i)
    if d - o < e:
        if o <= 0:
            return f32(0)
        v = f32(1) - f32(e + o - d) / f32(o)
        return v if v > 0 else f32(0)
    return f32(1)


class Inst:
    def __init__(self):
        self.cur = [0, SEQ[0][1], 0]  # flags, time, sequence index
        self.src = [0, 0, None]
        self.elapsed = 0
        self.weight = f32(0)
        self.duration = self.fin = self.fout = 0
        self.flags = 0
        self.defs = []  # [flags, time, sequence, bone, weight]
        self.events = []

    def env(self):
        return envelope(self.elapsed, self.duration, self.fin, self.fout)

    def start(self, n, f):
        if f & 0x10 and self.cur[2] == n:
            self.cur[0] = f
            self.flags |= DIRTY
            return
        if f & 0x2:
            self.elapsed = self.duration = 0
            self.weight = f32(0)
            self.flags &= ~OVERLAY
        elif self.flags & OVERLAY:
            p = self.env() * self.weight
            if p < 0.5:
                self.weight = f32(1) - p
                self.src = list(self.cur)
                self.duration = int(p * f32(0.2) * f32(100000))
                self.fin = 0
                self.fout = self.duration
        elif self.elapsed >= self.duration or self.env() * self.weight < 0.5:
            self.weight = f32(1)
            self.src = list(self.cur)
            self.duration, self.fin, self.fout, self.elapsed = 20000, 0, 20000, 0
        _, s, e, _ = SEQ[n]
        self.cur = [f, e if f & 1 else s, n]
        self.flags |= DIRTY

    def fire(self, n, a, b):
        if a < b:
            self.events.append((0, n, a, b))

    def advance_state(self, st, dt):
        n = st[2]
        if n is None:
            return False
        _, s, e, loop = SEQ[n]
        t = st[1]
        if st[0] & 0x8:
            return s != e
        if s == e:  # no length: the pose and time stay
            return False
        nt = t + dt
        if s <= nt < e:
            st[1] = nt
            self.fire(n, t, nt)
            self.events.append((1, n, t, nt)) if t < nt else None
            return True
        if st[0] & 0x4:
            st[1] = e
            if t >= e:
                return False
            self.fire(n, t, e)
            self.events.append((1, n, t, e))
            return True
        if not (0 <= loop < e - s):
            loop = 0
        ls = s + loop
        m = e - ls
        time = ls + (nt - ls) % m if nt >= e else e - (e - nt) % m
        st[1] = time
        self.fire(n, t, e)
        self.fire(n, ls, time)
        for a, b in ((t, e), (ls, time)):
            if a < b:
                self.events.append((1, n, a, b))
        return True

    def advance(self, dt):
        w = f32(0)
        if self.advance_state(self.cur, dt):
            self.flags |= DIRTY
        if self.flags & OVERLAY:
            self.elapsed += dt
            if 0 < self.elapsed < self.duration:
                w = self.env() * self.weight
                if self.advance_state(self.src, dt):
                    self.flags |= DIRTY
            else:
                self.elapsed = self.duration = 0
                self.flags &= ~OVERLAY
                w = f32(0)
        if not self.flags & OVERLAY:
            if self.duration:
                self.elapsed += dt
                if 0 < self.elapsed < self.duration:
                    w = self.env() * self.weight
                    if self.advance_state(self.src, dt):
                        self.flags |= DIRTY
                else:
                    self.duration = self.elapsed = 0
            n = self.cur[2]
            _, s, e, loop = SEQ[n]
            if loop >= e - s or loop < 0:
                loop = 0
            if self.duration == 0 and not self.cur[0] & 0x6 and loop == 0 and e - s > 20000:
                t = self.cur[1]
                if t - s < 10000:
                    self.src = [self.cur[0], e, n]
                    w = f32(0.5) - f32(t - s) * f32(0.00005)
                elif e - t < 10000:
                    self.src = [self.cur[0], s, n]
                    w = f32(0.5) - f32(e - t) * f32(0.00005)
                self.weight = f32(0)
        kept = []
        for d in self.defs:
            st = d[:3]
            if self.advance_state(st, dt):
                self.flags |= DIRTY
                kept.append(st + d[3:])
        self.defs = kept
        return w

    def overlay(self, n, a, d, i, o, w):
        if self.flags & OVERLAY:
            return
        _, s, e, _ = SEQ[n]
        self.elapsed = 0
        self.src = [0, min(a + s, e), n]
        self.weight = w
        self.duration, self.fin, self.fout = d, i, o
        self.flags |= OVERLAY | DIRTY

    def add_deformer(self, i, w, f):
        n = first_of(i)
        if n is None:
            return
        mine = [d for d in self.defs if d[2] == n]
        if mine:
            for d in mine:
                d[0] = f
                if not f & 0x10:
                    d[1] = SEQ[n][1]
            self.flags |= DIRTY
            return
        bones = next((b for sid, var, b in PARTIALS if sid == i and var == 0), None)
        if bones is None:
            return
        w = f32(min(max(w, f32(0)), f32(1)))
        for b in bones:
            self.defs.append([f, SEQ[n][1], n, b - 1, w])
        self.defs.sort(key=lambda d: d[3])  # stable

    def remove_deformer(self, i):
        n = first_of(i)
        if n is not None:
            self.defs = [d for d in self.defs if d[2] != n]

    def phase(self, i, fraction):
        n = first_of(i)
        if n is None:
            return
        fr = f32(min(max(fraction, f32(0)), f32(1)))
        _, s, e, _ = SEQ[n]
        for d in self.defs:
            if d[2] == n:
                d[1] = s + int(fr * f32(e - s))

    def state(self, w):
        src = -1 if self.src[2] is None else self.src[2]
        words = [self.cur[2], self.cur[1], self.cur[0], src, self.src[1], bits(self.weight), self.elapsed,
                 self.duration, self.fin, self.fout, 1 if self.flags & OVERLAY else 0,
                 1 if self.flags & DIRTY else 0, bits(w), len(self.defs)]
        for d in self.defs:
            words += [d[2], d[3], d[1], bits(d[4])]
        words.append(len(self.events))
        for k, n, a, b in self.events:
            words += [k, n, a, b]
        return " ".join(str(x) for x in words)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    rng = random.Random(int(argv[1]))
    inst = Inst()
    out = []
    for _ in range(int(argv[2])):
        r = rng.random()
        if r < 0.2:
            n, f = rng.randrange(len(SEQ)), rng.choice([0, 0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x14, 0x5, 0x12])
            out.append("play %d %d" % (n, f))
            inst.start(n, f)
        elif r < 0.3:
            i, f = rng.choice([10, 20, 30, 40, 50, 60, 15, 25, 35, 5, 99]), rng.choice([0, 0x2, 0x4, 0x10])
            out.append("byid %d %d" % (i, f))
            inst.start(find_by_id(i), f)
        elif r < 0.4:
            n = rng.randrange(len(SEQ))
            while True:
                secs = [f32(rng.randrange(0, 60000) / 1e5) for _ in range(4)]
                a, d, i, o = (units(x) for x in secs)
                if d >= i + o:
                    break
            w = f32(rng.choice([1.0, 0.25, 0.6, 0.9, rng.random() * 0.999 + 0.001]))
            if w <= 0:
                w = f32(0.5)
            out.append("overlay %d %s %d" % (n, " ".join(str(bits(x)) for x in secs), bits(w)))
            inst.overlay(n, a, d, i, o, w)
        elif r < 0.47:
            i, w = rng.choice([20, 50, 60, 10, 99]), f32(rng.choice([0.5, 1.0, 1.5, -0.2, 0.3]))
            f = rng.choice([0, 0x4, 0x8, 0x10])
            out.append("adddef %d %d %d" % (i, bits(w), f))
            inst.add_deformer(i, w, f)
        elif r < 0.5:
            i = rng.choice([20, 50])
            out.append("remdef %d" % i)
            inst.remove_deformer(i)
        elif r < 0.53:
            i, fr = rng.choice([20, 50]), f32(rng.choice([0.0, 0.5, 0.999, 1.2, -1.0, 0.3]))
            out.append("phase %d %d" % (i, bits(fr)))
            inst.phase(i, fr)
        else:
            dt = rng.choice([0, 1, 500, 1666, 5000, 9999, 10000, 15000, 20000, 35000, 100000, 250000])
            out.append("frame %d" % dt)
            inst.flags &= ~DIRTY
            inst.events = []
            w = inst.advance(dt)
            out.append("expect " + inst.state(w))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
