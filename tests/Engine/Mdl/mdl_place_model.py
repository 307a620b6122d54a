"""The placement transform and the two camera-facing matrices of model
instances, in numpy float32, written from the description of placement
alone. Reads the cases the C++ test wrote (hex bit patterns of float32) and
prints "ok N" when every row matches.

place: p(3) f(3) u(3) scale oriented | the 12 floats of the model stack's top
view: position(3) direction(3) | facing(12) upright(12)
"""
import struct
import sys

import numpy as np

f32 = np.float32


def from_hex(word):
    return f32(struct.unpack("<f", struct.pack("<I", int(word, 16)))[0])


def placement(p, f, u, scale, oriented):
    m = np.zeros((3, 4), dtype=f32)
    if oriented:
        c = np.array([f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]], dtype=f32)
        m[0] = [-c[0], c[1], -c[2], p[0]]
        m[1] = [-f[0], f[1], -f[2], p[1]]
        m[2] = [-u[0], u[1], -u[2], p[2]]
    else:
        m[:, :3] = np.eye(3, dtype=f32)
        m[:, 3] = p
    if scale != f32(1.0):
        m[:, :3] = m[:, :3] * scale
    return m


def view(d):
    dx, dy, dz = d
    n = np.sqrt(dx * dx + dy * dy + dz * dz, dtype=f32)
    v = np.array([-dx / n, -dy / n, -dz / n], dtype=f32)
    h = np.sqrt(dy * dy + dx * dx, dtype=f32)
    r = np.array([-dy / h, dx / h], dtype=f32)
    facing = np.array([[r[0], v[0], v[2] * r[1], 0], [r[1], v[1], -v[2] * r[0], 0],
                       [0, v[2], r[0] * v[1] - r[1] * v[0], 0]], dtype=f32)
    upright = np.array([[r[0], -r[1], 0, 0], [r[1], r[0], 0, 0], [0, 0, 1, 0]], dtype=f32)
    return facing, upright


def main(path):
    count = 0
    failures = []
    for line in open(path):
        kind, rest = line.split(" ", 1)
        given, got = rest.split("|")
        given = [from_hex(w) for w in given.split()]
        got = np.array([from_hex(w) for w in got.split()], dtype=f32)
        if kind == "place":
            p, f, u, scale, oriented = given[0:3], given[3:6], given[6:9], given[9], given[10] != 0
            want = placement(p, f, u, scale, oriented).reshape(12)
            ok = np.array_equal(want, got)
        else:
            facing, upright = view(given[3:6])
            want = np.concatenate([facing.reshape(12), upright.reshape(12)])
            # The square roots and quotients may round apart by an ulp.
            ok = np.allclose(want, got, rtol=2e-7, atol=1e-7)
        count += 1
        if not ok:
            failures.append("%s %s: want %s got %s" % (kind, given, want, got))
    if failures:
        print("\n".join(failures))
        return 1
    print("ok %d" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
