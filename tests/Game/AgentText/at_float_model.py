#!/usr/bin/env python3
"""A model of the floating models' curves and the number build, written
from their description, in single precision after every operation.

Curves: the first key at or after t (n when none); the last value when
none or one key; before key i its value; else f = (t - t_i) / (t_i+1 - t_i)
(0 for equal times), linear, or uniform Catmull-Rom with the ends
repeated: p1 + f (c + f (b + f a)), c = (p2 - p0) / 2,
b = p0 - 2.5 p1 + 2 p2 - 0.5 p3, a = 1.5 p1 - 1.5 p2 + 0.5 p3 - 0.5 p0.

Numbers: 0 is one glyph 0; else n = 2..6 cells by |number| (< 10, 100,
1000, 10000, else 6), the sign glyph (10 minus, 11 plus) then the lowest
n - 1 digits from the most significant; glyph k over x from -8 n + 16 k to
+ 32, y 0..32, u 0.25 (g mod 4), v 0.25 (g div 4), the lower texture row at
y 0.

Prints:
  C <set> <curve> <t> <value>
  N <number> <n> <glyphs...> (<x> <y> <u> <v>)*4n
"""
import random
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


SETS = [
    [(1, [(0, 0.757401)]),
     (1, [(0, 0.001), (0.200865, 0.37137), (0.424039, 1), (0.837391, 1), (1.080876, 0.37137), (1.25, 0)]),
     (0, [(0, 42.10215), (1.25, 150)])],
    [(1, [(0, 0.757401), (0.07879, 1.230104), (0.248886, 0.88414)]),
     (1, [(0, 1), (1.12, 1), (1.25, 0)]),
     (1, [(0, 42.10215), (1.25, 150)])],
    [(0, [(0, 0.432134), (0.218691, 0.757401)]),
     (0, [(0, 1), (1.12, 1), (1.25, 0)]),
     (0, [(0, 22.10215)])],
]


def ev(smooth, keys, t):
    keys = [(f32(a), f32(b)) for a, b in keys]
    n = len(keys)
    if n == 0:
        return 0.0
    j = n
    for k, (kt, _) in enumerate(keys):
        if kt >= t:
            j = k
            break
    if j == n or n == 1:
        return keys[-1][1]
    i = 0 if j == 0 else j - 1
    if t < keys[i][0]:
        return keys[i][1]
    t0, t1 = keys[i][0], keys[i + 1][0]
    f = 0.0 if t1 == t0 else f32(f32(t - t0) / f32(t1 - t0))
    p1, p2 = keys[i][1], keys[i + 1][1]
    if not smooth:
        return f32(p1 + f32(f * f32(p2 - p1)))
    p0 = keys[0][1] if i == 0 else keys[i - 1][1]
    p3 = p2 if i + 2 >= n else keys[i + 2][1]
    c = f32(f32(p2 - p0) / 2)
    b = f32(f32(f32(p0 - f32(2.5 * p1)) + f32(2 * p2)) - f32(0.5 * p3))
    a = f32(f32(f32(f32(1.5 * p1) - f32(1.5 * p2)) + f32(0.5 * p3)) - f32(0.5 * p0))
    return f32(p1 + f32(f * f32(c + f32(f * f32(b + f32(f * a))))))


def glyphs(number):
    if number == 0:
        return [0]
    m = abs(number)
    n = 2 if m < 10 else 3 if m < 100 else 4 if m < 1000 else 5 if m < 10000 else 6
    digits = []
    for _ in range(n - 1):
        digits.append(m % 10)
        m //= 10
    return [10 if number < 0 else 11] + digits[::-1]


def quads(g):
    n = len(g)
    x0 = -8.0 * n
    out = []
    for k, gl in enumerate(g):
        u, v = 0.25 * (gl % 4), 0.25 * (gl // 4)
        l, r = x0 + 16 * k, x0 + 16 * k + 32
        out += [(l, 0, u, v + 0.25), (r, 0, u + 0.25, v + 0.25), (l, 32, u, v), (r, 32, u + 0.25, v)]
    return out


def main():
    rng = random.Random(156123)
    for s in range(3):
        for c in range(3):
            smooth, keys = SETS[s][c]
            times = [k[0] for k in keys] + [-0.1, 0.0, 1.25, 1.3, 2.0]
            times += [rng.uniform(0, 1.3) for _ in range(60)]
            for t in times:
                t = f32(t)
                print('C', s, c, repr(t), repr(ev(smooth, keys, t)))
    for number in [0, -7, 7, 10, -99, 123456, 99999, 100000, -2147483648, 2147483647] + \
            [rng.randint(-2 ** 31, 2 ** 31 - 1) for _ in range(40)]:
        g = glyphs(number)
        words = ['N', str(number), str(len(g))] + [str(x) for x in g]
        for q in quads(g):
            words += [repr(float(x)) for x in q]
        print(' '.join(words))


if __name__ == '__main__':
    main()
