#!/usr/bin/env python3
"""Writes data/trans_ref.txt: expected values of the graphics core's matrix
operations, transform stacks, view records, bounds and visible ground cells,
from a model written in numpy float32 from the rules alone.

Every float is the hex of its float32 bits; integers are hex as well. One
case a line, its name first:

- Matrix operations on random inputs: the result bits.
- Stack chains: "reset", then one line per operation with the top of the
  stack it worked on and the top of the kept inverse after it; then queries
  (points, vectors, projected points, mapped points, screen directions,
  projection scale). Projections from frustums, orthographic projections and
  rectangle fits also get "invcheck": numpy.linalg.inv of the 4x4 form of the
  projection top in float64 (written as doubles), which the kept inverse must
  match within 1e-5 relative.
- View records after camera set-ups: corners, planes and depth; occluder
  planes of quads.
- Bounds from points, boxes and spheres; ray distances, cone hits, view tests.
- Conservative view tests: for random cameras, occluders and bounds, whether
  a dense grid of points of each bound's box has one inside the view and
  outside every occluder's hidden region (from the planes alone).
- Conservative ground cells: for random cameras, per row the columns of the
  cells that the convex hull of the five corners projected onto the ground
  touches (exact convex polygon against square overlap).

The table square root and reciprocal square root are modelled from their
table definition (bucket upper ends, exact in double). Sines, cosines and
tangents are taken in double and rounded once to float32, as the program does.

Run: /usr/bin/python3 make_trans_ref.py (needs numpy). Fixed seed: the
output is stable.
"""
import math
import os
import random
import struct

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
F = np.float32
ZERO = F(0)
ONE = F(1)
TWO = F(2)
HALF = F(0.5)


def bits(x):
    assert isinstance(x, np.float32), type(x)
    return struct.unpack('<I', struct.pack('<f', float(x)))[0]


def from_bits(u):
    return F(struct.unpack('<f', struct.pack('<I', u & 0xFFFFFFFF))[0])


# ---------------------------------------------------------------------------
# Table square roots.
# ---------------------------------------------------------------------------
def _sqrt_newton(m):
    r = m if m > 1.0 else 1.0
    for _ in range(200):
        n = 0.5 * (r + m / r)
        if n >= r:
            break
        r = n
    return r


def _top(j):
    m = 1.0 + ((j % 128) + 1) / 128.0
    return m if j >= 128 else 2.0 * m


_RS = [(bits(F(1.0 / _sqrt_newton(_top(j)))) - (0x3F000000 if j >= 128 else 0x3E800000)) & 0xFFFFFFFF
       for j in range(256)]
_SQ = [(bits(F(_sqrt_newton(_top(j)))) - (0x3F000000 if j >= 128 else 0x3F800000)) & 0xFFFFFFFF
       for j in range(256)]


def fast_rsqrt(x):
    a = bits(x)
    return from_bits(_RS[(a >> 16) & 0xFF] - ((a >> 24) << 23) + 0x5E800000)


def fast_sqrt(x):
    if x == ZERO:
        return ZERO
    a = bits(x)
    return from_bits(_SQ[(a >> 16) & 0xFF] + (((a >> 24) + 63) << 23))


def sqrt32(x):
    return F(np.sqrt(x))


# ---------------------------------------------------------------------------
# Transforms: (3x4 float32 array, flags).
# ---------------------------------------------------------------------------
def T(rows, flags=0):
    m = np.array([[F(v) for v in row] for row in rows], dtype=F)
    return (m, int(flags))


def identity():
    return T([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]])


def copy(t):
    return (t[0].copy(), t[1])


def mul_rows(a, r, flags):
    """a x R (R applied first)."""
    am = a[0]
    out = np.zeros((3, 4), F)
    for i in range(3):
        for j in range(4):
            out[i, j] = am[i, 0] * r[0][j] + am[i, 1] * r[1][j] + am[i, 2] * r[2][j]
        out[i, 3] = out[i, 3] + am[i, 3]
    return (out, a[1] | flags)


def premul_rows(r, flags, b):
    """R x b."""
    rr = T(r)[0]
    return mul_rows((rr, flags), b[0], b[1])


def multiply(a, b):
    return mul_rows(a, b[0], b[1])


def translate_local(a, v):
    m = a[0].copy()
    for i in range(3):
        m[i, 3] = a[0][i, 0] * v[0] + a[0][i, 1] * v[1] + a[0][i, 2] * v[2] + a[0][i, 3]
    return (m, a[1])


def translate_world(v, a):
    m = a[0].copy()
    for i in range(3):
        m[i, 3] = a[0][i, 3] + v[i]
    return (m, a[1])


def invert(a):
    m = a[0]
    # Cofactor of element (j, i) over the determinant, written out.
    c = np.zeros((3, 3), F)
    c[0, 0] = m[1, 1] * m[2, 2] - m[1, 2] * m[2, 1]
    c[0, 1] = m[0, 2] * m[2, 1] - m[0, 1] * m[2, 2]
    c[0, 2] = m[0, 1] * m[1, 2] - m[0, 2] * m[1, 1]
    c[1, 0] = m[1, 2] * m[2, 0] - m[1, 0] * m[2, 2]
    c[1, 1] = m[0, 0] * m[2, 2] - m[0, 2] * m[2, 0]
    c[1, 2] = m[0, 2] * m[1, 0] - m[0, 0] * m[1, 2]
    c[2, 0] = m[1, 0] * m[2, 1] - m[1, 1] * m[2, 0]
    c[2, 1] = m[0, 1] * m[2, 0] - m[0, 0] * m[2, 1]
    c[2, 2] = m[0, 0] * m[1, 1] - m[0, 1] * m[1, 0]
    det = m[0, 0] * c[0, 0] + m[0, 1] * c[1, 0] + m[0, 2] * c[2, 0]
    out = np.zeros((3, 4), F)
    if not det > F(1e-8):
        return (out, a[1])
    for i in range(3):
        for j in range(3):
            out[i, j] = c[i, j] / det
    for i in range(3):
        out[i, 3] = -(out[i, 0] * m[0, 3] + out[i, 1] * m[1, 3] + out[i, 2] * m[2, 3])
    return (out, a[1])


def row_len_sq(m, i):
    return m[i, 0] * m[i, 0] + m[i, 1] * m[i, 1] + m[i, 2] * m[i, 2]


def invert_uniform(a):
    assert not a[1] & 12
    m = a[0]
    s = row_len_sq(m, 0)
    out = np.zeros((3, 4), F)
    for i in range(3):
        for j in range(3):
            out[i, j] = m[j, i]
        out[i, 3] = -(m[0, i] * m[0, 3] + m[1, i] * m[1, 3] + m[2, i] * m[2, 3])
    for i in range(3):
        for j in range(4):
            out[i, j] = out[i, j] / s
    return (out, a[1])


def strip(a, b):
    m = a[0].copy()
    flags = a[1]
    if b & 2:
        if b & 4:
            lengths = [ONE, ONE, ONE]
        else:
            lengths = [fast_sqrt(row_len_sq(m, i)) for i in range(3)]
        for i in range(3):
            for j in range(3):
                m[i, j] = lengths[i] if i == j else ZERO
        flags &= ~1
    elif b & 4:
        for i in range(3):
            r = fast_rsqrt(row_len_sq(m, i))
            for j in range(3):
                m[i, j] = m[i, j] * r
    if b & 4:
        flags &= ~6
    if b & 1:
        for i in range(3):
            m[i, 3] = ZERO
    return (m, flags)


def max_scale(a):
    if not a[1] & 2:
        return ONE
    lengths = [row_len_sq(a[0], i) for i in range(3)]
    largest = lengths[0]
    if a[1] & 4:
        for v in lengths[1:]:
            if v > largest:
                largest = v
    return fast_sqrt(largest)


TOL = F(0.01)


def is_unit(v):
    return abs(v - ONE) <= TOL


def from_rows(r):
    t = T(r)
    m = t[0]
    flags = 0
    if any(m[i, j] != ZERO for i, j in ((0, 1), (0, 2), (1, 0), (1, 2), (2, 0), (2, 1))):
        flags |= 1
    ls = [row_len_sq(m, i) for i in range(3)]
    if not all(is_unit(v) for v in ls):
        flags |= 2
        if abs(ls[0] - ls[1]) > TOL or abs(ls[0] - ls[2]) > TOL:
            flags |= 4
    return (m, flags)


def from_2d(a, b):
    t = T([[a[0], a[1], 0, a[2]], [b[0], b[1], 0, b[2]], [0, 0, 1, 0]])
    flags = 0
    if a[1] != ZERO or b[0] != ZERO:
        flags |= 1
    la = a[0] * a[0] + a[1] * a[1]
    lb = b[0] * b[0] + b[1] * b[1]
    if not (is_unit(la) and is_unit(lb)):
        flags |= 2
        if abs(la - lb) > TOL:
            flags |= 4
    return (t[0], flags)


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def scale3(a, s):
    return [a[0] * s, a[1] * s, a[2] * s]


def normalize_exact(v):
    lsq = dot(v, v)
    if lsq == ZERO:
        return v
    n = sqrt32(lsq)
    return [v[0] / n, v[1] / n, v[2] / n]


def normalize_fast(v):
    return scale3(v, fast_rsqrt(dot(v, v)))


def look_along(p, d, u):
    s = normalize_exact(cross(u, d))
    w = normalize_exact(cross(d, s))
    rows = [s + [-dot(s, p)], w + [-dot(w, p)], d + [-dot(d, p)]]
    return (T(rows)[0], 1)


def transpose_inverse(r):
    """[M^T | -M^T t] of rows r."""
    out = []
    for i in range(3):
        out.append([r[0][i], r[1][i], r[2][i], -(r[0][i] * r[0][3] + r[1][i] * r[1][3] + r[2][i] * r[2][3])])
    return out


def camera_to_world(v, q, point):
    m = v[0]
    assert not v[1] & 4
    d = [q[0] - m[0, 3], q[1] - m[1, 3], q[2] - m[2, 3]] if point else q
    r = [m[0, j] * d[0] + m[1, j] * d[1] + m[2, j] * d[2] for j in range(3)]
    if v[1] & 2:
        s = m[0, 0] * m[0, 0] + m[1, 0] * m[1, 0] + m[2, 0] * m[2, 0]
        r = [x / s for x in r]
    return r


def apply(t, p, point):
    m = t[0]
    out = []
    for i in range(3):
        v = m[i, 0] * p[0] + m[i, 1] * p[1] + m[i, 2] * p[2]
        if point:
            v = v + m[i, 3]
        out.append(v)
    return out


def device_projection(p):
    k = F(1.0009775)
    m = p[0]
    out = [ZERO] * 16
    for r in range(4):
        out[4 * r + 0] = m[0, r]
        out[4 * r + 1] = m[1, r]
        out[4 * r + 3] = m[2, r]
    out[2] = k * m[2, 0]
    out[6] = k * m[2, 1]
    out[10] = k * m[2, 2]
    out[14] = k * (m[2, 3] - F(0.0009765625))
    if out[11] != ONE:
        w = out[11]
        assert w != ZERO
        out = [x / w for x in out]
        out[11] = ONE
    return out


def tan_half(angle):
    return F(math.tan(float(angle / TWO)))


# ---------------------------------------------------------------------------
# Stacks.
# ---------------------------------------------------------------------------
class Stack:
    def __init__(self):
        self.e = [identity()] + [None] * 95
        self.top = 0
        self.level = 0
        self.saved = [0] * 30

    def next(self):
        assert self.top + 1 < 96
        self.top += 1
        return self.top

    def writable(self):
        if self.top == self.saved[self.level]:
            old = self.top
            self.e[self.next()] = copy(self.e[old])
        return self.top

    def load_identity(self):
        self.top = self.saved[self.level] + 1
        self.e[self.top] = identity()

    def push(self):
        assert self.level + 1 < 30
        self.level += 1
        self.saved[self.level] = self.top

    def pop(self, n):
        assert 1 <= n <= self.level
        self.level -= n
        self.top = self.saved[self.level + 1]

    def rewind(self, n):
        self.push()
        assert self.level >= n
        self.level -= n
        self.top = self.saved[self.level]


class Stacks:
    def __init__(self):
        self.s = [Stack() for _ in range(6)]

    def top(self, k):
        return self.s[k].e[self.s[k].top]

    def compose(self, k, r, flags, inv):
        s = self.s[k]
        old = s.top
        s.e[s.next()] = mul_rows(s.e[old], r, flags)
        if k == 0:
            i = self.s[5]
            oi = i.top
            i.e[i.next()] = premul_rows(inv, flags, i.e[oi])

    def level_op(self, k, name, *args):
        getattr(self.s[k], name)(*args)
        if k == 0:
            getattr(self.s[5], name)(*args)

    def translate(self, k, v):
        s = self.s[k]
        t = s.writable()
        s.e[t] = translate_local(s.e[t], v)
        if k == 0:
            i = self.s[5]
            ti = i.writable()
            i.e[ti] = translate_world([-v[0], -v[1], -v[2]], i.e[ti])

    def strip(self, k, b):
        s = self.s[k]
        t = s.writable()
        s.e[t] = strip(s.e[t], b)
        if k == 0:
            i = self.s[5]
            ti = i.writable()
            i.e[ti] = strip(i.e[ti], b)

    def rotate(self, k, axis, angle):
        c = F(math.cos(float(angle)))
        sn = F(math.sin(float(angle)))
        u = ONE - c
        x, y, z = axis
        r = [[c + x * x * u, x * y * u + z * sn, x * z * u - y * sn, ZERO],
             [x * y * u - z * sn, c + y * y * u, y * z * u + x * sn, ZERO],
             [x * z * u + y * sn, y * z * u - x * sn, c + z * z * u, ZERO]]
        self.compose(k, r, 1, transpose_inverse(r))

    def multiply(self, k, r):
        self.compose(k, r, 1, transpose_inverse(r))

    def scale_uniform(self, k, s):
        r = [[s, ZERO, ZERO, ZERO], [ZERO, s, ZERO, ZERO], [ZERO, ZERO, s, ZERO]]
        q = ONE / s if k == 0 else ZERO
        self.compose(k, r, 2, [[q, ZERO, ZERO, ZERO], [ZERO, q, ZERO, ZERO], [ZERO, ZERO, q, ZERO]])

    @staticmethod
    def scale_flags(s):
        d = (s[1] - s[2]) * (s[1] - s[2]) + (s[0] - s[1]) * (s[0] - s[1])
        return 6 if d >= F(0.0001) else 2

    def scale(self, k, s):
        r = [[s[0], ZERO, ZERO, ZERO], [ZERO, s[1], ZERO, ZERO], [ZERO, ZERO, s[2], ZERO]]
        inv = None
        if k == 0:
            inv = [[ONE / s[0], ZERO, ZERO, ZERO], [ZERO, ONE / s[1], ZERO, ZERO], [ZERO, ZERO, ONE / s[2], ZERO]]
        self.compose(k, r, self.scale_flags(s), inv)

    def scale_translate(self, k, s, o):
        r = [[s[0], ZERO, ZERO, o[0]], [ZERO, s[1], ZERO, o[1]], [ZERO, ZERO, s[2], o[2]]]
        inv = None
        if k == 0:
            inv = [[ONE / s[i] if j == i else (-o[i] / s[i] if j == 3 else ZERO) for j in range(4)] for i in range(3)]
        self.compose(k, r, self.scale_flags(s), inv)

    def look_at(self, k, eye, target, up):
        f = normalize_exact(sub(target, eye))
        x = normalize_exact(cross(up, f))
        y = normalize_exact(cross(f, x))
        r = [x + [-dot(x, eye)], y + [-dot(y, eye)], f + [-dot(f, eye)]]
        inv = [[x[i], y[i], f[i], eye[i]] for i in range(3)]
        self.compose(k, r, 1, inv)

    def frustum(self, k, rect, d):
        l, t, r, b = rect
        m = [[TWO / (r - l), ZERO, -(r + l) / (d * (r - l)), ZERO],
             [ZERO, TWO / (b - t), -(b + t) / (d * (b - t)), ZERO],
             [ZERO, ZERO, ONE / d, ZERO]]
        flags = 6 | (8 if (m[0][2] != ZERO or m[1][2] != ZERO) else 0)
        inv = [[(r - l) / TWO, ZERO, (r + l) / TWO, ZERO], [ZERO, (b - t) / TWO, (b + t) / TWO, ZERO],
               [ZERO, ZERO, d, ZERO]]
        self.compose(k, m, flags, inv)

    def ortho(self, k, rect, depth):
        l, t, r, b = rect
        m = [[TWO / (r - l), ZERO, ZERO, -(r + l) / (r - l)], [ZERO, TWO / (b - t), ZERO, -(b + t) / (b - t)],
             [ZERO, ZERO, ONE / depth, ZERO]]
        inv = [[(r - l) / TWO, ZERO, ZERO, (l + r) / TWO], [ZERO, (b - t) / TWO, ZERO, (t + b) / TWO],
               [ZERO, ZERO, depth, ZERO]]
        self.compose(k, m, 22, inv)

    def perspective(self, k, mode, angle, d, aspect):
        t = tan_half(angle) * d
        if mode == 0:
            m = min(aspect, F(1.777778))
            g = t / sqrt32(m * m + ONE)
            h = g * aspect
        elif mode == 1:
            h = t
            g = h / aspect
        else:
            g = t
            h = g * aspect
        self.frustum(k, [-h, -g, h, g], d)

    def fit_rect(self, k, src, dst, o, q, persp):
        sx = (dst[2] - dst[0]) / (src[2] - src[0]) * q[0]
        sy = (dst[3] - dst[1]) / (src[3] - src[1]) * q[1]
        ox = ((dst[0] + dst[2]) - (src[0] + src[2])) / TWO + o[0]
        oy = ((dst[3] + dst[1]) - (src[3] + src[1])) / TWO + o[1]
        flags = 0 if (sx == ONE and sy == ONE) else (2 if sx == sy else 6)
        if persp:
            if ox != ZERO or oy != ZERO:
                flags |= 8
            m = [[sx, ZERO, ox, ZERO], [ZERO, sy, oy, ZERO], [ZERO, ZERO, ONE, ZERO]]
            inv = [[ONE / sx, ZERO, -ox / sx, ZERO], [ZERO, ONE / sy, -oy / sy, ZERO], [ZERO, ZERO, ONE, ZERO]]
        else:
            m = [[sx, ZERO, ZERO, ox], [ZERO, sy, ZERO, oy], [ZERO, ZERO, ONE, ZERO]]
            inv = [[ONE / sx, ZERO, ZERO, -ox / sx], [ZERO, ONE / sy, ZERO, -oy / sy], [ZERO, ZERO, ONE, ZERO]]
        self.compose(k, m, flags, inv)

    def pop_multiply_inverse(self, k):
        s = self.s[k]
        old_top = copy(s.e[s.top])
        if k == 0:
            x = copy(self.top(5))
        elif old_top[1] & 12:
            x = invert(old_top)
        else:
            x = invert_uniform(old_top)
        s.pop(1)
        restored = s.top
        s.e[s.next()] = multiply(s.e[restored], x)
        if k == 0:
            i = self.s[5]
            i.pop(1)
            ri = i.top
            i.e[i.next()] = multiply(old_top, i.e[ri])

    def multiply_inverse_view(self, k):
        v = copy(self.top(1))
        vi = invert_uniform(v)
        s = self.s[k]
        old = s.top
        s.e[s.next()] = multiply(s.e[old], vi)
        if k == 0:
            i = self.s[5]
            oi = i.top
            i.e[i.next()] = multiply(v, i.e[oi])


# ---------------------------------------------------------------------------
# View records.
# ---------------------------------------------------------------------------
def plane3(p0, p1, p2):
    n = normalize_fast(cross(sub(p2, p1), sub(p0, p1)))
    return n + [-dot(p0, n)]


def build_record(st):
    v = st.top(1)
    p = st.top(0)
    inv = st.top(5)

    def world(x, y, z):
        return camera_to_world(v, apply(inv, [F(x), F(y), F(z)], True), True)

    c = [world(*q) for q in ((0, 0, 0), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1))]
    if not p[1] & 16:
        planes = [plane3(c[1], c[4], c[0]), plane3(c[2], c[1], c[0]), plane3(c[3], c[2], c[0]),
                  plane3(c[4], c[3], c[0]), plane3(c[1], c[2], c[3])]
    else:
        n = [world(*q) for q in ((-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0))]
        planes = [plane3(c[1], c[4], n[3]), plane3(c[2], c[1], n[0]), plane3(c[3], c[2], n[1]),
                  plane3(c[4], c[3], n[2]), plane3(c[3], c[4], c[1])]
    near = world(0, 0, 0.0009765625)
    far = scale3(add(add(c[1], c[2]), add(c[3], c[4])), F(0.25))
    d = sub(far, near)
    depth = sqrt32(dot(d, d))
    return c, planes, depth


def occluder_planes(view, quad):
    eye = camera_to_world(view, [ZERO, ZERO, ZERO], True)
    face = plane3(quad[0], quad[1], quad[2])
    flip = dot(face[:3], sub(eye, quad[0])) < ZERO
    out = [[-x for x in face] if flip else face]
    for e in range(4):
        side = plane3(eye, quad[e], quad[(e + 1) % 4])
        out.append([-x for x in side] if flip else side)
    return out


# ---------------------------------------------------------------------------
# Bounds.
# ---------------------------------------------------------------------------
def bound_from_box(lo, hi):
    c = scale3(add(lo, hi), HALF)
    h = scale3(sub(hi, lo), HALF)
    return c + [fast_sqrt(dot(h, h))] + h


def bound_from_points(pts):
    lo = list(pts[0])
    hi = list(pts[0])
    for p in pts[1:]:
        for a in range(3):
            if p[a] < lo[a]:
                lo[a] = p[a]
            elif p[a] > hi[a]:
                hi[a] = p[a]
    c = scale3(add(lo, hi), HALF)
    largest = ZERO
    for p in pts:
        d = sub(p, c)
        d2 = dot(d, d)
        if d2 > largest:
            largest = d2
    return c + [fast_sqrt(largest)] + sub(hi, c)


def bound_from_spheres(sph):
    lo = [sph[0][a] - sph[0][3] for a in range(3)]
    hi = [sph[0][a] + sph[0][3] for a in range(3)]
    for s in sph[1:]:
        for a in range(3):
            lo[a] = min(lo[a], s[a] - s[3])
            hi[a] = max(hi[a], s[a] + s[3])
    c = scale3(add(lo, hi), HALF)
    h = sub(hi, c)
    return c + [fast_sqrt(dot(h, h))] + h


def closest(s, o, d):
    v = sub(s[:3], o)
    t = dot(v, d)
    if t > ZERO:
        w = sub(v, scale3(d, t))
    else:
        t = ZERO
        w = v
    return t, w


def ray_distance(s, o, d):
    t, w = closest(s, o, d)
    r2 = s[3] * s[3]
    w2 = dot(w, w)
    if w2 > r2:
        return F(np.inf)
    x = t - fast_sqrt(r2 - w2)
    return x if x > ZERO else ZERO


def hit_cone(s, o, d, k):
    t, w = closest(s, o, d)
    return int(t * k + s[3] >= fast_sqrt(dot(w, w)))


def plane_distance(p, c):
    return p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3]


def test_view(b, planes, depth, occ):
    c, r, h = b[:3], b[3], b[4:]
    s = min(h[0], h[1], h[2])
    assert s <= r
    e4 = plane_distance(planes[4], c)
    if e4 > r or e4 < -(depth + r):
        return 0, ZERO
    bits_ = 16 if e4 > s else 0
    for k in range(2):
        e = plane_distance(planes[k], c)
        if e > r:
            return 0, ZERO
        if e >= -r:
            if e > s:
                bits_ |= 1 << k
        else:
            e2 = plane_distance(planes[k + 2], c)
            if e2 > r:
                return 0, ZERO
            if e2 > s:
                bits_ |= 1 << (k + 2)
    for k in range(5):
        if bits_ & (1 << k):
            p = planes[k]
            corner = [c[a] + (-h[a] if p[a] > ZERO else h[a]) for a in range(3)]
            if plane_distance(p, corner) > ZERO:
                return 0, ZERO
    for g in range(0, len(occ) - 4, 5):
        if all(plane_distance(occ[g + k], c) <= -r for k in range(5)):
            return 0, ZERO
    return 1, ((e4 + depth - r) * F(0.9990234375)) / depth + F(0.0009765625)


# ---------------------------------------------------------------------------
# Output.
# ---------------------------------------------------------------------------
out = []


def hx(values):
    words = []
    for v in values:
        if isinstance(v, np.float32):
            words.append('%08x' % bits(v))
        else:
            words.append('%x' % v)
    return ' '.join(words)


def flatten(args):
    flat = []
    for a in args:
        if isinstance(a, (list, tuple)):
            flat.extend(flatten(a))
        else:
            flat.append(a)
    return flat


def emit(name, *groups):
    flat = flatten(groups)
    out.append(name + (' ' + hx(flat) if flat else ''))


def tw(t):
    return [x for row in t[0] for x in row] + [t[1]]


rng = random.Random(40)


def rf(lo, hi):
    return F(rng.uniform(lo, hi))


def rv(lo=-10, hi=10):
    return [rf(lo, hi) for _ in range(3)]


def rand_rotation_rows(scale=1.0):
    q = np.array([rng.gauss(0, 1) for _ in range(4)])
    q /= np.linalg.norm(q)
    a, b, c, d = q
    m = np.array([[a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)],
                  [2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)],
                  [2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d]]) * scale
    return [[F(m[i][j]) for j in range(3)] for i in range(3)]


def rand_transform(uniform=False):
    if uniform:
        rot = rand_rotation_rows(rng.choice([1.0, rng.uniform(0.2, 5)]))
        flags = rng.choice([0, 1, 2, 3])
    else:
        rot = [[rf(-3, 3) for _ in range(3)] for _ in range(3)]
        flags = rng.randrange(32)
    return T([rot[i] + [rf(-50, 50)] for i in range(3)], flags)


def rand_axis():
    v = np.array([rng.gauss(0, 1) for _ in range(3)])
    v /= np.linalg.norm(v)
    return [F(x) for x in v]


# --- Matrix operations -------------------------------------------------------
for _ in range(60):
    a, b = rand_transform(), rand_transform()
    emit('mul', tw(a), tw(b), tw(multiply(a, b)))
    r = rand_transform()
    fl = rng.randrange(32)
    emit('mulrows', tw(a), tw(r)[:12], fl, tw(mul_rows(a, r[0], fl)))
    emit('premulrows', tw(r)[:12], fl, tw(b), tw(premul_rows(r[0], fl, b)))
    v = rv(-20, 20)
    emit('tlocal', tw(a), v, tw(translate_local(a, v)))
    emit('tworld', v, tw(a), tw(translate_world(v, a)))
    emit('inv', tw(a), tw(invert(a)))
    u = rand_transform(uniform=True)
    emit('invu', tw(u), tw(invert_uniform(u)))
    sb = rng.randrange(8)
    emit('strip', tw(a), sb, tw(strip(a, sb)))
    for fl in (0, 2, 6):
        a2 = (a[0], fl)
        emit('maxscale', tw(a2), max_scale(a2))
    rows = rand_rotation_rows()
    if rng.random() < 0.3:
        rows = [[ONE if i == j else ZERO for j in range(3)] for i in range(3)]
    stretch = [F(math.sqrt(1 + rng.choice([0, 0, 0.005, -0.005, 0.02, -0.02, rng.uniform(-0.5, 2)]))) for _ in range(3)]
    rows = [[rows[i][j] * stretch[i] for j in range(3)] + [rf(-5, 5)] for i in range(3)]
    emit('fromrows', [x for row in rows for x in row], tw(from_rows(rows)))
    c2, s2 = math.cos(rng.uniform(0, 6.3)), math.sin(rng.uniform(0, 6.3))
    k1, k2 = rng.choice([1.0, 1.003, 1.2]), rng.choice([1.0, 0.996, 1.2, 0.7])
    a2 = [F(c2 * k1), F(s2 * k1) if rng.random() < 0.7 else ZERO, rf(-9, 9)]
    b2 = [F(-s2 * k2) if rng.random() < 0.7 else ZERO, F(c2 * k2), rf(-9, 9)]
    emit('from2d', a2, b2, tw(from_2d(a2, b2)))
    p, d, up = rv(-50, 50), rv(-1, 1), rand_axis()
    emit('lookalong', p, d, up, tw(look_along(p, d, up)))

# --- Field of view conversions -----------------------------------------------
for _ in range(60):
    fr, to = rng.randrange(3), rng.randrange(3)
    angle, aspect = rf(0.1, 2.8), rf(0.5, 3.0)
    t = tan_half(angle)
    s = sqrt32(aspect * aspect + ONE)
    half = {1: aspect * t / s, 2: t / s, 3: t * s / aspect, 5: t / aspect, 6: s * t, 7: aspect * t}.get(3 * fr + to)
    want = angle if half is None else TWO * F(math.atan(float(half)))
    emit('fov', fr, to, angle, aspect, want)

# --- Stack chains -------------------------------------------------------------
OPS = {'translate': 1, 'rotate': 2, 'scaleu': 3, 'scale': 4, 'scalet': 5, 'multiply': 6, 'lookat': 7,
       'frustum': 8, 'ortho': 9, 'persp': 10, 'fitrect': 11, 'strip': 12, 'push': 13, 'pop': 14,
       'loadid': 15, 'rewind': 16, 'popmulinv': 17, 'mulinvview': 18}


def rand_rect(width_lo=1.0, width_hi=300.0, centred=False):
    w, h = rf(width_lo, width_hi), rf(width_lo, width_hi)
    cx, cy = (ZERO, ZERO) if centred else (rf(-50, 50), rf(-50, 50))
    return [cx - w / TWO, cy - h / TWO, cx + w / TWO, cy + h / TWO]


def run_op(st, k, name, args):
    """Applies one operation to the model; returns the argument words."""
    if name == 'translate':
        st.translate(k, args[0])
    elif name == 'rotate':
        st.rotate(k, args[0], args[1])
    elif name == 'scaleu':
        st.scale_uniform(k, args[0])
    elif name == 'scale':
        st.scale(k, args[0])
    elif name == 'scalet':
        st.scale_translate(k, args[0], args[1])
    elif name == 'multiply':
        st.multiply(k, args[0])
    elif name == 'lookat':
        st.look_at(k, *args)
    elif name == 'frustum':
        st.frustum(k, args[0], args[1])
    elif name == 'ortho':
        st.ortho(k, args[0], args[1])
    elif name == 'persp':
        st.perspective(k, *args)
    elif name == 'fitrect':
        st.fit_rect(k, *args)
    elif name == 'strip':
        st.strip(k, args[0])
    elif name in ('push', 'loadid'):
        st.level_op(k, {'push': 'push', 'loadid': 'load_identity'}[name])
    elif name in ('pop', 'rewind'):
        st.level_op(k, name, args[0])
    elif name == 'popmulinv':
        st.pop_multiply_inverse(k)
    elif name == 'mulinvview':
        st.multiply_inverse_view(k)
    else:
        raise ValueError(name)


def do(st, k, name, *args):
    run_op(st, k, name, list(args))
    words = flatten(args)
    emit('op', k, OPS[name], len(words), words, tw(st.top(k)), tw(st.top(5)))
    if k == 0 and name in ('frustum', 'ortho', 'fitrect', 'persp') and st.s[0].top == st.s[0].saved[st.s[0].level] + 2:
        # The kept inverse against a float64 inverse of the 4x4 form.
        m4 = np.eye(4)
        m4[:3, :] = st.top(0)[0].astype(np.float64)
        inv = np.linalg.inv(m4)[:3, :]
        out.append('invcheck ' + ' '.join('%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]
                                          for x in inv.flatten()))


def random_op(st, k):
    s = st.s[k]
    if s.top >= 88:
        return 'loadid' if s.level == 0 else 'pop', ([] if s.level == 0 else [1])
    choices = ['translate', 'rotate', 'multiply', 'push', 'loadid', 'rewind', 'mulinvview', 'strip', 'lookat']
    if k != 1:
        choices += ['scaleu', 'scale', 'scalet', 'frustum', 'fitrect', 'ortho', 'persp']
    if s.level >= 1:
        choices += ['pop', 'popmulinv', 'pop']
    if s.level >= 27:
        choices = [c for c in choices if c not in ('push', 'rewind')]
    if k == 0:
        # The inverse invariant needs invertible steps; strips are exercised on other stacks.
        choices = [c for c in choices if c != 'strip']
    name = rng.choice(choices)
    if name == 'translate':
        return name, [rv(-30, 30)]
    if name == 'rotate':
        return name, [rand_axis(), rf(-6.3, 6.3)]
    if name == 'multiply':
        rows = rand_rotation_rows()
        return name, [[rows[i] + [rf(-20, 20)] for i in range(3)]]
    if name == 'scaleu':
        return name, [rf(0.3, 3)]
    if name == 'scale':
        sc = [rf(0.3, 3) for _ in range(3)]
        if k in (3, 4) and rng.random() < 0.3:
            sc[rng.randrange(3)] = -sc[0]
        if rng.random() < 0.3:
            sc = [sc[0]] * 3
        return name, [sc]
    if name == 'scalet':
        sc = [rf(0.3, 3) for _ in range(3)]
        return name, [sc, rv(-10, 10)]
    if name == 'lookat':
        eye = rv(-100, 100)
        return name, [eye, add(eye, rv(-50, 50)), rand_axis()]
    if name == 'frustum':
        return name, [rand_rect(centred=rng.random() < 0.5), rf(10, 2000)]
    if name == 'ortho':
        return name, [rand_rect(), rf(10, 2000)]
    if name == 'persp':
        return name, [rng.randrange(3), rf(0.3, 2.5), rf(10, 3000), rf(0.5, 2.5)]
    if name == 'fitrect':
        return name, [rand_rect(), rand_rect(), [rf(-2, 2), rf(-2, 2)] if rng.random() < 0.5 else [ZERO, ZERO],
                      [rf(0.5, 2), rf(0.5, 2)] if rng.random() < 0.5 else [ONE, ONE], rng.randrange(2)]
    if name == 'strip':
        return name, [rng.randrange(8)]
    if name == 'pop':
        return name, [rng.randint(1, s.level)]
    if name == 'rewind':
        return name, [rng.randint(0, min(s.level + 1, 3))]
    return name, []


def emit_project(st):
    """Projected points, for projections of the perspective form."""
    p = st.top(0)
    m = device_projection(p) if p[0][2, 2] != ZERO else None
    if m is not None and m[3] == ZERO and m[7] == ZERO and m[15] == ZERO:
        pts = [rv(-40, 40) + [rf(0.5, 2)] for _ in range(3)]
        res = [[p4[0] * m[c] + p4[1] * m[4 + c] + p4[2] * m[8 + c] + p4[3] * m[12 + c] for c in range(4)]
               for p4 in pts]
        emit('project', 3, pts, res)


for chain in range(12):
    st = Stacks()
    emit('reset')
    for step in range(120):
        k = rng.choice([0, 0, 1, 2, 2, 3, 4])
        name, args = random_op(st, k)
        do(st, k, name, *args)
    # Point queries on the final state.
    for k in range(5):
        for mode in (0, 1):
            if mode and k and st.top(k)[1] & 4:
                continue
            pts = [rv(-40, 40) for _ in range(3)]
            res = [apply(st.top(k), p, True) if mode == 0 else
                   (apply(st.top(5), p, True) if k == 0 else camera_to_world(st.top(k), p, True)) for p in pts]
            emit('points', k, mode, 3, pts, res)
            res = [apply(st.top(k), p, False) if mode == 0 else
                   (apply(st.top(5), p, False) if k == 0 else camera_to_world(st.top(k), p, False)) for p in pts]
            emit('vectors', k, mode, 3, pts, res)
    p = st.top(0)
    emit_project(st)
    emit('projscale', [p[0][2, 2] / p[0][0, 0], p[0][2, 2] / p[0][1, 1]])
    for far in (0, 1):
        x, y = rf(-1, 1), rf(-1, 1)
        z = ONE if far else F(0.0009765625)
        q = apply(st.top(5), [x * z, y * z, z], True)
        emit('mappoint', far, x, y, camera_to_world(st.top(1), q, True))
    x, y = rf(-1, 1), rf(-1, 1)
    d = camera_to_world(st.top(1), apply(st.top(5), [x, y, ONE], False), False)
    emit('screendir', x, y, scale3(d, fast_rsqrt(dot(d, d))))


# --- View records ---------------------------------------------------------------
def camera(st, kind):
    """Loads a fresh camera on stacks 0 and 1 through the chain operations."""
    do(st, 0, 'loadid')
    do(st, 1, 'loadid')
    if kind == 0:
        do(st, 0, 'persp', rng.randrange(3), rf(0.4, 2.0), rf(500, 5000), rf(0.75, 2.4))
    elif kind == 1:
        do(st, 0, 'frustum', rand_rect(10, 200), rf(100, 3000))
    elif kind == 2:
        do(st, 0, 'ortho', rand_rect(50, 2000), rf(100, 3000))
    elif kind == 3:
        do(st, 0, 'persp', 2, rf(0.4, 1.5), rf(500, 5000), rf(0.75, 2.4))
        do(st, 0, 'fitrect', rand_rect(), rand_rect(), [ZERO, ZERO], [ONE, ONE], 1)
    else:
        do(st, 0, 'fitrect', rand_rect(), rand_rect(), [rf(-2, 2), rf(-2, 2)], [rf(0.5, 2), rf(0.5, 2)],
           rng.randrange(2))
        do(st, 0, 'ortho', rand_rect(50, 2000), rf(100, 3000))
    eye = rv(-500, 500)
    eye[2] = rf(20, 800)
    target = [eye[0] + rf(-400, 400), eye[1] + rf(-400, 400), rf(-300, eye[2])]
    do(st, 1, 'lookat', eye, target, [ZERO, ZERO, ONE] if rng.random() < 0.5 else rand_axis())
    if rng.random() < 0.3:
        do(st, 1, 'rotate', rand_axis(), rf(-1, 1))
        do(st, 1, 'translate', rv(-20, 20))


st = Stacks()
emit('reset')
for case in range(40):
    camera(st, case % 5)
    c, planes, depth = build_record(st)
    emit('record', c, planes, depth)
    emit_project(st)
    quads = []
    for q in range(2):
        centre = rv(-200, 200)
        u, v = rv(-50, 50), rv(-50, 50)
        quad = [add(centre, add(u, v)), add(centre, sub(u, v)), sub(centre, add(u, v)), sub(centre, sub(u, v))]
        if rng.random() < 0.5:
            quad.reverse()
        quads.append(quad)
        emit('occluder', quad, occluder_planes(st.top(1), quad))

# --- Bounds ---------------------------------------------------------------------
for _ in range(60):
    n = rng.randint(1, 12)
    pts = [rv(-100, 100) for _ in range(n)]
    emit('bpoints', n, pts, bound_from_points(pts))
    lo = rv(-100, 0)
    hi = add(lo, rv(0, 80))
    emit('bbox', lo, hi, bound_from_box(lo, hi))
    n = rng.randint(1, 6)
    sph = [rv(-100, 100) + [rf(0, 20)] for _ in range(n)]
    emit('bspheres', n, sph, bound_from_spheres(sph))
    s = rv(-50, 50) + [rf(0.5, 30)]
    o = rv(-60, 60)
    d = rand_axis()
    if rng.random() < 0.5:
        d = normalize_exact(sub(add(s[:3], rv(-30, 30)), o))
    emit('ray', s, o, d, ray_distance(s, o, d))
    k = rf(0, 0.5)
    emit('cone', s, o, d, k, hit_cone(s, o, d, k))

for case in range(30):
    camera(st, case % 4)
    c, planes, depth = build_record(st)
    occ = []
    for q in range(rng.randint(0, 2)):
        centre = add(c[0], scale3(sub(add(c[1], c[3]), scale3(c[0], TWO)), F(rng.uniform(0.1, 0.4))))
        u, v = rv(-80, 80), rv(-80, 80)
        quad = [add(centre, add(u, v)), add(centre, sub(u, v)), sub(centre, add(u, v)), sub(centre, sub(u, v))]
        occ += occluder_planes(st.top(1), quad)
    for b in range(20):
        frac = F(rng.uniform(-0.2, 1.2))
        centre = add(c[0], scale3(sub(add(c[rng.randint(1, 4)], c[rng.randint(1, 4)]), scale3(c[0], TWO)),
                                  frac * HALF))
        centre = add(centre, rv(-100, 100))
        bound = bound_from_box(sub(centre, rv(0, 60)), add(centre, rv(0, 60)))
        res, key = test_view(bound, planes, depth, occ)
        emit('testview', bound, planes, depth, len(occ), occ, res, key)


# --- Conservative view tests -----------------------------------------------------
def inside_view(planes, depth, p):
    return all(plane_distance(pl, p) <= 0 for pl in planes) and plane_distance(planes[4], p) >= -depth


def hidden(occ, p):
    return any(all(plane_distance(occ[g + k], p) <= 0 for k in range(5)) for g in range(0, len(occ), 5))


for case in range(24):
    camera(st, case % 4)
    c, planes, depth = build_record(st)
    planes64 = [[float(x) for x in pl] for pl in planes]
    quads = []
    occ = []
    for q in range(rng.randint(0, 2)):
        centre = add(c[0], scale3(sub(add(c[1], c[3]), scale3(c[0], TWO)), F(rng.uniform(0.1, 0.3))))
        u, v = rv(-150, 150), rv(-150, 150)
        quad = [add(centre, add(u, v)), add(centre, sub(u, v)), sub(centre, add(u, v)), sub(centre, sub(u, v))]
        quads.append(quad)
        occ += occluder_planes(st.top(1), quad)
    occ64 = [[float(x) for x in pl] for pl in occ]
    emit('vcam', len(quads), quads)
    g = np.linspace(-1.0, 1.0, 9)
    for b in range(60):
        frac = F(rng.uniform(-0.3, 1.3))
        centre = add(c[0], scale3(sub(add(c[rng.randint(1, 4)], c[rng.randint(1, 4)]), scale3(c[0], TWO)),
                                  frac * HALF))
        centre = add(centre, rv(-150, 150))
        bound = bound_from_box(sub(centre, rv(0, 80)), add(centre, rv(0, 80)))
        cen = np.array([float(x) for x in bound[:3]])
        half = np.array([float(x) for x in bound[4:]])
        seen = False
        inside_any = False
        for gx in g:
            for gy in g:
                for gz in g:
                    p = cen + half * np.array([gx, gy, gz])
                    if inside_view(planes64, float(depth), p):
                        inside_any = True
                        if not hidden(occ64, p):
                            seen = True
                            break
                if seen:
                    break
            if seen:
                break
        emit('vbound', bound, int(seen), int(inside_any))


# --- Conservative ground cells ---------------------------------------------------
def hull(points):
    pts = sorted(set(points))
    if len(pts) <= 2:
        return pts

    def turn(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and turn(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and turn(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def polygon_meets_square(poly, x0, y0, x1, y1):
    """Separating axes of a convex polygon and an axis-aligned square (closed sets)."""
    xs = [p[0] for p in poly]
    ys = [p[1] for p in poly]
    if max(xs) < x0 or min(xs) > x1 or max(ys) < y0 or min(ys) > y1:
        return False
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    n = len(poly)
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        nx, ny = b[1] - a[1], a[0] - b[0]  # outward for a counter-clockwise hull
        lim = nx * a[0] + ny * a[1]
        if all(nx * cx + ny * cy > lim for cx, cy in corners):
            return False
    return True


for case in range(24):
    camera(st, (0, 1, 3)[case % 3])  # the outline of a perspective view: an eye and four far corners
    c, planes, depth = build_record(st)
    cw, ch = (F(192), F(192)) if case % 2 == 0 else (rf(20, 300), rf(20, 300))
    poly = hull([(float(p[0]), float(p[1])) for p in c])
    rect = [math.floor(float(min(p[0] for p in c) / cw)), math.floor(float(min(p[1] for p in c) / ch)),
            math.ceil(float(max(p[0] for p in c) / cw)), math.ceil(float(max(p[1] for p in c) / ch))]
    # Cells that only touch the outline at a rounding's distance are not counted.
    inset = 1e-4 * min(float(cw), float(ch))
    first = rect[1] - rng.randint(0, 3)
    end = rect[3] + rng.randint(0, 3)
    rows = []
    for r in range(first, end):
        cols = [col for col in range(rect[0] - 1, rect[2] + 1)
                if len(poly) >= 3 and polygon_meets_square(poly, col * float(cw) + inset, r * float(ch) + inset,
                                                           (col + 1) * float(cw) - inset, (r + 1) * float(ch) - inset)]
        rows.append((min(cols), max(cols) + 1) if cols else (0, 0))
    emit('cgrid', cw, ch, first & 0xFFFFFFFF, end & 0xFFFFFFFF, [x & 0xFFFFFFFF for x in rect],
         [x & 0xFFFFFFFF for r in rows for x in r])

os.makedirs(os.path.join(HERE, 'data'), exist_ok=True)
with open(os.path.join(HERE, 'data', 'trans_ref.txt'), 'w') as f:
    f.write('\n'.join(out) + '\n')
print('%d cases' % len(out))
