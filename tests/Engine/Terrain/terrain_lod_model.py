"""A model of a terrain chunk's level of detail, written from its
description: the corner metric with the table square root and reciprocal,
the blended node metric, target sizes, coarsening by sibling families with
the unsigned byte difference, the roughness split, stamps and signatures in
32 bits, the finest selection, the update's rebuild queueing, the view
levels with their flag rules and the distance factor.

usage: terrain_lod_model.py OUT SEED CASES STEPS
Each case is a chunk (1, 1) of a 3 x 3 table with random origin, corner
heights, roughness bytes and neighbours (absent, built or not). Each step
sets a distance factor, rates the view level at some texture quality and
updates the selection for an eye, then clears the queued and first-shown
flags of every chunk as a rebuild would.
Writes records (name length u8, name, byte count u32, bytes) to OUT:
"in<k>": f32 originX, originY, corner heights[4]; u8 errors[341]; u8 pad[3];
u32 neighbour flags[4] (0xFFFFFFFF: no neighbour); then per step f32 eye[3],
factor; u32 quality.
"out<k>_<s>": f32 corner metrics[4], viewDistance; u32 level, view result,
chunk flags after the update, stamp, signature, active is previous;
u8 quadBits[172]; u32 rebuild count, then {cx, cy} pairs.
"""
import math
import random
import struct
import sys

import numpy as np

F = np.float32
MASK = 0xFFFFFFFF
ROUND_LIMIT = 4194303.0


def bits(v):
    return int(np.array([v], dtype=np.float32).view(np.uint32)[0])


def from_bits(b):
    return np.array([b & MASK], dtype=np.uint32).view(np.float32)[0]


# The reciprocal's table: 1 / (1 + (i + 0.5) / 256) as the bits that the
# exponent rebuild expects; the square root's: sqrt at each bucket's upper end.
RECIP = [(bits(1.0 / (1.0 + (i + 0.5) / 256.0)) - 0x3F000000) & MASK for i in range(256)]


def _sqrt_entry(j):
    m = 1.0 + ((j % 128) + 1) / 128.0
    if j < 128:
        m *= 2.0
    return (bits(math.sqrt(m)) - (0x3F000000 if j >= 128 else 0x3F800000)) & MASK


SQRT = [_sqrt_entry(j) for j in range(256)]


def fast_recip(x):
    a = bits(x)
    return from_bits(RECIP[(a >> 15) & 0xFF] - ((a & 0xFF800000) + 0x817FFFFF))


def fast_sqrt(x):
    a = bits(x)
    return from_bits(SQRT[(a >> 16) & 0xFF] + (((a >> 24) + 63) << 23))


# Quad-tree: size, top-left cell and touched chunk sides of every node.
SIZE, ORIGIN, EDGES = [0] * 1365, [None] * 1365, [0] * 1365
SIZE[0], ORIGIN[0] = 32, (0, 0)
for n in range(1, 1365):
    p, slot = (n - 1) // 4, (n - 1) % 4
    w = SIZE[p] // 2
    SIZE[n] = w
    ORIGIN[n] = (ORIGIN[p][0] + (w if slot & 1 else 0), ORIGIN[p][1] + (w if slot & 2 else 0))
for n in range(1365):
    (x, y), s = ORIGIN[n], SIZE[n]
    EDGES[n] = (x == 0) * 1 + (x + s == 32) * 2 + (y == 0) * 4 + (y + s == 32) * 8

THRESHOLDS = [F(1535.69287109375), F(1535.69287109375), F(3071.69287109375), F(3071.69287109375),
              F(3071.69287109375)]


class Box:
    def __init__(self):
        self.reset()

    def reset(self):
        self.full = False
        self.present = {0}
        self.stamp, self.signature = 1, 0

    def split(self, c):
        self.present.update(range(4 * c + 1, 4 * c + 5))
        self.stamp = (self.stamp + 3) & MASK
        self.signature = (self.signature + ((c ^ self.stamp) | (c << 16))) & MASK

    def is_split(self, c):
        return c <= 340 and (4 * c + 1) in self.present

    def set_full(self):
        self.full = True  # every byte set, the spare bits after node 1364 too
        self.present = set(range(1365))
        self.stamp, self.signature = 1024, MASK

    def copy(self):
        b = Box()
        b.present, b.stamp, b.signature, b.full = set(self.present), self.stamp, self.signature, self.full
        return b

    def quad_bytes(self):
        if self.full:
            return b"\xff" * 172
        out = bytearray(172)
        out[0] = 0xFF
        for k in self.present:
            if k:
                out[1 + (k - 1) // 8] |= 1 << ((k - 1) % 8)
        return bytes(out)


class State:
    inv = F(1.0)


def set_factor(factor):
    factor = F(factor)
    if not factor >= F(0.1):
        factor = F(0.1)
    State.inv = fast_recip(factor)


def corner_metrics(ch, eye):
    s = fast_recip(State.inv * F(5000.0))
    out = []
    for i in range(4):
        px = ch["ox"] + F(3072.0) if i & 1 else ch["ox"]
        py = ch["oy"] - F(3072.0) if i & 2 else ch["oy"]
        dx, dy, dz = eye[0] - px, eye[1] - py, eye[2] - ch["h"][i]
        d = fast_sqrt(dx * dx + dy * dy + dz * dz)
        d2 = d * d
        out.append((d2 * d2 * F(1e-13) + d) * s)
    return out


def node_metric(m, c):
    u, v = F(ORIGIN[c][0]) * F(0.03125), F(ORIGIN[c][1]) * F(0.03125)
    a = m[0] + u * (m[1] - m[0])
    b = m[2] + u * (m[3] - m[2])
    return a + v * (b - a)


def target_size(metric, size):
    # Eyes beyond the rounding's range count as the farthest eye.
    if not metric <= F(ROUND_LIMIT):
        metric = F(ROUND_LIMIT)
    n = int(math.floor(float(metric * F(0.6666667))))
    f = 1 << ((2 * n + 1).bit_length() - 1)
    return min(f, size)


def select(ch, eye):
    sel, prev, err = ch["sel"], ch["prev"], ch["err"]
    sel.reset()
    edges = 0
    m = corner_metrics(ch, eye)
    stack = [0]
    while stack:
        c = stack.pop()
        d = SIZE[c]
        assert d >= 2
        f = target_size(node_metric(m, c), d)
        q = c
        while SIZE[q] != f:
            q = 4 * q + 1
        while f < d:
            p = (q - 1) // 4
            diffs = [(err[p] - (0 if f == 1 else err[q + k])) & MASK for k in range(4)]
            if any(x > 6 for x in diffs):
                break
            f, q = f * 2, p
        if f == d and err[c] > 40:
            f = d // 2
        if f < d:
            if sel.is_split(c):
                continue
            sel.split(c)
            if not prev.is_split(c):
                edges |= EDGES[c]
            if d > 2:
                stack.extend([4 * c + 4, 4 * c + 3, 4 * c + 2, 4 * c + 1])
        elif prev.is_split(c):
            edges |= EDGES[c]
    changed = sel.stamp != prev.stamp or sel.signature != prev.signature
    return edges, changed


def update(ch, eye, neighbours, rebuild):
    ch["prev"] = ch["sel"].copy()
    if ch["flags"] & 0x4000:
        was_full = ch["prev"].signature == MASK
        ch["sel"].set_full()
        edges, changed = (0, False) if was_full else (15, True)
    else:
        edges, changed = select(ch, eye)
    if ch["flags"] & 0x1000:
        ch["flags"] &= ~0x1000
        changed = True
    if ch["flags"] & 0x800:
        edges = 15
    ch["active_prev"] = changed
    if changed and not ch["flags"] & 2:
        ch["flags"] |= 2
        rebuild.append((1, 1))
    for side in range(4):
        n = neighbours[side]
        if edges & (1 << side) and n is not None and n["flags"] & 0x10 and not n["flags"] & 2:
            n["flags"] |= 2
            rebuild.append(n["at"])


def view_level(ch, eye, quality):
    west, east = ch["ox"], ch["ox"] + F(3072.0)
    north, south = ch["oy"], ch["oy"] - F(3072.0)
    x, y = eye[0], eye[1]
    dx = x - east if x > east else west - x if x < west else F(0.0)
    dy = y - north if y > north else south - y if y < south else F(0.0)
    dist = max(dx, dy) * State.inv
    ch["dist"] = dist
    level = 0
    if dist != 0:
        beyond = max(dist - THRESHOLDS[quality], F(0.0)) * F(0.00032552084)
        level = min(3, math.ceil(float(beyond)))
    changed = level != ch["level"]
    ch["level"] = level
    fl = ch["flags"]
    finest = bool(fl & 0x4000)
    if quality >= 2:
        if level == 0:
            if not fl & 0x2000:
                fl |= 1
            fl |= 0x6000
            result = 0 if finest else 1
        else:
            fl &= ~0x6001
            result = 1 if finest else 2 if changed else 0
    else:
        if level == 0:
            fl = (fl & ~0x2001) | 0x4000
        else:
            fl &= ~0x6001
        result = 2 if changed else 0
    ch["flags"] = fl
    return result


def errors(rng):
    # Top-down: each child near its parent, mostly smoother (so families
    # often merge), sometimes rougher (the unsigned difference stops them).
    e = [0] * 341
    e[0] = rng.randint(0, 80)
    for n in range(1, 341):
        e[n] = max(0, min(255, e[(n - 1) // 4] - rng.randint(-3, 12)))
    if rng.random() < 0.3:
        e = [min(255, v + rng.randint(30, 50)) for v in e]
    return e


def eye_near(rng, ch):
    kind = rng.random()
    cx, cy = ch["ox"] + 1536, ch["oy"] - 1536
    if kind < 0.15:  # inside the chunk
        return [F(cx + rng.uniform(-1536, 1536)), F(cy + rng.uniform(-1536, 1536)), F(rng.uniform(-9000, 0))]
    if kind < 0.2:  # beyond the rounding's range
        return [F(rng.uniform(1e7, 1e9)), F(rng.uniform(-1e9, 1e9)), F(-500.0)]
    r = 10 ** rng.uniform(3.3, 5.5)  # mostly beyond level 0, where the distance decides
    a = rng.uniform(0, 2 * math.pi)
    return [F(cx + r * math.cos(a)), F(cy + r * math.sin(a)), F(rng.uniform(-5000, 2000))]


def write(out, name, data):
    out.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


def main():
    path, seed, cases, steps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(seed)
    np.seterr(over="ignore")
    with open(path, "wb") as out:
        for k in range(cases):
            ch = {"ox": F(rng.uniform(-20000, 20000)), "oy": F(rng.uniform(-20000, 20000)),
                  "h": [F(rng.uniform(-3000, 1000)) for _ in range(4)], "err": errors(rng),
                  "sel": Box(), "prev": Box(), "flags": 0xA10, "level": -1}
            nflags, neighbours = [], []
            for at in [(0, 1), (2, 1), (1, 0), (1, 2)]:
                kind = rng.random()
                if kind < 0.2:
                    nflags.append(MASK)
                    neighbours.append(None)
                else:
                    f = 0xA10 if kind < 0.8 else 0xA00
                    nflags.append(f)
                    neighbours.append({"flags": f, "at": at})
            plan = []
            for s in range(steps):
                if s and rng.random() < 0.3:
                    plan.append(plan[-1])  # the same eye and factor again
                    continue
                factor = rng.choice([0.05, 0.1, 0.5, 1.0, 1.0, 2.0, 10.0, rng.uniform(0.2, 12.0)])
                plan.append((eye_near(rng, ch), F(factor), rng.randint(0, 4)))
            data = struct.pack("<6f", ch["ox"], ch["oy"], *ch["h"]) + bytes(ch["err"]) + bytes(3)
            data += struct.pack("<4I", *nflags)
            for eye, factor, quality in plan:
                data += struct.pack("<4fI", *eye, factor, quality)
            write(out, "in%d" % k, data)
            for s, (eye, factor, quality) in enumerate(plan):
                set_factor(factor)
                result = view_level(ch, eye, quality)
                rebuild = []
                update(ch, eye, neighbours, rebuild)
                rec = struct.pack("<5f", *corner_metrics(ch, eye), ch["dist"])
                rec += struct.pack("<6I", ch["level"], result, ch["flags"], ch["sel"].stamp, ch["sel"].signature,
                                   int(ch["active_prev"]))
                rec += ch["sel"].quad_bytes() + struct.pack("<I", len(rebuild))
                for cx, cy in rebuild:
                    rec += struct.pack("<2I", cx, cy)
                write(out, "out%d_%d" % (k, s), rec)
                # What a rebuild does to the queued chunks.
                ch["flags"] &= ~0x802
                for n in neighbours:
                    if n is not None:
                        n["flags"] &= ~0x2
            set_factor(1.0)


if __name__ == "__main__":
    main()
