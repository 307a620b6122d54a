"""Impostor geometry in numpy, written from the description of impostors
alone: the facing octant of a direction (by its angle), the picture's frame
rectangle and depth of a model's extents seen from the impostor camera (a
left-handed look-at: z forward, x right, y up), and the quad's four vertices.
Reads the cases the C++ test wrote (hex bit patterns of float32) and prints
"ok N" when every case matches.

octant: x y | octant
frame: radius top bottom distance | xmin ymin xmax ymax depth
quad: radius top bottom distance xmin ymin xmax ymax depth | 4 x (x y z u v)
"""
import math
import struct
import sys

import numpy as np

f32 = np.float32
H = 0.9659258


def from_hex(word):
    return float(struct.unpack("<f", struct.pack("<I", int(word, 16)))[0])


def octant(x, y):
    # Octant 3 covers 0..45 degrees, 2 45..90, then down by one every 45
    # degrees through 0 at 135..180 and on from 7 at 180..225.
    a = math.degrees(math.atan2(y, x)) % 360.0
    sector = int(a // 45.0)
    return [3, 2, 1, 0, 7, 6, 5, 4][sector]


def look_at(eye, target, up):
    z = target - eye
    z = z / np.linalg.norm(z)
    x = np.cross(up, z)
    x = x / np.linalg.norm(x)
    y = np.cross(z, x)
    return np.array([x, y, z]), eye


def frame(r, t, b, d):
    corners = np.array([[sx * r, sy * r, z] for z in (-b, -t) for sy in (-1, 1) for sx in (-1, 1)], dtype=np.float64)
    m, eye = look_at(np.array([H * d, 0.0, -205.4]), np.array([0.0, 0.0, -76.0]), np.array([0.0, 0.0, -1.0]))
    v = (corners - eye) @ m.T
    depth = v[:, 2].max()
    xs = v[:, 0] * depth / v[:, 2]
    ys = v[:, 1] * depth / v[:, 2]
    return [xs.min(), ys.min(), xs.max(), ys.max(), depth]


def quad(r, t, b, d, rect, depth):
    s = H * d / depth
    h = s * (rect[3] - rect[1]) * 0.5
    m = (-b - t) * 0.5
    return [[s * rect[0], 0.0, m - h, 1.0, 1.0], [s * rect[2], 0.0, m - h, 0.0, 1.0],
            [s * rect[0], 0.0, m + h, 1.0, 0.0], [s * rect[2], 0.0, m + h, 0.0, 0.0]]


def close(got, want, what):
    got = np.array(got, dtype=np.float64)
    want = np.array(want, dtype=np.float64)
    if not np.allclose(got, want, rtol=2e-4, atol=2e-3):
        print("%s: got %s want %s" % (what, got.tolist(), want.tolist()))
        return False
    return True


def main(path):
    good = 0
    failed = 0
    for line in open(path):
        words = line.split()
        if not words:
            continue
        kind = words[0]
        bar = words.index("|")
        args = [from_hex(w) for w in words[1:bar]]
        got = words[bar + 1:]
        if kind == "octant":
            x, y = args
            ok = int(got[0]) == octant(x, y)
            if not ok:
                print("octant of (%r, %r): got %s want %d" % (x, y, got[0], octant(x, y)))
        elif kind == "frame":
            ok = close([from_hex(w) for w in got], frame(*args), "frame %r" % args)
        else:
            r, t, b, d = args[:4]
            ok = close([from_hex(w) for w in got], sum(quad(r, t, b, d, args[4:8], args[8]), []), "quad %r" % args)
        if ok:
            good += 1
        else:
            failed += 1
    if failed or not good:
        print("failed %d of %d" % (failed, failed + good))
        return 1
    print("ok %d" % good)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
