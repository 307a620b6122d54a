#!/usr/bin/env python3
"""Projectile arcs in float32: random flights over a generated terrain line
(a rolling ground with a ridge across the middle), the arc fitted over the
flight time and kept above the ground, and the point and frame at times along
the flight.

Usage: av_proj_model.py SEED COUNT
Prints per flight one line
  F sx sy sz ex ey ez T n x0 y0 z0 ... fits vx vy vz g
then, when it fits, poses at random times
  P flags t px py pz fx fy fz ux uy uz rx ry rz
"""
import sys

import numpy as np

f32 = np.float32


def ground(x, y, ridge, u):
    rolling = f32(40.0) * np.sin(f32(0.004) * x) * np.cos(f32(0.003) * y)
    bump = -ridge * np.exp(-((u - 0.5) / 0.12) ** 2)  # z grows downwards: a ridge is negative
    return f32(rolling + bump)


def fit(start, end, T, samples):
    """The arc's velocity and gravity, or None when none fits."""
    sx, sy, sz = start
    if start == end:
        return None

    def dist(p):
        dx, dy = f32(p[0] - sx), f32(p[1] - sy)
        return f32(np.sqrt(f32(dx * dx + dy * dy)))

    last = dist(samples[-1])
    rise = min(f32(end[2] - sz), f32(samples[-1][2] - sz))
    vh = f32(last / T)
    if vh == 0:
        return None
    g = f32(720.0)
    vz = f32(f32(rise / T) - f32(T * g))
    if T > f32(0.25):
        for p in samples[1:-1]:
            d = dist(p)
            z = f32(p[2] - sz)
            t = f32(d / vh)
            if f32(f32(g * t + vz) * t) <= z:
                continue
            divisor = f32(f32(T * d) * f32(d - f32(vh * T)))
            if divisor == 0:
                continue
            num = f32(vh * f32(f32(f32(T * vh) * z) - f32(d * rise)))
            g = min(f32(num / divisor), f32(7200.0))
            vz = f32(f32(rise / T) - f32(T * g))
    a = np.arctan2(np.float64(end[1] - sy), np.float64(end[0] - sx))
    vx, vy = f32(vh * f32(np.cos(a))), f32(vh * f32(np.sin(a)))
    if (vx == 0 and vy == 0) or abs(g) > 7200 or abs(vz) > 5000:
        return None
    return vx, vy, vz, g


def pose(start, arc, flags, t):
    vx, vy, vz, g = (np.float64(v) for v in arc)
    p = (start[0] + vx * t, start[1] + vy * t, start[2] + (g * t + vz) * t)
    f = np.array([vx, vy, 2 * g * t + vz])
    if flags & 1:
        f = -f
    f /= np.linalg.norm(f)
    u = np.array([f[0] * f[2], f[1] * f[2], -(f[0] ** 2 + f[1] ** 2)])
    u /= np.linalg.norm(u)
    r = np.cross(f, u)
    r /= np.linalg.norm(r)
    return p, f, u, r


def main(argv):
    rng = np.random.default_rng(int(argv[1]))
    count = int(argv[2])
    out = []
    for i in range(count):
        start2 = rng.uniform(-8000, 8000, 2).astype(f32)
        length = f32(rng.uniform(12.5, 4990))
        heading = rng.uniform(-np.pi, np.pi)
        end2 = (start2 + length * np.array([np.cos(heading), np.sin(heading)])).astype(f32)
        ridge = f32(rng.choice([0.0, rng.uniform(50, 900)]))
        T = f32(0.2 if i % 5 == 0 else rng.uniform(0.3, 3.0))
        n = max(2, int(length // 48) + 2)
        us = np.linspace(0.0, 1.0, n)
        samples = []
        for u in us:
            x = f32(start2[0] + f32(u) * (end2[0] - start2[0]))
            y = f32(start2[1] + f32(u) * (end2[1] - start2[1]))
            samples.append((x, y, ground(x, y, ridge, f32(u))))
        start = (start2[0], start2[1], f32(samples[0][2] - f32(rng.uniform(30, 120))))
        end = (end2[0], end2[1], f32(samples[-1][2] - f32(rng.uniform(0, 100))))
        arc = fit(start, end, T, samples)
        fits = arc is not None
        tail = list(arc) if fits else [0, 0, 0, 0]
        out.append("F " + " ".join(repr(float(v)) for v in (*start, *end, T)) + f" {n} " +
                   " ".join(repr(float(v)) for s in samples for v in s) + f" {int(fits)} " +
                   " ".join(repr(float(v)) for v in tail))
        if fits:
            for k in range(4):
                flags = k & 1
                t = f32(rng.uniform(0, float(T)))
                p, f, u, r = pose(start, arc, flags, np.float64(t))
                out.append(f"P {flags} {float(t)!r} " + " ".join(repr(float(v)) for v in (*p, *f, *u, *r)))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
