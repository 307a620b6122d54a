"""The light intensity of terrain samples, as the expansion of a compact
Terrain chunk computes it: a numpy float32 model written from the
descriptions of the sample kernel, of the table reciprocal square root and
of the intensity map, never from the C++ code.

Every operation is single precision in the order the description states, so
the bytes equal the program's exactly (the program compiles without fused
multiply-adds).
"""
import math

import numpy as np

F = np.float32


def _rsqrt_table():
    """S[j]: 1/sqrt at the upper end of bucket j (j >= 128: odd exponents,
    m = 1 + (k + 1)/128; j < 128: even exponents, m = 2 (1 + (k + 1)/128)),
    biased by 0x3F000000 or 0x3E800000."""
    table = np.zeros(256, dtype=np.uint32)
    for j in range(256):
        m = 1.0 + ((j % 128) + 1) / 128.0
        if j < 128:
            m *= 2.0
        bits = int(np.array([1.0 / math.sqrt(m)], dtype=np.float32).view(np.uint32)[0])
        table[j] = (bits - (0x3F000000 if j >= 128 else 0x3E800000)) & 0xFFFFFFFF
    return table


RSQRT_TABLE = _rsqrt_table()


def fast_rsqrt(x):
    """1/sqrt(x) by table on the float's bits: S[bits 23..16] - ((a >> 24)
    << 23) + 0x5E800000, modulo 2^32. x: float32 array, every value > 0."""
    a = np.asarray(x, dtype=np.float32).view(np.uint32).astype(np.uint64)
    r = (RSQRT_TABLE[(a >> 16) & 0xFF].astype(np.uint64) - ((a >> 24) << 23) + 0x5E800000) & 0xFFFFFFFF
    return r.astype(np.uint32).view(np.float32)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def _normalized(v):
    r = fast_rsqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2])
    return (v[0] * r, v[1] * r, v[2] * r)


def _up_normal(a, b, c):
    """Unit normal of triangle (a, b, c) as the cross product of (b - a) and
    (c - a); callers order the corners so that flat ground points to +z."""
    return _normalized(_cross(_sub(b, a), _sub(c, a)))


def light_sample(h, hu, hl, hr, hd, lx, lz):
    """Intensity bytes of samples of height h with the neighbours up (row
    before), left, right and down (row after), lit from (lx, 0, lz). All
    heights are float32 arrays of one shape."""
    h, hu, hl, hr, hd = (np.asarray(v, dtype=np.float32) for v in (h, hu, hl, hr, hd))
    zero = np.zeros_like(h)

    def point(x, y, z):
        return (zero + F(x), zero + F(y), z)

    n, w, c, e, s = point(0, -96, hu), point(-96, 0, hl), point(0, 0, h), point(96, 0, hr), point(0, 96, hd)
    # The four triangles (N, W, C), (N, C, E), (W, C, S), (C, E, S), each with
    # its corners in the order that makes a flat triangle face +z.
    total = _add(_add(_add(_up_normal(n, c, w), _up_normal(n, e, c)), _up_normal(w, c, s)), _up_normal(c, e, s))
    unit = _normalized(total)
    d = unit[0] * F(lx) + unit[2] * F(lz)
    m = np.minimum(np.maximum(d, F(0)), F(1))
    t = F(1) - m
    t2 = t * t
    v = (F(1) - t2 * t2) * F(255)
    return np.rint(v).astype(np.uint8)


def light_direction(angle):
    """(cos a, sin a) of an f32 angle in radians, each rounded to f32 from
    the double result."""
    a = float(np.float32(angle))
    return F(math.cos(a)), F(math.sin(a))


def intensity_rows(heights, angle):
    """Row-major intensity bytes (height x width) of a row-major float32
    height map; a neighbour outside the terrain takes the sample's own
    height."""
    hts = np.asarray(heights, dtype=np.float32)
    up = np.vstack([hts[:1], hts[:-1]])
    down = np.vstack([hts[1:], hts[-1:]])
    left = np.hstack([hts[:, :1], hts[:, :-1]])
    right = np.hstack([hts[:, 1:], hts[:, -1:]])
    lx, lz = light_direction(angle)
    return light_sample(hts, up, left, right, down, lx, lz)


def rows_to_tiles(rows):
    """The bytes of a row-major (height x width) array in tile order: rows
    of 32 x 32 tiles from the top, tiles left to right, each tile's 32 rows
    of 32 elements."""
    rows = np.ascontiguousarray(rows)
    height, width = rows.shape
    tiled = rows.reshape(height // 32, 32, width // 32, 32).transpose(0, 2, 1, 3)
    return np.ascontiguousarray(tiled).tobytes()
