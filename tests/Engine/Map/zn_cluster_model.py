#!/usr/bin/env python3
"""The ground-cover cluster's vertices, computed with numpy from the tuft's
geometry (tests/worldgen/clusters.py) and each instance's placement:
position p, forward f, up u and s = f x u give the rows
(-s.x, s.y, -s.z, p.x), (-f.x, f.y, -f.z, p.y), (-u.x, u.y, -u.z, p.z);
the texture coordinates are mapped into the instance's atlas slot
(u' = x / W + u w / W, v' = y / H + v h / H).

Input (argv[1]), one line per record:
  inst px py pz fx fy fz ux uy uz ox sx oy sy     (offsets and scales of the slot)
  vert x y z u v                                  (the cluster's vertices, in order)
Prints "ok N" when every vertex agrees within 1e-3 units (1e-5 in texture
space), else the first difference.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "worldgen"))
from clusters import tuft_geometry  # noqa: E402


def main(path):
    insts, verts = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            vals = [float(x) for x in w[1:]]
            (insts if w[0] == "inst" else verts).append(vals)
    geo, _ = tuft_geometry()
    g = np.array(geo, dtype=np.float64)
    expected = []
    for px, py, pz, fx, fy, fz, ux, uy, uz, ox, sx, oy, sy in insts:
        f = np.array([fx, fy, fz])
        u = np.array([ux, uy, uz])
        s = np.cross(f, u)
        m = np.array([[-s[0], s[1], -s[2], px], [-f[0], f[1], -f[2], py], [-u[0], u[1], -u[2], pz]])
        pos = (m[:, :3] @ g[:, :3].T).T + m[:, 3]
        uv = np.stack([ox + sx * g[:, 6], oy + sy * g[:, 7]], axis=1)
        expected.append(np.hstack([pos, uv]))
    expected = np.vstack(expected) if expected else np.zeros((0, 5))
    got = np.array(verts, dtype=np.float64).reshape(-1, 5)
    if got.shape != expected.shape:
        print("shape", got.shape, "expected", expected.shape)
        return 1
    for i, (a, b) in enumerate(zip(got, expected)):
        if np.max(np.abs(a[:3] - b[:3])) > 1e-3 or np.max(np.abs(a[3:] - b[3:])) > 1e-5:
            print("vertex", i, "got", a, "expected", b)
            return 1
    print("ok", len(got))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
