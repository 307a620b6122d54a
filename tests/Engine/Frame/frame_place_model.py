#!/usr/bin/env python3
"""The frame system's placement rules as a model in float32, for the
placement oracle test.

Reads the cases the test wrote (one per line, floats as 8 hex digits of
their bits), recomputes each with numpy float32 arithmetic and compares the
results bit for bit. Prints "ok N" or the first mismatches, and exits 1 on
any mismatch.

Line kinds:
  anchor  W H flags ox oy w h | x1 y1 x2 y2 left bottom right top
  width   W H flags x1 y1 x2 y2 w h | x1 y1 x2 y2
  place   flags sflags sw sh mw mh  l b r t | x y w h  l b r t  p1 p2 p3 p4
  inset   flags l b r t amount | l b r t tx ty
  compute SW SH pl pb pr pt ox oy style flags x1 y1 x2 y2 aw ah minw minh
          il ib ir it FORM | l b r t
          (FORM: "-" or x y w h letters minw minh dw dh, integers)
  rules   W H gap N {id shown popup cw ch}*N M {child flags ref ax ay bx by}*M
          | Sw Sh {x1 y1 x2 y2 for each child with a rule, by first rule}
"""
import struct
import sys

import numpy as np

F = np.float32


def f(h):
    return np.frombuffer(struct.pack('<I', int(h, 16)), dtype=np.float32)[0]


def bits(v):
    return '%08x' % struct.unpack('<I', struct.pack('<f', float(F(v))))[0]


def axis_values(flags, near, far, offset, size, extent):
    n, fa = bool(flags & near), bool(flags & far)
    half = F(extent / F(2))
    if n and fa:
        return offset, F(F(extent - offset) - size)
    if n:
        return offset, F(offset + size)
    if fa:
        return F(extent - offset), F(F(extent - offset) - size)
    return F(half - offset), F(F(offset + size) - half)


def axis_edges(flags, near, far, v1, v2, extent):
    n, fa = bool(flags & near), bool(flags & far)
    half = F(extent / F(2))
    if n and fa:
        other = F(extent - v2)
        return v1, (v1 if v1 > other else other)
    if n:
        return v1, v2
    if fa:
        return F(extent - v1), F(extent - v2)
    return F(half - v1), F(half + v2)


def placement_rect(flags, x1, y1, x2, y2, W, H):
    l, r = axis_edges(flags, 2, 8, x1, x2, W)
    b, t = axis_edges(flags, 4, 16, y1, y2, H)
    return min(l, r), min(b, t), r, t


def axis_set_size(flags, near, far, size, v1, v2):
    if size < 0:
        size = F(1)
    n, fa = bool(flags & near), bool(flags & far)
    if n and fa:
        return v1, v2
    if n:
        return v1, F(v1 + size)
    if fa:
        return F(v2 + size), v2
    e = F(F(v2 - v1) / F(2))
    half = F(size / F(2))
    return F(half - e), F(half + e)


def inset(flags, rect, amount):
    l, b, r, t = rect
    if flags & 1:
        nb = F(b + amount)
        b = nb if nb < t else t
    if flags & 4:
        nl = F(l + amount)
        l = nl if nl < r else r
    if flags & 8:
        nr = F(r - amount)
        r = nr if nr > l else l
    if flags & 16:
        nt = F(t - amount)
        t = nt if nt > b else b
    return [l, b, r, t]


def place(flags, s, sw, sh, mw, mh, rect):
    l, b, r, t = rect
    rw, rh = F(r - l), F(t - b)
    if flags & 0x20:
        w = rw
    elif s & 1:
        w = sw
    elif s & 2:
        w = sw if sw < mw else mw
    elif s & 4:
        w = sw if sw > mw else mw
    else:
        w = mw
    if flags & 0x40:
        h = rh
    elif s & 8:
        h = sh
    elif s & 0x10:
        h = sh if sh < mh else mh
    elif s & 0x20:
        h = sh if sh > mh else mh
    else:
        h = mh
    if flags & (4 | 0x20):
        x = l
    elif flags & 8:
        x = F(r - w)
    else:
        x = F(l + F(F(rw - w) / F(2)))
    if flags & (1 | 0x40):
        y = b
    elif flags & 0x10:
        y = F(t - h)
    else:
        y = F(b + F(F(rh - h) / F(2)))
    rect = [l, b, r, t]
    if flags & 0x80:
        if flags & 0x20:
            c = F(F(rect[0] + rect[2]) / F(2))
            rect[0] = rect[2] = c
        else:
            rect = inset(flags & 0xc, rect, w)
    if flags & 0x100:
        if flags & 0x40:
            c = F(F(rect[1] + rect[3]) / F(2))
            rect[1] = rect[3] = c
        else:
            rect = inset(flags & 0x11, rect, h)
    return [x, y, w, h], rect


UNBOUNDED = F(100000)


# The comparisons as the code makes them (they decide which of two equal
# values, such as 0 and -0, is kept).
def fmax(a, b):
    return a if a > b else b


def fmin(a, b):
    return a if a < b else b


def clamp0(v):
    return v if v > 0 else F(0)


def round_half_even(v):
    return int(np.rint(np.float64(v)))


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


# Forms: letters B 1, L 2, R 4, T 8, S 16; integer arithmetic on 32 bits.
def form_parent(form, W, H, SW, SH):
    if form['letters'] & 16:
        return round_half_even(SW), round_half_even(SH)
    return W, H


def form_size(form, W, H, SW, SH):
    W, H = form_parent(form, W, H, SW, SH)
    out = []
    for size, both, extent, design in ((form['w'], 2 | 4, W, form['dw']), (form['h'], 1 | 8, H, form['dh'])):
        v = size
        if size != 0 and (form['letters'] & both) == both:
            v = s32(size + extent - design)
            if v < 1:
                v = 1
        out.append(v)
    return out


def form_place(form, offset, W, H, own, SW, SH):
    W, H = form_parent(form, W, H, SW, SH)
    out = []
    for near, far, pos, size, extent, design, o, off in (
            (2, 4, form['x'], form['w'], W, form['dw'], own[0], offset[0]),
            (8, 1, form['y'], form['h'], H, form['dh'], own[1], offset[1])):
        letters = form['letters']
        if letters & near:
            v = pos
        elif letters & far:
            v = extent + pos + size - design - o
        else:
            v = (size >> 1) + pos + ((extent & 0xFFFFFFFF) >> 1) - (design >> 1) - ((o & 0xFFFFFFFF) >> 1)
        if letters & 16:
            v -= off
        out.append(s32(v))
    return out


# Measuring a frame that answers message 52 with a size cut to what it is
# offered, and has no form design size and no rules of its own.
def measure(avail, minimum, insets, answer):
    il, ib, ir, it = insets
    w = UNBOUNDED if avail[0] <= 0 else fmax(avail[0], F(minimum[0]))
    h = UNBOUNDED if avail[1] <= 0 else fmax(avail[1], F(minimum[1]))
    iw = clamp0(F(F(w - il) - ir))
    ih = clamp0(F(F(h - ib) - it))
    # Without a design size the form's fall-back gives 0 (fmin(0, inner)).
    dw, dh = fmin(answer[0], iw), fmin(answer[1], ih)
    dw = dw if dw != 0 else fmin(F(0), iw)
    dh = dh if dh != 0 else fmin(F(0), ih)
    return F(F(dw + il) + ir), F(F(dh + ib) + it)


def compute(g):
    SW, SH, pl, pb, pr, pt, ox, oy = (f(v) for v in g[0:8])
    pw, ph = F(pr - pl), F(pt - pb)
    style, flags = int(g[8], 16), int(g[9], 16)
    x1, y1, x2, y2, aw, ah = (f(v) for v in g[10:16])
    own_min = (int(g[16]), int(g[17]))
    insets = [f(v) for v in g[18:22]]
    form = None
    if g[22] != '-':
        k = [int(v) for v in g[22:31]]
        form = dict(x=k[0], y=k[1], w=k[2], h=k[3], letters=k[4], minw=k[5], minh=k[6], dw=k[7], dh=k[8])
    if style & 0x80:
        return [pl, pb, pr, pt]
    l, b, r, t = placement_rect(flags, x1, y1, x2, y2, pw, ph)
    w, h = F(r - l), F(t - b)
    if w == 0 or h == 0:
        fs = form_size(form, round_half_even(pw), round_half_even(ph), SW, SH) if form else [0, 0]
        if w == 0:
            w = F(fs[0])
        if h == 0:
            h = F(fs[1])
    if own_min[0] and own_min[1]:
        minimum = own_min
    else:
        fm = (form['minw'], form['minh']) if form else (0, 0)
        minimum = (own_min[0] or fm[0], own_min[1] or fm[1])
    if w == 0 or h == 0:
        m = measure((w if w != 0 else SW, h if h != 0 else SH), minimum, insets, (aw, ah))
        if w == 0:
            w = m[0]
        if h == 0:
            h = m[1]
    w = fmax(w, F(minimum[0]))
    h = fmax(h, F(minimum[1]))
    if not flags & 1:
        x = l
        y = F(b - h) if (flags & 16) and F(t - b) == 0 else b
    elif form is None:
        x = y = F(0)
    else:
        at = (round_half_even(pl), round_half_even(F(SH - pt)))
        own = (round_half_even(w), round_half_even(h))
        fx, fy = form_place(form, at, round_half_even(pw), round_half_even(ph), own, SW, SH)
        x = F(fx)
        y = F(F(ph - F(fy)) - h)
    if (style & 0x30) == 0x30:
        left = F(F(SW / F(2)) - F(w / F(2)))
        bottom = F(F(SH / F(2)) - F(h / F(2)))
    else:
        left = F(F(pl + ox) + x)
        bottom = F(F(pb + oy) + y)
    right, top = F(left + w), F(bottom + h)
    return [fmin(left, right), fmin(bottom, top), right, top]


# Layout rules. Bins: row * 3 + column, rows middle, bottom, top; columns
# centre, left, right.
def bin_of(flags):
    column = 1 if flags & 0x100 else 2 if flags & 0x200 else 0
    row = 1 if flags & 0x40 else 2 if flags & 0x400 else 0
    return row * 3 + column


class Context:
    def __init__(self, W, H, gap):
        self.W, self.H, self.gap = W, H, gap
        self.placed = []  # (child, rect, flags)
        self.bins = [None] * 9

    def grow(self, i, r):
        b = self.bins[i]
        self.bins[i] = list(r) if b is None else [fmin(b[0], r[0]), fmin(b[1], r[1]), fmax(b[2], r[2]),
                                                   fmax(b[3], r[3])]

    def filled(self, i):
        b = self.bins[i]
        return b is not None and F(b[2] - b[0]) > 0 and F(b[3] - b[1]) > 0

    def width(self, i):
        if not self.filled(i):
            return F(0)
        b = self.bins[i]
        if i % 3 == 0:
            half = F(self.W / F(2))
            return F(F(2) * fmax(F(half - b[0]), F(b[2] - half)))
        return F(b[2] - b[0])

    def height(self, i):
        if not self.filled(i):
            return F(0)
        b = self.bins[i]
        if i // 3 == 0:
            half = F(self.H / F(2))
            return F(F(2) * fmax(F(half - b[1]), F(b[3] - half)))
        return F(b[3] - b[1])

    def reference(self, ref):
        for p in reversed(self.placed):
            if ref == -1 or p[0] == (ref & 0xFFFFFFFF):
                return p
        return None


def column_extent(c, column):
    lo, hi = c.W, F(0)
    for row in range(3):
        b = c.bins[row * 3 + column]
        if b is not None:
            lo, hi = fmin(lo, b[0]), fmax(hi, b[2])
    return (F(0) if column == 1 else lo), (c.W if column == 2 else hi)


def row_extent(c, row):
    lo, hi = c.H, F(0)
    for column in range(3):
        b = c.bins[row * 3 + column]
        if b is not None:
            lo, hi = fmin(lo, b[1]), fmax(hi, b[3])
    return (F(0) if row == 1 else lo), (c.H if row == 2 else hi)


def container_pos(flags, lo_bit, hi_bit, extent, size):
    if flags & lo_bit:
        return F(0)
    if flags & hi_bit:
        return F(extent - size)
    return F(F(extent - size) / F(2))


def child_measure(child, avail):
    iw = UNBOUNDED if avail[0] <= 0 else avail[0]
    ih = UNBOUNDED if avail[1] <= 0 else avail[1]
    return fmin(child['cw'], iw), fmin(child['ch'], ih)


def rule_place(c, rule, children, apply, applied):
    flags, A, B = rule['flags'], rule['a'], rule['b']
    child = children.get(rule['child'])
    layered = child is not None and child['popup']
    if not apply and layered:
        return
    W, H = c.W, c.H
    off = A if flags & 0x2000000 else (F(0), F(0))
    gap = c.gap if flags & 0x20 else F(0)
    ref = c.reference(rule['ref'])
    q = list(ref[1]) if ref else [F(0)] * 4
    ref_flags = ref[2] if ref else 0
    if flags & 0x10 and ref:
        b = bin_of(ref[2])
        if flags & 6:
            q[0], q[2] = column_extent(c, b % 3)
        if flags & 9:
            q[1], q[3] = row_extent(c, b // 3)
    qw, qh = F(q[2] - q[0]), F(q[3] - q[1])
    w = h = F(0)
    if child is not None and (child['shown'] or not flags & 0x4000000):
        if not flags & (0x800000 | 0x1000000 | 0x2000000):
            w, h = A
        cx, cy = F(F(q[0] + q[2]) / F(2)), F(F(q[1] + q[3]) / F(2))
        if flags & 0x800:
            aw = W
        elif flags & 2:
            aw = F(F(F(W - q[2]) - off[0]) - gap)
        elif flags & 4:
            aw = F(F(off[0] + q[0]) - gap)
        elif flags & 0x100:
            aw = F(F(W - q[0]) - off[0])
        elif flags & 0x80:
            aw = F(F(2) * fmin(F(off[0] + cx), F(F(W - cx) - off[0])))
        elif flags & 0x200:
            aw = F(off[0] + q[2])
        else:
            aw = W
        aw = fmin(aw, W)
        if flags & 0x800:
            ah = H
        elif flags & 1:
            ah = F(F(F(H - q[3]) - off[1]) - gap)
        elif flags & 8:
            ah = F(F(off[1] + q[1]) - gap)
        elif flags & 0x40:
            ah = F(F(H - q[1]) - off[1])
        elif flags & 0x80:
            ah = F(F(2) * fmin(F(off[1] + cy), F(F(H - cy) - off[1])))
        elif flags & 0x400:
            ah = F(off[1] + q[3])
        else:
            ah = H
        ah = fmin(ah, H)
        if layered:
            aw = ah = F(1)
        if apply and flags & 0x10000:
            w = aw
        if apply and flags & 0x20000:
            h = ah
        if flags & 0x800000:
            m = B if flags & 0x1000000 else A
            if m[0] != 0:
                aw = fmin(aw, m[0])
            if m[1] != 0:
                ah = fmin(ah, m[1])
        if flags & 0x200000:
            if flags & 6:
                ah = fmin(ah, qh)
            if flags & 9:
                aw = fmin(aw, qw)
        if flags & 0x1000000:
            aw, ah = fmax(aw, A[0]), fmax(ah, A[1])
        if flags & 0x400000:
            if flags & 6:
                ah = fmax(ah, qh)
            if flags & 9:
                aw = fmax(aw, qw)
        if flags & 0x100000:
            if flags & 6:
                h = qh
            if flags & 9:
                w = qw
        if w == 0 or h == 0:
            m = child_measure(child, (w if w != 0 else aw, h if h != 0 else ah))
            if w == 0:
                w = m[0]
            if h == 0:
                h = m[1]
        if flags & 0x1000000:
            w, h = fmax(w, A[0]), fmax(h, A[1])
        if flags & 0x400000:
            if flags & 6:
                h = fmax(h, qh)
            if flags & 9:
                w = fmax(w, qw)
        if not apply and flags & 0x80000:
            w = F(0)
        if not apply and flags & 0x40000:
            h = F(0)
        w, h = fmax(w, F(0)), fmax(h, F(0))
    if flags & 0x800:
        x = container_pos(flags, 0x100, 0x200, W, w)
        y = container_pos(flags, 0x40, 0x400, H, h)
    else:
        if flags & 2:
            x = F(q[2] + gap)
        elif flags & 4:
            x = F(F(q[0] - w) - gap)
        elif flags & 0x100:
            x = q[0]
        elif flags & 0x80:
            x = F(F(F(q[0] + q[2]) / F(2)) - F(w / F(2)))
        elif flags & 0x200:
            x = F(q[2] - w)
        else:
            x = container_pos(ref_flags, 0x100, 0x200, W, w)
        if flags & 1:
            y = F(q[3] + gap)
        elif flags & 8:
            y = F(F(q[1] - h) - gap)
        elif flags & 0x40:
            y = q[1]
        elif flags & 0x80:
            y = F(F(F(q[1] + q[3]) / F(2)) - F(h / F(2)))
        elif flags & 0x400:
            y = F(q[3] - h)
        else:
            y = container_pos(ref_flags, 0x40, 0x400, H, h)
    x, y = F(x + off[0]), F(y + off[1])
    if not layered:
        x = fmax(F(0), fmin(x, F(W - w)))
        y = fmax(F(0), fmin(y, F(H - h)))
    bin_flags = flags if flags & 0x800 else ref_flags
    r = [x, y, F(x + w), F(y + h)]
    c.grow(bin_of(bin_flags), r)
    c.placed.append((rule['child'], r, bin_flags))
    if apply and child is not None:
        applied[rule['child']] = r


def rule_measure(c, rule, size):
    flags = rule['flags']
    if not flags & 0x800 or not flags & 15:
        return
    own = None
    for i in range(len(c.placed) - 1, -1, -1):
        if c.placed[i][0] == rule['child']:
            own = i
            break
    if own is None:
        return
    if rule['ref'] == -1:
        ref = c.placed[own - 1] if own >= 1 else None
    else:
        ref = c.reference(rule['ref'])
    if ref is None:
        return
    a, b = bin_of(ref[2]), bin_of(flags)
    gap = c.gap
    if flags & 6:
        aw, bw = c.width(a), c.width(b)
        if b % 3 == 0:
            width = F(bw + F(F(2) * F(aw + gap)))
        elif a % 3 == 0:
            width = F(aw + F(F(2) * F(bw + gap)))
        else:
            width = F(F(aw + bw) + gap)
        size[0] = fmax(size[0], width)
    if flags & 9:
        ah, bh = c.height(a), c.height(b)
        if b // 3 == 0:
            height = F(bh + F(F(2) * F(ah + gap)))
        elif a // 3 == 0:
            height = F(ah + F(F(2) * F(bh + gap)))
        else:
            height = F(F(ah + bh) + gap)
        size[1] = fmax(size[1], height)


def rules_case(g):
    W, H, gap = f(g[0]), f(g[1]), f(g[2])
    n = int(g[3])
    k = 4
    children = {}
    for _ in range(n):
        children[int(g[k])] = dict(shown=g[k + 1] == '1', popup=g[k + 2] == '1', cw=f(g[k + 3]), ch=f(g[k + 4]))
        k += 5
    m = int(g[k])
    k += 1
    rules = []
    for _ in range(m):
        rules.append(dict(child=int(g[k]), flags=int(g[k + 1], 16), ref=int(g[k + 2]), a=(f(g[k + 3]), f(g[k + 4])),
                          b=(f(g[k + 5]), f(g[k + 6]))))
        k += 7
    # Measuring: every rule places without applying, then the bins give
    # the needed size.
    c = Context(W, H, gap)
    for rule in rules:
        rule_place(c, rule, children, False, {})
    size = [F(0), F(0)]
    for line in range(3):
        row = sum(1 for j in range(3) if c.filled(line * 3 + j))
        if row:
            gaps = F(F(row - 1) * gap)
            lw, rw = c.width(line * 3 + 1), c.width(line * 3 + 2)
            if c.filled(line * 3):
                width = F(F(c.width(line * 3) + F(F(2) * fmax(lw, rw))) + gaps)
            else:
                width = F(F(lw + rw) + gaps)
            size[0] = fmax(size[0], width)
        column = sum(1 for j in range(3) if c.filled(j * 3 + line))
        if column:
            gaps = F(F(column - 1) * gap)
            bh, th = c.height(line + 3), c.height(line + 6)
            if c.filled(line):
                height = F(F(c.height(line) + F(F(2) * fmax(bh, th))) + gaps)
            else:
                height = F(F(bh + th) + gaps)
            size[1] = fmax(size[1], height)
    for rule in rules:
        rule_measure(c, rule, size)
    # Arranging.
    c = Context(W, H, gap)
    applied = {}
    for rule in rules:
        rule_place(c, rule, children, True, applied)
    want = list(size)
    seen = []
    for rule in rules:
        if rule['child'] in children and rule['child'] not in seen:
            seen.append(rule['child'])
            want += applied[rule['child']]
    return want


def main():
    cases = 0
    bad = []
    for line in open(sys.argv[1]):
        kind, rest = line.split(None, 1)
        given, got = rest.split('|')
        g = given.split()
        got = got.split()
        if kind == 'anchor':
            W, H = f(g[0]), f(g[1])
            flags = int(g[2], 16)
            ox, oy, w, h = (f(v) for v in g[3:7])
            x1, x2 = axis_values(flags, 2, 8, ox, w, W)
            y1, y2 = axis_values(flags, 4, 16, oy, h, H)
            want = [x1, y1, x2, y2] + list(placement_rect(flags, x1, y1, x2, y2, W, H))
        elif kind == 'width':
            W, H = f(g[0]), f(g[1])
            flags = int(g[2], 16)
            x1, y1, x2, y2, w, h = (f(v) for v in g[3:9])
            x1, x2 = axis_set_size(flags, 2, 8, w, x1, x2)
            y1, y2 = axis_set_size(flags, 4, 16, h, y1, y2)
            want = [x1, y1, x2, y2]
        elif kind == 'place':
            flags, s = int(g[0], 16), int(g[1], 16)
            sw, sh, mw, mh = (f(v) for v in g[2:6])
            rect = [f(v) for v in g[6:10]]
            out, rect = place(flags, s, sw, sh, mw, mh, rect)
            x, y, w, h = out
            want = out + rect + [x, y, F(x + w), F(y + h)]
        elif kind == 'inset':
            flags = int(g[0], 16)
            rect = [f(v) for v in g[1:5]]
            amount = f(g[5])
            r2 = inset(flags, rect, amount)
            tx = F(F(rect[2] - rect[0]) - F(r2[2] - r2[0]))
            ty = F(F(rect[3] - rect[1]) - F(r2[3] - r2[1]))
            want = r2 + [tx, ty]
        elif kind == 'compute':
            want = compute(g)
        elif kind == 'rules':
            want = rules_case(g)
        else:
            raise SystemExit('unknown case ' + kind)
        cases += 1
        want = [bits(v) for v in want]
        if want != got:
            bad.append('%s: want %s got %s' % (line.strip(), ' '.join(want), ' '.join(got)))
    if bad:
        print('\n'.join(bad[:10]))
        sys.exit(1)
    print('ok %d' % cases)


if __name__ == '__main__':
    main()
