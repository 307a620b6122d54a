"""Random cases for the terrain codec and map tests, coded by the python
coders of tests/worldgen/terrain_codec.py and laid out with numpy.

usage: terrain_cases.py OUT KIND SEED, KIND one of heights, shadows, maps,
bench (the benchmark's terrain).
Writes records (name length u8, name, byte count u32, bytes) to OUT.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
import terrain_codec as tc  # noqa: E402


def heights(rng):
    """A 64 x 96 map (2 x 3 tiles) whose tiles stress different parts of the
    code: small differences only, many escapes, a constant tile, full-range
    first coefficients."""
    w, h = 64, 96
    rows = np.zeros((h, w), dtype=np.int64)
    styles = ["small", "escapes", "flat", "wide", "mixed", "small"]
    for t, style in enumerate(styles):
        ty, tx = divmod(t, w // 32)
        for p in range(8):
            for q in range(8):
                if style == "flat":
                    x = [-100] + [0] * 15
                elif style == "small":
                    x = [int(rng.integers(-2000, 2000))] + [int(v) for v in rng.integers(-6, 7, 15)]
                elif style == "escapes":
                    x = [int(rng.integers(-50, 50))] + [int(v) for v in rng.integers(-3000, 3000, 15)]
                elif style == "wide":
                    x = [int(rng.integers(-32768, 32767))] + [int(v) for v in rng.integers(-40, 40, 15)]
                else:
                    x = [int(rng.integers(-500, 500))] + [
                        int(rng.integers(-20000, 20000)) if rng.random() < 0.1 else int(rng.integers(-511, 511))
                        for _ in range(15)]
                blk = tc.block_heights(x)
                for i in range(4):
                    for j in range(4):
                        rows[32 * ty + 4 * p + i, 32 * tx + 4 * q + j] = blk[4 * i + j]
    coded = tc.encode_heights(rows.tolist())
    tiles = rows.reshape(h // 32, 32, w // 32, 32).transpose(0, 2, 1, 3).astype("<f4")
    return {"size": struct.pack("<II", w, h), "coded": coded, "expected": tiles.tobytes()}


def shadows(rng):
    """Four 272 x 272 images: random runs (some longer than 254, some rows
    starting with a set bit), all clear, all set, alternating bits."""
    images = []
    img = np.zeros((272, 272), dtype=np.uint8)
    for y in range(272):
        x, value = 0, int(rng.integers(0, 2))
        while x < 272:
            run = int(rng.choice([rng.integers(1, 8), rng.integers(200, 600)]))
            img[y, x:x + run] = value
            x += run
            value ^= 1
    images.append(img)
    images.append(np.zeros((272, 272), dtype=np.uint8))
    images.append(np.ones((272, 272), dtype=np.uint8))
    images.append(np.indices((272, 272)).sum(axis=0).astype(np.uint8) & 1)
    out = {}
    for i, img in enumerate(images):
        rows = img.tolist()
        out["image%d" % i] = np.packbits(np.pad(img, ((0, 0), (0, 0))), axis=1).tobytes()
        out["coded%d" % i] = tc.encode_shadow_rows(rows)
        assert tc.decode_shadow_rows(out["coded%d" % i], 272, 272) == rows
    return out


def maps(rng):
    """A 96 x 64 map of heights and texture bytes in tile order, random
    rectangles of up to width + 1 by height + 1 samples with the expected
    values row by row and their right and lower neighbours (NaN outside the
    map with its extra column and row), and a tiled variant map."""
    w, h = 96, 64
    hm = rng.normal(0, 1000, (h, w)).astype("<f4")
    tm = rng.integers(0, 256, (h, w)).astype(np.uint8)
    padded = np.pad(hm, ((0, 1), (0, 1)), mode="edge")
    tpadded = np.pad(tm, ((0, 1), (0, 1)), mode="edge")
    big = np.full((h + 3, w + 3), np.nan, dtype="<f4")
    big[1:h + 2, 1:w + 2] = padded

    def tiled(a):
        return a.reshape(h // 32, 32, w // 32, 32).transpose(0, 2, 1, 3).tobytes()

    rects, values, tvalues, right, down, left, up = [], [], [], [], [], [], []
    for i in range(40):
        x0 = int(rng.integers(0, w + 2))
        y0 = int(rng.integers(0, h + 2))
        x1 = int(rng.integers(x0, w + 2))
        y1 = int(rng.integers(y0, h + 2))
        if i == 0:
            x0, y0, x1, y1 = 0, 0, w + 1, h + 1
        if i == 1:
            x0, y0, x1, y1 = 5, 7, 5, 40  # empty
        rects.append((x0, y0, x1, y1))
        values.append(padded[y0:y1, x0:x1].ravel())
        tvalues.append(tpadded[y0:y1, x0:x1].ravel())
        right.append(big[1 + y0:1 + y1, 2 + x0:2 + x1].ravel())
        down.append(big[2 + y0:2 + y1, 1 + x0:1 + x1].ravel())
        left.append(big[1 + y0:1 + y1, x0:x1].ravel())
        up.append(big[y0:y1, 1 + x0:1 + x1].ravel())
    vt = rng.integers(0, 256, (h, w // 4)).astype(np.uint8)
    vtiled = vt.reshape(h // 32, 32, w // 32, 8).transpose(0, 2, 1, 3).tobytes()
    return {
        "size": struct.pack("<II", w, h),
        "heights": tiled(hm),
        "textures": tiled(tm),
        "rows": hm.tobytes(),
        "rects": np.array(rects, dtype="<u4").tobytes(),
        "values": np.concatenate(values).astype("<f4").tobytes(),
        "tvalues": np.concatenate(tvalues).astype(np.uint8).tobytes(),
        "right": np.concatenate(right).astype("<f4").tobytes(),
        "down": np.concatenate(down).astype("<f4").tobytes(),
        "left": np.concatenate(left).astype("<f4").tobytes(),
        "up": np.concatenate(up).astype("<f4").tobytes(),
        "variantsTiled": vtiled,
        "variantsRows": vt.tobytes(),
    }


def bench(rng):
    """A 2048 x 2048 terrain of gentle slopes: first coefficients following
    a smooth surface, differences mostly small, one in a hundred an escape.
    The heights come from the coefficients through the same two Haar passes
    in numpy."""
    w = h = 2048
    by, bx = h // 4, w // 4
    yy, xx = np.mgrid[0:by, 0:bx]
    surface = 3000 * np.sin(xx / 97.0) * np.cos(yy / 131.0) + 800 * np.sin((xx + yy) / 23.0)
    x = np.empty((by, bx, 16), dtype=np.int64)
    x[..., 0] = surface.astype(np.int64)
    x[..., 1:] = rng.integers(-12, 13, (by, bx, 15))
    escape = rng.random((by, bx, 15)) < 0.01
    x[..., 1:][escape] = rng.integers(-4000, 4000, int(escape.sum()))

    def haar(m, axis):
        a, b, c, d = (np.take(m, i, axis=axis) for i in range(4))
        return np.stack([a - b - c, a - b + c, a + b - d, a + b + d], axis=axis)

    m = haar(haar(x.reshape(by, bx, 4, 4), 2), 3)
    rows = m.transpose(0, 2, 1, 3).reshape(h, w)
    out = tc.BitWriter()
    for ty in range(h // 32):
        for tx in range(w // 32):
            blocks = x[8 * ty:8 * ty + 8, 8 * tx:8 * tx + 8].reshape(64, 16).tolist()
            tc.encode_tile_coefficients(out, blocks)
    tiles = rows.reshape(h // 32, 32, w // 32, 32).transpose(0, 2, 1, 3).astype("<f4")
    return {"size": struct.pack("<II", w, h), "coded": out.getvalue(), "expected": tiles.tobytes()}


def main():
    out, kind, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = np.random.default_rng(seed)
    records = {"heights": heights, "shadows": shadows, "maps": maps, "bench": bench}[kind](rng)
    with open(out, "wb") as f:
        for name, data in records.items():
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


if __name__ == "__main__":
    main()
