"""Writers of the Shore and Sound chunks, and the models the tests check the
client's shore strips, shore window and map sound layers against. Written
from the chunk descriptions only (docs/formats/shore-sound.md states the
same), never from the C++ readers.

Shore ("ROHS" version 3): a u32 chain count, the chains, then the end record
in the full framing (tag 0xff, u32 length 0). A chain: u32 flags (bit 0
closed), f32 height, f32 opacity, f32 wave frequency, u32 point count, the
points as f32 pairs, u32 texture index into the dependency list.

Sound ("dnsm" version 2): compact-form records (tags without lengths): tag 0
the two default name indices (u16 each), tag 1 a u16 count and 24-byte
source records {u16 first, u16 second, i32 x, i32 y, u32 inner, u32 outer,
u32 middle}. 0xFFFF names nothing. Both chunks are the same in every form.
"""
import math
import struct

import numpy as np

import worldgen as wg
from worldgen import u8, u16, u32, i32, f32

SHORE_MAGIC = 0x53484F52
SOUND_MAGIC = 0x6D736E64
NO_NAME = 0xFFFF
END_TAG = 0xFF

DEFAULT_SHORE_TEXTURES = ["shore\\foam.tga"]
# A five-point open chain along the south of the default map's middle.
DEFAULT_CHAIN = {"points": [(-1500.0, -300.0), (-700.0, -420.0), (0.0, -380.0), (800.0, -460.0),
                            (1500.0, -350.0)],
                 "closed": 0, "height": 6.0, "opacity": 0.8, "frequency": 0.25, "texture": 0}
DEFAULT_SOUND_NAMES = ["sound\\wind.wav", "sound\\surf.wav", "sound\\birds.wav", "sound\\waves.wav"]
# Two default names, and one source with both names.
DEFAULT_SOUND_DEFAULTS = (0, 1)
DEFAULT_SOURCES = [(2, 3, 0, -400, 300, 1200, 700)]


def shore(chains=(DEFAULT_CHAIN,), textures=None, version=3, magic=SHORE_MAGIC, end=True, cut=None):
    """chains: dicts of points, closed, height, opacity, frequency,
    texture (index)."""
    data = u32(magic) + u32(version) + u32(len(chains))
    for c in chains:
        data += u32(c.get("closed", 0)) + f32(c.get("height", 6.0)) + f32(c.get("opacity", 1.0))
        data += f32(c.get("frequency", 0.5)) + u32(len(c["points"]))
        data += b"".join(f32(x) + f32(y) for x, y in c["points"]) + u32(c.get("texture", 0))
    if end:
        data += u8(END_TAG) + u32(0)
    if cut is not None:
        data = data[:cut]
    return wg.Chunk(wg.SHORE, data, deps=list(DEFAULT_SHORE_TEXTURES if textures is None else textures))


def sound(defaults=DEFAULT_SOUND_DEFAULTS, sources=DEFAULT_SOURCES, names=None, version=2, magic=SOUND_MAGIC,
          cut=None):
    """sources: (first, second, x, y, inner, outer, middle)."""
    data = u32(magic) + u32(version) + u8(0) + u16(defaults[0]) + u16(defaults[1])
    data += u8(1) + u16(len(sources))
    for a, b, x, y, inner, outer, middle in sources:
        data += u16(a) + u16(b) + i32(x) + i32(y) + u32(inner) + u32(outer) + u32(middle)
    if cut is not None:
        data = data[:cut]
    return wg.Chunk(wg.SOUND, data, deps=list(DEFAULT_SOUND_NAMES if names is None else names))


wg.register_chunk(wg.SHORE, shore)
wg.register_chunk(wg.SOUND, sound)


# ---------------------------------------------------------------------------
# Models.
# ---------------------------------------------------------------------------
F = np.float32


def _sqrt_table():
    """The table square root's entries: the root at each bucket's upper end,
    rounded to single precision, biased by the exponent of the bucket."""
    table = []
    for j in range(256):
        m = 1.0 + ((j % 128) + 1) / 128.0
        top = m if j >= 128 else 2.0 * m
        bits = struct.unpack("<I", struct.pack("<f", math.sqrt(top)))[0]
        table.append((bits - (0x3F000000 if j >= 128 else 0x3F800000)) & 0xFFFFFFFF)
    return table


SQRT_TABLE = _sqrt_table()


def fast_sqrt(x):
    a = struct.unpack("<I", struct.pack("<f", float(x)))[0]
    r = (SQRT_TABLE[(a >> 16) & 0xFF] + (((a >> 24) + 63) << 23)) & 0xFFFFFFFF
    return F(struct.unpack("<f", struct.pack("<I", r))[0])


def direction(points, closed, k):
    m = len(points)
    c = 1 if closed and m < 8 else 2
    sx, sy = F(0), F(0)
    for j in range(k - c, k + c):
        if closed:
            a, b = j % m, (j + 1) % m
        else:
            if j < 0 or j + 1 > m - 1:
                continue
            a, b = j, j + 1
        sx = F(sx + F(-(F(points[b][1]) - F(points[a][1]))))
        sy = F(sy + F(F(points[b][0]) - F(points[a][0])))
    length = F(math.sqrt(float(F(sx * sx + sy * sy))))
    if not length > 0:
        return F(0), F(0)
    return F(sx / length), F(sy / length)


def strip(tile, chain, tex_w, tex_h):
    """The vertices (x, y, z, argb, u, v) and indices of a chain's strip in
    tile (min x, min y, max x, max y), after the winding fix; ([], []) when
    no segment starts in the tile."""
    pts = [(F(x), F(y)) for x, y in chain["points"]]
    m, closed = len(pts), chain.get("closed", 0)
    width = F(F(tex_h) * F(0.85714287))
    h = F(chain.get("height", 6.0))
    edge = (int(math.floor(float(F(F(chain.get("opacity", 1.0)) * F(255))))) << 24) | 0xFFFFFF
    clear = 0xFFFFFF
    inside = lambda p: tile[0] <= p[0] < tile[2] and tile[1] <= p[1] < tile[3]  # noqa: E731
    verts, idx = [], []
    u = F(0)
    segments = m if closed else m - 1

    def pair(p, n, inner, u):
        verts.append([F(p[0] + F(width * n[0])), F(p[1] + F(width * n[1])), F(F(h - F(1)) / F(2)), clear, u, F(1)])
        verts.append([p[0], p[1], F(h - F(1)), inner, u, F(0)])

    for k in range(segments):
        p = pts[k]
        if not inside(p):
            continue
        q = pts[(k + 1) % m]
        base = len(verts)
        last = k + 1 == segments
        pair(p, direction(pts, closed, k), clear if not closed and k == 0 else edge, u)
        dx, dy = F(q[0] - p[0]), F(q[1] - p[1])
        s = F(F(dx * dx + dy * dy) + F(0))
        length = fast_sqrt(s) if s > 0 and math.isfinite(s) else F(0)
        u = F(u + F(F(length * F(1.1666666)) / F(tex_w)))
        idx += [base, base + 3, base + 1, base, base + 2, base + 3]
        if last or not inside(q):
            pair(q, direction(pts, closed, k + 1), clear if not closed and last else edge, u)
    for q in range(0, len(idx) - 5, 6):
        a, c, d = verts[idx[q + 3]], verts[idx[q + 4]], verts[idx[q + 5]]
        e = [F(d[i] - c[i]) for i in range(3)]
        f = [F(a[i] - c[i]) for i in range(3)]
        n = [F(F(e[1] * f[2]) - F(e[2] * f[1])), F(F(e[2] * f[0]) - F(e[0] * f[2])),
             F(F(e[0] * f[1]) - F(e[1] * f[0]))]
        if F(F(F(n[0] * n[0]) + F(n[1] * n[1])) + F(n[2] * n[2])) > 0 and n[2] >= 0:
            ia, ic = idx[q + 3], idx[q + 4]
            verts[ia], verts[ic] = verts[ic], verts[ia]
    return verts, idx


def shore_window(tile, across, down):
    """The window of tiles around camera tile (tx, ty): [x0, x1) x [y0, y1)."""
    tx, ty = tile
    return (max(0, tx - 5), max(0, ty - 5), min(across, tx + 5), min(down, ty + 5))


def wave(phase):
    """(position, alpha) of a phase, in single precision."""
    p = F(phase)
    if p < F(0.5):
        return (F(F(np.sin(F(p * F(math.pi)))) * F(1.0625)) - F(1),
                F(F(F(0.4) * F(F(2) * p) ** F(8))) + F(0.5))
    return (F(F(np.cos(F(F(p - F(0.5)) * F(math.pi)) / F(2))) * F(1.0625)) - F(1),
            F(F(0.9) * F(np.cos(F(F(p - F(0.5)) * F(math.pi))))))


class SoundModel:
    """Both map sound layers over sources (first, second, x, y, inner2,
    middle2, outer2 as float32), recording what the mix asks of the sound
    system: ("play", name, flags), ("stop", name, fade), ("volume", name,
    value). play_fails: names whose play returns nothing."""

    def __init__(self, first_default, second_default, sources, play_fails=()):
        self.defaults = (first_default, second_default)
        self.sources = sources
        self.layers = [{"on": 1, "stamp": 0, "entries": []}, {"on": 1, "stamp": 0, "entries": []}]
        self.fails = set(play_fails)
        self.calls = []

    def add(self, layer, key, name, weight):
        if not layer["on"]:
            return
        for e in layer["entries"]:
            if e["key"] == key:
                if e["stamp"] == layer["stamp"]:
                    e["weight"] = F(e["weight"] + weight)
                else:
                    e["stamp"], e["weight"] = layer["stamp"], F(weight)
                return
        layer["entries"].append({"failed": 0, "stamp": layer["stamp"], "key": key, "name": name, "sound": False,
                                 "weight": F(weight)})

    def drop(self, layer, i, fade):
        e = layer["entries"][i]
        if e["sound"]:
            self.calls.append(("stop", e["name"], fade))
        layer["entries"][i] = layer["entries"][-1]
        layer["entries"].pop()

    def mix(self, layer, flags):
        if not layer["on"] or not layer["entries"]:
            return
        es = layer["entries"]
        es.sort(key=lambda e: (-e["stamp"], -float(e["weight"])))
        i = 0
        while i < len(es):
            if es[i]["stamp"] == layer["stamp"] and i < 4:
                i += 1
            else:
                self.drop(layer, i, 1000)
        total = F(0)
        for e in es:
            total = F(total + e["weight"])
            if not e["sound"] and not e["failed"]:
                self.calls.append(("play", e["name"], flags))
                if e["name"] in self.fails:
                    e["failed"] = 1
                else:
                    e["sound"] = True
        total = max(total, F(1))
        for e in es:
            if e["sound"]:
                self.calls.append(("volume", e["name"], float(F(e["weight"] / total))))

    def update(self, x, y):
        first, second = self.layers
        first["stamp"] += 1
        second["stamp"] += 1
        total, best, h = F(0), -1, F(0)
        x, y = F(x), F(y)
        for i, (a, b, cx, cy, in2, mid2, out2) in enumerate(self.sources):
            dx, dy = F(x - cx), F(y - cy)
            d2 = F(F(dx * dx) + F(dy * dy))
            if d2 > out2:
                continue
            if a is not None:
                if d2 < in2:
                    w = F(1)
                else:
                    band = F(out2 - in2)
                    w = F(F(out2 - d2) / band) if band > 0 else F(0)
                self.add(first, i, a, w)
                total = F(total + w)
            if b is not None:
                take = best < 0
                if not take:
                    B = self.sources[best]
                    if h <= B[4]:
                        take = d2 <= in2 and d2 <= h
                    elif h <= B[5]:
                        take = d2 <= in2 or (d2 <= mid2 and d2 <= h)
                    else:
                        take = d2 <= mid2 or d2 <= h
                if take:
                    best, h = i, d2
        if total < 1 and self.defaults[0] is not None:
            self.add(first, -1, self.defaults[0], F(F(1) - total))
        if best < 0:
            if self.defaults[1] is not None:
                self.add(second, -1, self.defaults[1], F(1))
        else:
            B = self.sources[best]
            if h <= B[5]:
                v = F(1) if h <= B[4] else F(F(B[5] - h) / F(B[5] - B[4]))
                self.add(second, best, B[1], v)
            elif self.defaults[1] is not None:
                self.add(second, -1, self.defaults[1], F(F(h - B[5]) / F(B[6] - B[5])))
        self.mix(first, 0)
        self.mix(second, 3)

    def enable(self, second_on, first_on):
        for layer, on in ((self.layers[0], first_on), (self.layers[1], second_on)):
            layer["on"] = 1 if on else 0
            if not on:
                while layer["entries"]:
                    self.drop(layer, len(layer["entries"]) - 1, 500)
