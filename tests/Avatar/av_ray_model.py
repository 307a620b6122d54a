#!/usr/bin/env python3
"""An analytic ray-against-upright-cylinder test in float64 (numpy), for the
avatar pick ray.

Usage: av_ray_model.py SEED COUNT

Prints COUNT lines "cx cy ox oy oz radius bottom top dx dy dz best hit
best_out": float32 inputs and the expected hit (0 or 1) with the best
distance after the test. The side of the cylinder is met where the line's
ground projection crosses the circle (t0 <= t1); a miss when both crossings
lie beyond the best distance, or the heights there are both at or below the
bottom, or both at or above the top; a hit makes the best distance t0. A
vertical ray (no ground direction) hits when its origin lies within the
radius of the axis and the nearer crossing of the height span is not beyond
the best distance, which becomes that crossing. Cases within rounding of a
boundary are left out: float32 and float64 may tell them apart.
"""
import sys

import numpy as np


def main(argv):
    seed, count = int(argv[1]), int(argv[2])
    rng = np.random.default_rng(seed)
    lines = []
    while len(lines) < count:
        f = lambda lo, hi: float(np.float32(rng.uniform(lo, hi)))
        cx, cy = f(-500, 500), f(-500, 500)
        radius = f(5, 80)
        bottom = f(-300, 0)
        top = bottom + f(20, 250)
        top = float(np.float32(top))
        ox, oy, oz = f(-800, 800), f(-800, 800), f(-600, 300)
        vertical = rng.random() < 0.2
        if vertical:
            ox, oy = cx + f(-1.5, 1.5) * radius, cy + f(-1.5, 1.5) * radius
            ox, oy = float(np.float32(ox)), float(np.float32(oy))
            dx, dy, dz = 0.0, 0.0, (1.0 if rng.random() < 0.5 else -1.0)
        else:
            # Mostly aimed near the cylinder so that hits are common.
            aim = np.array([cx + f(-2, 2) * radius, cy + f(-2, 2) * radius, f(bottom - 100, top + 100)])
            d = aim - np.array([ox, oy, oz])
            d = d / np.linalg.norm(d)
            dx, dy, dz = (float(np.float32(v)) for v in d)
        best = f(0, 3000) if rng.random() < 0.3 else 1e30
        best = float(np.float32(best))
        px, py = ox - cx, oy - cy
        a = dx * dx + dy * dy
        if a == 0.0:
            r2 = px * px + py * py
            if abs(r2 - radius * radius) < 1e-3 * radius * radius:
                continue
            t = sorted([(bottom - oz) / dz, (top - oz) / dz])
            if abs(t[0] - best) < 1e-3 * (1 + abs(best)):
                continue
            hit = r2 <= radius * radius and not (t[0] > best and t[1] > best)
            out = t[0] if hit else best
        else:
            b = 2 * (px * dx + py * dy)
            c = px * px + py * py - radius * radius
            disc = b * b - 4 * a * c
            if abs(disc) < 1e-4 * (b * b + abs(4 * a * c)):
                continue
            if disc < 0:
                hit, out = False, best
            else:
                root = np.sqrt(disc)
                t0, t1 = (-b - root) / (2 * a), (-b + root) / (2 * a)
                z0, z1 = oz + t0 * dz, oz + t1 * dz
                near = lambda u, v: abs(u - v) < 1e-3 * (1 + abs(v))
                if near(t0, best) or near(t1, best) or any(near(z, e) for z in (z0, z1) for e in (bottom, top)):
                    continue
                hit = not (t0 > best and t1 > best)
                hit = hit and not (z0 <= bottom and z1 <= bottom) and not (z0 >= top and z1 >= top)
                out = min(t0, t1) if hit else best
        lines.append(" ".join("%.9g" % v for v in (cx, cy, ox, oy, oz, radius, bottom, top, dx, dy, dz, best))
                     + " %d %.9g" % (hit, out))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
