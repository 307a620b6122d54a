"""The mip-level view of block-compressed textures, written from the
description of the diagnostic material mode: DXT1 and DXT5 DDS files of
random blocks with full mip chains, and every level's bytes after the
recolouring (level 0 as it is; the two block colours of level 1, 2 and
deeper become 0xF800/0xF000, 0x07E0/0x07D0 and 0x001F/0x001E, stopping at
the level whose halved side would fall below 2; DXT1 blocks keep their
three- or four-colour mode by the order of the two).

usage: mdl_diag_model.py <folder>: writes <name>.dds and <name>.levels (the
expected levels back to back) for each case, and cases.txt (name, width,
height, level count)."""
import os
import random
import struct
import sys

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


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
