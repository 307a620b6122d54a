#!/usr/bin/env python3
"""Sound scripts: an assembler and an interpreter of the byte code, and random
programs with the trace the interpreter gives for them.

The interpreter runs a script as the sound system does while sound is off:
every sound or music it starts gets a handle at once and has ended by the
next run. What it records is what the client's interpreter must match.

  sndscript.py asm FILE.vds 'TOKENS' ...     assembles each text of tokens into a script file
  sndscript.py programs DIR COUNT SEED         writes DIR/pN.vds and DIR/pN.trace
"""
import random
import struct
import sys


def F(x):
    """A single float (numpy only where the volume conversion needs it)."""
    return struct.unpack('<f', struct.pack('<f', float(x)))[0]


HALTED = 0xFFFFFFFF
MUSIC_VAR = 0x9735747C
MUSIC_KIND_VAR = 0x4DD95B92
CALLBACK_ID = 5
STRINGS = ['s0.mp3', 'sub/s1.mp3', '', 's3.mp3']
# Categories the programs use: id -> (volume group, 3D mode).
CATEGORIES = {11: (2, 1), 12: (3, 2), 13: (4, 7)}
OWNER_FLAGS = [0, 0x80000000, 0x2000 | 0x10000, 0x8000 | 0x80000000 | 0x2000 | 0x40 | 0x10]
MODE3D_FLAGS = [0, 0x1400, 0x1C00]
ENVELOPE_LIMIT = 4096

MNEMONICS = [
    'pushr', 'setr', 'push', 'drop', 'add', 'sub', 'less', 'jz', 'jnz', 'jmp', 'end', 'wait', 'random', 'play',
    'pan', 'volume', 'pitch', 'place', 'ignore', 'playtime', 'volenv', 'panenv', 'pitchenv', 'volmb', 'category',
    'musickind', 'music', 'waitsounds', 'eq', 'envpreset', 'musicon', 'musicstopall', 'musiccontext', 'raised',
    'musicvar', 'musicbit', 'meter', 'callback', 'musicfade', 'randomother', 'ne', 'fadegroup', 'envlevel',
    'distance', 'setlocal', 'getlocal', 'setglobal', 'getglobal',
]
assert len(MNEMONICS) == 48


def size_of(op):
    if op <= 1:
        return 2
    if op == 2:
        return 5
    if 7 <= op <= 9:
        return 3
    return 1


def i32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def u32(v):
    return v & 0xFFFFFFFF


def fbits(v):
    return struct.unpack('<I', struct.pack('<f', float(v)))[0]


def to_mb(level):
    import numpy as np
    level = np.float32(level)
    if level < np.float32(0.01):
        return -10000
    return int(np.float32(np.log10(level)) * np.float32(2000.0))


# ---------------------------------------------------------------------------
# Assembler and container
# ---------------------------------------------------------------------------
def assemble(tokens):
    """Tokens: a mnemonic, then its operand when it takes one (an integer or a
    label); 'name:' defines a label."""
    items, labels, at, i = [], {}, 0, 0
    while i < len(tokens):
        token = tokens[i]
        i += 1
        if token.endswith(':'):
            labels[token[:-1]] = at
            continue
        op = MNEMONICS.index(token)
        arg = None
        if size_of(op) > 1:
            arg = tokens[i]
            i += 1
        items.append((op, arg))
        at += size_of(op)
    out = bytearray()
    for op, arg in items:
        out.append(op)
        if arg is None:
            continue
        value = labels[arg] if arg in labels else int(arg, 0)
        if op <= 1:
            out.append(value & 0xFF)
        elif op == 2:
            out += struct.pack('<I', u32(value))
        else:
            out += struct.pack('<H', value & 0xFFFF)
    return bytes(out)


def container(code, strings=STRINGS):
    """A chunk container of type 8: the strings (chunk 1) and the code (chunk 2)."""
    out = bytearray(b'ffvr\x08')
    text = ''.join(s + '\0' for s in strings).encode('utf-16-le')
    for cid, data in ((1, text), (2, code)):
        if data is not None and len(data):
            out += struct.pack('<II', cid, len(data)) + data
    return bytes(out)


# ---------------------------------------------------------------------------
# The random generator: Park-Miller, multiplier 48271, by Schrage's method
# ---------------------------------------------------------------------------
class Random:
    M, A, Q, R = 2147483647, 48271, 44488, 3399
    DEFAULT = 0x075BD924

    def __init__(self, seed):
        self.state = seed or self.DEFAULT

    def next(self):
        hi, lo = divmod(self.state, self.Q)
        n = self.A * lo - self.R * hi
        if n < 0:
            n += self.M
        if n == 0:
            n = self.DEFAULT
        self.state = n
        return n

    def range(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)


# ---------------------------------------------------------------------------
# The interpreter
# ---------------------------------------------------------------------------
class Request:
    def __init__(self, flags):
        self.flags, self.volume, self.pan, self.pitch = flags, 0, F(0), F(0)
        self.distance, self.time, self.category = F(0), 0, 0
        self.venv, self.penv, self.panenv = [], [], []


class World:
    """What the scripts reach outside themselves."""

    def __init__(self):
        self.globals = {}
        self.callbacks = 0


class Context:
    def __init__(self, code, strings, owner, world, rng):
        self.code = bytes(code) + b'\x0a' if code else b''
        self.strings, self.world, self.rng = strings, world, rng
        self.base = (owner & (0x80000000 | 0x10000 | 0x8000 | 0x2000)) | 1
        self.r = Request(self.base)
        self.sounds, self.music = 0, False
        self.preset, self.mode3d, self.pc, self.depth = -1, 3, 0, 0
        self.stack, self.regs, self.locals = [0] * 32, [0] * 32, {}
        self.args = [0, 0, 0]
        self.plays = []

    # The operand stack.
    def push(self, v):
        if self.depth < 32:
            self.stack[self.depth] = i32(v)
            self.depth += 1

    def pop(self):
        if self.depth == 0:
            return self.stack[0]
        self.depth -= 1
        return self.stack[self.depth]

    def top_index(self):
        return self.depth - 1 if self.depth else 0

    def set_top(self, v):
        self.stack[self.top_index()] = i32(v)

    def top(self):
        return self.stack[self.top_index()]

    def pop_int(self, lo, hi):
        v = self.pop()
        return lo if v < lo or v > hi else v

    def pop_hundredths(self, lo, hi):
        v = F(F(self.pop()) * F(0.01))
        return F(lo) if v < F(lo) or v > F(hi) else v

    @staticmethod
    def append(env, value, time):
        # The client keeps at most ENVELOPE_LIMIT points an envelope.
        if len(env) >= ENVELOPE_LIMIT or (env and time < env[-1][1]):
            return
        if not env and time != 0:
            env.append((value, 0))
        env.append((value, time))

    def record(self, kind, index):
        r = self.r
        self.plays.append('P %s %s %08x %d %08x %08x %08x %d %08x V%s P%s N%s A%s' % (
            kind, self.strings[index] or '-', r.flags, r.volume, fbits(r.pan), fbits(r.pitch), fbits(r.distance),
            r.time, r.category, ''.join('(%d,%d)' % p for p in r.venv),
            ''.join('(%08x,%d)' % (fbits(v), t) for v, t in r.penv),
            ''.join('(%08x,%d)' % (fbits(v), t) for v, t in r.panenv),
            ','.join(str(a) for a in self.args) if kind == 'M' else '-'))

    def play_music(self, index, args):
        if not 0 <= index < len(self.strings):
            return
        self.r.flags = (self.r.flags & ~0xC) | 3
        self.args = [u32(a) for a in args]
        self.record('M', index)
        self.music = True

    def play_sound(self, index):
        r = self.r
        if r.flags & 0xF == 3:
            r.flags |= 0x10000000
            self.play_music(index, (0, 0, 0))
            return
        if self.mode3d == 3:
            mode = CATEGORIES.get(r.category, (0, 0))[1]
            self.mode3d = mode if mode < 3 else 0
            r.flags |= MODE3D_FLAGS[self.mode3d]
        if not 0 <= index < len(self.strings):
            return
        self.record('S', index)
        self.sounds += 1

    def run(self):
        # Sound is off: what the last run started has ended.
        self.sounds, self.music = 0, False
        code, r, count = self.code, self.r, 1
        while self.pc < len(code):
            pc = self.pc
            op = code[pc]
            size = size_of(op)
            if op >= 48 or pc + size > len(code):
                self.pc = HALTED
                break
            nxt = pc + size
            if op == 0:
                self.push(self.regs[code[pc + 1] if code[pc + 1] < 32 else 0])
            elif op == 1:
                self.regs[code[pc + 1] if code[pc + 1] < 32 else 0] = self.top()
            elif op == 2:
                self.push(struct.unpack('<i', code[pc + 1:pc + 5])[0])
            elif op == 3:
                self.pop()
            elif op in (4, 5, 6, 28, 40):
                a = self.pop()
                t = self.top()
                self.set_top({4: t + a, 5: t - a, 6: int(t < a), 28: int(t == a), 40: int(t != a)}[op])
            elif op in (7, 8, 9):
                target = struct.unpack('<H', code[pc + 1:pc + 3])[0]
                if op == 9 or ((self.pop() == 0) == (op == 7)):
                    nxt = target
            elif op == 10:
                nxt = HALTED
            elif op == 11:
                self.pc = nxt
                ms = self.pop()
                if ms < 1 or ms > 300000:
                    self.pc = HALTED
                    return 1
                return ms
            elif op == 12:
                a, b = self.pop(), self.pop()
                self.push(self.rng.range(min(a, b), max(a, b)))
            elif op == 13:
                self.play_sound(self.pop())
                r.flags = self.base
                r.venv, r.penv, r.panenv = [], [], []
            elif op == 14:
                r.pan = self.pop_hundredths(-1.0, 1.0)
                r.flags |= 0x100
            elif op == 15:
                r.volume = to_mb(self.pop_hundredths(0.0, 1.0))
                r.flags |= 0x80
            elif op == 16:
                r.pitch = self.pop_hundredths(0.2, 2.0)
                r.flags |= 0x200
            elif op == 17:
                a = self.pop()
                if a in (1, 2) and not r.flags & 0x100:
                    r.flags |= MODE3D_FLAGS[a]
            elif op == 18:
                self.pop_int(0, 4)
            elif op == 19:
                a = self.pop()
                r.time = u32(a)
                if a:
                    r.flags |= 0x4000
                elif not self.base & 0x80000000:
                    r.flags |= 0x10
            elif op == 20:
                r.flags |= 0x80080
                v = self.pop_int(-10000, 0)
                self.append(r.venv, v, u32(self.pop()))
            elif op == 21:
                r.flags |= 0x200100
                v = self.pop_hundredths(-1.0, 1.0)
                self.append(r.panenv, v, u32(self.pop()))
            elif op == 22:
                r.flags |= 0x100200
                v = self.pop_hundredths(0.2, 2.0)
                self.append(r.penv, v, u32(self.pop()))
            elif op == 23:
                r.volume = self.pop_int(-10000, 0)
                r.flags |= 0x80
            elif op == 24:
                r.flags = (r.flags & ~0xF) | 0x40000
                r.category = u32(self.pop())
                r.flags |= CATEGORIES.get(r.category, (0, 0))[0]
            elif op == 25:
                self.push(self.world.globals.get(MUSIC_KIND_VAR, 0))
            elif op == 26:
                index = self.pop()
                args = [self.pop(), self.pop(), self.pop()]
                self.play_music(index, args)
            elif op == 27:
                if self.sounds or self.music:
                    self.pc = pc
                    return 500
            elif op == 29:
                self.preset = self.pop()
            elif op == 30:
                self.push(0)  # music has ended with sound off
            elif op in (31, 36, 38):
                if op == 36:
                    r.flags |= 0x10000
                elif op == 38:
                    self.pop()
            elif op == 32:
                self.world.globals[MUSIC_KIND_VAR] = self.pop()
                self.world.globals[MUSIC_VAR] = 0
            elif op == 33:
                self.push(r.flags & 0x2000)
            elif op == 34:
                self.push(self.world.globals.get(MUSIC_VAR, 0))
            elif op == 35:
                a = self.pop()
                self.push((1 << (a & 31)) & u32(self.world.globals.get(MUSIC_VAR, 0)))
            elif op == 37:
                if u32(self.pop()) == CALLBACK_ID:
                    self.world.callbacks += 1
            elif op == 39:
                a, b, c = self.pop(), self.pop(), self.pop()
                lo, hi = min(a, b), max(a, b)
                v = self.rng.range(lo, hi)
                if v == c:
                    v += self.rng.range(1, max(hi - lo - 1, 1))
                    if v > hi:
                        v += lo - hi - 1
                self.push(v)
            elif op == 41:
                self.pop(), self.pop(), self.pop()
            elif op == 42:
                self.pop(), self.pop()
            elif op == 43:
                r.distance = F(F(self.pop()) * F(12.0))
            elif op == 44:
                vid = u32(self.pop())
                self.locals[vid] = self.pop()
            elif op == 45:
                self.push(self.locals.get(u32(self.pop()), 0))
            elif op == 46:
                vid = u32(self.pop())
                self.world.globals[vid] = self.pop()
            elif op == 47:
                self.push(self.world.globals.get(u32(self.pop()), 0))
            self.pc = nxt
            count += 1
            if count == 500:
                self.pc = HALTED
                break
        return 100 if self.sounds or self.music else 0

    def state(self, ret):
        r = self.r
        return 'R %d %08x %d S%s G%s %08x %d %08x %08x %08x %d %08x %d %d %d %d L%s' % (
            ret, u32(self.pc), self.depth, ','.join(str(v) for v in self.stack),
            ','.join(str(v) for v in self.regs), r.flags, r.volume, fbits(r.pan), fbits(r.pitch), fbits(r.distance),
            r.time, r.category, self.preset, self.mode3d, self.sounds, int(self.music),
            ''.join('(%08x=%d)' % (k, v) for k, v in sorted(self.locals.items())))


# ---------------------------------------------------------------------------
# Random programs
# ---------------------------------------------------------------------------
VALUES = [0, 1, 2, 3, -1, 5, 50, 100, 150, -150, 20, 200, 250, 300000, 300001, -10000, -20000, 11, 12, 13, 99,
          CALLBACK_ID, 0x7FFFFFFF, -0x80000000, 0x40000000, MUSIC_VAR, MUSIC_KIND_VAR, 31, 32, 40]


# The opcodes that start and shape sounds, drawn more often than the rest.
PLAYING = [0, 1, 4, 5, 6, 11, 12, 13, 13, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 26, 27, 28, 39, 40, 43, 44, 45,
           46, 47]


def random_program(g):
    """Mostly pushes of telling values followed by any opcode; jumps anywhere
    in the code, sometimes a byte that is no opcode, sometimes cut short."""
    n = g.randint(1, 60)
    ops = []
    for _ in range(n):
        for _ in range(g.choice([0, 1, 1, 2, 3])):
            ops.append((2, g.choice(VALUES) if g.random() < 0.8 else g.randint(-2 ** 31, 2 ** 31 - 1)))
        r = g.random()
        op = g.choice(PLAYING) if r < 0.5 else g.randrange(48) if r < 0.99 else g.randrange(48, 256)
        ops.append((op, g.choice(VALUES) if op == 2 else None))
    # Byte offsets of the instructions, for the jumps.
    offsets, at = [], 0
    for op, _ in ops:
        offsets.append(at)
        at += size_of(op) if op < 48 else 1
    out = bytearray()
    for op, arg in ops:
        out.append(op)
        if op >= 48:
            continue
        if op <= 1:
            out.append(g.choice([0, 1, 2, 31, 32, 200]))
        elif op == 2:
            out += struct.pack('<i', i32(arg))
        elif 7 <= op <= 9:
            target = g.choice(offsets) if g.random() < 0.9 else g.randrange(0, at + 8)
            out += struct.pack('<H', target)
    if g.random() < 0.1 and len(out) > 1:
        out = out[:-1]  # an instruction cut short
    return bytes(out)


def write_programs(folder, count, seed):
    g = random.Random(seed)
    for n in range(count):
        code = random_program(g)
        if n % 17 == 5:
            code = b''  # no code chunk
        owner = g.choice(OWNER_FLAGS)
        rseed = g.randrange(0, 1 << 32)
        world = World()
        ctx = Context(code, STRINGS, owner, world, Random(rseed))
        lines = ['H %08x %08x' % (owner, rseed)]
        for _ in range(6):
            ret = ctx.run()
            lines += ctx.plays
            ctx.plays = []
            lines.append(ctx.state(ret))
        lines.append('W %d%s' % (world.callbacks, ''.join(' %08x=%d' % (k, v) for k, v in sorted(world.globals.items()))))
        with open('%s/p%d.vds' % (folder, n), 'wb') as f:
            f.write(container(code))
        with open('%s/p%d.trace' % (folder, n), 'w') as f:
            f.write('\n'.join(lines) + '\n')


def main():
    if sys.argv[1] == 'asm':
        for path, text in zip(sys.argv[2::2], sys.argv[3::2]):
            with open(path, 'wb') as f:
                f.write(container(assemble(text.split())))
    elif sys.argv[1] == 'programs':
        write_programs(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))


if __name__ == '__main__':
    main()
