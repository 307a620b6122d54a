"""A model of terrain texture blending: corner order codes, layer codes
with the per-chunk variant generator, and the colour composite of a chunk
(three DXT3 layers into DXT1 blocks, then the smaller levels).

usage: terrain_blend_model.py OUT SEED
Records:
  "count": u32 texture count T; "priorities": T + 2 bytes (indices T and
  T + 1 of the map are out of range);
  "indices": 33 x 33 bytes, the chunk's texture indices (row-major);
  "variants": 32 x 32 bytes, the stored variants (0 none);
  "chunk": u32 cx, cy;
  "cells": T x 21,760 bytes, each texture's cell image levels 0..3 (DXT3,
  cell order);
  "orders": 1024 bytes; "layers": 1024 x 3 u32 layer codes;
  "composite0".."composite3": the colour image of the chunk at texture
  level 0..3 (DXT1, every level back to back).
"""
import random
import struct
import sys

TURNED = 0x8000
NONE = 0xFFFF
CELLS = [(TURNED | 0, 0), (TURNED | 3, NONE), (1, NONE), (TURNED | 0, NONE), (TURNED | 1, NONE), (2, NONE),
         (TURNED | 1, 1), (2, 1), (3, NONE), (TURNED | 3, 3), (TURNED | 2, NONE), (TURNED | 0, 3), (0, NONE),
         (0, TURNED | 3), (0, 1), (TURNED | 2, 2)]
BASE_CELL = [12, 2, 5, 8]
EMPTY = b"\0" * 16


class ParkMiller:
    def __init__(self, seed):
        self.state = seed or 123459876

    def next(self):
        self.state = self.state * 48271 % 2147483647 or 123459876
        return self.state


def order_code(p):
    a, b = (1, 0) if p[1] < p[0] else (0, 1)
    c, d = 2, 3
    if p[2] < p[a]:
        c, a = a, 2
    if p[3] < p[a]:
        d, a = a, 3
    if p[c] < p[b]:
        b, c = c, b
    if p[d] < p[b]:
        b, d = d, b
    if p[d] < p[c]:
        c, d = d, c
    return a | b << 2 | c << 4 | d << 6


def groups(tex, order, prio):
    corners = [order >> (2 * k) & 3 for k in range(4)]
    current = prio(tex[corners[0]])
    out = []
    for corner in corners[1:]:
        p = prio(tex[corner])
        if p == current:
            if out:
                out[-1][1] |= 1 << corner
            continue
        out.append([tex[corner], 1 << corner])
        current = p
    return out


def layer_codes(tex, order, variant, prio):
    codes = [tex[order & 3] | variant << 16]
    for t, mask in groups(tex, order, prio):
        for q in CELLS[mask]:
            if q != NONE and len(codes) < 3:
                codes.append(t | q << 16)
    return codes + [0xFFFF0000] * (3 - len(codes))


def decode_color(block):
    c0, c1 = struct.unpack_from("<HH", block, 8 if len(block) == 16 else 0)
    idx = block[-4:]
    a = [c0 >> 11, c0 >> 5 & 63, c0 & 31]
    b = [c1 >> 11, c1 >> 5 & 63, c1 & 31]
    pal = [a, b, [(2 * x + y + 1) // 3 for x, y in zip(a, b)], [(x + 2 * y + 1) // 3 for x, y in zip(a, b)]]
    return [list(pal[idx[i // 4] >> (2 * (i % 4)) & 3]) for i in range(16)]


def encode(texels):
    keys = [t[2] + 5 * t[1] + 3 * t[0] for t in texels]
    order = [(n % 4) * 4 + n // 4 for n in range(16)]  # column by column
    low = min(order, key=lambda i: (keys[i], order.index(i)))
    high = max(order, key=lambda i: (keys[i], order.index(i)))
    pack = lambda t: t[0] << 11 | t[1] << 5 | t[2]
    lc, hc = pack(texels[low]), pack(texels[high])
    low_first = lc >= hc
    c0, c1 = (lc, hc) if low_first else (hc, lc)
    index_of = [0, 2, 3, 1] if low_first else [1, 3, 2, 0]
    h = keys[high] - keys[low]
    out = bytearray(struct.pack("<HH", c0, c1))
    for row in range(4):
        bits = 0
        for col in range(4):
            k = keys[row * 4 + col] - keys[low]
            if h == 0:
                p = 0
            else:
                f = 196608 // h
                p = ((k + 32768 // f) * f) >> 16
            bits |= index_of[min(p, 3)] << (2 * col)
        out.append(bits)
    return bytes(out)


def alpha_kind(block):
    return "opaque" if block[:8] == b"\xff" * 8 else "empty" if block[:8] == b"\0" * 8 else "mixed"


def blend(layers):
    below = decode_color(layers[0])
    for block in layers[1:]:
        if alpha_kind(block) == "empty":
            continue
        top = decode_color(block)
        for i in range(16):
            a = 17 * (block[i // 2] >> (4 * (i % 2)) & 15)
            below[i] = [((a * t + (255 - a) * b) * 258) >> 16 for t, b in zip(top[i], below[i])]
    return encode(below)


def composite(l0, l1, l2):
    if alpha_kind(l2) == "opaque":
        return l2[8:]
    if alpha_kind(l2) != "empty":
        return blend([l1, l2] if alpha_kind(l1) == "opaque" else [l0, l1, l2])
    if alpha_kind(l1) == "opaque":
        return l1[8:]
    if alpha_kind(l1) != "empty":
        return blend([l0, l1])
    return l0[8:]


def random_block(rng):
    kind = rng.choice(["opaque", "empty", "mixed", "mixed"])
    if kind == "opaque":
        alpha = b"\xff" * 8
    elif kind == "empty":
        alpha = b"\0" * 8
    else:
        alpha = bytes(rng.randrange(256) for _ in range(8))
    return alpha + struct.pack("<HH", rng.randrange(65536), rng.randrange(65536)) + bytes(
        rng.randrange(256) for _ in range(4))


def mips(levels, side):
    """Levels below the composed ones: 2 x 2 averages of decoded texels."""
    size = side >> (len(levels) - 1)
    while size > 1:
        src, src_side = levels[-1], size
        size //= 2
        across, src_across = max(1, size // 4), max(1, src_side // 4)
        out = bytearray()
        for by in range(across):
            for bx in range(across):
                dec = {}
                for q in range(4):
                    sx, sy = 2 * bx + q % 2, 2 * by + q // 2
                    if sx < src_across and sy < src_across:
                        o = (sy * src_across + sx) * 8
                        dec[q] = decode_color(src[o:o + 8])
                texels = []
                for t in range(16):
                    px, py = min(4 * bx + t % 4, size - 1), min(4 * by + t // 4, size - 1)
                    texel = []
                    for ch in range(3):
                        s = 0
                        for k in range(4):
                            fx, fy = 2 * px + k % 2, 2 * py + k // 2
                            q = (fy // 4 - 2 * by) * 2 + (fx // 4 - 2 * bx)
                            s += dec[q][(fy % 4) * 4 + fx % 4][ch]
                        texel.append(s // 4)
                    texels.append(texel)
                out += encode(texels)
        levels.append(bytes(out))
    return levels


def main():
    out, seed = sys.argv[1], int(sys.argv[2])
    rng = random.Random(seed)
    T = 5
    priorities = [rng.randrange(4) for _ in range(T + 2)]
    prio = lambda t: priorities[t] if t < len(priorities) else 0
    raw = [[rng.choice(range(T + 2)) if rng.random() < 0.5 else (r // 8 + c // 11) % T for c in range(33)]
           for r in range(33)]
    clamp = lambda t: t if t < T else 0
    tex_at = lambda c, r: clamp(raw[r][c])
    stored = [[rng.choice([0, 0, 0, 1, 2, 3]) for _ in range(32)] for _ in range(32)]
    cx, cy = 1, 1
    level_blocks = [1024, 256, 64, 16]
    cells = [[[random_block(rng) for _ in range(n)] for n in level_blocks] for _ in range(T)]
    # Corner orders.
    orders, corners = [], []
    for r in range(32):
        for c in range(32):
            t = [tex_at(c, r), tex_at(c + 1, r), tex_at(c, r + 1), tex_at(c + 1, r + 1)]
            corners.append(t)
            orders.append(order_code([prio(x) for x in t]))

    def variants():
        g = ParkMiller(cy ^ (cx << 16))
        out = []
        for i in range(1024):
            drawn = g.next()
            out.append(stored[i // 32][i % 32] or drawn & 3)
        return out

    v = variants()
    layers = []
    for i in range(1024):
        layers += layer_codes(corners[i], orders[i], v[i], prio)
    records = {"count": struct.pack("<I", T), "priorities": bytes(priorities),
               "indices": bytes(x for row in raw for x in row),
               "variants": bytes(x for row in stored for x in row), "chunk": struct.pack("<II", cx, cy),
               "cells": b"".join(b"".join(b"".join(level) for level in t) for t in cells),
               "orders": bytes(orders), "layers": struct.pack("<3072I", *layers)}
    for lod in range(4):
        side = 1024 >> lod
        levels = []
        for d in range(lod, 4):
            n = 8 >> d
            level = [None] * (32 * n) ** 2
            for i in range(1024):
                c, r = i % 32, i // 32
                t, order = corners[i], orders[i]
                srcs = [cells[t[order & 3]][d][BASE_CELL[v[i]] * n * n:(BASE_CELL[v[i]] + 1) * n * n]]
                for tex, mask in groups(t, order, prio)[:2]:
                    srcs.append(cells[tex][d][mask * n * n:(mask + 1) * n * n])
                while len(srcs) < 3:
                    srcs.append([EMPTY] * (n * n))
                for b in range(n * n):
                    bx, by = b % n, b // n
                    level[(r * n + by) * 32 * n + c * n + bx] = composite(srcs[0][b], srcs[1][b], srcs[2][b])
            levels.append(b"".join(level))
        records["composite%d" % lod] = b"".join(mips(levels, side))
    with open(out, "wb") as f:
        for name, data in records.items():
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


if __name__ == "__main__":
    main()
