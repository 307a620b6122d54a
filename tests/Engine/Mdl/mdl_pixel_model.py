#!/usr/bin/env python3
"""The generated skinned strip (tests/worldgen/model_compact.py, world model
900011) rasterised with numpy, to check the picture the Direct3D 8 back end
drew of it.

The strip's two quads hang on two bones: the first quad on bone 0 (no
keys), the second on bone 1, which turns about the pivot (0, 0, -40) by its
rotation track, sampled at the sequence time by the normalised blend of its
two keys (the client's polynomial normalisation inside 0.9..1.1), all in
IEEE single. The view maps a model point (x, y, z) to the screen column
x + 32 and to the height -z + 8 above the bottom row, an orthographic view
along y. A pixel is covered when its centre lies inside a triangle.

Its material is unlit, so the light factor is 1: a covered pixel shows the
texel of the strip's one-colour texture (read from its TGA file) times 1.

Compares, away from a one-pixel border of the silhouette, the coverage of
every pixel and the colour of every covered one (within 2 a channel).

Usage: mdl_pixel_model.py IMAGE WIDTH HEIGHT MODEL_JSON TEXTURE_TGA TIME
IMAGE holds WIDTH x HEIGHT little-endian ARGB words, rows from the top.
Prints "ok COVERED" or what differs."""
import json
import sys

import numpy as np

f32 = np.float32


def normalise(q):
    s = f32(np.sum(q * q, dtype=f32))
    if f32(0.9) <= s <= f32(1.1):
        a = f32(3) - s
        f = a * (f32(12) - s * a * a) / f32(16)
    else:
        f = f32(1) / np.sqrt(s)
    return (q * f).astype(f32)


def nlerp(a, b, u):
    u = f32(u)
    wb = -u if np.dot(a, b) < 0 else u
    return normalise(((f32(1) - u) * a + wb * b).astype(f32))


def rows(q, p):
    x, y, z, w = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), p[0]],
                     [2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), p[1]],
                     [2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), p[2]]], dtype=f32)


def tga_texel(path):
    data = open(path, "rb").read()
    id_length = data[0]
    bgr = data[18 + id_length:18 + id_length + 3]
    return int(bgr[2]), int(bgr[1]), int(bgr[0])


def main(argv):
    if len(argv) != 7:
        sys.stderr.write(__doc__)
        return 2
    width, height = int(argv[2]), int(argv[3])
    image = np.fromfile(argv[1], dtype="<u4").reshape(height, width)
    desc = json.load(open(argv[4]))
    texel = tga_texel(argv[5])
    t = int(argv[6])

    keys = [np.array(k, dtype=f32) for k in desc["rotation_keys"]]
    times = desc["rotation_times"]
    s = max(i for i in range(len(times) - 1) if times[i] <= t) if t < times[-1] else len(times) - 2
    u = min(max((t - times[s]) / (times[s + 1] - times[s]), 0.0), 1.0)
    q = nlerp(keys[s], keys[s + 1], f32(u))
    pivot = np.array([0, 0, -40], dtype=f32)
    bone1 = rows(q, pivot)

    top = [(x, 0.0, z) for z in (0.0, -40.0) for x in (-8.0, 8.0)]
    low = [(x, 0.0, z) for z in (-40.0, -80.0) for x in (-8.0, 8.0)]
    points = [np.array(p, dtype=f32) for p in top]
    for p in low:
        p = np.array(p, dtype=f32) - pivot
        points.append((bone1[:, :3] @ p + bone1[:, 3]).astype(f32))
    screen = [(float(p[0]) + 32.0, float(height) - (-float(p[2]) + 8.0)) for p in points]
    indices = [0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6]

    ys, xs = np.mgrid[0:height, 0:width]
    cx, cy = xs + 0.5, ys + 0.5
    covered = np.zeros((height, width), dtype=bool)
    for k in range(0, len(indices), 3):
        (ax, ay), (bx, by), (qx, qy) = (screen[i] for i in indices[k:k + 3])
        e0 = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        e1 = (qx - bx) * (cy - by) - (qy - by) * (cx - bx)
        e2 = (ax - qx) * (cy - qy) - (ay - qy) * (cx - qx)
        covered |= ((e0 >= 0) & (e1 >= 0) & (e2 >= 0)) | ((e0 <= 0) & (e1 <= 0) & (e2 <= 0))

    # Pixels whose 3 x 3 neighbourhood agrees in the model: away from the
    # silhouette's one-pixel border.
    padded = np.pad(covered, 1, mode="edge")
    inside = np.ones_like(covered)
    outside = np.ones_like(covered)
    for dy in range(3):
        for dx in range(3):
            window = padded[dy:dy + height, dx:dx + width]
            inside &= window
            outside &= ~window
    drawn = image != image[0, 0]
    problems = []
    if np.any(drawn & outside):
        problems.append("drawn outside the strip at %s" % list(zip(*np.nonzero(drawn & outside)))[:5])
    if np.any(~drawn & inside):
        problems.append("not drawn inside the strip at %s" % list(zip(*np.nonzero(~drawn & inside)))[:5])
    red, green, blue = (image >> 16) & 0xFF, (image >> 8) & 0xFF, image & 0xFF
    for name, channel, want in (("red", red, texel[0]), ("green", green, texel[1]), ("blue", blue, texel[2])):
        off = inside & (np.abs(channel.astype(int) - want) > 2)
        if np.any(off):
            problems.append("%s off at %s (want %d)" % (name, list(zip(*np.nonzero(off)))[:5], want))
    if not inside.any():
        problems.append("the model covers no interior pixel")
    if problems:
        print("\n".join(problems))
        return 1
    print("ok %d" % int(inside.sum()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
