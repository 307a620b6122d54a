#!/usr/bin/env python3
"""A float32 model of the avatars' geometry, written from the rules of the
avatar base and the pick: distance fade, one turning step, the model's
orientation on sloped ground, and picks over random scenes of upright
cylinders (weighted distances, ties to the later avatar, nothing closer than
0.9 x the camera-to-player distance, invisible avatars).

Usage: av_geometry_model.py OUT  -- writes one case a line:
  FADE d limit alpha
  TURN heading fx fy tx ty elapsed -> heading fx fy flags
  ORIENT fx fy nx ny nz pitch align -> forward(3) up(3)
  SCENE near(3) far(3) player expected count, then count lines AV x y z r h alpha weight
"""
import math
import sys

import numpy as np

f32 = np.float32
PI = f32(3.1415927)
TWO_PI = f32(6.2831855)


def fade(d, limit):
    d = f32(d)
    if d > f32(5000):
        return 0
    if d <= f32(4750):
        return limit
    loss = (d - f32(4750)) * f32(limit) * f32(0.004)
    loss = int(math.floor(float(loss) + 0.5))
    return 0 if loss >= limit else limit - loss


def turn(heading, fx, fy, tx, ty, elapsed):
    heading = f32(heading)
    if fx == tx and fy == ty:
        return heading, fx, fy, 0
    delta = f32(np.arctan2(ty, tx)) - heading
    if delta > PI:
        delta = delta - TWO_PI
    elif delta < -PI:
        delta = delta + TWO_PI
    flags = 0x2000 if delta > 0 else 0x4000
    if f32(-0.017453292) < delta < f32(0.017453292):
        return f32(np.arctan2(ty, tx)), tx, ty, flags
    rate = delta * f32(6.3661976)
    if delta > 0:
        step = min(f32(elapsed) * max(rate, f32(5)), delta)
    else:
        step = max(f32(elapsed) * min(rate, f32(-5)), delta)
    h = f32(heading + step)
    if h > PI:
        h = h - TWO_PI
    elif h < -PI:
        h = h + TWO_PI
    return h, f32(np.cos(h)), f32(np.sin(h)), flags


def orient(fx, fy, n, pitch, align):
    fwd = np.array([fx, fy, 0], dtype=f32)
    up = np.array([0, 0, -1], dtype=f32)
    if not pitch and not align:
        return fwd, up
    if align:
        up = np.array(n, dtype=f32)
    else:
        m = f32(n[0] * fwd[0] + n[1] * fwd[1] + n[2] * fwd[2])
        f2 = f32(fwd[0] * fwd[0] + fwd[1] * fwd[1] + fwd[2] * fwd[2])
        ux = f32(fwd[0] * m / f2)
        uy = f32(fwd[1] * m / f2)
        uz = -f32(np.sqrt(max(f32(0), f32(1) - ux * ux - uy * uy)))
        up = np.array([ux, uy, uz], dtype=f32)
    f = np.array([-fwd[0] * up[2], -fwd[1] * up[2], fwd[0] * up[0] + fwd[1] * up[1]], dtype=f32)
    return f / f32(np.sqrt(np.sum(f * f))), up


def ray_cylinder(o, d, c, r, bottom, top, best):
    """Analytic: the ray's ground projection against the circle, then the
    heights at both crossings against the cylinder's z range."""
    a = float(d[0]) ** 2 + float(d[1]) ** 2
    if a == 0:
        return None
    ox, oy = float(o[0]) - c[0], float(o[1]) - c[1]
    b = 2 * (ox * float(d[0]) + oy * float(d[1]))
    cc = ox * ox + oy * oy - r * r
    disc = b * b - 4 * a * cc
    if disc < 0:
        return None
    s = math.sqrt(disc)
    t0, t1 = (-b - s) / (2 * a), (-b + s) / (2 * a)
    if t0 > best and t1 > best:
        return None
    z0, z1 = float(o[2]) + t0 * float(d[2]), float(o[2]) + t1 * float(d[2])
    if (z0 <= bottom and z1 <= bottom) or (z0 >= top and z1 >= top):
        return None
    return min(t0, t1)


def pick(near, far, avatars, player):
    d = np.array(far, dtype=f32) - np.array(near, dtype=f32)
    d = d / f32(np.sqrt(np.sum(d * d)))
    reach = 5000.0
    if player >= 0:
        p = avatars[player]
        e = np.array(p[:3], dtype=np.float64) - np.array(near, dtype=np.float64)
        minimum = 0.9 * math.sqrt(float(np.sum(e * e)))
    else:
        minimum = 500.0
    best, best_distance = -1, reach
    margins = []
    for i, (x, y, z, r, h, alpha, weight) in enumerate(avatars):
        if alpha == 0:
            continue
        t = ray_cylinder(near, d, (x, y), r, z - h, z, reach)
        if t is None:
            continue
        w = min(weight * 200 + t, reach)
        margins.append(abs(w - minimum))
        if w > minimum and w <= best_distance:
            margins.append(abs(w - best_distance) if best >= 0 else 1e9)
            best, best_distance = i, w
    return best, margins


def scenes(rng, out):
    written = 0
    while written < 300:
        count = int(rng.integers(2, 9))
        avatars = []
        for _ in range(count):
            x, y = rng.uniform(-600, 600, 2)
            z = rng.uniform(-40, 40)
            r = rng.uniform(10, 60)
            h = rng.uniform(40, 200)
            alpha = 0 if rng.random() < 0.15 else 255
            weight = int(rng.integers(0, 3)) if rng.random() < 0.3 else 0
            avatars.append([f32(x), f32(y), f32(z), f32(r), f32(h), alpha, weight])
        if rng.random() < 0.3:
            # An exact copy later in the table: a tie the later one wins.
            avatars.append(list(avatars[int(rng.integers(0, count))]))
        player = int(rng.integers(-1, len(avatars)))
        near = [f32(v) for v in rng.uniform(-300, 300, 3)]
        near[2] = f32(rng.uniform(-900, -300))
        target = avatars[int(rng.integers(0, len(avatars)))]
        jitter = rng.uniform(-1.2, 1.2, 2) * float(target[3])
        aim = [float(target[0]) + jitter[0], float(target[1]) + jitter[1],
               float(target[2]) - float(target[4]) * rng.uniform(0.1, 0.9)]
        far = [f32(near[i] + 2 * (aim[i] - float(near[i]))) for i in range(3)]
        best, margins = pick(near, far, avatars, player)
        if margins and min(margins) < 0.05 and not any(
                a == b for a in avatars for b in avatars if a is not b):
            continue  # too close to call in float32
        out.write("SCENE %r %r %r %r %r %r %d %d %d\n" % (
            float(near[0]), float(near[1]), float(near[2]), float(far[0]), float(far[1]), float(far[2]), player,
            best, len(avatars)))
        for a in avatars:
            out.write("AV %r %r %r %r %r %d %d\n" % (float(a[0]), float(a[1]), float(a[2]), float(a[3]),
                                                    float(a[4]), a[5], a[6]))
        written += 1


def main():
    rng = np.random.default_rng(103)
    with open(sys.argv[1], "w") as out:
        for d in [0, 4000, 4750, 4750.5, 4751, 4800, 4850, 4900, 4999, 5000, 5000.5, 6000]:
            for limit in [255, 200, 128, 2, 0]:
                out.write("FADE %r %d %d\n" % (d, limit, fade(d, limit)))
        for d in rng.uniform(4740, 5010, 200):
            limit = int(rng.integers(0, 256))
            out.write("FADE %r %d %d\n" % (float(f32(d)), limit, fade(d, limit)))
        cases = [(0.0, math.radians(0.5), 1 / 60), (0.0, math.radians(90), 1 / 60), (0.0, math.radians(-90), 1 / 60),
                 (0.0, math.radians(10), 1 / 60), (3.0, -3.0, 1 / 60), (-3.0, 3.0, 1 / 60), (0.0, 0.0, 1 / 60),
                 (1.0, 1.0 + math.radians(2), 0.5)]
        for _ in range(200):
            cases.append((rng.uniform(-math.pi, math.pi), rng.uniform(-math.pi, math.pi), rng.uniform(0.001, 0.2)))
        for heading, target, elapsed in cases:
            fx, fy = f32(math.cos(heading)), f32(math.sin(heading))
            tx, ty = f32(math.cos(target)), f32(math.sin(target))
            h, gx, gy, flags = turn(heading, fx, fy, tx, ty, elapsed)
            out.write("TURN %s %r %r %r %d\n" % (" ".join(repr(float(v)) for v in (
                f32(heading), fx, fy, tx, ty, f32(elapsed))), float(h), float(gx), float(gy), flags))
        for _ in range(200):
            a = rng.uniform(-math.pi, math.pi)
            fx, fy = f32(math.cos(a)), f32(math.sin(a))
            tilt = rng.uniform(0, 0.6)
            az = rng.uniform(-math.pi, math.pi)
            n = [f32(math.sin(tilt) * math.cos(az)), f32(math.sin(tilt) * math.sin(az)), f32(-math.cos(tilt))]
            for pitch, align in [(1, 0), (0, 1), (0, 0)]:
                fwd, up = orient(fx, fy, n, pitch, align)
                out.write("ORIENT %r %r %r %r %r %d %d %s %s\n" % (
                    float(fx), float(fy), float(n[0]), float(n[1]), float(n[2]), pitch, align,
                    " ".join(repr(float(v)) for v in fwd), " ".join(repr(float(v)) for v in up)))
        scenes(rng, out)


if __name__ == "__main__":
    main()
