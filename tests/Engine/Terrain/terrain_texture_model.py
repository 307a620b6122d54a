"""A model of terrain texture files: compact textures written as DDS files
of DXT3 blocks, and the cell image and average colour that their expansion
must produce from the texture's mip levels.

usage:
  terrain_texture_model.py OUT compact
      Records "solid", "two", "dxt1", "wide": compact DDS files: an opaque
      solid texture, a texture of two-colour blocks with its top-right
      128 x 128 quadrant transparent and its bottom-left one of alpha varying
      texel by texel, a DXT1 and a 512 x 512 DXT3 file.
  terrain_texture_model.py OUT cells LEVELS
      LEVELS holds the expanded texture's levels 2, 3, 4, 5 and 8 (DXT3
      blocks, back to back). Records "level0".."level3": the cell image's
      levels in cell order; "mask0".."mask3": one byte per block, 1 where the
      model fixes the block (blocks of the turned copy's regenerated levels
      and overlays of partly transparent blocks are left to the image
      library); "average": u16 RGB 565.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
from terrain_texture import compact_texture, dds, dxt3_block, solid_block  # noqa: E402

TURNED = 0x8000
NONE = 0xFFFF
CELLS = [(TURNED | 0, 0), (TURNED | 3, NONE), (1, NONE), (TURNED | 0, NONE), (TURNED | 1, NONE), (2, NONE),
         (TURNED | 1, 1), (2, 1), (3, NONE), (TURNED | 3, 3), (TURNED | 2, NONE), (TURNED | 0, 3), (0, NONE),
         (0, TURNED | 3), (0, 1), (TURNED | 2, 2)]


def compact():
    def two(bx, by):
        alpha = 0 if (bx >= 32 and by < 32) else 15
        if bx < 32 and by >= 32:
            alpha = [(i + bx) % 16 for i in range(16)]  # texel by texel
        pattern = [(i * (bx + 1) + by) % 4 for i in range(16)]
        return dxt3_block(alpha, 0xF800 | (bx * 4 & 0x7E0), 0x001F | (by << 11 & 0xF800), pattern)
    dxt1 = b"".join(struct.pack("<HHI", 0xFFFF, 0, 0) for _ in range(64 * 64))
    return {"solid": compact_texture(lambda bx, by: solid_block(0x3A6C)), "two": compact_texture(two),
            "dxt1": dds(256, b"DXT1", dxt1), "wide": compact_texture(lambda bx, by: solid_block(0x07E0), 512)}


def turn(block):
    a = bytes(((block[7 - i] << 4) & 0xF0) | (block[7 - i] >> 4) for i in range(8))
    idx = bytes(((x & 3) << 6) | ((x >> 2 & 3) << 4) | ((x >> 4 & 3) << 2) | (x >> 6) for x in reversed(block[12:16]))
    return a + block[8:12] + idx


def alpha_kind(block):
    if block[:8] == b"\xff" * 8:
        return "opaque"
    if block[:8] == b"\0" * 8:
        return "empty"
    return "mixed"


def average(block):
    c0, c1 = struct.unpack_from("<HH", block, 8)

    def expand(c):
        r, g, b = c >> 11, c >> 5 & 63, c & 31
        return [r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2]
    a, b = expand(c0), expand(c1)
    i = block[12] & 3
    pick = [[a[k], b[k], (2 * a[k] + b[k] + 1) // 3, (a[k] + 2 * b[k] + 1) // 3][i] for k in range(3)]
    r5 = (pick[0] - pick[0] // 32 + 4) // 8
    g6 = (pick[1] - pick[1] // 64 + 2) // 4
    b5 = (pick[2] - pick[2] // 32 + 4) // 8
    return r5 << 11 | g6 << 5 | b5


def cells(data):
    sizes = [16 * 16, 8 * 8, 4 * 4, 2 * 2, 1]
    levels, p = [], 0
    for s in sizes:
        levels.append([data[p + 16 * i:p + 16 * i + 16] for i in range(s)])
        p += 16 * s
    # The turned copy's level 0: quadrants turned in place.
    turned0 = [None] * 256
    for by in range(16):
        for bx in range(16):
            turned0[((7 - by) & 15) * 16 + ((7 - bx) & 15)] = turn(levels[0][by * 16 + bx])
    records = {}
    for level in range(4):
        n = 8 >> level
        across = 16 >> level  # blocks across the texture's level 2 + level
        out = [None] * (16 * n * n)
        known = [1] * (16 * n * n)
        for cell in range(16):
            for k, code in enumerate(CELLS[cell]):
                if code == NONE:
                    continue
                q = code & 3
                for by in range(n):
                    for bx in range(n):
                        sx, sy = (q % 2) * n + bx, (q // 2) * n + by
                        if code & TURNED:
                            src = turned0[sy * across + sx] if level == 0 else None
                        else:
                            src = levels[level][sy * across + sx]
                        i = cell * n * n + by * n + bx
                        if src is None:
                            known[i] = 0
                            continue
                        if k == 0 or alpha_kind(src) == "opaque":
                            out[i] = src
                        elif alpha_kind(src) == "mixed":
                            known[i] = 0
        records["level%d" % level] = b"".join(b if b and m else b"\0" * 16 for b, m in zip(out, known))
        records["mask%d" % level] = bytes(known)
    records["average"] = struct.pack("<H", average(levels[4][0]))
    return records


def main():
    out, mode = sys.argv[1], sys.argv[2]
    if mode == "compact":
        records = compact()
    else:
        with open(sys.argv[3], "rb") as f:
            records = cells(f.read())
    with open(out, "wb") as f:
        for name, data in records.items():
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


if __name__ == "__main__":
    main()
