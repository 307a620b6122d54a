#!/usr/bin/python3
"""Golden outputs of the software device's programmable and fixed-function
vertex and pixel stages, from an independent numpy model.

Written from the published Direct3D 8 definitions: the vs_1_1 and ps_1_1
instruction pseudo-code (register ranges, modifiers, write masks,
co-issue, the matrix macros, the partial-precision expp/logp), the shader
token format, and the fixed-function lighting, vertex fog and
texture-coordinate generation equations. Never from the device's code.
The programs are assembled here from a small text form by an assembler of
the documented token layout.

Writes, beside this file:
  shader_cases.inc   the programs (token words), seeded inputs and the
                     expected outputs as C++ tables
  versions.txt       the Python, numpy and Pillow versions (shared with
                     make_goldens.py, which writes the same lines)

Needs Debian's python3-numpy; the tests only read the output.
Run: /usr/bin/python3 tests/Platform/D3d/golden/make_shader_goldens.py
"""
import math
import os
import platform
import re
import struct

import numpy as np
import PIL

HERE = os.path.dirname(os.path.abspath(__file__))
F = np.float32


def f32(x):
    return np.float32(x)


class Rng:
    """Seeded numbers; only the committed outputs matter."""

    def __init__(self, seed):
        self.g = np.random.default_rng(seed)

    def uniform(self, lo, hi, n=None):
        return self.g.uniform(lo, hi, n).astype(np.float32) if n else f32(self.g.uniform(lo, hi))

    def int(self, lo, hi):
        return int(self.g.integers(lo, hi + 1))

    def choice(self, seq):
        return seq[int(self.g.integers(0, len(seq)))]

    def colour(self):
        return int(self.g.integers(0, 1 << 32, dtype=np.uint64))


# ---------------------------------------------------------------------------
# The token format of Direct3D 8 shaders.
#   version   0xFFFE0000 | major << 8 | minor (vertex), 0xFFFF0000 | ... (pixel)
#   instruction: opcode in bits 0-15, bit 30 co-issue (pixel)
#   parameter:   bit 31 set, register number bits 0-10, relative address
#                bit 13, register type bits 28-30; destinations: write mask
#                bits 16-19, result modifier bits 20-23 (1 saturate), result
#                shift bits 24-27 (signed); sources: swizzle bits 16-23 (two
#                bits per component, x first), modifier bits 24-27
#   end       0x0000FFFF
# ---------------------------------------------------------------------------
OPCODES = {
    'nop': 0, 'mov': 1, 'add': 2, 'sub': 3, 'mad': 4, 'mul': 5, 'rcp': 6, 'rsq': 7, 'dp3': 8, 'dp4': 9,
    'min': 10, 'max': 11, 'slt': 12, 'sge': 13, 'exp': 14, 'log': 15, 'lit': 16, 'dst': 17, 'lrp': 18,
    'frc': 19, 'm4x4': 20, 'm4x3': 21, 'm3x4': 22, 'm3x3': 23, 'm3x2': 24, 'texcoord': 64, 'texkill': 65,
    'tex': 66, 'texbem': 67, 'texbeml': 68, 'texreg2ar': 69, 'texreg2gb': 70, 'texm3x2pad': 71,
    'texm3x2tex': 72, 'texm3x3pad': 73, 'texm3x3tex': 74, 'texm3x3spec': 76, 'texm3x3vspec': 77,
    'expp': 78, 'logp': 79, 'cnd': 80, 'def': 81,
}
# Destination and source counts of each instruction.
OPERANDS = {
    'nop': (0, 0), 'mov': (1, 1), 'add': (1, 2), 'sub': (1, 2), 'mad': (1, 3), 'mul': (1, 2), 'rcp': (1, 1),
    'rsq': (1, 1), 'dp3': (1, 2), 'dp4': (1, 2), 'min': (1, 2), 'max': (1, 2), 'slt': (1, 2), 'sge': (1, 2),
    'exp': (1, 1), 'log': (1, 1), 'lit': (1, 1), 'dst': (1, 2), 'lrp': (1, 3), 'frc': (1, 1), 'm4x4': (1, 2),
    'm4x3': (1, 2), 'm3x4': (1, 2), 'm3x3': (1, 2), 'm3x2': (1, 2), 'texcoord': (1, 0), 'texkill': (1, 0),
    'tex': (1, 0), 'texbem': (1, 1), 'texbeml': (1, 1), 'texreg2ar': (1, 1), 'texreg2gb': (1, 1),
    'texm3x2pad': (1, 1), 'texm3x2tex': (1, 1), 'texm3x3pad': (1, 1), 'texm3x3tex': (1, 1),
    'texm3x3spec': (1, 2), 'texm3x3vspec': (1, 1), 'expp': (1, 1), 'logp': (1, 1), 'cnd': (1, 3),
}
REG_TEMP, REG_INPUT, REG_CONST, REG_ADDR, REG_RAST, REG_ATTR, REG_TEXOUT = range(7)
REG_TEXTURE = REG_ADDR
SRCMOD = {'': 0, 'neg': 1, 'bias': 2, 'biasneg': 3, 'bx2': 4, 'bx2neg': 5, 'comp': 6}
SHIFTS = {'': 0, '_x2': 1, '_x4': 2, '_d2': 0xF}
COMPONENTS = 'xyzw'
COLOUR_COMPONENTS = 'rgba'


class Reg:
    """A parsed register reference."""

    def __init__(self, kind, num, relative=False):
        self.kind, self.num, self.relative = kind, num, relative


class Src:
    def __init__(self, reg, swizzle, mod):
        self.reg, self.swizzle, self.mod = reg, swizzle, mod


class Dst:
    def __init__(self, reg, mask):
        self.reg, self.mask = reg, mask


class Ins:
    def __init__(self, op, shift, sat, coissue, dst, srcs, values=None):
        self.op, self.shift, self.sat, self.coissue = op, shift, sat, coissue
        self.dst, self.srcs, self.values = dst, srcs, values


def parse_reg(text, pixel):
    m = re.fullmatch(r'c\[a0\.x\s*([+-]\s*\d+)?\]', text)
    if m:
        offset = int(m.group(1).replace(' ', '')) if m.group(1) else 0
        return Reg('c', offset, True)
    for name, kind in (('oPos', 'oPos'), ('oFog', 'oFog'), ('oD', 'oD'), ('oT', 'oT'), ('a', 'a'), ('r', 'r'),
                       ('v', 'v'), ('c', 'c'), ('t', 't')):
        if text.startswith(name):
            rest = text[len(name):]
            if kind in ('oPos', 'oFog'):
                assert rest == ''
                return Reg(kind, 0)
            return Reg(kind, int(rest))
    raise ValueError(text)


def parse_mask(text, pixel):
    if not text:
        return 0xF
    letters = COLOUR_COMPONENTS if pixel else COMPONENTS
    mask = 0
    for ch in text:
        mask |= 1 << letters.index(ch)
    return mask


def parse_src(text, pixel):
    text = text.strip()
    mod = ''
    if text.startswith('1-'):
        mod, text = 'comp', text[2:]
    neg = text.startswith('-')
    if neg:
        text = text[1:]
    suffix = ''
    for s in ('_bias', '_bx2'):
        if s in text:
            suffix = s[1:]
            text = text.replace(s, '')
    swz = [0, 1, 2, 3]
    m = re.fullmatch(r'(.+?)(?:\.([xyzwrgba]{1,4}))?', text)
    base, sw = m.group(1), m.group(2)
    if sw:
        idx = ['xyzw'.index(ch) if ch in 'xyzw' else 'rgba'.index(ch) for ch in sw]
        idx += [idx[-1]] * (4 - len(idx))
        swz = idx
    if suffix:
        mod = suffix + ('neg' if neg else '')
    elif neg:
        assert mod == ''
        mod = 'neg'
    return Src(parse_reg(base, pixel), swz, mod)


def parse_line(line, pixel):
    line = line.strip()
    coissue = line.startswith('+')
    if coissue:
        line = line[1:].strip()
    name, _, rest = line.partition(' ')
    shift, sat = '', False
    for s in ('_x2', '_x4', '_d2'):
        if s in name:
            shift, name = s, name.replace(s, '')
    if '_sat' in name:
        sat, name = True, name.replace('_sat', '')
    parts = [p.strip() for p in re.split(r',(?![^\[]*\])', rest)] if rest.strip() else []
    if name == 'def':
        return Ins('def', '', False, False, Dst(parse_reg(parts[0], pixel), 0xF), [],
                   [f32(float(p)) for p in parts[1:]])
    ndst, nsrc = OPERANDS[name]
    assert len(parts) == ndst + nsrc, line
    dst = None
    if ndst:
        base, _, mask = parts[0].partition('.')
        dst = Dst(parse_reg(base, pixel), parse_mask(mask, pixel))
    srcs = [parse_src(p, pixel) for p in parts[ndst:]]
    return Ins(name, shift, sat, coissue, dst, srcs)


def reg_code(reg, pixel):
    """Register type and number of the token format."""
    k = reg.kind
    if k == 'r':
        return REG_TEMP, reg.num
    if k == 'v':
        return REG_INPUT, reg.num
    if k == 'c':
        return REG_CONST, reg.num
    if k in ('a', 't'):
        return REG_ADDR, reg.num
    if k == 'oPos':
        return REG_RAST, 0
    if k == 'oFog':
        return REG_RAST, 1
    if k == 'oD':
        return REG_ATTR, reg.num
    if k == 'oT':
        return REG_TEXOUT, reg.num
    raise ValueError(k)


def encode(ins, pixel):
    words = [OPCODES[ins.op] | (0x40000000 if ins.coissue else 0)]
    if ins.op == 'def':
        t, n = reg_code(ins.dst.reg, pixel)
        words.append(0x80000000 | t << 28 | 0xF << 16 | n)
        words += [struct.unpack('<I', struct.pack('<f', float(v)))[0] for v in ins.values]
        return words
    if ins.dst:
        t, n = reg_code(ins.dst.reg, pixel)
        words.append(0x80000000 | t << 28 | (SHIFTS[ins.shift] & 0xF) << 24 | (1 if ins.sat else 0) << 20 |
                     ins.dst.mask << 16 | n)
    for s in ins.srcs:
        t, n = reg_code(s.reg, pixel)
        sw = sum(c << (2 * i) for i, c in enumerate(s.swizzle))
        words.append(0x80000000 | t << 28 | SRCMOD[s.mod] << 24 | sw << 16 | (0x2000 if s.reg.relative else 0) |
                     (n & 0x7FF))
    return words


def assemble(lines, pixel):
    program = [parse_line(l, pixel) for l in lines]
    words = [0xFFFF0101 if pixel else 0xFFFE0101]
    for ins in program:
        words += encode(ins, pixel)
    words.append(0x0000FFFF)
    return program, words


# ---------------------------------------------------------------------------
# vs_1_1, as the instruction reference defines each operation.
# ---------------------------------------------------------------------------
MACROS = ('m4x4', 'm4x3', 'm3x4', 'm3x3', 'm3x2')
FLT_MAX = f32(np.finfo(np.float32).max)
VS_CONSTANTS = 96


def masked_mantissa(x):
    """The reduced-precision result of expp/logp: low mantissa bits cleared."""
    bits = struct.unpack('<I', struct.pack('<f', float(x)))[0] & 0xFFFFFF00
    return f32(struct.unpack('<f', struct.pack('<I', bits))[0])


def dot(a, b, n):
    s = f32(0)
    for i in range(n):
        s = f32(s + f32(a[i] * b[i]))
    return s


class VsMachine:
    def __init__(self, inputs, constants):
        self.v = inputs
        self.c = constants  # VS_CONSTANTS rows
        self.r = np.zeros((12, 4), dtype=F)
        self.a0 = 0
        self.out = {k: np.zeros(4, dtype=F) for k in ('pos', 'fog', 'd0', 'd1')}
        for i in range(8):
            self.out['t%d' % i] = np.zeros(4, dtype=F)
        self.written = {k: 0 for k in self.out}

    def read(self, src, row=0):
        reg = src.reg
        if reg.kind == 'r':
            base = self.r[reg.num]
        elif reg.kind == 'v':
            base = self.v[reg.num]
        elif reg.kind == 'c':
            index = reg.num + row + (self.a0 if reg.relative else 0)
            # A relative read outside the constant registers gives 0.
            base = self.c[index] if 0 <= index < VS_CONSTANTS else np.zeros(4, dtype=F)
        else:
            raise ValueError(reg.kind)
        value = np.array([base[i] for i in src.swizzle], dtype=F)
        return -value if src.mod == 'neg' else value

    def write(self, dst, value):
        reg, mask = dst.reg, dst.mask
        if reg.kind == 'a':
            # vs_1_1 loads the address register with the floor of x.
            self.a0 = int(math.floor(float(value[0])))
            return
        if reg.kind == 'r':
            target = self.r[reg.num]
        else:
            key = {'oPos': 'pos', 'oFog': 'fog', 'oD': 'd%d' % reg.num, 'oT': 't%d' % reg.num}[reg.kind]
            target = self.out[key]
            self.written[key] |= mask
            if reg.kind == 'oD':  # colour outputs are clamped to 0..1
                value = np.clip(value, F(0), F(1))
        for i in range(4):
            if mask >> i & 1:
                target[i] = value[i]

    def run(self, program):
        for ins in program:
            op = ins.op
            if op == 'nop':
                continue
            a = self.read(ins.srcs[0])
            b = self.read(ins.srcs[1]) if len(ins.srcs) > 1 and op not in MACROS else None
            c = self.read(ins.srcs[2]) if len(ins.srcs) > 2 else None
            r = np.zeros(4, dtype=F)
            if op == 'mov':
                r = a
            elif op == 'add':
                r = a + b
            elif op == 'sub':
                r = a - b
            elif op == 'mul':
                r = a * b
            elif op == 'mad':
                r = (a * b) + c
            elif op == 'rcp':
                w = a[3]
                r[:] = F(1) if w == 1 else (F(np.inf) if w == 0 else f32(F(1) / w))
            elif op == 'rsq':
                w = abs(a[3])
                r[:] = F(1) if w == 1 else (F(np.inf) if w == 0 else f32(F(1) / np.sqrt(w)))
            elif op == 'dp3':
                r[:] = dot(a, b, 3)
            elif op == 'dp4':
                r[:] = dot(a, b, 4)
            elif op == 'min':
                r = np.where(a < b, a, b).astype(F)
            elif op == 'max':
                r = np.where(a >= b, a, b).astype(F)
            elif op == 'slt':
                r = np.where(a < b, F(1), F(0)).astype(F)
            elif op == 'sge':
                r = np.where(a >= b, F(1), F(0)).astype(F)
            elif op == 'exp':
                r[:] = np.exp2(a[3])
            elif op == 'log':
                w = abs(a[3])
                r[:] = np.log2(w) if w != 0 else -FLT_MAX
            elif op == 'lit':
                power = min(max(a[3], F(-127.9961)), F(127.9961))
                r[:] = (1, 0, 0, 1)
                if a[0] > 0:
                    r[1] = a[0]
                    if a[1] > 0:
                        r[2] = np.power(a[1], power)
            elif op == 'dst':
                r[:] = (1, a[1] * b[1], a[2], b[3])
            elif op == 'frc':
                r = (a - np.floor(a)).astype(F)
            elif op == 'expp':
                w = a[3]
                fl = np.floor(w)
                r[:] = (np.exp2(fl), w - fl, masked_mantissa(np.exp2(w)), 1)
            elif op == 'logp':
                w = abs(a[3])
                if w != 0:
                    bits = struct.unpack('<I', struct.pack('<f', float(w)))[0]
                    exponent = (bits >> 23) - 127
                    mantissa = struct.unpack('<f', struct.pack('<I', (bits & 0x7FFFFF) | 0x3F800000))[0]
                    r[:] = (exponent, mantissa, masked_mantissa(np.log2(w)), 1)
                else:
                    r[:] = (-FLT_MAX, 1, -FLT_MAX, 1)
            elif op in MACROS:
                width = int(op[1])
                rows = int(op[3])
                for row in range(rows):
                    r[row] = dot(a, self.read(ins.srcs[1], row), width)
            else:
                raise ValueError(op)
            self.write(ins.dst, r)


VS_INPUT_DECL = 16  # the test declares v0..v15 as FLOAT4


def vs_cases():
    rng = Rng(37001)
    cases = []

    def add(name, body, inputs=None, constants=None, tolerance=1e-5, partial=None):
        """A program of 'mov oPos, v0' then body. partial: output components
        (key, index) of reduced precision, compared within 2^-10 relative."""
        v = (inputs if inputs is not None else rng.uniform(-2, 2, (16, 4))).copy()
        # v0, the position, puts the vertex on the centre of pixel
        # (4 (n % 16) + 1, 4 (n / 16) + 1) of a 64x64 viewport when drawn.
        n = len(cases)
        v[0] = (float(4 * (n % 16) + 1) / 32 - 1, 1 - float(4 * (n // 16) + 1) / 32, 0.5, 1)
        c = np.zeros((VS_CONSTANTS, 4), dtype=F)
        if constants is not None:
            c[:len(constants)] = constants
        else:
            c[:16] = rng.uniform(-2, 2, (16, 4))
        program, words = assemble(['mov oPos, v0'] + body, pixel=False)
        m = VsMachine(v.astype(F), c)
        m.run(program)
        cases.append(dict(name=name, words=words, v=v.astype(F), c=c[:16].copy(), machine=m,
                          tolerance=tolerance, partial=partial or []))
        assert not c[16:].any()

    swizzles = ['', '.wzyx', '.yxwz', '.zzxy', '.x', '.w', '.yyww']
    masks = ['', '.x', '.yz', '.xzw', '.w']

    def operand(reg):
        neg = '-' if rng.int(0, 2) == 0 else ''
        return neg + reg + rng.choice(swizzles)

    # Each component-wise and dot-product instruction with random swizzles,
    # negations and write masks; masked-out components keep r0's old value.
    for op in ('mov', 'add', 'sub', 'mul', 'mad', 'dp3', 'dp4', 'min', 'max', 'slt', 'sge', 'dst'):
        for k in range(3):
            n = OPERANDS[op][1]
            regs = [rng.choice(['r1', 'r2', 'r3', 'c%d' % rng.int(0, 15)]) for _ in range(n)]
            # At most one constant per instruction.
            seen_c = False
            for i, r in enumerate(regs):
                if r.startswith('c'):
                    if seen_c:
                        regs[i] = 'r%d' % (i + 1)
                    seen_c = True
            body = ['mov r1, v1', 'mov r2, v2', 'mov r3, v3', 'mov r0, v4',
                    '%s r0%s, %s' % (op, rng.choice(masks), ', '.join(operand(r) for r in regs)),
                    'mov oT%d, r0' % rng.int(0, 7)]
            add('%s %d' % (op, k), body)
    # Equal operands: slt is false and sge true; min and max pick either.
    v = rng.uniform(-2, 2, (16, 4))
    v[2] = v[1]
    v[2][3] = -v[1][3]
    for op in ('slt', 'sge', 'min', 'max'):
        add('%s on equal operands' % op, ['mov r1, v1', '%s oT1, r1, v2' % op], inputs=v)

    # Scalar instructions read the replicated component of their swizzle.
    def scalar(op, values, label, partial=None):
        v = rng.uniform(-2, 2, (16, 4))
        for i, value in enumerate(values):
            v[1][3] = value
            body = ['mov r1, v1', '%s r0, r1.w' % op, 'mov oT%d, r0' % (i % 8)]
            add('%s %s %d' % (op, label, i), body, inputs=v.copy(),
                partial=[('t%d' % (i % 8), 2)] if partial else None)

    scalar('rcp', [0.37, -1.75, 1.0, 0.0, -0.0, 3.0e-3], 'of')
    scalar('rsq', [0.37, -1.75, 1.0, 0.0, -0.0, 9.5], 'of')
    scalar('exp', [0.37, -1.75, 0.0, 5.5, -9.25], 'of')
    scalar('log', [0.37, -1.75, 1.0, 0.0, 1000.0], 'of')
    scalar('expp', [0.37, -1.75, 0.0, 5.5, -9.25], 'of', partial=True)
    scalar('logp', [0.37, -1.75, 1.0, 0.0, 1000.0], 'of', partial=True)
    for i, value in enumerate([(0.37, 1.62), (-1.75, 3.5), (2.0, -0.25), (-0.001, 0.0)]):
        v = rng.uniform(-2, 2, (16, 4))
        v[1][:2] = value
        add('frc of %g %g' % value, ['mov r1, v1', 'frc r0.xy, r1', 'mov oT2.xy, r0'], inputs=v)
    # lit: (1, max(x, 0), x > 0 and y > 0 ? y^w : 0, 1), power within +-127.9961.
    for i, (x, y, w) in enumerate([(0.5, 0.7, 12.0), (0.5, 0.7, 0.0), (-0.5, 0.7, 3.0), (0.5, -0.2, 3.0),
                                   (0.5, 0.0, 0.0), (0.8, 0.96, 200.0), (0.8, 0.9, -2.5), (0.3, 0.999, -300.0),
                                   (0.6, 1.5, 200.0), (0.6, 0.5, -130.0)]):
        v = rng.uniform(-2, 2, (16, 4))
        v[1] = (x, y, rng.uniform(-1, 1), w)
        add('lit of %g %g %g' % (x, y, w), ['mov r1, v1', 'lit oT3, r1'], inputs=v)

    # The matrix macros read consecutive constants from their second source.
    for op, mask in (('m4x4', ''), ('m4x3', '.xyz'), ('m3x4', ''), ('m3x3', '.xyz'), ('m3x2', '.xy')):
        for k in range(2):
            base = rng.int(0, 12)
            add('%s %d' % (op, k), ['mov r1, v1', 'mov r0, v4', '%s r0%s, %sr1%s, c%d' % (
                op, mask, rng.choice(['', '-']), rng.choice(['', '.wzyx']), base), 'mov oT4, r0'])

    # Relative addressing: a0.x takes the floor; reads outside c0..c95 give 0.
    for k, (x, offset) in enumerate([(2.7, 1), (-0.5, 4), (7.0, 0), (-3.2, 2), (94.5, 1), (93.0, 3),
                                      (5.99, -6), (11.0, 4)]):
        v = rng.uniform(-2, 2, (16, 4))
        v[1][0] = x
        c = rng.uniform(-2, 2, (16, 4))
        sign = '+' if offset >= 0 else '-'
        add('relative c[a0.x %s %d] with a0 from %g' % (sign, abs(offset), x),
            ['mov a0.x, v1.x', 'mov oT5, c[a0.x %s %d]' % (sign, abs(offset)),
             'mov r2, v2', 'mad oT6, r2, c[a0.x %s %d].wzyx, v3' % (sign, abs(offset))], inputs=v, constants=c)

    # A matrix macro over relatively addressed rows, as skinning programs use.
    for k, x in enumerate([4.0, 9.6]):
        v = rng.uniform(-2, 2, (16, 4))
        v[2][0] = x
        add('m4x4 from c[a0.x + 2] with a0 from %g' % x, ['mov a0.x, v2.x', 'm4x4 oT0, v1, c[a0.x + 2]',
                                                           'm3x3 oT1.xyz, -v1.yzxw, c[a0.x + 1]'], inputs=v)

    # Outputs: colours clamped to 0..1, fog, every texture output, position.
    for k in range(3):
        add('outputs %d' % k, ['mov r1, v1', 'mul r2, v2, c1', 'mov oD0, r1', 'mov oD1.xzw, r2',
                               'add oFog.x, v3.y, c2', 'mov oT%d.yw, -r2' % rng.int(0, 7)] +
            ['mov oT%d, v%d' % (i, 5 + i) for i in range(8) if rng.int(0, 1)])
    add('nop changes nothing', ['mov r1, v1', 'nop', 'mov oT0, r1'])
    return cases


# ---------------------------------------------------------------------------
# ps_1_1, with the texture stages it reads and a constant-colour quad.
# ---------------------------------------------------------------------------
TEX_NONE, TEX_ARGB, TEX_V8U8, TEX_CUBE = 0, 1, 2, 3
TEX_EDGE = 4


def unpack_argb(c):
    return np.array([(c >> 16) & 255, (c >> 8) & 255, c & 255, (c >> 24) & 255], dtype=F) / F(255)


class Margin(Exception):
    """A sample too near a texel edge or a cube-face edge: drawn again."""


def texel_index(u):
    """Point sampling with WRAP: the texel whose square holds u."""
    s = float(u) * TEX_EDGE
    frac = s - math.floor(s)
    if not 0.15 < frac < 0.85 or not math.isfinite(s):
        raise Margin()
    return int(math.floor(s)) % TEX_EDGE


def sample(tex, coord):
    kind, texels = tex['kind'], tex['texels']
    if kind == TEX_NONE:
        return np.zeros(4, dtype=F)
    if kind == TEX_CUBE:
        x, y, z = (float(c) for c in coord[:3])
        mags = sorted([abs(x), abs(y), abs(z)], reverse=True)
        if mags[0] < 1.25 * mags[1]:
            raise Margin()
        axis = [abs(x), abs(y), abs(z)].index(mags[0])
        face = axis * 2 + (0 if (x, y, z)[axis] >= 0 else 1)  # +X -X +Y -Y +Z -Z
        return unpack_argb(texels[face])
    i = texel_index(coord[0])
    j = texel_index(coord[1])
    t = texels[j * TEX_EDGE + i]
    if kind == TEX_ARGB:
        return unpack_argb(t)
    du = max(-1.0, struct.unpack('b', bytes([t & 255]))[0] / 127.0)
    dv = max(-1.0, struct.unpack('b', bytes([(t >> 8) & 255]))[0] / 127.0)
    return np.array([du, dv, 1, 1], dtype=F)  # V8U8 reads (du, dv, 1, 1)


def apply_srcmod(value, mod):
    if mod == 'neg':
        return -value
    if mod == 'bias':
        return value - F(0.5)
    if mod == 'biasneg':
        return -(value - F(0.5))
    if mod == 'bx2':
        return F(2) * value - F(1)
    if mod == 'bx2neg':
        return -(F(2) * value - F(1))
    if mod == 'comp':
        return F(1) - value
    return value


class PsMachine:
    def __init__(self, case):
        self.case = case
        self.r = np.zeros((2, 4), dtype=F)
        self.t = np.zeros((4, 4), dtype=F)
        self.v = np.array([unpack_argb(case['diffuse']), unpack_argb(case['specular'])], dtype=F)
        self.c = np.clip(case['constants'], -1, 1).astype(F)  # ps 1.x constants lie in -1..1
        self.killed = False
        self.pad = {}

    def src(self, s, regs=None):
        r, t = regs if regs else (self.r, self.t)
        k = s.reg.kind
        base = {'r': r, 't': t, 'v': self.v, 'c': self.c}[k][s.reg.num]
        value = np.array([base[i] for i in s.swizzle], dtype=F)
        return apply_srcmod(value, s.mod).astype(F)

    def coords(self, stage):
        return self.case['coords'][stage]

    def texture_op(self, ins):
        op, m = ins.op, ins.dst.reg.num
        tex = self.case['textures']
        if op == 'tex':
            self.t[m] = sample(tex[m], self.coords(m))
        elif op == 'texcoord':
            c = self.coords(m)
            self.t[m] = (np.clip(c[0], 0, 1), np.clip(c[1], 0, 1), np.clip(c[2], 0, 1), 1)
        elif op == 'texkill':
            if (self.coords(m)[:3] < 0).any():
                self.killed = True
        elif op in ('texbem', 'texbeml'):
            src = self.src(ins.srcs[0])
            b = self.case['bump'][m]  # M00 M01 M10 M11 LSCALE LOFFSET
            c = self.coords(m)
            u = f32(c[0] + f32(f32(b[0] * src[0]) + f32(b[2] * src[1])))
            v = f32(c[1] + f32(f32(b[1] * src[0]) + f32(b[3] * src[1])))
            value = sample(tex[m], (u, v))
            if op == 'texbeml':
                lum = f32(src[2] * b[4] + b[5])
                assert 0 <= lum <= 1  # cases keep the luminance within 0..1
                value = np.array([value[0] * lum, value[1] * lum, value[2] * lum, value[3]], dtype=F)
            self.t[m] = value
        elif op in ('texreg2ar', 'texreg2gb'):
            src = self.src(ins.srcs[0])
            uv = (src[3], src[0]) if op == 'texreg2ar' else (src[1], src[2])
            self.t[m] = sample(tex[m], uv)
        elif op in ('texm3x2pad', 'texm3x3pad'):
            self.pad[m] = dot(self.coords(m), self.src(ins.srcs[0]), 3)
        elif op == 'texm3x2tex':
            uv = (self.pad[m - 1], dot(self.coords(m), self.src(ins.srcs[0]), 3))
            self.t[m] = sample(tex[m], uv)
        elif op in ('texm3x3tex', 'texm3x3spec', 'texm3x3vspec'):
            n = np.array([self.pad[m - 2], self.pad[m - 1], dot(self.coords(m), self.src(ins.srcs[0]), 3)],
                         dtype=F)
            if op == 'texm3x3tex':
                vec = n
            else:
                if op == 'texm3x3spec':
                    e = self.c[ins.srcs[1].reg.num][:3]
                else:  # the eye ray sits in the fourth coordinates of the three rows
                    e = np.array([self.coords(m - 2)[3], self.coords(m - 1)[3], self.coords(m)[3]], dtype=F)
                # R = 2 N (N.E) / (N.N) - E
                vec = F(2) * n * (dot(n, e, 3) / dot(n, n, 3)) - e
            self.t[m] = sample(tex[m], vec)
        else:
            raise ValueError(op)

    def arith(self, ins, regs):
        op = ins.op
        s = [self.src(x, regs) for x in ins.srcs]
        if op == 'mov':
            out = s[0]
        elif op == 'add':
            out = s[0] + s[1]
        elif op == 'sub':
            out = s[0] - s[1]
        elif op == 'mul':
            out = s[0] * s[1]
        elif op == 'mad':
            out = s[0] * s[1] + s[2]
        elif op == 'lrp':
            out = s[0] * s[1] + (F(1) - s[0]) * s[2]
        elif op == 'cnd':
            out = np.where(s[0] > F(0.5), s[1], s[2])
        elif op == 'dp3':
            out = np.full(4, dot(s[0], s[1], 3), dtype=F)
        else:
            raise ValueError(op)
        out = out.astype(F) * F({'': 1, '_x2': 2, '_x4': 4, '_d2': 0.5}[ins.shift])
        # Every result lies in the +-1 range of ps 1.x; _sat narrows it to 0..1.
        return np.clip(out, 0, 1) if ins.sat else np.clip(out, -1, 1)

    def store(self, ins, value):
        reg = ins.dst.reg
        target = self.r[reg.num] if reg.kind == 'r' else self.t[reg.num]
        for i in range(4):
            if ins.dst.mask >> i & 1:
                target[i] = value[i]

    def run(self, program):
        i = 0
        while i < len(program):
            ins = program[i]
            if ins.op == 'def':
                self.c[ins.dst.reg.num] = np.clip(np.array(ins.values, dtype=F), -1, 1)
            elif ins.op == 'nop':
                pass
            elif ins.op.startswith('tex'):
                self.texture_op(ins)
            else:
                # A co-issued pair reads the registers as they were before both.
                group = [ins]
                while i + 1 < len(program) and program[i + 1].coissue:
                    i += 1
                    group.append(program[i])
                regs = (self.r.copy(), self.t.copy())
                results = [(g, self.arith(g, regs)) for g in group]
                for g, value in results:
                    self.store(g, value)
            i += 1
        return np.clip(self.r[0], 0, 1)


def rgba_to_argb_bytes(c):
    b = [int(math.floor(float(x) * 255 + 0.5)) for x in c]
    return b[3] << 24 | b[0] << 16 | b[1] << 8 | b[2]


def ps_cases():
    rng = Rng(37002)
    cases = []

    def texture(kind):
        if kind == TEX_ARGB:
            return dict(kind=kind, texels=[rng.colour() for _ in range(16)])
        if kind == TEX_V8U8:
            return dict(kind=kind, texels=[rng.int(0, 0xFFFF) for _ in range(16)])
        if kind == TEX_CUBE:
            return dict(kind=kind, texels=[rng.colour() for _ in range(6)] + [0] * 10)
        return dict(kind=TEX_NONE, texels=[0] * 16)

    def add(name, lines, kinds=(TEX_ARGB, TEX_ARGB, TEX_NONE, TEX_NONE), setup=None):
        for attempt in range(200):
            case = dict(name=name, diffuse=rng.colour(), specular=rng.colour(),
                        coords=rng.uniform(-1.5, 1.5, (4, 4)), constants=rng.uniform(-1.25, 1.25, (8, 4)),
                        textures=[texture(k) for k in kinds],
                        bump=np.array([list(rng.uniform(-0.5, 0.5, 4)) + [0.0, 0.0] for _ in range(4)], dtype=F))
            if setup:
                setup(case)
            program, words = assemble(lines, pixel=True)
            m = PsMachine(case)
            try:
                colour = m.run(program)
            except Margin:
                continue
            case.update(words=words, killed=m.killed, want=rgba_to_argb_bytes(colour))
            cases.append(case)
            return
        raise RuntimeError('no case away from texel edges: ' + name)

    inputs = ['v0', 'v1', 'c%d' % rng.int(0, 7), 't0', 't1', 'r1']
    modifiers = ['', '-', '1-', '_bias', '_bx2', '-_bx2', '-_bias', '.a']

    def operand():
        reg = rng.choice(inputs)
        mod = rng.choice(modifiers)
        if mod in ('', '-', '1-'):
            return mod + reg
        if mod == '.a':
            return reg + '.a'
        return ('-' if mod.startswith('-') else '') + reg + mod.lstrip('-')

    head = ['tex t0', 'tex t1', 'mul r1, t0, v1']
    # Every arithmetic instruction with random sources, modifiers and masks.
    for op in ('add', 'sub', 'mul', 'mad', 'lrp', 'dp3', 'mov'):
        for k in range(4):
            n = OPERANDS[op][1]
            srcs = [operand() for _ in range(n)]
            lines = head + ['mov r0, v0', '%s r0%s, %s' % (op, rng.choice(['', '.rgb', '.a']), ', '.join(srcs))]
            add('%s %d' % (op, k), lines)
    for k in range(4):  # cnd picks by r0.a > 0.5
        add('cnd %d' % k, head + ['mov r0, %s' % operand(), 'cnd r0, r0.a, %s, %s' % (operand(), operand())])
    # cnd's comparison is strict: exactly 0.5 takes the third source.
    add('cnd at r0.a = 0.5', ['def c0, 0.25, 0.75, 1.0, 0.5', 'mov r0, c0', 'cnd r0, r0.a, v0, v1'])
    add('cnd just above 0.5', ['def c0, 0.25, 0.75, 1.0, 0.5', 'add r0, c0, c1', 'cnd r0, r0.a, v0, v1'],
        setup=lambda c: c['constants'].__setitem__(1, np.array([0, 0, 0, 1.0 / 512], dtype=F)))
    add('nop', head + ['mov r0, t0', 'nop'])
    # Instruction modifiers.
    for mod in ('_x2', '_x4', '_d2', '_sat', '_x2_sat', '_x4_sat'):
        for k in range(2):
            op = rng.choice(['add', 'mul', 'mad', 'sub'])
            n = OPERANDS[op][1]
            name = op + mod
            add('%s %d' % (name, k), head + ['%s r0, %s' % (name, ', '.join(operand() for _ in range(n)))])
    # Source modifiers, each on its own.
    for mod in ('-', '1-', '_bias', '_bx2', '-_bx2', '-_bias', '.a'):
        for k in range(2):
            reg = rng.choice(['v0', 't0', 'c3', 'r1'])
            src = (mod + reg if mod in ('-', '1-') else reg + '.a' if mod == '.a' else
                   ('-' if mod.startswith('-') else '') + reg + mod.lstrip('-'))
            add('source %s %d' % (mod, k), head + ['add r0, %s, %s' % (src, rng.choice(['v1', 'c5']))])
    # Co-issue: the pair reads the registers as they were before both.
    for k in range(3):
        add('co-issue %d' % k, head + ['mov r0, v0', 'mul r0.rgb, %s, %s' % (operand(), operand()),
                                       '+add r0.a, r0.a, %s' % operand()])
    add('co-issue reads before the partner writes', head + ['mov r0, v0', 'mov r0.rgb, t0', '+mov r0.a, r0.b'])
    # The +-1 range: each result is clamped, constants too.
    add('range clamps each step', ['def c0, 0.9, 0.8, -0.9, 0.7', 'def c1, 0.6, 0.9, -0.5, 0.6',
                                   'add r0, c0, c1', 'sub r0, r0, c1'])
    add('range of set constants', ['mov r0, c2', 'add r0, r0, -c3_bias'],
        setup=lambda c: c['constants'].__setitem__(2, np.array([1.75, -1.5, 0.5, 3.0], dtype=F)))
    add('range after x4', head + ['mul_x4 r1, v0, t0', 'sub r0, r1, v1'])
    add('def replaces a set constant, within +-1', ['def c4, 1.5, -0.5, 0.75, 1.25', 'mad r0, c4, v0, v1_bias'],
        setup=lambda c: c.update(diffuse=0x40404040, specular=0xC0C0C0C0))

    # Texture instructions.
    for k in range(2):
        add('tex %d' % k, ['tex t0', 'tex t2', 'mul r0, t0, t2'], kinds=(TEX_ARGB, TEX_NONE, TEX_ARGB, TEX_NONE))
    for k in range(3):
        add('texcoord %d' % k, ['texcoord t1', 'texcoord t3', 'add r0, t1, -t3_bias'])
    for k, setup in enumerate([lambda c: c['coords'].__setitem__((2, 1), -0.25),
                               lambda c: c['coords'].__setitem__(2, np.abs(c['coords'][2]) + F(0.05)),
                               lambda c: c['coords'].__setitem__((2, 2), -0.5),
                               lambda c: c['coords'].__setitem__((2, 3), -0.5) or
                               c['coords'].__setitem__(2, np.abs(c['coords'][2]) + F(0.05))]):
        add('texkill %d' % k, ['tex t0', 'texkill t2', 'mov r0, t0'], setup=setup)

    def bumpsetup(lum):
        def s(c):
            c['bump'][1][4] = lum[0]
            c['bump'][1][5] = lum[1]
        return s

    for k in range(3):
        add('texbem %d' % k, ['tex t0', 'texbem t1, t0', 'mov r0, t1'], kinds=(TEX_V8U8, TEX_ARGB, 0, 0))
    for k, lum in enumerate([(0.5, 0.25), (-0.25, 0.875), (0.0, 0.6)]):
        add('texbeml %d' % k, ['tex t0', 'texbeml t1, t0', 'mov r0, t1'], kinds=(TEX_V8U8, TEX_ARGB, 0, 0),
            setup=bumpsetup(lum))
    for op in ('texreg2ar', 'texreg2gb'):
        for k in range(3):
            add('%s %d' % (op, k), ['tex t0', '%s t1, t0' % op, 'mov r0, t1'], kinds=(TEX_ARGB, TEX_ARGB, 0, 0))

    def small_coords(c):
        c['coords'] = (c['coords'] * F(0.6)).astype(F)

    for k in range(3):
        add('texm3x2tex %d' % k, ['tex t0', 'texm3x2pad t1, t0%s' % ('_bx2' if k else ''),
                                   'texm3x2tex t2, t0%s' % ('_bx2' if k else ''), 'mov r0, t2'],
            kinds=(TEX_ARGB, TEX_NONE, TEX_ARGB, TEX_NONE), setup=small_coords)
    for op in ('texm3x3tex', 'texm3x3vspec'):
        for k in range(3):
            s = 't0_bx2' if k else 't0'
            add('%s %d' % (op, k), ['tex t0', 'texm3x3pad t1, %s' % s, 'texm3x3pad t2, %s' % s,
                                    '%s t3, %s' % (op, s), 'mov r0, t3'], kinds=(TEX_ARGB, 0, 0, TEX_CUBE))
    for k in range(3):
        s = 't0_bx2' if k else 't0'
        add('texm3x3spec %d' % k, ['tex t0', 'texm3x3pad t1, %s' % s, 'texm3x3pad t2, %s' % s,
                                   'texm3x3spec t3, %s, c%d' % (s, k + 1), 'mov r0, t3'],
            kinds=(TEX_ARGB, 0, 0, TEX_CUBE))
    return cases


# ---------------------------------------------------------------------------
# Fixed function: transform, lighting, vertex fog, generated coordinates
# and texture transforms, observed one vertex per point on a 64x64 target.
# ---------------------------------------------------------------------------
TARGET = 64
LIGHT_POINT, LIGHT_DIRECTIONAL = 1, 3
TCI = {'passthru': 0, 'normal': 0x10000, 'position': 0x20000, 'reflection': 0x30000}
COUNT2, COUNT3, PROJECTED = 2, 3, 256
MCS_MATERIAL, MCS_COLOR1, MCS_COLOR2 = 0, 1, 2


def rotation(rng):
    q = rng.g.normal(size=4)
    q /= np.linalg.norm(q)
    w, x, y, z = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)],
                     [2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)],
                     [2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)]])


def affine(m3, t):
    """A row-vector 4x4 matrix (Direct3D convention: p' = p M)."""
    m = np.eye(4)
    m[:3, :3] = m3
    m[3, :3] = t
    return m.astype(F)


def xform(p, m):
    """p (row vector of 4) times m, in single precision."""
    return np.array([dot(p, m[:, j], 4) for j in range(4)], dtype=F)


def normalize(v):
    n = np.sqrt(dot(v, v, 3))
    return (v / n).astype(F) if n > 0 else v


def ff_cases():
    rng = Rng(37003)
    cases = []
    projection = np.zeros((4, 4), dtype=F)
    zn, zf, ys = 1.0, 40.0, 1.0 / math.tan(math.radians(30))
    projection[0, 0] = projection[1, 1] = ys
    projection[2, 2] = zf / (zf - zn)
    projection[2, 3] = 1
    projection[3, 2] = -zn * zf / (zf - zn)
    variants = []
    for tci in ('passthru', 'normal', 'position', 'reflection'):
        for flags in (COUNT2, COUNT3 | PROJECTED):
            variants.append((tci, flags))
    for n, (tci, flags) in enumerate(variants * 3):
        # Each texture-coordinate variant meets both viewers, both normal
        # modes and both colour sources over the three rounds.
        local = (n + n // 8) % 2
        normalize_normals = (n // 2 + n // 8) % 2 if tci not in ('normal', 'reflection') else 1
        colour_vertex = (n // 4 + n // 16) % 2
        world = affine(rotation(rng) * rng.uniform(0.6, 1.6, 3)[:, None], rng.uniform(-3, 3, 3))
        view = affine(rotation(rng), rng.uniform(-3, 3, 3))
        wv = (world.astype(np.float64) @ view.astype(np.float64))
        inv = np.linalg.inv(wv)
        material = rng.uniform(0, 1, (4, 4))  # diffuse, ambient, specular, emissive
        material[3][:3] *= F(0.3)
        power = rng.uniform(1, 6)
        ambient = rng.colour() & 0xFF3F3F3F
        lights = []
        for i in range(rng.int(1, 3)):
            kind = rng.choice([LIGHT_DIRECTIONAL, LIGHT_POINT])
            att = rng.choice([(1, 0, 0), (0, 0.25, 0), (0, 0, 0.03), (0.4, 0.08, 0.01)])
            lights.append(dict(type=kind, diffuse=rng.uniform(0, 1, 4), specular=rng.uniform(0, 1, 4),
                               ambient=rng.uniform(0, 0.3, 4),
                               position=(np.concatenate([rng.uniform(-4, 4, 2), rng.uniform(2, 12, 1)]) @
                                         np.linalg.inv(view.astype(np.float64))[:3, :3] +
                                         np.linalg.inv(view.astype(np.float64))[3, :3]).astype(F),
                               direction=rng.uniform(-1, 1, 3), range=rng.uniform(6, 16),
                               att=np.array(att, dtype=F)))
        sources = (MCS_COLOR1, rng.choice([MCS_MATERIAL, MCS_COLOR2]), rng.choice([MCS_MATERIAL, MCS_COLOR2]),
                   rng.choice([MCS_MATERIAL, MCS_COLOR1]))
        fog = (rng.uniform(1, 5), rng.uniform(16, 24))
        tm = np.eye(4, dtype=F)
        tm[:3, :3] = rng.uniform(-0.6, 0.6, (3, 3))
        tm[3, :3] = rng.uniform(-1, 1, 3)
        if flags & PROJECTED:
            # The divisor (third output) stays well away from 0.
            tm[:, 2] = 0
            tm[3 if tci != 'passthru' else 2, 2] = rng.uniform(1.5, 2.5)
            tm[0, 2] = rng.uniform(-0.2, 0.2) if tci != 'position' else 0
        elif tci == 'passthru':
            tm[2, :2] = rng.uniform(-1, 1, 2)  # a 2-D set's translation sits in the third row
        case = dict(name='%s %s %s%s%s' % (tci, 'count3 projected' if flags & PROJECTED else 'count2',
                                            'local viewer' if local else 'infinite viewer',
                                            ', normalized' if normalize_normals else '',
                                            ', vertex colours' if colour_vertex else ''),
                    world=world, view=view, projection=projection, material=material, power=power,
                    ambient=ambient, lights=lights, local=local, normalize=normalize_normals,
                    colour_vertex=colour_vertex, sources=sources, fog=fog, tci=TCI[tci], flags=flags,
                    texmatrix=tm, vertices=[])
        used = set()
        while len(case['vertices']) < 10:
            z = float(rng.uniform(2.5, 22))
            eye = np.array([rng.uniform(-0.5, 0.5) * z, rng.uniform(-0.5, 0.5) * z, z, 1.0])
            obj = (eye @ inv).astype(F)
            obj[3] = 1
            vert = ff_vertex(case, obj[:3], normalize(rng.uniform(-1, 1, 3)) * rng.uniform(0.7, 1.3),
                             rng.colour(), rng.colour(), rng.uniform(-1, 1, 2))
            if vert is None or (vert['px'], vert['py']) in used:
                continue
            if vert['want_specular'] == 0 and rng.uniform(0, 1) < 0.75:
                continue  # most vertices keep a highlight to compare
            used.add((vert['px'], vert['py']))
            case['vertices'].append(vert)
        cases.append(case)
    return cases


def ff_vertex(case, pos, nrm, diffuse, specular, uv):
    wv = np.array([[dot(case['world'][i], case['view'][:, j], 4) for j in range(4)] for i in range(4)], dtype=F)
    eye = xform(np.array([pos[0], pos[1], pos[2], 1], dtype=F), wv)
    clip = xform(eye, case['projection'])
    if not (0 < clip[2] < clip[3]):
        return None
    # Viewport 64x64 at 0,0: pixel centres at integers; a one-pixel point
    # covers the pixel whose centre its square holds (away from the edges).
    sx = (clip[0] / clip[3] + 1) * TARGET / 2
    sy = (1 - clip[1] / clip[3]) * TARGET / 2
    px, py = math.floor(sx + 0.5), math.floor(sy + 0.5)
    if abs(sx - round(sx)) > 0.4 or abs(sy - round(sy)) > 0.4 or not (1 <= px < TARGET - 1 and 1 <= py < TARGET - 1):
        return None
    # Normals through the inverse transpose of the world-view 3x3.
    n = (np.asarray(nrm, dtype=np.float64) @ np.linalg.inv(wv[:3, :3].astype(np.float64)).T).astype(F)
    if case['normalize']:
        n = normalize(n)
    d_col, s_col = unpack_argb(diffuse), unpack_argb(specular)

    def source(index, own):
        if not case['colour_vertex']:
            return own
        return {MCS_MATERIAL: own, MCS_COLOR1: d_col, MCS_COLOR2: s_col}[case['sources'][index]]

    md, ma, ms, me = (source(i, case['material'][i]) for i in range(4))
    amb, dif, spe = np.zeros(3), np.zeros(3), np.zeros(3)
    p3 = eye[:3]
    for light in case['lights']:
        if light['type'] == LIGHT_DIRECTIONAL:
            d = xform(np.append(light['direction'], 0).astype(F), case['view'])[:3]
            ldir = -normalize(d)
            atten = 1.0
        else:
            lp = xform(np.append(light['position'], 1).astype(F), case['view'])[:3]
            lv = lp - p3
            dist = float(np.sqrt(dot(lv, lv, 3)))
            if abs(dist - light['range']) < 0.05:
                return None  # too near the range to call
            if dist > light['range']:
                continue
            ldir = lv / F(dist)
            a0, a1, a2 = (float(x) for x in light['att'])
            atten = 1.0 / (a0 + a1 * dist + a2 * dist * dist)
        nl = float(dot(n, ldir, 3))
        amb += atten * light['ambient'][:3]
        dif += atten * max(nl, 0.0) * light['diffuse'][:3]
        if nl > 0:
            view_dir = normalize(-p3) if case['local'] else np.array([0, 0, 1], dtype=F)
            h = normalize((ldir + view_dir).astype(F))
            nh = max(float(dot(n, h, 3)), 0.0)
            spe += atten * nh ** float(case['power']) * light['specular'][:3]
    ga = unpack_argb(case['ambient'])[:3]
    lit_d = np.clip(me[:3] + ma[:3] * (ga + amb) + md[:3] * dif, 0, 1)
    lit_s = np.clip(ms[:3] * spe, 0, 1)
    alpha = float(np.clip(md[3], 0, 1))
    start, end = (float(x) for x in case['fog'])
    fogf = float(np.clip((end - float(eye[2])) / (end - start), 0, 1))
    # Texture coordinates of stage 0, then its matrix.
    tci, flags = case['tci'], case['flags']
    if tci == TCI['passthru']:
        t = np.array([uv[0], uv[1], 1, 0], dtype=F)  # a 2-D set as (u, v, 1, 0)
    elif tci == TCI['normal']:
        t = np.append(n, 1).astype(F)
    elif tci == TCI['position']:
        t = np.append(p3, 1).astype(F)
    else:
        e = normalize(-p3)
        t = np.append(F(2) * dot(e, n, 3) * n - e, 1).astype(F)
    t = xform(t, case['texmatrix'])
    u, v = float(t[0]), float(t[1])
    if flags & PROJECTED:
        u, v = u / float(t[2]), v / float(t[2])
    # Read through a 256x256 texture whose texel (x, y) holds red x, green y.
    tu, tv = math.floor(u * 256) % 256, math.floor(v * 256) % 256
    return dict(pos=pos, normal=np.asarray(nrm, dtype=F), diffuse=diffuse, specular=specular,
                uv=np.asarray(uv, dtype=F), px=px, py=py,
                want_diffuse=rgba_to_argb_bytes(np.append(lit_d, alpha)),
                want_specular=rgba_to_argb_bytes(np.append(lit_s, 0.0)) & 0xFFFFFF,
                want_fog=int(math.floor(fogf * 255 + 0.5)), want_u=tu, want_v=tv)


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------
def cfloat(x):
    x = float(np.float32(x))
    if math.isinf(x):
        return 'kInf' if x > 0 else '-kInf'
    if x == -float(FLT_MAX):
        return '-kFltMax'
    if x == 0 and math.copysign(1, x) < 0:
        return '-0.0f'
    r = '%.9g' % x
    if 'e' not in r and '.' not in r:
        r += '.0'
    return r + 'f'


def floats(values):
    return '{' + ', '.join(cfloat(v) for v in np.asarray(values).ravel()) + '}'


def rows(values):
    return '{' + ', '.join(floats(r) for r in values) + '}'


def write_inc(vs, ps, ff):
    out = ['// Made by make_shader_goldens.py beside this file: hand-assembled vs_1_1 and',
           '// ps_1_1 programs, their seeded inputs and the numpy model\'s outputs, and',
           '// fixed-function cases. Do not edit.', '']
    tokens = []
    vs_rows = []
    keys = ['pos', 'fog', 'd0', 'd1'] + ['t%d' % i for i in range(8)]
    for c in vs:
        first = len(tokens)
        tokens += c['words']
        m = c['machine']
        want = np.concatenate([m.out[k] for k in keys])
        written = 0
        partial = 0
        for i, k in enumerate(keys):
            written |= m.written[k] << (4 * i)
            for key, comp in c['partial']:
                if key == k:
                    partial |= 1 << (4 * i + comp)
        vs_rows.append('    {"%s", %d, %d, %s, %s, %s, 0x%012Xull, 0x%012Xull},' % (
            c['name'], first, len(c['words']), rows(c['v']), rows(c['c']), floats(want), written, partial))
    ps_rows = []
    for c in ps:
        first = len(tokens)
        tokens += c['words']
        texs = ', '.join('{%d, {%s}}' % (t['kind'], ', '.join('0x%08Xu' % x for x in t['texels']))
                         for t in c['textures'])
        ps_rows.append('    {"%s", %d, %d, 0x%08Xu, 0x%08Xu, %s, %s, {%s}, %s, 0x%08Xu, %s},' % (
            c['name'], first, len(c['words']), c['diffuse'], c['specular'], rows(c['coords']),
            rows(c['constants']), texs, rows(c['bump']), c['want'], 'true' if c['killed'] else 'false'))
    out.append('constexpr DWORD kShaderTokens[] = {')
    for i in range(0, len(tokens), 8):
        out.append('    ' + ', '.join('0x%08Xu' % t for t in tokens[i:i + 8]) + ',')
    out.append('};')
    out.append('')
    out.append('// written and partial: four bits per output (oPos, oFog, oD0, oD1, oT0..oT7),')
    out.append('// x first; partial components are of reduced precision.')
    out.append('struct VsGolden { const char *name; uint32_t first, count; float v[16][4]; float c[16][4];')
    out.append('                  float want[48]; uint64_t written, partial; };')
    out.append('constexpr VsGolden kVsGolden[] = {')
    out += vs_rows
    out.append('};')
    out.append('')
    out.append('// kind: 0 none, 1 A8R8G8B8 4x4, 2 V8U8 4x4, 3 cube of 1x1 faces (+X -X +Y -Y +Z -Z).')
    out.append('struct PsTexture { uint32_t kind; uint32_t texels[16]; };')
    out.append('// bump: BUMPENVMAT00 01 10 11, LSCALE, LOFFSET of each stage.')
    out.append('struct PsGolden { const char *name; uint32_t first, count; uint32_t diffuse, specular;')
    out.append('                  float coords[4][4]; float constants[8][4]; PsTexture textures[4];')
    out.append('                  float bump[4][6]; uint32_t want; bool killed; };')
    out.append('constexpr PsGolden kPsGolden[] = {')
    out += ps_rows
    out.append('};')
    out.append('')
    out.append('struct FfLight { uint32_t type; float diffuse[4], specular[4], ambient[4], position[3], direction[3];')
    out.append('                 float range, attenuation[3]; };')
    out.append('struct FfVertex { float position[3], normal[3]; uint32_t diffuse, specular; float uv[2]; int px, py;')
    out.append('                  uint32_t wantDiffuse, wantSpecular, wantFog, wantU, wantV; };')
    out.append('// material: diffuse, ambient, specular, emissive; sources: diffuse, ambient,')
    out.append('// specular, emissive material sources.')
    out.append('struct FfGolden { const char *name; float world[4][4], view[4][4], projection[4][4];')
    out.append('                  float material[4][4]; float power; uint32_t ambient; uint32_t lightCount;')
    out.append('                  FfLight lights[3]; uint32_t localViewer, normalize, colourVertex, sources[4];')
    out.append('                  float fogStart, fogEnd; uint32_t texIndex, texFlags; float texMatrix[4][4];')
    out.append('                  FfVertex vertices[10]; };')
    out.append('constexpr FfGolden kFfGolden[] = {')
    for c in ff:
        ls = []
        for l in c['lights']:
            ls.append('{%d, %s, %s, %s, %s, %s, %s, %s}' % (
                l['type'], floats(l['diffuse']), floats(l['specular']), floats(l['ambient']), floats(l['position']),
                floats(l['direction']), cfloat(l['range']), floats(l['att'])))
        while len(ls) < 3:
            ls.append('{}')
        vs_ = []
        for v in c['vertices']:
            vs_.append('{%s, %s, 0x%08Xu, 0x%08Xu, %s, %d, %d, 0x%08Xu, 0x%06Xu, %d, %d, %d}' % (
                floats(v['pos']), floats(v['normal']), v['diffuse'], v['specular'], floats(v['uv']), v['px'],
                v['py'], v['want_diffuse'], v['want_specular'], v['want_fog'], v['want_u'], v['want_v']))
        out.append('    {"%s", %s, %s, %s, %s, %s, 0x%08Xu, %d, {%s}, %d, %d, %d, {%s}, %s, %s, 0x%X, %d, %s, {%s}},' % (
            c['name'], rows(c['world']), rows(c['view']), rows(c['projection']), rows(c['material']),
            cfloat(c['power']), c['ambient'], len(c['lights']), ', '.join(ls), c['local'], c['normalize'],
            c['colour_vertex'], ', '.join(str(s) for s in c['sources']), cfloat(c['fog'][0]), cfloat(c['fog'][1]),
            c['tci'], c['flags'], rows(c['texmatrix']), ',\n        '.join(vs_)))
    out.append('};')
    with open(os.path.join(HERE, 'shader_cases.inc'), 'w') as f:
        f.write('\n'.join(out) + '\n')


def main():
    vs, ps, ff = vs_cases(), ps_cases(), ff_cases()
    write_inc(vs, ps, ff)
    with open(os.path.join(HERE, 'versions.txt'), 'w') as f:
        f.write('python %s\nnumpy %s\nPillow %s\n' % (platform.python_version(), np.__version__, PIL.__version__))
    print('%d vertex, %d pixel and %d fixed-function cases' % (len(vs), len(ps), len(ff)))


if __name__ == '__main__':
    main()
