#!/usr/bin/env python3
"""Cinematic scripts: a writer of the wire form from the command table, the
records a decoder must make of them, and a numpy float32 model of the
camera tracks.

  cinematic.py write OUT SEED HEADER [COUNT]
      writes OUT.bin (the script) and OUT.json (its scenes, commands and
      position tokens) and prints the expected decoding, one line each:
        C opcode group scene time a b c d end      (hex words, end = byte offset)
        P token x y z|G end                       (G: z from the terrain)
        S scene start count
        U pool units (hex, joined)
  cinematic.py camera CASE OUT
      CASE is a named case or 'random:SEED'; writes OUT.bin (one scene 1 of
      camera keys) and prints 'F dt' then 'K px py pz lx ly lz fov flags'
      for every frame the model plays.
"""
import json
import random
import struct
import sys

import numpy as np

f32 = np.float32
DEG = f32(0.017453292)
TWO_PI = f32(6.2831855)
PI = f32(3.1415927)
FOV_DEFAULT = f32(1.3089969)

# The command table: opcode -> operands after the common head, as
# (slot, wire). Wires: u8, u16, u32; dist (two bytes, a float), deg16 and
# deg8 (signed degrees, an angle), str (NUL-terminated UTF-16).
COMMANDS = {
    1: [('A', 'u32')],
    10: [('A', 'u16')], 11: [('A', 'u16')], 12: [('A', 'u16'), ('B', 'u8')],
    13: [('A', 'u8'), ('B', 'u8'), ('C', 'u16')],
    14: [('A', 'u32'), ('B', 'u8')], 15: [('A', 'u32'), ('B', 'u32'), ('C', 'u8')],
    16: [('A', 'u32'), ('B', 'u8')], 17: [('A', 'u32'), ('B', 'u32'), ('C', 'u8')],
    18: [('A', 'u32'), ('B', 'u8')], 19: [('A', 'u32'), ('B', 'u32'), ('C', 'u8')],
    20: [('A', 'u16'), ('B', 'u16'), ('C', 'u16')],
    21: [('A', 'u8'), ('B', 'u32')], 22: [('A', 'u8'), ('B', 'u8'), ('C', 'u32')],
    23: [('A', 'dist'), ('B', 'deg16'), ('C', 'deg8'), ('D', 'u8')],
    24: [('D', 'u8')], 25: [('A', 'deg8'), ('B', 'u8')], 26: [('B', 'u8')],
    27: [('A', 'u32')], 28: [],
    29: [('A', 'u8'), ('B', 'u8')], 30: [('A', 'u8'), ('B', 'u8')],
    31: [('A', 'u8'), ('B', 'u8'), ('C', 'u8')], 32: [('B', 'u8')], 33: [('A', 'u8')],
    34: [('A', 'str'), ('B', 'u8')], 37: [('A', 'u32'), ('B', 'u8'), ('C', 'u16')],
    40: [('A', 'u32'), ('B', 'str')], 41: [('A', 'u32'), ('B', 'str'), ('C', 'str')],
    44: [('A', 'u32'), ('B', 'u8')],
    50: [('A', 'u32'), ('B', 'u32')], 51: [('A', 'u32'), ('B', 'u32')],
    52: [('A', 'u32'), ('B', 'u32'), ('C', 'u32')], 53: [('A', 'u32'), ('B', 'u32'), ('C', 'u32')],
    54: [('A', 'u32')], 55: [('A', 'u32'), ('B', 'u32')], 56: [('A', 'u32'), ('B', 'u32')],
    57: [('A', 'u32'), ('B', 'u32'), ('C', 'u8')], 58: [('A', 'u32'), ('B', 'u32')],
    76: [('A', 'str'), ('B', 'str'), ('C', 'u16')],
    82: [('A', 'u16')], 83: [('A', 'u8')], 84: [('A', 'u8'), ('B', 'u8')], 85: [('A', 'u16')],
    86: [('A', 'u8'), ('B', 'u8'), ('C', 'u8')], 89: [('A', 'u8')], 90: [('A', 'u8')],
}
WIDTH = {'u8': 1, 'u16': 2, 'u32': 4, 'dist': 2, 'deg16': 2, 'deg8': 1}
assert len(COMMANDS) + 2 == 49  # with the position tokens 8 and 9


def bits(x):
    return struct.unpack('<I', struct.pack('<f', float(f32(x))))[0]


def wrap(r):
    r = np.fmod(f32(r), TWO_PI)
    if r > PI:
        r = f32(r - TWO_PI)
    elif r < -PI:
        r = f32(r + TWO_PI)
    return f32(r)


def angle(raw, width):
    v = raw - (1 << (8 * width)) if raw >= 1 << (8 * width - 1) else raw
    return wrap(f32(v) * DEG)


def signed_float(raw):
    return f32(raw - (1 << 32) if raw >= 1 << 31 else raw)


def ms_time(ms):
    return f32(f32(ms) * f32(0.001))


class Writer:
    def __init__(self, header):
        self.header = header
        self.out = bytearray([header])

    def command(self, opcode, group, scene, ms, operands):
        """operands: slot -> raw value (int, or str for string operands)."""
        self.out.append(opcode)
        if self.header:
            self.out.append(group)
        self.out.append(scene)
        self.out += struct.pack('<I', ms)
        for slot, wire in COMMANDS[opcode]:
            v = operands[slot]
            if wire == 'str':
                self.out += v.encode('utf-16-le') + b'\0\0'
            else:
                self.out += v.to_bytes(WIDTH[wire], 'little')
        return len(self.out)

    def point(self, token, x, y, z=None):
        self.out += bytes([8 if z is not None else 9, token])
        for c in (x, y) + ((z,) if z is not None else ()):
            self.out += struct.pack('<i', c)
        return len(self.out)


def record(opcode, group, scene, ms, operands, pool):
    """The record a decoder makes: words of the slots A..D."""
    slots = {'A': 0, 'B': 0, 'C': 0, 'D': 0}
    for slot, wire in COMMANDS[opcode]:
        v = operands[slot]
        if wire == 'str':
            slots[slot] = len(pool)
            pool.extend(ord(ch) for ch in v)
            pool.append(0)
        elif wire == 'dist':
            slots[slot] = bits(f32(v))
        elif wire in ('deg16', 'deg8'):
            slots[slot] = bits(angle(v, WIDTH[wire]))
        else:
            slots[slot] = v
    return [opcode, group, scene, bits(ms_time(ms)), slots['A'], slots['B'], slots['C'], slots['D']]


def scene_table(commands):
    """One pass over the commands; a later run of a scene replaces the earlier."""
    if not commands:
        return []
    table = [[0, 0] for _ in range(max(c[2] for c in commands) + 1)]
    current = 0
    for i, c in enumerate(commands):
        if c[2] != current:
            table[current][1] = i - table[current][0]
            current = c[2]
            table[current][0] = i
    table[current][1] = len(commands) - table[current][0]
    return table


def random_text(g):
    return ''.join(chr(g.choice([g.randrange(0x20, 0x7F), g.randrange(0x100, 0xD800)]))
                   for _ in range(g.randrange(0, 12)))


def random_value(g, wire):
    if wire == 'str':
        return random_text(g)
    top = 1 << (8 * WIDTH[wire])
    return g.choice([0, 1, top - 1, g.randrange(top), g.randrange(min(top, 200))])


def write_script(path, seed, header, count):
    g = random.Random(seed)
    w = Writer(header)
    pool, expected, description = [], [], {'header': header, 'commands': [], 'points': []}
    scene = 0
    for _ in range(count):
        if g.random() < 0.1:
            token, x, y = g.randrange(256), g.randrange(-(1 << 31), 1 << 31), g.randrange(-5000, 5000)
            z = g.choice([None, g.randrange(-(1 << 31), 1 << 31)])
            end = w.point(token, x, y, z)
            zt = 'G' if z is None else '%08x' % bits(signed_float(z & 0xFFFFFFFF))
            expected.append('P %d %08x %08x %s %d' % (token, bits(signed_float(x & 0xFFFFFFFF)),
                                                     bits(signed_float(y & 0xFFFFFFFF)), zt, end))
            description['points'].append({'token': token, 'x': x, 'y': y, 'z': z})
            continue
        opcode = g.choice(sorted(COMMANDS))
        if g.random() < 0.25:
            scene = g.randrange(6)
        group = g.randrange(256) if header else 0
        ms = g.choice([0, g.randrange(60000), g.randrange(1 << 32)])
        operands = {slot: random_value(g, wire) for slot, wire in COMMANDS[opcode]}
        end = w.command(opcode, group, scene, ms, operands)
        rec = record(opcode, group, scene, ms, operands, pool)
        expected.append('C ' + ' '.join('%x' % v for v in rec) + ' %d' % end)
        description['commands'].append({'opcode': opcode, 'group': group, 'scene': scene, 'ms': ms,
                                        'operands': operands})
    with open(path + '.bin', 'wb') as f:
        f.write(w.out)
    with open(path + '.json', 'w') as f:
        json.dump(description, f, indent=1)
    commands = [[int(x, 16) for x in line.split()[1:9]] for line in expected if line[0] == 'C']
    for i, (start, n) in enumerate(scene_table(commands)):
        expected.append('S %d %d %d' % (i, start, n))
    expected.append('U ' + ''.join('%04x' % u for u in pool))
    print('\n'.join(expected))


# ---------------------------------------------------------------------------
# The camera tracks
# ---------------------------------------------------------------------------
START_ORBIT = (f32(500.0), f32(0.3), f32(-0.4), 0)
START_LOOK = (f32(10.0), f32(20.0), f32(30.0))


def ease_flags(e):
    if not e:
        return 0
    shape = e & 0x18
    return 0x20 | (0x01 if shape == 0x08 else 0x08 if shape else 0)


def orbit_flags(e):
    if not e:
        return 0
    turn = e & 6
    return ease_flags(e) | (0x02 if turn == 2 else 0x04 if turn else 0)


class Camera:
    """The script's three camera lists on its clock (no actors)."""

    def __init__(self, points):
        self.points = points
        self.clock = f32(0)
        self.orbit = list(START_ORBIT)
        self.fov = FOV_DEFAULT
        self.look = START_LOOK
        self.moving = False
        self.orbits, self.fovs, self.looks = [], [], []

    def play_scene1(self, commands):
        self.orbits.append({'t': self.clock, 'op': 23, 'f': 0, 'v': list(self.orbit)})
        self.fovs.append({'t': self.clock, 'op': 25, 'f': 0, 'v': self.fov})
        self.looks.append({'t': self.clock, 'op': 30, 'f': 0x80, 'p': self.look})
        for op, ms, a, b, c, d in commands:
            t = f32(self.clock + ms_time(ms))
            if op in (23, 24):
                v = [f32(a), angle(b, 2), angle(c, 1), d] if op == 23 else None
                self.orbits.append({'t': t, 'op': op, 'f': orbit_flags(d), 'v': v})
            elif op in (25, 26):
                self.fovs.append({'t': t, 'op': op, 'f': ease_flags(b), 'v': angle(a, 1) if op == 25 else None})
            else:
                self.looks.append({'t': t, 'op': op, 'f': ease_flags(b), 'token': a, 'p': None})

    def progress(self, k0, k1):
        u = f32((self.clock - k0['t']) / (k1['t'] - k0['t'])) if k0['t'] != k1['t'] else f32(1)
        if k1['f'] & 0x01:
            u = f32(u * u * u)
        elif k1['f'] & 0x08:
            u = np.power(u, f32(0.333))
        return u

    @staticmethod
    def lerp(a, b, u):
        return f32(a + f32(u * f32(b - a)))

    def drop(self, keys):
        while len(keys) > 1 and keys[1]['t'] <= self.clock:
            keys.pop(0)

    def resolve_orbit(self, k):
        if k['op'] == 24:
            k['op'], k['v'] = 23, list(START_ORBIT)
        k['f'] |= 0x80

    def step_orbit(self):
        self.drop(self.orbits)
        k0 = self.orbits[0]
        if not k0['f'] & 0x80:
            self.resolve_orbit(k0)
        if len(self.orbits) < 2 or not self.orbits[1]['f'] & 0x20:
            self.orbit = list(k0['v'])
            return
        k1 = self.orbits[1]
        if not k1['f'] & 0x80:
            self.resolve_orbit(k1)
        k0['v'][1] = wrap(k0['v'][1])
        k1['v'][1] = wrap(k1['v'][1])
        if not k1['f'] & 6:
            k1['f'] |= 0x04 if wrap(f32(k1['v'][1] - k0['v'][1])) > 0 else 0x02
        if k1['f'] & 0x04 and k1['v'][1] < k0['v'][1]:
            k1['v'][1] = f32(k1['v'][1] + TWO_PI)
        elif k1['f'] & 0x02 and k1['v'][1] > k0['v'][1]:
            k1['v'][1] = f32(k1['v'][1] - TWO_PI)
        u = self.progress(k0, k1)
        self.orbit = [self.lerp(k0['v'][i], k1['v'][i], u) for i in range(3)] + [k1['v'][3]]

    def step_fov(self):
        self.drop(self.fovs)
        k0 = self.fovs[0]
        for k in self.fovs[:2]:
            if k['op'] == 26:
                k['op'], k['v'] = 25, FOV_DEFAULT
        if len(self.fovs) >= 2 and self.fovs[1]['f'] & 0x20:
            self.fov = self.lerp(k0['v'], self.fovs[1]['v'], self.progress(k0, self.fovs[1]))
        else:
            self.fov = k0['v']
        if not (f32(0.5235988) <= self.fov <= f32(3.1415927)):
            self.fov = FOV_DEFAULT

    def resolve_look(self, k):
        if k['op'] == 32:
            k['p'] = START_LOOK
        elif k['op'] == 30:
            k['p'] = self.points.get(k['token'], self.look)
        k['f'] |= 0x80

    def step_look(self):
        self.drop(self.looks)
        k0 = self.looks[0]
        if not k0['f'] & 0x80:
            self.resolve_look(k0)
        self.moving = len(self.looks) >= 2 and bool(self.looks[1]['f'] & 0x20)
        if not self.moving:
            self.look = k0['p']
            return
        k1 = self.looks[1]
        if not k1['f'] & 0x80:
            self.resolve_look(k1)
        u = self.progress(k0, k1)
        self.look = tuple(self.lerp(k0['p'][i], k1['p'][i], u) for i in range(3))

    def advance(self, dt):
        self.clock = f32(self.clock + f32(dt))
        if self.orbits and self.orbits[0]['t'] <= self.clock:
            self.step_orbit()
        if self.fovs and self.fovs[0]['t'] <= self.clock:
            self.step_fov()
        if self.looks and self.looks[0]['t'] <= self.clock:
            self.step_look()

    def output(self):
        d, yaw, pitch = self.orbit[0], self.orbit[1], self.orbit[2]
        flat = f32(d * np.cos(pitch))
        pos = (f32(self.look[0] + f32(flat * np.cos(yaw))), f32(self.look[1] + f32(flat * np.sin(yaw))),
               f32(self.look[2] + f32(-d * np.sin(pitch))))
        fov = self.fov if f32(0.5235988) <= self.fov <= f32(2.3561945) else FOV_DEFAULT
        return pos, self.look, fov, 2 if self.moving else 0


def camera_case(name):
    """(position tokens {token: (x, y, z)}, commands (op, ms, a, b, c, d), frame times)."""
    frames = [0.25] * 12
    if name == 'turn-short':     # 170 to -170 degrees, ease 1: through 180
        return {}, [(23, 0, 300, 170, 0, 0), (23, 2000, 300, 0x10000 - 170, 0, 1)], frames
    if name == 'turn-negative':  # the same with ease 2: the long way through 0
        return {}, [(23, 0, 300, 170, 0, 0), (23, 2000, 300, 0x10000 - 170, 0, 2)], frames
    if name == 'yaw-wrap':       # 0x7FFF degrees on the wire
        return {}, [(23, 0, 250, 0x7FFF, 20, 0), (23, 1000, 250, 0, 20, 0x0D)], frames
    if name == 'fov-narrow':     # 20 degrees is put back to 75
        return {}, [(25, 0, 20, 0, 0, 0)], frames
    if name == 'fov-wide':       # 170 degrees stays in the track, handed out as 75
        return {}, [(25, 0, 0x100 - 86, 0, 0, 0), (25, 500, 90, 0x28, 0, 0)], frames
    g = random.Random(int(name.split(':')[1]))
    points = {t: (f32(g.randrange(-3000, 3000)), f32(g.randrange(-3000, 3000)), f32(g.randrange(-300, 300)))
              for t in g.sample(range(256), 4)}
    commands = []
    for _ in range(g.randrange(3, 14)):
        op = g.choice([23, 23, 23, 24, 25, 25, 26, 30, 30, 32])
        ms = g.randrange(0, 6000)
        ease = g.randrange(256) if g.random() < 0.8 else 0
        if op == 23:
            commands.append((op, ms, g.randrange(1, 2000), g.randrange(0x10000), g.randrange(256), ease))
        elif op == 24:
            commands.append((op, ms, 0, 0, 0, ease))
        elif op == 25:
            commands.append((op, ms, g.randrange(256), ease, 0, 0))
        elif op == 26:
            commands.append((op, ms, 0, ease, 0, 0))
        elif op == 30:
            token = g.choice(list(points) + [g.randrange(256)])
            commands.append((op, ms, token, ease, 0, 0))
        else:
            commands.append((op, ms, 0, ease, 0, 0))
    frames = [g.choice([0.0, 0.016, 0.1, 0.35, 1.0]) for _ in range(40)]
    return points, commands, frames


def write_camera(name, path):
    points, commands, frames = camera_case(name)
    w = Writer(0)
    for t, (x, y, z) in points.items():
        w.point(t, int(x), int(y), int(z))
    fields = {23: 'ABCD', 24: 'D', 25: 'AB', 26: 'B', 30: 'AB', 32: 'B'}
    for op, ms, a, b, c, d in commands:
        vals = dict(zip('ABCD', (a, b, c, d)))
        w.command(op, 0, 1, ms, {k: vals[k] for k in fields[op]})
    with open(path + '.bin', 'wb') as f:
        f.write(w.out)
    cam = Camera(points)
    cam.play_scene1(commands)
    lines = []
    for dt in frames:
        cam.advance(dt)
        pos, look, fov, flags = cam.output()
        lines.append('F %08x' % bits(dt))
        lines.append('K ' + ' '.join('%08x' % bits(v) for v in pos + tuple(look) + (fov,)) + ' %d' % flags)
    print('\n'.join(lines))


def main():
    if sys.argv[1] == 'write':
        write_script(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]),
                     int(sys.argv[5]) if len(sys.argv) > 5 else 60)
    elif sys.argv[1] == 'camera':
        write_camera(sys.argv[2], sys.argv[3])
    else:
        sys.exit('usage: cinematic.py write OUT SEED HEADER [COUNT] | camera CASE OUT')


if __name__ == '__main__':
    main()
