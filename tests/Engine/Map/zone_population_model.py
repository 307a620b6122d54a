#!/usr/bin/env python3
"""Model of the zone population, written from the description of the
population alone, over level ground with a few samples set apart: which
instances grow in a cell of a level, where, with which model, orientation
and scale.

Usage: zone_population_model.py IN.json OUT.json

IN holds the map rectangle, the zones (seed, height, definition, vertices,
the zone's tree nodes and coverage mask as the zones module stored them),
the definitions, the level ground's height and altitude, the height samples
that differ from it and the windows of
the five levels. OUT lists every populated cell of the windows, levels 4
down to 0, with its instances in candidate order:
k, model index, x, y, z, fx, fy, fz, ux, uy, uz, scale.

Float arithmetic that decides positions and scales is done in float32 in the
order the description gives, so positions and scales compare exactly. Where
a sample near an instance differs from the level ground, its altitude and
normal come from the terrain's float64 brute force (terrain_query_model.py):
the altitude of a disc of radius 1 and the normal of the cell's triangle
under the point.
"""

import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Terrain"))
from terrain_query_model import disc_altitude, inside2d, unit_normal  # noqa: E402

F = np.float32
SLOPE_LIMIT = F(2.9929001)  # n.z^2 against the horizontal part: about 30 degrees
STEEP_LIMIT = F(0.332929)   # about 60 degrees
PATTERN = [(0.6, 0.8), (0.8, 0.2), (0.4, 0.4), (0.0, 0.6), (0.2, 0.0)]
MODULUS = 2**31 - 1


def noise_table():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, '..', '..', '..', 'src', 'Engine', 'Map', 'ZnNoise.inc')
    values = []
    for line in open(path):
        line = line.strip()
        if line.startswith('//'):
            continue
        values += [F(v.strip().rstrip('f')) for v in line.split(',') if v.strip()]
    assert len(values) == 256
    return [values[r * 16:r * 16 + 16] for r in range(16)]


T = noise_table()


class ParkMiller:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF
        if self.state == 0:
            self.state = 123459876

    def next(self):
        self.state = self.state * 48271 % MODULUS
        return self.state

    def float(self):
        f = F(self.next() * 2.0**-31)
        return f if f < F(1) else F(np.nextafter(F(1), F(0)))


def noise(freq, a, b):
    u = F(a) * F(freq)
    w = F(b) * F(freq)
    fi = F(math.floor(u))
    fj = F(math.floor(w))
    i, j = int(fi), int(fj)
    t00, t01 = T[j % 16][i % 16], T[j % 16][(i + 1) % 16]
    t10, t11 = T[(j + 1) % 16][i % 16], T[(j + 1) % 16][(i + 1) % 16]
    du = F(u - fi)
    lower = F(t00 + F(du * F(t01 - t00)))
    upper = F(t10 + F(du * F(t11 - t10)))
    return F(lower + F(F(w - fj) * F(upper - lower)))


def side(node, px, py):
    sx, sy, dx, dy = node[0], node[1], node[2], node[3]
    return (px - sx) * dy - (py - sy) * dx


def contains_circle(zone, cx, cy, r):
    nodes = zone['nodes']
    stack = [zone['root']]
    while stack:
        k = stack.pop()
        while True:
            n = nodes[k]
            dx, dy = n[2], n[3]
            s = side(n, cx, cy)
            dist2 = s * s / (dx * dx + dy * dy)
            if dist2 < r * r:
                if n[4] < 0 or n[5] < 0:
                    return 0
                stack.append(n[4])
                stack.append(n[5])
                break
            if s > 0:
                if n[4] < 0:
                    break
                k = n[4]
            else:
                if n[5] < 0:
                    return 0
                k = n[5]
    return 1


def mask_value(zone, mx, my):
    x0, y0, x1, y1 = zone['mask']
    width = x1 - x0
    index = (my - y0) * width + (mx - x0)
    byte = zone['bytes'][index // 4]
    return (byte >> (6 - 2 * (index % 4))) & 3


def coverage(zone, level, x, y):
    if level == 0:
        cells = (x >> 1, y >> 1, (x >> 1) + 1, (y >> 1) + 1)
    else:
        d = 1 << (level - 1)
        cells = (d * x, d * y, d * x + d, d * y + d)
    x0, y0, x1, y1 = zone['mask']
    ix0, iy0 = max(cells[0], x0), max(cells[1], y0)
    ix1, iy1 = min(cells[2], x1), min(cells[3], y1)
    if ix0 >= ix1 or iy0 >= iy1:
        return 0
    inside = False
    for my in range(iy0, iy1):
        for mx in range(ix0, ix1):
            v = mask_value(zone, mx, my)
            if v == 1:
                return 1
            if v == 3:
                inside = True
    if not inside:
        return 0
    if (ix0, iy0, ix1, iy1) != cells:
        return 1
    return 3


class Model:
    def __init__(self, scene):
        self.rect = [F(v) for v in scene['rect']]
        self.zones = scene['zones']
        nodes = [tuple(float(F(v)) for v in n[:4]) + (n[4], n[5]) for n in scene['nodes']]
        for z in self.zones:
            z['nodes'] = nodes
        self.defs = scene['defs']
        self.ground = F(scene['ground'])
        # The terrain data's level ground, where instances stand.
        self.altitude = F(scene.get('altitude', 0.0))
        self.heights = {(h[0], h[1]): F(h[2]) for h in scene['heights']}
        self.columns = scene['columns']  # terrain cells across
        self.rows = scene['rows']
        self.windows = scene['windows']
        self.cells = {}  # (level, x, y) -> {k: instance}
        inv = F(1.0) / F(1536.0)
        minX, minY, maxX, maxY = self.rect
        self.part_cols = int(np.rint(F(maxX - minX) * inv))
        self.part_rows = int(np.rint(F(maxY - minY) * inv))
        self.zone_cells = []
        for z in self.zones:
            xs = [F(v[0]) for v in z['vertices']]
            ys = [F(v[1]) for v in z['vertices']]
            bx0, by0 = max(min(xs), minX), max(min(ys), minY)
            bx1, by1 = min(max(xs), maxX), min(max(ys), maxY)
            if bx0 >= bx1 or by0 >= by1:
                self.zone_cells.append(None)
                continue
            self.zone_cells.append((math.floor(F(bx0 - minX) * inv), math.floor(F(maxY - by1) * inv),
                                    math.ceil(F(bx1 - minX) * inv), math.ceil(F(maxY - by0) * inv)))

    def bounds(self, level):
        s = F(96 << level)
        return [int(np.rint(v / s)) for v in self.rect]

    def zones_of_cell(self, level, x, y):
        b = self.bounds(level)
        col = (x - b[0]) >> (4 - level)
        row = (b[3] - y - 1) >> (4 - level)
        out = []
        for z, r in zip(self.zones, self.zone_cells):
            if r and r[0] <= col < r[2] and r[1] <= row < r[3]:
                out.append(z)
        return out

    def in_window(self, level, x, y):
        w = self.windows[level]
        return w[0] <= x < w[2] and w[1] <= y < w[3]

    def blocked(self, px, py, h, level, x, y):
        for m in range(level + 1, 5):
            q = (x & 1) + 2 * (y & 1)
            x >>= 1
            y >>= 1
            b = self.bounds(m)

            def hits(inst):
                if inst is None:
                    return False
                dx, dy = px - inst['x'], py - inst['y']
                reach = F(inst['clearance'] + h)
                return F(F(dx * dx) + F(dy * dy)) < F(reach * reach)

            cell = self.cells.get((m, x, y), {}) if self.in_window(m, x, y) else {}
            if any(hits(i) for i in cell.values()):
                return True
            if q == 1 and b[1] < y and self.in_window(m, x, y - 1):
                if hits(self.cells.get((m, x, y - 1), {}).get(0)):
                    return True
            if q == 0 and b[0] < x and self.in_window(m, x - 1, y):
                if hits(self.cells.get((m, x - 1, y), {}).get(1)):
                    return True
        return False

    def height(self, c, r):
        return self.heights.get((c, r), self.ground)

    def ground_at(self, px, py):
        """(altitude, normal) of the terrain at the point."""
        minX, minY, maxX, maxY = (float(v) for v in self.rect)
        c, r = math.floor((float(px) - minX) / 96), math.floor((maxY - float(py)) / 96)
        cells = [(cc, rr) for rr in range(r - 1, r + 2) for cc in range(c - 1, c + 2)
                 if 0 <= cc < self.columns and 0 <= rr < self.rows]
        if all(self.height(cc + dc, rr + dr) == self.ground for cc, rr in cells for dc in (0, 1) for dr in (0, 1)):
            return self.altitude, [0.0, 0.0, -1.0]
        tris, under = [], None
        for cc, rr in cells:
            x, y = minX + 96.0 * cc, maxY - 96.0 * rr
            nw = (x, y, float(self.height(cc, rr)))
            ne = (x + 96.0, y, float(self.height(cc + 1, rr)))
            sw = (x, y - 96.0, float(self.height(cc, rr + 1)))
            se = (x + 96.0, y - 96.0, float(self.height(cc + 1, rr + 1)))
            for t in ((nw, ne, sw), (ne, se, sw)):
                t = np.array(t, dtype=np.float64)
                tris.append(t)
                if (cc, rr) == (c, r) and under is None and inside2d(t, np.array([float(px), float(py)])):
                    under = t
        _, altitude, _ = disc_altitude(np.array(tris), float(px), float(py), 1.0, False, (minX, minY, maxX, maxY))
        return F(altitude), list(unit_normal(under))

    def check(self, px, py, h, zh, flags):
        minX, minY, maxX, maxY = self.rect
        if px < minX or py < minY or px >= maxX or py >= maxY:
            return 2
        fx0 = max(F(px - h), minX)
        fx1 = min(F(F(px + h) + F(96)), maxX)
        fy0 = max(F(F(py - h) - F(96)), minY)
        fy1 = min(F(py + h), maxY)
        if fx0 >= fx1 or fy0 >= fy1:
            return 0
        c0 = math.floor(F(fx0 - minX) / F(96))
        c1 = min(math.ceil(F(fx1 - minX) / F(96)), self.columns)
        r0 = math.floor(F(maxY - fy1) / F(96))
        r1 = min(math.ceil(F(maxY - fy0) / F(96)), self.rows)
        if c0 >= c1 or r0 >= r1:
            return 0
        # The flat ground's one terrain type has no flags: nothing to reject
        # by type except a model that asks for type flag 0x40.
        if flags & 0x400:
            return 2
        if not flags & 0x1:
            for r in range(r0, r1):
                for c in range(c0, c1):
                    v = self.height(c, r)
                    if flags & 0x100:
                        if v < F(zh + F(120)):
                            return 2
                    elif flags & 0xC0:
                        if v < zh:
                            return 2
                    elif v > F(zh - F(16)):
                        return 2
        if flags & 0x18:
            n = self.ground_at(px, py)[1]
            flat, z2 = F(F(n[0] * n[0]) + F(n[1] * n[1])), F(n[2] * n[2])
            if flags & 0x10:
                if z2 < F(SLOPE_LIMIT * flat):
                    return 2
            elif not F(STEEP_LIMIT * flat) >= z2:
                return 2
        return 0  # no chunk is built: no point lies in full shadow

    def populate(self, level, x, y):
        s = F(96 << level)
        taken = {}
        for z in self.zones_of_cell(level, x, y):
            if z['def'] < 0:
                continue
            c = coverage(z, level, x, y)
            if c == 0:
                continue
            for e in self.defs[z['def']]['entries']:
                if e['level'] != level or not e['choices']:
                    continue
                self.run_item(z, e, c, level, x, y, s, taken)
        return taken

    def run_item(self, z, e, c, level, x, y, s, taken):
        seed = ((((((x << 4) ^ y) << 8) ^ level) << 12) ^ z['seed']) & 0xFFFFFFFF
        g = ParkMiller(seed)
        h = F(e['size'])
        j = F(F(F(0.4) * s) - F(F(2) * h))
        for k in range(5):
            if k in taken:
                continue
            t = e['noise']
            a, b = z['seed'] ^ x, z['seed'] ^ y
            if t == 0:
                v = g.float()
            elif t == 1:
                v = F(noise(0.5, a, b) + noise(0.125, a, b))
            elif t == 2:
                v = F(F(2) * noise(0.5, a, b))
            elif t == 3:
                v = F(F(2.5) * noise(0.5, a, b))
            else:
                v = F(1)
            if v > F(1):
                continue
            w = g.float()
            if not w <= F(v * F(e['density'])):
                continue
            if t == 4:
                ox = oy = F(h + j)
            else:
                ox = F(h + F(g.float() * j))
                oy = F(h + F(g.float() * j))
            px = F(F(F(s * F(x)) + F(s * F(PATTERN[k][0]))) + ox)
            py = F(F(F(s * F(y)) + F(s * F(PATTERN[k][1]))) + oy)
            if c != 3 and not contains_circle(z, float(px), float(py), float(h)):
                continue
            if level <= 3 and self.blocked(px, py, h, level, x, y):
                continue
            r = g.float()
            choices = [F(v) for v in e['choices']]
            index = next((i for i, cv in enumerate(choices) if cv >= r), len(choices) - 1)
            flags = e['flags'][index]
            zh = F(z['height'])
            if self.check(px, py, h, zh, flags) == 2:
                continue
            altitude, normal = self.ground_at(px, py)
            pz = zh if flags & 0x40 else altitude
            theta = F(g.float() * F(6.2831855))
            fwd, up = orient(flags, float(theta), normal)
            scale = F(1)
            if level >= 1 and e['sv'] != 0:
                f = g.float() if flags & 0x800 else F(F(2) * g.float())
                scale = F(F(np.rint(F(F(F(F(f - F(1)) * F(e['sv'])) + F(1)) * F(250)))) * F(0.004))
            taken[k] = {'k': k, 'model': index, 'x': px, 'y': py, 'z': pz, 'fwd': fwd, 'up': up,
                        'scale': scale, 'clearance': F(e['clearance'])}

    def run(self):
        out = []
        for level in range(4, -1, -1):
            w = self.windows[level]
            for y in range(w[1], w[3]):
                for x in range(w[0], w[2]):
                    taken = self.populate(level, x, y)
                    if taken:
                        self.cells[(level, x, y)] = taken
                        out.append({'level': level, 'x': x, 'y': y, 'inst': [
                            [i['k'], i['model'], float(i['x']), float(i['y']), float(i['z'])] + list(i['fwd']) +
                            list(i['up']) + [float(i['scale'])] for i in (taken[k] for k in sorted(taken))]})
        return out


def normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v] if n else [0.0, 0.0, 0.0]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def orient(flags, theta, n):
    d = [math.cos(theta), math.sin(theta), 0.0]
    if flags & 0x8:
        if n[0] or n[1]:
            return normalise([n[0], n[1], 0.0]), [0.0, 0.0, -1.0]
    elif flags & 0x24:
        if not flags & 0x4:
            n = normalise([0.35 * n[0], 0.35 * n[1], 0.35 * n[2] - 0.65])
        a = normalise(cross(n, d))
        b = normalise(cross(a, n))
        if any(a):
            return [b[1], a[1], n[1]], [b[2], a[2], n[2]]
    fwd = [math.cos(theta), math.sin(theta), 0.0] if theta != 0 else [0.0, 1.0, 0.0]
    return fwd, [0.0, 0.0, -1.0]


def main():
    scene = json.load(open(sys.argv[1]))
    with open(sys.argv[2], 'w') as out:
        for cell in Model(scene).run():
            out.write('%d %d %d %d\n' % (cell['level'], cell['x'], cell['y'], len(cell['inst'])))
            for i in cell['inst']:
                out.write(' '.join('%d' % v if n < 2 else '%.9g' % v for n, v in enumerate(i)) + '\n')


if __name__ == '__main__':
    main()
