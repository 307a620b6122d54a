"""The sound system's volumes, group fades, voice headroom and listener
commits, written from its rules, for one device that is not the kit device
in software 3D mode and the default category (group 0, no limit).

Input (argv[1]): the start clock on the first line, then one operation a
line (levels as the C++ side passed them):
  play <id> <group> <loop> <3d> <movable> <x> <y> <z>   (3D: distance 10)
  eplay <id> <group> <loop> <pan given> <pitch given> <pan> <pitch>, then
        the volume, pitch and pan envelopes: a count and (value, time) pairs
  move <id> <x> <y> <z> | ivol <id> <level> | stop <id>
  vol <group> <level> | master <level> | fade <group> <ms> <level>
  listener <x> <y> <z> <facing index> | active <0|1> | background <0|1>
  quality <level> | update <ms>
Output after every update: "u <clock> <elapsed> <headroom> <commits> <x> <y>
<z>", "g" and the five group values, then "s <id> <attached> <voiced>
<volume> <pan> <frequency>" for every sound in play order.
"""
import sys

import numpy as np

F = np.float32
FACINGS = [(0.0, 1.0, 0.0), (1.0, 0.0, 0.0), (0.0, -1.0, 0.0), (-1.0, 0.0, 0.0)]
QUALITY = [  # fade interval, software listener interval, move threshold, voices
    (80, 200, 1296.0, 28), (60, 150, 900.0, 36), (40, 100, 576.0, 44), (30, 50, 324.0, 60), (20, 25, 144.0, 92)]
RANGE2 = 100.0 * 100.0 * 10.0 * 10.0  # (max factor x own distance)^2
RATE = 22050


def u32(v):
    return v & 0xFFFFFFFF


def i32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def clamp_level(v):
    if v != v or v < 0:
        return F(0)
    return F(1) if v > 1 else F(v)


def to_mb(level):
    level = F(level)
    if level < F(0.01):
        return -10000
    return int(F(np.log10(level)) * F(2000.0))


def to_volume(mb):
    return F(10.0 ** (mb * 0.0005))


class Sound:
    def __init__(self, sid, group, loop, d3, movable, pos):
        self.id, self.group, self.loop, self.d3, self.movable = sid, group, loop, d3, movable
        self.pos = pos
        self.attached, self.loaded, self.voiced, self.virtual = True, False, False, False
        self.instance_mb = 0
        self.final = 0
        self.pan_given = self.pitch_given = 0
        self.pan, self.pitch = F(0), F(0)
        self.offset = 0
        self.envelopes = {}  # kind -> [points, cursor, elapsed]
        self.last_step = 0
        self.device_pan, self.device_freq = F(0), RATE


def evaluate(envelope, integer):
    """The envelope's value at its elapsed time; True once on its last point."""
    points = envelope[0]
    while envelope[1] + 1 < len(points):
        (v0, t0), (v1, t1) = points[envelope[1]], points[envelope[1] + 1]
        if envelope[2] < t1:
            t = (float(envelope[2]) - float(t0)) / (float(t1) - float(t0))
            value = float(v0) + t * (float(v1) - float(v0))
            return (int(value) if integer else F(value)), False
        envelope[1] += 1
    return points[-1][0], True


class Model:
    def __init__(self, clock):
        self.clock = clock
        self.elapsed = 0
        self.quality = 2
        self.active, self.background = 1, 0
        self.headroom = F(1.0)
        self.group_mb = [-193] * 5
        self.fades = [dict(master=F(1), start=F(1), target=F(1), t0=clock, t1=clock, value=0, dirty=1)
                      for _ in range(5)]
        self.last_fade = u32(clock - QUALITY[2][0])
        self.listener = (0.0, 0.0, 0.0)
        self.facing = FACINGS[0]
        self.listener_set, self.dirty, self.last_commit = 1, 1, 0
        self.commits = 0
        self.committed = (0.0, 0.0, 0.0)
        self.sounds = []
        self.by_id = {}

    def row(self):
        return QUALITY[self.quality]

    def group_value(self, g):
        return self.fades[g]["value"] + self.group_mb[g]

    def final(self, s):
        if not self.active and not self.background:
            return -10000
        return max(-10000, min(0, self.group_value(s.group) + s.offset + s.instance_mb))

    def recompute(self, s):
        s.final = self.final(s)

    def in_range(self, s):
        if not s.d3:
            return True
        d = [F(s.pos[i]) - F(self.listener[i]) for i in range(3)]
        return F(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < F(RANGE2)

    def queued(self, s):
        return s.attached and not s.virtual

    # Loading happens in the update's cache step.
    def load(self, s):
        s.loaded = True
        if not s.loop and s.group <= 2 and clamp_level(to_volume(self.group_mb[s.group])) < F(0.01):
            s.attached = False  # the decode was refused: no voice
            return
        if s.d3 and s.loop:
            s.virtual = True
            return
        if s.d3 and not self.in_range(s):
            s.attached = False
            return
        s.voiced = True
        s.last_step = self.clock
        s.device_pan = s.pan if s.pan_given else F(0)
        s.device_freq = int(F(RATE) * s.pitch) if s.pitch_given else RATE
        self.recompute(s)
        if s.d3:
            self.dirty = 1

    def commit_if_due(self):
        since = u32(self.clock - self.last_commit)
        if since >= self.row()[1]:
            self.dirty = 1
        elif self.quality <= 1:
            self.dirty = 0
        if not (self.dirty and self.listener_set):
            return
        self.commits += 1
        self.committed = self.listener
        for s in self.sounds:
            if s.attached and s.loaded and s.d3 and s.loop:
                if self.in_range(s):
                    if s.virtual:
                        s.virtual = False
                        s.voiced = True
                        self.recompute(s)
                else:
                    s.virtual = True
                    s.voiced = False
        self.dirty = 0
        self.listener_set = 0
        self.last_commit = self.clock

    def fade_step(self):
        if u32(self.clock - self.last_fade) < self.row()[0]:
            return
        self.last_fade = self.clock
        for g, f in enumerate(self.fades):
            if not f["dirty"]:
                continue
            to_end, span = i32(f["t1"] - self.clock), i32(f["t1"] - f["t0"])
            if to_end >= 0 and span > 0:
                t = u32(self.clock - f["t0"]) / span
                level = float(clamp_level(float(f["start"]) + t * (float(f["target"]) - float(f["start"]))))
                f["value"] = to_mb(clamp_level(level * float(f["master"])))
            else:
                f["value"] = to_mb(clamp_level(float(f["target"]) * float(f["master"])))
                f["dirty"] = 0
            for s in self.sounds:
                if s.attached and s.group == g:
                    self.recompute(s)

    def envelope_step(self):
        for s in self.sounds:
            if not (s.attached and s.voiced and s.envelopes):
                continue
            if u32(self.clock - s.last_step) < self.row()[0]:
                continue
            step = u32(self.clock - s.last_step)
            s.last_step = self.clock
            for kind in ("volume", "pitch", "pan"):
                envelope = s.envelopes.get(kind)
                if envelope is None:
                    continue
                envelope[2] += step
                value, done = evaluate(envelope, kind == "volume")
                if done:
                    del s.envelopes[kind]
                if kind == "volume" and value != s.offset:
                    s.offset = value
                    self.recompute(s)
                elif kind == "pitch" and value != s.pitch:
                    s.pitch = F(value)
                    s.device_freq = int(F(RATE) * s.pitch)
                elif kind == "pan" and value != s.pan:
                    s.pan = F(value)
                    s.device_pan = s.pan

    def headroom_step(self):
        voices = sum(1 for s in self.sounds if self.queued(s))
        load = clamp_level(F(voices) / F(self.row()[3]))
        target = F(1) - load
        seconds = F(self.elapsed) * F(0.001)
        h = self.headroom
        if target - h > F(0.1):
            h = h + seconds * min(target - h, F(0.03))
        elif h - target > F(0.1):
            h = h - seconds * min(h - target, F(0.5))
        self.headroom = clamp_level(h)

    def update(self, ms):
        now = u32(self.clock + ms)
        self.elapsed = min(u32(now - self.clock), 200)
        self.clock = now
        for s in self.sounds:
            if s.attached and not s.loaded:
                self.load(s)
        self.commit_if_due()
        self.envelope_step()
        self.fade_step()
        self.headroom_step()

    def run(self, op, a):
        if op == "play":
            s = Sound(int(a[0]), int(a[1]), int(a[2]), int(a[3]), int(a[4]), tuple(float(v) for v in a[5:8]))
            self.sounds.append(s)
            self.by_id[s.id] = s
            self.recompute(s)
        elif op == "eplay":
            s = Sound(int(a[0]), int(a[1]), int(a[2]), 0, 0, (0.0, 0.0, 0.0))
            s.pan_given, s.pitch_given = int(a[3]), int(a[4])
            s.pan, s.pitch = F(a[5]), F(a[6])
            at = 7
            for kind in ("volume", "pitch", "pan"):
                n = int(a[at])
                pairs = a[at + 1:at + 1 + 2 * n]
                at += 1 + 2 * n
                if n:
                    points = [((int(pairs[2 * i]) if kind == "volume" else F(pairs[2 * i])), int(pairs[2 * i + 1]))
                              for i in range(n)]
                    s.envelopes[kind] = [points, 0, 0]
            for kind in ("pitch", "pan", "volume"):
                if kind in s.envelopes:
                    value, _ = evaluate(s.envelopes[kind], kind == "volume")
                    if kind == "pitch":
                        s.pitch = F(value)
                    elif kind == "pan":
                        s.pan = F(value)
                    else:
                        s.offset = value
            self.sounds.append(s)
            self.by_id[s.id] = s
            self.recompute(s)
        elif op == "move":
            s = self.by_id[int(a[0])]
            pos = tuple(float(v) for v in a[1:4])
            if s.attached and s.movable:
                d = [F(pos[i]) - F(s.pos[i]) for i in range(3)]
                if not F(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < F(self.row()[2]):
                    s.pos = pos
                    self.dirty = 1
        elif op == "ivol":
            s = self.by_id[int(a[0])]
            if s.attached:
                s.instance_mb = to_mb(clamp_level(float(F(a[1]))))
                self.recompute(s)
        elif op == "stop":
            s = self.by_id[int(a[0])]
            s.attached = s.voiced = False
        elif op == "vol":
            g, mb = int(a[0]), to_mb(clamp_level(float(F(a[1]))))
            if mb != self.group_mb[g]:
                self.group_mb[g] = mb
                for s in self.sounds:
                    if s.attached and s.group == g:
                        self.recompute(s)
        elif op == "master":
            for f in self.fades:
                f["master"] = clamp_level(float(F(a[0])))
                f["dirty"] = 1
        elif op == "fade":
            f = self.fades[int(a[0])]
            f.update(t0=self.clock, t1=u32(self.clock + int(a[1])), start=to_volume(f["value"]), target=F(a[2]),
                     dirty=1)
        elif op == "listener":
            pos, facing = tuple(float(v) for v in a[0:3]), FACINGS[int(a[3])]
            self.listener_set = 1
            d = [F(pos[i]) - F(self.listener[i]) for i in range(3)]
            moved = F(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > F(self.row()[2])
            dot = sum(facing[i] * self.facing[i] for i in range(3))
            if moved or abs(dot) < 0.97:
                self.listener, self.facing = pos, facing
        elif op == "active":
            self.active = int(a[0])
            for s in self.sounds:
                if self.queued(s):
                    self.recompute(s)
        elif op == "background":
            self.background = int(a[0])
        elif op == "quality":
            self.quality = int(a[0])
        elif op == "update":
            self.update(int(a[0]))
            return self.snapshot()
        return None

    def snapshot(self):
        lines = ["u %d %d %.6f %d %g %g %g" % (self.clock, self.elapsed, self.headroom, self.commits, *self.committed),
                 "g " + " ".join(str(self.group_value(g)) for g in range(5))]
        for s in self.sounds:
            lines.append("s %d %d %d %d %s %d" % (s.id, s.attached, s.voiced, s.final if s.voiced else 0,
                                                 "%.6g" % float(s.device_pan) if s.voiced else "0",
                                                 s.device_freq if s.voiced else 0))
        return "\n".join(lines)


def main():
    lines = open(sys.argv[1]).read().split("\n")
    model = Model(int(lines[0]))
    out = []
    for line in lines[1:]:
        if line:
            parts = line.split()
            shot = model.run(parts[0], parts[1:])
            if shot is not None:
                out.append(shot)
    print("\n".join(out))


main()
