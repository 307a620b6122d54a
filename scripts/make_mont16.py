#!/usr/bin/env python3
"""Writes src/Crypt/BigNumMont16.inc: the 16-limb Montgomery product and
square (1024-bit moduli), each one block of BMI2/ADX assembly, for
BigNum.cpp.

In the product the running value t has 17 limbs (positions 0..16) plus a bit set aside in
the frame. Nine positions live in registers, eight in a spill area of the
frame; each step shifts t down one limb, so instead of moving the limbs the
positions rotate through the 17 places. Run from the repository's root:
    python3 scripts/make_mont16.py > src/Crypt/BigNumMont16.inc
"""

import sys

N = 16
X, Y, M, INV, TOP, SPILL, WIDE = 0, 128, 256, 384, 392, 400, 464
# Registers and spill limbs alternate, so that no run of positions is all
# memory.
PLACES = []
for k in range(N // 2):
    PLACES += [('r', k), ('m', k)]
PLACES.append(('r', N // 2))
assert len(PLACES) == N + 1


def place(pos, step):
    return PLACES[(pos + step) % (N + 1)]


def mem(p):
    return f'{SPILL + 8 * p[1]}(%[f])'


def reg(p):
    return f'%[p{p[1]}]'


def add_into(op, src, p):
    """Adds register src into the place p through op's carry chain; src may
    be overwritten."""
    if p[0] == 'r':
        return [f'{op} %[{src}], {reg(p)}']
    return [f'{op} {mem(p)}, %[{src}]', f'mov %[{src}], {mem(p)}']


def row(step, base, multiplier_source):
    """t += (limbs at base) x rdx; rdx is loaded by multiplier_source. The
    high halves alternate between two registers: where a position lives in
    the frame, the high half of one limb and the low half of the next meet in
    a register and the frame is written once."""
    out = list(multiplier_source)
    out.append('xor %k[lo], %k[lo]')  # clears both flags
    held = None  # the register holding the position k's partial sum
    for k in range(N):
        hi = f'h{k % 2}'
        out.append(f'mulx {base + 8 * k}(%[f]), %[lo], %[{hi}]')
        p = place(k, step)
        if held:
            out += [f'adcx %[lo], %[{held}]', f'mov %[{held}], {mem(p)}']
        else:
            out += add_into('adcx', 'lo', p)
        q = place(k + 1, step)
        if q[0] == 'r':
            out.append(f'adox %[{hi}], {reg(q)}')
            held = None
        else:
            out.append(f'adox {mem(q)}, %[{hi}]')
            held = hi
    out.append('mov $0, %k[lo]')
    if held:
        out += [f'adcx %[lo], %[{held}]', f'mov %[{held}], {mem(place(N, step))}']
    else:
        out += add_into('adcx', 'lo', place(N, step))
    return out


def step(i, y):
    out = row(i, X, [f'mov {y + 8 * i}(%[f]), %%rdx'])
    # The carries out of the top limb wait in the frame.
    out += ['mov $0, %k[h0]', 'mov $0, %k[lo]', 'adcx %[lo], %[h0]', 'adox %[lo], %[h0]',
            f'mov %[h0], {TOP}(%[f])']
    p0 = place(0, i)
    load_q = [f'mov {reg(p0) if p0[0] == "r" else mem(p0)}, %%rdx', f'imul {INV}(%[f]), %%rdx']
    out += row(i, M, load_q)
    # Position 0 is now zero: it becomes the top position of the next step,
    # taking the carries out of this one and the bit set aside.
    if p0[0] == 'r':
        out += ['mov $0, %k[lo]', f'adcx %[lo], {reg(p0)}', f'adox %[lo], {reg(p0)}',
                f'add {TOP}(%[f]), {reg(p0)}']
    else:
        out += ['mov $0, %k[h0]', 'mov $0, %k[lo]', 'adcx %[lo], %[h0]', 'adox %[lo], %[h0]',
                f'add {TOP}(%[f]), %[h0]', f'mov %[h0], {mem(p0)}']
    return out


def product(y):
    out = [f'xor %k[p{k}], %k[p{k}]' for k in range(N // 2 + 1)]
    out += ['xor %k[lo], %k[lo]'] + [f'mov %[lo], {SPILL + 8 * k}(%[f])' for k in range(N // 2)]
    for i in range(N):
        out += step(i, y)
    # t (below 2m) is at the places of step N. Keep t and t - m, one in x and
    # the other where t was, then pick by the final borrow with cmov.
    places = [place(k, N) for k in range(N + 1)]
    for k in range(N):
        if places[k][0] == 'r':
            out.append(f'mov {reg(places[k])}, {X + 8 * k}(%[f])')
    for k in range(N):
        op = 'sub' if k == 0 else 'sbb'
        p = places[k]
        if p[0] == 'r':
            out.append(f'{op} {M + 8 * k}(%[f]), {reg(p)}')
        else:
            out += [f'mov {mem(p)}, %[lo]', f'{op} {M + 8 * k}(%[f]), %[lo]', f'mov %[lo], {X + 8 * k}(%[f])']
    top = places[N]
    if top[0] == 'r':
        out.append(f'sbb $0, {reg(top)}')
    else:
        out += [f'mov {mem(top)}, %[lo]', 'sbb $0, %[lo]']
    # Borrow: t < m, keep t.
    for k in range(N):
        p = places[k]
        if p[0] == 'r':
            out += [f'cmovc {X + 8 * k}(%[f]), {reg(p)}', f'mov {reg(p)}, {X + 8 * k}(%[f])']
        else:
            out += [f'mov {X + 8 * k}(%[f]), %[lo]', f'cmovc {mem(p)}, %[lo]', f'mov %[lo], {X + 8 * k}(%[f])']
    return out


def wide(k):
    return f'{WIDE + 8 * k}(%[f])'


def square():
    """x = x x / R mod m: the 32-limb square (each cross product once, then
    doubled, then the diagonal), then 16 reduction rows, all in the frame's
    wide area; about 390 limb products against the product's 512."""
    out = ['xor %k[lo], %k[lo]'] + [f'mov %[lo], {wide(k)}' for k in range(2 * N)]
    # Cross products: row i adds x_i (x_{i+1} .. x_15) at limb 2i + 1.
    for i in range(N - 1):
        out += [f'mov {X + 8 * i}(%[f]), %%rdx', 'xor %k[lo], %k[lo]']
        held = None
        for j in range(i + 1, N):
            h = f'h{j % 2}'
            out.append(f'mulx {X + 8 * j}(%[f]), %[lo], %[{h}]')
            if held:
                out += [f'adcx %[lo], %[{held}]', f'mov %[{held}], {wide(i + j)}']
            else:
                out += [f'adcx {wide(i + j)}, %[lo]', f'mov %[lo], {wide(i + j)}']
            out.append(f'adox {wide(i + j + 1)}, %[{h}]')
            held = h
        # Limb i + 16 was zero before this row, so neither chain carries out.
        out += ['mov $0, %k[lo]', f'adcx %[lo], %[{held}]', f'mov %[{held}], {wide(i + N)}']
    # Doubled through the carry chain, the diagonal added through the
    # overflow chain.
    out.append('xor %k[lo], %k[lo]')
    for i in range(N):
        out += [f'mov {X + 8 * i}(%[f]), %%rdx', 'mulx %%rdx, %[lo], %[h0]']
        for k, half in ((2 * i, 'lo'), (2 * i + 1, 'h0')):
            out += [f'mov {wide(k)}, %[p0]', 'adcx %[p0], %[p0]', f'adox %[{half}], %[p0]',
                    f'mov %[p0], {wide(k)}']
    # Reduction: row i adds q m at limb i, q = t_i m'; the carry out of limb
    # i + 16 waits in the frame for the next row.
    out += ['xor %k[lo], %k[lo]', f'mov %[lo], {TOP}(%[f])']
    for i in range(N):
        out += [f'mov {wide(i)}, %%rdx', f'imul {INV}(%[f]), %%rdx', 'xor %k[lo], %k[lo]']
        held = None
        for k in range(N):
            h = f'h{k % 2}'
            out.append(f'mulx {M + 8 * k}(%[f]), %[lo], %[{h}]')
            if held:
                out += [f'adcx %[lo], %[{held}]', f'mov %[{held}], {wide(i + k)}']
            else:
                out.append(f'adcx {wide(i)}, %[lo]')  # becomes zero; limb i is done
            out.append(f'adox {wide(i + k + 1)}, %[{h}]')
            held = h
        free = 'h0' if held == 'h1' else 'h1'
        out += ['mov $0, %k[lo]', f'adcx %[lo], %[{held}]',  # carry 1 into limb i + 16
                'adcx %[lo], %[lo]',                        # lo = carry 1 out
                f'mov $0, %k[{free}]', f'adox %[{free}], %[lo]',  # + carry 2 out
                f'add {TOP}(%[f]), %[{held}]', 'adc $0, %[lo]',  # the previous row's carry
                f'mov %[lo], {TOP}(%[f])', f'mov %[{held}], {wide(i + N)}']
    # t = wide[16..31] + top 2^1024, below 2m: t - m into x, then t back
    # where that borrowed.
    for k in range(N):
        op = 'sub' if k == 0 else 'sbb'
        out += [f'mov {wide(N + k)}, %[lo]', f'{op} {M + 8 * k}(%[f]), %[lo]', f'mov %[lo], {X + 8 * k}(%[f])']
    out += [f'mov {TOP}(%[f]), %[lo]', 'sbb $0, %[lo]']
    for k in range(N):
        out += [f'mov {X + 8 * k}(%[f]), %[lo]', f'cmovc {wide(N + k)}, %[lo]', f'mov %[lo], {X + 8 * k}(%[f])']
    return out


def emit(name, lines):
    body = ' \\\n'.join(f'    "{line}\\n\\t"' for line in lines)
    return f'#define {name} \\\n{body}\n'


def main():
    sys.stdout.write('// Written by scripts/make_mont16.py; do not edit.\n'
                     '// x = x y / R mod m and x = x x / R mod m on the 16-limb frame.\n')
    sys.stdout.write(emit('VD_MONT16_MUL', product(Y)))
    sys.stdout.write(emit('VD_MONT16_SQUARE', square()))


main()
