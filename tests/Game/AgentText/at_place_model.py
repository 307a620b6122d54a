#!/usr/bin/env python3
"""A model of the anchored frames' projection, placement and overlap pass,
written from their description, in single precision after every
operation as the client computes them.

Projection: the anchor height rule (above the head: z - (h + 12); three
quarters: z - (0.75 h + 12); else z + 2), the view stack's translation (the
projection stack is the identity), behind the camera when z < 0, on screen
when -1 <= x/z, y/z <= 1, the anchor (W (x' + 1) / 2, H (y' + 1) / 2), the
box of the frame's size plus 3 around it with the right edge kept at
width - 1, else the left at 1, never a vertical clamp.

Overlap pass: boxes in registry order, the hidden left out, the others
sorted by centre y (ties in registry order); each box after the first is
scanned back from its predecessor and pushed up by e.top - s.bottom on a
strict overlap, the scan restarted.

Prints:
  W <width> <height>                       the view
  T <tx> <ty> <tz>                         the view stack's translation
  P <flags> <x> <y> <z> <h> <w> <hh> <on> [<ax> <ay> <l> <b> <r> <t>]
  A <n> (<l> <b> <r> <t> <hidden>)*n <m> (<index> <b> <t>)*m
"""
import random
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


W, H = 1000.0, 700.0
TX, TY, TZ = 30.0, -20.0, 50.0


def project(flags, x, y, z, h, w, hh, t=(TX, TY, TZ)):
    if flags & 0x20:
        z = f32(z - f32(h + 12))
    elif flags & 0x40:
        z = f32(z - f32(f32(0.75 * h) + 12))
    else:
        z = f32(z + 2)
    x, y, z = f32(x + t[0]), f32(y + t[1]), f32(z + t[2])
    if z < 0 or z == 0:
        return None
    nx, ny = f32(x / z), f32(y / z)
    if not (-1 <= nx <= 1 and -1 <= ny <= 1):
        return None
    ax = f32(f32(W * f32(nx + 1)) * 0.5)
    ay = f32(f32(H * f32(ny + 1)) * 0.5)
    bw, bh = f32(w + 3), f32(hh + 3)
    l = f32(ax - f32(bw / 2))
    r = f32(ax + f32(bw / 2))
    b = f32(ay - f32(bh / 2))
    tp = f32(ay + f32(bh / 2))
    if r > W - 1:
        d = f32(r - (W - 1))
        l, r = f32(l - d), f32(r - d)
    elif l < 1:
        d = f32(1 - l)
        l, r = f32(l + d), f32(r + d)
    return ax, ay, l, b, r, tp


def fmt(v):
    return repr(float(v))


def emit_projection(flags, x, y, z, h, w, hh):
    out = project(flags, x, y, z, h, w, hh)
    head = ['P', str(flags)] + [fmt(v) for v in (x, y, z, h, w, hh)]
    if out is None:
        print(' '.join(head + ['0']))
    else:
        print(' '.join(head + ['1'] + [fmt(v) for v in out]))


def overlap(e, s):
    return max(e[0], s[0]) < min(e[2], s[2]) and max(e[1], s[1]) < min(e[3], s[3])


def avoid(boxes):
    order = []
    for i, (l, b, r, t, hidden) in enumerate(boxes):
        if hidden:
            continue
        c = f32(f32(b + t) / 2)
        at = len(order)
        for k, j in enumerate(order):
            bj = boxes[j]
            if f32(f32(bj[1] + bj[3]) / 2) > c:
                at = k
                break
        order.insert(at, i)
    placed = {i: list(boxes[i][:4]) for i in order}
    for k in range(1, len(order)):
        s = placed[order[k]]
        q = k - 1
        while q >= 0:
            e = placed[order[q]]
            if overlap(e, s):
                d = f32(e[3] - s[1])
                s[1] = f32(s[1] + d)
                s[3] = f32(s[3] + d)
                q = k - 1
                continue
            q -= 1
    return [(i, placed[i][1], placed[i][3]) for i in sorted(placed)]


def emit_avoid(boxes):
    words = ['A', str(len(boxes))]
    for l, b, r, t, hidden in boxes:
        words += [fmt(l), fmt(b), fmt(r), fmt(t), str(int(hidden))]
    result = avoid(boxes)
    words.append(str(len(result)))
    for i, b, t in result:
        words += [str(i), fmt(b), fmt(t)]
    print(' '.join(words))


def main():
    rng = random.Random(156121)
    print('W', fmt(W), fmt(H))
    print('T', fmt(TX), fmt(TY), fmt(TZ))
    # The edges: exactly at x' = 1 and y' = -1 on screen, a little beyond
    # hidden, behind the camera hidden whatever the ratios, a box wider
    # than the view.
    zf = 500.0  # z + 2 + TZ
    z = zf - 2 - TZ
    emit_projection(0, zf - TX, 0.0, z, 100.0, 40.0, 12.0)
    emit_projection(0, 0.0, -zf - TY, z, 100.0, 40.0, 12.0)
    emit_projection(0, zf - TX + 0.5, 0.0, z, 100.0, 40.0, 12.0)
    emit_projection(0, 0.0, -zf - TY - 0.5, z, 100.0, 40.0, 12.0)
    emit_projection(0, 10.0, 10.0, -300.0, 100.0, 40.0, 12.0)
    emit_projection(0, -TX, -TY, -TZ - 2 - 1, 100.0, 40.0, 12.0)
    emit_projection(0, 100.0, 0.0, z, 100.0, 1200.0, 12.0)
    emit_projection(0, -480.0, 0.0, z, 100.0, 200.0, 12.0)
    for _ in range(300):
        flags = rng.choice([0, 0x20, 0x40, 0x60])
        x = f32(rng.uniform(-900, 900))
        y = f32(rng.uniform(-900, 900))
        z = f32(rng.uniform(-400, 1200))
        h = f32(rng.uniform(40, 250))
        w = float(rng.randint(10, 500))
        hh = float(rng.randint(8, 40))
        emit_projection(flags, x, y, z, h, w, hh)
    # Touching boxes stay; three at one spot climb; equal centres keep
    # the registry's order; hidden ones take no part.
    emit_avoid([(0, 0, 20, 10, 0), (0, 10, 20, 20, 0)])
    emit_avoid([(0, 0, 20, 10, 0), (0, 0, 20, 10, 0), (0, 0, 20, 10, 0)])
    emit_avoid([(0, 0, 20, 10, 0), (5, 2, 30, 8, 0), (10, 0, 40, 10, 0)])
    emit_avoid([(0, 0, 20, 10, 0), (0, 0, 20, 10, 1), (0, 5, 20, 15, 0)])
    emit_avoid([(0, 0, 20, 10, 0), (20, 0, 40, 10, 0)])
    for _ in range(200):
        n = rng.randint(1, 9)
        boxes = []
        for _ in range(n):
            l = float(rng.randint(0, 40))
            b = float(rng.randint(0, 30)) + rng.choice([0.0, 0.5, 0.25])
            boxes.append((l, b, l + rng.randint(5, 30), b + rng.randint(3, 15), int(rng.random() < 0.1)))
        emit_avoid(boxes)


if __name__ == '__main__':
    main()
