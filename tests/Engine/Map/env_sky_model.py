"""The sky's and the cloud layer's geometry and arithmetic, written from the
description of the domes, the disc, the cloud alpha textures and the camera
light, for the environment tests to compare against.

  env_sky_model.py dome RADIUS OUT     dome vertices, then indices
  env_sky_model.py disc OUT            disc vertices, then indices
  env_sky_model.py alpha IN A K OUT    alpha texels of a height grid
  env_sky_model.py light IN OUT        camera light directions of views

Vertices are written one a line as "x y z colour u v" (colour in hex), then
one line of indices. IN for alpha: "columns rows" then the heights row by
row; OUT: "width height" then the texel bytes. IN for light: one view a
line; OUT: one direction a line.
"""
import sys

import numpy as np

DOME_RINGS = [  # h, r, v
    (0, 1, 1), (1 / 32, 1, 31 / 32), (1 / 16, 1, 15 / 16), (1 / 8, 1, 7 / 8), (1 / 4, 1, 3 / 4),
    (1, 1, 1 / 4), (1, 1 / 2, 1 / 8), (1, 1 / 4, 1 / 16), (1, 1 / 8, 1 / 32), (1, 1 / 16, 1 / 64),
    (1, 0, 1 / 512),
]


def ring_indices(rings):
    out = []
    for k in range(rings - 1):
        for j in range(23):
            a, b = 24 * k + j, 24 * (k + 1) + j
            out += [a, b + 1, a + 1, a, b, b + 1]
    return out


def dome(radius):
    verts = []
    for h, r, v in DOME_RINGS:
        g = max(1, int((1 - v) ** 2 * 255))
        for j in range(24):
            t = j * 2 * np.pi / 23
            verts.append((radius * r * np.cos(t), radius * r * np.sin(t), -radius * h,
                          0xFF000000 | g << 16 | g << 8 | g, 1 - j / 23, v))
    return verts, ring_indices(len(DOME_RINGS))


def disc():
    verts = []
    for k in range(7):
        f = k / 6
        alpha = int((1 - f * f) * 255)
        for j in range(24):
            t = j * 2 * np.pi / 23
            verts.append((f * 28072 * np.cos(t), f * 28072 * np.sin(t), 0.0, alpha << 24 | 0xFFFFFF,
                          np.cos(t) * k / 12, np.sin(t) * k / 12))
    return verts, ring_indices(7)


def write_mesh(path, mesh):
    verts, indices = mesh
    with open(path, "w") as f:
        for x, y, z, c, u, v in verts:
            f.write(f"{x!r} {y!r} {z!r} {c:08x} {u!r} {v!r}\n")
        f.write(" ".join(str(i) for i in indices) + "\n")


def next_pow2(n):
    p = 1
    while p < n:
        p *= 2
    return p


def alpha(inp, a, k, out):
    with open(inp) as f:
        columns, rows = (int(x) for x in f.readline().split())
        heights = np.array(f.read().split(), dtype=np.float32).reshape(rows, columns)
    w, h = max(4, next_pow2(columns) // 2), max(4, next_pow2(rows) // 2)
    cols = np.minimum(columns - 1, np.arange(w) * columns // w)
    rws = np.minimum(rows - 1, np.arange(h) * rows // h)
    ground = -heights[np.ix_(rws, cols)]
    a, k = np.float32(a), np.float32(k)
    band = np.float32(2) * a * k
    low = a - band
    with np.errstate(divide="ignore", invalid="ignore"):
        faded = np.float32(1) - np.minimum(np.float32(1), (ground - low) / band)
    value = np.where(ground > low, faded, np.float32(1)).astype(np.float32)
    texels = (value * np.float32(255)).astype(np.uint32)
    with open(out, "w") as f:
        f.write(f"{w} {h}\n")
        f.write(" ".join(str(int(t)) for t in texels.ravel()) + "\n")


def light(inp, out):
    theta = np.pi / 3
    with open(inp) as f, open(out, "w") as o:
        for line in f:
            v = np.array([float(x) for x in line.split()])
            u = -v
            a = np.array([v[1], -v[0], 0.0])
            n = np.linalg.norm(a)
            if n == 0:
                d = u
            else:
                a = a / n
                d = u * np.cos(theta) + np.cross(u, a) * np.sin(theta) + a * np.dot(a, u) * (1 - np.cos(theta))
            o.write(" ".join(repr(float(x)) for x in d) + "\n")


def main():
    cmd = sys.argv[1]
    if cmd == "dome":
        write_mesh(sys.argv[3], dome(float(sys.argv[2])))
    elif cmd == "disc":
        write_mesh(sys.argv[2], disc())
    elif cmd == "alpha":
        alpha(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
    elif cmd == "light":
        light(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
