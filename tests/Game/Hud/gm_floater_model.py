#!/usr/bin/env python3
"""A model of the effect floater's tracks and draw placement, written from
the floater's description: key times from the previous key (the first
key's time and ease ignored), the ease of the key that ends a stretch, the
last value held after the end, and the transform that puts the source
rectangle's centre on the position at the scaled size.

Floats are rounded to single precision after every operation, as the client
computes them. Prints:
  T <n> (time ease value)*n <n> (time ease x y)*n <n> (time ease value)*n
  D <duration>
  S <t> <alpha> <x> <y> <scale>           (one tick of t from the start)
  P <relative> <w> <h> <l b r t> <sx sy> <px py> <scale>  <x0 y0 x1 y1>
                                           (a draw: the corners (l, b) and
                                            (r, t) mapped by the transform)
"""
import random
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def ease(kind, a, b, u):
    if kind == 1:
        return f32(a + f32(u * f32(b - a)))
    if kind == 2:
        return f32(a + f32(f32(f32(f32(u * u) * u)) * f32(b - a)))
    if kind == 3:
        return f32(a + f32(f32(u ** 0.3333333333333333) * f32(b - a)))
    return a


def cumulative(keys):
    out = []
    for i, k in enumerate(keys):
        k = list(k)
        if i == 0:
            k[0], k[1] = 0.0, 0
        else:
            k[0] = f32(k[0] + out[-1][0])
        out.append(k)
    return out


def evaluate(keys, t, field):
    i = next((n for n, k in enumerate(keys) if k[0] > t), len(keys))
    if i == len(keys):
        return keys[-1][field]
    k0, k1 = keys[i - 1], keys[i]
    u = f32(f32(t - k0[0]) / f32(k1[0] - k0[0]))
    return ease(k1[1], k0[field], k1[field], u)


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def translate(x, y):
    return [[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, 0], [0, 0, 0, 1]]


def scale(x, y):
    return [[x, 0, 0, 0], [0, y, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]


def apply(m, x, y):
    return (m[0][0] * x + m[0][1] * y + m[0][3], m[1][0] * x + m[1][1] * y + m[1][3])


def main():
    rng = random.Random(1370)
    eases = [0, 1, 2, 3, 7]

    def key_time():
        return rng.randint(1, 32) / 64.0  # exact in single precision

    for _ in range(40):
        tracks = []
        for fields in (1, 2, 1):
            n = rng.randint(1, 5)
            keys = []
            for i in range(n):
                # The first key's time and ease are nonsense on purpose.
                t = key_time() if i or rng.random() < 0.5 else 0.0
                e = rng.choice(eases)
                keys.append([t, e] + [f32(rng.uniform(-4, 8)) for _ in range(fields)])
            tracks.append(keys)
        line = ['T']
        for keys in tracks:
            line.append(str(len(keys)))
            for k in keys:
                line += [repr(k[0]), str(k[1])] + [repr(v) for v in k[2:]]
        print(' '.join(line))
        cum = [cumulative(k) for k in tracks]
        duration = max(k[-1][0] for k in cum)
        print('D', repr(duration))
        times = [f32(rng.uniform(0, duration * 1.2)) for _ in range(12)]
        times += [k[0] for keys in cum for k in keys]  # on the keys themselves
        for raw in times:
            t = min(raw, duration)  # a tick past the end stops at the duration
            print('S', repr(raw), repr(evaluate(cum[0], t, 2)), repr(evaluate(cum[1], t, 2)),
                  repr(evaluate(cum[1], t, 3)), repr(evaluate(cum[2], t, 2)))

    for relative in (0, 1):
        for _ in range(8):
            w, h = rng.randint(20, 120), rng.randint(20, 120)
            l, b = rng.randint(-40, 40), rng.randint(-40, 40)
            r, t = l + rng.randint(1, 64), b + rng.randint(1, 64)
            sx, sy = rng.choice([1, 0.5, 1.5, 52]), rng.choice([1, 0.25, 2, 40])
            px, py = (rng.random(), rng.random()) if relative else (rng.randint(0, 100), rng.randint(0, 100))
            s = rng.choice([0.25, 1.0, 4.0, 1.6])
            fsx, fsy, fpx, fpy = s * sx, s * sy, px, py
            if relative:
                fsx, fsy, fpx, fpy = w * fsx, h * fsy, w * px, h * py
            rw, rh = r - l, t - b
            m = matmul(matmul(translate(fpx, fpy), scale(fsx / rw, fsy / rh)),
                       translate(-l - rw / 2, -b - rh / 2))
            x0, y0 = apply(m, l, b)
            x1, y1 = apply(m, r, t)
            print('P', relative, w, h, l, b, r, t, repr(sx), repr(sy), repr(px), repr(py), repr(s),
                  repr(x0), repr(y0), repr(x1), repr(y1))


main()
