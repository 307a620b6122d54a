#!/usr/bin/env python3
"""Writes the seed corpus of the terrain decoders (fuzz/corpus/TrnCodec)
with the python coders of tests/worldgen: shadow rows (first byte even,
then the row length and count bytes, then the runs) and coded heights
(first byte odd, then the tile count byte, then the tiles)."""
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import terrain_codec as tc  # noqa: E402


def put(name, data):
    folder = os.path.join(here, "corpus", "TrnCodec")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    rng = random.Random(87)
    # 272-bit rows (15 + 256 = 271), 128 rows (255 // 2 + 1).
    rows272 = bytes([0, 15, 255])
    put("shadow-flat", rows272 + tc.encode_shadow_rows([[0] * 272] * 128))
    put("shadow-full", rows272 + tc.encode_shadow_rows([[1] * 272] * 128))
    img = []
    for _ in range(128):
        row, v = [], rng.randint(0, 1)
        while len(row) < 272:
            row += [v] * rng.choice([1, 3, 9, 250, 300])
            v ^= 1
        img.append(row[:272])
    put("shadow-random", rows272 + tc.encode_shadow_rows(img))
    put("shadow-short-rows", bytes([0, 7, 2]) + tc.encode_shadow_rows([[0, 1] * 4, [1] * 8]))
    put("shadow-bad-sum", rows272 + bytes([255, 17]))

    def tiles(tx, ty, spread):
        rows = [[0] * (32 * tx) for _ in range(32 * ty)]
        for by in range(8 * ty):
            for bx in range(8 * tx):
                x = [rng.randint(-500, 500)] + [rng.randint(-spread, spread) for _ in range(15)]
                h = tc.block_heights(x)
                for i in range(4):
                    for j in range(4):
                        rows[4 * by + i][4 * bx + j] = h[4 * i + j]
        return tc.encode_heights(rows)

    put("heights-one-tile", bytes([1, 0]) + tiles(1, 1, 8))
    put("heights-four-tiles", bytes([1, 3]) + tiles(2, 2, 3000))
    put("heights-cut", bytes([1, 0]) + tiles(1, 1, 40)[:300])


if __name__ == "__main__":
    main()
