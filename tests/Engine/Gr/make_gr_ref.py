#!/usr/bin/env python3
"""Writes the graphics device's reference data under data/:

- frame_filter.txt: the frame-time filter over random frame-time sequences,
  modelled with numpy float32 (A, E) and longdouble (x87 extended on x86-64)
  for the intermediate values; every value as the hex bits of a float32. The
  last four sequences mix magnitudes far apart, where a double model would
  give other results.
- perf_window.txt: per-frame counter statistics over random frame times,
  from a model of the sample window (a baseline at least one second before
  the sample after it) and the five statistics.
- read_back.txt: back buffers of the five back-buffer formats converted to
  ARGB 8888 by plain bit replication, with a destination narrower and taller
  than the source.

Run: python3 make_gr_ref.py (needs numpy). Fixed seeds: the output is stable.
"""
import os
import random
import struct

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
F32 = np.float32
LD = np.longdouble
assert np.finfo(LD).nmant >= 63, "longdouble must be x87 extended"


def bits(x):
    return struct.unpack('<I', struct.pack('<f', float(F32(x))))[0]


def frame_filter():
    rng = random.Random(3901)
    out = []
    for seq in range(12):
        a, e = F32(0.03), F32(0.0)
        n = 200
        lines = []
        wide = seq >= 8  # magnitudes far apart: double and extended differ here
        for i in range(n):
            pick = rng.random()
            if wide and pick < 0.5:
                x = F32(10 ** rng.uniform(-40, -1))
            elif pick < 0.07:
                x = F32(rng.choice([0.25, 0.3, 1.7, rng.uniform(0.25, 3.0)]))
            elif pick < 0.12:
                x = F32(np.nextafter(F32(0.25), F32(0)))
            else:
                x = F32(rng.uniform(0.0005, 0.12))
            if x >= F32(0.25):
                result = F32(LD(e) + LD(x))
                e = F32(0.0)
            else:
                a = F32((LD(x) - LD(a)) * LD(0.125) + LD(a))
                r = LD(e) * LD(0.125) + LD(a)
                e = F32((LD(x) - r) + LD(e))
                result = F32(r)
            lines.append('%08x %08x' % (bits(x), bits(result)))
        out.append('S %d' % n)
        out.extend(lines)
    return out


def perf_window():
    rng = random.Random(3902)
    out = []
    for seq in range(4):
        t = 0
        live = 0
        frames = 0
        window = [(0, 0, 0)]  # (ms, counter 0, counter 4)
        n = 120
        out.append('S %d' % n)
        for i in range(n):
            dt = rng.choice([rng.randint(1, 40), rng.randint(100, 700), 400, 1000, rng.randint(1000, 2500)])
            inc = rng.randint(0, 5000)
            extra = rng.randint(0, 50)
            t += dt
            live += inc
            frames += 1
            window.append((t, live, frames))
            while len(window) >= 2 and t - window[1][0] >= 1000:
                window.pop(0)
            live += extra  # counted into the next frame
            newest, oldest = window[-1], window[0]
            previous = window[-2] if len(window) >= 2 else newest
            tt = (newest[1] - oldest[1]) & 0xFFFFFFFF
            f = newest[2] - oldest[2]
            s0 = (tt + f // 2) // f
            stats = [s0, live - newest[1], newest[1] - previous[1], tt, newest[1]]
            out.append('%d %d %d %d %s' % (dt, inc, extra, len(window), ' '.join(str(s) for s in stats)))
    return out


def widen(v, n):
    if n == 1:
        return 255 if v else 0
    return ((v << (8 - n)) | (v >> (2 * n - 8))) & 0xFF if n >= 4 else None


def decode(fmt, b):
    if fmt in (0,):  # ARGB 8888: bytes b, g, r, a
        return b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]
    if fmt == 4:  # RGB 888: bytes b, g, r
        return 0xFF000000 | b[2] << 16 | b[1] << 8 | b[0]
    v = b[0] | b[1] << 8
    if fmt == 5:  # RGB 565
        r, g, bl, a = widen(v >> 11, 5), widen((v >> 5) & 63, 6), widen(v & 31, 5), 255
    elif fmt == 3:  # ARGB 1555
        r, g, bl, a = widen((v >> 10) & 31, 5), widen((v >> 5) & 31, 5), widen(v & 31, 5), widen(v >> 15, 1)
    elif fmt == 2:  # ARGB 4444
        r, g, bl, a = widen((v >> 8) & 15, 4), widen((v >> 4) & 15, 4), widen(v & 15, 4), widen(v >> 12, 4)
    return a << 24 | r << 16 | g << 8 | bl


def read_back():
    rng = random.Random(3903)
    out = []
    sw, sh, dw, dh = 5, 3, 4, 4
    for fmt, bpp in ((4, 3), (0, 4), (5, 2), (3, 2), (2, 2)):
        pitch = sw * bpp + 3
        src = bytes(rng.randrange(256) for _ in range(pitch * sh))
        expect = []
        for y in range(dh):
            for x in range(dw):
                if x < min(sw, dw) and y < min(sh, dh):
                    at = y * pitch + x * bpp
                    expect.append(decode(fmt, src[at:at + bpp]))
                else:
                    expect.append(0xDEADBEEF)  # outside the copied area: untouched
        out.append('F %d %d %d %d %d %d %s' % (fmt, sw, sh, pitch, dw, dh, src.hex()))
        out.append(' '.join('%08x' % v for v in expect))
    return out


def main():
    os.makedirs(os.path.join(HERE, 'data'), exist_ok=True)
    for name, lines in (('frame_filter.txt', frame_filter()), ('perf_window.txt', perf_window()),
                        ('read_back.txt', read_back())):
        with open(os.path.join(HERE, 'data', name), 'w') as f:
            f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
