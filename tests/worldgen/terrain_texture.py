"""Terrain texture files in their compact form, as the file servers deliver
them: DDS files of one DXT3 level. Blocks are written directly: a 4-bit
alpha for every texel (or one per texel), two RGB 565 colours and sixteen
2-bit indices."""
import struct


def dxt3_block(alpha, c0, c1, indices):
    """alpha: the 4-bit value of every texel, or 16 of them (row-major);
    indices: 16 two-bit values, row-major."""
    nibbles = alpha if isinstance(alpha, list) else [alpha] * 16
    a = bytes(nibbles[2 * i] | nibbles[2 * i + 1] << 4 for i in range(8))
    idx = bytes(sum(indices[4 * r + c] << (2 * c) for c in range(4)) for r in range(4))
    return a + struct.pack("<HH", c0, c1) + idx


def solid_block(colour, alpha=15):
    return dxt3_block(alpha, colour, colour, [0] * 16)


def dds(side, fourcc, blocks):
    """A DDS file of one level of side x side pixels."""
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000  # caps, height, width, pixel format, linear size
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, side, side, len(blocks), 0, 1) + b"\0" * 44
    pixel = struct.pack("<II4sIIIII", 32, 0x4, fourcc, 0, 0, 0, 0, 0)
    caps = struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    return header + pixel + caps + blocks


def compact_texture(block_at, side=256):
    """A 256 x 256 DXT3 texture whose block (bx, by) is block_at(bx, by)."""
    n = side // 4
    return dds(side, b"DXT3", b"".join(block_at(bx, by) for by in range(n) for bx in range(n)))
