"""The mip-level view of block-compressed textures, written from the
description of the diagnostic material mode: DXT1 and DXT5 DDS files of
random blocks with full mip chains, and every level's bytes after the
recolouring (level 0 as it is; the two block colours of level 1, 2 and
deeper become 0xF800/0xF000, 0x07E0/0x07D0 and 0x001F/0x001E, stopping at
the level whose halved side would fall below 2; DXT1 blocks keep their
three- or four-colour mode by the order of the two).

usage: mdl_diag_model.py <folder>: writes <name>.dds and <name>.levels (the
expected levels back to back) for each case, and cases.txt (name, width,
height, level count).

mdl_diag_model.py hull <folder>: writes hull.mdl, a model on disk whose
collision shapes (chunk 4011) are convex hulls given by their planes {a, b,
c, d} (inside where a x + b y + c z + d <= 0), and hull.txt: per shape its
line "shape <triangles>" then its corners "x y z", the corners of the
hull found by a numpy half-space intersection (every three planes meeting
in a point that no plane has in front). Its path shape (chunk 4004) has
a ground and a surface polyline of two points and a single point, listed
in path.txt "plane flags x y z"."""
import itertools
import os
import random
import struct
import sys

import numpy as np

PAIRS = [(0xF800, 0xF000), (0x07E0, 0x07D0), (0x001F, 0x001E)]


def dds(fourcc, width, height, levels, data):
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000
    block = 8 if fourcc == b"DXT1" else 16
    linear = max(1, width // 4) * max(1, height // 4) * block
    head = struct.pack("<7I", 124, flags, height, width, linear, 0, levels) + bytes(44)
    head += struct.pack("<2I", 32, 0x4) + fourcc + bytes(20)
    head += struct.pack("<4I", 0x1000 | 0x400000 | 0x8, 0, 0, 0) + bytes(4)
    return b"DDS " + head + data


def level_sizes(width, height, levels, block):
    out = []
    for _ in range(levels):
        out.append(max(1, width // 4) * max(1, height // 4) * block)
        width, height = max(1, width // 2), max(1, height // 2)
    return out


def random_level(rng, blocks, block, dxt1):
    out = bytearray()
    for _ in range(blocks):
        b = bytearray(rng.randrange(256) for _ in range(block))
        if dxt1 and rng.randrange(3) == 0:
            # A three-colour block, some with equal colours.
            c = rng.randrange(65536)
            d = c if rng.randrange(2) else rng.randrange(c, 65536)
            b[0:4] = struct.pack("<2H", c, d)
        out += b
    return out


def recolour(levels, width, height, block, dxt1):
    out = [bytearray(levels[0])]
    w, h = width, height
    for n in range(1, len(levels)):
        data = bytearray(levels[n])
        if w // 2 >= 2 and h // 2 >= 2:
            w, h = w // 2, h // 2
            first, second = PAIRS[min(n, 3) - 1]
            for at in range(block - 8, len(data), block):
                c0, c1 = struct.unpack_from("<2H", data, at)
                if dxt1 and c0 <= c1:
                    struct.pack_into("<2H", data, at, second, first)
                else:
                    struct.pack_into("<2H", data, at, first, second)
        else:
            w, h = 0, 0  # the loop has stopped
        out.append(data)
    return out


def main(folder):
    rng = random.Random(9125)
    cases = [("dxt1", b"DXT1", 16, 16), ("dxt5", b"DXT5", 32, 8), ("dxt1_wide", b"DXT1", 64, 4)]
    with open(os.path.join(folder, "cases.txt"), "w") as listing:
        for name, fourcc, width, height in cases:
            block = 8 if fourcc == b"DXT1" else 16
            count = max(width, height).bit_length()
            sizes = level_sizes(width, height, count, block)
            levels = [random_level(rng, s // block, block, fourcc == b"DXT1") for s in sizes]
            with open(os.path.join(folder, name + ".dds"), "wb") as f:
                f.write(dds(fourcc, width, height, count, b"".join(levels)))
            with open(os.path.join(folder, name + ".levels"), "wb") as f:
                f.write(b"".join(recolour(levels, width, height, block, fourcc == b"DXT1")))
            listing.write("%s %d %d %d\n" % (name, width, height, count))
    return 0


def hull_planes():
    """A cube of half side 10 around (3, -4, 20), and a slanted box turned
    about two axes, as (file type, planes)."""
    cube = []
    for axis in range(3):
        for sign in (1.0, -1.0):
            n = [0.0, 0.0, 0.0]
            n[axis] = sign
            centre = (3.0, -4.0, 20.0)[axis]
            cube.append((n[0], n[1], n[2], -(sign * centre + 10.0)))
    a, b = 0.5, 0.3
    rx = np.array([[1, 0, 0], [0, np.cos(a), -np.sin(a)], [0, np.sin(a), np.cos(a)]])
    rz = np.array([[np.cos(b), -np.sin(b), 0], [np.sin(b), np.cos(b), 0], [0, 0, 1]])
    r = rz @ rx
    box = []
    for axis, half in ((0, 6.0), (1, 3.0), (2, 12.0)):
        for sign in (1.0, -1.0):
            n = np.float32(sign * r[:, axis])
            box.append((float(n[0]), float(n[1]), float(n[2]), -half))
    # Planes as the file holds them: IEEE single.
    shapes = [(0, cube), (1, box)]
    return [(t, [tuple(float(np.float32(v)) for v in p) for p in planes]) for t, planes in shapes]


def corners(planes):
    p = np.array(planes, dtype=np.float64)
    out = []
    for i, j, k in itertools.combinations(range(len(p)), 3):
        m = p[[i, j, k], :3]
        if abs(np.linalg.det(m)) < 1e-9:
            continue
        x = np.linalg.solve(m, -p[[i, j, k], 3])
        if np.all(p[:, :3] @ x + p[:, 3] <= 1e-6) and not any(np.allclose(x, c, atol=1e-6) for c in out):
            out.append(x)
    # Each face: a polygon of the corners on its plane, drawn as a fan.
    triangles = 0
    for plane in p:
        on = sum(1 for c in out if abs(plane[:3] @ c + plane[3]) < 1e-6)
        triangles += max(0, on - 2)
    return out, triangles


def hull(folder):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
    import model
    shapes = hull_planes()
    body = model.u32(1) + model.u32(len(shapes))
    for t, planes in shapes:
        body += model.u32(t) + model.u32(len(planes)) + b"".join(model.f32(v) for p in planes for v in p)
    m, _ = model.mesh({}, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = model.skeleton({}, extents=[(0, 30.0, 40.0, 0.0)], sequences=[(0, 1, 0, 0, 0, 0, 0, 0)])
    # Path points {plane, flags, link, link plane, x, y, z}: a ground
    # polyline of two points, a surface polyline of two, a single point.
    points = [(0, 0, 40.0, 0.0, -5.0), (0, 2, 40.0, 30.0, -5.0), (1, 0, -20.0, 10.0, -60.0),
              (1, 2, -20.0, -10.0, -60.0), (0, 2, 70.0, 70.0, 0.0)]
    path = model.u32(2) + model.u32(len(points))
    for plane, flags, x, y, z in points:
        path += bytes((plane, flags, 0, 0)) + model.f32(x) + model.f32(y) + model.f32(z)
    model.write_model(folder, "hull.mdl", m, s, extra=[(4011, body), (4004, path)])
    with open(os.path.join(folder, "path.txt"), "w") as f:
        for p in points:
            f.write("%d %d %r %r %r\n" % p)
    with open(os.path.join(folder, "hull.txt"), "w") as f:
        for _, planes in shapes:
            points, triangles = corners(planes)
            f.write("shape %d\n" % triangles)
            for c in points:
                f.write("%.9g %.9g %.9g\n" % tuple(c))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "hull":
        sys.exit(hull(sys.argv[2]))
    sys.exit(main(sys.argv[1]))
