#!/usr/bin/env python3
"""The props' bounding-cylinder ray test, written from its description in
numpy double precision: the circle of the class radius times the scale
around the prop against the ray's ground segment (direction times length),
then the vertical span at the line's two circle crossings against the
cylinder's top and bottom (altitude grows towards -z); a hit shortens the
length to the horizontal distance from the origin to the first crossing.

Usage: prop_bounds_model.py IN OUT. IN holds little-endian f32 records of
14 values: prop x, y, z, class radius, top, bottom, scale, origin x, y, z,
direction x, y, z, length. OUT gets per record three f32: hit (0 or 1), the
distance after the test (the length when missed), and 1 when the case lies
too near a decision edge to compare (else 0).
"""
import sys

import numpy as np

EDGE = 1e-4


def main(argv):
    cases = np.fromfile(argv[1], dtype="<f4").reshape(-1, 14).astype(np.float64)
    px, py, pz, radius, top, bottom, scale, ox, oy, oz, dx, dy, dz, length = cases.T
    out = np.zeros((len(cases), 3), dtype=np.float64)
    out[:, 1] = length
    for i in range(len(cases)):
        if length[i] < 0.1:
            out[i, 2] = abs(length[i] - 0.1) < EDGE
            continue
        r = radius[i] * scale[i]
        d = np.array([dx[i], dy[i], dz[i]]) * length[i]
        a = d[0] ** 2 + d[1] ** 2
        if a == 0.0:
            continue
        cx, cy = ox[i] - px[i], oy[i] - py[i]
        b = 2.0 * (d[0] * cx + d[1] * cy)
        c = cx * cx + cy * cy - r * r
        disc = b * b - 4.0 * a * c
        scale_disc = b * b + abs(4.0 * a * c) + 1e-12
        if disc < 0.0:
            out[i, 2] = abs(disc) / scale_disc < 1e-5
            continue
        root = np.sqrt(disc)
        t1, t2 = (-b - root) / (2.0 * a), (-b + root) / (2.0 * a)
        marginal = disc / scale_disc < 1e-5 or min(abs(t1), abs(t2), abs(t1 - 1.0), abs(t2 - 1.0)) < EDGE
        on_segment = 0.0 <= t1 <= 1.0 or 0.0 <= t2 <= 1.0 or (t1 < 0.0 and t2 > 1.0)
        if not on_segment:
            out[i, 2] = marginal
            continue
        z_top = pz[i] - scale[i] * top[i]
        z_bottom = pz[i] - scale[i] * bottom[i]
        z1, z2 = oz[i] + t1 * d[2], oz[i] + t2 * d[2]
        span = 1e-3 * (1.0 + abs(z_bottom - z_top) + abs(d[2]))
        marginal = marginal or min(abs(z1 - z_top), abs(z2 - z_top), abs(z1 - z_bottom), abs(z2 - z_bottom)) < span
        out[i, 2] = marginal
        if (z1 <= z_top and z2 <= z_top) or (z1 >= z_bottom and z2 >= z_bottom):
            continue
        out[i, 0] = 1.0
        out[i, 1] = abs(t1) * np.sqrt(a)
    out.astype("<f4").tofile(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
