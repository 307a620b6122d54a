#!/usr/bin/python3
"""Golden images of the software device's drawing, from an independent model.

Written from the published Direct3D rasterisation and pixel-pipeline rules
(pixel centres at integer coordinates, top-left fill rule, texel centres at
(i + 0.5) / size, diamond-exit lines, the fixed blend, alpha-test, fog and
stencil equations), never from the device's code. Writes, beside this file:

  <case>.rgba        64x64 images, 4 bytes per pixel in R, G, B, A order
  cases.inc          the seeded geometry the test draws (C++ arrays)
  dxt_blocks.bin     DXT1, DXT3 and DXT5 blocks of a 16x16 texture each
  dxt<n>.rgba        Pillow's decoding of those blocks (16x16 RGBA)
  versions.txt       the Python, numpy and Pillow versions that made them

Needs Debian's python3-numpy and python3-pil; the tests only read the output.
Run: /usr/bin/python3 tests/Platform/D3d/golden/make_goldens.py
"""
import io
import os
import platform
import struct
import sys

import numpy as np
import PIL
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
N = 64


class Lcg:
    """Numerical Recipes' 32-bit generator; only the committed outputs matter."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s >> 8

    def grid(self, lo, hi):
        """A coordinate on the 1/256 grid in [lo, hi]."""
        return lo + (self.next() % ((hi - lo) * 256 + 1)) / 256.0


def texel_hash(x, y):
    """A0R8G8B8-style texel pattern shared with the test (uint32 arithmetic)."""
    v = ((x * 73856093) ^ (y * 19349663)) & 0xFFFFFFFF
    return (v * 2654435761) & 0xFFFFFFFF


def argb_to_rgba(c):
    return np.array([(c >> 16) & 255, (c >> 8) & 255, c & 255, (c >> 24) & 255], dtype=np.float64)


def image(clear_argb):
    img = np.zeros((N, N, 4), dtype=np.float64)
    img[:, :] = argb_to_rgba(clear_argb)
    return img


def save(name, img):
    out = np.clip(np.floor(img + 0.5), 0, 255).astype(np.uint8)
    with open(os.path.join(HERE, name + ".rgba"), "wb") as f:
        f.write(out.tobytes())


# --- Triangles: pixel (x, y) is covered when its centre (x, y) lies inside,
# or on an edge that is a top edge (horizontal, interior below) or a left
# edge (interior to its right). Vertices are given on the 1/256 grid, the
# precision the rules fix, so the model works in exact integers.
def coverage(tri):
    p = [(round(x * 256), round(y * 256)) for x, y in tri]
    area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0])
    if area == 0:
        return np.zeros((N, N), dtype=bool)
    ys, xs = np.mgrid[0:N, 0:N]
    px, py = xs * 256, ys * 256
    inside = np.ones((N, N), dtype=bool)
    for i in range(3):
        a, b = p[i], p[(i + 1) % 3]
        # Inward normal of edge a->b.
        nx, ny = -(b[1] - a[1]), b[0] - a[0]
        if area < 0:
            nx, ny = -nx, -ny
        e = nx * (px - a[0]) + ny * (py - a[1])
        topleft = nx > 0 or (nx == 0 and ny > 0)
        inside &= (e > 0) | ((e == 0) if topleft else False)
    return inside


def draw_flat(img, tri, argb):
    img[coverage(tri)] = argb_to_rgba(argb)


def tri_edges():
    # Integer vertices: every kind of edge passes through pixel centres.
    tris = [((8, 4), (28, 4), (8, 24)), ((56, 8), (56, 28), (36, 28)),
            ((10, 34), (30, 44), (14, 60)), ((50, 34), (60, 54), (40, 54)),
            ((34, 30), (44, 30), (39, 31))]
    img = image(0)
    for t in tris:
        draw_flat(img, t, 0xFFFFFFFF)
    return tris, img


def tri_random(rng):
    tris = []
    img = image(0xFF000000)
    for i in range(14):
        t = tuple((rng.grid(-6, 70), rng.grid(-6, 70)) for _ in range(3))
        if i % 3 == 2:  # a sliver: the third vertex near the first edge's middle
            (x0, y0), (x1, y1) = t[0], t[1]
            t = (t[0], t[1], (round((x0 + x1) * 128) / 256 + 0.75, round((y0 + y1) * 128) / 256 - 0.5))
        colour = 0xFF000000 | (texel_hash(i, 7) & 0xFFFFFF) | 0x202020
        tris.append((t, colour))
        draw_flat(img, t, colour)
    return tris, img


def tri_shared(rng):
    # A jittered 6x6 grid of vertices (half of them on integers, so shared
    # edges run through centres), two triangles per cell, drawn additively:
    # every covered pixel counts once.
    verts = {}
    for j in range(6):
        for i in range(6):
            x, y = -3 + i * 14, -3 + j * 14
            if (i + j) % 2:
                x, y = x + rng.grid(-4, 4), y + rng.grid(-4, 4)
            verts[i, j] = (x, y)
    tris = []
    for j in range(5):
        for i in range(5):
            a, b, c, d = verts[i, j], verts[i + 1, j], verts[i, j + 1], verts[i + 1, j + 1]
            if (i + j) % 2:
                tris += [(a, b, d), (a, d, c)]
            else:
                tris += [(a, b, c), (b, d, c)]
    count = np.zeros((N, N))
    for t in tris:
        count += coverage(t)
    img = np.repeat(count[:, :, None] * 0x40, 4, axis=2)
    return tris, img


# --- Texturing. The quad (-0.5, -0.5)..(63.5, 63.5) maps pixel centre x to
# u = (x + 0.5) / 64.
def tex_image(size):
    t = np.zeros((size, size, 4))
    for y in range(size):
        for x in range(size):
            t[y, x] = argb_to_rgba(texel_hash(x, y))
    return t


def sample_point(tex, u, v):
    h, w = tex.shape[:2]
    return tex[int(np.floor(v * h)) % h, int(np.floor(u * w)) % w]


def sample_linear(tex, u, v):
    h, w = tex.shape[:2]
    fu, fv = u * w - 0.5, v * h - 0.5
    x0, y0 = int(np.floor(fu)), int(np.floor(fv))
    a, b = fu - x0, fv - y0
    t = lambda x, y: tex[y % h, x % w]  # WRAP
    return ((1 - a) * (1 - b) * t(x0, y0) + a * (1 - b) * t(x0 + 1, y0) + (1 - a) * b * t(x0, y0 + 1) +
            a * b * t(x0 + 1, y0 + 1))


def textured(size, sampler):
    tex = tex_image(size)
    img = image(0)
    for y in range(N):
        for x in range(N):
            img[y, x] = sampler(tex, (x + 0.5) / N, (y + 0.5) / N)
    return img


# Mip choice: a 256x256 texture whose level 0 is a one-texel black and white
# checker and whose smaller levels are solid colours; strips of 8 rows, each
# drawn with u = (x + 0.5) f / 256 so the footprint is f texels of level 0
# per pixel in both directions. Level of detail log2 f; mip POINT takes the
# nearest level, LINEAR blends the two around it.
MIP_COLOURS = [0, 0xFFC03020, 0xFF20C040, 0xFF3050E0, 0xFFE0E020, 0xFF20E0E0, 0xFFE020E0, 0xFF808080,
               0xFF404040]
MIP_POINT_STRIPS = [1.0, 2.0, 4.0, 8.0, 2.46, 6.5, 16.0, 0.5]
MIP_LINEAR_STRIPS = [2.8284271247461903, 4.756828460010884]  # lod 1.5 and 2.25


def mip_texel(level, x, y):
    if level == 0:
        return argb_to_rgba(0xFFFFFFFF if (x + y) % 2 else 0xFF000000)
    return argb_to_rgba(MIP_COLOURS[level])


def mip_point(level, u, v):
    size = 256 >> level
    return mip_texel(level, int(np.floor(u * size)) % size, int(np.floor(v * size)) % size)


def tex_mip(strips, linear):
    img = image(0)
    for s, f in enumerate(strips):
        lod = np.log2(f)
        for y in range(8 * s, 8 * s + 8):
            for x in range(N):
                u, v = (x + 0.5) * f / 256, (y - 8 * s + 0.5) * f / 256
                if lod <= 0:
                    img[y, x] = mip_point(0, u, v)
                elif not linear:
                    img[y, x] = mip_point(int(np.floor(lod + 0.5)), u, v)
                else:
                    lo = int(np.floor(lod))
                    w = lod - lo
                    img[y, x] = (1 - w) * mip_point(lo, u, v) + w * mip_point(lo + 1, u, v)
    return img


# --- Blending: every factor pair over a known destination.
BLEND_FACTORS = ["ZERO", "ONE", "SRCCOLOR", "INVSRCCOLOR", "SRCALPHA", "INVSRCALPHA", "DESTALPHA", "INVDESTALPHA",
                 "DESTCOLOR", "INVDESTCOLOR", "SRCALPHASAT"]  # D3DBLEND 1..11
BLEND_DEST = 0x9040A070
BLEND_SRC = 0x64C83096


def factor(name, s, d):
    one = np.ones(4)
    table = {
        "ZERO": 0 * one, "ONE": one, "SRCCOLOR": s, "INVSRCCOLOR": 1 - s, "SRCALPHA": s[3] * one,
        "INVSRCALPHA": (1 - s[3]) * one, "DESTALPHA": d[3] * one, "INVDESTALPHA": (1 - d[3]) * one,
        "DESTCOLOR": d, "INVDESTCOLOR": 1 - d,
    }
    if name == "SRCALPHASAT":
        f = min(s[3], 1 - d[3])
        return np.array([f, f, f, 1.0])
    return table[name]


def blend_value(fs, fd):
    s, d = argb_to_rgba(BLEND_SRC) / 255, argb_to_rgba(BLEND_DEST) / 255
    v = np.clip(s * factor(fs, s, d) + d * factor(fd, s, d), 0, 1) * 255
    frac = v - np.floor(v)
    assert np.all(np.abs(frac - 0.5) > 1e-3), "a blend result lies on a rounding tie"
    return v


def blend():
    img = image(BLEND_DEST)
    for i, fs in enumerate(BLEND_FACTORS):
        for j, fd in enumerate(BLEND_FACTORS):
            img[2 + 5 * j:6 + 5 * j, 2 + 5 * i:6 + 5 * i] = blend_value(fs, fd)
    # BOTHSRCALPHA and BOTHINVSRCALPHA as the source factor set both factors.
    img[57:61, 2:6] = blend_value("SRCALPHA", "INVSRCALPHA")
    img[57:61, 7:11] = blend_value("INVSRCALPHA", "SRCALPHA")
    return img


# --- Alpha test: each compare function (D3DCMP 1..8) with the source alpha
# at ALPHAREF - 1, ALPHAREF and ALPHAREF + 1.
ALPHA_ROWS = [(0x80, 0x7F), (0x80, 0x80), (0x80, 0x81), (0, 0), (0, 1), (0xFF, 0xFE), (0xFF, 0xFF)]
COMPARES = [lambda a, r: False, lambda a, r: a < r, lambda a, r: a == r, lambda a, r: a <= r,
            lambda a, r: a > r, lambda a, r: a != r, lambda a, r: a >= r, lambda a, r: True]


def alpha_test():
    img = image(0xFF102030)
    for row, (ref, alpha) in enumerate(ALPHA_ROWS):
        for col, cmp in enumerate(COMPARES):
            if cmp(alpha, ref):
                img[1 + 8 * row:7 + 8 * row, 1 + 8 * col:7 + 8 * col] = [0xF0, 0xE0, 0xD0, alpha]
    return img


# --- Linear vertex fog: identity transforms, a quad over the viewport whose
# eye z runs from 0.25 (left) to 0.75 (right), FOGSTART 0, FOGEND 1:
# f = (end - z) / (end - start) per vertex, interpolated, and the colour
# f C + (1 - f) F with the alpha left alone.
FOG_COLOUR = 0xFF2040C0
FOG_DIFFUSE = 0xC0E0A020


def fog():
    img = image(0)
    c, fc = argb_to_rgba(FOG_DIFFUSE), argb_to_rgba(FOG_COLOUR)
    for x in range(N):
        z = 0.25 + 0.5 * x / N  # eye z at the pixel centre's x = -1 + x / 32
        f = 1.0 - z
        img[:, x, :3] = f * c[:3] + (1 - f) * fc[:3]
        img[:, x, 3] = c[3]
    return img


# --- Stencil: columns cleared to 0, 1, 254, 255; each row drawn twice with
# one operation (STENCILFUNC ALWAYS), then every value shown by an EQUAL pass.
STENCIL_COLUMNS = [0, 1, 254, 255]
STENCIL_OPS = ["INCRSAT", "DECRSAT", "INCR", "DECR", "INVERT", "REPLACE", "ZERO", "KEEP"]
STENCIL_REF = 0x5A


def stencil_op(op, v):
    return {"INCRSAT": min(v + 1, 255), "DECRSAT": max(v - 1, 0), "INCR": (v + 1) & 255, "DECR": (v - 1) & 255,
            "INVERT": ~v & 255, "REPLACE": STENCIL_REF, "ZERO": 0, "KEEP": v}[op]


def stencil_colour(k):
    return [k, 255 - k, k ^ 0x55, 255]


def stencil():
    img = image(0)
    for row, op in enumerate(STENCIL_OPS):
        for col, start in enumerate(STENCIL_COLUMNS):
            v = stencil_op(op, stencil_op(op, start))
            img[8 * row:8 * row + 8, 16 * col:16 * col + 16] = stencil_colour(v)
    return img


# --- Aliased lines by the diamond-exit rule: pixel (x, y) is lit when the
# segment passes through its diamond |px - x| + |py - y| < 1/2 and leaves it
# again (so the pixel holding the end point is not lit). Lines that graze a
# diamond or end on its border are regenerated, so the model has no ties.
def diamond_interval(p0, p1, cx, cy):
    t0, t1 = 0.0, 1.0
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    for sx in (1, -1):
        for sy in (1, -1):
            # sx (x - cx) + sy (y - cy) < 1/2
            num = 0.5 - (sx * (p0[0] - cx) + sy * (p0[1] - cy))
            den = sx * dx + sy * dy
            if den == 0:
                if num <= 0:
                    return None
            elif den > 0:
                t1 = min(t1, num / den)
            else:
                t0 = max(t0, num / den)
    return (t0, t1)


def line_pixels(p0, p1):
    lit, ok = [], True
    length = np.hypot(p1[0] - p0[0], p1[1] - p0[1])
    for cy in range(N):
        for cx in range(N):
            iv = diamond_interval(p0, p1, cx, cy)
            if iv is None:
                continue
            t0, t1 = iv
            span = (t1 - t0) * length
            if abs(span) < 1e-3:
                ok = False
            elif span > 0:
                if abs(1 - t1) * length < 1e-3 and abs(1 - t1) > 0:
                    ok = False
                if t1 < 1.0:
                    lit.append((cx, cy))
                end_border = abs(abs(p1[0] - cx) + abs(p1[1] - cy) - 0.5) < 1e-3
                start_border = abs(abs(p0[0] - cx) + abs(p0[1] - cy) - 0.5) < 1e-3
                ok = ok and not end_border and not start_border
    return lit, ok


def lines(rng):
    segs = [((4, 2), (60, 2)), ((2, 60), (2, 6)), ((61, 58), (9, 58)), ((62, 5), (62, 40))]
    while len(segs) < 28:
        p0 = (rng.grid(1, 62), rng.grid(1, 62))
        p1 = (rng.grid(1, 62), rng.grid(1, 62))
        if abs(abs(p1[0] - p0[0]) - abs(p1[1] - p0[1])) < 0.05:
            continue
        if line_pixels(p0, p1)[1]:
            segs.append((p0, p1))
    img = image(0)
    out = []
    for i, (p0, p1) in enumerate(segs):
        colour = 0xFF000000 | (texel_hash(i, 3) & 0xFFFFFF) | 0x404040
        for cx, cy in line_pixels(p0, p1)[0]:
            img[cy, cx] = argb_to_rgba(colour)
        out.append((p0, p1, colour))
    return out, img


# --- Block formats: random blocks (some DXT1 blocks with c0 <= c1, the
# three-colour mode whose index 3 is transparent black), decoded by Pillow.
def dxt_blocks(rng):
    blocks = {}
    for fmt in (1, 3, 5):
        data = bytearray()
        for b in range(16):
            colour = bytearray(rng.next() & 255 for _ in range(8))
            c0, c1 = struct.unpack_from("<HH", colour)
            if fmt == 1 and (b % 2) != (c0 <= c1):
                colour[0:4] = struct.pack("<HH", c1, c0)
            if fmt == 1 and b == 4:
                colour[0:4] = struct.pack("<HH", c0, c0)  # equal ends: three colours
            if fmt == 1:
                data += colour
            elif fmt == 3:
                data += bytes(rng.next() & 255 for _ in range(8)) + colour
            else:
                a = bytearray(rng.next() & 255 for _ in range(8))
                if b % 2 and a[0] > a[1]:  # both alpha modes
                    a[0], a[1] = a[1], a[0]
                data += a + colour
        blocks[fmt] = bytes(data)
    return blocks


def dds(fmt, data):
    header = bytearray(128)
    struct.pack_into("<4sIIIIIII", header, 0, b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000, 16, 16,
                     len(data), 0, 1)
    struct.pack_into("<II4s", header, 76, 32, 0x4, b"DXT%d" % fmt)
    struct.pack_into("<I", header, 108, 0x1000)
    return bytes(header) + data


def main():
    rng = Lcg(0x37D3D)
    inc = ["// Made by make_goldens.py beside this file; the geometry of the golden cases.", ""]

    tris, img = tri_edges()
    save("tri_edges", img)
    inc.append("constexpr float kTriEdges[][6] = {")
    inc += ["    {%r, %r, %r, %r, %r, %r}," % (t[0][0], t[0][1], t[1][0], t[1][1], t[2][0], t[2][1]) for t in tris]
    inc.append("};")

    tris, img = tri_random(rng)
    save("tri_random", img)
    inc.append("struct GoldenTri { float x0, y0, x1, y1, x2, y2; uint32_t colour; };")
    inc.append("constexpr GoldenTri kTriRandom[] = {")
    inc += ["    {%r, %r, %r, %r, %r, %r, 0x%08Xu}," % (t[0][0], t[0][1], t[1][0], t[1][1], t[2][0], t[2][1], c)
            for t, c in tris]
    inc.append("};")

    tris, img = tri_shared(rng)
    save("tri_shared", img)
    inc.append("constexpr float kTriShared[][6] = {")
    inc += ["    {%r, %r, %r, %r, %r, %r}," % (float(t[0][0]), float(t[0][1]), float(t[1][0]), float(t[1][1]),
                                             float(t[2][0]), float(t[2][1])) for t in tris]
    inc.append("};")

    save("tex_point", textured(8, sample_point))
    save("tex_bilinear", textured(8, sample_linear))
    save("tex_bilinear_centres", textured(64, sample_linear))
    save("tex_mip_point", tex_mip(MIP_POINT_STRIPS, False))
    save("tex_mip_linear", tex_mip(MIP_LINEAR_STRIPS, True))
    save("blend", blend())
    save("alpha_test", alpha_test())
    save("fog_linear", fog())
    save("stencil", stencil())

    segs, img = lines(rng)
    save("lines", img)
    inc.append("constexpr GoldenTri kLines[] = {  // x0, y0, x1, y1, unused, unused, colour")
    inc += ["    {%r, %r, %r, %r, 0, 0, 0x%08Xu}," % (float(a[0]), float(a[1]), float(b[0]), float(b[1]), c)
            for a, b, c in segs]
    inc.append("};")

    blocks = dxt_blocks(rng)
    with open(os.path.join(HERE, "dxt_blocks.bin"), "wb") as f:
        for fmt in (1, 3, 5):
            f.write(blocks[fmt])
    for fmt in (1, 3, 5):
        decoded = Image.open(io.BytesIO(dds(fmt, blocks[fmt]))).convert("RGBA")
        assert decoded.size == (16, 16)
        with open(os.path.join(HERE, "dxt%d.rgba" % fmt), "wb") as f:
            f.write(decoded.tobytes())

    with open(os.path.join(HERE, "cases.inc"), "w") as f:
        f.write("\n".join(inc) + "\n")
    with open(os.path.join(HERE, "versions.txt"), "w") as f:
        f.write("python %s\nnumpy %s\nPillow %s\n" % (platform.python_version(), np.__version__, PIL.__version__))


if __name__ == "__main__":
    sys.exit(main())
