"""A float32 model of the screen post-processing update, written from the
effect rules: the critically damped step, the master intensity's two steps
while active, the channels scaled by it and the frame effect bits.

Reads the case file the test wrote: operation lines, each "update" followed
by a "=" line of the outputs as 32-bit patterns; prints "ok N" when every
output matches bit for bit."""
import struct
import sys

import numpy as np

f32 = np.float32


def unhex(word):
    return np.frombuffer(struct.pack("<I", int(word, 16)), dtype=np.float32)[0]


def bits(x):
    return struct.unpack("<I", struct.pack("<f", float(f32(x))))[0]


def smooth(x, t, v, T, dt):
    w = f32(2.0) / T
    d = w * dt
    k = f32(1.0) / (f32(1.0) + d + f32(0.5) * d * d + f32(0.16666667) * d * d * d)
    c = x - t
    m = (v + w * c) * dt
    v = (v - w * m) * k
    x = t + (c + m) * k
    return f32(x), f32(v)


class Channel:
    def __init__(self, n):
        self.time = f32(1.0)
        self.value = [f32(0)] * n
        self.target = [f32(0)] * n
        self.velocity = [f32(0)] * n

    def step(self, dt):
        for i in range(len(self.value)):
            self.value[i], self.velocity[i] = smooth(self.value[i], self.target[i], self.velocity[i], self.time, dt)


def color(word):
    c = int(word, 16)
    return [f32((c >> s) & 0xFF) / f32(255.0) for s in (16, 8, 0)]


class PostProc:
    def __init__(self):
        self.master, self.bloom, self.dist = Channel(1), Channel(1), Channel(3)
        self.motion, self.tint, self.tcol = Channel(2), Channel(2), Channel(3)
        self.phase = f32(0)
        self.flags = 0
        self.mode = 0
        self.base = f32(0)
        self.dmotion = [f32(0), f32(1)]
        self.dtint = [f32(0), f32(1)]
        self.dcolor = [f32(1)] * 3
        self.bloom_out = f32(0)
        self.motion_out = [f32(0), f32(1)]
        self.tint_out = [f32(0), f32(1)]
        self.color_out = [f32(1)] * 3
        self.effects = 0

    def reset(self):
        self.mode, self.flags = 0, 0
        self.dmotion, self.dtint = [f32(0), f32(1)], [f32(0), f32(1)]
        self.master.target[0] = self.master.value[0] = f32(0)
        self.base = f32(0)
        self.dcolor = [f32(1)] * 3

    def update(self, dt):
        I = self.master
        self.effects = 0
        I.step(dt)
        if I.value[0] <= f32(1.0 / 512) and not I.target[0] > 0:
            self.flags = 0
            self.bloom_out = self.base
            self.motion_out = list(self.dmotion)
            self.tint_out = list(self.dtint)
        else:
            I.step(dt)
            i = I.value[0]
            if self.flags & 2:
                self.dist.step(dt)
                self.phase = f32(self.phase + dt * self.dist.value[2])
            if self.flags & 1:
                self.bloom.step(dt)
                self.bloom_out = f32(self.base + (self.bloom.value[0] - self.base) * i)
            else:
                self.bloom_out = self.base
            if self.flags & 4:
                self.motion.step(dt)
                self.motion_out = [f32(self.dmotion[k] + (self.motion.value[k] - self.dmotion[k]) * i) for k in range(2)]
            else:
                self.motion_out = list(self.dmotion)
            if self.flags & 8:
                self.tint.step(dt)
                self.tcol.step(dt)
                self.tint_out = [f32(self.dtint[k] + (self.tint.value[k] - self.dtint[k]) * i) for k in range(2)]
                self.color_out = [f32(self.color_out[k] + (self.tcol.value[k] - self.color_out[k]) * i) for k in range(3)]
            else:
                self.tint_out = list(self.dtint)
                self.color_out = list(self.dcolor)
        t = f32(1.0 / 512)
        if self.bloom_out > t:
            self.effects |= 1
        if self.motion_out[0] > t:
            self.effects |= 4
        if self.tint_out[0] > t or self.tint_out[1] < f32(0.98):
            self.effects |= 8

    def outputs(self):
        vals = [self.master.value[0], self.master.velocity[0], self.bloom_out] + self.motion_out + self.tint_out
        vals += self.color_out + [self.phase]
        return ["%08x" % bits(v) for v in vals] + ["%x" % self.flags, "%x" % self.effects]


def main():
    p = PostProc()
    checked = 0
    for n, line in enumerate(open(sys.argv[1]), 1):
        w = line.split()
        op, a = w[0], w[1:]
        if op == "fadein":
            p.master.target[0], p.master.time = f32(1), unhex(a[0])
        elif op == "fadeout":
            p.master.target[0] = f32(0)
            if unhex(a[0]) != 0:
                p.master.time = unhex(a[0])
            else:
                p.master.value[0] = f32(0)
        elif op == "base":
            p.mode, p.base = int(a[0]), unhex(a[1])
        elif op == "defaults":
            p.dcolor = color(a[0])
            p.dtint = [unhex(a[1]), unhex(a[2])]
        elif op == "bloom":
            p.bloom.target[0] = unhex(a[0])
            if not p.flags & 1:
                p.bloom.value[0] = p.base
                p.flags |= 1
        elif op == "distort":
            p.dist.target = [unhex(x) for x in a]
            if not p.flags & 2:
                p.dist.value = [f32(0), unhex(a[1]), unhex(a[2])]
                p.phase = f32(0)
                p.flags |= 2
        elif op == "motion":
            p.motion.target = [unhex(x) for x in a]
            if not p.flags & 4:
                p.motion.value = list(p.motion.target)
                p.flags |= 4
        elif op == "tint":
            p.tint.target = [unhex(a[1]), unhex(a[2])]
            p.tcol.target = color(a[0])
            if not p.flags & 8:
                p.tint.value = list(p.tint.target)
                p.tcol.value = list(p.tcol.target)
                p.flags |= 8
        elif op == "reset":
            p.reset()
        elif op == "update":
            p.update(unhex(a[0]))
        elif op == "=":
            want = p.outputs()
            if a != want:
                print("line %d: got %s, model %s" % (n, " ".join(a), " ".join(want)))
                return 1
            checked += 1
    print("ok %d" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
